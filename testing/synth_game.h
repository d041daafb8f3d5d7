// A small synthetic game for the MCGA/VGA program: its program file (an MZ
// image whose data segment and code-segment tables hold made-up values at
// the offsets the program reads) and the game files it opens, written as the
// two floppy images the player brings.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SynthFile {
    std::string name;  // DOS 8.3 name, upper case
    int disk;          // 1 or 2
    std::vector<uint8_t> bytes;
};

struct SynthGame {
    std::vector<SynthFile> files;
};

// Where the generator and its shares place their own texts and records in
// the program's data segment: past the program's last variable (DS:D8A8 is
// the highest the program uses; everything from D400h up to it is written
// at run time) and well below the stack, which grows down from FFFEh. Each
// share has its band; the initialised image ends at SYNTH_TEXTS_END.
constexpr uint16_t SYNTH_TEXTS_MAIN = 0xD900;    // the generator's own
constexpr uint16_t SYNTH_TEXTS_FIGHT = 0xDD00;   // the exhibition bout's
constexpr uint16_t SYNTH_TEXTS_CAREER = 0xE100;  // the career screens'
constexpr uint16_t SYNTH_TEXTS_END = 0xE800;

// The MCGA/VGA program's colours of the whole-screen pictures
// (testing/synth_picture.h), in palette 0 (bits RRRGGGBB): a dark blue
// paper, a red border, white and yellow text.
constexpr uint8_t SYNTH_VGA_PICTURE_COLOURS[5] = {0x01, 0xE0, 0xFF, 0xFC, 0};

// An archive of named entries as the game reads them: the entry count at
// +4, the 4-byte names, the 32-bit offsets of the entries from the end of
// the offset table, then the entries.
std::vector<uint8_t> synth_archive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries);

// A widget screen as the interface toolkit reads it: the screen record at
// `at` (widget table, count, focus, ..., flags at +10) and 14-byte widget
// records (kind, picture reference, a 40x12 rectangle at x, y). Each
// picture reference is a 4-byte name and the far pointer the binding
// fills; the toolkit writes past those eight bytes, so each has twelve.
// The table and the references take room from `next` on, which is moved
// past them; the result is the data-segment writes (offset, bytes).
struct SynthWidget {
    uint8_t kind;
    const char* picture;
    uint16_t x, y;
};
std::vector<std::pair<uint16_t, std::vector<uint8_t>>> synth_widget_screen(uint16_t& next, uint16_t at,
                                                                            const std::vector<SynthWidget>& widgets);

// The program file and every game file.
SynthGame synth_game_build();

// Writes the files into `folder` one by one (the folder form).
bool synth_game_write_files(const SynthGame& game, const std::string& folder, std::string* error);

// Writes disk1.img and disk2.img (1.44 MB, FAT12) into `folder` with mtools'
// mformat and mcopy. False with a reason when a tool is missing or fails.
bool synth_game_write_images(const SynthGame& game, const std::string& folder, std::string* error);
