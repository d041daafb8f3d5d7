// Fight set-up outside the simulation (see fight_prepare.h). Included only
// by the file of each program that instantiates it.
#pragma once

#include <initializer_list>

#include "game/common/fight/fight_common.h"
#include "game/common/fight/fight_prepare.h"
#include "game/kit/routine.h"

// Each entry's first dword: an offset into the block becomes a far pointer
// into it (the high offset word is ignored). AX = 0; the table and count
// argument words are left moved on past the last entry.
template <class P>
void fight_prepare_model() {
    Here<P> R{P::Rid::fight_prepare_model};
    R.enter(0);
    R.push_regs(Reg::SI);
    R.block(4);
    // The count and the table pointer are stepped in their argument words:
    // the count is taken, then lowered, so it ends at FFFFh. The entry jumps
    // to the test at the loop's foot (PUSH BP, MOV BP,SP, PUSH SI, JMP);
    // each JNZ taken back to the body polls, the first one into pass 0 too,
    // and the last test falls through to the exit. A pass loads the table,
    // the block's offset and its segment from their argument words (six
    // instructions leave no register keeping them) and adds 8 to the table
    // in place, which reads it again.
    for (;;) {
        R.block(4);  // the count's load, DEC, OR, JNZ: every test, the last one's too
        const uint16_t n = R.arg(3);             // MOV AX,[BP+0Ch]
        R.set_arg(3, uint16_t(R.arg(3) - 1));  // DEC [BP+0Ch] reads the word again
        if (n == 0) break;
        R.poll();  // the JNZ back to the body
        R.block(6);
        const uint16_t at = R.arg(0);
        const uint16_t off = R.arg(1);
        R.set_ds_word(at, uint16_t(R.ds_word(at) + off));
        R.set_ds_word(uint16_t(at + 2), R.arg(2));
        R.set_arg(0, uint16_t(R.arg(0) + 8));
    }
    R.block(4);  // XOR AX,AX, POP SI, POP BP, RETF
    cpu_regs.AX = 0;
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// The inverse: the pointer's offset less the block's, sign-extended. SI is
// kept as the binding keeps it, and holds the table from the entry on: a
// pass that loaded it from its argument word and stepped that word would
// not fit the 36 bytes to the next routine, which PUSH BP, MOV BP,SP, PUSH
// SI, MOV SI,[BP+6] and the JMP to the test, a pass of MOV AX,[SI], SUB
// AX,[BP+8], MOV [SI],AX, CWD, MOV [SI+2],DX and ADD SI,8, the count's test
// and the exit fill. The table's argument word is left as it came. Nothing
// is set for a result: there is no room for an XOR AX,AX at the exit
// either, and AX keeps the count's last load, the 0 that ended the loop.
// Those bytes put the pass 9 bytes in, the test 17h in and the exit 21h in.
template <class P>
void fight_release_block() {
    Here<P> R{P::Rid::fight_release_block};
    const Ip pass{uint16_t(R.entry + 0x09)}, test{uint16_t(R.entry + 0x17)}, out{uint16_t(R.entry + 0x21)};
    R.enter(0);
    R.push_regs(Reg::SI);
    R.block(5);
    uint16_t at = R.arg(0);  // MOV SI,[BP+6]
    // The loop's shape is the binding's.
    for (;;) {
        R.block(4, test);  // the count's load, DEC, OR, JNZ: every test, the last one's too
        const uint16_t n = R.arg(3);             // MOV AX,[BP+0Ch]
        R.set_arg(3, uint16_t(R.arg(3) - 1));  // DEC [BP+0Ch] reads the word again
        if (n == 0) {
            cpu_regs.AX = n;  // the count's load
            break;
        }
        R.poll(pass);  // the JNZ back to the body
        R.block(6, pass);
        const uint16_t v = R.ds_word(at);  // MOV AX,[SI], then SUB AX,[BP+8]
        const uint16_t d = uint16_t(v - R.arg(1));
        R.set_ds_dword(at, uint32_t(int32_t(int16_t(d))));
        at = uint16_t(at + 8);
    }
    R.block(3, out);  // POP SI, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

template <class P>
void fight_set_phase8_mode() {
    Here<P> R{P::Rid::fight_set_phase8_mode};
    // PUSH BP, MOV BP,SP, the mode into AX, its store, POP BP, RETF.
    R.enter(0);
    R.block(6);
    cpu_regs.AX = R.arg(0);
    R.set_ds_word(P::ds::phase8_mode, cpu_regs.AX);
    R.leave_ret_far();
}

// Clears both boxers' statistics (not the word +6C) and fills their
// endurance to their profiles' limits.
template <class P>
void fight_reset_boxers() {
    using namespace fight;
    Here<P> R{P::Rid::fight_reset_boxers};
    // Four local words in the order named: the record [BP-2], the boxer
    // [BP-4], the judge [BP-6], the round slot [BP-8]; SI saved below them
    // walks the statistics records. Each loop starts at 0
    // and jumps to its test at the bottom (CMP in the frame and JL): every
    // JL taken back, the first one into pass 0 too, polls; the last test
    // falls through. Each step takes its word from the frame.
    constexpr int RECORD = -2, BOXER = -4, JUDGE = -6, SLOT = -8;
    R.enter(8);
    R.push_regs(Reg::SI);
    // PUSH BP, MOV BP,SP, SUB SP,8, PUSH SI, the boxer's 0, MOV SI, JMP and
    // the first test.
    R.block(9);
    R.set_local(BOXER, 0);
    uint16_t s = P::ds::player_stats;  // SI
    while (s16(R.local(BOXER)) < 2) {
        R.poll();
        // The nine stores of 0, the judge's 0, JMP and the first test.
        R.block(13);
        const uint16_t counters[] = {0x06, 0x08, 0x00, 0x02, 0x04, 0x0A, 0x70, 0x6E, 0x72};
        for (uint16_t c : counters) R.set_ds_word(uint16_t(s + c), 0);
        R.set_local(JUDGE, 0);
        while (s16(R.local(JUDGE)) < 3) {
            R.poll();
            R.block(4);  // the slot's 0, JMP, CMP and JL
            R.set_local(SLOT, 0);
            while (s16(R.local(SLOT)) < 15) {
                R.poll();
                // 30 times the judge (MOV, MOV CX, MUL), the slot doubled
                // in BX and added, the store; INC, CMP and JL.
                R.block(10);
                const uint16_t j = R.local(JUDGE);
                const uint16_t k = R.local(SLOT);
                R.set_ds_word(uint16_t(s + 0x0C + 30 * j + 2 * k), 0);
                R.set_local(SLOT, uint16_t(R.local(SLOT) + 1));
            }
            // The judge doubled in BX, the total's store; INC, CMP and JL.
            R.block(6);
            R.set_ds_word(uint16_t(s + 0x66 + 2 * R.local(JUDGE)), 0);
            R.set_local(JUDGE, uint16_t(R.local(JUDGE) + 1));
        }
        // The record (MOV, MOV CX, MUL, ADD, its store), its profile's
        // limit through BX and the endurance's store through BX again; ADD
        // SI,116, INC, CMP and JL.
        R.block(14);
        R.set_local(RECORD, uint16_t(P::ds::player_boxer + fight::RECORD * R.local(BOXER)));
        const uint16_t base = R.ds_word(uint16_t(R.local(RECORD) + rec::profile));
        const uint16_t limit = R.ds_word(uint16_t(base + profile::endurance_base));
        R.set_ds_word(uint16_t(R.local(RECORD) + rec::endurance), limit);
        s = uint16_t(s + 116);
        R.set_local(BOXER, uint16_t(R.local(BOXER) + 1));
    }
    R.block(4);  // POP SI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

template <class P>
void fight_clear_boxer_flag() {
    Here<P> R{P::Rid::fight_clear_boxer_flag};
    // PUSH BP, MOV BP,SP, the index into BX and its SHL, the store of 0,
    // POP BP, RETF.
    R.enter(0);
    R.block(7);
    cpu_regs.BX = uint16_t(R.arg(0) << 1);
    R.set_ds_word(uint16_t(P::ds::presentation_flags + cpu_regs.BX), 0);
    R.leave_ret_far();
}

// Boxer i for a career preview: mirrored or not, fresh, and its walk-back
// sequence turned to the matching side.
template <class P>
void fight_preview_boxer_setup() {
    using namespace fight;
    Here<P> R{P::Rid::fight_preview_boxer_setup};
    R.enter(6);  // three local words, SI saved below them
    R.push_regs(Reg::SI);
    // The frame, the record's product into SI, the profile word's product
    // and store, the mirror word's, and the flag's MOV, CMP and JZ.
    // Only the record is kept (in SI): the side and the mirror word are
    // taken from their argument words at each product, store and compare.
    R.block(22);
    const uint16_t record = uint16_t(P::ds::player_boxer + fight::RECORD * R.arg(0));
    const uint16_t profile_at = uint16_t(P::ds::profiles + fight::PROFILE * R.arg(0) + profile::mirror);
    R.set_ds_word(profile_at, R.arg(1));
    const uint16_t head_at = uint16_t(P::ds::player_head_mirrored + 2 * R.arg(0));
    R.set_ds_word(head_at, R.arg(1));
    const uint16_t wanted = R.arg(1);
    if (R.ds_word(uint16_t(record + rec::mirrored)) != wanted) {
        R.block(3);  // PUSH SI, PUSH CS, CALL
        R.call_far(P::Rid::fight_boxer_flip_flag, record);
        R.block(1);  // ADD SP
    }
    const uint16_t i = R.arg(0);  // the side's CMP [BP+6],0
    const uint16_t v = R.arg(1);  // the mirror's CMP [BP+8],0
    // Each choice is CMP and JZ over a MOV and a JMP, then the store to its
    // local: five when the word is non-zero, four when 0. The walk sequence
    // t is kept at [BP-2], its animation a at [BP-4] and the profile s at
    // [BP-6]; each store below loads the locals it names from the frame:
    // the two entries' stores (t and a, MOV, three each), the profile's
    // load and store to s, its two copies (s, the word, the store: three
    // each) and the full words (two); then the step's MOV, PUSH, PUSH and CALL.
    R.block((i != 0 ? 5 : 4) + (v != 0 ? 5 : 4) + 6 + 2 + 6 + 2 + 4);
    R.set_local(-2, i == 0 ? P::ds::walk_back_player : P::ds::walk_back_opponent);
    R.set_local(-4, v != 0 ? P::ds::walk_animation_b : P::ds::walk_animation_a);
    for (uint16_t step : {uint16_t(0), uint16_t(8)}) {
        const uint16_t walk = R.local(-2);
        const uint16_t anim = R.local(-4);
        R.set_ds_word(uint16_t(walk + step), anim);
    }
    R.set_local(-6, R.ds_word(uint16_t(record + rec::profile)));
    uint16_t base = R.local(-6);
    R.set_ds_word(uint16_t(record + rec::base_step), R.ds_word(uint16_t(base + profile::speed)));
    base = R.local(-6);
    R.set_ds_word(uint16_t(record + rec::endurance), R.ds_word(uint16_t(base + profile::endurance_base)));
    R.set_ds_word(uint16_t(record + rec::stamina), ONE);
    R.set_ds_word(uint16_t(record + rec::health), ONE);
    R.set_ds_word(uint16_t(record + rec::step), fixmul(R, R.ds_word(uint16_t(record + rec::base_step)), 40));
    R.block(6);  // ADD SP, the store, POP SI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// 0 switches the four animation features off (their words := 1); AX = the
// word written.
template <class P>
void fight_set_option_flags() {
    Here<P> R{P::Rid::fight_set_option_flags};
    // PUSH BP, MOV BP,SP; the argument's CMP and JNZ, then MOV AX,1 and a
    // JMP for 0 or XOR AX,AX for any other value; the four stores, POP BP,
    // RETF.
    R.enter(0);
    uint16_t off = R.arg(0) == 0 ? 1 : 0;
    R.block(2 + (off != 0 ? 4 : 3) + 4 + 2);
    cpu_regs.AX = off;
    R.set_ds_word(P::ds::sway_layer_off, off);
    R.set_ds_word(P::ds::wobble_layer_off, off);
    R.set_ds_word(P::ds::base_layer_off, off);
    R.set_ds_word(P::ds::option_off_flag, off);
    R.leave_ret_far();
}
