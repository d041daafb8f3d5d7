#include "testing/synth_ega.h"

#include <cstddef>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t LOAD_SEGMENT = 0x0823;  // where the loader puts the image
constexpr uint32_t DGROUP = 0x369E;        // the EGA program's data segment (runtime)
constexpr uint32_t DS_IMAGE_SIZE = 0x0400; // the start-up's data lies below it
constexpr uint16_t STACK_TOP = 0xFFFE;     // SS:SP = DGROUP:FFFE

struct Image {
    Bytes bytes = Bytes(size_t(DGROUP - LOAD_SEGMENT) * 16 + DS_IMAGE_SIZE, 0);

    static size_t ds_at(uint16_t off) { return size_t(DGROUP - LOAD_SEGMENT) * 16 + off; }
    void ds_word(uint16_t off, uint16_t v) {
        bytes[ds_at(off)] = uint8_t(v);
        bytes[ds_at(off) + 1] = uint8_t(v >> 8);
    }
    void ds_text(uint16_t off, const char* s) {
        for (size_t i = 0;; ++i) {
            bytes[ds_at(off) + i] = uint8_t(s[i]);
            if (!s[i]) break;
        }
    }
};

// The start-up's command words, driver names, file names and tables.
void start_up_data(Image& p) {
    p.ds_text(0x00D3, "h");  // first word: the debug console
    p.ds_text(0x00D5, "q");  // third word: no sound
    p.ds_text(0x00D7, "spk7");
    p.ds_text(0x00DC, "a");  // third word: the other driver
    p.ds_text(0x00DE, "las");
    p.ds_text(0x00E3, "z");  // third word: driver parameter 0
    p.ds_text(0x00E5, "SET1.DAT");
    p.ds_text(0x00F1, "DISK.DAT");
    p.ds_text(0x00FA, "FONT1.PAK");
    p.ds_text(0x0104, "FONT2.PAK");
    p.ds_text(0x0110, "FONT3.PAK");
    p.ds_text(0x011C, "RES4.PAK");
    p.ds_text(0x0125, "song");
    p.ds_text(0x012B, "Need ");
    p.ds_text(0x014C, " more");
    p.ds_text(0x0154, "START.SCN");
    p.ds_text(0x0164, "spk7.drv");
    // The five driver names; only their first letters count.
    static const char* const names[5] = {"s", "f", "d", "t", "l"};
    for (int i = 0; i < 5; ++i) {
        const uint16_t at = uint16_t(0x0190 + 2 * i);
        p.ds_text(at, names[i]);
        p.ds_word(uint16_t(0x01AA + 2 * i), at);
    }
    // Paragraphs each sound device needs: little enough for any machine.
    for (int i = 0; i < 6; ++i) p.ds_word(uint16_t(0x01B6 + 2 * i), 0x0100);
}

Bytes file(const Image& p) {
    constexpr size_t header = 0x20;  // no relocations
    Bytes out(header, 0);
    out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    auto put16 = [&](size_t at, uint32_t v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    const size_t total = out.size();
    out[0] = 'M';
    out[1] = 'Z';
    put16(2, uint32_t(total % 512));
    put16(4, uint32_t((total + 511) / 512));
    put16(6, 0);
    put16(8, uint32_t(header / 16));
    put16(0x0A, (0x10000 - DS_IMAGE_SIZE) / 16);  // the rest of the data segment and the stack
    put16(0x0C, 0xFFFF);
    put16(0x0E, DGROUP - LOAD_SEGMENT);
    put16(0x10, STACK_TOP);
    put16(0x14, 0);  // the entry: the start routine is the host's own
    put16(0x16, 0);
    put16(0x18, 0x1C);
    return out;
}

}  // namespace

std::vector<uint8_t> synth_ega_program() {
    Image p;
    start_up_data(p);
    return file(p);
}
