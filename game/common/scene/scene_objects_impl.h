// Head objects (see scene_objects.h). Included only by the file of each
// program that instantiates it.
#pragma once

#include "game/common/scene/scene_object_record.h"
#include "game/common/scene/scene_objects.h"
#include "game/kit/routine.h"

// Gives a head object (which: 0 the player's, else the opponent's) model n,
// loads frame 0, makes the masks and picks the object's colour.
template <class P>
void scene_set_object_model() {
    namespace o = scene_object;
    Here<P> R{P::Rid::scene_set_object_model};
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; CMP WORD [BP+6],0; JE
    const uint16_t which = R.arg(0);
    const uint16_t rec = which != 0 ? P::ds::opponent_head_object : P::ds::player_head_object;
    R.block(which != 0 ? 2 : 1);  // the record's MOV, and JMP past the other's
    // The number is kept in its argument slot, not in a register: CMP WORD
    // [BP+8],16; JLE; MOV WORD [BP+8],16 when above; MOV BX,[BP+8].
    R.block(3);
    if (int16_t(R.arg(1)) > o::LAST_MODEL) {
        R.block(1);
        R.set_arg(1, uint16_t(o::LAST_MODEL));
    }
    const uint16_t n = R.arg(1);
    // n as a word and a far-pointer index (two shifts), then the model's
    // far pointer (two loads, two stores), four table words (a load and a
    // store each) and the frame words' two stores.
    R.block(16);
    R.set_ds_far(uint16_t(rec + o::model_data), R.ds_far(far_slot(P::ds::model_table, n)));
    R.set_ds_word(uint16_t(rec + o::frame_table), R.ds_word(uint16_t(P::ds::model_frame_tables + 2 * n)));
    R.set_ds_word(uint16_t(rec + o::face_list), R.ds_word(uint16_t(P::ds::model_face_tables + 2 * n)));
    R.set_ds_word(uint16_t(rec + o::vertex_count), R.ds_word(uint16_t(P::ds::model_vertex_counts + 2 * n)));
    R.set_ds_word(uint16_t(rec + o::face_count), R.ds_word(uint16_t(P::ds::model_face_counts + 2 * n)));
    R.set_ds_word(uint16_t(rec + o::frame), 0xFFFF);
    R.set_ds_word(uint16_t(rec + o::wanted_frame), 0);
    R.block(6);  // XOR AX,AX; PUSH AX; the record as MOV and PUSH; PUSH CS; CALL
    R.call_far(P::Rid::scene_object_reset, rec, uint16_t(0));
    R.block(5);  // ADD SP,4; the record as MOV and PUSH; PUSH CS; CALL
    R.call_far(P::Rid::scene_object_update, rec);
    R.block(4);  // POP CX; n's and which's PUSHes; CALL
    const uint16_t n_pushed = R.arg(1);  // pushed first, from its slot
    R.call_far(P::Rid::gfx_select_palette_colour, R.arg(0), n_pushed);  // which pushed from the frame again
    R.block(3);  // ADD SP,4; POP BP; RETF
    R.leave_ret_far();
}

// Loads frame f's vertices from the model's file unless f is loaded.
template <class P>
void scene_object_reset() {
    namespace o = scene_object;
    Here<P> R{P::Rid::scene_object_reset};
    // The string moves go through SI and DI, which the caller keeps: both
    // saved after BP and restored on each way out.
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(6 + 2);  // PUSH BP; MOV BP,SP; PUSH SI; PUSH DI; MOV BX,[BP+6]; MOV AX,[BP+8]; CMP [BX+frame],AX; JNE
    const uint16_t rec = R.arg(0), f = R.arg(1);
    if (R.ds_word(uint16_t(rec + o::frame)) == f) {
        R.block(4);  // POP DI; POP SI; POP BP; RETF
        R.pop_regs(Reg::DI, Reg::SI);
        return R.leave_ret_far();
    }
    // The frame's store, the count, the destination (rec + 72Ch), the
    // frame entry's 8f by a 3-bit shift, its points offset plus the model's
    // offset, and the model's segment: the words read in that order.
    R.block(11);
    R.set_ds_word(uint16_t(rec + o::frame), f);
    const uint16_t count = R.ds_word(uint16_t(rec + o::vertex_count));
    uint16_t dst = uint16_t(rec + o::vertices);
    const uint16_t table = R.ds_word(uint16_t(rec + o::frame_table));
    const uint16_t points = R.ds_word(uint16_t(table + o::FRAME * f));
    uint16_t src = uint16_t(points + R.ds_word(uint16_t(rec + o::model_data)));
    const uint16_t seg = R.ds_word(uint16_t(rec + o::model_data + 2));
    // Each point's string move sets ES := DS. The count is tested for
    // non-zero before each point: one of 8000h or more runs the copy on.
    for (uint16_t left = count;; left--) {
        R.block(3);  // the count taken, decremented and tested
        if (left == 0) break;
        // PUSH DS; POP ES; the saved source and destination into SI and DI;
        // PUSH DS; MOV DS,seg; MOV CX,3 before the three words' move
        R.block(7);
        cpu_regs.ES = cpu_regs.DS;
        for (uint16_t c = 0; c < o::VERTEX; c += 2) {
            R.block(1);
            R.set_ds_word(uint16_t(dst + c), R.word_at(seg, uint16_t(src + c)));
        }
        cpu_regs.SI = uint16_t(src + o::VERTEX);  // where the moves leave them
        cpu_regs.DI = uint16_t(dst + o::VERTEX);
        R.block(4);  // POP DS; both saved offsets advanced by 6; JMP back
        src = uint16_t(src + o::VERTEX);
        dst = uint16_t(dst + o::VERTEX);
        R.poll();
    }
    R.block(4);  // POP DI; POP SI; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Once a fight tick: each head object loads the frame last wanted.
template <class P>
void scene_update_preview_objects() {
    namespace o = scene_object;
    Here<P> R{P::Rid::scene_update_preview_objects};
    const uint16_t records[2] = {P::ds::player_head_object, P::ds::opponent_head_object};
    for (uint16_t rec : records) {
        R.block(3);
        const uint16_t wanted = R.ds_word(uint16_t(rec + o::wanted_frame));
        if (wanted != R.ds_word(uint16_t(rec + o::frame))) {
            R.block(5);  // PUSH AX; the record as MOV and PUSH; PUSH CS; CALL
            R.call_far(P::Rid::scene_object_reset, rec, wanted);
            R.block(1);  // ADD SP,4
        }
    }
    R.block(1);
    R.ret_far();
}

// The identity face order, the faces' view-cell masks from the loaded
// vertices, and each vertex's OR of its faces' any masks. Every loop jumps
// into its test at its foot first (a count of 0 or less runs no pass) and
// polls at the test's jump back.
template <class P>
void scene_object_update() {
    namespace o = scene_object;
    Here<P> R{P::Rid::scene_object_update};
    R.enter(3 * o::VERTEX);
    const uint16_t tri = R.local_addr(-3 * int(o::VERTEX));
    R.block(6);  // PUSH BP; MOV BP,SP; SUB SP,18; MOV BX,[BP+6]; i := 0; JMP to the test
    const uint16_t rec = R.arg(0);
    // Each loop's test compares its counter with the record's count word.
    auto faces = [&] { return int16_t(R.ds_word(uint16_t(rec + o::face_count))); };
    for (int16_t i = 0;; i++) {
        R.block(2);  // CMP i,[rec+2]; JL
        if (i >= faces()) break;
        R.poll();  // the test's jump back
        R.block(5);  // i doubled, the record added, as an index; the word's store; INC i
        R.set_ds_word(uint16_t(rec + o::face_order + 2 * i), uint16_t(i));
    }
    R.block(3);  // the face pointer from the record; i := 0; JMP to the test
    uint16_t p = R.ds_word(uint16_t(rec + o::face_list));
    for (int16_t i = 0;; i++) {
        R.block(2);  // the count's CMP and JL
        if (i >= faces()) break;
        R.poll();  // the test's jump back
        R.block(4);  // the kind's CMP and JNE, the point count's CMP and JE
        const uint16_t any = uint16_t(rec + o::face_any_mask + 4 * i), all = uint16_t(rec + o::face_all_mask + 4 * i);
        if (R.ds_byte(uint16_t(p + o::face_kind)) == 0 && R.ds_byte(uint16_t(p + o::face_vertex_count)) != 1) {
            // The first three vertices reversed, each with y negated: vertex
            // j into entry 2 - j, through ES := DS.
            R.block(2);  // j := 0; JMP to the test
            cpu_regs.ES = cpu_regs.DS;
            for (uint16_t j = 0;; j++) {
                R.block(2);  // CMP j,3; JL
                if (j >= 3) break;
                R.poll();  // the point loop's back edge
                // the vertex number's load and sign extension, times 6 and
                // the record's place, the entry's place, three words' loads
                // and stores with the y's NEG, INC j
                R.block(14);
                const int8_t v = int8_t(R.ds_byte(uint16_t(p + o::face_vertex_numbers + j)));
                const uint16_t from = uint16_t(rec + o::vertices + o::VERTEX * v), to = uint16_t(tri + o::VERTEX * (2 - j));
                R.set_ds_word(to, R.ds_word(from));
                R.set_ds_word(uint16_t(to + 2), uint16_t(0u - R.ds_word(uint16_t(from + 2))));
                R.set_ds_word(uint16_t(to + 4), R.ds_word(uint16_t(from + 4)));
            }
            // 4i and the record for the two masks' addresses, each pushed,
            // the triangle's LEA and PUSH, CALL FAR
            R.block(12);
            R.call_far(P::Rid::m3d_transform32, tri, any, all);
            R.block(1);  // ADD SP,6
        } else {
            R.block(9);  // 4i and the record as an index; four stores; JMP
            R.set_ds_dword(any, 0xFFFFFFFFu);
            R.set_ds_dword(all, 0xFFFFFFFFu);
        }
        R.block(2);  // ADD face,18; INC i
        p = uint16_t(p + o::FACE);
    }
    R.block(2);  // k := 0; JMP to the test
    for (int16_t k = 0;; k++) {
        R.block(2);  // CMP k,[rec]; JL
        if (k >= int16_t(R.ds_word(uint16_t(rec + o::vertex_count)))) break;
        R.poll();  // the test's jump back
        R.block(7);  // 4k and the record as an index; the mask's two stores; INC k
        R.set_ds_dword(uint16_t(rec + o::vertex_any_mask + 4 * k), 0);
    }
    R.block(3);  // the face pointer from the record; i := 0; JMP to the test
    p = R.ds_word(uint16_t(rec + o::face_list));
    for (int16_t i = 0;; i++) {
        R.block(2);  // the count's CMP and JL
        if (i >= faces()) break;
        R.poll();  // the test's jump back
        R.block(9);  // the face's any mask (4i, its two words), the point count (MOV, CBW), j := 0; JMP
        const uint32_t any = R.ds_dword(uint16_t(rec + o::face_any_mask + 4 * i));
        const int8_t count = int8_t(R.ds_byte(uint16_t(p + o::face_vertex_count)));
        for (int8_t j = 0;; j++) {
            R.block(2);  // CMP j,count; JL
            if (j >= count) break;
            R.poll();  // the test's jump back
            R.block(8);  // the vertex number (MOV, CBW), 4v and the record as an index; two ORs; INC j
            const int8_t k = int8_t(R.ds_byte(uint16_t(p + o::face_vertex_numbers + j)));
            const uint16_t at = uint16_t(rec + o::vertex_any_mask + 4 * k);
            // OR [at],AX; OR [at+2],DX: each word read and written in turn.
            const uint16_t low = R.ds_word(at);
            R.set_ds_word(at, uint16_t(low | uint16_t(any)));
            const uint16_t high = R.ds_word(uint16_t(at + 2));
            R.set_ds_word(uint16_t(at + 2), uint16_t(high | uint16_t(any >> 16)));
        }
        R.block(2);  // the face pointer's step and INC i
        p = uint16_t(p + o::FACE);
    }
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}
