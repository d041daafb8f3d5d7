/*
 * Checks the picture each frame builder makes from emulated video memory and registers, one DAC
 * index a pixel. A test sets its registers, puts a few bytes into the planes or cpu_memory, lets
 * build() run the builder and compares single pixels, often with a count that shows nothing else
 * was lit. The video state is global and outlives a test, so whatever a test relies on has to be
 * set by its fixture or its own lines. The picture tests at the end draw whole screens, check a
 * few pixels and write PNG files through a 6-bit palette.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "devices/frame.h"
#include "devices/tests/video_fixture.h"
#include "testing/png.h"

namespace JABWELL_TEST_ID {

// The buffer starts as EEh, not 0, so a pixel the builder skips cannot pass for background in the
// comparisons and counts.
std::vector<uint8_t> build(void (*builder)(uint8_t*)) {
    std::vector<uint8_t> frame(FRAME_SIZE, 0xEE);
    builder(frame.data());
    return frame;
}

uint8_t at(const std::vector<uint8_t>& frame, int x, int y) { return frame[y * FRAME_WIDTH + x]; }

// A frame of DAC indexes to RGB through a 6-bit palette, widened the way the
// present does it.
void png_frame_to_rgb(const uint8_t* frame, const uint8_t* palette, int pixels, uint8_t* rgb) {
    for (int i = 0; i < pixels; i++)
        for (int k = 0; k < 3; k++) {
            uint8_t c = palette[frame[i] * 3 + k] & 0x3F;
            // The top two of the six bits fill the freed low ones, so 3Fh becomes FFh and 2Ah
            // becomes AAh, where a plain shift would stop at FCh and A8h.
            rgb[i * 3 + k] = uint8_t((c << 2) | (c >> 4));
        }
}

// --------------------------------------------------------------- planar

class PlanarFrameTest : public ::testing::Test {
protected:
    // Mode 0Dh clears the planes and sets a pitch of 40 bytes and the default palette, so a dot
    // the test does not put shows entry 0, which is 0.
    void SetUp() override { vga_mode_reset(0x0D); }
};

TEST_F(PlanarFrameTest, PlaneBitsThroughAttributePaletteAndColourSelect) {
    // Dot 0 has colour 0Fh, dot 1 colour 9 (planes 0 and 3), the rest 0.
    vga_test_put(0x0000, 0xC0, 0x80, 0x80, 0xC0);
    struct Case { uint8_t mode_control, color_select, entry15; uint8_t dot0, dot1, dot2; };
    // Dot 0 goes through entry 15, dot 1 through entry 9 (11h) and dot 2 through entry 0. In the
    // second row 17h keeps only its 7 and colour select 0Bh supplies the upper nibble, giving B7h;
    // in the third, 0Ch adds C0h to 17h, giving D7h.
    const Case cases[] = {
        {0x01, 0x00, 0x17, 0x17, 0x11, 0x00},  // mode 0Dh's palette as it stands
        {0x81, 0x0B, 0x17, 0xB7, 0xB1, 0xB0},  // bit 7: colour select bits 0-3 over bits 4-7
        {0x01, 0x0C, 0x17, 0xD7, 0xD1, 0xC0},  // else colour select bits 2-3 over bits 6-7
        {0x01, 0x00, 0xFF, 0x3F, 0x11, 0x00},  // entries keep 6 bits
        {0x81, 0x00, 0xFF, 0x0F, 0x01, 0x00},  // or 4 with bit 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.mode_control) << " " << int(c.color_select));
        vga_test_attr(0x10, c.mode_control);
        vga_test_attr(0x14, c.color_select);
        vga_test_attr(0x0F, c.entry15);
        auto frame = build(vga_planar_frame);
        EXPECT_EQ(at(frame, 0, 0), c.dot0);
        EXPECT_EQ(at(frame, 1, 0), c.dot1);
        EXPECT_EQ(at(frame, 2, 0), c.dot2);
        EXPECT_EQ(at(frame, 319, 199), c.dot2);
    }
}

TEST_F(PlanarFrameTest, ColourPlaneEnableMasksTheColour) {
    vga_test_put(0x0000, 0xC0, 0x80, 0x80, 0xC0);
    vga_test_attr(0x00, 0x2A);
    // With no plane enabled every dot has colour 0, the lit ones too. Entry 0 was set to 2Ah so
    // that this differs from a frame of zeros.
    vga_test_attr(0x12, 0x00);
    auto frame = build(vga_planar_frame);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint8_t p) { return p == 0x2A; }));

    vga_test_attr(0x12, 0x06);  // colour 0Fh shows as 6, colour 9 as 0
    frame = build(vga_planar_frame);
    EXPECT_EQ(at(frame, 0, 0), 0x06);
    EXPECT_EQ(at(frame, 1, 0), 0x2A);
}

TEST_F(PlanarFrameTest, RowPitchFromTheOffsetRegister) {
    struct Case { uint8_t offset; uint16_t address; int row; };
    // The pitch is twice the offset register: 28h gives 80 bytes, so address 160 opens row 2, and
    // 30h gives 96. Offset 0 counts as 40 bytes, which addresses 40 and 400 show.
    const Case cases[] = {
        {0x28, 80, 1}, {0x28, 160, 2}, {0x14, 40, 1}, {0x00, 40, 1}, {0x00, 400, 10}, {0x30, 96, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << int(c.offset));
        // The reset removes the dot of the round before, without which the count of one would
        // fail. It also reloads the offset register, so it has to come before the write to 13h.
        vga_mode_reset(0x0D);
        vga_test_crtc(0x13, c.offset);
        vga_test_put(c.address, 0x80, 0, 0, 0);
        auto frame = build(vga_planar_frame);
        EXPECT_EQ(at(frame, 0, c.row), 0x01);
        EXPECT_EQ(at(frame, 0, c.row - 1), 0x00);
        EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x01), 1);
    }
}

TEST_F(PlanarFrameTest, StartAddressAndWrapAtSixtyFourKilobytes) {
    vga_test_put(0x0000, 0x80, 0, 0, 0);  // colour 1
    vga_test_put(0x0101, 0, 0x40, 0, 0);  // colour 2 at dot 1 of byte 0101h
    // Registers 0Ch and 0Dh are the high and low byte of the start address, here FFF0h. The last
    // 16 bytes of the planes fill dots 0 to 127 of row 0.
    vga_test_crtc(0x0C, 0xFF);
    vga_test_crtc(0x0D, 0xF0);
    auto frame = build(vga_planar_frame);
    EXPECT_EQ(at(frame, 128, 0), 0x01);  // byte FFF0h + 16 wraps to 0
    // Only colour 1 is counted, because the colour 2 dot is on screen as well, 273 bytes past the
    // start in row 6.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x01), 1);

    vga_test_crtc(0x0C, 0x00);
    vga_test_crtc(0x0D, 0xD9);  // 0101h = D9h + 40
    frame = build(vga_planar_frame);
    EXPECT_EQ(at(frame, 1, 1), 0x02);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x02), 1);
}

// ------------------------------------------------------------------ CGA

constexpr uint32_t CGA = 0xB8000;

class CgaFrameTest : public ::testing::Test {
protected:
    // Only the 16 KB of screen memory are cleared. The mode and colour registers keep what the
    // last test left, so each test sets both.
    void SetUp() override { std::fill(cpu_memory + CGA, cpu_memory + CGA + 0x4000, 0); }
};

TEST_F(CgaFrameTest, FourColourPalettes) {
    cpu_memory[CGA] = 0x1B;  // values 0, 1, 2, 3
    struct Case { uint8_t mode, color; uint8_t colors[4]; };
    // Value 0 takes the low nibble of the colour register. Bit 5 picks 3, 5, 7 over 2, 4, 6, bit 4
    // adds 8, and mode bit 2 gives 3, 4, 7 whatever bit 5 says. So 16h with mode 0Eh shows 6, then
    // 11, 12, 15.
    const Case cases[] = {
        {0x0A, 0x30, {0, 11, 13, 15}}, {0x0A, 0x00, {0, 2, 4, 6}},   {0x0A, 0x10, {0, 10, 12, 14}},
        {0x0A, 0x21, {1, 3, 5, 7}},    {0x0E, 0x00, {0, 3, 4, 7}},   {0x0E, 0x24, {4, 3, 4, 7}},
        {0x0E, 0x16, {6, 11, 12, 15}}, {0x0A, 0x3F, {15, 11, 13, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.mode) << " " << int(c.color));
        cpu_cga_mode_reg = c.mode;
        cpu_cga_color_reg = c.color;
        auto frame = build(cga_frame);
        for (int x = 0; x < 4; x++) EXPECT_EQ(at(frame, x, 0), c.colors[x]) << "value " << x;
        EXPECT_EQ(at(frame, 4, 0), c.colors[0]);
    }
}

TEST_F(CgaFrameTest, RowsInterleaveTwoBanks) {
    cpu_cga_mode_reg = 0x0A;
    cpu_cga_color_reg = 0x30;
    cpu_memory[CGA + 0x2000] = 0x40;                  // row 1, dot 0: value 1
    cpu_memory[CGA + 80] = 0x20;                      // row 2, dot 1: value 2
    cpu_memory[CGA + 0x2000 + 99 * 80 + 79] = 0x03;  // row 199, dot 319: value 3
    auto frame = build(cga_frame);
    EXPECT_EQ(at(frame, 0, 1), 11);
    EXPECT_EQ(at(frame, 1, 2), 13);
    EXPECT_EQ(at(frame, 319, 199), 15);
    EXPECT_EQ(FRAME_SIZE - std::count(frame.begin(), frame.end(), 0), 3);
}

TEST_F(CgaFrameTest, HighResolutionModeShowsEverySecondDot) {
    cpu_cga_mode_reg = 0x1E;
    // Each byte holds eight dots, and dots 0, 2, 4 and 6 become its four pixels. AAh has just
    // those set and 55h just the others; 02h lights its last pixel through bit 1, and 01h lights
    // none.
    const uint8_t bytes[] = {0xAA, 0x55, 0xC0, 0x02, 0x01};
    std::copy(std::begin(bytes), std::end(bytes), cpu_memory + CGA);
    struct Case { uint8_t color; uint8_t on; };
    for (Case c : {Case{0x0F, 15}, Case{0x3C, 12}}) {
        cpu_cga_color_reg = c.color;
        auto frame = build(cga_frame);
        const uint8_t o = c.on;
        const uint8_t expected[20] = {o, o, o, o, 0, 0, 0, 0, o, 0, 0, 0, 0, 0, 0, o, 0, 0, 0, 0};
        for (int x = 0; x < 20; x++) EXPECT_EQ(at(frame, x, 0), expected[x]) << "x " << x;
    }
}

// ---------------------------------------------------------------- Tandy

class TandyFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 16; i++) cpu_tandy_palette[i] = uint8_t(15 - i);
        cpu_tandy_palette[3] = 0xF3;  // only the low nibble counts
    }
};

TEST_F(TandyFrameTest, CrtPageRowsAndNibbles) {
    // Pages start every 16 KB from 80000h, so page 6 is at 80000h + 6 * 4000h. The four row banks
    // of 2000h span two pages, which takes page 7 up to A4000h, where the fill below ends.
    struct Case { uint8_t page; uint32_t base; };
    for (Case c : {Case{6, 0x98000}, Case{0, 0x80000}, Case{7, 0x9C000}}) {
        SCOPED_TRACE(int(c.page));
        // The pages around the shown one hold nibble 7, the shown one 0.
        std::fill(cpu_memory + 0x80000, cpu_memory + 0xA4000, 0x77);
        std::fill(cpu_memory + c.base, cpu_memory + c.base + 0x8000, 0x00);
        cpu_tandy_crt_page = c.page;
        cpu_memory[c.base] = 0x12;                             // row 0
        cpu_memory[c.base + 0x2000] = 0x3F;                    // row 1
        cpu_memory[c.base + 160] = 0x50;                       // row 4
        cpu_memory[c.base + 0x6000 + 49 * 160 + 159] = 0xE0;  // row 199, last byte
        auto frame = build(tandy_frame);
        EXPECT_EQ(at(frame, 0, 0), 14);
        EXPECT_EQ(at(frame, 1, 0), 13);
        EXPECT_EQ(at(frame, 0, 1), 3);
        EXPECT_EQ(at(frame, 1, 1), 0);
        EXPECT_EQ(at(frame, 0, 4), 10);
        EXPECT_EQ(at(frame, 1, 4), 15);
        EXPECT_EQ(at(frame, 318, 199), 1);
        EXPECT_EQ(at(frame, 319, 199), 15);
        // Nibble 0 shows as 15 and the surrounding 7 as 8, so the six pixels set above are the
        // only ones that may differ from 15.
        EXPECT_EQ(FRAME_SIZE - std::count(frame.begin(), frame.end(), 15), 6)
            << "a pixel came from outside the page";
    }
}

// --------------------------------------------------------- test pictures

// The 16 colours of the CGA and Tandy screens, 6 bits a component.
void load_sixteen_colours(uint8_t* dac) {
    for (int i = 0; i < 16; i++) {
        // Bit 3 adds 15h to all three components, so colour 9 comes out as 15h, 15h, 3Fh.
        uint8_t hi = (i & 8) ? 0x15 : 0;
        dac[i * 3 + 0] = uint8_t(((i & 4) ? 0x2A : 0) + hi);
        dac[i * 3 + 1] = uint8_t(((i & 2) ? 0x2A : 0) + hi);
        dac[i * 3 + 2] = uint8_t(((i & 1) ? 0x2A : 0) + hi);
    }
    dac[6 * 3 + 1] = 0x15;  // brown
}

void write_picture(const char* name, const std::vector<uint8_t>& frame, const uint8_t* dac) {
    std::vector<uint8_t> rgb(FRAME_SIZE * 3);
    png_frame_to_rgb(frame.data(), dac, FRAME_SIZE, rgb.data());
    EXPECT_TRUE(png_write_rgb(png_output_path(name), FRAME_WIDTH, FRAME_HEIGHT, rgb.data()));
}

// Mode 10h: 16 colour bars drawn dot by dot through write mode 2, a white
// border and a diagonal, shown through the EGA's 64-colour palette.
TEST(VideoPicture, PlanarTestPattern) {
    vga_mode_reset(0x10);
    auto dot = [](int x, int y, uint8_t colour) {
        uint16_t a = uint16_t(y * 80 + x / 8);
        vga_test_gfx(8, uint8_t(0x80 >> (x & 7)));
        // The read loads the latches with this byte's eight dots, and the write puts back the
        // seven that the bit mask shuts out. Without it they would be overwritten from the byte
        // read last.
        vga_planar_read(0xA000, a);
        vga_planar_write(0xA000, a, colour);
    };
    vga_test_gfx(5, 2);
    for (int y = 0; y < FRAME_HEIGHT; y++)
        for (int x = 0; x < FRAME_WIDTH; x++) {
            bool edge = x == 0 || y == 0 || x == FRAME_WIDTH - 1 || y == FRAME_HEIGHT - 1 || x == y + 60;
            dot(x, y, edge ? 15 : uint8_t(x / 20));
        }
    uint8_t dac[768] = {};
    // Bits 0 to 2 add 2Ah to blue, green and red, bits 3 to 5 add 15h to the same three, so 14h is
    // red 2Ah with green 15h. The frame stays below 64 because the reset leaves colour select at
    // 0.
    for (int i = 0; i < 64; i++) {
        dac[i * 3 + 0] = uint8_t(((i >> 2) & 1) * 0x2A + ((i >> 5) & 1) * 0x15);
        dac[i * 3 + 1] = uint8_t(((i >> 1) & 1) * 0x2A + ((i >> 4) & 1) * 0x15);
        dac[i * 3 + 2] = uint8_t(((i >> 0) & 1) * 0x2A + ((i >> 3) & 1) * 0x15);
    }
    auto frame = build(vga_planar_frame);
    EXPECT_EQ(at(frame, 10, 100), 0x00);
    EXPECT_EQ(at(frame, 130, 100), 0x14);  // colour 6 is brown
    EXPECT_EQ(at(frame, 310, 100), 0x3F);
    write_picture("video_planar.png", frame, dac);
}

// Mode 4 with the bright cyan/magenta/white palette on blue: four bars, and
// a diagonal in the lower half that tests the bank interleave.
TEST(VideoPicture, CgaTestPattern) {
    cpu_cga_mode_reg = 0x0A;
    cpu_cga_color_reg = 0x31;
    for (int y = 0; y < FRAME_HEIGHT; y++)
        for (int x = 0; x < FRAME_WIDTH; x++) {
            uint8_t v = y < 100 ? uint8_t(x / 80) : (x / 2 == y - 100 || x / 2 == 199 - y) ? 3 : 0;
            uint8_t& byte = cpu_memory[CGA + (y & 1) * 0x2000 + (y / 2) * 80 + x / 4];
            int shift = 2 * (3 - (x & 3));
            // Dot 0 of a byte sits in bits 6-7 and dot 3 in bits 0-1. Clearing the field first
            // matters because no fixture has emptied the memory here.
            byte = uint8_t((byte & ~(3 << shift)) | (v << shift));
        }
    uint8_t dac[768] = {};
    load_sixteen_colours(dac);
    auto frame = build(cga_frame);
    EXPECT_EQ(at(frame, 10, 10), 1);
    EXPECT_EQ(at(frame, 250, 10), 15);
    write_picture("video_cga.png", frame, dac);
}

// Tandy page 6: 16 vertical bars with a band of the reversed order across the
// middle rows, which tests the four-bank row layout.
TEST(VideoPicture, TandyTestPattern) {
    for (int i = 0; i < 16; i++) cpu_tandy_palette[i] = uint8_t(i);
    cpu_tandy_crt_page = 6;
    for (int y = 0; y < FRAME_HEIGHT; y++)
        for (int x = 0; x < FRAME_WIDTH; x += 2) {
            int bar = x / 20;
            uint8_t c = (y >= 80 && y < 120) ? uint8_t(15 - bar) : uint8_t(bar);
            // One byte holds two dots, so both nibbles get the colour. Bars are 20 dots wide, an
            // even number, so no byte falls into two of them.
            cpu_memory[0x98000 + (y & 3) * 0x2000 + (y / 4) * 160 + x / 2] = uint8_t(c << 4 | c);
        }
    uint8_t dac[768] = {};
    load_sixteen_colours(dac);
    auto frame = build(tandy_frame);
    EXPECT_EQ(at(frame, 25, 10), 1);
    EXPECT_EQ(at(frame, 25, 100), 14);
    write_picture("video_tandy.png", frame, dac);
}

}  // namespace
