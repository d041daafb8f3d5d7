// The stretches of a routine between its watched calls, read through the
// instruction hook: each block reports after its count is added, so two
// calls logged with no block between them, a first call before any block or
// a last call with no block after it is a stretch charged nothing (the
// argument pushes, the CALL, the result's store and the exit all run
// instructions). Callees that run their own blocks hide the stretch around
// them: watch the routine's callees as fakes. Lines a test writes into the
// log itself (starting "-- ") are no calls. The hook the test had is called
// on as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/testing/call_log.h"
#include "machine/cpu.h"

class CallStretches {
public:
    explicit CallStretches(const CallLog& log) : before_(cpu_insn_hook) {
        State& s = state();
        s = State{&log, log.lines.size(), log.lines.size(), false, before_, {}};
        cpu_insn_hook = hook;
    }
    CallStretches(const CallStretches&) = delete;
    CallStretches& operator=(const CallStretches&) = delete;
    ~CallStretches() { cpu_insn_hook = before_; }

    // Read after the routine returned: each stretch charged nothing, named
    // by the calls around it.
    std::vector<std::string> uncharged() const {
        State s = state();
        check(s);
        const size_t n = s.log->lines.size();
        if (n > s.seen && !marker(s.log->lines[n - 1])) s.bad.push_back("from " + s.log->lines[n - 1] + " to the return");
        return s.bad;
    }

private:
    struct State {
        const CallLog* log;
        size_t start, seen;
        bool charged;
        void (*before)(uint16_t);
        std::vector<std::string> bad;
    };
    static State& state() {
        static State s{};
        return s;
    }
    // The calls logged since the last block: all but the first of them
    // follow a stretch with no block.
    static bool marker(const std::string& line) { return line.rfind("-- ", 0) == 0; }
    static void check(State& s) {
        const auto& lines = s.log->lines;
        if (!s.charged && lines.size() > s.start && !marker(lines[s.start]))
            s.bad.push_back("from the entry to " + lines[s.start]);
        for (size_t i = s.seen + 1; i < lines.size(); i++)
            if (!marker(lines[i]) && !marker(lines[i - 1])) s.bad.push_back("from " + lines[i - 1] + " to " + lines[i]);
    }
    static void hook(uint16_t ip) {
        State& s = state();
        check(s);
        s.charged = true;
        s.seen = s.log->lines.size();
        if (s.before) s.before(ip);
    }
    void (*before_)(uint16_t);
};
