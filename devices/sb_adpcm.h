// The DSP's ADPCM decoding: 4-bit (two codes a byte), 2.6-bit (three codes:
// 3, 3 and 2 bits) and 2-bit (four codes), the top bits first. A code is a
// sign bit over a magnitude m; at step level s the output moves by m when s
// is 0 and by (2m + 1) x 2^(s-1) above it, clamped to 0-255. The largest
// magnitude raises the level (4-bit: m of 5 and up), 0 lowers it, up to the
// format's top level (3, 4 and 5). A block started with a reference byte
// takes that byte as its first output and starts again from level 0; later
// blocks go on from where the one before ended.
#pragma once

#include <cstdint>

enum class SbFormat : uint8_t { pcm8, adpcm4, adpcm26, adpcm2 };

struct SbAdpcm {
    uint8_t level;  // the output, 8-bit unsigned
    uint8_t step;   // the step level
};

// Output samples per data byte.
inline uint32_t sb_samples_per_byte(SbFormat f) {
    switch (f) {
    case SbFormat::adpcm4: return 2;
    case SbFormat::adpcm26: return 3;
    case SbFormat::adpcm2: return 4;
    default: return 1;
    }
}

// Code i (0 first) of a data byte, widened to the format's code width (the
// 2.6-bit format's last code gets a zero low bit).
inline uint8_t sb_adpcm_code(SbFormat f, uint8_t byte, uint32_t i) {
    switch (f) {
    case SbFormat::adpcm4: return uint8_t(i == 0 ? byte >> 4 : byte & 0x0F);
    case SbFormat::adpcm26: return uint8_t(i == 0 ? byte >> 5 : i == 1 ? (byte >> 2) & 7 : (byte & 3) << 1);
    case SbFormat::adpcm2: return uint8_t((byte >> (6 - 2 * i)) & 3);
    default: return byte;
    }
}

// Applies one code; answers the new output.
inline uint8_t sb_adpcm_decode(SbFormat f, SbAdpcm* s, uint8_t code) {
    int bits = f == SbFormat::adpcm4 ? 4 : f == SbFormat::adpcm26 ? 3 : 2;
    int top = f == SbFormat::adpcm4 ? 3 : f == SbFormat::adpcm26 ? 4 : 5;
    int raise_at = f == SbFormat::adpcm4 ? 5 : f == SbFormat::adpcm26 ? 3 : 1;
    int m = code & ((1 << (bits - 1)) - 1);
    bool negative = (code >> (bits - 1)) & 1;
    int delta = s->step == 0 ? m : (2 * m + 1) << (s->step - 1);
    int v = s->level + (negative ? -delta : delta);
    s->level = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    if (m >= raise_at && s->step < top) ++s->step;
    else if (m == 0 && s->step > 0) --s->step;
    return s->level;
}
