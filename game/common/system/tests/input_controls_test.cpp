// Control words from the keyboard and the sticks, and the joystick read:
// its timing loop against the machine's port 201h model, the range learning
// of each axis, the buttons and the axis positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(InputControls, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(InputJoystick, Vga, Ega, Cga, Tandy);

template <class P>
void hold(GameMachine<P>& m, std::initializer_list<uint8_t> scans) {
    for (uint8_t s : scans) m.poke(P::dgroup, uint16_t(P::ds::key_table + s), {1});
}

// XOR AX,AX; for each of the ten keys CMP byte [KeyTable+scan],0; JZ; OR
// AL,bits where it is held; RETF: the 93 bytes of each routine, 22
// instructions with no key held and one more for each held key.
TYPED_TEST(InputControls, FixedKeyClustersOrTheirBits) {
    using P = TypeParam;
    struct Case {
        typename P::Rid routine;
        std::vector<uint8_t> held;
        uint16_t ax;
        uint64_t ors;  // held keys of the routine's ten
        const char* why;
    };
    const Case cases[] = {
        {P::Rid::input_keys_left_cluster, {}, 0x00, 0, "nothing held"},
        {P::Rid::input_keys_left_cluster, {0x11, 0x2D}, 0x03, 2, "W and X: up and down together"},
        {P::Rid::input_keys_left_cluster, {0x10}, 0x09, 1, "Q"},
        {P::Rid::input_keys_left_cluster, {0x10, 0x20}, 0x0D, 2, "Q and D"},
        {P::Rid::input_keys_left_cluster, {0x2A, 0x0F}, 0x30, 2, "left Shift and Tab: both buttons"},
        {P::Rid::input_keys_left_cluster, {0x12, 0x2E, 0x2C, 0x1E}, 0x0F, 4, "E C Z A"},
        {P::Rid::input_keys_left_cluster, {0x48, 0x1C, 0x36}, 0x00, 0, "keypad keys do not count here"},
        {P::Rid::input_keys_keypad, {0x48}, 0x01, 1, "8 or the grey Up, which shares its byte"},
        {P::Rid::input_keys_keypad, {0x36}, 0x10, 1, "right Shift: first button"},
        {P::Rid::input_keys_keypad, {0x1C}, 0x20, 1, "Enter: second button"},
        {P::Rid::input_keys_keypad, {0x47, 0x51}, 0x0F, 2, "7 and 3"},
        {P::Rid::input_keys_keypad, {0x49, 0x4D, 0x50, 0x4F, 0x4B}, 0x0F, 5, "9 6 2 1 4"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (uint8_t s : c.held) hold(m, {s});
        cpu_regs.AX = 0xFFFF;
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(c.routine);
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(cpu_cycles - before, 22 + c.ors) << c.why;
    }
}

// The two players' key lists: entries for button 1, button 2, up-left, up,
// up-right, right, down-right, down, down-left, left.
template <class P>
void write_key_lists(GameMachine<P>& m) {
    m.poke(P::dgroup, P::ds::control_keys_first, {0x2A, 0x0F, 0x10, 0x11, 0x12, 0x20, 0x2E, 0x2D, 0x2C, 0x1E});
    m.poke(P::dgroup, P::ds::control_keys_second, {0x36, 0x1C, 0x47, 0x48, 0x49, 0x4D, 0x51, 0x50, 0x4F, 0x4B});
}

int port_reads;

TYPED_TEST(InputControls, ReadControlsJoinsBothListsAndTheSticks) {
    using P = TypeParam;
    struct Case {
        std::vector<uint8_t> held;
        uint16_t sticks;
        uint16_t ax;
        const char* why;
    };
    const Case cases[] = {
        {{0x11, 0x4B}, 0x0000, 0x0801, "up for the first player, left for the second"},
        {{0x12, 0x0F, 0x1C}, 0x0000, 0x2025, "up-right and button 2; button 2"},
        {{0x2A}, 0x0010, 0x0010, "a stick button and the same key give 10h"},
        {{}, 0x0A06, 0x0A06, "the sticks alone"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        write_key_lists(m);
        for (uint8_t s : c.held) hold(m, {s});
        Fake& joy = m.fake(P::Rid::input_joystick_read);
        uint16_t sticks = c.sticks;
        joy.action = [sticks] { cpu_regs.AX = sticks; };
        CallResult r = m.call(P::Rid::input_read_controls);
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(joy.count(), 1u);
    }
}

// The routine's 284 bytes hold twenty key tests in a row, not a loop:
// XOR AX,AX; XOR BX,BX; then MOV BL, CMP, JZ for each entry and the OR
// where its key is held, no poll; PUSH AX and the CALL; POP BX, OR AX,BX,
// RETF. The buttons' word ends OR AX,CX; RETF.
TYPED_TEST(InputControls, TheControlWordsTestsRunStraightAndTheirWaysOutAreCharged) {
    using P = TypeParam;
    using Charges = std::vector<uint64_t>;
    GameMachine<P> m;
    write_key_lists(m);
    hold(m, {0x11, 0x4B});  // the first list's entry 3, the second's entry 9
    m.fake(P::Rid::input_joystick_read).action = [] { cpu_regs.AX = 0; };
    Charges want = {2};
    for (int i = 0; i < 20; i++) {
        want.push_back(3);
        if (i == 3 || i == 19) want.push_back(1);
    }
    want.insert(want.end(), {2, 3});
    {
        PollTrail trail(m.traces);
        EntryCharge charge;
        CallResult r = m.call(P::Rid::input_read_controls);
        EXPECT_EQ(r.regs.AX, 0x0801);
        EXPECT_EQ(r.regs.BX, 0x0801) << "the key part";
        EXPECT_EQ(charge.charges(), want);
        EXPECT_TRUE(trail.polls.empty());
    }
    m.poke(P::dgroup, P::ds::joy_enabled, {0});
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::input_joystick_buttons).returned);
    ASSERT_FALSE(charge.charges().empty());
    EXPECT_EQ(charge.charges().back(), 2u);
}

TYPED_TEST(InputControls, ReadControlsWithoutSticksReadsNoPort) {
    using P = TypeParam;
    GameMachine<P> m;
    write_key_lists(m);
    hold(m, {0x2D});
    m.poke(P::dgroup, P::ds::joy_enabled, {0});
    port_reads = 0;
    m.on_in(0x201, [] { return port_reads++, uint8_t(0x00); });
    EXPECT_EQ(m.call(P::Rid::input_read_controls).regs.AX, 0x0002);
    EXPECT_EQ(port_reads, 0);
}

TYPED_TEST(InputControls, ButtonsFromKeysAndThePortsButtonLines) {
    using P = TypeParam;
    struct Case {
        uint8_t sticks;
        std::vector<uint8_t> held;
        uint8_t port;
        uint16_t ax, cx;  // the word, and its keys' part left in CX
        int reads;
        const char* why;
    };
    const Case cases[] = {
        {0, {0x2A, 0x1C}, 0x00, 0x2010, 0x2010, 0, "no stick: keys only, no port read"},
        {0, {0x11, 0x48}, 0x00, 0x0000, 0x0000, 0, "direction keys are not buttons"},
        {0, {0x0F, 0x36}, 0x00, 0x1020, 0x1020, 0, "the first list's second key, the second list's first"},
        {1, {}, 0xEF, 0x0010, 0x0000, 1, "first stick button 1 (bit 4 low)"},
        {1, {}, 0x3F, 0x0000, 0x0000, 1, "the second stick's lines are not read for the first"},
        {2, {}, 0x7F, 0x2000, 0x0000, 1, "second stick button 2 (bit 7 low)"},
        {3, {0x2A}, 0xCF, 0x0030, 0x0010, 2, "first stick both buttons and the first key"},
        {3, {}, 0x0F, 0x3030, 0x0000, 2, "every button"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        write_key_lists(m);
        for (uint8_t s : c.held) hold(m, {s});
        m.poke(P::dgroup, P::ds::joy_enabled, {c.sticks});
        port_reads = 0;
        uint8_t port = c.port;
        m.on_in(0x201, [port] { return port_reads++, port; });
        cpu_regs.BX = 0x4444;
        CallResult r;
        size_t polls;
        {
            PollTrail trail(m.traces);
            r = m.call(P::Rid::input_joystick_buttons);
            polls = trail.polls.size();
        }
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(r.regs.BX, 0x001C) << "BX: the scan code of the second list's entry 1, the last one tested";
        EXPECT_EQ(r.regs.CX, c.cx) << c.why;
        EXPECT_EQ(r.regs.DX, 0x201) << c.why;
        EXPECT_EQ(polls, 0u) << "four key tests in a row and the port's steps: straight code; " << c.why;
        EXPECT_EQ(port_reads, c.reads) << c.why;
        EXPECT_TRUE(m.outs.empty()) << "no trigger";
    }
}

// The button word's charge by the sticks enabled, no key held: the clears
// (2), four key tests (3 each), AX, DX and the second stick's test (4); the
// second stick's IN, NOT, two shifts, AND, MOV AH,AL and XOR AL,AL (7); the
// first stick's test (2) and its IN, AND and XOR (3); OR AX,CX and RETF.
// Each IN ends its stretch: the steps after a read are charged after it.
TYPED_TEST(InputControls, ButtonsChargeEachStickRead) {
    using P = TypeParam;
    struct Case {
        uint8_t sticks;
        uint64_t cycles;
        std::vector<uint64_t> reads;  // the cycles since the entry at each port read
    };
    const Case cases[] = {{0, 22, {}}, {1, 25, {21}}, {2, 29, {19}}, {3, 32, {19, 28}}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        write_key_lists(m);
        m.poke(P::dgroup, P::ds::joy_enabled, {c.sticks});
        const uint64_t before = cpu_cycles;
        std::vector<uint64_t> reads;
        m.on_in(0x201, [&reads, before] { return reads.push_back(cpu_cycles - before), uint8_t(0xFF); });
        ASSERT_TRUE(m.call(P::Rid::input_joystick_buttons).returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles) << int(c.sticks);
        EXPECT_EQ(reads, c.reads) << int(c.sticks);
    }
}

TYPED_TEST(InputControls, NibbleLookupUsesTheLowFourBits) {
    using P = TypeParam;
    GameMachine<P> m;
    for (uint8_t i = 0; i < 16; i++) m.poke(P::dgroup, uint16_t(P::ds::nibble_table + i), {uint8_t(0xA0 + i)});
    for (auto [n, ax] : {std::pair<uint16_t, uint16_t>{0x13, 0xA3}, {0x0F, 0xAF}, {0xFFF0, 0xA0}})
        EXPECT_EQ(m.call(P::Rid::input_nibble_lookup, {n}).regs.AX, ax) << n;
}

// ------------------------------------------------------------- joystick

// A port whose awaited axis lines (bits 0 and 1) fall at loop read `fall`;
// the buttons read `image` before the trigger and `after` afterwards.
struct ScriptedPort {
    int fall = 0;
    uint8_t image = 0xFF, after = 0xFF;
    int reads = 0;
} script;
template <class P>
void use_scripted_port(GameMachine<P>& m) {
    m.on_in(0x201, []() -> uint8_t {
        int k = script.reads++ - 1;  // read 0 is the one before the trigger
        if (k < 0) return script.image;
        return k >= script.fall ? uint8_t(script.after & 0xFC) : uint8_t(0xFF);
    });
}

template <class P>
uint16_t record(const GameMachine<P>& m, uint16_t at, int field) { return m.ds_word(uint16_t(at + 2 * field)); }

// First stick enabled with both axes timed; its records as given.
template <class P>
void first_stick(GameMachine<P>& m, uint16_t min, uint16_t max, uint16_t lower, uint16_t upper) {
    m.poke(P::dgroup, P::ds::joy_enabled, {1});
    m.poke(P::dgroup, P::ds::joy_axis_masks, {0x00, 0x03, 0x0C, 0x0F});
    for (uint16_t rec : {P::ds::joy_axis_ax, P::ds::joy_axis_ay}) {
        uint16_t words[6] = {min, max, 20000, 8, lower, upper};
        for (int i = 0; i < 6; i++) m.poke_word(P::dgroup, uint16_t(rec + 2 * i), words[i]);
    }
}

// The second stick's records: range 40 to 200, thresholds 80 and 160.
template <class P>
void second_stick_records(GameMachine<P>& m) {
    for (uint16_t rec : {P::ds::joy_axis_bx, P::ds::joy_axis_by}) {
        uint16_t words[6] = {40, 200, 20000, 8, 80, 160};
        for (int i = 0; i < 6; i++) m.poke_word(P::dgroup, uint16_t(rec + 2 * i), words[i]);
    }
}

template <class P>
uint16_t read_at(GameMachine<P>& m, int count, uint8_t image = 0xFF, uint8_t after = 0xFF) {
    script = ScriptedPort{count, image, after, 0};
    CallResult r = m.call(P::Rid::input_joystick_read);
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(m.ds_word(P::ds::joy_count_ax), count);
    return r.regs.AX;
}

TYPED_TEST(InputJoystick, NoStickEnabledTouchesNothing) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke(P::dgroup, P::ds::joy_enabled, {0});
    m.poke(P::dgroup, P::ds::joy_state_a, {0x05, 0x0A});
    port_reads = 0;
    m.on_in(0x201, [] { return port_reads++, uint8_t(0); });
    cpu_regs.AX = 0xFFFF;
    CallResult r = m.call(P::Rid::input_joystick_read);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(port_reads, 0);
    EXPECT_TRUE(m.outs.empty());
    EXPECT_EQ(m.writes(), ByteRanges{});
}

// The first stick's X axis timed alone (axis mask 01h) against the
// machine's port model, at the stick position given.
template <class P>
uint16_t timed_count(uint8_t position) {
    GameMachine<P> m;
    m.use_machine_ports();  // port 201h as the machine models it
    cpu_set_port_costs(22000, false);
    cpu_joystick = JoystickPort{1, position, 0, 0, 0, 0};
    m.poke(P::dgroup, P::ds::joy_enabled, {1});
    m.poke(P::dgroup, P::ds::joy_axis_masks, {0x00, 0x01, 0x00, 0x00});
    m.poke_word(P::dgroup, P::ds::joy_count_ay, 7);
    EXPECT_TRUE(m.call(P::Rid::input_joystick_read).returned);
    EXPECT_EQ(m.ds_word(P::ds::joy_count_ay), 80) << "an axis not timed keeps 80";
    EXPECT_EQ(cpu_regs.IF, 1) << "interrupts back on";
    return m.ds_word(P::ds::joy_count_ax);
}

TYPED_TEST(InputJoystick, CountsComeFromTheTimingLoopAgainstThePortModel) {
    using P = TypeParam;
    // The count is the loop's passes until the axis line falls: it grows
    // with the position, about in proportion, and stays below the bound.
    const uint16_t at0 = timed_count<P>(0), at128 = timed_count<P>(128), at255 = timed_count<P>(255);
    EXPECT_LT(at0, at128);
    EXPECT_LT(at128, at255);
    EXPECT_LT(at255, 4000);
    EXPECT_LT(at0 * 10, at255) << "the line's fixed delay is small against its full travel";
    EXPECT_NEAR(double(at128 - at0) / double(at255 - at0), 128.0 / 255.0, 0.05);
}

TYPED_TEST(InputJoystick, AxesFallingInOneReadShareTheirCount) {
    using P = TypeParam;
    GameMachine<P> m;
    m.use_machine_ports();
    cpu_set_port_costs(22000, false);
    cpu_joystick = JoystickPort{1, 100, 100, 100, 100, 0};
    m.poke(P::dgroup, P::ds::joy_enabled, {3});
    m.poke(P::dgroup, P::ds::joy_axis_masks, {0x00, 0x03, 0x0C, 0x0F});
    ASSERT_TRUE(m.call(P::Rid::input_joystick_read).returned);
    uint16_t c = m.ds_word(P::ds::joy_count_ax);
    for (uint16_t at : {P::ds::joy_count_ay, P::ds::joy_count_bx, P::ds::joy_count_by})
        EXPECT_EQ(m.ds_word(at), c) << std::hex << at;
    EXPECT_GT(c, timed_count<P>(0));
    EXPECT_LT(c, timed_count<P>(255));
}

TYPED_TEST(InputJoystick, NoJoystickRunsToTheBoundAndKeepsTheRestCount) {
    using P = TypeParam;
    GameMachine<P> m;
    port_reads = 0;
    m.on_in(0x201, [] {  // absent: no line ever falls
        port_reads++;
        return uint8_t(0xFF);
    });
    first_stick(m, 40, 200, 80, 160);
    m.poke_word(P::dgroup, P::ds::joy_count_ax, 7);
    uint16_t ax = m.call(P::Rid::input_joystick_read).regs.AX;
    EXPECT_EQ(m.ds_word(P::ds::joy_count_ax), 80);
    EXPECT_EQ(m.ds_word(P::ds::joy_count_ay), 80);
    EXPECT_EQ(port_reads, 1 + 4000 + 1) << "the port image, 4000 passes of the loop, the buttons";
    EXPECT_EQ(m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x201, 80}})) << "one trigger";
    EXPECT_EQ(ax, 0x0000) << "80 lies between the thresholds; no button";
}

// The timing loop's poll points are its back edges: the delay's LOOP onto
// itself (19 taken jumps of its 20 passes) and each jump back to the read,
// after a pass that saw nothing or after the four bit tests when an axis is
// still awaited. The bit tests themselves are straight code, and the pass
// that sees the last awaited line leaves the loop without a jump back.
TYPED_TEST(InputJoystick, TimingLoopPollsAtItsBackEdges) {
    using P = TypeParam;
    struct Case {
        uint8_t awaited;     // axis mask
        int fall_a, fall_b;  // the loop read at which lines 0-1 and 2-3 fall; -1 never
        size_t polls;
        const char* why;
    };
    static Case now;
    const Case cases[] = {
        {0x03, 0, -1, 19, "both lines down at the first read: the delay's jumps alone"},
        {0x03, 5, -1, 19 + 5, "five empty passes"},
        {0x0F, 5, 5, 19 + 5, "four lines in one read"},
        {0x0F, 5, 9, 19 + 5 + 1 + 3, "a pass that stores two counts goes back for the others"},
        {0x03, -1, -1, 19 + 3999, "nothing falls: the 4000th pass leaves the loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        now = c;
        GameMachine<P> m;
        static int reads;
        reads = 0;
        m.on_in(0x201, []() -> uint8_t {
            const int k = reads++ - 1;  // read 0 is the one before the trigger
            uint8_t v = 0xFF;
            if (k >= 0 && now.fall_a >= 0 && k >= now.fall_a) v = uint8_t(v & ~0x03);
            if (k >= 0 && now.fall_b >= 0 && k >= now.fall_b) v = uint8_t(v & ~0x0C);
            return v;
        });
        m.poke(P::dgroup, P::ds::joy_enabled, {1});
        m.poke(P::dgroup, P::ds::joy_axis_masks, {0x00, c.awaited, 0x00, 0x00});
        size_t polls;
        {
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(P::Rid::input_joystick_read).returned);
            polls = trail.polls.size();
        }
        EXPECT_EQ(polls, c.polls);
    }
}

TYPED_TEST(InputJoystick, ThresholdsGiveDirections) {
    using P = TypeParam;
    struct Case {
        int count;
        uint16_t ax;
    };
    for (Case c : {Case{79, 0x09}, Case{80, 0x00}, Case{159, 0x00}, Case{160, 0x06}, Case{199, 0x06}}) {
        GameMachine<P> m;
        use_scripted_port(m);
        first_stick(m, 40, 200, 80, 160);
        EXPECT_EQ(read_at(m, c.count), c.ax) << c.count;
    }
}

TYPED_TEST(InputJoystick, MaximumMovesOnlyAfterARunOfEight) {
    using P = TypeParam;
    GameMachine<P> m;
    use_scripted_port(m);
    first_stick(m, 0, 0, 0, 0);
    ASSERT_TRUE(m.call(P::Rid::input_joystick_enable_a).returned);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::joy_enabled), 1);
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 0), 80);
    EXPECT_EQ(record(m, P::ds::joy_axis_ay, 1), 0);
    for (int i = 1; i <= 7; i++) {
        read_at(m, 100);
        EXPECT_EQ(record(m, P::ds::joy_axis_ax, 1), 0) << "read " << i;
        EXPECT_EQ(record(m, P::ds::joy_axis_ax, 3), 8 - i);
    }
    uint16_t ax = read_at(m, 100);
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 1), 100) << "the eighth read";
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 0), 80);
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 4), 85) << "lower: 80 + 10 - 5";
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 5), 95) << "upper: 80 + 10 + 5";
    EXPECT_EQ(m.ds_word(P::ds::joy_scale_ax), 0x4000 / 20);
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 3), 8);
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 2), 20000);
    EXPECT_EQ(ax, 0x06) << "100 at or above the upper threshold: right and down";

    read_at(m, 70);
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 0), 70) << "a new minimum at once";
}

// The range's SUB and JLE take the difference's true sign: a maximum of
// 8000h over a new minimum of 100 is no range (8000h - 100 wraps to 7F9Ch),
// and the scale is left as it was.
TYPED_TEST(InputJoystick, TheScalesRangeTakesTheDifferencesTrueSign) {
    using P = TypeParam;
    GameMachine<P> m;
    use_scripted_port(m);
    first_stick(m, 0x7000, 0x8000, 80, 160);
    m.poke_word(P::dgroup, P::ds::joy_scale_ax, 0x1234);
    read_at(m, 100);
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 0), 100) << "the new minimum";
    EXPECT_EQ(m.ds_word(P::ds::joy_scale_ax), 0x1234);
}

TYPED_TEST(InputJoystick, RunTakesTheSmallestOfItsFirstSevenAndASpikeIsForgotten) {
    using P = TypeParam;
    {
    GameMachine<P> m;
    use_scripted_port(m);
    first_stick(m, 40, 200, 80, 160);
    for (int count : {300, 260, 280, 250, 270, 290, 255}) read_at(m, count);
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 2), 250);
    read_at(m, 210);
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 1), 250) << "the eighth itself is not compared";
    }
    GameMachine<P> n;
    use_scripted_port(n);
    first_stick(n, 40, 200, 80, 160);
    read_at(n, 3000);
    read_at(n, 100);
    EXPECT_EQ(record(n, P::ds::joy_axis_ax, 1), 200);
    EXPECT_EQ(record(n, P::ds::joy_axis_ax, 3), 8);
    EXPECT_EQ(record(n, P::ds::joy_axis_ax, 2), 20000);
}

TYPED_TEST(InputJoystick, FirstReadAfterEnablingWrapsTheRange) {
    using P = TypeParam;
    GameMachine<P> m;
    use_scripted_port(m);
    first_stick(m, 0, 0, 0, 0);
    m.call(P::Rid::input_joystick_enable_a);
    m.poke_word(P::dgroup, P::ds::joy_scale_ax, 0x1234);
    EXPECT_EQ(read_at(m, 50), 0x09) << "left and up";
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 4), 0x4026);
    EXPECT_EQ(record(m, P::ds::joy_axis_ax, 5), 0xC00C);
    EXPECT_EQ(m.ds_word(P::ds::joy_scale_ax), 0x1234) << "no scale for a range that is not positive";
}

TYPED_TEST(InputJoystick, ButtonsCountWhenLowInEitherRead) {
    using P = TypeParam;
    struct Case {
        uint8_t sticks, image, after;
        uint16_t ax;
        const char* why;
    };
    const Case cases[] = {
        {1, 0xEF, 0xFF, 0x0010, "button 1 only at the trigger"},
        {1, 0xFF, 0xEF, 0x0010, "button 1 only after the count"},
        {1, 0xDF, 0xDF, 0x0020, "button 2"},
        {1, 0x3F, 0x3F, 0x0000, "the second stick's buttons are not the first's"},
        {3, 0xBF, 0x7F, 0x3000, "second stick: bit 6 at the trigger, bit 7 after"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        use_scripted_port(m);
        first_stick(m, 40, 200, 80, 160);
        m.poke(P::dgroup, P::ds::joy_enabled, {c.sticks});
        second_stick_records(m);
        script = ScriptedPort{100, c.image, c.after, 0};
        EXPECT_EQ(m.call(P::Rid::input_joystick_read).regs.AX, c.ax) << c.why;
    }
}

// From the read that times the last axis to the end, each step charged:
// the two bit tests that store a count (5 each); the STI that ends the
// timing (1); the stick's test (4); per axis its compares, the run's reset
// (3) or a new minimum's range worked out again (20), and the
// classification, and an OR where it set a bit;
// the button read's IN, then AND, AND, XOR and OR (the second stick also
// shifts twice); the second stick's TEST and JZ where it is not enabled
// (2); the result's 4.
TYPED_TEST(InputJoystick, AxisUpdatesAndButtonReadsChargeEachStep) {
    using P = TypeParam;
    struct Case {
        uint8_t sticks;
        int count;
        std::vector<uint64_t> gaps;  // cycles between the last reads, then to the return
        const char* why;
    };
    const Case cases[] = {
        {1, 100, {10 + 1 + 4 + 15 + 15 + 1, 10}, "inside the thresholds: no bit"},
        {1, 60, {10 + 1 + 4 + 14 + 14 + 1, 10}, "below the low threshold: each axis ORs its bit"},
        {1, 30, {10 + 1 + 4 + 29 + 29 + 1, 10}, "below the minimum: the range worked out again with its division (20)"},
        {3, 100, {4 + 4 + 15 + 15 + 1, 10}, "the second stick after the first's buttons"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        first_stick(m, 40, 200, 80, 160);
        m.poke(P::dgroup, P::ds::joy_enabled, {c.sticks});
        second_stick_records(m);
        std::vector<uint64_t> at;
        script = ScriptedPort{c.count, 0xFF, 0xFF, 0};
        m.on_in(0x201, [&at]() -> uint8_t {
            at.push_back(cpu_cycles);
            int k = script.reads++ - 1;
            if (k < 0) return script.image;
            return k >= script.fall ? uint8_t(script.after & 0xFC) : uint8_t(0xFF);
        });
        ASSERT_TRUE(m.call(P::Rid::input_joystick_read).returned) << c.why;
        at.push_back(cpu_cycles);
        const size_t n = c.gaps.size();
        std::vector<uint64_t> gaps;
        for (size_t i = at.size() - n; i < at.size(); i++) gaps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(gaps, c.gaps) << c.why;
    }
}

// The way to the trigger: the enabled byte's load and test (3); the two
// clears, MOV DX,201h and the port image's IN (4); its store, XOR BH,BH,
// the masks' load, MOV AX,50h, the four counts, CLI and the trigger's OUT
// (10).
TYPED_TEST(InputJoystick, TheWayToTheTriggerChargesItsSteps) {
    using P = TypeParam;
    GameMachine<P> m;
    use_scripted_port(m);
    first_stick(m, 40, 200, 80, 160);
    m.poke(P::dgroup, P::ds::joy_enabled, {1});
    script = ScriptedPort{100, 0xFF, 0xFF, 0};
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::input_joystick_read).returned);
    const std::vector<uint64_t> c = charge.charges();
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(std::vector<uint64_t>(c.begin(), c.begin() + 3), (std::vector<uint64_t>{3, 4, 10}));
}

// The delay's MOV CX,20 comes before its first LOOP; a reading above the
// maximum that is below the run value stores it (one MOV more than the
// reading that is not); past the last port read, a stick that is not
// enabled still costs its TEST and JZ before MOV AL, MOV AH and RETF.
uint64_t last_read_at;
template <class P>
void use_counting_port(GameMachine<P>& m, int fall) {
    script = ScriptedPort{fall, 0xFF, 0xFF, 0};
    m.on_in(0x201, []() -> uint8_t {
        last_read_at = cpu_cycles;
        int k = script.reads++ - 1;
        if (k < 0) return 0xFF;
        return k >= script.fall ? uint8_t(0xF0) : uint8_t(0xFF);
    });
}

TYPED_TEST(InputJoystick, TheDelayTheRunAndTheSkippedStickChargeTheirSteps) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        first_stick(m, 40, 200, 80, 160);
        use_counting_port(m, 100);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::input_joystick_read).returned);
        const std::vector<uint64_t> c = charge.charges();
        ASSERT_GE(c.size(), 4u);
        EXPECT_EQ(c[3], 2u) << "MOV CX,20 and the delay's first LOOP";
    }
    auto read_cycles = [](uint16_t run) {
        GameMachine<P> m;
        first_stick(m, 40, 200, 80, 160);
        for (uint16_t rec : {P::ds::joy_axis_ax, P::ds::joy_axis_ay})
            m.poke_word(P::dgroup, uint16_t(rec + 4), run);
        use_counting_port(m, 300);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::input_joystick_read).returned);
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::joy_axis_ax + 4)), std::min<uint16_t>(run, 300));
        return cpu_cycles - before;
    };
    EXPECT_EQ(read_cycles(20000) - read_cycles(100), 2u) << "each axis's run value store";
    for (uint8_t sticks : {uint8_t(1), uint8_t(2)}) {
        GameMachine<P> m;
        first_stick(m, 40, 200, 80, 160);
        second_stick_records(m);
        m.poke(P::dgroup, P::ds::joy_enabled, {sticks});
        use_counting_port(m, 100);
        ASSERT_TRUE(m.call(P::Rid::input_joystick_read).returned);
        // The buttons' AND, AND, XOR (two SHRs for the second stick), OR;
        // the other stick's TEST and JZ (the first's was before its axes);
        // MOV AL, MOV AH, RETF.
        EXPECT_GE(cpu_cycles - last_read_at, 9u) << int(sticks);
    }
}

// The timer's callback reads the sticks too, and may do so at the STI that
// ends the timing loop: the interrupted read then ORs its bits into the
// bytes the nested read left, and takes the buttons' first reading from the
// port image that read kept.
int nested_reads;
template <class P>
void nested_read_at_the_window() {
    if (nested_reads++ != 0) return;
    auto put = [](uint16_t off, uint8_t v) { cpu_memory[RoutineMachine::lin(P::dgroup, off)] = v; };
    put(P::ds::joy_port_image, 0xAF);  // button 1 of each stick down
    put(P::ds::joy_state_a, 0x18);     // left, button 1
    put(P::ds::joy_state_b, 0x12);     // down, button 1
}

TYPED_TEST(InputJoystick, ANestedReadAtTheWindowAddsItsBits) {
    using P = TypeParam;
    struct Case {
        uint8_t sticks;
        uint16_t ax;
        const char* why;
    };
    const Case cases[] = {
        {1, 0x1218, "the first stick: its byte takes the nested bits, the second is left as the nested read left it"},
        {3, 0x1218, "both sticks: each adds its button from the nested image"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        use_scripted_port(m);
        first_stick(m, 40, 200, 80, 160);  // a count of 100 sets no direction
        m.poke(P::dgroup, P::ds::joy_enabled, {c.sticks});
        second_stick_records(m);
        script = ScriptedPort{100, 0xFF, 0xFF, 0};
        nested_reads = 0;
        cpu_irq_hook = &nested_read_at_the_window<P>;
        CallResult r = m.call(P::Rid::input_joystick_read);
        cpu_irq_hook = nullptr;
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(nested_reads, 1) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        EXPECT_EQ(m.byte(P::dgroup, P::ds::joy_port_image), 0xAF) << c.why;
    }
}

// The four stick position routines: each one's count, its axis record (the
// minimum first) and its scale.
template <class P>
struct StickPosition {
    typename P::Rid routine;
    uint16_t count_at, record_at, scale_at;
};
template <class P>
constexpr StickPosition<P> stick_positions[] = {
    {P::Rid::input_joystick_x1, P::ds::joy_count_ax, P::ds::joy_axis_ax, P::ds::joy_scale_ax},
    {P::Rid::input_joystick_y1, P::ds::joy_count_ay, P::ds::joy_axis_ay, P::ds::joy_scale_ay},
    {P::Rid::input_joystick_x2, P::ds::joy_count_bx, P::ds::joy_axis_bx, P::ds::joy_scale_bx},
    {P::Rid::input_joystick_y2, P::ds::joy_count_by, P::ds::joy_axis_by, P::ds::joy_scale_by},
};

TYPED_TEST(InputJoystick, PositionsFromTheLastCount) {
    using P = TypeParam;
    // MOV AX,[count]; SUB AX,[min]; JNS; (XOR AX,AX); MUL word [scale];
    // MOV AL,AH; MOV AH,DL; SUB AX,1Fh; RETF: 8 instructions, 9 where the
    // difference is negative; the flags are the last SUB's.
    struct Value {
        uint16_t count, min, scale, ax, dx;
        uint64_t cycles;
        uint8_t cf, sf;
    };
    const Value values[] = {
        {30, 40, 102, 0xFFE1, 0, 9, 1, 1},           // below the minimum: -31
        {40, 40, 102, 0xFFE1, 0, 8, 1, 1},           // at the minimum
        {200, 40, 102, 32, 0, 8, 0, 0},              // 160 * 102 >> 8 = 63
        {2000, 40, 0x4000, 0xE9E1, 0x01EA, 8, 0, 1}, // unclamped: 1960 x 4000h >> 8 = 1EA00h, low word - 31
    };
    for (const StickPosition<P>& c : stick_positions<P>)
        for (const Value& v : values) {
            GameMachine<P> m;
            m.poke_word(P::dgroup, c.count_at, v.count);
            m.poke_word(P::dgroup, c.record_at, v.min);
            m.poke_word(P::dgroup, c.scale_at, v.scale);
            cpu_regs.CF = uint8_t(!v.cf), cpu_regs.SF = uint8_t(!v.sf);
            const uint64_t before = cpu_cycles;
            const CallResult r = m.call(c.routine);
            EXPECT_EQ(cpu_cycles - before, v.cycles) << v.count;
            EXPECT_EQ(r.regs.AX, v.ax) << v.count;
            EXPECT_EQ(r.regs.DX, v.dx) << v.count;
            EXPECT_EQ(r.regs.CF, v.cf) << v.count;
            EXPECT_EQ(r.regs.SF, v.sf) << v.count;
        }
}

// The enabled byte is tested in memory at each stick's test: the joystick
// read takes it at its entry and again at the first and the second stick's
// tests; the button word at the second stick's test and the first's.
TYPED_TEST(InputJoystick, EachSticksTestReadsTheEnabledByte) {
    using P = TypeParam;
    struct Case {
        typename P::Rid routine;
        uint8_t sticks;
        size_t reads;
    };
    const Case cases[] = {
        {P::Rid::input_joystick_read, 0, 1},    {P::Rid::input_joystick_read, 1, 3},
        {P::Rid::input_joystick_read, 2, 3},    {P::Rid::input_joystick_read, 3, 3},
        {P::Rid::input_joystick_buttons, 0, 2}, {P::Rid::input_joystick_buttons, 3, 2},
    };
    const uint32_t enabled = RoutineMachine::lin(P::dgroup, P::ds::joy_enabled);
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::joy_enabled, {c.sticks});
        m.poke(P::dgroup, P::ds::joy_axis_masks, {0x00, 0x03, 0x0C, 0x0F});
        m.on_in(0x201, [] { return uint8_t(0); });  // every axis down at the first read
        size_t reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.routine).returned);
            reads = log.within(enabled, enabled + 1).size();
        }
        EXPECT_EQ(reads, c.reads) << P::addr[size_t(c.routine)].name << " " << int(c.sticks);
    }
}

// An axis update reads the record's words where its steps load them: the
// minimum's compare, then the maximum's; a recompute loads the maximum,
// subtracts the minimum and adds the minimum again for the upper
// threshold; the classification tests the lower threshold, and the upper
// only when the count is not below it. The result is the first stick's
// byte (AL), then the second's (AH). Letters: the X record's minimum n,
// maximum x, lower l, upper u.
TYPED_TEST(InputJoystick, TheAxisUpdateReadsTheRecordWhereItsStepsLoadIt) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t min;
        int count;
        const char* want;
    };
    const Case cases[] = {
        {"below the lower threshold", 40, 79, "nxl"},
        {"between the thresholds", 40, 100, "nxlu"},
        {"a new minimum", 120, 100, "nxnnl"},
    };
    const auto at = [](uint16_t off) { return int(RoutineMachine::lin(P::dgroup, off)); };
    const uint16_t rec = P::ds::joy_axis_ax;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        use_scripted_port(m);
        first_stick(m, c.min, 200, 80, 160);
        ReadLog log;
        read_at(m, c.count);
        EXPECT_EQ(read_letters(log.all(), 0,
                               {{at(rec), 'n'}, {at(uint16_t(rec + 2)), 'x'}, {at(uint16_t(rec + 8)), 'l'},
                                {at(uint16_t(rec + 10)), 'u'}}),
                  c.want);
        const std::vector<ReadSeen> result = log.within(RoutineMachine::lin(P::dgroup, P::ds::joy_state_a),
                                                        RoutineMachine::lin(P::dgroup, P::ds::joy_state_a) + 2);
        ASSERT_GE(result.size(), 2u);
        EXPECT_EQ(std::vector<ReadSeen>(result.end() - 2, result.end()),
                  (std::vector<ReadSeen>{{uint32_t(at(P::ds::joy_state_a)), 1}, {uint32_t(at(P::ds::joy_state_b)), 1}}));
    }
}

// A position takes the count, then subtracts the minimum from it, then
// multiplies by the scale: each word read in that order.
TYPED_TEST(InputJoystick, APositionReadsTheCountThenTheMinimumThenTheScale) {
    using P = TypeParam;
    const auto at = [](uint16_t off) { return RoutineMachine::lin(P::dgroup, off); };
    for (const StickPosition<P>& c : stick_positions<P>) {
        GameMachine<P> m;
        m.poke_word(P::dgroup, c.count_at, 200);
        m.poke_word(P::dgroup, c.record_at, 40);
        m.poke_word(P::dgroup, c.scale_at, 102);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.routine).returned);
            for (const ReadSeen& r : log.all())
                if (r.linear == at(c.count_at) || r.linear == at(c.record_at) || r.linear == at(c.scale_at))
                    seen.push_back(r);
        }
        EXPECT_EQ(seen, (std::vector<ReadSeen>{{at(c.count_at), 2}, {at(c.record_at), 2}, {at(c.scale_at), 2}}))
            << P::addr[size_t(c.routine)].name;
    }
}

}  // namespace
