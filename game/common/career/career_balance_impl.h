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
template <class P>
bool step(Here<P>& R, int k, int16_t& d) {
    bool moved = false;
    if (d < 0 && R.local_byte(-4 + k) > 0) R.set_local_byte(-4 + k, uint8_t(R.local_byte(-4 + k) - 1)), d++, moved = true;
    if (d > 0 && R.local_byte(-4 + k) < 255) R.set_local_byte(-4 + k, uint8_t(R.local_byte(-4 + k) + 1)), d--, moved = true;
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
    R.block(6);
    uint16_t side = R.arg(0), order = R.arg(1), source = R.arg(2);
    uint16_t at[4];
    for (int i = 0; i < 4; i++)
        at[i] = source == 0 ? uint16_t(P::ds::side_profile + PROFILE_BYTES * side + WORK_FIELDS[i])
                            : uint16_t(P::ds::attribute_amounts + i);
    // The work copy lives in the frame: the order table indexes it.
    for (int i = 0; i < 4; i++) R.set_local_byte(-4 + i, R.ds_byte(at[i]));
    R.block(8);
    uint16_t entry = uint16_t(P::ds::balance_order + 3 * order);
    // F, A and B are pointers into the work copy: every step reads and
    // writes the byte itself, so an entry that names one byte twice moves
    // it twice a pass and F sees what A or B did to it.
    int f = R.ds_byte(entry), a = R.ds_byte(uint16_t(entry + 1)), b = R.ds_byte(uint16_t(entry + 2));
    int16_t d = int16_t(3 * R.local_byte(-4 + 3) - R.local_byte(-4 + f) -
                        (R.local_byte(-4 + a) + R.local_byte(-4 + b)));
    while (d != 0) {
        R.block(10);
        bool changed = step(R, a, d);
        changed = step(R, b, d) || changed;
        if (!changed) {
            R.block(2);
            R.set_local_byte(-4 + f, uint8_t(R.local_byte(-4 + f) + uint8_t(d)));
            break;
        }
        R.poll();
    }
    R.block(6);
    for (int i = 0; i < 3; i++) R.set_ds_byte(at[i], R.local_byte(-4 + i));
    R.leave_ret_far();
}

// The three factors of side 0's profile, stored there and then copied into
// side 0's live fight block.
template <class P>
void career_set_fight_factors() {
    using namespace career_balance_detail;
    Here<P> R{P::Rid::career_set_fight_factors};
    R.block(10);
    uint16_t p = P::ds::side_profile;
    R.set_ds_word(uint16_t(p + FACTOR_1), uint16_t(FACTOR_BASE - FACTOR_STEP * R.ds_byte(uint16_t(p + 32))));
    R.set_ds_word(uint16_t(p + FACTOR_2), uint16_t(FACTOR_FLOOR + FACTOR_STEP * R.ds_byte(uint16_t(p + 30))));
    R.set_ds_word(uint16_t(p + FACTOR_3), uint16_t(FACTOR_FLOOR + FACTOR_STEP * R.ds_byte(uint16_t(p + 31))));
    R.block(6);
    for (uint16_t off : {FACTOR_1, FACTOR_2, FACTOR_3})
        R.set_ds_word(uint16_t(P::ds::profiles + off - BLOCK_START), R.ds_word(uint16_t(p + off)));
    R.ret_far();
}
