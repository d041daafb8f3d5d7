// The frame builders' pictures pinned by checksum: video memory filled with a
// fixed pseudo-random pattern, then every mode and register setting the
// builders read (start address with wrap, pitch, plane enable, colour select,
// palette bits, CGA colour and mode bits, Tandy pages and palette). A faster
// builder must keep every picture byte for byte.
#include <gtest/gtest.h>

#include <vector>

#include "devices/frame.h"
#include "devices/tests/video_fixture.h"

namespace JABWELL_TEST_ID {

uint64_t fnv(const uint8_t* p, size_t size) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

struct Xorshift {
    uint32_t x;
    uint8_t next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return uint8_t(x >> 7);
    }
};

uint64_t picture(void (*builder)(uint8_t*)) {
    std::vector<uint8_t> frame(FRAME_SIZE, 0xEE);
    builder(frame.data());
    return fnv(frame.data(), frame.size());
}

// Every plane byte from the pattern, through the model's own write path.
void fill_planes(uint32_t seed) {
    Xorshift r{seed};
    vga_test_gfx(1, 0);
    vga_test_gfx(3, 0);
    vga_test_gfx(5, 0);
    vga_test_gfx(8, 0xFF);
    for (int p = 0; p < 4; p++) {
        vga_test_seq(2, uint8_t(1 << p));
        for (uint32_t a = 0; a < 0x10000; a++) vga_planar_write(0xA000, uint16_t(a), r.next());
    }
    vga_test_seq(2, 0x0F);
}

TEST(VideoPin, PlanarPictures) {
    struct Case {
        uint8_t mode;
        uint16_t start;
        uint8_t offset, plane_enable, mode_control, color_select;
        uint64_t expected;
    } cases[] = {
        {0x0D, 0x0000, 0x14, 0x0F, 0x01, 0x00, 0xD0F1A7EE47FC96A3ull},
        {0x0E, 0x0000, 0x28, 0x0F, 0x01, 0x00, 0xEF22975A3F91645Cull},
        {0x10, 0x0000, 0x28, 0x0F, 0x01, 0x00, 0xEF22975A3F91645Cull},
        {0x12, 0x0000, 0x28, 0x0F, 0x01, 0x00, 0xEF22975A3F91645Cull},
        {0x0D, 0x1F40, 0x14, 0x0F, 0x01, 0x00, 0xE502B7E0D1DB4631ull},    // the second page
        {0x0D, 0xFF00, 0x14, 0x0F, 0x01, 0x00, 0x2109B51C5080636Aull},    // wraps at 64 KB
        {0x0D, 0x0123, 0x00, 0x0F, 0x01, 0x00, 0xFD159636DB033949ull},    // offset 0: pitch 40
        {0x10, 0x0007, 0x30, 0x05, 0x01, 0x0C, 0x03A77FE63BCA111Aull},    // planes 0 and 2, colour select bits 2-3
        {0x12, 0x0000, 0x28, 0x0F, 0x81, 0x0A, 0xD7E90CF275397DECull},    // palette bits 4-5 from colour select
        {0x0D, 0x0000, 0x14, 0x0A, 0x81, 0x0F, 0xCC323CCAF698DA43ull},
    };
    for (const Case& c : cases) {
        vga_mode_reset(c.mode);
        fill_planes(0x9E3779B9u);
        for (int i = 0; i < 16; i++) vga_test_attr(uint8_t(i), uint8_t((i * 37 + 11) & 0x3F));
        vga_test_crtc(0x0C, uint8_t(c.start >> 8));
        vga_test_crtc(0x0D, uint8_t(c.start));
        vga_test_crtc(0x13, c.offset);
        vga_test_attr(0x12, c.plane_enable);
        vga_test_attr(0x10, c.mode_control);
        vga_test_attr(0x14, c.color_select);
        uint64_t h = picture(vga_planar_frame);
        EXPECT_EQ(h, c.expected) << "mode " << int(c.mode) << " start " << c.start;
    }
}

class CpuMemoryPicture : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_reset_machine();
        Xorshift r{0x85EBCA6Bu};
        for (uint32_t a = 0x80000; a < 0xC0000; a++) cpu_memory[a] = r.next();
    }
    void TearDown() override { cpu_reset_machine(); }
};

TEST_F(CpuMemoryPicture, CgaPictures) {
    struct Case {
        uint8_t mode_reg, color_reg;
        uint64_t expected;
    } cases[] = {
        {0x0A, 0x00, 0xEDA46A14B19746E9ull}, {0x0A, 0x20, 0x845C112A2E1EA916ull}, {0x0A, 0x30, 0xD1948F11294055CEull}, {0x0A, 0x1F, 0xBECBFBE415AB27ACull},
        {0x0E, 0x05, 0xB88ED416D0EDBCB4ull}, {0x0E, 0x3A, 0xC9DD0A25FDE9C0B9ull}, {0x1A, 0x0F, 0x0363D1704695D926ull}, {0x1E, 0x07, 0xF7FC26329276D91Eull},
    };
    for (const Case& c : cases) {
        cpu_cga_mode_reg = c.mode_reg;
        cpu_cga_color_reg = c.color_reg;
        uint64_t h = picture(cga_frame);
        EXPECT_EQ(h, c.expected) << "mode " << int(c.mode_reg) << " colour " << int(c.color_reg);
    }
}

TEST_F(CpuMemoryPicture, TandyPictures) {
    struct Case {
        uint8_t page;
        uint8_t palette_seed;
        uint64_t expected;
    } cases[] = {
        {0, 0, 0xFE854645D6366B94ull}, {3, 1, 0x9B666C0A4EA1C532ull}, {6, 2, 0x506217059660A664ull}, {7, 3, 0x77EB25B8699F0B5Full}, {0x0E, 4, 0xA41C1B14B72B012Cull},
    };
    for (const Case& c : cases) {
        cpu_tandy_crt_page = c.page;
        for (int i = 0; i < 16; i++) cpu_tandy_palette[i] = uint8_t(i * (c.palette_seed * 2 + 1) + c.palette_seed * 0x13);
        uint64_t h = picture(tandy_frame);
        EXPECT_EQ(h, c.expected) << "page " << int(c.page);
    }
}

}  // namespace
