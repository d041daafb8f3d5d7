#pragma once

#include "game/kit/alu.h"
#include "game/kit/routine.h"
#include "game/common/sound/snd_names_impl.h"
#include "game/tandy/snd_link_tandy.h"

namespace snd_link_tandy_detail {

// The walk of the current stream from a label, on the frame the caller left
// in BP: the song's archive is the frame's argument ([BP+6]); the position in
// the stream is SI and the stream's end DI (the registers the walk is taken
// to hold at its labels), both in the archive's segment. It ends with the
// routine's epilogue, MOV SP,BP; POP BP; RETF, on that frame. A stream
// reaching past the song's block is the stop for a damaged file.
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
