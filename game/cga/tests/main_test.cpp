// game_main of the CGA program on its own data: the display switch, the
// driver's name and the sound switches of the command line, the sound
// setting from the name's first letter, the command keys and the memory
// check's gates, with every callee faked.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/cga/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Cga>;
using Rid = Cga::Rid;
using ds = Cga::ds;

constexpr uint16_t ARGV = 0x3100;         // the test's argv array
// The words are packed from here and must end below DRIVER_NAMES, which leaves them 256 bytes with
// their terminators.
constexpr uint16_t ARG_TEXTS = 0x3200;    // and its words
constexpr uint16_t DRIVER_NAMES = 0x3300; // the five names the driver table points at
// Expected in driver_param after each run of the command-word test except the one with "z", which
// leaves 0.
constexpr uint16_t ENABLED = 0x473A;      // driver_load_option's enabling value

// A stacked argument word of the fake's call: i = 0 is the first.
uint16_t arg(int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); }
// Takes a near offset in the data group and reads up to the zero byte, so it suits only arguments
// that point into that segment.
std::string text_at(uint16_t off) {
    std::string s;
    while (char c = char(cpu_read_byte(Cga::dgroup, off++))) s += c;
    return s;
}

struct MainRun {
    CallResult result;
    std::vector<std::pair<uint16_t, Far>> keys;  // every command key bound, in order
    int hercules = 0, effects_off = 0, music_off = 0, question = 0;
};

// Lays out the option words, the driver table and argv in the data group, fakes the callees and
// calls game_main. Data a test wants different, such as the memory gates, must be set on m before
// this call, because game_main runs to its end in here.
MainRun run_main(M& m, const std::vector<std::string>& words) {
    m.poke_text(Cga::dgroup, ds::opt_debug_word, "h");
    m.poke_text(Cga::dgroup, ds::opt_no_sound_word, "q");
    m.poke_text(Cga::dgroup, ds::no_sound_driver_name, "none");
    m.poke_text(Cga::dgroup, ds::opt_alt_driver_word, "a");
    m.poke_text(Cga::dgroup, ds::alt_driver_name, "las7");
    m.poke_text(Cga::dgroup, ds::opt_param_zero_word, "z");
    // The default goes in only when the name's first two bytes are zero; a name already in the
    // data stays.
    if (m.ds_word(ds::driver_name) == 0) m.poke_text(Cga::dgroup, ds::driver_name, "dsp7.drv");
    // A name's place here is the sound setting it yields: "Spk" 0, "fma" 1, "Dsp" 2, "tns" 3,
    // "fmx" 4. The mixed case makes the match depend on folding both letters, as "spk7.drv" must
    // still find "Spk".
    const char* names[5] = {"Spk", "fma", "Dsp", "tns", "fmx"};
    for (int i = 0; i < 5; ++i) {
        m.poke_text(Cga::dgroup, uint16_t(DRIVER_NAMES + 8 * i), names[i]);
        m.set_ds_word(uint16_t(ds::driver_table + 2 * i), uint16_t(DRIVER_NAMES + 8 * i));
    }
    uint16_t at = ARG_TEXTS;
    for (size_t i = 0; i < words.size(); ++i) {
        m.poke_text(Cga::dgroup, at, words[i].c_str());
        m.set_ds_word(uint16_t(ARGV + 2 * i), at);
        // One more than the length steps over the terminator: "ZQKCGA.EXE" has 10 letters, so the
        // second word starts at 320Bh.
        at = uint16_t(at + words[i].size() + 1);
    }

    // Static, so that the fakes' lambdas can reach it without a capture. It is set anew on each
    // call and points at a local, so it is good only until run_main returns.
    static MainRun* run;
    MainRun r;
    run = &r;
    for (Rid id : {Rid::timer_install_100hz, Rid::mem_init_default, Rid::gfx_init_video, Rid::gfx_video_module_init,
                   Rid::mod_numlock_off, Rid::input_install_keyboard, Rid::input_set_poll_hook,
                   Rid::input_set_key_queue_size, Rid::mod_copy_block16, Rid::calibrate_timing,
                   Rid::sys_install_critical_handler, Rid::surf_select_screen, Rid::front_clip_full_screen,
                   Rid::front_load_file_or_prompt, Rid::front_load_picture, Rid::mouse_init, Rid::ui_open_screen,
                   Rid::surf_select_text_state, Rid::ui_show_picture_with_palette, Rid::snd_set_files_required,
                   Rid::game_init_sound, Rid::sys_install_divide_handler, Rid::draw3d_init, Rid::rtl_ltoa,
                   Rid::rtl_strcat, Rid::sys_exit, Rid::scene_init, Rid::title_sequence})
        m.fake(id);
    // Answers only equal or not equal, never which text sorts first. Case counts, which is why "Q"
    // and "H" select nothing in the cases below.
    m.fake(Rid::rtl_strcmp).action = [] { cpu_regs.AX = text_at(arg(0)) == text_at(arg(1)) ? 0 : 1; };
    m.fake(Rid::rtl_strcpy).action = [] {
        const std::string s = text_at(arg(1));
        // The bound is inclusive so that the terminator is copied too; without it a shorter name
        // would keep the tail of the old one.
        for (size_t i = 0; i <= s.size(); ++i) cpu_write_byte(Cga::dgroup, uint16_t(arg(0) + i), uint8_t(s.c_str()[i]));
    };
    m.fake(Rid::rtl_toupper).action = [] { cpu_regs.AX = uint16_t(std::toupper(int16_t(arg(0)))); };
    m.fake(Rid::sys_hercules_graphics_mode).action = [] { ++run->hercules; };
    // The far routine is stacked offset first, then segment, after the key's word.
    m.fake(Rid::input_add_hotkey).action = [] { run->keys.push_back({arg(0), Far{arg(1), arg(2)}}); };
    m.fake(Rid::sys_file_paragraphs_opt).action = [] { cpu_regs.AX = 0; };
    m.fake(Rid::res_load_packed).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
    m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x7000; };
    m.fake(Rid::snd_effects_disable).action = [] { ++run->effects_off; };
    m.fake(Rid::snd_music_disable).action = [] { ++run->music_off; };
    // 10000 lies between the needs of 9000 and 20000 used below, and under the fixed limit of
    // 10885.
    m.fake(Rid::mem_free_paragraphs).action = [] { cpu_regs.AX = 10000; };
    m.fake(Rid::career_question_dialog).action = [] {
        ++run->question;
        cpu_regs.AX = 1;
    };
    m.fake(Rid::front_main_menu).action = [] {  // the end of the test's run
        // AH = 4Ch is DOS's terminate call, here with exit code 0. It ends game_main at the menu,
        // so whatever a test checks must have happened before that.
        cpu_regs.AX = 0x4C00;
        Routine::intr(0x21, Ip{0});
    };
    r.result = m.call(Rid::game_main, {int(words.size()), ARGV});
    return r;
}

TEST(CgaMain, CommandWordsChooseTheDisplayTheDriverAndTheSound) {
    struct Case {
        std::vector<std::string> words;
        bool hercules;
        std::string driver;
        uint16_t setting, param;
    };
    // After the program's name come the display, the driver and the sound word. "q" and "a"
    // replace the given driver, so "fma7.drv" ends as "none" with setting 6 or "las7" with 5,
    // numbers beyond the five table entries. "n" and "d" match no option word.
    const Case cases[] = {
        {{"ZQKCGA.EXE", "n", "fma7.drv", "d"}, false, "fma7.drv", 1, ENABLED},
        {{"ZQKCGA.EXE", "h", "tns7.drv", "d"}, true, "tns7.drv", 3, ENABLED},
        {{"ZQKCGA.EXE", "n", "fma7.drv", "q"}, false, "none", 6, ENABLED},
        {{"ZQKCGA.EXE", "n", "fma7.drv", "a"}, false, "las7", 5, ENABLED},
        {{"ZQKCGA.EXE", "n", "spk7.drv", "z"}, false, "spk7.drv", 0, 0},
        {{"ZQKCGA.EXE", "n", "Dsp7.drv", "Q"}, false, "Dsp7.drv", 2, ENABLED},
        {{"ZQKCGA.EXE"}, false, "dsp7.drv", 2, ENABLED},
        {{"ZQKCGA.EXE", "H"}, false, "dsp7.drv", 2, ENABLED},
    };
    for (const Case& c : cases) {
        const std::string what = c.words.size() > 1 ? c.words[1] + " " + (c.words.size() > 2 ? c.words[2] : "") : "-";
        // A fresh machine for each row, since a run rewrites the driver's name and the switches in
        // its data.
        M m;
        MainRun r = run_main(m, c.words);
        ASSERT_TRUE(r.result.exited) << what;
        EXPECT_EQ(r.hercules, int(c.hercules)) << what;
        EXPECT_EQ(m.ds_word(ds::debug_switch), uint16_t(c.hercules)) << what;
        EXPECT_EQ(m.ds_text(ds::driver_name), c.driver) << what;
        EXPECT_EQ(m.ds_word(ds::sound_setting), c.setting) << what;
        EXPECT_EQ(m.ds_word(ds::driver_param), c.param) << what;
        // The sum is 2 only for setting 6; every other row must call neither routine.
        EXPECT_EQ(r.effects_off + r.music_off, c.setting == 6 ? 2 : 0) << what << ": both gates close with sound off";
    }
}

TEST(CgaMain, CommandKeysAreBoundInOrderAndMutedWithoutSound) {
    using K = std::pair<uint16_t, Far>;
    const auto to = [](Rid id) { return M::far_to(id); };
    // These four are bound with or without sound. The muted run binds 3200h and 0013h a second
    // time, to the empty routine, after these and before the quit keys; comparing whole vectors
    // checks that order and the count.
    const std::vector<K> bound = {
        {0x0010, to(Rid::front_pause_box)},    {0x0012, to(Rid::mod_text_prompt_screen)},
        {0x3200, to(Rid::career_sound_toggle_box_alt)}, {0x0013, to(Rid::career_sound_toggle_box)},
    };
    const std::vector<K> quit = {{0x0018, to(Rid::front_quit_dialog)}, {0x0011, to(Rid::front_quit_dialog)}};
    const std::vector<K> muted = {{0x3200, to(Rid::game_empty_routine)}, {0x0013, to(Rid::game_empty_routine)}};
    {
        M m;
        MainRun r = run_main(m, {"ZQKCGA.EXE", "n", "spk7.drv", "d"});
        std::vector<K> want = bound;
        want.insert(want.end(), quit.begin(), quit.end());
        EXPECT_EQ(r.keys, want);
    }
    {
        M m;
        MainRun r = run_main(m, {"ZQKCGA.EXE", "n", "spk7.drv", "q"});
        std::vector<K> want = bound;
        want.insert(want.end(), muted.begin(), muted.end());
        want.insert(want.end(), quit.begin(), quit.end());
        EXPECT_EQ(r.keys, want);
    }
}

// The question comes only through its two gates: the table's need above the
// free paragraphs (DS:6810) or fewer than 10885 free (DS:680C).
TEST(CgaMain, TheMemoryQuestionHasTwoGates) {
    struct Case {
        uint16_t table_gate, fixed_gate, need;
        int asked;
    };
    // With 10000 free, a need of 20000 asks only if the table gate is open, and 9000 does not ask
    // even then. The last row has no need in the table, so only the fixed gate can bring the
    // question.
    const Case cases[] = {
        {0, 0, 20000, 0},
        {1, 0, 20000, 1},
        {1, 0, 9000, 0},
        {0, 1, 0, 1},  // 10000 free is below 10885
    };
    for (const Case& c : cases) {
        M m;
        m.set_ds_word(ds::sprite_remap_flag, c.table_gate);
        m.set_ds_word(ds::alt_buffer_mode, c.fixed_gate);
        // The table holds one word per sound setting. With no driver on the command line the
        // default "dsp7.drv" gives setting 2, so the need goes 4 bytes in.
        m.set_ds_word(uint16_t(ds::memory_table + 2 * 2), c.need);  // sound setting 2: dsp7.drv
        MainRun r = run_main(m, {"ZQKCGA.EXE"});
        EXPECT_TRUE(r.result.exited);
        EXPECT_EQ(r.question, c.asked) << c.table_gate << c.fixed_gate << " " << c.need;
    }
}

}  // namespace JABWELL_TEST_ID
