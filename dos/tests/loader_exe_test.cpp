// Program loading from hand-made files: the plain MZ form's figures and
// relocations, and tiny EXEPACK and PKLITE files worked out byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dos/exe_load.h"
#include "dos/tests/fixtures/loader_packers.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t A = 0x0823;

uint16_t mem16(uint32_t linear) { return uint16_t(cpu_memory[linear] | (cpu_memory[linear + 1] << 8)); }

std::string mem_text(uint32_t linear, size_t n) { return std::string(reinterpret_cast<char*>(cpu_memory + linear), n); }

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool load(const Bytes& file, ExeLoadResult* r, uint16_t segment = A) {
    std::memset(cpu_memory, 0, MEMORY_SIZE);
    return exe_load(file.data(), file.size(), segment, r);
}

// A plain MZ file: a 2-paragraph header, the image, CS 1 IP 4 SS 2 SP 80h.
Bytes plain(const Bytes& image) { return mz_wrap(image, 2, 1, 4, 2, 0x80, 0x10, 0x20); }

Bytes image_of(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 1);
    return b;
}


TEST(LoaderPlainMz, StartFiguresAndImage) {
    const Bytes image = image_of(100);
    ExeLoadResult r{};
    ASSERT_TRUE(load(plain(image), &r));
    EXPECT_EQ(r.cs, A + 1);
    EXPECT_EQ(r.ip, 4);
    EXPECT_EQ(r.ss, A + 2);
    EXPECT_EQ(r.sp, 0x80);
    EXPECT_EQ(r.min_paragraphs, 0x10);
    EXPECT_EQ(r.max_paragraphs, 0x20);
    EXPECT_EQ(r.image_paragraphs, 7);  // 100 bytes
    EXPECT_EQ(0, std::memcmp(cpu_memory + A * 16, image.data(), image.size()));
    EXPECT_EQ(cpu_memory[A * 16 + 100], 0);
}

TEST(LoaderPlainMz, LengthFromPageFigures) {
    struct Case {
        const char* what;
        uint16_t pages, last_page, header_paragraphs;
        size_t file_size;
        int expect_bytes;  // -1: refused
    };
    const Case cases[] = {
        {"last page word 0 is a whole page", 2, 0, 2, 1100, 1024 - 32},
        {"last page word counts the last page", 2, 0x10, 2, 1100, 512 + 16 - 32},
        {"pages claim more than the file holds", 9, 0, 2, 700, 700 - 32},
        {"length comes out negative", 0, 5, 2, 700, -1},
        {"header lies past the image", 1, 0, 40, 512, -1},
        {"header exactly fills the image", 1, 0x40, 4, 700, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = plain(image_of(c.file_size - 32));
        put16(file, 2, c.last_page);
        put16(file, 4, c.pages);
        put16(file, 8, c.header_paragraphs);
        ExeLoadResult r{};
        const bool ok = load(file, &r);
        ASSERT_EQ(ok, c.expect_bytes >= 0);
        if (!ok) continue;
        const size_t h = size_t(c.header_paragraphs) * 16;
        EXPECT_EQ(r.image_paragraphs, (c.expect_bytes + 15) / 16);
        EXPECT_EQ(0, std::memcmp(cpu_memory + A * 16, file.data() + h, size_t(c.expect_bytes)));
        EXPECT_EQ(cpu_memory[A * 16 + size_t(c.expect_bytes)], 0);
    }
}

TEST(LoaderPlainMz, RefusesWhatIsNotAProgram) {
    ExeLoadResult r{};
    EXPECT_FALSE(load(Bytes(27, 'M'), &r));
    Bytes file = plain(image_of(64));
    file.resize(28);
    file[8] = 1;  // a one-paragraph header
    EXPECT_TRUE(load(file, &r)) << "28 bytes with MZ and a header that fits are loadable";
    file[1] = 'X';
    EXPECT_FALSE(load(file, &r));
    EXPECT_FALSE(exe_load(nullptr, 0, A, &r));
    // An image reaching past 640 KB from its load segment.
    EXPECT_FALSE(load(plain(image_of(600)), &r, 0x9FE0));
    EXPECT_TRUE(load(plain(image_of(512)), &r, 0x9FE0));
}

TEST(LoaderPlainMz, Relocations) {
    Bytes file = plain(image_of(0x300));
    // Entries (offset, segment): one in paragraph 0, one two paragraphs on,
    // one whose segment wraps past FFFFh with the load segment added.
    const uint16_t entries[][2] = {{0x0010, 0x0000}, {0x0003, 0x0002}, {0x0004, 0xF800}};
    put16(file, 6, 3);
    put16(file, 0x18, 0x1C);
    for (int i = 0; i < 3; ++i) {
        put16(file, 0x1C + 4 * size_t(i), entries[i][0]);
        put16(file, 0x1E + 4 * size_t(i), entries[i][1]);
    }
    const Bytes image(file.begin() + 32, file.end());
    ExeLoadResult r{};
    ASSERT_TRUE(load(file, &r));
    EXPECT_EQ(mem16(A * 16 + 0x10), uint16_t((image[0x10] | (image[0x11] << 8)) + A));
    EXPECT_EQ(mem16(A * 16 + 0x23), uint16_t((image[0x23] | (image[0x24] << 8)) + A));
    EXPECT_EQ(mem16(((A + 0xF800) & 0xFFFF) * 16 + 4), A);  // 0023h:0004h held zero

    // An entry past the end of the file ends the table: it and all after it are
    // ignored and the load succeeds.
    put16(file, 0x18, uint16_t(file.size() - 6));  // the first entry lies half outside
    ASSERT_TRUE(load(file, &r));
    EXPECT_EQ(0, std::memcmp(cpu_memory + A * 16, image.data(), image.size()));
}

TEST(LoaderPlainMz, RelocationsAddressSegmentTimesSixteenPlusOffset) {
    // (A + F7DCh) mod 10000h = FFFFh. The word a relocation changes is at
    // FFFFh x 16 + offset, in the memory above 1 MB, with its second byte
    // right after its first; nothing wraps to the bottom of memory.
    Bytes file = plain(image_of(64));
    put16(file, 6, 2);
    put16(file, 0x18, 0x1C);
    put16(file, 0x1C, 0x0020);
    put16(file, 0x1E, 0xF7DC);
    put16(file, 0x20, 0xFFFF);
    put16(file, 0x22, 0xF7DC);
    ExeLoadResult r{};
    ASSERT_TRUE(load(file, &r));
    EXPECT_EQ(mem16(0x100010), A);  // FFFF:0020
    EXPECT_EQ(mem16(0x10FFEF), A);  // FFFF:FFFF and the byte after it
    EXPECT_EQ(mem16(0x000010), 0);  // not the vectors at the bottom
    EXPECT_EQ(mem16(0x00FFEF), 0);
}

TEST(LoaderPlainMz, NoRbAtTheEntrySegmentCopiesUnchanged) {
    Bytes image = image_of(64);
    image[16 + 16] = 'R';
    image[16 + 17] = 'X';  // CS is 1: bytes 16-17 of paragraph 1
    ExeLoadResult r{};
    ASSERT_TRUE(load(plain(image), &r));
    EXPECT_EQ(0, std::memcmp(cpu_memory + A * 16, image.data(), image.size()));
    EXPECT_EQ(r.cs, A + 1);
}

// ------------------------------------------------------------------ EXEPACK


// Output "ABCD" (kept as it is), "xyz" (copy, the last command run) and 25
// bytes of 55h (fill, the first command run): two paragraphs.
Bytes hand_exepack_packed() {
    Bytes p = bytes_of("ABCDxyz");
    const uint8_t tail[] = {0x03, 0x00, 0xB3, 0x55, 0x19, 0x00, 0xB0, 0xFF, 0xFF};
    p.insert(p.end(), tail, tail + sizeof tail);
    return p;  // 16 bytes, the last two padding
}

// The file around packed data: EXEPACK header (IP 0005h, CS 0001h, SP 0100h,
// SS 0002h, 2 paragraphs), stub text, relocations of group 0 (offset 0002h)
// and group 1 (offset 0000h).
// A last_offset other than -1 adds that offset to group 15.
Bytes hand_exepack(const Bytes& packed, uint16_t paragraphs = 2, const char* text = "Packed file is corrupt",
                   int last_offset = -1) {
    Bytes image = packed;
    const size_t e = image.size();
    put16(image, e + 0x00, 0x0005);
    put16(image, e + 0x02, 0x0001);
    put16(image, e + 0x08, 0x0100);
    put16(image, e + 0x0A, 0x0002);
    put16(image, e + 0x0C, paragraphs);
    image.resize(e + 16, 0);
    image.push_back('R');
    image.push_back('B');
    image.insert(image.end(), text, text + std::strlen(text));
    for (int g = 0; g < 16; ++g) {
        const size_t at = image.size();
        put16(image, at, g < 2 || (g == 15 && last_offset >= 0) ? 1 : 0);
        if (g == 0) put16(image, at + 2, 0x0002);
        if (g == 1) put16(image, at + 2, 0x0000);
        if (g == 15 && last_offset >= 0) put16(image, at + 2, uint16_t(last_offset));
    }
    return mz_wrap(image, 2, uint16_t(e / 16), 0x12, 0, 0x80, 3, 4);
}


TEST(LoaderExepack, HandWorkedStream) {
    ExeLoadResult r{};
    ASSERT_TRUE(load(hand_exepack(hand_exepack_packed()), &r));
    std::string expect = "ABCDxyz" + std::string(25, '\x55');
    const uint16_t cd = uint16_t('C' | ('D' << 8)) + A;
    expect[2] = char(cd & 0xFF);
    expect[3] = char(cd >> 8);
    EXPECT_EQ(mem_text(A * 16, 32), expect);
    EXPECT_EQ(cpu_memory[A * 16 + 32], 0);
    EXPECT_EQ(mem16((A + 0x1000) * 16), A) << "group 1 is the frame 1000h paragraphs on";
    EXPECT_EQ(r.cs, A + 1);
    EXPECT_EQ(r.ip, 5);
    EXPECT_EQ(r.ss, A + 2);
    EXPECT_EQ(r.sp, 0x100);
    EXPECT_EQ(r.image_paragraphs, 2);
    EXPECT_EQ(r.min_paragraphs, 3);
    EXPECT_EQ(r.max_paragraphs, 4);

    // Group 15's frame is A + F000h: offset FFF0h is at F823h x 16 + FFF0h,
    // above 1 MB.
    ASSERT_TRUE(load(hand_exepack(hand_exepack_packed(), 2, "Packed file is corrupt", 0xFFF0), &r));
    EXPECT_EQ(mem16(0x108220), A);
    EXPECT_EQ(mem16(0x008220), 0);
}

TEST(LoaderExepack, BrokenFilesAreRefused) {
    struct Case {
        const char* what;
        Bytes packed;
        uint16_t paragraphs;
        const char* text;
    };
    auto with = [](std::initializer_list<uint8_t> tail) {
        Bytes p = bytes_of("ABCDxyz");
        p.insert(p.end(), tail);
        while (p.size() % 16) p.push_back(0xFF);
        return p;
    };
    const Case cases[] = {
        {"stub lacks the text", hand_exepack_packed(), 2, "Packed file is korrupt"},
        {"copy count exceeds the packed data left", with({0x09, 0x00, 0xB3, 0x55, 0x19, 0x00, 0xB0}), 2,
         "Packed file is corrupt"},
        {"copy count exceeds the output left", with({0x03, 0x00, 0xB3, 0x55, 0x1D, 0x00, 0xB0}), 2,
         "Packed file is corrupt"},
        {"fill count exceeds the output left", with({0x03, 0x00, 0xB3, 0x55, 0x21, 0x00, 0xB0}), 2,
         "Packed file is corrupt"},
        {"unknown command", with({0x03, 0x00, 0xB3, 0x55, 0x19, 0x00, 0xB4}), 2, "Packed file is corrupt"},
        {"no last command", with({0x03, 0x00, 0xB2, 0x55, 0x19, 0x00, 0xB0}), 2, "Packed file is corrupt"},
        {"last command does not meet the prefix", with({0x03, 0x00, 0xB3, 0x55, 0x19, 0x00, 0xB0}), 3,
         "Packed file is corrupt"},
        {"fill with no byte before its count", Bytes{0x20, 0x00, 0xB1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         2, "Packed file is corrupt"},
        {"unpacked size past 640 KB", hand_exepack_packed(), 0xA000, "Packed file is corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExeLoadResult r{};
        EXPECT_FALSE(load(hand_exepack(c.packed, c.paragraphs, c.text), &r));
    }
    // A relocation table cut short by the end of the image.
    Bytes file = hand_exepack(hand_exepack_packed());
    file.resize(file.size() - 4);
    file[2] = uint8_t(file.size() % 512);
    ExeLoadResult r{};
    EXPECT_FALSE(load(file, &r));
}

// ------------------------------------------------------------------- PKLITE


Bytes with_start(Bytes stream) {
    // Relative SS 0010h, SP 0200h, relative CS 0000h, IP 0003h.
    const uint8_t start[] = {0x10, 0x00, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00};
    stream.insert(stream.end(), start, start + sizeof start);
    return stream;
}


// Small table: literal 'A', literal 'B', copy length 3 (code 00) offset 2
// (high code 1, low byte 02h), end (escape 011, FFh). Bits from bit 0 of the
// first word: 0 0 1 00 1 1 011 = 0364h; bytes follow in the order read.
TEST(LoaderPklite, HandWorkedSmallTable) {
    ExeLoadResult r{};
    ASSERT_TRUE(load(pklite_wrap(with_start({0x64, 0x03, 'A', 'B', 0x02, 0xFF, 0x00}), 0, 0x30), &r));
    EXPECT_EQ(mem_text(A * 16, 6), std::string("ABABA\0", 6));
    EXPECT_EQ(r.ss, A + 0x10);
    EXPECT_EQ(r.sp, 0x200);
    EXPECT_EQ(r.cs, A);
    EXPECT_EQ(r.ip, 3);
    EXPECT_EQ(r.image_paragraphs, 1);
    EXPECT_EQ(r.max_paragraphs, 0xFFFF);
    // Header word 0Ah + (file size - header + 15) / 16 - image paragraphs.
    const size_t file_paragraphs = (0x70 + 7 + 8 + 15) / 16;
    EXPECT_EQ(r.min_paragraphs, 0x30 + file_paragraphs - 1);
    ASSERT_TRUE(load(pklite_wrap(with_start({0x64, 0x03, 'A', 'B', 0x02, 0xFF, 0x00}), 0, 0), &r));
    EXPECT_EQ(r.min_paragraphs, file_paragraphs - 1);
}

// Large table: literal 'Q', copy length 2 (code 10) offset 1, end (escape
// 011100, FFh): bits 0 1 10 1 011100 = 01D6h.
TEST(LoaderPklite, HandWorkedLargeTable) {
    ExeLoadResult r{};
    ASSERT_TRUE(load(pklite_wrap(with_start({0xD6, 0x01, 'Q', 0x01, 0xFF, 0x00}), PK_LARGE, 0), &r));
    EXPECT_EQ(mem_text(A * 16, 4), std::string("QQQ\0", 4));
}

// "Extra": each literal is XORed with the bits left in the current word. The
// ABABA stream with 'A'^15 and 'B'^14, and the long relocation form's end
// FFFFh. Read without the flag the same literals give wrong bytes.
TEST(LoaderPklite, HandWorkedExtraXor) {
    ExeLoadResult r{};
    ASSERT_TRUE(load(pklite_wrap(with_start({0x64, 0x03, 'A' ^ 15, 'B' ^ 14, 0x02, 0xFF, 0xFF, 0xFF}), PK_EXTRA, 0), &r));
    EXPECT_EQ(mem_text(A * 16, 5), "ABABA");
    ASSERT_TRUE(load(pklite_wrap(with_start({0x64, 0x03, 'A' ^ 15, 'B' ^ 14, 0x02, 0xFF, 0x00}), 0, 0), &r));
    EXPECT_EQ(mem_text(A * 16, 5), "NLNLN");
}

// Three FEh escapes (1 011 each) take 12 bits; four literals take bits 13-16.
// The fourth word is fetched right after the 16th bit, before the fourth
// literal's byte, whose mask is therefore 16; then end 1 011 FFh.
TEST(LoaderPklite, HandWorkedRefillBeforeLiteral) {
    const Bytes stream = {0xDD, 0x0D, 0xFE, 0xFE, 0xFE, 'W' ^ 3, 'X' ^ 2, 'Y' ^ 1,
                          0x0D, 0x00, 'Z' ^ 16, 0xFF, 0xFF, 0xFF};
    ExeLoadResult r{};
    ASSERT_TRUE(load(pklite_wrap(with_start(stream), PK_EXTRA, 0), &r));
    EXPECT_EQ(mem_text(A * 16, 5), std::string("WXYZ\0", 5));
    EXPECT_EQ(r.image_paragraphs, 1);
}

TEST(LoaderPklite, Relocations) {
    // 20 literal zero bytes, then the end code; the word refills after 16 bits.
    Bytes s;
    int used = 0;
    size_t word_at = 0;
    auto open_word = [&]() { word_at = s.size(); s.push_back(0); s.push_back(0); used = 0; };
    auto bit = [&](int b) {
        if (b) s[word_at + size_t(used / 8)] |= uint8_t(1 << (used % 8));
        if (++used == 16) open_word();
    };
    open_word();
    for (int i = 0; i < 20; ++i) {
        bit(0);
        s.push_back(0);
    }
    for (int b : {1, 0, 1, 1}) bit(b);
    s.push_back(0xFF);

    // Short form: 2 entries with segment 0001h (offsets 0000h, 0004h), then 1
    // entry with segment 0000h (offset 0008h); end 00h.
    // The words each table changes, against a load with an empty table.
    auto base = [&](bool extra) {
        Bytes empty = s;
        if (extra) empty.push_back(0xFF);
        empty.push_back(extra ? 0xFF : 0x00);
        ExeLoadResult r0{};
        EXPECT_TRUE(load(pklite_wrap(with_start(empty), extra ? PK_EXTRA : 0, 0), &r0));
        return Bytes(cpu_memory + A * 16, cpu_memory + A * 16 + 20);
    };
    auto base16 = [](const Bytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); };

    Bytes short_form = s;
    const uint8_t table[] = {0x02, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00};
    short_form.insert(short_form.end(), table, table + sizeof table);
    ExeLoadResult r{};
    ASSERT_TRUE(load(pklite_wrap(with_start(short_form), 0, 0), &r));
    EXPECT_EQ(mem16(A * 16 + 0x10), A);
    EXPECT_EQ(mem16(A * 16 + 0x14), A);
    EXPECT_EQ(mem16(A * 16 + 0x08), A);
    EXPECT_EQ(mem16(A * 16 + 0x00), 0);

    // Long form ("extra", literals masked): group 0 (segment A) offset 0002h;
    // group 1 (A + 0FFFh) offset 0006h; end FFFFh.
    const Bytes masked = base(true);
    Bytes long_form = s;
    const uint8_t long_table[] = {0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x06, 0x00, 0xFF, 0xFF};
    long_form.insert(long_form.end(), long_table, long_table + sizeof long_table);
    ASSERT_TRUE(load(pklite_wrap(with_start(long_form), PK_EXTRA, 0), &r));
    EXPECT_EQ(mem16(A * 16 + 0x02), uint16_t(base16(masked, 2) + A));
    EXPECT_EQ(mem16(A * 16 + 0x04), base16(masked, 4));
    EXPECT_EQ(mem16((A + 0x0FFF) * 16 + 0x06), A);

    // Short form, segment F7DCh: (A + F7DCh) mod 10000h = FFFFh, and the
    // word is at FFFFh x 16 + 0020h, above 1 MB.
    Bytes high = s;
    const uint8_t high_table[] = {0x01, 0xDC, 0xF7, 0x20, 0x00, 0x00};
    high.insert(high.end(), high_table, high_table + sizeof high_table);
    ASSERT_TRUE(load(pklite_wrap(with_start(high), 0, 0), &r));
    EXPECT_EQ(mem16(0x100010), A);
    EXPECT_EQ(mem16(0x000010), 0);

    // Cut inside the table: refused.
    Bytes cut = s;
    cut.insert(cut.end(), table, table + 5);
    EXPECT_FALSE(load(pklite_wrap(cut, 0, 0), &r));
}

TEST(LoaderPklite, BrokenFilesAreRefused) {
    const Bytes good = with_start({0x64, 0x03, 'A', 'B', 0x02, 0xFF, 0x00});
    ExeLoadResult r{};
    ASSERT_TRUE(load(pklite_wrap(good, 0, 0), &r));
    struct Case {
        const char* what;
        size_t at;       // file offset to patch
        uint8_t value;
    };
    const size_t h = 0x60, st = PKLITE_WRAP_STREAM_AT;
    const Case cases[] = {
        {"no MOV CX in the stub window", h + 3, 0x90},
        {"no MOV SI after it", h + 6, 0x90},
        {"no REP MOVSW after MOV SI", h + 11, 0x90},
        {"SI figure of 255 or less", h + 8, 0x00},
        {"copy offset 0", st + 4, 0x00},
        {"copy reaching before the output", st + 4, 0x03},
        {"end code turned into a long copy reaching before the output", st + 5, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = pklite_wrap(good, 0, 0);
        file[c.at] = c.value;
        EXPECT_FALSE(load(file, &r));
    }
    // The stub window is bounded by the file's end.
    Bytes stub_cut = pklite_wrap(good, 0, 0);
    stub_cut.resize(h + 10);
    EXPECT_FALSE(load(stub_cut, &r));
    // A stream that ends in the middle of a bit word.
    Bytes mid_word = pklite_wrap(with_start({0x64, 0x03, 'A', 'B', 0x02}), 0, 0);
    mid_word.resize(st + 5);
    EXPECT_FALSE(load(mid_word, &r));
}

// The stub's figures: the stream starts at H + 2K + S - F1h rounded down to a
// paragraph, and the MOV SI and its REP MOVSW must end inside the 96-byte
// window at H, at least 6 bytes following the BEh there.
TEST(LoaderPklite, StubFiguresAndWindow) {
    const Bytes good = with_start({0x64, 0x03, 'A', 'B', 0x02, 0xFF, 0x00});
    const size_t h = 0x60;
    const uint16_t si = uint16_t(0x70 + 0xF1 - 2 * 0x10);  // the wrapper's S
    struct Case {
        const char* what;
        uint16_t si;
        bool loads;  // loads and gives ABABA
    };
    const Case si_cases[] = {
        {"S as the wrapper sets it", si, true},
        {"S 15 higher rounds down to the same paragraph", uint16_t(si + 15), true},
        {"S 1 lower starts a paragraph early (NOP bytes, no ABABA)", uint16_t(si - 1), false},
    };
    for (const Case& c : si_cases) {
        SCOPED_TRACE(c.what);
        Bytes file = pklite_wrap(good, 0, 0);
        put16(file, h + 7, c.si);
        ExeLoadResult r{};
        const bool same = load(file, &r) && mem_text(A * 16, 6) == std::string("ABABA\0", 6);
        EXPECT_EQ(same, c.loads);
    }
    // MOV SI, S; CLD; REP MOVSW moved to window offsets 89 (6 bytes follow
    // the BEh inside the window) and 90 (only 5 follow).
    for (size_t at : {size_t(89), size_t(90)}) {
        SCOPED_TRACE(at);
        Bytes file = pklite_wrap(good, 0, 0);
        for (size_t i = 6; i < 12; ++i) file[h + i] = 0x90;
        const uint8_t mov_si[] = {0xBE, uint8_t(si), uint8_t(si >> 8), 0xFC, 0xF3, 0xA5};
        std::memcpy(file.data() + h + at, mov_si, sizeof mov_si);
        ExeLoadResult r{};
        EXPECT_EQ(load(file, &r), at == 89);
    }
}

}  // namespace JABWELL_TEST_ID
