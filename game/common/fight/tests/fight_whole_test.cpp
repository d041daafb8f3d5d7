// A whole fight of two computer boxers on fixture data: the data segment's
// tables and the animation blocks are made by a small generator here, the
// fight runs frame by frame through the real tick and both shares of the
// fight engine, with only the presentation (sounds, palette, messages,
// head objects, camera) faked. The run is repeated and must give the same
// fight state at every frame; invariants hold after every frame; a replay
// seek gives the state of the run it replays, as far as the game restores it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/fight/tests/fight_whole_data.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightWhole, Vga, Cga, Ega, Tandy);

using namespace fight_whole_data;

// The fight state of program P: its ranges (P::ds::fight_state) read back to
// back, so two runs can be compared.
using State = std::vector<uint8_t>;
template <class P>
State state_read() {
    State s;
    for (const DataRange& r : P::ds::fight_state)
        for (uint16_t k = 0; k < r.bytes; k++) s.push_back(cpu_read_byte(P::dgroup, uint16_t(r.offset + k)));
    return s;
}
// Where a data-segment byte stands in the state.
template <class P>
size_t state_index(uint16_t offset) {
    size_t at = 0;
    for (const DataRange& r : P::ds::fight_state) {
        if (offset >= r.offset && offset < r.offset + r.bytes) return at + (offset - r.offset);
        at += r.bytes;
    }
    ADD_FAILURE() << std::hex << offset << " is not in the fight state";
    return 0;
}

// The presentation around the fight, faked: nothing here reaches the fight state.
template <class P>
void present(GameMachine<P>& m, uint16_t& next_block) {
    for (typename P::Rid id : {P::Rid::draw3d_select_palette_set, P::Rid::draw3d_set_detail_limit,
                        P::Rid::cam_render_view, P::Rid::show_post_message_line, P::Rid::game_play_sound,
                        P::Rid::game_load_and_play_effect, P::Rid::gfx_start_colour_fade,
                        P::Rid::scene_update_preview_objects, P::Rid::timer_add_callback,
                        P::Rid::surf_set_redraw_flags})
        m.fake(id);
    // The loaders' resources: every block holds the same frames.
    m.fake(P::Rid::fight_load_resource).action = [] {
        cpu_regs.AX = 0;
        cpu_regs.DX = FRAMES_SEG;
    };
    m.fake(P::Rid::mem_alloc).action = [&next_block] {
        cpu_regs.AX = 0;
        cpu_regs.DX = next_block;
        next_block = uint16_t(next_block + 0x400);
    };
}

template <class P>
struct Fight {
    static constexpr uint16_t PLAYER = P::ds::player_boxer, OPPONENT = P::ds::opponent_boxer;
    GameMachine<P> m;
    uint16_t next_block = 0x8000;
    std::vector<State> states;
    std::vector<uint32_t> clocks;
    Fight() {
        build(m);
        present(m, next_block);
        m.budget = 50'000'000;
        call(P::Rid::ctl_register_block, {PLAYER, 488});
        call(P::Rid::ctl_register_block, {P::ds::fight_clock, 48});
        call(P::Rid::ctl_alloc_snapshots, {200, 100, 10});
        call(P::Rid::fight_load_common_data);
        call(P::Rid::fight_load_player_model);
        call(P::Rid::fight_init);
        // As the boxer screens leave them; a tired opponent goes down early.
        for (uint16_t r : {PLAYER, OPPONENT}) {
            m.set_ds_word(uint16_t(r + 0x0E), 0x4000);
            m.set_ds_word(uint16_t(r + 0x10), r == OPPONENT ? 0x1400 : 0x4000);
            m.set_ds_word(uint16_t(r + 0x12), 1000);
        }
        call(P::Rid::fight_start_round);
    }
    void call(typename P::Rid id, std::initializer_list<FixtureArg> args = {}) {
        CallResult r = m.call(id, args);
        ASSERT_TRUE(r.returned) << P::addr[size_t(id)].name;
    }
    void frame() {
        m.set_ds_word(P::ds::pending_ticks, TICKS_PER_FRAME);  // the ticks the timer gathered
        call(P::Rid::fight_tick);
    }
    // states[0] is the state before the first frame, states[f + 1] the one
    // after frame f; clocks likewise.
    void run(int frames) {
        states.push_back(state_read<P>());
        clocks.push_back(m.ds_dword(P::ds::fight_clock));
        for (int f = 0; f < frames && !testing::Test::HasFatalFailure(); f++) {
            frame();
            states.push_back(state_read<P>());
            clocks.push_back(m.ds_dword(P::ds::fight_clock));
            check_invariants(f);
            for (uint16_t st : {P::ds::player_stats, P::ds::opponent_stats}) landed += m.ds_word(uint16_t(st + 0x08)) != 0;
            for (uint16_t r : {PLAYER, OPPONENT}) downed += m.ds_word(uint16_t(r + 0x0C)) != 0;
        }
    }
    int landed = 0, downed = 0;  // frames with a landed punch counted, with a boxer down
    void check_invariants(int f) {
        for (uint16_t r : {PLAYER, OPPONENT}) {
            EXPECT_GE(int16_t(m.ds_word(uint16_t(r + 0x0E))), 0) << "frame " << f;
            const int16_t h = int16_t(m.ds_word(uint16_t(r + 0x04)));
            EXPECT_LE(h, 0x200) << "frame " << f;
            EXPECT_GE(h, -0x200) << "frame " << f;
            for (uint16_t axis : {0x06, 0x0A}) {
                const int16_t v = int16_t(m.ds_word(uint16_t(r + axis)));
                EXPECT_LE(v, 850) << "frame " << f;
                EXPECT_GE(v, -850) << "frame " << f;
            }
        }
        EXPECT_GE(int16_t(m.ds_word(P::ds::boxer_distance)), 280) << "frame " << f;
        for (uint16_t s : {P::ds::player_stats, P::ds::opponent_stats}) {
            EXPECT_LE(m.ds_word(uint16_t(s + 0x02)), m.ds_word(s)) << "frame " << f;
            EXPECT_LE(m.ds_word(uint16_t(s + 0x08)), m.ds_word(uint16_t(s + 0x06))) << "frame " << f;
        }
    }
};

constexpr int FIGHT_FRAMES = 400;

TYPED_TEST(FightWhole, RunsTwiceToTheSameStateAtEveryFrame) {
    using P = TypeParam;
    auto a = std::make_unique<Fight<P>>();
    a->run(FIGHT_FRAMES);
    ASSERT_FALSE(this->HasFatalFailure());
    const std::vector<State> first = a->states;
    a.reset();
    auto b = std::make_unique<Fight<P>>();
    b->run(FIGHT_FRAMES);
    ASSERT_EQ(b->states.size(), first.size());
    for (size_t f = 0; f < first.size(); f++) ASSERT_TRUE(b->states[f] == first[f]) << "frame " << f;
    // The fight ran: the clock moved on, punches landed and a boxer went down.
    EXPECT_GT(b->clocks.back(), 10000u);
    EXPECT_GT(b->landed, 0);
    EXPECT_GT(b->downed, 0);
}

// A seek restores the snapshot at or before the time and simulates the
// rest in one tick, with the recorded commands. The boxer records and the
// fight block come back as the run had them, but for two words the game
// itself does not carry through a replay:
// - +1Eh, the recovery steps toward the next tactics update, stands still
//   in a replay: it keeps the snapshot's value, unless a knockdown blow
//   clears it;
// - +64h, the start time of a move, is stamped with the command clock,
//   which the catch-up tick has already moved to the time sought: a move
//   begun after the snapshot carries that time instead of its own frame's.
// For the same reason the fight block's round-clock words (the last blow's
// time, the blow window, the count's timer and step) are those of one long
// tick; of the fight block the clock and the halt and count flags are compared.
TYPED_TEST(FightWhole, AReplaySeekGivesTheStateOfTheRunItReplays) {
    using P = TypeParam;
    auto a = std::make_unique<Fight<P>>();
    a->run(FIGHT_FRAMES);
    ASSERT_FALSE(this->HasFatalFailure());
    ASSERT_GT(a->downed, 0);
    a->call(P::Rid::fight_enter_replay);
    // Before the knockdown, just after it (its fall began after snapshot 0),
    // and during the count, from snapshot 1.
    for (size_t k : {57, 99, 208}) {
        const uint32_t at = a->clocks[k];
        a->call(P::Rid::fight_run_until, {uint16_t(at), uint16_t(at >> 16)});
        ASSERT_EQ(a->m.ds_dword(P::ds::fight_clock), at);
        const int16_t slot = int16_t(a->m.ds_word(P::ds::slot_index) - 1);
        const uint32_t taken = a->m.ds_dword(uint16_t(P::ds::slot_clocks + 4 * slot));
        const size_t s = size_t(std::find(a->clocks.begin(), a->clocks.end(), taken) - a->clocks.begin());
        ASSERT_LT(s, a->clocks.size()) << "no frame at the snapshot's time " << taken;
        const State now = state_read<P>();
        const State &then = a->states[k], &snap = a->states[s];
        for (size_t i = 0; i < 2 * 244; i++) {
            const size_t field = i % 244;
            if (field == 0x1E || field == 0x1F) {
                EXPECT_TRUE(now[i] == snap[i] || now[i] == 0) << "frame " << k << " byte " << i;
            } else if (field >= 0x64 && field < 0x68) {
                const size_t w = i - (field - 0x64);
                const uint32_t was = uint32_t(then[w] | then[w + 1] << 8 | then[w + 2] << 16 | then[w + 3] << 24);
                const uint32_t is = uint32_t(now[w] | now[w + 1] << 8 | now[w + 2] << 16 | now[w + 3] << 24);
                if (is != was) {
                    EXPECT_GT(was, taken) << "frame " << k << " byte " << i;
                    EXPECT_EQ(is, at) << "frame " << k << " byte " << i;
                }
            } else {
                EXPECT_EQ(now[i], then[i]) << "frame " << k << " byte " << i;
            }
        }
        // The fight block's clock and its halt and count flags (the clock's
        // dword, the halted, halt and count-running words).
        const size_t clock = state_index<P>(P::ds::fight_clock), flags = state_index<P>(P::ds::action_halted);
        for (size_t i : {clock, clock + 1, clock + 2, clock + 3, flags, flags + 1, flags + 2, flags + 3, flags + 4, flags + 5})
            EXPECT_EQ(now[i], then[i]) << "frame " << k << " byte " << i;
    }
}

// The words in which one program's fight must equal the other's: the boxer
// records, the statistics and the fight block, each at its program's
// offsets. The records' pointers into the data segment are compared as
// places: +02 in the boxers' working copies of their styles, the punch's,
// the fading punch's and the move's layer slots in the records.
template <class P>
State fight_words(GameMachine<P>& m) {
    State s;
    for (DataRange r : {DataRange{P::ds::player_boxer, 2 * 244}, DataRange{P::ds::player_stats, 2 * 116},
                        DataRange{P::ds::fight_clock, 50}})
        for (uint16_t k = 0; k < r.bytes; k++) s.push_back(m.byte(P::dgroup, uint16_t(r.offset + k)));
    const std::pair<size_t, uint16_t> pointers[] = {
        {0x02, P::ds::boxer_styles}, {0x34, P::ds::player_boxer}, {0x36, P::ds::player_boxer}, {0x6A, P::ds::player_boxer}};
    for (size_t i : {size_t(0), size_t(244)})
        for (auto [field, base] : pointers) {
            const uint16_t v = uint16_t(s[i + field] | s[i + field + 1] << 8);
            const uint16_t place = v == 0 ? 0 : uint16_t(v - base);
            s[i + field] = uint8_t(place);
            s[i + field + 1] = uint8_t(place >> 8);
        }
    return s;
}
template <class P>
std::vector<State> fight_frames() {
    auto f = std::make_unique<Fight<P>>();
    std::vector<State> out{fight_words(f->m)};
    for (int k = 0; k < FIGHT_FRAMES && !testing::Test::HasFatalFailure(); k++) {
        f->frame();
        out.push_back(fight_words(f->m));
    }
    return out;
}

// The same fixture fight in the MCGA/VGA and the EGA program: their shared
// modules over their own offsets fight alike at every frame.
TEST(FightWholePrograms, TheMcgaVgaAndEgaProgramsFightAlikeAtEveryFrame) {
    const std::vector<State> vga = fight_frames<Vga>();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<State> ega = fight_frames<Ega>();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(ega.size(), vga.size());
    for (size_t f = 0; f < vga.size(); f++) {
        const auto at = std::mismatch(vga[f].begin(), vga[f].end(), ega[f].begin());
        ASSERT_TRUE(at.first == vga[f].end()) << "frame " << f << ", byte " << (at.first - vga[f].begin());
    }
}

}  // namespace
