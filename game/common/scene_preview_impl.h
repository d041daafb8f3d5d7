// Preview figure scale and parameters (see scene_preview.h). Included only
// by the file of each program that instantiates it.
#pragma once

#include "game/common/scene_preview.h"
#include "game/kit/routine.h"

namespace scene_preview_detail {

constexpr uint16_t PROFILE = 102, HEIGHT = 0x16, WIDTH = 0x18, DEPTH = 0x1A;

// The figure dimensions: base value, then the word of side 0 and side 1,
// in the order they are computed.
struct Dimension {
    uint16_t base, side0, side1;
};
constexpr Dimension DIMENSIONS[10] = {
    {80, 0xCE6E, 0xCE72}, {50, 0x96D4, 0x96D6}, {30, 0xA476, 0xA47C}, {50, 0xD214, 0xD218},
    {35, 0xCD32, 0xCD4E}, {20, 0xA230, 0xA262}, {45, 0x92FE, 0x9300}, {60, 0xCF78, 0xCF96},
    {50, 0x9342, 0x93D2}, {30, 0xCF94, 0xCF9A},
};

// The three parameter words of each side.
constexpr uint16_t PARAMS[2][3] = {{0xC8FC, 0xCD2C, 0xA29E}, {0xCBE0, 0xCD2E, 0xA2AC}};

}  // namespace scene_preview_detail

// Any side reaches its profile record (5E0Ch + 102 x side); any non-zero
// side takes the second column of dimension words.
template <class P>
void scene_set_scale() {  // 237B:07A2
    using namespace scene_preview_detail;
    Here<P> R{P::Rid::scene_set_scale};
    R.enter(0);
    R.block(8);
    const uint16_t side = R.arg(0), width = R.arg(2);
    const uint16_t profile = uint16_t(P::ds::boxer_profiles + PROFILE * side);
    R.set_ds_word(uint16_t(profile + HEIGHT), R.arg(1));
    R.set_ds_word(uint16_t(profile + WIDTH), width);
    R.set_ds_word(uint16_t(profile + DEPTH), R.arg(3));
    for (const Dimension& d : DIMENSIONS) {
        R.block(3);
        R.call_far(P::Rid::geo_fixmul, d.base, width);
        R.set_ds_word(side != 0 ? d.side1 : d.side0, cpu_regs.AX);
    }
    R.leave_ret_far();
}

// Entries a, b and a third index c, differing from both, of the parameter
// table. The indices are the low bytes as given: entries past the eighth
// are whatever words follow the table.
template <class P>
void scene_set_object_params() {  // 237B:093C
    using namespace scene_preview_detail;
    Here<P> R{P::Rid::scene_set_object_params};
    R.enter(0);
    R.block(10);
    const uint16_t side = R.arg(0), a = lo(R.arg(1)), b = lo(R.arg(2));
    uint16_t c = uint16_t((a + 1) & 7);
    if (c == b) {
        R.block(2);
        c = uint16_t((c + 1) & 7);
    }
    R.block(9);
    const uint16_t* to = PARAMS[side != 0 ? 1 : 0];
    const uint16_t index[3] = {a, b, c};
    for (int i = 0; i < 3; i++)
        R.set_ds_word(to[i], R.ds_word(uint16_t(P::ds::figure_param_table + 2 * index[i])));
    R.leave_ret_far();
}
