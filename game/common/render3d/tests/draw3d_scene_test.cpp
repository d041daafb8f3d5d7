// The draw list: item lists by camera, depth keys from the facing sector,
// the descending sort with its ties, the joint widths by detail level, and
// the items drawn in order under their screen objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/planar_reads.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(DrawList, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(ComposeScene, Vga, Ega, Cga, Tandy);

constexpr uint16_t BIAS_WORDS = 0x9800;  // the test's own place

// Depth offsets by item and sector column, biases 10 x code (code 0: 0).
const int16_t DEPTH_TABLE[6][3] = {{0, 5, 9}, {1, 40, -40}, {2, -30, 30}, {3, 60, -60}, {4, -50, 50}, {5, 0, 0}};

template <class P>
void scene(GameMachine<P>& m) {
    geo_tables::write<P>(m);
    for (int i = 0; i < 6; i++)
        for (int a = 0; a < 3; a++) m.set_ds_word(uint16_t(P::ds::draw3d_item_depths + 6 * i + 2 * a), uint16_t(DEPTH_TABLE[i][a]));
    for (int c = 0; c < 12; c++) {
        m.set_ds_word(uint16_t(P::ds::draw3d_item_bias + 2 * c), uint16_t(BIAS_WORDS + 2 * c));
        m.set_ds_word(uint16_t(BIAS_WORDS + 2 * c), uint16_t(10 * c));
        m.set_ds_word(uint16_t(P::ds::draw3d_items_both + 2 * c), uint16_t(c));
    }
    for (int c = 0; c < 6; c++) m.set_ds_word(uint16_t(P::ds::draw3d_items_opponent + 2 * c), uint16_t(6 + c));
    m.set_ds_word(P::ds::draw3d_body_detail, 1);  // body detail 1: the least widths to compute
    // Every view joint 100 from the eye: no width divides by 0.
    for (int j = 0; j < 24; j++) {
        m.set_ds_word(uint16_t(P::ds::draw3d_player_view_joints + 6 * j), 100);
        m.set_ds_word(uint16_t(P::ds::draw3d_opponent_view_joints + 6 * j), 100);
    }
    m.fake(P::Rid::draw3d_set_view_params);
}

// The reads of the words named that one call makes, in order (a word by its
// offset, at the read of its low byte): DGROUP served from A000h with DS
// pointed there while the call runs.
template <class P>
std::vector<uint16_t> reads_of(GameMachine<P>& m, typename P::Rid id, std::initializer_list<uint16_t> named) {
    const std::vector<uint16_t> offsets = data_segment_reads(P::dgroup, [&] { EXPECT_TRUE(m.call(id).returned); });
    cpu_regs.DS = P::dgroup;
    std::vector<uint16_t> got;
    for (uint16_t off : offsets)
        if (std::find(named.begin(), named.end(), off) != named.end()) got.push_back(off);
    return got;
}

template <class P>
std::vector<int16_t> words(GameMachine<P>& m, uint16_t at, int n) {
    std::vector<int16_t> v;
    for (int i = 0; i < n; i++) v.push_back(int16_t(m.ds_word(uint16_t(at + 2 * i))));
    return v;
}

// The reference order: keys from the depth table by the sector's column
// (negated for a negative sector) plus the bias, then Shell's gap-halving
// sort exchanging only on a strictly greater later key.
std::vector<int16_t> reference_order(const int16_t (&depths)[6][3], int player_sector, int opponent_sector,
                                     bool opponent_moving) {
    std::vector<int16_t> depth(12, 0), keys(12), items(12);
    auto fill = [&](int base, int sector) {
        const int col = sector < 0 ? -sector : sector;
        for (int i = 0; i < 6; i++) depth[size_t(base + i)] = int16_t(sector < 0 ? -depths[i][col] : depths[i][col]);
    };
    fill(0, player_sector);
    if (!opponent_moving) fill(6, opponent_sector);
    for (int c = 0; c < 12; c++) {
        items[size_t(c)] = int16_t(c);
        keys[size_t(c)] = int16_t(depth[size_t(c)] + 10 * c);
    }
    for (int gap = 6; gap >= 1; gap /= 2)
        for (int i = gap; i < 12; i++)
            for (int j = i - gap; j >= 0 && keys[size_t(j + gap)] > keys[size_t(j)]; j -= gap) {
                std::swap(keys[size_t(j)], keys[size_t(j + gap)]);
                std::swap(items[size_t(j)], items[size_t(j + gap)]);
            }
    return items;
}

TYPED_TEST(DrawList, KeysFromTheFacingSectorSortedLargestFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t player_heading, opponent_heading, player_pitch;
        int player_sector, opponent_sector;
        uint16_t opponent_turn;
    };
    const Case cases[] = {
        {500, 200, 0, 1, -2, 0},
        {500, 200, 0, 1, -2, 1},     // the opponent's move runs: its slots stay 0
        {700, 0, -200, 0, 0, 0},     // a steep camera: column 0 for both
        {-300, 900, 0, 2, -1, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        scene(m);
        m.set_ds_word(P::ds::player_view_heading, uint16_t(c.player_heading));
        m.set_ds_word(P::ds::opponent_view_heading, uint16_t(c.opponent_heading));
        m.set_ds_word(P::ds::cam_pitch, uint16_t(c.player_pitch));
        m.set_ds_word(P::ds::opponent_turn, c.opponent_turn);
        ASSERT_TRUE(m.call(Rid::draw3d_select_draw_items).returned);
        EXPECT_EQ(m.ds_word(P::ds::draw3d_item_list), P::ds::draw3d_items_both);
        EXPECT_EQ(m.ds_word(P::ds::draw3d_item_count), 12);
        ASSERT_TRUE(m.call(Rid::draw3d_sort_draw_list).returned);
        std::vector<int16_t> keys = words(m, P::ds::draw3d_draw_keys, 12);
        EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
        EXPECT_EQ(words(m, P::ds::draw3d_items_both, 12), reference_order(DEPTH_TABLE, c.player_sector, c.opponent_sector, c.opponent_turn))
            << c.player_heading << " " << c.opponent_turn;
    }
}

TYPED_TEST(DrawList, ItemListsByCameraAndScreen) {
    using P = TypeParam;
    using d = typename P::ds;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t from_player, from_opponent, player_status, opponent_status, player_only, opponent_only;
        uint16_t list, count;
        int16_t pbase, obase;
    };
    const Case cases[] = {
        {1, 0, 1, 0, 0, 0, d::draw3d_items_opponent, 6, -1, 0},
        {1, 0, 0, 0, 0, 0, d::draw3d_items_player_eye, 10, -1, 0},
        {0, 1, 0, 0, 0, 0, d::draw3d_items_opponent_eye, 10, 0, -1},
        {0, 1, 0, 1, 0, 0, d::draw3d_items_player, 6, 0, -1},
        {0, 0, 0, 0, 1, 0, d::draw3d_items_player, 6, 0, -1},
        {0, 0, 0, 0, 0, 1, d::draw3d_items_opponent, 6, -1, 0},
        {0, 0, 0, 0, 0, 0, d::draw3d_items_both, 12, 0, 6},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& params = m.fake(Rid::draw3d_set_view_params);
        m.set_ds_word(P::ds::view_from_player, c.from_player);
        m.set_ds_word(P::ds::view_from_opponent, c.from_opponent);
        m.set_ds_word(P::ds::player_status, c.player_status);
        m.set_ds_word(P::ds::opponent_status, c.opponent_status);
        m.set_ds_word(P::ds::opponent_figure_off, c.player_only);
        m.set_ds_word(P::ds::player_figure_off, c.opponent_only);
        // The count is stored before the list: a watch on the list sees it.
        static uint16_t count_seen;
        count_seen = 0;
        m.set_ds_word(P::ds::draw3d_item_count, 0);
        cpu_write_watch_hook = [](uint32_t, uint16_t) {
            const uint32_t at = RoutineMachine::lin(P::dgroup, P::ds::draw3d_item_count);
            if (!count_seen) count_seen = uint16_t(cpu_memory[at] | cpu_memory[at + 1] << 8);
        };
        cpu_set_write_watch(RoutineMachine::lin(P::dgroup, P::ds::draw3d_item_list));
        const bool returned = m.call(Rid::draw3d_select_draw_items).returned;
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_TRUE(returned);
        EXPECT_EQ(count_seen, c.count);
        EXPECT_EQ(m.ds_word(P::ds::draw3d_item_list), c.list);
        EXPECT_EQ(m.ds_word(P::ds::draw3d_item_count), c.count);
        EXPECT_EQ(int16_t(m.ds_word(P::ds::draw3d_player_item_base)), c.pbase);
        EXPECT_EQ(int16_t(m.ds_word(P::ds::draw3d_opponent_item_base)), c.obase);
        EXPECT_EQ(params.count(), 1u);
    }
}

// The opponent alone: its depths land in slots 0..5, but its items carry
// codes 6..11, so they are ordered by their biases alone.
TYPED_TEST(DrawList, OpponentAloneIsOrderedByBiases) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    scene(m);
    m.set_ds_word(P::ds::player_figure_off, 1);
    m.set_ds_word(P::ds::opponent_view_heading, 200);
    ASSERT_TRUE(m.call(Rid::draw3d_select_draw_items).returned);
    ASSERT_TRUE(m.call(Rid::draw3d_sort_draw_list).returned);
    EXPECT_EQ(words(m, P::ds::draw3d_items_opponent, 6), (std::vector<int16_t>{11, 10, 9, 8, 7, 6}));
}

TYPED_TEST(DrawList, WidthsOfDetailTwoFromTheBaseNumerator) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    scene(m);
    m.set_ds_word(P::ds::draw3d_body_detail, 2);
    m.set_ds_dword(P::ds::size_base_player, 6000);
    m.set_ds_dword(P::ds::size_base_opponent, 9000);
    // Joint 3 of each figure at distance 300 (x only).
    m.set_ds_word(uint16_t(P::ds::draw3d_player_view_joints + 18), 300);
    m.set_ds_word(uint16_t(P::ds::draw3d_opponent_view_joints + 18), 300);
    ASSERT_TRUE(m.call(Rid::draw3d_sort_draw_list).returned);
    for (int at : {0x20, 0x34, 0x30}) EXPECT_EQ(m.ds_word(uint16_t(P::ds::draw3d_joint_widths + at)), 20);
    for (int at : {0x22, 0x36, 0x32}) EXPECT_EQ(m.ds_word(uint16_t(P::ds::draw3d_joint_widths + at)), 30);

    // The width is had once per figure and copied to both thighs: with a
    // length that grows at every call, the three words still agree.
    Fake& length = m.fake(Rid::m3d_vec_length);
    uint16_t next = 0;
    length.action = [&next] { cpu_regs.AX = next += 100; };
    ASSERT_TRUE(m.call(Rid::draw3d_sort_draw_list).returned);
    for (uint16_t side : {0, 2}) {
        const uint16_t joint3 = uint16_t((side ? P::ds::draw3d_opponent_view_joints : P::ds::draw3d_player_view_joints) + 18);
        size_t n = 0;
        for (const Fake::Call& c : length.calls) n += c.args[0] == joint3;
        EXPECT_EQ(n, 1u) << side;
        const uint16_t base = m.ds_word(uint16_t(P::ds::draw3d_joint_widths + 0x20 + side));
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::draw3d_joint_widths + 0x34 + side)), base) << side;
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::draw3d_joint_widths + 0x30 + side)), base) << side;
    }
}

// The own-eye flag is read at each test that names it: before the object
// width, and again after the detail's first widths for the detail-3 and
// detail-4 widths it holds back; the object word only when the flag is clear.
TYPED_TEST(DrawList, OwnEyeFlagReadAtEachOfItsTests) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    const uint16_t PF = d::player_figure_off, OF = d::opponent_figure_off, VP = d::view_from_player,
                   VO = d::view_from_opponent, H = d::head_detail, T = d::draw3d_toe_discs, B = d::draw3d_body_detail;
    for (uint16_t detail : {2, 3, 4})
        for (uint16_t eyes : {0, 1}) {
            GameMachine<P> m;
            scene(m);
            for (Rid r : {Rid::draw3d_facing_sector, Rid::mod_shell_sort, Rid::m3d_vec_length, Rid::geo_udiv32}) m.fake(r);
            m.set_ds_word(B, detail);
            m.set_ds_word(H, 2);
            m.set_ds_word(VP, eyes);
            std::vector<uint16_t> want = {B};
            for (uint16_t side : {0, 1}) {
                const uint16_t own = side ? VO : VP;
                const bool mine = side == 0 && eyes;
                want.insert(want.end(), {side ? OF : PF, own});
                if (!mine) want.push_back(H);
                want.insert(want.end(), {T, B});
                if (detail != 2) want.push_back(own);
            }
            EXPECT_EQ(reads_of(m, Rid::draw3d_sort_draw_list, {PF, OF, VP, VO, H, T, B}), want) << detail << " " << eyes;
        }
}

// The scene with the sort's calls faked, the boxers' items at 0 and 6 and
// neither turned.
template <class P>
void sort_scene(GameMachine<P>& m) {
    using Rid = typename P::Rid;
    using d = typename P::ds;
    scene(m);
    for (Rid r : {Rid::draw3d_facing_sector, Rid::mod_shell_sort, Rid::m3d_vec_length, Rid::geo_udiv32}) m.fake(r);
    m.set_ds_word(d::draw3d_player_item_base, 0), m.set_ds_word(d::draw3d_opponent_item_base, 6);
    m.set_ds_word(d::player_turn, 0), m.set_ds_word(d::opponent_turn, 0);
}

// Words pushed from memory are read as they are pushed, the last argument
// first: each boxer's facing sector takes the negated pitch before the
// heading, each width's division the numerator's high word before its low.
TYPED_TEST(DrawList, PushedWordsAreReadLastArgumentFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    GameMachine<P> m;
    sort_scene(m);
    m.set_ds_word(d::draw3d_body_detail, 2);
    const uint16_t hp = d::player_view_heading, ho = d::opponent_view_heading, pitch = d::cam_pitch;
    const uint16_t low = d::size_base_player, high = uint16_t(d::size_base_player + 2);
    EXPECT_EQ(reads_of(m, Rid::draw3d_sort_draw_list, {hp, ho, pitch}), (std::vector<uint16_t>{pitch, hp, pitch, ho}));
    EXPECT_EQ(reads_of(m, Rid::draw3d_sort_draw_list, {low, high}), (std::vector<uint16_t>{high, low}));
}

// Each boxer's base is loaded for its test and again, after the facing
// sector's call, for its depth places (MOV SI,[base]).
TYPED_TEST(DrawList, EachBoxersBaseIsLoadedAgainAfterTheSectorsCall) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    GameMachine<P> m;
    sort_scene(m);
    const uint16_t bp = d::draw3d_player_item_base, bo = d::draw3d_opponent_item_base;
    EXPECT_EQ(reads_of(m, Rid::draw3d_sort_draw_list, {bp, bo}), (std::vector<uint16_t>{bp, bp, bo, bo}));
}

// The sort keeps in its frame, below depth[12], the list's and the keys'
// running pointers (BP-26, BP-28), read and moved on at each key, and a
// boxer's facing sector and its sign (BP-30, BP-32), the sign tested at
// each depth; the list word and the count are read again as the sort's
// call pushes them.
TYPED_TEST(DrawList, RunningPointersSectorAndSignLiveInTheFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    GameMachine<P> m;
    sort_scene(m);
    m.set_ds_word(d::draw3d_item_list, d::draw3d_items_both);
    m.set_ds_word(d::draw3d_item_count, 12);
    const auto frame = [&m] {
        std::vector<uint16_t> w;
        for (int at : {-26, -28, -30, -32}) w.push_back(m.word(cpu_regs.SS, uint16_t(cpu_regs.BP + at)));
        return w;
    };
    // The frame words at the opponent's sector call (the player's depths
    // done, sector -2) and at the sort's call (the opponent's sector 1).
    std::vector<std::vector<uint16_t>> seen;
    uint16_t bp = 0;
    Fake& sector = m.fake(Rid::draw3d_facing_sector);
    sector.action = [&] {
        if (sector.count() == 2) seen.push_back(frame());
        cpu_regs.AX = sector.count() == 1 ? uint16_t(-2) : uint16_t(1);
    };
    m.fake(Rid::mod_shell_sort).action = [&] { seen.push_back(frame()), bp = cpu_regs.BP; };
    std::vector<ReadSeen> reads;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::draw3d_sort_draw_list).returned);
        reads = log.all();
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::vector<uint16_t>{d::draw3d_items_both, d::draw3d_draw_keys, uint16_t(-2), 1}));
    EXPECT_EQ(seen[1], (std::vector<uint16_t>{uint16_t(d::draw3d_items_both + 24), uint16_t(d::draw3d_draw_keys + 24), 1, 0}));
    const std::string frame_reads = read_letters(reads, cpu_linear(cpu_regs.SS, bp), {{-26, 'p'}, {-28, 'q'}, {-32, 's'}});
    std::string want(12, 's');
    for (int k = 0; k < 12; k++) want += "ppqq";
    EXPECT_EQ(frame_reads, want);
    const uint16_t list = d::draw3d_item_list, count = d::draw3d_item_count;
    EXPECT_EQ(reads_of(m, Rid::draw3d_sort_draw_list, {list, count}), (std::vector<uint16_t>{list, count, list, count}));
}

TYPED_TEST(DrawList, ItemsDrawnInListOrderUnderTheirObjects) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    scene(m);
    m.set_ds_word(P::ds::draw3d_body_detail, 0);
    m.set_ds_word(P::ds::head_detail, 0);  // no sort: the list is drawn as it stands
    const uint16_t items[] = {6, 3, 40, 11, 0, 8};
    const uint16_t ITEMS = 0x9900;  // the test's own place
    for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(ITEMS + 2 * i), items[i]);
    m.set_ds_word(P::ds::draw3d_item_list, ITEMS);
    m.set_ds_word(P::ds::draw3d_item_count, 6);
    m.set_ds_word(P::ds::draw3d_leg1_object, 1);  // the player's side-1 leg object
    m.set_ds_word(P::ds::draw3d_leg0_object + 2, 6);  // the opponent's side-0 leg object
    m.set_ds_word(P::ds::draw3d_attached_object + 2, 8);
    m.set_ds_word(P::ds::opponent_head_in_view, 0);  // no attached object: the item is skipped
    std::vector<std::pair<int, uint16_t>> log;
    auto record = [&](int what) { return [&m, &log, what] { log.push_back({what, m.ds_word(P::ds::draw3d_dirty_object)}); }; };
    m.fake(Rid::draw3d_figure).action = record(0);
    m.fake(Rid::draw3d_thigh).action = record(1);
    m.fake(Rid::draw3d_lower_leg).action = record(2);
    m.fake(Rid::scene_draw_object_parts).action = record(3);
    ASSERT_TRUE(m.call(Rid::draw3d_figures).returned);
    EXPECT_EQ(log, (std::vector<std::pair<int, uint16_t>>{{0, 7}, {2, 1}, {0, 3}, {1, 6}}));
    EXPECT_EQ(m.ds_word(P::ds::draw3d_dirty_object), 6);
}

// Each item takes only the words of its own row, after the dirty object's
// store (its own object word before it), pushing the last argument first:
// codes 0, 5, 6 and 11 take no leg object, 5 and 11 no colour R.
TYPED_TEST(DrawList, EachItemTakesItsOwnRowsWordsAfterTheObjectsStore) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    constexpr uint16_t STORE = 0xFFFF, ITEMS = 0x9900;  // the store's mark; the test's own place
    const auto jw = [](uint16_t off, bool opp) { return uint16_t(d::draw3d_joint_widths + off + (opp ? 2 : 0)); };
    const struct {
        uint16_t code, head;
        std::vector<uint16_t> want;
    } cases[] = {
        {0, 0, {STORE, d::preview_colour_0, d::figure_words_init, d::colour_p_player, d::trunk_colour_player}},
        {1, 0, {d::draw3d_leg1_object, STORE, d::preview_colour_0, jw(0x30, false)}},
        {4, 0, {d::draw3d_leg0_object, STORE, d::player_figure_words_b, d::preview_colour_0, jw(0x3C, false), jw(0x34, false)}},
        {5, 1, {d::draw3d_attached_object, STORE, d::object_width, d::player_head_in_view, d::object_param_player,
                jw(0x30, false), jw(0x2C, false)}},
        {6, 0, {STORE, d::colour_r_opponent, d::colour_q_opponent, d::colour_p_opponent, d::trunk_colour_opponent}},
        {8, 0, {uint16_t(d::draw3d_leg0_object + 2), STORE, d::colour_r_opponent, jw(0x34, true)}},
        {9, 0, {uint16_t(d::draw3d_leg1_object + 2), STORE, d::opponent_figure_words, d::colour_r_opponent, jw(0x38, true),
                jw(0x30, true)}},
        {11, 0, {uint16_t(d::draw3d_attached_object + 2), STORE, uint16_t(d::object_width + 2), d::opponent_head_in_view}},
    };
    std::vector<uint16_t> named = {d::draw3d_leg1_object, d::draw3d_leg0_object, d::draw3d_attached_object, d::object_width,
                                   d::preview_colour_0, d::colour_r_opponent, d::figure_words_init, d::colour_q_opponent,
                                   d::colour_p_player, d::colour_p_opponent, d::trunk_colour_player,
                                   d::trunk_colour_opponent, d::player_figure_words, d::player_figure_words_b,
                                   d::opponent_figure_words, d::opponent_figure_words_b, d::object_param_player,
                                   d::object_param_opponent, d::player_head_in_view, d::opponent_head_in_view};
    for (uint16_t base : {d::draw3d_leg1_object, d::draw3d_leg0_object, d::draw3d_attached_object, d::object_width})
        named.push_back(uint16_t(base + 2));
    for (uint16_t off = 0x2C; off <= 0x3C; off += 2) named.push_back(uint16_t(d::draw3d_joint_widths + off));
    for (const auto& c : cases) {
        GameMachine<P> m;
        for (Rid r : {Rid::draw3d_sort_draw_list, Rid::draw3d_figure, Rid::draw3d_thigh, Rid::draw3d_lower_leg,
                      Rid::scene_draw_object_parts})
            m.fake(r);
        m.set_ds_word(ITEMS, c.code);
        m.set_ds_word(P::ds::draw3d_item_list, ITEMS);
        m.set_ds_word(P::ds::draw3d_item_count, 1);
        m.set_ds_word(c.code < 6 ? d::player_head_in_view : d::opponent_head_in_view, c.head);
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        std::vector<uint16_t> got;
        {
            ReadLog log;
            WriteWatch store(ds + d::draw3d_dirty_object,
                             [](uint32_t at, uint16_t) { read_log_detail::seen.push_back({at, 0}); });
            EXPECT_TRUE(m.call(Rid::draw3d_figures).returned);
            for (const ReadSeen& r : log.all()) {
                const uint16_t off = uint16_t(r.linear - ds);
                if (r.width == 0) got.push_back(STORE);
                else if (r.linear >= ds && std::find(named.begin(), named.end(), off) != named.end()) got.push_back(off);
            }
        }
        EXPECT_EQ(got, c.want) << "code " << c.code;
    }
}

// The draw list's stretches: the frame, the list's pointer and the first
// key's place kept, the detail tests, the twelve zero stores and the
// player's tests before the first sector's call; each boxer's six depths
// (a negative sector's note and NEG, the loop's set-up (5), and its NEG in
// each pass); the count's test (3) and each item's key (12); the figures'
// tests and the way out. Both details 0: the second test and the way out
// only.
TYPED_TEST(DrawList, TheKeysChargeEachPassAndTheSectorsSign) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_body_detail, 0);
        m.set_ds_word(P::ds::head_detail, 0);
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::draw3d_sort_draw_list).returned);
        EXPECT_EQ(cpu_cycles - c0, 9u + 2 + 5);
    }
    GameMachine<P> m;
    const uint16_t ITEMS = 0x9900;  // the test's own place
    m.set_ds_word(ITEMS, 0);
    m.set_ds_word(ITEMS + 2, 6);
    m.set_ds_word(P::ds::draw3d_item_list, ITEMS);
    m.set_ds_word(P::ds::draw3d_item_count, 2);
    m.set_ds_word(P::ds::draw3d_body_detail, 3);
    m.set_ds_word(P::ds::draw3d_player_item_base, 0);
    m.set_ds_word(P::ds::draw3d_opponent_item_base, 6);
    m.set_ds_word(P::ds::player_turn, 0);
    m.set_ds_word(P::ds::opponent_turn, 0);
    m.set_ds_word(P::ds::player_figure_off, 1);
    m.set_ds_word(P::ds::opponent_figure_off, 1);
    std::vector<uint64_t> at;
    Fake& sector = m.fake(Rid::draw3d_facing_sector);
    sector.action = [&at, &sector] {
        at.push_back(cpu_cycles);
        cpu_regs.AX = sector.count() == 1 ? 0xFFFF : 1;
    };
    m.fake(Rid::mod_shell_sort).action = [&at] { at.push_back(cpu_cycles); };
    at.push_back(cpu_cycles);
    ASSERT_TRUE(m.call(Rid::draw3d_sort_draw_list).returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> d;
    for (size_t i = 1; i < at.size(); i++) d.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(d, (std::vector<uint64_t>{9 + 12 + 5 + 6, 4 + 2 + 5 + 6 * 9 + 5 + 6, 4 + 5 + 6 * 8 + 3 + 2 * 12 + 5,
                                        4 + 3 + 5}));
}

// A boxer without items (a negative base) leaves its depths at the base's
// test (its load, test and JL: three), before the move's CMP and JNZ
// (two more where a move runs). From the entry to the first sector's call:
// the frame and the tests before the depths (9 + 12), the player's way
// out, the opponent's tests (5) and the call's pushes and CALL (6).
TYPED_TEST(DrawList, ABoxerWithoutItemsLeavesItsDepthsAtTheBasesTest) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        int16_t base;
        uint16_t turn;
        uint64_t first;
    };
    const Case cases[] = {
        {"no items", -1, 0, 9 + 12 + 3 + 5 + 6},
        {"a move running", 0, 1, 9 + 12 + 5 + 5 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        const uint16_t ITEMS = 0x9900;  // the test's own place
        m.set_ds_word(ITEMS, 6);
        m.set_ds_word(P::ds::draw3d_item_list, ITEMS);
        m.set_ds_word(P::ds::draw3d_item_count, 1);
        m.set_ds_word(P::ds::draw3d_body_detail, 3);
        m.set_ds_word(P::ds::draw3d_player_item_base, uint16_t(c.base));
        m.set_ds_word(P::ds::draw3d_opponent_item_base, 6);
        m.set_ds_word(P::ds::player_turn, c.turn);
        m.set_ds_word(P::ds::opponent_turn, 0);
        m.set_ds_word(P::ds::player_figure_off, 1);
        m.set_ds_word(P::ds::opponent_figure_off, 1);
        std::vector<uint64_t> at;
        m.fake(Rid::draw3d_facing_sector).action = [&at] {
            at.push_back(cpu_cycles);
            cpu_regs.AX = 1;
        };
        m.fake(Rid::mod_shell_sort);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::draw3d_sort_draw_list).returned);
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(at[0] - start, c.first);
    }
}

// The list's pointer is read first, before the two detail words, also when
// they send the routine back at once; and the loops poll only where they
// jump back: five times in each boxer's six depths, once between two keys.
TYPED_TEST(DrawList, TheListIsTakenFirstAndTheLoopsPollAtTheirJumpsBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t L = P::ds::draw3d_item_list, B = P::ds::draw3d_body_detail, H = P::ds::head_detail;
    for (uint16_t detail : {0, 1}) {
        SCOPED_TRACE(detail);
        GameMachine<P> m;
        scene(m);
        for (Rid r : {Rid::draw3d_facing_sector, Rid::mod_shell_sort, Rid::m3d_vec_length, Rid::geo_udiv32}) m.fake(r);
        m.set_ds_word(B, detail);
        m.set_ds_word(H, 0);
        // Detail 1 goes on (its later reads of the detail words follow).
        const std::vector<uint16_t> want = detail ? std::vector<uint16_t>{L, B} : std::vector<uint16_t>{L, B, H};
        std::vector<uint16_t> got = reads_of(m, Rid::draw3d_sort_draw_list, {L, B, H});
        if (detail) got.resize(std::min(got.size(), want.size()));
        EXPECT_EQ(got, want);
    }
    GameMachine<P> m;
    scene(m);
    for (Rid r : {Rid::draw3d_facing_sector, Rid::mod_shell_sort, Rid::m3d_vec_length, Rid::geo_udiv32}) m.fake(r);
    m.set_ds_word(P::ds::draw3d_item_list, P::ds::draw3d_items_both);
    m.set_ds_word(P::ds::draw3d_item_count, 2);
    m.set_ds_word(P::ds::draw3d_player_item_base, 0);
    m.set_ds_word(P::ds::draw3d_opponent_item_base, 6);
    m.set_ds_word(P::ds::player_figure_off, 1);
    m.set_ds_word(P::ds::opponent_figure_off, 1);
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(Rid::draw3d_sort_draw_list).returned);
    EXPECT_EQ(trail.polls.size(), 5u + 5u + 1u);
}

// The widths' charges between their calls: after the object width's store
// (2), the toe test (3), the detail's MOV and a CMP and JE for each case up
// to its own, then the next width's pushes (4); detail 3's and detail 4's
// own-eye test (2) before the widths it holds back.
TYPED_TEST(DrawList, TheWidthsChargeTheirCaseAndEyeTests) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t detail;
        size_t eye_at;  // the divide after which the own-eye test comes
        uint64_t to_case, past_eye;
    };
    for (const Case& c : {Case{3, 3, 2 + 3 + 5 + 4, 2 + 2 + 4}, Case{4, 7, 2 + 3 + 7 + 4, 2 + 2 + 4}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_body_detail, c.detail);
        m.set_ds_word(P::ds::head_detail, 1);
        m.set_ds_word(P::ds::draw3d_toe_discs, 0);
        m.set_ds_word(P::ds::player_figure_off, 0);
        m.set_ds_word(P::ds::opponent_figure_off, 1);
        m.set_ds_word(P::ds::view_from_player, 0);
        m.set_ds_word(P::ds::draw3d_item_count, 0);
        m.set_ds_word(P::ds::draw3d_player_item_base, uint16_t(-1));
        m.set_ds_word(P::ds::draw3d_opponent_item_base, uint16_t(-1));
        std::vector<std::pair<Rid, uint64_t>> at;
        for (Rid id : {Rid::m3d_vec_length, Rid::geo_udiv32})
            m.fake(id).action = [&at, id] {
                at.push_back({id, cpu_cycles});
                cpu_regs.AX = 1;
            };
        m.fake(Rid::mod_shell_sort);
        ASSERT_TRUE(m.call(Rid::draw3d_sort_draw_list).returned);
        ASSERT_GE(at.size(), 2 * c.eye_at + 2);
        EXPECT_EQ(at[2].second - at[1].second, c.to_case) << c.detail;
        EXPECT_EQ(at[2 * c.eye_at].second - at[2 * c.eye_at - 1].second, c.past_eye) << c.detail;
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

// Every stretch of the draw list's routines and of the scene's frame is
// charged: from the entry to the first call, between each two calls (the
// ADD SP after one, the pushes and CALL of the next) and from the last call
// to the return. The callees are stood in for.
TYPED_TEST(ComposeScene, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Rid callees[] = {Rid::draw3d_set_view_params, Rid::draw3d_sort_draw_list, Rid::draw3d_figure,
                           Rid::draw3d_thigh, Rid::draw3d_lower_leg, Rid::scene_draw_object_parts,
                           Rid::mod_shell_sort, Rid::fight_tick, Rid::scene_update_all,
                           Rid::surf_mark_objects_for_redraw, Rid::m3d_view_setup,
                           Rid::surf_restore_object_backgrounds, Rid::draw3d_objects, Rid::gfx_and_bitmap,
                           Rid::gfx_or_bitmap, Rid::draw3d_figures, Rid::draw3d_overlay_objects,
                           Rid::surf_dirty_add_bitmap_at, Rid::gfx_draw_rle_bitmap_at, Rid::game_load_and_play_effect,
                           Rid::game_play_sound, Rid::gfx_fill_rect, Rid::mod_draw_frame, Rid::rtl_itoa,
                           Rid::gfx_set_text_colors, Rid::gfx_draw_text, Rid::show_draw_round_caption};
    struct Case {
        Rid routine;
        std::vector<std::pair<uint16_t, uint16_t>> words;
        size_t calls;
        const char* way;
    };
    const uint16_t ITEMS = 0x9900;  // the test's own place
    const Case cases[] = {
        {Rid::draw3d_select_draw_items, {}, 1, "select"},
        {Rid::draw3d_sort_draw_list, {{P::ds::draw3d_body_detail, 0}, {P::ds::head_detail, 0}}, 0, "no sort"},
        {Rid::draw3d_figures,
         {{P::ds::draw3d_item_list, ITEMS}, {P::ds::draw3d_item_count, 6}, {P::ds::player_head_in_view, 1}},
         7, "each kind of item"},
        {Rid::draw3d_compose_scene,
         {{P::ds::view_surface_present, 1}, {P::ds::draw3d_sprite_layers, 1}, {P::ds::current_camera, 10},
          {P::ds::boxers_in_scene, 1}, {P::ds::countdown_active, 1}, {P::ds::count, 2}, {P::ds::round_caption_flag, 1}},
         15, "layers, the count and its effect, the caption"},
        {Rid::draw3d_compose_scene,
         {{P::ds::countdown_active, 1}, {P::ds::count, 11}, {P::ds::bout_grid_mode, 1}}, 9, "the grid's count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        for (uint16_t i = 0; i < 6; i++) m.set_ds_word(uint16_t(ITEMS + 2 * i), i);
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        for (Rid id : callees)
            if (id != c.routine) m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine).returned);
        at.push_back(cpu_cycles);
        ASSERT_EQ(at.size(), c.calls + 2);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "the stretch before stop " << i;
    }
}

// Each stretch between the draw list's and the frame's calls charges at
// least the pushes of its call's arguments and the CALL, and after a call
// with arguments its ADD SP (or POP CX): each count sound, the grid's
// count, the layered figure, the objects without a view buffer.
TYPED_TEST(ComposeScene, StretchesChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        std::vector<std::pair<uint16_t, uint16_t>> words;
        const char* way;
    };
    const Case cases[] = {
        {Rid::draw3d_sort_draw_list, {{P::ds::draw3d_body_detail, 4}, {P::ds::draw3d_item_count, 2}}, "the sort and widths"},
        {Rid::draw3d_compose_scene,
         {{P::ds::view_surface_present, 1}, {P::ds::draw3d_sprite_layers, 1}, {P::ds::current_camera, 10},
          {P::ds::boxers_in_scene, 1}, {P::ds::countdown_active, 1}, {P::ds::count, 2}, {P::ds::round_caption_flag, 1}},
         "layers, the count's effect, the caption"},
        {Rid::draw3d_compose_scene, {{P::ds::countdown_active, 1}, {P::ds::count, 11}}, "the count's bell"},
        {Rid::draw3d_compose_scene, {{P::ds::countdown_active, 1}, {P::ds::count, 5}}, "a count's sound"},
        {Rid::draw3d_compose_scene, {{P::ds::countdown_active, 1}, {P::ds::count, 11}, {P::ds::bout_grid_mode, 1}},
         "the grid's count"},
        {Rid::draw3d_compose_scene, {{P::ds::view_surface_present, 1}}, "a buffer without layers"},
        {Rid::draw3d_figures, {{P::ds::draw3d_item_count, 12}, {P::ds::player_head_in_view, 1}}, "each kind of item"},
        {Rid::draw3d_select_draw_items, {}, "the item lists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        const uint16_t ITEMS = 0x9900;  // the test's own place
        for (uint16_t i = 0; i < 6; i++) m.set_ds_word(uint16_t(ITEMS + 2 * i), i);
        m.set_ds_word(P::ds::draw3d_item_list, ITEMS);
        m.set_ds_word(P::ds::draw3d_last_count_sound, 0);
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        CallLog log;
        for (Rid id : {Rid::fight_tick, Rid::scene_update_all, Rid::surf_mark_objects_for_redraw, Rid::m3d_view_setup,
                       Rid::draw3d_figures, Rid::draw3d_overlay_objects})
            if (id != c.routine) watch(m, log, id, "");
        watch(m, log, Rid::surf_restore_object_backgrounds, "n");
        watch(m, log, Rid::draw3d_objects, "n");
        watch(m, log, Rid::gfx_and_bitmap, "f");
        watch(m, log, Rid::gfx_or_bitmap, "f");
        watch(m, log, Rid::draw3d_figure, "nnnnnn");
        watch(m, log, Rid::surf_dirty_add_bitmap_at, "nfnn");
        watch(m, log, Rid::gfx_draw_rle_bitmap_at, "fnn");
        watch(m, log, Rid::game_load_and_play_effect, "n");
        watch(m, log, Rid::game_play_sound, "nn");
        watch(m, log, Rid::gfx_fill_rect, "nnnnn");
        watch(m, log, Rid::mod_draw_frame, "nnnnn");
        watch(m, log, Rid::rtl_itoa, "nwn");
        watch(m, log, Rid::gfx_set_text_colors, "nn");
        watch(m, log, Rid::gfx_draw_text, "wnn");
        watch(m, log, Rid::show_draw_round_caption, "n");
        watch(m, log, Rid::draw3d_facing_sector, "nn");
        watch(m, log, Rid::mod_shell_sort, "nww");
        watch(m, log, Rid::m3d_vec_length, "w", [] { cpu_regs.AX = 100; });
        watch(m, log, Rid::geo_udiv32, "nnn");
        if (c.routine != Rid::draw3d_figures) watch(m, log, Rid::draw3d_set_view_params, "");
        if (c.routine != Rid::draw3d_sort_draw_list) watch(m, log, Rid::draw3d_sort_draw_list, "");
        watch(m, log, Rid::draw3d_thigh, "nnnn");
        watch(m, log, Rid::draw3d_lower_leg, "nnnnnn");
        watch(m, log, Rid::scene_draw_object_parts, "nnnn");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(c.routine).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_FALSE(log.lines.empty());
    }
}

// The layer switch's setter: its frame and body charged, seven
// instructions when the word already holds v, nine with the store.
TYPED_TEST(ComposeScene, TheLayerSwitchsSetterStoresOnlyANewValue) {
    using P = TypeParam;
    for (uint16_t old : {uint16_t(0), uint16_t(1)}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_sprite_layers, old);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::draw3d_set_sprite_layers, {uint16_t(1)}).returned);
        EXPECT_EQ(m.ds_word(P::ds::draw3d_sprite_layers), 1);
        EXPECT_EQ(cpu_cycles - start, old == 1 ? 7u : 9u) << old;
    }
}

// The setter loads the word, then compares it with its argument, and reads
// the argument again for the store. L the word, V the argument.
TYPED_TEST(ComposeScene, TheLayerSwitchsSetterLoadsTheWordBeforeItsArgument) {
    using P = TypeParam;
    for (uint16_t old : {uint16_t(0), uint16_t(1)}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_sprite_layers, old);
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::draw3d_set_sprite_layers, {uint16_t(1)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == ds + P::ds::draw3d_sprite_layers) got += 'L';
                if (r.linear == ds + RoutineMachine::STACK_TOP - 2) got += 'V';
            }
        }
        EXPECT_EQ(got, old == 1 ? "LV" : "LVV") << old;
    }
}

// The knockdown count of one composed frame: which numeral, which sound,
// and when nothing shows.
TYPED_TEST(ComposeScene, CountAnnouncedOncePerStep) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t step, last, phase, phase_six, active;
        bool shown;
        int sound;  // 0 none, 99 the effect, else the sound number
        uint16_t second;
    };
    const Case cases[] = {
        {2, 0, 4, 0, 1, true, 99, 0}, {11, 0, 4, 0, 1, true, 23, 1}, {5, 0, 4, 0, 1, true, 16, 0},
        {5, 16, 4, 0, 1, true, 0, 0},  // announced already
        {1, 0, 4, 0, 1, false, 0, 0},  {5, 0, 9, 0, 1, false, 0, 0}, {5, 0, 4, 1, 1, false, 0, 0},
        {5, 0, 4, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (Rid r : {Rid::m3d_view_setup, Rid::surf_restore_object_backgrounds, Rid::draw3d_objects,
                      Rid::draw3d_overlay_objects, Rid::surf_dirty_add_bitmap_at})
            m.fake(r);
        Fake& rle = m.fake(Rid::gfx_draw_rle_bitmap_at);
        Fake& effect = m.fake(Rid::game_load_and_play_effect);
        Fake& sound = m.fake(Rid::game_play_sound);
        m.set_ds_word(P::ds::count, c.step);
        m.set_ds_word(P::ds::draw3d_last_count_sound, c.last);
        m.set_ds_word(P::ds::fight_phase, c.phase);
        m.set_ds_word(P::ds::count_hold_off, c.phase_six);
        m.set_ds_word(P::ds::countdown_active, c.active);
        m.set_ds_word(P::ds::view_x, 100);
        m.set_ds_word(P::ds::view_y, 50);
        for (uint16_t n = 0; n < 12; n++) m.set_ds_word(uint16_t(P::ds::draw3d_count_digits + 4 * n), uint16_t(0x100 + n));
        m.set_ds_word(P::ds::view_dirty, 1);
        m.set_ds_word(P::ds::cam_turned, 1);
        ASSERT_TRUE(m.call(Rid::draw3d_compose_scene).returned);
        EXPECT_EQ(rle.count(), c.shown ? 2u : 0u) << c.step;
        if (c.shown) {
            EXPECT_EQ(rle.arg(0, 2), 108);
            EXPECT_EQ(rle.arg(0, 3), 54);
            EXPECT_EQ(rle.arg(1, 0), 0x100 + c.step);  // the numeral of the step
            EXPECT_EQ(rle.arg(1, 2), 116);
            EXPECT_EQ(rle.arg(1, 3), 60);
        }
        EXPECT_EQ(effect.count(), c.sound == 99 ? 1u : 0u);
        EXPECT_EQ(sound.count(), c.sound != 0 && c.sound != 99 ? 1u : 0u);
        if (sound.count()) {
            EXPECT_EQ(sound.arg(0, 0), c.sound);
            EXPECT_EQ(sound.arg(0, 1), c.second);
        }
        EXPECT_EQ(m.ds_word(P::ds::view_dirty), 0);  // the frame's change words are cleared
        EXPECT_EQ(m.ds_word(P::ds::cam_turned), 0);
    }
}


// The sprite-layer words are read only after a view buffer is found, each
// time the text tests them; the count step only after the three words before
// it pass, and again for the digit and the sound (or the text); the view's
// place only after the count's display is chosen, and in the grid's display
// again at each end pushed, y before x.
TYPED_TEST(ComposeScene, LayerAndCountWordsReadAtTheirTests) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    const uint16_t S = d::view_surface_present, L = d::draw3d_sprite_layers, C = d::current_camera, HO = d::count_hold_off,
                   CA = d::countdown_active, FP = d::fight_phase, N = d::count, G = d::bout_grid_mode, X = d::view_x,
                   Y = d::view_y;
    struct Case {
        uint16_t surface, layers, hold, active, grid;
        std::vector<uint16_t> want;
    };
    const Case cases[] = {
        {0, 1, 1, 1, 0, {S, S, HO}},
        {1, 0, 0, 0, 0, {S, L, S, L, HO, CA}},
        {1, 1, 0, 1, 0, {S, L, C, S, L, C, HO, CA, FP, N, G, X, Y, N, N}},
        {1, 1, 0, 1, 1, {S, L, C, S, L, C, HO, CA, FP, N, G, Y, X, Y, X, Y, X, N, Y, X}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (Rid r : {Rid::m3d_view_setup, Rid::surf_restore_object_backgrounds, Rid::draw3d_objects, Rid::draw3d_overlay_objects,
                      Rid::surf_dirty_add_bitmap_at, Rid::gfx_draw_rle_bitmap_at, Rid::game_load_and_play_effect,
                      Rid::game_play_sound, Rid::gfx_and_bitmap, Rid::gfx_or_bitmap, Rid::draw3d_figure, Rid::gfx_fill_rect,
                      Rid::mod_draw_frame, Rid::rtl_itoa, Rid::gfx_set_text_colors, Rid::gfx_draw_text})
            m.fake(r);
        m.set_ds_word(S, c.surface);
        m.set_ds_word(L, c.layers);
        m.set_ds_word(C, 10);
        m.set_ds_word(HO, c.hold);
        m.set_ds_word(CA, c.active);
        m.set_ds_word(FP, 4);
        m.set_ds_word(N, 5);
        m.set_ds_word(G, c.grid);
        EXPECT_EQ(reads_of(m, Rid::draw3d_compose_scene, {S, L, C, HO, CA, FP, N, G, X, Y}), c.want)
            << c.surface << c.layers << c.hold << c.active << c.grid;
    }
}

// Far pointers pushed from memory read their segment word first: the four
// sprites (entries 3, 0, 2, 1), the count's box at each of its two calls and
// the count digit. Each call pushes the box's place from the frame, y first;
// the sound stays in AX for its tests and is read back from the frame for
// its call and its store. y, x and s the frame's words, B and b the box's
// segment and offset, D and d the digit's; 3s, 3o etc. a sprite's.
TYPED_TEST(ComposeScene, PointersAndPlacesArePushedFromMemoryAtEachCall) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    GameMachine<P> m;
    for (Rid r : {Rid::m3d_view_setup, Rid::surf_restore_object_backgrounds, Rid::draw3d_objects, Rid::draw3d_overlay_objects,
                  Rid::surf_dirty_add_bitmap_at, Rid::gfx_draw_rle_bitmap_at, Rid::game_load_and_play_effect,
                  Rid::game_play_sound, Rid::gfx_and_bitmap, Rid::gfx_or_bitmap, Rid::draw3d_figure})
        m.fake(r);
    m.set_ds_word(d::view_surface_present, 1), m.set_ds_word(d::draw3d_sprite_layers, 1);
    m.set_ds_word(d::current_camera, 10);
    m.set_ds_word(d::count_hold_off, 0), m.set_ds_word(d::countdown_active, 1), m.set_ds_word(d::fight_phase, 4);
    m.set_ds_word(d::count, 5), m.set_ds_word(d::bout_grid_mode, 0), m.set_ds_word(d::draw3d_last_count_sound, 0);
    const uint32_t ds = uint32_t(P::dgroup) * 16, bp = ds + RoutineMachine::STACK_TOP - 6;
    const uint32_t sprites = ds + d::scene_sprites, box = ds + d::draw3d_count_box, digit = ds + d::draw3d_count_digits + 20;
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::draw3d_compose_scene).returned);
        for (const ReadSeen& r : log.all()) {
            const uint32_t a = r.linear;
            if (a >= sprites && a < sprites + 16) got += std::string(1, char('0' + (a - sprites) / 4)) + ((a - sprites) % 4 ? 's' : 'o');
            if (a == bp - 24) got += 'y';
            if (a == bp - 22) got += 'x';
            if (a == bp - 26) got += 's';
            if (a == box + 2) got += 'B';
            if (a == box) got += 'b';
            if (a == digit + 2) got += 'D';
            if (a == digit) got += 'd';
        }
    }
    EXPECT_EQ(got, "3s3o0s0o2s2o1s1oyxBbyxBbyxDdss");
}

// The figures' items charged by way: each pass's count test (4), the code's
// load and range test (4), a kept code's jump through the table (2), the
// body's object and call; the count's last test and the way out after the
// last. The frame's first stretch takes its frame (SUB SP,26) with the
// first test and CALL; the count's four tests precede the picture's place.
TYPED_TEST(ComposeScene, FiguresAndFrameChargeTheirTestsAndFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    {
        GameMachine<P> m;
        const uint16_t ITEMS = 0x9900;  // the test's own place
        m.set_ds_word(ITEMS, 40);
        m.set_ds_word(ITEMS + 2, 0);
        m.set_ds_word(P::ds::draw3d_item_list, ITEMS);
        m.set_ds_word(P::ds::draw3d_item_count, 2);
        std::vector<uint64_t> at;
        for (Rid id : {Rid::draw3d_sort_draw_list, Rid::draw3d_figure}) m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(Rid::draw3d_figures).returned);
        at.push_back(cpu_cycles);
        ASSERT_EQ(at.size(), 4u);
        EXPECT_EQ(at[1] - at[0], 6u);
        EXPECT_EQ(at[2] - at[1], 4u + (4 + 4) + (4 + 4 + 2 + 2 + 10)) << "a skipped code, then the body";
        EXPECT_EQ(at[3] - at[2], 2u + 4 + 4) << "ADD SP and JMP, the count's last test, the way out";
    }
    {
        GameMachine<P> m;
        m.set_ds_word(P::ds::boxers_in_scene, 1);
        m.set_ds_word(P::ds::countdown_active, 1);
        m.set_ds_word(P::ds::count, 2);
        std::vector<std::pair<Rid, uint64_t>> at;
        for (Rid id : {Rid::fight_tick, Rid::m3d_view_setup, Rid::surf_restore_object_backgrounds, Rid::draw3d_objects,
                       Rid::draw3d_figures, Rid::draw3d_overlay_objects, Rid::surf_dirty_add_bitmap_at,
                       Rid::gfx_draw_rle_bitmap_at, Rid::game_play_sound})
            m.fake(id).action = [&at, id] { at.push_back({id, cpu_cycles}); };
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::draw3d_compose_scene).returned);
        ASSERT_GE(at.size(), 7u);
        EXPECT_EQ(at[0].first, Rid::fight_tick);
        EXPECT_EQ(at[0].second - c0, 6u);
        EXPECT_EQ(at[5].first, Rid::draw3d_overlay_objects);
        EXPECT_EQ(at[6].first, Rid::surf_dirty_add_bitmap_at);
        EXPECT_EQ(at[6].second - at[5].second, 9u + 2 + 6 + 7);
    }
}

// The stretches after the figures and around the count, counted in their
// shortest 8086 forms: the layered draw's three tests charged as far as the
// chain runs (2, 4 or 6), the digit's index by MOV and two shifts, each
// sound arm's jump to the shared store (and the picture count's jump over
// the text count), and the text count's ends each built by MOV, ADD and PUSH.
TYPED_TEST(ComposeScene, CountAndLayerStretchesChargeTheirShortestForms) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        std::vector<std::pair<uint16_t, uint16_t>> words;
        Rid from, to;  // the first call of `from` and the first call of `to` after it
        uint64_t cycles;
        const char* way;
    };
    const Case cases[] = {
        {{{P::ds::view_surface_present, 1}, {P::ds::draw3d_sprite_layers, 1}, {P::ds::current_camera, 10},
          {P::ds::boxers_in_scene, 1}},
         Rid::draw3d_figures, Rid::gfx_and_bitmap, 6 + 3, "all three tests, then the AND's pushes and CALL"},
        {{{P::ds::boxers_in_scene, 1}}, Rid::draw3d_figures, Rid::draw3d_overlay_objects, 2 + 2,
         "no buffer: the first test leaves"},
        {{{P::ds::view_surface_present, 1}, {P::ds::boxers_in_scene, 1}}, Rid::draw3d_figures,
         Rid::draw3d_overlay_objects, 4 + 2, "no layers: the second test leaves"},
        {{{P::ds::view_surface_present, 1}, {P::ds::draw3d_sprite_layers, 1}, {P::ds::current_camera, 9},
          {P::ds::boxers_in_scene, 1}},
         Rid::draw3d_figures, Rid::draw3d_overlay_objects, 6 + 2, "another camera: the third test leaves"},
        {{{P::ds::countdown_active, 1}, {P::ds::count, 5}}, Rid::gfx_draw_rle_bitmap_at, Rid::gfx_draw_rle_bitmap_at,
         13, "the digit"},
        {{{P::ds::countdown_active, 1}, {P::ds::count, 2}, {P::ds::round_caption_flag, 1}},
         Rid::game_load_and_play_effect, Rid::show_draw_round_caption, 2 + 3 + 3 + 5, "the bell's arm"},
        {{{P::ds::countdown_active, 1}, {P::ds::count, 11}, {P::ds::round_caption_flag, 1}}, Rid::game_play_sound,
         Rid::show_draw_round_caption, 1 + 1 + 3 + 3 + 5, "the count of ten"},
        {{{P::ds::countdown_active, 1}, {P::ds::count, 5}, {P::ds::round_caption_flag, 1}}, Rid::game_play_sound,
         Rid::show_draw_round_caption, 1 + 3 + 3 + 5, "another count"},
        {{{P::ds::countdown_active, 1}, {P::ds::count, 5}, {P::ds::bout_grid_mode, 1}}, Rid::gfx_fill_rect,
         Rid::mod_draw_frame, 15, "the frame"},
        {{{P::ds::countdown_active, 1}, {P::ds::count, 5}, {P::ds::bout_grid_mode, 1}}, Rid::mod_draw_frame,
         Rid::rtl_itoa, 9, "the number's text"},
        {{{P::ds::countdown_active, 1}, {P::ds::count, 5}, {P::ds::bout_grid_mode, 1}}, Rid::gfx_set_text_colors,
         Rid::gfx_draw_text, 10, "the text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_last_count_sound, 0);
        for (const auto& [w, v] : c.words) m.set_ds_word(w, v);
        std::vector<std::pair<Rid, uint64_t>> at;
        for (Rid id : {Rid::fight_tick, Rid::scene_update_all, Rid::surf_mark_objects_for_redraw, Rid::m3d_view_setup,
                       Rid::surf_restore_object_backgrounds, Rid::draw3d_objects, Rid::gfx_and_bitmap,
                       Rid::gfx_or_bitmap, Rid::draw3d_figures, Rid::draw3d_figure, Rid::draw3d_overlay_objects,
                       Rid::surf_dirty_add_bitmap_at, Rid::gfx_draw_rle_bitmap_at, Rid::game_load_and_play_effect,
                       Rid::game_play_sound, Rid::gfx_fill_rect, Rid::mod_draw_frame, Rid::rtl_itoa,
                       Rid::gfx_set_text_colors, Rid::gfx_draw_text, Rid::show_draw_round_caption})
            m.fake(id).action = [&at, id] { at.push_back({id, cpu_cycles}); };
        ASSERT_TRUE(m.call(Rid::draw3d_compose_scene).returned);
        size_t i = 0;
        while (i < at.size() && at[i].first != c.from) i++;
        size_t j = i + 1;
        while (j < at.size() && at[j].first != c.to) j++;
        ASSERT_LT(j, at.size());
        EXPECT_EQ(at[j].second - at[i].second, c.cycles);
    }
}

}  // namespace
