// The game-port sticks (see input_joystick.h). Included only by the file of
// each program that instantiates it.
#pragma once

#include "game/common/system/input_joystick.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace input_joystick_detail {

constexpr uint16_t GAME_PORT = 0x201;
constexpr uint16_t REST_COUNT = 80;        // the count an axis keeps when it never falls
constexpr int16_t COUNT_LIMIT = 4000;      // passes of the timing loop
constexpr uint16_t RUN_RESET = 20000;      // run value at each run reset
constexpr uint16_t RUN_LENGTH = 8;         // readings above the maximum before it moves

// An axis record: six words.
constexpr uint16_t AX_MIN = 0, AX_MAX = 2, AX_RUN = 4, AX_COUNTDOWN = 6, AX_LOWER = 8, AX_UPPER = 10;

// One axis: its raw count, record, scale and the bits its two sides set.
struct Axis {
    uint16_t count, record, scale;
    uint8_t low_bit, high_bit;
    bool signed_compare;  // X axes compare with the thresholds as signed words, Y axes unsigned
};

template <class P>
constexpr Axis AXIS_AX{P::ds::joy_count_ax, P::ds::joy_axis_ax, P::ds::joy_scale_ax, 0x08, 0x04, true};
template <class P>
constexpr Axis AXIS_AY{P::ds::joy_count_ay, P::ds::joy_axis_ay, P::ds::joy_scale_ay, 0x01, 0x02, false};
template <class P>
constexpr Axis AXIS_BX{P::ds::joy_count_bx, P::ds::joy_axis_bx, P::ds::joy_scale_bx, 0x08, 0x04, true};
template <class P>
constexpr Axis AXIS_BY{P::ds::joy_count_by, P::ds::joy_axis_by, P::ds::joy_scale_by, 0x01, 0x02, false};

// Learns the axis's range from its new count and gives its direction bit.
// A new minimum is taken at once; a new maximum only after a run of eight
// counts above the old one, as the smallest of the first seven.
inline uint8_t axis_update(const auto& R, const Axis& a) {
    const uint16_t rec = a.record;
    uint16_t r = R.ds_word(a.count);
    auto field = [rec](uint16_t f) { return Routine::ds_word(uint16_t(rec + f)); };
    auto set = [rec](uint16_t f, uint16_t v) { Routine::set_ds_word(uint16_t(rec + f), v); };
    bool recompute = false;
    R.block(4);
    if (int16_t(r) < int16_t(field(AX_MIN))) {
        set(AX_MIN, r);
        recompute = true;
    } else {
        R.block(2);  // the second comparison
        if (int16_t(r) <= int16_t(field(AX_MAX))) {
            R.block(3);  // the run's reset: two MOVs of constants, the JMP to the classification
            set(AX_COUNTDOWN, RUN_LENGTH);
            set(AX_RUN, RUN_RESET);
        } else {
            R.block(4);
            uint16_t left = uint16_t(field(AX_COUNTDOWN) - 1);
            set(AX_COUNTDOWN, left);
            if (left == 0) {
                set(AX_MAX, field(AX_RUN));
                recompute = true;
            } else if (int16_t(r) < int16_t(field(AX_RUN))) {
                R.block(1);  // the run value's store, past the DEC, JZ, CMP and JGE
                set(AX_RUN, r);
            }
        }
    }
    if (recompute) {
        // MOV AX,[max]; SUB AX,[min]; JLE past the scale; MOV CX,AX; MOV
        // AX,4000h; XOR DX,DX; DIV CX; the scale's store; MOV AX,CX; SHR
        // AX,1; MOV BX,AX; SHR BX,1; ADD AX,[min]; ADD AX,BX; the upper
        // threshold's store; SUB AX,BX twice; the lower's store; the run's
        // two stores: 20 where the range is above 0 (the estimate of 16 stands
        // where the division is passed over).
        // The SUB and JLE take the difference's true sign.
        const uint16_t max = field(AX_MAX);
        const uint16_t min = field(AX_MIN);
        const uint16_t range = uint16_t(max - min);
        const bool scales = int16_t(max) > int16_t(min);
        R.block(scales ? 20 : 16);
        if (scales) R.set_ds_word(a.scale, uint16_t(0x4000u / range));
        const uint16_t half = uint16_t(range >> 1), quarter = uint16_t(half >> 1);
        const uint16_t upper = uint16_t(field(AX_MIN) + half + quarter);
        set(AX_UPPER, upper);
        set(AX_LOWER, uint16_t(upper - quarter - quarter));
        set(AX_COUNTDOWN, RUN_LENGTH);
        set(AX_RUN, RUN_RESET);
    }
    // The lower threshold's compare; the upper's only where the count is
    // not below it.
    R.block(4);
    const uint16_t lower = field(AX_LOWER);
    if (a.signed_compare ? int16_t(r) < int16_t(lower) : r < lower) return a.low_bit;
    R.block(2);
    const uint16_t upper = field(AX_UPPER);
    if (a.signed_compare ? int16_t(r) >= int16_t(upper) : r >= upper) return a.high_bit;
    return 0;
}

// Bits ORed into a result byte in DGROUP (OR [byte], bits).
inline void or_into(const auto& R, uint16_t at, uint8_t bits) {
    R.set_ds_byte(at, uint8_t(R.ds_byte(at) | bits));
}
// An axis's direction bit ORed in (one OR); nothing is written where it set none.
inline void set_direction(const auto& R, uint16_t at, const Axis& a) {
    if (uint8_t bit = axis_update(R, a)) {
        R.block(1);
        or_into(R, at, bit);
    }
}

// An axis's position from its last count: -31 at the minimum, about +33 at
// the maximum, unclamped above it. MOV AX,[count]; SUB AX,[min]; JNS; XOR
// AX,AX where negative; MUL word [scale]; MOV AL,AH; MOV AH,DL; SUB AX,1Fh;
// RETF: 8 instructions, 9 with the XOR; the flags are the last SUB's.
inline void axis_position(const auto& R, const Axis& a) {
    const uint16_t count = R.ds_word(a.count);
    const uint16_t min = R.ds_word(uint16_t(a.record + AX_MIN));
    int16_t d = int16_t(count - min);
    R.block(d < 0 ? 9 : 8);
    if (d < 0) d = 0;
    uint32_t p = uint32_t(uint16_t(d)) * R.ds_word(a.scale);
    cpu_regs.AX = uint16_t(kit_sub16(uint16_t(p >> 8), 31));
    cpu_regs.DX = uint16_t(p >> 16);
}

}  // namespace input_joystick_detail

template <class P>
void input_joystick_read() {
    using namespace input_joystick_detail;
    Here<P> R{P::Rid::input_joystick_read};
    R.block(3);
    // The enabled byte is read here into BL, and again by each stick's TEST
    // after the timing, BL by then holding the axes never fallen.
    const uint8_t sticks = R.ds_byte(P::ds::joy_enabled);
    set_lo(cpu_regs.BX, sticks);
    if (sticks == 0) {
        R.block(2);
        cpu_regs.AX = 0;
        R.ret_far();
        return;
    }
    // The two clears, MOV DX,201h and IN AL,DX; then MOV [image],AL, XOR
    // BH,BH, MOV BL,[BX+masks], MOV AX,50h, the four counts' stores, CLI
    // and the trigger's OUT DX,AL.
    R.block(4);
    R.set_ds_byte(P::ds::joy_state_a, 0);
    R.set_ds_byte(P::ds::joy_state_b, 0);
    cpu_regs.DX = GAME_PORT;
    R.set_ds_byte(P::ds::joy_port_image, R.in8(GAME_PORT));
    uint8_t waiting = R.ds_byte(uint16_t(P::ds::joy_axis_masks + sticks));
    R.block(10);
    cpu_regs.AX = REST_COUNT;
    const uint16_t counts[4] = {P::ds::joy_count_ax, P::ds::joy_count_ay, P::ds::joy_count_bx, P::ds::joy_count_by};
    for (uint16_t count : counts) R.set_ds_word(count, REST_COUNT);

    // Time the axes in passes of the loop, interrupts off: the trigger, 20
    // empty passes, then one port read per pass, the count advancing only on
    // passes that see no axis newly fallen.
    R.cli();
    R.out8(GAME_PORT, lo(cpu_regs.AX));
    // MOV CX,20 and a LOOP onto itself: the last pass falls through; then
    // the count's CX = 0.
    for (int i = 0; i < 20; i++) {
        R.block(i == 0 ? 2 : 1);
        if (i < 19) R.poll();
    }
    R.block(1);
    int16_t c = 0;
    for (bool measuring = true; measuring;) {
        R.block(4);
        uint8_t fallen = uint8_t((R.in8(GAME_PORT) & waiting) ^ waiting);
        if (fallen == 0) {
            R.block(3);
            c = int16_t(c + 1);
            if (c >= COUNT_LIMIT) break;
        } else {
            // Four tests in a row, bit 0 first: no back edge among them.
            for (int bit = 0; bit < 4 && measuring; bit++) {
                R.block(2);
                if (fallen & (1u << bit)) {
                    R.block(3);
                    R.set_ds_word(counts[bit], uint16_t(c));
                    waiting = uint8_t(waiting & ~(1u << bit));
                    if (waiting == 0) measuring = false;
                }
            }
            if (!measuring) break;
        }
        R.poll();
    }
    cpu_regs.CX = uint16_t(c);
    set_lo(cpu_regs.BX, waiting);
    R.block(1);  // STI
    R.sti();

    // From here on interrupts are on, and the timer's callback may read the
    // sticks in between: every bit is ORed into the result bytes as they
    // stand, and the buttons' first reading is the port image as it stands.
    if (R.ds_byte(P::ds::joy_enabled) & 0x01) {
        // Buttons 1 and 2 count when their line read 0 now or before the trigger.
        R.block(4);
        set_direction(R, P::ds::joy_state_a, AXIS_AX<P>);  // X, then Y
        set_direction(R, P::ds::joy_state_a, AXIS_AY<P>);
        R.block(1);  // IN AL,DX
        uint8_t port = R.in8(GAME_PORT);
        R.block(4);  // AND AL,[image], AND AL,30h, XOR AL,30h, OR [state],AL
        or_into(R, P::ds::joy_state_a, uint8_t((port & R.ds_byte(P::ds::joy_port_image) & 0x30) ^ 0x30));
    } else {
        R.block(2);  // TEST byte [enabled],1 and the JZ past the stick
    }
    if (R.ds_byte(P::ds::joy_enabled) & 0x02) {
        R.block(4);
        set_direction(R, P::ds::joy_state_b, AXIS_BX<P>);  // X, then Y
        set_direction(R, P::ds::joy_state_b, AXIS_BY<P>);
        R.block(1);  // IN AL,DX
        uint8_t port = R.in8(GAME_PORT);
        R.block(6);  // AND, AND, XOR as stick A's, two SHR AL,1, OR [state],AL
        or_into(R, P::ds::joy_state_b,
                uint8_t(((port & R.ds_byte(P::ds::joy_port_image) & 0xC0) ^ 0xC0) >> 2));
    } else {
        R.block(2);  // TEST byte [enabled],2 and the JZ past the stick
    }
    // AL the first stick's byte, then AH the second's.
    R.block(4);
    set_lo(cpu_regs.AX, R.ds_byte(P::ds::joy_state_a));
    set_hi(cpu_regs.AX, R.ds_byte(P::ds::joy_state_b));
    R.ret_far();
}

template <class P>
void input_joystick_probe() {
    Here<P> R{P::Rid::input_joystick_probe};
    // Not the start of a routine: its first instructions read port 6Bh and
    // loop on a CX that no caller sets, and no code of the program comes
    // here. Reaching it is the stop for code that was not translated.
    R.block(1);
    cpu_ip = R.entry;
    cpu_untranslated_instruction();
}

template <class P>
void input_joystick_enable_a() {
    Here<P> R{P::Rid::input_joystick_enable_a};
    // The OR of the stick's bit, four word stores, RETF: thirty bytes.
    R.block(6);
    R.set_ds_byte(P::ds::joy_enabled, uint8_t(R.ds_byte(P::ds::joy_enabled) | 0x01));
    R.set_ds_word(P::ds::joy_axis_ax, input_joystick_detail::REST_COUNT);
    R.set_ds_word(uint16_t(P::ds::joy_axis_ax + 2), 0);
    R.set_ds_word(P::ds::joy_axis_ay, input_joystick_detail::REST_COUNT);
    R.set_ds_word(uint16_t(P::ds::joy_axis_ay + 2), 0);
    R.ret_far();
}

template <class P>
void input_joystick_enable_b() {
    Here<P> R{P::Rid::input_joystick_enable_b};
    // The OR of the stick's bit, four word stores, RETF: thirty bytes.
    R.block(6);
    R.set_ds_byte(P::ds::joy_enabled, uint8_t(R.ds_byte(P::ds::joy_enabled) | 0x02));
    R.set_ds_word(P::ds::joy_axis_bx, input_joystick_detail::REST_COUNT);
    R.set_ds_word(uint16_t(P::ds::joy_axis_bx + 2), 0);
    R.set_ds_word(P::ds::joy_axis_by, input_joystick_detail::REST_COUNT);
    R.set_ds_word(uint16_t(P::ds::joy_axis_by + 2), 0);
    R.ret_far();
}

template <class P>
void input_joystick_x1() {
    Here<P> R{P::Rid::input_joystick_x1};
    input_joystick_detail::axis_position(R, input_joystick_detail::AXIS_AX<P>);
    R.ret_far();
}

template <class P>
void input_joystick_y1() {
    Here<P> R{P::Rid::input_joystick_y1};
    input_joystick_detail::axis_position(R, input_joystick_detail::AXIS_AY<P>);
    R.ret_far();
}

template <class P>
void input_joystick_x2() {
    Here<P> R{P::Rid::input_joystick_x2};
    input_joystick_detail::axis_position(R, input_joystick_detail::AXIS_BX<P>);
    R.ret_far();
}

template <class P>
void input_joystick_y2() {
    Here<P> R{P::Rid::input_joystick_y2};
    input_joystick_detail::axis_position(R, input_joystick_detail::AXIS_BY<P>);
    R.ret_far();
}
