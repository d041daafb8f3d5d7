// A shared log for recording fakes: every watched callee appends one line
// "name(arguments)" in call order and answers AX from a queue of its own,
// so that a test can compare whole call sequences of a routine.
#pragma once

#include <array>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"

struct CallLog {
    std::vector<std::string> lines;
    std::map<std::string, std::deque<uint16_t>> answers;  // AX of each call in turn, then 0
    // Log a program's own drawing routine (name_tandy, name_ega, name_cga)
    // under the shared name its callers use, so one expectation fits every program.
    bool shared_names = false;
    // By line: the call came by name from the callee's own segment (PUSH CS
    // and a near CALL in the game); lines past its end did not.
    std::vector<bool> own_segment;

    // Names only, for tests that look at order alone.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const std::string& l : lines) out.push_back(l.substr(0, l.find('(')));
        return out;
    }
    size_t count(const std::string& line) const {
        size_t n = 0;
        for (const std::string& l : lines) n += l == line;
        return n;
    }
};

// The name a program's table gives a routine, as its watched calls log it.
template <class P>
std::string routine_name(typename P::Rid id) {
    return P::addr[size_t(id)].name;
}

// A log that shows the shared names (above).
struct SharedCallLog : CallLog {
    SharedCallLog() { shared_names = true; }
};

// A routine's name without the suffix of the program that has its own.
inline std::string plain_routine_name(std::string name) {
    for (const char* suffix : {"_ega", "_cga", "_tandy"}) {
        const size_t n = std::char_traits<char>::length(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) name.resize(name.size() - n);
    }
    return name;
}

// A word as the log shows it ('w'): four hex digits.
inline std::string hex_word(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

// Appends "name(arguments)" and sets AX to the callee's next answer.
inline void log_call(CallLog& log, const std::string& own_name, const char* args, const std::array<uint16_t, 8>& a,
                     bool own_segment = false) {
    const std::string name = log.shared_names ? plain_routine_name(own_name) : own_name;
    std::string s = name + "(";
    size_t i = 0;
    char buf[24];
    for (const char* p = args; *p; p++) {
        if (p != args) s += ',';
        switch (*p) {
        case 'w': std::snprintf(buf, sizeof buf, "%04X", a[i]), i += 1; break;
        case 'n': std::snprintf(buf, sizeof buf, "%u", unsigned(a[i])), i += 1; break;
        case 'f': std::snprintf(buf, sizeof buf, "%04X:%04X", a[i + 1], a[i]), i += 2; break;
        default:
            std::snprintf(buf, sizeof buf, "%d", int(int32_t(uint32_t(a[i]) | (uint32_t(a[i + 1]) << 16))));
            i += 2;
        }
        s += buf;
    }
    log.lines.push_back(s + ")");
    if (own_segment) {
        log.own_segment.resize(log.lines.size());
        log.own_segment.back() = true;
    }
    auto& q = log.answers[name];
    cpu_regs.AX = 0;
    if (!q.empty()) {
        cpu_regs.AX = q.front();
        q.pop_front();
    }
}

// Watches a callee: `args` tells how its stacked arguments are shown, one
// letter each: w a word in hex (0010), n a word in decimal, f a far pointer
// SEG:OFF, d a 32-bit value in decimal (signed). `then` runs after AX is set.
// `watch_as` logs the callee under a name of the test's choosing: the name
// the shared code calls it by, where a program's table names the row otherwise.
template <class P>
Fake& watch_as(GameMachine<P>& m, CallLog& log, typename P::Rid id, std::string name, const char* args,
               std::function<void()> then = {}) {
    Fake& f = m.fake(id);
    f.action = [&f, &log, name, args, then] {
        log_call(log, name, args, f.calls.back().args, f.calls.back().own_segment);
        // `then` may end the program by longjmp: nothing with a destructor is alive here.
        if (then) then();
    };
    return f;
}
template <class P>
Fake& watch(GameMachine<P>& m, CallLog& log, typename P::Rid id, const char* args, std::function<void()> then = {}) {
    return watch_as(m, log, id, P::addr[size_t(id)].name, args, std::move(then));
}
// Watches the callee the shared code names `callee`, logged by that name.
#define WATCH_SHARED(m, log, Rids, callee, ...) watch_as(m, log, Rids::callee, #callee, __VA_ARGS__)

// A 0-terminated string of the data segment.
template <class P>
std::string ds_text(const GameMachine<P>& m, uint16_t off) {
    std::string s;
    while (char c = char(m.byte(P::dgroup, off++))) s += c;
    return s;
}
