// EXEPACK decoder. The packed data is the image before the entry code
// segment; its commands are read backwards from its end and fill the output
// backwards from its end, until the last command meets the unpacked prefix.
#include <cstdlib>
#include <cstring>

#include "dos/exe_unpack.h"

static const char EXEPACK_STUB_TEXT[] = "Packed file is corrupt";
constexpr uint64_t EXEPACK_STUB_TEXT_LEN = 22;

// Runs the commands into `out` (out_len bytes, zero-filled); false on any
// breach of the format.
static bool exepack_decode(const uint8_t* packed, uint64_t packed_len, uint8_t* out, uint64_t out_len) {
    uint64_t p = packed_len;
    while (p > 0 && packed[p - 1] == 0xFF) --p;  // padding after the last command
    uint64_t w = out_len;
    while (p > 2) {
        const uint8_t command = packed[p - 1];
        const uint64_t count = exe_word(packed, p - 3);
        if (command == 0xB0 || command == 0xB1) {
            if (p == 3 || w < count) return false;
            std::memset(out + w - count, packed[p - 4], count);
            p -= 4;
        } else if (command == 0xB2 || command == 0xB3) {
            const uint64_t room = w < p - 3 ? w : p - 3;
            if (count > room) return false;
            p -= count + 3;
            std::memmove(out + w - count, packed + p, count);
        } else {
            return false;
        }
        w -= count;
        if (command & 1) {
            if (p != w) return false;
            std::memcpy(out, packed, p);
            return true;
        }
    }
    return false;  // ran out before the last command
}

bool exe_unpack_exepack(const uint8_t* image, uint64_t image_len, uint64_t entry,
                        uint16_t segment, ExeLoadResult* result) {
    const uint16_t real_ip = exe_word(image, entry + 0x00);
    const uint16_t real_cs = exe_word(image, entry + 0x02);
    const uint16_t real_sp = exe_word(image, entry + 0x08);
    const uint16_t real_ss = exe_word(image, entry + 0x0A);
    const uint16_t paragraphs = exe_word(image, entry + 0x0C);
    const uint64_t out_len = uint64_t(paragraphs) * 16;
    if (!exe_fits_memory(segment, out_len)) return false;

    // The stub's message marks where the relocation table begins.
    uint64_t table = 0;
    bool found = false;
    for (uint64_t at = entry; at + EXEPACK_STUB_TEXT_LEN <= image_len; ++at) {
        if (std::memcmp(image + at, EXEPACK_STUB_TEXT, EXEPACK_STUB_TEXT_LEN) == 0) {
            table = at + EXEPACK_STUB_TEXT_LEN;
            found = true;
            break;
        }
    }
    if (!found) return false;

    uint8_t* out = static_cast<uint8_t*>(std::calloc(out_len ? out_len : 1, 1));
    if (!out) return false;
    const bool decoded = exepack_decode(image, entry, out, out_len);
    if (decoded) exe_place_bytes(segment, out, out_len);
    std::free(out);
    if (!decoded) return false;

    // Sixteen groups, one per 64 KB frame of the image: a count, then offsets.
    uint64_t at = table;
    for (uint32_t group = 0; group < 16; ++group) {
        if (at + 2 > image_len) return false;
        const uint64_t count = exe_word(image, at);
        at += 2;
        if (at + count * 2 > image_len) return false;
        const uint16_t frame = uint16_t(segment + group * 0x1000);
        for (uint64_t i = 0; i < count; ++i, at += 2) exe_relocate(frame, exe_word(image, at), segment);
    }
    result->cs = uint16_t(segment + real_cs);
    result->ip = real_ip;
    result->ss = uint16_t(segment + real_ss);
    result->sp = real_sp;
    result->image_paragraphs = paragraphs;
    return true;
}
