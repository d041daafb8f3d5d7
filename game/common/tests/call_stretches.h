// The stretches between a routine's time points: its entry, each watched
// call, each poll (a loop's jump back) and its return. Every stretch runs
// instructions (the CALL and its pushes, a test, the JMP back, the exit), so
// each needs a block between its two points. Blocks are read through the
// instruction hook and polls as ticks (the countdown kept at 1, as
// PollTrail does); the calls are the log's lines, placed between the blocks
// and polls they were logged between. Lines a test writes itself ("-- ...")
// are no calls. The hooks the test had are called on as before (a
// PollTrail made first still sees every poll) and put back afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/testing/call_log.h"
#include "machine/cpu.h"
#include "machine/links.h"

class CallStretches {
public:
    explicit CallStretches(const CallLog& log) : before_(cpu_insn_hook) {
        State& s = state();
        // A second made while one still watches takes its hooks over (the
        // first's record ends there) and gives back the hooks the first
        // found, so that neither calls itself through the other.
        const bool nested = s.log != nullptr;
        if (nested) before_ = s.before;
        s = State{&log, log.lines.size(), before_, nested ? s.due_before : cpu_links.sb_irq_due, {}, cpu_cycles};
        next_due_ = cpu_links.sb_next_due;
        cpu_insn_hook = [](uint16_t ip) {
            State& st = state();
            st.events.push_back({'B', st.log->lines.size(), cpu_cycles});
            if (st.before) st.before(ip);
        };
        cpu_links.sb_irq_due = [](uint64_t pit) {
            State& st = state();
            st.events.push_back({'P', st.log->lines.size(), cpu_cycles});
            const bool due = st.due_before && st.due_before(pit);
            cpu_countdown = 1;
            return due;
        };
        cpu_links.sb_next_due = nullptr;
        cpu_device_due = 0, cpu_countdown = 1;
    }
    CallStretches(const CallStretches&) = delete;
    CallStretches& operator=(const CallStretches&) = delete;
    ~CallStretches() {
        state().log = nullptr;
        cpu_insn_hook = before_;
        cpu_links.sb_irq_due = state().due_before;
        cpu_links.sb_next_due = next_due_;
    }

    // Read after the routine returned: each pair of time points with no
    // block between them.
    std::vector<std::string> uncharged() const {
        const State& s = state();
        std::vector<std::string> bad;
        std::string last = "the entry";
        bool charged = false;
        size_t seen = s.start;
        auto point = [&](const std::string& name) {
            if (!charged) bad.push_back("from " + last + " to " + name);
            last = name, charged = false;
        };
        auto calls_to = [&](size_t n) {
            for (; seen < n; seen++)
                if (s.log->lines[seen].rfind("-- ", 0) != 0) point(s.log->lines[seen]);
        };
        for (const Event& e : s.events) {
            calls_to(e.lines);
            if (e.kind == 'B') charged = true;
            else point("a poll");
        }
        calls_to(s.log->lines.size());
        point("the return");
        return bad;
    }

    // Read after the routine returned: each stretch charged less than the
    // instructions it cannot do without. A stretch that ends at a call runs
    // the CALL and pushes each word of the call's arguments (a far pointer
    // is two, as the log shows it "SSSS:OOOO"), and PUSH CS before a near
    // CALL where the callee is in the caller's segment; one that starts after a call
    // with arguments runs the ADD SP (or POPs) that takes them off again.
    // A stretch ending at a poll or the return runs at least its jump back
    // or its RETF.
    std::vector<std::string> short_of_calls() const {
        const State& s = state();
        std::vector<std::string> bad;
        std::string last = "the entry";
        unsigned last_words = 0;
        uint64_t charged = 0, mark = s.cycles;
        size_t seen = s.start;
        auto point = [&](const std::string& name, unsigned words, bool call, bool own = false) {
            const uint64_t need = (last_words ? 1 : 0) + (call ? 1 + words + (own ? 1 : 0) : 1);
            if (charged < need)
                bad.push_back("from " + last + " to " + name + ": " + std::to_string(charged) + " charged, " +
                              std::to_string(need) + " needed" + (own ? " (PUSH CS and a near CALL)" : ""));
            last = name, last_words = call ? words : 0, charged = 0;
        };
        auto calls_to = [&](size_t n) {
            for (; seen < n; seen++) {
                const std::string& line = s.log->lines[seen];
                const bool own = seen < s.log->own_segment.size() && s.log->own_segment[seen];
                if (line.rfind("-- ", 0) != 0) point(line, argument_words(line), true, own);
            }
        };
        for (const Event& e : s.events) {
            calls_to(e.lines);
            if (e.kind == 'B') charged += e.cycles - mark;
            else point("a poll", 0, false);
            mark = e.cycles;
        }
        calls_to(s.log->lines.size());
        point("the return", 0, false);
        return bad;
    }

private:
    // The argument words of a logged call "name(a,b,SSSS:OOOO)".
    static unsigned argument_words(const std::string& line) {
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close <= open + 1) return 0;
        unsigned words = 1;
        for (size_t i = open + 1; i < close; i++) words += line[i] == ',' ? 1 : line[i] == ':' ? 1 : 0;
        return words;
    }

    struct Event {
        char kind;  // 'B' a block, 'P' a poll
        size_t lines;
        uint64_t cycles;  // the machine's count when it came
    };
    struct State {
        const CallLog* log;
        size_t start;
        void (*before)(uint16_t);
        bool (*due_before)(uint64_t);
        std::vector<Event> events;
        uint64_t cycles;  // the count at the start
    };
    static State& state() {
        static State s{};
        return s;
    }
    void (*before_)(uint16_t);
    uint64_t (*next_due_)();
};
