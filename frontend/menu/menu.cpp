// The in-game menu's engine.
#include "frontend/menu/menu.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "instrument/cheats.h"
#include "frontend/menu/menu_canvas.h"
#include "frontend/menu/menu_items.h"
#include "frontend/settings.h"

// The menu's life runs 0 closed, 1 opened by menu_open but not yet stepped, 2 running. Only the
// first page_step turns 1 into 2, and it is that step which puts the focus back on the main page.
int32_t menu_open_state = 0;
int32_t menu_close_requested = 0;
int32_t menu_result = 0;
int32_t menu_button_group = MENU_GROUP_MAIN;
int32_t menu_focus = MENU_RESUME;
// Filled in by menu_draw_button while it draws the focused button, so an Up or Down key moves to
// the neighbours found in the previous drawing.
int32_t menu_focus_prev = MENU_RESUME, menu_focus_next = MENU_RESUME;
// The tab drawn bright. It is kept apart from menu_list_page, the tab whose list is drawn:
// entering the settings highlights the general tab while the list page is still 0, which means no
// list.
int32_t menu_page = 0;
int32_t menu_list_page = 0;
int32_t menu_in_list = 0;
int32_t menu_selected_kind = 1;
int32_t menu_scroll = 0;
int32_t menu_dialog = MENU_DIALOG_NONE;
const char* menu_dialog_text = "";
// The choice is 1 for OK and 0 for Cancel. The shown value is the choice last drawn; -1 matches
// neither and so forces a drawing.
int32_t menu_dialog_choice = 1, menu_dialog_shown = -1;
// How many more steps redraw the page. Input sets it to 2, because handlers run in the middle of a
// drawing and may change the focus, the group or the selection after parts of the picture are
// done; the second pass draws the settled state.
int32_t menu_redraw = 0;
uint64_t menu_frame_counter = 0;
int32_t menu_key_queue[32];
int32_t menu_key_count = 0;
int32_t menu_event_x = 0, menu_event_y = 0;
int32_t menu_mouse_x = 0, menu_mouse_y = 0;
// Both are indexed by SDL scancode. The first follows which keys are held, the second marks the
// keys that were held when the menu closed, whose repeats menu_filter_game_event holds back until
// they are released.
uint8_t menu_key_down[512], menu_key_swallow[512];
Canvas* menu_page_canvas = nullptr;
Canvas* menu_backdrop_canvas = nullptr;

namespace {

// A copy of the caller's structure, but its pointers still lead to the caller's objects, so the
// settings, window and renderer must outlive the menu's use.
MenuSetup setup;
Settings saved_settings;  // the settings as Jabwell.cfg was read or last saved
// Mouse input gathered by menu_collect_event between frames. The first step of menu_frame takes
// it, and the frame's end clears it.
int32_t pending_click = 0, pending_back_click = 0, pending_wheel = 0;
// The dialog that dialog_step has already prepared. A difference from menu_dialog means a new one
// has opened and its choice must be reset.
int32_t dialog_seen = MENU_DIALOG_NONE;
bool small_font_filled = false;

// The input of one step of menu_frame.
struct StepInput {
    int enter, back, vertical, horizontal, click, back_click, wheel, digit, del;
    bool keyboard_used, mouse_used;
};
// Shared by the translating, drawing and page-changing functions. The drawing functions also act
// on it, so a step's input has effect only if that step draws.
StepInput in;

void clear_input() {
    in = StepInput{};
    // Zero is a real digit, so -1 stands for no digit.
    in.digit = -1;
}

const MenuRect WHOLE = {0, 0, MENU_HEIGHT, MENU_WIDTH};
// The "GAME PAUSED" banner: nine rows, the large font's ascent and descent,
// ending at the canvas's last row so that none of it is cut off.
const MenuRect BANNER = {MENU_HEIGHT - 9, 70, MENU_HEIGHT, 250};
// The bases of the main page's buttons and of the tabs.
const MenuRect MAIN_BUTTONS = {5, 115, 187, 205};
const MenuRect TAB_BUTTONS = {5, 15, 187, 75};
const MenuRect DIALOG_OK = {103, 108, 116, 158};
const MenuRect DIALOG_CANCEL = {103, 162, 116, 212};

// The order is top, left, bottom, right, so rows come before columns, while inside takes x before
// y. Values are narrowed to 16 bits.
MenuRect rect(int top, int left, int bottom, int right) {
    return MenuRect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// The bottom and right edges are outside, so list rows that share an edge never both claim a
// click.
bool inside(const MenuRect& r, int x, int y) { return y >= r.top && y < r.bottom && x >= r.left && x < r.right; }

int transparent() { return menu_palette_find_or_add(0, 0, 0, 0); }

// A button or item without a flag is always enabled.
bool enabled(const int32_t* flag) { return !flag || *flag != 0; }

MenuButton* button_by_id(int32_t id) {
    for (MenuButton& b : menu_buttons)
        if (b.id == id) return &b;
    return nullptr;
}

// The buttons of a group as a slice of menu_buttons.
void group_buttons(int32_t group, int* first, int* count) {
    // These slices must agree with the order of menu_buttons and with the rings linked in
    // menu_init: 0 to 4 main, 5 to 7 settings, 8 and 9 cheats.
    if (group == MENU_GROUP_SETTINGS) *first = 5, *count = 3;
    else if (group == MENU_GROUP_CHEATS) *first = 8, *count = 2;
    else *first = 0, *count = 5;
}

void link_ring(int first, int count) {
    for (int i = 0; i < count; ++i) {
        // Adding count before the modulo keeps the index from going negative. For the ring of 3
        // that starts at 5, button 5 gets 7 as prev and 6 as next, and button 7 gets 5 as next.
        menu_buttons[first + i].prev = &menu_buttons[first + (i + count - 1) % count];
        menu_buttons[first + i].next = &menu_buttons[first + (i + 1) % count];
    }
}

const MenuItemList* list_of_page(int32_t page) {
    switch (page) {
    case MENU_TAB_GENERAL: return &menu_general_list;
    case MENU_TAB_VISUALS: return &menu_visuals_list;
    case MENU_TAB_CHEATS: return &menu_cheats_list;
    default: return nullptr;
    }
}

int index_of_kind(const MenuItemList* list, int32_t kind) {
    for (int i = 0; i < list->count; ++i)
        if (list->items[i].kind == kind) return i;
    // An unknown kind falls back to the first item, so callers can use the index without a check
    // as long as the list is not empty.
    return 0;
}

// Scales a window position to the 320x200 picture through the logical size.
void store_position(int x, int y) {
    int w = 0, h = 0;
    if (setup.renderer) SDL_RenderGetLogicalSize(setup.renderer, &w, &h);
    // Without a renderer or a logical size the position is stored unscaled. With a logical size of
    // 640x400, position 320,100 becomes 160,50.
    if (w > 0 && h > 0) {
        x = x * MENU_WIDTH / w;
        y = y * MENU_HEIGHT / h;
    }
    menu_event_x = x;
    menu_event_y = y;
}

bool window_fullscreen() {
    return setup.window && (SDL_GetWindowFlags(setup.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Fills the step's input from one key code; non-zero for a Ctrl or Alt key,
// which closes the menu.
int menu_translate_input(int32_t code) {
    in.digit = -1;
    in.del = 0;
    in.vertical = in.horizontal = 0;
    // A right click counts as a back key. This must come before the switch, so that a key in the
    // same step adds to it and does not wipe it out.
    in.back = in.back_click;
    // While a dialog is up, dialog_step ignores the answer, but the close request stays set and
    // menu_frame honours it once the dialog has gone.
    if (code & (MENU_KEY_CTRL | MENU_KEY_ALT)) {
        menu_close_requested = 1;
        menu_result = MENU_CLOSED_BY_KEY;
        return 1;
    }
    if (code & MENU_KEY_SHIFT) return 0;
    switch (code) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_SPACE:
    case SDL_SCANCODE_KP_ENTER: in.enter = 1; break;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_BACKSPACE: in.back = 1; break;
    case SDL_SCANCODE_F4: menu_close_requested = 1; break;
    case SDL_SCANCODE_UP: in.vertical = -1; break;
    case SDL_SCANCODE_DOWN: in.vertical = 1; break;
    // Nine is the number of rows the list shows. Home and End use a distance past the list's ends
    // and rely on move_selection to clamp it. Button pages react only to steps of exactly 1.
    case SDL_SCANCODE_PAGEUP: in.vertical = -9; break;
    case SDL_SCANCODE_PAGEDOWN: in.vertical = 9; break;
    case SDL_SCANCODE_HOME: in.vertical = -1000; break;
    case SDL_SCANCODE_END: in.vertical = 1000; break;
    case SDL_SCANCODE_LEFT: in.horizontal = -1; break;
    case SDL_SCANCODE_RIGHT: in.horizontal = 1; break;
    case SDL_SCANCODE_DELETE: in.del = 1; break;
    default:
        // SDL numbers these keys 1 to 9 and then 0, so the 0 key gives 10, which the modulo turns
        // into 0.
        if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) in.digit = (code - SDL_SCANCODE_1 + 1) % 10;
        else if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0) in.digit = (code - SDL_SCANCODE_KP_1 + 1) % 10;
        break;
    }
    return 0;
}

void menu_update_cursor() {
    // Compares the newest event position with the one the last step used, so motion between frames
    // counts as mouse use once.
    bool moved = menu_event_x != menu_mouse_x || menu_event_y != menu_mouse_y;
    menu_mouse_x = menu_event_x;
    menu_mouse_y = menu_event_y;
    in.keyboard_used = in.vertical || in.horizontal || in.back || in.digit >= 0 || in.enter || in.del;
    in.mouse_used = moved || in.click || in.back_click || in.wheel;
    if (!setup.window) return;
    // In a window the cursor stays visible. In full screen the mouse brings it back, the keyboard
    // hides it, and a step with no input leaves it as it was.
    if (!window_fullscreen() || in.mouse_used) SDL_ShowCursor(SDL_ENABLE);
    else if (in.keyboard_used) SDL_ShowCursor(SDL_DISABLE);
}

// Clears what one input asked for, so that it performs one action.
void consume_input() {
    // The flags keyboard_used and mouse_used stay set, as the drawing in progress still needs to
    // know which device is in charge.
    in.enter = in.click = in.back = in.back_click = in.wheel = 0;
    in.vertical = in.horizontal = 0;
    in.digit = -1;
}

// Nearest enabled neighbour walking prev (-1) or next (+1).
int32_t neighbour(MenuButton* b, int direction) {
    // The walk ends when the ring comes back to b, so a group whose other buttons are all disabled
    // answers with b's own id.
    for (MenuButton* n = direction < 0 ? b->prev : b->next; n && n != b; n = direction < 0 ? n->prev : n->next)
        if (enabled(n->enabled_if)) return n->id;
    return b->id;
}

// Draws one button and also runs it. Each call moves *y down 13 rows for the next button, and a
// click or Enter calls menu_goto_page in the middle of the caller's loop, which can change the
// group and the focus.
void menu_draw_button(MenuButton* b, MenuRect base, int* y, int colour) {
    MenuRect label = base;
    label.top = int16_t(base.top + *y);
    // With base row 5 and *y at 50 the label starts at row 55 and the hit box covers rows 52 to
    // 62.
    MenuRect hit = rect(label.top - 3, base.left, label.top + 8, base.right);
    if (!enabled(b->enabled_if)) {
        // A disabled button gives up the focus, so Enter cannot run it.
        if (menu_focus == b->id) menu_focus = 0;
        colour = 7;
    } else if (menu_focus == b->id || (in.mouse_used && inside(hit, menu_mouse_x, menu_mouse_y))) {
        menu_focus = b->id;
        menu_focus_prev = neighbour(b, -1);
        menu_focus_next = neighbour(b, +1);
        menu_target_canvas->colour = 7;
        menu_frame_rect(hit);
        bool clicked = in.click && inside(hit, menu_mouse_x, menu_mouse_y);
        // On the tab pages Enter belongs to the list while the user is in it. Since menu_goto_page
        // consumes the input, later buttons and the list do not act on the same key or click.
        if (clicked || (in.enter && (menu_button_group == MENU_GROUP_MAIN || !menu_in_list))) menu_goto_page(b->id);
        colour = 15;
    }
    menu_draw_label(label, 0, -1, b->label, colour);
    *y += 13;
}

// The box a group of buttons stands on: black, a white border and a dark
// grey shadow below and to the right, as the dialogs have, so that the
// game's picture does not show between the labels. `items` holds the
// buttons' hit boxes; the border keeps 3 pixels clear of them.
MenuRect panel_box(MenuRect items) { return rect(items.top - 6, items.left - 6, items.bottom + 6, items.right + 6); }

void draw_panel(MenuRect items) {
    MenuRect box = panel_box(items);
    menu_fill_rect(0, box);
    menu_fill_rect(8, rect(box.top + 4, box.right, box.bottom + 3, box.right + 4));
    menu_fill_rect(8, rect(box.bottom, box.left + 4, box.bottom + 3, box.right + 4));
    Canvas* c = menu_current_canvas;
    int16_t saved_colour = c->colour;
    c->colour = 15;
    for (int ring = 1; ring <= 2; ++ring)
        menu_frame_rect(rect(box.top + ring, box.left + ring, box.bottom - ring, box.right - ring));
    c->colour = saved_colour;
}

// The hit boxes of `count` buttons drawn from base row `top` + 50, 13 apart.
MenuRect buttons_box(MenuRect base, int count) {
    // For the five main buttons this gives rows 52 to 114: the first label is at 55 and the last
    // at 55 + 52 = 107, with 3 rows above and 8 from the label's top down.
    return rect(base.top + 50 - 3, base.left, base.top + 50 + 13 * (count - 1) + 8, base.right);
}

void open_dialog(int32_t dialog, const char* text) {
    menu_dialog = dialog;
    menu_dialog_text = text;
}

// Writes a changed value and tells the front end.
void change_value(MenuItem* item, int32_t value) {
    // Changed cheats do not mark the settings as changed, so they alone do not make menu_close
    // write the configuration file.
    if (!item->cheat_offset) menu_changed = 1;
    if (item->control == MENU_SWITCH) {
        *static_cast<int32_t*>(item->value) = value;
        // A switch is stored directly and the front end is called only if the item has apply
        // flags. Both branches need an item whose value pointer is not null, which draw_list
        // checks first.
        int32_t flags = menu_item_apply_flags(item);
        if (flags && setup.apply) setup.apply(flags);
    } else {
        menu_set_setting_value(item, value);
    }
}

void move_selection(const MenuItemList* list, int v) {
    int n = list->count;
    int i = index_of_kind(list, menu_selected_kind);
    if (v > 0) i = i + v < n - 1 ? i + v : n - 1;
    if (v < 0) i = i + v > 0 ? i + v : 0;
    // Page, Home and End keys move the view along with the selection. With 12 items at the top,
    // Page Down gives item 9 and scroll 9, and the limit below then brings the scroll to 12 - 9 =
    // 3, so rows 3 to 11 show.
    if (v != 0 && v != 1 && v != -1) menu_scroll += v;
    if (v != 0) {
        // Scrolls just enough to keep the selection within the nine rows: going from item 8 to 9
        // with scroll 0 makes it 1. The clamp to the list's ends comes last.
        if (i - 8 > menu_scroll) menu_scroll = i - 8;
        if (i < menu_scroll) menu_scroll = i;
        int top = (n > 9 ? n : 9) - 9;
        if (menu_scroll > top) menu_scroll = top;
        if (menu_scroll < 0) menu_scroll = 0;
    }
    menu_selected_kind = list->items[i].kind;
}

// Draws the visible rows and applies the step's click or key to the selected one as it goes. The
// selection can change at a clicked row after an earlier row was drawn as selected; the next
// redraw removes that old highlight.
void draw_list(const MenuItemList* list) {
    int n = list->count;
    int shown = n - menu_scroll < 9 ? n - menu_scroll : 9;
    for (int row = 0; row < shown; ++row) {
        MenuItem* item = &list->items[menu_scroll + row];
        int r = 15 * row;
        MenuRect row_box = rect(r + 15, 90, r + 30, 310);
        MenuRect label_box = rect(r + 20, 100, 150, 300);
        bool in_row = inside(row_box, menu_mouse_x, menu_mouse_y);
        if (in.click && in_row) {
            menu_selected_kind = item->kind;
            menu_in_list = 1;
        }
        bool selected = item->kind == menu_selected_kind;
        if (selected) {
            menu_fill_rect(menu_palette_find_or_add(55, 55, 55, 255), row_box);
            menu_fill_rect(15, rect(r + 15, 88, r + 30, 90));
            menu_draw_label(rect(170, 20, 200, 300), 0, -1, item->help, 7);
        }
        if (!enabled(item->enabled_if)) {
            menu_draw_label(label_box, -1, -1, item->label, 7);
            // A disabled item can still be selected and shows its help text, but it gets no value
            // and takes no input.
            continue;
        }
        menu_draw_label(label_box, -1, -1, item->label, 15);
        int32_t value = menu_shown_value(item);
        int x = menu_mouse_x;
        if (item->control == MENU_SWITCH) {
            if (selected && item->value) {
                int32_t wanted = value ? 1 : 0;
                // Right means ON and left means OFF whatever the present value, so repeating a key
                // changes nothing. The click ranges below cover the OFF and ON words.
                if (in.horizontal) wanted = in.horizontal > 0 ? 1 : 0;
                else if (in.click && in_row && x >= 261 && x <= 287) wanted = 0;
                else if (in.click && in_row && x >= 288 && x <= 309) wanted = 1;
                if (wanted != value) change_value(item, wanted), value = wanted;
            }
            menu_draw_label(rect(r + 20, 200, r + 30, 300), 1, -1, "ON", value ? 15 : 7);
            menu_draw_label(rect(r + 20, 200, r + 30, 285), 1, -1, "OFF", value ? 7 : 15);
        } else if (item->control == MENU_CHOICE) {
            char text[32];
            menu_value_name(item->names, value, text);
            // The width must be measured in the font the text is drawn in, since the left arrow
            // and its click range depend on it.
            menu_set_font(MENU_FONT_SMALL);
            int w = menu_text_width(text, int(std::strlen(text)));
            if (selected && item->value) {
                int step = in.horizontal;
                if (!step && in.click && in_row && x >= 295 && x <= 309) step = 1;
                else if (!step && in.click && in_row && x >= 285 - w && x <= 304 - w) step = -1;
                // A step past either end is ignored; the choices do not wrap round.
                if (step && value + step >= item->min && value + step <= item->max) {
                    change_value(item, value + step);
                    // The value is read back and its text measured again, so that this same
                    // drawing shows the new name with the arrow beside it.
                    value = menu_read_value(item);
                    menu_value_name(item->names, value, text);
                    w = menu_text_width(text, int(std::strlen(text)));
                }
            }
            menu_draw_label(rect(r + 20, 150, r + 30, 300), 1, -1, text, 15);
            if (selected) {
                menu_draw_bitmap(menu_arrow_right, 302, r + 20);
                menu_draw_bitmap(menu_arrow_left, 300 - w - 6, r + 20);
            }
        } else if (selected && (in.enter || (in.click && in_row))) {
            // Only opens the dialog; the defaults are restored in dialog_step if OK is chosen. An
            // Enter that has just opened the tab was consumed and does not get here.
            open_dialog(MENU_DIALOG_RESTORE, "Restore all settings to their default values?");
        }
    }
    if (menu_scroll > 0) menu_draw_bitmap(menu_arrow_up, 200, 10);
    if (menu_scroll + shown < n) menu_draw_bitmap(menu_arrow_down, 200, 151);
    if (n > 9) {
        menu_fill_rect(8, rect(15, 308, 150, 310));
        // The bar's part is in proportion to the rows shown: for 12 items scrolled by 3 it runs
        // from 15 + 33 = 48 to 150, the end of the track.
        menu_fill_rect(7, rect(15 + 135 * menu_scroll / n, 308, 15 + 135 * (menu_scroll + shown) / n, 310));
    }
}

void draw_page() {
    // The font and current canvas are shared with other drawing code, so they are put back at the
    // end.
    uint16_t saved_font = menu_label_font;
    Canvas* saved_current = menu_current_canvas;
    menu_label_font = MENU_FONT_SMALL;
    menu_current_canvas = menu_target_canvas;
    if (menu_button_group == MENU_GROUP_MAIN) {
        menu_shade_rect(WHOLE, 120);
        // Leaves a clear strip in the page, through which the banner drawn on the backdrop canvas
        // by menu_open can be seen.
        menu_fill_rect(transparent(), BANNER);
        if (!in.mouse_used) {
            if (in.vertical == 1) menu_focus = menu_focus_next;
            if (in.vertical == -1) menu_focus = menu_focus_prev;
        }
        int y = 50;
        draw_panel(buttons_box(MAIN_BUTTONS, 5));
        for (int i = 0; i < 5; ++i) menu_draw_button(&menu_buttons[i], MAIN_BUTTONS, &y, 15);
    } else {
        int32_t group = menu_button_group;
        menu_shade_rect(WHOLE, menu_list_page ? 255 : 220);
        const MenuItemList* list = list_of_page(menu_list_page);
        if (!in.mouse_used) {
            if (!menu_in_list) {
                if (in.vertical == 1) menu_focus = menu_focus_next;
                if (in.vertical == -1) menu_focus = menu_focus_prev;
            } else if (list) {
                move_selection(list, in.vertical);
            }
        }
        int first, count, y = 50;
        group_buttons(group, &first, &count);
        draw_panel(buttons_box(TAB_BUTTONS, count));
        for (int i = 0; i < count; ++i) {
            MenuButton* b = &menu_buttons[first + i];
            menu_draw_button(b, TAB_BUTTONS, &y, b->id == menu_page ? 15 : 7);
        }
        // Looked up again because a tab run in the loop above may have changed the list page. The
        // group check skips the list when a back button has just left this group.
        list = list_of_page(menu_list_page);
        if (list && menu_button_group == group) draw_list(list);
    }
    menu_current_canvas = saved_current;
    menu_label_font = saved_font;
}

void draw_dialog() {
    Canvas* saved_current = menu_current_canvas;
    menu_current_canvas = menu_target_canvas;
    // The dialog blacks out the whole page canvas, which is why end_dialog has to draw the page
    // again.
    menu_fill_rect(0, WHOLE);
    menu_fill_rect(0, rect(56, 52, 128, 268));
    menu_fill_rect(8, rect(60, 268, 131, 272));
    menu_fill_rect(8, rect(128, 56, 131, 272));
    menu_fill_rect(15, rect(57, 53, 124, 56));
    menu_fill_rect(15, rect(57, 56, 60, 267));
    menu_fill_rect(15, rect(60, 264, 127, 267));
    menu_fill_rect(15, rect(124, 53, 127, 264));
    menu_draw_label(rect(61, 58, 109, 262), 0, 0, menu_dialog_text, 15);
    menu_fill_rect(8, menu_dialog_choice ? DIALOG_OK : DIALOG_CANCEL);
    menu_draw_label(rect(104, 108, 118, 158), 0, 0, "OK", menu_dialog_choice ? 15 : 7);
    menu_draw_label(rect(104, 162, 118, 212), 0, 0, "Cancel", menu_dialog_choice ? 7 : 15);
    menu_current_canvas = saved_current;
}

void end_dialog() {
    menu_dialog = MENU_DIALOG_NONE;
    dialog_seen = MENU_DIALOG_NONE;
    // Must come before draw_page, or the Enter or click that answered the dialog would also run a
    // button or list item. That drawing counts as one of the pending redraws.
    clear_input();
    draw_page();
    if (menu_redraw > 0) --menu_redraw;
}

void dialog_step(int32_t code) {
    if (menu_dialog != dialog_seen) {
        dialog_seen = menu_dialog;
        // Each newly opened dialog starts on OK and is drawn at least once.
        menu_dialog_choice = 1;
        menu_dialog_shown = -1;
    }
    menu_translate_input(code);
    menu_update_cursor();
    if (in.back) {
        end_dialog();
        return;
    }
    if (in.mouse_used) {
        if (inside(DIALOG_OK, menu_mouse_x, menu_mouse_y)) menu_dialog_choice = 1;
        if (inside(DIALOG_CANCEL, menu_mouse_x, menu_mouse_y)) menu_dialog_choice = 0;
    }
    if (in.horizontal) menu_dialog_choice = in.horizontal < 0 ? 1 : 0;
    // A left or right key wins over a click in the same step, so the choice changes without being
    // confirmed.
    if (!in.horizontal && (in.click || in.enter)) {
        if (menu_dialog_choice && menu_dialog == MENU_DIALOG_RESTORE) {
            menu_changed = 1;
            menu_restore_defaults();
            if (setup.apply) setup.apply(MENU_APPLY_TEXTURES | MENU_APPLY_VOLUME);
        } else if (menu_dialog_choice && menu_dialog == MENU_DIALOG_QUIT) {
            // The result survives until menu_frame returns, because it is reset only at the start
            // of a frame, and end_dialog clears the dialog in time for the menu to close in this
            // one.
            menu_result = MENU_QUIT_PROGRAM;
            menu_close_requested = 1;
        }
        end_dialog();
        return;
    }
    if (menu_dialog_choice != menu_dialog_shown) {
        draw_dialog();
        menu_dialog_shown = menu_dialog_choice;
    }
}

// One step without a dialog; true when a Ctrl or Alt key ends the frame.
bool page_step(int32_t code) {
    if (menu_translate_input(code)) return true;
    menu_update_cursor();
    if (menu_open_state == 1) {
        menu_open_state = 2;
        menu_redraw = 2;
        menu_button_group = MENU_GROUP_MAIN;
        menu_in_list = 0;
        menu_focus = MENU_RESUME;
        // Opening resets the page, so a back key in the very first step closes the menu at once.
        if (in.back) menu_close_requested = 1;
    } else if (in.back) {
        if (menu_button_group == MENU_GROUP_MAIN) {
            menu_close_requested = 1;
        } else if (menu_in_list) {
            // Back goes up one level at a time: from the list to its tab, from the tabs to the
            // main button that led there, and from the main page out of the menu.
            menu_in_list = 0;
            menu_focus = menu_list_page;
            menu_page = menu_list_page = 0;
        } else {
            menu_focus = menu_button_group == MENU_GROUP_SETTINGS ? MENU_SETTINGS : MENU_CHEATS;
            menu_button_group = MENU_GROUP_MAIN;
        }
    }
    if (const MenuItemList* list = list_of_page(menu_list_page); list && menu_in_list) {
        // The wheel moves the view by one row per step and leaves the selection alone, which may
        // go out of sight until a vertical key brings it back. Lists of nine items or fewer do not
        // move.
        if (in.wheel < 0 && menu_scroll > 0) --menu_scroll;
        if (in.wheel > 0 && menu_scroll < list->count - 9) ++menu_scroll;
    }
    if (in.keyboard_used || in.mouse_used) menu_redraw = 2;
    if (menu_redraw > 0) {
        draw_page();
        --menu_redraw;
    }
    return false;
}

}  // namespace

void menu_init(const MenuSetup* s) {
    setup = *s;
    // The state menu_close compares against when saving, so the settings must have been read
    // before this call.
    if (setup.settings) saved_settings = *setup.settings;
    menu_settings = setup.settings;
    menu_running_sound = -1;
    menu_sound_chosen = 0;
    menu_cheats = setup.cheats;
    menu_apply = setup.apply;
    menu_cheats_available = setup.cheats != nullptr;
    menu_palette_reset();
    // The canvases are created once and reused if menu_init runs again, as is the small font's
    // offset table.
    if (!menu_page_canvas) menu_page_canvas = menu_canvas_new(WHOLE);
    if (!menu_backdrop_canvas) menu_backdrop_canvas = menu_canvas_new(WHOLE);
    menu_target_canvas = menu_page_canvas;
    menu_label_font = MENU_FONT_LARGE;
    if (!small_font_filled) {
        menu_font_fill_offsets(menu_font_small());
        small_font_filled = true;
    }
    menu_font_register(MENU_FONT_LARGE, menu_font_large());
    menu_font_register(MENU_FONT_SMALL, menu_font_small());
    menu_default_arrows();
    link_ring(0, 5);
    link_ring(5, 3);
    link_ring(8, 2);
    menu_bind_list(menu_general_list);
    menu_bind_list(menu_visuals_list);
    menu_bind_list(menu_cheats_list);
    menu_focus_prev = menu_focus_next = MENU_RESUME;
    menu_open_state = 0;
    menu_dialog = MENU_DIALOG_NONE;
    dialog_seen = MENU_DIALOG_NONE;
}

int32_t menu_is_open() { return menu_open_state != 0; }

void menu_open() {
    // Does nothing without settings or when already open, so a second call cannot clear the input
    // or picture of a running menu.
    if (!setup.settings || menu_open_state) return;
    menu_open_state = 1;
    Canvas* saved_target = menu_target_canvas;
    Canvas* saved_current = menu_current_canvas;
    uint16_t saved_font = menu_label_font;
    // The banner is drawn once per opening on its own canvas, so redrawing the page never has to
    // repeat it.
    menu_target_canvas = menu_current_canvas = menu_backdrop_canvas;
    menu_fill_rect(transparent(), WHOLE);
    menu_fill_rect(0, BANNER);
    menu_label_font = MENU_FONT_LARGE;
    menu_draw_label(BANNER, 0, 1, "GAME PAUSED", 15);
    menu_label_font = saved_font;
    menu_close_requested = 0;
    // Input left over from before is dropped, but the stored pointer position is kept.
    menu_key_count = 0;
    pending_click = pending_back_click = pending_wheel = 0;
    menu_current_canvas = menu_page_canvas;
    menu_fill_rect(transparent(), WHOLE);
    menu_current_canvas = saved_current;
    menu_target_canvas = saved_target;
}

// Handles events while the game runs. It answers 1 for F4, the left button and the controller's
// Back and Start, 2 for key events that belong to the menu, such as F4's release or a key still
// held since it closed, and 0 for the rest.
int32_t menu_filter_game_event(const SDL_Event* e) {
    if (!setup.settings) return 0;
    switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int sc = e->key.keysym.scancode;
        if (sc < 0 || sc >= 512) return 0;
        menu_key_down[sc] = e->type == SDL_KEYDOWN;
        if (e->type == SDL_KEYUP) {
            // A release ends the holding back, so the key's next press is answered with 0 again.
            menu_key_swallow[sc] = 0;
            return sc == SDL_SCANCODE_F4 ? 2 : 0;
        }
        if (sc != SDL_SCANCODE_F4) return menu_key_swallow[sc] ? 2 : 0;
        if (e->key.repeat) return 2;
        if (e->key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) return 2;
        return 1;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (e->button.button != SDL_BUTTON_LEFT) return 0;
        store_position(e->button.x, e->button.y);
        return 1;
    case SDL_CONTROLLERBUTTONDOWN:
        return e->cbutton.button == SDL_CONTROLLER_BUTTON_BACK || e->cbutton.button == SDL_CONTROLLER_BUTTON_START;
    default: return 0;
    }
}

int32_t menu_collect_event(const SDL_Event* e) {
    switch (e->type) {
    case SDL_MOUSEMOTION: store_position(e->motion.x, e->motion.y); return 1;
    case SDL_MOUSEBUTTONDOWN:
        store_position(e->button.x, e->button.y);
        if (e->button.button == SDL_BUTTON_LEFT) pending_click = 1;
        if (e->button.button == SDL_BUTTON_RIGHT || e->button.button == SDL_BUTTON_X1) pending_back_click = 1;
        return 1;
    case SDL_MOUSEBUTTONUP: return 1;
    // SDL counts wheel movement away from the user as positive; the sign is turned so that
    // negative means up, as for the keys.
    case SDL_MOUSEWHEEL: pending_wheel = -e->wheel.y; return 1;
    case SDL_KEYUP: {
        int sc = e->key.keysym.scancode;
        if (sc >= 0 && sc < 512) menu_key_down[sc] = menu_key_swallow[sc] = 0;
        return 1;
    }
    case SDL_KEYDOWN: {
        int sc = e->key.keysym.scancode;
        if (sc >= 0 && sc < 512) menu_key_down[sc] = 1;
        // A full queue drops the key, but its held state was noted above, so menu_close still
        // knows about it.
        if (menu_key_count >= 32) return 1;
        int32_t code = 0;
        switch (sc) {
        case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_PRINTSCREEN: case SDL_SCANCODE_SCROLLLOCK:
        case SDL_SCANCODE_PAUSE: case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_APPLICATION:
        case SDL_SCANCODE_MUTE: case SDL_SCANCODE_VOLUMEUP: case SDL_SCANCODE_VOLUMEDOWN:
        case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_LALT: case SDL_SCANCODE_LGUI:
        case SDL_SCANCODE_RCTRL: case SDL_SCANCODE_RSHIFT: case SDL_SCANCODE_RALT: case SDL_SCANCODE_RGUI:
        case SDL_SCANCODE_AUDIOMUTE: break;
        default:
            // F4 repeats are left out, so holding the key that opened the menu does not close it
            // again.
            if (sc < 0 || sc >= 512 || (sc == SDL_SCANCODE_F4 && e->key.repeat)) break;
            code = sc;
            if (e->key.keysym.mod & KMOD_SHIFT) code |= MENU_KEY_SHIFT;
            if (e->key.keysym.mod & KMOD_CTRL) code |= MENU_KEY_CTRL;
            if (e->key.keysym.mod & KMOD_ALT) code |= MENU_KEY_ALT;
        }
        // Keys that are left out are queued as 0, which gives a step with no key.
        menu_key_queue[menu_key_count++] = code;
        return 1;
    }
    default: return 0;
    }
}

int32_t menu_frame() {
    menu_result = MENU_GO_ON;
    if (!menu_open_state) return MENU_GO_ON;
    ++menu_frame_counter;
    Canvas* saved_target = menu_target_canvas;
    // Runs one step per queued key and at least one without keys, so mouse input and pending
    // redraws are handled too. With three keys there are three steps, and only the first sees the
    // mouse buttons and wheel.
    for (int k = 0; k == 0 || k < menu_key_count; ++k) {
        clear_input();
        int32_t code = k < menu_key_count ? menu_key_queue[k] : 0;
        if (k == 0) {
            in.click = pending_click;
            in.back_click = pending_back_click;
            in.wheel = pending_wheel;
        }
        menu_target_canvas = menu_page_canvas;
        if (menu_dialog == MENU_DIALOG_NONE) {
            if (page_step(code)) break;
        } else {
            dialog_step(code);
        }
        // Keys queued after a close request are dropped. An open dialog holds the closing back
        // until it is answered.
        if (menu_close_requested && menu_dialog == MENU_DIALOG_NONE) break;
    }
    menu_key_count = 0;
    pending_click = pending_back_click = pending_wheel = 0;
    menu_target_canvas = saved_target;
    if (menu_close_requested && menu_dialog == MENU_DIALOG_NONE) menu_close();
    return menu_result;
}

void menu_close() {
    if (!menu_open_state) return;
    // Taken before the game gets its keys back, so that keys held at this moment do not reach it
    // as repeats.
    std::memcpy(menu_key_swallow, menu_key_down, sizeof menu_key_swallow);
    menu_open_state = 0;
    if (menu_changed) {
        std::string why;
        if (cfg_update_menu_cfg(setup.settings, &saved_settings, setup.cfg_path, &why)) {
            // Moves on only after a successful write, so after a failure the next save still
            // compares with the last saved state.
            saved_settings = *setup.settings;
        } else if (setup.cfg_path[0]) {
            if (why.empty()) why = std::string("cannot write ") + setup.cfg_path;
            cfg_sanitize_text(why.data());
            std::fprintf(stderr, "jabwell: %s: the menu's settings are not saved\n", why.c_str());
        }
        menu_changed = 0;
    }
    if (setup.window) SDL_ShowCursor(window_fullscreen() ? SDL_DISABLE : SDL_ENABLE);
}

void menu_state_text(int32_t* group, const char** item, const char** tab, const char** setting,
                     int32_t* dialog) {
    *group = menu_button_group;
    *item = *tab = *setting = "";
    int first, count;
    group_buttons(menu_button_group, &first, &count);
    for (int i = first; i < first + count; ++i)
        if (menu_buttons[i].id == menu_focus) *item = menu_buttons[i].label;
    if (MenuButton* b = menu_list_page ? button_by_id(menu_list_page) : nullptr) *tab = b->label;
    const MenuItemList* list = list_of_page(menu_list_page);
    if (menu_in_list && list)
        for (int i = 0; i < list->count; ++i)
            if (list->items[i].kind == menu_selected_kind) *setting = list->items[i].label;
    *dialog = menu_dialog;
}

void menu_goto_page(int32_t id) {
    // Read before consume_input clears it, as the tab cases need to know whether the mouse or the
    // keyboard led here.
    bool click = in.click != 0;
    switch (id) {
    case MENU_RESUME: menu_close_requested = 1; break;
    case MENU_CHEATS:
        menu_button_group = MENU_GROUP_CHEATS;
        menu_focus = MENU_TAB_CHEATS;
        // The cheats have one list, so it opens at once. The inner call already consumes the
        // input, and doing it again below changes nothing.
        menu_goto_page(MENU_TAB_CHEATS);
        break;
    case MENU_SETTINGS:
        menu_button_group = MENU_GROUP_SETTINGS;
        menu_focus = MENU_TAB_GENERAL;
        menu_page = MENU_TAB_GENERAL;
        menu_list_page = 0;
        menu_in_list = 0;
        break;
    case MENU_QUIT: open_dialog(MENU_DIALOG_QUIT, "Quit Jabwell?"); break;
    case MENU_TAB_GENERAL:
    case MENU_TAB_VISUALS:
    case MENU_TAB_CHEATS:
        menu_page = id;
        // A different tab starts at its first item, so its list must not be empty. Opening the
        // same list again keeps the selection but scrolls to the top.
        if (id != menu_list_page) menu_selected_kind = list_of_page(id)->items[0].kind;
        // From the keyboard the focus frame leaves the buttons for the list; after a click it
        // stays on the tab under the mouse.
        if (!click) menu_focus = 0;
        menu_in_list = 1;
        menu_scroll = 0;
        menu_list_page = menu_page;
        break;
    case MENU_TAB_BACK:
        menu_button_group = MENU_GROUP_MAIN;
        menu_in_list = 0;
        menu_focus = MENU_SETTINGS;
        break;
    case MENU_CHEATS_BACK:
        menu_button_group = MENU_GROUP_MAIN;
        menu_in_list = 0;
        menu_page = menu_list_page = 0;
        menu_focus = MENU_CHEATS;
        break;
    default: break;
    }
    consume_input();
}

void menu_composite_overlay(uint32_t* frame) {
    if (!menu_open_state) return;
    // The backdrop goes first, so that the page covers it except where the page is transparent.
    menu_canvas_composite(menu_backdrop_canvas, frame);
    menu_canvas_composite(menu_page_canvas, frame);
}
