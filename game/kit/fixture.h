// The test fixture for translated routines: a fresh machine with a data
// segment and stack the test writes, callees swapped for recording fakes by
// routine id, scripted interrupt and port answers, stack balance checked on
// every call, a cycle budget so that a hang fails, the program exit and the
// run-time stops captured, and a memory diff that shows stray writes.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <csetjmp>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/routine.h"
#include "machine/cpu.h"

// One argument word or a far pointer (two words) of a fixture call.
struct FixtureArg {
    uint16_t w[2];
    int count;
    FixtureArg(int v) : w{uint16_t(v), 0}, count(1) {}
    FixtureArg(Far f) : w{f.off, f.seg}, count(2) {}
};

// Takes every hook of the machine off, as a fresh host has it.
void fixture_clear_hooks();

// Far pointers print as SEG:OFF in test messages.
void PrintTo(const Far& f, std::ostream* os);

struct CallResult {
    bool returned = false;  // came back through its own return
    bool exited = false;    // ended the program (int 21h function 4Ch)
    bool stopped = false;   // a run-time stop (cpu_fatal)
    bool hung = false;      // ran past the cycle budget
    int32_t exit_code = 0;
    RegisterBlock regs{};   // the registers when it ended
};

// A callee replaced by a recorder: each call keeps the registers at entry
// and the eight words above the return address (its stacked arguments).
struct Fake {
    struct Call {
        RegisterBlock regs;
        std::array<uint16_t, 8> args;
        // Called by name from its own segment: the game's PUSH CS and near
        // CALL, one instruction more than a CALL FAR.
        bool own_segment = false;
    };
    RoutineKind kind = RoutineKind::FAR;
    uint16_t game_seg = 0, off = 0;
    uint16_t pops = 0;             // RETF n: argument bytes the fake removes
    std::function<void()> action;  // runs before the fake returns (sets AX, ...)
    std::vector<Call> calls;
    size_t count() const { return calls.size(); }
    uint16_t arg(size_t call, int i) const { return calls.at(call).args.at(size_t(i)); }
};

using ByteRanges = std::vector<std::pair<uint32_t, uint32_t>>;  // linear start, length

class RoutineMachine {
public:
    static constexpr uint16_t RETURN_CS = 0xF000, RETURN_IP = 0xFFF0;
    static constexpr uint16_t STACK_TOP = 0xFF00;  // SP at the test's call
    static constexpr uint16_t STACK_WINDOW = 0x1000;
    static constexpr uint64_t DEFAULT_BUDGET = 5'000'000;

    explicit RoutineMachine(uint16_t data_segment);
    ~RoutineMachine();
    RoutineMachine(const RoutineMachine&) = delete;
    RoutineMachine& operator=(const RoutineMachine&) = delete;

    // Memory of the test.
    static uint32_t lin(uint16_t seg, uint16_t off) { return cpu_linear(seg, off); }
    uint8_t byte(uint16_t seg, uint16_t off) const { return cpu_memory[lin(seg, off)]; }
    uint16_t word(uint16_t seg, uint16_t off) const;
    void poke(uint16_t seg, uint16_t off, std::initializer_list<uint8_t> bytes);
    void poke_word(uint16_t seg, uint16_t off, uint16_t v);
    void poke_text(uint16_t seg, uint16_t off, const char* text);  // with its zero
    uint32_t dword(uint16_t seg, uint16_t off) const;   // low word first
    Far far_at(uint16_t seg, uint16_t off) const;        // offset word, then segment
    std::string text(uint16_t seg, uint16_t off, size_t limit = 256) const;  // up to its zero
    uint16_t ds_word(uint16_t off) const { return word(data_segment_, off); }
    uint32_t ds_dword(uint16_t off) const { return dword(data_segment_, off); }
    Far ds_far(uint16_t off) const { return far_at(data_segment_, off); }
    std::string ds_text(uint16_t off, size_t limit = 256) const { return text(data_segment_, off, limit); }
    void set_ds_word(uint16_t off, uint16_t v) { poke_word(data_segment_, off, v); }
    void set_ds_dword(uint16_t off, uint32_t v);

    // Scripted answers. An interrupt without a script does nothing but is
    // recorded; int 21h function 4Ch ends the program unless scripted.
    void on_int(uint8_t n, std::function<void()> answer) { int_answers_[n] = std::move(answer); }
    void on_in(uint16_t port, std::function<uint8_t()> answer) { in_answers_[port] = std::move(answer); }
    // The machine's own hardware in place of the recorder, for routines
    // timed against it. With machine ports, writes still go to `outs` and
    // then to the machine's port handlers, and a read with no on_in script is
    // answered by the machine (the models the test connects to cpu_links).
    // With machine interrupts, requests are delivered after STI and INT, and
    // far calls outside the program (the BIOS's own handlers) are served.
    void use_machine_ports() { machine_ports_ = true; }
    void use_machine_interrupts();

    std::vector<std::pair<uint8_t, uint16_t>> ints;     // (n, AX) of every int served
    std::vector<std::pair<uint16_t, uint8_t>> outs;     // every port write
    std::vector<uint32_t> traces;                       // trace ids, in order
    std::vector<uint16_t> blocks;                       // block offsets, in order (first 4096)
    uint64_t budget = DEFAULT_BUDGET;                   // cycles one call may take

    // Runs fn as a routine of the given kind with the words pushed (first
    // argument lowest), from SS:STACK_TOP, and checks that it comes back with
    // its return address (and nothing else, or exactly its arguments) popped.
    CallResult run(RoutineFn fn, RoutineKind kind, std::initializer_list<FixtureArg> args);

    // Bytes that changed during the last run, outside the stack window below
    // the starting SP.
    ByteRanges writes() const;

protected:
    Fake& add_fake(RoutineKind kind, uint16_t game_seg, uint16_t off, RoutineFn* slot_out);

    uint16_t data_segment_;

private:
    static void trampoline();
    static void on_fatal();
    static void on_insn(uint16_t ip);
    static void on_trace(uint32_t id);
    static void on_int_served(uint8_t n);
    static uint8_t on_port_in(uint16_t port);
    static bool on_port_out(uint16_t port, uint8_t value);
    static void on_unbalanced(uint16_t seg, uint16_t off, uint16_t sp);

    std::map<uint8_t, std::function<void()>> int_answers_;
    std::map<uint16_t, std::function<uint8_t()>> in_answers_;
    std::deque<Fake> fakes_;
    std::unique_ptr<uint8_t[]> before_;  // memory as the call found it, for writes()
    std::jmp_buf escape_;
    RoutineFn target_ = nullptr;
    bool target_returned_ = false;
    bool running_ = false;  // inside run(): stops and hangs jump back to it
    bool machine_ports_ = false;
    uint64_t cycle_limit_ = 0;
    uint16_t run_sp_ = 0;

public:
    static void fake_run(int slot);  // the body of every fake slot
};

// The fixture over program P: calls and fakes by routine id. The program's
// table is restored when the machine goes.
template <class P>
class GameMachine : public RoutineMachine {
public:
    using Rid = typename P::Rid;

    GameMachine() : RoutineMachine(P::dgroup) {
        std::copy(std::begin(P::fn), std::end(P::fn), saved_.begin());
        cpu_dispatch_hook = P::dispatch;
    }
    ~GameMachine() { std::copy(saved_.begin(), saved_.end(), std::begin(P::fn)); }

    static Far far_to(Rid id) { return Here<P>::far_to(id); }

    // Swaps the entry's host function for a recording fake.
    Fake& fake(Rid id) {
        const RoutineAddr& a = P::addr[size_t(id)];
        return add_fake(a.kind, a.seg, a.off, &P::fn[size_t(id)]);
    }
    // Puts a host function into the entry (a routine not written yet, a stand-in).
    void install(Rid id, RoutineFn fn) { P::fn[size_t(id)] = fn; }

    CallResult call(Rid id, std::initializer_list<FixtureArg> args = {}) {
        RoutineFn fn = P::fn[size_t(id)];
        if (!fn) {
            ADD_FAILURE() << P::addr[size_t(id)].name << " has no host function";
            return {};
        }
        return run(fn, P::addr[size_t(id)].kind, args);
    }

private:
    std::array<RoutineFn, P::routine_count> saved_;
};
