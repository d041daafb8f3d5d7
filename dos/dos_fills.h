// Which file's bytes fill which part of emulated memory: the program's image
// from its load, then every DOS read, the newest fill of a byte winning. A
// run that stops looks up the bytes its failing code was using here, to name
// the file likely to blame.
#pragma once

#include <cstdint>

// Forgets every fill (program start).
void dos_fills_reset();
// The program's image, `count` bytes from the linear address `at`.
void dos_fill_program(const char* name, uint32_t at, uint32_t count);
// `count` bytes of the file `name` read to seg:off, the offset wrapping
// within its segment as the read's stores do.
void dos_fill(const char* name, uint16_t seg, uint16_t off, uint32_t count);

// The bytes a game's loader made from the file `name` (decoded, packed or
// moved) at the linear [start, end): a fill like a read's.
void dos_fill_loaded(const char* name, uint32_t start, uint32_t end);
// The archive look-up gave the entry at the linear `entry` from the archive
// at `archive`; the newest ones are kept.
void dos_note_entry(uint32_t entry, uint32_t archive);
// The archive look-up's not-found stop: no entry of the name at the linear
// `name` in the archive at `archive`.
void dos_note_entry_missing(uint32_t name, uint32_t archive);
// For that stop, when the name's bytes are the program's image (a name of
// the program's own that no read covered), the file that filled the
// archive: the program, whose name it is, or the archive, which lacks it,
// is damaged. Null otherwise. And whether the name's bytes (up to its
// fourth, or its zero) hold one outside printable ASCII: no name the game
// gives, so the program's copy of it is damaged.
const char* dos_entry_missing_archive();
bool dos_entry_missing_name_damaged();
// The game's damaged-file stop is about the bytes at the linear `at`.
void dos_note_damaged(uint32_t at);
// The file a damaged-file stop points at, or null (no such stop, or no file
// read filled its bytes): for bytes an archive look-up gave, the file that
// filled the archive (its directory sent the game there), else the file
// that filled the bytes themselves; never the program's image.
const char* dos_damaged_file();

// Where the newest archive look-up's entry lay outside the bytes its
// archive's file filled there (a directory that sends the game past its
// file's end), the file to blame: an older file whose bytes hold both the
// archive and the entry (an archive whose start newer bytes covered), else
// the archive's; null when the entry lay inside, or the archive's bytes are
// no file read's.
const char* dos_stray_entry_file();

// The file whose bytes last filled the linear address, or null;
// *program (when given) tells whether that is the program's image.
const char* dos_file_filling(uint32_t at, bool* program = nullptr);
// The program's file, as it was loaded (empty: none).
const char* dos_program_file();
