// The start memory: vectors, BIOS data, environment, MCBs, PSP, FCBs and
// command tail per card, and the start tick count.
#include "dos/start_memory.h"

#include "dos/tests/services_fixture.h"

namespace {

constexpr uint32_t ENV = 0x7CA0;
constexpr uint32_t PSP = 0x8130;
constexpr uint32_t BIOS = 0x400;
const char* const VGA_PATH = "C:\\QMVU\\ZQKMCGA.EXE";

class StartMemoryTest : public ServicesTest {
protected:
    void build(int card, const char* tail, const char* path = VGA_PATH, uint32_t ticks = 0x12345678) {
        cpu_video_card = card;
        dos_build_start_memory(0x07CA, 0x0813, dos_memory_top(), path, tail, ticks);
    }
};

TEST_F(StartMemoryTest, EnvironmentBlockKeepsTheShellNameTailBehindThePath) {
    build(0, "");
    std::string expected = std::string("COMSPEC=Z:\\COMMAND.COM") + '\0' +
                           "PATH=Z:\\;Z:\\SYSTEM;Z:\\BIN;Z:\\DOS;Z:\\4DOS;Z:\\DEBUG;Z:\\TEXTUTIL" + '\0' +
                           "PROMPT=$P$G" + '\0' + "BLASTER=A220 I7 D1 P330 T5" + '\0' + '\0' +
                           '\x01' + '\0' + "C:\\QMVU\\ZQKMCGA.EXE" + '\0' + "OM" + '\0';
    EXPECT_EQ(bytes_at(ENV, expected.size()), expected);
    EXPECT_EQ(bytes_at(ENV + expected.size(), 256 - expected.size()),
              std::string(256 - expected.size(), '\0'));

    // Environment MCB and the program MCB's name field.
    EXPECT_EQ(byte_at(0x7C90), 'M');
    EXPECT_EQ(word_at(0x7C91), 0x0813);
    EXPECT_EQ(word_at(0x7C93), 0x0048);
    EXPECT_EQ(bytes_at(0x7C95, 3), std::string(3, '\0'));
    EXPECT_EQ(bytes_at(0x7C98, 8), std::string("ZQKMCGA") + '\0');
    EXPECT_EQ(bytes_at(0x8128, 8), std::string("ZQKMCGA") + '\0');
}

TEST_F(StartMemoryTest, OwnerNameComesFromThePathsLastComponent) {
    struct Case { const char* path; std::string name; };
    const Case cases[] = {
        {"C:\\QMVU\\ZQKTDY.EXE", std::string("ZQKTDY\0\0", 8)},
        {"C:\\A\\LONGERNAME.EXE", "LONGERNA"},
        {"NOSLASH.COM", std::string("NOSLASH\0", 8)},
        {"C:\\DIR\\", std::string(8, '\0')},
    };
    for (const Case& c : cases) {
        SetUp();
        build(0, "", c.path);
        EXPECT_EQ(bytes_at(0x7C98, 8), c.name) << c.path;
        EXPECT_EQ(bytes_at(0x8128, 8), c.name) << c.path;
    }
}

TEST_F(StartMemoryTest, LongPathIsCutAndStaysInsideTheBlock) {
    std::string path = "C:\\" + std::string(300, 'X');
    build(0, "", path.c_str());
    uint32_t at = ENV + 0x7F;  // after the strings, the zero and the word
    EXPECT_EQ(bytes_at(at, 63), path.substr(0, 63));
    EXPECT_EQ(byte_at(at + 63), 0);
    EXPECT_EQ(bytes_at(0x7C98, 8), "XXXXXXXX");
}

TEST_F(StartMemoryTest, PspFixedFields) {
    build(0, "");
    const uint8_t head[0x5C] = {
        0xCD, 0x20, 0xFF, 0x9F, 0x00, 0x9A, 0xF0, 0xFE, 0x1D, 0xF0,  // 00
        0xC8, 0xDA, 0x00, 0xF0, 0x28, 0x01, 0x2F, 0x07, 0x10, 0x01,  // 0A
        0x2F, 0x07, 0x2F, 0x07, 0x01, 0x01, 0x01, 0x00, 0x02, 0xFF,  // 14
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // 1E
        0xFF, 0xFF, 0xFF, 0xFF, 0xCA, 0x07, 0xE6, 0x05, 0x49, 0x07,  // 28
        0x14, 0x00, 0x18, 0x00, 0x13, 0x08, 0xFF, 0xFF, 0xFF, 0xFF,  // 32
        0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0, 0, 0, 0,              // 3C
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                // 46
        0xCD, 0x21, 0xCB, 0, 0, 0, 0, 0, 0, 0,                       // 50
        0, 0,                                                        // 5A
    };
    EXPECT_EQ(bytes_at(PSP, sizeof head), std::string(reinterpret_cast<const char*>(head), sizeof head));
}

TEST_F(StartMemoryTest, CommandTailAndFcbs) {
    struct Case {
        std::string tail;
        uint8_t length_byte;
        std::string fcb1, fcb2;
    };
    const std::string long_tail = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += char('a' + i % 26);
        return s;
    }();
    const Case cases[] = {
        {"n dsp7.drv d", 13, "N          ", "DSP7    DRV"},
        {"", 1, "           ", "           "},
        {"   lead  two.x", 15, "LEAD       ", "TWO     X  "},
        {"one", 4, "ONE        ", "           "},
        {long_tail, 0x7E, "ABCDEFGH   ", "           "},
        {std::string(124, 'q'), 0x7D, "QQQQQQQQ   ", "           "},
        {std::string(125, 'q'), 0x7E, "QQQQQQQQ   ", "           "},
        {std::string(126, 'q'), 0x7E, "QQQQQQQQ   ", "           "},
    };
    for (const Case& c : cases) {
        SetUp();
        std::memset(&cpu_memory[PSP], 0xAA, 0x100);  // the PSP's tail region starts dirty
        build(0, c.tail.c_str());
        SCOPED_TRACE(c.tail.size());
        EXPECT_EQ(byte_at(PSP + 0x80), c.length_byte);
        EXPECT_EQ(byte_at(PSP + 0x81), ' ');
        size_t kept = c.length_byte - 1u;
        EXPECT_EQ(bytes_at(PSP + 0x82, kept), c.tail.substr(0, kept));
        EXPECT_EQ(byte_at(PSP + 0x81 + c.length_byte), 0x0D);
        for (uint32_t off = 0x82 + c.length_byte; off < 0x100; ++off) EXPECT_EQ(byte_at(PSP + off), 0) << off;
        EXPECT_EQ(byte_at(PSP + 0x5C), 0);
        EXPECT_EQ(bytes_at(PSP + 0x5D, 11), c.fcb1);
        EXPECT_EQ(bytes_at(PSP + 0x68, 4), std::string(4, '\0'));
        EXPECT_EQ(byte_at(PSP + 0x6C), 0);
        EXPECT_EQ(bytes_at(PSP + 0x6D, 11), c.fcb2);
        EXPECT_EQ(bytes_at(PSP + 0x78, 8), std::string(8, '\0'));
    }
    // 200 characters keep 125 and the carriage return lands on the last byte.
    EXPECT_EQ(byte_at(PSP + 0xFF), 0x0D);
}

TEST(FcbName, ParsesNameAndExtension) {
    struct Case { const char* text; uint32_t length; const char* name; };
    const Case cases[] = {
        {"abcdefghij.txt", 14, "ABCDEFGHTXT"},
        {"x.abcd", 6, "X       ABC"},
        {"a.", 2, "A          "},
        {".ext", 4, "        EXT"},
        {"name.ext", 6, "NAME    E  "},
        {"name.ext", 4, "NAME       "},
        {"name.ext", 0, "           "},
        {"c:*.?z", 6, "C:*     ?Z "},
        {"a.b.c", 5, "A       B.C"},
    };
    for (const Case& c : cases) {
        uint8_t fcb[16];
        std::memset(fcb, 0x55, sizeof fcb);
        dos_parse_fcb_name(fcb, c.text, c.length);
        EXPECT_EQ(fcb[0], 0) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(fcb + 1), 11), c.name) << c.text << " " << c.length;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(fcb + 12), 4), std::string(4, '\0'));
    }
}

TEST_F(StartMemoryTest, MemoryTopAndTopBytesPerCard) {
    const std::string mcb = std::string("M\x08\0\0", 4);
    const std::string tail = std::string(3, '\0') + "SC      ";
    struct Case { int card; uint16_t top; std::string bytes; };
    const Case cases[] = {
        {0, 0x9FFF, mcb + '\x2C' + tail},
        {1, 0x9FFF, mcb + '\x2A' + tail},
        {2, 0x9FFF, mcb + '\x28' + tail},
        {3, 0x9C00, std::string("\x20\x07\x20\x07\x20\x07\x20\x07\x20\x07\x20\x07\x20\x07\x20\x07", 16)},
    };
    for (const Case& c : cases) {
        SetUp();
        build(c.card, "");
        EXPECT_EQ(dos_memory_top(), c.top);
        EXPECT_EQ(word_at(PSP + 2), c.top) << c.card;
        EXPECT_EQ(bytes_at(0x9FFF0, 16), c.bytes) << c.card;
    }
}

TEST_F(StartMemoryTest, BiosDataPerCard) {
    struct Row { uint8_t offset; uint8_t value[4]; };
    const Row rows[] = {
        {0x00, {0xF8, 0xF8, 0xF8, 0xF8}}, {0x03, {0x02, 0x02, 0x02, 0x02}},
        {0x10, {0x67, 0x67, 0x67, 0x67}}, {0x11, {0x04, 0x04, 0x04, 0x04}},
        {0x13, {0x80, 0x80, 0x80, 0x70}}, {0x14, {0x02, 0x02, 0x02, 0x02}},
        {0x15, {0x00, 0x00, 0x00, 0x80}}, {0x16, {0x00, 0x00, 0x00, 0x02}},
        {0x1A, {0x1E, 0x1E, 0x1E, 0x1E}}, {0x1C, {0x1E, 0x1E, 0x1E, 0x1E}},
        {0x40, {0x00, 0x00, 0xEE, 0xEE}}, {0x49, {0x03, 0x03, 0x03, 0x03}},
        {0x4A, {0x50, 0x50, 0x50, 0x50}}, {0x4D, {0x10, 0x10, 0x10, 0x10}},
        {0x51, {0x02, 0x02, 0x02, 0x02}}, {0x63, {0xD4, 0xD4, 0xD4, 0xD4}},
        {0x6C, {0x78, 0x78, 0x78, 0x78}}, {0x6F, {0x12, 0x12, 0x12, 0x12}},
        {0x7F, {0x01, 0x01, 0x01, 0x01}}, {0x82, {0x3E, 0x3E, 0x3E, 0x3E}},
        {0x84, {0x18, 0x18, 0x00, 0x00}}, {0x85, {0x10, 0x0E, 0x00, 0x08}},
        {0x87, {0x60, 0x60, 0x00, 0x00}}, {0x89, {0x51, 0x51, 0x00, 0x00}},
        {0x8A, {0x0B, 0x00, 0x00, 0x3F}}, {0x97, {0x10, 0x10, 0x10, 0x10}},
        {0xA8, {0xE8, 0xED, 0x00, 0x00}}, {0xA9, {0x31, 0x1D, 0x00, 0x00}},
        {0xAA, {0x00, 0x00, 0x00, 0x00}}, {0xAB, {0xC0, 0xC0, 0x00, 0x00}},
        {0x81, {0x00, 0x00, 0x00, 0x00}}, {0xFF, {0x00, 0x00, 0x00, 0x00}},
    };
    for (int card = 0; card < 4; ++card) {
        SetUp();
        build(card, "");
        for (const Row& r : rows) EXPECT_EQ(byte_at(BIOS + r.offset), r.value[card]) << card << " " << int(r.offset);
    }
}

TEST_F(StartMemoryTest, VectorTableBytesPerCard) {
    struct Case { int card; uint8_t vector; uint16_t seg, off; };
    const Case cases[] = {
        {0, 0x00, 0xF000, 0xCA60}, {0, 0x08, 0xF000, 0xFEA5}, {0, 0x0F, 0x0070, 0x000E},
        {0, 0x10, 0xC000, 0x00EE}, {0, 0x21, 0xF000, 0xD0E0}, {0, 0x30, 0x00D1, 0xC0EA},
        {0, 0x68, 0xF000, 0xCA60}, {0, 0x78, 0x0000, 0x0000}, {0, 0xFF, 0x0000, 0x0000},
        {1, 0x21, 0xF000, 0xD060}, {1, 0x10, 0xC000, 0x00EE}, {1, 0x74, 0xF000, 0xCF80},
        {2, 0x10, 0xF000, 0xCE80}, {2, 0x43, 0xF000, 0xFA6E}, {2, 0x44, 0xF000, 0xCA60},
        {2, 0x68, 0x0000, 0x0000}, {2, 0x13, 0xF000, 0xCEA0},
        {3, 0x10, 0xF000, 0xCE80}, {3, 0x43, 0xF000, 0xCA60}, {3, 0x44, 0xF000, 0xFA6E},
        {3, 0x68, 0xF000, 0xCA60}, {3, 0x1E, 0xFC54, 0x0002},
    };
    for (const Case& c : cases) {
        SetUp();
        build(c.card, "");
        EXPECT_EQ(word_at(c.vector * 4u), c.off) << c.card << " " << int(c.vector);
        EXPECT_EQ(word_at(c.vector * 4u + 2), c.seg) << c.card << " " << int(c.vector);
    }
}

TEST_F(StartMemoryTest, VectorOfAddress) {
    struct Case { int card; uint16_t seg, off; int32_t vector; };
    const Case cases[] = {
        {0, 0xF000, 0xFEA5, 0x08}, {0, 0xF000, 0xD0E0, 0x21}, {0, 0xF000, 0xCA60, -2},
        {0, 0x1234, 0x5678, -1}, {0, 0x0000, 0x0000, -2}, {0, 0xC402, 0x0010, 0x33},
        {1, 0xF000, 0xD0E0, 0x28}, {1, 0xF000, 0xD060, 0x21},
        {2, 0xF000, 0xFA6E, 0x43}, {2, 0xC000, 0x00EE, -1},
        {3, 0xF000, 0xFA6E, 0x44}, {3, 0xF000, 0xCE80, 0x10},
    };
    for (const Case& c : cases) {
        cpu_video_card = c.card;
        EXPECT_EQ(bios_vector_of_address(c.seg, c.off), c.vector)
            << c.card << " " << std::hex << c.seg << ":" << c.off;
    }
}

TEST(StartTicks, FromPitTimeAndEpoch) {
    struct Case { uint64_t pit; int64_t offset; int64_t epoch; uint32_t ticks; };
    const Case cases[] = {
        {0, 0, 0, 0},
        {0, 0, 3600, 65543},
        {0, 0, 86400 * 19000 + 3600, 65543},
        {0, 0, -86400 + 3600, 65543},   // before 1970: the time of day stays 01:00
        {0, 0, -1, 1573023},            // 23:59:59
        {1193182, 0, 0, 18},
        {0, 1193182 * 10, 0, 182},
        {1193182 * 20, -1193182 * 10, 0, 182},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_start_ticks(c.pit, c.offset, c.epoch), c.ticks) << c.pit << " " << c.offset << " " << c.epoch;
}

}  // namespace
