// The game's main routine against recording fakes on a data segment written
// here: the start-up order, the command words, the disk set, the memory
// question, the endless title-and-menu loop, and starts from the program's
// entry through the run-time start-up, the last on the machine's own timer,
// interrupt controller and keyboard port with the game's services as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/block_arena.h"
#include "game/common/tests/pack_arena.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/main/tests/string_stand_ins.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/pit_model.h"

namespace JABWELL_TEST_ID {

// The memory question's message, [BP-62h] of game_main's frame on the fixture's stack.
constexpr uint16_t MESSAGE_AT = 0xFE94;

JABWELL_PROGRAMS(GameMain, Vga, Ega);
JABWELL_PROGRAMS(GameMainStretches, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(NullHotkey, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(ResidentFonts, Vga, Ega, Cga, Tandy);

using Lines = std::vector<std::string>;

constexpr uint16_t ARGV = 0x0600;  // the test's own place

// A word as the call log shows it (0164), a far pointer as SEG:OFF.
std::string hex(unsigned w) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", w & 0xFFFF);
    return b;
}
std::string hex(Far f) { return hex(f.seg) + ":" + hex(f.off); }

// The start-up's strings and tables as a program file could hold them.
template <class P>
void write_data(GameMachine<P>& m) {
    using ds = typename P::ds;
    const uint16_t DS = P::dgroup;
    m.poke_text(DS, ds::opt_debug_word, "m");
    m.poke_text(DS, ds::opt_no_sound_word, "q");
    m.poke_text(DS, ds::no_sound_driver_name, "QQQ7");
    m.poke_text(DS, ds::opt_alt_driver_word, "t");
    m.poke_text(DS, ds::alt_driver_name, "TNS7");
    m.poke_text(DS, ds::opt_param_zero_word, "z");
    m.poke_text(DS, ds::disk_set_probe_file, "DISKB.TAG");
    m.poke_text(DS, ds::disk_check_file, "DISK.CHK");
    m.poke_text(DS, ds::resource_main_text_style, "FONT.P");
    m.poke_text(DS, ds::resource_digit_text_style, "DIGIT.P");
    m.poke_text(DS, ds::resource_title_text_style, "TITLE.P");
    m.poke_text(DS, ds::resource_fourth, "MISC.P");
    m.poke_text(DS, ds::song_buffer_name, "SONG");
    m.poke_text(DS, ds::memory_message_head, "Need ");
    m.poke_text(DS, ds::memory_message_tail, " more");
    m.poke_text(DS, ds::scene_file_name, "RING.S");
    m.poke_text(DS, ds::driver_name, "SPK7.DRV");
    // The driver table: F appears twice, in both cases.
    const char* drivers[5] = {"SPK7", "FMA7", "DSP7", "TNS7", "fmx7"};
    for (int i = 0; i < 5; i++) {
        uint16_t at = uint16_t(0x0500 + 8 * i);  // the test's own place
        m.poke_text(DS, at, drivers[i]);
        m.set_ds_word(uint16_t(ds::driver_table + 2 * i), at);
    }
}

// argv at 0600h: the program's path, then the words, then a null pointer.
template <class P>
uint16_t write_argv(GameMachine<P>& m, const std::vector<const char*>& words) {
    uint16_t at = ARGV + 0x40;  // the texts, the test's own place too
    m.poke_text(P::dgroup, at, "C:\\ZQKMCGA.EXE");
    m.set_ds_word(ARGV, at);
    at = uint16_t(at + 16);
    for (size_t i = 0; i < words.size(); i++) {
        m.poke_text(P::dgroup, at, words[i]);
        m.set_ds_word(uint16_t(ARGV + 2 * (i + 1)), at);
        at = uint16_t(at + std::strlen(words[i]) + 1);
    }
    m.set_ds_word(uint16_t(ARGV + 2 * (words.size() + 1)), 0);
    return uint16_t(words.size() + 1);
}

// What DOS leaves at the program's entry: an environment ending in the
// program's path, the command tail " n dsp7.drv d" in the PSP, DS = ES = PSP.
void write_program_start(RoutineMachine& m) {
    m.poke_text(0x07CA, 0x0000, "PATH=Z:\\");
    m.poke(0x07CA, 0x0009, {0, 1, 0});
    m.poke_text(0x07CA, 0x000C, "C:\\ZQKMCGA.EXE");
    m.poke_word(0x0813, 0x2C, 0x07CA);
    const char tail[] = " n dsp7.drv d\r";
    m.poke(0x0813, 0x80, {uint8_t(std::strlen(tail) - 1)});
    for (size_t i = 0; i < std::strlen(tail); i++) m.poke(0x0813, uint16_t(0x81 + i), {uint8_t(tail[i])});
    cpu_regs.DS = cpu_regs.ES = 0x0813;
}

uint16_t stack_arg(int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); }

struct Options {
    uint16_t free_paragraphs = 0x4000;
    uint16_t probe = 0;   // sys_file_paragraphs_opt's answer
    uint16_t answer = 1;  // career_question_dialog's answer
    int menus = 1;        // main-menu visits before the test ends the run
    bool fake_title = true;
    bool real_library = false;  // the run-time library's strings and the hotkey and input set-up as written
    bool real_services = false;  // timer, keyboard, memory set-up, file probe and DOS handlers as written
};

// Every callee of game_main as a recording fake; the run-time library's
// string routines do their work on the data segment.
template <class P>
struct MainRun {
    using Rid = typename P::Rid;
    GameMachine<P>& m;
    CallLog log;
    Fake* hotkeys = nullptr;
    Fake* herc = nullptr;

    MainRun(GameMachine<P>& m, const Options& o) : m(m) {
        log.answers["mem_free_paragraphs"] = {o.free_paragraphs};
        log.answers["sys_file_paragraphs_opt"] = {o.probe};
        log.answers["career_question_dialog"] = {o.answer};
        for (auto [id, args] : std::initializer_list<std::pair<Rid, const char*>>{
                 {Rid::gfx_init_video, ""},          {Rid::gfx_video_module_init, ""},
                 {Rid::mod_numlock_off, ""},         {Rid::mod_copy_block16, "f"},
                 {Rid::calibrate_timing, ""},        {Rid::surf_select_screen, ""},
                 {Rid::front_clip_full_screen, ""},  {Rid::front_load_file_or_prompt, "wn"},
                 {Rid::front_load_picture, "n"},     {Rid::mouse_init, ""},
                 {Rid::ui_open_screen, ""},          {Rid::surf_select_text_state, "f"},
                 {Rid::ui_show_picture_with_palette, "n"}, {Rid::snd_set_files_required, "n"},
                 {Rid::game_init_sound, "w"},        {Rid::snd_effects_disable, ""},
                 {Rid::snd_music_disable, ""},       {Rid::draw3d_init, ""},
                 {Rid::career_question_dialog, "w"}, {Rid::scene_init, "w"}})
            watch(m, log, id, args);
        if (!o.real_services)
            for (auto [id, args] : std::initializer_list<std::pair<Rid, const char*>>{
                     {Rid::timer_install_100hz, ""},     {Rid::mem_init_default, ""},
                     {Rid::input_install_keyboard, ""},  {Rid::sys_install_critical_handler, "f"},
                     {Rid::sys_file_paragraphs_opt, "w"}, {Rid::sys_install_divide_handler, ""},
                     {Rid::mem_free_paragraphs, ""}})
                watch(m, log, id, args);
        if (o.fake_title) watch(m, log, Rid::title_sequence, "");
        if (!o.real_library) {
            hotkeys = &watch(m, log, Rid::input_add_hotkey, "wf");
            watch(m, log, Rid::input_set_poll_hook, "f");
            watch(m, log, Rid::input_set_key_queue_size, "n");
        }
        herc = &watch(m, log, Rid::sys_hercules_graphics_mode, "");
        watch(m, log, Rid::res_load_packed, "w", [] { cpu_regs.DX = uint16_t(0x4000 + stack_arg(0)); });
        watch(m, log, Rid::mem_alloc, "wn", [] { cpu_regs.DX = 0x6000; });
        watch(m, log, Rid::sys_exit, "", [] { cpu_exit_program(0); });
        int menus = o.menus;
        watch(m, log, Rid::front_main_menu, "", [menus, this] {
            if (int(log.count("front_main_menu()")) == menus) cpu_exit_program(0);
        });
        if (o.real_library) return;
        stand_in_string_library(m, log);
    }

    // Texts of the library's stand-ins, in the caller's data segment.
    std::string text(uint16_t off) const { return m.text(cpu_regs.DS, off); }
    void put_text(uint16_t off, const std::string& s) const { m.poke_text(cpu_regs.DS, off, s.c_str()); }

    CallResult run(const std::vector<const char*>& words) {
        uint16_t argc = write_argv(m, words);
        return m.call(Rid::game_main, {argc, ARGV});
    }

    std::vector<std::pair<uint16_t, Far>> bindings() const {
        std::vector<std::pair<uint16_t, Far>> out;
        for (const Fake::Call& c : hotkeys->calls) out.push_back({c.args[0], Far{c.args[1], c.args[2]}});
        return out;
    }
};

TYPED_TEST(GameMain, StartUpCallsEveryServiceInOrder) {
    using P = TypeParam;
    GameMachine<P> m;
    write_data(m);
    MainRun<P> run(m, Options{});
    CallResult r = run.run({"n", "dsp7.drv", "d"});
    EXPECT_TRUE(r.exited);
    using ds = typename P::ds;
    using Rid = typename P::Rid;
    auto to = [](Rid id) { return hex(GameMachine<P>::far_to(id)); };
    const Lines expect = {
        "timer_install_100hz()",
        "mem_init_default()",
        "gfx_init_video()",
        "rtl_strcmp(0650," + hex(ds::opt_debug_word) + ")",
        "gfx_video_module_init()",
        "mod_numlock_off()",
        "input_install_keyboard()",
        "input_set_poll_hook(" + to(Rid::input_poll_default) + ")",
        "input_set_key_queue_size(5)",
        "mod_copy_block16(" + hex(P::cs::copy_block16_source) + ")",
        "calibrate_timing()",
        "input_add_hotkey(0010," + to(Rid::front_pause_box) + ")",
        "input_add_hotkey(0012," + to(Rid::mod_text_prompt_screen) + ")",
        "input_add_hotkey(3200," + to(Rid::career_sound_toggle_box_alt) + ")",
        "input_add_hotkey(0013," + to(Rid::career_sound_toggle_box) + ")",
        "sys_install_critical_handler(" + to(Rid::mod_message_box) + ")",
        "rtl_strcpy(" + hex(ds::driver_name) + ",0652)",
        "rtl_strcmp(065B," + hex(ds::opt_no_sound_word) + ")",
        "rtl_strcmp(065B," + hex(ds::opt_alt_driver_word) + ")",
        "rtl_toupper(0064)",
        "rtl_toupper(0053)",
        "rtl_toupper(0046)",
        "rtl_toupper(0044)",
        "rtl_strcmp(065B," + hex(ds::opt_param_zero_word) + ")",
        "surf_select_screen()",
        "front_clip_full_screen()",
        "sys_file_paragraphs_opt(" + hex(ds::disk_set_probe_file) + ")",
        "front_load_file_or_prompt(" + hex(ds::disk_check_file) + ",2)",
        "front_load_picture(15)",
        "mouse_init()",
        "ui_open_screen()",
        "input_add_hotkey(0018," + to(Rid::front_quit_dialog) + ")",
        "input_add_hotkey(0011," + to(Rid::front_quit_dialog) + ")",
        "res_load_packed(" + hex(ds::resource_main_text_style) + ")",
        "res_load_packed(" + hex(ds::resource_digit_text_style) + ")",
        "res_load_packed(" + hex(ds::resource_title_text_style) + ")",
        "res_load_packed(" + hex(ds::resource_fourth) + ")",
        "surf_select_text_state(" + hex(0x4000 + ds::resource_main_text_style) + ":0000)",
        "ui_show_picture_with_palette(0)",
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
    EXPECT_EQ(run.log.lines, expect);
    EXPECT_EQ(m.ds_word(P::ds::bout_default_text_state), 0x0000);
    // res_load_packed's fake answers 4000h + the name's offset as the segment.
    EXPECT_EQ(m.ds_word(ds::bout_default_text_state + 2), 0x4000 + ds::resource_main_text_style) << "main text style";
    EXPECT_EQ(m.ds_word(ds::bout_panel_font + 2), 0x4000 + ds::resource_digit_text_style) << "digit text style";
    EXPECT_EQ(m.ds_word(ds::title_text_style + 2), 0x4000 + ds::resource_title_text_style) << "title text style";
    EXPECT_EQ(m.ds_word(ds::show_result_text_state + 2), 0x4000 + ds::resource_fourth) << "fourth resource";
    EXPECT_EQ(m.ds_word(ds::song_buffer + 2), 0x6000) << "song buffer";
    EXPECT_EQ(m.ds_word(P::ds::debug_switch), 0) << "no debug console";
    // Nothing else of the data segment changes (bytes that differ afterwards).
    auto at = [](int off) { return RoutineMachine::lin(P::dgroup, uint16_t(off)); };
    EXPECT_EQ(m.writes(), (ByteRanges{{at(ds::driver_param), 2},
                                      {at(ds::driver_name), 3},  // "SPK7.DRV" became "dsp7.drv"
                                      {at(ds::driver_name + 5), 3},
                                      {at(ds::bout_default_text_state + 2), 2},
                                      {at(ds::sound_setting), 1},
                                      {at(ds::song_buffer + 3), 1},
                                      {at(ds::title_text_style + 2), 2},
                                      {at(ds::show_result_text_state + 2), 2},
                                      {at(ds::bout_panel_font + 2), 2}}));
}

TYPED_TEST(GameMain, CommandWordsPickDriverSettingAndHotkeys) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using M = GameMachine<P>;
    const Far pause = M::far_to(Rid::front_pause_box), text_page = M::far_to(Rid::mod_text_prompt_screen);
    const Far music = M::far_to(Rid::career_sound_toggle_box_alt), effects = M::far_to(Rid::career_sound_toggle_box);
    const Far quit = M::far_to(Rid::front_quit_dialog), inert = M::far_to(Rid::game_null_hotkey);
    using Bindings = std::vector<std::pair<uint16_t, Far>>;
    const Bindings usual = {{0x0010, pause}, {0x0012, text_page}, {0x3200, music},
                            {0x0013, effects}, {0x0018, quit},    {0x0011, quit}};
    const Bindings silent = {{0x0010, pause}, {0x0012, text_page}, {0x3200, music}, {0x0013, effects},
                             {0x3200, inert}, {0x0013, inert},     {0x0018, quit},  {0x0011, quit}};
    struct Case {
        const char* why;
        std::vector<const char*> words;
        uint16_t setting;
        const char* name;
        uint16_t param;
        bool silent, debug;
    };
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
        GameMachine<P> m;
        write_data(m);
        MainRun<P> run(m, Options{});
        CallResult r = run.run(c.words);
        EXPECT_TRUE(r.exited) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::sound_setting), c.setting) << c.why;
        EXPECT_EQ(ds_text(m, P::ds::driver_name), c.name) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::driver_param), c.param) << c.why;
        EXPECT_EQ(run.bindings(), c.silent ? silent : usual) << c.why;
        EXPECT_EQ(run.log.count("snd_effects_disable()"), c.silent ? 1u : 0u) << c.why;
        EXPECT_EQ(run.log.count("snd_music_disable()"), c.silent ? 1u : 0u) << c.why;
        EXPECT_EQ(run.herc->count(), c.debug ? 1u : 0u) << c.why;
        EXPECT_EQ(m.ds_word(P::ds::debug_switch), c.debug ? 1 : 0) << c.why;
        EXPECT_EQ(run.log.count("game_init_sound(" + hex(P::ds::driver_name) + ")"), 1u) << c.why;
    }
}

TYPED_TEST(GameMain, SoundOffSwitchesMusicAndEffectsOffAfterTheDriverLoads) {
    using P = TypeParam;
    GameMachine<P> m;
    write_data(m);
    MainRun<P> run(m, Options{});
    run.run({"n", "dsp7.drv", "q"});
    Lines names = run.log.names();
    auto at = std::find(names.begin(), names.end(), "game_init_sound");
    ASSERT_LT(at + 3, names.end());
    EXPECT_EQ(Lines(at, at + 4),
              (Lines{"game_init_sound", "snd_effects_disable", "snd_music_disable", "sys_install_divide_handler"}));
}

// The switched-off sound keys: bound to a handler that returns at once.
TYPED_TEST(GameMain, NullHotkeyDoesNothing) {
    using P = TypeParam;
    GameMachine<P> m;
    CallResult r = m.call(P::Rid::game_null_hotkey);
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(m.writes(), ByteRanges{});
}

// The four resident fonts loaded from their files by the packed loader on
// the real memory manager, the rest of the start-up fakes: fonts whose
// blocks hold the 22 bytes of text state the text routines write load (a
// font of 17 bytes has two paragraphs); one of 16 bytes or none, in a block
// of one paragraph or less, is the damaged file's stop naming it, before
// its far pointer is kept. Nothing outside the blocks and the data segment
// changes.
TYPED_TEST(ResidentFonts, AFontShorterThanItsTextStateIsADamagedFile) {
    using P = TypeParam;
    using ds = typename P::ds;
    struct Case {
        int font;        // the short one
        uint16_t bytes;  // its unpacked size
        bool stops;
    };
    const uint16_t names[4] = {ds::resource_main_text_style, ds::resource_digit_text_style,
                               ds::resource_title_text_style, ds::resource_fourth};
    const char* files[4] = {"FONT.P", "DIGIT.P", "TITLE.P", "MISC.P"};
    for (const Case& c : {Case{0, 22, false}, Case{2, 17, false}, Case{1, 16, true}, Case{3, 0, true}}) {
        const std::string what = std::to_string(c.font) + ": " + std::to_string(c.bytes) + " bytes";
        GameMachine<P> m;
        write_data(m);
        const RoutineFn load = P::fn[size_t(P::Rid::res_load_packed)], alloc = P::fn[size_t(P::Rid::mem_alloc)];
        MainRun<P> run(m, Options{});
        m.install(P::Rid::res_load_packed, load);
        m.install(P::Rid::mem_alloc, alloc);
        DosFolder f;
        f.serve(m);
        pack_arena::Arena<P> a(m);
        block_arena::decoder_table(m);
        for (int i = 0; i < 4; i++) {
            // A method-1 stream of one run: the font's bytes, all 41h.
            const uint16_t n = i == c.font ? c.bytes : 22;
            f.put(files[i], {1, uint8_t(n), 0, 0, 4, 0, 0, 0, 0x84, 0xF0, 0xF1, 0xF2, 0xF3, 0xF2, uint8_t(n), 0, 0x41});
        }
        const CallResult r = run.run({});
        const uint16_t high = m.ds_word(ds::mem_high_water);
        if (high > pack_arena::START) a.blocks.push_back({pack_arena::START, uint16_t(high - pack_arena::START)});
        a.blocks.push_back({P::dgroup, 0x1000});
        EXPECT_EQ(a.strays(), "") << what;
        EXPECT_TRUE(r.exited) << what;
        if (!c.stops) {
            EXPECT_FALSE(a.stop.hit) << what;
            EXPECT_EQ(run.log.count("front_main_menu()"), 1u) << what << ": the start-up goes on";
            const uint16_t seg = m.ds_word(uint16_t(ds::title_text_style + 2));
            EXPECT_EQ(m.byte(seg, uint16_t(c.font == 2 ? 16 : 21)), 0x41) << what;
            continue;
        }
        EXPECT_TRUE(a.stop.hit) << what;
        EXPECT_EQ(a.stop.msg, ds::msg_packed_failed) << what;
        EXPECT_EQ(a.stop.arg, names[c.font]) << what << ": the font file named";
        const uint16_t slots[4] = {ds::bout_default_text_state, ds::bout_panel_font, ds::title_text_style,
                                   ds::show_result_text_state};
        EXPECT_EQ(m.ds_word(uint16_t(slots[c.font] + 2)), 0) << what << ": its far pointer not kept";
    }
}

// The flags of SP - 2 by their definitions: CF, ZF, SF, OF, PF, AF.
std::array<int, 6> flags_of_sub2(uint16_t sp) {
    const uint16_t d = uint16_t(sp - 2);
    return {sp < 2, d == 0, d >> 15, sp == 0x8000 || sp == 0x8001, __builtin_parity(d & 0xFF) == 0, (sp & 0xF) < 2};
}

// The switched-off hotkey's only trace is the flags of SUB SP,2 on the SP
// its two-byte frame starts from (BP pushed), each case a flag's edge; every
// flag is set the other way before the call.
TYPED_TEST(NullHotkey, LeavesTheFlagsOfItsFrame) {
    using P = TypeParam;
    static uint16_t at;  // SP at the SUB
    for (uint16_t sp : {uint16_t(0xFEF0), uint16_t(2), uint16_t(1), uint16_t(0x8001), uint16_t(0x8000),
                        uint16_t(0x0011), uint16_t(0x0124)}) {
        GameMachine<P> m;
        at = sp;
        static const auto call = [] {
            const uint16_t outer = cpu_regs.SP;
            cpu_regs.SP = uint16_t(at + 6);
            Routine::push(0x1234);  // a far return address, then the routine pushes BP
            Routine::push(0x5678);
            const std::array<int, 6> f = flags_of_sub2(at);
            cpu_regs.CF = !f[0], cpu_regs.ZF = !f[1], cpu_regs.SF = !f[2];
            cpu_regs.OF = !f[3], cpu_regs.PF = !f[4], cpu_regs.AF = !f[5];
            cpu_regs.BP = 0x4242;
            P::fn[size_t(P::Rid::game_null_hotkey)]();
            EXPECT_EQ(cpu_regs.SP, uint16_t(at + 6));
            cpu_regs.SP = outer;
            Routine::ret_far();
        };
        CallResult r = m.run(+call, RoutineKind::FAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ((std::array<int, 6>{r.regs.CF, r.regs.ZF, r.regs.SF, r.regs.OF, r.regs.PF, r.regs.AF}),
                  flags_of_sub2(sp))
            << "SP " << std::hex << sp;
        EXPECT_EQ(r.regs.BP, 0x4242);
    }
}

// Its six instructions (PUSH BP, MOV BP,SP, SUB SP,2, MOV SP,BP, POP BP,
// RETF), one cycle each.
TYPED_TEST(NullHotkey, ChargesItsSixInstructions) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::game_null_hotkey).returned);
    EXPECT_EQ(cpu_cycles - start, 6u);
}

TYPED_TEST(GameMain, DiskSetFollowsTheProbeFile) {
    using P = TypeParam;
    for (uint16_t probe : {uint16_t(0), uint16_t(3)}) {
        GameMachine<P> m;
        write_data(m);
        MainRun<P> run(m, Options{.probe = probe});
        run.run({"n", "dsp7.drv", "d"});
        EXPECT_EQ(m.ds_word(P::ds::disk_set_index), probe ? 1 : 0);
        EXPECT_EQ(run.log.count("front_load_file_or_prompt(" + hex(P::ds::disk_check_file) + (probe ? ",1)" : ",2)")),
                  1u);
    }
}

TYPED_TEST(GameMain, MemoryQuestionShowsTheShortfall) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t mode_a, mode_b, need,
            free;  // the paged mode, the remap flag, the table word for setting 2, free paragraphs
        const char* message;                  // null: no question
    };
    const Case cases[] = {
        {"both modes off", 0, 0, 0x3000, 0x1000, nullptr},
        {"the remap flag: need above free", 0, 1, 0x3000, 0x2000, "Need 65536 more"},
        {"the remap flag: need equal to free", 0, 1, 0x2000, 0x2000, nullptr},
        {"the remap flag: free is signed", 0, 1, 0x0100, 0x9000, "Need 462848 more"},
        // The constant is 2ACFh as it stands, not counted in bytes: less
        // than the bytes at hand, so the shortfall shown is negative.
        {"the paged mode: below 2A85h, the constant", 1, 0, 0x3000, 0x2000, "Need -120113 more"},
        {"the paged mode: 2A85h itself is enough", 1, 0, 0x3000, 0x2A85, nullptr},
        {"the paged mode: 2A84h is not", 1, 0, 0, 0x2A84, "Need -163185 more"},
        {"both: the constant replaces the table word", 1, 1, 0x3000, 0x2000, "Need -120113 more"},
        {"both: the second test still runs", 1, 1, 0x1000, 0x2000, "Need -120113 more"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        write_data(m);
        m.set_ds_word(P::ds::alt_buffer_mode, c.mode_a);
        m.set_ds_word(P::ds::sprite_remap_flag, c.mode_b);
        m.set_ds_word(uint16_t(P::ds::memory_table + 4), c.need);
        MainRun<P> run(m, Options{.free_paragraphs = c.free});
        CallResult r = run.run({"n", "dsp7.drv", "d"});
        EXPECT_TRUE(r.exited) << c.why;
        std::vector<std::string> asked;
        for (const std::string& l : run.log.lines)
            if (l.rfind("career_question_dialog(", 0) == 0) asked.push_back(l);
        if (!c.message) {
            EXPECT_TRUE(asked.empty()) << c.why;
            continue;
        }
        // The number at [BP-14h], the message at [BP-62h] of the frame built
        // under the call's return address (BP = FEF6h).
        EXPECT_EQ(asked, (Lines{"career_question_dialog(FE94)"})) << c.why;
        EXPECT_EQ(ds_text(m, MESSAGE_AT), c.message) << c.why;
        EXPECT_EQ(run.log.count("rtl_strcpy(FE94," + hex(P::ds::memory_message_head) + ")"), 1u) << c.why;
        EXPECT_EQ(run.log.count("rtl_strcat(FE94,FEE2)"), 1u) << c.why;
        EXPECT_EQ(run.log.count("rtl_strcat(FE94," + hex(P::ds::memory_message_tail) + ")"), 1u) << c.why;
        EXPECT_EQ(run.log.count("scene_init(" + hex(P::ds::scene_file_name) + ")"), 1u) << c.why << ": yes goes on";
    }
}

// With memory enough, from the free count's CALL to the scene's: its
// store (3), the remap flag's test (2) and, when set, the table word's
// (5), the paged mode's test (2) and, when set, the free count's (2), then
// the scene's MOV / PUSH / CALL (3).
TYPED_TEST(GameMainStretches, TheMemoryTestsAreChargedByTheWayTheyGo) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t paged, remap;
        uint64_t charged;
    };
    for (const Case& c : {Case{0, 0, 3 + 2 + 2 + 3}, Case{0, 1, 3 + 2 + 5 + 2 + 3}, Case{1, 0, 3 + 2 + 2 + 2 + 3},
                          Case{1, 1, 3 + 2 + 5 + 2 + 2 + 3}}) {
        GameMachine<P> m;
        write_data(m);
        m.set_ds_word(P::ds::alt_buffer_mode, c.paged);
        m.set_ds_word(P::ds::sprite_remap_flag, c.remap);
        m.set_ds_word(uint16_t(P::ds::memory_table + 4), 0x1000);
        MainRun<P> run(m, Options{.free_paragraphs = 0x3000});
        uint64_t counted = 0, scene = 0;
        watch(m, run.log, Rid::mem_free_paragraphs, "", [&counted] { counted = cpu_cycles; });
        watch(m, run.log, Rid::scene_init, "w", [&scene] { scene = cpu_cycles; });
        EXPECT_TRUE(run.run({"n", "dsp7.drv", "d"}).exited);
        EXPECT_EQ(scene - counted, c.charged) << c.paged << c.remap;
    }
}

// The cycle count at each stamped callee's entry, by name.
std::vector<std::pair<std::string, uint64_t>> entries;

// Watches a callee again, stamping its entry, then doing `then`.
template <class P>
void stamp(GameMachine<P>& m, CallLog& log, typename P::Rid id, std::function<void()> then = {}) {
    const char* name = P::addr[size_t(id)].name;
    watch(m, log, id, "", [name, then] {
        entries.push_back({name, cpu_cycles});
        if (then) then();
    });
}

// The memory question's stretches, answered no, by the test that found the
// shortage: from the need's last pass to the free count's first jump back
// (the need's two stores, the paged mode's CMP / JZ, its constant's two
// stores when set, MOV / CWD / MOV CX), from the free count's last pass to
// rtl_ltoa (the free count's two stores, MOV / PUSH 10, LEA / PUSH, the
// need's two loads, SUB / SBB, two PUSHes, CALL), each text's copy (ADD
// SP, two pushed offsets, CALL), the question (ADD SP, LEA / PUSH, CALL)
// and its answer (ADD SP, OR / JNZ, CALL). Before them, the far address of
// the block copy at start-up: ADD SP, its two words moved and pushed, CALL.
TYPED_TEST(GameMainStretches, TheMemoryQuestionChargesItsStoresPushesAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        uint16_t paged, remap;
        uint64_t between_shifts;
    };
    for (const Case& c : {Case{"the table's need", 0, 1, 3 + 4 + 4 + 3}, Case{"the paged mode's constant", 1, 0, 3 + 4 + 2 + 4 + 3}}) {
        GameMachine<P> m;
        write_data(m);
        m.set_ds_word(P::ds::alt_buffer_mode, c.paged);
        m.set_ds_word(P::ds::sprite_remap_flag, c.remap);
        m.set_ds_word(uint16_t(P::ds::memory_table + 4), 0x3000);
        MainRun<P> run(m, Options{.free_paragraphs = 0x2000, .answer = 0});
        entries.clear();
        for (Rid id : {Rid::input_set_key_queue_size, Rid::mod_copy_block16, Rid::rtl_ltoa, Rid::rtl_strcat,
                       Rid::career_question_dialog})
            stamp(m, run.log, id);
        stamp(m, run.log, Rid::rtl_strcpy, [&m] {  // the driver's name still copied for the letter's loop
            m.poke_text(cpu_regs.DS, stack_arg(0), m.text(cpu_regs.DS, stack_arg(1)).c_str());
        });
        stamp(m, run.log, Rid::sys_exit, [] { cpu_exit_program(0); });
        std::vector<uint64_t> polls;
        {
            PollTrail trail(m.traces);
            EXPECT_TRUE(run.run({"n", "dsp7.drv", "d"}).exited) << c.why;
            for (const auto& p : trail.polls) polls.push_back(p.cycles);
        }
        ASSERT_EQ(polls.size(), 2u + 3u + 3u) << c.why << ": the driver loop's two, each shift's three";
        EXPECT_EQ(polls[5] - polls[4], c.between_shifts) << c.why;
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.first);
        ASSERT_EQ(names.size(), 9u) << c.why;  // the key queue's, the block copy's, argv[2]'s copy, then these:
        EXPECT_EQ(Lines(names.begin() + 3, names.end()),
                  (Lines{"rtl_ltoa", "rtl_strcpy", "rtl_strcat", "rtl_strcat", "career_question_dialog", "sys_exit"}))
            << c.why;
        EXPECT_EQ(entries[1].second - entries[0].second, 6u) << "the block copy's far address";
        EXPECT_EQ(entries[3].second - polls[7], 3u + 13u) << c.why << ": the free count's last pass to rtl_ltoa";
        const uint64_t after[] = {6, 6, 6, 4, 4};  // to strcpy, strcat, strcat, the question, sys_exit
        for (size_t i = 0; i < 5; i++)
            EXPECT_EQ(entries[4 + i].second - entries[3 + i].second, after[i]) << c.why << ": to " << names[4 + i];
    }
}

TYPED_TEST(GameMain, AnsweringNoEndsTheProgramThroughSysExit) {
    using P = TypeParam;
    GameMachine<P> m;
    write_data(m);
    m.set_ds_word(P::ds::sprite_remap_flag, 1);
    m.set_ds_word(uint16_t(P::ds::memory_table + 4), 0x3000);
    MainRun<P> run(m, Options{.free_paragraphs = 0x1000, .answer = 0});
    CallResult r = run.run({"n", "dsp7.drv", "d"});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 0);
    Lines names = run.log.names();
    EXPECT_EQ(names.back(), "sys_exit");
    EXPECT_EQ(run.log.count("scene_init(" + hex(P::ds::scene_file_name) + ")"), 0u);
    EXPECT_EQ(run.log.count("rtl_ltoa(131072,FEE2,10)"), 1u) << "need - have in bytes, radix 10";
}

TYPED_TEST(GameMain, SoundOffReadsTheDiskSetWordAsItsMemoryNeed) {
    using P = TypeParam;
    GameMachine<P> m;
    write_data(m);
    m.set_ds_word(P::ds::sprite_remap_flag, 1);
    m.set_ds_word(P::ds::disk_set_index, 0x4000);  // setting 6 indexes past the table's end
    MainRun<P> run(m, Options{.free_paragraphs = 0x3000});
    run.run({"n", "dsp7.drv", "q"});
    EXPECT_EQ(ds_text(m, MESSAGE_AT), "Need 65536 more");
}

TYPED_TEST(GameMain, TitleAndMenuAlternateForEver) {
    using P = TypeParam;
    GameMachine<P> m;
    write_data(m);
    MainRun<P> run(m, Options{.menus = 3});
    CallResult r = run.run({"n", "dsp7.drv", "d"});
    EXPECT_TRUE(r.exited);
    Lines names = run.log.names();
    EXPECT_EQ(Lines(names.end() - 6, names.end()), (Lines{"title_sequence", "front_main_menu", "title_sequence",
                                                          "front_main_menu", "title_sequence", "front_main_menu"}));
}

// The loop's pass, its callees faked to charge nothing: PUSH CS and CALL
// the title sequence (of this segment); CALL the menu; the JMP back.
std::vector<uint64_t> loop_entries;  // the cycle count at each callee's entry

TYPED_TEST(GameMain, EachPassOfTheMainLoopChargesItsTwoCallsAndItsJumpBack) {
    using P = TypeParam;
    GameMachine<P> m;
    write_data(m);
    MainRun<P> run(m, Options{.menus = 3});
    loop_entries.clear();
    watch(m, run.log, P::Rid::title_sequence, "", [] { loop_entries.push_back(cpu_cycles); });
    watch(m, run.log, P::Rid::front_main_menu, "", [&run] {
        loop_entries.push_back(cpu_cycles);
        if (run.log.count("front_main_menu()") == 3) cpu_exit_program(0);
    });
    EXPECT_TRUE(run.run({"n", "dsp7.drv", "d"}).exited);
    ASSERT_EQ(loop_entries.size(), 6u);
    for (size_t i = 1; i + 1 < loop_entries.size(); i += 2) {
        EXPECT_EQ(loop_entries[i] - loop_entries[i - 1], 1u) << "CALL the menu";
        EXPECT_EQ(loop_entries[i + 1] - loop_entries[i], 3u) << "the JMP back, PUSH CS and CALL the title sequence";
    }
}

// Whole start-ups on the modules as written: the programs that have them.
JABWELL_PROGRAMS(GameMainWhole, Vga);

// From the program's entry: the run-time start-up splits the command tail
// into argc and argv and calls game_main, which runs its start-up into the
// title sequence, skipped at the first reveal. The run-time library's string
// routines, the hotkey table and the input set-up run as written; the other
// services, which need DOS, the timer or the video card, are fakes.
TYPED_TEST(GameMainWhole, StartsFromTheProgramEntry) {
    using P = TypeParam;
    GameMachine<P> m;
    write_data(m);
    write_program_start(m);
    for (uint16_t off : {P::ds::title_bitmap, P::ds::bout_default_text_state}) m.poke_word(P::dgroup, off, off);

    MainRun<P> run(m, Options{.fake_title = false, .real_library = true});
    using Rid = typename P::Rid;
    CallLog& log = run.log;
    log.answers["show_reveal_screen"] = {1};
    for (auto [id, args] : std::initializer_list<std::pair<Rid, const char*>>{
             {Rid::input_flush_bios_keys, ""},      {Rid::surf_select_back_buffer, ""},
             {Rid::gfx_clear_clip_window, "n"},     {Rid::gfx_draw_rle_bitmap, "f"},
             {Rid::show_reveal_screen, ""},         {Rid::game_load_song, "n"},
             {Rid::surf_free_back_buffer, ""},      {Rid::front_release_picture_slot, "n"}})
        watch(m, log, id, args);
    CallResult r = m.run(kit_entry<P>, RoutineKind::FAR, {});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(m.traces.front(), Here<P>::id_of(Rid::rtl_startup)) << "the run-time start-up";
    EXPECT_EQ(m.ds_word(P::ds::sound_setting), 2) << "dsp7.drv from the tail";
    EXPECT_EQ(ds_text(m, P::ds::driver_name), "dsp7.drv");
    // The hotkeys in the table: handler numbers by key, the handlers in their slots.
    EXPECT_EQ(m.byte(P::dgroup, P::ds::hotkey_chars + 0x10), 1) << "Ctrl+P";
    EXPECT_EQ(m.byte(P::dgroup, P::ds::hotkey_chars + 0x12), 2) << "Ctrl+R";
    EXPECT_EQ(m.byte(P::dgroup, P::ds::hotkey_scans + 0x32), 3) << "Alt+M";
    EXPECT_EQ(m.byte(P::dgroup, P::ds::hotkey_chars + 0x13), 4) << "Ctrl+S";
    EXPECT_EQ(m.byte(P::dgroup, P::ds::hotkey_chars + 0x18), 5) << "Ctrl+X";
    EXPECT_EQ(m.byte(P::dgroup, P::ds::hotkey_chars + 0x11), 5) << "Ctrl+Q, the same handler";
    EXPECT_EQ(m.far_at(P::dgroup, P::ds::hotkey_slots), GameMachine<P>::far_to(Rid::front_pause_box));
    EXPECT_EQ(m.word(P::dgroup, P::ds::hotkey_slots + 4 * 4), GameMachine<P>::far_to(Rid::front_quit_dialog).off);
    EXPECT_EQ(m.far_at(P::dgroup, P::ds::poll_hook), GameMachine<P>::far_to(Rid::input_poll_default))
        << "the poll hook";
    Lines names = log.names();
    auto from = std::find(names.begin(), names.end(), "scene_init");
    ASSERT_NE(from, names.end());
    EXPECT_EQ(Lines(from, names.end()),
              (Lines{"scene_init", "input_flush_bios_keys", "front_load_picture", "surf_select_back_buffer",
                     "gfx_clear_clip_window", "gfx_draw_rle_bitmap", "show_reveal_screen", "game_load_song",
                     "surf_free_back_buffer", "front_release_picture_slot", "surf_select_text_state",
                     "front_main_menu"}));
}

// DOS as the start-up meets it: the version and PSP, one free area from 4000h
// to A000h, interrupt vectors read and set in the table itself, a probe file
// of 21h bytes, and the program's end.
template <class P>
void script_dos(GameMachine<P>& m, std::vector<std::string>& opened) {
    m.on_int(0x21, [&m, &opened] {
        const uint8_t ah = hi(cpu_regs.AX), al = lo(cpu_regs.AX);
        cpu_regs.CF = 0;
        switch (ah) {
        case 0x30: cpu_regs.AX = 5; break;
        case 0x62: cpu_regs.BX = 0x0813; break;
        case 0x48:
            if (cpu_regs.BX > 0x6000) cpu_regs.CF = 1, cpu_regs.AX = 8, cpu_regs.BX = 0x6000;
            else cpu_regs.AX = 0x4000;
            break;
        case 0x4A:
            if (uint32_t(cpu_regs.ES) + cpu_regs.BX > 0xA000)
                cpu_regs.CF = 1, cpu_regs.AX = 8, cpu_regs.BX = uint16_t(0xA000 - cpu_regs.ES);
            break;
        case 0x35:
            cpu_regs.BX = cpu_read_word(0, uint16_t(4 * al));
            cpu_regs.ES = cpu_read_word(0, uint16_t(4 * al + 2));
            break;
        case 0x25:
            cpu_write_word(0, uint16_t(4 * al), cpu_regs.DX);
            cpu_write_word(0, uint16_t(4 * al + 2), cpu_regs.DS);
            break;
        case 0x3D:
            opened.push_back(m.text(cpu_regs.DS, cpu_regs.DX));
            cpu_regs.AX = 5;
            break;
        case 0x42: set_dx_ax(al == 2 ? 0x21 : 0); break;
        case 0x3E: break;
        case 0x4C: cpu_exit_program(al);
        default: ADD_FAILURE() << "int 21h function " << std::hex << int(ah) << " is not scripted";
        }
    });
}

// From the program's entry again, now with the timer, the keyboard, the
// memory manager's set-up, the file probe and the error handlers as written,
// on the machine's interrupt controller, PIT model and port 60h, against
// scripted DOS. The title sequence runs up to its five-second hold; the
// stick's fake stands in for the game port and is where the player presses
// Enter, 30 interrupts into the hold. The screen, sound and menu modules
// stay recording fakes.
TYPED_TEST(GameMainWhole, StartsOnTheRealTimerAndKeyboard) {
    using P = TypeParam;
    constexpr uint64_t PERIOD = 11932;  // PIT ticks between two interrupts at 100 Hz
    constexpr uint32_t BIOS_TIMER = 0xF000FE08, BIOS_KEYBOARD = 0xF000E987;
    GameMachine<P> m;
    write_data(m);
    write_program_start(m);
    m.use_machine_ports();
    m.use_machine_interrupts();
    connect_pit_model();
    m.poke_word(0, 0x20, 0xFE08), m.poke_word(0, 0x22, 0xF000);
    m.poke_word(0, 0x24, 0xE987), m.poke_word(0, 0x26, 0xF000);
    m.poke(P::dgroup, P::ds::key_chars_normal + 0x1C, {0x0D});  // Enter in the normal translation table
    // The memory manager's table: two sentinels; the need for setting 2 is
    // exactly the arena DOS gives, so no question is asked.
    m.set_ds_word(P::ds::mem_table_first, 0x7E40);
    m.set_ds_word(P::ds::mem_table_last, 0x7E40 + 18);
    m.set_ds_word(P::ds::sprite_remap_flag, 1);
    m.set_ds_word(uint16_t(P::ds::memory_table + 4), 0x6000);
    std::vector<std::string> opened;
    script_dos(m, opened);

    MainRun<P> run(m, Options{.fake_title = false, .real_library = true, .real_services = true});
    using Rid = typename P::Rid;
    using M = GameMachine<P>;
    CallLog& log = run.log;
    log.answers["snd_channel_marker"] = {2, 4, 5};  // every marker already reached
    for (auto [id, args] : std::initializer_list<std::pair<Rid, const char*>>{
             {Rid::surf_select_back_buffer, ""},   {Rid::gfx_clear_clip_window, "n"},
             {Rid::gfx_draw_rle_bitmap, "f"},      {Rid::show_reveal_screen, ""},
             {Rid::game_load_song, "n"},           {Rid::surf_free_back_buffer, ""},
             {Rid::front_release_picture_slot, "n"}, {Rid::front_free_picture_slot, "n"},
             {Rid::snd_channel_marker, "n"},       {Rid::ui_fire_pressed, ""},
             {Rid::gfx_draw_bitmap_fast, "f"},     {Rid::gfx_or_bitmap, "f"}})
        watch(m, log, id, args);
    struct Moment {
        uint32_t count = 0, game_ticks = 0, bios_ticks = 0;
        uint64_t pit = 0;
    };
    auto now = [&m] {
        return Moment{m.ds_dword(P::ds::timer_count), m.ds_dword(P::ds::timer_game_ticks), m.dword(0x40, 0x6C),
                      cpu_pit_from_cycles()};
    };
    Moment hold, press;
    bool in_hold = false, pressed = false;
    Fake& stick = m.fake(Rid::input_joystick_read);
    stick.action = [&] {
        if (!in_hold) hold = now(), in_hold = true;
        if (!pressed && m.ds_dword(P::ds::timer_count) == hold.count + 30) {
            press = now(), pressed = true;
            cpu_key_event(0x1C, false, true);
        }
        cpu_regs.AX = 0;
    };
    m.budget = 20'000'000;
    CallResult r = m.run(kit_entry<P>, RoutineKind::FAR, {});
    ASSERT_TRUE(r.exited);
    ASSERT_TRUE(pressed) << "the hold ended before the press";
    const Moment end = now();

    // The game's handlers on the timer, keyboard and BIOS keyboard vectors.
    EXPECT_EQ(m.far_at(0, 0x20), M::far_to(Rid::timer_isr));
    EXPECT_EQ(m.far_at(0, 0x24), M::far_to(Rid::input_keyboard_isr));
    EXPECT_EQ(m.far_at(0, 0x58), M::far_to(Rid::input_next_key));
    EXPECT_EQ(m.ds_dword(P::ds::timer_saved_vector), BIOS_TIMER);
    EXPECT_EQ(m.ds_dword(P::ds::kbd_saved_int09), BIOS_KEYBOARD);

    // 100 interrupts a second, every fifth a game tick passed on to the BIOS.
    EXPECT_NEAR(double(press.pit - hold.pit), 30.0 * PERIOD, double(PERIOD));
    EXPECT_EQ(end.game_ticks, end.count / 5);
    EXPECT_EQ(end.bios_ticks - hold.bios_ticks, end.game_ticks - hold.game_ticks);
    EXPECT_EQ(m.ds_dword(P::ds::timer_deadline), hold.count + 500) << "the hold's deadline, five seconds on";
    EXPECT_LE(end.count - press.count, 1u) << "the key ended the hold at once";
    EXPECT_EQ(cpu_irq_in_service, 0) << "every interrupt acknowledged";

    // Enter went through port 60h and the game's handler into its queue of
    // five, and the poll hook took it from there.
    EXPECT_EQ(m.ds_word(P::ds::key_queue_capacity), 10) << "queue capacity";
    EXPECT_EQ(m.ds_word(P::ds::key_queue), 0x000D);
    EXPECT_EQ(m.ds_word(P::ds::key_queue_write), 2) << "one word written";
    EXPECT_EQ(m.ds_word(P::ds::key_queue_count), 0) << "and read";
    EXPECT_EQ(m.ds_word(P::ds::key_last_make), 0x1C);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::key_table + 0x1C), 1) << "Enter held";
    Lines names = log.names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "front_load_picture"), 3) << "no text pages";
    EXPECT_EQ(Lines(log.lines.end() - 3, log.lines.end()),
              (Lines{"front_release_picture_slot(8)", "surf_select_text_state(40FA:0000)", "front_main_menu()"}));

    // The memory set-up's arena and the probe file's disk set.
    EXPECT_EQ(m.ds_word(P::ds::mem_arena_start), 0x4000);
    EXPECT_EQ(m.ds_word(P::ds::mem_arena_end), 0xA000);
    EXPECT_EQ(log.count("career_question_dialog(FE94)"), 0u);
    EXPECT_EQ(opened, (std::vector<std::string>{"DISKB.TAG"}));
    EXPECT_EQ(m.ds_word(P::ds::disk_set_index), 1);

    // The exit chain, the timer's restore first, gives the BIOS its vectors
    // and its 18.2 interrupts a second back.
    const std::vector<Far> chain = {M::far_to(Rid::timer_restore), M::far_to(Rid::input_remove_keyboard),
                                    M::far_to(Rid::sys_restore_critical_handler),
                                    M::far_to(Rid::sys_restore_divide_handler), Far{0, 0}};
    for (size_t i = 0; i < chain.size(); i++)
        EXPECT_EQ(m.far_at(P::dgroup, uint16_t(P::ds::exit_handlers + 4 * i)), chain[i]) << i;
    m.outs.clear();
    ASSERT_TRUE(m.call(Rid::sys_run_exit_handlers).returned);
    EXPECT_EQ(m.dword(0, 0x20), BIOS_TIMER);
    EXPECT_EQ(m.dword(0, 0x24), BIOS_KEYBOARD);
    std::vector<std::pair<uint16_t, uint8_t>> channel0;
    for (auto o : m.outs)
        if (o.first == 0x40) channel0.push_back(o);
    EXPECT_EQ(channel0, (std::vector<std::pair<uint16_t, uint8_t>>{{0x40, 0}, {0x40, 0}}));
}

// Each stretch of the start-up between two calls charges its pushes (a
// constant moved and pushed, a far routine's two words so), the CALL, the
// ADD SP after and the tests between: with each kind of command words, and
// the probe file present and not. The run ends inside the menu's stand-in,
// so the last stretch is not one of the routine's.
// The driver loop's passes that find no match: the test of the setting
// (CMP / JGE), the entry's letter (MOV BX / SHL / MOV BX,[BX+table] / MOV
// AL,[BX] / CBW / PUSH / CALL), ADD SP and the compare with its jump, then
// INC [setting] and the JMP back: 14 from one jump back to the next.
TYPED_TEST(GameMainStretches, TheDriverLoopChargesItsStepAndJumpBack) {
    using P = TypeParam;
    GameMachine<P> m;
    write_data(m);
    MainRun<P> run(m, Options{});
    std::vector<uint64_t> at;
    {
        PollTrail trail(m.traces);
        EXPECT_TRUE(run.run({"n", "dsp7.drv", "d"}).exited);
        for (const auto& p : trail.polls) at.push_back(p.cycles);
    }
    ASSERT_EQ(at.size(), 2u) << "the letters S and F pass, D matches";
    EXPECT_EQ(at[1] - at[0], 14u);
}

TYPED_TEST(GameMain, EachStretchChargesItsCallsPushesAndAddSp) {
    using P = TypeParam;
    for (const std::vector<const char*>& words :
         {std::vector<const char*>{}, {"n", "dsp7.drv", "d"}, {"n", "dsp7.drv", "q"}, {"n", "dsp7.drv", "t"},
          {"n", "dsp7.drv", "z"}, {"m"}}) {
        for (uint16_t probe : {0, 1}) {
            GameMachine<P> m;
            write_data(m);
            Options o;
            o.probe = probe;
            MainRun<P> run(m, o);
            std::vector<std::string> shortfalls;
            {
                CallStretches stretches(run.log);
                EXPECT_TRUE(run.run(words).exited);
                shortfalls = stretches.short_of_calls();
            }
            ASSERT_FALSE(shortfalls.empty());
            EXPECT_EQ(shortfalls.back().rfind("from front_main_menu() to the return", 0), 0u) << shortfalls.back();
            shortfalls.pop_back();
            EXPECT_EQ(shortfalls, std::vector<std::string>{}) << words.size() << " " << probe;
        }
    }
}

}  // namespace
