// The Tandy program's synthetic file: every datum at the Tandy program's own
// offsets (its program type's names), the pictures in the forms its loaders
// take. Where the program leaves a value open, the simplest value its
// routines accept, said where it is written.
#include "testing/synth_tandy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "game/tandy/program.h"
#include "testing/synth_fight.h"
#include "testing/synth_program.h"
#include "testing/synth_picture.h"
#include "testing/synth_result.h"
#include "testing/synth_sound.h"

namespace {

using Bytes = std::vector<uint8_t>;
using TandyImage = ProgramImageOf<Tandy::dgroup, SYNTH_TANDY_TEXTS_END>;
using ds = Tandy::ds;

constexpr uint16_t RENDERER = 0x2AEC;  // the renderer's code segment, game numbering

using TextArea = SynthTextArea<SYNTH_TANDY_TEXTS_MAIN, SYNTH_TANDY_TEXTS_FIGHT>;

// The memory manager's descriptor table: 70 records between two sentinels,
// the top one kept.
void memory_table(TandyImage& p) {
    constexpr uint16_t COUNT = 70, SIZE = 18;
    const uint16_t first = ds::mem_block_table, last = uint16_t(first + (COUNT - 1) * SIZE);
    p.ds_word(ds::mem_table_first, first);
    p.ds_word(ds::mem_table_last, last);
    p.ds_word(uint16_t(first + 16), 2);
    p.ds_word(uint16_t(last + 16), 1);
}

// The screen's default context and its row table (the four banks of 2000h,
// 160 bytes a row), then the context pool. The program places the row table
// nowhere in particular: it takes the pool's first 400 bytes, and the pool
// starts past it.
constexpr uint16_t SCREEN_ROWS = uint16_t(Tandy::cs::surf_pool_top + 2);
constexpr uint16_t POOL_START = uint16_t(SCREEN_ROWS + 2 * 200);
static_assert(POOL_START < Tandy::cs::surf_pool_end);

void screen_context(TandyImage& p) {
    auto w = [&](uint16_t off, uint16_t v) { p.word(TandyImage::cs_at(RENDERER, off), v); };
    for (uint16_t y = 0; y < 200; ++y) w(uint16_t(SCREEN_ROWS + 2 * y), uint16_t((y & 3) * 0x2000 + (y >> 2) * 160));
    constexpr uint16_t CTX = Tandy::cs::ctx_default;
    w(CTX + 2, 0xB800);
    w(CTX + 10, SCREEN_ROWS);
    w(CTX + 14, 160);
    w(CTX + 18, 200);
    w(CTX + 20, 160);
    w(CTX + 24, 320);
    w(CTX + 28, 320);
    w(Tandy::cs::surf_pool_top, POOL_START);
}

// The patterned reveal's tables before its first entry: the twelve passes'
// first rows, and the starting mask of each of the eight indices, one bit
// each, so that the eight phases together draw every pixel once. The
// program gives no values; these are the simplest the reveal accepts.
void reveal_tables(TandyImage& p) {
    static const uint8_t rows[12] = {0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5, 11};
    for (int k = 0; k < 12; ++k) p.image[TandyImage::cs_at(RENDERER, uint16_t(Tandy::cs::reveal_pass_rows + k))] = rows[k];
    for (int i = 0; i < 8; ++i) p.image[TandyImage::cs_at(RENDERER, uint16_t(Tandy::cs::reveal_masks + i))] = uint8_t(0x80 >> i);
}

// The renderer's mask tables by x parity (high nibble the even pixel), the
// text drawers' pattern words, the mirror's pixel-swap table and the spread
// table: each bit of a byte doubled.
void renderer_tables(TandyImage& p) {
    auto pair = [&](uint16_t at, uint8_t a, uint8_t b) {
        p.image[TandyImage::ds_at(at)] = a;
        p.image[TandyImage::ds_at(uint16_t(at + 1))] = b;
    };
    pair(ds::line_first_masks, 0xFF, 0x0F);
    pair(ds::line_first_counts, 2, 1);
    pair(ds::line_tail_masks, 0x00, 0xF0);
    pair(ds::line_pixel_masks, 0xF0, 0x0F);
    pair(ds::fill_left_masks, 0xF0, 0x0F);
    pair(ds::fill_right_masks, 0x0F, 0xF0);
    pair(ds::pixel_keep_masks, 0x0F, 0xF0);
    pair(ds::pixel_shifts, 4, 0);
    pair(ds::xor_left_masks, 0xF0, 0x0F);
    pair(ds::xor_right_masks, 0x0F, 0xF0);
    for (uint16_t at : {ds::span_first_masks, ds::pattern_first_masks, ds::dither_first_masks}) pair(at, 0xFF, 0x0F);
    for (uint16_t at : {ds::span_tail_mask, ds::pattern_tail_mask, ds::dither_tail_mask}) pair(at, 0xF0, 0x00);
    for (uint16_t at : {ds::span_first_counts, ds::pattern_first_counts, ds::dither_first_counts}) pair(at, 2, 1);
    // The text drawers' pattern words by colour: the colour in all four
    // nibbles, a plain colour.
    for (uint16_t c = 0; c < 16; c++) {
        p.ds_word(uint16_t(ds::text_pattern_table + 2 * c), uint16_t(c * 0x1111));
        p.ds_word(uint16_t(ds::text_opaque_pattern_table + 2 * c), uint16_t(c * 0x1111));
    }
    // The mirror's pixel-swap table: each byte with its two pixels exchanged.
    for (uint16_t b = 0; b < 256; b++) p.image[TandyImage::ds_at(uint16_t(ds::flip_swap_table + b))] = uint8_t(b << 4 | b >> 4);
    for (uint16_t b = 0; b < 256; b++) {
        uint16_t v = 0;
        for (int i = 0; i < 8; i++)
            if (b >> i & 1) v = uint16_t(v | 3u << (2 * i));
        p.ds_word(uint16_t(ds::spread_table + 2 * b), v);
    }
}

// A picture entry: a bitmap header (bytes a row, rows, x, y) and its bytes,
// two pixels each.
Bytes picture_entry(uint16_t row_bytes, uint16_t rows, uint8_t colour) {
    return synth_entry(row_bytes, rows, uint8_t(colour << 4 | colour));
}

// A box of the result screen in the Tandy form: its place in the header,
// two pixels a byte, the columns from `split` on in `right`.
Bytes result_box(const synth_result::Box& b, uint8_t colour, uint16_t split, uint8_t right) {
    Bytes e = picture_entry(uint16_t(b.w / 2), b.h, colour);
    const uint16_t words[2] = {b.x, b.y};
    for (int k = 0; k < 2; ++k) {
        e[8 + 2 * size_t(k)] = uint8_t(words[k]);
        e[9 + 2 * size_t(k)] = uint8_t(words[k] >> 8);
    }
    for (uint16_t y = 0; y < b.h; ++y)
        for (uint16_t x = uint16_t(split / 2); x < b.w / 2; ++x) e[16 + size_t(y) * (b.w / 2) + x] = uint8_t(right * 0x11);
    return e;
}

// Image `image` of the result screen's pictures 17 and 18; false for any
// other slot or image.
bool result_picture(int slot, size_t image, Bytes& bytes) {
    using namespace synth_result;
    if (slot == 17 && image == 0) {
        bytes = result_box(FRAME, SYNTH_TANDY_RESULT_FRAME, FRAME.w, 0);
    } else if (slot == 17 && image <= VARIANTS) {
        bytes = result_box(VARIANT, uint8_t(SYNTH_TANDY_RESULT_VARIANT + image - 1), VARIANT.w, 0);
    } else if (slot == 18 && image == 0) {
        bytes = result_box(BACKDROP, SYNTH_TANDY_RESULT_BACKDROP, uint16_t(BACKDROP.w / 2), SYNTH_TANDY_RESULT_BACKDROP_RIGHT);
    } else if (slot == 18 && image <= 3) {
        bytes = result_box(AROUND[image - 1], SYNTH_TANDY_RESULT_AROUND[image - 1], AROUND[image - 1].w, 0);
    } else {
        return false;
    }
    return true;
}

// The 24 picture files, each an archive whose entries the slot's name lists
// name (4 bytes each, a zero after the last, as many as the room up to the
// next list holds). The files are the Tandy program's own (TPICnn.TDY), on
// the second floppy, where there is room for their whole screens: an
// extension none of the graphics loader's rows names, so both loaders take
// the archive raw, and the picture loader packs its entries into runs.
// They are not packed files as the MCGA/VGA program's are: this loader
// unpacks a file only by a row that then converts its pictures from the
// byte or planar form (or calls a routine the program does not hold), and
// takes a packed file of any other extension raw, so that the picture
// loader's packer reads the packed bytes as an archive and stops the game
// as on a damaged file.
void picture_slots(TandyImage& p, TextArea& texts, std::vector<SynthFile>& files) {
    struct List {
        uint16_t at;
        int slot;
    };
    std::vector<List> lists;
    for (int slot = 0; slot < 24; ++slot)
        for (const PictureList& l : ds::picture_slot_table[slot].lists)
            if (l.names) lists.push_back({l.names, slot});
    lists.push_back({ds::slot13_picture_list.names, 13});
    for (const PictureList& l : ds::slot13_lists) lists.push_back({l.names, 13});
    std::sort(lists.begin(), lists.end(), [](const List& a, const List& b) { return a.at < b.at; });
    std::vector<std::pair<std::string, Bytes>> entries[24];
    for (size_t i = 0; i < lists.size(); ++i) {
        uint16_t end = i + 1 < lists.size() ? lists[i + 1].at : uint16_t(lists[i].at + 25);
        if (lists[i].at < ds::slot13_picture_name && end > ds::slot13_picture_name) end = ds::slot13_picture_name;
        const size_t count = size_t(end - lists[i].at - 1) / 4;
        for (size_t k = 0; k < count; ++k) {
            std::string name = {char('A' + lists[i].slot), char('a' + i), char('A' + k)};
            p.ds_text(uint16_t(lists[i].at + 4 * k), name.c_str());
            Bytes entry;
            // The title page, the career screens' backgrounds and the
            // preview frame (testing/synth_picture.h).
            synth_picture::Screen screen;
            if (synth_picture::whole_screen(lists[i].slot, entries[lists[i].slot].size(), screen)) {
                entry = picture_entry(uint16_t(screen.w / 2), uint16_t(screen.h), 0);
                const Bytes px = synth_picture::nibbles(screen, SYNTH_TANDY_PICTURE_COLOURS);
                std::copy(px.begin(), px.end(), entry.begin() + 16);
            } else if (lists[i].slot == 8 && k == 0) {
                // The main menu's first picture covers the screen, as a
                // menu's backdrop does.
                entry = picture_entry(160, 200, 0);
            } else if (!result_picture(lists[i].slot, entries[lists[i].slot].size(), entry)) {
                const bool knob = synth_knob_entry(lists[i].slot, entries[lists[i].slot].size(), k);
                entry = picture_entry(knob ? 2 : 4, knob ? SYNTH_KNOB_ROWS : 8, uint8_t(1 + (lists[i].slot + k) % 15));
            }
            entries[lists[i].slot].push_back({name, entry});
        }
        p.image[TandyImage::ds_at(uint16_t(lists[i].at + 4 * count))] = 0;
    }
    for (int slot = 0; slot < 24; ++slot) {
        char name[16];
        std::snprintf(name, sizeof name, "TPIC%02d.TDY", slot);
        p.ds_word(uint16_t(ds::picture_names + 2 * slot), texts.put(p, name));
        p.ds_word(uint16_t(ds::picture_disks + 2 * slot), 2);
        files.push_back({name, 2, synth_archive(entries[slot])});
    }
    p.ds_text(ds::slot13_picture_name, "TPIC13.TDY");
}

// The graphics loader's default extensions: none (the list ends at once);
// every picture name the run gives carries its own.
void graphics_extensions(TandyImage& p, TextArea& texts) { p.ds_word(ds::graphics_extensions, texts.put(p, "")); }

// A widget screen in the generator's own text area.

// The interface toolkit's two archives (the Tandy program's own files, taken
// raw like the pictures) with the buttons' pictures, and the screens the
// scripted run goes through: the main menu (widget n is choice n: bout,
// career, manage, quit, options) and the yes-or-no question.
void interface_files(TandyImage& p, TextArea& texts, std::vector<SynthFile>& files) {
    p.ds_text(ds::ui_block_name, "ui");
    p.ds_text(ds::ui_archive_name, "TUI1.TDY");
    p.ds_text(ds::ui_archive_name_alt, "TUI2.TDY");
    std::vector<std::pair<std::string, Bytes>> pictures;
    static const char* const names[] = {"FRM", "BT1", "BT2", "BT3", "BT4", "BT5", "YES", "NO"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        pictures.push_back({names[i], picture_entry(20, 12, synth_tandy_button_colour(i))});
    files.push_back({"TUI1.TDY", 1, synth_archive(pictures)});
    files.push_back({"TUI2.TDY", 1, synth_archive(pictures)});
    synth_menu_screens(p, texts, ds::main_menu_screen, ds::question_screen, ds::quit_question_text);
    // Colour words: a nibble for each pixel of a pair, the high byte for even
    // rows; all four alike give a plain colour. Message boxes filled with 8,
    // framed and written in 15; entered text in 15.
    p.ds_word(ds::colour_panel, SYNTH_TANDY_BOX);
    p.ds_word(ds::colour_frame, SYNTH_TANDY_INK);
    p.ds_word(ds::ui_text_colour, SYNTH_TANDY_INK);
    p.ds_word(ds::mouse_hide_count, 1);  // the pointer starts hidden
    // The focus probe's step by direction (bits: 1 up, 2 down, 4 right, 8 left).
    for (int d = 0; d <= 10; ++d) {
        int dx = (d & 4) ? 4 : (d & 8) ? -4 : 0, dy = (d & 1) ? -4 : (d & 2) ? 4 : 0;
        p.image[TandyImage::ds_at(uint16_t(ds::ui_focus_step_x + d))] = uint8_t(int8_t(dx));
        p.image[TandyImage::ds_at(uint16_t(ds::ui_focus_step_y + d))] = uint8_t(int8_t(dy));
    }
}

// The packed-resource loader's decoders by method: run-length, Huffman.
void decoder_table(TandyImage& p) {
    const RoutineAddr rle = Tandy::addr[size_t(Tandy::Rid::res_unpack_rle)];
    const RoutineAddr huffman = Tandy::addr[size_t(Tandy::Rid::res_unpack_huffman)];
    p.cs_far_to_code(RENDERER, Tandy::cs::res_decoder_table, rle.seg, rle.off);
    p.cs_far_to_code(RENDERER, uint16_t(Tandy::cs::res_decoder_table + 4), huffman.seg, huffman.off);
}

// The sound data at the Tandy offsets: the files' name parts, the names of
// the shared sound files (the MCGA/VGA program's, read alike), and the
// sequencer's names and voice masks, the values the shared data gives.
void sound_data(TandyImage& p, TextArea& texts) {
    static const std::pair<uint16_t, const char*> names[] = {
        {ds::snd_ext_separator, "."},         {ds::snd_driver_ext, "DRV"},          {ds::snd_song_ext, "SNG"},
        {ds::snd_song_ext_alt, "SNA"},        {ds::snd_data2_ext, "DT2"},           {ds::snd_bank_ext, "BNK"},
        {ds::snd_bank_ext_alt, "BNA"},        {ds::snd_samples_ext, "SMP"},         {ds::effect_sequence_name, "efseq"},
        {ds::effect_instrument_name, "efins"}, {ds::song_instrument_name, "soins"}, {ds::sample_archive_name, "samps"},
    };
    for (const auto& [at, text] : names) p.ds_text(at, text);
    for (int i = 0; i < 24; ++i) {
        const std::string name = {'E', 'F', char('A' + i)};
        p.ds_word(uint16_t(ds::effect_names + 2 * i), texts.put(p, name));
    }
    p.ds_text(ds::song_entry_name, "S");
    for (int n = 0; n < 4; ++n) {
        char packed[16], raw[16];
        std::snprintf(packed, sizeof packed, "SONG%d.PAK", n);
        std::snprintf(raw, sizeof raw, "SONG%d.RAW", n);
        p.ds_word(uint16_t(ds::packed_song_names + 2 * n), texts.put(p, packed));
        p.ds_word(uint16_t(ds::raw_song_names + 2 * n), texts.put(p, raw));
    }
    for (int i = 0; i < 2; ++i) {
        p.ds_word(uint16_t(ds::disk_table_a + 2 * i), 1);
        p.ds_word(uint16_t(ds::disk_table_b + 2 * i), 1);
    }
    // The shared lists come in the order: three header names, then the drums.
    const std::vector<synth_sound::Text> t = synth_sound::program_texts();
    const uint16_t header_names[3] = {ds::snd_song_header_name, ds::snd_instr_table_name, ds::snd_track_table_name};
    for (size_t i = 0; i < t.size(); ++i)
        p.ds_text(i < 3 ? header_names[i] : uint16_t(ds::snd_drum_names + 5 * (i - 3)), t[i].text);
    const std::vector<synth_sound::Word> w = synth_sound::program_words();
    for (size_t i = 0; i < w.size(); ++i) p.ds_word(uint16_t(ds::snd_voice_masks + 2 * i), w[i].value);
}

// The main module's files and the Tandy layout's units: a picture's width
// word counts bytes of two pixels, and the column grid is two pixels.
void program_words(TandyImage& p) {
    p.ds_text(ds::options_file_name, "OPTIONS.DAT");
    p.ds_text(ds::career_data_name, "CAREER.DAT");
    p.ds_text(ds::career_table_name, "RECORDS.DAT");
    p.ds_word(ds::pixel_scale_x, 2);
    p.ds_word(ds::align_shift, 1);
}

// The fight engine's start-up files (the shared arena and the 16 object
// models), and the camera slots: every camera's view angle is 140.
void fight_files(TandyImage& p, TextArea& texts) {
    p.ds_text(ds::arena_name, "ARENA.DAT");
    for (int i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "MOD%02d.3D", i);
        p.ds_word(uint16_t(ds::model_names + 2 * i), texts.put(p, name));
    }
    for (int n = 0; n < 16; ++n) p.ds_word(uint16_t(ds::camera_slots + 26 * n + 0x0A), 140);
}

// The arithmetic tables: the sine's first quadrant in Q14 (1024 steps a
// turn, entries 0 to 256) and the arctangent of k / 256 in the same steps.
void arithmetic_tables(TandyImage& p) {
    constexpr double STEP = 2.0 * std::numbers::pi / 1024.0;
    for (int k = 0; k <= 256; ++k) {
        p.ds_word(uint16_t(ds::geo_sine_table + 2 * k), uint16_t(std::lround(16384.0 * std::sin(k * STEP))));
        p.image[TandyImage::ds_at(uint16_t(ds::geo_arctan_table + k))] = uint8_t(std::lround(std::atan(k / 256.0) / STEP));
    }
}

// The players' control keys: the keypad for the first (Enter and right
// Shift its buttons), the left-hand keys for the second; the first boxer
// plays by the keypad's keys until the options screen sets another control.
void control_keys(TandyImage& p) {
    p.ds_word(ds::control_selectors, 4);
    static const uint8_t first[10] = {0x1C, 0x36, 0x47, 0x48, 0x49, 0x4D, 0x51, 0x50, 0x4F, 0x4B};
    static const uint8_t second[10] = {0x2A, 0x0F, 0x10, 0x11, 0x12, 0x20, 0x2E, 0x2D, 0x2C, 0x1E};
    for (int i = 0; i < 10; ++i) {
        p.image[TandyImage::ds_at(uint16_t(ds::control_keys_first + i))] = first[i];
        p.image[TandyImage::ds_at(uint16_t(ds::control_keys_second + i))] = second[i];
    }
}

// The title sequence's data. The title song (song 1, which the menu goes on
// playing) is the Tandy program's own, in both forms: the shared song's
// notes, with channel 0's marks 2, 4 and 5 at the steps SYNTH_TANDY_MARKS
// gives, late enough that a run which leaves the title within its first
// seconds never meets them. The nine text pages: texts that name their page
// and line, in the room the program leaves each before the next; the rows'
// y and the heading's colour word. The program gives none of these values.
void title_sequence_data(TandyImage& p, TextArea& texts, std::vector<SynthFile>& files) {
    const std::vector<synth_sound::Mark> marks(std::begin(SYNTH_TANDY_MARKS), std::end(SYNTH_TANDY_MARKS));
    const Bytes song = synth_archive({{"S", synth_sound::marked_song({60, 64, 67, 72}, marks)}});
    p.ds_word(uint16_t(ds::packed_song_names + 2), texts.put(p, "TSONG1.PAK"));
    p.ds_word(uint16_t(ds::raw_song_names + 2), texts.put(p, "TSONG1.RAW"));
    files.push_back({"TSONG1.PAK", 1, synth_sound::packed_literally(song)});
    files.push_back({"TSONG1.RAW", 1, song});
    for (int page = 0; page < 9; ++page)
        for (int line = 0; line < 5 && ds::title_page_lines[page][line] != 0; ++line) {
            const uint16_t at = ds::title_page_lines[page][line];
            const std::string text = synth_tandy_page_text(page, line);
            uint16_t room = uint16_t(ds::title_line_y - at);  // up to the next text
            for (const auto& lines : ds::title_page_lines)
                for (uint16_t other : lines)
                    if (other > at) room = std::min(room, uint16_t(other - at));
            if (text.size() >= room) throw std::logic_error("a title page's text runs into the next");
            p.ds_text(at, text.c_str());
        }
    for (int row = 0; row < 5; ++row) p.ds_word(uint16_t(ds::title_line_y + 2 * row), SYNTH_TANDY_PAGE_ROWS[row]);
    p.ds_word(ds::bout_colour_heading, SYNTH_TANDY_HEADING);
}


// What the Tandy bout draws with: the boxers' colour words, and the fight
// view's backdrop (320 by 159 pixels at the top left, 160 bytes a row) as a
// plain picture entry, which the picture loader packs into runs, in the
// program's own file. The program gives no colours or file name of its
// own.
SynthBoutLook bout_look() {
    constexpr uint16_t W = 160, H = 159;
    Bytes backdrop = picture_entry(W, H, 0);
    for (int y = 0; y < SYNTH_TANDY_MARK_H; ++y)
        for (int x = 0; x < SYNTH_TANDY_MARK_W / 2; ++x)
            backdrop[16 + size_t(y) * W + size_t(x)] = uint8_t(SYNTH_TANDY_BACKDROP_MARK * 0x11);
    return {SYNTH_TANDY_PLAYER, SYNTH_TANDY_OPPONENT, SYNTH_TANDY_BODY, "TOVL.TDY", 1, backdrop};
}

// The career road's files and screens at the Tandy offsets, in their own
// band, as the CGA program's (testing/synth_cga.cpp): the career data file
// and the records table under the MCGA/VGA program's names, the
// management screen and the boxer editor, the career's selection, the
// boxer screen, the attribute screen and the records screen.
std::vector<uint16_t> career_road(TandyImage& p) {
    SynthTextArea<SYNTH_TANDY_TEXTS_CAREER, SYNTH_TANDY_TEXTS_END> texts;
    p.ds_text(ds::career_data_name, "CAREER.DAT");
    p.ds_text(ds::career_table_name, "RECORDS.DAT");
    synth_career_editor_screens<Tandy>(p, texts);
    synth_career_road_screens<Tandy>(p, texts, true);
    // The records table's rows in colour 15, the booked row in colour 14.
    p.ds_word(ds::records_colour, 15);
    p.ds_text(ds::record_separator, "-");  // a row's wins-losses
    p.ds_word(ds::records_highlight_colour, 14);
    // The list's colours as pattern words, a colour in every pixel: the
    // fills lay their bytes as they are, the text takes the low four bits.
    auto solid = [](uint8_t c) { return uint16_t(c * 0x1111); };
    synth_ranking_colours<Tandy>(p, solid(SYNTH_TANDY_PICTURE_COLOURS[synth_picture::INK]),
                                 solid(SYNTH_TANDY_PICTURE_COLOURS[synth_picture::BORDER]),
                                 solid(SYNTH_TANDY_PICTURE_COLOURS[synth_picture::SHADE]));
    return {ds::manage_screen, ds::editor_screen, ds::selection_screen, ds::ranking_screen, ds::attribute_screen,
            ds::records_screen};
}

// The exhibition bout's share at the Tandy offsets, in its own band; the
// files every program reads alike are the MCGA/VGA program's share's.
void bout(TandyImage& p, TextArea& texts, std::vector<SynthFile>& files) {
    const SynthFightData d =
        synth_fight_build<Tandy>(files, false, bout_look(), SYNTH_TANDY_TEXTS_FIGHT, SYNTH_TANDY_TEXTS_CAREER);
    for (const auto& [at, bytes] : d.writes) p.put(TandyImage::ds_at(at), bytes);
    std::vector<uint16_t> screens = {ds::main_menu_screen, ds::question_screen};
    screens.insert(screens.end(), d.screens.begin(), d.screens.end());
    const std::vector<uint16_t> career = career_road(p);
    screens.insert(screens.end(), career.begin(), career.end());
    synth_screen_registry<Tandy>(p, texts, screens);
}

}  // namespace

std::vector<uint8_t> synth_tandy_program(std::vector<SynthFile>& files) {
    TandyImage p;
    TextArea texts;
    synth_start_up<Tandy>(p);
    memory_table(p);
    screen_context(p);
    renderer_tables(p);
    reveal_tables(p);
    picture_slots(p, texts, files);
    graphics_extensions(p, texts);
    interface_files(p, texts, files);
    decoder_table(p);
    sound_data(p, texts);
    synth_driver_names<Tandy>(p, texts);
    program_words(p);
    fight_files(p, texts);
    arithmetic_tables(p);
    control_keys(p);
    synth_key_tables<Tandy>(p);
    title_sequence_data(p, texts, files);
    synth_career_names<Tandy>(p, texts);
    synth_record_window<Tandy>(p, texts, 15);
    synth_polygon_hooks<Tandy>(p, RENDERER);
    bout(p, texts, files);
    return p.file();
}
