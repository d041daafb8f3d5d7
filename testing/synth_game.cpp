#include "testing/synth_game.h"
#include "game/vga/program.h"
#include "testing/synth_program.h"

#include "testing/synth_career.h"
#include "testing/synth_cga.h"
#include "testing/synth_ega.h"
#include "testing/synth_fight.h"
#include "testing/synth_font.h"
#include "testing/synth_picture.h"
#include "testing/synth_result.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include "testing/synth_sound.h"
#include "testing/synth_tandy.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// The MCGA/VGA program's image.
using ProgramImage = ProgramImageOf<Vga::dgroup, SYNTH_TEXTS_END>;

// A packed file of method 1 that the run stage alone decodes: one escape
// code, every other byte a literal, the escape byte itself as a run of one.
Bytes pack(const Bytes& data) {
    constexpr uint8_t ESCAPE = 0xF7;
    Bytes body;
    for (uint8_t b : data) {
        if (b == ESCAPE) {
            body.push_back(ESCAPE);
            body.push_back(1);
        }
        body.push_back(b);
    }
    uint32_t n = uint32_t(data.size());
    uint32_t len = uint32_t(body.size());
    Bytes out = {1, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16),
                 uint8_t(len >> 24), 0x81, ESCAPE};
    for (uint8_t b : body) out.push_back(b);
    while (out.size() < 20) out.push_back(0);  // the decoder copies a 16-byte header
    return out;
}

void start_up_data(ProgramImage& p) {
    synth_start_up<Vga>(p);
    p.ds_text(0x0910, "OPTIONS.DAT");
    p.ds_word(0x6764, 1);     // mode 13h: one pixel a byte
    p.ds_word(0x1EF2, 1);     // the mouse pointer starts hidden
    p.ds_text(0x0BAC, "CAREER.DAT");
    p.ds_text(0x0BB8, "RECORDS.DAT");
}

// The memory manager's descriptor table: 70 records between two sentinels.
void memory_table(ProgramImage& p) {
    constexpr uint16_t FIRST = 0x7932, COUNT = 70, SIZE = 18;
    const uint16_t last = uint16_t(FIRST + (COUNT - 1) * SIZE);
    p.ds_word(0x7E1E, FIRST);
    p.ds_word(0x7E24, last);
    p.ds_word(uint16_t(FIRST + 16), 2);
    p.ds_word(uint16_t(last + 16), 1);  // the top one reads as kept: compaction packs below it
}

// The surface pool in the graphics code segment starts empty.
void surface_pool(ProgramImage& p) { p.word(ProgramImage::cs_at(0x2AFC, 0x533C), 0x533E); }

using TextArea = SynthTextArea<SYNTH_TEXTS_MAIN, SYNTH_TEXTS_FIGHT>;



// The 24 picture slots: each file is an archive whose entries are named by
// the slot's name lists (3 letters and a zero in the data segment, as many
// as the list's room up to the next list holds).
void picture_slots(ProgramImage& p, TextArea& texts, std::vector<SynthFile>& files) {
    // Name lists in data-segment order, with the slot that reads each.
    struct List {
        uint16_t at;
        int slot;
    };
    static const List lists[] = {
        {0x05AC, 0},  {0x05B1, 1},  {0x05B6, 2},  {0x05BB, 3},  {0x05C4, 4},  {0x05D9, 4},  {0x0606, 5},
        {0x060B, 6},  {0x0614, 7},  {0x061D, 8},  {0x062E, 9},  {0x0637, 10}, {0x0640, 11}, {0x0645, 12},
        {0x066D, 13}, {0x06CE, 13}, {0x072F, 13}, {0x073C, 14}, {0x0769, 15}, {0x078E, 15}, {0x07AF, 16},
        {0x07C0, 17}, {0x07DD, 18}, {0x0812, 19}, {0x0817, 20}, {0x082C, 21}, {0x085D, 22}, {0x0876, 23},
    };
    constexpr size_t LIST_COUNT = sizeof lists / sizeof lists[0];
    std::vector<std::pair<std::string, Bytes>> entries[24];
    for (size_t i = 0; i < LIST_COUNT; ++i) {
        uint16_t end = i + 1 < LIST_COUNT ? lists[i + 1].at : uint16_t(lists[i].at + 25);
        if (lists[i].at == 0x0645) end = 0x0662;  // slot 13's file name follows
        size_t count = size_t(end - lists[i].at - 1) / 4;
        for (size_t k = 0; k < count; ++k) {
            std::string name = {char('A' + lists[i].slot), char('a' + i), char('A' + k)};
            p.ds_text(uint16_t(lists[i].at + 4 * k), name.c_str());
            // The result screen's pictures are the bout's, the title page
            // and the career screens' backgrounds whole screens; every other
            // entry is a small block of the slot's own colours.
            Bytes entry;
            synth_picture::Screen screen;
            if (synth_picture::whole_screen(lists[i].slot, entries[lists[i].slot].size(), screen)) {
                entry = synth_entry(uint16_t(screen.w), uint16_t(screen.h), 0);
                const Bytes px = synth_picture::bytes(screen, SYNTH_VGA_PICTURE_COLOURS);
                std::copy(px.begin(), px.end(), entry.begin() + 16);
            } else if (lists[i].slot == 8 && k == 0) {
                // The main menu's first picture covers the whole screen, as a
                // menu's backdrop does: the surface it is drawn on holds what
                // its memory held before.
                entry = synth_entry(320, 200, 0);
            } else if (!synth_result::picture(lists[i].slot, entries[lists[i].slot].size(), entry)) {
                const bool knob = synth_knob_entry(lists[i].slot, entries[lists[i].slot].size(), k);
                entry = synth_entry(knob ? 4 : 8, knob ? SYNTH_KNOB_ROWS : 8, uint8_t(16 + 8 * lists[i].slot + k % 8));
            }
            entries[lists[i].slot].push_back({name, entry});
        }
        p.image[ProgramImage::ds_at(uint16_t(lists[i].at + 4 * count))] = 0;
    }
    // The files that hold a picture of the whole screen are packed (.PAK),
    // the others raw.
    for (int slot = 0; slot < 24; ++slot) {
        synth_picture::Screen screen;
        bool packed = false;
        for (size_t k = 0; k < entries[slot].size(); ++k)
            packed = packed || (synth_picture::whole_screen(slot, k, screen) && screen.w == synth_picture::W);
        char name[16];
        std::snprintf(name, sizeof name, "PIC%02d.%s", slot, packed ? "PAK" : "ARC");
        p.ds_word(uint16_t(0x0928 + 2 * slot), texts.put(p, name));
        p.ds_word(uint16_t(0x0958 + 2 * slot), 1);
        const Bytes archive = synth_archive(entries[slot]);
        files.push_back({name, 1, packed ? synth_pack_runs(archive) : archive});
    }
    p.ds_text(0x0662, "PIC13.ARC");
}

// The archive loader's extensions: packed files, packed column bitmaps,
// packed and raw files expanded to a byte a pixel; anything else is raw.
void archive_extensions(ProgramImage& p) {
    p.ds_text(0x809E, ".COL");
    p.ds_text(0x80AA, ".PAK");
    p.ds_text(0x80AF, ".PKX");
    p.ds_text(0x80BB, ".RAX");
    const uint16_t table[6] = {0x80AA, 0x809E, 0x80AF, 0x80BB, 0x80BF, 0x80BF};
    for (int i = 0; i < 6; ++i) p.ds_word(uint16_t(0x8082 + 2 * i), table[i]);
}

// A widget screen in the generator's own text area.

// The interface toolkit's two archives, with the buttons' pictures, and the
// screens the scripted run goes through: the main menu (widget n is choice
// n: bout, career, manage, quit, options) and the yes-or-no question.
void interface_files(ProgramImage& p, TextArea& texts, std::vector<SynthFile>& files) {
    p.ds_text(0x0FC0, "ui");
    p.ds_text(0x0FC6, "UI1.ARC");
    p.ds_text(0x1ECC, "UI2.ARC");
    std::vector<std::pair<std::string, Bytes>> pictures;
    static const char* const names[] = {"FRM", "BT1", "BT2", "BT3", "BT4", "BT5", "YES", "NO"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        pictures.push_back({names[i], synth_entry(40, 12, uint8_t(200 + i))});
    files.push_back({"UI1.ARC", 1, synth_archive(pictures)});
    files.push_back({"UI2.ARC", 1, synth_archive(pictures)});
    // The menu's spacer (focused first, never drawn) stands above the
    // buttons' column, so Down walks the focus onto them.
    synth_menu_screens(p, texts, 0x12FE, 0x1D4A, 0x08F4);
    p.ds_word(0x6766, 8);    // message boxes: fill colour
    p.ds_word(0x678A, 250);  // message boxes: frame and text colour
    p.ds_word(0x676A, synth_font::INK);  // captions, labels and entered text
    p.ds_word(Vga::ds::records_colour, SYNTH_VGA_PICTURE_COLOURS[synth_picture::INK]);  // the records' rows
    p.ds_text(Vga::ds::record_separator, "-");  // a row's wins-losses
    p.ds_word(Vga::ds::records_highlight_colour, SYNTH_VGA_PICTURE_COLOURS[synth_picture::SHADE]);
    synth_ranking_colours<Vga>(p, SYNTH_VGA_PICTURE_COLOURS[synth_picture::INK],
                               SYNTH_VGA_PICTURE_COLOURS[synth_picture::BORDER],
                               SYNTH_VGA_PICTURE_COLOURS[synth_picture::SHADE]);
    // The focus probe's step by direction (bits: 1 up, 2 down, 4 right, 8 left).
    for (int d = 0; d <= 10; ++d) {
        int dx = (d & 4) ? 4 : (d & 8) ? -4 : 0, dy = (d & 1) ? -4 : (d & 2) ? 4 : 0;
        p.image[ProgramImage::ds_at(uint16_t(0x1ED8 + d))] = uint8_t(int8_t(dx));
        p.image[ProgramImage::ds_at(uint16_t(0x1EE4 + d))] = uint8_t(int8_t(dy));
    }
}

// The players' control keys: the keypad for the first (Enter and right
// Shift its buttons), the left-hand keys for the second; the first boxer
// plays by the keypad's keys until the options screen sets another control.
void control_keys(ProgramImage& p) {
    p.ds_word(0x08D6, 4);
    static const uint8_t first[10] = {0x1C, 0x36, 0x47, 0x48, 0x49, 0x4D, 0x51, 0x50, 0x4F, 0x4B};
    static const uint8_t second[10] = {0x2A, 0x0F, 0x10, 0x11, 0x12, 0x20, 0x2E, 0x2D, 0x2C, 0x1E};
    for (int i = 0; i < 10; ++i) {
        p.image[ProgramImage::ds_at(uint16_t(0x6BCE + i))] = first[i];
        p.image[ProgramImage::ds_at(uint16_t(0x6BD8 + i))] = second[i];
    }
}

// The palette archive: 12 palettes of 256 colours (6-bit DAC values after a
// 16-byte header), palette n's colours shifted by n so each is its own.
void palettes(ProgramImage& p, TextArea& texts, std::vector<SynthFile>& files) {
    p.ds_text(0x67C6, "PALS.ARC");
    std::vector<std::pair<std::string, Bytes>> entries;
    for (int n = 0; n < 12; ++n) {
        std::string name = {'P', 'L', char('A' + n)};
        p.ds_word(uint16_t(0x67D2 + 2 * n), texts.put(p, name));
        Bytes e(16 + 768, 0);
        for (int i = 0; i < 256; ++i) {
            int c = (i + n) & 0xFF;
            e[16 + 3 * i] = uint8_t((c >> 5) * 9);
            e[16 + 3 * i + 1] = uint8_t(((c >> 2) & 7) * 9);
            e[16 + 3 * i + 2] = uint8_t((c & 3) * 21);
        }
        entries.push_back({name, e});
    }
    files.push_back({"PALS.ARC", 1, synth_archive(entries)});
}

// Disk numbers of the songs and of the sample banks, by disk set.
void disk_tables(ProgramImage& p) {
    for (uint16_t at : {0x01C4, 0x01C6, 0x01C8, 0x01CA}) p.ds_word(at, 1);
}

// The sound data: the driver files' name parts, the effect sequences, the
// two instrument banks and the sample archive, each an archive of named
// entries; 24 effects, each a sequence of its own.
void sound_files(ProgramImage& p, TextArea& texts, std::vector<SynthFile>& files) {
    p.ds_text(0x82C6, ".");
    p.ds_text(0x81EF, "DRV");
    p.ds_text(0x821D, "SNG");
    p.ds_text(0x8219, "SNA");
    p.ds_text(0x8239, "DT2");
    p.ds_text(0x825A, "BNK");
    p.ds_text(0x8256, "BNA");
    p.ds_text(0x8278, "SMP");
    p.ds_text(0x047D, "efseq");
    p.ds_text(0x0483, "efins");
    p.ds_text(0x0489, "soins");
    p.ds_text(0x048F, "samps");
    std::vector<std::pair<std::string, Bytes>> sequences;
    for (int i = 0; i < 24; ++i) {
        std::string name = {'E', 'F', char('A' + i)};
        p.ds_word(uint16_t(0x0176 + 2 * i), texts.put(p, name));
        sequences.push_back({name, i == synth_sound::SAMPLE_EFFECT
                                       ? synth_sound::song({synth_sound::SAMPLE_KEY}, false, synth_sound::SAMPLE_INSTRUMENT)
                                       : synth_sound::song({uint8_t(72 + i % 12)}, false)});
    }
    files.push_back({"EFSEQ.SNG", 1, synth_archive(sequences)});
    // Four songs, each an archive holding the song entry; packed for the
    // drivers that take packed songs, raw for the speaker.
    p.ds_text(0x0442, "S");
    for (int n = 0; n < 4; ++n) {
        char packed[16], raw[16];
        std::snprintf(packed, sizeof packed, "SONG%d.PAK", n);
        std::snprintf(raw, sizeof raw, "SONG%d.RAW", n);
        p.ds_word(uint16_t(0x0444 + 2 * n), texts.put(p, packed));
        p.ds_word(uint16_t(0x044C + 2 * n), texts.put(p, raw));
        Bytes song = synth_archive({{"S", synth_sound::song({60, 64, 67, 72}, true)}});
        files.push_back({packed, 1, pack(song)});
        files.push_back({raw, 1, song});
    }
    files.push_back({"EFINS.BNK", 1, synth_archive({{"INA", synth_sound::instrument(1)},
                                                    {synth_sound::SAMPLE_INSTRUMENT, synth_sound::sample_instrument(1)}})});
    files.push_back({"SOINS.BNK", 1, synth_archive({{"INA", synth_sound::instrument(0)}})});
    for (const synth_sound::Word& w : synth_sound::program_words()) p.ds_word(w.at, w.value);
    for (const synth_sound::Text& t : synth_sound::program_texts()) p.ds_text(t.at, t.text);
    files.push_back({"SAMPS.SMP", 1, synth_archive({{synth_sound::SAMPLE_NAME, synth_sound::sample()}})});
}

// The five sound drivers' files: their code is the host's own, their data
// the tables the drivers read. The speaker driver's PIT counts follow the
// equal-tempered scale (key 57 at 440 Hz).
void driver_files(std::vector<SynthFile>& files) {
    Bytes spk(0x0400, 0);
    for (int k = 0; k < 120; ++k) {
        double hz = 440.0 * std::pow(2.0, (k - 57) / 12.0);
        double count = 1193182.0 / hz;
        uint16_t c = count > 65535.0 ? 65535 : uint16_t(count);
        spk[0x48 + 2 * k] = uint8_t(c);
        spk[0x48 + 2 * k + 1] = uint8_t(c >> 8);
    }
    for (int k = 0; k < 60; ++k) {
        uint16_t rate = uint16_t(4000 + 100 * k);
        spk[0x138 + 2 * k] = uint8_t(rate);
        spk[0x138 + 2 * k + 1] = uint8_t(rate >> 8);
    }
    static const int8_t deltas[16] = {0, 1, 2, 4, 8, 16, 32, 64, 0, -1, -2, -4, -8, -16, -32, -64};
    for (int k = 0; k < 16; ++k) spk[0x2F6 + k] = uint8_t(deltas[k]);
    // Every driver that takes the timer over for a sample carries the PIT
    // count of the game's own 100 Hz timer: it chains the game's handler at
    // that rate while the sample plays and puts channel 0 back to it after.
    // Left at 0, the game's clock stops for the sample and then runs at the
    // BIOS's 18.2 a second.
    constexpr uint16_t GAME_TIMER_COUNT = 11932;
    auto put_count = [](Bytes& b, size_t at) {
        b[at] = uint8_t(GAME_TIMER_COUNT);
        b[at + 1] = uint8_t(GAME_TIMER_COUNT >> 8);
    };
    put_count(spk, 0x02EF);
    files.push_back({"SPK7.DRV", 1, spk});
    // The FM and Sound Blaster drivers' sample players start idle.
    Bytes fma(0x2000, 0), dsp(0x2000, 0), tns(0x2000, 0);
    fma[0x0CA8] = 1;
    dsp[0x11E4] = 1;
    dsp[0x1206] = 1;
    put_count(fma, 0x0CA0);
    put_count(dsp, 0x11FE);
    put_count(tns, 0x058C);
    synth_sound::driver_tables({{"FMA7.DRV", &fma}, {"DSP7.DRV", &dsp}, {"TNS7.DRV", &tns}});
    files.push_back({"FMA7.DRV", 1, fma});
    files.push_back({"DSP7.DRV", 1, dsp});
    files.push_back({"TNS7.DRV", 1, tns});
    files.push_back({"LAS7.DRV", 1, Bytes(0x2000, 0)});
}

// The fight engine's start-up file: the arena's animations, every one the
// standing pose at the block's start.
void fight_files(ProgramImage& p, TextArea& texts, std::vector<SynthFile>& files) {
    p.ds_text(0x5F21, "ARENA.DAT");
    Bytes arena(0x800, 0);
    const Bytes pose = synth_fight_standing_pose();
    std::copy(pose.begin(), pose.end(), arena.begin());
    files.push_back({"ARENA.DAT", 1, arena});
    // The 16 object models of the 3D scenes, all empty.
    for (int i = 0; i < 16; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "MOD%02d.3D", i);
        p.ds_word(uint16_t(0x6062 + 2 * i), texts.put(p, name));
        files.push_back({name, 1, Bytes(0x100, 0)});
    }
}

// The arithmetic tables: the sine's first quadrant in Q14 (1024 steps a
// turn, entries 0 to 256) and the arctangent of k / 256 in the same steps.
void arithmetic_tables(ProgramImage& p) {
    constexpr double STEP = 2.0 * std::numbers::pi / 1024.0;
    for (int k = 0; k <= 256; ++k) {
        p.ds_word(uint16_t(0x7E34 + 2 * k), uint16_t(std::lround(16384.0 * std::sin(k * STEP))));
        p.image[ProgramImage::ds_at(uint16_t(0x72C8 + k))] = uint8_t(std::lround(std::atan(k / 256.0) / STEP));
    }
}

// The 16 camera slots (26 bytes each): every camera's view angle is 140.
void camera_slots(ProgramImage& p) {
    for (int n = 0; n < 16; ++n) p.ds_word(uint16_t(0x6082 + 26 * n + 0x0A), 140);
}

// The start-up scene file: camera slots 0 to 8 as in the program, camera
// mode 0, detail level 6, automatic detail off.
Bytes scene_file() {
    Bytes b(240, 0);
    for (int n = 0; n < 9; ++n) b[26 * n + 0x0A] = 140;
    b[236] = 6;
    return b;
}

// The patterned reveal's tables before 2AFC:44C0: the twelve passes' first
// rows, and gaps that pick every eighth pixel from the row's pattern index.
void reveal_tables(ProgramImage& p) {
    static const uint8_t rows[12] = {0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5, 11};
    for (int k = 0; k < 12; ++k) p.image[ProgramImage::cs_at(0x2AFC, uint16_t(0x44A4 + k))] = rows[k];
    for (int i = 0; i < 8; ++i) {
        p.image[ProgramImage::cs_at(0x2AFC, uint16_t(0x44B0 + i))] = uint8_t(i);
        p.image[ProgramImage::cs_at(0x2AFC, uint16_t(0x44B8 + i))] = uint8_t(8 - (i + 1) % 8);
    }
}

// The screen's default drawing context at CS:7154 of the renderer's segment:
// mode 13h's 320 by 200 bytes at A000h, its row table in the same segment.
void screen_context(ProgramImage& p) {
    constexpr uint16_t SEG = 0x2AFC, CTX = 0x7154, ROWS = 0x7B00;
    auto w = [&](uint16_t off, uint16_t v) { p.word(ProgramImage::cs_at(SEG, off), v); };
    w(CTX + 2, 0xA000);
    w(CTX + 10, ROWS);
    w(CTX + 14, 320);
    w(CTX + 18, 200);
    w(CTX + 20, 320);
    w(CTX + 24, 320);
    w(CTX + 28, 320);
    for (uint16_t y = 0; y < 200; ++y) w(uint16_t(ROWS + 2 * y), uint16_t(320 * y));
}


// The resource loader's decoders by method: run-length, Huffman.
void decoder_table(ProgramImage& p) {
    p.cs_far_to_code(0x2AFC, 0x1FBE, 0x2AFC, 0x1C1C);
    p.cs_far_to_code(0x2AFC, 0x1FC2, 0x2AFC, 0x6D2E);
}

// The exhibition bout's data, written into the image; its texts sit above
// the generator's own.
void add_fight_data(ProgramImage& p, const TextArea& texts, const SynthFightData& d) {
    if (texts.next > d.texts_from) throw std::logic_error("the generator's texts reach the bout's");
    for (const auto& [at, bytes] : d.writes) p.put(ProgramImage::ds_at(at), bytes);
}

Bytes build_program(std::vector<SynthFile>& files) {
    ProgramImage p;
    TextArea texts;
    picture_slots(p, texts, files);
    archive_extensions(p);
    interface_files(p, texts, files);
    control_keys(p);
    palettes(p, texts, files);
    disk_tables(p);
    sound_files(p, texts, files);
    driver_files(files);
    fight_files(p, texts, files);
    arithmetic_tables(p);
    camera_slots(p);
    reveal_tables(p);
    screen_context(p);
    synth_key_tables<Vga>(p);
    start_up_data(p);
    decoder_table(p);
    memory_table(p);
    surface_pool(p);
    synth_polygon_hooks<Vga>(p, 0x2AFC);
    synth_driver_names<Vga>(p, texts);
    synth_record_window<Vga>(p, texts, SYNTH_VGA_PICTURE_COLOURS[synth_picture::INK]);
    const SynthFightData fight =
        synth_fight_build<Vga>(files, true, synth_bout_look_vga(), SYNTH_TEXTS_FIGHT, SYNTH_TEXTS_CAREER);
    // The menus', the bout's and the career share's screens.
    std::vector<uint16_t> screens = {Vga::ds::main_menu_screen, Vga::ds::question_screen, Vga::ds::manage_screen,
                                     Vga::ds::records_screen,   Vga::ds::editor_screen,   Vga::ds::selection_screen,
                                     Vga::ds::ranking_screen,   Vga::ds::attribute_screen};
    screens.insert(screens.end(), fight.screens.begin(), fight.screens.end());
    synth_screen_registry<Vga>(p, texts, screens);
    add_fight_data(p, texts, fight);
    return p.file();
}

// Writes `b` to `path`; false with the system's reason.
bool write_bytes(const std::string& path, const Bytes& b, std::string* error) {
    errno = 0;
    FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out && std::fwrite(b.data(), 1, b.size(), out) == b.size();
    if (out && std::fclose(out) != 0) ok = false;
    if (!ok) *error = "cannot write " + path + ": " + (errno ? std::strerror(errno) : "the write failed");
    return ok;
}

// The folder the game goes into, made when missing; false with the folder
// and the reason when it cannot be made or is not a folder.
bool make_folder(const std::string& folder, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (std::filesystem::is_directory(folder)) return true;
    const bool file = std::filesystem::exists(folder);
    *error = "cannot write the game into " + folder + ": " + (file ? "it is a file, not a folder" : ec.message());
    return false;
}

#ifndef _WIN32
// Runs a tool without a shell; true when it exits with 0.
bool run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

}  // namespace

std::vector<std::pair<uint16_t, std::vector<uint8_t>>> synth_widget_screen(uint16_t& next, uint16_t at,
                                                                            const std::vector<SynthWidget>& widgets) {
    std::vector<std::pair<uint16_t, Bytes>> w;
    auto word = [&](uint16_t off, uint16_t v) { w.push_back({off, Bytes{uint8_t(v), uint8_t(v >> 8)}}); };
    uint16_t table = next;
    next = uint16_t(next + 14 * widgets.size());
    for (size_t i = 0; i < widgets.size(); ++i) {
        const SynthWidget& g = widgets[i];
        uint16_t ref = next;
        next = uint16_t(next + 12);
        Bytes name(g.picture, g.picture + std::strlen(g.picture) + 1);
        w.push_back({ref, name});
        uint16_t rec = uint16_t(table + 14 * i);
        w.push_back({rec, Bytes{g.kind, 0}});
        word(uint16_t(rec + 2), ref);
        word(uint16_t(rec + 4), g.x);
        word(uint16_t(rec + 6), g.y);
        word(uint16_t(rec + 8), uint16_t(g.x + 40));
        word(uint16_t(rec + 10), uint16_t(g.y + 12));
    }
    word(at, table);
    word(uint16_t(at + 2), uint16_t(widgets.size()));
    word(uint16_t(at + 10), 1);
    return w;
}

std::vector<uint8_t> synth_archive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    std::vector<uint8_t> out(6, 0);
    uint16_t n = uint16_t(entries.size());
    out[4] = uint8_t(n);
    out[5] = uint8_t(n >> 8);
    for (const auto& e : entries) {
        for (size_t k = 0; k < 4; ++k) out.push_back(k < e.first.size() ? uint8_t(e.first[k]) : 0);
    }
    uint32_t offset = 0;
    for (const auto& e : entries) {
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(offset >> (8 * k)));
        offset += uint32_t(e.second.size());
    }
    for (const auto& e : entries)
        for (uint8_t b : e.second) out.push_back(b);
    return out;
}

SynthGame synth_game_build() {
    SynthGame g;
    g.files.push_back({"ZQKMCGA.EXE", 1, build_program(g.files)});
    g.files.push_back({"ZQKEGA.EXE", 1, synth_ega_program(g.files)});
    g.files.push_back({"ZQKCGA.EXE", 2, synth_cga_program(g.files)});
    g.files.push_back({"ZQKTDY.EXE", 1, synth_tandy_program(g.files)});
    g.files.push_back({"DISK.DAT", 2, Bytes(16, 0)});
    g.files.push_back({"START.SCN", 1, scene_file()});
    // The options file: weight units, rounds, round length, fight option.
    g.files.push_back({"OPTIONS.DAT", 1, Bytes{0, 0, 3, 0, 1, 0, 0, 0}});
    // The records table, empty; the career data comes with the career screens.
    g.files.push_back({"RECORDS.DAT", 1, Bytes(2080, 0)});
    // The three fonts and the fourth resident text style (the bout's result
    // lines), all one font.
    for (const char* name : {"FONT1.PAK", "FONT2.PAK", "FONT3.PAK", "RES4.PAK"})
        g.files.push_back({name, 1, pack(synth_font::block())});
    synth_career_add(g);
    return g;
}

bool synth_game_write_files(const SynthGame& game, const std::string& folder, std::string* error) {
    if (!make_folder(folder, error)) return false;
    for (const SynthFile& f : game.files)
        if (!write_bytes(folder + "/" + f.name, f.bytes, error)) return false;
    return true;
}

bool synth_game_write_images(const SynthGame& game, const std::string& folder, std::string* error) {
#ifdef _WIN32
    (void)game;
    (void)folder;
    *error = "the images are made with mtools, which this system lacks";
    return false;
#else
    // The files go through a folder of their own inside `folder`, which
    // must be one.
    if (!make_folder(folder, error)) return false;
    std::string staging = folder + "/staging";
    std::error_code ec;
    std::filesystem::remove_all(staging, ec);
    if (!synth_game_write_files(game, staging, error)) return false;
    for (int disk = 1; disk <= 2; ++disk) {
        std::string image = folder + "/disk" + std::to_string(disk) + ".img";
        std::filesystem::remove(image, ec);
        if (!run({"mformat", "-C", "-f", "1440", "-v", "PUGNARA" + std::to_string(disk), "-i", image, "::"})) {
            *error = "mformat failed for " + image;
            return false;
        }
        std::vector<std::string> copy = {"mcopy", "-i", image};
        for (const SynthFile& f : game.files)
            if (f.disk == disk) copy.push_back(staging + "/" + f.name);
        copy.push_back("::");
        if (copy.size() > 4 && !run(copy)) {
            *error = "mcopy failed for " + image;
            return false;
        }
    }
    std::filesystem::remove_all(staging, ec);
    return true;
#endif
}
