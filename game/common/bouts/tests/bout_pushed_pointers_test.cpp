// The far pointers the bout screens hand on from the data segment: each
// is pushed from memory (PUSH [p+2], PUSH [p]), so its segment word is read
// before its offset word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(BoutPushedPointers, Vga, Ega, Cga, Tandy);

// Stand-ins for every other routine: AX 0 and the return taken; after a
// few hundred calls (a screen waiting for input, its pictures drawn) a
// run-time stop ends the run.
int stand_in_calls = 0;
uint16_t stand_in_ax = 0;  // the answer of every stand-in
inline void stand_in(uint16_t ret) {
    if (++stand_in_calls > 2000) cpu_fatal();
    cpu_regs.AX = stand_in_ax, cpu_regs.SP = uint16_t(cpu_regs.SP + ret);
}
inline void far_stand_in() { stand_in(4); }
inline void near_stand_in() { stand_in(2); }
// The menu's choice: the replay panel (3), whose call the menu makes
// before it draws its picture again.
inline void replay_chosen() {
    far_stand_in();
    cpu_regs.AX = 3;
}

// The routine run with every other routine a stand-in; for each slot, the
// order of the first reads of its two words.
template <class P>
std::string first_reads(typename P::Rid id, std::initializer_list<FixtureArg> args, std::vector<uint16_t> slots,
                        std::initializer_list<std::pair<uint16_t, uint16_t>> words = {}, uint16_t ax = 0) {
    GameMachine<P> m;
    stand_in_calls = 0, stand_in_ax = ax;
    // The 32-bit arithmetic, whose callees take their words off, stays.
    const RoutineFn kept[] = {P::fn[size_t(P::Rid::rtl_ldiv)], P::fn[size_t(P::Rid::rtl_lrem)],
                              P::fn[size_t(P::Rid::rtl_lmul)]};
    for (size_t i = 0; i < P::routine_count; i++)
        if (typename P::Rid(i) != id && P::addr[i].kind != RoutineKind::ISR)
            m.install(typename P::Rid(i), P::addr[i].kind == RoutineKind::FAR ? far_stand_in : near_stand_in);
    m.install(P::Rid::rtl_ldiv, kept[0]), m.install(P::Rid::rtl_lrem, kept[1]), m.install(P::Rid::rtl_lmul, kept[2]);
    m.install(P::Rid::ui_take_choice, replay_chosen);
    for (const auto& [at, w] : words) m.set_ds_word(at, w);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        m.call(id, args);
        seen = log.all();
    }
    std::string r;
    for (uint16_t slot : slots) {
        const uint32_t off = cpu_linear(P::dgroup, slot), seg = off + 2;
        std::string first;
        for (const ReadSeen& s : seen)
            if (first.size() < 2 && (s.linear == off || s.linear == seg) && s.width == 2) {
                const char c = s.linear == seg ? 'S' : 'O';
                if (first.find(c) == std::string::npos) first += c;
            }
        r += (r.empty() ? "" : " ") + first;
    }
    return r;
}

TYPED_TEST(BoutPushedPointers, EachPictureIsPushedSegmentWordFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* name;
        Rid id;
        std::vector<uint16_t> slots;
    };
    const Case cases[] = {
        {"camera editor", Rid::bout_camera_editor, {P::ds::bout_editor_picture}},
        {"replay panel", Rid::bout_replay_panel, {P::ds::bout_replay_picture}},
        {"views panel", Rid::bout_panel_camera_views, {P::ds::bout_views_picture}},
        {"settings panel", Rid::bout_panel_settings, {P::ds::bout_settings_picture}},
        {"in-fight menu", Rid::bout_in_fight_menu, {P::ds::bout_menu_picture}},
    };
    for (const Case& c : cases) {
        std::string want;
        for (size_t i = 0; i < c.slots.size(); i++) want += i ? " SO" : "SO";
        EXPECT_EQ(first_reads<P>(c.id, {}, c.slots), want) << c.name;
    }
    constexpr uint16_t CONTEXT = 0x5000;  // the test's own place: a DrawContext
    const uint16_t sprites = P::ds::scene_sprites, overlay = P::ds::overlay_sprite_pictures,
                   masks = P::ds::overlay_sprite_masks;
    EXPECT_EQ(first_reads<P>(Rid::bout_panel_scene, {}, {P::ds::bout_scene_picture}), "SO");
    EXPECT_EQ(first_reads<P>(Rid::show_scene_with_sprites, {uint16_t(1)},
                             {sprites, uint16_t(sprites + 4), uint16_t(sprites + 8), uint16_t(sprites + 12)}),
              "SO SO SO SO");
    for (uint16_t remap : {0, 1})
        EXPECT_EQ(first_reads<P>(Rid::show_draw_overlay_sprites, {uint16_t(2)},
                                 {uint16_t(overlay + 8), uint16_t(masks + 8)},
                                 {{P::ds::overlay_sprite_file, 1}, {P::ds::sprite_remap_flag, remap}}),
                  remap ? "SO " : "SO SO")
            << remap;
    EXPECT_EQ(first_reads<P>(Rid::show_reveal_screen, {}, {CONTEXT},
                             {{P::ds::current_offscreen_buffer, CONTEXT}, {P::ds::current_offscreen_buffer + 2, P::dgroup}}),
              "SO");
    EXPECT_EQ(first_reads<P>(Rid::show_phrase_text_screen, {},
                             {P::ds::show_frame_images, P::ds::show_result_text_state, P::ds::bout_default_text_state}),
              "SO SO SO");
    EXPECT_EQ(first_reads<P>(Rid::show_announcements, {}, {P::ds::sample_buffer, P::ds::bout_fight_sound_bank}, {}, 1),
              "SO SO");
    EXPECT_EQ(first_reads<P>(Rid::show_pre_fight_sequence, {},
                             {P::ds::bout_fight_sound_bank, P::ds::effect_buffer, P::ds::pre_fight_intro_bank,
                              P::ds::pre_fight_intro_sequences, P::ds::bout_default_text_state},
                             {}, 1),
              "SO SO SO SO SO");
    EXPECT_EQ(first_reads<P>(Rid::bout_run_fight, {}, {P::ds::song_buffer, P::ds::bout_fight_sound_bank}, {}, 1),
              "SO SO");
    EXPECT_EQ(first_reads<P>(Rid::bout_round_signal, {uint16_t(1), uint16_t(1)},
                             {uint16_t(P::ds::bout_panel_pictures + 12), uint16_t(P::ds::bout_panel_pictures + 16)},
                             {}, 1),
              "SO SO");
    // The round's caption: the word picture, the units (2) and the tens (1).
    EXPECT_EQ(first_reads<P>(Rid::show_draw_round_caption, {uint16_t(12)},
                             {uint16_t(P::ds::round_digit_pictures + 40), uint16_t(P::ds::round_digit_pictures + 8),
                              uint16_t(P::ds::round_digit_pictures + 4)}),
              "SO SO SO");
}

}  // namespace JABWELL_TEST_ID
