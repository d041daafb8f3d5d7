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

// The file whose bytes last filled the linear address, or null;
// *program (when given) tells whether that is the program's image.
const char* dos_file_filling(uint32_t at, bool* program = nullptr);
// The program's file, as it was loaded (empty: none).
const char* dos_program_file();
