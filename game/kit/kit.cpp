// The out-of-line parts of the translation kit: the repeated string
// instructions, the calls of the instruments' hooks and the stop for a
// table entry without a host function.
#include <cstring>

#include "game/kit/routine.h"

void (*kit_unbalanced_hook)(uint16_t, uint16_t, uint16_t) = nullptr;

void kit_call_insn_hook(uint16_t ip) { cpu_insn_hook(ip); }
void kit_call_trace_hook(uint32_t id) { cpu_trace_hook(id); }

void kit_not_written(uint16_t game_seg, uint16_t off) { cpu_unknown_far_call(game_seg, off); }

namespace {

// Runs one string step per repetition while CX is not 0; `until_zf` is the
// ZF value that ends a REPE (1 keeps going) or REPNE (0 keeps going) early.
// Out of line: the flat runs before it then save no registers for it.
template <class Op>
CPU_NO_INLINE void repeat(Op op, int until_zf) {
    while (cpu_regs.CX != 0) {
        Routine::charge(1);
        op();
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (until_zf >= 0 && cpu_regs.ZF == until_zf) break;
    }
}

}  // namespace

// A forward REP MOVS or STOS whose whole run lies in flat memory, without a
// wrap inside either segment, is done at once on the memory: the same bytes
// in the same order of effect, the same charge of one cycle a repetition,
// SI and DI stepped past the run and CX 0.
namespace {

void flat_done(uint32_t n, uint32_t bytes, bool moves) {
    Routine::charge(n);
    if (moves) cpu_regs.SI = uint16_t(cpu_regs.SI + bytes);
    cpu_regs.DI = uint16_t(cpu_regs.DI + bytes);
    cpu_regs.CX = 0;
}

// Where the destination starts inside the source, element by element: the
// bytes already moved are moved again, as on the 8086.
CPU_NO_INLINE void move_overlapping(uint32_t d, uint32_t s, uint32_t bytes, int size) {
    for (uint32_t i = 0; i < bytes; i += uint32_t(size)) {
        uint8_t e[2];
        std::memcpy(e, cpu_memory + s + i, size_t(size));
        std::memcpy(cpu_memory + d + i, e, size_t(size));
    }
}

// Moves n elements of `size` bytes forward as MOVS does, one after the
// other.
bool flat_movs(uint16_t src, int size) {
    const uint32_t n = cpu_regs.CX, bytes = n * uint32_t(size);
    if (cpu_regs.DF || n == 0 || !cpu_flat_read_run(src, cpu_regs.SI, bytes) ||
        !cpu_flat_write_run(cpu_regs.ES, cpu_regs.DI, bytes))
        return false;
    const uint32_t s = cpu_linear(src, cpu_regs.SI), d = cpu_linear(cpu_regs.ES, cpu_regs.DI);
    if (d <= s || d >= s + bytes) std::memmove(cpu_memory + d, cpu_memory + s, bytes);
    else move_overlapping(d, s, bytes, size);
    flat_done(n, bytes, true);
    return true;
}

// A forward REP STOS whose whole run needs no accessor rule, in flat memory
// or in the Tandy window under its mapping alone (cpu_fill_run), is done at
// once the same way.
template <int Size>
bool flat_stos() {
    const uint32_t n = cpu_regs.CX, bytes = n * uint32_t(Size);
    const uint8_t lo = uint8_t(cpu_regs.AX), hi = Size == 1 ? lo : uint8_t(cpu_regs.AX >> 8);
    if (cpu_regs.DF || n == 0 || !cpu_fill_run(cpu_regs.ES, cpu_regs.DI, lo, hi, bytes)) return false;
    flat_done(n, bytes, false);
    return true;
}

}  // namespace

void kit_rep_movsb(uint16_t src) {
    if (!flat_movs(src, 1)) repeat([src] { kit_movsb(src); }, -1);
}
void kit_rep_movsw(uint16_t src) {
    if (!flat_movs(src, 2)) repeat([src] { kit_movsw(src); }, -1);
}
void kit_rep_stosb() {
    if (!flat_stos<1>()) repeat([] { kit_stosb(); }, -1);
}
void kit_rep_stosw() {
    if (!flat_stos<2>()) repeat([] { kit_stosw(); }, -1);
}
void kit_repe_cmpsb(uint16_t src) { repeat([src] { kit_cmpsb(src); }, 0); }
void kit_repne_cmpsb(uint16_t src) { repeat([src] { kit_cmpsb(src); }, 1); }
void kit_repe_scasb() { repeat([] { kit_scasb(); }, 0); }
void kit_repne_scasb() { repeat([] { kit_scasb(); }, 1); }
void kit_repe_scasw() { repeat([] { kit_scasw(); }, 0); }
void kit_repne_scasw() { repeat([] { kit_scasw(); }, 1); }
