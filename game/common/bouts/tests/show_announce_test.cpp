// Announcements after a fight: the line for each result, the time and round
// of a stoppage, the scorecards, a draw, the winner's animation and poses,
// the career closing line and the samples loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ShowAnnounce, Vga, Ega, Cga, Tandy);

// A word as the call log shows it.
std::string hex4(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", unsigned(v));
    return b;
}

// Game data in small: phrase words pointing at short texts, the fixed
// texts, two boxers, and every callee recorded.
template <class P>
struct Ceremony {
    SharedCallLog log;
    std::vector<std::string> shown;  // texts as show_text_centered_timed and show_compose_text got them
    std::vector<uint64_t> shown_at;  // the cycle count at each centred line

    void phrase(GameMachine<P>& m, uint16_t word, uint16_t at, const char* text) {
        m.set_ds_word(word, at);
        m.poke_text(P::dgroup, at, text);
    }
    explicit Ceremony(GameMachine<P>& m) {
        const char* phrases[9] = {"Ladies", "<", "|at ", " of the ", " round>", "judge ", ": ", " for ", "Winner"};
        const uint16_t words[9] = {P::ds::bout_phrase_opening,      P::ds::bout_phrase_stoppage[0],
                                   P::ds::bout_phrase_stoppage[1],  P::ds::bout_phrase_stoppage[2],
                                   P::ds::bout_phrase_stoppage[3],  P::ds::bout_phrase_scorecard[0],
                                   P::ds::bout_phrase_scorecard[1], P::ds::bout_phrase_scorecard[2],
                                   P::ds::bout_phrase_decision};
        for (uint16_t i = 0; i < 9; i++) phrase(m, words[i], uint16_t(0x3000 + 0x10 * i), phrases[i]);
        m.poke_text(P::dgroup, P::ds::bout_stoppage_middle_1, "KO");
        m.poke_text(P::dgroup, P::ds::bout_stoppage_middle_3, "TKO");
        m.poke_text(P::dgroup, P::ds::bout_scorecards_text, "Cards");
        m.poke_text(P::dgroup, P::ds::bout_score_separators[0], "-");
        m.poke_text(P::dgroup, P::ds::bout_score_separators[1], "/");
        m.poke_text(P::dgroup, P::ds::bout_draw_text, "Draw");
        m.poke_text(P::dgroup, P::ds::bout_result_4_text, "Four");
        m.poke_text(P::dgroup, P::ds::bout_result_6_text, "Six");
        m.poke_text(P::dgroup, P::ds::bout_career_closing[0], "Champ");
        m.poke_text(P::dgroup, P::ds::bout_career_closing[1], "Again");
        m.poke_text(P::dgroup, P::ds::bout_round_suffix, "th");
        for (uint16_t r = 0; r < 4; r++)
            phrase(m, uint16_t(P::ds::bout_round_words + 2 * r), uint16_t(0x3100 + 8 * r),
                   (std::string("r") + char('0' + r)).c_str());
        const char* judges[3] = {"ann", "bo", "cy"};
        for (uint16_t j = 0; j < 3; j++)
            phrase(m, uint16_t(P::ds::bout_scorecard_names + 2 * j), uint16_t(0x3180 + 8 * j), judges[j]);
        m.poke_text(P::dgroup, P::ds::side_profile, "Red");
        m.poke_text(P::dgroup, uint16_t(P::ds::side_profile + 136), "Blue");
        m.set_ds_word(P::ds::round_counter, 2);
        m.set_ds_word(P::ds::sound_setting, 6);
        Fake& timed = watch(m, log, P::Rid::show_text_centered_timed, "wnn");
        timed.action = [this, &timed, &m] {
            const auto& a = timed.calls.back().args;
            shown.push_back(ds_text(m, a[0]) + "@" + std::to_string(a[1]));
            shown_at.push_back(cpu_cycles);
            log.lines.push_back("line");
        };
        Fake& compose = m.fake(P::Rid::show_compose_text);
        compose.action = [this, &compose, &m] {
            shown.push_back("name " + ds_text(m, compose.calls.back().args[0]));
            log.lines.push_back("name");
        };
        watch(m, log, P::Rid::show_overlay_until_fire, "ww");
        watch(m, log, P::Rid::fight_boxer_set_presentation_pose, "n");
        watch(m, log, P::Rid::fight_clear_boxer_flag, "n");
        watch(m, log, P::Rid::show_clear_text_band, "");
        watch(m, log, P::Rid::front_load_file_or_prompt, "ww");
        Fake& load = watch(m, log, P::Rid::sys_load_file_into, "wf");
        load.action = [this, &load] {
            log_call(log, "sys_load_file_into", "wf", load.calls.back().args);
            cpu_regs.DX = 0x6200, cpu_regs.AX = 0x0010;
        };
        watch(m, log, P::Rid::snd_link_samples, "ff");
        for (typename P::Rid id : {P::Rid::ctl_request_resync, P::Rid::cam_render_view, P::Rid::surf_select_back_buffer,
                            P::Rid::bout_frame_view_a, P::Rid::bout_draw_view_border, P::Rid::front_load_picture,
                            P::Rid::fight_set_phase, P::Rid::ctl_check_replay_end,
                            P::Rid::show_scene_with_sprites, P::Rid::show_draw_overlay_sprites,
                            P::Rid::show_reveal_screen, P::Rid::surf_clear_redraw_flags, P::Rid::game_play_sound,
                            P::Rid::timer_set_deadline, P::Rid::draw3d_screen_frame,
                            P::Rid::game_load_and_play_effect, P::Rid::ui_fire_pressed,
                            P::Rid::front_free_picture_slot, P::Rid::gfx_clear_clip_window,
                            P::Rid::surf_free_view_buffer})
            m.fake(id);
        m.fake(P::Rid::timer_deadline_passed).action = [] { cpu_regs.AX = 1; };
        m.fake(P::Rid::game_sound_finished).action = [] { cpu_regs.AX = 1; };
    }
    // The sprites held, in order, as "sprite/ticks" (sprite -1 as FFFF).
    std::vector<std::string> holds() const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind("show_overlay_until_fire(", 0) == 0) out.push_back(l.substr(24, l.size() - 25));
        return out;
    }
    // The calls between the result's line (the second shown) and the name.
    std::vector<std::string> before_name() const {
        auto first = std::find(log.lines.begin(), log.lines.end(), "line");
        if (first == log.lines.end()) return {};
        auto second = std::find(first + 1, log.lines.end(), "line");
        auto name = std::find(log.lines.begin(), log.lines.end(), "name");
        if (second >= name) return {"?"};
        return {second + 1, name};
    }
};

template <class P>
std::vector<std::string> run(GameMachine<P>& m, Ceremony<P>& c) {
    CallStretches stretches(c.log);
    CallResult r = m.call(P::Rid::show_announcements);
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    return c.shown;
}

TYPED_TEST(ShowAnnounce, StoppageLinesGiveTheTimeAndRound) {
    using P = TypeParam;
    struct Case {
        uint16_t result, round;
        uint32_t clock;
        const char* line;
        bool hold;  // two seconds after the line
    };
    for (const Case& k : {Case{1, 2, 83500, "<KO|at 1:23 of the r2 round>@175", false},
                          Case{3, 5, 200000, "<TKO|at 3:00 of the 5th round>@175", true},
                          Case{7, 0, 180000, "<TKO|at 3:00 of the r0 round>@175", true},
                          Case{1, 3, 59999, "<KO|at 0:59 of the r3 round>@175", false},
                          Case{3, 4, 120000, "<TKO|at 2:00 of the 4th round>@175", true}}) {
        GameMachine<P> m;
        Ceremony<P> c(m);
        m.set_ds_word(P::ds::bout_result, k.result);
        m.set_ds_word(P::ds::round_counter, k.round);
        m.set_ds_dword(P::ds::fight_clock, k.clock);
        m.set_ds_word(P::ds::bout_winner, 1);
        EXPECT_EQ(run(m, c), (std::vector<std::string>{"Ladies@165", k.line, "name Blue"})) << k.result;
        EXPECT_EQ(c.before_name(), k.hold ? std::vector<std::string>{"show_overlay_until_fire(FFFF,00C8)"}
                                          : std::vector<std::string>{})
            << k.result;
    }
}

// From the round text's copy to the remainder's CALL: its ADD SP, the
// clock's four copying MOVs, the signed test against 3:00 by the way it goes
// (a high word above 2: CMP / JG; below: CMP / JG / JL; equal: those and
// the low word's CMP / JBE), the two stores of the cap, then the division's
// pushes and CALL (7).
TYPED_TEST(ShowAnnounce, TheClocksCapTestIsChargedByTheWayItGoes) {
    using P = TypeParam;
    struct Case {
        uint32_t clock;
        uint64_t test;
    };
    for (const Case& k : {Case{83500, 3}, Case{131072, 5}, Case{180000, 5}, Case{180001, 5 + 2}, Case{200000, 2 + 2}}) {
        GameMachine<P> m;
        Ceremony<P> c(m);
        m.set_ds_word(P::ds::bout_result, 1);
        m.set_ds_word(P::ds::round_counter, 2);
        m.set_ds_dword(P::ds::fight_clock, k.clock);
        uint64_t copied = 0, divided = 0;
        m.fake(P::Rid::rtl_strcpy).action = [&] {
            if (copied == 0) copied = cpu_cycles;
        };
        Fake& rem = m.fake(P::Rid::rtl_lrem);
        rem.pops = 8;
        rem.action = [&] {
            if (divided == 0) divided = cpu_cycles;
            const auto& a = rem.calls.back().args;
            set_dx_ax(uint32_t(int32_t(uint32_t(a[0]) | uint32_t(a[1]) << 16) % 60000));
        };
        run(m, c);
        EXPECT_EQ(divided - copied, 1 + 4 + k.test + 7) << k.clock;
    }
}

// From round 4 on the number and its suffix are written instead of the
// round's words, and that way ends in the JMP past them: from the suffix's
// append, its ADD SP and the JMP, then the clock's copy and test (a clock
// below 3:00's high word) and the division's pushes and CALL.
TYPED_TEST(ShowAnnounce, ARoundFromFourJumpsPastTheRoundsWords) {
    using P = TypeParam;
    GameMachine<P> m;
    Ceremony<P> c(m);
    m.set_ds_word(P::ds::bout_result, 1);
    m.set_ds_word(P::ds::round_counter, 4);
    m.set_ds_dword(P::ds::fight_clock, 83500);
    std::vector<uint64_t> appended;
    uint64_t divided = 0;
    m.fake(P::Rid::rtl_strcat).action = [&] { appended.push_back(cpu_cycles); };
    Fake& rem = m.fake(P::Rid::rtl_lrem);
    rem.pops = 8;
    rem.action = [&] {
        if (divided == 0) divided = cpu_cycles;
        set_dx_ax(0);
    };
    run(m, c);
    ASSERT_NE(divided, 0u);
    auto before = std::find_if(appended.rbegin(), appended.rend(), [&](uint64_t t) { return t < divided; });
    ASSERT_NE(before, appended.rend());
    EXPECT_EQ(divided - *before, 1 + 1 + 4 + 3 + 7);
}

// Past the four texts the frame holds the clock's copy (clamped at 3:00)
// and one word, the minutes and then the judges counted: 98 bytes in all.
TYPED_TEST(ShowAnnounce, TheFrameHoldsTheClockCopyAndTheMinutesThenTheJudges) {
    using P = TypeParam;
    struct Case {
        uint16_t result;
        uint32_t clock, copy;
        uint16_t word;
    };
    for (const Case& k : {Case{1, 100000, 100000, 1}, Case{3, 200000, 180000, 3}, Case{2, 59999, 59999, 3}}) {
        SCOPED_TRACE(k.result);
        GameMachine<P> m;
        Ceremony<P> c(m);
        m.set_ds_word(P::ds::bout_result, k.result);
        m.set_ds_dword(P::ds::fight_clock, k.clock);
        m.set_ds_word(P::ds::bout_winner, 0);
        uint16_t sp = 0;
        m.fake(P::Rid::ctl_request_resync).action = [&sp] { sp = cpu_regs.SP; };
        run(m, c);
        const uint16_t bp = uint16_t(GameMachine<P>::STACK_TOP - 4 - 2);  // below the far return and BP
        EXPECT_EQ(sp, uint16_t(bp - 98 - 4));
        EXPECT_EQ(m.dword(P::dgroup, uint16_t(bp - 96)), k.copy);
        EXPECT_EQ(m.word(P::dgroup, uint16_t(bp - 98)), k.word);
    }
}

TYPED_TEST(ShowAnnounce, DecisionReadsTheThreeScorecardsWithTheHigherScorersName) {
    using P = TypeParam;
    GameMachine<P> m;
    Ceremony<P> c(m);
    m.set_ds_word(P::ds::bout_result, 2);
    m.set_ds_word(P::ds::bout_winner, 0);
    const uint16_t player[3] = {10, 9, 10}, opponent[3] = {9, 10, 10};
    for (uint16_t j = 0; j < 3; j++) {
        m.set_ds_word(uint16_t(P::ds::bout_player_scores + 2 * j), player[j]);
        m.set_ds_word(uint16_t(P::ds::bout_opponent_scores + 2 * j), opponent[j]);
    }
    EXPECT_EQ(run(m, c), (std::vector<std::string>{"Ladies@165", "Cards@175", "JUDGE ANN: 10-9 FOR RED@175",
                                                   "JUDGE BO: 10/9 FOR BLUE@175", "JUDGE CY: 10/10@175",
                                                   "Winner@175", "name Red"}));
    EXPECT_EQ(c.holds(), (std::vector<std::string>{"FFFF,012C", "000B,00C8", "0000,00C8", "FFFF,01F4", "FFFF,01F4",
                                                   "FFFF,01F4", "FFFF,00C8", "0001,000A", "0002,000A", "0003,000A",
                                                   "0004,000A", "0005,000A", "0006,000A", "0007,000A", "FFFF,0096",
                                                   "FFFF,01F4", "FFFF,01F4"}))
        << "sprite -1 for 300, 11 for 200, cards, 3 x 5 s, winner's animation, pose, final";
    EXPECT_EQ(c.log.count("fight_boxer_set_presentation_pose(0)"), 1u);
}

// The bout's result and winner, and each of the three cards' two scores.
template <class P>
void scores(GameMachine<P>& m, uint16_t result, uint16_t winner, uint16_t player, uint16_t opponent) {
    m.set_ds_word(P::ds::bout_result, result);
    m.set_ds_word(P::ds::bout_winner, winner);
    for (uint16_t j = 0; j < 3; j++) {
        m.set_ds_word(uint16_t(P::ds::bout_player_scores + 2 * j), player);
        m.set_ds_word(uint16_t(P::ds::bout_opponent_scores + 2 * j), opponent);
    }
}

// Each scorecard's line: the judge's part is copied first, then the two
// scores are written and paired, and the pair and the name go after it.
TYPED_TEST(ShowAnnounce, ScorecardLineTakesTheJudgeBeforeTheScores) {
    using P = TypeParam;
    GameMachine<P> m;
    Ceremony<P> c(m);
    scores(m, 2, 0, 10, 9);
    // The run-time library's string calls done here, each logged with its
    // text; the cycle count as each line's last strcat (the name) returns.
    std::vector<std::string> calls;
    std::vector<uint64_t> name_back;
    Fake& copy = m.fake(P::Rid::rtl_strcpy);
    copy.action = [&] {
        std::string t = m.ds_text(copy.calls.back().args[1]);
        calls.push_back("strcpy " + t);
        m.poke_text(P::dgroup, copy.calls.back().args[0], t.c_str());
    };
    Fake& cat = m.fake(P::Rid::rtl_strcat);
    cat.action = [&] {
        std::string t = m.ds_text(cat.calls.back().args[1]);
        calls.push_back("strcat " + t);
        m.poke_text(P::dgroup, cat.calls.back().args[0], (m.ds_text(cat.calls.back().args[0]) + t).c_str());
        if (t == "Red") name_back.push_back(cpu_cycles);
    };
    Fake& itoa = m.fake(P::Rid::rtl_itoa);
    itoa.action = [&] {
        std::string t = std::to_string(itoa.calls.back().args[0]);
        calls.push_back("itoa " + t);
        m.poke_text(P::dgroup, itoa.calls.back().args[1], t.c_str());
    };
    // From the name's strcat to the line shown: its ADD SP, the line's LEA /
    // PUSH and CALL, the strupr (frame and exit 8, the terminator 3, by the
    // byte: below 'a' 5, above 'z' 7, a letter 10), its ADD SP, the show's
    // pushes and call (8).
    std::vector<uint64_t> lines;
    for (const char* judge : {"ann", "bo", "cy"}) {
        uint64_t strupr = 11;
        for (char ch : "judge " + std::string(judge) + ": 10-9 for Red") strupr += ch < 'a' ? 5 : ch > 'z' ? 7 : 10;
        lines.push_back(1 + 3 + strupr + 1 + 8);
    }
    std::vector<std::string> shown = run(m, c);
    std::vector<uint64_t> to_line;
    for (size_t k = 0; k < shown.size(); k++)
        if (shown[k].rfind("JUDGE ", 0) == 0 && to_line.size() < name_back.size())
            to_line.push_back(c.shown_at[k] - name_back[to_line.size()]);
    EXPECT_EQ(to_line, lines);
    auto first = std::find(calls.begin(), calls.end(), "strcpy judge ");
    ASSERT_LE(first + 11, calls.end());
    EXPECT_EQ(std::vector<std::string>(first, first + 11),
              (std::vector<std::string>{"strcpy judge ", "strcat ann", "strcat : ", "itoa 10", "itoa 9", "strcpy 10",
                                        "strcat -", "strcat 9", "strcat 10-9", "strcat  for ", "strcat Red"}));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "JUDGE ANN: 10-9 FOR RED@175"), 1);
}

TYPED_TEST(ShowAnnounce, DrawNamesNobodyAndPosesBothBoxers) {
    using P = TypeParam;
    GameMachine<P> m;
    Ceremony<P> c(m);
    scores(m, 5, 1, 8, 8);
    std::vector<std::string> shown = run(m, c);
    EXPECT_EQ(shown.back(), "Draw@175");
    EXPECT_EQ(m.ds_word(P::ds::bout_winner), 0xFFFF);
    std::vector<std::string> h = c.holds();
    EXPECT_EQ(std::count(h.begin(), h.end(), "000C,000A") + std::count(h.begin(), h.end(), "0001,000A"), 0);
    std::vector<std::string> poses;
    for (const std::string& l : c.log.lines)
        if (l.find("presentation_pose") != std::string::npos || l.find("boxer_flag") != std::string::npos)
            poses.push_back(l);
    EXPECT_EQ(poses,
              (std::vector<std::string>{"fight_boxer_set_presentation_pose(0)", "fight_boxer_set_presentation_pose(1)",
                                        "fight_clear_boxer_flag(0)", "fight_clear_boxer_flag(1)"}));
}

// The winner's seven holds loop with their test at the foot: its JL jumps
// back six times, a poll each, and after the seventh hold runs on.
TYPED_TEST(ShowAnnounce, TheWinnersAnimationPollsWhereItsTestJumpsBack) {
    using P = TypeParam;
    GameMachine<P> m;
    Ceremony<P> c(m);
    m.set_ds_word(P::ds::bout_result, 4);
    m.set_ds_word(P::ds::bout_winner, 1);
    static std::vector<int32_t> at_holds;
    at_holds.clear();
    Fake& hold = m.fake(P::Rid::show_overlay_until_fire);
    hold.action = [] { at_holds.push_back(cpu_countdown); };
    cpu_countdown = 1'000'000;
    ASSERT_TRUE(m.call(P::Rid::show_announcements).returned);
    // The animation's seven holds (sprites 12 to 18), then the hold of -1.
    ASSERT_GE(at_holds.size(), 8u);
    size_t first = 0;
    while (first < hold.calls.size() && hold.calls[first].args[0] != 12) first++;
    ASSERT_LE(first + 8, at_holds.size());
    for (size_t i = first; i + 1 < first + 7; i++) EXPECT_EQ(at_holds[i] - at_holds[i + 1], 1) << i - first;
    EXPECT_EQ(at_holds[first + 6] - at_holds[first + 7], 0);
}

// The reads of one word of the bout's record over a ceremony run with the
// result and the winner given.
template <class P>
size_t ceremony_reads_of(uint16_t result, uint16_t winner, uint16_t word) {
    GameMachine<P> m;
    Ceremony<P> c(m);
    m.set_ds_word(P::ds::bout_result, result);
    m.set_ds_word(P::ds::bout_winner, winner);
    m.set_ds_word(P::ds::fight_kind, 0);
    const uint32_t at = cpu_linear(P::dgroup, word);
    ReadLog log;
    run(m, c);
    return log.within(at, at + 2).size();
}

// The winner word is read where each step uses it: the name's index, the
// animation's test and the pose's and the clear's pushes; a tie reads it
// at none of them.
TYPED_TEST(ShowAnnounce, ReadsTheWinnerAtEachUse) {
    using P = TypeParam;
    const struct {
        uint16_t result;
        size_t reads;
    } cases[] = {{4, 4}, {6, 4}, {9, 3}, {5, 0}};
    for (const auto& k : cases) EXPECT_EQ(ceremony_reads_of<P>(k.result, 1, P::ds::bout_winner), k.reads) << k.result;
}

// The frame keeps no register over the calls, so each later test of the
// result compares the word in memory: the decision's test after the
// scorecards, the animation's and the poses' tests.
TYPED_TEST(ShowAnnounce, ReadsTheResultAgainAtEachTestAfterACall) {
    using P = TypeParam;
    const struct {
        uint16_t result;
        size_t reads;
    } cases[] = {{1, 3}, {2, 4}, {5, 4}, {4, 3}, {9, 3}};
    for (const auto& k : cases) EXPECT_EQ(ceremony_reads_of<P>(k.result, 0, P::ds::bout_result), k.reads) << k.result;
}

// The scorecards' index lives in the frame, read by the loop's CMP, by
// the judge's scaling, by each score's scaling for its number and for the
// four tests of an even card after them, and by the INC: nine reads a card
// and the last test's, over what a result without cards (4) reads of that
// word.
TYPED_TEST(ShowAnnounce, TheScorecardIndexIsReadAtEachScalingAndItsIncrement) {
    using P = TypeParam;
    const auto index = uint16_t(GameMachine<P>::STACK_TOP - 4 - 2 - 98);  // [BP-98]
    const size_t without = ceremony_reads_of<P>(4, 0, index);
    for (const uint16_t result : {2, 5})
        EXPECT_EQ(ceremony_reads_of<P>(result, 0, index) - without, 3u * 9 + 1) << result;
}

// The routine keeps no register over its calls, so the two scores live in
// their data words: each is read through the index for its number's push,
// and every choice after the numbers (the pair's first number, its
// separator and its second number, the test of a differing card and the
// winner's profile) reads the index, the player's score, then the
// opponent's again. i: the index, p and o: the scores.
TYPED_TEST(ShowAnnounce, EachScoreTestReadsBothCardsAgainThroughTheIndex) {
    using P = TypeParam;
    const uint16_t index = uint16_t(GameMachine<P>::STACK_TOP - 4 - 2 - 98);  // [BP-98]
    const struct {
        uint16_t player, opponent;
        const char* card;
    } cases[] = {{10, 9, "iiipioipoipoipoipoipoi"}, {9, 10, "iiipioipoipoipoipoipoi"}, {10, 10, "iiipioipoipoipoipoi"}};
    for (const auto& k : cases) {
        GameMachine<P> m;
        Ceremony<P> c(m);
        scores(m, 2, 0, k.player, k.opponent);
        const uint32_t base = cpu_linear(P::dgroup, 0);
        ReadLog log;
        run(m, c);
        const std::string seen =
            read_letters(log.all(), base,
                         {{index, 'i'},
                          {P::ds::bout_player_scores, 'p'}, {P::ds::bout_player_scores + 2, 'p'},
                          {P::ds::bout_player_scores + 4, 'p'}, {P::ds::bout_opponent_scores, 'o'},
                          {P::ds::bout_opponent_scores + 2, 'o'}, {P::ds::bout_opponent_scores + 4, 'o'}});
        // The cards' reads end the run's reads of these words; the minutes'
        // reads of the index word come before them.
        const std::string card = k.card, cards = card + card + card + "i";
        ASSERT_GE(seen.size(), cards.size()) << seen;
        EXPECT_EQ(seen.substr(seen.size() - cards.size()), cards) << k.player << "/" << k.opponent;
    }
}

// A card's charges between its string calls, each score read through the
// index again: each choice is MOV BX,[BP-n]; SHL BX,1; MOV AX,[BX+p]; CMP
// AX,[BX+o] and its jump. From the judge's ": " to the player's number (its
// ADD SP, 10 and the text pushed, the index scaled, the score pushed, CALL),
// on to the opponent's (ADD SP and the same), the pair's copy (ADD SP, the
// choice, the higher text's LEA and JMP, pushed, the pair's LEA / PUSH,
// CALL), the separator (ADD SP, the choice and JMP, the strcat's 5), the
// other number (ADD SP, the choice and JMP, 5), the pair appended (1 + 5),
// the " for " phrase (ADD SP, the choice, the phrase's load, 5) and the name
// (ADD SP, the choice and JMP, 5).
TYPED_TEST(ShowAnnounce, EachCardChargesItsScoresReloads) {
    using P = TypeParam;
    const struct {
        uint16_t player, opponent;
        std::vector<uint64_t> gaps;
    } cases[] = {{10, 9, {9, 9, 13, 12, 12, 6, 12, 12}}, {9, 10, {9, 9, 13, 12, 12, 6, 12, 12}},
                 {10, 10, {9, 9, 13, 12, 12, 6}}};
    for (const auto& k : cases) {
        GameMachine<P> m;
        Ceremony<P> c(m);
        scores(m, 2, 0, k.player, k.opponent);
        // The cycle count at each string call of the first card, from the
        // judge's ": " on.
        std::vector<uint64_t> at;
        bool card = false;
        const auto stamp = [&] {
            if (card) at.push_back(cpu_cycles);
        };
        Fake& cat = m.fake(P::Rid::rtl_strcat);
        cat.action = [&] {
            std::string t = m.ds_text(cat.calls.back().args[1]);
            if (t == ": " && at.empty()) card = true;
            stamp();
        };
        m.fake(P::Rid::rtl_itoa).action = stamp;
        m.fake(P::Rid::rtl_strcpy).action = stamp;
        m.fake(P::Rid::show_text_centered_timed).action = [&] { card = false; };
        run(m, c);
        std::vector<uint64_t> gaps;
        for (size_t i = 1; i < at.size(); i++) gaps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(gaps, k.gaps) << k.player << "/" << k.opponent;
    }
}

// The round's text, made for every result: the counter's compare with 4
// reads it, and each way reads it again (the round number's push, or the
// round word's scaled index).
TYPED_TEST(ShowAnnounce, TheRoundCounterIsReadByItsTestAndAgainByEachWay) {
    using P = TypeParam;
    const auto reads = [](uint16_t result, uint16_t round) {
        GameMachine<P> m;
        Ceremony<P> c(m);
        m.set_ds_word(P::ds::bout_result, result);
        m.set_ds_word(P::ds::bout_winner, 0);
        m.set_ds_word(P::ds::fight_kind, 0);
        m.set_ds_word(P::ds::round_counter, round);
        const uint32_t at = cpu_linear(P::dgroup, P::ds::round_counter);
        ReadLog log;
        run(m, c);
        return log.within(at, at + 2).size();
    };
    for (const uint16_t round : {2, 5})
        for (const uint16_t result : {1, 2, 4}) EXPECT_EQ(reads(result, round), 2u) << result << " round " << round;
}

TYPED_TEST(ShowAnnounce, OtherResultsAndTheCareerClosingLine) {
    using P = TypeParam;
    struct Case {
        uint16_t result, winner, kind;
        uint8_t career_byte;
        std::vector<std::string> shown;
        size_t opponent_sprites;  // sprite 12 held
    };
    for (const Case& k : {Case{4, 1, 2, 1, {"Ladies@165", "Four@175", "name Blue"}, 1},
                          Case{6, 0, 2, 1, {"Ladies@165", "Six@175", "name Red", "Champ@185"}, 0},
                          Case{6, 0, 2, 0, {"Ladies@165", "Six@175", "name Red", "Again@185"}, 0},
                          Case{6, 0, 1, 1, {"Ladies@165", "Six@175", "name Red"}, 0},
                          Case{9, 1, 0, 0, {"Ladies@165"}, 1}}) {
        GameMachine<P> m;
        Ceremony<P> c(m);
        m.set_ds_word(P::ds::bout_result, k.result);
        m.set_ds_word(P::ds::bout_winner, k.winner);
        m.set_ds_word(P::ds::fight_kind, k.kind);
        m.poke(P::dgroup, P::ds::show_side_0_number, {k.career_byte});
        EXPECT_EQ(run(m, c), k.shown) << k.result << "," << k.kind;
        EXPECT_EQ(c.log.count("show_overlay_until_fire(000C,000A)"), k.opponent_sprites);
    }
}

TYPED_TEST(ShowAnnounce, TheFightsSamplesAreLoadedAgainUnlessSoundIsOffOrSamplesAreNotUsed) {
    using P = TypeParam;
    for (uint16_t sound : {0, 3, 6}) {
        GameMachine<P> m;
        Ceremony<P> c(m);
        m.set_ds_word(P::ds::bout_result, 1);
        m.set_ds_word(P::ds::sound_setting, sound);
        m.set_ds_word(P::ds::disk_set_index, 1);
        m.set_ds_word(uint16_t(P::ds::disk_table_a + 2), 0x0002);
        m.set_ds_dword(P::ds::sample_buffer, 0x61000000u);
        m.set_ds_dword(P::ds::bout_fight_sound_bank, 0x64000020u);
        run(m, c);
        std::vector<std::string> loads;
        for (const std::string& l : c.log.lines)
            if (l.rfind("front_load", 0) == 0 || l.rfind("sys_load", 0) == 0 || l.rfind("snd_link", 0) == 0)
                loads.push_back(l);
        if (sound == 0) {
            const std::string name = hex4(P::ds::sample_file_name);
            EXPECT_EQ(loads, (std::vector<std::string>{"front_load_file_or_prompt(" + name + ",0002)",
                                                       "sys_load_file_into(" + name + ",6100:0000)",
                                                       routine_name<P>(P::Rid::snd_link_samples) + "(6400:0020,6200:0010)"}));
            EXPECT_EQ(m.ds_dword(P::ds::sample_buffer), 0x62000010u);
        } else {
            EXPECT_TRUE(loads.empty()) << sound;
        }
    }
}

}  // namespace
