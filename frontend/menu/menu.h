// The in-game menu's engine: set-up, the event filter while the game runs,
// event collection while the menu is open, one menu frame (navigation,
// values, page drawing, the two confirmation dialogs) and closing.
#pragma once

#include <cstdint>

struct Settings;
struct CheatFlags;
struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;
struct Canvas;

struct MenuSetup {
    Settings* settings;  // null leaves the menu inert
    SDL_Window* window;
    SDL_Renderer* renderer;
    void (*apply)(int32_t flags);  // the front end's apply-settings callback
    void* reserved;
    char cfg_path[1024];  // empty: the menu's choices are not saved
    CheatFlags* cheats;
};

constexpr int MENU_FRAME_US = 14285;

// menu_frame's answers.
enum : int32_t { MENU_GO_ON = 0, MENU_QUIT_PROGRAM = 1, MENU_CLOSED_BY_KEY = 2 };
// Button groups.
enum : int32_t { MENU_GROUP_MAIN = 0, MENU_GROUP_SETTINGS = 1, MENU_GROUP_CHEATS = 3 };
// Dialogs.
enum : int32_t { MENU_DIALOG_NONE = 0, MENU_DIALOG_RESTORE = 1, MENU_DIALOG_QUIT = 2 };
// Modifier bits of a menu key code.
enum : int32_t { MENU_KEY_SHIFT = 0x8000, MENU_KEY_CTRL = 0x4000, MENU_KEY_ALT = 0x2000 };

extern int32_t menu_open_state;  // 0 closed, 1 opened and not yet shown, 2 open
extern int32_t menu_close_requested;
extern int32_t menu_result;
extern int32_t menu_button_group;
extern int32_t menu_focus;
extern int32_t menu_focus_prev, menu_focus_next;
extern int32_t menu_page;
extern int32_t menu_list_page;
extern int32_t menu_in_list;
extern int32_t menu_selected_kind;
extern int32_t menu_scroll;
extern int32_t menu_dialog;
extern const char* menu_dialog_text;
extern int32_t menu_dialog_choice, menu_dialog_shown;
extern int32_t menu_redraw;
extern uint64_t menu_frame_counter;
extern int32_t menu_key_queue[32];
extern int32_t menu_key_count;
extern int32_t menu_event_x, menu_event_y;
extern int32_t menu_mouse_x, menu_mouse_y;
extern uint8_t menu_key_down[512], menu_key_swallow[512];
extern Canvas* menu_page_canvas;
extern Canvas* menu_backdrop_canvas;

void menu_init(const MenuSetup* setup);
int32_t menu_is_open();
void menu_open();
// While the game runs: 1 open the menu, 2 swallow the event, 0 pass it on.
int32_t menu_filter_game_event(const SDL_Event* event);
// While the menu is open: records the event; 1 for a key or mouse event.
int32_t menu_collect_event(const SDL_Event* event);
int32_t menu_frame();
void menu_close();
// The menu's position for the host's debug line; texts that do not apply are "".
void menu_state_text(int32_t* group, const char** item, const char** tab, const char** setting,
                     int32_t* dialog);
void menu_goto_page(int32_t id);
// Blends the backdrop and the page over a 320x200 ARGB frame while open.
void menu_composite_overlay(uint32_t* frame);
