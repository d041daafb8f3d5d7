// Object models (see scene_models.h). Included only by the file of each
// program that instantiates it.
#pragma once

#include "game/common/scene/scene_models.h"
#include "game/kit/routine.h"

namespace scene_models_detail {
constexpr uint16_t MODELS = 16, TABLE_ENTRIES = 17;
constexpr uint16_t FACE = 18, FIRST_COLOUR = 5, SECOND_COLOUR = 6, PATTERN = 8;
constexpr uint8_t LAST_PATTERN_COLOUR = 15;
}  // namespace scene_models_detail

// Loads model i's file unless it is loaded, and builds its faces' pattern
// words when they are on. The number is used as given.
template <class P>
void scene_load_model() {
    using namespace scene_models_detail;
    Here<P> R{P::Rid::scene_load_model};
    R.enter(0);
    // PUSH BP; MOV BP,SP; MOV BX,[BP+6]; SHL BX,1; SHL BX,1; MOV AX,[BX+table];
    // OR AX,[BX+table+2]; JZ
    R.block(8);
    const uint16_t i = R.arg(0);
    const uint16_t entry = far_slot(P::ds::model_table, i);
    const uint16_t low = R.ds_word(entry);
    const uint16_t high = R.ds_word(uint16_t(entry + 2));  // the OR reads it whatever the offset word holds
    if ((low | high) != 0) {
        R.block(2);  // POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(3);  // SHR BX,1; PUSH [BX+names]; CALL FAR
    R.call_far(P::Rid::res_load_raw3, R.ds_word(uint16_t(P::ds::model_names + 2 * i)));
    // POP CX; the entry's place again (MOV BX,[BP+6]; SHL BX,1; SHL BX,1),
    // the far pointer's two words stored
    R.block(6);
    R.set_ds_far(far_slot(P::ds::model_table, R.arg(0)), dx_ax_far());
    R.block(2);
    if (R.ds_word(P::ds::face_patterns_on) == 0) {
        R.block(2);  // POP BP; RETF
        return R.leave_ret_far();
    }
    // The model's word index from its argument again, its face count and
    // face table, j := 0.
    R.block(5);
    const uint16_t model = R.arg(0);
    const int16_t faces = int16_t(R.ds_word(uint16_t(P::ds::model_face_counts + 2 * model)));
    uint16_t e = R.ds_word(uint16_t(P::ds::model_face_tables + 2 * model));
    for (int16_t j = 0;; j++) {
        R.block(2);  // the count's CMP and JGE, before each pass
        if (j >= faces) break;
        R.block(3);  // MOV AL,[BX+6]; CMP AL,0Fh; JA
        // The first colour is sign-extended before its multiply, the
        // products kept to 16 bits; the second colour is read again for its
        // own product.
        if (R.ds_byte(uint16_t(e + SECOND_COLOUR)) <= LAST_PATTERN_COLOUR) {
            // MOV AL,[BX+5]; CBW; MOV DX,1001h; MUL DX; MOV CX,AX; MOV AL,[BX+6];
            // CBW; MOV DX,110h; MUL DX; ADD AX,CX; MOV [BX+8],AX; JMP
            R.block(12);
            const uint16_t first = uint16_t(int8_t(R.ds_byte(uint16_t(e + FIRST_COLOUR))));
            const uint8_t second = R.ds_byte(uint16_t(e + SECOND_COLOUR));
            R.set_ds_word(uint16_t(e + PATTERN), uint16_t(first * 0x1001u + second * 0x110u));
        } else {
            R.block(5);  // MOV AL,[BX+5]; CBW; MOV DX,1111h; MUL DX; MOV [BX+8],AX
            const uint16_t first = uint16_t(int8_t(R.ds_byte(uint16_t(e + FIRST_COLOUR))));
            R.set_ds_word(uint16_t(e + PATTERN), uint16_t(first * 0x1111u));
        }
        R.block(3);  // ADD BX,18; INC j; JMP back to the test
        e = uint16_t(e + FACE);
        R.poll();
    }
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// Models 0 to 15 in turn. The counter is a word of the frame ([BP-2],
// stepped there) and is tested after its increment, so the jump back, a
// poll point, follows every call but the last. The 34 bytes from 047E hold
// that frame (PUSH BP; MOV BP,SP; SUB SP,2; MOV WORD [BP-2],0 ... MOV SP,BP;
// POP BP; RETF), not a counter kept in SI. Those four instructions take 11
// bytes, so the loop's head is 0Bh in; the call's return and the way out
// are not fixed (PUSH CS with a near CALL and the pad, or a far CALL, fill
// the room alike).
template <class P>
void scene_load_all_models() {
    using namespace scene_models_detail;
    Here<P> R{P::Rid::scene_load_all_models};
    const Ip head{uint16_t(R.entry + 0x0B)};
    constexpr int N = -2;
    R.enter(2);
    R.block(4);  // PUSH BP; MOV BP,SP; SUB SP,2; MOV WORD [BP-2],0
    R.set_local(N, 0);
    for (;;) {
        R.block(4, head);  // MOV AX,[BP-2]; PUSH AX; PUSH CS; CALL
        R.call_far(P::Rid::scene_load_model, R.local(N));
        R.block(4);  // POP CX; INC WORD [BP-2]; CMP WORD [BP-2],16; JL
        R.set_local(N, uint16_t(R.local(N) + 1));
        if (!(s16(R.local(N)) < s16(MODELS))) break;
        R.poll(head);
    }
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// Every loaded entry of the table, the seventeenth included, is released.
template <class P>
void scene_free_models() {
    using namespace scene_models_detail;
    Here<P> R{P::Rid::scene_free_models};
    R.block(2);  // PUSH SI; XOR SI,SI
    for (uint16_t i = 0; i < TABLE_ENTRIES; i++) {
        R.block(4);
        const uint16_t entry = far_slot(P::ds::model_table, i);
        const Far block = R.ds_far(entry);
        if (block.off != 0 || block.seg != 0) {
            R.block(3);  // the pointer's two PUSHes; CALL
            R.call_far(P::Rid::mem_free, block);
            R.block(3);  // ADD SP,4; the two stores
            R.set_ds_word(uint16_t(entry + 2), 0);  // the segment word first
            R.set_ds_word(entry, 0);
        }
        R.block(3);  // INC, CMP, JL
        if (i + 1 < TABLE_ENTRIES) R.poll();  // the counter is tested after its increment
    }
    R.block(2);  // POP SI; RETF
    R.ret_far();
}
