// The presentation pose: a first draw below 2000h starts one of six
// actions, from 2000h on a second draw holds a punch (the draw mod 9).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

// Runs fight_choose_command with scripted command and random answers, then compares the logged
// calls, their order and their argument words with the expected text, for each of the four
// programs.
JABWELL_PROGRAMS(FightInterpretReadings, Vga, Cga, Ega, Tandy);

TYPED_TEST(FightInterpretReadings, ThePresentationPoseHoldsAPunchOnAHighDraw) {
    using P = TypeParam;
    using V = std::vector<std::string>;
    const uint16_t rec = P::ds::player_boxer;
    char hold[48], action[40];
    std::snprintf(hold, sizeof hold, "%s(%04X,0008)", routine_name<P>(P::Rid::fight_boxer_request_punch).c_str(), rec);
    // FFFD is -3 as a signed word; the text must match the log's form, four uppercase hex digits
    // per word.
    std::snprintf(action, sizeof action, "fight_start_action(%04X,FFFD)", rec);
    struct Case {
        uint16_t first, second;
        V calls;
    };
    // 1FFFh and 2000h sit on either side of the threshold. 17 and 8 both leave 8 modulo 9, so one
    // hold string serves both rows, and 17 shows that the draw is reduced.
    const Case cases[] = {
        {0x2000, 17, {"ai_random()", "ai_random()", hold}},
        {0x3FFF, 8, {"ai_random()", "ai_random()", hold}},
        {0x1FFF, 2, {"ai_random()", "ai_random()", action}},
    };
    for (const Case& c : cases) {
        // A new machine and log for each row keep calls and unused answers from carrying over.
        GameMachine<P> m;
        CallLog log;
        watch(m, log, P::Rid::ctl_next_command, "");
        watch(m, log, P::Rid::ai_random, "");
        watch(m, log, P::Rid::fight_boxer_set_hold, "ww");
        watch(m, log, P::Rid::fight_start_action, "ww");
        m.set_ds_word(P::ds::presentation_flags, 1);
        log.answers["ctl_next_command"] = {0x0022};
        // Order matters: the first answer picks the branch, the second picks the punch or action.
        log.answers["ai_random"] = {c.first, c.second};
        ASSERT_TRUE(m.call(P::Rid::fight_choose_command, {uint16_t(0)}).returned);
        // The first entry, expected to be the ctl_next_command poll, is skipped; an extra, absent
        // or reordered call after it fails the comparison.
        EXPECT_EQ(V(log.lines.begin() + 1, log.lines.end()), c.calls) << c.first;
    }
}

}  // namespace JABWELL_TEST_ID
