// Pieces the program loader shares with its two unpackers: placing bytes and
// relocations in emulated memory, and the EXEPACK and PKLITE decoders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/exe_load.h"

// Top of conventional memory; no image may reach past it.
constexpr uint32_t EXE_CONVENTIONAL_TOP = 0xA0000;

// Little-endian word at data[at]; the caller has checked the bounds.
inline uint16_t exe_word(const uint8_t* data, uint64_t at) {
    return uint16_t(data[at] | (data[at + 1] << 8));
}

// True when `bytes` bytes from segment:0000 stay below conventional top.
bool exe_fits_memory(uint16_t segment, uint64_t bytes);

// Writes image byte i to ((segment + i / 16) mod 10000h) x 16 + i mod 16.
void exe_place_bytes(uint16_t segment, const uint8_t* bytes, uint64_t count);

// Adds `add` to the word at linear segment x 16 + offset, its second byte
// right after the first (at 10FFF0h at most, inside the emulated memory).
void exe_relocate(uint16_t segment, uint16_t offset, uint16_t add);

// EXEPACK: the image (image_len bytes at file offset `image_at`) with its
// entry code segment at image offset entry. min/max paragraphs are filled
// by the caller.
bool exe_unpack_exepack(const uint8_t* image, uint64_t image_len, uint64_t entry,
                        uint16_t segment, ExeLoadResult* result);

// PKLITE: the whole file.
bool exe_unpack_pklite(const uint8_t* data, size_t size, uint16_t segment, ExeLoadResult* result);
