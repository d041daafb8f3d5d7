// Shape flip against a per-pixel reference, and the back buffer made once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/pack_arena.h"
#include "game/kit/fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/return_words.h"
#include "testing/png.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModShapeFlip, Vga);  // the CGA program flips with a routine of its own
JABWELL_PROGRAMS(ModShape, Vga, Cga, Tandy);

constexpr uint16_t SEG = 0x5000;  // the test's own place

uint8_t pixel(int x, int y) { return uint8_t(x * 7 + y * 31 + 1); }

struct Shape {
    uint16_t off;
    int16_t w, h, pos;
};

TYPED_TEST(ModShapeFlip, FlipMirrorsEveryRowAgainstTheReference) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    const Shape cases[] = {{0x100, 5, 3, 1}, {0x100, 6, 4, 2}, {0x100, 1, 3, 0}, {0x100, 9, 0, 3},
                           {0x100, 4, -2, 7}, {0x100, 320, 2, 100}, {0xFFF0, 8, 3, -5}};  // last: rows past the wrap
    for (const Shape& s : cases) {
        M m;
        for (uint32_t i = 0; i < 0x10000; i++) m.poke(SEG, uint16_t(i), {uint8_t(i * 13 + 5)});
        m.poke_word(SEG, s.off, uint16_t(s.w));
        m.poke_word(SEG, uint16_t(s.off + 2), uint16_t(s.h));
        m.poke_word(SEG, uint16_t(s.off + 4), uint16_t(s.pos));
        std::vector<uint8_t> want(0x10000);
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) m.poke(SEG, uint16_t(s.off + 16 + y * s.w + x), {pixel(x, y)});
        for (uint32_t i = 0; i < 0x10000; i++) want[i] = m.byte(SEG, uint16_t(i));
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) want[uint16_t(s.off + 16 + y * s.w + x)] = pixel(s.w - 1 - x, y);
        uint16_t at4 = uint16_t(s.off + 4);
        want[at4] = uint8_t(s.w - s.pos), want[uint16_t(at4 + 1)] = uint8_t(uint16_t(s.w - s.pos) >> 8);
        ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal, {Far{s.off, SEG}}).returned);
        for (uint32_t i = 0; i < 0x10000; i++)
            ASSERT_EQ(m.byte(SEG, uint16_t(i)), want[i]) << "width " << s.w << " height " << s.h << " at " << i;
        if (s.w == 6) {
            std::vector<uint32_t> px;
            for (int y = 0; y < s.h; y++)
                for (int x = 0; x < s.w; x++) px.push_back(0xFF000000u | uint32_t(m.byte(SEG, uint16_t(s.off + 16 + y * 6 + x)) * 0x010101u));
            png_write(png_output_path("mod_flip_shape_6x4.png"), px.data(), 6, 4);
        }
        ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal, {Far{s.off, SEG}}).returned);
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++) ASSERT_EQ(m.byte(SEG, uint16_t(s.off + 16 + y * s.w + x)), pixel(x, y));
        EXPECT_EQ(int16_t(m.word(SEG, at4)), s.pos) << "twice restores";
    }
}

TYPED_TEST(ModShapeFlip, ABitmapWhoseRowsLeaveItsBlockIsADamagedFile) {
    pack_arena::flip_keeps_to_its_block<TypeParam>(TypeParam::Rid::mod_flip_shape_horizontal);
}

TYPED_TEST(ModShapeFlip, FlipOfWidthFiveSwapsTheOuterPairs) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    M m;
    m.poke(SEG, 0, {5, 0, 1, 0, 1, 0});
    m.poke(SEG, 16, {10, 11, 12, 13, 14});
    ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal, {Far{0, SEG}}).returned);
    for (int i = 0; i < 5; i++) EXPECT_EQ(m.byte(SEG, uint16_t(16 + i)), 14 - i);
    EXPECT_EQ(m.word(SEG, 4), 4);
}

// The pointer is loaded from the frame at the entry and again (LES, the
// offset word first) for the exit's rewrite of word +4, with or without
// rows to flip.
TYPED_TEST(ModShapeFlip, TheExitLoadsTheBitmapsPointerAgain) {
    using P = TypeParam;
    for (int16_t h : {0, 2}) {
        GameMachine<P> m;
        m.poke(SEG, 0, {4, 0, uint8_t(h), 0, 1, 0});
        const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::mod_flip_shape_horizontal, {Far{0, SEG}}).returned);
        EXPECT_EQ(log.within(top - 4, top), (std::vector<ReadSeen>{{top - 4, 2}, {top - 2, 2}, {top - 4, 2}, {top - 2, 2}}))
            << h;
        EXPECT_EQ(m.word(SEG, 4), 3) << h;
    }
}

// The flip's time by the bitmap's size: the entry's 8, each row its set-up
// 6, each exchanged pair 8 and its end 3 (the row start moved on, the
// counter stepped, the jump back), and the exit's 6 (w less word +4 through
// the pointer loaded again, POP BP, RETF).
TYPED_TEST(ModShapeFlip, FlipChargesEachRowItsEndAndTheExit) {
    using P = TypeParam;
    const struct {
        int16_t w, h;
        uint64_t cycles;
    } cases[] = {{4, 0, 8 + 6}, {1, 2, 8 + 2 * (6 + 3) + 6}, {5, 3, 8 + 3 * (6 + 2 * 8 + 3) + 6}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.poke_word(SEG, 0, uint16_t(c.w));
        m.poke_word(SEG, 2, uint16_t(c.h));
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::mod_flip_shape_horizontal, {Far{0, SEG}}).returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.w << " x " << c.h;
    }
}

// The surface made is at 5340 in the surface module's code segment (the
// test's own place).
template <class P>
struct Buffers {
    static constexpr uint16_t SURFACE = 0x5340;
    static uint16_t surface_seg() { return GameMachine<P>::far_to(P::Rid::surf_create_buffer).seg; }
    Fake& create;
    Fake& select;
    Fake& draw;
    explicit Buffers(GameMachine<P>& m)
        : create(m.fake(P::Rid::surf_create_buffer)), select(m.fake(P::Rid::surf_select_context)),
          draw(m.fake(P::Rid::gfx_draw_bitmap)) {
        create.action = [] { cpu_regs.AX = SURFACE, cpu_regs.DX = surface_seg(); };
        m.poke_word(surface_seg(), SURFACE, 0x0010);  // the surface context's bitmap pointer
        m.poke_word(surface_seg(), SURFACE + 2, 0x6000);
    }
};

TYPED_TEST(ModShape, BackBufferIsMadeOnceByEitherEntry) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    using B = Buffers<P>;
    for (typename P::Rid first : {Rid::mod_show_backbuffer, Rid::mod_select_backbuffer}) {
        M m;
        Buffers<P> b(m);
        ASSERT_TRUE(m.call(first).returned);
        ASSERT_TRUE(m.call(Rid::mod_show_backbuffer).returned);
        ASSERT_TRUE(m.call(Rid::mod_select_backbuffer).returned);
        ASSERT_EQ(b.create.count(), 1u);
        EXPECT_EQ(b.create.arg(0, 0), 320);
        EXPECT_EQ(b.create.arg(0, 1), 200);
        EXPECT_EQ(b.create.arg(0, 2), 15) << "the third word";
        EXPECT_EQ(m.ds_word(P::ds::mod_back_buffer), B::SURFACE);
        EXPECT_EQ(m.ds_word(P::ds::mod_back_buffer + 2), B::surface_seg());
    }
}

// Each stretch between the entries' calls charges at least the ADD SP after
// a call with arguments, each argument word's push and the CALL, with the
// back buffer made first and with it there.
TYPED_TEST(ModShape, EachStretchChargesItsCallsInstructions) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using B = Buffers<P>;
    for (bool made : {false, true})
        for (Rid id : {Rid::mod_show_backbuffer, Rid::mod_select_backbuffer}) {
            GameMachine<P> m;
            B b(m);
            if (made) m.set_ds_word(P::ds::mod_back_buffer, B::SURFACE), m.set_ds_word(P::ds::mod_back_buffer + 2, B::surface_seg());
            CallLog log;
            watch(m, log, Rid::surf_create_buffer, "nnn", [] { cpu_regs.AX = B::SURFACE, cpu_regs.DX = B::surface_seg(); });
            watch(m, log, Rid::surf_select_context, "f");
            watch(m, log, Rid::gfx_draw_bitmap, "f");
            CallStretches stretches(log);
            ASSERT_TRUE(m.call(id).returned);
            EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << made << P::addr[size_t(id)].name;
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << made << P::addr[size_t(id)].name;
        }
}

// The entries' charges by path: the pointer's test is MOV AX,[lo];
// OR AX,[hi]; JNZ (the show's 72 bytes hold no more), the buffer's making
// its three words' MOVs and PUSHes, the CALL, ADD SP and the two stores.
// The callees are stand-ins that charge nothing.
TYPED_TEST(ModShape, TheEntriesChargeTheirTestCallsAndReturn) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using B = Buffers<P>;
    struct Case {
        Rid id;
        bool made;
        uint64_t charge;
    };
    for (const Case& c : {Case{Rid::mod_show_backbuffer, true, 3 + 5 + 5 + 2},
                          Case{Rid::mod_show_backbuffer, false, 3 + 7 + 3 + 5 + 5 + 2},
                          Case{Rid::mod_select_backbuffer, true, 3 + 3 + 2},
                          Case{Rid::mod_select_backbuffer, false, 3 + 7 + 3 + 3 + 2}}) {
        SCOPED_TRACE(std::string(P::addr[size_t(c.id)].name) + (c.made ? ", made" : ", to make"));
        GameMachine<P> m;
        B b(m);
        if (c.made) m.set_ds_word(P::ds::mod_back_buffer, B::SURFACE), m.set_ds_word(P::ds::mod_back_buffer + 2, B::surface_seg());
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.id).returned);
        EXPECT_EQ(cpu_cycles - start, c.charge);
    }
}

// The test of the pointer (MOV AX,[lo]; OR AX,[hi]) leaves neither word in
// a register: the select pushes the pointer from DS (its segment word
// first), the show loads it again with LES and pushes the context's bitmap
// pointer segment word first, whether the buffer was there or just made.
TYPED_TEST(ModShape, EachEntryTakesThePointerFromMemoryAgainAfterItsTest) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using B = Buffers<P>;
    const uint32_t lo = uint32_t(P::dgroup) * 16 + P::ds::mod_back_buffer, hi = lo + 2;
    const uint32_t bitmap = uint32_t(B::surface_seg()) * 16 + B::SURFACE;
    struct Case {
        Rid id;
        std::vector<uint32_t> reads;
    };
    for (const Case& c : {Case{Rid::mod_select_backbuffer, {lo, hi, hi, lo}},
                          Case{Rid::mod_show_backbuffer, {lo, hi, lo, hi, bitmap + 2, bitmap}}})
        for (bool made : {true, false}) {
            SCOPED_TRACE(std::string(P::addr[size_t(c.id)].name) + (made ? ", made" : ", to make"));
            GameMachine<P> m;
            B b(m);
            if (made) m.set_ds_word(P::ds::mod_back_buffer, B::SURFACE), m.set_ds_word(P::ds::mod_back_buffer + 2, B::surface_seg());
            std::vector<uint32_t> seen;
            {
                ReadLog log;
                ASSERT_TRUE(m.call(c.id).returned);
                for (const ReadSeen& r : log.all())
                    if (r.linear == lo || r.linear == hi || r.linear == bitmap || r.linear == bitmap + 2) seen.push_back(r.linear);
            }
            EXPECT_EQ(seen, c.reads);
        }
}

TYPED_TEST(ModShape, ShowSelectsTheScreenAndDrawsTheSurfaceBitmap) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    using B = Buffers<P>;
    M m;
    Buffers<P> b(m);
    m.set_ds_word(P::ds::mod_back_buffer, B::SURFACE);
    m.set_ds_word(P::ds::mod_back_buffer + 2, B::surface_seg());
    ASSERT_TRUE(m.call(Rid::mod_show_backbuffer).returned);
    EXPECT_EQ(b.create.count(), 0u);
    ASSERT_EQ(b.select.count(), 1u);
    EXPECT_EQ(b.select.arg(0, 0), P::cs::screen_context.off);
    EXPECT_EQ(b.select.arg(0, 1), P::cs::screen_context.seg) << "the screen context in the renderer's segment";
    ASSERT_EQ(b.draw.count(), 1u);
    EXPECT_EQ(b.draw.arg(0, 0), 0x0010);
    EXPECT_EQ(b.draw.arg(0, 1), 0x6000);
    ASSERT_TRUE(m.call(Rid::mod_select_backbuffer).returned);
    ASSERT_EQ(b.select.count(), 2u);
    EXPECT_EQ(b.select.arg(1, 0), B::SURFACE);
    EXPECT_EQ(b.select.arg(1, 1), B::surface_seg());
    EXPECT_EQ(b.draw.count(), 1u);
}

// The show entry's 72 bytes up to the select entry fix the making's place,
// every call's return and the JNZ past the making: each call pushes its own return and the run
// after it reports there, with the surface to make and with it made.
TYPED_TEST(ModShape, TheEntriesCallsReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    using Ips = std::vector<uint16_t>;
    const struct {
        Rid entry;
        bool made;
        Ips returns, ips;
    } cases[] = {
        {Rid::mod_show_backbuffer, false, {0x1A, 0x31, 0x44}, {0, 0x09, 0x1A, 0x24, 0x31, 0x44}},
        {Rid::mod_show_backbuffer, true, {0x31, 0x44}, {0, 0x24, 0x31, 0x44}},
        {Rid::mod_select_backbuffer, false, {0x1A, 0x31}, {0, 0x09, 0x1A, 0x24, 0x31}},
        {Rid::mod_select_backbuffer, true, {0x31}, {0, 0x24, 0x31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.entry == Rid::mod_show_backbuffer ? "show" : "select") << c.made);
        M m;
        Buffers<P> b(m);
        if (c.made) {
            ASSERT_TRUE(m.call(Rid::mod_select_backbuffer).returned);
        }
        const uint16_t entry = M::far_to(c.entry).off;
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        b.create.action = [&, note] { note(), cpu_regs.AX = b.SURFACE, cpu_regs.DX = b.surface_seg(); };
        b.select.action = note, b.draw.action = note;
        BlockStamps blocks;
        ASSERT_TRUE(m.call(c.entry).returned);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(blocks.offsets_in(entry, 0x48), c.ips);
    }
}

}  // namespace
