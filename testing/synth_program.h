// A game program's file as the synthetic game writes it: the MZ image as the
// loader places it, with the data the translated routines read at the
// program's own offsets. The translated program runs from the host's table,
// so an image carries data only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/synth_career.h"
#include "testing/synth_game.h"

constexpr uint32_t SYNTH_LOAD_SEGMENT = 0x0823;  // where the loader puts the image
constexpr uint16_t SYNTH_STACK_TOP = 0xFFFE;     // SS:SP = DGROUP:FFFE


// The program image as the loader places it: image offset 0 is 0823:0000.
// DGROUP is the program's data segment (runtime), DS_IMAGE_SIZE the
// initialised part of it kept in the file.
template <uint32_t DGROUP, uint32_t DS_IMAGE_SIZE>
struct ProgramImageOf {
    using Bytes = std::vector<uint8_t>;
    Bytes image;
    std::vector<uint32_t> relocations;  // image offsets of segment words

    ProgramImageOf() : image(size_t(DGROUP - SYNTH_LOAD_SEGMENT) * 16 + DS_IMAGE_SIZE, 0) {}

    static size_t ds_at(uint16_t off) { return size_t(DGROUP - SYNTH_LOAD_SEGMENT) * 16 + off; }
    // A code-segment address in the game's numbering (first segment 1000h).
    static size_t cs_at(uint16_t seg, uint16_t off) { return size_t(seg - 0x1000) * 16 + off; }

    void put(size_t at, const Bytes& b) {
        for (size_t i = 0; i < b.size(); ++i) image[at + i] = b[i];
    }
    void word(size_t at, uint16_t v) {
        image[at] = uint8_t(v);
        image[at + 1] = uint8_t(v >> 8);
    }
    void text(size_t at, const char* s) {
        for (size_t i = 0;; ++i) {
            image[at + i] = uint8_t(s[i]);
            if (!s[i]) break;
        }
    }
    void ds_word(uint16_t off, uint16_t v) { word(ds_at(off), v); }
    void ds_text(uint16_t off, const char* s) { text(ds_at(off), s); }
    // A far pointer to a routine in the game's numbering, stored in a code
    // segment; its segment is relocated at load.
    void cs_far_to_code(uint16_t seg, uint16_t off, uint16_t to_seg, uint16_t to_off) {
        size_t at = cs_at(seg, off);
        word(at, to_off);
        word(at + 2, uint16_t(to_seg - 0x1000));
        relocations.push_back(uint32_t(at + 2));
    }
    // A far pointer to DGROUP:off, its segment relocated at load.
    void ds_far_to_ds(uint16_t off, uint16_t target) {
        word(ds_at(off), target);
        word(ds_at(off) + 2, uint16_t(DGROUP - SYNTH_LOAD_SEGMENT));
        relocations.push_back(uint32_t(ds_at(off) + 2));
    }

    // The MZ file: header with the relocation table, then the image.
    Bytes file() const {
        size_t header = 0x1C + relocations.size() * 4;
        size_t header_paragraphs = (header + 15) / 16;
        Bytes out(header_paragraphs * 16 + image.size(), 0);
        std::copy(image.begin(), image.end(), out.begin() + std::ptrdiff_t(header_paragraphs * 16));
        auto put16 = [&](size_t at, uint32_t v) {
            out[at] = uint8_t(v);
            out[at + 1] = uint8_t(v >> 8);
        };
        size_t total = out.size();
        out[0] = 'M';
        out[1] = 'Z';
        put16(2, uint32_t(total % 512));
        put16(4, uint32_t((total + 511) / 512));
        put16(6, uint32_t(relocations.size()));
        put16(8, uint32_t(header_paragraphs));
        put16(0x0A, (0x10000 - DS_IMAGE_SIZE) / 16);  // the rest of the data segment and the stack
        put16(0x0C, 0xFFFF);
        put16(0x0E, DGROUP - SYNTH_LOAD_SEGMENT);
        put16(0x10, SYNTH_STACK_TOP);
        put16(0x14, 0);  // the entry: the start routine is the host's own
        put16(0x16, 0);
        put16(0x18, 0x1C);
        for (size_t i = 0; i < relocations.size(); ++i) {
            uint32_t r = relocations[i];
            put16(0x1C + 4 * i, r % 16);
            put16(0x1C + 4 * i + 2, r / 16);
        }
        return out;
    }
};

// The run-time library's class byte of character c (0 to 255), as its
// standard tables give it: upper case 01h, lower case 02h, digit 04h, white
// space 08h, punctuation 10h, control 20h, the blank 40h, hex digit 80h.
inline uint8_t synth_char_class(int c) {
    if (c >= 0x80) return 0;
    if (c == 0x20) return 0x08 | 0x40;
    if (c < 0x20 || c == 0x7F) return c >= 0x09 && c <= 0x0D ? 0x20 | 0x08 : 0x20;
    if (c >= '0' && c <= '9') return 0x04 | 0x80;
    if (c >= 'A' && c <= 'Z') return c <= 'F' ? 0x01 | 0x80 : 0x01;
    if (c >= 'a' && c <= 'z') return c <= 'f' ? 0x02 | 0x80 : 0x02;
    return 0x10;
}

// The main module's start-up texts and tables at program P's offsets: the
// command words, the driver and file names, the memory question's texts;
// and the run-time library's character classes, which the text entry reads.
template <class P, class Image>
void synth_start_up(Image& p) {
    for (int c = 0; c < 256; ++c) p.image[Image::ds_at(uint16_t(P::ds::rtl_char_class + c))] = synth_char_class(c);
    p.ds_text(P::ds::opt_debug_word, "h");  // first word: the debug console
    p.ds_text(P::ds::opt_no_sound_word, "q");  // third word: no sound
    p.ds_text(P::ds::no_sound_driver_name, "spk7");
    p.ds_text(P::ds::opt_alt_driver_word, "a");  // third word: the other driver
    p.ds_text(P::ds::alt_driver_name, "las");
    p.ds_text(P::ds::opt_param_zero_word, "z");  // third word: driver parameter 0
    p.ds_text(P::ds::disk_set_probe_file, "SET1.DAT");
    p.ds_text(P::ds::disk_check_file, "DISK.DAT");
    p.ds_text(P::ds::resource_main_text_style, "FONT1.PAK");
    p.ds_text(P::ds::resource_digit_text_style, "FONT2.PAK");
    p.ds_text(P::ds::resource_title_text_style, "FONT3.PAK");
    p.ds_text(P::ds::resource_fourth, "RES4.PAK");
    p.ds_text(P::ds::song_buffer_name, "song");
    p.ds_text(P::ds::memory_message_head, "Need ");
    p.ds_text(P::ds::memory_message_tail, " more");
    p.ds_text(P::ds::scene_file_name, "START.SCN");
    p.ds_text(P::ds::driver_name, "spk7.drv");
}

// The driver table's five names, of which only the first letters count
// (the sound setting is the entry of the first that the driver's name
// starts with), in the generator's band `texts`.
template <class P, class Image, class Texts>
void synth_driver_names(Image& p, Texts& texts) {
    static const char* const names[5] = {"s", "f", "d", "t", "l"};
    for (int i = 0; i < 5; ++i) p.ds_word(uint16_t(P::ds::driver_table + 2 * i), texts.put(p, names[i]));
}

// Texts and records a generator places itself, in its band [next, end) of
// the data segment; a text that would pass the band's end stops the build.
template <uint16_t BEGIN, uint16_t END>
struct SynthTextArea {
    uint16_t next = BEGIN;
    uint16_t end = END;
    template <class Image>
    uint16_t put(Image& p, const std::string& t) {
        if (uint32_t(next) + t.size() + 1 > end) throw std::logic_error("the generator's texts run past their band");
        uint16_t at = next;
        p.ds_text(at, t.c_str());
        next = uint16_t(next + t.size() + 1);
        return at;
    }
};

// A widget screen's records at `at` in the image, its widgets' picture
// names in the generator's band `area`, which must hold them.
template <class Image, class Area>
void synth_put_widget_screen(Image& p, Area& area, uint16_t at, const std::vector<SynthWidget>& widgets) {
    for (const auto& [off, bytes] : synth_widget_screen(area.next, at, widgets)) p.put(Image::ds_at(off), bytes);
    if (area.next > area.end) throw std::logic_error("the generator's widget screens run past their band");
}

// The main menu (widget n is choice n: bout, career, manage, quit, options,
// in a column) and the yes-or-no question, with the quit question's text,
// at program P's offsets. Each dialog writes its box, (88, 150) to (232,
// 195) or wider, into its frame record: the question's frame is a spacer,
// which draws no picture over the box, and its answers stand in the box
// under the question's line, YES left of NO, each at a multiple of 8
// pixels, where the programs that draw a picture from a byte's first pixel
// draw it too.
template <class Image, class Area>
void synth_menu_screens(Image& p, Area& area, uint16_t main_menu, uint16_t question, uint16_t quit_text) {
    synth_put_widget_screen(p, area, main_menu,
                            {{4, "FRM", 140, 0}, {2, "BT1", 140, 40}, {2, "BT2", 140, 60}, {2, "BT3", 140, 80},
                             {2, "BT4", 140, 100}, {2, "BT5", 140, 120}});
    synth_put_widget_screen(p, area, question, {{4, "FRM", 100, 80}, {2, "YES", 112, 175}, {2, "NO", 168, 175}});
    p.ds_text(quit_text, "Quit?");
}

// The career's management screen and boxer editor at program P's offsets,
// laid out as the MCGA/VGA program's share lays them (testing/
// synth_career.cpp): the management screen (widget n is action n:
// previous, next, new, delete, leave, records, save, load; it opens on the
// first), the editor (widget 1 the name's field, on which it opens; 2 to 10
// the height, the weight, the three attributes, the model, the two colour
// values and the flip, sliders with limits of their own; 11 accept, 12
// leave) in one column that Down walks, and the attribute balance's order
// (entry n for attribute n edited: the edited one takes what is left).
template <class P, class Image, class Area>
void synth_career_editor_screens(Image& p, Area& area) {
    using D = typename P::ds;
    synth_put_widget_screen(p, area, D::manage_screen,
                            {{4, "FRM", 20, 180}, {2, "BT1", 140, 20}, {2, "BT2", 20, 20}, {2, "BT3", 20, 40},
                             {2, "BT4", 20, 60}, {2, "BT5", 20, 80}, {2, "BT1", 140, 40}, {2, "BT2", 20, 100},
                             {2, "BT3", 20, 120}});
    std::vector<SynthWidget> editor = {{4, "FRM", 262, 2}};
    for (uint16_t k = 1; k <= 12; ++k) editor.push_back({2, k == 12 ? "BT5" : "BT4", 262, uint16_t(14 * k)});
    const uint16_t table = area.next;
    synth_put_widget_screen(p, area, D::editor_screen, editor);
    const struct {
        uint16_t widget;
        uint8_t kind;
        uint16_t low, high;
    } values[] = {{1, 5, 40, 12}, {2, 3, 0, 127}, {3, 3, 0, 255}, {4, 3, 0, 127}, {5, 3, 0, 127},
                  {6, 3, 0, 127}, {7, 3, 0, 15},  {8, 3, 0, 31},  {9, 3, 0, 7},   {10, 3, 0, 1}};
    for (const auto& v : values) {
        const uint16_t rec = uint16_t(table + 14 * v.widget), block = area.next;
        const bool field = v.kind == 5;
        if (uint32_t(block) + (field ? 4 : 16) > area.end) throw std::logic_error("the editor runs past its band");
        p.image[Image::ds_at(rec)] = v.kind;
        p.ds_word(uint16_t(rec + 2), block);
        const uint16_t words[8] = {uint16_t(field ? v.low : 40), uint16_t(field ? v.high : v.low), v.high, v.low,
                                   v.high, 0, 0, 8};
        for (uint16_t k = 0; k < (field ? 2 : 8); ++k) p.ds_word(uint16_t(block + 2 * k), words[k]);
        area.next = uint16_t(block + (field ? 4 : 16));
    }
    const uint8_t order[9] = {0, 1, 2, 1, 0, 2, 2, 0, 1};
    for (uint16_t k = 0; k < 9; ++k) p.image[Image::ds_at(uint16_t(D::balance_order + k))] = order[k];
}

// The career road's other screens at program P's offsets: the career's
// selection (previous, next, take, straight below the frame; with
// `selection_leave` a fourth button, leave), the boxer screen (down, up,
// choose, leave; choose straight right of the frame and ending left of the
// chosen boxer's figures in its panel; up a quick button, whose press
// reports once, a step up and right of choose), the attribute screen (three
// sliders in a column at the right, clear of the boxer's panel; confirm
// straight below the frame, leave) and the records
// screen (erase, leave).
template <class P, class Image, class Area>
void synth_career_road_screens(Image& p, Area& area, bool selection_leave) {
    using D = typename P::ds;
    std::vector<SynthWidget> selection = {
        {4, "FRM", 140, 40}, {2, "BT1", 20, 170}, {2, "BT2", 260, 170}, {2, "BT3", 140, 100}};
    if (selection_leave) selection.push_back({2, "BT4", 200, 170});
    synth_put_widget_screen(p, area, D::selection_screen, selection);
    synth_put_widget_screen(p, area, D::ranking_screen,
                            {{4, "FRM", 170, 150}, {2, "BT1", 270, 180}, {7, "BT2", 260, 120}, {2, "BT3", 211, 150},
                             {2, "BT4", 170, 180}});
    synth_put_widget_screen(p, area, D::attribute_screen,
                            {{4, "FRM", 140, 120}, {2, "BT1", 262, 74}, {2, "BT2", 262, 88}, {2, "BT3", 262, 102},
                             {2, "BT4", 140, 140}, {2, "BT5", 200, 170}});
    synth_put_widget_screen(p, area, D::records_screen,
                            {{4, "FRM", 20, 180}, {2, "BT4", 140, 150}, {2, "BT5", 200, 150}});
}

// The opponent list's colours, which a program keeps in its initialised
// data and never writes: the rows' text in `ink`, the highlighted row's bar
// in `bar` under it, the player's own row in `own`. The two sides' words
// are the bout's too (its bars and messages), the bar's the gauge's.
template <class P, class Image>
void synth_ranking_colours(Image& p, uint16_t ink, uint16_t bar, uint16_t own) {
    using D = typename P::ds;
    p.ds_word(D::bout_colour_opponent, ink);
    p.ds_word(D::opponent_highlight_colour, bar);
    p.ds_word(D::bout_colour_player, own);
}

// The toolkit's screen registry at program P's offsets: the count and a
// table of the screens' near pointers in the generator's band `area`. Every
// archive load binds the pictures of the screens listed here (and of no
// other), so every widget screen the synthetic game writes is listed.
template <class P, class Image, class Area>
void synth_screen_registry(Image& p, Area& area, const std::vector<uint16_t>& screens) {
    const uint16_t table = area.next;
    if (uint32_t(table) + 2 * screens.size() > area.end)
        throw std::logic_error("the screen registry runs past its band");
    for (size_t i = 0; i < screens.size(); ++i) p.ds_word(uint16_t(table + 2 * i), screens[i]);
    area.next = uint16_t(table + 2 * screens.size());
    p.ds_word(P::ds::ui_screen_count, uint16_t(screens.size()));
    p.ds_word(P::ds::ui_screen_table, table);
}

// The career share's names and limits the bout's boxer choice reads at
// program P's offsets (its files, the fight data, the three shared
// animation sets and the roster, are the MCGA/VGA program's): the weight
// classes' upper limits in pounds, the roster's name in the generator's band.
template <class P, class Image, class Texts>
void synth_career_names(Image& p, Texts& texts) {
    p.ds_text(P::ds::fight_data_name, "FIGHT.DAT");
    p.ds_text(P::ds::raw_suffix, ".RAW");
    p.ds_text(P::ds::punch_anims_name, "PNCH");
    p.ds_text(P::ds::reaction_anims_name, "REAC");
    p.ds_text(P::ds::contact_anims_name, "CONT");
    const uint8_t limits[4] = {130, 150, 170, 200};
    for (uint16_t k = 0; k < 4; ++k) p.image[Image::ds_at(uint16_t(P::ds::weight_limits + k))] = limits[k];
    p.ds_word(P::ds::roster_name, texts.put(p, "ROSTER.DAT"));
}

// The career record window's title and row labels at program P's offsets
// (testing/synth_career.h), the labels in the generator's band, and their
// colour `labels`, which is the endurance bars' and the round clock's too.
// Without them the window beside the selection's boxer shows its ten
// numbers alone.
template <class P, class Image, class Texts>
void synth_record_window(Image& p, Texts& texts, uint16_t labels) {
    p.ds_word(P::ds::bar_colour_endurance, labels);
    p.ds_text(P::ds::record_title, SYNTH_RECORD_TITLE);
    for (uint16_t r = 0; r < 10; ++r)
        p.ds_word(uint16_t(P::ds::record_labels + 2 * r), texts.put(p, SYNTH_RECORD_LABELS[r]));
}

// The polygon fillers' two hooks of program P: far pointers whose segment,
// the renderer's (`renderer`, in the game's numbering), the loader
// relocates (the fillers set only the offsets).
template <class P, class Image>
void synth_polygon_hooks(Image& p, uint16_t renderer) {
    for (uint16_t hook : {P::ds::poly_draw_hook, P::ds::poly_line_hook}) {
        const uint16_t seg = uint16_t(hook + 2);
        p.ds_word(seg, uint16_t(renderer - 0x1000));
        p.relocations.push_back(uint32_t(Image::ds_at(seg)));
    }
}

// Entries 4 and 5 of picture slot 15's second list (the one that fills its
// far-pointer table) are the slider knob's image and mask, laid with their
// hot spot (the header's origin, 0) on row 3 of the slider's strip of 7
// rows: a small block of 4 rows stays in it. `held`: the slot's entries
// before this one, `k`: its place in its list.
inline bool synth_knob_entry(int slot, size_t held, size_t k) { return slot == 15 && held > k && (k == 4 || k == 5); }
constexpr uint16_t SYNTH_KNOB_ROWS = 4;

// A picture entry's 16-byte header (its two size words: pixels or bytes a
// row as the program counts them, and rows; origin and position 0) and
// `across` * `rows` bytes of `fill`.
inline std::vector<uint8_t> synth_entry(uint16_t across, uint16_t rows, uint8_t fill) {
    std::vector<uint8_t> b(16 + size_t(across) * rows, fill);
    std::memset(b.data(), 0, 16);
    b[0] = uint8_t(across);
    b[1] = uint8_t(across >> 8);
    b[2] = uint8_t(rows);
    b[3] = uint8_t(rows >> 8);
    return b;
}

// A packed file of method 1 that the run stage alone decodes, with one
// escape code (F7h): a run of four bytes or more, or the escape byte
// itself, as the code, the count (1 to 255) and the byte; every other byte
// a literal. Whole-screen pictures pack to a small part of their size, so
// that the four programs' pictures fit their floppies.
inline std::vector<uint8_t> synth_pack_runs(const std::vector<uint8_t>& data) {
    constexpr uint8_t ESCAPE = 0xF7;
    std::vector<uint8_t> body;
    for (size_t i = 0; i < data.size();) {
        const uint8_t b = data[i];
        size_t n = 1;
        while (i + n < data.size() && data[i + n] == b && n < 255) ++n;
        if (n >= 4 || b == ESCAPE) {
            body.push_back(ESCAPE);
            body.push_back(uint8_t(n));
            body.push_back(b);
        } else {
            for (size_t k = 0; k < n; ++k) body.push_back(b);
        }
        i += n;
    }
    const uint32_t n = uint32_t(data.size()), len = uint32_t(body.size());
    std::vector<uint8_t> out = {1, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(len), uint8_t(len >> 8),
                                uint8_t(len >> 16), uint8_t(len >> 24), 0x81, ESCAPE};
    for (uint8_t b : body) out.push_back(b);
    while (out.size() < 20) out.push_back(0);  // the decoder copies a 16-byte header
    return out;
}

// The keyboard handler's five translation tables of program P (91 bytes
// each, by scan code): a character below 80h, or 80h plus the scan code for
// a key that gives an extended code.
template <class P, class Image>
void synth_key_tables(Image& p) {
    static const char normal[] = "\0\x1b" "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
    static const char shifted[] = "\0\x1b" "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";
    constexpr size_t TYPED = sizeof normal - 1;  // scan codes 00h-39h
    const uint16_t tables[5] = {P::ds::key_chars_normal, P::ds::key_chars_shift, P::ds::key_chars_caps,
                                P::ds::key_chars_ctrl, P::ds::key_chars_alt};
    for (uint8_t sc = 0; sc < 91; ++sc) {
        uint8_t n = sc < TYPED ? uint8_t(normal[sc]) : 0, sh = sc < TYPED ? uint8_t(shifted[sc]) : 0;
        bool letter = n >= 'a' && n <= 'z';
        uint8_t extended = sc >= 5 ? uint8_t(0x80 + sc) : 0;
        uint8_t values[5] = {n, sh, letter ? uint8_t(n - 32) : n, letter ? uint8_t(n - 96) : n, extended};
        for (int t = 0; t < 5; ++t) {
            uint8_t v = values[t];
            if (t < 4 && v == 0 && sc >= TYPED) v = extended;  // function keys, arrows, keypad
            if (t < 4 && sc == 0x1C) v = '\r';
            p.image[Image::ds_at(uint16_t(tables[t] + sc))] = v;
        }
    }
}
