// Int 10h per card and mode: BIOS data, video memory, palettes, CGA and
// Tandy registers, and the calls into the planar model.
#include "dos/bios_video.h"

#include <cstring>
#include <vector>

#include "dos/bios_services.h"
#include "dos/start_memory.h"
#include "dos/tests/services_fixture.h"

namespace JABWELL_TEST_ID {

// Drives the int 10h service through emulated registers and checks what it leaves behind in BIOS
// data, video memory, the DAC, and the CGA and Tandy registers. The fixture plants marker values
// in that global state and hooks the links to the planar model, so both a write and the lack of
// one can be seen. A test normally picks a card, which builds the start's BIOS data, then issues a
// call and reads the results. Tests that loop over cards or modes reset the state they depend on
// between rounds.
constexpr uint32_t BIOS = 0x400;

// The hooks append here in call order, so comparing the whole vector also catches an extra,
// missing or reordered call.
std::vector<int> mode_resets;
std::vector<std::pair<int, int>> attribute_writes;

class VideoTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        mode_resets.clear();
        attribute_writes.clear();
        dos_links.vga_mode_reset = [](uint8_t mode) { mode_resets.push_back(mode); };
        dos_links.vga_attribute_palette_write = [](uint8_t i, uint8_t v) { attribute_writes.push_back({i, v}); };
        // DAC components have six bits, at most 3Fh, so an entry still reading 77h was not loaded.
        std::memset(cpu_dac_palette, 0x77, sizeof cpu_dac_palette);
        cpu_cga_mode_reg = cpu_cga_color_reg = 0x99;
        std::memset(cpu_tandy_palette, 0, sizeof cpu_tandy_palette);
        cpu_set_tandy_page_base(0);
        cpu_tandy_page_mask = 0;
        bios_current_mode = 3;
    }

    // The BIOS data the start leaves for the card, then int 10h AX.
    void on_card(int card) {
        // The card must be set before the start memory is built, because the BIOS data depends on
        // it. Here 0 is the VGA, 2 the CGA and 3 the Tandy; 1 runs planar modes but is not an
        // MCGA/VGA.
        cpu_video_card = card;
        dos_build_start_memory(0x07CA, 0x0813, dos_memory_top(), "C:\\QMVU\\X.EXE", "", 0);
    }
    // Arguments left out load zero into their registers, so nothing carries over in these five
    // from an earlier call. Results are read from cpu_regs afterwards.
    static void int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
        cpu_regs.AX = ax;
        cpu_regs.BX = bx;
        cpu_regs.CX = cx;
        cpu_regs.DX = dx;
        cpu_regs.ES = es;
        bios_serve_interrupt(0x10);
    }
    static void fill(uint32_t from, uint32_t to, uint8_t value) { std::memset(&cpu_memory[from], value, to - from); }
    // The end is exclusive, as in fill, and an empty range counts as true.
    static bool all(uint32_t from, uint32_t to, uint8_t value) {
        for (uint32_t a = from; a < to; ++a)
            if (cpu_memory[a] != value) return false;
        return true;
    }
    // Three bytes an entry, red first: entry 5 is bytes 15 to 17.
    static std::vector<int> dac(int entry) {
        return {cpu_dac_palette[entry * 3], cpu_dac_palette[entry * 3 + 1], cpu_dac_palette[entry * 3 + 2]};
    }
};

TEST_F(VideoTest, Mode13OnVgaKeepsMemoryAndDac) {
    on_card(0);
    // Different fillers in the two areas, so a mode set that clears either one shows up.
    fill(0xA0000, 0xB0000, 0x11);
    fill(0xB8000, 0xC0000, 0x22);
    int10(0x0013);
    EXPECT_EQ(bios_current_mode, 0x13);
    EXPECT_EQ(byte_at(BIOS + 0x49), 0x13);
    EXPECT_EQ(word_at(BIOS + 0x4A), 40);
    EXPECT_EQ(word_at(BIOS + 0x4C), 0x2000);
    EXPECT_EQ(word_at(BIOS + 0x85), 8);
    EXPECT_EQ(byte_at(BIOS + 0x84), 0x18);
    EXPECT_EQ(byte_at(BIOS + 0x87), 0x60);
    EXPECT_EQ(byte_at(BIOS + 0x8A), 0x0B);
    EXPECT_EQ(byte_at(BIOS + 0x66), 0x30);  // left as the start set it
    EXPECT_EQ(byte_at(BIOS + 0x51), 0);     // cursor positions cleared
    EXPECT_EQ(word_at(BIOS + 0x63), 0x03D4);
    EXPECT_TRUE(all(0xA0000, 0xB0000, 0x11));
    EXPECT_TRUE(all(0xB8000, 0xC0000, 0x22));
    EXPECT_EQ(dac(0), (std::vector<int>{0x77, 0x77, 0x77}));
    EXPECT_EQ(cpu_cga_mode_reg, 0x99);
    EXPECT_EQ(mode_resets, std::vector<int>{0x13});

    int10(0x0F00, 0x1234);
    // AH is the column count, 40 = 28h, and AL the mode. BH comes back as page 0 while BL keeps
    // the caller's 34h.
    EXPECT_EQ(cpu_regs.AX, 0x2813);
    EXPECT_EQ(cpu_regs.BX, 0x0034);
}

TEST_F(VideoTest, Mode4OnCgaClearsVideoMemoryAndLoadsColours) {
    on_card(2);
    // The fill reaches past both ends of B8000h-BFFFFh, so the bytes just outside show that the
    // clear stops at its limits.
    fill(0xB0000, 0xC8000, 0x5A);
    cpu_memory[BIOS + 0x66] = 0xFF;
    int10(0x0004);
    EXPECT_TRUE(all(0xB8000, 0xC0000, 0));
    EXPECT_EQ(byte_at(0xB7FFF), 0x5A);
    EXPECT_EQ(byte_at(0xC0000), 0x5A);
    EXPECT_EQ(cpu_cga_mode_reg, 0x0A);
    EXPECT_EQ(cpu_cga_color_reg, 0x30);
    EXPECT_EQ(byte_at(BIOS + 0x65), 0x2A);
    EXPECT_EQ(byte_at(BIOS + 0x66), 0x30);
    EXPECT_EQ(word_at(BIOS + 0x4C), 0x4000);
    EXPECT_EQ(byte_at(BIOS + 0x84), 0);  // no EGA/VGA fields on the CGA
    // Entry 6 is brown: its green is 15h, half of the 2Ah in its red.
    EXPECT_EQ(dac(6), (std::vector<int>{0x2A, 0x15, 0x00}));
    EXPECT_EQ(dac(9), (std::vector<int>{0x15, 0x15, 0x3F}));
    EXPECT_EQ(dac(15), (std::vector<int>{0x3F, 0x3F, 0x3F}));
    EXPECT_EQ(dac(16), (std::vector<int>{0x77, 0x77, 0x77}));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(cpu_tandy_palette[i], i);
}

TEST_F(VideoTest, TandyPagesPerMode) {
    struct Case {
        uint8_t mode, page, crt, cpu;
        uint32_t base;
        uint16_t mask;
        uint8_t color;
    };
    // The page register holds the CRT page in bits 0-2 and the CPU page in bits 3-5: F6h gives 6
    // and 6, 3Fh gives 7 and 7. The base is 80000h plus 4000h a page, so page 6 is 98000h and page
    // 7 is 9C000h.
    const Case cases[] = {
        {0x09, 0xF6, 6, 6, 0x98000, 0x7FFF, 0x30},
        {0x0A, 0xF6, 6, 6, 0x98000, 0x7FFF, 0x3F},
        {0x04, 0x3F, 7, 7, 0x9C000, 0x3FFF, 0x30},
        {0x08, 0x3F, 7, 7, 0x9C000, 0x3FFF, 0x30},
        {0x06, 0x3F, 7, 7, 0x9C000, 0x3FFF, 0x3F},
    };
    for (const Case& c : cases) {
        // Run again for each case, so markers and recorded calls from the previous mode cannot
        // satisfy this one's checks.
        SetUp();
        on_card(3);
        fill(0x90000, 0xA0000, 0x5A);
        fill(0xB8000, 0xC0000, 0x5A);
        int10(c.mode);
        SCOPED_TRACE(int(c.mode));
        EXPECT_EQ(cpu_tandy_page_reg, c.page);
        EXPECT_EQ(byte_at(BIOS + 0x8A), c.page);
        EXPECT_EQ(cpu_tandy_crt_page, c.crt);
        EXPECT_EQ(cpu_tandy_cpu_page, c.cpu);
        EXPECT_EQ(cpu_tandy_page_base, c.base);
        EXPECT_EQ(cpu_tandy_page_mask, c.mask);
        EXPECT_EQ(cpu_cga_color_reg, c.color);
        EXPECT_TRUE(all(0x90000, c.base, 0x5A));
        // The mask plus one is the window's size: 8000h from 98000h, or 4000h from 9C000h, both
        // ending at A0000h.
        EXPECT_TRUE(all(c.base, c.base + c.mask + 1u, 0));
        EXPECT_TRUE(all(c.base + c.mask + 1u, 0xA0000, 0x5A));
        EXPECT_TRUE(all(0xB8000, 0xC0000, 0x5A));  // the Tandy has no memory there
    }
}

TEST_F(VideoTest, PlanarModesLoadTheirPalettes) {
    on_card(1);
    int10(0x000D);
    EXPECT_EQ(mode_resets, std::vector<int>{0x0D});
    // In this mode bit 4 of the index is the intensity: 14h is red (4) plus 10h, giving 3Fh, 15h,
    // 15h. Bit 3 adds nothing, so entry 8 is black.
    EXPECT_EQ(dac(0x14), (std::vector<int>{0x3F, 0x15, 0x15}));
    EXPECT_EQ(dac(6), (std::vector<int>{0x2A, 0x15, 0x00}));
    EXPECT_EQ(dac(0x16), (std::vector<int>{0x3F, 0x3F, 0x15}));
    EXPECT_EQ(dac(8), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(dac(63), (std::vector<int>{0x3F, 0x3F, 0x3F}));
    EXPECT_EQ(dac(64), (std::vector<int>{0x77, 0x77, 0x77}));
    EXPECT_EQ(byte_at(BIOS + 0x8A), 0x00);  // only MCGA/VGA sets it
    EXPECT_EQ(cpu_cga_mode_reg, 0x99);

    // Here the index has two bits a colour: bits 0-2 add 2Ah to blue, green and red, bits 3-5 add
    // 15h. So 21h is 15h of red and 2Ah of blue, and 3Eh is full red and green with 15h of blue.
    int10(0x0010);
    EXPECT_EQ(dac(0x07), (std::vector<int>{0x2A, 0x2A, 0x2A}));
    EXPECT_EQ(dac(0x38), (std::vector<int>{0x15, 0x15, 0x15}));
    EXPECT_EQ(dac(0x3E), (std::vector<int>{0x3F, 0x3F, 0x15}));
    EXPECT_EQ(dac(0x21), (std::vector<int>{0x15, 0x00, 0x2A}));
}

TEST_F(VideoTest, ModeDataFieldsTable) {
    struct Case {
        int card;
        uint16_t ax;
        uint8_t columns;
        uint16_t page_size;
        uint8_t select, palette;
        uint16_t crt, height;
    };
    // A palette of EEh means the mode set left the byte alone; a height of 0 means the CGA rows
    // get no EGA/VGA field.
    const Case cases[] = {
        {0, 0x0003, 80, 0x1000, 0x29, 0x30, 0x03D4, 16},
        {1, 0x0003, 80, 0x1000, 0x29, 0x30, 0x03D4, 14},
        {0, 0x0001, 40, 0x0800, 0x29, 0x30, 0x03D4, 8},
        {0, 0x0006, 80, 0x4000, 0x1E, 0x3F, 0x03D4, 8},
        {0, 0x0007, 80, 0x2000, 0x29, 0x30, 0x03B4, 8},
        {0, 0x000F, 80, 0x2000, 0x29, 0xEE, 0x03B4, 8},
        {0, 0x0093, 40, 0x2000, 0x29, 0xEE, 0x03D4, 8},  // bit 7 dropped
        {2, 0x0009, 40, 0x2000, 0x2B, 0x30, 0x03D4, 0},
        {2, 0x000A, 80, 0x2000, 0x29, 0x30, 0x03D4, 0},
        {3, 0x000A, 80, 0x2000, 0x29, 0x3F, 0x03D4, 8},
        {2, 0x0013, 40, 0x2000, 0x29, 0x30, 0x03D4, 0},
        {2, 0x0030, 80, 0x2000, 0x29, 0x30, 0x03D4, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        on_card(c.card);
        cpu_memory[BIOS + 0x66] = 0xEE;
        // The high byte of the column word: 80 must read back as 0050h, so the mode set has to
        // write the whole word.
        cpu_memory[BIOS + 0x4B] = 0xEE;
        int10(c.ax);
        SCOPED_TRACE(testing::Message() << c.card << " " << std::hex << c.ax);
        EXPECT_EQ(byte_at(BIOS + 0x49), c.ax & 0x7F);
        EXPECT_EQ(word_at(BIOS + 0x4A), c.columns);
        EXPECT_EQ(word_at(BIOS + 0x4C), c.page_size);
        EXPECT_EQ(byte_at(BIOS + 0x65), c.select);
        EXPECT_EQ(byte_at(BIOS + 0x66), c.palette);
        EXPECT_EQ(word_at(BIOS + 0x63), c.crt);
        EXPECT_EQ(word_at(BIOS + 0x85), c.height);
    }
}

TEST_F(VideoTest, ModeQueryColumns) {
    const std::pair<uint8_t, uint8_t> cases[] = {{0x00, 40}, {0x08, 20}, {0x0B, 0}, {0x0C, 0}, {0x0D, 40},
                                                 {0x12, 80}, {0x13, 40}, {0x14, 80}, {0x7F, 80}};
    for (auto [mode, columns] : cases) {
        // The mode is set directly, without a mode set, so the column count has to follow from the
        // mode number alone.
        bios_current_mode = mode;
        int10(0x0F00);
        EXPECT_EQ(cpu_regs.AX, columns << 8 | mode) << int(mode);
    }
}

TEST_F(VideoTest, DacFunctions) {
    // Red is in DH, green in CH, blue in CL, and each is cut to six bits: 80h becomes 0, FFh
    // becomes 3Fh, 41h becomes 1.
    int10(0x1010, 0x0005, 0xFF41, 0x8000);
    EXPECT_EQ(dac(5), (std::vector<int>{0x00, 0x3F, 0x01}));

    // A block from BL = FFh wraps to entry 0; the source wraps in its segment.
    const uint8_t block[6] = {0x41, 0x02, 0x03, 0x04, 0xC5, 0x06};
    // The cast wraps the offset: bytes 0-2 go to FFFDh-FFFFh, bytes 3-5 to 0000h-0002h of the same
    // segment.
    for (int i = 0; i < 6; ++i) cpu_memory[cpu_linear(0x2000, uint16_t(0xFFFD + i))] = block[i];
    int10(0x1012, 0x00FF, 2, 0xFFFD, 0x2000);
    EXPECT_EQ(dac(255), (std::vector<int>{0x01, 0x02, 0x03}));
    EXPECT_EQ(dac(0), (std::vector<int>{0x04, 0x05, 0x06}));
    EXPECT_EQ(dac(1), (std::vector<int>{0x77, 0x77, 0x77}));
}

// Setting one palette register writes the attribute palette on every card;
// on the Tandy it leaves the palette registers that make its picture.
TEST_F(VideoTest, AttributePaletteLeavesTheTandyRegisters) {
    for (int card : {0, 3}) {
        SCOPED_TRACE(card);
        on_card(card);
        attribute_writes.clear();
        uint8_t before[16];
        // A snapshot taken after the card's start, since the values to preserve are whatever that
        // start left.
        std::memcpy(before, cpu_tandy_palette, sizeof before);
        // BL is the register and BH the value; register 10h is passed on like the sixteen colours.
        int10(0x1000, 0x2A03);
        int10(0x1000, 0x0C05);
        int10(0x1000, 0x0910);
        EXPECT_EQ(attribute_writes, (std::vector<std::pair<int, int>>{{3, 0x2A}, {5, 0x0C}, {0x10, 0x09}}));
        for (int i = 0; i < 16; ++i) EXPECT_EQ(cpu_tandy_palette[i], before[i]) << i;
    }
}

TEST_F(VideoTest, BackgroundAndPaletteSelect) {
    on_card(0);
    cpu_memory[BIOS + 0x66] = 0xE0;  // bit 5: palette 1
    bios_current_mode = 4;
    int10(0x0B00, 0x0015);
    // The low five bits are replaced and the upper three kept: E0h with 15h gives F5h.
    EXPECT_EQ(byte_at(BIOS + 0x66), 0xF5);
    // Border and colour 0 take bits 0-2 of BL, with bit 3 moved to bit 4: 15h gives 05h, and 0Ah
    // below gives 12h. Colours 1-3 are 2, 4 and 6, plus 1 for palette 1 and 10h when bit 4 of BL
    // is set.
    EXPECT_EQ(attribute_writes, (std::vector<std::pair<int, int>>{{0x11, 0x05}, {0, 0x05}, {1, 0x13}, {2, 0x15}, {3, 0x17}}));

    attribute_writes.clear();
    cpu_memory[BIOS + 0x66] = 0x00;
    int10(0x0B00, 0x000A);
    EXPECT_EQ(attribute_writes, (std::vector<std::pair<int, int>>{{0x11, 0x12}, {0, 0x12}, {1, 0x02}, {2, 0x04}, {3, 0x06}}));

    attribute_writes.clear();
    // In a text mode only the border register is written.
    bios_current_mode = 3;
    int10(0x0B00, 0x0001);
    EXPECT_EQ(attribute_writes, (std::vector<std::pair<int, int>>{{0x11, 0x01}}));

    int10(0x0B00, 0x0101);  // palette select
    // Bit 0 of BL becomes bit 5 and the rest stays: 01h becomes 21h. On the CGA below, an even BL
    // clears it, 30h to 10h, and the colour register follows the BIOS byte.
    EXPECT_EQ(byte_at(BIOS + 0x66), 0x21);
    EXPECT_EQ(cpu_cga_color_reg, 0x99);

    on_card(2);
    cpu_memory[BIOS + 0x66] = 0x30;
    int10(0x0B00, 0x0104);
    EXPECT_EQ(byte_at(BIOS + 0x66), 0x10);
    EXPECT_EQ(cpu_cga_color_reg, 0x10);
    int10(0x0B00, 0x0011);
    EXPECT_EQ(byte_at(BIOS + 0x66), 0x11);
    EXPECT_EQ(cpu_cga_color_reg, 0x11);
}

TEST_F(VideoTest, QueriesAndUnknownCalls) {
    int10(0x1A00);
    EXPECT_EQ(cpu_regs.AX, 0x1A1A);
    EXPECT_EQ(cpu_regs.BX, 0x0008);
    int10(0x1200, 0x0010, 0x5555);
    EXPECT_EQ(cpu_regs.BX, 0x0003);
    EXPECT_EQ(cpu_regs.CX, 0x0000);
    int10(0x1200, 0x0020, 0x5555);
    EXPECT_EQ(cpu_regs.BX, 0x0020);

    testing::internal::CaptureStderr();
    // These calls are accepted without a line on stderr, and the last one leaves BX alone.
    for (uint16_t ax : {0x0100, 0x0200, 0x0600, 0x0E41, 0x0900, 0x1001}) int10(ax, 0x1234);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(cpu_regs.BX, 0x1234);

    // Their developer lines, not in a player's run.
    for (bool developer : {true, false}) {
        cpu_stop_aborts = developer;
        testing::internal::CaptureStderr();
        int10(0x1A01);
        int10(0x4F02);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  developer ? "rekode: int 10h AX=1A01\nrekode: int 10h AX=4F02\n" : "");
    }
    // The flag is global, so it is put back for the tests that follow.
    cpu_stop_aborts = true;
}

TEST_F(VideoTest, ModeSetWithoutThePlanarModel) {
    // Drops the hooks installed by SetUp; a mode set must still fill the BIOS data with no planar
    // model to call.
    dos_links = DosLinks{};
    on_card(0);
    int10(0x000D);
    EXPECT_EQ(byte_at(BIOS + 0x49), 0x0D);
    int10(0x1000, 0x0102);
    EXPECT_TRUE(attribute_writes.empty());
}

}  // namespace
