// Attribute balance and fight factors. Included only by the file of each
// program that instantiates them.
#pragma once

#include "game/common/career/career_balance.h"
#include <initializer_list>

#include "game/kit/routine.h"

namespace career_balance_detail {

// Profile offsets of the work copy's bytes: first, second, third attribute, level.
constexpr uint16_t WORK_FIELDS[4] = {32, 30, 31, 33};
constexpr uint16_t PROFILE_BYTES = 136;
constexpr uint16_t FACTOR_BASE = 21300, FACTOR_FLOOR = 11468, FACTOR_STEP = 38;
// The factors' places: in the profile, and in the side's live fight block.
constexpr uint16_t FACTOR_1 = 48, FACTOR_2 = 50, FACTOR_3 = 54;
constexpr uint16_t BLOCK_START = 34;

// One step of the frame byte k (A or B) towards d = 0; true when it moved.
// Each sign test is a compare and a jump, the bound's test the same, and
// a move the byte's step, d's and the changed flag's store.
template <class P>
bool step(Here<P>& R, int k, int16_t& d) {
    bool moved = false;
    R.block(2);
    if (d < 0) {
        R.block(2);
        if (R.local_byte(-4 + k) > 0) {
            R.block(3);
            R.set_local_byte(-4 + k, uint8_t(R.local_byte(-4 + k) - 1)), d++, moved = true;
        }
    }
    R.block(2);
    if (d > 0) {
        R.block(2);
        if (R.local_byte(-4 + k) < 255) {
            R.block(3);
            R.set_local_byte(-4 + k, uint8_t(R.local_byte(-4 + k) + 1)), d--, moved = true;
        }
    }
    return moved;
}

}  // namespace career_balance_detail

// (side, order, source): the first three bytes moved until they add up to
// three times the level; source non-zero works on the career amounts.
template <class P>
void career_balance_attributes() {
    using namespace career_balance_detail;
    Here<P> R{P::Rid::career_balance_attributes};
    R.enter(4);
    uint16_t side = R.arg(0), order = R.arg(1), source = R.arg(2);
    // The frame, the source's test, and the four copies through AL (the
    // profile's after its offset, side times 136).
    R.block(source == 0 ? 18 : 13);
    uint16_t at[4];
    for (int i = 0; i < 4; i++)
        at[i] = source == 0 ? uint16_t(P::ds::side_profile + PROFILE_BYTES * side + WORK_FIELDS[i])
                            : uint16_t(P::ds::attribute_amounts + i);
    // The work copy lives in the frame: the order table indexes it.
    for (int i = 0; i < 4; i++) R.set_local_byte(-4 + i, R.ds_byte(at[i]));
    // The entry's place (order times 3), its three pointers into the copy,
    // and the difference from the level's triple.
    R.block(29);
    uint16_t entry = uint16_t(P::ds::balance_order + 3 * order);
    // F, A and B are pointers into the work copy: every step reads and
    // writes the byte itself, so an entry that names one byte twice moves
    // it twice a pass and F sees what A or B did to it.
    int f = R.ds_byte(entry), a = R.ds_byte(uint16_t(entry + 1)), b = R.ds_byte(uint16_t(entry + 2));
    const int level = R.local_byte(-4 + 3);
    const int first = R.local_byte(-4 + f);
    const int second = R.local_byte(-4 + a);
    const int third = R.local_byte(-4 + b);
    int16_t d = int16_t(3 * level - first - second - third);
    for (;;) {
        R.block(2);  // d's test
        if (d == 0) break;
        R.block(1);  // changed := 0
        bool changed = step(R, a, d);
        changed = step(R, b, d) || changed;
        R.block(2);  // changed's test
        if (!changed) {
            R.block(3);  // F += the low byte of d, and the jump out
            R.set_local_byte(-4 + f, uint8_t(R.local_byte(-4 + f) + uint8_t(d)));
            break;
        }
        R.poll();
    }
    // The source's test, the three copies back (the profile's after its
    // offset again) and MOV SP,BP; POP BP; RETF.
    R.block(source == 0 ? 15 : 11);
    for (int i = 0; i < 3; i++) R.set_ds_byte(at[i], R.local_byte(-4 + i));
    R.leave_ret_far();
}

// The three factors of side 0's profile, stored there and then copied into
// side 0's live fight block.
template <class P>
void career_set_fight_factors() {
    using namespace career_balance_detail;
    Here<P> R{P::Rid::career_set_fight_factors};
    // Each product as MOV AL,26h and the byte MUL, then its add or subtract
    // and its store; the first factor's subtraction from 21300 takes one more.
    R.block(13);
    uint16_t p = P::ds::side_profile;
    R.set_ds_word(uint16_t(p + FACTOR_1), uint16_t(FACTOR_BASE - FACTOR_STEP * R.ds_byte(uint16_t(p + 32))));
    R.set_ds_word(uint16_t(p + FACTOR_2), uint16_t(FACTOR_FLOOR + FACTOR_STEP * R.ds_byte(uint16_t(p + 30))));
    R.set_ds_word(uint16_t(p + FACTOR_3), uint16_t(FACTOR_FLOOR + FACTOR_STEP * R.ds_byte(uint16_t(p + 31))));
    R.block(6);
    for (uint16_t off : {FACTOR_1, FACTOR_2, FACTOR_3})
        R.set_ds_word(uint16_t(P::ds::profiles + off - BLOCK_START), R.ds_word(uint16_t(p + off)));
    R.block(1);  // RETF
    R.ret_far();
}
