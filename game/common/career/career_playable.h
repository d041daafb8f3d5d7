// What a boxer's profile (a roster record, a career entry's first 136
// bytes) must hold for the game to play him, looked at through the peek
// (no cycles, no read the game makes). Included
// by the career files and views.
#pragma once

#include <cstdint>

#include "game/common/fight/fight_record.h"
#include "game/kit/routine.h"

namespace career_playable {

// His model number (+27) names one of the sixteen model files that the bout
// loads by it; the speed factor of his fight block (+34 on) gives the step
// of each of his updates, the rounded Q14 product with 40, which the fight
// tick adds to his time budget until it is no longer negative: a step that
// is not above 0 never ends that loop. Once he tires (endurance below
// 2000h) the factor is first taken times 6000h less his endurance, up to
// 1.5 times at endurance 0, in 16 bits: a factor of 5555h or more comes out
// negative there, and so does the step.
constexpr uint16_t MODEL = 27, FIGHT_BLOCK = 34, MODEL_FILES = 16, STEP_FACTOR = 40, TIRED_MOST = 0x6000;

// The rounded Q14 product in 16 bits, as the fight takes it.
inline int16_t q14(int16_t a, int16_t b) { return int16_t(uint16_t((int32_t(a) * b + 0x2000) >> 14)); }

template <class P>
bool profile_playable(Far profile) {
    if (Here<P>::peek_byte(profile.seg, uint16_t(profile.off + MODEL)) >= MODEL_FILES) return false;
    const int16_t speed =
        int16_t(Here<P>::peek_word(profile.seg, uint16_t(profile.off + FIGHT_BLOCK + fight::profile::speed)));
    return q14(speed, STEP_FACTOR) > 0 && q14(q14(speed, TIRED_MOST), STEP_FACTOR) > 0;
}

}  // namespace career_playable
