// The frame of the one-plane run-length encoders (the MCGA/VGA program's
// packer and the Tandy program's encoder, one code moved): 58 bytes of
// locals below BP, then DI and SI. Every pointer is a far pointer, offset
// word at the lower address; the encoders keep each local here as they
// change it, in the order of their steps.
#pragma once

#include <cstdint>

#include "game/common/pack_room.h"
#include "game/kit/routine.h"

namespace rle_pack_frame {

constexpr uint16_t LOCALS = 58;
constexpr int LITERAL_START = -4;  // where the pending literal pixels begin
constexpr int WRITE = -8;          // the write pointer
constexpr int ENTRY = -12;         // the current source entry
constexpr int PENDING = -14;       // pending literal pixels
constexpr int RUN = -16;           // the run length
constexpr int WRITE_LINEAR = -20;  // dword: the write pointer's linear address
constexpr int SLOT = -24;          // the offset table's next slot
constexpr int HEAD_TO = -28;       // the head copy's destination
constexpr int REMAINING = -30;     // the entry's pixels not yet written
constexpr int DATA_START = -34;    // the destination's data area
constexpr int COUNT = -36;         // the entry count
constexpr int INDEX = -38;         // the head copy's byte counter, then the entry index
constexpr int SCAN = -42;          // the scan pointer
constexpr int INNER = -44;         // the byte copies' counter
constexpr int TOTAL = -48;         // dword: the size in bytes, then in paragraphs
constexpr int HEAD_FROM = -52;     // the head copy's source
constexpr int NAME = -58;          // the entry's 4-character name

// n bytes from `from` (kept at its frame word `from_at`) to the write
// pointer; the counter ends at n.
template <class P>
void copy(Here<P>& R, Far& from, int from_at, Far& to, uint16_t n) {
    R.set_local(INNER, 0);
    pack_room::copy(R, from, to, n);
    R.set_local(INNER, n);
    R.set_local_far(from_at, from);
    R.set_local_far(WRITE, to);
}

// One byte at the write pointer.
template <class P>
void put(Here<P>& R, Far& to, uint8_t v) {
    pack_room::put(R, to, v);
    R.set_local_far(WRITE, to);
}

// The head (size field, count, names) copied byte by byte, both pointers
// advancing, the counter at INDEX. The loop is entered at its test at the
// foot (the caller charges the JMP there and that first test): each JL
// taken, the one into the first pass included, is the jump back and polls;
// the last test falls through without one.
template <class P>
void copy_head(Here<P>& R, Far src, Far dst, uint16_t n) {
    R.set_local_far(HEAD_TO, dst);
    R.set_local_far(HEAD_FROM, src);
    R.set_local(INDEX, 0);
    // Each byte: the source pointer loaded (LES) and the byte read, the
    // destination pointer loaded and the byte stored, both pointers' and
    // the index's INCs in the frame, the index compared with the bound and
    // the JL. Only the bound stays out of the frame.
    const int16_t bound = int16_t(4 * n + pack_room::HEAD);
    // The first test at the foot reads the index as each later one does.
    while (int16_t(R.local(INDEX)) < bound) {
        R.poll();
        R.block(9);
        const Far from = R.local_far(HEAD_FROM);
        const uint8_t b = R.byte_at(from.seg, from.off);
        const Far to = R.local_far(HEAD_TO);
        R.set_byte_at(to.seg, to.off, b);
        R.set_local(HEAD_TO, uint16_t(R.local(HEAD_TO) + 1));
        R.set_local(HEAD_FROM, uint16_t(R.local(HEAD_FROM) + 1));
        R.set_local(INDEX, uint16_t(R.local(INDEX) + 1));
    }
}

}  // namespace rle_pack_frame
