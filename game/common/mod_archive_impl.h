// Archive helpers and the run-length loader. Included only by the file of
// each program that instantiates them.
#pragma once

#include "game/common/mod_archive.h"
#include "game/kit/routine.h"

namespace mod_archive_detail {

constexpr uint16_t MAP_BYTES = 16, HEADER = 16;

// DX:AX back from the worker, the two argument words removed.
template <class P>
void load_entry(Here<P>& R, uint16_t mode) {
    R.enter(0);
    R.block(4);
    R.call_far(P::Rid::mod_load_rle_archive_file, R.arg(0), mode);
    R.leave_ret_far();
}

// The signed product height x width of entry i, in 16 bits.
template <class P>
uint16_t pixels(Here<P>& R, Far a, int16_t i) {
    R.call_far(P::Rid::surf_shape_table_entry, a, i);
    R.block(6);
    Far e{cpu_regs.AX, cpu_regs.DX};
    return uint16_t(int32_t(int16_t(R.word_at(e.seg, uint16_t(e.off + 2)))) * int16_t(R.word_at(e.seg, e.off)));
}

}  // namespace mod_archive_detail

// (map): the 16 bytes become the colour map.
template <class P>
void mod_copy_block16() {  // 3334:000A
    Here<P> R{P::Rid::mod_copy_block16};
    R.enter(0);
    R.block(3);
    Far q = R.arg_far(0);
    for (int16_t i = 0; i < int16_t(mod_archive_detail::MAP_BYTES); i++) {
        R.block(6);
        R.set_ds_byte(uint16_t(P::ds::mod_colour_map + i), R.byte_at(q.seg, uint16_t(q.off + i)));
        R.poll();
    }
    R.leave_ret_far();
}

// (archive): AX = paragraphs of the largest entry with 32 bytes to spare.
template <class P>
void mod_largest_bitmap_paragraphs() {  // 360A:000E
    Here<P> R{P::Rid::mod_largest_bitmap_paragraphs};
    R.enter(0);
    R.block(3);
    Far a = R.arg_far(0);
    R.call_far(P::Rid::surf_shape_table_count, a);
    int16_t n = int16_t(cpu_regs.AX);
    uint16_t m = 0;
    for (int16_t i = 0; i < n; i++) {
        uint16_t v = uint16_t(uint16_t(mod_archive_detail::pixels(R, a, i) + 32) >> 4);
        R.block(4);
        if (m < v) m = v;
        R.poll();
    }
    cpu_regs.AX = m;
    R.leave_ret_far();
}

// (archive): AX = paragraphs of the archive expanded to a byte a pixel,
// 16 + 8N + the entries' (16 + 8 x pixels) + 16 bytes, rounded down.
template <class P>
void mod_expanded_paragraphs() {  // 3611:000E
    Here<P> R{P::Rid::mod_expanded_paragraphs};
    R.enter(4);
    R.block(3);
    Far a = R.arg_far(0);
    R.call_far(P::Rid::surf_shape_table_count, a);
    int16_t n = int16_t(cpu_regs.AX);
    R.block(6);
    uint32_t total = uint32_t(int32_t(int16_t(n * 8 + 16)));
    for (int16_t i = 0; i < n; i++) {
        uint16_t bytes = uint16_t(mod_archive_detail::pixels(R, a, i) << 3);
        R.block(8);
        total += uint32_t(bytes) + mod_archive_detail::HEADER;
        R.poll();
    }
    R.block(4);
    R.set_local_dword(-4, total + 16);
    R.call_far_callee_pops(P::Rid::rtl_lshr_assign, R.local_addr(-4), uint16_t(4));
    cpu_regs.AX = R.local(-4);
    R.leave_ret_far();
}

template <class P>
void mod_load_rle_archive() {  // 358D:0004: a missing file stops the game
    Here<P> R{P::Rid::mod_load_rle_archive};
    mod_archive_detail::load_entry(R, 1);
}

template <class P>
void mod_load_rle_archive_opt() {  // 358D:0018: 0:0 for a missing file
    Here<P> R{P::Rid::mod_load_rle_archive_opt};
    mod_archive_detail::load_entry(R, 0);
}

// (name, mode): a kept block of the name, or the archive loaded, packed
// into a new block of the name and moved down where the plain copy was.
template <class P>
void mod_load_rle_archive_file() {  // 358D:002A
    Here<P> R{P::Rid::mod_load_rle_archive_file};
    R.enter(0);
    R.block(3);
    uint16_t name = R.arg(0);
    R.call_far(P::Rid::mem_find_block, name);
    R.block(2);
    R.call_far(P::Rid::mem_prepare_load, cpu_regs.AX);
    R.block(3);
    if (cpu_regs.AX != 0 || cpu_regs.DX != 0) {
        R.leave_ret_far();
        return;
    }
    R.call_far(P::Rid::mod_load_archive_file, name, R.arg(1));
    R.block(3);
    Far a{cpu_regs.AX, cpu_regs.DX};
    if (a.off == 0 && a.seg == 0) {
        R.leave_ret_far();
        return;
    }
    R.call_far(P::Rid::mem_block_size, a);
    R.block(2);
    R.call_far(P::Rid::mem_alloc, name, cpu_regs.AX);
    R.block(2);
    Far d{cpu_regs.AX, cpu_regs.DX};
    R.call_far(P::Rid::mod_rle_pack_archive, a, d);
    R.block(2);
    R.call_far(P::Rid::mem_free, a);
    R.block(2);
    R.call_far(P::Rid::mem_free_from, d);
    R.leave_ret_far();
}
