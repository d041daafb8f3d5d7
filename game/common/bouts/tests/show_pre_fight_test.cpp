// The introduction of a bout: the skip paths of the slideshow and of the
// presentation, in and out of a demonstration, and what each leaves loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ShowPreFight, Vga, Ega, Cga, Tandy);

// A word as the call log shows it.
std::string hex4(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", unsigned(v));
    return b;
}

template <class P>
struct Intro {
    using R = typename P::Rid;
    SharedCallLog log;
    std::vector<uint64_t> at;  // the clock at each call
    explicit Intro(GameMachine<P>& m) {
        auto stamp = [this] { at.push_back(cpu_cycles); };
        for (R id : {R::ui_random_below, R::surf_select_back_buffer, R::surf_select_screen, R::surf_free_back_buffer,
                     R::surf_free_view_buffer, R::surf_set_redraw_flags, R::surf_clear_redraw_flags,
                     R::surf_select_text_state, R::ui_draw_caption_box, R::ui_draw_picture, R::game_stop_music,
                     R::game_load_song, R::game_play_sound, R::game_load_and_play_effect, R::input_call_poll_hook,
                     R::mem_alloc, R::mem_free, R::sys_load_file_into, R::snd_load_bank_at, R::snd_load_instrument_file,
                     R::snd_load_sequence_file, R::snd_link_samples, R::snd_find_sequence, R::ctl_request_resync,
                     R::ctl_check_replay_end, R::fight_boxer_set_presentation_pose, R::fight_clear_boxer_flag,
                     R::m3d_view_setup, R::career_format_weight, R::cam_render_preset, R::cam_render_view,
                     R::bout_draw_view_border, R::bout_frame_view_a, R::show_clear_text_band,
                     R::show_print_number_lines, R::show_compose_text, R::show_text_centered_timed,
                     R::show_scene_with_sprites, R::show_draw_overlay_sprites, R::rtl_strcpy, R::rtl_strcat,
                     R::gfx_clear_clip_window, R::gfx_clear_screen, R::ui_wait_fire_or_timeout})
            watch(m, log, id, "", stamp);
        for (R id : {R::front_load_picture, R::front_free_picture_slot, R::front_release_picture_slot,
                     R::front_load_boxer_file, R::front_select_boxer_data, R::fight_set_phase,
                     R::game_wait_sound_or_fire, R::front_load_file_or_prompt})
            watch(m, log, id, "n", stamp);
        watch(m, log, R::show_reveal_screen, "", stamp);
        watch(m, log, R::show_overlay_until_fire, "nn", stamp);
    }
    // The calls of the given names, in order, with their arguments.
    std::vector<std::string> only(std::initializer_list<const char*> names) const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            for (const char* n : names)
                if (l.rfind(std::string(n) + "(", 0) == 0) out.push_back(l);
        return out;
    }
};

const std::vector<std::string> kSlideshowFreed{"front_free_picture_slot(20)", "front_free_picture_slot(21)",
                                              "front_free_picture_slot(23)", "front_free_picture_slot(22)",
                                              "front_free_picture_slot(19)"};

TYPED_TEST(ShowPreFight, APendingKeyInADemonstrationEndsItBeforeAnyPicture) {
    using P = TypeParam;
    using R = typename P::Rid;
    GameMachine<P> m;
    Intro<P> t(m);
    t.log.answers["input_call_poll_hook"] = {1};
    m.set_ds_word(P::ds::session_state, 1);
    ASSERT_TRUE(m.call(R::show_pre_fight_sequence).returned);
    EXPECT_EQ(m.ds_word(P::ds::session_state), 2);
    EXPECT_EQ(t.only({"front_load_picture", "front_free_picture_slot", "front_select_boxer_data",
                      "front_load_boxer_file", "fight_set_phase"}),
              (std::vector<std::string>{"front_select_boxer_data(0)", "front_load_boxer_file(0)"}));
}

TYPED_TEST(ShowPreFight, FireInTheSlideshowFreesItsPicturesAndOutsideADemonstrationTheBoutIsPresented) {
    using P = TypeParam;
    using R = typename P::Rid;
    GameMachine<P> m;
    Intro<P> t(m);
    t.log.answers["game_wait_sound_or_fire"] = {1};  // the first cue
    m.set_ds_word(P::ds::sound_setting, 6);                        // no sound
    ASSERT_TRUE(m.call(R::show_pre_fight_sequence).returned);
    EXPECT_EQ(m.ds_word(P::ds::session_state), 0);
    EXPECT_EQ(m.ds_word(P::ds::boxers_in_scene), 1);
    std::vector<std::string> expected{"front_select_boxer_data(0)", "front_load_picture(19)",
                                      "front_load_picture(22)",     "front_load_picture(23)",
                                      "front_load_picture(21)",     "front_load_picture(20)"};
    expected.insert(expected.end(), kSlideshowFreed.begin(), kSlideshowFreed.end());
    for (const char* s : {"front_load_boxer_file(0)", "front_load_boxer_file(1)", "front_load_picture(4)",
                          "front_load_picture(16)", "front_load_picture(13)", "front_free_picture_slot(13)",
                          "fight_set_phase(7)"})
        expected.push_back(s);
    EXPECT_EQ(t.only({"front_load_picture", "front_free_picture_slot", "front_release_picture_slot",
                      "front_select_boxer_data", "front_load_boxer_file", "fight_set_phase"}),
              expected);
    EXPECT_EQ(t.log.count("game_wait_sound_or_fire(1)"), 1u);
    // Both names were presented, each boxer posed in turn.
    EXPECT_EQ(t.log.count("show_compose_text()"), 2u);
    EXPECT_EQ(t.log.count("show_overlay_until_fire(65535,500)"), 2u);
    EXPECT_EQ(t.log.lines.back(), "show_reveal_screen()");
}

TYPED_TEST(ShowPreFight, FireInThePresentationOfADemonstrationReleasesItsBlocksAndLoadsTheFightSamples) {
    using P = TypeParam;
    using R = typename P::Rid;
    struct Case {
        uint16_t sound;
        size_t freed;   // mem_free calls
        uint32_t left;  // the effect block's pointer afterwards: cleared only where it was freed
    };
    constexpr uint32_t EFFECT = 0x12340000;
    for (const Case& c : {Case{1, 3, 0}, Case{3, 2, EFFECT}, Case{6, 0, EFFECT}}) {
        GameMachine<P> m;
        Intro<P> t(m);
        // The effect block's pointer as the presentation leaves it (picture 13 is freed last).
        watch(m, t.log, R::front_free_picture_slot, "n", [&m] { m.set_ds_dword(P::ds::effect_buffer, EFFECT); });
        t.log.answers["show_reveal_screen"] = {0, 1};  // fire in the billing's dissolve
        m.set_ds_word(P::ds::session_state, 1);  // a completed slideshow does not end the demonstration
        m.set_ds_word(P::ds::sound_setting, c.sound);
        ASSERT_TRUE(m.call(R::show_pre_fight_sequence).returned);
        EXPECT_EQ(m.ds_word(P::ds::session_state), 2) << c.sound;
        EXPECT_EQ(t.log.count("mem_free()"), c.freed) << c.sound;
        EXPECT_EQ(m.ds_dword(P::ds::effect_buffer), c.left) << c.sound;
        std::vector<std::string> tail{"front_free_picture_slot(13)", "front_release_picture_slot(16)",
                                      "front_release_picture_slot(4)", "front_select_boxer_data(1)"};
        std::vector<std::string> expected{"front_select_boxer_data(0)"};  // the completed slideshow's pictures go too
        expected.insert(expected.end(), kSlideshowFreed.begin(), kSlideshowFreed.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(t.only({"front_free_picture_slot", "front_release_picture_slot", "front_select_boxer_data",
                          "fight_set_phase"}),
                  expected)
            << c.sound;
        EXPECT_EQ(t.log.count("front_load_file_or_prompt(" + std::to_string(P::ds::sample_file_name) + ")"),
                  c.sound == 6 ? 0u : 1u)
            << c.sound;
    }
}

// The sound word is compared in memory at each of its tests, with calls
// between them: after the fight's bank, its test, the driver's choice, the
// samples' test, the count's choice and the effects' driver (as far as the
// setting goes); on a demonstration's end its test and the samples' before
// the frees.
TYPED_TEST(ShowPreFight, TheSoundWordIsReadAtEachOfItsTests) {
    using P = TypeParam;
    using R = typename P::Rid;
    struct Case {
        uint16_t sound;
        ptrdiff_t loading, freeing;
    };
    for (const Case& c : {Case{1, 5, 2}, Case{3, 3, 2}, Case{6, 1, 1}}) {
        GameMachine<P> m;
        Intro<P> t(m);
        t.log.answers["show_reveal_screen"] = {0, 1};  // fire in the billing's dissolve
        m.set_ds_word(P::ds::session_state, 1);
        m.set_ds_word(P::ds::sound_setting, c.sound);
        ReadLog log;
        size_t bank = 0, presented = 0, freed = 0;
        m.fake(R::snd_load_bank_at).action = [&] { bank = log.all().size(); };
        m.fake(R::cam_render_preset).action = [&] { presented = log.all().size(); };
        m.fake(R::surf_free_back_buffer).action = [&] { freed = log.all().size(); };
        ASSERT_TRUE(m.call(R::show_pre_fight_sequence).returned);
        const ReadSeen word{cpu_linear(P::dgroup, P::ds::sound_setting), 2};
        const auto& all = log.all();
        EXPECT_EQ(std::count(all.begin() + ptrdiff_t(bank), all.begin() + ptrdiff_t(presented), word), c.loading)
            << c.sound;
        EXPECT_EQ(std::count(all.begin() + ptrdiff_t(freed), all.end(), word), c.freeing) << c.sound;
    }
}

// Each weigh-in line: the weight is written before the line is joined, so
// the line's copy and its three appends follow the weight's call.
TYPED_TEST(ShowPreFight, TheWeightIsWrittenBeforeTheWeighInLineIsJoined) {
    using P = TypeParam;
    using R = typename P::Rid;
    GameMachine<P> m;
    Intro<P> t(m);
    t.log.answers["game_wait_sound_or_fire"] = {1};  // straight to the presentation
    m.set_ds_word(P::ds::sound_setting, 6);
    ASSERT_TRUE(m.call(R::show_pre_fight_sequence).returned);
    std::vector<std::string> seen = t.only({"career_format_weight", "rtl_strcpy", "rtl_strcat",
                                            "show_text_centered_timed"});
    const std::vector<std::string> one{"career_format_weight()", "rtl_strcpy()", "rtl_strcat()", "rtl_strcat()",
                                       "rtl_strcat()", "show_text_centered_timed()"};
    std::vector<std::string> both{"show_text_centered_timed()"};  // the opening line
    for (int boxer = 0; boxer < 2; boxer++) both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(seen, both);
}

TYPED_TEST(ShowPreFight, TheSoundSettingChoosesTheFilesAndTheSampleBlock) {
    using P = TypeParam;
    using R = typename P::Rid;
    struct Case {
        uint16_t sound;
        std::vector<std::string> copies;  // the fight's sample name, then the presentation's
        std::vector<std::string> allocs;
        size_t song_loads;                // the song file linked into the fight's bank
    };
    const std::string block = "mem_alloc(" + hex4(P::ds::pre_fight_effect_block_name);
    const Case cases[] = {
        {0, {"3000", "3005"}, {block + ",1145)"}, 1},
        {1, {"3005", "3001"}, {block + ",1936)"}, 1},
        {2, {"3005", "3005"}, {block + ",1145)"}, 1},
        {3, {"3005"}, {}, 0},
        {6, {}, {}, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Intro<P> t(m);
        t.log.answers["input_call_poll_hook"] = {1};  // past the slideshow
        // The count is the frame's inner word, written first and passed from there.
        std::vector<std::string> frame_words;
        watch(m, t.log, R::mem_alloc, "wn", [&m, &frame_words, &block] {
            frame_words.push_back(block + "," + std::to_string(m.word(cpu_regs.SS, uint16_t(cpu_regs.BP - 4))) + ")");
        });
        Fake& copy = m.fake(R::rtl_strcpy);
        std::vector<std::string> copies;
        copy.action = [&copy, &copies] {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%04X", copy.calls.back().args[1]);
            uint16_t from = copy.calls.back().args[1];
            if (from >= 0x3000 && from <= 0x3005) copies.push_back(buf);  // a sound file prefix
        };
        for (uint16_t i = 0; i < 6; i++) m.set_ds_word(uint16_t(P::ds::driver_table + 2 * i), uint16_t(0x3000 + i));
        m.set_ds_word(P::ds::sound_setting, c.sound);
        ASSERT_TRUE(m.call(R::show_pre_fight_sequence).returned);
        EXPECT_EQ(copies, c.copies) << c.sound;
        EXPECT_EQ(t.only({"mem_alloc"}), c.allocs) << c.sound;
        EXPECT_EQ(frame_words, c.allocs) << c.sound << ": BP-4 at the allocation";
        EXPECT_EQ(t.log.count("sys_load_file_into()"), c.song_loads + c.allocs.size()) << c.sound;
    }
}

// The slideshow's loops count in the frame's two words, the passes (and the
// last animation's index) at BP-2, the picture at BP-4, tested signed.
TYPED_TEST(ShowPreFight, TheSlideshowsLoopCountersAreTheFramesTwoWords) {
    using P = TypeParam;
    using R = typename P::Rid;
    GameMachine<P> m;
    Intro<P> t(m);
    std::vector<std::pair<int16_t, int16_t>> seen;
    watch(m, t.log, R::ui_draw_picture, "", [&m, &seen] {
        seen.emplace_back(int16_t(m.word(cpu_regs.SS, uint16_t(cpu_regs.BP - 2))),
                          int16_t(m.word(cpu_regs.SS, uint16_t(cpu_regs.BP - 4))));
    });
    for (uint16_t i = 0; i < 16; i++) m.set_ds_word(uint16_t(P::ds::intro_frame_order + 2 * i), uint16_t(15 - i));
    m.set_ds_word(P::ds::sound_setting, 6);
    ASSERT_TRUE(m.call(R::show_pre_fight_sequence).returned);

    std::vector<std::pair<int16_t, int16_t>> want;
    auto stills = [&want](int16_t outer, int16_t inner) { want.insert(want.end(), 3, {outer, inner}); };
    for (int16_t pass = 0; pass < 2; pass++)
        for (int16_t k = 3; k <= 11; k++) want.emplace_back(pass, k);
    stills(2, 12);
    for (int16_t k = 3; k <= 10; k++) want.emplace_back(2, k);
    stills(2, 11);
    for (int16_t pass = 0; pass < 5; pass++)
        for (int16_t k = 2; k <= 4; k++) want.emplace_back(pass, k);
    stills(5, 5);
    for (int16_t i = 0; i < 16; i++) want.emplace_back(i, int16_t(15 - i));
    want.emplace_back(16, 0);  // the closing picture
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(std::vector(seen.begin() + 3, seen.begin() + std::min(seen.size(), want.size() + 3)), want);
}

TYPED_TEST(ShowPreFight, OnlyFrameThreeOfTheLastAnimationPlaysItsSoundAndOnlyWithSoundOn) {
    using P = TypeParam;
    using R = typename P::Rid;
    for (uint16_t sound : {0, 2}) {
        GameMachine<P> m;
        Intro<P> t(m);
        watch(m, t.log, R::game_play_sound, "nn");
        m.set_ds_word(P::ds::sound_setting, sound);
        m.set_ds_word(P::ds::intro_frame_order + 2 * 4, 3);
        m.set_ds_word(P::ds::intro_frame_order + 2 * 9, 3);
        ASSERT_TRUE(m.call(R::show_pre_fight_sequence).returned);
        EXPECT_EQ(t.log.count("game_play_sound(0,1)"), sound == 0 ? 0u : 2u);
        EXPECT_EQ(t.log.count("game_play_sound(7,1)"), 1u);  // the closing picture's
    }
}


// The frame that plays its sound runs the two tests, the pushes of (0, 1),
// the CALL and the ADD SP after it on top of a plain frame's stretch from the
// wait before it to its picture.
TYPED_TEST(ShowPreFight, TheFramesSoundIsChargedWithItsTestsAndPushes) {
    using P = TypeParam;
    using R = typename P::Rid;
    GameMachine<P> m;
    Intro<P> t(m);
    m.set_ds_word(P::ds::sound_setting, 2);
    m.set_ds_word(P::ds::intro_frame_order + 2 * 4, 3);  // the fifth frame sounds
    ASSERT_TRUE(m.call(R::show_pre_fight_sequence).returned);
    ASSERT_EQ(t.at.size(), t.log.lines.size());
    size_t j = 0;
    while (j < t.log.lines.size() && t.log.lines[j] != "game_play_sound()") j++;
    ASSERT_GE(j, 3u);
    ASSERT_LT(j + 1, t.log.lines.size());
    ASSERT_EQ(t.log.lines[j - 3], "ui_wait_fire_or_timeout()");
    ASSERT_EQ(t.log.lines[j - 2], "ui_draw_picture()");
    ASSERT_EQ(t.log.lines[j - 1], "ui_wait_fire_or_timeout()");
    ASSERT_EQ(t.log.lines[j + 1], "ui_draw_picture()");
    const uint64_t plain = t.at[j - 2] - t.at[j - 3], sounding = t.at[j + 1] - t.at[j - 1];
    EXPECT_GE(sounding, plain + 8);
}

// The slideshow's loops are its picture runs (twice images 3 to 11, images 3
// to 10, five times images 2 to 4, the sixteen frames of the order), each
// pass a poll: 20 + 8 + 20 + 16. The cues and their pictures between them,
// and the presentation's sprites, are calls in a row: no poll. Each loop's
// test stands at its foot and polls where its JL jumps back into the body,
// so the call after a poll is a picture's draw or the frame's sound, never
// what follows a finished loop.
TYPED_TEST(ShowPreFight, PollsOnlyInTheSlideshowsPictureLoops) {
    using P = TypeParam;
    using R = typename P::Rid;
    GameMachine<P> m;
    Intro<P> t(m);
    size_t polls = 0;  // the routine's own, at its entry's offset
    std::vector<size_t> at;
    {
        PollTrail trail(m.traces, [&t] { return long(t.log.lines.size()); });
        ASSERT_TRUE(m.call(R::show_pre_fight_sequence).returned);
        for (const auto& poll : trail.polls)
            if (poll.target == P::addr[size_t(R::show_pre_fight_sequence)].off) polls++, at.push_back(size_t(poll.seen));
    }
    ASSERT_EQ(t.log.count("show_overlay_until_fire(8,10)"), 1u) << "the presentation ran to its end";
    EXPECT_EQ(polls, 20u + 8u + 20u + 16u);
    std::vector<std::string> after;  // the call after each poll, where it is not a pass's own
    for (size_t n : at) {
        const std::string next = n < t.log.lines.size() ? t.log.lines[n] : "<end>";
        if (next != "ui_draw_picture()" && next != "game_play_sound()") after.push_back(next);
    }
    EXPECT_EQ(after, std::vector<std::string>{});
}

// The show routines are of the sequence's own segment, called by PUSH CS
// and a near CALL: on the slideshow's whole way, the stretch before each
// charges the PUSH CS with the pushes, the CALL and the ADD SP before.
TYPED_TEST(ShowPreFight, ItsCallsIntoItsOwnSegmentChargePushCs) {
    using P = TypeParam;
    GameMachine<P> m;
    Intro<P> t(m);
    m.set_ds_word(P::ds::sound_setting, 2);
    m.set_ds_word(P::ds::intro_frame_order + 2 * 4, 3);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::show_pre_fight_sequence).returned);
    ASSERT_EQ(t.at.size(), t.log.lines.size());
    std::vector<uint64_t> own;
    for (size_t i = 0; i < t.at.size(); i++)
        for (const char* name : {"show_overlay_until_fire(", "show_text_centered_timed(", "show_compose_text(",
                                 "show_scene_with_sprites(", "show_draw_overlay_sprites(", "show_print_number_lines(",
                                 "show_reveal_screen(", "show_clear_text_band("})
            if (t.log.lines[i].rfind(name, 0) == 0) own.push_back(t.at[i] - (i == 0 ? start : t.at[i - 1]));
    uint64_t sum = 0;
    for (uint64_t r : own) sum += r;
    EXPECT_EQ(own.size(), 44u);
    EXPECT_EQ(sum, 368u);  // 44 of them PUSH CS
}

// Every stretch between two calls runs instructions (the pushes of the next
// call's arguments and the CALL at the least, the result's test after a
// wait), and so does the stretch from the last call to the return: the clock
// moves over each, on the slideshow's whole way and on a skipped one.
TYPED_TEST(ShowPreFight, EveryStretchBetweenTheCallsIsCharged) {
    using P = TypeParam;
    using R = typename P::Rid;
    for (bool skip : {false, true}) {
        GameMachine<P> m;
        Intro<P> t(m);
        if (skip) t.log.answers["game_wait_sound_or_fire"] = {0, 0, 0, 1};
        m.set_ds_word(P::ds::sound_setting, 2);
        m.set_ds_word(P::ds::intro_frame_order + 2 * 4, 3);
        const uint64_t start = cpu_cycles;
        CallStretches stretches(t.log);
        ASSERT_TRUE(m.call(R::show_pre_fight_sequence).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << (skip ? "skipped" : "whole");
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << (skip ? "skipped" : "whole");
        ASSERT_EQ(t.at.size(), t.log.lines.size());
        std::vector<uint64_t> at = t.at;
        at.insert(at.begin(), start);
        at.push_back(cpu_cycles);
        for (size_t i = 1; i < at.size(); i++)
            EXPECT_GT(at[i], at[i - 1]) << "the stretch before "
                                        << (i <= t.log.lines.size() ? t.log.lines[i - 1] : std::string("the return"))
                                        << " (call " << i << (i >= 2 ? ", after " + t.log.lines[i - 2] : std::string())
                                        << ")" << (skip ? ", skipped" : "");
    }
}

}  // namespace
