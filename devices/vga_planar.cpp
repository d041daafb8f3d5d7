// The VGA/EGA planar video model and its frame builder.
#include "devices/vga_planar.h"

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
uint8_t vga_planes[4][PLANE_SIZE];
uint8_t vga_latches[4];
uint8_t vga_seq[8];
uint8_t vga_gfx[16];
uint8_t vga_crtc[32];
uint8_t vga_attr[32];
uint8_t vga_seq_index, vga_gfx_index, vga_crtc_index, vga_attr_index;
uint8_t vga_attr_flip_flop;       // 0: next 3C0h byte is an index, 1: data
uint8_t vga_attr_palette_source;  // bit 5 of the last attribute index byte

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

uint8_t vga_expand(uint8_t bits, int p) { return (bits >> p) & 1 ? 0xFF : 0x00; }

uint8_t vga_rotate_right(uint8_t value, int count) {
    count &= 7;
    return count ? uint8_t((value >> count) | (value << (8 - count))) : value;
}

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
        std::memset(vga_latches, 0, sizeof vga_latches);
    }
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
    case 0x3C5: if (vga_seq_index < 8) vga_seq[vga_seq_index] = value; return true;
    case 0x3CE: vga_gfx_index = value; return true;
    case 0x3CF: if (vga_gfx_index < 16) vga_gfx[vga_gfx_index] = value; return true;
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
    for (int p = 0; p < 4; p++) vga_latches[p] = vga_planes[p][a];

    if ((vga_gfx[GFX_MODE] & 0x08) == 0) return vga_latches[vga_gfx[GFX_READ_MAP] & 3];

    // Colour compare: a bit is 1 where every plane that takes part matches.
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; p++) {
        if ((vga_gfx[GFX_COLOR_DONT_CARE] >> p) & 1)
            result &= uint8_t(~(vga_latches[p] ^ vga_expand(vga_gfx[GFX_COLOR_COMPARE], p)));
    }
    return result;
}

void vga_planar_write(uint16_t seg, uint16_t off, uint8_t value) {
    int32_t a = vga_plane_address(seg, off);
    if (a < 0) return;
    uint8_t map_mask = vga_seq[SEQ_MAP_MASK] & 0x0F;
    int write_mode = vga_gfx[GFX_MODE] & 3;

    if (write_mode == 1) {
        for (int p = 0; p < 4; p++)
            if ((map_mask >> p) & 1) vga_planes[p][a] = vga_latches[p];
        return;
    }

    uint8_t set_reset = vga_gfx[GFX_SET_RESET];
    uint8_t enable = vga_gfx[GFX_ENABLE_SET_RESET];
    uint8_t rotated = vga_rotate_right(value, vga_gfx[GFX_DATA_ROTATE] & 7);
    int function = (vga_gfx[GFX_DATA_ROTATE] >> 3) & 3;
    uint8_t mask = vga_gfx[GFX_BIT_MASK];
    if (write_mode == 3) mask &= rotated;

    for (int p = 0; p < 4; p++) {
        if (((map_mask >> p) & 1) == 0) continue;
        uint8_t d;
        if (write_mode == 2) d = vga_expand(value, p);
        else if (write_mode == 3 || ((enable >> p) & 1)) d = vga_expand(set_reset, p);
        else d = rotated;

        uint8_t latch = vga_latches[p];
        uint8_t r = function == 0 ? d : function == 1 ? uint8_t(d & latch)
                  : function == 2 ? uint8_t(d | latch) : uint8_t(d ^ latch);
        vga_planes[p][a] = uint8_t((r & mask) | (latch & ~mask));
    }
}

void vga_visit(StateVisitor visit, uint64_t* cursor) {
    visit(&cpu_planar_on, 1, cursor);
    visit(&vga_mode, 1, cursor);
    visit(vga_latches, sizeof vga_latches, cursor);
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
            uint32_t colours = PLANE_SPREAD.nibbles[vga_planes[0][a]] | PLANE_SPREAD.nibbles[vga_planes[1][a]] << 1 |
                               PLANE_SPREAD.nibbles[vga_planes[2][a]] << 2 | PLANE_SPREAD.nibbles[vga_planes[3][a]] << 3;
            for (int pair = 0; pair < 4; pair++)
                std::memcpy(out + column * 8 + pair * 2, dot_pairs[(colours >> (8 * pair)) & 0xFF], 2);
        }
    }
}
