// The start memory: constant per-card tables of the vectors, BIOS data and the
// top of memory, and the environment block, MCB and PSP built from them.
#include "dos/start_memory.h"

#include <array>
#include <cmath>
#include <cstring>

#include "machine/cpu.h"

namespace {

// Prepares the low memory a DOS program expects to find when it starts. The interrupt vectors and
// BIOS data for the four cards are worked out at compile time, and cpu_video_card picks the row at
// run time. dos_build_start_memory copies that row in, overlays the tick count, then writes the
// environment block, its MCB, the owner names, the bytes at 9FFF0h and finally the PSP, whose FCBs
// are parsed from the command tail. The reverse vector lookup searches the same constant tables,
// not live memory.
constexpr int CARD_COUNT = 4;
constexpr int CARD_EGA = 1;
constexpr int CARD_CGA = 2;
// These values index the per-card arrays, with 0 for MCGA/VGA. Their order matters too:
// make_vectors treats CGA and everything above it as CGA-based.
constexpr int CARD_TANDY = 3;

// The segment sits in the high half, so the value, stored as a little-endian doubleword, has the
// offset-then-segment layout of an interrupt vector.
constexpr uint32_t far_address(uint16_t seg, uint16_t off) { return uint32_t(seg) << 16 | off; }

// Both ends are inclusive; a single vector has first equal to last.
struct VectorRange {
    uint8_t first, last;
    uint32_t address;
};

// Zero cannot mark a missing entry, because several vectors, such as 60h to 65h, are really 0.
constexpr uint32_t UNSET = 0xFFFFFFFFu;

// The MCGA/VGA card's vectors; the other cards start from these.
constexpr VectorRange VGA_VECTORS[] = {
    {0x00, 0x00, far_address(0xF000, 0xCA60)}, {0x06, 0x07, far_address(0xF000, 0xCA60)},
    {0x2B, 0x2D, far_address(0xF000, 0xCA60)}, {0x32, 0x32, far_address(0xF000, 0xCA60)},
    {0x34, 0x40, far_address(0xF000, 0xCA60)}, {0x42, 0x42, far_address(0xF000, 0xCA60)},
    {0x44, 0x45, far_address(0xF000, 0xCA60)}, {0x47, 0x4A, far_address(0xF000, 0xCA60)},
    {0x4C, 0x5F, far_address(0xF000, 0xCA60)}, {0x66, 0x66, far_address(0xF000, 0xCA60)},
    {0x68, 0x6F, far_address(0xF000, 0xCA60)},
    {0x01, 0x04, far_address(0x0070, 0x000E)}, {0x0F, 0x0F, far_address(0x0070, 0x000E)},
    {0x0B, 0x0D, far_address(0xF000, 0xCE60)}, {0x72, 0x73, far_address(0xF000, 0xCE60)},
    {0x60, 0x65, 0}, {0x75, 0x75, 0}, {0x78, 0xFF, 0},
    {0x05, 0x05, far_address(0xF000, 0xFF54)}, {0x08, 0x08, far_address(0xF000, 0xFEA5)},
    {0x09, 0x09, far_address(0xF000, 0xE987)}, {0x0A, 0x0A, far_address(0xF000, 0xFF55)},
    {0x0E, 0x0E, far_address(0xF000, 0xCCC0)}, {0x10, 0x10, far_address(0xC000, 0x00EE)},
    {0x11, 0x11, far_address(0xF000, 0xCB00)}, {0x12, 0x12, far_address(0xF000, 0xCB20)},
    {0x13, 0x13, far_address(0xF000, 0xCF40)}, {0x14, 0x14, far_address(0xF000, 0xCB60)},
    {0x15, 0x15, far_address(0xF000, 0xCB80)}, {0x16, 0x16, far_address(0xF000, 0xCFA0)},
    {0x17, 0x17, far_address(0xF000, 0xCBA0)}, {0x18, 0x18, far_address(0xF000, 0xCCE0)},
    {0x19, 0x19, far_address(0xF000, 0xCC40)}, {0x1A, 0x1A, far_address(0xF000, 0xCBC0)},
    {0x1B, 0x1B, far_address(0xF000, 0xD1A0)}, {0x1C, 0x1C, far_address(0xF000, 0xCBE0)},
    {0x1D, 0x1D, far_address(0xF000, 0xC958)}, {0x1E, 0x1E, far_address(0xFC94, 0x0002)},
    {0x1F, 0x1F, far_address(0xC000, 0x05E9)}, {0x20, 0x20, far_address(0xF000, 0xD0C0)},
    {0x21, 0x21, far_address(0xF000, 0xD0E0)}, {0x22, 0x22, far_address(0xF000, 0xDAC8)},
    {0x23, 0x23, far_address(0x072F, 0x0128)}, {0x24, 0x24, far_address(0x072F, 0x0110)},
    {0x25, 0x25, far_address(0xF000, 0xD100)}, {0x26, 0x26, far_address(0xF000, 0xD120)},
    {0x27, 0x27, far_address(0xF000, 0xD140)}, {0x28, 0x28, far_address(0xF000, 0xD160)},
    {0x29, 0x29, far_address(0xF000, 0xD180)}, {0x2A, 0x2A, far_address(0xF000, 0xD220)},
    {0x2E, 0x2E, far_address(0x072F, 0x0118)}, {0x2F, 0x2F, far_address(0xF000, 0xD200)},
    {0x30, 0x30, far_address(0x00D1, 0xC0EA)}, {0x31, 0x31, far_address(0xF000, 0xCAF0)},
    {0x33, 0x33, far_address(0xC402, 0x0010)}, {0x41, 0x41, far_address(0xF000, 0xCF60)},
    {0x43, 0x43, far_address(0xC000, 0x01E9)}, {0x46, 0x46, far_address(0xF000, 0xCF80)},
    {0x4B, 0x4B, far_address(0xF000, 0xD260)}, {0x67, 0x67, far_address(0xC401, 0x0004)},
    {0x70, 0x70, far_address(0xF000, 0xCC00)}, {0x71, 0x71, far_address(0xF000, 0xCC20)},
    {0x74, 0x74, far_address(0xF000, 0xD000)}, {0x76, 0x76, far_address(0xF000, 0xCC80)},
    {0x77, 0x77, far_address(0xF000, 0xCCA0)},
};

struct VectorChange {
    uint8_t vector;
    uint32_t address;
};

// Lists only the vectors that differ from VGA_VECTORS; the rest are inherited.
constexpr VectorChange EGA_CHANGES[] = {
    {0x13, far_address(0xF000, 0xCEC0)}, {0x16, far_address(0xF000, 0xCF20)},
    {0x1B, far_address(0xF000, 0xD120)}, {0x1F, far_address(0xC000, 0x0500)},
    {0x20, far_address(0xF000, 0xD040)}, {0x21, far_address(0xF000, 0xD060)},
    {0x25, far_address(0xF000, 0xD080)}, {0x26, far_address(0xF000, 0xD0A0)},
    {0x27, far_address(0xF000, 0xD0C0)}, {0x28, far_address(0xF000, 0xD0E0)},
    {0x29, far_address(0xF000, 0xD100)}, {0x2A, far_address(0xF000, 0xD1A0)},
    {0x2F, far_address(0xF000, 0xD180)}, {0x30, far_address(0x00D1, 0x40EA)},
    {0x33, far_address(0xC202, 0x0010)}, {0x41, far_address(0xF000, 0xCEE0)},
    {0x43, far_address(0xC000, 0x0100)}, {0x46, far_address(0xF000, 0xCF00)},
    {0x4B, far_address(0xF000, 0xD1E0)}, {0x67, far_address(0xC201, 0x0004)},
    {0x74, far_address(0xF000, 0xCF80)},
};

constexpr VectorChange CGA_CHANGES[] = {
    {0x10, far_address(0xF000, 0xCE80)}, {0x13, far_address(0xF000, 0xCEA0)},
    {0x16, far_address(0xF000, 0xCF00)}, {0x1B, far_address(0xF000, 0xD100)},
    {0x1D, far_address(0xF000, 0xC558)}, {0x1E, far_address(0xFC54, 0x0002)},
    {0x1F, far_address(0xFC5B, 0x0000)}, {0x20, far_address(0xF000, 0xD020)},
    {0x21, far_address(0xF000, 0xD040)}, {0x25, far_address(0xF000, 0xD060)},
    {0x26, far_address(0xF000, 0xD080)}, {0x27, far_address(0xF000, 0xD0A0)},
    {0x28, far_address(0xF000, 0xD0C0)}, {0x29, far_address(0xF000, 0xD0E0)},
    {0x2A, far_address(0xF000, 0xD180)}, {0x2F, far_address(0xF000, 0xD160)},
    {0x30, far_address(0x00D1, 0x20EA)}, {0x33, far_address(0xC002, 0x0010)},
    {0x41, far_address(0xF000, 0xCEC0)}, {0x43, far_address(0xF000, 0xFA6E)},
    {0x46, far_address(0xF000, 0xCEE0)}, {0x4B, far_address(0xF000, 0xD1C0)},
    {0x67, far_address(0xC001, 0x0004)}, {0x68, 0},
    {0x74, far_address(0xF000, 0xCF60)},
};

// The Tandy's vectors are the CGA card's with these three changed.
constexpr VectorChange TANDY_CHANGES[] = {
    {0x43, far_address(0xF000, 0xCA60)}, {0x44, far_address(0xF000, 0xFA6E)},
    {0x68, far_address(0xF000, 0xCA60)},
};

using VectorTable = std::array<uint32_t, 256>;

template <size_t N>
constexpr void apply_changes(VectorTable& table, const VectorChange (&changes)[N]) {
    for (const VectorChange& c : changes) table[c.vector] = c.address;
}

constexpr VectorTable make_vectors(int card) {
    VectorTable table{};
    for (uint32_t& v : table) v = UNSET;
    // n is an int so that a range ending at FFh can finish; an 8-bit counter would wrap to 0 and
    // never pass r.last.
    for (const VectorRange& r : VGA_VECTORS)
        for (int n = r.first; n <= r.last; ++n) table[n] = r.address;
    if (card == CARD_EGA) apply_changes(table, EGA_CHANGES);
    // The Tandy takes the CGA changes first and its own after them, so vector 68h becomes 0 and
    // then F000:CA60. Swapping the two steps would lose that. The EGA changes are not part of this
    // chain.
    if (card >= CARD_CGA) apply_changes(table, CGA_CHANGES);
    if (card == CARD_TANDY) apply_changes(table, TANDY_CHANGES);
    return table;
}

constexpr bool all_set(const VectorTable& table) {
    for (uint32_t v : table)
        if (v == UNSET) return false;
    return true;
}

constexpr std::array<VectorTable, CARD_COUNT> INITIAL_VECTORS = {
    make_vectors(0), make_vectors(1), make_vectors(2), make_vectors(3)};
// Checking the base table is enough: the other cards start from it, and none of their changes
// writes UNSET.
static_assert(all_set(INITIAL_VECTORS[0]), "every vector of the table is given");

using BiosData = std::array<uint8_t, 256>;

// One byte of the 256 at 400h, with a column for each card in index order.
struct BiosByte {
    uint8_t offset;
    uint8_t value[CARD_COUNT];  // MCGA/VGA, EGA, CGA, Tandy
};

// Offsets not listed stay zero. The values at 6Ch to 6Eh are placeholders in practice, since the
// tick count is written over them.
constexpr BiosByte BIOS_BYTES[] = {
    {0x00, {0xF8, 0xF8, 0xF8, 0xF8}}, {0x01, {0x03, 0x03, 0x03, 0x03}},
    {0x02, {0xF8, 0xF8, 0xF8, 0xF8}}, {0x03, {0x02, 0x02, 0x02, 0x02}},
    {0x10, {0x67, 0x67, 0x67, 0x67}}, {0x11, {0x04, 0x04, 0x04, 0x04}},
    {0x13, {0x80, 0x80, 0x80, 0x70}}, {0x14, {0x02, 0x02, 0x02, 0x02}},
    {0x15, {0x00, 0x00, 0x00, 0x80}}, {0x16, {0x00, 0x00, 0x00, 0x02}},
    {0x1A, {0x1E, 0x1E, 0x1E, 0x1E}}, {0x1C, {0x1E, 0x1E, 0x1E, 0x1E}},
    {0x40, {0x00, 0x00, 0xEE, 0xEE}}, {0x49, {0x03, 0x03, 0x03, 0x03}},
    {0x4A, {0x50, 0x50, 0x50, 0x50}}, {0x4D, {0x10, 0x10, 0x10, 0x10}},
    {0x51, {0x02, 0x02, 0x02, 0x02}}, {0x60, {0x07, 0x07, 0x07, 0x07}},
    {0x61, {0x06, 0x06, 0x06, 0x06}}, {0x63, {0xD4, 0xD4, 0xD4, 0xD4}},
    {0x64, {0x03, 0x03, 0x03, 0x03}}, {0x65, {0x29, 0x29, 0x29, 0x29}},
    {0x66, {0x30, 0x30, 0x30, 0x30}}, {0x6C, {0x39, 0x39, 0x39, 0x39}},
    {0x6D, {0xBE, 0xBE, 0xBE, 0xBE}}, {0x6E, {0x0E, 0x0E, 0x0E, 0x0E}},
    {0x75, {0x02, 0x02, 0x02, 0x02}}, {0x79, {0x0A, 0x0A, 0x0A, 0x0A}},
    {0x7A, {0x0A, 0x0A, 0x0A, 0x0A}}, {0x7C, {0x0A, 0x0A, 0x0A, 0x0A}},
    {0x7D, {0x0A, 0x0A, 0x0A, 0x0A}}, {0x7E, {0x01, 0x01, 0x01, 0x01}},
    {0x7F, {0x01, 0x01, 0x01, 0x01}}, {0x80, {0x1E, 0x1E, 0x1E, 0x1E}},
    {0x82, {0x3E, 0x3E, 0x3E, 0x3E}}, {0x84, {0x18, 0x18, 0x00, 0x00}},
    {0x85, {0x10, 0x0E, 0x00, 0x08}}, {0x87, {0x60, 0x60, 0x00, 0x00}},
    {0x88, {0xF9, 0xF9, 0x00, 0x00}}, {0x89, {0x51, 0x51, 0x00, 0x00}},
    {0x8A, {0x0B, 0x00, 0x00, 0x3F}}, {0x96, {0x10, 0x10, 0x10, 0x10}},
    {0x97, {0x10, 0x10, 0x10, 0x10}}, {0xA8, {0xE8, 0xED, 0x00, 0x00}},
    {0xA9, {0x31, 0x1D, 0x00, 0x00}}, {0xAB, {0xC0, 0xC0, 0x00, 0x00}},
};

constexpr BiosData make_bios_data(int card) {
    BiosData data{};
    for (const BiosByte& b : BIOS_BYTES) data[b.offset] = b.value[card];
    return data;
}

constexpr std::array<BiosData, CARD_COUNT> INITIAL_BIOS_DATA = {
    make_bios_data(0), make_bios_data(1), make_bios_data(2), make_bios_data(3)};

// The 16 bytes at 9FFF0h: the MCB of the BIOS's own block above the program,
// or on the Tandy blank text cells.
using TopBytes = std::array<uint8_t, 16>;

// Only the high byte of the size word varies: 2Ch means 2C00h paragraphs, so the block that starts
// at A000h ends at CC00h.
constexpr TopBytes top_mcb(uint8_t size_high) {
    return {'M', 0x08, 0x00, 0x00, size_high, 0, 0, 0, 'S', 'C', ' ', ' ', ' ', ' ', ' ', ' '};
}

constexpr std::array<TopBytes, CARD_COUNT> MEMORY_TOP_BYTES = {
    top_mcb(0x2C), top_mcb(0x2A), top_mcb(0x28),
    TopBytes{0x20, 0x07, 0x20, 0x07, 0x20, 0x07, 0x20, 0x07,
             0x20, 0x07, 0x20, 0x07, 0x20, 0x07, 0x20, 0x07}};

// The Tandy's 9C00h paragraphs are 624 KB, which agrees with the 0270h its column of BIOS_BYTES
// holds at offsets 13h and 14h.
constexpr uint16_t MEMORY_TOP[CARD_COUNT] = {0x9FFF, 0x9FFF, 0x9FFF, 0x9C00};

// COMSPEC must stay first, because build_environment uses entry 0 again under the program path.
// The strings take 124 bytes with their zeros, so the path starts at byte 127 of the 256-byte
// block; longer strings eat into that room.
constexpr const char* ENVIRONMENT_STRINGS[] = {
    "COMSPEC=Z:\\COMMAND.COM",
    "PATH=Z:\\;Z:\\SYSTEM;Z:\\BIN;Z:\\DOS;Z:\\4DOS;Z:\\DEBUG;Z:\\TEXTUTIL",
    "PROMPT=$P$G",
    "BLASTER=A220 I7 D1 P330 T5",
};

// A longer path is cut, not refused. At 63 characters its closing zero lands at byte 190 of the
// environment block.
constexpr size_t PATH_LIMIT = 63;
constexpr uint32_t TAIL_KEPT_MAX = 126;  // the length byte's largest value

// A card number outside the table falls back to the MCGA/VGA row, so the result can always be used
// as an index.
int card_index() {
    int32_t card = cpu_video_card;
    return card >= 0 && card < CARD_COUNT ? card : 0;
}

// The pointer runs on through flat memory: adding to it does not wrap at the end of the segment.
uint8_t* at(uint16_t seg, uint16_t off) { return &cpu_memory[cpu_linear(seg, off)]; }

void put_word(uint8_t* p, uint16_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

void put_far(uint8_t* p, uint16_t seg, uint16_t off) {
    put_word(p, off);
    put_word(p + 2, seg);
}

// Changes only ASCII a to z, whatever the host locale; other bytes pass through.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Writes the environment block from E:0000: the strings, the count word and
// the program path.
void build_environment(uint16_t env, const char* path, size_t path_length) {
    uint8_t* block = at(env, 0);
    std::memset(block, 0, 256);
    size_t pos = 0;
    for (const char* s : ENVIRONMENT_STRINGS) {
        size_t n = std::strlen(s) + 1;
        std::memcpy(block + pos, s, n);
        pos += n;
    }
    // Follows the last string's own zero, and the pair of zeros is how DOS programs find the end
    // of the list.
    block[pos++] = 0;  // end of the strings
    put_word(block + pos, 0x0001);
    pos += 2;
    // DOS first writes its own shell's name and then the path over it, so a
    // shorter path leaves that name's tail behind.
    size_t n = std::strlen(ENVIRONMENT_STRINGS[0]) + 1;
    std::memcpy(block + pos, ENVIRONMENT_STRINGS[0], n);
    // With C:\A.EXE, the 8 characters and the zero cover the first 9 bytes of the COMSPEC string,
    // and :\COMMAND.COM stays behind them.
    std::memcpy(block + pos, path, path_length);
    block[pos + path_length] = 0;
}

// Takes the part after the last backslash up to a dot or 8 characters, padded with zeros and with
// its case kept: C:\GAMES\PLAY.EXE gives PLAY and four zeros. An empty path gives all zeros.
void owner_name_of(const char* path, size_t path_length, uint8_t name[8]) {
    std::memset(name, 0, 8);
    size_t start = 0;
    for (size_t i = 0; i < path_length; ++i)
        if (path[i] == '\\') start = i + 1;
    for (size_t i = 0; i < 8 && start + i < path_length && path[start + i] != '.'; ++i)
        name[i] = uint8_t(path[start + i]);
}

void build_psp(uint16_t psp, uint16_t env, uint16_t top, const char* tail) {
    uint8_t* p = at(psp, 0);
    // Clears only from the first FCB to the end of the PSP; below 5Ch, bytes that are not set here
    // keep what memory held.
    std::memset(p + 0x5C, 0, 0x100 - 0x5C);
    p[0x00] = 0xCD;
    p[0x01] = 0x20;
    put_word(p + 0x02, top);
    p[0x04] = 0;
    // A far call to F01D:FEF0, linear 1000C0h, which wraps at 1 MB to 000C0h, the slot of vector
    // 30h. On the VGA table the bytes there, EAh C0h D1h 00h and the F0h that begins vector 31h,
    // form a far jump to F000:D1C0. Vectors 30h and 31h therefore have to be changed with this in
    // mind.
    const uint8_t far_call[5] = {0x9A, 0xF0, 0xFE, 0x1D, 0xF0};
    std::memcpy(p + 0x05, far_call, 5);
    // This and the next two are the saved vectors 22h, 23h and 24h; they must match the vector
    // tables, where no card changes them.
    put_far(p + 0x0A, 0xF000, 0xDAC8);
    put_far(p + 0x0E, 0x072F, 0x0128);
    put_far(p + 0x12, 0x072F, 0x0110);
    put_word(p + 0x16, 0x072F);
    const uint8_t handles[5] = {0x01, 0x01, 0x01, 0x00, 0x02};
    std::memcpy(p + 0x18, handles, 5);
    // Fills the remaining 15 of the 20 handle entries with FFh, the mark of a closed handle.
    std::memset(p + 0x1D, 0xFF, 15);
    put_word(p + 0x2C, env);
    put_word(p + 0x2E, 0x05E6);
    put_word(p + 0x30, 0x0749);
    put_word(p + 0x32, 0x0014);
    // Points back at the handle table at 18h in this same PSP; the word 14h at 32h is its length
    // of 20.
    put_far(p + 0x34, psp, 0x0018);
    put_far(p + 0x38, 0xFFFF, 0xFFFF);
    p[0x40] = 0x05;
    p[0x41] = 0x00;
    // INT 21h followed by a far return, so a program can reach DOS by a far call to offset 50h.
    p[0x50] = 0xCD;
    p[0x51] = 0x21;
    p[0x52] = 0xCB;

    // The FCBs take the tail's first two blank-separated words.
    size_t length = std::strlen(tail);
    size_t i = 0;
    while (i < length && tail[i] == ' ') ++i;
    // For the tail "A.TXT B.TXT /S" the first word spans 0 to 5 and the second 6 to 11. A word
    // that is not there has length 0 and yields a blank FCB.
    size_t first = i;
    while (i < length && tail[i] != ' ') ++i;
    size_t first_end = i;
    while (i < length && tail[i] == ' ') ++i;
    size_t second = i;
    while (i < length && tail[i] != ' ') ++i;
    dos_parse_fcb_name(p + 0x5C, tail + first, uint32_t(first_end - first));
    dos_parse_fcb_name(p + 0x6C, tail + second, uint32_t(i - second));

    // The length byte counts the leading blank DOS keeps before the tail.
    uint32_t count = length + 1 < TAIL_KEPT_MAX ? uint32_t(length + 1) : TAIL_KEPT_MAX;
    p[0x80] = uint8_t(count);
    p[0x81] = ' ';
    std::memcpy(p + 0x82, tail, count - 1);
    // The carriage return is not counted. The tail "A.TXT" gives count 6 and the return at 87h; a
    // tail of 125 characters or more gives 126 and puts it at FFh, the last byte of the PSP. An
    // empty tail still counts its blank.
    p[0x81 + count] = 0x0D;
}

}  // namespace

uint16_t dos_memory_top() { return MEMORY_TOP[card_index()]; }

// The environment fill covers 16 paragraphs, and the program's MCB sits just below the PSP, so
// psp_segment must be at least env_segment + 17. Both the path and the tail may be null and then
// count as empty.
void dos_build_start_memory(uint16_t env_segment, uint16_t psp_segment, uint16_t memory_top,
                            const char* program_path, const char* command_tail,
                            uint32_t tick_count) {
    int card = card_index();
    for (int n = 0; n < 256; ++n) {
        uint32_t v = INITIAL_VECTORS[card][n];
        put_far(&cpu_memory[n * 4], uint16_t(v >> 16), uint16_t(v));
    }
    std::memcpy(&cpu_memory[0x400], INITIAL_BIOS_DATA[card].data(), 256);
    // Has to follow the BIOS data copy, which would otherwise put the table's fixed tick bytes
    // back.
    put_word(&cpu_memory[0x46C], uint16_t(tick_count));
    put_word(&cpu_memory[0x46E], uint16_t(tick_count >> 16));

    const char* path = program_path ? program_path : "";
    size_t path_length = strnlen(path, PATH_LIMIT);
    build_environment(env_segment, path, path_length);

    uint8_t name[8];
    owner_name_of(path, path_length, name);
    uint8_t* env_mcb = at(uint16_t(env_segment - 1), 0);
    env_mcb[0] = 'M';
    put_word(env_mcb + 1, psp_segment);
    // The size makes the MCB chain meet: env_segment plus this many paragraphs is psp_segment - 1,
    // where the program's own MCB lies.
    put_word(env_mcb + 3, uint16_t(psp_segment - env_segment - 1));
    std::memcpy(env_mcb + 8, name, 8);
    // Only the name field of the program's MCB is written here; its mark, owner and size are left
    // alone.
    std::memcpy(at(uint16_t(psp_segment - 1), 8), name, 8);

    std::memcpy(&cpu_memory[0x9FFF0], MEMORY_TOP_BYTES[card].data(), 16);
    build_psp(psp_segment, env_segment, memory_top, command_tail ? command_tail : "");
}

// Builds the 16-byte head of an FCB: a zero first byte, 8 name and 3 extension characters in
// capitals padded with blanks, then zeros. For example, readme.text becomes README and TEX. The
// text need not be zero-terminated, as length bounds each read.
void dos_parse_fcb_name(uint8_t* fcb, const char* text, uint32_t length) {
    std::memset(fcb, 0, 16);
    std::memset(fcb + 1, ' ', 11);
    if (length == 0) return;
    uint32_t i = 0;
    for (int k = 0; k < 8 && i < length && text[i] != '.'; ++k, ++i) fcb[1 + k] = uint8_t(upper(text[i]));
    while (i < length && text[i] != '.') ++i;
    // Without a dot the extension keeps its blanks.
    if (i >= length) return;
    ++i;  // past the '.'
    for (int k = 0; k < 3 && i < length; ++k, ++i) fcb[9 + k] = uint8_t(upper(text[i]));
}

// Returns the vector whose start address is exactly this segment and offset, -1 for none and -2
// when several share it. F000:CB20 gives 12h, while F000:CA60 gives -2. Another segment:offset
// pair for the same linear address does not match.
int32_t bios_vector_of_address(uint16_t segment, uint16_t offset) {
    const VectorTable& table = INITIAL_VECTORS[card_index()];
    uint32_t wanted = far_address(segment, offset);
    int32_t found = -1;
    for (int n = 0; n < 256; ++n) {
        if (table[n] != wanted) continue;
        if (found >= 0) return -2;
        found = n;
    }
    return found;
}

uint32_t dos_start_ticks(uint64_t pit_now, int64_t clock_offset, int64_t epoch) {
    constexpr double TICKS_PER_SECOND = 18.2065;
    constexpr int64_t DAY = 86400;
    int64_t time_of_day = epoch % DAY;
    // The remainder takes the sign of epoch, so a time before 1970 is moved into the day: -1
    // becomes 86399.
    if (time_of_day < 0) time_of_day += DAY;
    // Adding as unsigned lets a negative offset wrap without signed overflow: 1000 with an offset
    // of -1500 comes back as -500.
    int64_t pit = int64_t(pit_now + uint64_t(clock_offset));
    double ticks = double(pit) * TICKS_PER_SECOND / double(PIT_HZ) +
                   double(time_of_day) * TICKS_PER_SECOND;
    // Outside the 64-bit range the cast is undefined; such times only come
    // from absurd offsets, so they are held at the range's ends.
    if (!(ticks > -9.0e18)) ticks = -9.0e18;
    if (ticks > 9.0e18) ticks = 9.0e18;
    // Going through int64_t keeps a negative count defined, as its low 32 bits: -1 becomes
    // FFFFFFFFh. With the PIT part at 0, an epoch of 3600 gives 65543.4, cut to 65543.
    return uint32_t(uint64_t(int64_t(std::trunc(ticks))));
}
