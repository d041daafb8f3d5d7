// The low memory DOS leaves behind when it starts a game program on the card
// of the run (cpu_video_card): vectors, BIOS data, environment, PSP.
#pragma once

#include <cstdint>

// Writes the interrupt vectors, the BIOS data area (with the tick count), the
// environment block and its MCB, the PSP with its FCBs and command tail, and
// the bytes at the top of conventional memory into the zeroed cpu_memory.
// The path is cut to 63 characters.
void dos_build_start_memory(uint16_t env_segment, uint16_t psp_segment, uint16_t memory_top,
                            const char* program_path, const char* command_tail,
                            uint32_t tick_count);

// The card's top of conventional memory: 9FFFh, or 9C00h on the Tandy.
uint16_t dos_memory_top();

// Fills a 16-byte FCB (drive 0) with the upper-cased name and extension of
// the first `length` characters of text; no drive, path or wildcard is read.
void dos_parse_fcb_name(uint8_t* fcb, const char* text, uint32_t length);

// The number of the one initial vector of the card that holds seg:off; -1
// when none does, -2 when several do.
int32_t bios_vector_of_address(uint16_t segment, uint16_t offset);

// The BIOS tick count at the start: PIT time plus the clock offset, plus the
// epoch's time of day (floored, so an epoch before 1970 works), at 18.2065
// ticks a second; the low 32 bits.
uint32_t dos_start_ticks(uint64_t pit_now, int64_t clock_offset, int64_t epoch);
