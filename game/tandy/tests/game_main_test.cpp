// The Tandy program's main routine against recording fakes: its own steps
// (the Tandy video start, the memory reserve, the empty palette picture, the
// picture decoder's table), the command words and the memory question.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/main/tests/string_stand_ins.h"
#include "game/kit/testing/call_log.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;
using ds = Tandy::ds;
using Lines = std::vector<std::string>;

// The argv array stands here and its strings start 40h bytes higher, at 0640, so there is room for
// 32 pointer words, the closing 0 included, before the two would overlap.
constexpr uint16_t ARGV = 0x0600;     // the test's own place
// Five texts 8 bytes apart fill 0500 to 0527, which keeps them clear of the argv block at 0600.
// Each text with its end byte has to fit in those 8 bytes.
constexpr uint16_t DRIVERS = 0x0500;  // the driver letters' texts, the test's own place

// The mask and the fixed four digits give the same form in which the call log prints a word, so
// expected lines can be put together from addresses by plain concatenation.
std::string hex(unsigned w) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w & 0xFFFF);
    return b;
}
std::string hex(Far f) { return hex(f.seg) + ":" + hex(f.off); }

// Word i of the arguments of the far call just entered: the 4 skips the return address's offset
// and segment. It holds only inside a fake, while SP still points at that return address. A far
// pointer takes two words, so an argument after two of them is word 4.
uint16_t stack_arg(int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); }

// The start-up's texts and tables as the program file holds them.
void write_data(M& m) {
    const uint16_t DS = Tandy::dgroup;
    const std::pair<uint16_t, const char*> texts[] = {
        {ds::opt_debug_word, "p"},          {ds::opt_no_sound_word, "q"},
        {ds::no_sound_driver_name, "QQQ7"}, {ds::opt_alt_driver_word, "t"},
        {ds::alt_driver_name, "TNS7"},      {ds::opt_param_zero_word, "z"},
        {ds::disk_set_probe_file, "SET1"},  {ds::disk_check_file, "DISK"},
        {ds::song_buffer_name, "SONG"},     {ds::memory_message_head, "Need "},
        {ds::memory_message_tail, " more"}, {ds::scene_file_name, "RING.S"},
        {ds::driver_name, "SPK7.DRV"},
    };
    for (auto [at, t] : texts) m.poke_text(DS, at, t);
    // The position in this table becomes the sound setting: S 0, F 1, D 2, T 3. The search stops
    // at the first match, so an F name gives 1 and the fifth entry is not reached; a name that
    // matches nothing gives 5.
    const char* letters[5] = {"SPK7", "FMA7", "DSP7", "TNS7", "fmx7"};  // F twice, in both cases
    for (int i = 0; i < 5; i++) {
        uint16_t at = uint16_t(DRIVERS + 8 * i);
        m.poke_text(DS, at, letters[i]);
        m.set_ds_word(uint16_t(ds::driver_table + 2 * i), at);
    }
    // The needs in paragraphs, indexed by sound setting. Each word differs, so a test can tell
    // which one was read: setting 2 reads 1002h.
    for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(ds::memory_table + 2 * i), uint16_t(0x1000 + i));
}

// Lays the command line out as the C start-up hands it over, and returns argc, which counts the
// program path too. The words are packed end to end, so their offsets can be worked out: for "n",
// "tns7.drv", "d" they are 0650, 0652 and 065B.
uint16_t write_argv(M& m, const std::vector<const char*>& words) {
    uint16_t at = ARGV + 0x40;
    m.poke_text(Tandy::dgroup, at, "C:\\ZQKTDY.EXE");
    m.set_ds_word(ARGV, at);
    // The path takes 14 bytes with its end byte; stepping 16 puts the first word at the round
    // offset 0650 that the expected log lines name.
    at = uint16_t(at + 16);
    for (size_t i = 0; i < words.size(); i++) {
        m.poke_text(Tandy::dgroup, at, words[i]);
        m.set_ds_word(uint16_t(ARGV + 2 * (i + 1)), at);
        at = uint16_t(at + std::strlen(words[i]) + 1);
    }
    // The 0 word after the last pointer ends the array, as C's argv requires.
    m.set_ds_word(uint16_t(ARGV + 2 * (words.size() + 1)), 0);
    return uint16_t(words.size() + 1);
}

struct Options {
    uint16_t free_paragraphs = 0x4000;
    uint16_t answer = 1;  // the memory question's answer
};

// Every callee of game_main a recording fake; the run-time library's string
// routines do their work on the data segment. The first main-menu visit ends
// the run.
struct MainRun {
    M& m;
    CallLog log;
    Fake* hotkeys;

    MainRun(M& m, const Options& o) : m(m) {
        // The answers are keyed by the name the log prints and have to be in place before the run,
        // since game_main branches on both.
        log.answers["mem_free_paragraphs"] = {o.free_paragraphs};
        log.answers["career_question_dialog"] = {o.answer};
        // The second text gives the form of the logged arguments: w a word as four hex digits, n a
        // decimal number, f a far pointer as segment:offset. The logged name can differ from the
        // name used here: mod_copy_picture_table appears as mod_copy_block16, and ui_stir_random
        // as calibrate_timing.
        const std::pair<Rid, const char*> plain[] = {
            {Rid::timer_install_100hz, ""},       {Rid::mem_init_default, ""},
            {Rid::gfx_init_video_tandy, ""},      {Rid::sys_detect_adapter, ""},
            {Rid::ui_reserve_memory_tandy, ""},   {Rid::mod_numlock_off, ""},
            {Rid::input_install_keyboard, ""},    {Rid::input_set_poll_hook, "f"},
            {Rid::input_set_key_queue_size, "n"}, {Rid::mod_copy_picture_table, "f"},
            {Rid::ui_stir_random, ""},            {Rid::sys_install_critical_handler, "f"},
            {Rid::surf_select_screen, ""},        {Rid::front_clip_full_screen, ""},
            {Rid::sys_file_paragraphs_opt, "w"},  {Rid::front_load_file_or_prompt, "wn"},
            {Rid::front_load_picture, "n"},       {Rid::mouse_init, ""},
            {Rid::ui_open_screen, ""},            {Rid::surf_select_text_state_tandy, "f"},
            {Rid::ui_show_picture_with_palette_tandy, "n"}, {Rid::snd_set_driver_required, "n"},
            {Rid::game_init_sound, "w"},          {Rid::snd_effects_disable, ""},
            {Rid::snd_music_disable, ""},         {Rid::sys_install_divide_handler, ""},
            {Rid::draw3d_init, ""},               {Rid::mem_free_paragraphs, ""},
            {Rid::career_question_dialog, "w"},   {Rid::scene_init, "w"},
            {Rid::title_sequence, ""},
        };
        for (auto [id, args] : plain) watch(m, log, id, args);
        hotkeys = &watch(m, log, Rid::timer_add_frame_callback, "wf");
        // The returned segment is derived from the resource's name offset, so each font can be
        // recognised where it is stored: name 00FA comes back as segment 40FA.
        watch(m, log, Rid::res_load_packed, "w", [] { cpu_regs.DX = uint16_t(0x4000 + stack_arg(0)); });
        watch(m, log, Rid::mem_alloc, "wn", [] { cpu_regs.DX = 0x6000; });
        // This must end the run and not return, or a 0 answer to the memory question would fall
        // through into scene_init.
        watch(m, log, Rid::sys_exit, "", [] { cpu_exit_program(0); });
        watch(m, log, Rid::front_main_menu, "", [] { cpu_exit_program(0); });
        stand_in_string_library(m, log);
    }

    std::string text(uint16_t off) const { return m.text(cpu_regs.DS, off); }
    void put_text(uint16_t off, const std::string& s) const { m.poke_text(cpu_regs.DS, off, s.c_str()); }

    // Both ways out of game_main go through cpu_exit_program, so callers check exited and not
    // returned, and tell the two ways apart by the log.
    CallResult run(const std::vector<const char*>& words) {
        uint16_t argc = write_argv(m, words);
        return m.call(Rid::game_main, {argc, ARGV});
    }
    // Takes the text's offset from the first logged question, whose four hex digits follow the 23
    // characters of the name and its bracket, and reads the text from memory after the run.
    // Without a question the result is empty.
    std::string question() const {
        for (const std::string& l : log.lines)
            if (l.rfind("career_question_dialog(", 0) == 0) return m.text(Tandy::dgroup, uint16_t(std::stoul(l.substr(23, 4), nullptr, 16)));
        return "";
    }
};

// The start-up in the Tandy program's order, with its own video, memory,
// palette and picture-table steps.
TEST(TandyGameMain, StartUpRunsTheTandySteps) {
    M m;
    write_data(m);
    MainRun run(m, Options{});
    CallResult r = run.run({"n", "tns7.drv", "d"});
    ASSERT_TRUE(r.exited);
    auto to = [](Rid id) { return hex(M::far_to(id)); };
    // The arguments can be traced through write_argv: 0650 is "n", 0652 the driver name and 065B
    // "d". The rtl_toupper lines show the driver search: 74h is the name's own t, then S, F, D and
    // T are tried and T ends it. The check words are 0 here, so free memory is asked for but no
    // question follows.
    const Lines expect = {
        "timer_install_100hz()",
        "mem_init_default()",
        "gfx_init_video_tandy()",
        "rtl_strcmp(0650," + hex(ds::opt_debug_word) + ")",
        "ui_reserve_memory_tandy()",
        "mod_numlock_off()",
        "input_install_keyboard()",
        "input_set_poll_hook(230F:10A7)",
        "input_set_key_queue_size(5)",
        "mod_copy_block16(3256:0000)",
        "calibrate_timing()",
        "timer_add_frame_callback(0010,095E:2A96)",
        "timer_add_frame_callback(0012,2C42:0000)",
        "timer_add_frame_callback(3200,0D3C:3A96)",
        "timer_add_frame_callback(0013,0D3C:3A48)",
        "sys_install_critical_handler(2C6D:0000)",
        "rtl_strcpy(" + hex(ds::driver_name) + ",0652)",
        "rtl_strcmp(065B," + hex(ds::opt_no_sound_word) + ")",
        "rtl_strcmp(065B," + hex(ds::opt_alt_driver_word) + ")",
        "rtl_toupper(0074)",
        "rtl_toupper(0053)",
        "rtl_toupper(0046)",
        "rtl_toupper(0044)",
        "rtl_toupper(0054)",
        "rtl_strcmp(065B," + hex(ds::opt_param_zero_word) + ")",
        "surf_select_screen()",
        "front_clip_full_screen()",
        "sys_file_paragraphs_opt(" + hex(ds::disk_set_probe_file) + ")",
        "front_load_file_or_prompt(" + hex(ds::disk_check_file) + ",2)",
        "front_load_picture(15)",
        "mouse_init()",
        "ui_open_screen()",
        "timer_add_frame_callback(0018,095E:2A40)",
        "timer_add_frame_callback(0011,095E:2A40)",
        "res_load_packed(00FA)",
        "res_load_packed(0104)",
        "res_load_packed(0110)",
        "res_load_packed(011C)",
        "surf_select_text_state(40FA:0000)",
        "ui_show_picture_with_palette_tandy(0)",
        "mem_alloc(" + hex(ds::song_buffer_name) + ",350)",
        "snd_set_files_required(1)",
        "game_init_sound(" + hex(ds::driver_name) + ")",
        "sys_install_divide_handler()",
        "draw3d_init()",
        "mem_free_paragraphs()",
        "scene_init(" + hex(ds::scene_file_name) + ")",
        "title_sequence()",
        "front_main_menu()",
    };
    // The whole log is compared, so an added, dropped or reordered call to a watched routine fails
    // here.
    EXPECT_EQ(run.log.lines, expect);
    EXPECT_EQ(to(Rid::input_poll_default), "230F:10A7");
    // The four fonts and the song buffer at the Tandy program's words.
    const std::pair<uint16_t, uint16_t> fonts[] = {{ds::bout_default_text_state, 0x98C2}, {ds::bout_panel_font, 0xCE5A},
                                                   {ds::title_text_style, 0xCDDE}, {ds::show_result_text_state, 0xCDE4}};
    // In the order of the four res_load_packed calls; the fonts table above has to keep the same
    // order.
    const uint16_t names[] = {0x00FA, 0x0104, 0x0110, 0x011C};
    for (int i = 0; i < 4; i++) {
        // Ties each symbol to its literal address, so that a moved symbol cannot shift the check
        // below along with it.
        EXPECT_EQ(fonts[i].first, fonts[i].second);
        // A far pointer is stored offset first, so the segment the fake returned is in the second
        // word.
        EXPECT_EQ(m.ds_word(uint16_t(fonts[i].second + 2)), 0x4000 + names[i]) << i;
    }
    EXPECT_EQ(m.ds_word(0xCCCC + 2), 0x6000) << "song buffer";
    EXPECT_EQ(m.ds_word(0xAD76), 3) << "sound setting: T";
    EXPECT_EQ(m.ds_word(0x0160), 0x473A) << "driver load mode";
}

// The command words: driver name, sound setting, load mode, display probe and
// the sound keys.
TEST(TandyGameMain, CommandWordsPickDriverSettingModeAndKeys) {
    const Far inert = M::far_to(Rid::game_null_hotkey);
    struct Case {
        const char* why;
        std::vector<const char*> words;
        uint16_t setting;
        const char* name;
        uint16_t mode;
        bool silent, probe;
    };
    // The setting is the driver letter's position, 5 for no match and 6 for sound off. The words
    // are read by position: the first can ask for the probe, the second names the driver, the
    // third can override it. So "dsp7.drv" with "t" ends as TNS7 and setting 3, not 2.
    const Case cases[] = {
        {"no arguments: the initial name decides", {}, 0, "SPK7.DRV", 0x473A, false, false},
        {"the usual three words", {"n", "dsp7.drv", "d"}, 2, "dsp7.drv", 0x473A, false, false},
        {"lower case matches the capital, the first match wins", {"n", "fma7.drv"}, 1, "fma7.drv", 0x473A, false, false},
        {"no letter matches", {"n", "xyz.drv"}, 5, "xyz.drv", 0x473A, false, false},
        {"sound off, whatever the name", {"n", "dsp7.drv", "q"}, 6, "QQQ7", 0x473A, true, false},
        {"the other driver", {"n", "dsp7.drv", "t"}, 3, "TNS7", 0x473A, false, false},
        {"load mode 0", {"n", "dsp7.drv", "z"}, 2, "dsp7.drv", 0x0000, false, false},
        {"another third word leaves the mode", {"n", "dsp7.drv", "y"}, 2, "dsp7.drv", 0x473A, false, false},
        {"the display probe", {"p"}, 0, "SPK7.DRV", 0x473A, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new machine for each case, because the driver name, the setting and the mode stay in
        // the data segment after a run.
        M m;
        write_data(m);
        MainRun run(m, Options{});
        ASSERT_TRUE(run.run(c.words).exited);
        EXPECT_EQ(m.ds_word(ds::sound_setting), c.setting);
        EXPECT_EQ(m.text(Tandy::dgroup, ds::driver_name), c.name);
        EXPECT_EQ(m.ds_word(ds::driver_param), c.mode);
        EXPECT_EQ(m.ds_word(0x68E4), c.probe ? 1 : 0) << "the display-probe word";
        EXPECT_EQ(run.log.count("sys_detect_adapter()"), c.probe ? 1u : 0u);
        // The handler's address is part of the match because the start-up also registers codes
        // 3200 and 0013 with its working handlers; the code alone would not show that sound is
        // off.
        EXPECT_EQ(run.log.count("timer_add_frame_callback(3200," + hex(inert) + ")"), c.silent ? 1u : 0u);
        EXPECT_EQ(run.log.count("timer_add_frame_callback(0013," + hex(inert) + ")"), c.silent ? 1u : 0u);
        EXPECT_EQ(run.log.count("snd_effects_disable()"), c.silent ? 1u : 0u);
        EXPECT_EQ(run.log.count("snd_music_disable()"), c.silent ? 1u : 0u);
    }
}

// The memory check: by sound setting (DS:6812) and fixed (DS:680E); a 0
// answer ends the program through sys_exit, any other goes on.
TEST(TandyGameMain, MemoryQuestionByTheCheckWords) {
    struct Case {
        const char* why;
        uint16_t by_setting, fixed, free, answer;
        bool asks, exits;
        const char* text;  // empty: not pinned here
    };
    // The pairs of free sizes stand on either side of each limit. The table asks for 1002h, so
    // 1001h is one paragraph short, and a paragraph is 16 bytes: "Need 16 more". The fixed check
    // passes at 2A85h and fails at 2A84h. In the last row both needs are missed, yet only one
    // question is expected.
    const Case cases[] = {
        {"no check word: no question", 0, 0, 0x0001, 1, false, false, ""},
        {"the table's need met", 1, 0, 0x1002, 1, false, false, ""},
        {"the table's need missed by one paragraph", 1, 0, 0x1001, 1, true, false, "Need 16 more"},
        {"fixed check met", 0, 1, 0x2A85, 1, false, false, ""},
        {"fixed check missed, answered 1", 0, 1, 0x2A84, 1, true, false, ""},
        {"fixed check missed, answered 0", 0, 1, 0x2A84, 0, true, true, ""},
        {"both words, the table's need missed", 1, 1, 0x1001, 1, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        M m;
        write_data(m);
        // Both words have to be set before the run, as game_main reads them while it starts up.
        m.set_ds_word(0x6812, c.by_setting);
        m.set_ds_word(0x680E, c.fixed);
        MainRun run(m, Options{.free_paragraphs = c.free, .answer = c.answer});
        ASSERT_TRUE(run.run({"n", "dsp7.drv", "d"}).exited);  // sound setting 2: the table's word 1002h
        EXPECT_EQ(run.log.count("career_question_dialog(FE94)"), c.asks ? 1u : 0u);
        // The run ends in every case, so exited says nothing about the answer; sys_exit and
        // scene_init in the log do, and exactly one of them is expected.
        EXPECT_EQ(run.log.count("sys_exit()"), c.exits ? 1u : 0u);
        EXPECT_EQ(run.log.count("scene_init(0154)"), c.exits ? 0u : 1u);
        if (*c.text) {
            EXPECT_EQ(run.question(), c.text);
        }
        // Covers the rows that pin no amount: whichever check failed, the message has to begin
        // with the text from memory_message_head.
        if (c.asks) {
            EXPECT_EQ(run.question().rfind("Need ", 0), 0u) << run.question();
        }
    }
}

// The sound keys' empty handler: its frame and a far return.
TEST(TandyGameMain, NullHandlerDoesNothing) {
    M m;
    // Two names for one routine, so the address that the sound-off case looks for is the one
    // tested here.
    EXPECT_EQ(Rid::game_null_handler, Rid::game_null_hotkey);
    EXPECT_EQ(Tandy::addr[size_t(Rid::game_null_handler)].off, 0x0404);
    CallResult r = m.call(Rid::game_null_handler);
    EXPECT_TRUE(r.returned);
    // No recorded write means that a key bound to this handler changes nothing in memory.
    EXPECT_EQ(m.writes(), ByteRanges{});
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The sound start-up: the driver with the load mode, the three sound files
// and the sample file into the Tandy program's words, the banks attached,
// the 24 effects opened.
TEST(TandyGameMain, SoundStartUpFillsTheTandyWords) {
    struct Case {
        uint16_t setting;
        bool samples;
    };
    // Only setting 2 of these three loads the sample file. Setting 6, sound off, still loads the
    // other three files and opens the effects.
    for (const Case c : {Case{2, true}, Case{3, false}, Case{6, false}}) {
        SCOPED_TRACE(c.setting);
        M m;
        CallLog log;
        m.set_ds_word(ds::sound_setting, c.setting);
        m.set_ds_word(ds::driver_param, 0x473A);
        // A recognisable old value: where no sample file is loaded, it has to come through
        // unchanged, as offset 2222 and segment 1111.
        m.set_ds_dword(0xA8C0, 0x11112222);  // the sample buffer as it was
        // The 24 effect names, one word each from 0176 on. Their values run from 0900 up, so each
        // opened effect can be traced back to its name.
        for (int i = 0; i < 24; i++) m.set_ds_word(uint16_t(0x0176 + 2 * i), uint16_t(0x0900 + i));
        watch(m, log, Rid::snd_load_driver, "wnw");
        // One counter shared by the three loader fakes, so the segments record the order of
        // loading: 5000 first, 5003 for the sample file when there is one.
        uint16_t next = 0x5000;
        auto far_answer = [&next] {
            cpu_regs.AX = 0;
            cpu_regs.DX = next++;
        };
        watch(m, log, Rid::snd_load_sound_file, "w", far_answer);
        watch(m, log, Rid::snd_load_instrument_file, "w", far_answer);
        watch(m, log, Rid::snd_load_sample_file, "w", far_answer);
        watch(m, log, Rid::snd_attach_effect_bank, "ff");
        // Returns the effect's name as the segment, so the table check below shows that each
        // result went into its own slot. Word 4 is the name, after the two far pointers.
        watch(m, log, Rid::snd_open_song, "ffw", [] { cpu_regs.AX = 0x0010, cpu_regs.DX = stack_arg(4); });
        // Called directly, without game_main, so the setting and the load mode it reads have to be
        // set by hand above.
        CallResult r = m.call(Rid::game_init_sound, {ds::driver_name});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(log.lines.front(), "snd_load_driver(0164,0,473A)");
        EXPECT_EQ(m.ds_far(0x8D12), (Far{0, 0x5000})) << "the effect song file";
        EXPECT_EQ(m.ds_far(0x98C8), (Far{0, 0x5001})) << "the effect archive";
        EXPECT_EQ(m.ds_far(0xCCC4), (Far{0, 0x5002})) << "the song archive";
        EXPECT_EQ(m.ds_far(0xA8C0), c.samples ? (Far{0, 0x5003}) : (Far{0x2222, 0x1111})) << "the sample buffer";
        // The first effect is opened with the two pointers just loaded, so the song file and the
        // archive must be loaded before the effects are opened.
        EXPECT_EQ(log.count("snd_find_sequence(5000:0000,5001:0000,0900)"), 1u);
        // Names lie 2 bytes apart and results 4, so effect 1 is read from 0178 and stored at D1D0.
        for (int i = 0; i < 24; i++) EXPECT_EQ(m.ds_far(uint16_t(0xD1CC + 4 * i)), (Far{0x0010, uint16_t(0x0900 + i)})) << i;
    }
}

}  // namespace JABWELL_TEST_ID
