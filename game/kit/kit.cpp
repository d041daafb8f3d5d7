// The out-of-line parts of the translation kit: the repeated string
// instructions and the stop for a table entry without a host function.
#include "game/kit/routine.h"

void (*kit_unbalanced_hook)(uint16_t, uint16_t, uint16_t) = nullptr;

void kit_not_written(uint16_t game_seg, uint16_t off) { cpu_unknown_far_call(game_seg, off); }

namespace {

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
