// PKLITE decoder: finds the packed stream through the unpacker stub's
// registers, decodes its LZ77 bit stream into one output buffer, then reads
// the relocation table and the start registers that follow the end code.
#include "dos/exe_unpack.h"

namespace {

constexpr uint16_t PKLITE_EXTRA = 0x1000;  // literals masked, long relocation form
constexpr uint16_t PKLITE_LARGE = 0x2000;  // large length table
constexpr uint64_t PKLITE_STUB_WINDOW = 96;
constexpr uint32_t PKLITE_OUTPUT_SIZE = 0xA0000;
constexpr int CODE_ESCAPE = -1;

// The output is built here before it goes to emulated memory; one buffer for
// the process, so that a load takes no memory it could fail to get.
uint8_t pklite_output[PKLITE_OUTPUT_SIZE];

// The stream: bit words (taken from bit 0 up, refilled right after their 16th
// bit) interleaved with whole bytes. A read past the file end breaks it.
struct BitStream {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos;
    uint16_t word;
    int bits_left;
    bool broken;
};

uint8_t stream_byte(BitStream& s) {
    if (s.pos >= s.size) {
        s.broken = true;
        return 0;
    }
    return s.data[s.pos++];
}

uint16_t stream_word(BitStream& s) {
    const uint8_t lo = stream_byte(s);
    return uint16_t(lo | (stream_byte(s) << 8));
}

int stream_bit(BitStream& s) {
    const int bit = s.word & 1;
    s.word = uint16_t(s.word >> 1);
    if (--s.bits_left == 0) {
        s.word = stream_word(s);
        s.bits_left = 16;
    }
    return bit;
}

// A prefix code row: codes first..last of `length` bits (first bit most
// significant) stand for value, value + 1, ...
struct CodeRange {
    int length;
    uint32_t first;
    uint32_t last;
    int value;
};

constexpr CodeRange SMALL_LENGTHS[] = {
    {2, 0b00, 0b00, 3},       {3, 0b010, 0b010, 2},     {3, 0b011, 0b011, CODE_ESCAPE},
    {3, 0b100, 0b101, 4},     {4, 0b1100, 0b1111, 6},
};

constexpr CodeRange LARGE_LENGTHS[] = {
    {2, 0b10, 0b11, 2},
    {3, 0b000, 0b000, 4},
    {4, 0b0010, 0b0011, 5},
    {4, 0b0100, 0b0100, 7},
    {5, 0b01010, 0b01011, 8},
    {5, 0b01100, 0b01100, 10},
    {6, 0b011010, 0b011011, 11},
    {6, 0b011100, 0b011100, CODE_ESCAPE},
    {7, 0b0111010, 0b0111011, 13},
    {7, 0b0111100, 0b0111100, 15},
    {8, 0b01111010, 0b01111011, 16},
    {8, 0b01111100, 0b01111100, 18},
    {9, 0b011111010, 0b011111111, 19},
};

constexpr CodeRange OFFSET_HIGH[] = {
    {1, 0b1, 0b1, 0},
    {4, 0b0000, 0b0001, 1},
    {5, 0b00100, 0b00111, 3},
    {6, 0b010000, 0b010110, 7},
    {7, 0b0101110, 0b0111111, 14},
};

// Reads bits until they form one of the codes; false after 9 bits without one.
template <size_t N>
bool read_code(BitStream& s, const CodeRange (&table)[N], int* value) {
    uint32_t code = 0;
    for (int length = 1; length <= 9; ++length) {
        code = (code << 1) | uint32_t(stream_bit(s));
        for (const CodeRange& row : table) {
            if (row.length == length && code >= row.first && code <= row.last) {
                *value = row.value == CODE_ESCAPE ? CODE_ESCAPE : row.value + int(code - row.first);
                return true;
            }
        }
    }
    return false;
}

// Decodes the stream into out; *out_len is the output length. false when the
// stream is broken or a copy leaves the buffer.
bool pklite_decode(BitStream& s, bool extra, bool large, uint8_t* out, uint32_t* out_len) {
    uint32_t n = 0;
    s.word = stream_word(s);
    s.bits_left = 16;
    while (!s.broken) {
        if (stream_bit(s) == 0) {
            uint8_t byte = stream_byte(s);
            if (extra) byte = uint8_t(byte ^ s.bits_left);
            if (n >= PKLITE_OUTPUT_SIZE) return false;
            out[n++] = byte;
            continue;
        }
        int length = 0;
        if (!(large ? read_code(s, LARGE_LENGTHS, &length) : read_code(s, SMALL_LENGTHS, &length))) return false;
        if (length == CODE_ESCAPE) {
            const uint8_t v = stream_byte(s);
            if (v == 0xFE) continue;
            if (v == 0xFF) break;
            length = v + (large ? 25 : 10);
        }
        uint32_t offset = 0;
        if (length == 2) {
            offset = stream_byte(s);
        } else {
            int high = 0;
            if (!read_code(s, OFFSET_HIGH, &high)) return false;
            offset = uint32_t(high) << 8;
            offset |= stream_byte(s);
        }
        if (s.broken) return false;
        if (offset == 0 || offset > n || uint64_t(n) + uint32_t(length) > PKLITE_OUTPUT_SIZE) return false;
        for (int i = 0; i < length; ++i, ++n) out[n] = out[n - offset];
    }
    if (s.broken) return false;
    *out_len = n;
    return true;
}

// The relocation table after the end code, applied as it is read.
bool pklite_relocate(BitStream& s, bool extra, uint16_t segment) {
    if (extra) {
        // Groups of a count word and offsets; the group frame steps 0FFFh.
        for (uint16_t frame = segment;; frame = uint16_t(frame + 0x0FFF)) {
            const uint16_t count = stream_word(s);
            if (s.broken) return false;
            if (count == 0xFFFF) return true;
            for (uint32_t i = 0; i < count; ++i) {
                const uint16_t offset = stream_word(s);
                if (s.broken) return false;
                exe_relocate(frame, offset, segment);
            }
        }
    }
    for (;;) {
        const uint8_t count = stream_byte(s);
        if (s.broken) return false;
        if (count == 0) return true;
        const uint16_t frame = uint16_t(segment + stream_word(s));
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t offset = stream_word(s);
            if (s.broken) return false;
            exe_relocate(frame, offset, segment);
        }
    }
}

}  // namespace

bool exe_unpack_pklite(const uint8_t* data, size_t size, uint16_t segment, ExeLoadResult* result) {
    const uint16_t flags = exe_word(data, 0x1C);
    const uint64_t header = uint64_t(exe_word(data, 0x08)) * 16;
    uint64_t window_end = header + PKLITE_STUB_WINDOW;
    if (window_end > size) window_end = size;

    // The stub loads CX (B9h) and SI (BEh) before its REP MOVSW (FCh F3h A5h);
    // both figures lead to the packed stream.
    uint64_t mov_cx = header;
    while (mov_cx < window_end && data[mov_cx] != 0xB9) ++mov_cx;
    if (mov_cx + 3 > window_end) return false;
    uint64_t mov_si = mov_cx + 3;
    while (mov_si < window_end && data[mov_si] != 0xBE) ++mov_si;
    if (mov_si >= window_end || window_end - mov_si - 1 < 6) return false;
    const uint64_t k = exe_word(data, mov_cx + 1);
    const uint64_t si = exe_word(data, mov_si + 1);
    if (data[mov_si + 3] != 0xFC || data[mov_si + 4] != 0xF3 || data[mov_si + 5] != 0xA5) return false;
    if (si <= 255) return false;

    BitStream s{};
    s.data = data;
    s.size = size;
    s.pos = (header + 2 * k + si - 0xF1) & ~uint64_t(15);

    uint32_t out_len = 0;
    const bool ok = pklite_decode(s, flags & PKLITE_EXTRA, flags & PKLITE_LARGE, pklite_output, &out_len) &&
                    exe_fits_memory(segment, out_len);
    if (!ok) return false;
    exe_place_bytes(segment, pklite_output, out_len);
    if (!pklite_relocate(s, flags & PKLITE_EXTRA, segment)) return false;

    const uint16_t rel_ss = stream_word(s);
    const uint16_t sp = stream_word(s);
    const uint16_t rel_cs = stream_word(s);
    const uint16_t ip = stream_word(s);
    if (s.broken) return false;
    result->ss = uint16_t(segment + rel_ss);
    result->sp = sp;
    result->cs = uint16_t(segment + rel_cs);
    result->ip = ip;
    result->image_paragraphs = uint16_t((out_len + 15) / 16);
    result->max_paragraphs = 0xFFFF;
    const int64_t min = int64_t(exe_word(data, 0x0A)) + (int64_t(size) - int64_t(header) + 15) / 16 -
                        int64_t(result->image_paragraphs);
    result->min_paragraphs = uint16_t(min < 0 ? 0 : (min > 0xFFFF ? 0xFFFF : min));
    return true;
}
