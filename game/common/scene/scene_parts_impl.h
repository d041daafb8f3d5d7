// Head drawing (see scene_parts.h). Included only by the file of each
// program that instantiates it.
#pragma once

#include "game/common/scene/scene_object_record.h"
#include "game/common/scene/scene_parts.h"
#include "game/kit/routine.h"

namespace scene_parts_detail {

constexpr uint16_t VEC = 6, SCREEN = 4, Z = 4;
constexpr uint16_t DISC = 1, BAND = 2, OBJECT = 3;
constexpr uint16_t DISC_NEARER = 10, THIN_DETAIL = 2;
constexpr int16_t THIN_BAND = 2, BOX_LOW = 9973, BOX_HIGH = -2543;

inline uint16_t half_sum(uint16_t a, uint16_t b) { return uint16_t(int16_t(uint16_t(a + b)) / 2); }

struct Head {
    uint16_t screen_points, object, view_points, head_screen_points;
};

template <class P>
Head head(bool opponent) {
    using d = typename P::ds;
    if (opponent)
        return {d::opponent_screen_points, d::opponent_head_object, d::opponent_head_view_points,
                d::opponent_head_screen_points};
    return {d::player_screen_points, d::player_head_object, d::player_head_view_points, d::player_head_screen_points};
}

// The depth keys of the faces seen from this view cell, then the order
// sorted by them.
template <class P>
void sort_faces(Here<P>& R, const Head& h) {
    namespace o = scene_object;
    // The remaining count lives in SI and the position k in DI, both kept
    // by the vertex routine's calls; the caller's SI and DI are saved after BP.
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(4 + 2);
    const uint16_t obj = h.object, order = uint16_t(obj + o::face_order), keys = uint16_t(obj + o::face_depth);
    // The remaining count is tested for zero before it is decremented.
    cpu_regs.SI = R.ds_word(uint16_t(obj + o::face_count));
    cpu_regs.DI = 0;
    for (;; cpu_regs.DI++) {
        R.block(3);  // the count taken, decremented and tested
        const uint16_t left = cpu_regs.SI--;
        if (left == 0) break;
        const uint16_t k = cpu_regs.DI;
        // 2k as an index, i from the order, the face's seen byte: CMP, JE
        R.block(6);
        const uint16_t i = R.ds_word(uint16_t(order + 2 * k));
        if (R.ds_byte(uint16_t(obj + o::face_front_any + i)) != 0) {
            // the face's address (i times 18 by MOV, MOV, IMUL, plus the list)
            // pushed; the view's points as MOV and PUSH; PUSH CS and the call
            R.block(9);
            R.call_far(P::Rid::scene_part_vertex, h.view_points,
                       uint16_t(R.ds_word(uint16_t(obj + o::face_list)) + o::FACE * i));
            R.block(4);  // ADD SP,4; 2k as an index; the key's store
            R.set_ds_word(uint16_t(keys + 2 * k), cpu_regs.AX);
        }
        R.block(2);  // INC k; JMP back to the test
        R.poll();
    }
    // Both arrays' addresses as MOV and PUSH, the count pushed; the far call.
    R.block(6);
    R.call_far(P::Rid::mod_shell_sort, R.ds_word(uint16_t(obj + o::face_count)), keys, order);
    R.block(5);  // ADD SP,6; POP DI; POP SI; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

}  // namespace scene_parts_detail

// (points, face): AX = the face's depth key: a disc 10 nearer than its
// vertex, a polygon the mean depth of its first two vertices.
template <class P>
void scene_part_vertex() {
    namespace o = scene_object;
    using namespace scene_parts_detail;
    Here<P> R{P::Rid::scene_part_vertex};
    R.enter(0);
    R.block(5);  // PUSH BP; MOV BP,SP; MOV BX,[BP+8]; CMP BYTE [BX+0Bh],1; JNE
    const uint16_t face = R.arg(1);
    // The count's test, then the points' depths: each vertex number's MOV
    // and CBW, times 6 (MOV DX,6; IMUL DX), the points' offset added (ADD
    // AX,[BP+6]: no register is saved, so none holds it), moved into BX and
    // the depth read.
    const int16_t first = int8_t(R.ds_byte(uint16_t(face + o::face_vertex_numbers)));
    auto depth = [&R](int16_t k) { return R.ds_word(uint16_t(R.arg(0) + VEC * k + Z)); };
    if (R.ds_byte(uint16_t(face + o::face_vertex_count)) == 1) {
        R.block(7 + 3);  // the depth; SUB AX,10; POP BP; RETF
        cpu_regs.AX = uint16_t(depth(first) - DISC_NEARER);
    } else {
        // the second vertex number taken while BX still holds the face, so
        // the face's word is read once; both depths (the second's number
        // from its register); MOV AX,CX; CWD; SUB AX,DX; SAR AX,1; POP BP;
        // RETF
        R.block(7 + 1 + 7 + 4 + 2);
        const int16_t second = int8_t(R.ds_byte(uint16_t(face + o::face_vertex_numbers + 1)));
        const uint16_t z1 = depth(first);
        const uint16_t z2 = depth(second);
        cpu_regs.AX = half_sum(z1, z2);
    }
    R.leave_ret_far();
}

template <class P>
void scene_part_transform_a() {  // the player's head object
    Here<P> R{P::Rid::scene_part_transform_a};
    scene_parts_detail::sort_faces(R, scene_parts_detail::head<P>(false));
}

template <class P>
void scene_part_transform_b() {  // the opponent's head object
    Here<P> R{P::Rid::scene_part_transform_b};
    scene_parts_detail::sort_faces(R, scene_parts_detail::head<P>(true));
}

// (who, size, width, colour): the head of figure who (0 the player's) by
// the head detail: 1 a disc, 2 a band from point 12 and a disc, 3 the head
// object's faces seen from this view, deepest first.
template <class P>
void scene_draw_object_parts() {
    namespace o = scene_object;
    using namespace scene_parts_detail;
    Here<P> R{P::Rid::scene_draw_object_parts};
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; CMP WORD [detail],0; JNE
    const uint16_t detail = R.ds_word(P::ds::head_detail);
    if (detail == 0) {
        R.block(2);  // POP BP; RETF
        return R.leave_ret_far();
    }
    // The side is tested again where the object's faces are sorted; the
    // size and colour are pushed from the frame at each call.
    const uint16_t who = R.arg(0);
    const Head h = head<P>(who != 0);
    // The side's set: CMP, JE and a MOV for each of its four tables, the
    // opponent's way with the JMP past the player's; then each coordinate of
    // the centre: MOV, ADD, CWD, SUB AX,DX, SAR AX,1 and its store.
    R.block((who != 0 ? 7 : 6) + 12);
    const uint16_t p13 = uint16_t(h.screen_points + SCREEN * 13), p22 = uint16_t(h.screen_points + SCREEN * 22);
    const uint16_t x22 = R.ds_word(p22);
    const uint16_t mx = half_sum(x22, R.ds_word(p13));
    const uint16_t y22 = R.ds_word(uint16_t(p22 + 2));
    const uint16_t my = half_sum(y22, R.ds_word(uint16_t(p13 + 2)));
    // The four words of a point quad pushed, the colour and size from the frame.
    auto point_quad = [&] {
        const uint16_t colour = R.arg(3);
        const uint16_t size = R.arg(1);
        R.call_far(P::Rid::draw3d_point_quad, mx, my, size, colour);
    };
    R.block(2);  // CMP AX,1; JNE
    if (detail == DISC) {
        R.block(5);  // the four words pushed; CALL
        point_quad();
        R.block(4);  // ADD SP,8; JMP; POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(2);  // CMP AX,2; JNE
    if (detail == BAND) {
        R.block(3);  // MOV AX,[BP+10]; CMP WORD [figure detail],2; JNE
        uint16_t w = R.arg(2);
        if (R.ds_word(P::ds::draw3d_body_detail) == THIN_DETAIL) {
            R.block(2);  // CMP AX,2; JLE
            if (int16_t(w) > THIN_BAND) {
                R.block(1);  // MOV AX,2
                w = uint16_t(THIN_BAND);
            }
        }
        R.block(3);  // the width kept; CMP WORD [level],0; JE
        if (R.ds_word(P::ds::detail_level) != 0) {
            const uint16_t p12 = uint16_t(h.screen_points + SCREEN * 12);
            R.block(7);  // the six words pushed; CALL
            const uint16_t colour = R.arg(3);
            const uint16_t y12 = R.ds_word(uint16_t(p12 + 2));  // pushed before x
            const uint16_t x12 = R.ds_word(p12);
            R.call_far(P::Rid::mod_draw_rotated_quad, x12, y12, mx, my, colour, w);
            R.block(1);  // ADD SP,12
        }
        R.block(5);  // the four words pushed; CALL
        point_quad();
        R.block(4);  // ADD SP,8; JMP; POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(2);  // CMP; JNZ
    if (detail != OBJECT) {
        R.block(2);  // POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(4);  // CMP WORD [BP+6],0; JNE; PUSH CS; CALL
    const bool player = R.arg(0) == 0;
    R.call_far(player ? P::Rid::scene_part_transform_a : P::Rid::scene_part_transform_b);
    // The player's way JMPs past the opponent's call; the box's four MOVs,
    // j := 0; JMP to the test at the loop's foot and its first CMP and JL.
    R.block((player ? 1 : 0) + 8);
    // The screen box of the vertices needed from this view.
    const uint16_t obj = h.object;
    int16_t x0 = BOX_LOW, y0 = BOX_LOW, x1 = BOX_HIGH, y1 = BOX_HIGH;
    const int16_t vertices = int16_t(R.ds_word(uint16_t(obj + o::vertex_count)));
    for (int16_t j = 0; j < vertices; j++) {
        R.poll();    // the foot's JL back into the pass, the first pass's too
        R.block(5);  // the needed byte's CMP and JE; INC, CMP, JL
        if (R.ds_byte(uint16_t(obj + o::vertex_needed + j)) != 0) {
            // 4j as an index, both words loaded, four CMPs and their jumps,
            // and a MOV for each bound that moves
            const uint16_t p = uint16_t(h.head_screen_points + SCREEN * j);
            const int16_t x = int16_t(R.ds_word(p)), y = int16_t(R.ds_word(uint16_t(p + 2)));
            const int moved = (x < x0) + (x > x1) + (y < y0) + (y > y1);
            R.block(4 + 2 + 8 + uint32_t(moved));
            if (x < x0) x0 = x;
            if (x > x1) x1 = x;
            if (y < y0) y0 = y;
            if (y > y1) y1 = y;
        }
    }
    R.block(6);  // the five words pushed; CALL
    R.call_far(P::Rid::surf_dirty_add_rect, R.ds_word(P::ds::draw3d_dirty_object), x0, y0, x1, y1);
    R.block(1 + 4);  // ADD SP,10; k := 0; JMP to the test and its first CMP and JL
    const int16_t faces = int16_t(R.ds_word(uint16_t(obj + o::face_count)));
    for (int16_t k = 0; k < faces; k++) {
        R.poll();  // the foot's JL back into the pass, the first pass's too
        R.block(6);
        const uint16_t i = R.ds_word(uint16_t(obj + o::face_order + 2 * k));
        if (R.ds_byte(uint16_t(obj + o::face_front_any + i)) != 0) {
            // The all flag's MOV, CBW and PUSH; the face's address by MOV, MUL, ADD and
            // PUSH; the two lists as MOV and PUSH; CALL.
            R.block(12);
            const int16_t all = int8_t(R.ds_byte(uint16_t(obj + o::face_front_all + i)));
            R.call_far(P::Rid::gfx_draw_point_shapes, h.head_screen_points, h.view_points,
                       uint16_t(R.ds_word(uint16_t(obj + o::face_list)) + o::FACE * i), all);
            R.block(1);  // ADD SP,8
        }
        R.block(3);  // INC, CMP, JL
    }
    R.block(3);  // POP SI or the jump; POP BP; RETF
    R.leave_ret_far();
}
