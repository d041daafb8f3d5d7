// The far pointers the bout screens hand on from the data segment: each
// is pushed from memory (PUSH [p+2], PUSH [p]), so its segment word is read
// before its offset word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/pushed_first_reads.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(BoutPushedPointers, Vga, Ega, Cga, Tandy);

// The menu's choice: the replay panel (3), whose call the menu makes
// before it draws its picture again.
inline void replay_chosen() {
    pushed_reads::far_stand_in();
    cpu_regs.AX = 3;
}

// The routine run with every other routine a stand-in (the toolkit's choice
// the replay panel); for each slot, the order of the first reads of its two
// words.
template <class P>
std::string first_reads(typename P::Rid id, std::initializer_list<FixtureArg> args, std::vector<uint16_t> slots,
                        std::initializer_list<std::pair<uint16_t, uint16_t>> words = {}, uint16_t ax = 0) {
    return pushed_reads::first_reads<P>(id, args, slots, words, ax, replay_chosen);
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
