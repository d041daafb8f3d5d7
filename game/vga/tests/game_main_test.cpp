// The game's main routine against recording fakes on a data segment written
// here: the start-up order, the command words, the disk set, the memory
// question, the endless title-and-menu loop, and a start from the program's
// entry through the run-time start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/vga/rt.h"
#include "game/vga/tests/call_log.h"

namespace {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;
using Lines = std::vector<std::string>;

// The data segment's paragraph: an offset such as 00D3h lies at linear address 3173h x 16 + 00D3h.
// The expected offsets throughout the tests are relative to it.
constexpr uint16_t DS = 0x3173;
// The pointer table starts here and the strings at 0640h, which leaves room for 32 words: the
// path, the command words and the closing null.
constexpr uint16_t ARGV = 0x0600;

// The start-up's strings and tables as a program file could hold them.
void write_data(M& m) {
    // The one-letter texts are the command words that game_main compares against: "m" with
    // argv[1], and "q", "t" and "z" with argv[3]. QQQ7 and TNS7 are the driver names that "q" and
    // "t" put in place.
    m.poke_text(DS, 0x00D3, "m");
    m.poke_text(DS, 0x00D5, "q");
    m.poke_text(DS, 0x00D7, "QQQ7");
    m.poke_text(DS, 0x00DC, "t");
    m.poke_text(DS, 0x00DE, "TNS7");
    m.poke_text(DS, 0x00E3, "z");
    m.poke_text(DS, 0x00E5, "DISKB.TAG");
    m.poke_text(DS, 0x00F1, "DISK.CHK");
    m.poke_text(DS, 0x00FA, "FONT.P");
    m.poke_text(DS, 0x0104, "DIGIT.P");
    m.poke_text(DS, 0x0110, "TITLE.P");
    m.poke_text(DS, 0x011C, "MISC.P");
    m.poke_text(DS, 0x0125, "SONG");
    // The two fixed halves of the memory question. game_main joins them around a number in a
    // buffer on its own stack.
    m.poke_text(DS, 0x012B, "Need ");
    m.poke_text(DS, 0x014C, " more");
    m.poke_text(DS, 0x0154, "RING.S");
    // The initial driver name, which stays when no driver word is given. A driver word is copied
    // over it, so later checks read the name in use from 0164h.
    m.poke_text(DS, 0x0164, "SPK7.DRV");
    // The driver table: F appears twice, in both cases.
    const char* drivers[5] = {"SPK7", "FMA7", "DSP7", "TNS7", "fmx7"};
    // The position in this table is the setting number, 0 to 4. Slots are 8 bytes apart, enough
    // for four letters and a zero.
    for (int i = 0; i < 5; i++) {
        uint16_t at = uint16_t(0x0500 + 8 * i);
        m.poke_text(DS, at, drivers[i]);
        // The lookup goes through this array of near pointers, so the order here decides which of
        // the two F entries is met first.
        m.set_ds_word(uint16_t(0x01AA + 2 * i), at);
    }
}

// argv at 0600h: the program's path, then the words, then a null pointer.
uint16_t write_argv(M& m, const std::vector<const char*>& words) {
    // The path takes 15 bytes with its zero, so the fixed step of 16 puts argv[1] at 0650h. With
    // "n" and "dsp7.drv", argv[2] lands at 0652h and argv[3] at 065Bh. The expected call logs
    // contain these addresses, so moving a string here changes them.
    uint16_t at = 0x0640;
    m.poke_text(DS, at, "C:\\ZQKMCGA.EXE");
    m.set_ds_word(ARGV, at);
    at = uint16_t(at + 16);
    for (size_t i = 0; i < words.size(); i++) {
        m.poke_text(DS, at, words[i]);
        m.set_ds_word(uint16_t(ARGV + 2 * (i + 1)), at);
        at = uint16_t(at + std::strlen(words[i]) + 1);
    }
    // The null pointer follows the last word and is not counted in argc: three words give argc 4
    // and the null at ARGV + 8.
    m.set_ds_word(uint16_t(ARGV + 2 * (words.size() + 1)), 0);
    return uint16_t(words.size() + 1);
}

// Argument words as a far callee sees them on entry: SS:SP holds the return offset and segment, 4
// bytes, and argument 0 follows. It holds good only while a fake is running, before anything else
// is pushed.
uint16_t stack_arg(int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); }
// Reads through the DS register of the running program, not the constant above. Near pointers to
// the stack buffer work too, because the tests find that buffer at an offset in the same data
// segment.
std::string text_at(uint16_t off) {
    std::string s;
    while (char c = char(cpu_read_byte(cpu_regs.DS, off++))) s += c;
    return s;
}
// Writes the text and its closing zero without a length check, so the target must have room for
// both.
void put_text(uint16_t off, const std::string& s) {
    for (char c : s) cpu_write_byte(cpu_regs.DS, off++, uint8_t(c));
    cpu_write_byte(cpu_regs.DS, off, 0);
}

// Tests override single fields with designated initializers, which C++ requires in declaration
// order. Adding or moving a field must keep the existing uses in order.
struct Options {
    uint16_t free_paragraphs = 0x4000;
    uint16_t probe = 0;   // sys_file_paragraphs_opt's answer
    uint16_t answer = 1;  // career_question_dialog's answer
    int menus = 1;        // main-menu visits before the test ends the run
    bool fake_title = true;
    bool real_library = false;  // the run-time library's strings and the hotkey and input set-up as written
};

// Every callee of game_main as a recording fake; the run-time library's
// string routines do their work on the data segment.
struct MainRun {
    // The menu fake captures this object's address, so a MainRun must stay where it was built, and
    // stay alive, for as long as the machine can call its fakes.
    M& m;
    CallLog log;
    // Stays null when real_library is set, since the hotkey routine is then not faked. bindings()
    // dereferences it without a check and so needs the default options.
    Fake* hotkeys = nullptr;
    Fake* herc = nullptr;

    MainRun(M& m, const Options& o) : m(m) {
        // Return values are looked up by the callee's name as it appears in the log, so these
        // strings must match the routine names exactly.
        log.answers["mem_free_paragraphs"] = {o.free_paragraphs};
        log.answers["sys_file_paragraphs_opt"] = {o.probe};
        log.answers["career_question_dialog"] = {o.answer};
        // The second string gives the argument layout for the log: "w" is a word in hex, "n" a
        // word in decimal, "d" a 32-bit number in decimal and "f" a far pointer printed
        // segment:offset. The last two take two stack words, so a wrong letter shifts the
        // arguments after it.
        for (auto [id, args] : std::initializer_list<std::pair<Rid, const char*>>{
                 {Rid::timer_install_100hz, ""},     {Rid::mem_init_default, ""},
                 {Rid::gfx_init_video, ""},          {Rid::gfx_video_module_init, ""},
                 {Rid::mod_numlock_off, ""},         {Rid::input_install_keyboard, ""},
                 {Rid::mod_copy_block16, "f"},       {Rid::calibrate_timing, ""},
                 {Rid::sys_install_critical_handler, "f"}, {Rid::surf_select_screen, ""},
                 {Rid::front_clip_full_screen, ""},  {Rid::sys_file_paragraphs_opt, "w"},
                 {Rid::front_load_file_or_prompt, "wn"}, {Rid::front_load_picture, "n"},
                 {Rid::mouse_init, ""},              {Rid::ui_open_screen, ""},
                 {Rid::surf_select_text_state, "f"}, {Rid::ui_show_picture_with_palette, "n"},
                 {Rid::snd_set_files_required, "n"}, {Rid::game_init_sound, "w"},
                 {Rid::snd_effects_disable, ""},     {Rid::snd_music_disable, ""},
                 {Rid::sys_install_divide_handler, ""}, {Rid::draw3d_init, ""},
                 {Rid::mem_free_paragraphs, ""},     {Rid::career_question_dialog, "w"},
                 {Rid::scene_init, "w"}})
            watch(m, log, id, args);
        if (o.fake_title) watch(m, log, Rid::title_sequence, "");
        if (!o.real_library) {
            hotkeys = &watch(m, log, Rid::input_add_hotkey, "wf");
            watch(m, log, Rid::input_set_poll_hook, "f");
            watch(m, log, Rid::input_set_key_queue_size, "n");
        }
        herc = &watch(m, log, Rid::sys_hercules_graphics_mode, "");
        // The segment half of the result is derived from the name's offset: 00FAh gives 40FAh,
        // 0104h gives 4104h. Each resource thus gets its own segment, and the word stored later
        // tells which resource went where.
        watch(m, log, Rid::res_load_packed, "w", [] { cpu_regs.DX = uint16_t(0x4000 + stack_arg(0)); });
        watch(m, log, Rid::mem_alloc, "wn", [] { cpu_regs.DX = 0x6000; });
        // Has to end the run itself: a fake that returned would let game_main carry on into
        // scene_init after a "no".
        watch(m, log, Rid::sys_exit, "", [] { cpu_exit_program(0); });
        int menus = o.menus;
        // The call is already in the log when this action runs, so with menus = 1 the first visit
        // ends the run. game_main loops without end, and this exit is what stops it in a normal
        // start.
        watch(m, log, Rid::front_main_menu, "", [menus, this] {
            if (int(log.count("front_main_menu()")) == menus) cpu_exit_program(0);
        });
        // From here on the string routines are left as written. Their fakes below are for runs
        // that start directly at game_main.
        if (o.real_library) return;
        // Returns 0 for equal and 1 for different, without the sign of a real comparison. That is
        // enough for matching command words, and the comparison respects case.
        watch(m, log, Rid::rtl_strcmp, "ww",
              [] { cpu_regs.AX = text_at(stack_arg(0)) == text_at(stack_arg(1)) ? 0 : 1; });
        watch(m, log, Rid::rtl_strcpy, "ww", [] {
            put_text(stack_arg(0), text_at(stack_arg(1)));
            cpu_regs.AX = stack_arg(0);
        });
        // Both texts are copied into host strings before the write, so the target can be one of
        // the sources. The result in AX is the target's offset, as with strcpy.
        watch(m, log, Rid::rtl_strcat, "ww", [] {
            put_text(stack_arg(0), text_at(stack_arg(0)) + text_at(stack_arg(1)));
            cpu_regs.AX = stack_arg(0);
        });
        watch(m, log, Rid::rtl_toupper, "w", [] {
            uint16_t c = stack_arg(0);
            cpu_regs.AX = c >= 'a' && c <= 'z' ? uint16_t(c - 32) : c;
        });
        // The 32-bit value arrives low word first: 131072 is 0000h and then 0002h. It takes
        // arguments 0 and 1, so the buffer is argument 2. The radix, argument 3, is logged but not
        // used; the text comes out in decimal.
        watch(m, log, Rid::rtl_ltoa, "dwn", [] {
            int32_t v = int32_t(uint32_t(stack_arg(0)) | (uint32_t(stack_arg(1)) << 16));
            put_text(stack_arg(2), std::to_string(v));
            cpu_regs.AX = stack_arg(2);
        });
    }

    // Places the argument table first, then calls game_main directly with argc and the near
    // pointer to argv, bypassing the run-time start-up.
    CallResult run(const std::vector<const char*>& words) {
        uint16_t argc = write_argv(m, words);
        return m.call(Rid::game_main, {argc, ARGV});
    }

    // The recorded arguments are raw stack words: the key, then the handler's offset, then its
    // segment. Far takes them in that same order, although the log prints the segment first.
    std::vector<std::pair<uint16_t, Far>> bindings() const {
        std::vector<std::pair<uint16_t, Far>> out;
        for (const Fake::Call& c : hotkeys->calls) out.push_back({c.args[0], Far{c.args[1], c.args[2]}});
        return out;
    }
};

TEST(GameMain, StartUpCallsEveryServiceInOrder) {
    M m;
    write_data(m);
    MainRun run(m, Options{});
    CallResult r = run.run({"n", "dsp7.drv", "d"});
    EXPECT_TRUE(r.exited);
    // The list fixes order as well as arguments. The driver lookup sits between the tests for "t"
    // and "z": 'd' (0064h) is upper-cased once, then the table's S, F and D, where the match ends
    // the search at setting 2.
    const Lines expect = {
        "timer_install_100hz()",
        "mem_init_default()",
        "gfx_init_video()",
        "rtl_strcmp(0650,00D3)",
        "gfx_video_module_init()",
        "mod_numlock_off()",
        "input_install_keyboard()",
        "input_set_poll_hook(231F:1039)",
        "input_set_key_queue_size(5)",
        "mod_copy_block16(311A:0000)",
        "calibrate_timing()",
        "input_add_hotkey(0010,095E:2A96)",
        "input_add_hotkey(0012,2B17:0000)",
        "input_add_hotkey(3200,0D3C:3A96)",
        "input_add_hotkey(0013,0D3C:3A48)",
        "sys_install_critical_handler(2B42:0000)",
        "rtl_strcpy(0164,0652)",
        "rtl_strcmp(065B,00D5)",
        "rtl_strcmp(065B,00DC)",
        "rtl_toupper(0064)",
        "rtl_toupper(0053)",
        "rtl_toupper(0046)",
        "rtl_toupper(0044)",
        "rtl_strcmp(065B,00E3)",
        "surf_select_screen()",
        "front_clip_full_screen()",
        "sys_file_paragraphs_opt(00E5)",
        "front_load_file_or_prompt(00F1,2)",
        "front_load_picture(15)",
        "mouse_init()",
        "ui_open_screen()",
        "input_add_hotkey(0018,095E:2A40)",
        "input_add_hotkey(0011,095E:2A40)",
        "res_load_packed(00FA)",
        "res_load_packed(0104)",
        "res_load_packed(0110)",
        "res_load_packed(011C)",
        "surf_select_text_state(40FA:0000)",
        "ui_show_picture_with_palette(0)",
        "mem_alloc(0125,350)",
        "snd_set_files_required(1)",
        "game_init_sound(0164)",
        "sys_install_divide_handler()",
        "draw3d_init()",
        "mem_free_paragraphs()",
        "scene_init(0154)",
        "title_sequence()",
        "front_main_menu()",
    };
    EXPECT_EQ(run.log.lines, expect);
    // Offset half of the far pointer whose segment half is at 92F4h. Together they are the
    // 40FA:0000 passed to surf_select_text_state.
    EXPECT_EQ(m.ds_word(0x92F2), 0x0000);
    EXPECT_EQ(m.ds_word(0x92F4), 0x40FA) << "main text style";
    EXPECT_EQ(m.ds_word(0xC888), 0x4104) << "digit text style";
    EXPECT_EQ(m.ds_word(0xC80C), 0x4110) << "title text style";
    EXPECT_EQ(m.ds_word(0xC812), 0x411C) << "fourth resource";
    EXPECT_EQ(m.ds_word(0xC6FA), 0x6000) << "song buffer";
    EXPECT_EQ(m.ds_word(0x68FC), 0) << "no debug console";
    // Nothing else of the data segment changes (bytes that differ afterwards).
    auto at = [](uint16_t off) { return RoutineMachine::lin(DS, off); };
    // Ranges hold differing bytes, not stored ones. The "7." in the middle of the driver name is
    // the same in both names and splits it into two runs of three. Setting 0002h differs in its
    // low byte alone, and segment 6000h in its high byte, hence C6FBh.
    EXPECT_EQ(m.writes(), (ByteRanges{{at(0x0160), 2},
                                      {at(0x0164), 3},  // "SPK7.DRV" became "dsp7.drv"
                                      {at(0x0169), 3},
                                      {at(0x92F4), 2},
                                      {at(0xA7A6), 1},
                                      {at(0xC6FB), 1},
                                      {at(0xC80C), 2},
                                      {at(0xC812), 2},
                                      {at(0xC888), 2}}));
}

// One table covers what the words decide: the driver name and setting, the parameter word at
// 0160h, the sound key bindings and the debug switch.
TEST(GameMain, CommandWordsPickDriverSettingAndHotkeys) {
    const Far pause{0x2A96, 0x095E}, text_page{0x0000, 0x2B17}, music{0x3A96, 0x0D3C}, effects{0x3A48, 0x0D3C};
    const Far quit{0x2A40, 0x095E}, inert{0x0404, 0x0823};
    using Bindings = std::vector<std::pair<uint16_t, Far>>;
    const Bindings usual = {{0x0010, pause}, {0x0012, text_page}, {0x3200, music},
                            {0x0013, effects}, {0x0018, quit},    {0x0011, quit}};
    // With sound off, the music and effects keys are first bound as usual and then bound again to
    // the inert handler. The second pair comes before the quit keys, which are added later in the
    // start-up.
    const Bindings silent = {{0x0010, pause}, {0x0012, text_page}, {0x3200, music}, {0x0013, effects},
                             {0x3200, inert}, {0x0013, inert},     {0x0018, quit},  {0x0011, quit}};
    struct Case {
        const char* why;
        std::vector<const char*> words;
        // The table index 0 to 4 of the first entry with the same first letter, 5 when no entry
        // matches, or 6 for the no-sound word. QQQ7 has no entry either, yet gives 6 and not 5.
        uint16_t setting;
        const char* name;
        uint16_t param;
        bool silent, debug;
    };
    // For "fmx7.drv" the search stops at FMA7, entry 1, and does not reach fmx7 at entry 4. In the
    // last case "m" stands second, so it is taken as a driver name and copied to 0164h.
    const Case cases[] = {
        {"no arguments: the initial name decides", {}, 0, "SPK7.DRV", 0x473A, false, false},
        {"the usual three words", {"n", "dsp7.drv", "d"}, 2, "dsp7.drv", 0x473A, false, false},
        {"an upper-case first letter", {"n", "DSP7.DRV", "d"}, 2, "DSP7.DRV", 0x473A, false, false},
        {"a letter no entry has", {"n", "xyz7.drv", "d"}, 5, "xyz7.drv", 0x473A, false, false},
        {"two entries with the letter: the first wins", {"n", "fmx7.drv", "d"}, 1, "fmx7.drv", 0x473A, false, false},
        {"two words", {"n", "tns7.drv"}, 3, "tns7.drv", 0x473A, false, false},
        {"the no-sound word", {"n", "dsp7.drv", "q"}, 6, "QQQ7", 0x473A, true, false},
        {"the word naming the other driver", {"n", "dsp7.drv", "t"}, 3, "TNS7", 0x473A, false, false},
        {"the word for parameter 0", {"n", "dsp7.drv", "z"}, 2, "dsp7.drv", 0x0000, false, false},
        {"a fourth word changes nothing", {"n", "dsp7.drv", "d", "z"}, 2, "dsp7.drv", 0x473A, false, false},
        {"the debug word", {"m"}, 0, "SPK7.DRV", 0x473A, false, true},
        {"the debug word only counts first", {"n", "m"}, 5, "m", 0x473A, false, false},
    };
    for (const Case& c : cases) {
        // A fresh machine for each case, because game_main overwrites the driver name at 0164h and
        // the next case relies on the initial one.
        M m;
        write_data(m);
        MainRun run(m, Options{});
        CallResult r = run.run(c.words);
        EXPECT_TRUE(r.exited) << c.why;
        EXPECT_EQ(m.ds_word(0xA7A6), c.setting) << c.why;
        EXPECT_EQ(ds_text(m, 0x0164), c.name) << c.why;
        EXPECT_EQ(m.ds_word(0x0160), c.param) << c.why;
        EXPECT_EQ(run.bindings(), c.silent ? silent : usual) << c.why;
        EXPECT_EQ(run.log.count("snd_effects_disable()"), c.silent ? 1u : 0u) << c.why;
        EXPECT_EQ(run.log.count("snd_music_disable()"), c.silent ? 1u : 0u) << c.why;
        EXPECT_EQ(run.herc->count(), c.debug ? 1u : 0u) << c.why;
        EXPECT_EQ(m.ds_word(0x68FC), c.debug ? 1 : 0) << c.why;
        // The driver is loaded in the silent case too; sound is switched off afterwards.
        EXPECT_EQ(run.log.count("game_init_sound(0164)"), 1u) << c.why;
    }
}

TEST(GameMain, SoundOffSwitchesMusicAndEffectsOffAfterTheDriverLoads) {
    M m;
    write_data(m);
    MainRun run(m, Options{});
    run.run({"n", "dsp7.drv", "q"});
    Lines names = run.log.names();
    auto at = std::find(names.begin(), names.end(), "game_init_sound");
    // The slice below ends at at + 4, so the element at at + 3 has to exist.
    ASSERT_LT(at + 3, names.end());
    EXPECT_EQ(Lines(at, at + 4),
              (Lines{"game_init_sound", "snd_effects_disable", "snd_music_disable", "sys_install_divide_handler"}));
}

// The switched-off sound keys: bound to a handler that returns at once.
TEST(GameMain, NullHotkeyDoesNothing) {
    M m;
    CallResult r = m.call(Rid::game_null_hotkey);
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(m.writes(), ByteRanges{});
}

TEST(GameMain, DiskSetFollowsTheProbeFile) {
    // The value 3 shows that a nonzero answer is stored as 1 and not copied. The same answer picks
    // the last argument of the file prompt: 2 for zero, 1 for nonzero.
    for (uint16_t probe : {uint16_t(0), uint16_t(3)}) {
        M m;
        write_data(m);
        MainRun run(m, Options{.probe = probe});
        run.run({"n", "dsp7.drv", "d"});
        EXPECT_EQ(m.ds_word(0x01C2), probe ? 1 : 0);
        EXPECT_EQ(run.log.count(probe ? "front_load_file_or_prompt(00F1,1)" : "front_load_file_or_prompt(00F1,2)"), 1u);
    }
}

// The shortfall is shown in bytes, 16 to the paragraph. For 681Ch: (3000h - 2000h) x 16 = 65536.
// Free 9000h counts as -7000h, so 0100h + 7000h = 7100h paragraphs, or 462848 bytes.
TEST(GameMain, MemoryQuestionShowsTheShortfall) {
    struct Case {
        const char* why;
        uint16_t mode_a, mode_b, need, free;  // DS:6818, DS:681C, the table word for setting 2, free paragraphs
        const char* message;                  // null: no question
    };
    // In the 6818h cases the question appears below 2A85h free paragraphs, and the number is 10959
    // minus the free bytes: 10959 - 2000h x 16 = -120113, and 10959 - 2A84h x 16 = -163185. With
    // both modes on the question still comes once.
    const Case cases[] = {
        {"both modes off", 0, 0, 0x3000, 0x1000, nullptr},
        {"681C: need above free", 0, 1, 0x3000, 0x2000, "Need 65536 more"},
        {"681C: need equal to free", 0, 1, 0x2000, 0x2000, nullptr},
        {"681C: free is signed", 0, 1, 0x0100, 0x9000, "Need 462848 more"},
        {"6818: below 2A85h, the constant unshifted", 1, 0, 0x3000, 0x2000, "Need -120113 more"},
        {"6818: 2A85h itself is enough", 1, 0, 0x3000, 0x2A85, nullptr},
        {"6818: 2A84h is not", 1, 0, 0, 0x2A84, "Need -163185 more"},
        {"both: the constant replaces the table word", 1, 1, 0x3000, 0x2000, "Need -120113 more"},
        {"both: the second test still runs", 1, 1, 0x1000, 0x2000, "Need -120113 more"},
    };
    for (const Case& c : cases) {
        M m;
        write_data(m);
        m.set_ds_word(0x6818, c.mode_a);
        m.set_ds_word(0x681C, c.mode_b);
        // The word for setting 2, which the "dsp7.drv" below selects. Another driver word would
        // read a different entry, and the need given here would have no effect.
        m.set_ds_word(0x01BA, c.need);
        MainRun run(m, Options{.free_paragraphs = c.free});
        CallResult r = run.run({"n", "dsp7.drv", "d"});
        EXPECT_TRUE(r.exited) << c.why;
        std::vector<std::string> asked;
        // Collects by prefix so that a question with an unexpected buffer address fails the
        // comparison below instead of being overlooked.
        for (const std::string& l : run.log.lines)
            if (l.rfind("career_question_dialog(", 0) == 0) asked.push_back(l);
        if (!c.message) {
            EXPECT_TRUE(asked.empty()) << c.why;
            continue;
        }
        // The number at [BP-14h], the message at [BP-62h] of the frame built
        // under the call's return address (BP = FEF6h).
        EXPECT_EQ(asked, (Lines{"career_question_dialog(FE94)"})) << c.why;
        // The text can still be read after the run because game_main did not return: the menu fake
        // ended the program while its frame was in place.
        EXPECT_EQ(ds_text(m, 0xFE94), c.message) << c.why;
        // The three calls pin how the message is built: "Need " is copied, then the converted
        // number and " more" are appended to the same buffer.
        EXPECT_EQ(run.log.count("rtl_strcpy(FE94,012B)"), 1u) << c.why;
        EXPECT_EQ(run.log.count("rtl_strcat(FE94,FEE2)"), 1u) << c.why;
        EXPECT_EQ(run.log.count("rtl_strcat(FE94,014C)"), 1u) << c.why;
        EXPECT_EQ(run.log.count("scene_init(0154)"), 1u) << c.why << ": yes goes on";
    }
}

TEST(GameMain, AnsweringNoEndsTheProgramThroughSysExit) {
    M m;
    write_data(m);
    // Mode 681Ch with a need of 3000h against 1000h free leaves 2000h paragraphs, the 131072 bytes
    // checked at the end.
    m.set_ds_word(0x681C, 1);
    m.set_ds_word(0x01BA, 0x3000);
    MainRun run(m, Options{.free_paragraphs = 0x1000, .answer = 0});
    CallResult r = run.run({"n", "dsp7.drv", "d"});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 0);
    Lines names = run.log.names();
    // Being last in the log shows that nothing was called after the exit, neither the scene set-up
    // nor the title.
    EXPECT_EQ(names.back(), "sys_exit");
    EXPECT_EQ(run.log.count("scene_init(0154)"), 0u);
    EXPECT_EQ(run.log.count("rtl_ltoa(131072,FEE2,10)"), 1u) << "need - have in bytes, radix 10";
}

TEST(GameMain, SoundOffReadsTheDiskSetWordAsItsMemoryNeed) {
    M m;
    write_data(m);
    m.set_ds_word(0x681C, 1);
    m.set_ds_word(0x01C2, 0x4000);  // setting 6 indexes past the table's end
    // The need table starts at 01B6h, so setting 6 reads 01B6h + 12 = 01C2h. Then 4000h - 3000h =
    // 1000h paragraphs, or 65536 bytes. The probe answer must stay 0 here, as a nonzero one sets
    // that word to 1 before it is read.
    MainRun run(m, Options{.free_paragraphs = 0x3000});
    run.run({"n", "dsp7.drv", "q"});
    EXPECT_EQ(ds_text(m, 0xFE94), "Need 65536 more");
}

TEST(GameMain, TitleAndMenuAlternateForEver) {
    M m;
    write_data(m);
    MainRun run(m, Options{.menus = 3});
    CallResult r = run.run({"n", "dsp7.drv", "d"});
    EXPECT_TRUE(r.exited);
    Lines names = run.log.names();
    // The last six calls are three full rounds with nothing between them, so the start-up before
    // the loop is not repeated.
    EXPECT_EQ(Lines(names.end() - 6, names.end()), (Lines{"title_sequence", "front_main_menu", "title_sequence",
                                                          "front_main_menu", "title_sequence", "front_main_menu"}));
}

// From the program's entry: the run-time start-up splits the command tail
// into argc and argv and calls game_main, which runs its start-up into the
// title sequence, skipped at the first reveal. The run-time library's string
// routines, the hotkey table and the input set-up run as written; the other
// services, which need DOS, the timer or the video card, are fakes.
TEST(GameMain, StartsFromTheProgramEntry) {
    M m;
    write_data(m);
    // A DOS environment block: the variable with its zero takes bytes 0 to 8, the zero at 9 ends
    // the list, the word 0001h at 0Ah counts the strings that follow, and the program's path
    // begins at 0Ch.
    m.poke_text(0x07CA, 0x0000, "PATH=Z:\\");
    m.poke(0x07CA, 0x0009, {0, 1, 0});
    m.poke_text(0x07CA, 0x000C, "C:\\ZQKMCGA.EXE");
    // Offset 2Ch of the DOS program segment prefix holds the environment's segment, through which
    // the start-up can reach the path for argv[0].
    m.poke_word(0x0813, 0x2C, 0x07CA);
    const char tail[] = " n dsp7.drv d\r";
    // The length byte at 80h leaves out the closing carriage return: 13 for the 14 characters
    // stored from 81h.
    m.poke(0x0813, 0x80, {uint8_t(std::strlen(tail) - 1)});
    for (size_t i = 0; i < std::strlen(tail); i++) m.poke(0x0813, uint16_t(0x81 + i), {uint8_t(tail[i])});
    for (uint16_t off : {0xB09A, 0x92F2}) m.poke_word(DS, off, off);

    // The title sequence and the library run as written, so run.hotkeys is null and the bindings
    // are checked in the program's own table instead.
    MainRun run(m, Options{.fake_title = false, .real_library = true});
    CallLog& log = run.log;
    // Nonzero from the first reveal makes the title sequence skip the rest, which keeps the list
    // of calls at the end short.
    log.answers["show_reveal_screen"] = {1};
    for (auto [id, args] : std::initializer_list<std::pair<Rid, const char*>>{
             {Rid::input_flush_bios_keys, ""},      {Rid::surf_select_back_buffer, ""},
             {Rid::gfx_clear_clip_window, "n"},     {Rid::gfx_draw_rle_bitmap, "f"},
             {Rid::show_reveal_screen, ""},         {Rid::game_load_song, "n"},
             {Rid::surf_free_back_buffer, ""},      {Rid::front_release_picture_slot, "n"}})
        watch(m, log, id, args);
    // DOS starts an EXE program with DS and ES on its program segment prefix. The start-up needs
    // this to find the command tail and the environment.
    cpu_regs.DS = cpu_regs.ES = 0x0813;
    CallResult r = m.run(rt_entry, RoutineKind::FAR, {});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(m.traces.front(), 0x33370012u) << "the run-time start-up";
    EXPECT_EQ(m.ds_word(0xA7A6), 2) << "dsp7.drv from the tail";
    EXPECT_EQ(ds_text(m, 0x0164), "dsp7.drv");
    // The hotkeys in the table: handler numbers by key, the handlers in their slots.
    EXPECT_EQ(m.byte(DS, 0x6970 + 0x10), 1) << "Ctrl+P";
    EXPECT_EQ(m.byte(DS, 0x6970 + 0x12), 2) << "Ctrl+R";
    EXPECT_EQ(m.byte(DS, 0x69F0 + 0x32), 3) << "Alt+M";
    EXPECT_EQ(m.byte(DS, 0x6970 + 0x13), 4) << "Ctrl+S";
    EXPECT_EQ(m.byte(DS, 0x6970 + 0x18), 5) << "Ctrl+X";
    // Ctrl+Q shares number 5 with Ctrl+X: binding a handler that is already known reuses its slot.
    EXPECT_EQ(m.byte(DS, 0x6970 + 0x11), 5) << "Ctrl+Q, the same handler";
    EXPECT_EQ(m.word(DS, 0x6A78), 0x2A96);
    EXPECT_EQ(m.word(DS, 0x6A7A), 0x095E);
    // Slots are 4 bytes, offset and then segment, with handler n at 6A78h + 4 x (n - 1). Number 5,
    // the quit handler, is therefore at + 16.
    EXPECT_EQ(m.word(DS, 0x6A78 + 4 * 4), 0x2A40);
    EXPECT_EQ(m.word(DS, 0x6F2A), 0x1039) << "the poll hook: input_poll_default";
    EXPECT_EQ(m.word(DS, 0x6F2C), 0x231F);
    Lines names = log.names();
    // The comparison starts at scene_init, since the calls before it are covered by the start-up
    // test. title_sequence is missing from the expected names because it is not faked here; its
    // callees appear in its place.
    auto from = std::find(names.begin(), names.end(), "scene_init");
    ASSERT_NE(from, names.end());
    EXPECT_EQ(Lines(from, names.end()),
              (Lines{"scene_init", "input_flush_bios_keys", "front_load_picture", "surf_select_back_buffer",
                     "gfx_clear_clip_window", "gfx_draw_rle_bitmap", "show_reveal_screen", "game_load_song",
                     "surf_free_back_buffer", "front_release_picture_slot", "surf_select_text_state",
                     "front_main_menu"}));
}

}  // namespace
