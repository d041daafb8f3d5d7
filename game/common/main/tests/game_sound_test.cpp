// Music and effects: the sound start-up, songs by number, the rules that
// let an effect start and the sample bank in the effect buffer. The sound
// interface, loaders and fight services are recording fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/menus/tests/own_segment_stretches.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(GameSound, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(GameSoundInit, Vga, Ega, Cga, Tandy);

std::vector<std::string> order;  // names of the fakes called, in order
std::vector<uint64_t> entered;   // the cycle count at each fake's entry

// Records the callee under the name the shared code calls it by.
#define SOUND_REC(m, callee, ...) rec_as(m, callee, #callee, ##__VA_ARGS__)
template <class P>
Fake& rec_as(GameMachine<P>& m, typename P::Rid id, const char* qualified, std::function<void()> then = {}) {
    Fake& f = m.fake(id);
    std::string name = qualified;
    name = name.substr(name.rfind(':') + 1);
    f.action = [name, then] {
        order.push_back(name);
        entered.push_back(cpu_cycles);
        if (then) then();
    };
    return f;
}

void answer(uint16_t ax) { cpu_regs.AX = ax; }

// ------------------------------------------------------------ start-up

TYPED_TEST(GameSoundInit, LoadsTheDataAndFindsTheTwentyFourEffects) {
    using P = TypeParam;
    for (uint16_t setting : {1, 3, 6}) {
        order.clear();
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, setting);
        m.set_ds_word(P::ds::driver_param, 0x473A);
        for (int i = 0; i < 24; i++) m.set_ds_word(uint16_t(P::ds::effect_names + 2 * i), uint16_t(0x0500 + 4 * i));
        Fake& driver = SOUND_REC(m, P::Rid::snd_load_driver, [] { answer(0); });
        Fake& seq = SOUND_REC(m, P::Rid::snd_load_sequence_file, [] { set_dx_ax(0x60000000); });
        int instrument_files = 0;
        Fake& instr = SOUND_REC(m, P::Rid::snd_load_instrument_file,
                          [&instrument_files] { set_dx_ax(instrument_files++ ? 0x62000000 : 0x61000000); });
        Fake& sample = SOUND_REC(m, P::Rid::snd_load_sample_file, [] { set_dx_ax(0x63000000); });
        Fake& link = SOUND_REC(m, P::Rid::snd_link_samples);
        int found = 0;
        Fake& find = SOUND_REC(m, P::Rid::snd_find_sequence, [&found] { set_dx_ax(0x60000100u + uint32_t(found++)); });
        Fake& fatal = SOUND_REC(m, P::Rid::sys_fatal_error);

        CallResult r = m.call(P::Rid::game_init_sound, {P::ds::driver_name});
        ASSERT_TRUE(r.returned) << setting;
        EXPECT_EQ(fatal.count(), 0u);
        EXPECT_EQ(order.front(), "snd_load_driver");
        EXPECT_EQ(driver.arg(0, 0), P::ds::driver_name);
        EXPECT_EQ(seq.arg(0, 0), P::ds::effect_sequence_name);
        ASSERT_EQ(instr.count(), 2u);
        EXPECT_EQ(instr.arg(0, 0), P::ds::effect_instrument_name);
        EXPECT_EQ(instr.arg(1, 0), P::ds::song_instrument_name);
        EXPECT_EQ(m.ds_dword(P::ds::effect_sequences), 0x60000000u);
        EXPECT_EQ(m.ds_dword(P::ds::bout_fight_sound_bank), 0x61000000u);
        EXPECT_EQ(m.ds_dword(P::ds::song_instruments), 0x62000000u);
        bool samples = setting == 1;
        ASSERT_EQ(sample.count(), samples ? 1u : 0u) << setting;
        if (samples) {
            EXPECT_EQ(sample.arg(0, 0), P::ds::sample_archive_name);
        }
        EXPECT_EQ(m.ds_dword(P::ds::sample_buffer), samples ? 0x63000000u : 0u);
        ASSERT_EQ(link.count(), 2u);
        EXPECT_EQ((std::vector<uint16_t>{link.arg(0, 1), link.arg(0, 3)}),
                  (std::vector<uint16_t>{0x6200, uint16_t(samples ? 0x6300 : 0)}))
            << "song instruments first";
        EXPECT_EQ(link.arg(1, 1), 0x6100) << "then the effect instruments";
        ASSERT_EQ(find.count(), 24u);
        for (int i = 0; i < 24; i++) {
            EXPECT_EQ(find.arg(size_t(i), 1), 0x6000) << "the effect sequence bank";
            EXPECT_EQ(find.arg(size_t(i), 3), 0x6100) << "the effect instruments";
            EXPECT_EQ(find.arg(size_t(i), 4), 0x0500 + 4 * i) << "the i-th name";
            EXPECT_EQ(m.ds_dword(uint16_t(P::ds::effect_table + 4 * i)), 0x60000100u + uint32_t(i));
        }
    }
}

// The start-up reads each word as it pushes it: the driver's parameter
// before the name, each linked bank's samples pointer before the bank's,
// and for each effect its name, then the instruments' and the sequences'
// pointers, every pointer segment word first.
TYPED_TEST(GameSoundInit, EachCallsWordsAreReadAsPushed) {
    using P = TypeParam;
    const auto at = [](uint16_t off) { return uint32_t(P::dgroup) * 16 + off; };
    const uint32_t param = at(P::ds::driver_param), samples = at(P::ds::sample_buffer),
                   songs = at(P::ds::song_instruments), bank = at(P::ds::bout_fight_sound_bank),
                   sequences = at(P::ds::effect_sequences), names = at(P::ds::effect_names);
    constexpr uint32_t ARG = 1;  // stands for the frame's name word
    order.clear();
    GameMachine<P> m;
    m.set_ds_word(P::ds::sound_setting, 1);
    uint16_t bp = 0;
    SOUND_REC(m, P::Rid::snd_load_driver, [&bp] { bp = cpu_regs.BP, answer(0); });
    SOUND_REC(m, P::Rid::snd_load_sequence_file, [] { set_dx_ax(0x60000000); });
    SOUND_REC(m, P::Rid::snd_load_instrument_file, [] { set_dx_ax(0x61000000); });
    SOUND_REC(m, P::Rid::snd_load_sample_file, [] { set_dx_ax(0x63000000); });
    SOUND_REC(m, P::Rid::snd_link_samples);
    SOUND_REC(m, P::Rid::snd_find_sequence, [] { set_dx_ax(0x60000100u); });
    std::vector<uint32_t> watched = {param, samples, samples + 2, songs, songs + 2, bank, bank + 2, sequences, sequences + 2};
    for (uint32_t i = 0; i < 24; i++) watched.push_back(names + 2 * i);
    std::vector<uint32_t> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::game_init_sound, {P::ds::driver_name}).returned);
        const uint32_t arg = uint32_t(cpu_regs.SS) * 16 + uint16_t(bp + 6);
        for (const ReadSeen& r : log.all())
            if (r.linear == arg) seen.push_back(ARG);
            else if (std::find(watched.begin(), watched.end(), r.linear) != watched.end()) seen.push_back(r.linear);
    }
    std::vector<uint32_t> want = {param, ARG, samples + 2, samples, songs + 2, songs, samples + 2, samples, bank + 2, bank};
    for (uint32_t i = 0; i < 24; i++) want.insert(want.end(), {names + 2 * i, bank + 2, bank, sequences + 2, sequences});
    EXPECT_EQ(seen, want);
}

TYPED_TEST(GameSoundInit, PassesTheDriverParameterAndStopsWhenTheDriverFails) {
    using P = TypeParam;
    order.clear();
    GameMachine<P> m;
    m.set_ds_word(P::ds::driver_param, 0x473A);
    Fake& driver = SOUND_REC(m, P::Rid::snd_load_driver, [] { answer(2); });
    Fake& fatal = SOUND_REC(m, P::Rid::sys_fatal_error, [] { cpu_exit_program(3); });  // does not return
    Fake& seq = SOUND_REC(m, P::Rid::snd_load_sequence_file);
    CallResult r = m.call(P::Rid::game_init_sound, {P::ds::driver_name});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ((std::vector<uint16_t>{driver.arg(0, 0), driver.arg(0, 1), driver.arg(0, 2)}),
              (std::vector<uint16_t>{P::ds::driver_name, 0, 0x473A}));
    ASSERT_EQ(fatal.count(), 1u);
    EXPECT_EQ(fatal.arg(0, 0), P::ds::driver_error_msg);
    EXPECT_EQ(seq.count(), 0u);
}

// ------------------------------------------------------------ songs

template <class P>
struct SongFakes {
    Fake &finished, &fade, &stop, &prompt, &packed, &copy, &free, &raw, &find, &start;
    explicit SongFakes(GameMachine<P>& m, bool music_playing = false)
        : finished(SOUND_REC(m, P::Rid::snd_music_finished, [music_playing] { answer(music_playing ? 0 : 1); })),
          fade(SOUND_REC(m, P::Rid::snd_fade_out_music)),
          stop(SOUND_REC(m, P::Rid::snd_stop_music)),
          prompt(SOUND_REC(m, P::Rid::front_load_file_or_prompt)),
          packed(SOUND_REC(m, P::Rid::res_load_packed, [] { set_dx_ax(0x70000000); })),
          copy(SOUND_REC(m, P::Rid::mem_copy_paragraphs)),
          free(SOUND_REC(m, P::Rid::mem_free)),
          raw(SOUND_REC(m, P::Rid::sys_load_file_into)),
          find(SOUND_REC(m, P::Rid::snd_find_sequence, [] { set_dx_ax(0x5000002Au); })),
          start(SOUND_REC(m, P::Rid::snd_start_music)) {}
};

template <class P>
void song_data(GameMachine<P>& m, uint16_t setting, uint16_t current, uint16_t disk_set) {
    m.set_ds_word(P::ds::sound_setting, setting);
    m.set_ds_word(P::ds::current_song, current);
    m.set_ds_word(P::ds::disk_set_index, disk_set);
    m.set_ds_word(P::ds::disk_table_a, 2);
    m.set_ds_word(uint16_t(P::ds::disk_table_a + 2), 1);
    m.set_ds_word(P::ds::disk_table_b, 7);  // not for songs
    m.set_ds_word(uint16_t(P::ds::disk_table_b + 2), 8);
    for (int i = 0; i < 4; i++) {
        m.set_ds_word(uint16_t(P::ds::packed_song_names + 2 * i), uint16_t(0x0600 + i));
        m.set_ds_word(uint16_t(P::ds::raw_song_names + 2 * i), uint16_t(0x0700 + i));
    }
    m.set_ds_word(P::ds::song_buffer, 0);
    m.set_ds_word(uint16_t(P::ds::song_buffer + 2), 0x4000);
    m.set_ds_word(P::ds::song_instruments, 0x0010);
    m.set_ds_word(uint16_t(P::ds::song_instruments + 2), 0x4400);
}

TYPED_TEST(GameSound, LoadSongUnpacksAPackedSongIntoTheSongBuffer) {
    using P = TypeParam;
    for (uint16_t disk_set : {0, 1}) {
        order.clear();
        GameMachine<P> m;
        song_data(m, 1, 0xFFFF, disk_set);
        SongFakes<P> f(m);
        ASSERT_TRUE(m.call(P::Rid::game_load_song, {2}).returned);
        EXPECT_EQ(order, (std::vector<std::string>{"snd_music_finished", "snd_stop_music", "front_load_file_or_prompt",
                                                   "res_load_packed", "mem_copy_paragraphs", "mem_free",
                                                   "snd_find_sequence", "snd_start_music"}));
        EXPECT_EQ(f.prompt.arg(0, 0), 0x0602);
        EXPECT_EQ(f.prompt.arg(0, 1), disk_set ? 1 : 2);
        EXPECT_EQ(f.packed.arg(0, 0), 0x0602);
        EXPECT_EQ((std::vector<uint16_t>{f.copy.arg(0, 0), f.copy.arg(0, 1), f.copy.arg(0, 2)}),
                  (std::vector<uint16_t>{0x7000, 0x4000, 350}));
        EXPECT_EQ(f.free.arg(0, 0), 0x0000);
        EXPECT_EQ(f.free.arg(0, 1), 0x7000);
        EXPECT_EQ((std::vector<uint16_t>{f.find.arg(0, 0), f.find.arg(0, 1), f.find.arg(0, 2), f.find.arg(0, 3),
                                         f.find.arg(0, 4)}),
                  (std::vector<uint16_t>{0, 0x4000, 0x0010, 0x4400, P::ds::song_entry_name}));
        EXPECT_EQ(m.ds_dword(P::ds::song_entry), 0x5000002Au);
        EXPECT_EQ(f.start.arg(0, 0), 0x002A);
        EXPECT_EQ(f.start.arg(0, 1), 0x5000);
        EXPECT_EQ(m.ds_word(P::ds::current_song), 2);
    }
}

TYPED_TEST(GameSound, LoadSongReadsARawSongWithSetting0) {
    using P = TypeParam;
    order.clear();
    GameMachine<P> m;
    song_data(m, 0, 1, 0);
    SongFakes<P> f(m);
    ASSERT_TRUE(m.call(P::Rid::game_load_song, {3}).returned);
    EXPECT_EQ(f.packed.count(), 0u);
    EXPECT_EQ(f.prompt.arg(0, 0), 0x0703);
    ASSERT_EQ(f.raw.count(), 1u);
    EXPECT_EQ((std::vector<uint16_t>{f.raw.arg(0, 0), f.raw.arg(0, 1), f.raw.arg(0, 2)}),
              (std::vector<uint16_t>{0x0703, 0, 0x4000}));
    EXPECT_EQ(f.start.count(), 1u);
    EXPECT_EQ(m.ds_word(P::ds::current_song), 3);
}

// A song's load takes the song's number from the frame again wherever its
// steps index the name table or store it (no register keeps it over a
// call), reads only the buffer's segment word for the copy, and pushes
// each far pointer segment word first. The prompt's disk word is pushed
// before the name, so its index and its table word are read first.
TYPED_TEST(GameSound, ASongsLoadReadsEachWordWhereItsStepsDo) {
    using P = TypeParam;
    constexpr uint16_t SONG = 2;
    const auto at = [](uint16_t off) { return uint32_t(P::dgroup) * 16 + off; };
    const uint32_t buffer = at(P::ds::song_buffer), instruments = at(P::ds::song_instruments),
                   entry = at(P::ds::song_entry), packed = at(uint16_t(P::ds::packed_song_names + 2 * SONG)),
                   raw = at(uint16_t(P::ds::raw_song_names + 2 * SONG)), disk_index = at(P::ds::disk_set_index),
                   disk = at(P::ds::disk_table_a);
    constexpr uint32_t ARG = 1;  // stands for the frame's song word until BP is known
    for (uint16_t setting : {uint16_t(1), uint16_t(0)}) {
        SCOPED_TRACE(setting);
        order.clear();
        GameMachine<P> m;
        song_data(m, setting, 0xFFFF, 0);
        SongFakes<P> f(m);
        uint16_t bp = 0;
        m.fake(P::Rid::snd_music_finished).action = [&bp] { bp = cpu_regs.BP, cpu_regs.AX = 1; };
        std::vector<uint32_t> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::game_load_song, {SONG}).returned);
            const uint32_t arg = uint32_t(cpu_regs.SS) * 16 + uint16_t(bp + 6);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == arg) seen.push_back(ARG);
                for (uint32_t w : {buffer, instruments, entry})
                    if (r.linear == w || r.linear == w + 2) seen.push_back(r.linear);
                if (r.linear == packed || r.linear == raw || r.linear == disk_index || r.linear == disk)
                    seen.push_back(r.linear);
            }
        }
        const std::vector<uint32_t> find_and_start = {instruments + 2, instruments, buffer + 2, buffer, entry + 2, entry, ARG};
        std::vector<uint32_t> want =
            setting ? std::vector<uint32_t>{ARG, disk_index, disk, ARG, packed, ARG, packed, buffer + 2}
                    : std::vector<uint32_t>{ARG, disk_index, disk, ARG, raw, buffer + 2, buffer, ARG, raw};
        want.insert(want.end(), find_and_start.begin(), find_and_start.end());
        EXPECT_EQ(seen, want);
        EXPECT_EQ(m.ds_word(P::ds::current_song), SONG);
    }
}

TYPED_TEST(GameSound, TheSongPlayingIsNotRestartedUntilAStop) {
    using P = TypeParam;
    GameMachine<P> m;
    song_data(m, 1, 0xFFFF, 0);
    SongFakes<P> f(m, true);
    ASSERT_TRUE(m.call(P::Rid::game_load_song, {1}).returned);
    ASSERT_TRUE(m.call(P::Rid::game_load_song, {1}).returned);
    EXPECT_EQ(f.start.count(), 1u) << "the same number again does nothing";
    ASSERT_TRUE(m.call(P::Rid::game_stop_music).returned);
    EXPECT_EQ(m.ds_word(P::ds::current_song), 0xFFFF);
    ASSERT_TRUE(m.call(P::Rid::game_load_song, {1}).returned);
    EXPECT_EQ(f.start.count(), 2u) << "after a stop it starts again";
}

TYPED_TEST(GameSound, StopFadesMusicThatStillPlays) {
    using P = TypeParam;
    struct Case {
        uint16_t setting;
        bool playing;
        size_t fades, stops;
        uint16_t song_after;
    };
    const Case cases[] = {{1, true, 1, 1, 0xFFFF}, {1, false, 0, 1, 0xFFFF}, {6, true, 0, 0, 2}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        song_data(m, c.setting, 2, 0);
        SongFakes<P> f(m, c.playing);
        ASSERT_TRUE(m.call(P::Rid::game_stop_music).returned);
        ASSERT_EQ(f.fade.count(), c.fades) << c.setting << c.playing;
        if (c.fades) {
            EXPECT_EQ(f.fade.arg(0, 0), 4) << "4 ticks a step";
        }
        EXPECT_EQ(f.stop.count(), c.stops);
        EXPECT_EQ(m.ds_word(P::ds::current_song), c.song_after);
    }
    // Without sound the song number stays, so loading it again does nothing.
    GameMachine<P> m;
    song_data(m, 6, 2, 0);
    SongFakes<P> f(m);
    ASSERT_TRUE(m.call(P::Rid::game_stop_music).returned);
    ASSERT_TRUE(m.call(P::Rid::game_load_song, {2}).returned);
    EXPECT_EQ(f.start.count(), 0u);
    ASSERT_TRUE(m.call(P::Rid::game_load_song, {0}).returned);
    EXPECT_EQ(f.start.count(), 1u) << "songs are still started without sound";
}

TYPED_TEST(GameSound, SoundFinishedAsksTheEffectChannel) {
    using P = TypeParam;
    struct Case {
        uint16_t setting, idle, ax;
        size_t asks;
    };
    const Case cases[] = {{1, 1, 1, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}, {6, 0, 1, 0}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, c.setting);
        m.set_ds_word(P::ds::effect_handle, 0x0013);
        uint16_t idle = c.idle;
        Fake& channel = SOUND_REC(m, P::Rid::snd_effect_channel_idle, [idle] { answer(idle); });
        CallResult r = m.call(P::Rid::game_sound_finished);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax) << c.setting << " " << c.idle;
        ASSERT_EQ(channel.count(), c.asks);
        if (c.asks) {
            EXPECT_EQ(channel.arg(0, 0), 0x0013) << "the handle of the last effect";
            // No frame of its own: below the test's return address lie only
            // the handle and the return address into the routine.
            EXPECT_EQ(channel.calls[0].regs.SP, uint16_t(GameMachine<P>::STACK_TOP - 4 - 2 - 4));
        }
    }
}

// ------------------------------------------------------------ effects

struct Fight {
    uint16_t setting = 1, phrase = 0, replay = 0, phase = 1, count = 0, step = 0, bank = 0;
    bool finished = true;
};

template <class P>
struct EffectFakes {
    Fake &idle, &play, &resync, &prompt, &load, &link, &replay_end;
    explicit EffectFakes(GameMachine<P>& m, bool finished)
        : idle(SOUND_REC(m, P::Rid::snd_effect_channel_idle, [finished] { answer(finished ? 1 : 0); })),
          play(SOUND_REC(m, P::Rid::snd_play_effect, [] { answer(0x0042); })),
          resync(SOUND_REC(m, P::Rid::ctl_request_resync)),
          prompt(SOUND_REC(m, P::Rid::front_load_file_or_prompt)),
          load(SOUND_REC(m, P::Rid::sys_load_file_into)),
          link(SOUND_REC(m, P::Rid::snd_link_samples)),
          replay_end(SOUND_REC(m, P::Rid::ctl_check_replay_end)) {}
};

template <class P>
void fight_data(GameMachine<P>& m, const Fight& f) {
    m.set_ds_word(P::ds::sound_setting, f.setting);
    m.set_ds_word(P::ds::show_effects_muted, f.phrase);
    m.set_ds_word(P::ds::replay_searching, f.replay);
    m.set_ds_word(P::ds::phase_still, f.phase);
    m.set_ds_word(P::ds::countdown_active, f.count);
    m.set_ds_word(P::ds::count, f.step);
    m.set_ds_word(P::ds::sample_bank, f.bank);
    m.set_ds_word(P::ds::effects_on, 1);
    m.set_ds_word(P::ds::effect_handle, 0x0099);
    m.set_ds_word(P::ds::disk_set_index, 1);
    m.set_ds_word(P::ds::disk_table_b, 5);
    m.set_ds_word(uint16_t(P::ds::disk_table_b + 2), 6);  // for disk set 1
    m.set_ds_word(P::ds::bank2_name_ptr, 0x0802);
    m.set_ds_word(P::ds::bank3_name_ptr, 0x0803);
    m.set_ds_word(P::ds::bank1_name_ptr, 0x0801);
    m.set_ds_word(P::ds::effect_buffer, 0);
    m.set_ds_word(uint16_t(P::ds::effect_buffer + 2), 0x4800);
    m.set_ds_word(P::ds::bout_fight_sound_bank, 0x0020);
    m.set_ds_word(uint16_t(P::ds::bout_fight_sound_bank + 2), 0x4900);  // effect instruments
    for (int i = 0; i < 24; i++) {
        m.set_ds_word(uint16_t(P::ds::effect_table + 4 * i), uint16_t(0x100 + i));
        m.set_ds_word(uint16_t(P::ds::effect_table + 2 + 4 * i), 0x4A00);
    }
}

TYPED_TEST(GameSound, PlaySoundStartsOnlyWhatTheFightAllows) {
    using P = TypeParam;
    struct Case {
        int n, force;
        Fight f;
        bool plays;
        const char* why;
    };
    auto fight = [](auto change) {
        Fight f;
        change(f);
        return f;
    };
    const Case cases[] = {
        {0, 0, Fight{}, true, "the plain case"},
        {12, 1, Fight{}, false, "effect 12 never plays"},
        {12, 0, Fight{}, false, "nor without force"},
        {0, 1, fight([](Fight& f) { f.setting = 6; }), false, "no sound"},
        {0, 1, fight([](Fight& f) { f.phrase = 1; }), false, "a phrase screen is up"},
        {0, 1, fight([](Fight& f) { f.replay = 1; }), false, "a replay is searched"},
        // The swings 5 and 6 are kept out while phase_still is set, not while
        // it is 0.
        {5, 1, fight([](Fight& f) { f.phase = 0; }), true, "5 in the fight phase"},
        {6, 1, fight([](Fight& f) { f.phase = 0; }), true, "6 in the fight phase"},
        {7, 1, Fight{}, true, "7 plays outside it"},
        {5, 1, Fight{}, false, "5 waits for the fight phase"},
        {6, 1, Fight{}, false, "6 waits for the fight phase"},
        {0, 0, fight([](Fight& f) { f.finished = false; }), false, "the last effect still plays"},
        {0, 1, fight([](Fight& f) { f.finished = false; }), true, "force starts it anyway"},
        {2, 1, fight([](Fight& f) { f.count = 1; }), false, "a count keeps 2 out"},
        {3, 1, fight([](Fight& f) { f.count = 1; }), true, "3 passes a count"},
        {4, 1, fight([](Fight& f) { f.count = 1; }), true, "4 passes a count"},
        {10, 1, fight([](Fight& f) { f.count = 1; }), true, "10 passes a count"},
        {11, 1, fight([](Fight& f) { f.count = 1; }), false, "11 does not"},
        {13, 1, fight([](Fight& f) { f.count = 1; }), true, "13 and above pass"},
        {23, 1, fight([](Fight& f) { f.count = 1; }), true, "23 passes"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        fight_data(m, c.f);
        EffectFakes<P> e(m, c.f.finished);
        ASSERT_TRUE(m.call(P::Rid::game_play_sound, {c.n, c.force}).returned) << c.why;
        ASSERT_EQ(e.play.count(), c.plays ? 1u : 0u) << c.why;
        EXPECT_EQ(e.idle.count(), c.force ? 0u : (c.n == 12 ? 0u : 1u)) << c.why;
        if (!c.plays) {
            EXPECT_EQ(m.ds_word(P::ds::effect_handle), 0x0099) << c.why;
            continue;
        }
        EXPECT_EQ(e.play.arg(0, 0), 0x100 + c.n) << c.why << ": effect n's entry";
        EXPECT_EQ(e.play.arg(0, 1), 0x4A00);
        EXPECT_EQ(m.ds_word(P::ds::effect_handle), 0x0042) << "the handle is kept";
    }
}

// The calls of an effect request: one question whether the last effect has
// finished (unless forced), then the play; no bank is put back before it.
TYPED_TEST(GameSound, AnEffectRequestAsksOnceThenPlays) {
    using P = TypeParam;
    struct Case {
        uint16_t n, force;
        uint16_t idle;  // the channel test's answer
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {7, 0, 1, {"idle", "play"}}, {7, 0, 0, {"idle"}}, {7, 1, 1, {"play"}},
        {12, 0, 1, {}},  // never played
        {5, 1, 1, {}},   // no swing sounds outside a contest
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, 1);
        m.set_ds_word(P::ds::phase_still, 1);
        m.set_ds_word(P::ds::effect_handle, 0x0033);
        std::vector<std::string> calls;
        m.fake(P::Rid::snd_effect_channel_idle).action = [&] {
            calls.push_back("idle");
            cpu_regs.AX = c.idle;
        };
        Fake& other = m.fake(P::Rid::game_load_and_play_effect);
        other.action = [&] { calls.push_back("effect " + std::to_string(other.calls.back().args[0])); };
        m.fake(P::Rid::snd_play_effect).action = [&] {
            calls.push_back("play");
            cpu_regs.AX = 0x0044;
        };
        const std::string what = "effect " + std::to_string(c.n) + " force " + std::to_string(c.force);
        ASSERT_TRUE(m.call(P::Rid::game_play_sound, {c.n, c.force}).returned) << what;
        EXPECT_EQ(calls, c.calls) << what;
        EXPECT_EQ(m.ds_word(P::ds::effect_handle), c.calls.empty() || c.calls.back() != "play" ? 0x0033 : 0x0044) << what;
    }
}

TYPED_TEST(GameSound, PlaySoundSwitchesTheSampleBankWhenTheEffectNeedsAnother) {
    using P = TypeParam;
    struct Case {
        int n;
        uint16_t setting, bank_before;
        uint16_t name;  // 0: no switch
        uint16_t bank_after;
    };
    const Case cases[] = {
        {14, 1, 0, 0x0802, 2}, {21, 1, 1, 0x0802, 2}, {17, 1, 2, 0, 2},      {23, 1, 0, 0x0803, 3},
        {23, 1, 3, 0, 3},      {11, 1, 0, 0x0801, 1}, {11, 1, 1, 0x0801, 1}, {13, 1, 2, 0, 2},
        {22, 1, 2, 0, 2},      {0, 1, 3, 0, 3},       {14, 3, 0, 0, 0},      {11, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        order.clear();
        GameMachine<P> m;
        Fight f;
        f.setting = c.setting;
        f.bank = c.bank_before;
        fight_data(m, f);
        EffectFakes<P> e(m, true);
        ASSERT_TRUE(m.call(P::Rid::game_play_sound, {c.n, 1}).returned);
        EXPECT_EQ(m.ds_word(P::ds::sample_bank), c.bank_after) << "effect " << c.n;
        ASSERT_EQ(e.play.count(), 1u);
        if (!c.name) {
            EXPECT_EQ(e.load.count() + e.resync.count() + e.link.count(), 0u) << "effect " << c.n;
            continue;
        }
        const std::vector<std::string> loads = {"front_load_file_or_prompt", "sys_load_file_into", "snd_link_samples"};
        std::vector<std::string> want = {"ctl_request_resync"};
        want.insert(want.end(), loads.begin(), loads.end());
        want.insert(want.end(), {"ctl_check_replay_end", "snd_play_effect"});
        if (c.n == 11) {  // the clock keeps running while effect 11's bank loads
            want = loads;
            want.push_back("snd_play_effect");
        }
        EXPECT_EQ(order, want) << "effect " << c.n;
        EXPECT_EQ(e.prompt.arg(0, 0), c.name);
        EXPECT_EQ(e.prompt.arg(0, 1), 6) << "disk_table_b for disk set 1";
        EXPECT_EQ((std::vector<uint16_t>{e.load.arg(0, 0), e.load.arg(0, 1), e.load.arg(0, 2)}),
                  (std::vector<uint16_t>{c.name, 0, 0x4800}));
        EXPECT_EQ((std::vector<uint16_t>{e.link.arg(0, 0), e.link.arg(0, 1), e.link.arg(0, 2), e.link.arg(0, 3)}),
                  (std::vector<uint16_t>{0x0020, 0x4900, 0, 0x4800}));
    }
}

TYPED_TEST(GameSound, LoadAndPlayEffectRestoresBankZeroAndPlaysTheAnnouncement) {
    using P = TypeParam;
    struct Case {
        int n;
        uint16_t setting, bank, effects_on, replay, count, step;
        bool buffer;
        bool reloads, plays;
        uint16_t bank_after;
    };
    const Case cases[] = {
        {99, 1, 2, 1, 0, 0, 0, true, true, true, 0},
        {99, 1, 0, 1, 0, 0, 0, true, false, true, 0},
        {5, 1, 2, 1, 0, 0, 0, true, false, false, 2},     // 0 to 9 keep the bank
        {10, 1, 2, 1, 0, 0, 0, true, true, false, 0},     // other numbers reload, play nothing
        {-1, 1, 3, 1, 0, 0, 0, true, true, false, 0},
        {99, 1, 2, 1, 0, 0, 0, false, false, false, 0},   // no buffer: bank 0 noted, nothing played
        {99, 3, 0, 1, 0, 0, 0, false, false, true, 0},    // setting 3 plays without a buffer
        {99, 6, 2, 1, 0, 0, 0, true, false, false, 2},
        {99, 1, 2, 0, 0, 0, 0, true, false, false, 2},    // effects off
        {99, 1, 2, 1, 1, 0, 0, true, false, false, 2},    // a replay is searched
        {99, 1, 2, 1, 0, 1, 3, true, false, false, 2},    // count steps 3 to 9 are silent
        {99, 1, 2, 1, 0, 1, 9, true, false, false, 2},
        {99, 1, 2, 1, 0, 1, 2, true, true, true, 0},
        {99, 1, 2, 1, 0, 1, 10, true, true, true, 0},
        {99, 1, 2, 1, 0, 0, 5, true, true, true, 0},      // the step counts only during a count
    };
    for (const Case& c : cases) {
        order.clear();
        GameMachine<P> m;
        Fight f;
        f.setting = c.setting;
        f.bank = c.bank;
        f.replay = c.replay;
        f.count = c.count;
        f.step = c.step;
        fight_data(m, f);
        m.set_ds_word(P::ds::effects_on, c.effects_on);
        if (!c.buffer) m.set_ds_word(uint16_t(P::ds::effect_buffer + 2), 0);
        m.set_ds_word(P::ds::announcement_effect, 0x0077);
        m.set_ds_word(uint16_t(P::ds::announcement_effect + 2), 0x4B00);
        EffectFakes<P> e(m, true);
        ASSERT_TRUE(m.call(P::Rid::game_load_and_play_effect, {c.n}).returned);
        std::string at = "effect " + std::to_string(c.n) + " setting " + std::to_string(c.setting) + " step " +
                         std::to_string(c.step);
        EXPECT_EQ(m.ds_word(P::ds::sample_bank), c.bank_after) << at;
        ASSERT_EQ(e.load.count(), c.reloads ? 1u : 0u) << at;
        if (c.reloads) {
            EXPECT_EQ(order.front(), "ctl_request_resync");
            EXPECT_EQ(e.prompt.arg(0, 0), P::ds::pre_fight_effect_file_name) << "the bank-0 name buffer";
            EXPECT_EQ(e.prompt.arg(0, 1), 6);
            EXPECT_EQ((std::vector<uint16_t>{e.load.arg(0, 0), e.load.arg(0, 1), e.load.arg(0, 2)}),
                      (std::vector<uint16_t>{P::ds::pre_fight_effect_file_name, 0, 0x4800}));
            EXPECT_EQ(e.replay_end.count(), 1u);
            EXPECT_EQ(e.link.count(), 0u) << "no new link";
        }
        ASSERT_EQ(e.play.count(), c.plays ? 1u : 0u) << at;
        if (c.plays) {
            EXPECT_EQ(e.play.arg(0, 0), 0x0077) << "the announcement";
            EXPECT_EQ(e.play.arg(0, 1), 0x4B00);
            EXPECT_EQ(m.ds_word(P::ds::effect_handle), 0x0042);
        }
    }
}

// The start-up from the last instrument load on: POP CX and the two stores;
// the setting's test against 3 and, past it, against 6, each a compare and
// a jump; the sample load's MOV, PUSH and CALL; the first link's four
// words and CALL. From the second link to the first effect: ADD SP, the
// count set to 0, the three words of the look-up and its far pointers
// pushed and CALL. Each compare reads the setting's word in place.
TYPED_TEST(GameSoundInit, TheSettingsTestsAndTheLoopsStartAreCharged) {
    using P = TypeParam;
    struct Case {
        uint16_t setting;
        std::vector<uint64_t> gaps;  // last instrument load -> next callee, second link -> first look-up
        size_t setting_reads;
    };
    const Case cases[] = {{1, {3 + 2 + 2 + 3, 1 + 1 + 8}, 2}, {3, {3 + 2 + 5, 1 + 1 + 8}, 1}, {6, {3 + 2 + 2 + 5, 1 + 1 + 8}, 2}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, c.setting);
        SOUND_REC(m, P::Rid::snd_load_driver);
        SOUND_REC(m, P::Rid::snd_load_sequence_file);
        SOUND_REC(m, P::Rid::snd_load_instrument_file);
        SOUND_REC(m, P::Rid::snd_load_sample_file);
        SOUND_REC(m, P::Rid::snd_link_samples);
        SOUND_REC(m, P::Rid::snd_find_sequence);
        order.clear(), entered.clear();
        size_t setting_reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::game_init_sound, {P::ds::driver_name}).returned);
            for (const ReadSeen& r : log.all()) setting_reads += r.linear == cpu_linear(P::dgroup, P::ds::sound_setting);
        }
        EXPECT_EQ(setting_reads, c.setting_reads) << c.setting;
        size_t last_load = 0, second_link = 0, first_find = 0;
        int links = 0;
        for (size_t i = 0; i < order.size(); i++) {
            if (order[i] == "snd_load_instrument_file") last_load = i;
            if (order[i] == "snd_link_samples" && ++links == 2) second_link = i;
            if (order[i] == "snd_find_sequence" && first_find == 0) first_find = i;
        }
        ASSERT_TRUE(last_load > 0 && second_link > last_load && first_find > second_link) << c.setting;
        EXPECT_EQ((std::vector<uint64_t>{entered[last_load + 1] - entered[last_load], entered[first_find] - entered[second_link]}),
                  c.gaps)
            << c.setting;
    }
}

// The effects' count is kept in SI across the look-ups (the callees keep
// SI; their other registers are theirs): each look-up sees SI = its effect,
// SI is saved after BP (the entry's PUSH BP, MOV BP,SP, PUSH SI, the driver
// call's pushes and CALL) and POP SI stands before POP BP and RETF, so the
// caller's SI comes back.
TYPED_TEST(GameSoundInit, TheEffectsCountLivesInSavedSi) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::sound_setting, 1);
    SOUND_REC(m, P::Rid::snd_load_driver, [] { answer(0); });
    SOUND_REC(m, P::Rid::snd_load_sequence_file);
    SOUND_REC(m, P::Rid::snd_load_instrument_file);
    SOUND_REC(m, P::Rid::snd_load_sample_file);
    SOUND_REC(m, P::Rid::snd_link_samples);
    std::vector<uint16_t> si;
    SOUND_REC(m, P::Rid::snd_find_sequence, [&si] {
        si.push_back(cpu_regs.SI);
        cpu_regs.BX = cpu_regs.CX = 0xEEEE;
        set_dx_ax(0);
    });
    order.clear(), entered.clear();
    cpu_regs.SI = 0x5A5A;
    EntryCharge charge;
    const CallResult r = m.call(P::Rid::game_init_sound, {P::ds::driver_name});
    ASSERT_TRUE(r.returned);
    std::vector<uint16_t> want;
    for (uint16_t i = 0; i < 24; i++) want.push_back(i);
    EXPECT_EQ(si, want);
    EXPECT_EQ(r.regs.SI, 0x5A5A);
    const std::vector<uint64_t> all = charge.charges();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), 8u);
    EXPECT_EQ(all.back(), 3u);
}

// A request charges each test it runs, a compare and a jump each, and no
// more: the frame with n's test against 12, the setting, the two flags, the
// still phase (with 5 and 6 while it is set), the force word, the count
// (with n below 13, 3, 4 and 10 while it runs), the way out; then the
// setting's test against 3, the three bank tests one after the other (14
// and 21, 23, 11), the slot's offset, its two words and the CALL, and the
// ADD SP, the handle's store, POP BP and RETF. A bank switch makes its
// first call straight after the bank's test: it does not test the buffer.
TYPED_TEST(GameSound, ARequestChargesEachTestItRuns) {
    using P = TypeParam;
    struct Case {
        uint16_t n;
        Fight f;
        uint64_t cycles;
    };
    constexpr uint64_t FLAGS = 4 + 2 + 2 + 2, OUT = 2, BANKS = 2 + 2 + 2 + 2, PLAY = 6 + 4;
    auto fight = [](uint16_t setting, uint16_t phase, uint16_t count) {
        Fight f;
        f.setting = setting, f.phase = phase, f.count = count;
        return f;
    };
    const Case cases[] = {
        {12, fight(1, 0, 0), 4 + OUT},
        {7, fight(6, 0, 0), 4 + 2 + OUT},
        {5, fight(1, 1, 0), FLAGS + 2 + 2 + OUT},
        {6, fight(1, 1, 0), FLAGS + 2 + 2 + 2 + OUT},
        {7, fight(1, 0, 0), FLAGS + 2 + 2 + 2 + BANKS + PLAY},
        {7, fight(3, 0, 0), FLAGS + 2 + 2 + 2 + 2 + PLAY},
        {9, fight(1, 0, 1), FLAGS + 2 + 2 + 2 + 2 + 2 + 2 + 2 + OUT},
        {3, fight(1, 0, 1), FLAGS + 2 + 2 + 2 + 2 + 2 + BANKS + PLAY},
        {13, fight(1, 0, 1), FLAGS + 2 + 2 + 2 + 2 + BANKS + PLAY},
        {22, fight(1, 0, 0), FLAGS + 2 + 2 + 2 + 2 + 2 + 2 + 2 + 2 + PLAY},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        fight_data(m, c.f);
        EffectFakes<P> e(m, true);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::game_play_sound, {c.n, uint16_t(1)}).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles) << "n " << c.n << " setting " << c.f.setting << " phase "
                                                << c.f.phase << " count " << c.f.count;
    }
    // Effect 15 with bank 0: up to the clock's hold, the tests, 14 and 21,
    // the bank's, CALL.
    GameMachine<P> m;
    fight_data(m, fight(1, 0, 0));
    EffectFakes<P> e(m, true);
    order.clear(), entered.clear();
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::game_play_sound, {15, uint16_t(1)}).returned);
    ASSERT_FALSE(order.empty());
    ASSERT_EQ(order.front(), "ctl_request_resync");
    EXPECT_EQ(entered.front() - start, FLAGS + 2 + 2 + 2 + 2 + 2 + 2 + 2 + 1);
}

// The song's load stretch by stretch, from one callee's entry to the next:
// each call's pushes (a constant by MOV and PUSH, a far pointer's two
// words, the name read again from its table after the disk's prompt) and
// CALL, with the ADD SP after the call before it and the result's stores;
// the packed song's block freed, the JMP past the raw song's load; after
// the music's start ADD SP, the song's store, POP BP and RETF.
TYPED_TEST(GameSound, ASongsLoadChargesEachCallsPushes) {
    using P = TypeParam;
    struct Case {
        uint16_t setting;
        std::vector<std::string> callees;
        std::vector<uint64_t> gaps;
    };
    const Case cases[] = {
        {1,
         {"front_load_file_or_prompt", "res_load_packed", "mem_copy_paragraphs", "mem_free", "snd_find_sequence",
          "snd_start_music"},
         {5, 8, 4, 1 + 8, 6}},
        {0, {"front_load_file_or_prompt", "sys_load_file_into", "snd_find_sequence", "snd_start_music"}, {7, 8, 6}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        song_data(m, c.setting, 0xFFFF, 0);
        SongFakes<P> f(m);
        order.clear(), entered.clear();
        ASSERT_TRUE(m.call(P::Rid::game_load_song, {2}).returned);
        const uint64_t end = cpu_cycles;
        std::vector<uint64_t> gaps;
        std::vector<std::string> callees;
        uint64_t last = 0;
        for (size_t i = 0; i < order.size(); i++) {
            if (std::find(c.callees.begin(), c.callees.end(), order[i]) == c.callees.end()) continue;
            if (!callees.empty()) gaps.push_back(entered[i] - last);
            callees.push_back(order[i]);
            last = entered[i];
        }
        EXPECT_EQ(callees, c.callees) << c.setting;
        EXPECT_EQ(gaps, c.gaps) << c.setting;
        EXPECT_EQ(end - last, 5u) << c.setting;
    }
    // A bank switch (sound 11 loads bank 1 every time): the buffer's two
    // words and the name for the load, the four words for the link.
    GameMachine<P> m;
    Fight f;
    f.bank = 2;
    fight_data(m, f);
    EffectFakes<P> e(m, true);
    order.clear(), entered.clear();
    ASSERT_TRUE(m.call(P::Rid::game_play_sound, {11, 1}).returned);
    const auto at = [](const char* name) {
        return size_t(std::find(order.begin(), order.end(), name) - order.begin());
    };
    const size_t prompt = at("front_load_file_or_prompt"), load = at("sys_load_file_into"), link = at("snd_link_samples");
    ASSERT_TRUE(prompt < load && load < link && link < order.size());
    EXPECT_EQ(entered[load] - entered[prompt], 5u);
    EXPECT_EQ(entered[link] - entered[load], 6u);
}

// Every stretch of a routine between two time points runs instructions (the
// pushes and the CALL before a call, the ADD SP and the result's stores
// after it, the epilogue), and each charges them: with the callees faked to
// charge nothing, the cycle count moves between any two callees' entries,
// from the call to the first and from the last to the return.
TYPED_TEST(GameSound, EveryStretchBetweenTwoCallsIsCharged) {
    using P = TypeParam;
    const auto expect_charged = [](uint64_t before, uint64_t after, const char* what) {
        ASSERT_FALSE(entered.empty()) << what;
        EXPECT_GT(entered.front(), before) << what << ": up to " << order.front();
        for (size_t i = 1; i < entered.size(); i++)
            EXPECT_GT(entered[i], entered[i - 1]) << what << ": " << order[i - 1] << " to " << order[i];
        EXPECT_GT(after, entered.back()) << what << ": " << order.back() << " to the return";
    };
    const auto run = [&](GameMachine<P>& m, typename P::Rid id, int arg, const char* what) {  // arg < 0: none
        order.clear(), entered.clear();
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE((arg < 0 ? m.call(id) : m.call(id, {uint16_t(arg)})).returned) << what;
        expect_charged(before, cpu_cycles, what);
    };
    {
        GameMachine<P> m;
        song_data(m, 1, 2, 0);
        SongFakes<P> f(m, true);
        run(m, P::Rid::game_stop_music, -1, "a fade, then the stop");
    }
    {
        GameMachine<P> m;
        song_data(m, 1, 0xFFFF, 0);
        SongFakes<P> f(m);
        run(m, P::Rid::game_load_song, 2, "a packed song");
    }
    {
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, 1);
        for (typename P::Rid id : {P::Rid::snd_load_driver, P::Rid::snd_load_sequence_file, P::Rid::snd_load_instrument_file,
                                   P::Rid::snd_load_sample_file, P::Rid::snd_link_samples, P::Rid::snd_find_sequence})
            rec_as(m, id, P::addr[size_t(id)].name);
        run(m, P::Rid::game_init_sound, P::ds::driver_name, "the sound start-up");
    }
    {
        GameMachine<P> m;
        Fight f;
        f.bank = 2;
        fight_data(m, f);
        EffectFakes<P> e(m, true);
        run(m, P::Rid::game_load_and_play_effect, 10, "bank 0 back");
    }
}

// The finished ask and the music's stop are of the requests' own segment,
// called by PUSH CS and a near CALL: the request's stretch up to the ask is
// the frame, n's, the setting's, the two flags', the still phase's and the
// force word's tests and both; the song's, from its entry, the frame, the
// song's load, compare and jump and both.
TYPED_TEST(GameSound, TheCallsIntoTheirOwnSegmentChargePushCs) {
    using P = TypeParam;
    using R = typename P::Rid;
    {
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.set_ds_word(P::ds::sound_setting, 1);
        m.set_ds_word(P::ds::effect_handle, 0x0033);
        for (R id : {R::game_sound_finished, R::game_load_and_play_effect, R::snd_play_effect}) m.fake(id);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(R::game_play_sound, {uint16_t(7), uint16_t(0)}).returned);
        const std::vector<uint64_t> runs = stretches_before<P>(start, {R::game_sound_finished});
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0], 16u);
    }
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    song_data(m, 1, 0xFFFF, 0);
    m.fake(R::game_stop_music);
    for (R id : {R::front_load_file_or_prompt, R::res_load_packed, R::mem_copy_paragraphs, R::mem_free,
                 R::sys_load_file_into, R::snd_find_sequence, R::snd_start_music})
        m.fake(id);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(R::game_load_song, {uint16_t(2)}).returned);
    EXPECT_EQ(stretches_before<P>(start, {R::game_stop_music}), (std::vector<uint64_t>{7}));
}

// The stretches read against their floor, each callee logged with its
// argument words: the pushes and CALL before each call, the ADD SP (or POP
// CX) after one with arguments, the RETF at the end. The start-up with and
// without samples, the effect channel's question, and bank 0's reload with
// the announcement.
TYPED_TEST(GameSound, EachStretchChargesItsCallsPushesAndAddSp) {
    using P = TypeParam;
    auto watch_all = [](GameMachine<P>& m, CallLog& log) {
        for (auto [id, args] : std::initializer_list<std::pair<typename P::Rid, const char*>>{
                 {P::Rid::snd_load_driver, "nnn"}, {P::Rid::snd_load_sequence_file, "n"},
                 {P::Rid::snd_load_instrument_file, "n"}, {P::Rid::snd_load_sample_file, "n"},
                 {P::Rid::snd_link_samples, "ff"}, {P::Rid::snd_find_sequence, "ffn"},
                 {P::Rid::snd_effect_channel_idle, "n"}, {P::Rid::ctl_request_resync, ""},
                 {P::Rid::front_load_file_or_prompt, "nn"}, {P::Rid::sys_load_file_into, "nf"},
                 {P::Rid::ctl_check_replay_end, ""}, {P::Rid::snd_play_effect, "f"}})
            watch(m, log, id, args);
    };
    for (uint16_t setting : {1, 6}) {
        GameMachine<P> m;
        CallLog log;
        m.set_ds_word(P::ds::sound_setting, setting);
        watch_all(m, log);
        {
            CallStretches stretches(log);
            ASSERT_TRUE(m.call(P::Rid::game_init_sound, {P::ds::driver_name}).returned);
            EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << setting;
            EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << setting;
        }
        CallLog asked;
        watch(m, asked, P::Rid::snd_effect_channel_idle, "n");
        CallStretches finished(asked);
        ASSERT_TRUE(m.call(P::Rid::game_sound_finished).returned);
        EXPECT_EQ(finished.short_of_calls(), std::vector<std::string>{}) << setting;
    }
    for (int n : {99, 10}) {
        GameMachine<P> m;
        CallLog log;
        Fight f;
        f.bank = 2;
        fight_data(m, f);
        m.set_ds_word(P::ds::effects_on, 1);
        watch_all(m, log);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::game_load_and_play_effect, {uint16_t(n)}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << n;
    }
}

// The music's stop builds no frame (its bytes hold none): its first callee
// runs right below the test's return address and its own; without sound it
// charges the setting's test and the RETF.
TYPED_TEST(GameSound, StopMusicBuildsNoFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    song_data(m, 1, 2, 0);
    SongFakes<P> f(m, true);
    ASSERT_TRUE(m.call(P::Rid::game_stop_music).returned);
    ASSERT_EQ(f.finished.count(), 1u);
    EXPECT_EQ(f.finished.calls[0].regs.SP, uint16_t(GameMachine<P>::STACK_TOP - 4 - 4));
    GameMachine<P> quiet;
    song_data(quiet, 6, 2, 0);
    SongFakes<P> g(quiet);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(quiet.call(P::Rid::game_stop_music).returned);
    EXPECT_EQ(cpu_cycles - start, 3u + 1);
}

// Without sound the answer's MOV AX,1 jumps past the channel's question to
// the RETF: the setting's compare and jump, the MOV, the JMP, the RETF.
TYPED_TEST(GameSound, SoundFinishedWithoutSoundJumpsPastTheQuestion) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::sound_setting, 6);
    Fake& channel = m.fake(P::Rid::snd_effect_channel_idle);
    const uint64_t start = cpu_cycles;
    CallResult r = m.call(P::Rid::game_sound_finished);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1);
    EXPECT_EQ(channel.count(), 0u);
    EXPECT_EQ(cpu_cycles - start, 3u + 1 + 1 + 1);
}

// The effect load charges each test on the path it takes: the frame and the
// three words' tests, as far as the first that fails; the count's word; the step's load and compare with
// 2, above 2 with 10; the bank's test, n's against 0 and, at 0 or above,
// against 9; n's against 99; the buffer's two words and, for a 0:0 buffer,
// the setting's against 3; the play's pushes, ADD SP and store; the way out.
TYPED_TEST(GameSound, AnEffectLoadChargesEachTestByItsPath) {
    using P = TypeParam;
    struct Case {
        const char* why;
        int n;
        uint16_t bank, count, step, setting;
        bool buffer;
        uint64_t cycles;
        uint16_t effects_on = 1, replay = 0;
    };
    constexpr uint64_t ENTRY = 8, COUNT = 2, OUT = 2, PLAY = 3 + 2;
    const Case cases[] = {
        {"no sound", 99, 0, 0, 0, 6, true, 2 + 2 + OUT},
        {"effects off", 99, 0, 0, 0, 1, true, 2 + 2 + 2 + OUT, 0},
        {"a replay search", 99, 0, 0, 0, 1, true, ENTRY + OUT, 1, 1},
        {"0 to 9 keep the bank", 5, 2, 0, 0, 1, true, ENTRY + COUNT + 6 + 2 + OUT},
        {"the announcement", 99, 0, 0, 0, 1, true, ENTRY + COUNT + 2 + 2 + 3 + PLAY + OUT},
        {"no buffer, setting 3", 99, 0, 0, 0, 3, false, ENTRY + COUNT + 2 + 2 + 5 + PLAY + OUT},
        {"no buffer", 99, 0, 0, 0, 1, false, ENTRY + COUNT + 2 + 2 + 5 + OUT},
        {"a count at step 5", 99, 0, 1, 5, 1, true, ENTRY + COUNT + 5 + OUT},
        {"a count at step 1", 99, 0, 1, 1, 1, true, ENTRY + COUNT + 3 + 2 + 2 + 3 + PLAY + OUT},
        {"below 0, no buffer to reload", -1, 3, 0, 0, 1, false, ENTRY + COUNT + 4 + 4 + 1 + 2 + OUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        Fight f;
        f.setting = c.setting, f.bank = c.bank, f.count = c.count, f.step = c.step;
        f.replay = c.replay;
        fight_data(m, f);
        m.set_ds_word(P::ds::effects_on, c.effects_on);
        if (!c.buffer) m.set_ds_word(uint16_t(P::ds::effect_buffer + 2), 0);
        EffectFakes<P> e(m, true);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::game_load_and_play_effect, {c.n}).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles);
    }
}

// The start-up's effect loop polls where its JL jumps back: 23 times for
// the 24 effects, not after the last.
TYPED_TEST(GameSoundInit, TheEffectLoopPollsAtItsJumpsBackOnly) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::sound_setting, 1);
    for (typename P::Rid id : {P::Rid::snd_load_driver, P::Rid::snd_load_sequence_file, P::Rid::snd_load_instrument_file,
                               P::Rid::snd_load_sample_file, P::Rid::snd_link_samples, P::Rid::snd_find_sequence})
        rec_as(m, id, P::addr[size_t(id)].name);
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(P::Rid::game_init_sound, {P::ds::driver_name}).returned);
    EXPECT_EQ(trail.polls.size(), 23u);
}

}  // namespace

#undef SOUND_REC
