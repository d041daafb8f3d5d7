// Palette fades: every DAC write of a fade checked in a model of the DAC
// fed by the BIOS's block load, the punch flash's conditions, the colour
// selection and the divide-error stop of a fade with no steps.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;
using Rgb = std::array<uint8_t, 3>;

constexpr uint16_t DS = 0x3173;
constexpr uint16_t STEPS_LEFT = 0x9104, ACTIVE = 0x932A, COUNTDOWN = 0xC814, INTERVAL = 0x9100, REGISTER = 0x9102;
constexpr uint16_t SEEK = 0xC766, FLASH_ON = 0xB0D8, CAM16 = 0xA2BE, CAM17 = 0xA2FA, FLASH_REG = 0x681E;

// The DAC as int 10h function 1012h loads it; every register write kept in order.
struct Dac {
    std::array<Rgb, 256> regs{};
    std::vector<std::pair<uint16_t, Rgb>> writes;
    explicit Dac(M& m) {
        m.on_int(0x10, [this] {
            ASSERT_EQ(cpu_regs.AX, 0x1012);
            for (uint16_t i = 0; i < cpu_regs.CX; i++) {
                Rgb c;
                for (uint16_t k = 0; k < 3; k++)
                    c[k] = uint8_t(cpu_read_byte(cpu_regs.ES, uint16_t(cpu_regs.DX + 3 * i + k)) & 0x3F);
                regs[size_t((cpu_regs.BX + i) & 0xFF)] = c;
                writes.push_back({uint16_t(cpu_regs.BX + i), c});
            }
        });
    }
};

void put_rgb(M& m, uint16_t at, Rgb c) { m.poke(DS, at, {c[0], c[1], c[2]}); }

// Each colour byte is read and stored before the next is read: the
// start's into the current colour, then the final one's. A final colour
// given at the current colour's own table reads the start just stored.
TEST(GfxFade, TheStartByteIsStoredBeforeTheFinalByteIsRead) {
    constexpr uint16_t CURRENT = 0x910A, FINAL = 0x9106;
    M m;
    put_rgb(m, CURRENT, {1, 2, 3});
    put_rgb(m, 0x2000, {10, 20, 30});
    m.set_ds_word(SEEK, 0);
    ASSERT_TRUE(m.call(Rid::gfx_begin_palette_fade, {5, 4, 7, 0x2000, CURRENT}).returned);
    for (uint16_t i = 0; i < 3; i++) {
        EXPECT_EQ(m.byte(DS, uint16_t(CURRENT + i)), 10 * (i + 1)) << i;
        EXPECT_EQ(m.byte(DS, uint16_t(FINAL + i)), 10 * (i + 1)) << i;
    }
}

TEST(GfxFade, EveryStepWritesTheColoursInTheDac) {
    struct Case {
        Rgb start;
        uint16_t steps;
        std::vector<Rgb> per_step;  // the second colour each step writes
    };
    const Case cases[] = {
        {{40, 40, 40}, 16, {}},
        {{63, 63, 63}, 4, {{48, 48, 48}, {33, 33, 33}, {18, 18, 18}, {3, 3, 3}}},
        {{10, 0, 20}, 3, {{13, 10, 16}, {16, 20, 12}, {19, 30, 8}}},  // towards (20, 30, 8): steps 3, 10, -4
    };
    for (const Case& c : cases) {
        M m;
        Dac dac(m);
        m.fake(Rid::sys_wait_retrace);
        const Rgb final_colour = c.steps == 3 ? Rgb{20, 30, 8} : Rgb{0, 0, 0};
        put_rgb(m, 0x2000, c.start);
        put_rgb(m, 0x2004, final_colour);
        m.set_ds_word(SEEK, 0);
        ASSERT_TRUE(m.call(Rid::gfx_begin_palette_fade, {5, c.steps, 7, 0x2000, 0x2004}).returned);
        EXPECT_TRUE(dac.writes.empty()) << "the start writes nothing";
        EXPECT_EQ(m.ds_word(ACTIVE), 1);
        EXPECT_EQ(m.ds_word(COUNTDOWN), 0);
        Rgb expect_first = c.start;
        for (uint16_t k = 1; k <= c.steps; k++) {
            m.set_ds_word(COUNTDOWN, 99);
            dac.writes.clear();
            ASSERT_TRUE(m.call(Rid::gfx_palette_fade_step).returned);
            Rgb second;
            if (c.per_step.empty()) {  // the grey fade: 2 down per step, truncated from 2.5
                second = {uint8_t(40 - 2 * k), uint8_t(40 - 2 * k), uint8_t(40 - 2 * k)};
            } else {
                second = c.per_step[k - 1];
            }
            ASSERT_EQ(dac.writes.size(), 2u);
            EXPECT_EQ(dac.writes[0], (std::pair<uint16_t, Rgb>{7, expect_first})) << k;
            EXPECT_EQ(dac.writes[1], (std::pair<uint16_t, Rgb>{7, second})) << k;
            EXPECT_EQ(m.ds_word(COUNTDOWN), 5);
            EXPECT_EQ(m.ds_word(ACTIVE), 1);
            expect_first = second;
        }
        dac.writes.clear();
        ASSERT_TRUE(m.call(Rid::gfx_palette_fade_step).returned);
        ASSERT_EQ(dac.writes.size(), 1u);
        EXPECT_EQ(dac.writes[0].second, final_colour);
        EXPECT_EQ(dac.regs[7], final_colour);
        EXPECT_EQ(m.ds_word(ACTIVE), 0);
        EXPECT_EQ(m.ds_word(STEPS_LEFT), 0xFFFF);
    }
}

TEST(GfxFade, StepWaitsForTheRetraceFirst) {
    M m;
    Dac dac(m);
    size_t writes_at_wait = 99;
    m.fake(Rid::sys_wait_retrace).action = [&] { writes_at_wait = dac.writes.size(); };
    m.set_ds_word(STEPS_LEFT, 0);
    ASSERT_TRUE(m.call(Rid::gfx_palette_fade_step).returned);
    EXPECT_EQ(writes_at_wait, 0u);
    EXPECT_EQ(dac.writes.size(), 1u);
}

TEST(GfxFade, ASeekKeepsTheRunningFade) {
    M m;
    m.set_ds_word(SEEK, 1);
    m.set_ds_word(REGISTER, 9), m.set_ds_word(ACTIVE, 1), m.set_ds_word(STEPS_LEFT, 3);
    put_rgb(m, 0x2000, {1, 2, 3});
    ASSERT_TRUE(m.call(Rid::gfx_begin_palette_fade, {5, 16, 7, 0x2000, 0x2000}).returned);
    EXPECT_TRUE(m.writes().empty());
}

TEST(GfxFade, NoStepsIsTheDivideErrorStop) {
    M m;
    m.set_ds_word(SEEK, 0);
    put_rgb(m, 0x2000, {1, 2, 3});
    testing::internal::CaptureStderr();
    CallResult r = m.call(Rid::gfx_begin_palette_fade, {5, 0, 7, 0x2000, 0x2000});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rekode: divide error at 22FA:00DC\n");
}

TEST(GfxFade, PunchFlashStartsOnlyWhenAllowed) {
    struct Case {
        uint16_t flash_on, flag, cam16, cam17;
        bool starts;
    };
    const Case cases[] = {
        {1, 1, 0, 1, true},  {1, 0, 1, 0, true},  {0, 1, 0, 0, false},
        {1, 1, 1, 0, false}, {1, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        M m;
        Fake& begin = m.fake(Rid::gfx_begin_palette_fade);
        std::vector<uint8_t> colours;
        begin.action = [&] {
            const auto& a = begin.calls.back().args;
            for (uint16_t k = 0; k < 3; k++) colours.push_back(cpu_read_byte(DS, uint16_t(a[3] + k)));
            for (uint16_t k = 0; k < 3; k++) colours.push_back(cpu_read_byte(DS, uint16_t(a[4] + k)));
        };
        m.set_ds_word(FLASH_ON, c.flash_on), m.set_ds_word(CAM16, c.cam16), m.set_ds_word(CAM17, c.cam17);
        m.set_ds_word(FLASH_REG, 0x00F0);
        std::vector<int> level_reads;
        {
            ReadLog log;
            const CallResult r = m.call(Rid::gfx_start_colour_fade, {c.flag, 16, 0x0128});
            ASSERT_TRUE(r.returned);
            for (const ReadSeen& s : log.all())
                if (s.linear == cpu_linear(r.regs.SS, uint16_t(r.regs.SP + 4))) level_reads.push_back(s.width);
        }
        ASSERT_EQ(begin.count(), c.starts ? 1u : 0u);
        if (!c.starts) {
            EXPECT_TRUE(level_reads.empty());
            continue;
        }
        EXPECT_EQ(level_reads, std::vector<int>{1}) << "the level's low byte read alone, once";
        EXPECT_EQ(begin.arg(0, 0), 5);
        EXPECT_EQ(begin.arg(0, 1), 16);
        EXPECT_EQ(begin.arg(0, 2), 0x00F0);
        EXPECT_EQ(colours, (std::vector<uint8_t>{0x28, 0x28, 0x28, 0, 0, 0})) << "the level's low byte, to black";
    }
}

// Each far call returns to the block after it: the retrace's to 0010, the
// step's DAC writes to 002C and 005B (steps left) or 007B (the last), the
// flash's fade to 0149.
TEST(GfxFade, EachCallReturnsToTheBlockAfterIt) {
    struct Case {
        Rid routine;
        uint16_t steps_left;
        std::vector<uint16_t> backs;
    };
    const Case cases[] = {
        {Rid::gfx_palette_fade_step, 3, {0x0010, 0x002C, 0x005B}},
        {Rid::gfx_palette_fade_step, 0, {0x0010, 0x007B}},
        {Rid::gfx_start_colour_fade, 0, {0x0149}},
    };
    for (const Case& c : cases) {
        M m;
        std::vector<uint16_t> backs;
        for (Rid id : {Rid::sys_wait_retrace, Rid::gfx_set_dac_block, Rid::gfx_begin_palette_fade})
            m.fake(id).action = [&backs] { backs.push_back(Routine::word_at(cpu_regs.SS, cpu_regs.SP)); };
        m.set_ds_word(STEPS_LEFT, c.steps_left);
        m.set_ds_word(FLASH_ON, 1);
        ASSERT_TRUE(m.call(c.routine, {1, 16, 0x0128}).returned);
        EXPECT_EQ(backs, c.backs) << c.steps_left;
    }
}

// The fade's start and step build one frame: BP pushed and set, a local
// word that counts the colour components, SI pushed below it. The step's
// calls find the caller's SI and BP above their return address; the count
// is left at 3 in the frame's word after the pass over the components; SI
// and BP are the caller's again at the return.
TEST(GfxFade, StartAndStepCountTheComponentsInTheirFrame) {
    {
        M m;
        put_rgb(m, 0x2000, {10, 20, 30});
        put_rgb(m, 0x2004, {0, 0, 0});
        m.set_ds_word(SEEK, 0);
        cpu_regs.BP = 0x1234, cpu_regs.SI = 0x5678, cpu_regs.DI = 0x9ABC;
        const CallResult r = m.call(Rid::gfx_begin_palette_fade, {5, 4, 7, 0x2000, 0x2004});
        ASSERT_TRUE(r.returned);
        // Five argument words and the return address above the saved BP.
        const uint16_t bp = uint16_t(M::STACK_TOP - 10 - 4 - 2);
        EXPECT_EQ(Routine::word_at(cpu_regs.SS, bp), 0x1234);
        EXPECT_EQ(Routine::word_at(cpu_regs.SS, uint16_t(bp - 2)), 3) << "the component count";
        EXPECT_EQ(Routine::word_at(cpu_regs.SS, uint16_t(bp - 4)), 0x5678) << "SI";
        EXPECT_EQ(r.regs.BP, 0x1234);
        EXPECT_EQ(r.regs.SI, 0x5678);
    }
    for (uint16_t steps_left : {uint16_t(3), uint16_t(0)}) {
        M m;
        Fake& retrace = m.fake(Rid::sys_wait_retrace);
        m.fake(Rid::gfx_set_dac_block);
        m.set_ds_word(STEPS_LEFT, steps_left);
        cpu_regs.BP = 0x1234, cpu_regs.SI = 0x5678;
        const CallResult r = m.call(Rid::gfx_palette_fade_step);
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(retrace.count(), 1u);
        const Fake::Call& at = retrace.calls[0];
        EXPECT_EQ(at.regs.BP, uint16_t(at.regs.SP + 8)) << steps_left;
        EXPECT_EQ(at.args[0], 0x5678) << "SI saved below the local word";
        EXPECT_EQ(at.args[2], 0x1234) << "the caller's BP at [BP]";
        if (steps_left != 0) {
            EXPECT_EQ(Routine::word_at(cpu_regs.SS, uint16_t(at.regs.BP - 2)), 3) << "the component count";
        }
        EXPECT_EQ(r.regs.BP, 0x1234);
        EXPECT_EQ(r.regs.SI, 0x5678);
    }
}

// The step takes the steps left into AX and counts the word down in place
// (MOV AX,[9104]; DEC WORD [9104]; OR AX,AX; JZ: 0010's 11 bytes), so the
// word is read twice, and the value taken is tested: AX still holds it at
// the first DAC write.
TEST(GfxFade, TheStepTakesTheStepsLeftThenCountsThemDownInPlace) {
    for (uint16_t steps_left : {uint16_t(3), uint16_t(1), uint16_t(0)}) {
        M m;
        m.fake(Rid::sys_wait_retrace);
        Fake& dac = m.fake(Rid::gfx_set_dac_block);
        m.set_ds_word(STEPS_LEFT, steps_left);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(Rid::gfx_palette_fade_step);
            seen = log.within(cpu_linear(DS, STEPS_LEFT), cpu_linear(DS, STEPS_LEFT) + 2);
        }
        ASSERT_TRUE(r.returned);
        const ReadSeen word{cpu_linear(DS, STEPS_LEFT), 2};
        EXPECT_EQ(seen, (std::vector<ReadSeen>{word, word})) << steps_left;
        EXPECT_EQ(m.ds_word(STEPS_LEFT), uint16_t(steps_left - 1)) << steps_left;
        EXPECT_EQ(dac.count(), steps_left != 0 ? 2u : 1u) << steps_left;
        EXPECT_EQ(dac.calls[0].regs.AX, steps_left) << steps_left;
    }
}

// The step's pass over the components keeps its count in the frame: each
// pass compares it with 3, takes it as the index, loads the step byte and
// adds it into the current byte (MOV AL,[SI+step]; ADD [SI+current],AL),
// then counts up in place; the compare that ends the loop reads it once more.
TEST(GfxFade, TheStepsComponentPassReadsItsCountFromTheFrameEachTime) {
    constexpr uint16_t CURRENT = 0x910A, STEP = 0x910E;
    M m;
    m.fake(Rid::sys_wait_retrace);
    m.fake(Rid::gfx_set_dac_block);
    m.set_ds_word(STEPS_LEFT, 2);
    put_rgb(m, CURRENT, {1, 2, 3});
    put_rgb(m, STEP, {4, 5, 0xFF});
    const uint32_t count = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 4 - 2 - 2));
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::gfx_palette_fade_step).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear == count) seen += 'n';
            for (uint16_t i = 0; i < 3; i++) {
                if (r.linear == cpu_linear(DS, uint16_t(STEP + i))) seen += 's';
                if (r.linear == cpu_linear(DS, uint16_t(CURRENT + i))) seen += 'c';
            }
        }
    }
    EXPECT_EQ(seen, "nnscn" "nnscn" "nnscn" "n");
    EXPECT_EQ(m.byte(DS, CURRENT), 5);
    EXPECT_EQ(m.byte(DS, CURRENT + 2), 2);
}

// The start's set-up is the four stores' loads alone (register, interval,
// the countdown's 0, steps: 0098's 29 bytes with the count's MOV WORD
// [BP-2],0), so each component's pass loads the two colour pointers and
// the step count from the arguments again.
TEST(GfxFade, TheStartReadsTheColourPointersAndStepsAtEachComponent) {
    M m;
    put_rgb(m, 0x2000, {10, 20, 30});
    put_rgb(m, 0x2004, {0, 0, 0});
    m.set_ds_word(SEEK, 0);
    const uint32_t args = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 10));
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::gfx_begin_palette_fade, {5, 4, 7, 0x2000, 0x2004}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear >= args && r.linear < args + 10) seen += char('0' + (r.linear - args) / 2);
            else if (r.linear >= cpu_linear(DS, 0x2000) && r.linear < cpu_linear(DS, 0x2003)) seen += 's';
            else if (r.linear >= cpu_linear(DS, 0x2004) && r.linear < cpu_linear(DS, 0x2007)) seen += 'f';
        }
    }
    EXPECT_EQ(seen, "201" "3s4f1" "3s4f1" "3s4f1");
    EXPECT_EQ(m.byte(DS, 0x910E), uint8_t(-2));  // (0 - 10) / 4, toward zero
}

// The colour selection tests its preview argument first (the frame and
// CMP WORD [BP+6],0 with its jump: 0168's 4), then each way takes the
// model and its colour word.
TEST(GfxFade, ColourSelectionTestsThePreviewBeforeTakingTheModel) {
    for (uint16_t preview : {0, 1}) {
        M m;
        m.set_ds_word(0x6888, 0x1234);
        const uint32_t args = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 4));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::gfx_select_palette_colour, {preview, 3}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == args) seen += 'p';
                else if (r.linear == args + 2) seen += 'm';
                else if (r.linear == cpu_linear(DS, 0x6888)) seen += 'c';
            }
        }
        EXPECT_EQ(seen, "pmc") << preview;
    }
}

TEST(GfxFade, ColourSelectionAndThePagedEntries) {
    M m;
    m.set_ds_word(0x6888, 0x1234);
    cpu_regs.BX = 0x5555;
    CallResult r = m.call(Rid::gfx_select_palette_colour, {0, 3});
    EXPECT_EQ(r.regs.AX, 0x1234);
    EXPECT_EQ(r.regs.BX, 6);  // the model doubled, the table's index
    EXPECT_EQ(m.ds_word(0xAD72), 0x1234);
    m.set_ds_word(0x6888, 0x4321);
    cpu_regs.BX = 0x5555;
    CallResult q = m.call(Rid::gfx_select_palette_colour, {2, 3});
    EXPECT_EQ(q.regs.AX, 0x4321);
    EXPECT_EQ(q.regs.BX, 6);
    EXPECT_EQ(m.ds_word(0xAD8C), 0x4321);
    EXPECT_EQ(m.ds_word(0xAD72), 0x1234);

    cpu_regs.AX = 0x5555;
    EXPECT_EQ(m.call(Rid::gfx_page_query, {1, 2, 3, 4, 0}).regs.AX, 8);
    CallResult s = m.call(Rid::gfx_page_copy_rect, {1, 1, 2, 3, 4, 0});
    EXPECT_TRUE(s.returned);
    EXPECT_TRUE(m.writes().empty());
}

}  // namespace
