// The out-of-line parts of the translation kit: the string instructions and
// the stop for a table entry without a host function.
#include "game/kit/routine.h"

void (*kit_unbalanced_hook)(uint16_t, uint16_t, uint16_t) = nullptr;

void kit_not_written(uint16_t game_seg, uint16_t off) { cpu_unknown_far_call(game_seg, off); }

namespace {

inline uint16_t step(int size) { return uint16_t(cpu_regs.DF ? -size : size); }

// Runs one string step per repetition while CX is not 0; `until_zf` is the
// ZF value that ends a REPE (1 keeps going) or REPNE (0 keeps going) early.
template <class Op>
void repeat(Op op, int until_zf) {
    while (cpu_regs.CX != 0) {
        Routine::charge(1);
        op();
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (until_zf >= 0 && cpu_regs.ZF == until_zf) break;
    }
}

}  // namespace

void kit_movsb(uint16_t src) {
    cpu_write_byte(cpu_regs.ES, cpu_regs.DI, cpu_read_byte(src, cpu_regs.SI));
    cpu_regs.SI = uint16_t(cpu_regs.SI + step(1));
    cpu_regs.DI = uint16_t(cpu_regs.DI + step(1));
}
void kit_movsw(uint16_t src) {
    cpu_write_word(cpu_regs.ES, cpu_regs.DI, cpu_read_word(src, cpu_regs.SI));
    cpu_regs.SI = uint16_t(cpu_regs.SI + step(2));
    cpu_regs.DI = uint16_t(cpu_regs.DI + step(2));
}
void kit_stosb() {
    cpu_write_byte(cpu_regs.ES, cpu_regs.DI, uint8_t(cpu_regs.AX));
    cpu_regs.DI = uint16_t(cpu_regs.DI + step(1));
}
void kit_stosw() {
    cpu_write_word(cpu_regs.ES, cpu_regs.DI, cpu_regs.AX);
    cpu_regs.DI = uint16_t(cpu_regs.DI + step(2));
}
void kit_lodsb(uint16_t src) {
    set_lo(cpu_regs.AX, cpu_read_byte(src, cpu_regs.SI));
    cpu_regs.SI = uint16_t(cpu_regs.SI + step(1));
}
void kit_lodsw(uint16_t src) {
    cpu_regs.AX = cpu_read_word(src, cpu_regs.SI);
    cpu_regs.SI = uint16_t(cpu_regs.SI + step(2));
}
void kit_cmpsb(uint16_t src) {
    kit_sub8(cpu_read_byte(src, cpu_regs.SI), cpu_read_byte(cpu_regs.ES, cpu_regs.DI));
    cpu_regs.SI = uint16_t(cpu_regs.SI + step(1));
    cpu_regs.DI = uint16_t(cpu_regs.DI + step(1));
}
void kit_cmpsw(uint16_t src) {
    kit_sub16(cpu_read_word(src, cpu_regs.SI), cpu_read_word(cpu_regs.ES, cpu_regs.DI));
    cpu_regs.SI = uint16_t(cpu_regs.SI + step(2));
    cpu_regs.DI = uint16_t(cpu_regs.DI + step(2));
}
void kit_scasb() {
    kit_sub8(cpu_regs.AX & 0xFFu, cpu_read_byte(cpu_regs.ES, cpu_regs.DI));
    cpu_regs.DI = uint16_t(cpu_regs.DI + step(1));
}
void kit_scasw() {
    kit_sub16(cpu_regs.AX, cpu_read_word(cpu_regs.ES, cpu_regs.DI));
    cpu_regs.DI = uint16_t(cpu_regs.DI + step(2));
}

void kit_rep_movsb(uint16_t src) { repeat([src] { kit_movsb(src); }, -1); }
void kit_rep_movsw(uint16_t src) { repeat([src] { kit_movsw(src); }, -1); }
void kit_rep_stosb() { repeat([] { kit_stosb(); }, -1); }
void kit_rep_stosw() { repeat([] { kit_stosw(); }, -1); }
void kit_repe_cmpsb(uint16_t src) { repeat([src] { kit_cmpsb(src); }, 0); }
void kit_repne_cmpsb(uint16_t src) { repeat([src] { kit_cmpsb(src); }, 1); }
void kit_repe_scasb() { repeat([] { kit_scasb(); }, 0); }
void kit_repne_scasb() { repeat([] { kit_scasb(); }, 1); }
void kit_repe_scasw() { repeat([] { kit_scasw(); }, 0); }
void kit_repne_scasw() { repeat([] { kit_scasw(); }, 1); }
