// The VGA/EGA planar video model and its frame builder.
#include "devices/vga_planar.h"

#include <bit>
#include <cstring>

#include "devices/frame.h"

namespace {

constexpr int PLANE_SIZE = 0x10000;

// Register indexes the model itself acts on.
constexpr int SEQ_MAP_MASK = 2;
constexpr int SEQ_MEMORY_MODE = 4;
constexpr int GFX_SET_RESET = 0;
constexpr int GFX_ENABLE_SET_RESET = 1;
constexpr int GFX_COLOR_COMPARE = 2;
constexpr int GFX_DATA_ROTATE = 3;
constexpr int GFX_READ_MAP = 4;
constexpr int GFX_MODE = 5;
constexpr int GFX_MISC = 6;
constexpr int GFX_COLOR_DONT_CARE = 7;
constexpr int GFX_BIT_MASK = 8;
constexpr int CRTC_START_HIGH = 0x0C;
constexpr int CRTC_START_LOW = 0x0D;
constexpr int CRTC_OFFSET = 0x13;
constexpr int ATTR_MODE_CONTROL = 0x10;
constexpr int ATTR_PLANE_ENABLE = 0x12;
constexpr int ATTR_COLOR_SELECT = 0x14;

uint8_t vga_mode;
// The four planes side by side: plane p's byte at an address is bits
// 8p-8p+7 of its word, and so are the latches'.
uint32_t vga_planes[PLANE_SIZE];
uint32_t vga_latches;
uint8_t vga_seq[8];
uint8_t vga_gfx[16];
uint8_t vga_crtc[32];
uint8_t vga_attr[32];
uint8_t vga_seq_index, vga_gfx_index, vga_crtc_index, vga_attr_index;
uint8_t vga_attr_flip_flop;       // 0: next 3C0h byte is an index, 1: data
uint8_t vga_attr_palette_source;  // bit 5 of the last attribute index byte

// The snapshot lays the latches out as four bytes, plane 0 first.
static_assert(std::endian::native == std::endian::little);

// Four plane bits (bit p for plane p) to a word whose plane-p byte is all
// ones where bit p is set.
struct PlaneBits {
    uint32_t words[16];
};
constexpr PlaneBits make_plane_bits() {
    PlaneBits t{};
    for (int v = 0; v < 16; v++)
        for (int p = 0; p < 4; p++)
            if ((v >> p) & 1) t.words[v] |= 0xFFu << (8 * p);
    return t;
}
constexpr PlaneBits PLANE_BITS = make_plane_bits();

constexpr uint32_t every_plane(uint8_t byte) { return byte * 0x01010101u; }

using PlaneWrite = void (*)(uint32_t& planes, uint8_t value);

// The registers as the accesses use them, worked out whenever one of them is
// written (and after a mode set or a snapshot load) rather than at each
// access.
struct Decoded {
    uint32_t map_mask;    // planes a write reaches
    uint32_t bit_mask;    // bits a write takes from the data, the rest from the latches
    uint32_t keep_value;  // write modes 0 and 3: planes that take the rotated value...
    uint32_t set_reset;   // ...the others take set/reset's bit
    uint8_t write_mode, function, rotate;
    uint8_t compare;      // read mode 1
    uint8_t read_shift;   // read mode 0: the read map's byte
    uint32_t care;        // read mode 1: the planes that take part...
    uint32_t care_colour; // ...and the colour they are compared with
    PlaneWrite write;     // the write mode's and function's own writer
};
Decoded vga_decoded_from_registers();
Decoded vga_decoded = vga_decoded_from_registers();

uint8_t vga_rotate_right(uint8_t value, int count) {
    count &= 7;
    return count ? uint8_t((value >> count) | (value << (8 - count))) : value;
}

// A CPU write of `value` to the four planes at one address, in one write
// mode and with one function.
template <int MODE, int FUNCTION>
void vga_write_as(uint32_t& planes, uint8_t value) {
    const Decoded& d = vga_decoded;
    const uint32_t latches = vga_latches;
    uint32_t data, mask = d.bit_mask;
    if constexpr (MODE == 1) {
        data = latches;
    } else {
        if constexpr (MODE == 2) {
            data = PLANE_BITS.words[value & 0x0F];
        } else {
            uint32_t rotated = every_plane(vga_rotate_right(value, d.rotate));
            data = (rotated & d.keep_value) | d.set_reset;
            if constexpr (MODE == 3) mask &= rotated;
        }
        if constexpr (FUNCTION == 1) data &= latches;
        if constexpr (FUNCTION == 2) data |= latches;
        if constexpr (FUNCTION == 3) data ^= latches;
        data = (data & mask) | (latches & ~mask);
    }
    planes = (planes & ~d.map_mask) | (data & d.map_mask);
}

template <int MODE>
constexpr PlaneWrite WRITE_FUNCTIONS[4] = {vga_write_as<MODE, 0>, vga_write_as<MODE, 1>, vga_write_as<MODE, 2>,
                                           vga_write_as<MODE, 3>};
constexpr const PlaneWrite* WRITERS[4] = {WRITE_FUNCTIONS<0>, WRITE_FUNCTIONS<1>, WRITE_FUNCTIONS<2>,
                                          WRITE_FUNCTIONS<3>};

Decoded vga_decoded_from_registers() {
    Decoded d;
    d.map_mask = PLANE_BITS.words[vga_seq[SEQ_MAP_MASK] & 0x0F];
    d.bit_mask = every_plane(vga_gfx[GFX_BIT_MASK]);
    d.write_mode = vga_gfx[GFX_MODE] & 3;
    d.function = (vga_gfx[GFX_DATA_ROTATE] >> 3) & 3;
    d.rotate = vga_gfx[GFX_DATA_ROTATE] & 7;
    uint32_t set_reset = PLANE_BITS.words[vga_gfx[GFX_SET_RESET] & 0x0F];
    uint32_t enable = d.write_mode == 3 ? 0xFFFFFFFFu : PLANE_BITS.words[vga_gfx[GFX_ENABLE_SET_RESET] & 0x0F];
    d.keep_value = ~enable;
    d.set_reset = set_reset & enable;
    d.compare = (vga_gfx[GFX_MODE] & 0x08) != 0;
    d.read_shift = uint8_t(8 * (vga_gfx[GFX_READ_MAP] & 3));
    d.care = PLANE_BITS.words[vga_gfx[GFX_COLOR_DONT_CARE] & 0x0F];
    d.care_colour = PLANE_BITS.words[vga_gfx[GFX_COLOR_COMPARE] & 0x0F] & d.care;
    d.write = WRITERS[d.write_mode][d.function];
    return d;
}

void vga_decode() { vga_decoded = vga_decoded_from_registers(); }

// Plane address of seg:off, or -1 past the planes' 64 KB.
int32_t vga_plane_address(uint16_t seg, uint16_t off) {
    int32_t linear = (int32_t(seg) - 0xA000) * 16 + off;
    return linear >= 0 && linear < PLANE_SIZE ? linear : -1;
}

// A plane byte spread over 8 nibbles, one per dot from the left: nibble d
// holds bit 7 - d of the plane byte in its bit 0.
struct PlaneSpread {
    uint32_t nibbles[256];
};
constexpr PlaneSpread make_plane_spread() {
    PlaneSpread t{};
    for (int v = 0; v < 256; v++)
        for (int d = 0; d < 8; d++) t.nibbles[v] |= uint32_t((v >> (7 - d)) & 1) << (4 * d);
    return t;
}
constexpr PlaneSpread PLANE_SPREAD = make_plane_spread();

}  // namespace

void vga_mode_reset(uint8_t mode) {
    bool planar = mode == 0x0D || mode == 0x0E || mode == 0x10 || mode == 0x12;
    cpu_planar_on = planar ? 1 : 0;
    vga_mode = mode;

    std::memset(vga_seq, 0, sizeof vga_seq);
    vga_seq[SEQ_MAP_MASK] = 0x0F;
    vga_seq[SEQ_MEMORY_MODE] = 0x06;

    std::memset(vga_gfx, 0, sizeof vga_gfx);
    vga_gfx[GFX_MISC] = 0x05;
    vga_gfx[GFX_COLOR_DONT_CARE] = 0x0F;
    vga_gfx[GFX_BIT_MASK] = 0xFF;

    // The 16-colour modes of 200 lines use the CGA-like palette; the others
    // the EGA's, with brown at 6 and the bright colours at 38h-3Fh.
    if (mode == 0x0D || mode == 0x0E) {
        for (int i = 0; i < 16; i++) vga_attr[i] = uint8_t(i < 8 ? i : 0x10 + i - 8);
    } else {
        static const uint8_t EGA_PALETTE[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
        std::memcpy(vga_attr, EGA_PALETTE, sizeof EGA_PALETTE);
    }
    vga_attr[ATTR_MODE_CONTROL] = 0x01;
    vga_attr[ATTR_PLANE_ENABLE] = 0x0F;
    vga_attr[ATTR_COLOR_SELECT] = 0x00;

    vga_crtc[CRTC_START_HIGH] = 0;
    vga_crtc[CRTC_START_LOW] = 0;
    vga_crtc[CRTC_OFFSET] = mode == 0x0D ? 0x14 : 0x28;

    if (planar) {
        std::memset(vga_planes, 0, sizeof vga_planes);
        vga_latches = 0;
    }
    vga_decode();
}

bool vga_port_write(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C0:
        if (vga_attr_flip_flop == 0) {
            vga_attr_index = value & 0x1F;
            vga_attr_palette_source = (value >> 5) & 1;
        } else {
            vga_attr[vga_attr_index & 0x1F] = value;
        }
        vga_attr_flip_flop ^= 1;
        return true;
    case 0x3C4: vga_seq_index = value; return true;
    case 0x3C5:
        if (vga_seq_index < 8) vga_seq[vga_seq_index] = value;
        if (vga_seq_index == SEQ_MAP_MASK) vga_decoded.map_mask = PLANE_BITS.words[value & 0x0F];
        return true;
    case 0x3CE: vga_gfx_index = value; return true;
    case 0x3CF:
        if (vga_gfx_index == GFX_BIT_MASK) {
            vga_gfx[GFX_BIT_MASK] = value;
            vga_decoded.bit_mask = every_plane(value);
        } else if (vga_gfx_index < 16) {
            vga_gfx[vga_gfx_index] = value;
            vga_decode();
        }
        return true;
    case 0x3D4: vga_crtc_index = value; return true;
    case 0x3D5: if (vga_crtc_index < 32) vga_crtc[vga_crtc_index] = value; return true;
    default: return false;
    }
}

void vga_attribute_flip_flop_reset() { vga_attr_flip_flop = 0; }

void vga_attribute_palette_write(uint8_t index, uint8_t value) {
    if (index < 32) vga_attr[index] = value;
}

uint8_t vga_planar_read(uint16_t seg, uint16_t off) {
    int32_t a = vga_plane_address(seg, off);
    if (a < 0) return 0xFF;
    const Decoded& d = vga_decoded;
    uint32_t latches = vga_latches = vga_planes[a];
    if (!d.compare) return uint8_t(latches >> d.read_shift);

    // Colour compare: a bit is 1 where every plane that takes part matches.
    uint32_t differ = (latches & d.care) ^ d.care_colour;
    differ |= differ >> 16;
    differ |= differ >> 8;
    return uint8_t(~differ);
}

void vga_planar_write(uint16_t seg, uint16_t off, uint8_t value) {
    int32_t a = vga_plane_address(seg, off);
    if (a >= 0) vga_decoded.write(vga_planes[a], value);
}

void vga_visit(StateVisitor visit, uint64_t* cursor) {
    visit(&cpu_planar_on, 1, cursor);
    visit(&vga_mode, 1, cursor);
    visit(&vga_latches, sizeof vga_latches, cursor);
    visit(vga_seq, sizeof vga_seq, cursor);
    visit(vga_gfx, sizeof vga_gfx, cursor);
    visit(vga_crtc, sizeof vga_crtc, cursor);
    visit(vga_attr, sizeof vga_attr, cursor);
    visit(&vga_seq_index, 1, cursor);
    visit(&vga_gfx_index, 1, cursor);
    visit(&vga_crtc_index, 1, cursor);
    visit(&vga_attr_index, 1, cursor);
    visit(&vga_attr_flip_flop, 1, cursor);
    visit(&vga_attr_palette_source, 1, cursor);
    vga_decode();
}

void vga_planar_frame(uint8_t* frame) {
    uint32_t start = uint32_t(vga_crtc[CRTC_START_HIGH]) * 256 + vga_crtc[CRTC_START_LOW];
    uint32_t pitch = vga_crtc[CRTC_OFFSET] ? 2u * vga_crtc[CRTC_OFFSET] : 40u;
    uint8_t plane_enable = vga_attr[ATTR_PLANE_ENABLE] & 0x0F;
    uint8_t color_select = vga_attr[ATTR_COLOR_SELECT];
    bool select_low_bits = (vga_attr[ATTR_MODE_CONTROL] & 0x80) != 0;

    // The 16 attribute entries resolved to DAC indexes once per frame.
    uint8_t dac_index[16];
    for (int c = 0; c < 16; c++) {
        uint8_t p = vga_attr[c & plane_enable];
        dac_index[c] = select_low_bits ? uint8_t((p & 0x0F) | ((color_select & 0x0F) << 4))
                                       : uint8_t((p & 0x3F) | (((color_select >> 2) & 3) << 6));
    }

    // Two dots' colour numbers (low nibble the left dot) to their two DAC
    // indexes, left first.
    uint8_t dot_pairs[256][2];
    for (int v = 0; v < 256; v++) {
        dot_pairs[v][0] = dac_index[v & 0x0F];
        dot_pairs[v][1] = dac_index[v >> 4];
    }

    // A byte of each plane covers 8 dots: the four are read once and their
    // bits spread out into the colour numbers of the 8 dots, a nibble each.
    for (int y = 0; y < FRAME_HEIGHT; y++) {
        uint8_t* out = frame + y * FRAME_WIDTH;
        uint32_t row = start + uint32_t(y) * pitch;
        for (int column = 0; column < FRAME_WIDTH / 8; column++) {
            uint32_t a = (row + uint32_t(column)) & 0xFFFF;
            uint32_t w = vga_planes[a];
            uint32_t colours = PLANE_SPREAD.nibbles[w & 0xFF] | PLANE_SPREAD.nibbles[(w >> 8) & 0xFF] << 1 |
                               PLANE_SPREAD.nibbles[(w >> 16) & 0xFF] << 2 | PLANE_SPREAD.nibbles[w >> 24] << 3;
            for (int pair = 0; pair < 4; pair++)
                std::memcpy(out + column * 8 + pair * 2, dot_pairs[(colours >> (8 * pair)) & 0xFF], 2);
        }
    }
}
