#include "testing/synth_ega.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "game/ega/program.h"
#include "testing/synth_career.h"
#include "testing/synth_fight.h"
#include "testing/synth_game.h"
#include "testing/synth_program.h"
#include "testing/synth_picture.h"
#include "testing/synth_result.h"
#include "testing/synth_sound.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Image = ProgramImageOf<Ega::dgroup, SYNTH_EGA_TEXTS_END>;
using D = Ega::ds;
using C = Ega::cs;

// The EGA program's graphics code segment, in the game's numbering.
constexpr uint16_t GFX_SEG = 0x2AF7;

using TextArea = SynthTextArea<SYNTH_EGA_TEXTS_MAIN, SYNTH_EGA_TEXTS_FIGHT>;

Ega::Rid rid_at(Ega::Rid r) { return r; }
RoutineAddr address(Ega::Rid r) { return Ega::addr[size_t(rid_at(r))]; }

void start_up_data(Image& p) {
    synth_start_up<Ega>(p);
    // Paragraphs each sound device needs: little enough for any machine.
    for (int i = 0; i < 6; ++i) p.ds_word(uint16_t(D::memory_table + 2 * i), 0x0100);
    p.ds_text(D::options_file_name, "OPTIONS.DAT");
    p.ds_word(D::mouse_hide_count, 1);  // the mouse pointer starts hidden
    // A picture's width word counts bytes a row, eight pixels each: the
    // toolkit's x unit (the program gives none of its own).
    p.ds_word(D::pixel_scale_x, 8);
    // The redraw's column grid, a plane byte of eight pixels: the clip
    // window keeps whole bytes (x >> 3, the right edge exclusive), so the
    // areas restored behind moving figures and copied to the screen are
    // widened to the byte's edges, or a figure's last byte stays behind.
    p.ds_word(D::align_shift, 3);
    p.ds_text(D::career_table_name, "RECORDS.DAT");
}

// The memory manager's descriptor table: 70 records between two sentinels.
void memory_table(Image& p) {
    constexpr uint16_t COUNT = 70, SIZE = 18;
    const uint16_t first = D::mem_block_table, last = uint16_t(first + (COUNT - 1) * SIZE);
    p.ds_word(D::mem_table_first, first);
    p.ds_word(D::mem_table_last, last);
    p.ds_word(uint16_t(first + 16), 2);
    p.ds_word(uint16_t(last + 16), 1);  // the top one reads as kept: compaction packs below it
}

// The surface pool in the graphics code segment starts empty.
void surface_pool(Image& p) { p.word(Image::cs_at(GFX_SEG, C::surf_pool_top), C::surf_pool_start); }

// The resource loader's decoders by method: run-length, Huffman.
void decoder_table(Image& p) {
    const RoutineAddr rle = address(Ega::Rid::res_unpack_rle), huff = address(Ega::Rid::res_unpack_huffman);
    p.cs_far_to_code(GFX_SEG, C::res_decoder_table, rle.seg, rle.off);
    p.cs_far_to_code(GFX_SEG, uint16_t(C::res_decoder_table + 4), huff.seg, huff.off);
}

// A four-plane picture entry as the EGA loaders keep it: the 16-byte header
// (bytes a row, rows, hot spot; the plane bytes at +12, one per plane, each
// naming the planes it fills) and each stored plane's bytes, rows top first.
// A block of one colour stores all four planes, full or empty by its bits.
Bytes planar_entry(uint16_t row_bytes, uint16_t height, uint8_t colour) {
    const size_t plane = size_t(row_bytes) * height;
    Bytes b(16 + 4 * plane, 0);
    b[0] = uint8_t(row_bytes);
    b[1] = uint8_t(row_bytes >> 8);
    b[2] = uint8_t(height);
    b[3] = uint8_t(height >> 8);
    for (int k = 0; k < 4; ++k) {
        b[12 + size_t(k)] = uint8_t(1 << k);
        for (size_t i = 0; i < plane; ++i) b[16 + size_t(k) * plane + i] = (colour >> k) & 1 ? 0xFF : 0x00;
    }
    return b;
}

// A four-plane entry of `row_bytes` by `rows` in colour 0 with a block of
// colour `mark`, `mark_bytes` by `mark_rows`, at its top left.
Bytes marked_entry(uint16_t row_bytes, uint16_t rows, uint8_t mark, uint16_t mark_bytes, uint16_t mark_rows) {
    const size_t plane = size_t(row_bytes) * rows;
    Bytes b = planar_entry(row_bytes, rows, 0);
    for (size_t k = 0; k < 4; ++k)
        if (mark & (1 << k))
            for (size_t y = 0; y < mark_rows; ++y)
                for (size_t x = 0; x < mark_bytes; ++x) b[16 + k * plane + y * row_bytes + x] = 0xFF;
    return b;
}

// Entry `image` of slot 17 or 18 as a four-plane entry: the synthetic
// result's box (its places all on byte edges) at its place, in the EGA
// colours of synth_ega_result_colour.
bool result_picture(int slot, size_t image, Bytes& bytes) {
    synth_result::Box box{};
    uint16_t split = 0;
    uint8_t right = 0;
    if (!synth_result::layout(slot, image, box, split, right)) return false;
    const uint16_t row = uint16_t(box.w / 8);
    const size_t plane = size_t(row) * box.h;
    bytes = planar_entry(row, box.h, 0);
    const uint16_t place[2] = {box.x, box.y};
    for (int k = 0; k < 2; ++k) {
        bytes[8 + 2 * size_t(k)] = uint8_t(place[k]);
        bytes[9 + 2 * size_t(k)] = uint8_t(place[k] >> 8);
    }
    const uint8_t left_colour = synth_ega_result_colour(box.colour), right_colour = synth_ega_result_colour(right);
    for (size_t k = 0; k < 4; ++k)
        for (size_t y = 0; y < box.h; ++y)
            for (size_t x = 0; x < row; ++x) {
                const uint8_t c = x < size_t(split / 8) ? left_colour : right_colour;
                bytes[16 + k * plane + y * row + x] = (c >> k) & 1 ? 0xFF : 0x00;
            }
    return true;
}

}  // namespace

// The colour of slot s's entry k of list l (in data-segment order): each
// entry a colour of its own among the 16, never 0 so a block always shows.
uint8_t synth_ega_picture_colour(int slot, size_t k) { return uint8_t(1 + (slot + k) % 15); }
uint8_t synth_ega_button_colour(size_t i) { return uint8_t(i < 7 ? 1 + i : 2 + i); }
uint8_t synth_ega_palette_register(int c) { return uint8_t(c == 6 ? 0x14 : c < 8 ? c : c + 0x30); }

// The 24 picture slots: each file an archive of four-plane entries named by
// the slot's name lists (3 letters and a zero, as many as a list's room up
// to the next list holds). The files are the EGA program's own (EPICnn.ARC).
namespace {
void picture_slots(Image& p, TextArea& texts, std::vector<SynthFile>& files) {
    struct List {
        uint16_t at;
        int slot;
    };
    std::vector<List> lists;
    for (int s = 0; s < 24; ++s)
        for (const auto& l : D::picture_slot_table[s].lists)
            if (l.names != 0) lists.push_back({l.names, s});
    for (const auto& l : D::slot13_lists) lists.push_back({l.names, 13});
    lists.push_back({D::slot13_picture_list.names, 13});
    std::sort(lists.begin(), lists.end(), [](const List& a, const List& b) { return a.at < b.at; });
    std::vector<std::pair<std::string, Bytes>> entries[24];
    for (size_t i = 0; i < lists.size(); ++i) {
        uint16_t end = i + 1 < lists.size() ? lists[i + 1].at : uint16_t(lists[i].at + 25);
        // Slot 13's own file name follows the list before it.
        if (end > D::slot13_picture_name && lists[i].at < D::slot13_picture_name) end = D::slot13_picture_name;
        size_t count = size_t(end - lists[i].at - 1) / 4;
        for (size_t k = 0; k < count; ++k) {
            std::string name = {char('A' + lists[i].slot), char('a' + i), char('A' + k)};
            p.ds_text(uint16_t(lists[i].at + 4 * k), name.c_str());
            // The main menu's first picture covers the whole screen, as a
            // menu's backdrop does: the surface it is drawn on holds what its
            // memory held before. So do the title page and the career
            // screens' backgrounds, and the preview frame frames the
            // previews (testing/synth_picture.h). Every other
            // entry is a small block of its own colour. The result screen's
            // pictures (slots 17 and 18) are the synthetic result's boxes.
            const size_t n = entries[lists[i].slot].size();
            Bytes entry;
            synth_picture::Screen screen;
            if (synth_picture::whole_screen(lists[i].slot, n, screen)) {
                entry = planar_entry(uint16_t(screen.w / 8), uint16_t(screen.h), 0);
                const Bytes px = synth_picture::planes(screen, SYNTH_EGA_PICTURE_COLOURS);
                std::copy(px.begin(), px.end(), entry.begin() + 16);
            } else if (!result_picture(lists[i].slot, n, entry)) {
                const uint16_t rows = synth_knob_entry(lists[i].slot, n, k) ? SYNTH_KNOB_ROWS : 8;
                entry = lists[i].slot == 8 && n == 0 ? planar_entry(40, 200, 0)
                                                     : planar_entry(1, rows, synth_ega_picture_colour(lists[i].slot, n));
            }
            entries[lists[i].slot].push_back({name, entry});
        }
        p.image[Image::ds_at(uint16_t(lists[i].at + 4 * count))] = 0;
    }
    for (int slot = 0; slot < 24; ++slot) {
        char name[16];
        std::snprintf(name, sizeof name, "EPIC%02d.ARC", slot);
        p.ds_word(uint16_t(D::picture_names + 2 * slot), texts.put(p, name));
        p.ds_word(uint16_t(D::picture_disks + 2 * slot), 1);
        files.push_back({name, 1, synth_archive(entries[slot])});
    }
    p.ds_text(D::slot13_picture_name, "EPIC13.ARC");
}



// The interface toolkit's two archives (the EGA program's own files, raw
// four-plane archives), with the buttons' pictures, and the screens the
// scripted run goes through: the main menu (widget n is choice n: bout,
// career, manage, quit, options) and the yes-or-no question.
void interface_files(Image& p, TextArea& texts, std::vector<SynthFile>& files) {
    p.ds_text(D::ui_block_name, "ui");
    p.ds_text(D::ui_archive_name, "EUI1.ARC");
    p.ds_text(D::ui_archive_name_alt, "EUI2.ARC");
    std::vector<std::pair<std::string, Bytes>> pictures;
    static const char* const names[] = {"FRM", "BT1", "BT2", "BT3", "BT4", "BT5", "YES", "NO"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        pictures.push_back({names[i], planar_entry(5, 12, synth_ega_button_colour(i))});
    files.push_back({"EUI1.ARC", 1, synth_archive(pictures)});
    files.push_back({"EUI2.ARC", 1, synth_archive(pictures)});
    // The menu's spacer (focused first, never drawn) stands above the
    // buttons' column, so Down walks the focus onto them.
    synth_menu_screens(p, texts, D::main_menu_screen, D::question_screen, D::quit_question_text);
    // Colours of the 16 (the program gives none of its own): message boxes
    // filled with 8, framed and written in 14; captions and labels in 15.
    p.ds_word(D::colour_panel, SYNTH_EGA_BOX_FILL);
    p.ds_word(D::colour_frame, SYNTH_EGA_BOX_FRAME);
    p.ds_word(D::ui_text_colour, 15);
    // The focus probe's step by direction (bits: 1 up, 2 down, 4 right, 8 left).
    for (int d = 0; d <= 10; ++d) {
        int dx = (d & 4) ? 4 : (d & 8) ? -4 : 0, dy = (d & 1) ? -4 : (d & 2) ? 4 : 0;
        p.image[Image::ds_at(uint16_t(D::ui_focus_step_x + d))] = uint8_t(int8_t(dx));
        p.image[Image::ds_at(uint16_t(D::ui_focus_step_y + d))] = uint8_t(int8_t(dy));
    }
}

// The career road's own files and screens. The career data file is the
// shared one (testing/synth_career.cpp) under the EGA program's own name,
// with its second career, BRAVO, ranked 10th and open to a challenge of
// roster records 6 to 15 (the window a won bout at that rank leaves), so
// that the boxer screen's first choice can be fought. The screens the road
// goes through: the career's selection (widget
// n is step n: previous, next, take; take straight below the frame), the
// boxer screen (widget n is action n: down, up, choose, leave; choose
// straight right of the frame, since the screen moves its cursor by the
// arrows up and down itself), the attribute screen (the three sliders, then
// confirm straight below the frame, then leave), the records screen (erase,
// leave; it opens on leave) and the in-fight menu (widget n is entry n:
// stop, straight below the frame, then the six others in a row of their
// own).
void career_road(Image& p, std::vector<SynthFile>& files) {
    SynthTextArea<SYNTH_EGA_TEXTS_CAREER, SYNTH_EGA_TEXTS_END> texts;
    constexpr size_t ENTRY = 208, BRAVO = 2 + ENTRY, RANK = 29, FLAGS = 158;
    constexpr uint8_t OWN_RANK = 10;
    Bytes career = synth_career_data_file();
    career[BRAVO + RANK] = OWN_RANK;
    for (size_t i = OWN_RANK - 4; i <= OWN_RANK + 5; ++i) career[BRAVO + FLAGS + i] = 1;
    p.ds_text(D::career_data_name, SYNTH_EGA_CAREER_FILE);
    files.push_back({SYNTH_EGA_CAREER_FILE, 1, career});
    synth_career_road_screens<Ega>(p, texts, false);
    synth_career_editor_screens<Ega>(p, texts);
    // The records table's rows in white, the row just booked in yellow (the
    // program gives no colours of its own).
    p.ds_word(D::records_colour, 15);
    p.ds_text(D::record_separator, "-");  // a row's wins-losses
    p.ds_word(D::records_highlight_colour, SYNTH_EGA_RECORDS_HIGHLIGHT);
    synth_ranking_colours<Ega>(p, SYNTH_EGA_PICTURE_COLOURS[synth_picture::INK],
                               SYNTH_EGA_PICTURE_COLOURS[synth_picture::BORDER],
                               SYNTH_EGA_PICTURE_COLOURS[synth_picture::SHADE]);
    std::vector<SynthWidget> menu = {{4, "FRM", 140, 120}, {2, "BT1", 140, 140}};
    for (uint16_t k = 0; k < 6; ++k) menu.push_back({2, "BT2", uint16_t(10 + 50 * k), 180});
    synth_put_widget_screen(p, texts, D::bout_menu_screen, menu);
}

// The players' control keys: the keypad for the first (Enter and right
// Shift its buttons), the left-hand keys for the second; the first boxer
// plays by the keypad's keys until the options screen sets another control.
void control_keys(Image& p) {
    p.ds_word(D::control_selectors, 4);
    static const uint8_t first[10] = {0x1C, 0x36, 0x47, 0x48, 0x49, 0x4D, 0x51, 0x50, 0x4F, 0x4B};
    static const uint8_t second[10] = {0x2A, 0x0F, 0x10, 0x11, 0x12, 0x20, 0x2E, 0x2D, 0x2C, 0x1E};
    for (int i = 0; i < 10; ++i) {
        p.image[Image::ds_at(uint16_t(D::control_keys_first + i))] = first[i];
        p.image[Image::ds_at(uint16_t(D::control_keys_second + i))] = second[i];
    }
}

// Disk numbers of the songs and of the sample banks, by disk set.
void disk_tables(Image& p) {
    for (uint16_t at : {D::disk_table_a, uint16_t(D::disk_table_a + 2), D::disk_table_b, uint16_t(D::disk_table_b + 2)})
        p.ds_word(at, 1);
}


// The sound data's names, read from the files the MCGA/VGA program's share
// writes (the sequences, banks, samples and songs both programs read
// alike): the driver files' name parts, the effect sequences' entries and
// the songs' file names, in the generator's text area.
void sound_names(Image& p, TextArea& texts) {
    static const std::pair<uint16_t, const char*> names[] = {
        {D::snd_ext_separator, "."},         {D::snd_driver_ext, "DRV"},          {D::snd_song_ext, "SNG"},
        {D::snd_song_ext_alt, "SNA"},        {D::snd_data2_ext, "DT2"},           {D::snd_bank_ext, "BNK"},
        {D::snd_bank_ext_alt, "BNA"},        {D::snd_samples_ext, "SMP"},         {D::effect_sequence_name, "efseq"},
        {D::effect_instrument_name, "efins"}, {D::song_instrument_name, "soins"}, {D::sample_archive_name, "samps"},
    };
    for (const auto& [at, name] : names) p.ds_text(at, name);
    for (int i = 0; i < 24; ++i) p.ds_word(uint16_t(D::effect_names + 2 * i), texts.put(p, {'E', 'F', char('A' + i)}));
    p.ds_text(D::song_entry_name, "S");
    for (int n = 0; n < 4; ++n) {
        char packed[16], raw[16];
        std::snprintf(packed, sizeof packed, "SONG%d.PAK", n);
        std::snprintf(raw, sizeof raw, "SONG%d.RAW", n);
        p.ds_word(uint16_t(D::packed_song_names + 2 * n), texts.put(p, packed));
        p.ds_word(uint16_t(D::raw_song_names + 2 * n), texts.put(p, raw));
    }
    // The voice masks and the sound archives' entry names, as the shared
    // sound data gives them, at the EGA program's offsets.
    const std::vector<synth_sound::Word> words = synth_sound::program_words();
    for (size_t i = 0; i < words.size(); ++i) p.ds_word(uint16_t(D::snd_voice_masks + 2 * i), words[i].value);
    const std::vector<synth_sound::Text> t = synth_sound::program_texts();
    p.ds_text(D::snd_song_header_name, t[0].text);
    p.ds_text(D::snd_instr_table_name, t[1].text);
    p.ds_text(D::snd_track_table_name, t[2].text);
    for (size_t d = 3; d < t.size(); ++d) p.ds_text(uint16_t(D::snd_drum_names + 5 * (d - 3)), t[d].text);
}

// The fight engine's start-up file and the 16 object models of the 3D
// scenes: the shared files' names.
void fight_names(Image& p, TextArea& texts) {
    p.ds_text(D::arena_name, "ARENA.DAT");
    for (int i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "MOD%02d.3D", i);
        p.ds_word(uint16_t(D::model_names + 2 * i), texts.put(p, name));
    }
}

// The arithmetic tables: the sine's first quadrant in Q14 (1024 steps a
// turn, entries 0 to 256) and the arctangent of k / 256 in the same steps.
void arithmetic_tables(Image& p) {
    constexpr double STEP = 2.0 * std::numbers::pi / 1024.0;
    for (int k = 0; k <= 256; ++k) {
        p.ds_word(uint16_t(D::geo_sine_table + 2 * k), uint16_t(std::lround(16384.0 * std::sin(k * STEP))));
        p.image[Image::ds_at(uint16_t(D::geo_arctan_table + k))] = uint8_t(std::lround(std::atan(k / 256.0) / STEP));
    }
}

// The 16 camera slots (26 bytes each): every camera's view angle is 140.
void camera_slots(Image& p) {
    for (int n = 0; n < 16; ++n) p.ds_word(uint16_t(D::camera_slots + 26 * n + 0x0A), 140);
}

// The reveal's tables in the graphics segment: the twelve passes' first
// rows (each row once), a row's pixel mask by step (every pixel at every
// step: the simplest mask the reveal takes, so a picture stands whole after
// its first step), and by plane set the plane its next span takes (its
// lowest, the Map Mask bit and the Read Map Select number) and the span
// routine that draws it.
void reveal_tables(Image& p) {
    static const uint8_t rows[12] = {0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5, 11};
    for (int k = 0; k < 12; ++k) p.image[Image::cs_at(GFX_SEG, uint16_t(C::gfx_reveal_pass_rows + k))] = rows[k];
    for (int i = 0; i < 8; ++i) p.image[Image::cs_at(GFX_SEG, uint16_t(C::gfx_reveal_masks + i))] = 0xFF;
    const uint16_t span = address(Ega::Rid::gfx_draw_bitmap_variant_c_span_ega).off;
    for (int m = 1; m < 16; ++m) {
        int plane = 0;
        while (!(m & (1 << plane))) ++plane;
        p.word(Image::cs_at(GFX_SEG, uint16_t(C::gfx_plane_pick + 2 * m)), uint16_t(plane << 8 | 1 << plane));
        p.word(Image::cs_at(GFX_SEG, uint16_t(C::gfx_plane_handlers + 2 * m)), span);
    }
}

// The palette registers the screen starts with (16 and the border): the
// EGA's own colours in their usual order, so colour c shows as the card's
// colour c (the program gives none of its own).
void start_palette(Image& p) {
    for (int c = 0; c < 16; ++c) p.image[Image::ds_at(uint16_t(D::gfx_start_palette + c))] = synth_ega_palette_register(c);
    p.image[Image::ds_at(uint16_t(D::gfx_start_palette + 16))] = 0;
}

// The drawing routines' small tables in the graphics segment, with the
// contents their routines rely on: by a plane set m (1 to 15) its lowest
// plane p (the plane taken next), that plane's bit, the mask that takes it
// out of the set and twice its number (its segment word's offset from a
// context's +2); by a plane p the mask keeping the other three and its Map
// Mask bit; the w leftmost bits by a width w of 0 to 8; and the s high bits
// by a shift s, the left edge masks of the clear-area routines.
void drawing_tables(Image& p) {
    auto b = [&](uint16_t off, uint8_t v) { p.image[Image::cs_at(GFX_SEG, off)] = v; };
    for (int m = 1; m < 16; ++m) {
        int plane = 0;
        while (!(m & (1 << plane))) ++plane;
        const uint8_t bit = uint8_t(1 << plane), clear = uint8_t(~bit), offset = uint8_t(2 * plane);
        b(uint16_t(C::gfx_rle_planes_left + m), clear);
        b(uint16_t(C::gfx_rle_plane_word + m), offset);
        b(uint16_t(C::gfx_and_rle_planes_left + m), clear);
        b(uint16_t(C::gfx_and_rle_plane_word + m), offset);
        b(uint16_t(C::gfx_or_rle_planes_left + m), clear);
        b(uint16_t(C::gfx_or_rle_plane_word + m), offset);
        b(uint16_t(C::gfx_grab_plane_of_mask + m), uint8_t(plane));
        b(uint16_t(C::gfx_blit_plane_index_table_ega + m), uint8_t(plane));
        b(uint16_t(C::gfx_blit_plane_bit_table_ega + m), bit);
    }
    for (int q = 0; q < 4; ++q) {
        b(uint16_t(C::gfx_blit_plane_keep_table_ega + q), uint8_t(0x0F & ~(1 << q)));
        b(uint16_t(C::gfx_blit_plane_mask_table_ega + q), uint8_t(1 << q));
    }
    for (int w = 0; w <= 8; ++w) b(uint16_t(C::gfx_text_box_masks + w), uint8_t(0xFF00 >> w));
    for (int k = 1; k < 8; ++k) {
        b(uint16_t(C::gfx_blit_area_masks_ega + k), uint8_t(0xFF00 >> k));
        b(uint16_t(C::gfx_blit_screen_area_masks_ega + k), uint8_t(0xFF00 >> k));
    }
}

// The EGA program's byte-mask tables in its data segment, with the
// contents its routines rely on: by a bit index i the pixels i to 7 of a
// byte (FFh >> i), the pixels 0 to i ((FF00h >> (i + 1)) AND FFh), the
// single pixel i (80h >> i) and the pixels left from i (8 - i); the
// partial-byte masks of the remapping family (k pixels from position p);
// and every byte with its bits reversed.
void mask_tables(Image& p) {
    auto b = [&](uint16_t off, uint8_t v) { p.image[Image::ds_at(off)] = v; };
    for (int i = 0; i < 8; ++i) {
        const uint8_t from = uint8_t(0xFF >> i), upto = uint8_t(0xFF00 >> (i + 1)), bit = uint8_t(0x80 >> i);
        for (uint16_t t : {D::gfx_left_edge_masks, D::and_fill_left_masks, D::or_fill_left_masks, D::xor_left_masks,
                           D::dither_left_masks, D::span_left_masks})
            b(uint16_t(t + i), from);
        for (uint16_t t : {D::gfx_right_edge_masks, D::and_fill_right_masks, D::or_fill_right_masks,
                           D::xor_right_masks, D::dither_right_masks, D::span_right_masks})
            b(uint16_t(t + i), upto);
        b(uint16_t(D::gfx_line_pixel_bits + i), bit);
        b(uint16_t(D::gfx_pixel_bits + i), bit);
        b(uint16_t(D::dither_pixel_counts + i), uint8_t(8 - i));
        b(uint16_t(D::span_pixel_counts + i), uint8_t(8 - i));
    }
    // Six tables for p = 0 to 5, of 8 - p bytes each, entry k at +k.
    uint16_t at = D::gfx_remap_part_masks;
    for (int q = 0; q <= 5; ++q) {
        for (int k = 1; k < 8 - q; ++k) b(uint16_t(at + k), uint8_t((0xFF >> q) & ~(0xFF >> (q + k))));
        at = uint16_t(at + 8 - q);
    }
    for (int v = 0; v < 256; ++v) {
        uint8_t r = 0;
        for (int k = 0; k < 8; ++k)
            if (v & (1 << k)) r = uint8_t(r | (0x80 >> k));
        b(uint16_t(D::mod_mirror_bits + v), r);
    }
}

// The fight view's backdrop as a four-plane entry, the form the EGA
// program's picture loader packs: the whole view, 40 bytes by 159 rows at
// the top left, in colour 0 with a block of SYNTH_EGA_BACKDROP_MARK at its
// top left.
std::vector<uint8_t> backdrop_picture() {
    return marked_entry(40, 159, SYNTH_EGA_BACKDROP_MARK, SYNTH_EGA_BACKDROP_W / 8, SYNTH_EGA_BACKDROP_H);
}

// The dither maps the polygon fillers read by colour index: every index v
// shows as the plain colour v AND 0Fh, both halves of its checkerboard
// alike (the program gives no maps of its own).
void dither_maps(Image& p) {
    for (int v = 0; v < 256; ++v) {
        p.image[Image::ds_at(uint16_t(D::dither_table_high + v))] = uint8_t(v & 0x0F);
        p.image[Image::ds_at(uint16_t(D::dither_table_low + v))] = uint8_t(v & 0x0F);
    }
}

// The exhibition bout's data at the EGA program's offsets, in its own band
// of the text area; the files every program reads alike are the MCGA/VGA
// program's share's.
void bout_data(Image& p, TextArea& texts, std::vector<SynthFile>& files) {
    const SynthFightData d = synth_fight_build<Ega>(files, false, synth_bout_look_ega(), SYNTH_EGA_TEXTS_FIGHT,
                                                    SYNTH_EGA_TEXTS_FIGHT_END);
    // The menus', the career road's and the bout's screens.
    std::vector<uint16_t> screens = {D::main_menu_screen, D::question_screen, D::selection_screen, D::ranking_screen,
                                     D::attribute_screen, D::records_screen, D::bout_menu_screen,
                                     D::manage_screen,    D::editor_screen};
    screens.insert(screens.end(), d.screens.begin(), d.screens.end());
    synth_screen_registry<Ega>(p, texts, screens);
    if (texts.next > d.texts_from) throw std::logic_error("the EGA generator's texts reach the bout's");
    for (const auto& [at, bytes] : d.writes) p.put(Image::ds_at(at), bytes);
}

}  // namespace

uint8_t synth_ega_result_colour(uint8_t c) {
    using namespace synth_result;
    if (c >= VARIANT.colour && c < VARIANT.colour + VARIANTS) return uint8_t(1 + c - VARIANT.colour);
    if (c == BACKDROP.colour) return 9;
    if (c == BACKDROP_RIGHT) return 10;
    if (c == AROUND[0].colour) return 13;
    if (c == AROUND[1].colour) return 8;
    if (c == AROUND[2].colour) return 15;
    return 7;  // the frame, light grey, under the result's lines in colour 0
}

SynthBoutLook synth_bout_look_ega() {
    return {SYNTH_EGA_FIGURE_PLAYER, SYNTH_EGA_FIGURE_OPPONENT, SYNTH_EGA_FIGURE_BODY, "EOVL.ARC", 1, backdrop_picture()};
}

std::vector<uint8_t> synth_ega_program(std::vector<SynthFile>& files) {
    Image p;
    TextArea texts;
    memory_table(p);
    surface_pool(p);
    decoder_table(p);
    picture_slots(p, texts, files);
    interface_files(p, texts, files);
    control_keys(p);
    disk_tables(p);
    synth_key_tables<Ega>(p);
    sound_names(p, texts);
    start_up_data(p);
    synth_driver_names<Ega>(p, texts);
    fight_names(p, texts);
    arithmetic_tables(p);
    camera_slots(p);
    reveal_tables(p);
    start_palette(p);
    drawing_tables(p);
    mask_tables(p);
    synth_career_names<Ega>(p, texts);
    synth_record_window<Ega>(p, texts, 15);
    career_road(p, files);
    synth_polygon_hooks<Ega>(p, GFX_SEG);
    dither_maps(p);
    bout_data(p, texts, files);
    return p.file();
}
