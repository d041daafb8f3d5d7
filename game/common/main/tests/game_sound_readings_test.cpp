// The swing effects 5 and 6 sound during a contest only: while phase_still
// is set they are kept out, every other effect plays. The words a request
// tests are read where it tests them, after the calls that come before.
#include <gtest/gtest.h>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

#include <string>
#include <utility>

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(GameSoundReadings, Vga, Ega, Cga, Tandy);

TYPED_TEST(GameSoundReadings, SwingsAreKeptOutWhilePhaseStillIsSet) {
    using P = TypeParam;
    struct Case {
        uint16_t n, phase_still;
        bool plays;
    };
    const Case cases[] = {
        {5, 0, true}, {6, 0, true}, {5, 1, false}, {6, 0xFFFF, false}, {7, 1, true}, {4, 1, true},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, 1);
        m.set_ds_word(P::ds::phase_still, c.phase_still);
        m.set_ds_word(P::ds::effect_handle, 0x0099);
        for (uint16_t i = 0; i < 24; i++) {
            m.set_ds_word(uint16_t(P::ds::effect_table + 4 * i), uint16_t(0x100 + i));
            m.set_ds_word(uint16_t(P::ds::effect_table + 4 * i + 2), 0x4A00);
        }
        Fake& play = m.fake(P::Rid::snd_play_effect);
        play.action = [] { cpu_regs.AX = 0x0042; };
        ASSERT_TRUE(m.call(P::Rid::game_play_sound, {c.n, uint16_t(1)}).returned);
        ASSERT_EQ(play.count(), c.plays ? 1u : 0u) << c.n << " " << c.phase_still;
        EXPECT_EQ(m.ds_word(P::ds::effect_handle), c.plays ? 0x0042u : 0x0099u);
        if (c.plays) {
            EXPECT_EQ(play.arg(0, 0), 0x100 + c.n);
        }
    }
}

// The first tests run in order, n = 12 first, and each that fails returns
// before the next word is read: with every later test failing too, a request
// that gets one test further runs one more compare and jump.
TYPED_TEST(GameSoundReadings, TheFirstTestsReturnEachBeforeTheNextRead) {
    using P = TypeParam;
    struct Case {
        uint16_t n, setting, muted, searching;
    };
    const Case cases[] = {{12, 6, 1, 1}, {0, 6, 1, 1}, {0, 1, 1, 1}, {0, 1, 0, 1}};
    uint64_t last = 0;
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, c.setting);
        m.set_ds_word(P::ds::show_effects_muted, c.muted);
        m.set_ds_word(P::ds::replay_searching, c.searching);
        Fake& finished = m.fake(P::Rid::game_sound_finished);
        Fake& play = m.fake(P::Rid::snd_play_effect);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::game_play_sound, {c.n, uint16_t(0)}).returned);
        EXPECT_EQ(finished.count() + play.count(), 0u);
        const uint64_t spent = cpu_cycles - before;
        EXPECT_GT(spent, last) << "n " << c.n << " setting " << c.setting << " muted " << c.muted;
        last = spent;
    }
}

// The sound setting is read again for the bank switch, after the ask whether
// the last effect has finished: a setting that became 3 meanwhile loads no bank.
TYPED_TEST(GameSoundReadings, TheBankTestReadsTheSettingAfterTheFinishedAsk) {
    using P = TypeParam;
    for (uint16_t later : {uint16_t(1), uint16_t(3)}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, 1);
        m.set_ds_word(P::ds::sample_bank, 0);
        m.set_ds_word(P::ds::effect_buffer, 0);
        m.set_ds_word(uint16_t(P::ds::effect_buffer + 2), 0x4800);
        Fake& finished = m.fake(P::Rid::game_sound_finished);
        finished.action = [&m, later] {
            m.set_ds_word(P::ds::sound_setting, later);
            cpu_regs.AX = 1;
        };
        for (auto id : {P::Rid::ctl_request_resync, P::Rid::front_load_file_or_prompt, P::Rid::snd_link_samples,
                        P::Rid::ctl_check_replay_end, P::Rid::snd_play_effect})
            m.fake(id);
        Fake& load = m.fake(P::Rid::sys_load_file_into);
        ASSERT_TRUE(m.call(P::Rid::game_play_sound, {uint16_t(14), uint16_t(0)}).returned);
        ASSERT_EQ(finished.count(), 1u);
        EXPECT_EQ(load.count(), later == 3 ? 0u : 1u) << "setting " << later;
        EXPECT_EQ(m.ds_word(P::ds::sample_bank), later == 3 ? 0u : 2u);
    }
}

// The announcement tests the effect buffer's pointer after bank 0 is put
// back: a buffer gone meanwhile (0:0) plays nothing unless the setting is 3.
TYPED_TEST(GameSoundReadings, TheAnnouncementReadsTheBufferAfterTheReload) {
    using P = TypeParam;
    struct Case {
        uint16_t setting;
        bool plays;
    };
    for (const Case c : {Case{1, false}, Case{3, true}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, c.setting);
        m.set_ds_word(P::ds::effects_on, 1);
        m.set_ds_word(P::ds::sample_bank, 2);
        m.set_ds_word(P::ds::effect_buffer, 0);
        m.set_ds_word(uint16_t(P::ds::effect_buffer + 2), 0x4800);
        for (auto id : {P::Rid::ctl_request_resync, P::Rid::front_load_file_or_prompt, P::Rid::ctl_check_replay_end})
            m.fake(id);
        Fake& load = m.fake(P::Rid::sys_load_file_into);
        load.action = [&m] { m.set_ds_word(uint16_t(P::ds::effect_buffer + 2), 0); };
        Fake& play = m.fake(P::Rid::snd_play_effect);
        ASSERT_TRUE(m.call(P::Rid::game_load_and_play_effect, {uint16_t(99)}).returned);
        ASSERT_EQ(load.count(), 1u);
        EXPECT_EQ(m.ds_word(P::ds::sample_bank), 0u);
        EXPECT_EQ(play.count(), c.plays ? 1u : 0u) << "setting " << c.setting;
    }
}

// A bank switch pushes the bank name's word from memory for the prompt and
// again for the load, the buffer's far pointer for the load and again for
// the link, each segment word first, and for the link the bank's pointer
// after it, segment word first. Letters: n the name's word, b and B the
// buffer's offset and segment words, k and K the bank's.
TYPED_TEST(GameSoundReadings, ABankSwitchPushesEachPointerSegmentFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::sound_setting, 1);
    m.set_ds_word(P::ds::sample_bank, 0);
    m.set_ds_word(P::ds::effect_buffer, 0);
    m.set_ds_word(uint16_t(P::ds::effect_buffer + 2), 0x4800);
    m.fake(P::Rid::game_sound_finished).action = [] { cpu_regs.AX = 1; };
    for (auto id : {P::Rid::ctl_request_resync, P::Rid::front_load_file_or_prompt, P::Rid::sys_load_file_into,
                    P::Rid::ctl_check_replay_end, P::Rid::snd_play_effect})
        m.fake(id);
    Fake& link = m.fake(P::Rid::snd_link_samples);
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::game_play_sound, {uint16_t(14), uint16_t(0)}).returned);
    ASSERT_EQ(link.count(), 1u);
    std::string letters;
    for (const ReadSeen& r : log.all())
        for (const auto& [at, k] : {std::pair{P::ds::effect_buffer, 'b'}, {uint16_t(P::ds::effect_buffer + 2), 'B'},
                                    {P::ds::bout_fight_sound_bank, 'k'}, {uint16_t(P::ds::bout_fight_sound_bank + 2), 'K'},
                                    {P::ds::bank2_name_ptr, 'n'}})
            if (r.linear == cpu_linear(P::dgroup, at)) letters += k;
    // the name's word read for each of its two pushes, the last after the buffer's
    EXPECT_EQ(letters, "n" "Bbn" "BbKk");
}

// The effect number is compared in place at each test its way reaches and
// loaded again for the slot's offset, whose far pointer is pushed segment
// word first. Letters: N the number [BP+6], S and s the slot's segment and
// offset words.
TYPED_TEST(GameSoundReadings, TheEffectNumberIsReadAtEachTestAndTheSlotPushedSegmentFirst) {
    using P = TypeParam;
    for (uint16_t still : {uint16_t(0), uint16_t(1)}) {
        SCOPED_TRACE(still);
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, 1);
        m.set_ds_word(P::ds::sample_bank, 2);  // effect 14's bank already there
        m.set_ds_word(P::ds::phase_still, still);
        for (auto id : {P::Rid::game_sound_finished, P::Rid::snd_play_effect}) m.fake(id);
        const uint32_t number = cpu_linear(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4));  // the first of two words
        const uint32_t slot = cpu_linear(P::dgroup, uint16_t(P::ds::effect_table + 4 * 14));
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::game_play_sound, {uint16_t(14), uint16_t(1)}).returned);
        std::string letters;
        for (const ReadSeen& r : log.all())
            letters += r.linear == number ? "N" : r.linear == slot ? "s" : r.linear == slot + 2 ? "S" : "";
        // 12; with the still phase 5 and 6; 14 and 21, 23, 11; the slot
        EXPECT_EQ(letters, std::string(still ? "NNN" : "N") + "NNNN" + "N" + "Ss");
    }
}

// The reload and the announcement: the number compared in place at each
// test after the switches' (below 0, above 9, then 99); the buffer's
// pointer tested offset word first, pushed for the load segment word first;
// the announcement's pointer pushed segment word first. Letters: N the
// number, b B the buffer's offset and segment words, a A the announcement's.
TYPED_TEST(GameSoundReadings, TheReloadAndTheAnnouncementReadTheirWordsWhereTheyAreUsed) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::sound_setting, 1);
    m.set_ds_word(P::ds::effects_on, 1);
    m.set_ds_word(P::ds::sample_bank, 2);
    m.set_ds_word(P::ds::effect_buffer, 0);
    m.set_ds_word(uint16_t(P::ds::effect_buffer + 2), 0x4800);
    for (auto id : {P::Rid::ctl_request_resync, P::Rid::front_load_file_or_prompt, P::Rid::ctl_check_replay_end,
                    P::Rid::sys_load_file_into, P::Rid::snd_play_effect})
        m.fake(id);
    const uint32_t number = cpu_linear(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 2));  // the one word
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::game_load_and_play_effect, {uint16_t(99)}).returned);
    std::string letters;
    for (const ReadSeen& r : log.all())
        for (const auto& [at, k] : {std::pair{number, 'N'}, {cpu_linear(P::dgroup, P::ds::effect_buffer), 'b'},
                                    {cpu_linear(P::dgroup, uint16_t(P::ds::effect_buffer + 2)), 'B'},
                                    {cpu_linear(P::dgroup, P::ds::announcement_effect), 'a'},
                                    {cpu_linear(P::dgroup, uint16_t(P::ds::announcement_effect + 2)), 'A'}})
            if (r.linear == at) letters += k;
    EXPECT_EQ(letters, "NN" "bB" "Bb" "N" "bB" "Aa");
}

}  // namespace JABWELL_TEST_ID
