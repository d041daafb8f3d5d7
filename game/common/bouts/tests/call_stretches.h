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
        s = State{&log, log.lines.size(), before_, cpu_links.sb_irq_due, {}};
        next_due_ = cpu_links.sb_next_due;
        cpu_insn_hook = [](uint16_t ip) {
            State& st = state();
            st.events.push_back({'B', st.log->lines.size()});
            if (st.before) st.before(ip);
        };
        cpu_links.sb_irq_due = [](uint64_t pit) {
            State& st = state();
            st.events.push_back({'P', st.log->lines.size()});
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

private:
    struct Event {
        char kind;  // 'B' a block, 'P' a poll
        size_t lines;
    };
    struct State {
        const CallLog* log;
        size_t start;
        void (*before)(uint16_t);
        bool (*due_before)(uint64_t);
        std::vector<Event> events;
    };
    static State& state() {
        static State s{};
        return s;
    }
    void (*before_)(uint16_t);
    uint64_t (*next_due_)();
};
