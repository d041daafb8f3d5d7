#pragma once

#include "game/kit/alu.h"
#include "game/kit/routine.h"
#include "game/common/sound/snd_names_impl.h"
#include "game/tandy/snd_link_tandy.h"

namespace snd_link_tandy_detail {

// The record loop's index i in the relocation's frame: the one free word,
// between the name buffer ([BP-0Ch] to [BP-8]) and the entry's address p
// ([BP-4]); the loop's foot steps it in place (INC WORD [BP-6]) and each
// record's steps load it.
constexpr int RELOCATE_INDEX = -6;

// Record i of the song's entries, as the relocation's loop takes it: its
// index loaded from the frame, then the shared relocation's steps.
template <class P>
bool link_record(Here<P>& R, const snd_names_detail::SongEntries& relocate, const pack_room::Block& b, Far e,
                 uint32_t last) {
    R.block(1);  // the index loaded from the frame
    return snd_names_detail::relocate_entry(R, relocate, b, e, last, R.local(RELOCATE_INDEX));
}

// The walk of the current stream from a label, on the frame the caller left
// in BP: the song's archive is the frame's argument ([BP+6]); the position in
// the stream is SI and the stream's end DI (the registers the walk is taken
// to hold at its labels), both in the archive's segment. Past the stream's
// end the record loop runs on in that frame: the index stepped, compared
// with the entry count and each further record taken, until the routine's
// epilogue, MOV SP,BP; POP BP; RETF. A stream reaching past the song's
// block is the stop for a damaged file.
template <class P>
void walk_from_label(Here<P>& R, bool at_note) {
    using namespace snd_names_detail;
    R.block(2);
    // The song and its entry count are what the routine took at its start,
    // held from there on: the label's own steps read neither, so the host
    // takes them from the frame and the song without a read of its own.
    const uint16_t at = R.arg_off(0);
    const Far e{R.peek_word(cpu_regs.SS, at), R.peek_word(cpu_regs.SS, uint16_t(at + 2))};
    const uint16_t n = R.peek_word(e.seg, uint16_t(e.off + 4));
    const SongEntries relocate{n, Far{uint16_t(e.off + 6), e.seg}, Far{uint16_t(e.off + 6 + 4 * n), e.seg},
                               Far{uint16_t(e.off + 6 + 8 * n), e.seg}};
    const pack_room::Block b = block_of<P>(e);
    if (!walk_inside(b, e.seg, cpu_regs.SI, cpu_regs.DI)) {
        noted_damaged_stop(R, e, b);
    } else {
        walk_stream(R, e.seg, cpu_regs.SI, cpu_regs.DI, cpu_regs.DI, relocate, at_note);
        const uint32_t last = song_end(R, b, e);
        for (;;) {
            // The loop's foot: INC WORD [BP-6], then the index loaded again
            // for its compare with N, and the jump back.
            R.block(3);
            R.set_local(RELOCATE_INDEX, uint16_t(R.local(RELOCATE_INDEX) + 1));
            if (int16_t(R.local(RELOCATE_INDEX)) >= int16_t(n)) break;
            R.poll();
            if (!link_record(R, relocate, b, e, last)) break;
        }
    }
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

}  // namespace snd_link_tandy_detail

// 3756:1320 is inside MOV AX,4 of the walk's E6h branch: from there the
// bytes read ADD [BX+SI-73h],DL and INC SI, then HLT at 1324, the stop for
// code that was not translated.
template <class P>
void snd_stray_entry_tandy() {
    Here<P> R{P::Rid::snd_stray_entry_tandy};
    R.block(2);
    const uint16_t at = uint16_t(cpu_regs.BX + cpu_regs.SI - 0x73);
    R.set_ds_byte(at, uint8_t(kit_add8(cpu_regs.DX, R.ds_byte(at))));
    const uint8_t cf = cpu_regs.CF;
    cpu_regs.SI = uint16_t(kit_add16(1, cpu_regs.SI));  // INC keeps CF
    cpu_regs.CF = cf;
    cpu_ip = uint16_t(R.entry + 4);
    cpu_untranslated_instruction();
}

// 3756:138E: the test that ends the event walk.
template <class P>
void snd_link_streams_walk_tandy() {
    Here<P> R{P::Rid::snd_link_streams_walk_tandy};
    snd_link_tandy_detail::walk_from_label(R, false);
}

// 3756:13BE: the walk's branch for a note, the note's code byte at SI.
template <class P>
void snd_link_streams_note_tandy() {
    Here<P> R{P::Rid::snd_link_streams_note_tandy};
    snd_link_tandy_detail::walk_from_label(R, true);
}
