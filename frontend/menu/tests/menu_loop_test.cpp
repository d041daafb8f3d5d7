// The menu loop driven by scripted SDL events, checked through the menu's
// state and its canvas; each page is also written as a PNG for a person to
// look at.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "frontend/tests/test_env.h"
#include "instrument/cheats.h"
#include "frontend/menu/menu.h"
#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_items.h"
#include "frontend/menu/tests/menu_panel_check.h"
#include "testing/png.h"
#include "frontend/settings.h"
#include "frontend/tests/test_folder.h"

namespace fs = std::filesystem;

namespace JABWELL_TEST_ID {

std::vector<int32_t> applied;
void record_apply(int32_t flags) { applied.push_back(flags); }

SDL_Event key_event(Uint32 type, int scancode, int mod = 0, int repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = SDL_Scancode(scancode);
    e.key.keysym.mod = Uint16(mod);
    e.key.repeat = Uint8(repeat);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event button_event(Uint32 type, int button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = Uint8(button);
    e.button.x = x;
    e.button.y = y;
    return e;
}

class MenuLoop : public ::testing::Test {
protected:
    Settings settings;
    CheatFlags cheats{};
    MenuSetup setup{};
    fs::path dir;
    std::string cfg;

    void SetUp() override {
        dir = fresh_test_folder("menu");
        cfg = (dir / "Jabwell.cfg").string();
        init(true);
    }
    void TearDown() override {
        menu_close();
        fs::remove_all(dir);
    }
    void init(bool with_cheats) {
        cfg_defaults(&settings);
        cheats = CheatFlags{};
        setup = MenuSetup{};
        setup.settings = &settings;
        setup.apply = record_apply;
        std::snprintf(setup.cfg_path, sizeof setup.cfg_path, "%s", cfg.c_str());
        setup.cheats = with_cheats ? &cheats : nullptr;
        menu_close();
        menu_init(&setup);
        std::memset(menu_key_swallow, 0, sizeof menu_key_swallow);
        std::memset(menu_key_down, 0, sizeof menu_key_down);
        menu_list_page = 0;  // as in a fresh process
        menu_selected_kind = 1;
        applied.clear();
        menu_changed = 0;
    }
    // Opens the menu and runs its first frame.
    void open() {
        menu_open();
        ASSERT_EQ(menu_frame(), 0);
        ASSERT_EQ(menu_open_state, 2);
    }
    // Opens the menu, enters the page two rows down and clicks the VISUALS
    // tab: the cursor on "Start fullscreen".
    void open_visuals() {
        open();
        key(SDL_SCANCODE_DOWN);
        key(SDL_SCANCODE_DOWN);
        key(SDL_SCANCODE_RETURN);
        click(40, 70);
        ASSERT_EQ(where(), "1|VISUALS|VISUALS|Start fullscreen|0");
    }
    void press(int scancode, int mod = 0) {
        SDL_Event down = key_event(SDL_KEYDOWN, scancode, mod), up = key_event(SDL_KEYUP, scancode, mod);
        EXPECT_EQ(menu_collect_event(&down), 1);
        EXPECT_EQ(menu_collect_event(&up), 1);
    }
    // One key and its frame, then the idle frame after it, as the host's
    // 70 frames a second would run them.
    int32_t key(int scancode, int mod = 0) {
        press(scancode, mod);
        int32_t result = menu_frame();
        menu_frame();
        return result;
    }
    int32_t click(int x, int y) {
        SDL_Event down = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y);
        SDL_Event up = button_event(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x, y);
        menu_collect_event(&down);
        menu_collect_event(&up);
        int32_t result = menu_frame();
        menu_frame();
        return result;
    }
    void move_mouse(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        EXPECT_EQ(menu_collect_event(&e), 1);
    }
    std::string where() {
        int32_t group, dialog;
        const char *item, *tab, *setting;
        menu_state_text(&group, &item, &tab, &setting, &dialog);
        return std::to_string(group) + "|" + item + "|" + tab + "|" + setting + "|" + std::to_string(dialog);
    }
    static uint8_t pixel(int y, int x) { return menu_page_canvas->pixels[y * 320 + x]; }
    // How many pixels of a colour lie in a rectangle of the page canvas.
    static int count(int colour, int top, int left, int bottom, int right) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += pixel(y, x) == colour;
        return n;
    }
    // Read as text: Jabwell.cfg is written as one, with CR LF line ends on Windows.
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The menu over a made-up game picture, twice enlarged, as a PNG.
    static void snapshot(const char* name) {
        std::vector<uint32_t> frame(64000);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                frame[size_t(y * 320 + x)] =
                    0xFF000000u | uint32_t(x * 255 / 320) << 16 | uint32_t(y * 255 / 200) << 8 | (((x / 16 + y / 16) & 1) ? 0x90u : 0x30u);
        menu_composite_overlay(frame.data());
        write_png(name, frame);
    }
    // A game picture with another colour at every pixel.
    static std::vector<uint32_t> busy_picture() {
        std::vector<uint32_t> frame(64000);
        uint32_t x = 0x2545F491u;
        for (uint32_t& pixel : frame) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            pixel = 0xFF000000u | (x & 0xFFFFFFu);
        }
        return frame;
    }
    // A 320x200 frame twice enlarged, as menu_pages/NAME.png in the build folder.
    static void write_png(const std::string& name, const std::vector<uint32_t>& frame) {
        std::vector<uint32_t> big(size_t(640) * 400);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) big[size_t(y) * 640 + size_t(x)] = frame[size_t(y / 2 * 320 + x / 2)];
        const char* build = std::getenv("JABWELL_BUILD_DIR");
        fs::path out = fs::path(build ? build : ".") / "menu_pages";
        fs::create_directories(out);
        EXPECT_TRUE(png_write((out / (name + ".png")).string(), big.data(), 640, 400));
    }
};

TEST_F(MenuLoop, GameEventFilter) {
    SDL_Event f4 = key_event(SDL_KEYDOWN, SDL_SCANCODE_F4);
    SDL_Event f4_repeat = key_event(SDL_KEYDOWN, SDL_SCANCODE_F4, 0, 1);
    SDL_Event ctrl_f4 = key_event(SDL_KEYDOWN, SDL_SCANCODE_F4, KMOD_LCTRL);
    SDL_Event f4_up = key_event(SDL_KEYUP, SDL_SCANCODE_F4);
    SDL_Event a_down = key_event(SDL_KEYDOWN, SDL_SCANCODE_A), a_up = key_event(SDL_KEYUP, SDL_SCANCODE_A);
    SDL_Event left = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 17, 23);
    SDL_Event right = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1);
    SDL_Event start{}, pad_a{};
    start.type = pad_a.type = SDL_CONTROLLERBUTTONDOWN;
    start.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    pad_a.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    EXPECT_EQ(menu_filter_game_event(&f4), 1);
    EXPECT_EQ(menu_filter_game_event(&f4_repeat), 2);
    EXPECT_EQ(menu_filter_game_event(&ctrl_f4), 2);
    EXPECT_EQ(menu_filter_game_event(&f4_up), 2);
    EXPECT_EQ(menu_filter_game_event(&a_down), 0);
    EXPECT_EQ(menu_filter_game_event(&a_up), 0);
    EXPECT_EQ(menu_filter_game_event(&left), 1);
    EXPECT_EQ(menu_event_x, 17);
    EXPECT_EQ(menu_event_y, 23);
    EXPECT_EQ(menu_filter_game_event(&right), 0);
    EXPECT_EQ(menu_filter_game_event(&start), 1);
    EXPECT_EQ(menu_filter_game_event(&pad_a), 0);

    // A key held when the menu closes reaches the game only with its release.
    open();
    EXPECT_EQ(menu_collect_event(&a_down), 1);
    EXPECT_EQ(key(SDL_SCANCODE_F4), 0);
    EXPECT_EQ(menu_is_open(), 0);
    EXPECT_EQ(menu_filter_game_event(&a_down), 2);
    EXPECT_EQ(menu_filter_game_event(&a_up), 0);
    EXPECT_EQ(menu_filter_game_event(&a_down), 0);

    // Without settings the menu is inert.
    setup.settings = nullptr;
    menu_init(&setup);
    EXPECT_EQ(menu_filter_game_event(&f4), 0);
    menu_open();
    EXPECT_EQ(menu_is_open(), 0);
}

TEST_F(MenuLoop, MainPage) {
    open();
    EXPECT_EQ(where(), "0|RESUME|||0");
    // COMMANDS is grey, the others white; RESUME is outlined.
    EXPECT_GT(count(7, 68, 115, 77, 205), 0);
    EXPECT_EQ(count(15, 68, 115, 77, 205), 0);
    EXPECT_GT(count(15, 81, 115, 90, 205), 0);
    EXPECT_EQ(pixel(52, 115), 7);
    // The banner stays clear for the backdrop's "GAME PAUSED", which lies
    // whole on the screen: white letters on a black box of nine rows whose
    // last two, below the baseline, are the screen's last.
    EXPECT_EQ(menu_palette[pixel(195, 100)][3], 0);
    const uint8_t* backdrop = menu_backdrop_canvas->pixels;
    int ink = 0, ink_rows_below_baseline = 0;
    for (int y = 191; y < 200; ++y)
        for (int x = 70; x < 250; ++x) {
            ASSERT_TRUE(backdrop[y * 320 + x] == 0 || backdrop[y * 320 + x] == 15) << x << "," << y;
            ink += backdrop[y * 320 + x] == 15;
            ink_rows_below_baseline += y >= 198 && backdrop[y * 320 + x] == 15;
        }
    EXPECT_EQ(menu_palette[backdrop[190 * 320 + 100]][3], 0);  // above the box: clear
    EXPECT_EQ(ink, 169);  // every pixel of the ten glyphs
    EXPECT_EQ(ink_rows_below_baseline, 0);
    EXPECT_EQ(menu_palette[pixel(100, 10)][3], 120);
    snapshot("main");

    key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(menu_focus, MENU_CHEATS);
    key(SDL_SCANCODE_UP);
    key(SDL_SCANCODE_UP);
    EXPECT_EQ(menu_focus, MENU_QUIT);
    key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(menu_focus, MENU_RESUME);
    EXPECT_EQ(key(SDL_SCANCODE_RETURN), 0);
    EXPECT_EQ(menu_is_open(), 0);

    init(false);  // without cheats Down skips CHEATS too
    open();
    key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(menu_focus, MENU_SETTINGS);
}

TEST_F(MenuLoop, EscapeLeavesTheListThenThePageThenTheMenu) {
    open();
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(where(), "1|GENERAL|||0");
    EXPECT_EQ(menu_list_page, 0);
    EXPECT_EQ(menu_palette[pixel(100, 200)][3], 220);
    snapshot("settings");
    key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(where(), "1|VISUALS|||0");
    key(SDL_SCANCODE_UP);
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(where(), "1||GENERAL|Sound|0");
    EXPECT_EQ(menu_in_list, 1);
    EXPECT_EQ(menu_palette[pixel(100, 200)][3], 255);
    snapshot("general");
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(where(), "1|GENERAL|||0");
    EXPECT_EQ(menu_list_page, 0);
    key(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(where(), "0|SETTINGS|||0");
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu_is_open(), 0);
}

TEST_F(MenuLoop, ChangingSettingsSavesTheCfgAtClose) {
    open();
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_RETURN);
    key(SDL_SCANCODE_RETURN);
    key(SDL_SCANCODE_RIGHT);  // Sound: Sound Blaster -> Tandy, nothing re-applied
    EXPECT_EQ(settings.sound, 3);
    EXPECT_EQ(menu_changed, 1);
    EXPECT_TRUE(applied.empty());
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(where(), "1||GENERAL|Volume|0");
    key(SDL_SCANCODE_RIGHT);  // already 15: no wrap-around, no change
    EXPECT_EQ(settings.volume, 15);
    EXPECT_TRUE(applied.empty());
    key(SDL_SCANCODE_LEFT);
    EXPECT_EQ(settings.volume, 14);
    EXPECT_EQ(applied, std::vector<int32_t>{MENU_APPLY_VOLUME});
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_RIGHT);  // Cosmetic camera on
    EXPECT_EQ(settings.cosmetic_camera, 1);
    key(SDL_SCANCODE_END);
    EXPECT_EQ(where(), "1||GENERAL|Restore defaults...|0");
    key(SDL_SCANCODE_HOME);
    EXPECT_EQ(where(), "1||GENERAL|Sound|0");

    // The VISUALS tab by mouse: a click on its label.
    key(SDL_SCANCODE_ESCAPE);
    click(40, 70);
    EXPECT_EQ(where(), "1|VISUALS|VISUALS|Start fullscreen|0");
    click(295, 25);  // ON of "Start fullscreen"
    EXPECT_EQ(settings.start_fullscreen, 1);
    EXPECT_EQ(applied.back(), MENU_APPLY_FULLSCREEN);
    click(200, 65);  // the row of "Scaling method" selects it
    EXPECT_EQ(where(), "1|VISUALS|VISUALS|Scaling method|0");
    click(300, 65);  // its right arrow
    EXPECT_EQ(settings.scaling_type, 1);
    EXPECT_EQ(applied.back(), MENU_APPLY_TEXTURES);
    menu_frame();
    snapshot("visuals");

    EXPECT_FALSE(fs::exists(cfg));
    key(SDL_SCANCODE_F4);
    EXPECT_EQ(menu_is_open(), 0);
    EXPECT_EQ(menu_changed, 0);
    std::string text = read(cfg);
    for (const char* line : {"sound = tandy\n", "volume = 14\n", "cosmetic_camera = true\n",
                             "start_fullscreen = true\n", "scaling_type = fuzzy\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// The Sound row shows the driver the game runs with (the host tells it at
// each opening), not the setting for the next start, until the player changes
// the row: the setting then steps from the driver shown, and the row shows it.
TEST_F(MenuLoop, TheSoundRowShowsTheDriverTheGameRunsWith) {
    auto page = [] {
        menu_redraw = 1;
        menu_frame();
        return std::vector<uint8_t>(menu_page_canvas->pixels, menu_page_canvas->pixels + 64000);
    };
    const MenuItem& sound = menu_general_list.items[0];
    char text[32];
    EXPECT_STREQ(menu_value_name(sound.names, MENU_SOUND_OFF, text), "Off");

    open();
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_RETURN);
    key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(where(), "1||GENERAL|Sound|0");
    settings.sound = 1;
    const std::vector<uint8_t> adlib = page();
    settings.sound = 2;
    const std::vector<uint8_t> blaster = page();
    ASSERT_TRUE(adlib != blaster);
    menu_set_running_sound(1);  // "n fma7.drv d" with sound = sb
    EXPECT_TRUE(page() == adlib) << "the row shows AdLib";
    EXPECT_EQ(menu_changed, 0);
    key(SDL_SCANCODE_RIGHT);  // AdLib shown: Sound Blaster, the setting it had
    EXPECT_EQ(settings.sound, 2);
    EXPECT_EQ(menu_changed, 1);
    menu_set_running_sound(1);  // the next opening: the player's choice stays shown
    EXPECT_TRUE(page() == blaster) << "the row shows Sound Blaster";
    key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(settings.sound, 3);

    // The game running on the PC speaker, the first of the drivers, with
    // the setting another.
    init(true);
    settings.sound = 2;
    menu_set_running_sound(0);  // "n spk7.drv d"
    EXPECT_STREQ(menu_value_name(sound.names, menu_shown_value(&sound), text), "PC speaker");

    // Sound turned off by the game's third word; the defaults restored.
    init(true);
    menu_set_running_sound(MENU_SOUND_OFF);
    EXPECT_EQ(menu_shown_value(&sound), MENU_SOUND_OFF);
    open();
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_RETURN);
    key(SDL_SCANCODE_RETURN);
    key(SDL_SCANCODE_RIGHT);  // nothing past "Off"
    EXPECT_EQ(settings.sound, 2);
    EXPECT_EQ(menu_changed, 0);
    key(SDL_SCANCODE_LEFT);
    EXPECT_EQ(settings.sound, 4);
    init(true);
    menu_set_running_sound(1);
    menu_restore_defaults();
    EXPECT_EQ(menu_shown_value(&sound), 2);
}

TEST_F(MenuLoop, ValueStopsAtItsMinimum) {
    open();
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_RETURN);
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(where(), "1||GENERAL|Sound|0");
    key(SDL_SCANCODE_LEFT);
    key(SDL_SCANCODE_LEFT);
    EXPECT_EQ(settings.sound, 0);
    menu_changed = 0;
    key(SDL_SCANCODE_LEFT);  // no wrap-around to the last choice
    EXPECT_EQ(settings.sound, 0);
    EXPECT_EQ(menu_changed, 0);
}

TEST_F(MenuLoop, CheatsApplyButAreNotSaved) {
    open();
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(where(), "3||CHEATS|Invulnerable|0");
    key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(cheats.invulnerable, 1u);
    EXPECT_EQ(applied, std::vector<int32_t>{MENU_APPLY_CHEATS});
    EXPECT_EQ(menu_changed, 0);
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);  // stays on the last item
    EXPECT_EQ(where(), "3||CHEATS|One-punch knockouts|0");
    menu_frame();
    snapshot("cheats");
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(where(), "3|CHEATS|||0");
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(where(), "0|CHEATS|||0");
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu_is_open(), 0);
    EXPECT_FALSE(fs::exists(cfg));
}

TEST_F(MenuLoop, RestoreDefaultsDialog) {
    settings.volume = 3;
    settings.window_width = 800;
    open();
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_RETURN);
    key(SDL_SCANCODE_RETURN);
    key(SDL_SCANCODE_END);
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(menu_dialog, MENU_DIALOG_RESTORE);
    menu_frame();  // the dialog's first frame draws it
    EXPECT_EQ(pixel(10, 10), 0);    // the game is hidden
    EXPECT_EQ(pixel(58, 100), 15);  // the border
    EXPECT_EQ(pixel(104, 110), 8);  // OK chosen
    EXPECT_GT(count(15, 61, 58, 109, 262), 0);
    snapshot("restore_dialog");

    key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(menu_dialog_choice, 0);
    EXPECT_EQ(pixel(104, 164), 8);
    key(SDL_SCANCODE_RETURN);  // Cancel
    EXPECT_EQ(menu_dialog, 0);
    EXPECT_EQ(settings.volume, 3);

    key(SDL_SCANCODE_RETURN);
    menu_frame();
    key(SDL_SCANCODE_ESCAPE);  // Esc ends it too
    EXPECT_EQ(menu_dialog, 0);
    EXPECT_EQ(menu_is_open(), 1);

    key(SDL_SCANCODE_RETURN);
    menu_frame();
    click(5, 5);  // a click outside both buttons confirms the highlighted OK
    EXPECT_EQ(menu_dialog, 0);
    EXPECT_EQ(settings.volume, 15);
    EXPECT_EQ(settings.window_width, 800);
    EXPECT_EQ(applied, std::vector<int32_t>{MENU_APPLY_TEXTURES | MENU_APPLY_VOLUME});
    EXPECT_EQ(menu_changed, 1);
}

TEST_F(MenuLoop, QuitDialog) {
    open();
    key(SDL_SCANCODE_UP);
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(menu_dialog, MENU_DIALOG_QUIT);
    EXPECT_EQ(where(), "0|QUIT GAME|||2");
    menu_frame();
    snapshot("quit_dialog");
    key(SDL_SCANCODE_RIGHT);
    EXPECT_EQ(key(SDL_SCANCODE_RETURN), 0);  // Cancel
    EXPECT_EQ(menu_is_open(), 1);

    // Quit confirmed with a changed setting: the cfg is written first.
    settings.video = 1;
    menu_changed = 1;
    key(SDL_SCANCODE_RETURN);
    move_mouse(120, 108);  // over OK
    EXPECT_EQ(menu_frame(), 0);
    EXPECT_EQ(menu_dialog_choice, 1);
    EXPECT_EQ(key(SDL_SCANCODE_RETURN), MENU_QUIT_PROGRAM);
    EXPECT_EQ(menu_is_open(), 0);
    EXPECT_NE(read(cfg).find("video = ega\n"), std::string::npos);
}

TEST_F(MenuLoop, CtrlOrAltKeysCloseTheMenu) {
    open();
    EXPECT_EQ(key(SDL_SCANCODE_V, KMOD_LALT), MENU_CLOSED_BY_KEY);
    EXPECT_EQ(menu_is_open(), 0);
    open();
    EXPECT_EQ(key(SDL_SCANCODE_DOWN, KMOD_LSHIFT), 0);  // Shift alone changes nothing
    EXPECT_EQ(menu_focus, MENU_RESUME);
    // F4 during a dialog waits for the dialog's end.
    key(SDL_SCANCODE_UP);
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(key(SDL_SCANCODE_F4), 0);
    EXPECT_EQ(menu_is_open(), 1);
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu_is_open(), 0);
}

TEST_F(MenuLoop, KeyQueueHoldsThirtyTwo) {
    open();
    for (int i = 0; i < 40; ++i) press(SDL_SCANCODE_DOWN);
    EXPECT_EQ(menu_key_count, 32);
    SDL_Event shift = key_event(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    menu_key_count = 0;
    menu_collect_event(&shift);
    EXPECT_EQ(menu_key_queue[0], 0);
    SDL_Event shifted = key_event(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_RSHIFT | KMOD_RCTRL);
    menu_collect_event(&shifted);
    EXPECT_EQ(menu_key_queue[1], int32_t(SDL_SCANCODE_A) | MENU_KEY_SHIFT | MENU_KEY_CTRL);
    menu_key_count = 0;
}

TEST_F(MenuLoop, RedrawsOnlyAfterInput) {
    open();
    menu_frame();  // the second frame after opening
    menu_page_canvas->pixels[0] = 99;
    menu_frame();
    EXPECT_EQ(pixel(0, 0), 99);  // idle: not drawn
    press(SDL_SCANCODE_DOWN);
    menu_frame();
    EXPECT_NE(pixel(0, 0), 99);
    menu_page_canvas->pixels[0] = 99;
    menu_frame();
    EXPECT_NE(pixel(0, 0), 99);  // the second frame after input
    menu_page_canvas->pixels[0] = 99;
    menu_frame();
    EXPECT_EQ(pixel(0, 0), 99);
}

TEST_F(MenuLoop, MouseHoverFocusesAndTheWheelScrollsOnlyALongList) {
    // Twelve items in place of GENERAL's six: nine rows show, three more
    // scroll in.
    static MenuItem long_items[12];
    for (int i = 0; i < 12; ++i) {
        long_items[i] = MenuItem{};
        long_items[i].kind = 100 + i;
        long_items[i].control = MENU_ACTION;
        std::snprintf(long_items[i].label, sizeof long_items[i].label, "Item %d", i + 1);
    }
    const MenuItemList general = menu_general_list;
    menu_general_list = MenuItemList{long_items, 12};
    auto wheel = [](int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        EXPECT_EQ(menu_collect_event(&e), 1);
        menu_frame();
        return menu_scroll;
    };
    open();
    move_mouse(160, 96);  // over SETTINGS
    menu_frame();
    EXPECT_EQ(menu_focus, MENU_SETTINGS);
    EXPECT_EQ(wheel(-1), 0);  // nothing scrolls on the main page
    key(SDL_SCANCODE_RETURN);
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(where(), "1||GENERAL|Item 1|0");
    std::vector<int> down, up;
    for (int i = 0; i < 5; ++i) down.push_back(wheel(-1));
    for (int i = 0; i < 5; ++i) up.push_back(wheel(1));
    EXPECT_EQ(down, (std::vector<int>{1, 2, 3, 3, 3}));  // the last row stays the twelfth
    EXPECT_EQ(up, (std::vector<int>{2, 1, 0, 0, 0}));
    menu_general_list = general;
    key(SDL_SCANCODE_ESCAPE);
    key(SDL_SCANCODE_ESCAPE);
    // The right button is back: on the main page it closes the menu.
    SDL_Event right = button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 160, 96);
    menu_collect_event(&right);
    menu_frame();
    EXPECT_EQ(menu_is_open(), 0);
}

TEST_F(MenuLoop, BackOnTheFirstFrameClosesTheMenu) {
    menu_open();
    press(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(menu_frame(), 0);
    EXPECT_EQ(menu_is_open(), 0);
}

TEST_F(MenuLoop, EnterInAListActsOnTheItemNotTheTab) {
    // The tab chosen by mouse keeps its focus; Enter in its list still
    // reaches the selected item.
    open();
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_DOWN);
    key(SDL_SCANCODE_RETURN);
    click(40, 57);  // GENERAL
    EXPECT_EQ(where(), "1|GENERAL|GENERAL|Sound|0");
    key(SDL_SCANCODE_END);
    key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(menu_dialog, MENU_DIALOG_RESTORE);
}

TEST_F(MenuLoop, MainButtonsHitBoxesAndSpacing) {
    // Labels 13 rows apart from row 55; each box reaches 3 rows above its
    // label and 8 below, across x 115-204. COMMANDS (the second) is disabled.
    struct Case { int x, y; int32_t focus; } cases[] = {
        {115, 52, MENU_RESUME}, {204, 62, MENU_RESUME}, {114, 57, MENU_QUIT}, {205, 57, MENU_QUIT},
        {160, 51, MENU_QUIT}, {160, 63, MENU_QUIT}, {160, 70, MENU_QUIT},
        {160, 77, MENU_QUIT}, {160, 78, MENU_CHEATS}, {160, 88, MENU_CHEATS}, {160, 89, MENU_QUIT},
        {160, 91, MENU_SETTINGS}, {160, 101, MENU_SETTINGS}, {160, 102, MENU_QUIT},
    };
    open();
    for (const Case& c : cases) {
        move_mouse(1, 1);
        menu_frame();
        menu_focus = MENU_QUIT;
        move_mouse(c.x, c.y);
        menu_frame();
        EXPECT_EQ(menu_focus, c.focus) << c.x << "," << c.y;
    }
}

// Each group of buttons stands on its panel (menu_panel_check.h) over a busy
// picture, a new colour every pixel, of which nothing shows through it.
TEST_F(MenuLoop, ButtonsStandOnAPanelThatHidesThePictureBeneath) {
    const int down = SDL_SCANCODE_DOWN, enter = SDL_SCANCODE_RETURN;
    struct Page {
        const char* name;
        std::vector<int> keys;  // from the main page with RESUME focused
        menu_panel::Items items;
    } pages[] = {
        {"main", {}, menu_panel::MAIN_PAGE},
        {"settings", {down, down, enter}, menu_panel::SETTINGS_TABS},
        {"general", {down, down, enter, enter}, menu_panel::SETTINGS_TABS},
        {"cheats", {down, enter}, menu_panel::CHEATS_TABS},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        open();
        for (int k : page.keys) key(k);
        std::vector<uint32_t> frame = busy_picture();
        menu_composite_overlay(frame.data());
        write_png(std::string("panel_") + page.name, frame);
        int label_pixels = 0;
        EXPECT_EQ(menu_panel::check([&](int x, int y) { return frame[size_t(y * 320 + x)]; }, page.items, &label_pixels), "");
        EXPECT_GT(label_pixels, 50);  // the labels are there
        key(SDL_SCANCODE_F4);
    }
}

TEST_F(MenuLoop, SwitchAndChoiceClickZones) {
    // "Start fullscreen" (a switch, row 25) and "Scaling method" (a choice,
    // row 65) on VISUALS. The switch: OFF at x 261-287, ON at 288-309. The
    // choice: its right arrow at 295-309, its left arrow over the 20 columns
    // ending 6 left of the value's text.
    ASSERT_NO_FATAL_FAILURE(open_visuals());
    struct SwitchCase { int32_t before; int x; int32_t after; } switches[] = {
        {1, 261, 0}, {1, 260, 1}, {1, 287, 0}, {0, 287, 0}, {0, 288, 1}, {0, 309, 1}, {1, 288, 1},
    };
    for (const SwitchCase& c : switches) {
        settings.start_fullscreen = c.before;
        click(c.x, 25);
        EXPECT_EQ(settings.start_fullscreen, c.after) << "from " << c.before << " at x " << c.x;
    }
    Canvas* saved = menu_current_canvas;
    menu_current_canvas = menu_page_canvas;
    menu_set_font(MENU_FONT_SMALL);
    const int fuzzy = menu_text_width("Fuzzy", 5);
    menu_current_canvas = saved;
    ASSERT_GT(fuzzy, 10);
    struct ChoiceCase { int32_t before; int x; int32_t after; } choices[] = {
        {0, 295, 1}, {0, 294, 0}, {0, 309, 1},
        {1, 285 - fuzzy, 0}, {1, 284 - fuzzy, 1}, {1, 304 - fuzzy, 0}, {1, 305 - fuzzy, 1},
    };
    for (const ChoiceCase& c : choices) {
        settings.scaling_type = c.before;
        click(c.x, 65);
        EXPECT_EQ(settings.scaling_type, c.after) << "from " << c.before << " at x " << c.x;
    }
}

TEST_F(MenuLoop, FailedSaveIsReported) {
    std::snprintf(setup.cfg_path, sizeof setup.cfg_path, "%s", (dir / "none" / "Jabwell.cfg").string().c_str());
    menu_init(&setup);
    open();
    menu_changed = 1;
    ::testing::internal::CaptureStderr();
    key(SDL_SCANCODE_ESCAPE);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "jabwell: cannot write " + (dir / "none" / "Jabwell.cfg").string() +
                       ": no such file or directory: the menu's settings are not saved\n");
    EXPECT_EQ(menu_changed, 0);
}

// What the menu's save finds as Jabwell.cfg, or as its temporary file, in
// the game folder beside a folder outside that holds the player's private
// file: nothing is written through a link, no file's lines are copied out
// of another, nothing huge is read, and the line says what is in the way.
TEST_F(MenuLoop, ASaveWritesOnlyAJabwellCfgOfItsOwn) {
    const fs::path outside = fresh_test_folder("menu_outside");
    const std::string private_lines = "[General]\nvolume = 2\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path& dir, const fs::path& outside)> arrange;
        std::string line;  // said, CFG for Jabwell.cfg's path ("" none)
        std::function<void(const fs::path& dir)> check;
    };
    auto file = [](const fs::path& at, const std::string& text) { std::ofstream(at, std::ios::binary) << text; };
    auto text_of = [](const fs::path& at) {
        std::ifstream in(at, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto kind = [](const fs::path& at) { return fs::symlink_status(at).type(); };
    const std::string not_saved = ", left as it is: the menu's settings are not saved\n";
    const std::vector<Case> cases = {
        {"a hard link to a file outside",
         [&](const fs::path& d, const fs::path& o) { fs::create_hard_link(o / "private", d / "Jabwell.cfg"); },
         "jabwell: CFG is a file with other names (hard links)" + not_saved,
         [&](const fs::path& d) { EXPECT_EQ(text_of(d / "Jabwell.cfg"), private_lines); }},
        {"a folder", [](const fs::path& d, const fs::path&) { fs::create_directory(d / "Jabwell.cfg"); },
         "jabwell: CFG is a folder" + not_saved,
         [&](const fs::path& d) { EXPECT_EQ(kind(d / "Jabwell.cfg"), fs::file_type::directory); }},
        {"just over 1 MB",
         [&](const fs::path& d, const fs::path&) { file(d / "Jabwell.cfg", std::string(CFG_MAX_FILE_SIZE + 1, ';')); },
         "jabwell: CFG is larger than 1 MB, not read: the menu's settings are not saved\n",
         [&](const fs::path& d) { EXPECT_EQ(fs::file_size(d / "Jabwell.cfg"), uint64_t(CFG_MAX_FILE_SIZE) + 1); }},
        {"its temporary file a folder",
         [&](const fs::path& d, const fs::path&) {
             file(d / "Jabwell.cfg", "[General]\nvolume = 9\n");
             fs::create_directory(d / "Jabwell.cfg.tmp");
         },
         "jabwell: cannot write CFG: its temporary file CFG.tmp is a folder" + not_saved,
         [&](const fs::path& d) { EXPECT_EQ(text_of(d / "Jabwell.cfg"), "[General]\nvolume = 9\n"); }},
        {"a leftover temporary file (a plain one) is replaced",
         [&](const fs::path& d, const fs::path&) {
             file(d / "Jabwell.cfg", "[General]\nvolume = 9\n");
             file(d / "Jabwell.cfg.tmp", "cut off");
         },
         "", [&](const fs::path& d) { EXPECT_EQ(text_of(d / "Jabwell.cfg"), "[General]\nvolume = 4\n"); }},
#ifndef _WIN32
        {"a link to a private file outside",
         [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "private", d / "Jabwell.cfg"); },
         "jabwell: CFG is a link" + not_saved,
         [&](const fs::path& d) { EXPECT_EQ(kind(d / "Jabwell.cfg"), fs::file_type::symlink); }},
        {"a link to nothing outside",
         [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "new", d / "Jabwell.cfg"); },
         "jabwell: CFG is a link" + not_saved,
         [&](const fs::path& d) { EXPECT_EQ(kind(d / "Jabwell.cfg"), fs::file_type::symlink); }},
        {"a named pipe",
         [](const fs::path& d, const fs::path&) { ASSERT_EQ(mkfifo((d / "Jabwell.cfg").c_str(), 0600), 0); },
         "jabwell: CFG is not a plain file (a pipe, a socket or a device)" + not_saved,
         [&](const fs::path& d) { EXPECT_EQ(kind(d / "Jabwell.cfg"), fs::file_type::fifo); }},
        {"its temporary file a link to a file outside is removed, not followed",
         [&](const fs::path& d, const fs::path& o) {
             file(d / "Jabwell.cfg", "[General]\nvolume = 9\n");
             fs::create_symlink(o / "private", d / "Jabwell.cfg.tmp");
         },
         "", [&](const fs::path& d) { EXPECT_EQ(text_of(d / "Jabwell.cfg"), "[General]\nvolume = 4\n"); }},
        {"a private Jabwell.cfg stays private",
         [&](const fs::path& d, const fs::path&) {
             file(d / "Jabwell.cfg", "[General]\nvolume = 9\n");
             fs::permissions(d / "Jabwell.cfg", fs::perms::owner_read | fs::perms::owner_write);
         },
         "",
         [&](const fs::path& d) {
             EXPECT_EQ(text_of(d / "Jabwell.cfg"), "[General]\nvolume = 4\n");
             EXPECT_EQ(fs::status(d / "Jabwell.cfg").permissions() & fs::perms::all,
                       fs::perms::owner_read | fs::perms::owner_write);
         }},
#endif
        // (Last: read whole, it ends the process.) Made by writing its last
        // byte, not by resizing: the Windows C runtime's resize asks the disk
        // for the whole size free first, and a test machine may not have 6 GB.
        {"a sparse file of 6 GB",
         [](const fs::path& d, const fs::path&) {
             std::ofstream out(d / "Jabwell.cfg", std::ios::binary);
             out.seekp(std::streamoff((6ull << 30) - 1));
             out.put(';');
             ASSERT_TRUE(out.flush()) << "the sparse file is not made";
         },
         "jabwell: CFG is larger than 1 MB, not read: the menu's settings are not saved\n",
         [](const fs::path& d) { EXPECT_EQ(fs::file_size(d / "Jabwell.cfg"), 6ull << 30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        file(outside / "private", private_lines);
        fs::permissions(outside / "private", fs::perms::owner_read | fs::perms::owner_write);
        c.arrange(dir, outside);
        init(true);
        open();
        settings.volume = 4;
        menu_changed = 1;
        ::testing::internal::CaptureStderr();
        key(SDL_SCANCODE_ESCAPE);
        std::string expected = c.line;
        for (size_t at; (at = expected.find("CFG")) != std::string::npos;) expected.replace(at, 3, cfg);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
        c.check(dir);
        EXPECT_EQ(text_of(outside / "private"), private_lines);
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "new"))) << "a file was made outside";
        if (c.line.find(".tmp") == std::string::npos) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "Jabwell.cfg.tmp"))) << "the temporary file is left";
        }
    }
    fs::remove_all(outside);
}

TEST_F(MenuLoop, PointerInFullscreen) {
    test_setenv("SDL_VIDEODRIVER", "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 320, 200, SDL_WINDOW_FULLSCREEN_DESKTOP);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) GTEST_SKIP() << "no fullscreen here";
    setup.window = window;
    menu_init(&setup);
    open();
    key(SDL_SCANCODE_DOWN);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    move_mouse(10, 10);
    menu_frame();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);  // closed in fullscreen
    setup.window = nullptr;
    menu_init(&setup);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

namespace JABWELL_TEST_ID {

TEST_F(MenuLoop, RowBoxesEndOnTheirLastLine) {
    // Row n's box covers lines 15 + 15n to 29 + 15n: a click on its first or
    // last line selects row n, the line below it belongs to the next row, and
    // below the last row (or above the first) a click selects nothing.
    ASSERT_NO_FATAL_FAILURE(open_visuals());
    const MenuItemList& list = menu_visuals_list;
    ASSERT_GE(list.count, 2);
    ASSERT_LE(list.count, 9);
    auto kind = [&](int row) { return list.items[row].kind; };
    for (int n = 0; n < list.count; n++) {
        struct Case {
            int y, row;  // row -1: nothing selected, the selection stays
        };
        const Case cases[] = {{15 + 15 * n, n},
                              {14 + 15 * n, n - 1},
                              {29 + 15 * n, n},
                              {30 + 15 * n, n + 1 < list.count ? n + 1 : -1}};
        for (const Case& c : cases) {
            // Before the click another row than the one expected is selected.
            const int before = c.row < 0 ? 0 : (c.row + 1) % list.count;
            menu_selected_kind = kind(before);
            click(120, c.y);
            EXPECT_EQ(menu_selected_kind, kind(c.row < 0 ? before : c.row)) << "click on line " << c.y;
            EXPECT_EQ(menu_dialog, 0);
        }
    }
}

}  // namespace JABWELL_TEST_ID
