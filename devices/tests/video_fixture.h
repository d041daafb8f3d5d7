// Helpers shared by the video tests: register writes through the ports, plane
// bytes through the model's own write path, and the model's visited state.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "devices/vga_planar.h"

inline void vga_test_out(uint16_t index_port, uint8_t index, uint8_t value) {
    vga_port_write(index_port, index);
    vga_port_write(uint16_t(index_port + 1), value);
}
inline void vga_test_seq(uint8_t index, uint8_t value) { vga_test_out(0x3C4, index, value); }
inline void vga_test_gfx(uint8_t index, uint8_t value) { vga_test_out(0x3CE, index, value); }
inline void vga_test_crtc(uint8_t index, uint8_t value) { vga_test_out(0x3D4, index, value); }
inline void vga_test_attr(uint8_t index, uint8_t value) {
    vga_attribute_flip_flop_reset();
    vga_port_write(0x3C0, index);
    vga_port_write(0x3C0, value);
}

// Puts one byte into each plane at a plane address, leaving write mode 0,
// replace, no rotation, full bit mask and all planes enabled behind.
inline void vga_test_put(uint16_t addr, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    vga_test_gfx(1, 0);
    vga_test_gfx(3, 0);
    vga_test_gfx(5, 0);
    vga_test_gfx(8, 0xFF);
    const uint8_t bytes[4] = {p0, p1, p2, p3};
    for (int p = 0; p < 4; p++) {
        vga_test_seq(2, uint8_t(1 << p));
        vga_planar_write(0xA000, addr, bytes[p]);
    }
    vga_test_seq(2, 0x0F);
}

// Plane p's byte through read mode 0 (this loads the latches).
inline uint8_t vga_test_plane(uint16_t addr, int p) {
    vga_test_gfx(5, 0);
    vga_test_gfx(4, uint8_t(p));
    return vga_planar_read(0xA000, addr);
}

// The model's visited state as one block, laid out in visit order.
struct VgaTestState {
    uint8_t planar_on, mode, latches[4], seq[8], gfx[16], crtc[32], attr[32];
    uint8_t seq_index, gfx_index, crtc_index, attr_index, flip_flop, palette_source;
    friend bool operator==(const VgaTestState&, const VgaTestState&) = default;
};
static_assert(sizeof(VgaTestState) == 100);

inline void vga_test_save_visitor(void* region, uint64_t size, uint64_t* cursor) {
    std::memcpy(reinterpret_cast<uint8_t*>(*cursor), region, size);
    *cursor += size;
}
inline void vga_test_load_visitor(void* region, uint64_t size, uint64_t* cursor) {
    std::memcpy(region, reinterpret_cast<const uint8_t*>(*cursor), size);
    *cursor += size;
}
inline void vga_test_count_visitor(void*, uint64_t size, uint64_t* cursor) { *cursor += size; }

inline VgaTestState vga_test_state() {
    VgaTestState s;
    uint64_t cursor = reinterpret_cast<uint64_t>(&s);
    vga_visit(vga_test_save_visitor, &cursor);
    return s;
}
