// The test fixture for translated routines (see fixture.h).
#include "game/kit/fixture.h"

#include <cstdio>
#include <cstring>

#include "machine/links.h"

namespace {

// Hooks are plain functions that carry no object, so they find the machine under test here. The
// constructor sets it and the destructor clears it, along with the hooks and links, so the
// lifetimes of two RoutineMachines must not overlap.
RoutineMachine* current = nullptr;

constexpr int FAKE_SLOTS = 128;
// A RoutineFn carries no data either, so each fake gets a slot function of its own whose number
// indexes this table. The pointers lead into fakes_, a deque, whose elements stay put as more are
// appended.
Fake* slot_fakes[FAKE_SLOTS];
int slots_used = 0;

template <int I>
void fake_slot() {
    RoutineMachine::fake_run(I);
}

template <int... I>
constexpr std::array<RoutineFn, sizeof...(I)> make_slots(std::integer_sequence<int, I...>) {
    return {&fake_slot<I>...};
}
constexpr std::array<RoutineFn, FAKE_SLOTS> slot_fns = make_slots(std::make_integer_sequence<int, FAKE_SLOTS>{});

// What the return pops: IP for NEAR, IP and CS for FAR, and FLAGS as well for ISR.
uint16_t ret_bytes(RoutineKind kind) {
    return kind == RoutineKind::NEAR ? 2 : kind == RoutineKind::FAR ? 4 : 6;
}

// The setjmp lives in a frame of its own with nothing to clobber.
int enter_body(std::jmp_buf& escape) {
    // setjmp gives 0 on the first pass, then 1 when on_fatal jumps back or 2 when on_insn does.
    // The jumps are valid only while this frame is live, which running_ tells the hooks.
    if (int how = setjmp(escape)) return how;
    cpu_program_body();
    return 0;
}

}  // namespace

void fixture_clear_hooks() {
    cpu_trace_hook = nullptr;
    cpu_insn_hook = nullptr;
    cpu_fatal_hook = nullptr;
    cpu_port_in_hook = nullptr;
    cpu_port_out_hook = nullptr;
    cpu_dispatch_hook = nullptr;
    cpu_irq_hook = nullptr;
    cpu_outside_call_hook = nullptr;
    kit_unbalanced_hook = nullptr;
}

RoutineMachine::RoutineMachine(uint16_t data_segment) : data_segment_(data_segment) {
    cpu_reset_machine();
    cpu_links = {};
    fixture_clear_hooks();
    current = this;
    slots_used = 0;
    cpu_fatal_hook = on_fatal;
    cpu_insn_hook = on_insn;
    cpu_trace_hook = on_trace;
    cpu_port_in_hook = on_port_in;
    cpu_port_out_hook = on_port_out;
    kit_unbalanced_hook = on_unbalanced;
    cpu_links.bios_serve_interrupt = on_int_served;
    // run() hands no function to cpu_program_body; the routine under test is reached through this
    // link, and trampoline calls target_.
    cpu_links.start_routine = trampoline;
    cpu_data_segment = data_segment;
    cpu_regs.DS = cpu_regs.ES = cpu_regs.SS = data_segment;
    cpu_regs.SP = STACK_TOP;
    cpu_regs.IF = 1;
}

RoutineMachine::~RoutineMachine() {
    fixture_clear_hooks();
    cpu_links = {};
    current = nullptr;
    slots_used = 0;
}

void RoutineMachine::use_machine_interrupts() {
    cpu_irq_hook = cpu_irq_check;
    cpu_outside_call_hook = cpu_outside_call;
}

uint16_t RoutineMachine::word(uint16_t seg, uint16_t off) const {
    // The offset wraps inside the segment: a word at FFFF takes its high byte from offset 0.
    return uint16_t(byte(seg, off) | (byte(seg, uint16_t(off + 1)) << 8));
}

uint32_t RoutineMachine::dword(uint16_t seg, uint16_t off) const {
    return word(seg, off) | uint32_t(word(seg, uint16_t(off + 2))) << 16;
}

Far RoutineMachine::far_at(uint16_t seg, uint16_t off) const { return Far{word(seg, off), word(seg, uint16_t(off + 2))}; }

std::string RoutineMachine::text(uint16_t seg, uint16_t off, size_t limit) const {
    std::string s;
    for (char c; s.size() < limit && (c = char(byte(seg, off))) != 0; off++) s += c;
    return s;
}

void RoutineMachine::set_ds_dword(uint16_t off, uint32_t v) {
    poke_word(data_segment_, off, uint16_t(v));
    poke_word(data_segment_, uint16_t(off + 2), uint16_t(v >> 16));
}

void PrintTo(const Far& f, std::ostream* os) {
    char buf[10];
    std::snprintf(buf, sizeof buf, "%04X:%04X", f.seg, f.off);
    *os << buf;
}

void RoutineMachine::poke(uint16_t seg, uint16_t off, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) cpu_memory[lin(seg, off++)] = b;
}

void RoutineMachine::poke_word(uint16_t seg, uint16_t off, uint16_t v) {
    poke(seg, off, {uint8_t(v), uint8_t(v >> 8)});
}

void RoutineMachine::poke_text(uint16_t seg, uint16_t off, const char* text) {
    do cpu_memory[lin(seg, off++)] = uint8_t(*text);
    while (*text++);
}

CallResult RoutineMachine::run(RoutineFn fn, RoutineKind kind, std::initializer_list<FixtureArg> args) {
    CallResult r;
    cpu_regs.SP = STACK_TOP;
    std::vector<uint16_t> words;
    for (const FixtureArg& a : args)
        for (int i = 0; i < a.count; i++) words.push_back(a.w[i]);
    // Pushed last to first. For a FAR routine with the arguments 5 and a far pointer, the words
    // are 5, offset, segment: SP goes from FF00 to FEFA, which is sp_args, and the return address
    // takes it to FEF6.
    for (size_t i = words.size(); i-- > 0;) Routine::push(words[i]);
    uint16_t sp_args = cpu_regs.SP;
    if (kind == RoutineKind::ISR) Routine::pushf();
    if (kind != RoutineKind::NEAR) Routine::push(RETURN_CS);
    Routine::push(RETURN_IP);

    // memcpy into a buffer made once and left unfilled: a vector's assign
    // copies a byte at a time under AddressSanitizer, and its first resize
    // would zero a megabyte only to overwrite it.
    if (!before_) before_ = std::make_unique_for_overwrite<uint8_t[]>(MEMORY_SIZE);
    // Copied after the pushes, so the call's own stack frame never counts as a change.
    std::memcpy(before_.get(), cpu_memory, MEMORY_SIZE);
    run_sp_ = STACK_TOP;
    // cpu_cycles runs on from call to call, so the limit is set relative to its present value.
    cycle_limit_ = cpu_cycles + budget;
    target_ = fn;
    target_returned_ = false;
    cpu_program_done = 0;
    cpu_exit_code = 0;

    running_ = true;
    int how = enter_body(escape_);
    running_ = false;
    r.regs = cpu_regs;
    if (how == 1) {
        r.stopped = true;
    } else if (how == 2) {
        r.hung = true;
        ADD_FAILURE() << "the routine ran past its budget of " << budget << " cycles";
    } else if (target_returned_) {
        r.returned = true;
        // Both conventions pass: FEFA in the example above when the caller removes the arguments,
        // FF00 when the routine did.
        if (cpu_regs.SP != sp_args && cpu_regs.SP != STACK_TOP)
            ADD_FAILURE() << "stack not balanced: SP " << std::hex << cpu_regs.SP << ", expected " << sp_args
                          << " (or " << STACK_TOP << " with the arguments popped)";
    } else {
        r.exited = true;
        r.exit_code = cpu_exit_code;
    }
    cpu_regs.SP = STACK_TOP;
    return r;
}

ByteRanges RoutineMachine::writes() const {
    ByteRanges out;
    if (!before_) return out;
    // With SP starting at FF00 the window is SS:EF00 up to, but not including, SS:FF00.
    uint32_t stack_lo = lin(cpu_regs.SS, uint16_t(run_sp_ - STACK_WINDOW)), stack_hi = lin(cpu_regs.SS, run_sp_);
    for (uint32_t a = 0; a < MEMORY_SIZE; a++) {
        if (before_[a] == cpu_memory[a] || (a >= stack_lo && a < stack_hi)) continue;
        // Adjacent bytes join one range: changes at 100, 101 and 103 give {100, 2} and {103, 1}. A
        // byte rewritten with its old value does not show.
        if (!out.empty() && out.back().first + out.back().second == a) out.back().second++;
        else out.push_back({a, 1});
    }
    return out;
}

Fake& RoutineMachine::add_fake(RoutineKind kind, uint16_t game_seg, uint16_t off, RoutineFn* slot_out) {
    if (slots_used == FAKE_SLOTS) {
        ADD_FAILURE() << "more than " << FAKE_SLOTS << " fakes";
        // The caller still gets a usable reference, but *slot_out is left alone, so the entry
        // keeps its present function.
        return fakes_.emplace_back();
    }
    Fake& f = fakes_.emplace_back();
    f.kind = kind;
    f.game_seg = game_seg;
    f.off = off;
    slot_fakes[slots_used] = &f;
    *slot_out = slot_fns[size_t(slots_used++)];
    return f;
}

void RoutineMachine::fake_run(int slot) {
    cpu_idle_spoil();  // a stand-in counts its calls: no pass with one is like the next
    Fake& f = *slot_fakes[slot];
    Fake::Call c{cpu_regs, {}};
    // The stand-in's look at the stack is none of the caller's reads: a
    // host peek, which a test's read log does not see.
    uint16_t base = uint16_t(cpu_regs.SP + ret_bytes(f.kind));
    // A FAR fake entered with SP FEF0 skips 4 bytes and reads the words at FEF4 to FF02, whether
    // or not the caller pushed that many.
    for (int i = 0; i < 8; i++) c.args[size_t(i)] = cpu_peek_word(cpu_regs.SS, uint16_t(base + 2 * i));
    c.own_segment = f.kind == RoutineKind::FAR && kit_far_call_by_name &&
                    cpu_peek_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2)) == kit_runtime_cs(f.game_seg);
    // Cleared before the action runs, so a call the action makes does not inherit it.
    kit_far_call_by_name = false;
    // Recorded before the action, which therefore sees its own call in count() and cannot alter
    // the saved registers.
    f.calls.push_back(c);
    if (f.action) f.action();
    if (f.kind == RoutineKind::ISR) Routine::iret();
    else cpu_regs.SP = uint16_t(cpu_regs.SP + ret_bytes(f.kind) + f.pops);
}

void RoutineMachine::trampoline() {
    current->target_();
    // Reached only when the routine comes back by itself; run() reads a body that ended without
    // this flag as a program exit.
    current->target_returned_ = true;
}

void RoutineMachine::on_fatal() {
    // Outside run() there is no live frame to jump to, so the hook just returns.
    if (current && current->running_) std::longjmp(current->escape_, 1);
}

void RoutineMachine::on_insn(uint16_t ip) {
    if (!current) return;
    if (current->blocks.size() < 4096) current->blocks.push_back(ip);
    // The block list stops growing at 4096 entries, but the budget is still checked on every call
    // of this hook during a run.
    if (current->running_ && cpu_cycles > current->cycle_limit_) std::longjmp(current->escape_, 2);
}

void RoutineMachine::on_trace(uint32_t id) {
    if (current) current->traces.push_back(id);
}

void RoutineMachine::on_int_served(uint8_t n) {
    // AX is noted before the answer can change it.
    current->ints.push_back({n, cpu_regs.AX});
    auto it = current->int_answers_.find(n);
    // A script for 21h comes first, so it also replaces the program exit of function 4Ch.
    if (it != current->int_answers_.end()) it->second();
    else if (n == 0x21 && hi(cpu_regs.AX) == 0x4C) cpu_exit_program(lo(cpu_regs.AX));
}

uint8_t RoutineMachine::on_port_in(uint16_t port) {
    auto it = current->in_answers_.find(port);
    if (it != current->in_answers_.end()) return it->second();
    // Without a script or machine ports, a read gives FF.
    return current->machine_ports_ ? cpu_port_in(port) : uint8_t(0xFF);
}

bool RoutineMachine::on_port_out(uint16_t port, uint8_t value) {
    current->outs.push_back({port, value});
    return current->machine_ports_ ? cpu_port_out(port, value) : true;
}

void RoutineMachine::on_unbalanced(uint16_t seg, uint16_t off, uint16_t sp) {
    // Only records the failure; SP is left as the callee left it and the run goes on.
    ADD_FAILURE() << std::hex << "the callee at " << seg << ":" << off << " came back with SP " << cpu_regs.SP
                  << ", expected " << sp;
}
