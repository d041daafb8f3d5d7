// The start-up's memory question: the shortfall it shows is in bytes. While
// the program works without a back buffer the need is 2ACFh paragraphs,
// counted in bytes in the CGA and Tandy programs and taken as 2ACFh itself
// in the MCGA/VGA and EGA programs, where the shortfall comes out negative.
// Its two shifts by four poll at their loops' jumps back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t ARGV = 0x0600;  // the test's own place: argv, one null pointer

JABWELL_PROGRAMS(GameMainReadings, Vga, Ega, Cga, Tandy);

// Every callee of game_main a recording fake; the run ends at the question
// or, without one, at the scene's load after it. The driver is the table's
// third (setting 2).
template <class P>
CallResult run_to_the_question(GameMachine<P>& m, CallLog& log, std::function<void()> at_text_state = {},
                               uint16_t argc = 1) {
    using Rid = typename P::Rid;
    log.answers["rtl_toupper"] = {'D', 'S', 'F', 'D'};
    for (Rid id : {Rid::timer_install_100hz, Rid::mem_init_default, Rid::gfx_init_video,
                   Rid::gfx_video_module_init, Rid::mod_numlock_off, Rid::input_install_keyboard,
                   Rid::input_set_poll_hook, Rid::input_set_key_queue_size, Rid::mod_copy_block16,
                   Rid::calibrate_timing, Rid::input_add_hotkey, Rid::sys_install_critical_handler,
                   Rid::rtl_strcpy, Rid::rtl_strcat, Rid::surf_select_screen, Rid::front_clip_full_screen,
                   Rid::sys_file_paragraphs_opt, Rid::front_load_file_or_prompt, Rid::front_load_picture,
                   Rid::mouse_init, Rid::ui_open_screen, Rid::res_load_packed,
                   Rid::ui_show_picture_with_palette, Rid::mem_alloc, Rid::snd_set_files_required,
                   Rid::game_init_sound, Rid::snd_effects_disable, Rid::snd_music_disable,
                   Rid::sys_install_divide_handler, Rid::draw3d_init, Rid::mem_free_paragraphs,
                   Rid::rtl_toupper})
        watch(m, log, id, "");
    watch(m, log, Rid::surf_select_text_state, "", at_text_state);
    watch(m, log, Rid::rtl_ltoa, "d");
    watch(m, log, Rid::career_question_dialog, "", [] { cpu_exit_program(0); });
    watch(m, log, Rid::scene_init, "", [] { cpu_exit_program(0); });
    if (argc == 1) m.set_ds_word(ARGV, 0);
    return m.call(Rid::game_main, {argc, ARGV});
}

TYPED_TEST(GameMainReadings, MemoryQuestionShowsTheShortfallInBytes) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t remap, alt_buffer, table_need, free;
        int32_t shown;  // 0: no question
    };
    constexpr int32_t need = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy> ? 0x2ACF0 : 0x2ACF;
    const Case cases[] = {
        {"no back buffer: the fixed need", 0, 1, 0, 0x2000, need - 0x20000},
        {"just short of 2A85h", 0, 1, 0, 0x2A84, need - 0x2A840},
        {"2A85h is enough", 0, 1, 0, 0x2A85, 0},
        {"the table's need, in bytes", 1, 0, 0x3000, 0x2000, 0x10000},
        {"the constant replaces the table's need", 1, 1, 0x3000, 0x2000, need - 0x20000},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallLog log;
        m.set_ds_word(P::ds::sprite_remap_flag, c.remap);
        m.set_ds_word(P::ds::alt_buffer_mode, c.alt_buffer);
        m.set_ds_word(uint16_t(P::ds::memory_table + 2 * 2), c.table_need);
        log.answers["mem_free_paragraphs"] = {c.free};
        CallResult r = run_to_the_question(m, log);
        ASSERT_TRUE(r.exited) << c.why;
        EXPECT_EQ(log.count("career_question_dialog()"), c.shown ? 1u : 0u) << c.why;
        EXPECT_EQ(log.count("rtl_ltoa(" + std::to_string(c.shown) + ")"), c.shown ? 1u : 0u) << c.why;
    }
}

// The need and the free paragraphs are each shifted left by one bit four
// times in a loop whose LOOP jumps back three times: a short start-up polls
// six times more than one with memory enough, whichever need it shows.
TYPED_TEST(GameMainReadings, EachShiftByFourPollsAtItsThreeJumpsBack) {
    using P = TypeParam;
    auto polls = [](uint16_t remap, uint16_t alt_buffer, uint16_t free) {
        GameMachine<P> m;
        CallLog log;
        m.set_ds_word(P::ds::sprite_remap_flag, remap);
        m.set_ds_word(P::ds::alt_buffer_mode, alt_buffer);
        m.set_ds_word(uint16_t(P::ds::memory_table + 2 * 2), 0x3000);
        log.answers["mem_free_paragraphs"] = {free};
        cpu_countdown = 100000;
        EXPECT_TRUE(run_to_the_question(m, log).exited);
        EXPECT_EQ(log.count("career_question_dialog()"), free < 0x3000 ? 1u : 0u);
        return 100000 - cpu_countdown;
    };
    const int enough = polls(1, 0, 0x3000);
    EXPECT_EQ(polls(1, 0, 0x2000) - enough, 6) << "the table's need";
    EXPECT_EQ(polls(0, 1, 0x2000) - enough, 6) << "the fixed need";
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The start-up's first stretch: the frame of 62h bytes (PUSH BP, MOV BP,SP,
// SUB SP), the first local word cleared, and the timer's CALL.
TYPED_TEST(GameMainReadings, TheFrameAndTheFirstLocalsClearingComeBeforeTheTimer) {
    using P = TypeParam;
    GameMachine<P> m;
    uint64_t at = 0;
    m.fake(P::Rid::timer_install_100hz).action = [&at] {
        at = cpu_cycles;
        cpu_exit_program(0);
    };
    const uint64_t start = cpu_cycles;
    EXPECT_TRUE(m.call(P::Rid::game_main, {uint16_t(1), ARGV}).exited);
    EXPECT_EQ(at - start, 5u);
}

// The default text state is selected with its far pointer pushed from
// memory, the segment word first.
TYPED_TEST(GameMainReadings, TheDefaultTextStateIsPushedSegmentFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    ReadLog reads;
    std::vector<ReadSeen> before;
    const uint32_t off = cpu_linear(P::dgroup, P::ds::bout_default_text_state);
    run_to_the_question(m, log, [&] {
        if (before.empty()) before = reads.all();
    });
    std::string letters;
    for (const ReadSeen& r : before)
        if (r.linear == off || r.linear == off + 2) letters += r.linear == off ? 'o' : 's';
    EXPECT_EQ(letters, "so");
}

// The command words: each test of the count compares it in the frame, each
// word is read through the vector loaded from the frame; the driver loop
// loads the setting again for the table's entry and steps it in place.
// Four words, none an option, the third driver the one named. Letters: n
// the count, v the vector, A B C words 1 to 3, s the setting.
TYPED_TEST(GameMainReadings, TheCommandWordsAreReadThroughTheFrameAtEachTest) {
    using P = TypeParam;
    constexpr uint16_t TEXTS = 0x0700;  // the test's own place
    GameMachine<P> m;
    for (uint16_t i = 0; i < 4; i++) {
        m.poke_text(P::dgroup, uint16_t(TEXTS + 8 * i), i == 2 ? "DRV" : "Q");
        m.set_ds_word(uint16_t(ARGV + 2 * i), uint16_t(TEXTS + 8 * i));
    }
    CallLog log;
    ReadLog reads;
    run_to_the_question(m, log, {}, 4);
    const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
    const std::pair<uint32_t, char> names[] = {{top - 4, 'n'}, {top - 2, 'v'},
                                               {cpu_linear(P::dgroup, ARGV + 2), 'A'}, {cpu_linear(P::dgroup, ARGV + 4), 'B'},
                                               {cpu_linear(P::dgroup, ARGV + 6), 'C'},
                                               {cpu_linear(P::dgroup, P::ds::sound_setting), 's'}};
    std::string letters;
    for (const ReadSeen& r : reads.all())
        for (const auto& [at, k] : names)
            if (r.linear == at) letters += k;
    EXPECT_EQ(letters.substr(0, 23), "nvA" "nvB" "nvCvC" "s" "sss" "sss" "ss" "nvC");
}

}  // namespace JABWELL_TEST_ID
