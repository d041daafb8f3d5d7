// Preview figure scale and parameters (see scene_preview.h). Included only
// by the file of each program that instantiates it.
#pragma once

#include "game/common/geometry/geo_fixmul.h"
#include "game/common/scene/scene_preview.h"
#include "game/kit/routine.h"

namespace scene_preview_detail {

constexpr uint16_t PROFILE = 102, HEIGHT = 0x16, WIDTH = 0x18, DEPTH = 0x1A;

// The base values of the figure's ten dimension words, in the order they
// are computed.
constexpr uint16_t DIMENSION_BASES[10] = {80, 50, 30, 50, 35, 20, 45, 60, 50, 30};

}  // namespace scene_preview_detail

// Any side reaches its profile record (5E0Ch + 102 x side); any non-zero
// side takes the second column of dimension words.
template <class P>
void scene_set_scale() {
    using namespace scene_preview_detail;
    Here<P> R{P::Rid::scene_set_scale};
    R.enter(0);
    // PUSH BP; MOV BP,SP; the record's address (side times 102); the three
    // stores; the side's test and its jump.
    R.block(13);
    const uint16_t profile = uint16_t(P::ds::profiles + PROFILE * R.arg(0));
    R.set_ds_word(uint16_t(profile + HEIGHT), R.arg(1));
    R.set_ds_word(uint16_t(profile + WIDTH), R.arg(2));
    R.set_ds_word(uint16_t(profile + DEPTH), R.arg(3));
    // The stores went through AX: the side's test reads the side again.
    const bool second = R.arg(0) != 0;
    const uint16_t* to = second ? P::ds::opponent_dimensions : P::ds::player_dimensions;
    // A column of ten products is 180 bytes, past a short jump's reach: the
    // side's test jumps over a near JMP into the second column, which that
    // column's way takes, as the first column's way takes the JMP past it.
    if (second) R.block(1);
    // Each column is its own run of ten products: f2 pushed from the frame
    // and the base, the far call, ADD SP,4 and the store.
    for (int i = 0; i < 10; i++) {
        R.block(4);
        fixmul(R, DIMENSION_BASES[i], R.arg(2));
        R.block(2);
        R.set_ds_word(to[i], cpu_regs.AX);
    }
    if (!second) R.block(1);  // the first column's jump past the second
    R.block(2);                 // POP BP; RETF
    R.leave_ret_far();
}

// Entries a, b and a third index c, differing from both, of the parameter
// table. The indices are the low bytes as given: entries past the eighth
// are whatever words follow the table.
template <class P>
void scene_set_object_params() {
    using namespace scene_preview_detail;
    Here<P> R{P::Rid::scene_set_object_params};
    R.enter(0);
    // PUSH BP; MOV BP,SP; a's low byte (MOV, MOV AH,0) kept; b's likewise;
    // INC AX; MOV BX,8; CWD; IDIV BX; CMP DX,b; JNE
    R.block(13);
    const uint16_t a = R.arg_byte(1);
    const uint16_t b = R.arg_byte(2);
    uint16_t c = uint16_t((a + 1) & 7);
    if (c == b) {
        R.block(4);  // MOV AX,DX; INC AX; CWD; IDIV BX
        c = uint16_t((c + 1) & 7);
    }
    // The three choices become their table words first (each doubled as an
    // index and loaded); the side is tested (CMP, JE) and the words stored
    // after, the side 1 column's JMP past the other's; POP BP; RETF.
    R.block(8 + 2);
    const uint16_t index[3] = {a, b, c};
    uint16_t words[3];
    for (int i = 0; i < 3; i++) words[i] = R.ds_word(uint16_t(P::ds::figure_param_table + 2 * index[i]));
    const uint16_t side = R.arg(0);  // CMP WORD [BP+6],0
    R.block(side != 0 ? 4 : 3);
    R.block(2);
    const uint16_t* to = side != 0 ? P::ds::opponent_params : P::ds::player_params;
    for (int i = 0; i < 3; i++) R.set_ds_word(to[i], words[i]);
    R.leave_ret_far();
}
