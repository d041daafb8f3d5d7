// The computer's tactics (see ai_tactics.h). Included only by the file of
// each program that instantiates it. All arithmetic is 16-bit signed and
// wraps; the one random draw is made only on the path that needs it.
#pragma once

#include "game/common/fight/ai_tactics.h"
#include "game/common/fight/fight_common.h"
#include "game/kit/routine.h"

namespace ai_tactics_detail {

// The surge of word +28 against the draw: above it, or where the program
// says so, also equal to it.
template <class P>
constexpr bool surge_on_equal_draw = [] {
    if constexpr (requires { P::tactics_surge_on_equal_draw; }) return P::tactics_surge_on_equal_draw;
    else return false;
}();

}  // namespace ai_tactics_detail

template <class P>
void fight_update_tactics() {
    using namespace fight;
    Here<P> R{P::Rid::fight_update_tactics};
    R.enter(28);  // fourteen local words
    // The frame words the steps keep (no bytes fix their places): the lead
    // at [BP-2], the seconds at [BP-4], the advantage at [BP-6], the draw at
    // [BP-8], the four sizes at [BP-10] (own x), [BP-12] (own z), [BP-14]
    // (other x) and [BP-16] (other z). Each step that uses one reads it
    // there.
    constexpr int LEAD = -2, SECONDS = -4, ADVANTAGE = -6, DRAWN = -8;
    constexpr int OWN_X = -10, OWN_Z = -12, OTHER_X = -14, OTHER_Z = -16;
    auto kept = [&](int at) { return s16(R.local(at)); };
    uint16_t record = R.arg(0), other = other_of<P>(record);
    const uint16_t side = side_of<P>(record);
    // PUSH BP, MOV BP,SP, SUB SP,28, the record into BX, the counter's 0,
    // the replay flag's CMP and JNZ; then the side (CMP with the player's
    // record, JNZ, its index's MOV and a JMP past the other's), its word's
    // index (0 or 2) into BX, CMP and JZ. A way out is MOV SP,BP, POP BP,
    // RETF. The counter is stored before the flag is read.
    R.set_ds_word(uint16_t(record + rec::hit_word), 0);
    const bool replay = R.ds_word(P::ds::replay_flag) != 0;
    R.block(7 + (replay ? 0 : side == 0 ? 6 : 5));
    if (replay || R.ds_word(uint16_t(P::ds::computer_flags + 2 * side)) == 0) {
        R.block(3);
        return R.leave_ret_far();
    }
    auto mine = [&](uint16_t f) { return R.ds_word(uint16_t(record + f)); };
    auto its = [&](uint16_t f) { return R.ds_word(uint16_t(other + f)); };
    uint16_t base = mine(rec::profile), work = mine(rec::style);
    auto b = [&](uint16_t f) { return R.ds_word(uint16_t(base + f)); };
    auto put = [&](uint16_t f, uint16_t v) { R.set_ds_word(uint16_t(work + f), v); };
    // The distance is compared in memory at each of its tests.
    auto distance = [&] { return s16(R.ds_word(P::ds::boxer_distance)); };

    // The record back into BX, the two profiles into SI and DI, the other
    // record's choice (CMP, JNZ, MOV and a JMP past the other MOV), its
    // status word's CMP and JZ.
    R.block(3 + (side == 0 ? 3 : 4) + 2);
    if (its(rec::status) != 0) {
        // The other boxer is down: close in and hold back. The 900's store,
        // the distance's CMP with 500 and JLE; above it the button's load,
        // SHL and store, the 500h's and a JMP, else the two stores; the 0
        // and the JMP on to the two words' copies.
        const bool far_off = s16(R.peek_word(cpu_regs.DS, P::ds::boxer_distance)) > 500;
        R.block(3 + (far_off ? 5 : 2) + 2);
        put(profile::distance, 900);
        if (distance() > 500) put(profile::first_button, uint16_t(b(profile::first_button) << 1)), put(profile::word_1e, 0x500);
        else put(profile::first_button, 0), put(profile::word_1e, ONE);
        put(profile::attack, 0);
    } else {
        // The word's copy (the base into BX, MOV AX, the working profile
        // into BX, the store); the lead (the record into BX, MOV AX, the
        // other into BX, SUB, its local's store); CMP with 1000h and JLE.
        R.block(4 + 5 + 2);
        put(profile::word_1e, b(profile::word_1e));
        const uint16_t own_health = mine(rec::health);
        R.set_local(LEAD, uint16_t(own_health - its(rec::health)));
        uint16_t first = 0;
        if (kept(LEAD) > 0x1000) {
            R.block(4);  // PUSH the lead, the base into BX, PUSH the scale, CALL
            const uint16_t lead = R.local(LEAD);
            first = fixmul(R, b(profile::lead_scale), lead);
            R.block(4);  // ADD SP, the working profile into BX, the store, the JMP past the 0
        } else {
            R.block(3);  // XOR, the working profile into BX, the store
        }
        put(profile::first_button, first);

        // Seconds into the round's last minute: the clock's two words less
        // the limit's (MOV, MOV, SUB, SBB) and 60000 added (ADD, ADC); the
        // divisor's two words as constants (MOV and PUSH each), the
        // dividend's two PUSHes, the CALL FAR.
        R.block(6 + 4 + 2 + 1);
        const uint32_t clock = R.ds_dword(P::ds::fight_clock);
        uint32_t behind = clock - R.ds_dword(P::ds::round_time_limit) + 60000u;
        R.call_far_callee_pops(P::Rid::rtl_ldiv, behind, uint32_t(1000));
        R.block(3);  // the seconds' store, their test and jump
        R.set_local(SECONDS, cpu_regs.AX);
        if (kept(SECONDS) <= 0) {
            R.block(4 + 1);  // the word's copy through BX twice, the JMP past the rise
            put(profile::word_28, b(profile::word_28));
        } else {
            // The quotient's constant MOV, the interpolation's two; the
            // product's PUSHes and CALL, its ADD SP and store.
            R.block(1);
            const uint16_t t = div_q14(R, R.local(SECONDS), 60);
            R.block(2);
            const uint16_t v = lerp(R, ONE, 0x6000, t);
            R.block(3);
            put(profile::word_28, fixmul(R, b(profile::word_28), v));
            R.block(2);
        }

        // The advantage: the lead's word loaded, this boxer's stamina added
        // and the other's subtracted, the sum stored.
        R.block(6);
        const uint16_t lead = R.local(LEAD);
        const uint16_t own_stamina = mine(rec::stamina);
        R.set_local(ADVANTAGE, uint16_t(lead + own_stamina - its(rec::stamina)));
        R.set_local(DRAWN, draw(R));
        // The draw's store, the quarter's loads and two shifts, CMP and
        // jump; each bound's CMP and jump.
        R.block(8 + 4);
        const uint16_t quarter = uint16_t(R.ds_word(uint16_t(work + profile::word_28)) >> 2);
        const uint16_t r = R.local(DRAWN);
        if (quarter > r || (ai_tactics_detail::surge_on_equal_draw<P> && quarter == r)) {
            R.block(1);
            R.set_local(ADVANTAGE, uint16_t(R.local(ADVANTAGE) + 0x1000));
        }
        if (kept(ADVANTAGE) < -0x4000) R.block(1), R.set_local(ADVANTAGE, 0xC000);
        if (kept(ADVANTAGE) > 0x4000) R.block(1), R.set_local(ADVANTAGE, 0x4000);
        // Each product: its factor's MOV and ADD or SUB, the PUSHes and
        // CALL; ADD SP and the store after.
        // Each record or profile reached again through BX.
        R.block(6);
        const uint16_t rise = uint16_t(R.local(ADVANTAGE) + 0x4000);
        uint16_t attack = fixmul(R, b(profile::attack), rise);
        R.block(2 + 4);
        const uint16_t stamina_attack = fixmul(R, attack, mine(rec::stamina));
        R.block(3 + 6);
        put(profile::attack, stamina_attack);
        const uint16_t fall = uint16_t(0x4000 - R.local(ADVANTAGE));
        const uint16_t keep = fixmul(R, b(profile::distance), fall);
        R.block(3);
        put(profile::distance, keep);
    }
    // The two words' copies (the base into BX, two loads, the working
    // profile into BX, two stores); the distance's CMP with 750 and JGE.
    R.block(6 + 2);
    put(profile::step_left, b(profile::step_left));
    put(profile::sidestep, b(profile::sidestep));

    // Pressed toward the ropes: step aside, away from the other boxer.
    if (distance() < 750) {
        // Each size is stored as soon as it is made.
        const int16_t ax = s16(abs16(mine(rec::pos_x)));
        R.set_local(OWN_X, uint16_t(ax));
        const int16_t az = s16(abs16(mine(rec::pos_z)));
        R.set_local(OWN_Z, uint16_t(az));
        const int16_t bx = s16(abs16(its(rec::pos_x)));
        R.set_local(OTHER_X, uint16_t(bx));
        const int16_t bz = s16(abs16(its(rec::pos_z)));
        R.set_local(OTHER_Z, uint16_t(bz));
        // Each compare takes its sizes from the frame, the x pair first.
        auto above = [&](int first_at, int second_at) {
            const int16_t first = kept(first_at);
            return first > kept(second_at);
        };
        const bool by_x = above(OWN_X, OTHER_X) && kept(OWN_X) > 500;
        const bool by_z = !by_x && above(OWN_Z, OTHER_Z) && kept(OWN_Z) > 500;
        // The two records into BX; each size MOV, CWD, XOR, SUB and its
        // local's store; CMP and JLE of the x sizes, CMP with 500 and JG;
        // then the z sizes' and 500's CMP and JLE each, as far as the first
        // that decides; inside, the larger size's CMP, JLE and MOV (and a
        // JMP).
        const uint32_t x_tests = ax > bx ? 4 : 2;
        const uint32_t z_tests = by_x ? 0 : az > bz ? 4 : 2;
        R.block(2 + 4 * 5 + x_tests + z_tests + ((by_x || by_z) ? (az > ax ? 4 : 3) : 0));
        if (by_x || by_z) {
            // The larger size: z over x only when it is above it.
            const int16_t m = above(OWN_Z, OWN_X) ? kept(OWN_Z) : kept(OWN_X);
            // The quotient's MOV, SUB and the constant's MOV; the product's
            // PUSHes and CALL, its ADD SP and store, the sum's ADD and
            // store; the heading's camera MOV and PUSH, the position's ADD
            // and PUSH, and the CALL.
            R.block(3);
            const uint16_t t = div_q14(R, uint16_t(m - 500), 500);
            R.block(3);
            uint16_t q = fixmul(R, b(profile::word_1e), t);
            R.block(4 + 5);
            put(profile::sidestep, uint16_t(R.ds_word(uint16_t(work + profile::sidestep)) + q));
            R.call_far(P::Rid::m3d_heading_xz, uint16_t(record + rec::pos_x), P::ds::draw3d_portrait_camera);
            uint16_t ha = cpu_regs.AX;
            R.block(5);
            R.call_far(P::Rid::m3d_heading_xz, uint16_t(record + rec::pos_x), uint16_t(other + rec::pos_x));
            R.block(6);
            int16_t d = int16_t(ha - cpu_regs.AX);
            if (d > 0x200) d = int16_t(d - 0x400);
            if (d < -0x200) d = int16_t(d + 0x400);
            if (d < 0) q = uint16_t(0u - q);
            put(profile::step_left, uint16_t(q + 0x2000));
        }
    }
    // The distance's CMP with 280 and JGE, the 280's store; MOV SP,BP, POP
    // BP, RETF.
    const bool close = R.ds_word(uint16_t(work + profile::distance)) < 280;
    R.block(2 + (close ? 1 : 0) + 3);
    if (close) put(profile::distance, 280);
    R.leave_ret_far();
}
