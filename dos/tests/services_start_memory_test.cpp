// The start memory: vectors, BIOS data, environment, MCBs, PSP, FCBs and
// command tail per card, and the start tick count.
#include "dos/start_memory.h"

#include <array>
#include <cctype>
#include <vector>

#include "dos/tests/services_fixture.h"

namespace JABWELL_TEST_ID {

// Builds the memory a DOS program finds at its start and compares it byte by byte with written-out
// expectations for four video cards. Most tests go through build(), which selects the card and
// then lays out environment, PSP, BIOS data and vectors in the zeroed memory of the fixture. The
// BIOS data and vector expectations are kept as text tables, which small parsers below turn into
// arrays of 256 entries. Tests that loop over cases call SetUp() again so that nothing from the
// previous build remains. The three addresses are linear: environment segment 07CAh times 16 is
// 7CA0h.
constexpr uint32_t ENV = 0x7CA0;
// PSP segment 0813h times 16. The paragraph below it, at 8120h, is the program's MCB, whose name
// field starts at 8128h.
constexpr uint32_t PSP = 0x8130;
constexpr uint32_t BIOS = 0x400;
const char* const VGA_PATH = "C:\\QMVU\\ZQKMCGA.EXE";

class StartMemoryTest : public ServicesTest {
protected:
    // The card must be set before the call, because dos_memory_top() depends on it. The default
    // tick count has four different bytes, so a swapped byte order would show.
    void build(int card, const char* tail, const char* path = VGA_PATH, uint32_t ticks = 0x12345678) {
        cpu_video_card = card;
        dos_build_start_memory(0x07CA, 0x0813, dos_memory_top(), path, tail, ticks);
    }
};

TEST_F(StartMemoryTest, EnvironmentBlockKeepsTheShellNameTailBehindThePath) {
    // The zeros are added as single characters because a string made from a literal ends at its
    // first zero. An empty string closes the variables, then a word of 1 precedes the program
    // path.
    build(0, "");
    std::string expected = std::string("COMSPEC=Z:\\COMMAND.COM") + '\0' +
                           "PATH=Z:\\;Z:\\SYSTEM;Z:\\BIN;Z:\\DOS;Z:\\4DOS;Z:\\DEBUG;Z:\\TEXTUTIL" + '\0' +
                           "PROMPT=$P$G" + '\0' + "BLASTER=A220 I7 D1 P330 T5" + '\0' + '\0' +
                           '\x01' + '\0' + "C:\\QMVU\\ZQKMCGA.EXE" + '\0' + "OM" + '\0';
    EXPECT_EQ(bytes_at(ENV, expected.size()), expected);
    // The rest of the first 256 bytes must be zero, so nothing may follow the two letters behind
    // the path.
    EXPECT_EQ(bytes_at(ENV + expected.size(), 256 - expected.size()),
              std::string(256 - expected.size(), '\0'));

    // Environment MCB and the program MCB's name field.
    EXPECT_EQ(byte_at(0x7C90), 'M');
    EXPECT_EQ(word_at(0x7C91), 0x0813);
    // The size links the two MCBs: 07CAh plus 48h is 0812h, the paragraph of the program's own
    // MCB.
    EXPECT_EQ(word_at(0x7C93), 0x0048);
    EXPECT_EQ(bytes_at(0x7C95, 3), std::string(3, '\0'));
    EXPECT_EQ(bytes_at(0x7C98, 8), std::string("ZQKMCGA") + '\0');
    EXPECT_EQ(bytes_at(0x8128, 8), std::string("ZQKMCGA") + '\0');
}

TEST_F(StartMemoryTest, OwnerNameComesFromThePathsLastComponent) {
    struct Case { const char* path; std::string name; };
    // The name runs from behind the last backslash, or from the start without one, to the dot, at
    // most eight characters, padded with zeros. A path ending in a backslash gives eight zeros.
    // Expected names with zeros inside need the explicit length.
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
    // 303 characters, far more than the 63 that are kept.
    std::string path = "C:\\" + std::string(300, 'X');
    build(0, "", path.c_str());
    // The four variables take 124 bytes with their zeros; the closing zero and the word make 127,
    // which is 7Fh.
    uint32_t at = ENV + 0x7F;  // after the strings, the zero and the word
    EXPECT_EQ(bytes_at(at, 63), path.substr(0, 63));
    EXPECT_EQ(byte_at(at + 63), 0);
    EXPECT_EQ(bytes_at(0x7C98, 8), "XXXXXXXX");
}

TEST_F(StartMemoryTest, PspFixedFields) {
    build(0, "");
    // The numbers at the right are the hex offset of each row's first byte. Several fields repeat
    // values found elsewhere: 02h holds the memory top 9FFFh, 2Ch the environment segment 07CAh,
    // and 0Ah to 15h the vectors 22h to 24h. The word 14h at 32h is the size of the handle table,
    // and the pointer after it, 0813:0018, leads to its 20 bytes: five open handles, then fifteen
    // FFh. The array stops at 5Ch, where the first FCB begins.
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
    // The length byte counts the blank put before the tail but not the carriage return, so "n
    // dsp7.drv d" with 12 characters gives 13. The FCBs take the first two words and ignore the
    // third.
    struct Case {
        std::string tail;
        uint8_t length_byte;
        std::string fcb1, fcb2;
    };
    // Cycling letters make a shifted or wrongly cut tail visible, which a run of one letter would
    // hide.
    const std::string long_tail = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += char('a' + i % 26);
        return s;
    }();
    // The cases around 125 characters pin down the cut: 124 gives 7Dh, 125 gives 7Eh, and 126 and
    // 200 stay at 7Eh.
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
        // Take off the blank to get the number of tail characters kept, 125 at most.
        size_t kept = c.length_byte - 1u;
        EXPECT_EQ(bytes_at(PSP + 0x82, kept), c.tail.substr(0, kept));
        EXPECT_EQ(byte_at(PSP + 0x81 + c.length_byte), 0x0D);
        // The rest of the PSP must have been cleared over the AAh filling. With length 7Eh the
        // loop starts at 100h and checks nothing, as the carriage return already sits at FFh.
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
    // The length, not the terminating zero, ends the text: "name.ext" with 6 gives extension E,
    // with 4 none. The name is cut to eight characters and the extension to three. The first dot
    // divides them and a later one is kept, so "a.b.c" has extension "B.C". A drive prefix and
    // wildcards are copied like other characters.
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
        // Filled with a value that is not expected anywhere, so a byte the parser fails to write
        // is noticed.
        std::memset(fcb, 0x55, sizeof fcb);
        dos_parse_fcb_name(fcb, c.text, c.length);
        EXPECT_EQ(fcb[0], 0) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(fcb + 1), 11), c.name) << c.text << " " << c.length;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(fcb + 12), 4), std::string(4, '\0'));
    }
}

TEST_F(StartMemoryTest, MemoryTopAndTopBytesPerCard) {
    // The first four bytes of an MCB: type M, owner 0008h and the low byte of the size. The byte
    // added per card is the high byte, so card 0 has a size of 2C00h paragraphs.
    const std::string mcb = std::string("M\x08\0\0", 4);
    const std::string tail = std::string(3, '\0') + "SC      ";
    struct Case { int card; uint16_t top; std::string bytes; };
    // Card 3 ends its memory at 9C00h, so paragraph 9FFFh lies above the top and holds no MCB
    // there, but blanks with attribute 07h.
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

// The BIOS data area as documented for the four cards, row by row: the
// offsets, then the MCGA/VGA, EGA, CGA and Tandy bytes ("same": as the
// column before, "0": zero bytes). Every byte not listed is 0.
const char* const BIOS_DATA_ROWS[] = {
    "| 00h-03h | F8 03 F8 02 | same | same | same |",
    "| 10h-11h | 67 04 | same | same | same |",
    "| 13h-14h | 80 02 | 80 02 | 80 02 | 70 02 |",
    "| 15h-16h | 00 00 | 00 00 | 00 00 | 80 02 |",
    "| 1Ah, 1Ch | 1E, 1E | same | same | same |",
    "| 40h | 00 | 00 | EE | EE |",
    "| 49h | 03 | same | same | same |",
    "| 4Ah | 50 | same | same | same |",
    "| 4Dh | 10 | same | same | same |",
    "| 51h | 02 | same | same | same |",
    "| 60h-61h | 07 06 | same | same | same |",
    "| 63h-64h | D4 03 | same | same | same |",
    "| 65h, 66h | 29, 30 | same | same | same |",
    "| 6Ch-6Fh | 39 BE 0E 00 | same | same | same |",
    "| 75h | 02 | same | same | same |",
    "| 79h-7Ah, 7Ch-7Dh | 0A 0A, 0A 0A | same | same | same |",
    "| 7Eh-7Fh | 01 01 | same | same | same |",
    "| 80h, 82h | 1E, 3E | same | same | same |",
    "| 84h | 18 | 18 | 00 | 00 |",
    "| 85h | 10 | 0E | 00 | 08 |",
    "| 87h, 88h, 89h | 60, F9, 51 | 60, F9, 51 | 00, 00, 00 | 00, 00, 00 |",
    "| 8Ah | 0B | 00 | 00 | 3F |",
    "| 96h, 97h | 10, 10 | same | same | same |",
    "| A8h-ABh | E8 31 00 C0 | ED 1D 00 C0 | 0 | 0 |",
};

// The hex numbers of a text ("2Bh-2Dh" a range when ranges is set).
std::vector<int> hex_numbers(const std::string& text, bool ranges) {
    std::vector<int> out;
    // The index moves inside the body, by one over other characters and by the whole length of a
    // number. Letters a to f inside words would count as digits, so callers must not pass a "same"
    // cell.
    for (size_t i = 0; i < text.size();) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t used = 0;
        int v = std::stoi(text.substr(i), &used, 16);
        i += used;
        if (i < text.size() && text[i] == 'h') ++i;
        if (ranges && i < text.size() && text[i] == '-') {
            size_t more = 0;
            int last = std::stoi(text.substr(i + 1), &more, 16);
            // Steps over the dash, the digits and the closing h. For "2Bh-2Dh" the index stands on
            // the dash, moves on by 1 + 2 + 1, and 2Bh, 2Ch and 2Dh are added.
            i += 1 + more + 1;
            for (int n = v; n <= last; ++n) out.push_back(n);
        } else {
            out.push_back(v);
        }
    }
    return out;
}

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    size_t at = row.find('|') + 1;
    // A cell is the text between two bars, blanks included; what follows the last bar is dropped.
    // A BIOS data row gives five cells, the offsets and one for each card.
    for (size_t next; (next = row.find('|', at)) != std::string::npos; at = next + 1) out.push_back(row.substr(at, next - at));
    return out;
}

TEST_F(StartMemoryTest, BiosDataPerCard) {
    for (int card = 0; card < 4; ++card) {
        // Starts as zeros, so offsets that no row lists are checked to be 0 as well.
        std::array<uint8_t, 256> want{};
        for (const char* row : BIOS_DATA_ROWS) {
            std::vector<std::string> c = cells(row);
            std::vector<int> offsets = hex_numbers(c[0], true);
            // Cell 0 holds the offsets, so card 0 reads cell 1. A "same" cell sends the search one
            // cell to the left, if need be down to cell 1, which must always hold real values.
            int column = card + 1;
            while (c[size_t(column)].find("same") != std::string::npos) --column;
            std::vector<int> values = hex_numbers(c[size_t(column)], false);
            // A lone 0 stands for zeros at all the offsets of the row, four of them for A8h-ABh.
            // The blanks in the comparison keep "00" from matching.
            if (values.size() == 1 && c[size_t(column)] == " 0 ") values.assign(offsets.size(), 0);
            // Guards the table itself: a row with a missing or extra value stops the test instead
            // of shifting the bytes after it.
            ASSERT_EQ(values.size(), offsets.size()) << row;
            for (size_t i = 0; i < offsets.size(); ++i) want[size_t(offsets[i])] = uint8_t(values[i]);
        }
        // The tick count is the one the start passes.
        want[0x6C] = 0x78, want[0x6D] = 0x56, want[0x6E] = 0x34, want[0x6F] = 0x12;
        SetUp();
        build(card, "");
        for (int offset = 0; offset < 256; ++offset)
            EXPECT_EQ(byte_at(BIOS + uint32_t(offset)), want[size_t(offset)]) << "card " << card << " offset " << std::hex << offset;
    }
}

// The initial vectors as documented: the MCGA/VGA card's in full, and the
// other cards' differences. Groups read "segment:offset: vectors", single
// entries "vector segment:offset".
const char* const VGA_VECTOR_GROUPS[] = {
    "F000:CA60: 00h, 06h, 07h, 2Bh-2Dh, 32h, 34h-40h, 42h, 44h, 45h, 47h-4Ah, 4Ch-5Fh, 66h, 68h-6Fh.",
    "0070:000E: 01h-04h, 0Fh.",
    "F000:CE60: 0Bh-0Dh, 72h, 73h.",
    "0000:0000: 60h-65h, 75h, 78h-FFh.",
};
// The parser counts back from the colon, so an entry must keep two vector digits, an h, one blank
// and four digits on each side of the colon. The separators between entries do not matter.
const char* const VGA_VECTOR_SINGLES =
    "05h F000:FF54; 08h F000:FEA5; 09h F000:E987; 0Ah F000:FF55; 0Eh F000:CCC0; 10h C000:00EE; 11h F000:CB00; "
    "12h F000:CB20; 13h F000:CF40; 14h F000:CB60; 15h F000:CB80; 16h F000:CFA0; 17h F000:CBA0; 18h F000:CCE0; "
    "19h F000:CC40; 1Ah F000:CBC0; 1Bh F000:D1A0; 1Ch F000:CBE0; 1Dh F000:C958; 1Eh FC94:0002; 1Fh C000:05E9; "
    "20h F000:D0C0; 21h F000:D0E0; 22h F000:DAC8; 23h 072F:0128; 24h 072F:0110; 25h F000:D100; 26h F000:D120; "
    "27h F000:D140; 28h F000:D160; 29h F000:D180; 2Ah F000:D220; 2Eh 072F:0118; 2Fh F000:D200; 30h 00D1:C0EA; "
    "31h F000:CAF0; 33h C402:0010; 41h F000:CF60; 43h C000:01E9; 46h F000:CF80; 4Bh F000:D260; 67h C401:0004; "
    "70h F000:CC00; 71h F000:CC20; 74h F000:D000; 76h F000:CC80; 77h F000:CCA0.";
const char* const EGA_VECTOR_CHANGES =
    "13h F000:CEC0; 16h F000:CF20; 1Bh F000:D120; 1Fh C000:0500; 20h F000:D040; 21h F000:D060; 25h F000:D080; "
    "26h F000:D0A0; 27h F000:D0C0; 28h F000:D0E0; 29h F000:D100; 2Ah F000:D1A0; 2Fh F000:D180; 30h 00D1:40EA; "
    "33h C202:0010; 41h F000:CEE0; 43h C000:0100; 46h F000:CF00; 4Bh F000:D1E0; 67h C201:0004; 74h F000:CF80.";
// Applied to card 3 as well, whose own list then changes three vectors on top of this one.
const char* const CGA_VECTOR_CHANGES =
    "10h F000:CE80; 13h F000:CEA0; 16h F000:CF00; 1Bh F000:D100; 1Dh F000:C558; 1Eh FC54:0002; 1Fh FC5B:0000; "
    "20h F000:D020; 21h F000:D040; 25h F000:D060; 26h F000:D080; 27h F000:D0A0; 28h F000:D0C0; 29h F000:D0E0; "
    "2Ah F000:D180; 2Fh F000:D160; 30h 00D1:20EA; 33h C002:0010; 41h F000:CEC0; 43h F000:FA6E; 46h F000:CEE0; "
    "4Bh F000:D1C0; 67h C001:0004; 68h 0000:0000; 74h F000:CF60.";
const char* const TANDY_VECTOR_CHANGES = "43h F000:CA60, 44h F000:FA6E and 68h F000:CA60.";

using Vectors = std::array<int64_t, 256>;

// "vector segment:offset" entries of a text, applied to the table.
void apply_singles(Vectors& v, const std::string& text) {
    for (size_t at = 0; (at = text.find(':', at)) != std::string::npos; ++at) {
        // With the colon at position 8 in "05h F000:FF54", the vector starts at 0 and the segment
        // at 4. The entry becomes F000FF54h, segment in the upper half.
        int vector = std::stoi(text.substr(at - 8, 2), nullptr, 16);
        v[size_t(vector)] = std::stoll(text.substr(at - 4, 4), nullptr, 16) << 16 | std::stoll(text.substr(at + 1, 4), nullptr, 16);
    }
}

Vectors documented_vectors(int card) {
    Vectors v;
    // -1 marks a vector that no text mentions. It must differ from 0, which is the documented
    // address 0000:0000.
    v.fill(-1);
    for (const char* group : VGA_VECTOR_GROUPS) {
        std::string g(group);
        int64_t address = std::stoll(g.substr(0, 4), nullptr, 16) << 16 | std::stoll(g.substr(5, 4), nullptr, 16);
        // The address and its colon and blank take 11 characters; the vector list starts behind
        // them.
        for (int n : hex_numbers(g.substr(11), true)) v[size_t(n)] = address;
    }
    // Order matters, since later lists overwrite earlier ones. Vector 43h on card 3 goes from
    // C000:01E9 to F000:FA6E and finally to F000:CA60.
    apply_singles(v, VGA_VECTOR_SINGLES);
    if (card == 1) apply_singles(v, EGA_VECTOR_CHANGES);
    if (card >= 2) apply_singles(v, CGA_VECTOR_CHANGES);
    if (card == 3) apply_singles(v, TANDY_VECTOR_CHANGES);
    return v;
}

TEST_F(StartMemoryTest, VectorTableBytesPerCard) {
    for (int card = 0; card < 4; ++card) {
        Vectors want = documented_vectors(card);
        SetUp();
        build(card, "");
        for (int n = 0; n < 256; ++n) {
            ASSERT_GE(want[size_t(n)], 0) << "vector " << std::hex << n << " is not documented";
            // A vector is stored with its offset first and its segment two bytes later; 21h sits
            // at linear 84h.
            uint32_t got = uint32_t(word_at(uint32_t(n) * 4 + 2)) << 16 | word_at(uint32_t(n) * 4);
            EXPECT_EQ(got, uint32_t(want[size_t(n)])) << "card " << card << " vector " << std::hex << n;
        }
    }
}

TEST_F(StartMemoryTest, VectorOfAddress) {
    struct Case { int card; uint16_t seg, off; int32_t vector; };
    // An address used by one vector gives that vector, one shared by several gives -2, an unknown
    // one -1. The answer depends on the card: F000:D0E0 is 21h on card 0 but 28h on card 1.
    const Case cases[] = {
        {0, 0xF000, 0xFEA5, 0x08}, {0, 0xF000, 0xD0E0, 0x21}, {0, 0xF000, 0xCA60, -2},
        {0, 0x1234, 0x5678, -1}, {0, 0x0000, 0x0000, -2}, {0, 0xC402, 0x0010, 0x33},
        {1, 0xF000, 0xD0E0, 0x28}, {1, 0xF000, 0xD060, 0x21},
        {2, 0xF000, 0xFA6E, 0x43}, {2, 0xC000, 0x00EE, -1},
        {3, 0xF000, 0xFA6E, 0x44}, {3, 0xF000, 0xCE80, 0x10},
    };
    for (const Case& c : cases) {
        // Only the card is set and nothing is built, so the lookup has to work while the vector
        // table in memory is all zeros.
        cpu_video_card = c.card;
        EXPECT_EQ(bios_vector_of_address(c.seg, c.off), c.vector)
            << c.card << " " << std::hex << c.seg << ":" << c.off;
    }
}

TEST(StartTicks, FromPitTimeAndEpoch) {
    struct Case { uint64_t pit; int64_t offset; int64_t epoch; uint32_t ticks; };
    // 1193182 timer counts are one second, or 18 whole ticks. Count and offset are added: 20
    // seconds less 10 gives the same 182 ticks as 10 seconds alone. Of the epoch only the time of
    // day matters, so 19000 full days change nothing. A negative epoch must be folded into the
    // day: -82800 seconds becomes 3600, where a plain C++ remainder would stay negative.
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
