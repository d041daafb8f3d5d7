// The synthetic game's CGA program file: an MZ image whose data segment
// (paragraph 3308h) and renderer code segment (2ADC) hold the words, names
// and tables the CGA program reads, each at the CGA program's own offset
// (Cga::ds, Cga::cs), and the CGA program's own picture and interface files.
// Where the program's descriptions leave a value to the game's data (a file
// name, a colour, a table's place), the simplest one the routines accept is
// chosen and said so.
#include "testing/synth_cga.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "game/cga/program.h"
#include "game/common/geometry/draw_context.h"
#include "testing/synth_fight.h"
#include "testing/synth_font.h"
#include "testing/synth_program.h"
#include "testing/synth_picture.h"
#include "testing/synth_result.h"
#include "testing/synth_sound.h"

namespace {

using Bytes = std::vector<uint8_t>;
using P = Cga;
using Image = ProgramImageOf<Cga::dgroup, SYNTH_CGA_TEXTS_END>;

// The renderer's code segment in the game's numbering.
constexpr uint16_t RENDERER = 0x2ADC;

// The screen's row table: the 200 words right after the two contexts, up to
// the next routine of the segment (2ADC:88A4). The program's texts leave its
// place to the image.
constexpr uint16_t SCREEN_ROWS = 0x8714;

using TextArea = SynthTextArea<SYNTH_CGA_TEXTS_MAIN, SYNTH_CGA_TEXTS_FIGHT>;

void byte_at(Image& p, uint16_t off, uint8_t v) { p.image[Image::ds_at(off)] = v; }

// Texts at their data-segment offsets.
struct Named {
    uint16_t at;
    const char* text;
};
void put_texts(Image& p, std::initializer_list<Named> texts) {
    for (const Named& t : texts) p.ds_text(t.at, t.text);
}
void cs_word(Image& p, uint16_t off, uint16_t v) { p.word(Image::cs_at(RENDERER, off), v); }


// A byte of four pixels of colour c.
constexpr uint8_t solid(int c) { return uint8_t(c * 0x55); }

void start_up_data(Image& p) {
    synth_start_up<P>(p);
    // Paragraphs each sound device needs: little enough for any machine.
    for (int i = 0; i < 6; ++i) p.ds_word(uint16_t(P::ds::memory_table + 2 * i), 0x0100);
    p.ds_text(P::ds::options_file_name, "OPTIONS.DAT");
    p.ds_text(P::ds::career_data_name, "CAREER.DAT");
    p.ds_text(P::ds::career_table_name, "RECORDS.DAT");
    p.ds_word(P::ds::pixel_scale_x,
              4);                           // a picture's width word counts bytes of four pixels
    p.ds_word(P::ds::mouse_hide_count, 1);  // the mouse pointer starts hidden
    // The redraw's column grid, a byte of four pixels: the clip window keeps
    // whole bytes (x >> 2, the right edge exclusive), so the areas restored
    // behind moving figures and copied to the screen are widened to the
    // byte's edges, or a figure's last byte stays behind.
    p.ds_word(P::ds::align_shift, 2);
    for (uint16_t at : {P::ds::disk_table_a, uint16_t(P::ds::disk_table_a + 2), P::ds::disk_table_b,
                        uint16_t(P::ds::disk_table_b + 2)})
        p.ds_word(at, 1);
}

// The memory manager's descriptor table: 70 records of 18 bytes between two
// sentinels, the top one kept so that compaction packs below it.
void memory_table(Image& p) {
    constexpr uint16_t COUNT = 70, SIZE = 18;
    const uint16_t first = P::ds::mem_block_table, last = uint16_t(first + (COUNT - 1) * SIZE);
    p.ds_word(P::ds::mem_table_first, first);
    p.ds_word(P::ds::mem_table_last, last);
    p.ds_word(uint16_t(first + 16), 2);
    p.ds_word(uint16_t(last + 16), 1);
}

// The renderer's two contexts (current and screen, both the screen at the
// start), the screen's interleaved row table (even rows from B800:0000, odd
// from B800:2000, 80 bytes a row) and the context pool, empty.
void screen_contexts(Image& p) {
    for (uint16_t ctx : {P::cs::ctx_current, P::cs::ctx_default}) {
        auto w = [&](uint16_t field, uint16_t v) { cs_word(p, uint16_t(ctx + field), v); };
        w(draw_ctx::target_segment, 0xB800);
        w(draw_ctx::row_table, SCREEN_ROWS);
        w(draw_ctx::clip_x_max, 80);
        w(draw_ctx::clip_y_max, 200);
        w(draw_ctx::row_stride, 80);
        w(draw_ctx::width, 320);
        w(draw_ctx::line_clip_x_max, 320);
    }
    for (uint16_t y = 0; y < 200; ++y)
        cs_word(p, uint16_t(SCREEN_ROWS + 2 * y), uint16_t((y & 1) * 0x2000 + (y >> 1) * 80));
    cs_word(p, P::cs::surf_pool_top, uint16_t(P::cs::surf_pool_top + 2));
}

// The reveal's two byte tables just before its entry (2ADC:490A): the first
// row of each of the twelve passes, and each row's starting mask, one bit
// that moves along with the step, so that eight steps copy every bit.
constexpr uint16_t REVEAL_ROW_ORDER = 0x48F6, REVEAL_MASKS = 0x4902;
void reveal_tables(Image& p) {
    static const uint8_t rows[12] = {0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5, 11};
    for (int k = 0; k < 12; ++k) p.image[Image::cs_at(RENDERER, uint16_t(REVEAL_ROW_ORDER + k))] = rows[k];
    for (int i = 0; i < 8; ++i) p.image[Image::cs_at(RENDERER, uint16_t(REVEAL_MASKS + i))] = uint8_t(0x80 >> i);
}

// The opaque text's partial pixel masks just before its entry (2ADC:52BA),
// read for a glyph row that ends inside a screen byte (a width that is not a
// multiple of 8): at 52B9h - k the first k pixels of a byte, at 52B1h - k
// the k pixels from pixel 1, at 52B4h - 1 pixel 2 alone.
void text_alt_masks(Image& p) {
    auto at = [&p](uint16_t offset, uint8_t mask) { p.image[Image::cs_at(RENDERER, offset)] = mask; };
    for (int k = 0; k < 4; ++k) at(uint16_t(P::cs::text_alt_masks - k), uint8_t(0xFF00 >> (2 * k)));
    at(uint16_t(P::cs::text_alt_masks - 8 - 1), 0x30);
    at(uint16_t(P::cs::text_alt_masks - 8 - 2), 0x3C);
    at(uint16_t(P::cs::text_alt_masks - 5 - 1), 0x0C);
}

// The renderer's pixel tables of the data segment, all from the layout:
// four 2-bit pixels a byte, pixel 0 in bits 7-6.
void pixel_tables(Image& p) {
    auto pair = [](int x) { return uint8_t(0xC0 >> (2 * x)); };  // pixel x's bits
    for (int x = 0; x < 4; ++x) {
        // Pixels x to 3, pixels 0 to x, and the first x pixels (none for 0).
        uint8_t from_x = 0, upto_x = 0, first_x = 0;
        for (int k = x; k < 4; ++k) from_x = uint8_t(from_x | pair(k));
        for (int k = 0; k <= x; ++k) upto_x = uint8_t(upto_x | pair(k));
        for (int k = 0; k < x; ++k) first_x = uint8_t(first_x | pair(k));
        byte_at(p, uint16_t(P::ds::line_start_masks + x), from_x);
        byte_at(p, uint16_t(P::ds::line_start_counts + x), uint8_t(4 - x));
        byte_at(p, uint16_t(P::ds::line_end_masks + x), first_x);
        byte_at(p, uint16_t(P::ds::line_pixel_masks + x), pair(x));
        // The fills' edges: from the first pixel x AND 3 on, up to the end
        // (x + width) AND 3 exclusive.
        byte_at(p, uint16_t(P::ds::fill_left_masks + x), from_x);
        byte_at(p, uint16_t(P::ds::fill_right_masks + x), first_x);
        byte_at(p, uint16_t(P::ds::xor_left_masks + x), from_x);
        byte_at(p, uint16_t(P::ds::xor_right_masks + x), first_x);
        byte_at(p, uint16_t(P::ds::pixel_keep_masks + x), uint8_t(~pair(x)));
        byte_at(p, uint16_t(P::ds::pixel_shifts + x), uint8_t(6 - 2 * x));
        byte_at(p, uint16_t(P::ds::span_left_masks + x), from_x);
        byte_at(p, uint16_t(P::ds::span_first_counts + x), uint8_t(4 - x));
        byte_at(p, uint16_t(P::ds::pspan_left_masks + x), from_x);
        byte_at(p, uint16_t(P::ds::pspan_first_counts + x), uint8_t(4 - x));
        if (x < 3) {
            byte_at(p, uint16_t(P::ds::span_right_masks + x), upto_x);
            byte_at(p, uint16_t(P::ds::pspan_right_masks + x), upto_x);
        }
        // The text colours: colour x in every pixel of a word.
        p.ds_word(uint16_t(P::ds::text_patterns + 2 * x), uint16_t(solid(x) * 0x101));
        p.ds_word(uint16_t(P::ds::text_alt_patterns + 2 * x), uint16_t(solid(x) * 0x101));
    }
    // The stipple widening: byte b's eight bits, each a pixel of colour 3.
    for (int b = 0; b < 256; ++b) {
        uint16_t w = 0;
        for (int k = 0; k < 8; ++k)
            if (b & (0x80 >> k)) w = uint16_t(w | (0xC000 >> (2 * k)));
        p.ds_word(uint16_t(P::ds::pixel_widen + 2 * b), w);
    }
    // A byte's four pixels in the reverse order.
    for (int b = 0; b < 256; ++b) {
        uint8_t r = 0;
        for (int k = 0; k < 4; ++k) r = uint8_t(r | ((b >> (2 * k)) & 3) << (6 - 2 * k));
        byte_at(p, uint16_t(P::ds::pixel_reversal + b), r);
    }
    p.ds_text(P::ds::surf_buffer_name, "surf");
}

// Entry `image` of the result screen's pictures 17 and 18 (see
// synth_cga.h); false for any other slot or image.
bool result_picture(int slot, size_t image, Bytes& bytes) {
    using namespace synth_result;
    auto box = [&bytes](const Box& b, uint16_t split, uint8_t left, uint8_t right) {
        bytes = synth_entry(uint16_t(b.w / 4), b.h, solid(left));
        bytes[8] = uint8_t(b.x), bytes[9] = uint8_t(b.x >> 8), bytes[10] = uint8_t(b.y), bytes[11] = uint8_t(b.y >> 8);
        for (uint16_t y = 0; y < b.h; ++y)
            for (uint16_t x = uint16_t(split / 4); x < b.w / 4; ++x) bytes[16 + size_t(y) * (b.w / 4) + x] = solid(right);
    };
    if (slot == 17 && image == 0) {
        box(FRAME, FRAME.w, SYNTH_CGA_RESULT_FRAME, SYNTH_CGA_RESULT_FRAME);
    } else if (slot == 17 && image <= VARIANTS) {
        box(VARIANT, VARIANT.w, SYNTH_CGA_RESULT_VARIANT, SYNTH_CGA_RESULT_VARIANT);
    } else if (slot == 18 && image == 0) {
        box(BACKDROP, uint16_t(BACKDROP.w / 2), SYNTH_CGA_RESULT_BACKDROP_LEFT, SYNTH_CGA_RESULT_BACKDROP_RIGHT);
    } else if (slot == 18 && image <= 3) {
        // Each box reaches out over the part of the screen beside it that
        // no picture covers, in colour 0.
        const Box& around = AROUND[image - 1];
        const Box& cover = SYNTH_CGA_RESULT_COVER[image - 1];
        const uint8_t colour = SYNTH_CGA_RESULT_AROUND[image - 1];
        bytes = synth_entry(uint16_t(cover.w / 4), cover.h, 0);
        bytes[8] = uint8_t(cover.x), bytes[9] = uint8_t(cover.x >> 8), bytes[10] = uint8_t(cover.y), bytes[11] = uint8_t(cover.y >> 8);
        for (int y = around.y; y < around.y + around.h; ++y)
            for (int x = around.x / 4; x < (around.x + around.w) / 4; ++x)
                bytes[16 + size_t(y - cover.y) * (cover.w / 4) + size_t(x - cover.x / 4)] = solid(colour);
    } else {
        return false;
    }
    return true;
}

// Entry `image` of the title's 256-colour archive and of the main menu's
// 16-colour one (see synth_cga.h); `colour` is the small entries' own.
Bytes title_picture(size_t image, uint8_t colour) {
    if (image != 0) return synth_entry(8, 8, colour);
    Bytes b = synth_entry(synth_picture::W, synth_picture::H, 0);
    const Bytes px = synth_picture::bytes(synth_picture::title(), SYNTH_CGA_PICTURE_COLOURS);
    std::copy(px.begin(), px.end(), b.begin() + 16);
    return b;
}
Bytes menu_picture(size_t image, uint8_t colour) {
    if (image == 0) return synth_entry(40, 200, 0);
    Bytes b = synth_entry(1, 8, 0xFF);
    b[12] = SYNTH_CGA_MENU_PLANE;        // the first plane's colour
    b[13] = uint8_t(colour << 4);        // the background, and no second plane
    return b;
}

// The picture slots: each file an archive whose entries are named by the
// slot's name lists (3 letters and a zero, as many as the list's room up to
// the next list holds). The files' names and disks are the generator's:
// CGA pictures of the program's own layout, loaded as they are (an
// extension no loader converts), but the title's and the main menu's, which
// the shape loader dithers from their colour maps.
void picture_slots(Image& p, TextArea& texts, std::vector<SynthFile>& files) {
    struct List {
        uint16_t at;
        int slot;
    };
    std::vector<List> lists;
    for (int slot = 0; slot < 24; ++slot)
        for (const auto& l : P::ds::picture_slot_table[slot].lists)
            if (l.names) lists.push_back({l.names, slot});
    lists.push_back({P::ds::slot13_picture_list.names, 13});
    for (const auto& l : P::ds::slot13_lists) lists.push_back({l.names, 13});
    std::sort(lists.begin(), lists.end(), [](const List& a, const List& b) { return a.at < b.at; });
    std::vector<std::pair<std::string, Bytes>> entries[24];
    for (size_t i = 0; i < lists.size(); ++i) {
        uint16_t end = i + 1 < lists.size() ? lists[i + 1].at : uint16_t(lists[i].at + 25);
        if (lists[i].at < P::ds::slot13_picture_name && end > P::ds::slot13_picture_name)
            end = P::ds::slot13_picture_name;
        const size_t count = size_t(end - lists[i].at - 1) / 4;
        const int slot = lists[i].slot;
        for (size_t k = 0; k < count; ++k) {
            const std::string name = {char('A' + slot), char('a' + i), char('A' + k)};
            p.ds_text(uint16_t(lists[i].at + 4 * k), name.c_str());
            Bytes entry;
            const uint8_t colour = uint8_t(1 + int(k + size_t(slot)) % 3);
            synth_picture::Screen screen;
            if (slot == 11) {
                entry = title_picture(k, colour);
            } else if (synth_picture::whole_screen(slot, entries[slot].size(), screen)) {
                // The career screens' backgrounds (testing/synth_picture.h).
                entry = synth_entry(uint16_t(screen.w / 4), uint16_t(screen.h), 0);
                const Bytes px = synth_picture::pairs(screen, SYNTH_CGA_PICTURE_COLOURS);
                std::copy(px.begin(), px.end(), entry.begin() + 16);
            } else if (slot == 8) {
                entry = menu_picture(k, colour);
            } else if (!result_picture(slot, k, entry)) {
                const bool knob = synth_knob_entry(slot, entries[slot].size(), k);
                entry = synth_entry(knob ? 1 : 2, knob ? SYNTH_KNOB_ROWS : 8, solid(colour));
            }
            entries[slot].push_back({name, entry});
        }
        byte_at(p, uint16_t(lists[i].at + 4 * count), 0);
    }
    Bytes map256(16 + 256, 0), map16(16 + 16, 0);
    for (int c = 0; c < 256; ++c) map256[16 + size_t(c)] = synth_cga_map256(c);
    for (int c = 0; c < 16; ++c) map16[16 + size_t(c)] = synth_cga_map16(c);
    entries[11].push_back({"MAQ", map256});
    entries[8].push_back({"MAP", map16});
    for (int slot = 0; slot < 24; ++slot) {
        char name[16];
        std::snprintf(name, sizeof name, "CPIC%02d.%s", slot, slot == 11 ? "R8" : slot == 8 ? "R4" : "ARC");
        p.ds_word(uint16_t(P::ds::picture_names + 2 * slot), texts.put(p, name));
        p.ds_word(uint16_t(P::ds::picture_disks + 2 * slot), 2);
        files.push_back({name, 2, synth_archive(entries[slot])});
    }
    p.ds_text(P::ds::slot13_picture_name, "CPIC13.ARC");
}

// The players' control keys: the keypad for the first, the left-hand keys
// for the second; the first boxer plays by the keypad's keys until the
// options screen sets another control.
void control_keys(Image& p) {
    p.ds_word(P::ds::control_selectors, 4);
    static const uint8_t first[10] = {0x1C, 0x36, 0x47, 0x48, 0x49, 0x4D, 0x51, 0x50, 0x4F, 0x4B};
    static const uint8_t second[10] = {0x2A, 0x0F, 0x10, 0x11, 0x12, 0x20, 0x2E, 0x2D, 0x2C, 0x1E};
    for (int i = 0; i < 10; ++i) {
        byte_at(p, uint16_t(P::ds::control_keys_first + i), first[i]);
        byte_at(p, uint16_t(P::ds::control_keys_second + i), second[i]);
    }
}

// The shape file loader's six extensions and the names of its work blocks,
// the bare-name list (every extension, then an empty one), and the small
// modules' archive loader's extensions (its table ends at an empty text).
// The texts are the generator's.
void loader_extensions(Image& p, TextArea& texts) {
    put_texts(p, {
                     {P::ds::shape_ext_rows256, ".C8"},
                     {P::ds::shape_rows256_work_name, "w8"},
                     {P::ds::shape_ext_packed256, ".P8"},
                     {P::ds::shape_ext_raw256, ".R8"},
                     {P::ds::shape_ext_table16, ".T4"},
                     {P::ds::shape_table16_scratch_name, "t4"},
                     {P::ds::shape_ext_rows16, ".C4"},
                     {P::ds::shape_rows16_work_name, "w4"},
                     {P::ds::shape_ext_raw16, ".R4"},
                     {P::ds::shape_map16_entry_name, "MAP"},
                     {P::ds::shape_map256_entry_name, "MAQ"},
                 });
    const uint16_t empty = texts.put(p, "");
    const uint16_t list[7] = {P::ds::shape_ext_rows256,
                              P::ds::shape_ext_packed256,
                              P::ds::shape_ext_raw256,
                              P::ds::shape_ext_table16,
                              P::ds::shape_ext_rows16,
                              P::ds::shape_ext_raw16,
                              empty};
    for (int i = 0; i < 7; ++i) p.ds_word(uint16_t(P::ds::shape_extension_list + 2 * i), list[i]);
    put_texts(p, {
                     {P::ds::mod_ext_columns, ".COL"},
                     {P::ds::mod_columns_scratch_name, "cols"},
                     {P::ds::mod_ext_packed, ".PAK"},
                     {P::ds::mod_ext_packed_expand, ".PKX"},
                     {P::ds::mod_convert_scratch_name, "conv"},
                     {P::ds::mod_ext_raw_expand, ".RAX"},
                 });
    const uint16_t table[6] = {P::ds::mod_ext_packed,
                               P::ds::mod_ext_columns,
                               P::ds::mod_ext_packed_expand,
                               P::ds::mod_ext_raw_expand,
                               empty,
                               empty};
    for (int i = 0; i < 6; ++i) p.ds_word(uint16_t(P::ds::mod_ext_table + 2 * i), table[i]);
}

// The resource loader's decoders by method: run-length, Huffman.
void decoder_table(Image& p) {
    const RoutineAddr& rle = P::addr[size_t(P::Rid::res_unpack_rle)];
    const RoutineAddr& huffman = P::addr[size_t(P::Rid::res_unpack_huffman)];
    p.cs_far_to_code(RENDERER, P::cs::res_decoder_table, rle.seg, rle.off);
    p.cs_far_to_code(RENDERER, uint16_t(P::cs::res_decoder_table + 4), huffman.seg, huffman.off);
}

// The arithmetic tables: the sine's first quadrant in Q14 (1024 steps a
// turn) and the arctangent of k / 256 in the same steps; the camera slots'
// view angle.
void arithmetic_tables(Image& p) {
    constexpr double STEP = 2.0 * std::numbers::pi / 1024.0;
    for (int k = 0; k <= 256; ++k) {
        p.ds_word(uint16_t(P::ds::geo_sine_table + 2 * k), uint16_t(std::lround(16384.0 * std::sin(k * STEP))));
        byte_at(p, uint16_t(P::ds::geo_arctan_table + k), uint8_t(std::lround(std::atan(k / 256.0) / STEP)));
    }
    for (int n = 0; n < 16; ++n) p.ds_word(uint16_t(P::ds::camera_slots + 26 * n + 0x0A), 140);
}

// The sound data's names, as the MCGA/VGA program's (the files are shared).
void sound_names(Image& p, TextArea& texts) {
    put_texts(p, {
                     {P::ds::snd_ext_separator, "."},
                     {P::ds::snd_driver_ext, "DRV"},
                     {P::ds::snd_song_ext, "SNG"},
                     {P::ds::snd_song_ext_alt, "SNA"},
                     {P::ds::snd_data2_ext, "DT2"},
                     {P::ds::snd_bank_ext, "BNK"},
                     {P::ds::snd_bank_ext_alt, "BNA"},
                     {P::ds::snd_samples_ext, "SMP"},
                     {P::ds::effect_sequence_name, "efseq"},
                     {P::ds::effect_instrument_name, "efins"},
                     {P::ds::song_instrument_name, "soins"},
                     {P::ds::sample_archive_name, "samps"},
                 });
    for (int i = 0; i < 24; ++i) {
        const std::string name = {'E', 'F', char('A' + i)};
        p.ds_word(uint16_t(P::ds::effect_names + 2 * i), texts.put(p, name));
    }
    p.ds_text(P::ds::song_entry_name, "S");
    for (int n = 0; n < 4; ++n) {
        char packed[16], raw[16];
        std::snprintf(packed, sizeof packed, "SONG%d.PAK", n);
        std::snprintf(raw, sizeof raw, "SONG%d.RAW", n);
        p.ds_word(uint16_t(P::ds::packed_song_names + 2 * n), texts.put(p, packed));
        p.ds_word(uint16_t(P::ds::raw_song_names + 2 * n), texts.put(p, raw));
    }
    // The header entry's names and the drums, as the shared songs name them;
    // voice 0 of the speaker is its sample voice, the others play tones.
    for (uint16_t at : {P::ds::snd_song_header_name, P::ds::snd_instr_table_name, P::ds::snd_track_table_name})
        p.ds_text(at, "HDR");
    static const char* const drums[7] = {"DRA", "DRB", "DRC", "DRD", "DRE", "DRF", "DRG"};
    for (uint16_t d = 0; d < 7; ++d) p.ds_text(uint16_t(P::ds::snd_drum_names + 5 * d), drums[d]);
    p.ds_word(P::ds::snd_voice_masks, 0x0002);
    for (uint16_t i = 1; i < 17; ++i) p.ds_word(uint16_t(P::ds::snd_voice_masks + 2 * i), 0x0001);
}

// The fight engine's start-up file and the 16 object models, shared with
// the MCGA/VGA program.
void fight_names(Image& p, TextArea& texts) {
    p.ds_text(P::ds::arena_name, "ARENA.DAT");
    for (int i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "MOD%02d.3D", i);
        p.ds_word(uint16_t(P::ds::model_names + 2 * i), texts.put(p, name));
    }
}

// The interface toolkit's two archives (the generator's own names), with
// the buttons' pictures (40 by 12 pixels), and the screens the scripted run
// goes through: the main menu (widget n is choice n: bout, career, manage,
// quit, options, under a spacer focused first) and the yes-or-no question.
void interface_files(Image& p, TextArea& texts, std::vector<SynthFile>& files) {
    p.ds_text(P::ds::ui_block_name, "ui");
    p.ds_text(P::ds::ui_archive_name, "CUI1.ARC");
    p.ds_text(P::ds::ui_archive_name_alt, "CUI2.ARC");
    std::vector<std::pair<std::string, Bytes>> pictures;
    static const char* const names[] = {"FRM", "BT1", "BT2", "BT3", "BT4", "BT5", "YES", "NO"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        pictures.push_back({names[i], synth_entry(10, 12, solid(synth_cga_button_colour(i)))});
    files.push_back({"CUI1.ARC", 2, synth_archive(pictures)});
    files.push_back({"CUI2.ARC", 2, synth_archive(pictures)});
    synth_menu_screens(p, texts, P::ds::main_menu_screen, P::ds::question_screen, P::ds::quit_question_text);
    // The message boxes: filled with colour 1, framed and written in colour 3.
    p.ds_word(P::ds::colour_panel, 0x5555);
    p.ds_word(P::ds::colour_frame, 0xFFFF);
    p.ds_word(P::ds::ui_text_colour, 3);
    // The focus probe's step by direction (bits: 1 up, 2 down, 4 right, 8 left).
    for (int d = 0; d <= 10; ++d) {
        int dx = (d & 4) ? 4 : (d & 8) ? -4 : 0, dy = (d & 1) ? -4 : (d & 2) ? 4 : 0;
        byte_at(p, uint16_t(P::ds::ui_focus_step_x + d), uint8_t(int8_t(dx)));
        byte_at(p, uint16_t(P::ds::ui_focus_step_y + d), uint8_t(int8_t(dy)));
    }
}

// The bout's look on the CGA: the figures' colour words and the fight
// view's backdrop, a plain entry of packed bytes that the picture module
// packs as it loads it (COVL.ARC, on the CGA disk; the name is the
// generator's).
SynthBoutLook bout_look() {
    Bytes backdrop = synth_entry(SYNTH_CGA_BACKDROP_BYTES, SYNTH_CGA_BACKDROP_ROWS, 0);
    for (uint16_t y = 0; y < SYNTH_CGA_MARK_ROWS; ++y)
        for (uint16_t x = 0; x < SYNTH_CGA_MARK_BYTES; ++x)
            backdrop[16 + size_t(y) * SYNTH_CGA_BACKDROP_BYTES + x] = SYNTH_CGA_MARK_BYTE;
    return {SYNTH_CGA_FIGURE_PLAYER, SYNTH_CGA_FIGURE_OPPONENT, SYNTH_CGA_FIGURE_BODY, "COVL.ARC", 2, backdrop};
}

// The career road's files and screens at the CGA program's offsets, in
// their own band: the career data file and the records table under the
// MCGA/VGA program's names (its files, on the first disk), and the
// screens the road goes through, laid out as the EGA program's
// (testing/synth_ega.cpp): the management screen and the boxer editor, the
// career's selection (previous, next, take; take straight below the frame;
// then leave), the boxer screen (down, up, choose, leave; choose straight
// right of the frame), the attribute screen (three sliders, confirm
// straight below the frame, leave) and the records screen (erase, leave).
std::vector<uint16_t> career_road(Image& p) {
    SynthTextArea<SYNTH_CGA_TEXTS_CAREER, SYNTH_CGA_TEXTS_END> texts;
    using D = P::ds;
    p.ds_text(D::career_data_name, "CAREER.DAT");
    p.ds_text(D::career_table_name, "RECORDS.DAT");
    synth_career_editor_screens<P>(p, texts);
    synth_career_road_screens<P>(p, texts, true);
    // The records table's rows in colour 3, the booked row in colour 2.
    p.ds_word(D::records_colour, 3);
    p.ds_text(D::record_separator, "-");  // a row's wins-losses
    p.ds_word(D::records_highlight_colour, 2);
    // The list's colours as pattern words, a colour in every pixel: the
    // fills lay their bytes as they are, the text takes the low two bits.
    // The player's side is red and the bar cyan, as the bout's panel is
    // cyan and shows the player's name and bars in that side's colour.
    auto solid = [](uint8_t c) { return uint16_t(c * 0x5555); };
    synth_ranking_colours<P>(p, solid(SYNTH_CGA_PICTURE_COLOURS[synth_picture::INK]),
                             solid(SYNTH_CGA_PICTURE_COLOURS[synth_picture::SHADE]),
                             solid(SYNTH_CGA_PICTURE_COLOURS[synth_picture::BORDER]));
    return {D::manage_screen, D::editor_screen, D::selection_screen, D::ranking_screen, D::attribute_screen,
            D::records_screen};
}

// The exhibition bout's share at the CGA program's offsets, in its own band
// above the generator's texts.
void bout(Image& p, TextArea& texts, std::vector<SynthFile>& files) {
    if (texts.next > SYNTH_CGA_TEXTS_FIGHT) throw std::logic_error("the CGA texts reach the bout's");
    const SynthFightData d =
        synth_fight_build<Cga>(files, false, bout_look(), SYNTH_CGA_TEXTS_FIGHT, SYNTH_CGA_TEXTS_CAREER);
    for (const auto& [at, bytes] : d.writes) p.put(Image::ds_at(at), bytes);
    std::vector<uint16_t> screens = {P::ds::main_menu_screen, P::ds::question_screen};
    screens.insert(screens.end(), d.screens.begin(), d.screens.end());
    const std::vector<uint16_t> career = career_road(p);
    screens.insert(screens.end(), career.begin(), career.end());
    synth_screen_registry<P>(p, texts, screens);
}

}  // namespace

std::vector<uint8_t> synth_cga_program(std::vector<SynthFile>& files) {
    Image p;
    TextArea texts;
    start_up_data(p);
    memory_table(p);
    screen_contexts(p);
    pixel_tables(p);
    reveal_tables(p);
    text_alt_masks(p);
    picture_slots(p, texts, files);
    loader_extensions(p, texts);
    decoder_table(p);
    synth_polygon_hooks<P>(p, RENDERER);
    synth_key_tables<Cga>(p);
    control_keys(p);
    arithmetic_tables(p);
    sound_names(p, texts);
    synth_driver_names<P>(p, texts);
    fight_names(p, texts);
    interface_files(p, texts, files);
    synth_career_names<P>(p, texts);
    synth_record_window<P>(p, texts, 3);
    bout(p, texts, files);
    return p.file();
}
