// Names inside the sound data. Included only by the file of each program
// that instantiates them.
#pragma once

#include <algorithm>

#include "game/common/sound/snd_core.h"
#include "game/common/sound/snd_names.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"

namespace snd_names_detail {

constexpr uint16_t NAME_LEN = 4, DRUM_COUNT = 7, DRUM_NAME_STRIDE = 5, TRACK_RECORD = 5;
constexpr uint8_t SAMPLE_KIND_A = 3, SAMPLE_KIND_B = 6, LINKED = 0xFF;

// Four bytes from a far address into a frame buffer; its fifth byte, the
// zero that ends the name, is the caller's to set.
inline void name_to_local(const auto& R, Far from, int local) {
    R.block(8);
    for (uint16_t k = 0; k < NAME_LEN; k++)
        R.set_local_byte(local + k, R.byte_at(from.seg, uint16_t(from.off + k)));
}

// The same four bytes moved as two words, the low word first.
inline void name_words_to_local(const auto& R, Far from, int local) {
    R.set_local(local, R.word_at(from.seg, from.off));
    R.set_local(local + 2, R.word_at(from.seg, uint16_t(from.off + 2)));
}

// The far address of entry k's data: the data area plus the low word of its offset.
template <class P>
Far entry_data(const Here<P>& R, Far data, Far offsets, uint16_t k) {
    R.block(7);  // the index times four on the table's offset, both words pushed, PUSH CS and the call
    R.call_far(P::Rid::snd_read_far_ptr, Far{uint16_t(offsets.off + 4 * k), offsets.seg});
    R.block(3);  // ADD SP, the data's offset added, its segment
    return Far{uint16_t(data.off + cpu_regs.AX), data.seg};
}

// The extent of the entry whose data starts at `start`: the nearest start
// of another entry above it, or `limit` (the song's end) for the entry lying
// highest. The walk over the entry never goes past it, whatever the entry's
// own first four bytes hold; an extent that passes the song's block is the
// damaged-file stop. A look-ahead of this build's own: it peeks.
template <class P>
uint32_t entry_end(const Here<P>& R, Far data, Far offsets, uint16_t n, uint16_t start, uint32_t limit) {
    uint32_t end = pack_room::SEGMENT;
    for (uint16_t k = 0; k < n; k++) {
        uint16_t s = uint16_t(data.off + R.peek_word(offsets.seg, uint16_t(offsets.off + 4 * k)));
        if (s > start && s < end) end = s;
    }
    return end == pack_room::SEGMENT ? limit : end;
}

// Where the walk over the stream entry at `start` ends: the entry's extent,
// or, in a program whose own code takes its end from the entry (the EGA
// and CGA programs), the entry's offset plus the low word of its first four
// bytes in 16 bits, held to the extent. An end below the walk's start (a
// size below 4, or one that carries the end past FFFFh) walks nothing; a
// size running past the entry is cut at its extent, so that the walk
// rewrites no name of the next entry. The end is tested before each event,
// so the last event's call name may lie past it, inside the extent.
template <class P>
uint32_t stream_end(const Here<P>& R, Far start, uint32_t extent) {
    if constexpr (requires { requires P::snd_stream_ends_at_its_size; })
        return std::min<uint32_t>(uint16_t(start.off + R.word_at(start.seg, start.off)), extent);
    return extent;
}

// Where the song at e ends, as an offset in e's segment (at most the
// segment's end): the start of the next entry above it in the file it was
// loaded from (the archive its block begins with, as the loaders place a
// file), or else its block's end; the segment's end for a song in no block.
// A look-ahead of this build's own: it peeks.
template <class P>
uint32_t song_end(const Here<P>& R, const pack_room::Block& b, Far e) {
    const uint32_t base = uint32_t(e.seg) << 4, at = cpu_linear(e.seg, e.off);
    if (b.descriptor == 0) return pack_room::SEGMENT;
    uint32_t end = b.end;
    const uint16_t file = uint16_t(b.start >> 4);
    const int16_t n = int16_t(R.peek_word(file, pack_room::COUNT));
    if (n > 0 && b.start + pack_room::NAMES + 8u * uint32_t(n) <= b.end) {
        bool listed = false;
        uint32_t next = pack_room::MEMORY_TOP;
        const uint16_t offsets = uint16_t(pack_room::NAMES + 4 * n), data = uint16_t(pack_room::NAMES + 8 * n);
        for (uint16_t k = 0; k < uint16_t(n); k++) {
            const uint32_t s = cpu_linear(file, uint16_t(data + R.peek_word(file, uint16_t(offsets + 4 * k))));
            listed = listed || s == at;
            if (s > at && s < next) next = s;
        }
        if (listed && next != pack_room::MEMORY_TOP) end = next;
    }
    return std::min(end - base, pack_room::SEGMENT);
}

// Stores a far value over four bytes of the sound data through a frame local.
template <class P>
void store_far(const Here<P>& R, Far to, Far value, int local) {
    R.set_local(local, value.off);
    R.set_local(local + 2, value.seg);
    R.block(9);  // both words stored, SS and the local's address pushed, the target's two words, PUSH CS and the call
    R.call_far(P::Rid::snd_copy_far_ptr, to, Far{R.local_addr(local), cpu_regs.SS});
    R.block(1);  // ADD SP
}

// The same with the target held in a frame local too: its two words pushed
// from there, the segment word first.
template <class P>
void store_far_through(const Here<P>& R, int to, Far value, int local) {
    R.set_local(local, value.off);
    R.set_local(local + 2, value.seg);
    R.block(9);  // both words stored, SS and the local's address pushed, the target's two words, PUSH CS and the call
    const Far from{R.local_addr(local), cpu_regs.SS};
    const Far target = pushed_local_far(R, to);
    R.call_far(P::Rid::snd_copy_far_ptr, target, from);
    R.block(1);  // ADD SP
}

// The song relocation's frame: its five-byte name buffer at [BP-0Ch] (the
// walk's E6h branch copies a call's name there: MOV AX,4; PUSH AX;
// LEA AX,[BP-0Ch], whose bytes the Tandy program's stray entry inside that
// MOV reads on), the far value its stores copy from below it, and the
// entry's address p, whose own frame words the walk's end is read from.
constexpr int RELOCATE_FRAME = 16, RELOCATE_NAME = -12, RELOCATE_VALUE = -16, RELOCATE_ENTRY = -4;

// The entries of a song's archive, and the step that looks a name at p up
// among them and writes the entry's address over it.
struct SongEntries {
    uint16_t n;
    Far names, offsets, data;
    template <class P>
    void operator()(const Here<P>& R, Far p) const {
        R.block(8);  // the length's MOV and PUSH, SS and the buffer's address, the name's two words, the call
        R.call_far(P::Rid::snd_far_copy, p, Far{R.local_addr(RELOCATE_NAME), cpu_regs.SS}, NAME_LEN);
        R.block(9);  // ADD SP; the table's two words, the buffer's address, the count, the step's MOV and PUSH, the call
        R.call_far(P::Rid::snd_find_name_index, uint16_t(0), n, R.local_addr(RELOCATE_NAME), names);
        R.block(3);
        if (cpu_regs.AX != 0xFFFF) store_far(R, p, entry_data(R, data, offsets, cpu_regs.AX), RELOCATE_VALUE);
    }
};

using pack_room::block_of;
using pack_room::damaged_stop;
using pack_room::holds;

// The damaged-file stop over the sound data at `data`, naming its block; the
// host notes where those bytes lie, for the file the run's end names.
template <class P>
void noted_damaged_stop(const Here<P>& R, Far data, const pack_room::Block& b) {
    pack_room::note_damaged(cpu_linear(data.seg, data.off));
    damaged_stop(R, b.descriptor);
}

// The event walk's extent, from q up to `end` (both in the segment): every
// name it relocates lies below `end`.
inline bool walk_inside(const pack_room::Block& b, uint16_t seg, uint32_t q, uint32_t end) {
    return end <= q || holds(b, Far{uint16_t(q), seg}, end - q);
}

// Where a program's dispatcher has entries at labels of the stream walk (the
// test that ends it, the branch for notes), the walk reports their
// identities whenever it passes them, but for the label it was entered at,
// which that entry reported once.
template <class P>
void walk_label_end(const Here<P>& R) {
    if constexpr (requires { P::Rid::snd_link_streams_walk_tandy; }) R.pass_other(P::Rid::snd_link_streams_walk_tandy);
}
template <class P>
void walk_label_note(const Here<P>& R) {
    if constexpr (requires { P::Rid::snd_link_streams_note_tandy; }) R.pass_other(P::Rid::snd_link_streams_note_tandy);
}

// The event walk over one stream from offset q in segment seg up to `end`
// (in 32 bits, so that the segment's end stops it): every E6h call name
// that lies below `names_end` is relocated; the end events (D9h to DBh) are
// stepped over like the rest. `at_note` enters the walk at the branch for a
// note, the note's code byte at q.
template <class P>
void walk_stream(const Here<P>& R, uint16_t seg, uint32_t q, uint32_t end, uint32_t names_end, const SongEntries& relocate,
                 bool at_note) {
    auto at = [&](uint32_t d) { return R.byte_at(seg, uint16_t(q + d)); };
    for (;;) {
        uint8_t b = 0;
        if (!at_note) {
            walk_label_end(R);
            R.block(3);  // the position against the end, the jump out
            if (q >= end) break;
            R.block(6);
            while (at(0) & 0x80) {
                R.block(3);  // INC, the next byte's test, the jump back
                q += 1;
                R.poll();
            }
            q += 1;
            b = at(0);
        }
        if (at_note || uint8_t(b - 0xD9) > 0x11) {
            walk_label_note(R);
            if (at_note) b = at(0);
            at_note = false;
            R.block(b >= 0x80 ? 5 : 4);  // the code's test, the key's (and the status's) step, the length's test
            if (b >= 0x80) q += 1;
            q += 1;
            while (at(0) & 0x80) {
                R.block(3);  // INC, the next byte's test, the jump back
                q += 1;
                R.poll();
            }
            R.block(2);  // the length's last byte stepped over, the jump to the loop's end
            q += 1;
        } else {
            R.block(4);  // the code's base taken off, the table's index, its jump
            switch (b) {
            case 0xD9: case 0xDA: case 0xDB: case 0xE3: R.block(2); q += 1; break;
            case 0xDF: case 0xE5: R.block(2); q += 3; break;
            case 0xE7: case 0xE8: R.block(5); q += 2u + at(1); break;  // the length read, widened and added
            case 0xE6:  // a name cut off by the entry's end is left alone
                R.block(4);  // the step to the name, its room tested
                q += 2;
                if (q + 4 <= names_end) relocate(R, Far{uint16_t(q), seg});
                R.block(2);
                q += 4;
                break;
            default: R.block(2); q += 2; break;
            }
        }
        R.poll();
    }
}

}  // namespace snd_names_detail

// (mode, s1, s2, n): AX = 1 when the strings agree in their first n
// characters (a zero byte in either ends the test with a match), else 0.
// The count is tested after each pass, so the loop jumps back n - 1 times.
// The one local word holds the second string's folded character while the
// first one's is folded. Each pass tests the two bytes for the end (each
// pointer loaded, the byte compared with 0, the jump: an end leaves at its
// jump) and the mode; the
// exact compare loads one byte into AL, the other's pointer, compares and
// jumps; the folding pushes each byte widened (its pointer loaded, the
// byte read, AH cleared, PUSH, the far call). The match leaves by MOV AX,1,
// a difference by XOR AX,AX and the JMP; then MOV SP,BP; POP BP; RETF.
template <class P>
void snd_far_strncmp() {
    constexpr int FOLDED = -2;
    Here<P> R{P::Rid::snd_far_strncmp};
    R.enter(2);
    R.block(6);
    // The pointers and the count stay in the frame: each byte is read
    // through its pointer loaded there (LES BX,[BP+8] or [BP+0Ch]), the mode
    // compared there on each pass, both offsets stepped and the count taken
    // down in place.
    constexpr int MODE = 0, S1 = 1, S2 = 3, COUNT = 5;
    auto byte_of = [&](int s) {
        const Far p = R.arg_far(s);
        return R.byte_at(p.seg, p.off);
    };
    uint16_t result = 1;
    bool more = R.arg(COUNT) != 0;
    while (more) {
        R.block(3);
        if (byte_of(S1) == 0) break;
        R.block(3);
        const Far p2 = R.arg_far(S2);
        if (R.byte_at(p2.seg, p2.off) == 0) break;
        R.block(2);
        if (R.arg(MODE) != 0) {
            // MOV AL,ES:[BX] (the second string's, ES:BX as its test left
            // it), the first's pointer, CMP AL,ES:[BX], the jump.
            R.block(4);
            const uint8_t c2 = R.byte_at(p2.seg, p2.off);
            if (byte_of(S1) != c2) {
                result = 0;
                break;
            }
        } else {
            R.block(5);  // the second byte's pointer, the byte read and widened, pushed, the far call
            R.call_far(P::Rid::mod_toupper, uint16_t(byte_of(S2)));
            R.block(7);  // ADD SP, the result kept, the first byte's pointer, the byte widened and pushed, the far call
            R.set_local(FOLDED, cpu_regs.AX);
            R.call_far(P::Rid::mod_toupper, uint16_t(byte_of(S1)));
            R.block(3);  // ADD SP, the compare with the kept word, the jump
            if (cpu_regs.AX != R.local(FOLDED)) {
                result = 0;
                break;
            }
        }
        R.block(4);  // both offsets' INC, the count's DEC and its jump
        R.set_arg(S1, uint16_t(R.arg(S1) + 1));
        R.set_arg(S2, uint16_t(R.arg(S2) + 1));
        const uint16_t k = uint16_t(R.arg(COUNT) - 1);
        R.set_arg(COUNT, k);
        more = k != 0;
        if (more) R.poll();  // the count is tested after the pass: back only while one remains
    }
    R.block(result ? 4 : 5);
    cpu_regs.AX = result;
    R.leave_ret_far();
}

// (step, count, name, table): AX = the index of the first entry name that
// matches the name (letter case ignored), or -1. The name buffer's end is
// zeroed once at the start, before the count is tested; a count above 0 is
// tested again after each pass. The table's pointer stays in the frame:
// loaded for each name's copy, its offset advanced there by 4 and by the
// step; the name is pushed from the frame for each compare.
template <class P>
void snd_find_name_index() {
    using namespace snd_names_detail;
    constexpr int STEP = 0, COUNT = 1, NAME = 2, TABLE = 3;
    Here<P> R{P::Rid::snd_find_name_index};
    R.enter(6);
    R.block(7);
    R.set_local_byte(-6 + NAME_LEN, 0);  // the name buffer's end, once
    uint16_t result = 0xFFFF;
    if (int16_t(R.arg(COUNT)) > 0) {
        for (int16_t i = 0;;) {
            name_to_local(R, R.arg_far(TABLE), -6);
            R.set_arg(TABLE, uint16_t(R.arg(TABLE) + NAME_LEN));
            // The length and the mode (each MOV and PUSH), DS and the name, SS
            // and the buffer's address (LEA and PUSH); PUSH CS and the call.
            R.block(11);
            R.call_far(P::Rid::snd_far_strncmp, uint16_t(0), Far{R.local_addr(-6), cpu_regs.SS},
                       Far{R.arg(NAME), cpu_regs.DS}, NAME_LEN);
            R.block(4);
            if (cpu_regs.AX != 0) {
                result = uint16_t(i);
                break;
            }
            R.block(5);  // the step loaded and added to the table's offset, the count's INC, compare and jump
            const uint16_t step = R.arg(STEP);
            R.set_arg(TABLE, uint16_t(R.arg(TABLE) + step));
            i = int16_t(i + 1);
            if (i >= int16_t(R.arg(COUNT))) break;
            R.poll();  // the count is tested after the pass
        }
    }
    R.block(4);  // the result into AX, MOV SP,BP; POP BP; RETF
    cpu_regs.AX = result;
    R.leave_ret_far();
}

// (archive, name): DX:AX = the named entry's data, or 0:0.
// The frame (2); A+4 formed in DX:AX with the carry's test (4), ES and BX
// loaded and N read (3); A+6 formed so (4); its two words, the name, N, the
// step (XOR and PUSH), PUSH CS and the call (8). After: ADD SP, the
// index's test and jump; found: the index and N added and shifted twice,
// the archive's offset and 6 added, the segment and the offset pushed, the
// far call (9); ADD SP, N shifted three times, the index's L, the
// archive's offset and 6 added, the segment into DX (9); not found: both
// result words cleared. POP BP; RETF. The archive's two words and the
// name are read from the frame at each of these steps.
template <class P>
void snd_find_named_entry() {
    Here<P> R{P::Rid::snd_find_named_entry};
    R.enter(0);
    R.block(21);
    auto carried = [](Far f, uint16_t add) {
        uint16_t off = uint16_t(f.off + add);
        return Far{off, uint16_t(off < f.off ? f.seg + 0x1000 : f.seg)};
    };
    const Far count_at = carried(R.arg_far(0), 4);
    const uint16_t n = R.word_at(count_at.seg, count_at.off);
    const Far table = carried(R.arg_far(0), 6);
    R.call_far(P::Rid::snd_find_name_index, uint16_t(0), n, R.arg(2), table);
    Far result{0, 0};
    R.block(4);
    if (int16_t(cpu_regs.AX) >= 0) {
        uint16_t i = cpu_regs.AX;
        R.block(9);
        const uint16_t at = uint16_t(4 * n + 4 * i + R.arg(0) + 6);
        R.call_far(P::Rid::snd_read_far_ptr, Far{at, R.arg(1)});
        R.block(9);
        const uint16_t off = uint16_t(8 * n + cpu_regs.AX + R.arg(0) + 6);
        result = Far{off, R.arg(1)};
    } else {
        R.block(2);  // both result words cleared
    }
    R.block(2);  // POP BP; RETF
    snd::set_far_result(result);
    R.leave_ret_far();
}

// (source, destination, n): n bytes upwards; nothing for n 0 or negative.
// The count in CX is tested after each byte, so the loop jumps back n - 1
// times. The two offset words are left advanced past what was copied; after a copy
// AX is the last source byte's offset, DX the source segment, CX 0 and ES
// the destination segment. The frame and the three saves, the count's
// compare and jump (7); the count into CX, DX and DS from the source's
// segment, ES from the destination's (5); each byte: the source offset
// into AX and SI, the destination's into DI, MOVSB, both offset words'
// INC, the count's step and jump (7).
template <class P>
void snd_far_copy() {
    Here<P> R{P::Rid::snd_far_copy};
    R.enter_saving(0, Reg::SI, Reg::DI, Reg::DS);
    R.block(7);
    int16_t n = int16_t(R.arg(4));
    if (n > 0) {
        R.block(5);
        const uint16_t sseg = R.arg(1);
        const uint16_t dseg = R.arg(3);
        cpu_regs.DX = sseg;
        cpu_regs.ES = dseg;
        for (cpu_regs.CX = uint16_t(n); cpu_regs.CX != 0; cpu_regs.CX = uint16_t(cpu_regs.CX - 1)) {
            R.block(7);
            cpu_regs.AX = R.arg(0);
            const uint16_t di = R.arg(2);  // MOV DI,[BP+0Ah] before the MOVSB reads the byte
            R.set_byte_at(dseg, di, R.byte_at(sseg, cpu_regs.AX));
            R.set_arg(0, uint16_t(R.arg(0) + 1));  // INC word [BP+6], and [BP+0Ah]
            R.set_arg(2, uint16_t(R.arg(2) + 1));
            if (cpu_regs.CX != 1) R.poll();  // the count is tested after the byte: back only while one remains
        }
    }
    R.block(5);  // POP DS, DI, SI and BP; RETF
    R.leave_restoring(Reg::DS, Reg::DI, Reg::SI);
    R.ret_far();
}

// (song file, bank, name): DX:AX = the named song's header, prepared once
// (instruments linked, streams relocated, the flag set, then the header's
// first four bytes the song's address plus 8 x the low byte of its entry
// count plus 1, stored through the one local), or 0:0. A song or header
// the file's directory places outside the file's block is the stop for a
// damaged file, before anything is written. The header's address is kept
// in the frame under the stored value, [BP-8] (no bytes place it), and
// loaded from there by each use after the look-up that found it. The
// song's address is kept so too, under the header's, [BP-0Ch]: stored as
// its look-up returns, pushed from there for the header's look-up, the
// linking and the relocation, and loaded (LES) for the stored value, whose
// offset and segment then come from BX and ES.
template <class P>
void snd_prepare_song() {
    using namespace snd;
    using namespace snd_names_detail;
    constexpr int SONG_MARK = -4, HEADER = -8, SONG = -12;
    Here<P> R{P::Rid::snd_prepare_song};
    R.enter(12);
    R.block(7);  // the frame; the name and the file's two words pushed, the far call
    const uint16_t name = R.arg(4);
    const Far file = pushed_arg_far(R, 0);
    R.call_far(P::Rid::snd_find_named_entry, file, name);
    R.block(5);  // ADD SP, the song's two words stored to the frame, their test (OR AX,DX)
    const Far e = dx_ax_far();  // the host's copy, for the damaged-file guard only
    R.set_local_far(SONG, e);
    bool found = false;
    if (!is_null(e)) {
        R.block(5);  // the header's name and the song (from the frame) pushed, the call
        const Far song = pushed_local_far(R, SONG);
        R.call_far(P::Rid::snd_find_named_entry, song, P::ds::snd_song_header_name);
        const Far h = dx_ax_far();
        R.block(5);  // ADD SP, the header's two words stored to the frame, their test (OR AX,DX)
        R.set_local_far(HEADER, h);
        found = !is_null(h);
        bool unprepared = false;
        if (found) {
            R.block(3);  // LES BX from the frame, the header's byte +5 compared with 1, the jump
            const Far at = R.local_far(HEADER);
            unprepared = R.byte_at(at.seg, uint16_t(at.off + 5)) != 1;
        }
        // The links below measure against the block holding the song, which
        // must be the file's own; the header's six bytes are written here.
        const pack_room::Block fb = block_of<P>(file);
        const bool in_file = fb.descriptor == 0 || (block_of<P>(e).descriptor == fb.descriptor && holds(fb, h, 6));
        if (unprepared && !in_file) {
            noted_damaged_stop(R, file, fb);
        } else if (unprepared) {
            R.block(6);  // the bank and the song pushed from the frame, PUSH CS and the call
            const Far bank = pushed_arg_far(R, 2);
            const Far linked = pushed_local_far(R, SONG);
            R.call_far(P::Rid::snd_link_instruments, linked, bank);
            R.block(5);  // ADD SP, the song pushed again from the frame, PUSH CS and the call
            const Far relocated = pushed_local_far(R, SONG);
            R.call_far(P::Rid::snd_relocate_song, relocated);
            R.block(3);  // ADD SP, the header loaded (LES BX from the frame), the flag's store
            const Far at = R.local_far(HEADER);
            R.set_byte_at(at.seg, uint16_t(at.off + 5), 1);
            // The song loaded (LES BX from the frame), its count byte read
            // and widened, shifted three times, the song's offset (BX) added
            // and 1; the segment stored from ES.
            R.block(8);
            const Far s = R.local_far(SONG);
            const uint8_t n = R.byte_at(s.seg, uint16_t(s.off + 4));
            store_far_through(R, HEADER, Far{uint16_t(s.off + 8 * n + 1), s.seg}, SONG_MARK);
        }
    }
    // The header's two words loaded from the frame into DX:AX (both cleared
    // where a look-up found nothing); MOV SP,BP; POP BP; RETF.
    R.block(5);
    if (found) {
        const uint16_t off = R.local(HEADER);
        const uint16_t seg = R.local(HEADER + 2);
        set_far_result(Far{off, seg});
    } else {
        set_far_result(Far{0, 0});
    }
    R.leave_ret_far();
}

// (song, bank): the song's instrument names become the bank's entries, and
// the seven drum instruments are looked up in the bank. A table whose count
// reaches past the song's block is the stop for a damaged file, before the
// first name is written.
template <class P>
void snd_link_instruments() {
    using namespace snd;
    using namespace snd_names_detail;
    Here<P> R{P::Rid::snd_link_instruments};
    R.enter(10);
    R.block(9);  // the frame, the buffer's end byte; the name (MOV, PUSH) and the song's words pushed, the far call
    R.set_local_byte(-6 + NAME_LEN, 0);  // the name buffer's end, once
    // The song's and the bank's words pushed from the frame for each call.
    const Far e = pushed_arg_far(R, 0);
    R.call_far(P::Rid::snd_find_named_entry, e, P::ds::snd_instr_table_name);
    R.block(5);  // ADD SP, the table's two words kept, their test
    Far h = dx_ax_far();
    const uint8_t c1 = is_null(h) ? 0 : R.byte_at(h.seg, uint16_t(h.off + 6));
    const pack_room::Block b = block_of<P>(e);
    if (!is_null(h) && !holds(b, Far{uint16_t(h.off + 7), h.seg}, NAME_LEN * c1)) {
        noted_damaged_stop(R, e, b);
    } else if (!is_null(h)) {
        R.block(6);  // the table loaded, its count read, widened and kept; the counter cleared, its test
        for (uint16_t k = 0; k < c1; k++) {
            Far slot{uint16_t(h.off + 7 + 4 * k), h.seg};
            // The table loaded, the counter times four; the name's two
            // words into the buffer; its address (LEA, PUSH) and the bank's
            // words pushed, the far call.
            R.block(13);
            name_words_to_local(R, slot, -6);
            R.call_far(P::Rid::snd_find_named_entry, pushed_arg_far(R, 2), R.local_addr(-6));
            R.block(1 + 3);  // ADD SP; the slot's offset formed again (the counter times four, 7 added)
            store_far(R, slot, dx_ax_far(), -10);
            R.block(3);  // the count's step and its test against the table's
            if (k + 1 < c1) R.poll();  // tested after the name: back only while one follows
        }
        const uint16_t drums[DRUM_COUNT] = {P::ds::snd_drum_instr_1, P::ds::snd_drum_instr_2, P::ds::snd_drum_instr_3,
                                            P::ds::snd_drum_instr_4, P::ds::snd_drum_instr_5, P::ds::snd_drum_instr_6,
                                            P::ds::snd_drum_instr_7};
        for (uint16_t d = 0; d < DRUM_COUNT; d++) {
            R.block(5);  // the drum's name and the bank pushed, the call
            R.call_far(P::Rid::snd_find_named_entry, pushed_arg_far(R, 2),
                       uint16_t(P::ds::snd_drum_names + DRUM_NAME_STRIDE * d));
            R.block(3);
            R.set_ds_far(drums[d], dx_ax_far());
        }
    }
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

namespace snd_names_detail {

// Entry i of the song's entries, as the relocation's loop takes it after
// the index's load: the track records of the header entry linked, or the
// event stream walked. False when the entry is the stop for a damaged file.
template <class P>
bool relocate_entry(Here<P>& R, const SongEntries& relocate, const pack_room::Block& b, Far e, uint32_t last,
                    uint16_t i) {
    using namespace snd;
    const uint16_t n = relocate.n;
    const Far names = relocate.names, offsets = relocate.offsets, data = relocate.data;
    Far p = entry_data(R, data, offsets, i);
    R.set_local(RELOCATE_ENTRY, p.off);  // p kept: MOV [p],AX; MOV [p+2],DX
    R.set_local(RELOCATE_ENTRY + 2, p.seg);
    if constexpr (requires { requires P::snd_stream_ends_at_its_size; }) {
        // The walk's end from the entry's size: the entry's pointer
        // loaded, its size word read, the offset added, the end kept.
        R.block(2 + 4);
    } else {
        // The game's own end is p's offset plus the low word that
        // snd_read_far_ptr reads at the address of p's own frame words
        // (twice p's offset); the walk is held to the entry's extent
        // instead. SS and p's address (LEA, PUSH) pushed, PUSH CS and the
        // call; then ADD SP, the offset added, the end kept.
        R.block(2 + 5);
        R.call_far(P::Rid::snd_read_far_ptr, Far{R.local_addr(RELOCATE_ENTRY), cpu_regs.SS});
        R.block(3);
        cpu_regs.AX = uint16_t(cpu_regs.AX + p.off);
    }
    // p stepped past its four bytes; the compare's words pushed: the
    // length (MOV, PUSH), DS and the table name's offset (MOV, PUSH), the
    // name's address (the index times four on the names' offset, both
    // words), the mode 0 (XOR, PUSH); the far call.
    R.block(15);
    const uint32_t extent = entry_end(R, data, offsets, n, p.off, last), end = stream_end(R, p, extent);
    const Far start = p;
    p.off = uint16_t(p.off + 4);
    R.call_far(P::Rid::snd_far_strncmp, uint16_t(0), Far{uint16_t(names.off + 4 * i), names.seg},
               Far{P::ds::snd_track_table_name, cpu_regs.DS}, NAME_LEN);
    R.block(4);
    if (cpu_regs.AX != 0) {
        R.block(10);  // the step past the entry's first bytes, both counts read and stepped over
        p.off = uint16_t(p.off + 2);
        uint8_t c1 = R.byte_at(p.seg, p.off);
        p.off = uint16_t(p.off + 4 * c1 + 1);
        uint8_t c2 = R.byte_at(p.seg, p.off);
        p.off = uint16_t(p.off + 1);
        if (c2 != 0 && !holds(b, p, TRACK_RECORD * c2 - 1u)) {
            noted_damaged_stop(R, e, b);
            return false;
        }
        for (uint16_t j = 0; j < c2; j++) {
            relocate(R, p);
            R.block(4);  // the record's step, the count's INC, compare and jump
            p.off = uint16_t(p.off + TRACK_RECORD);
            if (j + 1 < c2) R.poll();  // tested after the record: back only while one follows
        }
    } else if (!holds(b, start, 4) || !walk_inside(b, p.seg, p.off, end > p.off ? extent : end)) {
        noted_damaged_stop(R, e, b);
        return false;
    } else {
        walk_stream(R, p.seg, p.off, end, extent, relocate, false);
    }
    return true;
}

}  // namespace snd_names_detail

// (song): the header's track names and every E6h call name of the song's
// streams become far addresses of the song's entries. The walk over a
// stream covers the entry's extent, up to the next entry's start or, for
// the entry lying highest, the song's end; in the EGA and CGA programs it
// ends where the size in the entry's first four bytes says, inside that
// extent (see stream_end), and elsewhere those four bytes are not read.
// An entry whose track records, or the extent of a stream the walk enters,
// reach past the song's block is the stop for a damaged file, before
// anything of that entry is written; so is a stream whose four bytes
// before its events pass the block (a directory, or a track record
// written over it, placing the stream past the song), walked or not.
template <class P>
void snd_relocate_song() {
    using namespace snd;
    using namespace snd_names_detail;
    Here<P> R{P::Rid::snd_relocate_song};
    R.enter(RELOCATE_FRAME);
    // PUSH BP; MOV BP,SP; SUB SP; the buffer's end byte stored; e+4's
    // offset taken and added, both words pushed; PUSH CS and the call.
    R.block(10);
    R.set_local_byte(RELOCATE_NAME + NAME_LEN, 0);  // the name buffer's end, once
    Far e = R.arg_far(0);
    R.call_far(P::Rid::snd_read_far_word, Far{uint16_t(e.off + 4), e.seg});
    R.block(5);  // ADD SP; N kept; i = 0, its compare with N and the jump
    uint16_t n = cpu_regs.AX;
    Far names{uint16_t(e.off + 6), e.seg};
    Far offsets{uint16_t(e.off + 6 + 4 * n), e.seg};
    Far data{uint16_t(e.off + 6 + 8 * n), e.seg};
    const SongEntries relocate{n, names, offsets, data};
    const pack_room::Block b = block_of<P>(e);
    const uint32_t last = song_end(R, b, e);
    for (int16_t i = 0; i < int16_t(n); i++) {
        R.block(1);  // the index loaded from the frame
        if (!relocate_entry(R, relocate, b, e, last, uint16_t(i))) break;
        R.block(3);  // the index's INC, compare and jump
        if (i + 1 < int16_t(n)) R.poll();  // tested after the entry: back only while one follows
    }
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// (bank, sample archive): the bank's unlinked sample instruments get the
// far addresses of their samples. An instrument the bank's directory places
// where its link would pass the bank's block is the stop for a damaged
// file, before that link is written. The archive's pointer is tested
// before the bank's; the bank's pointer is loaded again for each entry, for
// each push and for the count, which is read once before the first entry
// and again after each.
template <class P>
void snd_link_samples() {
    using namespace snd;
    using namespace snd_names_detail;
    Here<P> R{P::Rid::snd_link_samples};
    R.enter(8);
    auto out = [&] {
        R.block(3);  // MOV SP,BP; POP BP; RETF
        R.leave_ret_far();
    };
    R.block(6);  // the frame; the archive's two words ORed, the jump
    const uint16_t samples_off = R.arg(2);
    if ((samples_off | R.arg(3)) == 0) return out();
    R.block(3);  // the bank's two words ORed, the jump
    const uint16_t bank_off = R.arg(0);
    if ((bank_off | R.arg(1)) == 0) return out();
    R.block(6);  // the counter cleared; the bank loaded, its count read, widened, compared, the jump
    const Far first = R.arg_far(0);
    uint8_t n = R.byte_at(first.seg, uint16_t(first.off + 4));
    const pack_room::Block b = block_of<P>(first);
    for (uint16_t i = 0; i < n;) {
        // The bank loaded, the counter times four, the name's two words
        // into the buffer; its address (LEA, PUSH) and the bank's words
        // pushed, the far call.
        R.block(13);
        const Far bank = R.arg_far(0);
        name_words_to_local(R, Far{uint16_t(bank.off + 6 + 4 * i), bank.seg}, -4);
        R.call_far(P::Rid::snd_find_named_entry, pushed_arg_far(R, 0), R.local_addr(-4));
        Far r = dx_ax_far();
        uint8_t kind = R.byte_at(r.seg, uint16_t(r.off + I_KIND));
        // ADD SP, the record's two words kept; the record loaded, its
        // kind read and compared with 3 (and with 6), the jumps; the link
        // byte compared with 0, the jump.
        R.block(3 + 4 + (kind == SAMPLE_KIND_A ? 0 : 2));
        if (kind == SAMPLE_KIND_A || kind == SAMPLE_KIND_B) R.block(2);
        if ((kind == SAMPLE_KIND_A || kind == SAMPLE_KIND_B) && R.byte_at(r.seg, uint16_t(r.off + I_LINKED)) == 0) {
            // The sample's name's two words into the buffer; its address
            // and the archive's words pushed, the far call.
            R.block(9);
            name_words_to_local(R, Far{uint16_t(r.off + I_SAMPLE), r.seg}, -4);
            R.call_far(P::Rid::res_find_entry_opt, pushed_arg_far(R, 2), R.local_addr(-4));
            R.block(5);  // ADD SP, the sample's two words kept, their test
            Far s = dx_ax_far();
            if (!is_null(s) && !holds(b, Far{uint16_t(r.off + I_SAMPLE), r.seg}, I_LINKED - I_SAMPLE + 1u)) {
                noted_damaged_stop(R, bank, b);
                break;
            }
            if (!is_null(s)) {
                R.block(2);  // the target's offset: the record's plus 6
                store_far(R, Far{uint16_t(r.off + I_SAMPLE), r.seg}, s, -8);
                R.block(2);  // the record's segment, the flag's store
                R.set_byte_at(r.seg, uint16_t(r.off + I_LINKED), LINKED);
            }
        }
        // The count, read again through the bank loaded again, is tested
        // after the entry: back only while one follows.
        R.block(6);  // the index's INC, the bank's address, the count read and widened, the compare and jump
        const Far again = R.arg_far(0);
        n = R.byte_at(again.seg, uint16_t(again.off + 4));
        if (++i >= n) break;
        R.poll();
    }
    out();
}
