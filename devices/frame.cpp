// Frame builders for the CGA and Tandy cards; the planar builder lives with
// the planar model in vga_planar.cpp.
#include "devices/frame.h"

#include <cstring>

#include "machine/cpu.h"

void cga_frame(uint8_t* frame) {
    constexpr uint32_t CGA_BASE = 0xB8000;
    uint8_t mode = cpu_cga_mode_reg;
    uint8_t color = cpu_cga_color_reg;
    uint8_t foreground = color & 0x0F;

    // Colours for pixel values 0-3 of the 4-colour mode.
    uint8_t colors[4];
    colors[0] = foreground;
    static const uint8_t TABLES[3][3] = {{3, 4, 7}, {3, 5, 7}, {2, 4, 6}};
    const uint8_t* table = (mode & 0x04) ? TABLES[0] : (color & 0x20) ? TABLES[1] : TABLES[2];
    uint8_t intensity = (color & 0x10) ? 8 : 0;
    for (int v = 1; v < 4; v++) colors[v] = uint8_t(table[v - 1] + intensity);

    // Every byte value's 4 dots, worked out once a frame.
    bool hires = (mode & 0x10) != 0;
    uint8_t dots[256][4];
    for (int v = 0; v < 256; v++)
        for (int d = 0; d < 4; d++) {
            if (hires)  // every second dot of the 640-dot row
                dots[v][d] = (v >> (7 - 2 * d)) & 1 ? foreground : 0;
            else
                dots[v][d] = colors[(v >> (2 * (3 - d))) & 3];
        }
    for (int y = 0; y < FRAME_HEIGHT; y++) {
        const uint8_t* row = cpu_memory + CGA_BASE + (y & 1) * 0x2000 + (y / 2) * 80;
        uint8_t* out = frame + y * FRAME_WIDTH;
        for (int b = 0; b < FRAME_WIDTH / 4; b++) std::memcpy(out + 4 * b, dots[row[b]], 4);
    }
}

void tandy_frame(uint8_t* frame) {
    // The core keeps the CRT page at 0-7; the mask keeps any other value from
    // reaching past emulated memory.
    uint32_t base = 0x80000 + uint32_t(cpu_tandy_crt_page & 7) * 0x4000;
    // Every byte value's 2 dots, worked out once a frame.
    uint8_t dots[256][2];
    for (int v = 0; v < 256; v++) {
        dots[v][0] = cpu_tandy_palette[v >> 4] & 0x0F;
        dots[v][1] = cpu_tandy_palette[v & 0x0F] & 0x0F;
    }
    for (int y = 0; y < FRAME_HEIGHT; y++) {
        const uint8_t* row = cpu_memory + base + (y & 3) * 0x2000 + (y / 4) * 160;
        uint8_t* out = frame + y * FRAME_WIDTH;
        for (int b = 0; b < FRAME_WIDTH / 2; b++) std::memcpy(out + 2 * b, dots[row[b]], 2);
    }
}
