// Head objects on a synthetic model: the model's assignment, frame loads,
// the wanted frame followed once a tick, and the face and vertex masks.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/fixture.h"
#include "game/common/scene/scene_object_record.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/written.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include <string>

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SceneObjects, Vga, Ega, Cga, Tandy);

constexpr uint16_t FILE_SEG = 0x5000, FILE_OFF = 0x0100, FRAMES = 0x3000, FACES = 0x3100;  // the test's own place
constexpr int MODEL = 5, VERTICES = 5, FACE_COUNT = 3;

int16_t vx(int f, int v) { return int16_t(f * 100 + v); }
int16_t vy(int, int v) { return int16_t(v * 2 + 1); }
int16_t vz(int, int v) { return int16_t(-v); }

struct Face {
    uint8_t kind, count, v[6];
};
// Face 0: a polygon; face 1: a single point; face 2: a polygon of two
// vertices (it still reads a third number).
const Face faces[FACE_COUNT] = {{0, 3, {0, 1, 2}}, {0, 1, {3}}, {0, 2, {2, 1, 0}}};

template <class P>
void model(GameMachine<P>& m, int n = MODEL, int face_count = FACE_COUNT) {
    m.set_ds_dword(uint16_t(P::ds::model_table + 4 * n), uint32_t(FILE_SEG) << 16 | FILE_OFF);
    m.set_ds_word(uint16_t(P::ds::model_frame_tables + 2 * n), FRAMES);
    m.set_ds_word(uint16_t(P::ds::model_face_tables + 2 * n), FACES);
    m.set_ds_word(uint16_t(P::ds::model_vertex_counts + 2 * n), VERTICES);
    m.set_ds_word(uint16_t(P::ds::model_face_counts + 2 * n), uint16_t(face_count));
    for (int f = 0; f < 8; f++) {
        uint16_t block = uint16_t(0x10 + 0x40 * f);
        m.set_ds_word(uint16_t(FRAMES + 8 * f), block);
        for (int v = 0; v < VERTICES; v++) {
            uint16_t at = uint16_t(FILE_OFF + block + 6 * v);
            m.poke_word(FILE_SEG, at, uint16_t(vx(f, v)));
            m.poke_word(FILE_SEG, uint16_t(at + 2), uint16_t(vy(f, v)));
            m.poke_word(FILE_SEG, uint16_t(at + 4), uint16_t(vz(f, v)));
        }
    }
    for (int i = 0; i < FACE_COUNT; i++) {
        uint16_t at = uint16_t(FACES + 18 * i);
        m.poke(P::dgroup, uint16_t(at + 0x0A), {faces[i].kind, faces[i].count});
        for (int j = 0; j < 6; j++) m.poke(P::dgroup, uint16_t(at + 0x0C + j), {faces[i].v[j]});
    }
}

// A recording mask maker: any = 1 << (2 + call), all = 1 << (10 + call);
// keeps the triangle it was given.
template <class P>
struct Masks {
    Fake& fake;
    std::vector<std::array<int16_t, 9>> triangles;
    explicit Masks(GameMachine<P>& m) : fake(m.fake(P::Rid::m3d_transform32)) {
        fake.action = [this, &m] {
            const auto& a = fake.calls.back().args;
            std::array<int16_t, 9> t{};
            for (int i = 0; i < 9; i++) t[size_t(i)] = int16_t(m.ds_word(uint16_t(a[0] + 2 * i)));
            triangles.push_back(t);
            m.set_ds_dword(a[1], 1u << (2 + fake.count()));
            m.set_ds_dword(a[2], 1u << (10 + fake.count()));
        };
    }
};

// The player's head object with the model's vertices and one face, its
// faces at the model's table; its record's offset.
template <class P>
uint16_t one_face_head(GameMachine<P>& m) {
    const uint16_t rec = P::ds::player_head_object;
    m.set_ds_word(uint16_t(rec + 0), VERTICES);
    m.set_ds_word(uint16_t(rec + 2), 1);
    m.set_ds_word(uint16_t(rec + 0x0E), FACES);
    return rec;
}

template <class P>
std::array<int16_t, 3> vertex(GameMachine<P>& m, uint16_t rec, int v) {
    uint16_t at = uint16_t(rec + 0x72C + 6 * v);
    return {int16_t(m.ds_word(at)), int16_t(m.ds_word(uint16_t(at + 2))), int16_t(m.ds_word(uint16_t(at + 4)))};
}
template <class P>
void expect_frame(GameMachine<P>& m, uint16_t rec, int f) {
    for (int v = 0; v < VERTICES; v++)
        EXPECT_EQ(vertex(m, rec, v), (std::array<int16_t, 3>{vx(f, v), vy(f, v), vz(f, v)})) << "frame " << f << " vertex " << v;
}

TYPED_TEST(SceneObjects, AssigningAModelLoadsFrameZeroAndMakesTheMasks) {
    using P = TypeParam;
    for (uint16_t which : {0, 1}) {
        GameMachine<P> m;
        model(m);
        Masks<P> masks(m);
        Fake& colour = m.fake(P::Rid::gfx_select_palette_colour);
        const uint16_t rec = which ? P::ds::opponent_head_object : P::ds::player_head_object, other = which ? P::ds::player_head_object : P::ds::opponent_head_object;
        m.set_ds_word(uint16_t(rec + 4), 7);
        CallResult r = m.call(P::Rid::scene_set_object_model, {which, uint16_t(MODEL)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.ds_word(rec + 0), VERTICES);
        EXPECT_EQ(m.ds_word(rec + 2), FACE_COUNT);
        EXPECT_EQ(m.ds_word(rec + 4), 0);  // wanted frame
        EXPECT_EQ(m.ds_word(rec + 6), 0);  // loaded frame
        EXPECT_EQ(m.ds_far(rec + 8), (Far{FILE_OFF, FILE_SEG}));
        EXPECT_EQ(m.ds_word(rec + 0x0C), FRAMES);
        EXPECT_EQ(m.ds_word(rec + 0x0E), FACES);
        EXPECT_EQ(m.ds_word(other + 0), 0);
        expect_frame(m, rec, 0);
        ASSERT_EQ(colour.count(), 1u);
        EXPECT_EQ(colour.arg(0, 0), which);
        EXPECT_EQ(colour.arg(0, 1), MODEL);

        // Polygons get masks from their first three vertices reversed, y negated.
        ASSERT_EQ(masks.triangles.size(), 2u);
        EXPECT_EQ(masks.triangles[0], (std::array<int16_t, 9>{2, -5, -2, 1, -3, -1, 0, -1, 0}));
        EXPECT_EQ(masks.triangles[1], (std::array<int16_t, 9>{0, -1, 0, 1, -3, -1, 2, -5, -2}));
        for (int i = 0; i < FACE_COUNT; i++) EXPECT_EQ(m.ds_word(uint16_t(rec + 0x588 + 2 * i)), i);
        const uint32_t any0 = 1u << 3, any2 = 1u << 4;
        EXPECT_EQ(m.ds_dword(rec + 0x1B4), any0);
        EXPECT_EQ(m.ds_dword(rec + 0x010), 1u << 11);
        EXPECT_EQ(m.ds_dword(rec + 0x1B4 + 4), 0xFFFFFFFFu);  // the single point
        EXPECT_EQ(m.ds_dword(rec + 0x010 + 4), 0xFFFFFFFFu);
        EXPECT_EQ(m.ds_dword(rec + 0x1B4 + 8), any2);
        // Vertex masks: the OR over the faces that use each vertex.
        const uint32_t want[VERTICES] = {any0, any0 | any2, any0 | any2, 0xFFFFFFFFu, 0};
        for (int v = 0; v < VERTICES; v++) EXPECT_EQ(m.ds_dword(uint16_t(rec + 0x358 + 4 * v)), want[v]) << v;
    }
}

// The text's own clamp: a number above 16 is taken as 16.
// The point copies leave ES = DS; a face's triangle takes its vertex 0
// first, into its last entry.
TYPED_TEST(SceneObjects, CopiesLeaveESAtTheDataSegmentAndFillTheTriangleFromItsEnd) {
    using P = TypeParam;
    GameMachine<P> m;
    model(m);
    Masks<P> masks(m);
    m.set_ds_word(P::ds::player_head_object + 0, VERTICES);
    m.set_ds_word(P::ds::player_head_object + 6, 0xFFFF);
    m.set_ds_dword(P::ds::player_head_object + 8, uint32_t(FILE_SEG) << 16 | FILE_OFF);
    m.set_ds_word(P::ds::player_head_object + 0x0C, FRAMES);
    cpu_regs.ES = 0x1234;
    CallResult r = m.call(P::Rid::scene_object_reset, {P::ds::player_head_object, 1});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.ES, r.regs.DS);
    expect_frame(m, P::ds::player_head_object, 1);

    m.set_ds_word(P::ds::player_head_object + 2, 1);
    m.set_ds_word(P::ds::player_head_object + 0x0E, FACES);
    const uint16_t tri = uint16_t(RoutineMachine::STACK_TOP - 2 - 4 - 2 - 18);  // the frame's triangle
    static uint32_t last_entry;
    static bool last_first;
    last_entry = RoutineMachine::lin(P::dgroup, uint16_t(tri + 12)), last_first = false;
    m.poke_word(P::dgroup, uint16_t(tri + 12), 0x7777);
    cpu_write_watch_hook = [](uint32_t, uint16_t) { last_first = (cpu_memory[last_entry] | cpu_memory[last_entry + 1] << 8) != 0x7777; };
    cpu_set_write_watch(RoutineMachine::lin(P::dgroup, tri));
    cpu_regs.ES = 0x1234;
    r = m.call(P::Rid::scene_object_update, {P::ds::player_head_object});
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.ES, r.regs.DS);
    ASSERT_EQ(masks.fake.count(), 1u);
    EXPECT_EQ(masks.fake.arg(0, 0), tri);
    EXPECT_TRUE(last_first) << "entry 2 (vertex 0) is written before entry 0";
}

// The triangle's three points are copied in a loop whose back edge polls:
// a tick may come between two points, and finds the triangle filled from
// its end (entry 2 first).
TYPED_TEST(SceneObjects, TheTrianglesPointLoopPollsAfterEachPoint) {
    using P = TypeParam;
    constexpr uint16_t UNWRITTEN = 0x7777;
    GameMachine<P> m;
    model(m);
    Masks<P> masks(m);
    const uint16_t rec = one_face_head(m);
    for (int v = 0; v < VERTICES; v++) m.poke_word(P::dgroup, uint16_t(rec + 0x72C + 6 * v), uint16_t(vx(1, v)));
    const uint16_t tri = uint16_t(RoutineMachine::STACK_TOP - 2 - 4 - 2 - 18);  // the frame's triangle
    for (int i = 0; i < 3; i++) m.poke_word(P::dgroup, uint16_t(tri + 6 * i), UNWRITTEN);
    // At each poll: bit i set when the triangle's entry i holds its point.
    std::vector<long> seen;
    {
        PollTrail trail(m.traces, [&m, tri] {
            long bits = 0;
            for (int i = 0; i < 3; i++)
                if (m.ds_word(uint16_t(tri + 6 * i)) != UNWRITTEN) bits |= 1L << i;
            return bits;
        });
        ASSERT_TRUE(m.call(P::Rid::scene_object_update, {rec}).returned);
        for (const PollTrail::Poll& p : trail.polls)
            if (seen.empty() || seen.back() != p.seen) seen.push_back(p.seen);
    }
    ASSERT_EQ(masks.fake.count(), 1u);
    EXPECT_EQ(seen, (std::vector<long>{0, 0b100, 0b110, 0b111}));
}

// The mask call's addresses, three pushes and CALL are charged after the
// triangle's last point, its ADD SP after it, and each face's pointer step
// at the end of the vertex masks' pass, then the count's last test and the
// way out (MOV SP,BP; POP BP; RETF).
TYPED_TEST(SceneObjects, TheUpdateChargesTheMaskCallAndEachFaceStep) {
    using P = TypeParam;
    GameMachine<P> m;
    model(m);
    Masks<P> masks(m);
    const uint16_t rec = one_face_head(m);
    EntryCharge charge;
    std::vector<uint64_t> at_call;
    const auto record = masks.fake.action;
    masks.fake.action = [&] {
        at_call = charge.charges();
        record();
    };
    ASSERT_TRUE(m.call(P::Rid::scene_object_update, {rec}).returned);
    ASSERT_EQ(masks.fake.count(), 1u);
    ASSERT_FALSE(at_call.empty());
    EXPECT_EQ(at_call.back(), 12u) << "the masks' addresses, the pushes and CALL";
    const std::vector<uint64_t> all = charge.charges();
    ASSERT_GT(all.size(), at_call.size());
    EXPECT_EQ(all[at_call.size()], 1u) << "the ADD SP";
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(std::vector<uint64_t>(all.end() - 3, all.end()), (std::vector<uint64_t>{2, 2, 3}))
        << "the last face's step, the count's last test, then the way out";
}

TYPED_TEST(SceneObjects, ModelNumbersAbove16AreTakenAs16) {
    using P = TypeParam;
    GameMachine<P> m;
    model(m, 16);
    Masks<P> masks(m);
    Fake& colour = m.fake(P::Rid::gfx_select_palette_colour);
    ASSERT_TRUE(m.call(P::Rid::scene_set_object_model, {0, 40}).returned);
    EXPECT_EQ(colour.arg(0, 1), 16);
    EXPECT_EQ(m.ds_far(P::ds::player_head_object + 8), (Far{FILE_OFF, FILE_SEG}));
    expect_frame(m, P::ds::player_head_object, 0);
}

// The head's side is tested at the entry and pushed from the frame again
// for the colour's call, after the object's two calls.
TYPED_TEST(SceneObjects, TheSideIsReadAgainForTheColoursCall) {
    using P = TypeParam;
    GameMachine<P> m;
    for (auto r : {P::Rid::scene_object_reset, P::Rid::scene_object_update, P::Rid::gfx_select_palette_colour}) m.fake(r);
    const uint32_t side = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 4;
    size_t reads = 0;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::scene_set_object_model, {1, 3}).returned);
        for (const ReadSeen& r : log.all()) reads += r.linear == side;
    }
    EXPECT_EQ(reads, 2u);
}

// The model number is kept in its argument slot: compared there, replaced
// there by 16 when above it, loaded from there for the tables and pushed
// from there again for the colour's call after the object's two calls.
TYPED_TEST(SceneObjects, TheModelNumberIsClampedInItsSlotAndPushedFromThere) {
    using P = TypeParam;
    struct Case {
        uint16_t n, kept;
    };
    for (const Case c : {Case{40, 16}, Case{17, 16}, Case{16, 16}, Case{3, 3}}) {
        SCOPED_TRACE(c.n);
        GameMachine<P> m;
        model(m, c.kept);
        for (auto r : {P::Rid::scene_object_reset, P::Rid::scene_object_update}) m.fake(r);
        Fake& colour = m.fake(P::Rid::gfx_select_palette_colour);
        const uint32_t slot = RoutineMachine::lin(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 2));
        std::string letters;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::scene_set_object_model, {1, c.n}).returned);
            letters = read_letters(log.all(), slot, {{-2, 'w'}, {0, 'n'}});
        }
        EXPECT_EQ(letters, "wnnnw");
        EXPECT_EQ(m.word(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 2)), c.kept) << "the slot after the call";
        EXPECT_EQ(colour.arg(0, 1), c.kept);
        EXPECT_EQ(m.ds_far(P::ds::opponent_head_object + 8), (Far{FILE_OFF, FILE_SEG}));
    }
}

// Each of the object's loops compares its counter with the record's count
// word at every test: the face count in the three face loops, the vertex
// count in the mask's clearing. Two faces drawn as points, three vertices.
TYPED_TEST(SceneObjects, TheUpdatesLoopsReadTheirCountAtEachTest) {
    namespace o = scene_object;
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t REC = 0x6000, FACE_LIST = 0x7000;  // the test's own places
    m.set_ds_word(REC + o::face_count, 2);
    m.set_ds_word(REC + o::vertex_count, 3);
    m.set_ds_word(REC + o::face_list, FACE_LIST);
    for (uint16_t f = 0; f < 2; f++) m.poke(P::dgroup, uint16_t(FACE_LIST + o::FACE * f + o::face_kind), {1});
    const uint32_t ds = uint32_t(P::dgroup) * 16;
    size_t faces = 0, vertices = 0;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::scene_object_update, {REC}).returned);
        for (const ReadSeen& r : log.all()) {
            faces += r.linear == ds + REC + o::face_count;
            vertices += r.linear == ds + REC + o::vertex_count;
        }
    }
    EXPECT_EQ(faces, 9u);
    EXPECT_EQ(vertices, 4u);
}

namespace vertex_mask_accesses {
inline uint32_t at;
}  // namespace vertex_mask_accesses

// A vertex's mask takes its face's any mask by two ORs in memory, low word
// then high: each word is read and written before the next is read. One
// face drawn as a point on vertex 0; l and h the mask's two words read, W
// a write of its low word (the clearing pass's first).
TYPED_TEST(SceneObjects, TheVertexMaskIsOredInMemoryAWordAtATime) {
    namespace o = scene_object;
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t REC = 0x6000, FACE_LIST = 0x7000;  // the test's own places
    m.set_ds_word(REC + o::face_count, 1);
    m.set_ds_word(REC + o::vertex_count, 1);
    m.set_ds_word(REC + o::face_list, FACE_LIST);
    m.poke(P::dgroup, uint16_t(FACE_LIST + o::face_kind), {1, 1, 0});
    const uint16_t mask = REC + o::vertex_any_mask;
    vertex_mask_accesses::at = cpu_linear(P::dgroup, mask);
    std::string got;
    {
        ReadLog log;
        WriteWatch w(vertex_mask_accesses::at,
                     [](uint32_t, uint16_t) { read_log_detail::seen.push_back({vertex_mask_accesses::at, 0}); });
        ASSERT_TRUE(m.call(P::Rid::scene_object_update, {REC}).returned);
        for (const ReadSeen& s : log.all()) {
            if (s.width == 0) got += 'W';
            else if (s.linear == vertex_mask_accesses::at) got += 'l';
            else if (s.linear == vertex_mask_accesses::at + 2) got += 'h';
        }
    }
    EXPECT_EQ(got, "WlWh");
    EXPECT_EQ(m.ds_dword(mask), 0xFFFFFFFFu);
}

TYPED_TEST(SceneObjects, TheWantedFrameIsLoadedOnceATick) {
    using P = TypeParam;
    GameMachine<P> m;
    model(m);
    Masks<P> masks(m);
    m.fake(P::Rid::gfx_select_palette_colour);
    m.call(P::Rid::scene_set_object_model, {0, uint16_t(MODEL)});
    m.call(P::Rid::scene_set_object_model, {1, uint16_t(MODEL)});

    ASSERT_TRUE(m.call(P::Rid::scene_update_preview_objects, {}).returned);
    EXPECT_TRUE(m.writes().empty());

    const uint32_t mask_before = m.ds_dword(P::ds::player_head_object + 0x1B4);
    m.set_ds_word(P::ds::player_head_object + 4, 3);
    ASSERT_TRUE(m.call(P::Rid::scene_update_preview_objects, {}).returned);
    EXPECT_EQ(m.ds_word(P::ds::player_head_object + 6), 3);
    expect_frame(m, P::ds::player_head_object, 3);
    expect_frame(m, P::ds::opponent_head_object, 0);
    EXPECT_EQ(m.ds_dword(P::ds::player_head_object + 0x1B4), mask_before);
    EXPECT_EQ(masks.triangles.size(), 4u);  // no new masks

    m.set_ds_word(P::ds::opponent_head_object + 4, 6);
    m.call(P::Rid::scene_update_preview_objects, {});
    expect_frame(m, P::ds::opponent_head_object, 6);
    expect_frame(m, P::ds::player_head_object, 3);
}

TYPED_TEST(SceneObjects, ResetToTheLoadedFrameCopiesNothing) {
    using P = TypeParam;
    GameMachine<P> m;
    model(m);
    Masks<P> masks(m);
    m.fake(P::Rid::gfx_select_palette_colour);
    m.call(P::Rid::scene_set_object_model, {0, uint16_t(MODEL)});
    m.poke_word(FILE_SEG, FILE_OFF + 0x10, 0x7777);  // the model's data changes
    ASSERT_TRUE(m.call(P::Rid::scene_object_reset, {P::ds::player_head_object, 0}).returned);
    EXPECT_TRUE(m.writes().empty());
    expect_frame(m, P::ds::player_head_object, 0);
    // A vertex count of 0 copies nothing but still takes the frame.
    m.set_ds_word(P::ds::player_head_object + 0, 0);
    m.call(P::Rid::scene_object_reset, {P::ds::player_head_object, 2});
    EXPECT_EQ(m.ds_word(P::ds::player_head_object + 6), 2);
    expect_frame(m, P::ds::player_head_object, 0);
}

// The copy's string moves use SI and DI: the caller's are saved under BP
// (SI at BP-2, DI at BP-4) and come back on both ways out.
TYPED_TEST(SceneObjects, ResetKeepsTheCallersSiAndDi) {
    using P = TypeParam;
    const struct {
        uint16_t frame;
        const char* way;
    } cases[] = {{1, "the frame loaded"}, {0xFFFF, "five points copied"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        model(m);
        const uint16_t rec = P::ds::player_head_object;
        m.set_ds_word(uint16_t(rec + 0), VERTICES);
        m.set_ds_word(uint16_t(rec + 6), c.frame);
        m.set_ds_dword(uint16_t(rec + 8), uint32_t(FILE_SEG) << 16 | FILE_OFF);
        m.set_ds_word(uint16_t(rec + 0x0C), FRAMES);
        cpu_regs.SI = 0x1357;
        cpu_regs.DI = 0x2468;
        CallResult r = m.call(P::Rid::scene_object_reset, {rec, 1});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.SI, 0x1357);
        EXPECT_EQ(r.regs.DI, 0x2468);
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 4 - 4 - 2);  // two words, the far return, BP
        EXPECT_EQ(m.word(P::dgroup, uint16_t(bp - 2)), 0x1357);
        EXPECT_EQ(m.word(P::dgroup, uint16_t(bp - 4)), 0x2468);
    }
}

// A reset that copies reads the record's words in its steps' order: the
// frame word for the test, then the count, the frame table's pointer and
// the frame's points offset, the model's offset word, then its segment word.
TYPED_TEST(SceneObjects, TheResetReadsTheCountBeforeTheSourcesWords) {
    using P = TypeParam;
    namespace o = scene_object;
    GameMachine<P> m;
    model(m);
    const uint16_t rec = P::ds::player_head_object;
    m.set_ds_word(uint16_t(rec + o::vertex_count), VERTICES);
    m.set_ds_word(uint16_t(rec + o::frame), 0xFFFF);
    m.set_ds_dword(uint16_t(rec + o::model_data), uint32_t(FILE_SEG) << 16 | FILE_OFF);
    m.set_ds_word(uint16_t(rec + o::frame_table), FRAMES);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::scene_object_reset, {rec, 1}).returned);
        got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                           {{rec + o::frame, 'F'}, {rec + o::vertex_count, 'C'}, {rec + o::frame_table, 'T'},
                            {FRAMES + o::FRAME, 'E'}, {rec + o::model_data, 'O'}, {rec + o::model_data + 2, 'S'}});
    }
    EXPECT_EQ(got, "FCTEOS");
}

// The count is unsigned: 8000h points are 3 x 64 KB, so the copy runs over
// the whole data segment (the stack with it) three times and leaves it a
// copy of the model's segment from the frame's points on; the call need not
// come back whole.
TYPED_TEST(SceneObjects, AVertexCountOf8000hRunsTheCopyOn) {
    using P = TypeParam;
    GameMachine<P> m;
    model(m);
    Masks<P> masks(m);
    m.fake(P::Rid::gfx_select_palette_colour);
    m.call(P::Rid::scene_set_object_model, {0, uint16_t(MODEL)});
    m.set_ds_word(P::ds::player_head_object + 0, 0x8000);
    m.budget = 50'000'000;
    m.call(P::Rid::scene_object_reset, {P::ds::player_head_object, 2});
    expect_frame(m, P::ds::player_head_object, 2);
}

TYPED_TEST(SceneObjects, NoFacesLeaveTheFaceArraysButClearTheVertexMasks) {
    using P = TypeParam;
    GameMachine<P> m;
    model(m, MODEL, 0);
    Masks<P> masks(m);
    m.fake(P::Rid::gfx_select_palette_colour);
    for (int i = 0; i < 4; i++) {
        m.set_ds_word(uint16_t(P::ds::opponent_head_object + 0x588 + 2 * i), 0xAAAA);
        m.set_ds_dword(uint16_t(P::ds::opponent_head_object + 0x1B4 + 4 * i), 0x12345678);
        m.set_ds_dword(uint16_t(P::ds::opponent_head_object + 0x010 + 4 * i), 0x12345678);
        m.set_ds_dword(uint16_t(P::ds::opponent_head_object + 0x358 + 4 * i), 0x12345678);
    }
    m.set_ds_dword(uint16_t(P::ds::opponent_head_object + 0x358 + 4 * VERTICES), 0x12345678);
    m.call(P::Rid::scene_set_object_model, {1, uint16_t(MODEL)});
    EXPECT_EQ(masks.triangles.size(), 0u);
    EXPECT_EQ(m.ds_word(P::ds::opponent_head_object + 0x588), 0xAAAA);
    EXPECT_EQ(m.ds_dword(P::ds::opponent_head_object + 0x1B4), 0x12345678u);
    EXPECT_EQ(m.ds_dword(P::ds::opponent_head_object + 0x010), 0x12345678u);
    for (int v = 0; v < VERTICES; v++) EXPECT_EQ(m.ds_dword(uint16_t(P::ds::opponent_head_object + 0x358 + 4 * v)), 0u);
    EXPECT_EQ(m.ds_dword(uint16_t(P::ds::opponent_head_object + 0x358 + 4 * VERTICES)), 0x12345678u);
}

// The whole chain: a face over (1, 0, 0), (0, 0, 0), (0, 0, 1) looks down.
TYPED_TEST(SceneObjects, MasksThroughTheCells) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P);
    GameMachine<P> m;
    geo_tables::write<P>(m);
    ASSERT_TRUE(m.call(P::Rid::scene_init_geometry, {}).returned);
    model(m);
    const int16_t pts[3][3] = {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    for (int v = 0; v < 3; v++)
        for (int c = 0; c < 3; c++)
            m.poke_word(FILE_SEG, uint16_t(FILE_OFF + 0x10 + 6 * v + 2 * c), uint16_t(pts[v][c]));
    m.fake(P::Rid::gfx_select_palette_colour);
    ASSERT_TRUE(m.call(P::Rid::scene_set_object_model, {0, uint16_t(MODEL)}).returned);
    EXPECT_EQ(m.ds_dword(P::ds::player_head_object + 0x1B4), 0x0001FFFEu);
    EXPECT_EQ(m.ds_dword(P::ds::player_head_object + 0x010), 0x00000002u);
}

// Assigning a model and the tick's frame loads: each stretch charges at
// least the pushes of its call's arguments and the CALL, and after it the
// ADD SP or POP CX.
TYPED_TEST(SceneObjects, StretchesChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    GameMachine<P> m;
    model(m);
    CallLog log;
    watch(m, log, P::Rid::scene_object_reset, "wn");
    watch(m, log, P::Rid::scene_object_update, "w");
    watch(m, log, P::Rid::gfx_select_palette_colour, "nn");
    {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::scene_set_object_model, {0, uint16_t(MODEL)}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    m.set_ds_word(P::ds::player_head_object + 4, 3), m.set_ds_word(P::ds::player_head_object + 6, 0);
    m.set_ds_word(P::ds::opponent_head_object + 4, 2), m.set_ds_word(P::ds::opponent_head_object + 6, 0);
    const size_t before = log.lines.size();
    {
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::scene_update_preview_objects, {}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
    EXPECT_EQ(log.lines.size(), before + 2);
}

// Whole charges: the frame's test and its way out, and a frame's copy of
// five points, each its count test, the segment and string set-up, a move
// of three words and the step; the update's four loops over one face of
// three points and five vertices, each loop's test before every pass and
// once more at its end, each pass polled at the test's jump back.
TYPED_TEST(SceneObjects, ResetAndUpdateChargeEachPassAndTest) {
    using P = TypeParam;
    struct Case {
        uint16_t frame, count;
        uint64_t cycles;
        int polls;
        const char* way;
    };
    const Case cases[] = {
        {1, VERTICES, 8 + 4, 0, "the frame loaded"},
        {0xFFFF, 0, 8 + 11 + 3 + 4, 0, "no points"},
        {0xFFFF, VERTICES, 8 + 11 + VERTICES * (3 + 7 + 3 + 4) + 3 + 4, VERTICES, "five points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        model(m);
        const uint16_t rec = P::ds::player_head_object;
        m.set_ds_word(uint16_t(rec + 0), c.count);
        m.set_ds_word(uint16_t(rec + 6), c.frame);
        m.set_ds_dword(uint16_t(rec + 8), uint32_t(FILE_SEG) << 16 | FILE_OFF);
        m.set_ds_word(uint16_t(rec + 0x0C), FRAMES);
        cpu_countdown = 100000;
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::scene_object_reset, {rec, 1}).returned);
        EXPECT_EQ(cpu_cycles - c0, c.cycles);
        EXPECT_EQ(100000 - cpu_countdown, c.polls);
    }
    GameMachine<P> m;
    model(m);
    Masks<P> masks(m);
    const uint16_t rec = one_face_head(m);
    cpu_countdown = 100000;
    const uint64_t c0 = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::scene_object_update, {rec}).returned);
    const uint64_t order = 2 + 5 + 2, triangle = 2 + 3 * (2 + 14) + 2;
    const uint64_t masks_pass = 3 + (2 + 4 + triangle + 12 + 1 + 2) + 2;
    const uint64_t clear = 2 + VERTICES * (2 + 7) + 2, fill = 3 + (2 + 9 + 3 * (2 + 8) + 2 + 2) + 2;
    EXPECT_EQ(cpu_cycles - c0, 6 + order + masks_pass + clear + fill + 3);
    EXPECT_EQ(100000 - cpu_countdown, 1 + (1 + 3) + VERTICES + (1 + 3));
}

// The model's assignment by side: the record's choice (its JMP past the
// other's), the number's test, the record's sixteen loads and stores, the
// frame load's pushes and call, the masks' (ADD SP,4 first) and the
// colour's, and the way out; the callees stood in for.
TYPED_TEST(SceneObjects, TheAssignmentChargesEachSidesWay) {
    using P = TypeParam;
    for (uint16_t side : {0, 1}) {
        SCOPED_TRACE(side);
        GameMachine<P> m;
        model(m);
        m.fake(P::Rid::scene_object_reset);
        m.fake(P::Rid::scene_object_update);
        m.fake(P::Rid::gfx_select_palette_colour);
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::scene_set_object_model, {side, uint16_t(MODEL)}).returned);
        EXPECT_EQ(cpu_cycles - c0, 4u + (side ? 2 : 1) + 3 + 16 + 6 + 5 + 4 + 3);
    }
}

}  // namespace
