// Int 10h: the mode set with its BIOS data, video memory clearing, default
// palettes and CGA/Tandy registers per card, and the palette functions.
#include "dos/bios_video.h"

#include <cstdio>
#include <cstring>

#include "dos/links.h"
#include "machine/cpu.h"

// Answers int 10h calls by changing the emulated state directly: the BIOS data area at 400h, the
// DAC table, the CGA and Tandy registers and video memory. bios_video_services picks the function
// from AH in cpu_regs and leaves any result there. A mode set stores bios_current_mode first, then
// bios_set_video_mode fills the BIOS bytes, calls the VGA reset hook and last loads the colours of
// the modes that need them. The colour functions build on that state: byte 66h keeps the CGA
// colour value between calls.
uint8_t bios_current_mode = 3;
DosLinks dos_links;

namespace {

// Values of cpu_video_card. Code below tests for these three, so another value takes the CGA path.
constexpr int CARD_VGA = 0;
constexpr int CARD_EGA = 1;
constexpr int CARD_TANDY = 3;

constexpr uint32_t BIOS_DATA = 0x400;

// Levels are the DAC's 6-bit ones: 2Ah is two thirds of 3Fh and 15h one third. Entry 6 has its
// green halved, which makes brown instead of dark yellow.
constexpr uint8_t COLORS_16[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
};

// Columns that function 0Fh reports for modes 0-13h; 80 above.
constexpr uint8_t QUERY_COLUMNS[0x14] = {40, 40, 80, 80, 40, 40, 80, 80, 20, 40,
                                         80, 0,  0,  40, 80, 80, 80, 80, 80, 40};

struct ModeData {
    uint8_t columns;
    uint16_t page_size;
    uint8_t mode_select;  // BIOS byte 65h
};

ModeData mode_data(uint8_t mode) {
    switch (mode) {
    case 0: case 1: return {40, 0x0800, 0x29};
    case 2: case 3: return {80, 0x1000, 0x29};
    case 4: return {40, 0x4000, 0x2A};
    case 5: return {40, 0x4000, 0x29};
    case 6: return {80, 0x4000, 0x1E};
    case 7: return {80, 0x2000, 0x29};
    case 8: return {20, 0x2000, 0x29};
    case 9: return {40, 0x2000, 0x2B};
    case 0x0D: case 0x13: return {40, 0x2000, 0x29};
    default: return {80, 0x2000, 0x29};
    }
}

void bios_put_word(uint32_t offset, uint16_t value) {
    cpu_memory[BIOS_DATA + offset] = uint8_t(value);
    cpu_memory[BIOS_DATA + offset + 1] = uint8_t(value >> 8);
}

// Stores the levels as given, so callers mask them to 6 bits and keep the entry within 0-255.
void dac_set(int entry, uint8_t red, uint8_t green, uint8_t blue) {
    cpu_dac_palette[entry * 3] = red;
    cpu_dac_palette[entry * 3 + 1] = green;
    cpu_dac_palette[entry * 3 + 2] = blue;
}

uint8_t bit(int value, int n) { return uint8_t((value >> n) & 1); }

// Bits 0-2 add two thirds of blue, green and red, bits 3-5 one third. Entry 14h (bits 2 and 4)
// gives red 2Ah, green 15h, blue 0: brown.
void load_ega_64_palette() {
    for (int i = 0; i < 64; ++i)
        dac_set(i, uint8_t(0x2A * bit(i, 2) + 0x15 * bit(i, 5)),
                uint8_t(0x2A * bit(i, 1) + 0x15 * bit(i, 4)),
                uint8_t(0x2A * bit(i, 0) + 0x15 * bit(i, 3)));
}

// Sixteen colours chosen by bits 0-2 and the intensity bit 4, with brown.
void load_intensity_palette() {
    for (int i = 0; i < 64; ++i) {
        uint8_t bright = uint8_t(0x15 * bit(i, 4));
        uint8_t green = uint8_t(0x2A * bit(i, 1) + bright);
        if ((i & 7) == 6 && !bit(i, 4)) green = 0x15;
        dac_set(i, uint8_t(0x2A * bit(i, 2) + bright), green, uint8_t(0x2A * bit(i, 0) + bright));
    }
}

void attribute_write(uint8_t index, uint8_t value) {
    if (dos_links.vga_attribute_palette_write) dos_links.vga_attribute_palette_write(index, value);
}

// The Tandy keeps its video memory in the top of main memory; a mode set
// picks the CRT and CPU pages from the memory size and clears the CPU's.
void tandy_set_pages(bool graphics_16) {
    uint16_t kb = uint16_t(cpu_memory[BIOS_DATA + 0x15] | cpu_memory[BIOS_DATA + 0x16] << 8);
    uint32_t banks = kb / 16u;
    // The factor 9 puts one page number in both bits 0-2 (CRT) and 3-5 (CPU); subtracting 64 sets
    // bits 6-7 in the byte. With 640 KB, banks is 40: text gets page 7 and 3Fh, 16-colour graphics
    // page 6 and F6h.
    uint8_t page = graphics_16 ? uint8_t(((banks - 2) & 7) * 9 - 64) : uint8_t(((banks - 1) & 7) * 9);
    cpu_tandy_page_reg = page;
    cpu_memory[BIOS_DATA + 0x8A] = page;
    cpu_tandy_crt_page = uint8_t(page & (graphics_16 ? 6 : 7));
    cpu_tandy_cpu_page = uint8_t((page >> 3) & 7);
    cpu_set_tandy_page_base(uint32_t(cpu_tandy_cpu_page | 0x20) * 0x4000);
    // An odd CPU page leaves a 16 KB window, an even one 32 KB. At 640 KB, text clears 16 KB from
    // 9C000h and 16-colour graphics 32 KB from 98000h.
    cpu_tandy_page_mask = (page & 0x08) ? 0x3FFF : 0x7FFF;
    std::memset(&cpu_memory[0x80000 + cpu_tandy_cpu_page * 0x4000u], 0, cpu_tandy_page_mask + 1u);
}

uint8_t query_columns(uint8_t mode) { return mode < sizeof QUERY_COLUMNS ? QUERY_COLUMNS[mode] : 80; }

void set_background(uint8_t color) {
    uint8_t old = cpu_memory[BIOS_DATA + 0x66];
    // Bits 5-7 stay, so the palette chosen by select_palette survives a new background: 30h with
    // colour 1 becomes 21h.
    uint8_t value = uint8_t((old & 0xE0) | (color & 0x1F));
    cpu_memory[BIOS_DATA + 0x66] = value;
    if (cpu_video_card != CARD_VGA && cpu_video_card != CARD_EGA) {
        cpu_cga_color_reg = value;
        return;
    }
    // Intensity moves from bit 3 to bit 4, where the attribute value carries it: colour 9 becomes
    // 11h.
    uint8_t border = uint8_t(((color * 2) & 0x10) | (color & 7));
    attribute_write(0x11, border);
    if (bios_current_mode < 4) return;
    // CGA graphics on EGA/VGA: colour 0 is the background, 1-3 the palette's.
    attribute_write(0, border);
    // Palette bit 5 picks the set: clear gives 2, 4, 6 (green, red, brown), set gives 3, 5, 7
    // (cyan, magenta, white). Bit 4 of the colour makes all three bright.
    uint8_t first = uint8_t((color & 0x10) | ((old >> 5) & 1) | 2);
    attribute_write(1, first);
    attribute_write(2, uint8_t(first + 2));
    attribute_write(3, uint8_t(first | 4));
}

void select_palette(uint8_t palette) {
    // Only bit 0 of the palette number counts and lands in bit 5: 30h with palette 0 becomes 10h.
    uint8_t value = uint8_t((cpu_memory[BIOS_DATA + 0x66] & ~0x20) | ((palette << 5) & 0x20));
    cpu_memory[BIOS_DATA + 0x66] = value;
    if (cpu_video_card != CARD_VGA && cpu_video_card != CARD_EGA) cpu_cga_color_reg = value;
}

void palette_functions() {
    RegisterBlock& r = cpu_regs;
    uint8_t al = uint8_t(r.AX);
    uint8_t bl = uint8_t(r.BX), bh = uint8_t(r.BX >> 8);
    if (al == 0x00) {
        // The attribute palette alone: the Tandy's picture takes its colours
        // from the palette registers the game writes through ports 3DAh/3DEh.
        attribute_write(bl, bh);
    } else if (al == 0x10) {
        dac_set(bl, uint8_t(r.DX >> 8) & 0x3F, uint8_t(r.CX >> 8) & 0x3F, uint8_t(r.CX) & 0x3F);
    } else if (al == 0x12) {
        uint16_t offset = r.DX;
        uint8_t entry = bl;
        // The 8-bit entry wraps from 255 to 0 and the 16-bit offset wraps within ES. A count of 0
        // loads nothing.
        for (uint32_t n = 0; n < r.CX; ++n, ++entry) {
            uint8_t rgb[3];
            for (uint8_t& c : rgb) c = cpu_memory[cpu_linear(r.ES, offset++)] & 0x3F;
            dac_set(entry, rgb[0], rgb[1], rgb[2]);
        }
    }
}

}  // namespace

void bios_set_video_mode(uint8_t mode) {
    int card = cpu_video_card;
    bool planar_card = card == CARD_VGA || card == CARD_EGA;
    ModeData data = mode_data(mode);
    cpu_memory[BIOS_DATA + 0x49] = mode;
    cpu_memory[BIOS_DATA + 0x4A] = data.columns;
    cpu_memory[BIOS_DATA + 0x4B] = 0;
    bios_put_word(0x4C, data.page_size);
    bios_put_word(0x4E, 0);
    std::memset(&cpu_memory[BIOS_DATA + 0x50], 0, 16);
    cpu_memory[BIOS_DATA + 0x62] = 0;
    // The CRT controller's port: 3B4h for the monochrome modes, 3D4h for colour.
    bios_put_word(0x63, mode == 7 || mode == 0x0F ? 0x03B4 : 0x03D4);
    cpu_memory[BIOS_DATA + 0x65] = data.mode_select;
    if (mode <= 7 || !planar_card) {
        bool white = mode == 6 || (mode == 0x0A && card == CARD_TANDY);
        cpu_memory[BIOS_DATA + 0x66] = white ? 0x3F : 0x30;
    }
    if (planar_card) {
        cpu_memory[BIOS_DATA + 0x84] = 0x18;
        cpu_memory[BIOS_DATA + 0x87] = 0x60;
        uint16_t height = mode == 3 ? (card == CARD_VGA ? 16 : 14) : 8;
        bios_put_word(0x85, height);
        if (card == CARD_VGA) cpu_memory[BIOS_DATA + 0x8A] = 0x0B;
    }

    // Runs before the palette loads below, so their DAC entries are the ones that remain.
    if (dos_links.vga_mode_reset) dos_links.vga_mode_reset(mode);

    if (mode == 0x0D || mode == 0x0E) {
        load_intensity_palette();
        return;
    }
    if (mode == 0x10 || mode == 0x12) {
        load_ega_64_palette();
        return;
    }
    bool text_or_cga = mode <= 6 || mode == 8;
    // Modes such as 7 and 13h stop here: their memory and colours are left to the reset hook.
    if (!text_or_cga && mode != 9 && mode != 0x0A) return;

    if (card == CARD_TANDY)
        tandy_set_pages(!text_or_cga);
    else
        std::memset(&cpu_memory[0xB8000], 0, 0x8000);
    cpu_cga_mode_reg = mode == 4 || mode == 5 ? 0x0A : mode == 6 ? 0x1E : 0x29;
    cpu_cga_color_reg = mode == 6 || (mode == 0x0A && card == CARD_TANDY) ? 0x3F : 0x30;
    for (int i = 0; i < 16; ++i) {
        // An identity mapping, so a mode set undoes any remapping of the 16 colours.
        cpu_tandy_palette[i] = uint8_t(i);
        dac_set(i, COLORS_16[i][0], COLORS_16[i][1], COLORS_16[i][2]);
    }
}

void bios_video_services() {
    RegisterBlock& r = cpu_regs;
    uint8_t ah = uint8_t(r.AX >> 8), al = uint8_t(r.AX);
    switch (ah) {
    case 0x00:
        // Bit 7 is dropped, so 83h and 03h set the same mode. Functions 0Bh and 0Fh read the
        // stored number later.
        bios_current_mode = al & 0x7F;
        bios_set_video_mode(bios_current_mode);
        return;
    case 0x0F:
        // AH takes the columns and AL the mode, 5003h for mode 3; clearing BH reports page 0.
        r.AX = uint16_t(query_columns(bios_current_mode) << 8 | bios_current_mode);
        r.BX &= 0x00FF;
        return;
    case 0x0B:
        if ((r.BX >> 8) == 0)
            set_background(uint8_t(r.BX));
        else
            select_palette(uint8_t(r.BX));
        return;
    case 0x10:
        palette_functions();
        return;
    case 0x1A:
        if (al == 0x00) {
            // AL = 1Ah tells the caller the function exists; BL = 08h means a VGA with a colour
            // display.
            r.AX = 0x1A1A;
            r.BX = 0x0008;
            return;
        }
        break;
    case 0x12:
        if (uint8_t(r.BX) == 0x10) {
            r.BX = 0x0003;
            r.CX = 0x0000;
        }
        return;
    // Accepted without effect: registers stay unchanged and no developer line is printed.
    case 0x01: case 0x02: case 0x06: case 0x0E: case 0x09:
        return;
    default:
        break;
    }
    if (cpu_developer_lines()) std::fprintf(stderr, "rekode: int 10h AX=%04X\n", r.AX);
}
