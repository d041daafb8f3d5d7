// Video mode, palette blocks, colour tables and module trampolines (see
// gfx_video.h). Included only by the module file that instantiates them.
#pragma once

#include "game/common/gfx_cells.h"
#include "game/vga/gfx_video.h"

namespace gfx_video_detail {

constexpr uint16_t BIOS_DATA = 0x0040, EQUIPMENT_WORD = 0x0010;
constexpr uint16_t VIDEO_BITS = 0xFFCF, COLOUR_40 = 0x0010;
constexpr uint16_t MODE_13H = 0x0013, SET_BORDER = 0x0B00, SET_DAC_BLOCK = 0x1012;
constexpr uint16_t REMAP_ENTRIES = 256;

// From 2AFC:5250 on: ES from AX, the block loaded through the BIOS. Its
// nine instructions are charged by the entry that runs them: the far one's
// jump lands there, the near one's run goes on into them.
template <class P>
void dac_block_body(Here<P>& R) {
    cpu_regs.ES = cpu_regs.AX;
    cpu_regs.BX = R.arg(0);
    cpu_regs.DX = R.arg(2);
    cpu_regs.CX = R.arg(1);
    cpu_regs.AX = SET_DAC_BLOCK;
    R.intr(0x10);
    R.leave_ret_far();
}

// Copies CX bytes from seg:off into the code segment at DI, upward.
template <class P>
void copy_into_remap(Here<P>& R, uint16_t seg, uint16_t off) {
    cpu_regs.DS = seg;
    cpu_regs.SI = off;
    cpu_regs.DF = 0;
    cpu_regs.ES = R.cs;
    R.rep_movsb();
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

}  // namespace gfx_video_detail

template <class P>
void gfx_init_video() {  // 2AFC:467C
    using namespace gfx_video_detail;
    Here<P> R{P::Rid::gfx_init_video};
    R.block(1, Ip{0x467C});
    R.call_far(Ip{0x4681}, P::Rid::gfx_save_video_mode);  // the CALL FAR's five bytes end at 4681
    R.block(16, Ip{0x4681});
    cpu_regs.ES = BIOS_DATA;
    cpu_regs.AX = uint16_t((R.word_at(BIOS_DATA, EQUIPMENT_WORD) & VIDEO_BITS) | COLOUR_40);
    R.set_word_at(BIOS_DATA, EQUIPMENT_WORD, cpu_regs.AX);
    set_hi(cpu_regs.AX, hi(SET_BORDER));
    cpu_regs.BX = 0;
    R.intr(0x10);
    cpu_regs.AX = MODE_13H;
    R.intr(0x10);
    cpu_regs.AX = 0;
    R.call_far(Ip{0x46AA}, P::Rid::gfx_clear_screen, uint16_t(0), uint16_t(0));  // returns to 46AA's ADD SP
    R.block(2, Ip{0x46AA});
    R.ret_far();
}

template <class P>
void gfx_set_dac_block() {  // 2AFC:524B
    Here<P> R{P::Rid::gfx_set_dac_block};
    R.enter(0);
    R.block(3 + 9);  // PUSH BP; MOV BP,SP; MOV AX,DS; on through 5250
    cpu_regs.AX = cpu_regs.DS;
    gfx_video_detail::dac_block_body(R);
}

template <class P>
void gfx_set_dac_block_far() {  // 2AFC:5242
    Here<P> R{P::Rid::gfx_set_dac_block_far};
    R.enter(0);
    R.block(4, Ip{0x5242});
    cpu_regs.AX = R.arg(3);
    R.block(9, Ip{0x5250});
    gfx_video_detail::dac_block_body(R);
}

template <class P>
void gfx_set_remap_table() {  // 2AFC:709A
    using namespace gfx_video_detail;
    Here<P> R{P::Rid::gfx_set_remap_table};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(18);
    cpu_regs.CX = REMAP_ENTRIES;
    cpu_regs.DI = P::cs::remap_table;
    Far src = R.arg_far(0);
    copy_into_remap(R, src.seg, src.off);
}

template <class P>
void gfx_set_remap_entries() {  // 2AFC:70B8
    Here<P> R{P::Rid::gfx_set_remap_entries};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(19);
    // Not limited: entries past 255 land on the code segment's bytes after the table.
    // The count, the source's segment, the first entry, then the offset.
    cpu_regs.CX = R.arg(1);
    const uint16_t seg = R.arg(3);
    cpu_regs.DI = uint16_t(R.arg(0) + P::cs::remap_table);
    const uint16_t off = R.arg(2);
    gfx_video_detail::copy_into_remap(R, seg, off);
}

template <class P>
void gfx_set_text_colors() {  // 2AFC:51C6
    Here<P> R{P::Rid::gfx_set_text_colors};
    R.enter(0);
    R.block(11);
    cpu_regs.ES = R.ds_word(P::ds::text_state_seg);
    R.set_word_at(cpu_regs.ES, 2, uint16_t(R.arg(1) & 0x00FF));
    R.set_word_at(cpu_regs.ES, 0, uint16_t(R.arg(0) & 0x00FF));
    R.leave_ret_far();
}

// The trampolines jump: the target returns straight to our caller.
template <class P>
void gfx_enter_picture_module() {  // 2AFC:3E46
    Here<P> R{P::Rid::gfx_enter_picture_module};
    R.block(1);
    cpu_far_call(P::cs::picture_module.seg, P::cs::picture_module.off);
}

template <class P>
void gfx_enter_shape_module() {  // 2AFC:3E5A
    Here<P> R{P::Rid::gfx_enter_shape_module};
    R.block(1);
    cpu_far_call(P::cs::shape_module.seg, P::cs::shape_module.off);
}
