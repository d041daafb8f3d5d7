// The FM engine's points inside its slot routines, entered after a call
// with the frame the routine built: the run there starts at that point and
// every later run whose place no text gives stands at the routine's start,
// as on the way through. Entered from outside, a point reports itself once.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/kit/testing/block_stamps.h"

namespace fm_inner_test {

inline uint16_t g_at;
inline bool g_saves_di;
inline int g_row;
// The frame: PUSH BP; MOV BP,SP, and PUSH DI where the routine saves it.
inline void enter_inside() {
    cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
    cpu_write_word(cpu_regs.SS, cpu_regs.SP, cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    if (g_saves_di) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, cpu_regs.DI);
    }
    EXPECT_TRUE(driver_table[g_row].entry(g_at));
}

template <class D, class M>
void expect_inner_entries_report_once(uint16_t voice_rec, uint16_t channel_rec, Far instrument) {
    using Rid = typename D::Rid;
    driver_test::StandIn<D> pitch(Rid::fm_pitch_word), effect(Rid::fm_effect), level(Rid::fm_set_level),
        write(Rid::opl_write);
    const struct {
        const char* name;
        Rid inner, routine;
        bool saves_di;
        std::initializer_list<FixtureArg> args;
    } cases[] = {
        {"set instrument after its first fm_effect", Rid::drv_slot_set_instrument_at_b7, Rid::drv_slot_set_instrument,
         false, {uint16_t(1), voice_rec, channel_rec, instrument}},
        {"set instrument after its second fm_effect", Rid::drv_slot_set_instrument_at_c6, Rid::drv_slot_set_instrument,
         false, {uint16_t(1), voice_rec, channel_rec, instrument}},
        {"voice update after its fm_pitch_word", Rid::drv_slot_voice_update_at_2d4, Rid::drv_slot_voice_update, true,
         {uint16_t(1), voice_rec, channel_rec}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        M m;
        m.poke(driver_test::DATA_SEG, uint16_t(channel_rec + 41), {1, 0, 1, 1});  // every pair's value set
        m.poke_word(driver_test::DATA_SEG, uint16_t(voice_rec + 16), instrument.off);
        m.poke_word(driver_test::DATA_SEG, uint16_t(voice_rec + 18), instrument.seg);
        m.poke(driver_test::DATA_SEG, uint16_t(voice_rec + 1), {1});
        const uint16_t at = D::addr[size_t(c.inner)].off, start = D::addr[size_t(c.routine)].off;
        g_at = at, g_saves_di = c.saves_di, g_row = D::row;
        BlockStamps blocks;
        ASSERT_TRUE(m.run(enter_inside, RoutineKind::FAR, c.args).returned);
        std::vector<uint16_t> own;
        for (const auto& b : blocks.stamps)
            if (b.ip == at || b.ip == start) own.push_back(b.ip);
        ASSERT_FALSE(own.empty());
        EXPECT_EQ(own.front(), at);
        EXPECT_EQ(std::count(own.begin(), own.end(), at), 1);
    }
}

// A point whose way out is the frame's pops and RETF, entered by a fresh
// far call with the routine's frame below (BP, then `saved` words), the
// call's return address on top: the pops take the words as they lie, from
// the top, `dropped` words first removed by the code (the sample call's
// ADD SP,10), so BP gets the word the last pop finds, not the frame's
// saved BP, and SP ends six bytes past its word.
template <class D>
struct PopCase {
    const char* name;
    typename D::Rid inner;
    int saved, dropped;
    std::initializer_list<FixtureArg> args;
};
inline int g_saved;
inline uint16_t g_left_bp, g_left_sp, g_found[12];  // the words from the entry's SP up, as found
inline void enter_fresh() {
    const uint16_t top = cpu_regs.SP, bp = cpu_regs.BP;
    auto push = [](uint16_t w) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, w);
    };
    push(cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    for (int i = 0; i < g_saved; i++) push(uint16_t(0x5A00 + i));
    push(0xC3D4), push(0xA1B2);  // the outside call's CS and IP
    const uint16_t sp = cpu_regs.SP;
    for (int i = 0; i < 12; i++) g_found[i] = cpu_read_word(cpu_regs.SS, uint16_t(sp + 2 * i));
    EXPECT_TRUE(driver_table[g_row].entry(g_at));
    g_left_bp = cpu_regs.BP, g_left_sp = uint16_t(cpu_regs.SP - sp);
    cpu_regs.SP = uint16_t(top + 4), cpu_regs.BP = bp;  // as the routine's own way out leaves them
}

template <class D, class M>
void expect_points_pop_the_stack_as_found(uint16_t voice_rec, uint16_t channel_rec, Far instrument,
                                          std::initializer_list<PopCase<D>> cases) {
    using Rid = typename D::Rid;
    driver_test::StandIn<D> pitch(Rid::fm_pitch_word), effect(Rid::fm_effect), level(Rid::fm_set_level),
        write(Rid::opl_write);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        M m;
        m.poke_word(driver_test::DATA_SEG, uint16_t(voice_rec + 16), instrument.off);
        m.poke_word(driver_test::DATA_SEG, uint16_t(voice_rec + 18), instrument.seg);
        m.poke(driver_test::DATA_SEG, uint16_t(voice_rec + 1), {1});
        m.poke(driver_test::DATA_SEG, uint16_t(channel_rec + 41), {1, 0, 1, 1});
        g_at = D::addr[size_t(c.inner)].off, g_row = D::row, g_saved = c.saved;
        cpu_regs.ES = instrument.seg, cpu_regs.BX = instrument.off, cpu_regs.DI = voice_rec;
        ASSERT_TRUE(m.run(enter_fresh, RoutineKind::FAR, c.args).returned);
        const int popped = c.dropped + c.saved;  // the words before BP's
        EXPECT_EQ(g_left_bp, g_found[popped]);
        EXPECT_EQ(g_left_sp, 2 * popped + 6);
    }
}

// The chip's detection from its start and entered at each of its points,
// with the three registers it saved on the stack: each point is the return
// point of a call, where a run starts, and reports once on every path that
// runs through it, the entered point first; the end's exit stands at the
// routine's start.
inline void enter_detect() {
    for (uint16_t word : {cpu_regs.AX, cpu_regs.CX, cpu_regs.DX}) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, word);
    }
    EXPECT_TRUE(driver_table[g_row].entry(g_at));
}

inline void enter_detect_start() { EXPECT_TRUE(driver_table[g_row].entry(g_at)); }

template <class D, class M>
void expect_detect_points_report_on_every_path() {
    using Rid = typename D::Rid;
    const Rid points[] = {Rid::opl_detect_at_7c9, Rid::opl_detect_at_7d0, Rid::opl_detect_at_7d7, Rid::opl_detect_at_7da,
                          Rid::opl_detect_at_7e3, Rid::opl_detect_at_801, Rid::opl_detect_at_808};
    const uint16_t start = D::addr[size_t(Rid::opl_detect)].off;
    for (size_t i = 0; i <= std::size(points); i++) {
        // i = 0: from the start; else entered at points[i - 1].
        const uint16_t at = i ? D::addr[size_t(points[i - 1])].off : start;
        SCOPED_TRACE(testing::Message() << std::hex << at);
        M m;
        g_at = at, g_row = D::row;
        BlockStamps blocks;
        ASSERT_TRUE(m.run(i ? enter_detect : enter_detect_start, RoutineKind::NEAR, {}).returned);
        std::vector<uint16_t> seen, want;
        for (size_t k = i ? i - 1 : 0; k < std::size(points); k++) want.push_back(D::addr[size_t(points[k])].off);
        for (const auto& b : blocks.stamps)
            for (Rid q : points)
                if (b.ip == D::addr[size_t(q)].off) seen.push_back(b.ip);
        EXPECT_EQ(seen, want);  // each once, in order, from wherever it is entered
        ASSERT_FALSE(blocks.stamps.empty());
        EXPECT_EQ(blocks.stamps.front().ip, at);
        EXPECT_EQ(blocks.stamps.back().ip, start);  // the exit's run
    }
}

// The detection's runs from its start and from points inside it, up to its
// last write, with opl_write a bare RET and every status C0h (the wait ends
// at its first turn). Every fixed-register write is MOV AH; MOV AL; CALL,
// the 7 bytes between the points that bound one (7C9h, 7D0h; 7E3h, 7EAh;
// 801h, 808h): the pushes' 10 bytes to 7C9h hold three and a write, 7DAh's
// 9 bytes to 7E3h MOV DX,AX and a write, and the 30 from 7E3h to 801h a
// write, MOV CX, the wait's CALL, AND, CMP, JZ and LOOP, MOV CX,AX and a
// write. Points give their offsets in FMA7's numbering.
inline bool g_detect_saved = true;
inline void enter_detect_as_found() {
    if (g_detect_saved) return enter_detect();
    EXPECT_TRUE(driver_table[g_row].entry(g_at));
}
inline void status_c0() {
    cpu_regs.AX = 0x00C0;
    Routine::ret_near();
}
inline void status_ff() {
    cpu_regs.AX = 0x00FF;
    Routine::ret_near();
}

template <class D, class M>
void expect_detect_runs_fill_their_bytes() {
    using Rid = typename D::Rid;
    using Runs = std::vector<driver_test::Run>;
    const uint16_t E = D::addr[size_t(Rid::opl_detect)].off;
    auto at = [](uint16_t off) { return D::code(off); };
    // From 7E3h's write on, as it runs on the way through: the loop's one
    // turn, then MOV CX,AX and the write as one run where the JZ lands, at
    // 7F8h.
    const Runs from_7e3_write = {{at(0x07EA), 1}, {at(0x07ED), 1}, {at(0x07F0), 3}, {at(0x07F8), 4}, {at(0x0801), 3}};
    const struct {
        Rid entry;
        Runs runs;
    } cases[] = {
        {Rid::opl_detect, driver_test::joined({{E, 6}, {at(0x07C9), 3}, {at(0x07D0), 3}, {at(0x07D7), 1}, {at(0x07DA), 4},
                                               {at(0x07E3), 3}},
                                              from_7e3_write)},
        {Rid::opl_detect_at_7c9, driver_test::joined({{at(0x07C9), 3}, {at(0x07D0), 3}, {at(0x07D7), 1}, {at(0x07DA), 4},
                                                      {at(0x07E3), 3}},
                                                     from_7e3_write)},
        {Rid::opl_detect_at_7da, driver_test::joined({{at(0x07DA), 4}, {at(0x07E3), 3}}, from_7e3_write)},
        {Rid::opl_detect_at_7e3, driver_test::joined({{at(0x07E3), 3}}, from_7e3_write)},
        {Rid::opl_detect_at_801, {{at(0x0801), 3}}},
    };
    driver_test::StandIn<D> write(Rid::opl_write), status(Rid::opl_status, status_c0);
    for (const auto& c : cases) {
        const uint16_t entry = D::addr[size_t(c.entry)].off;
        SCOPED_TRACE(testing::Message() << std::hex << entry);
        M m;
        g_at = entry, g_row = D::row, g_detect_saved = c.entry != Rid::opl_detect;
        cpu_regs.DX = 0, cpu_regs.CX = 0x00C0;
        BlockStamps blocks;
        ASSERT_TRUE(m.run(enter_detect_as_found, RoutineKind::NEAR, {}).returned);
        EXPECT_EQ(driver_test::runs_of(blocks, 0, c.runs.size() - 1), c.runs);
    }
    // No chip (every status FFh): the wait's 300 turns run out and its last
    // LOOP falls into the same run at 7F8h, the JZ's target.
    driver_test::StandIn<D> absent(Rid::opl_status, status_ff);
    M m;
    g_at = D::addr[size_t(Rid::opl_detect_at_7e3)].off, g_row = D::row, g_detect_saved = true;
    BlockStamps blocks;
    ASSERT_TRUE(m.run(enter_detect_as_found, RoutineKind::NEAR, {}).returned);
    const size_t last = blocks.find(at(0x0801));
    ASSERT_GE(last, 3u);
    ASSERT_LT(last, blocks.stamps.size());
    EXPECT_EQ(driver_test::runs_of(blocks, last - 3, last),
              (Runs{{at(0x07F0), 3}, {E, 1}, {at(0x07F8), 4}, {at(0x0801), 3}}));
    EXPECT_EQ(blocks.charges_at(at(0x07ED)).size(), 300u);
}

}  // namespace fm_inner_test
