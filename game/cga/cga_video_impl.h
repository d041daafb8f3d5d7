// The video and picture modules of the CGA program (see cga_video.h).
// Included only by the module file that instantiates them.
#pragma once

#include <cstdint>

#include "game/cga/cga_video.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace cga_video_detail {

constexpr uint16_t COLOUR_2 = 0xAAAA;  // the preview objects' one colour
constexpr uint16_t AREA_ANSWER = 8;
constexpr uint16_t SAVE_BLOCK = 60;    // the drawing contexts' save block
constexpr uint16_t PHASE_BANDS_SHORT = 9;
// Shape records: the pattern word, the vertex count, the point indices;
// point records of 6 bytes whose word +4 makes a point drawable from 2.
constexpr uint16_t SHAPE_PATTERN = 8, SHAPE_COUNT = 11, SHAPE_POINTS = 12, RECORD_BYTES = 6, RECORD_LEVEL = 4;

// The point shapes' exit: DI, SI, BP, RETF.
inline void leave_shapes(const auto& R) {
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

struct Line {
    uint16_t y, x1, x2, colour;
};
constexpr Line BANDS_SHORT[] = {
    {141, 86, 233, 4}, {142, 86, 233, 4}, {150, 86, 233, 15}, {151, 86, 233, 15}, {158, 86, 233, 1}, {159, 86, 233, 1},
};
struct Group {
    uint16_t y, colour;
};
constexpr Group BANDS[] = {{88, 0xAAAA}, {104, 0xFFFF}, {120, 0x5555}};
constexpr uint16_t BAND_X1 = 15, BAND_X2 = 304, BAND_ROWS = 4;

}  // namespace cga_video_detail

template <class P>
void gfx_fill_triangle_cga() {  // 2AC6:000C (flag, pattern, vertices): filled, or outlined on colour 0
    Here<P> R{P::Rid::gfx_fill_triangle_cga};
    R.enter(0);
    R.push(cpu_regs.SI);
    // PUSH BP, MOV BP,SP, PUSH SI, the flag's CMP and its jump.
    R.block(5);
    // The fill's three pushes (the count through AX, the outline's 0 by
    // its own MOV and PUSH) and the CALL; then ADD SP,6 and the jump to the
    // exit, or the vertices' pointer into SI. Each push reads its argument
    // word as it comes: the vertices', then the pattern's.
    if (R.arg(0) == 0) {
        R.block(5);
        const uint16_t v = R.arg(2);
        R.call_far(P::Rid::poly_fill, R.arg(1), uint16_t(3), v);
        R.block(2);
    } else {
        R.block(6);
        R.call_far(P::Rid::poly_fill, uint16_t(0), uint16_t(3), R.arg(2));
        R.block(2);
        cpu_regs.SI = R.arg(2);
        // Each line pushes the pattern word from the frame, then the two
        // vertices' words from SI, the last first.
        auto edge = [&](int a, int b) {
            R.block(10);
            const uint16_t pattern = R.arg(1);
            const uint16_t yb = R.ds_word(uint16_t(cpu_regs.SI + 4 * b + 2)), xb = R.ds_word(uint16_t(cpu_regs.SI + 4 * b));
            const uint16_t ya = R.ds_word(uint16_t(cpu_regs.SI + 4 * a + 2)), xa = R.ds_word(uint16_t(cpu_regs.SI + 4 * a));
            R.call_far(P::Rid::poly_draw_line, xa, ya, xb, yb, pattern);
        };
        edge(0, 1);
        edge(1, 2);
        edge(0, 2);
        R.block(1);  // the last line's ADD SP
    }
    R.block(3);  // POP SI; POP BP; RETF
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

template <class P>
void gfx_select_palette_colour_cga() {  // 2AC6:008E (flag, index): colour 2, whatever the index
    using namespace cga_video_detail;
    Here<P> R{P::Rid::gfx_select_palette_colour_cga};
    R.enter(0);
    // PUSH BP; MOV BP,SP; the flag's CMP and JZ; MOV AX,0AAAAh and the
    // store on each side, the set flag's JMP past the other; POP BP; RETF:
    // 25 bytes and the pad in the 26 up to the next entry, which put POP BP
    // 17h in, at 00A5h, with either side laid out first. Where the second
    // side starts depends on which.
    R.block(4);
    const bool set = R.arg(0) != 0;  // the CMP's one read
    R.block(set ? 3 : 2);
    cpu_regs.AX = COLOUR_2;
    R.set_ds_word(set ? P::ds::colour_r_opponent : P::ds::preview_colour_0, cpu_regs.AX);
    R.block(2, Ip{0x00A5});
    R.leave_ret_far();
}

template <class P>
void gfx_draw_point_shapes_cga() {  // 2AC6:00A8 (points, records, shape, flag): a polygon or a disc
    using namespace cga_video_detail;
    Here<P> R{P::Rid::gfx_draw_point_shapes_cga};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(10);
    uint16_t list = P::ds::shape_points;
    cpu_regs.SI = uint16_t(R.arg(2) + SHAPE_POINTS);
    // The loop's test sits below its body: its jump back is the poll point.
    // Each test compares i with the shape's count byte, read and widened
    // there through the shape's pointer from the frame (its five
    // instructions, MOV BX,[BP+0Ah] first: no register keeps the count).
    const auto count_at = [&R](uint16_t at) { return int16_t(int8_t(R.ds_byte(uint16_t(at + SHAPE_COUNT)))); };
    const auto count = [&R, count_at] { return count_at(R.arg(2)); };
    for (int16_t i = 0;; i++) {
        R.block(5);
        if (!(i < count())) break;
        R.poll();
        R.block(10);
        // Each table's pointer is loaded from the frame where its pass uses
        // it: the records' for the level test, the points' for x and y.
        const int16_t k = int8_t(R.ds_byte(cpu_regs.SI));
        if (int16_t(R.ds_word(uint16_t(R.arg(1) + RECORD_BYTES * k + RECORD_LEVEL))) < 2) {
            R.block(1);
            return leave_shapes(R);
        }
        R.block(15);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        const uint16_t point = uint16_t(R.arg(0) + 4 * k);
        R.set_ds_word(list, R.ds_word(point));
        R.set_ds_word(uint16_t(list + 2), R.ds_word(uint16_t(point + 2)));
        list = uint16_t(list + 4);
    }
    R.block(2);
    if (R.arg(3) == 0) {
        R.block(3);
        R.call_far(P::Rid::scene_sort_depth, P::ds::shape_points);
        R.block(3);
        if (cpu_regs.AX == 0) return leave_shapes(R);
    }
    // The count byte compared with 1 again through the shape's pointer
    // loaded from the frame (no register outlives the facing call), which
    // BX keeps for each way's pattern word, read at its push.
    R.block(3);
    const uint16_t at = R.arg(2);
    const auto pattern = [&R, at] { return R.ds_word(uint16_t(at + SHAPE_PATTERN)); };
    if (count_at(at) == 1) {
        // The pushes go last argument first: the pattern, the width, then y, then x.
        R.block(7);
        const uint16_t fill = pattern();
        const uint16_t width = R.ds_word(P::ds::point_disc_width);
        const uint16_t y = R.ds_word(uint16_t(P::ds::shape_points + 2));
        const uint16_t x = R.ds_word(P::ds::shape_points);
        R.call_far(P::Rid::poly_fill_circle, x, y, width, fill);
    } else {
        // The list, then the count read and widened again, then the pattern.
        R.block(10);
        const uint16_t count_word = uint16_t(count_at(at));
        R.call_far(P::Rid::poly_fill, pattern(), count_word, P::ds::shape_points);
    }
    R.block(1);  // the call's arguments released
    leave_shapes(R);
}

template <class P>
void gfx_video_constant_cga() {  // 2AC6:0168 -> AX = 8
    Here<P> R{P::Rid::gfx_video_constant_cga};
    R.block(2);
    cpu_regs.AX = cga_video_detail::AREA_ANSWER;
    R.ret_far();
}

template <class P>
void ui_show_picture_with_palette_cga() {  // 2AA4:0004: no palette; the display switched on
    Here<P> R{P::Rid::ui_show_picture_with_palette_cga};
    // Its 18 bytes up to the next entry: PUSH BP; MOV BP,SP; MOV AX,1;
    // PUSH AX; the far CALL; then ADD SP,2; POP BP; RETF, 17 bytes and the
    // pad: the CALL returns 0Ch in, to 0010h.
    R.enter(0);
    R.block(5);
    R.call_far(Ip{0x0010}, P::Rid::gfx_set_mode_control_cga, uint16_t(1));
    R.block(3, Ip{0x0010});
    R.leave_ret_far();
}

template <class P>
void ui_draw_band_lines_cga() {  // 2AA4:0016
    using namespace cga_video_detail;
    Here<P> R{P::Rid::ui_draw_band_lines_cga};
    R.enter(2);
    R.block(5);  // the frame; the phase compared; the jump
    // Each line: its five words pushed (a constant MOV and PUSH, a row
    // MOV, ADD and PUSH), the CALL; then ADD SP,10.
    auto line = [&](uint16_t x1, uint16_t x2, uint16_t y, uint16_t colour, uint16_t pushes) {
        R.block(uint16_t(pushes + 1));
        R.call_far(P::Rid::poly_draw_line, x1, y, x2, y, colour);
        R.block(1);
    };
    if (R.ds_word(P::ds::fight_phase) == PHASE_BANDS_SHORT) {
        for (const Line& l : BANDS_SHORT) line(l.x1, l.x2, l.y, l.colour, 10);
        R.block(1);  // the jump to the exit
    } else {
        // Each group's counter: MOV WORD [BP-2],0 and the JMP to the test
        // below the body, CMP [BP-2],3 and the JLE back to the body (a poll
        // each time it is taken), the body's INC after its line.
        for (const Group& g : BANDS) {
            R.block(2);
            R.set_local(-2, 0);
            for (;;) {
                R.block(2);
                if (int16_t(R.local(-2)) > int16_t(BAND_ROWS - 1)) break;
                R.poll();
                // Each row push loads the counter (MOV AX,[BP-2]; ADD; PUSH),
                // the second y first; INC WORD [BP-2] after the call.
                R.block(12 + 1);
                const uint16_t y2 = uint16_t(g.y + R.local(-2));
                const uint16_t y1 = uint16_t(g.y + R.local(-2));
                R.call_far(P::Rid::poly_draw_line, BAND_X1, y1, BAND_X2, y2, g.colour);
                R.block(1);
                R.block(1);
                R.set_local(-2, uint16_t(R.local(-2) + 1));
            }
        }
    }
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void ui_load_overlay_picture() {  // 2AA4:015C
    using namespace cga_video_detail;
    Here<P> R{P::Rid::ui_load_overlay_picture};
    R.enter(SAVE_BLOCK + 4);
    const uint16_t save = R.local_addr(-int(SAVE_BLOCK) - 4);
    R.block(5);  // the frame; the flag compared; the jump
    if (R.ds_word(P::ds::view_surface_present) != 0) {
        R.block(1);  // the CALL
        R.call_far(P::Rid::surf_free_view_buffer);
    }
    // The file's name and its disk, each through BX (MOV, SHL, PUSH), pushed
    // last first; the load pushes the name's word again from the table.
    const auto name_word = [&R] { return R.ds_word(uint16_t(P::ds::overlay_names + 2 * R.ds_word(P::ds::overlay_number))); };
    R.block(10);
    const uint16_t disk = R.ds_word(uint16_t(P::ds::disk_table_b + 2 * R.ds_word(P::ds::disk_set_index)));
    const uint16_t name = name_word();
    R.call_far(P::Rid::front_load_file_or_prompt, name, disk);
    R.block(5);  // ADD SP; the name's word (MOV BX, SHL, PUSH); the CALL
    R.call_far(P::Rid::mod_load_picture_cga, name_word());
    R.block(3);  // ADD SP; DX:AX kept in the frame
    R.set_local(-4, cpu_regs.AX);
    R.set_local(-2, cpu_regs.DX);
    R.block(3);  // LEA AX, the save block's PUSH and the CALL
    R.call_far(P::Rid::surf_save_contexts, save);
    R.block(2);  // its argument removed, the next CALL
    R.call_far(P::Rid::surf_select_back_buffer);
    // The file kept in the frame is pushed from it, its segment word first.
    const auto file = [&R] {
        const uint16_t seg = R.local(-2);
        return Far{R.local(-4), seg};
    };
    R.block(5);  // the entry's name (MOV, PUSH) and the file pushed; the CALL
    R.call_far(P::Rid::res_find_entry, file(), P::ds::overlay_entry_name);
    R.block(4);  // ADD SP; DX:AX pushed; the CALL
    // The packer does not make sure the picture lies in the packed file: an
    // entry count with its top bit set packs no entry but keeps the names,
    // and the look-up finds offsets never written; a literal stretch of
    // 32768 bytes or more goes out behind one control byte. A picture that
    // leaves the file's block before its end byte, or never ends, is the
    // loaders' damaged-file stop naming the file; the drawer reads no
    // height, so the height bounds nothing.
    const Far kept{Here<P>::peek_word(cpu_regs.SS, R.local_addr(-4)), Here<P>::peek_word(cpu_regs.SS, R.local_addr(-2))};
    if (!pack_room::picture_in_file<P>(kept, dx_ax_far())) {
        pack_room::damaged_stop(R, name);
        return R.leave_ret_far();
    }
    R.call_far(P::Rid::gfx_draw_rle_bitmap_cga, dx_ax_far());
    R.block(4);  // ADD SP; the file pushed; the CALL
    R.call_far(P::Rid::mem_free, file());
    R.block(4);  // ADD SP; 0 pushed (XOR, PUSH); the CALL
    R.call_far(P::Rid::bout_frame_view_a, uint16_t(0));
    R.block(2);  // its argument removed, the next CALL
    R.call_far(P::Rid::surf_create_view_buffer);
    R.block(6);
    R.set_ds_word(P::ds::draw3d_overlay_picture, 1);
    // LES BX from the context's pointer; the bitmap's two words pushed from
    // ES:[BX+2] and ES:[BX], the segment first.
    const Far view = R.ds_far(P::ds::view_buffer);
    const uint16_t bitmap_seg = R.word_at(view.seg, uint16_t(view.off + 2));
    R.call_far(P::Rid::gfx_copy_rect_to_bitmap_at_cga, Far{R.word_at(view.seg, view.off), bitmap_seg});
    R.block(4);  // ADD SP,4; the save block's address pushed (LEA, PUSH); the CALL
    R.call_far(P::Rid::surf_restore_contexts, save);
    R.block(4);  // ADD SP,2; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void ui_draw_picture() {  // 2AA4:0214 (picture): at its header position
    Here<P> R{P::Rid::ui_draw_picture};
    R.enter(0);
    // PUSH BP; MOV BP,SP; the picture's segment and offset pushed (PUSH
    // [BP+8], PUSH [BP+6]); the far CALL. Then ADD SP,4; POP BP; RETF: 19
    // bytes and the pad in the 20 up to 0228h (a LES and two register
    // pushes would leave two), so the CALL returns to 0222h.
    R.block(5);
    R.call_far(Ip{0x0222}, P::Rid::gfx_draw_rle_bitmap_cga, pushed_arg_far(R, 0));
    R.block(3, Ip{0x0222});
    R.leave_ret_far();
}
