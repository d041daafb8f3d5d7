// The scene file (see scene_file.h). Included only by the file of each
// program that instantiates it.
//
// Layout: the 26-byte records of camera slots 0 to 8 in slot order, then
// the camera mode, the detail level and the automatic-detail switch.
#pragma once

#include "game/common/scene/scene_file.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/kit/save_replacing.h"

namespace scene_file_detail {
constexpr uint16_t SLOT = 26, SLOTS = 9;
constexpr uint16_t MODE = SLOT * SLOTS, LEVEL = MODE + 2, AUTO = MODE + 4, SIZE = MODE + 6;  // 240 bytes
constexpr uint16_t FREE_CAMERA = 10;  // left as it is by a load
}  // namespace scene_file_detail

// Loads the named scene file and makes it current. The file's length is not
// looked at: a shorter file leaves the block's remaining bytes to be read
// as they are. The block's pointer is kept in the frame, its offset at
// BP-4 and its segment at BP-2 (places of our choosing: nothing fixes
// them), and loaded from there at each use: LES for the copy and for each
// word after the slots, two PUSHes for the release.
template <class P>
void scene_init() {
    using namespace scene_file_detail;
    constexpr int KEPT = -4;
    Here<P> R{P::Rid::scene_init};
    R.enter(4);
    R.block(5);  // PUSH BP; MOV BP,SP; SUB SP,4; the name's PUSH; CALL
    R.call_far(P::Rid::res_load_raw3, R.arg(0));
    R.block(3);  // POP CX; the pointer kept: MOV [BP-4],AX; MOV [BP-2],DX
    R.set_local_far(KEPT, dx_ax_far());
    // LES BX with the kept pointer, offset word first.
    const auto les = [&R] {
        const Far p = R.local_far(KEPT);
        cpu_regs.ES = p.seg, cpu_regs.BX = p.off;
        return p;
    };
    // The word at `at` in the kept file, through a fresh LES.
    const auto kept_word = [&R, &les](uint16_t at) {
        const Far p = les();
        return R.word_at(p.seg, uint16_t(p.off + at));
    };
    R.block(1);  // LES for the copy
    const Far file = les();
    // Slot by slot, 13 words each. The counter is tested after its
    // increment: the back edge, a poll point, is not passed after the last.
    for (uint16_t k = 0; k < SLOTS; k++) {
        for (uint16_t i = uint16_t(SLOT * k); i < SLOT * (k + 1); i += 2) {
            R.block(2);
            R.set_ds_word(uint16_t(P::ds::camera_slots + i), R.word_at(file.seg, uint16_t(file.off + i)));
        }
        if (k + 1 < SLOTS) R.poll();
    }
    R.block(3);
    if (R.ds_word(P::ds::current_camera) != 0) R.set_ds_word(P::ds::view_dirty, 1);
    R.block(3);  // LES, PUSH; CALL
    R.call_far(P::Rid::cam_set_mode, kept_word(MODE));
    R.block(5);  // POP CX; LES, PUSH; PUSH CS; CALL
    R.call_far(P::Rid::scene_set_projection, kept_word(LEVEL));
    R.block(5);  // POP CX; LES, PUSH; PUSH CS; CALL
    R.call_far(P::Rid::scene_set_update, kept_word(AUTO));
    R.block(4);  // POP CX; the pointer's two PUSHes; CALL
    R.call_far(P::Rid::mem_free, pushed_local_far(R, KEPT));
    R.block(4);  // ADD SP,4; MOV AX, CMP, JE
    const uint16_t camera = R.ds_word(P::ds::current_camera);
    if (camera != FREE_CAMERA) {
        R.block(2);  // PUSH AX; CALL
        R.call_far(P::Rid::cam_load_view, camera);
        R.block(1);  // POP CX
    }
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// Stores the current camera into its slot, then writes the 240 bytes from
// a buffer on the stack, replacing the old file only once complete. AX = 0.
template <class P>
void scene_save_file() {
    using namespace scene_file_detail;
    Here<P> R{P::Rid::scene_save_file};
    R.enter(SIZE);
    const uint16_t buf = R.local_addr(-int(SIZE));
    R.block(5);  // PUSH BP; MOV BP,SP; SUB SP; the camera's PUSH; CALL
    R.call_far(P::Rid::cam_store_view, R.ds_word(P::ds::current_camera));
    R.block(1);  // POP CX
    for (uint16_t k = 0; k < SLOTS; k++) {
        for (uint16_t i = uint16_t(SLOT * k); i < SLOT * (k + 1); i += 2) {
            R.block(2);
            R.set_word_at(cpu_regs.SS, uint16_t(buf + i), R.ds_word(uint16_t(P::ds::camera_slots + i)));
        }
        R.poll();
    }
    R.block(6);
    R.set_word_at(cpu_regs.SS, uint16_t(buf + MODE), R.ds_word(P::ds::camera_mode));
    R.set_word_at(cpu_regs.SS, uint16_t(buf + LEVEL), R.ds_word(P::ds::detail_level));
    R.set_word_at(cpu_regs.SS, uint16_t(buf + AUTO), R.ds_word(P::ds::auto_detail));
    // Saved whole or not at all; a failure then stops the game as the
    // plain save does.
    if (save_replacing(R, R.arg(0), Far{buf, cpu_regs.SS}, uint32_t(SIZE)) != 0) {
        R.block(4);  // the name's PUSH; the message as MOV and PUSH; CALL
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_save_failed, R.arg(0));
    }
    R.block(3);  // MOV SP,BP; POP BP; RETF, AX as the save left it (0)
    cpu_regs.AX = 0;
    R.leave_ret_far();
}
