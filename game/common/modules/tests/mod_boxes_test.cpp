// Message boxes: the whole call sequence of each box (area, frame, texts,
// wait, restore, release), the timer hold around it, the pause box's Y, and
// the screen area put back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t MESSAGE = 0x4000;  // the test's own place

JABWELL_PROGRAMS(ModBoxes, Vga, Ega, Cga, Tandy);

// A word and a far pointer as the call log shows them.
std::string w4(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}
std::string far_text(Far f) { return w4(f.seg) + ":" + w4(f.off); }

// The program's own name of a routine, as the call log prints it.
template <class P>
std::string nm(typename P::Rid r) {
    return P::addr[size_t(r)].name;
}

// Every callee of the boxes watched; the surface made is at 5340 in the
// surface module's code segment (the test's own place) and its bitmap lies
// at 6000:0010. Keys come from `keys` in turn.
template <class P>
struct Boxes {
    using Rid = typename P::Rid;
    static constexpr uint16_t SURFACE = 0x5340;
    static uint16_t surface_seg() { return GameMachine<P>::far_to(P::Rid::surf_create_buffer).seg; }
    static std::string surface() { return far_text(Far{SURFACE, surface_seg()}); }
    CallLog log;
    std::vector<uint16_t> timer_hold_seen;  // the timer hold while the wait runs
    Fake* toupper = nullptr;
    explicit Boxes(GameMachine<P>& m, std::vector<uint16_t> keys = {0x1C0D}) {
        m.poke_word(surface_seg(), SURFACE, 0x0010);
        m.poke_word(surface_seg(), SURFACE + 2, 0x6000);
        watch(m, log, Rid::snd_pause, "");
        watch(m, log, Rid::snd_resume, "");
        watch(m, log, Rid::surf_create_buffer, "nn", [] { cpu_regs.AX = SURFACE, cpu_regs.DX = surface_seg(); });
        watch(m, log, Rid::surf_save_contexts, "w");
        watch(m, log, Rid::surf_restore_contexts, "w");
        watch(m, log, Rid::surf_store_text_state, "w");
        watch(m, log, Rid::surf_load_text_state, "w");
        watch(m, log, Rid::surf_select_text_state, "f");
        watch(m, log, Rid::surf_select_context, "f");
        watch(m, log, Rid::surf_select_screen, "");
        watch(m, log, Rid::gfx_grab_screen_rect, "nnnnnn");
        watch(m, log, Rid::gfx_set_clip_window, "nnnn");
        watch(m, log, Rid::gfx_fill_rect, "nnnnn");
        watch(m, log, Rid::mod_draw_frame, "nnnnn");
        watch(m, log, Rid::gfx_set_text_colors, "nn");
        watch(m, log, Rid::mod_draw_text_centred, "wn");
        watch(m, log, Rid::gfx_draw_bitmap_fast_at, "fnn");
        watch(m, log, Rid::res_release, "f");
        watch(m, log, Rid::sys_exit, "");
        toupper = &watch(m, log, Rid::mod_toupper, "w", [] {
            uint16_t c = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
            cpu_regs.AX = c >= 'a' && c <= 'z' ? uint16_t(c - 32) : c;
        });
        auto seen = [this] { timer_hold_seen.push_back(cpu_read_word(P::dgroup, P::ds::timer_paused)); };
        watch(m, log, Rid::timer_wait_isr_ticks, "d", seen);
        log.answers[nm<P>(Rid::input_bios_key_ready)] = {0, 0};
        for (uint16_t k : keys) log.answers[nm<P>(Rid::input_bios_key_ready)].push_back(k);
        watch(m, log, Rid::input_bios_key_ready, "", seen);
    }
};

TYPED_TEST(ModBoxes, MessageBoxRunsItsStepsInOrderAndReturns1) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    using B = Boxes<P>;
    M m;
    B b(m);
    m.poke_word(P::dgroup, P::ds::timer_paused, 0xFF01);  // the hold is a word: both bytes are written
    CallResult r = m.call(Rid::mod_message_box);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(cpu_regs.AX, 1);
    const std::vector<std::string> want = {
        "snd_pause()",
        nm<P>(Rid::surf_create_buffer) + "(192,34)",
        "surf_save_contexts(FEBA)",
        "surf_store_text_state(FEA2)",
        "surf_select_text_state(" + far_text(P::cs::box_text_state) + ")",
        "surf_select_context(" + B::surface() + ")",
        nm<P>(Rid::gfx_grab_screen_rect) + "(64,85,0,0,192,34)",
        "surf_select_screen()",
        nm<P>(Rid::gfx_set_clip_window) + "(0,320,0,200)",
        nm<P>(Rid::gfx_fill_rect) + "(64,85,192,34,0)",
        "mod_draw_frame(68,89,251,115," + std::to_string(P::box_frame_colour) + ")",
        nm<P>(Rid::gfx_set_text_colors) + "(" + std::to_string(P::box_ink) + "," + std::to_string(P::box_paper) + ")",
        "mod_draw_text_centred(" + w4(P::ds::box_message_line1) + ",94)",
        "mod_draw_text_centred(" + w4(P::ds::box_message_line2) + ",104)",
        nm<P>(Rid::input_bios_key_ready) + "()",
        nm<P>(Rid::input_bios_key_ready) + "()",
        nm<P>(Rid::input_bios_key_ready) + "()",
        nm<P>(Rid::gfx_draw_bitmap_fast_at) + "(6000:0010,64,85)",
        "surf_load_text_state(FEA2)",
        "surf_restore_contexts(FEBA)",
        nm<P>(Rid::res_release) + "(" + B::surface() + ")",
        "snd_resume()",
    };
    EXPECT_EQ(b.log.lines, want);
    EXPECT_EQ(b.timer_hold_seen, (std::vector<uint16_t>{1, 1, 1}));
    EXPECT_EQ(m.word(P::dgroup, P::ds::timer_paused), 0) << "the hold is 0 after the box, though it was 1 before";
}

// Each box leaves through MOV SP,BP, POP BP, RETF; the message box loads
// its 1 into AX first.
// Every stretch of a box between two calls runs instructions (ADD SP or
// POP CX after a call, the next one's pushes and CALL) and charges them:
// with every callee faked to charge nothing, the cycle count moves between
// any two callees' entries.
std::vector<uint64_t> entered;
std::vector<std::string> entered_names;

// Fakes every callee of the boxes to charge nothing and note its entry in
// `entered` and `entered_names`; keys answer 'n', the upper case 'N'.
template <class P>
void fake_callees(GameMachine<P>& m) {
    using Rid = typename P::Rid;
    entered.clear(), entered_names.clear();
    for (Rid id : {Rid::snd_pause, Rid::snd_resume, Rid::surf_create_buffer, Rid::surf_save_contexts,
                   Rid::surf_restore_contexts, Rid::surf_store_text_state, Rid::surf_load_text_state,
                   Rid::surf_select_text_state, Rid::surf_select_context, Rid::surf_select_screen,
                   Rid::gfx_grab_screen_rect, Rid::gfx_set_clip_window, Rid::gfx_fill_rect, Rid::mod_draw_frame,
                   Rid::gfx_set_text_colors, Rid::mod_draw_text_centred, Rid::gfx_draw_bitmap_fast_at,
                   Rid::res_release, Rid::mod_toupper, Rid::timer_wait_isr_ticks, Rid::input_bios_key_ready}) {
        const std::string name = nm<P>(id);
        m.fake(id).action = [name, id] {
            entered.push_back(cpu_cycles), entered_names.push_back(name);
            if (id == Rid::input_bios_key_ready) cpu_regs.AX = 'n';
            if (id == Rid::mod_toupper) cpu_regs.AX = 'N';
            if (id == Rid::surf_create_buffer) cpu_regs.AX = Boxes<P>::SURFACE, cpu_regs.DX = Boxes<P>::surface_seg();
        };
    }
}

TYPED_TEST(ModBoxes, EveryStretchBetweenTwoCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (Rid box : {Rid::mod_message_box, Rid::mod_pause_box, Rid::mod_timed_message_box, Rid::mod_key_message_box}) {
        GameMachine<P> m;
        fake_callees(m);
        ASSERT_TRUE(m.call(box, {P::ds::box_key_text, 5, 0}).returned) << nm<P>(box);
        ASSERT_GE(entered.size(), 10u);
        for (size_t i = 1; i < entered.size(); i++)
            EXPECT_GT(entered[i], entered[i - 1]) << nm<P>(box) << ": " << entered_names[i - 1] << " to " << entered_names[i];
    }
}

// The drawing calls push their constants by MOV and PUSH: from one callee's
// entry to the next, the ADD SP after the call before, two instructions a
// word pushed and the CALL.
TYPED_TEST(ModBoxes, EachDrawingCallChargesItsConstantsPushes) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    fake_callees(m);
    ASSERT_TRUE(m.call(Rid::mod_message_box, {P::ds::box_key_text, 5, 0}).returned);
    const auto gap_to = [](const std::string& name) -> uint64_t {
        for (size_t i = 1; i < entered_names.size(); i++)
            if (entered_names[i] == name) return entered[i] - entered[i - 1];
        return 0;
    };
    EXPECT_EQ(gap_to(nm<P>(Rid::gfx_grab_screen_rect)), 1u + 12 + 1);
    EXPECT_EQ(gap_to(nm<P>(Rid::gfx_set_clip_window)), 8u + 1);
    EXPECT_EQ(gap_to(nm<P>(Rid::gfx_fill_rect)), 1u + 10 + 1);
    EXPECT_EQ(gap_to(nm<P>(Rid::gfx_set_text_colors)), 1u + 4 + 1);
    EXPECT_EQ(gap_to(nm<P>(Rid::mod_draw_text_centred)), 1u + 4 + 1);
}

// Each stretch between two of a box's calls charges at least the ADD SP
// after a call with arguments, each argument word's push and the CALL: the
// four boxes, the pause box ending the game and going on.
TYPED_TEST(ModBoxes, EveryStretchChargesItsCallsInstructions) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid id;
        uint16_t key;
    };
    const Case cases[] = {{Rid::mod_message_box, 0x1C0D},       {Rid::mod_pause_box, 'y'},
                          {Rid::mod_pause_box, 'n'},            {Rid::mod_timed_message_box, 0x1C0D},
                          {Rid::mod_key_message_box, 0x1C0D}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Boxes<P> b(m, {c.key});
        CallStretches stretches(b.log);
        ASSERT_TRUE(m.call(c.id, {P::ds::box_key_text, 5, 0}).returned) << nm<P>(c.id);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << nm<P>(c.id) << " " << c.key;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << nm<P>(c.id) << " " << c.key;
    }
}

TYPED_TEST(ModBoxes, EachBoxChargesItsWayOut) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid id;
        uint64_t out;
    };
    const Case cases[] = {
        {Rid::mod_message_box, 4}, {Rid::mod_pause_box, 3}, {Rid::mod_timed_message_box, 3}, {Rid::mod_key_message_box, 3}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Boxes<P> b(m);
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.id, {P::ds::box_key_text, 5, 0}).returned) << nm<P>(c.id);
        EXPECT_EQ(charge.charges().back(), c.out) << nm<P>(c.id);
    }
}

TYPED_TEST(ModBoxes, TimedBoxCoversTheBottomTenRowsForItsTicks) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    using B = Boxes<P>;
    M m;
    B b(m);
    m.poke_text(P::dgroup, MESSAGE, "saved");
    m.poke_word(P::dgroup, P::ds::timer_paused, 0xAB00);
    ASSERT_TRUE(m.call(Rid::mod_timed_message_box, {MESSAGE, 0, 0}).returned);
    EXPECT_EQ(b.timer_hold_seen, (std::vector<uint16_t>{1})) << "the word 1 while it waits";
    const std::vector<std::string> want = {
        nm<P>(Rid::surf_create_buffer) + "(320,10)",
        "surf_save_contexts(FEB4)",
        "surf_store_text_state(FE9C)",
        "surf_select_text_state(" + far_text(P::cs::box_text_state) + ")",
        "surf_select_context(" + B::surface() + ")",
        nm<P>(Rid::gfx_grab_screen_rect) + "(0,190,0,0,320,10)",
        "surf_select_screen()",
        nm<P>(Rid::gfx_set_clip_window) + "(0,320,0,200)",
        nm<P>(Rid::gfx_fill_rect) + "(0,190,320,10,0)",
        nm<P>(Rid::gfx_set_text_colors) + "(" + std::to_string(P::box_ink) + "," + std::to_string(P::box_paper) + ")",
        "mod_draw_text_centred(4000,191)",
        "timer_wait_isr_ticks(0)",
        nm<P>(Rid::gfx_draw_bitmap_fast_at) + "(6000:0010,0,190)",
        "surf_load_text_state(FE9C)",
        "surf_restore_contexts(FEB4)",
        nm<P>(Rid::res_release) + "(" + B::surface() + ")",
    };
    EXPECT_EQ(b.log.lines, want);
    EXPECT_EQ(m.word(P::dgroup, P::ds::timer_paused), 0);
    M m2;
    B b2(m2);
    ASSERT_TRUE(m2.call(Rid::mod_timed_message_box, {MESSAGE, uint16_t(70000 & 0xFFFF), 1}).returned);
    EXPECT_EQ(b2.log.count("timer_wait_isr_ticks(70000)"), 1u);
    EXPECT_EQ(b2.timer_hold_seen, (std::vector<uint16_t>{1}));
}

TYPED_TEST(ModBoxes, KeyBoxPausesTheSoundOnlyWhileWaiting) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    using B = Boxes<P>;
    M m;
    B b(m);
    ASSERT_TRUE(m.call(Rid::mod_key_message_box).returned);
    std::vector<std::string> names = b.log.names();
    const std::vector<std::string> want = {
        nm<P>(Rid::surf_create_buffer), "surf_save_contexts", "surf_store_text_state", "surf_select_text_state",
        "surf_select_context", nm<P>(Rid::gfx_grab_screen_rect), "surf_select_screen", nm<P>(Rid::gfx_set_clip_window),
        nm<P>(Rid::gfx_fill_rect), "mod_draw_frame", nm<P>(Rid::gfx_set_text_colors), "mod_draw_text_centred",
        "snd_pause", nm<P>(Rid::input_bios_key_ready), nm<P>(Rid::input_bios_key_ready), nm<P>(Rid::input_bios_key_ready), "snd_resume",
        nm<P>(Rid::gfx_draw_bitmap_fast_at), "surf_load_text_state", "surf_restore_contexts", nm<P>(Rid::res_release)};
    EXPECT_EQ(names, want);
    EXPECT_EQ(b.log.count(nm<P>(Rid::surf_create_buffer) + "(320,24)"), 1u);
    EXPECT_EQ(b.log.count("mod_draw_frame(4,92,316,108," + std::to_string(P::box_frame_colour) + ")"), 1u);
    EXPECT_EQ(b.log.count("mod_draw_text_centred(" + w4(P::ds::box_key_text) + ",96)"), 1u);
    EXPECT_EQ(b.log.count(nm<P>(Rid::gfx_draw_bitmap_fast_at) + "(6000:0010,0,88)"), 1u);
}

TYPED_TEST(ModBoxes, PauseBoxEndsTheGameOnYOnly) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    using B = Boxes<P>;
    struct Case {
        uint16_t key;
        bool ends;
    };
    const Case cases[] = {{'y', true}, {'Y', true}, {'n', false}, {0x1C0D, false}, {0x1500, false}, {0x1559, false}};
    for (const Case& c : cases) {
        M m;
        B b(m, {c.key});
        ASSERT_TRUE(m.call(Rid::mod_pause_box).returned);
        std::vector<std::string> names = b.log.names();
        EXPECT_EQ(b.log.count(nm<P>(Rid::surf_create_buffer) + "(160,24)"), 1u);
        EXPECT_EQ(b.log.count("mod_draw_frame(84,92,235,108," + std::to_string(P::box_frame_colour) + ")"), 1u);
        EXPECT_EQ(b.log.count("mod_draw_text_centred(" + w4(P::ds::box_pause_text) + ",97)"), 1u);
        EXPECT_EQ(names.front(), "snd_pause");
        ASSERT_EQ(b.log.count("sys_exit()"), c.ends ? 1u : 0u) << "key " << c.key;
        // The fake exit returns: what follows it is the box's own closing.
        auto at = std::find(names.begin(), names.end(), "mod_toupper");
        ASSERT_NE(at, names.end());
        EXPECT_EQ(at[c.ends ? 2 : 1], nm<P>(Rid::gfx_draw_bitmap_fast_at));
        EXPECT_EQ(names.back(), "snd_resume");
    }
}

// The pause box keeps the key it read in its frame, a word below the text
// state's copy, and hands that word to the upper-casing.
TYPED_TEST(ModBoxes, PauseBoxKeepsItsKeyInTheFrame) {
    using P = TypeParam;
    using M = GameMachine<P>;
    constexpr uint16_t BP = M::STACK_TOP - 4 - 2;  // CS:IP, BP
    M m;
    Boxes<P> b(m, {0x316E});
    ASSERT_TRUE(m.call(P::Rid::mod_pause_box).returned);
    ASSERT_EQ(b.toupper->count(), 1u);
    EXPECT_EQ(b.toupper->arg(0, 0), 0x316E);
    EXPECT_EQ(b.toupper->calls[0].regs.SP, uint16_t(BP - 90 - 2 - 4)) << "a frame of 90 bytes, the key pushed";
    EXPECT_EQ(m.word(P::dgroup, uint16_t(BP - 90)), 0x316E);
}

// The box's bitmap is drawn through the surface's pointer in the frame
// (LES: its offset word, then its segment word) with the bitmap's two words
// pushed segment word first; the release pushes the frame's two words
// again, segment word first. Letters: p P the frame's offset and segment
// words, h H the bitmap's; the first stretch opens with the select's push
// of the frame's two words.
TYPED_TEST(ModBoxes, TheSurfaceIsDrawnAndReleasedThroughItsPointerInTheFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using B = Boxes<P>;
    GameMachine<P> m;
    B b(m);
    ReadLog log;
    std::string letters;
    uint16_t bp = 0;
    const uint32_t bitmap = cpu_linear(B::surface_seg(), B::SURFACE);
    const auto collect = [&] {
        bp = bp ? bp : cpu_regs.BP;
        const uint32_t frame = cpu_linear(cpu_regs.SS, uint16_t(bp - 4));
        for (const ReadSeen& r : log.all())
            letters += r.linear == frame ? "p" : r.linear == frame + 2 ? "P" : r.linear == bitmap ? "h"
                       : r.linear == bitmap + 2                          ? "H"
                                                                         : "";
        log.clear();
        letters += '|';
    };
    watch(m, b.log, Rid::gfx_draw_bitmap_fast_at, "fnn", collect);
    watch(m, b.log, Rid::res_release, "f", collect);
    watch(m, b.log, Rid::surf_load_text_state, "w", [&] { log.clear(); });
    ASSERT_TRUE(m.call(Rid::mod_message_box).returned);
    EXPECT_EQ(letters, "PppPHh|Pp|");
}

// No register keeps the surface or the caller's arguments across the calls
// before their use: the select pushes the surface's two words from the
// frame (segment word first), the timed box pushes its text at the line's
// call and its count's two words (high word first) at the wait. Letters:
// p P the surface's offset and segment words in the frame; t the text, l h
// the count's low and high words.
TYPED_TEST(ModBoxes, TheSurfaceAndTheCallersWordsArePushedFromTheFrameWhereUsed) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid id;
        uint16_t words;  // the arguments: none, or the text and the count
        const char* reads;
    };
    const Case cases[] = {
        {Rid::mod_message_box, 0, "PppPPp"},
        {Rid::mod_timed_message_box, 3, "PpthlpPPp"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        fake_callees(m);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * c.words - 4 - 2);  // the arguments, CS:IP, BP
        const std::pair<uint16_t, char> names[] = {{uint16_t(bp - 4), 'p'}, {uint16_t(bp - 2), 'P'},
                                                   {uint16_t(bp + 6), 't'}, {uint16_t(bp + 8), 'l'},
                                                   {uint16_t(bp + 10), 'h'}};
        ReadLog log;
        ASSERT_TRUE((c.words ? m.call(c.id, {MESSAGE, 5, 7}) : m.call(c.id)).returned) << nm<P>(c.id);
        std::string letters;
        for (const ReadSeen& r : log.all())
            for (const auto& [at, k] : names)
                if (r.linear == cpu_linear(cpu_regs.SS, at)) letters += k;
        EXPECT_EQ(letters, c.reads) << nm<P>(c.id);
    }
}

}  // namespace
