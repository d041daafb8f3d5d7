// The packed picture module (see cga_picture.h). Included only by the module
// file that instantiates it.
#pragma once

#include <cstdint>

#include "game/cga/cga_picture.h"
#include "game/kit/routine.h"
#include "machine/cpu.h"

namespace cga_picture_detail {

constexpr uint16_t HEAD = 6, HEADER = 16;
constexpr int NAME = -4, TOTAL = -8;  // locals: the entry's name, the byte total
constexpr uint16_t LOCALS = 8;
constexpr int16_t MAX_GROUP = 127, SHORT_RUN = 3;
constexpr uint8_t RAW_MARK = '!', END = 0x00;

template <class P>
uint32_t linear(Here<P>& R, Far f) {
    R.call_far(P::Rid::surf_far_to_linear, f);
    return dx_ax();
}

// n bytes from `from` to `to`, both offsets advancing within their segments.
template <class P>
void copy(Here<P>& R, Far& from, Far& to, uint16_t n) {
    for (uint16_t k = 0; k < n; k++) {
        R.block(4);
        R.set_byte_at(to.seg, to.off, R.byte_at(from.seg, from.off));
        from.off = uint16_t(from.off + 1);
        to.off = uint16_t(to.off + 1);
        R.poll();
    }
}

template <class P>
void put(Here<P>& R, Far& to, uint8_t v) {
    R.block(2);
    R.set_byte_at(to.seg, to.off, v);
    to.off = uint16_t(to.off + 1);
}

// Host-side reading of the loaded archive, without cycles: what the packer
// will write for it, and the most any archive of its entries can need.
inline uint8_t peek(uint32_t at) { return cpu_memory[at & 0xFFFFFu]; }
inline uint16_t peek_word(uint32_t at) { return uint16_t(peek(at) | peek(at + 1) << 8); }

struct Sizes {
    uint32_t packed = 0, worst = 0;
};

// The packer's run at p within a segment: the equal bytes from p on,
// wrapping at 64 KB, at most FFFFh. The last run counted is kept: a start
// inside it has the rest of it, and only a run cut at FFFFh goes on
// counting past its end, so a long run is counted once however many of its
// bytes the packer starts at.
class RunCounter {
public:
    explicit RunCounter(uint16_t seg) : base_(uint32_t(seg) << 4) {}
    uint16_t operator()(uint16_t p) {
        const uint16_t into = uint16_t(p - start_);
        uint32_t run = 0;
        if (into < run_) {
            run = uint32_t(run_ - into);
            if (run_ < 0xFFFF) return remember(p, run);
        }
        const uint8_t c = peek(base_ + p);
        for (uint16_t q = uint16_t(p + run); run < 0xFFFF && peek(base_ + q) == c; q = uint16_t(q + 1)) run++;
        return remember(p, run);
    }

private:
    uint16_t remember(uint16_t p, uint32_t run) {
        start_ = p, run_ = uint16_t(run);
        return run_;
    }
    uint32_t base_;
    uint16_t start_ = 0, run_ = 0;
};

// The packer's own rules run over the bytes without writing: each entry's
// header, then its groups and end byte (or its raw bytes for a "!" name),
// with the runs counted by Runs (made for the entry's segment).
template <class Runs>
Sizes measure_with(uint16_t seg) {
    const uint32_t base = uint32_t(seg) << 4;
    const uint16_t n = peek_word(base + 4);
    Sizes s;
    s.packed = s.worst = uint16_t(HEAD + 8u * n);  // where the data area starts, in 16 bits as the packer has it
    for (int16_t i = 0; i < int16_t(n); i++) {
        const uint32_t off = peek_word(base + HEAD + 4u * n + 4u * uint16_t(i)) |
                             uint32_t(peek_word(base + HEAD + 4u * n + 4u * uint16_t(i) + 2)) << 16;
        const uint32_t e = base + HEAD + 8u * (n & 0x7FFFu) + off;
        const uint16_t left0 = uint16_t(int32_t(int16_t(peek_word(e + 2))) * int32_t(int16_t(peek_word(e))));
        const uint16_t eseg = uint16_t(e >> 4);
        uint16_t p = uint16_t((e & 15u) + HEADER);
        Runs run_at(eseg);
        s.worst += HEADER + 2u * left0 + 1u;  // at most a group byte for every pixel, and the end byte
        s.packed += HEADER;
        if (peek(base + HEAD + 4u * uint16_t(i)) == RAW_MARK) {
            s.packed += left0;
            continue;
        }
        uint16_t left = left0, pending = 0;
        while (left != 0) {
            int16_t r = int16_t(run_at(p));
            if (r <= SHORT_RUN && pending < left) {
                p = uint16_t(p + 1), pending = uint16_t(pending + 1);
                continue;
            }
            while (int16_t(pending) > MAX_GROUP) pending = uint16_t(pending - MAX_GROUP), left = uint16_t(left - MAX_GROUP), s.packed += 128;
            if (pending != 0) s.packed += 1u + pending, left = uint16_t(left - pending);
            if (left < uint16_t(r)) r = int16_t(left);
            while (r > MAX_GROUP) r = int16_t(r - MAX_GROUP), left = uint16_t(left - MAX_GROUP), p = uint16_t(p + MAX_GROUP), s.packed += 2;
            if (r > SHORT_RUN) s.packed += 2, left = uint16_t(left - uint16_t(r)), p = uint16_t(p + uint16_t(r));
            p = uint16_t(p + 1), pending = 1;
        }
        s.packed += 1;
    }
    return s;
}

inline Sizes measure(uint16_t seg) { return measure_with<RunCounter>(seg); }

}  // namespace cga_picture_detail

// (path): the packed archive; a missing file stops the game.
template <class P>
void mod_picture_load() {
    Here<P> R{P::Rid::mod_picture_load};
    R.enter(0);
    R.block(3);
    R.call_far(P::Rid::mod_picture_load_flag_cga, R.arg(0), uint16_t(1));
    R.block(1);
    R.leave_ret_far();
}

// (path, must_exist): a kept block of the path's base name, else the
// archive loaded, packed into a new block of the path's name and moved down
// where the plain copy was; 0:0 for a missing file when must_exist is 0.
template <class P>
void mod_picture_load_flag_cga() {
    Here<P> R{P::Rid::mod_picture_load_flag_cga};
    R.enter(0);
    R.block(3);
    const uint16_t path = R.arg(0);
    R.call_far(P::Rid::mem_find_block, path);
    R.block(2);
    R.call_far(P::Rid::mem_prepare_load, cpu_regs.AX);
    R.block(3);
    if (cpu_regs.AX != 0 || cpu_regs.DX != 0) {
        R.leave_ret_far();
        return;
    }
    R.call_far(P::Rid::gfx_shape_module_load_cga, path, R.arg(1));
    R.block(3);
    const Far source{cpu_regs.AX, cpu_regs.DX};
    if (source.off == 0 && source.seg == 0) {
        R.leave_ret_far();
        return;
    }
    R.call_far(P::Rid::mem_block_size, source);
    R.block(2);
    uint16_t paragraphs = cpu_regs.AX;
    // The DOS code packs into a block of the source's size and never checks
    // its end. When the packed form would not fit, the block is made large
    // enough for the worst case; the packer's shrink cuts it back.
    const cga_picture_detail::Sizes sizes = cga_picture_detail::measure(source.seg);
    if (sizes.packed > uint32_t(paragraphs) * 16u) paragraphs = uint16_t((sizes.worst + 15u) >> 4);
    R.call_far(P::Rid::mem_alloc, path, paragraphs);
    R.block(2);
    const Far dest{cpu_regs.AX, cpu_regs.DX};
    R.call_far(P::Rid::mod_picture_pack, source, dest);
    R.block(2);
    R.call_far(P::Rid::mem_free, source);
    R.block(2);
    R.call_far(P::Rid::mem_free_from, dest);
    R.leave_ret_far();
}

// (source, dest): the archive's head copied, then each entry at a
// normalised pointer, its offset from the data area by linear address, its
// header, and its pixels as runs and literal groups; "!" entries stay raw.
// The block is shrunk to what was written.
template <class P>
void mod_picture_pack() {
    using namespace cga_picture_detail;
    Here<P> R{P::Rid::mod_picture_pack};
    R.enter(LOCALS);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(4);
    const Far src = R.arg_far(0), dst = R.arg_far(2);
    R.call_far(P::Rid::surf_shape_table_count, src);
    const uint16_t n = cpu_regs.AX;
    for (int16_t i = 0; i < int16_t(4 * n + HEAD); i++) {
        R.block(6);
        R.set_byte_at(dst.seg, uint16_t(dst.off + i), R.byte_at(src.seg, uint16_t(src.off + i)));
        R.poll();
    }
    R.block(10);
    Far slot{uint16_t(dst.off + HEAD + 4 * n), dst.seg};
    const Far base{uint16_t(dst.off + HEAD + 8 * n), dst.seg};
    Far d = base;
    for (int16_t i = 0; i < int16_t(n); i++) {
        R.block(4);
        R.call_far(P::Rid::surf_shape_table_entry, src, i);
        const Far e{cpu_regs.AX, cpu_regs.DX};
        R.block(4);
        R.call_far(P::Rid::surf_shape_table_name, src, i, R.local_addr(NAME));
        R.block(3);
        R.call_far(P::Rid::surf_linear_to_far, linear(R, d));
        d = Far{cpu_regs.AX, cpu_regs.DX};
        const uint32_t offset = linear(R, d) - linear(R, base);
        R.block(8);
        R.set_dword_at(slot.seg, slot.off, offset);
        slot.off = uint16_t(slot.off + 4);
        const int16_t w = int16_t(R.word_at(e.seg, e.off)), h = int16_t(R.word_at(e.seg, uint16_t(e.off + 2)));
        Far p = e;
        copy(R, p, d, HEADER);
        Far l = p;
        uint16_t pending = 0;
        uint16_t left = uint16_t(int32_t(h) * int32_t(w));
        R.block(6);
        if (R.local_byte(NAME) == RAW_MARK) {
            copy(R, l, d, left);
            R.poll();
            continue;
        }
        while (left != 0) {
            R.block(4);
            R.call_far(P::Rid::mod_picture_run_length, p);
            int16_t r = int16_t(cpu_regs.AX);
            R.block(6);
            if (r <= SHORT_RUN && pending < left) {
                p.off = uint16_t(p.off + 1);
                pending = uint16_t(pending + 1);
                R.poll();
                continue;
            }
            while (int16_t(pending) > MAX_GROUP) {
                R.block(6);
                pending = uint16_t(pending - MAX_GROUP);
                left = uint16_t(left - MAX_GROUP);
                put(R, d, uint8_t(0x100 - MAX_GROUP));
                copy(R, l, d, uint16_t(MAX_GROUP));
                R.poll();
            }
            R.block(3);
            if (pending != 0) {
                R.block(6);
                put(R, d, uint8_t(0u - pending));
                left = uint16_t(left - pending);
                copy(R, l, d, pending);
            }
            R.block(3);
            if (left < uint16_t(r)) r = int16_t(left);
            while (r > MAX_GROUP) {
                R.block(8);
                r = int16_t(r - MAX_GROUP);
                left = uint16_t(left - MAX_GROUP);
                put(R, d, uint8_t(MAX_GROUP));
                put(R, d, R.byte_at(p.seg, p.off));
                p.off = uint16_t(p.off + MAX_GROUP);
                R.poll();
            }
            R.block(3);
            if (r > SHORT_RUN) {
                R.block(6);
                put(R, d, uint8_t(r));
                left = uint16_t(left - uint16_t(r));
                put(R, d, R.byte_at(p.seg, p.off));
                p.off = uint16_t(p.off + uint16_t(r));
            }
            // The byte after a run always opens a new literal group.
            R.block(5);
            l = p;
            p.off = uint16_t(p.off + 1);
            pending = 1;
            R.poll();
        }
        put(R, d, END);
        R.poll();
    }
    // The size in paragraphs, a remainder counting as one more.
    R.block(8);
    const uint32_t total = linear(R, d) - linear(R, dst);
    uint32_t q = uint32_t(int32_t(total) >> 4);
    if ((total & 15u) != 0) q = q + 1;
    R.set_local_dword(TOTAL, q);
    R.block(5);
    R.call_far(P::Rid::mem_shrink, dst.off, dst.seg, R.local(TOTAL));
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// (pointer): AX = how many bytes from the pointer on equal the first.
template <class P>
void mod_picture_run_length() {
    Here<P> R{P::Rid::mod_picture_run_length};
    R.enter(0);
    R.block(6);
    Far p = R.arg_far(0);
    const uint8_t c = R.byte_at(p.seg, p.off);
    uint16_t count = 0;
    for (;;) {
        R.block(5);
        const uint8_t b = R.byte_at(p.seg, p.off);
        p.off = uint16_t(p.off + 1);
        if (b != c) break;
        count = uint16_t(count + 1);
        R.poll();
    }
    cpu_regs.AX = count;
    R.leave_ret_far();
}
