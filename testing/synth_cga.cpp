// The synthetic game's CGA program file: an MZ image whose data segment
// (paragraph 3308h) holds the start-up's words, names and tables at the CGA
// program's own offsets. The translated program runs from the host's table,
// so the image carries data only.
#include <cstdint>
#include <vector>

#include "game/cga/program.h"
#include "testing/synth_game.h"

namespace {

using Bytes = std::vector<uint8_t>;
using cga_ds = Cga::ds;

constexpr uint32_t CGA_LOAD_SEGMENT = 0x0823;  // where the loader puts the image
constexpr uint32_t CGA_DATA_BYTES = SYNTH_TEXTS_END;  // initialised part of the data segment kept in the file
constexpr uint16_t CGA_STACK_TOP = 0xFFFE;     // SS:SP = DGROUP:FFFE
constexpr uint16_t CGA_DRIVER_NAMES = 0x0190;  // the five names the driver table points at

struct CgaImage {
    Bytes image = Bytes(size_t(Cga::dgroup - CGA_LOAD_SEGMENT) * 16 + CGA_DATA_BYTES, 0);

    static size_t ds_at(uint16_t off) { return size_t(Cga::dgroup - CGA_LOAD_SEGMENT) * 16 + off; }
    void ds_word(uint16_t off, uint16_t v) {
        image[ds_at(off)] = uint8_t(v);
        image[ds_at(off) + 1] = uint8_t(v >> 8);
    }
    void ds_text(uint16_t off, const char* s) {
        for (size_t i = 0;; ++i) {
            image[ds_at(off) + i] = uint8_t(s[i]);
            if (!s[i]) break;
        }
    }

    // The MZ file: a header without relocations, then the image; the rest
    // of the data segment and the stack come from the minimum allocation.
    Bytes file() const {
        Bytes out(32, 0);
        out.insert(out.end(), image.begin(), image.end());
        auto put16 = [&](size_t at, uint32_t v) {
            out[at] = uint8_t(v);
            out[at + 1] = uint8_t(v >> 8);
        };
        const size_t total = out.size();
        out[0] = 'M';
        out[1] = 'Z';
        put16(2, uint32_t(total % 512));
        put16(4, uint32_t((total + 511) / 512));
        put16(8, 2);  // header paragraphs
        put16(0x0A, (0x10000 - CGA_DATA_BYTES) / 16);
        put16(0x0C, 0xFFFF);
        put16(0x0E, Cga::dgroup - CGA_LOAD_SEGMENT);
        put16(0x10, CGA_STACK_TOP);
        put16(0x18, 0x1C);
        return out;
    }
};

}  // namespace

std::vector<uint8_t> synth_cga_program() {
    CgaImage p;
    // The start-up's command words, file names and messages.
    p.ds_text(cga_ds::opt_debug_word, "h");  // first word: the Hercules display
    p.ds_text(cga_ds::opt_no_sound_word, "q");
    p.ds_text(cga_ds::no_sound_driver_name, "spk7");
    p.ds_text(cga_ds::opt_alt_driver_word, "a");
    p.ds_text(cga_ds::alt_driver_name, "las");
    p.ds_text(cga_ds::opt_param_zero_word, "z");
    p.ds_text(cga_ds::disk_set_probe_file, "SET1.DAT");
    p.ds_text(cga_ds::disk_check_file, "DISK.DAT");
    p.ds_text(cga_ds::resource_main_text_style, "FONT1.PAK");
    p.ds_text(cga_ds::resource_digit_text_style, "FONT2.PAK");
    p.ds_text(cga_ds::resource_title_text_style, "FONT3.PAK");
    p.ds_text(cga_ds::resource_fourth, "RES4.PAK");
    p.ds_text(cga_ds::song_buffer_name, "song");
    p.ds_text(cga_ds::memory_message_head, "Need ");
    p.ds_text(cga_ds::memory_message_tail, " more");
    p.ds_text(cga_ds::scene_file_name, "START.SCN");
    p.ds_text(cga_ds::driver_name, "spk7.drv");
    // The five driver names; only their first letters count.
    static const char* const names[5] = {"s", "f", "d", "t", "l"};
    for (int i = 0; i < 5; ++i) {
        const uint16_t at = uint16_t(CGA_DRIVER_NAMES + 2 * i);
        p.ds_text(at, names[i]);
        p.ds_word(uint16_t(cga_ds::driver_table + 2 * i), at);
    }
    // Neither memory gate is open (DS:6810 and DS:680C stay 0), and the
    // critical-error words in the system code segment stay equal (0).
    return p.file();
}
