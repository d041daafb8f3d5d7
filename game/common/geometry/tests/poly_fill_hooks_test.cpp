// The polygon front-ends of every program through recording span and line
// routines: the pair of hooks each installs, and the one far call through the
// span slot with the tables, the first row, the count and the colour, its
// rows compared with rows computed here; the line routine for one vertex or
// one row; no call when nothing lies in the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/geometry/tests/poly_reference.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/add_flags.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(PolyFillHooks, Vga, Ega, Tandy, Cga);

using poly_reference::V;
constexpr uint16_t VERTICES = 0x9000, RECORDS = 0x9400;  // the test's own places

template <class P>
void ready(GameMachine<P>& m) {
    const uint16_t cs = GameMachine<P>::far_to(P::Rid::poly_fill).seg;
    auto cell = [&](uint16_t f, uint16_t v) { m.poke_word(cs, uint16_t(P::cs::ctx_current + f), v); };
    cell(draw_ctx::clip_y_min, 0), cell(draw_ctx::clip_y_max, 200);
    cell(draw_ctx::line_clip_x_min, 0), cell(draw_ctx::line_clip_x_max, 320);
    m.poke_word(cs, P::cs::geo_slope_limit, 0);
    m.set_ds_word(P::ds::poly_draw_hook + 2, cs);  // the hooks' segment words, from the program's data
    m.set_ds_word(P::ds::poly_line_hook + 2, cs);
}

// What the span routine was handed: its five words and the rows of its tables.
struct SpanCall {
    uint16_t first, count, colour, distance;
    std::map<int, std::pair<int, int>> rows;
};

template <class P>
Fake& record_spans(GameMachine<P>& m, typename P::Rid id, std::vector<SpanCall>& out) {
    Fake& f = m.fake(id);
    f.action = [&out] {
        auto arg = [](int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); };
        SpanCall c{arg(2), arg(3), arg(4), uint16_t(arg(1) - arg(0)), {}};
        for (int k = 0; k < int16_t(c.count); k++)
            c.rows[c.first + k] = {int16_t(cpu_read_word(cpu_regs.DS, uint16_t(arg(0) + 2 * k))),
                                   int16_t(cpu_read_word(cpu_regs.DS, uint16_t(arg(1) + 2 * k)))};
        out.push_back(c);
    };
    return f;
}

// A machine ready for the fill with its three hooks stood in for: the
// span hook recorded, the two line hooks counted.
template <class P>
struct Hooked {
    GameMachine<P> m;
    std::vector<SpanCall> calls;
    Fake* line;
    Fake* record_line;
    Hooked() {
        ready(m);
        record_spans(m, P::Rid::gfx_fill_spans, calls);
        line = &m.fake(P::Rid::poly_draw_line);
        record_line = &m.fake(P::Rid::gfx_draw_line);
    }
    // The three hooks' calls together.
    size_t hooked() const { return calls.size() + line->count() + record_line->count(); }
};

template <class P>
void put(GameMachine<P>& m, const std::vector<V>& vs) {
    for (size_t i = 0; i < vs.size(); i++) {
        m.set_ds_word(uint16_t(VERTICES + 4 * i), uint16_t(vs[i].x));
        m.set_ds_word(uint16_t(VERTICES + 4 * i + 2), uint16_t(vs[i].y));
    }
}

// A triangle's three vertices put in place and, for the fill by records,
// its three edges clipped into records: the records' places (none for the
// fill by vertices).
template <class P>
std::vector<uint16_t> triangle(GameMachine<P>& m, const std::vector<V>& vs, bool records) {
    std::vector<uint16_t> list;
    for (int i = 0; records && i < 3; i++) {
        const V a = vs[size_t(i)], b = vs[size_t((i + 1) % 3)];
        const uint16_t rec = uint16_t(RECORDS + 32 * i);
        EXPECT_TRUE(m.call(P::Rid::geo_clip_line, {a.x, a.y, b.x, b.y, rec}).returned);
        list.push_back(rec);
    }
    put(m, vs);
    return list;
}

// The triangle filled by its records where there are any, else by its vertices.
template <class P>
CallResult fill_triangle(GameMachine<P>& m, const std::vector<uint16_t>& records) {
    return records.empty() ? m.call(P::Rid::poly_fill, {0x0107, int16_t(3), VERTICES})
                           : m.call(P::Rid::poly_fill_line_records, {0x0107, int16_t(3), records[0], records[1], records[2]});
}

TYPED_TEST(PolyFillHooks, EachEntryMakesOneSpanCallWithTheRowsOfItsOutline) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::vector<V> ROW_PAIR = {{21, 50}, {91, 50}, {60, 51}};  // two rows, a flat edge on top
    for (const auto* vs : {&poly_reference::GENERAL, &poly_reference::CONCAVE, &ROW_PAIR}) {
        for (Rid id : {Rid::poly_fill, Rid::poly_fill_mode1, Rid::poly_fill_pattern, Rid::poly_fill_line_records}) {
            if (id == Rid::poly_fill_line_records && vs == &ROW_PAIR) continue;  // a flat record adds no rows
            SCOPED_TRACE(testing::Message() << "outline of " << vs->size() << " entry " << int(id));
            GameMachine<P> m;
            ready(m);
            std::vector<SpanCall> calls;
            const bool pattern = id == Rid::poly_fill_pattern, records = id == Rid::poly_fill_line_records;
            record_spans(m, pattern ? Rid::gfx_fill_spans_pattern : Rid::gfx_fill_spans, calls);
            Fake& line = m.fake(records ? Rid::gfx_draw_line : Rid::poly_draw_line);
            put(m, *vs);
            const int16_t n = int16_t(vs->size());
            CallResult r;
            if (pattern) {
                r = m.call(id, {0x5AA5, 0x0107, n, VERTICES});
                EXPECT_EQ(m.ds_word(P::ds::poly_pattern), 0x5AA5);
            } else if (records) {
                std::vector<uint16_t> list;
                for (int i = 0; i < n; i++) {
                    const V a = (*vs)[size_t(i)], b = (*vs)[size_t((i + 1) % n)];
                    const uint16_t rec = uint16_t(RECORDS + 32 * i);
                    ASSERT_TRUE(m.call(Rid::geo_clip_line, {a.x, a.y, b.x, b.y, rec}).returned);
                    list.push_back(rec);
                }
                // the list of record addresses on the stack after the count
                if (n == 6)
                    r = m.call(id, {0x0107, n, list[0], list[1], list[2], list[3], list[4], list[5]});
                else
                    r = m.call(id, {0x0107, n, list[0], list[1], list[2]});
            } else {
                r = m.call(id, {0x0107, n, VERTICES});
            }
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(m.ds_word(P::ds::poly_draw_hook),
                      GameMachine<P>::far_to(pattern ? Rid::gfx_fill_spans_pattern : Rid::gfx_fill_spans).off);
            EXPECT_EQ(m.ds_word(P::ds::poly_line_hook),
                      GameMachine<P>::far_to(records ? Rid::gfx_draw_line : Rid::poly_draw_line).off);
            EXPECT_EQ(line.count(), 0u);
            ASSERT_EQ(calls.size(), 1u);
            const auto want = poly_reference::rows(*vs);
            EXPECT_EQ(calls[0].first, want.begin()->first);
            EXPECT_EQ(calls[0].count, want.size());
            EXPECT_EQ(calls[0].colour, 0x0107);
            EXPECT_EQ(calls[0].distance, 960);  // the second table 480 words above the first
            EXPECT_EQ(calls[0].rows, want);
        }
    }
}

// The chains compare DI with the frame's bottom word (BP-20) at every pass:
// the bottom moved to DI while the first edge is walked (the vertex the edge
// reaches, or the entry walked) ends the forward chain after that walk.
TYPED_TEST(PolyFillHooks, TheChainsReadTheirEndsFromTheFrameAtEveryPass) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::vector<V> DIAMOND = {{60, 20}, {90, 50}, {60, 80}, {30, 50}};  // top, right, bottom, left
    for (Rid id : {Rid::poly_fill, Rid::poly_fill_line_records})
        for (bool move_bottom : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(id) << " " << move_bottom);
            GameMachine<P> m;
            ready(m);
            std::vector<SpanCall> calls;
            record_spans(m, Rid::gfx_fill_spans, calls);
            Fake& forward = m.fake(Rid::poly_span_edge_forward_mode1);
            if (move_bottom)
                forward.action = [&forward] {
                    if (forward.count() == 1) cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 20), cpu_regs.DI);
                };
            m.fake(Rid::poly_span_edge_backward);
            put(m, DIAMOND);
            CallResult r;
            if (id == Rid::poly_fill_line_records) {
                uint16_t list[4];
                for (int i = 0; i < 4; i++) {
                    const V a = DIAMOND[size_t(i)], b = DIAMOND[size_t((i + 1) % 4)];
                    list[i] = uint16_t(RECORDS + 32 * i);
                    ASSERT_TRUE(m.call(Rid::geo_clip_line, {a.x, a.y, b.x, b.y, list[i]}).returned);
                }
                r = m.call(id, {0x0107, 4, list[0], list[1], list[2], list[3]});
            } else {
                r = m.call(id, {0x0107, 4, VERTICES});
            }
            ASSERT_TRUE(r.returned);
            if (move_bottom) EXPECT_EQ(forward.count(), 1u);
            else EXPECT_GE(forward.count(), 2u);
        }
}

// The vertex body points SI at the frame's record (BP-2000) before the
// forward chain, and the clipper and the walkers keep it: every edge's
// clipper, the first one too, is entered with SI at the record it is handed,
// and every walker with SI there. A triangle inside the window (the edge
// clipper) and one across its left and bottom sides (the line clipper),
// through each entry that runs the body.
TYPED_TEST(PolyFillHooks, EveryClipperAndWalkerIsEnteredWithSIAtTheRecord) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::vector<V> INSIDE = {{10, 10}, {20, 12}, {16, 30}}, ACROSS = {{-20, 10}, {40, 12}, {16, 230}};
    for (Rid id : {Rid::poly_fill, Rid::poly_fill_mode1, Rid::poly_fill_args, Rid::poly_fill_args_mode1,
                   Rid::poly_fill_pattern, Rid::poly_fill_pattern_args})
        for (const auto* vs : {&INSIDE, &ACROSS}) {
            SCOPED_TRACE(testing::Message() << "entry " << int(id) << (vs == &INSIDE ? " inside" : " across"));
            GameMachine<P> m;
            ready(m);
            Fake& edge = m.fake(Rid::geo_clip_edge);
            Fake& line = m.fake(Rid::geo_clip_line);
            std::vector<Fake*> walkers;
            for (Rid w : {Rid::poly_span_edge_forward, Rid::poly_span_edge_forward_mode1, Rid::poly_span_edge_backward})
                walkers.push_back(&m.fake(w));
            m.fake(Rid::gfx_fill_spans);
            m.fake(Rid::gfx_fill_spans_pattern);
            put(m, *vs);
            const V a = (*vs)[0], b = (*vs)[1], c = (*vs)[2];
            CallResult r;
            if (id == Rid::poly_fill_args || id == Rid::poly_fill_args_mode1)
                r = m.call(id, {0x0107, int16_t(3), a.x, a.y, b.x, b.y, c.x, c.y});
            else if (id == Rid::poly_fill_pattern_args)
                r = m.call(id, {0x5AA5, 0x0107, int16_t(3), a.x, a.y, b.x, b.y, c.x, c.y});
            else if (id == Rid::poly_fill_pattern)
                r = m.call(id, {0x5AA5, 0x0107, int16_t(3), VERTICES});
            else
                r = m.call(id, {0x0107, int16_t(3), VERTICES});
            ASSERT_TRUE(r.returned);
            const Fake& clipper = vs == &INSIDE ? edge : line;
            EXPECT_EQ((vs == &INSIDE ? line : edge).count(), 0u);
            ASSERT_EQ(clipper.count(), 3u);
            for (size_t k = 0; k < clipper.count(); k++) {
                const RegisterBlock& at = clipper.calls[k].regs;
                EXPECT_EQ(clipper.arg(k, 4), uint16_t(at.BP - 2000)) << "edge " << k;
                EXPECT_EQ(at.SI, uint16_t(at.BP - 2000)) << "edge " << k;
            }
            size_t walked = 0;
            for (const Fake* w : walkers)
                for (const Fake::Call& call : w->calls) {
                    EXPECT_EQ(call.regs.SI, uint16_t(call.regs.BP - 2000));
                    walked++;
                }
            EXPECT_EQ(walked, 3u);
        }
}

TYPED_TEST(PolyFillHooks, OneVertexAndOneRowGoToTheLineRoutineNothingOutsideCalls) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        std::vector<V> vs;
        size_t lines;
        std::vector<uint16_t> line;
    };
    const Case cases[] = {
        {{{40, 60}}, 1, {40, 60, 40, 60, 0x0107}},
        {{{50, 40}, {10, 40}, {30, 40}}, 1, {10, 40, 50, 40, 0x0107}},
        {{{-50, 40}, {-10, 60}, {-30, 90}}, 0, {}},   // left of the window
        {{{40, 230}, {60, 250}, {50, 290}}, 0, {}},   // below it
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        ready(m);
        std::vector<SpanCall> calls;
        record_spans(m, Rid::gfx_fill_spans, calls);
        Fake& line = m.fake(Rid::poly_draw_line);
        put(m, c.vs);
        ASSERT_TRUE(m.call(Rid::poly_fill, {0x0107, int16_t(c.vs.size()), VERTICES}).returned);
        EXPECT_TRUE(calls.empty());
        ASSERT_EQ(line.count(), c.lines);
        for (size_t i = 0; i < c.line.size(); i++) EXPECT_EQ(line.arg(0, int(i)), c.line[i]) << i;
    }
}

// The pattern step jumps back into the vertex body, a poll point; the
// entries that lie above the step jump back to it first, another. A timer
// interrupt waiting for the first poll is taken at the step, before the
// pattern word is stored, or, for the entries that reach the step going
// forward, at the body, after the store. With one vertex the body passes no
// back edge of its own, so the polls are those jumps and no others.
TYPED_TEST(PolyFillHooks, ThePatternEntriesPollOnTheirWaysBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t step = GameMachine<P>::far_to(Rid::poly_fill_pattern_shift).off, body = P::cs::poly_vertex_body;
    for (Rid id : {Rid::poly_fill_pattern_args, Rid::poly_fill_pattern_args_mode1, Rid::poly_fill_pattern,
                   Rid::poly_fill_pattern_mode1}) {
        const bool above = GameMachine<P>::far_to(id).off > step;
        SCOPED_TRACE(testing::Message() << "entry " << int(id));
        GameMachine<P> m;
        ready(m);
        Fake& line = m.fake(Rid::poly_draw_line);
        put(m, {{40, 60}});
        auto run = [&] {
            m.set_ds_word(P::ds::poly_pattern, 0xEEEE);
            return above ? m.call(id, {0x5AA5, 0x0107, int16_t(1), int16_t(40), int16_t(60)})
                         : m.call(id, {0x5AA5, 0x0107, int16_t(1), VERTICES});
        };
        uint16_t pattern_seen = 0;
        CallResult r;
        {
            FirstTick<GameMachine<P>> tick(m, Rid::timer_isr, [&] { pattern_seen = m.ds_word(P::ds::poly_pattern); });
            r = run();
            ASSERT_TRUE(tick.taken());
            EXPECT_EQ(tick.back, above ? step : body);
            EXPECT_EQ(pattern_seen, above ? 0xEEEE : 0x5AA5) << "taken before the step or after it";
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.ds_word(P::ds::poly_pattern), 0x5AA5);
        EXPECT_EQ(line.count(), 1u);
        {
            PollTrail trail(m.traces, [&] { return long(m.ds_word(P::ds::poly_pattern)); });
            ASSERT_TRUE(run().returned);
            std::vector<uint16_t> targets;
            std::vector<long> patterns;
            for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target), patterns.push_back(p.seen);
            EXPECT_EQ(targets, (above ? std::vector<uint16_t>{step, body} : std::vector<uint16_t>{body}));
            EXPECT_EQ(patterns, (above ? std::vector<long>{0xEEEE, 0x5AA5} : std::vector<long>{0x5AA5}));
        }
    }
}

// Each entry's own instructions up to the body or the pattern step: the
// frame's five and the mode byte, the hooks' stores or the pattern's vertex
// address, and a jump where an entry does not run on into what follows
// it; the pattern step's nine (six moves, two stores, the jump).
TYPED_TEST(PolyFillHooks, EachEntryChargesItsOwnInstructions) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        Rid id;
        uint64_t want;
    } cases[] = {
        {Rid::poly_fill, 10},
        {Rid::poly_fill_mode1, 11},
        {Rid::poly_fill_args, 9},
        {Rid::poly_fill_args_mode1, 10},
        {Rid::poly_fill_pattern, 7},
        {Rid::poly_fill_pattern_mode1, 8},
        {Rid::poly_fill_pattern_args, 8},
        {Rid::poly_fill_pattern_args_mode1, 8},
        {Rid::poly_fill_line_records, 8},
        {Rid::poly_fill_line_records_mode1, 9},
    };
    const uint16_t step = GameMachine<P>::far_to(Rid::poly_fill_pattern_shift).off;
    // The mode-1 plain entries join their twins 0Dh past the twins' entries
    // (the CGA and Tandy programs name the place; the bytes put it there in
    // the others), so each plain entry's run is two blocks.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << int(c.id));
        GameMachine<P> m;
        ready(m);
        m.fake(Rid::poly_draw_line);
        m.fake(Rid::gfx_draw_line);
        put(m, {{40, 60}});
        const bool pattern = c.id == Rid::poly_fill_pattern || c.id == Rid::poly_fill_pattern_mode1 ||
                             c.id == Rid::poly_fill_pattern_args || c.id == Rid::poly_fill_pattern_args_mode1;
        const bool on_stack = c.id == Rid::poly_fill_args || c.id == Rid::poly_fill_args_mode1 ||
                              c.id == Rid::poly_fill_pattern_args || c.id == Rid::poly_fill_pattern_args_mode1;
        const bool records = c.id == Rid::poly_fill_line_records || c.id == Rid::poly_fill_line_records_mode1;
        if (records) {
            ASSERT_TRUE(m.call(Rid::geo_clip_line, {40, 60, 40, 60, RECORDS}).returned);
        }
        EntryCharge charge;
        CallResult r;
        if (pattern)
            r = on_stack ? m.call(c.id, {0x5AA5, 0x0107, int16_t(1), int16_t(40), int16_t(60)})
                         : m.call(c.id, {0x5AA5, 0x0107, int16_t(1), VERTICES});
        else if (records)
            r = m.call(c.id, {0x0107, int16_t(1), RECORDS});
        else
            r = on_stack ? m.call(c.id, {0x0107, int16_t(1), int16_t(40), int16_t(60)})
                         : m.call(c.id, {0x0107, int16_t(1), VERTICES});
        ASSERT_TRUE(r.returned);
        uint64_t own = charge.cycles();
        if (!pattern && !records) {
            // The twin's code after its mode byte, 0Dh past its entry, is
            // charged there, in the mode-1 entry's run too.
            const Rid twin = on_stack ? Rid::poly_fill_args : Rid::poly_fill;
            const bool mode1 = c.id != twin;
            const std::vector<uint16_t> places = charge.offsets();
            const std::vector<uint64_t> charges = charge.charges();
            ASSERT_GE(places.size(), 2u);
            EXPECT_EQ(places[0], GameMachine<P>::far_to(c.id).off);
            EXPECT_EQ(places[1], uint16_t(GameMachine<P>::far_to(twin).off + 0x0D));
            EXPECT_EQ(charges[0], mode1 ? 7u : 6u) << "the frame, the mode byte and the mode-1 entry's jump";
            own = charges[0] + charges[1];
        }
        EXPECT_EQ(own, c.want);
        if (pattern) {
            EXPECT_EQ(charge.block_at(step), 9u);
        }
    }
}

// The plain entries' bytes put the join of each mode-1 entry 0Dh past its
// twin's entry, after the frame and the mode byte: both entries' runs from
// there report that place, in every program.
TYPED_TEST(PolyFillHooks, ModeOneEntriesJoinTheirTwinsWhereTheBytesPutIt) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (Rid id : {Rid::poly_fill, Rid::poly_fill_mode1, Rid::poly_fill_args, Rid::poly_fill_args_mode1}) {
        SCOPED_TRACE(testing::Message() << "entry " << int(id));
        const bool on_stack = id == Rid::poly_fill_args || id == Rid::poly_fill_args_mode1;
        GameMachine<P> m;
        ready(m);
        m.fake(Rid::poly_draw_line);
        put(m, {{40, 60}});
        EntryCharge charge;
        ASSERT_TRUE((on_stack ? m.call(id, {0x0107, int16_t(1), int16_t(40), int16_t(60)})
                              : m.call(id, {0x0107, int16_t(1), VERTICES}))
                        .returned);
        const std::vector<uint16_t> places = charge.offsets();
        ASSERT_GE(places.size(), 2u);
        EXPECT_EQ(places[0], GameMachine<P>::far_to(id).off);
        EXPECT_EQ(places[1], uint16_t(GameMachine<P>::far_to(on_stack ? Rid::poly_fill_args : Rid::poly_fill).off + 0x0D));
    }
}

// The bodies' stretches, with the clipper, the walkers and the span
// routine faked: the vertex body's start (27: the frame's words, ES, CLD,
// the first vertex), each further vertex's 12, the box's tests, the flag's
// tests with the flat test (17 inside: each row loaded for its compare), each chain's start (DI, and SI
// before the forward one), each edge's step to the next vertex (8) and its
// ends' loads and test (8), its pushes and
// the clipper's call, its walker's call (4 forward with the mode's test, 3
// backward), DI back with the clipper's words removed (2), the compare with
// the bottom vertex and its jump (2); then the rows and the span call. The
// triangle's second vertex is a new bottom and a new largest x (12 + 3),
// its third a new bottom (12 + 2). The record body's start is 38, each
// further record's 25 with what its rows and columns add (a new bottom 2,
// an equal top and an equal bottom the tie flag's test 1 each); its chains
// start with DI's load (1) and take DI back after each walker (1).
TYPED_TEST(PolyFillHooks, EachBodyStretchChargesItsSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::vector<V> triangle = {{10, 10}, {20, 12}, {16, 30}};
    {
        GameMachine<P> m;
        ready(m);
        for (Rid id : {Rid::geo_clip_line, Rid::geo_clip_edge, Rid::poly_span_edge_forward,
                       Rid::poly_span_edge_forward_mode1, Rid::poly_span_edge_backward, Rid::gfx_fill_spans})
            m.fake(id);
        put(m, triangle);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::poly_fill, {0x0107, int16_t(3), VERTICES}).returned);
        const std::vector<uint64_t> want = {27, 15, 14, 10, 17, 2, 8, 8, 14, 4, 2, 2, 8, 8, 14,
                                            4,  2,  2,  1,  8,  8, 14, 3, 2, 2, 10, 12, 6};
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), want.size());
        EXPECT_EQ(std::vector<uint64_t>(all.end() - std::ptrdiff_t(want.size()), all.end()), want);
        EXPECT_EQ(charge.block_at(P::cs::poly_vertex_body), 27u);
    }
    {
        GameMachine<P> m;
        ready(m);
        std::vector<uint16_t> list;
        for (int i = 0; i < 3; i++) {
            const V a = triangle[size_t(i)], b = triangle[size_t((i + 1) % 3)];
            const uint16_t rec = uint16_t(RECORDS + 32 * i);
            ASSERT_TRUE(m.call(Rid::geo_clip_line, {a.x, a.y, b.x, b.y, rec}).returned);
            list.push_back(rec);
        }
        for (Rid id : {Rid::poly_span_edge_forward, Rid::poly_span_edge_forward_mode1, Rid::poly_span_edge_backward,
                       Rid::gfx_fill_spans})
            m.fake(id);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::poly_fill_line_records, {0x0107, int16_t(3), list[0], list[1], list[2]}).returned);
        const uint16_t body = uint16_t(GameMachine<P>::far_to(Rid::poly_fill_line_records_mode1).off + 0x35);
        EXPECT_EQ(charge.block_at(body), 38u);
        const std::vector<uint64_t> all = charge.charges();
        const std::vector<uint16_t> places = charge.offsets();
        const auto start = std::find(places.begin(), places.end(), body) - places.begin();
        ASSERT_LT(size_t(start) + 4, all.size());
        EXPECT_EQ(std::vector<uint64_t>(all.begin() + start, all.end()),
                  (std::vector<uint64_t>{38, 27, 27, 10, 17,     // to the chains
                                         1, 6, 6, 1, 6, 6, 6, 1, 6,  // forward: each record's test, call, DI back, step
                                         1, 6, 6, 6, 1, 6,           // backward: the step first
                                         10, 12, 6}));
    }
}

// The top and bottom search charges each vertex's or record's own way:
// the vertex list 12 a vertex, a new top or bottom its two stores, a new
// smallest or largest x its move; the record list 25 a record whose top
// and bottom lie inside the rows held, a new top or bottom 2 more (its two
// stores and the flag's set for the clear), an equal row 1 (the flag's
// test) and 4 where the flag lets it move the entry, a new x 1.
TYPED_TEST(PolyFillHooks, TheTopAndBottomSearchChargesEachWay) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        std::vector<V> vs;
        uint64_t third;
    };
    // The first two vertices (50, 50) and (50, 60) hold the rows; the
    // second charges 12 and its new bottom's 2.
    const Case vertex_cases[] = {
        {{{50, 50}, {50, 60}, {50, 55}}, 12},  // inside: no store
        {{{50, 50}, {50, 60}, {40, 55}}, 13},  // a new smallest x
        {{{50, 50}, {50, 60}, {70, 55}}, 13},  // a new largest x
        {{{50, 50}, {50, 60}, {50, 50}}, 14},  // an equal top moves the top
        {{{50, 50}, {50, 60}, {50, 45}}, 14},  // a new top
        {{{50, 50}, {50, 60}, {50, 70}}, 14},  // a new bottom
        {{{50, 50}, {50, 60}, {30, 40}}, 15},  // a new top and a new smallest x
    };
    for (const Case& c : vertex_cases) {
        SCOPED_TRACE(testing::Message() << "third vertex " << c.vs[2].x << "," << c.vs[2].y);
        GameMachine<P> m;
        ready(m);
        for (Rid id : {Rid::geo_clip_line, Rid::geo_clip_edge, Rid::poly_span_edge_forward,
                       Rid::poly_span_edge_forward_mode1, Rid::poly_span_edge_backward, Rid::gfx_fill_spans,
                       Rid::poly_draw_line})
            m.fake(id);
        put(m, c.vs);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::poly_fill, {0x0107, int16_t(3), VERTICES}).returned);
        const std::vector<uint64_t> all = charge.charges();
        const std::vector<uint16_t> places = charge.offsets();
        const auto start = std::find(places.begin(), places.end(), P::cs::poly_vertex_body) - places.begin();
        ASSERT_LT(size_t(start) + 2, all.size());
        EXPECT_EQ(all[size_t(start) + 1], 14u);
        EXPECT_EQ(all[size_t(start) + 2], c.third);
    }
    // Records by their rows (top, bottom) and columns; the first holds rows
    // 20 to 40 and columns 50 to 60, its tie flags both set.
    struct Rec {
        int16_t top, bottom, x0, x1;
    };
    struct RecordCase {
        std::vector<Rec> recs;
        std::vector<uint64_t> passes;
    };
    const RecordCase record_cases[] = {
        {{{20, 40, 50, 60}, {30, 35, 55, 55}}, {25}},                    // inside
        {{{20, 40, 50, 60}, {10, 35, 55, 55}}, {27}},                    // a new top
        {{{20, 40, 50, 60}, {30, 50, 55, 55}}, {27}},                    // a new bottom
        {{{20, 40, 50, 60}, {20, 35, 55, 55}}, {29}},                    // an equal top, bit 0 set: moves
        {{{20, 40, 50, 60}, {30, 40, 55, 55}}, {26}},                    // an equal bottom, bit 1 set: stays
        {{{20, 40, 50, 60}, {30, 35, 40, 70}}, {27}},                    // both columns widen
        {{{20, 40, 50, 60}, {30, 35, 55, 55}, {20, 40, 55, 55}}, {25, 30}},  // bits clear: the top stays, the bottom moves
    };
    for (const RecordCase& c : record_cases) {
        SCOPED_TRACE(testing::Message() << "records " << c.recs.size() << " second " << c.recs[1].top << ","
                                        << c.recs[1].bottom << " " << c.recs[1].x0);
        GameMachine<P> m;
        ready(m);
        for (Rid id : {Rid::poly_span_edge_forward, Rid::poly_span_edge_forward_mode1, Rid::poly_span_edge_backward,
                       Rid::gfx_fill_spans, Rid::gfx_draw_line})
            m.fake(id);
        std::vector<uint16_t> list;
        for (size_t i = 0; i < c.recs.size(); i++) {
            const uint16_t rec = uint16_t(RECORDS + 32 * i);
            for (uint16_t k = 0; k < line_rec::BYTES; k += 2) m.set_ds_word(uint16_t(rec + k), 0);
            m.set_ds_word(uint16_t(rec + line_rec::start_x), uint16_t(c.recs[i].x0));
            m.set_ds_word(uint16_t(rec + line_rec::start_y), uint16_t(c.recs[i].top));
            m.set_ds_word(uint16_t(rec + line_rec::end_x), uint16_t(c.recs[i].x1));
            m.set_ds_word(uint16_t(rec + line_rec::end_y), uint16_t(c.recs[i].bottom));
            list.push_back(rec);
        }
        EntryCharge charge;
        const int16_t n = int16_t(list.size());
        ASSERT_TRUE((n == 2 ? m.call(Rid::poly_fill_line_records, {0x0107, n, list[0], list[1]})
                            : m.call(Rid::poly_fill_line_records, {0x0107, n, list[0], list[1], list[2]}))
                        .returned);
        const uint16_t body = uint16_t(GameMachine<P>::far_to(Rid::poly_fill_line_records_mode1).off + 0x35);
        const std::vector<uint64_t> all = charge.charges();
        const std::vector<uint16_t> places = charge.offsets();
        const auto start = std::find(places.begin(), places.end(), body) - places.begin();
        ASSERT_LT(size_t(start) + c.passes.size(), all.size());
        EXPECT_EQ(std::vector<uint64_t>(all.begin() + start + 1, all.begin() + start + 1 + std::ptrdiff_t(c.passes.size())),
                  c.passes);
    }
}

// A box wholly outside the window leaves at the first of its four tests
// that fails, in their order: left (max x, two), right (min x at or past
// the last column, four), above (the bottom row, seven), below (the top
// row, ten); then the return's five. Both bodies share the tests.
TYPED_TEST(PolyFillHooks, TheBoxLeavesAtTheFirstTestItFails) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<V> vs;
        uint64_t tests;
    };
    const Case cases[] = {
        {"left", {{-50, 40}, {-10, 60}, {-30, 90}}, 2},
        {"right, from the last column on", {{319, 40}, {330, 60}, {340, 90}}, 4},
        {"above", {{10, -50}, {20, -30}, {30, -10}}, 7},
        {"below", {{10, 200}, {20, 220}, {30, 240}}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        for (bool records : {false, true}) {
            SCOPED_TRACE(records ? "records" : "vertices");
            Hooked<P> h;
            GameMachine<P>& m = h.m;
            const std::vector<uint16_t> list = triangle(m, c.vs, records);
            EntryCharge charge;
            const CallResult r = fill_triangle(m, list);
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(h.hooked(), 0u);
            const std::vector<uint64_t> all = charge.charges();
            ASSERT_GE(all.size(), 2u);
            EXPECT_EQ(std::vector<uint64_t>(all.end() - 2, all.end()), (std::vector<uint64_t>{c.tests, 5}));
        }
    }
}

// Every way out of both bodies returns through POP DI; POP SI; MOV SP,BP;
// POP BP; RETF; after a hook's call ADD SP,n removes its arguments first
// (ten bytes, the record line's two), and the return keeps the ADD's flags.
TYPED_TEST(PolyFillHooks, EachWayOutChargesTheReturnAndKeepsTheRemovalsFlags) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        bool records;
        std::vector<V> vs;
        uint16_t removed;  // the bytes the last call's arguments took; 0: no call
    };
    const Case cases[] = {
        {"one vertex: the line hook", false, {{40, 60}}, 10},
        {"flat: the line hook", false, {{50, 40}, {10, 40}, {30, 40}}, 10},
        {"left of the window", false, {{-50, 40}, {-10, 60}, {-30, 90}}, 0},
        {"one row in the window", false, {{40, 199}, {60, 199}, {50, 230}}, 0},
        {"the span hook", false, poly_reference::GENERAL, 10},
        {"one record: the line hook", true, {{40, 60}}, 2},
        {"flat records: the line hook", true, {{10, 40}, {50, 40}, {30, 40}}, 2},
        {"records: the span hook", true, poly_reference::GENERAL, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Hooked<P> h;
        GameMachine<P>& m = h.m;
        const int16_t n = int16_t(c.vs.size());
        CallResult r;
        if (c.records) {
            std::vector<uint16_t> list;
            for (int i = 0; i < n; i++) {
                const V a = c.vs[size_t(i)], b = n == 1 ? a : c.vs[size_t((i + 1) % n)];
                const uint16_t rec = uint16_t(RECORDS + 32 * i);
                ASSERT_TRUE(m.call(Rid::geo_clip_line, {a.x, a.y, b.x, b.y, rec}).returned);
                list.push_back(rec);
            }
            EntryCharge charge;
            if (n == 1) r = m.call(Rid::poly_fill_line_records, {0x0107, n, list[0]});
            else if (n == 3) r = m.call(Rid::poly_fill_line_records, {0x0107, n, list[0], list[1], list[2]});
            else r = m.call(Rid::poly_fill_line_records, {0x0107, n, list[0], list[1], list[2], list[3], list[4], list[5]});
            ASSERT_FALSE(charge.charges().empty());
            EXPECT_EQ(charge.charges().back(), c.removed ? 6u : 5u);
        } else {
            put(m, c.vs);
            EntryCharge charge;
            r = m.call(Rid::poly_fill, {0x0107, n, VERTICES});
            ASSERT_FALSE(charge.charges().empty());
            EXPECT_EQ(charge.charges().back(), c.removed ? 6u : 5u);
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(h.hooked(), c.removed ? 1u : 0u);
        // SP after the RETF, the saved BP, the frame's 2000 bytes and SI, DI.
        if (c.removed) add_flags::expect_flags_of_add16(r.regs, uint16_t(r.regs.SP - 6 - 2004 - c.removed), c.removed);
    }
}

// What the fill reads of its vertices, its frame and the window cells: each
// vertex's y before its x, the colour only where a hook's arguments are
// pushed, and the rows for the span call as each is clipped.
TYPED_TEST(PolyFillHooks, ReadsEachVertexYFirstAndTheColourAndRowsWhereTheyAreUsed) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::vector<V> TRIANGLE = {{10, 10}, {50, 20}, {30, 40}};
    Hooked<P> h;
    GameMachine<P>& m = h.m;
    m.fake(Rid::poly_span_edge_forward_mode1);
    m.fake(Rid::poly_span_edge_backward);
    put(m, TRIANGLE);
    const uint16_t cs = GameMachine<P>::far_to(Rid::poly_fill).seg;
    const uint32_t ymin = cpu_linear(cs, uint16_t(P::cs::ctx_current + draw_ctx::clip_y_min));
    const uint32_t ymax = cpu_linear(cs, uint16_t(P::cs::ctx_current + draw_ctx::clip_y_max));
    ReadLog log;
    std::vector<ReadSeen> before_spans;
    uint16_t bp = 0;
    Fake& spans = m.fake(Rid::gfx_fill_spans);
    spans.action = [&] { before_spans = log.all(), bp = cpu_regs.BP; };
    ASSERT_TRUE(m.call(Rid::poly_fill, {0x0107, 3, VERTICES}).returned);
    ASSERT_EQ(spans.count(), 1u);
    const uint32_t v = cpu_linear(P::dgroup, VERTICES);
    std::vector<uint32_t> scan;
    for (const ReadSeen& r : before_spans)
        if (r.linear >= v && r.linear < v + 12 && scan.size() < 6) scan.push_back(r.linear - v);
    EXPECT_EQ(scan, (std::vector<uint32_t>{2, 0, 6, 4, 10, 8}));
    const uint32_t colour = cpu_linear(cpu_regs.SS, uint16_t(bp + 6));
    EXPECT_EQ(std::count_if(before_spans.begin(), before_spans.end(), [&](const ReadSeen& r) { return r.linear == colour; }),
              1);
    const uint32_t top = cpu_linear(cpu_regs.SS, uint16_t(bp - 14)), bottom = cpu_linear(cpu_regs.SS, uint16_t(bp - 18));
    std::vector<uint32_t> rows;
    for (const ReadSeen& r : before_spans)
        if (r.linear == top || r.linear == bottom || r.linear == ymin || r.linear == ymax) rows.push_back(r.linear);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(rows.end() - 4, rows.end()), (std::vector<uint32_t>{bottom, ymax, top, ymin}));
    // the colour pushed before the CALL reads the hook
    const uint32_t hook_at = cpu_linear(P::dgroup, P::ds::poly_draw_hook);
    const auto last_of = [&](uint32_t lin) {
        auto it = std::find_if(before_spans.rbegin(), before_spans.rend(), [&](const ReadSeen& r) { return r.linear == lin; });
        return before_spans.rend() - it;
    };
    EXPECT_LT(last_of(colour), last_of(hook_at));
}

// The box's tests read the window's rows only where they are reached: a box
// left or right of the window reads neither, one above reads the top row's
// cell only.
TYPED_TEST(PolyFillHooks, TheBoxReadsEachBoundAtItsTest) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        const char* why;
        std::vector<V> vs;
        long ymin_reads, ymax_reads;
    } cases[] = {
        {"left", {{-50, 40}, {-10, 60}, {-30, 90}}, 0, 0},
        {"right", {{319, 40}, {330, 60}, {340, 90}}, 0, 0},
        {"above", {{10, -50}, {20, -30}, {30, -10}}, 1, 0},
        {"below", {{10, 200}, {20, 220}, {30, 240}}, 1, 1},
    };
    for (const auto& c : cases) {
        for (bool records : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.why << (records ? " records" : " vertices"));
            Hooked<P> h;
            GameMachine<P>& m = h.m;
            const std::vector<uint16_t> list = triangle(m, c.vs, records);
            const uint16_t cs = GameMachine<P>::far_to(Rid::poly_fill).seg;
            const uint32_t ymin = cpu_linear(cs, uint16_t(P::cs::ctx_current + draw_ctx::clip_y_min));
            const uint32_t ymax = cpu_linear(cs, uint16_t(P::cs::ctx_current + draw_ctx::clip_y_max));
            ReadLog log;
            const CallResult r = fill_triangle(m, list);
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(h.hooked(), 0u);
            EXPECT_EQ(long(log.within(ymin, ymin + 2).size()), c.ymin_reads);
            EXPECT_EQ(long(log.within(ymax, ymax + 2).size()), c.ymax_reads);
        }
    }
}

// The record search reads each entry's rows, then the top's compare with
// the frame's smallest row, then its bottom's rows, and each column once.
TYPED_TEST(PolyFillHooks, TheRecordSearchReadsEachEntryOnceTopBeforeBottom) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using namespace line_rec;
    const std::vector<V> DIAMOND = {{60, 20}, {90, 50}, {60, 80}, {30, 50}};
    Hooked<P> h;
    GameMachine<P>& m = h.m;
    m.fake(Rid::poly_span_edge_forward_mode1);
    m.fake(Rid::poly_span_edge_backward);
    uint16_t list[4];
    for (int i = 0; i < 4; i++) {
        const V a = DIAMOND[size_t(i)], b = DIAMOND[size_t((i + 1) % 4)];
        list[i] = uint16_t(RECORDS + 32 * i);
        ASSERT_TRUE(m.call(Rid::geo_clip_line, {a.x, a.y, b.x, b.y, list[i]}).returned);
    }
    ReadLog log;
    std::vector<ReadSeen> seen;
    uint16_t bp = 0;
    Fake& spans = m.fake(Rid::gfx_fill_spans);
    spans.action = [&] { seen = log.all(), bp = cpu_regs.BP; };
    ASSERT_TRUE(m.call(Rid::poly_fill_line_records, {0x0107, 4, list[0], list[1], list[2], list[3]}).returned);
    ASSERT_EQ(spans.count(), 1u);
    const uint32_t top_y = cpu_linear(cpu_regs.SS, uint16_t(bp - 14));
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const uint32_t rec = cpu_linear(P::dgroup, list[i]);
        auto reads = [&](uint16_t f) {
            return std::count_if(seen.begin(), seen.end(), [&](const ReadSeen& r) { return r.linear == rec + f; });
        };
        EXPECT_EQ(reads(start_x), 1);
        EXPECT_EQ(reads(end_x), 1);
        if (i == 0) continue;
        // this entry's start row, then the frame's smallest row, then its end row
        const auto at = [&](uint32_t lin) {
            return std::find_if(seen.begin(), seen.end(), [&](const ReadSeen& r) { return r.linear == lin; }) - seen.begin();
        };
        const auto start = at(rec + start_y), end = at(rec + end_y);
        const auto frame = std::find_if(seen.begin() + start, seen.end(), [&](const ReadSeen& r) { return r.linear == top_y; }) -
                           seen.begin();
        EXPECT_LT(frame, end);
    }
}

// The record search takes each entry's top and then its bottom, each with
// its compare and its own step on the tie flags in the frame word: a new or
// moved top is stored before the bottom's rows are read, and each bit is
// tested, set or cleared in place (TEST, OR, AND on the word), the word
// written only by a set or a clear. Letters, one string per entry after the
// first: s and e its start and end rows, x and X its columns, t and u the
// frame's smallest and largest rows read, f the flags word read; T a store
// of the smallest row, F of the flags word.
TYPED_TEST(PolyFillHooks, TheRecordSearchStepsTheTieFlagsInPlaceTopThenBottom) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using namespace line_rec;
    // A diamond's edges as records (top row, bottom row), from the top vertex
    // round: (60,20)-(90,50), (90,50)-(60,80), (30,50)-(60,80), (60,20)-(30,50).
    const struct {
        int16_t x0, y0, x1, y1;
    } EDGES[] = {{60, 20, 90, 50}, {90, 50, 60, 80}, {30, 50, 60, 80}, {60, 20, 30, 50}};
    const struct {
        const char* why;
        int order[4];
        std::vector<std::string> entries;
    } cases[] = {
        // higher top cleared, lower bottom stored; higher top, equal bottom with
        // bit 1 set; equal top with bit 0 clear, higher bottom cleared
        {"from the top", {0, 1, 2, 3}, {"stfFeufFxX", "stfFeufxX", "stfeufFxX"}},
        // equal top with bit 0 set moved, equal bottom with bit 1 set; lower
        // top stored, higher bottom cleared; equal top moved again
        {"from the right", {1, 2, 3, 0}, {"stfTfFeufxX", "stTfFeufFxX", "stfTfFeufFxX"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The search's letters with the writes of the word at [BP+d], up to the
        // first walker; bp: the fill's frame, the same in each run.
        uint16_t bp = 0;
        auto letters = [&](int d, char store) {
            Hooked<P> h;
            GameMachine<P>& m = h.m;
            uint16_t list[4];
            for (int i = 0; i < 4; i++) {
                const auto& e = EDGES[c.order[i]];
                list[i] = uint16_t(RECORDS + 32 * i);
                for (auto [f, v] : {std::pair{start_x, e.x0}, {start_y, e.y0}, {end_x, e.x1}, {end_y, e.y1}})
                    m.set_ds_word(uint16_t(list[i] + f), uint16_t(v));
                m.poke(P::dgroup, uint16_t(list[i] + direction), {2});
            }
            std::vector<ReadSeen> seen;
            bool taken = false;
            ReadLog log;
            for (Rid id : {Rid::poly_span_edge_forward, Rid::poly_span_edge_forward_mode1, Rid::poly_span_edge_backward})
                m.fake(id).action = [&] {
                    if (!taken) seen = log.all(), bp = cpu_regs.BP, taken = true;
                };
            {
                WriteWatch w(bp ? cpu_linear(cpu_regs.SS, uint16_t(bp + d)) : 0xFFFFFFFFu,
                             [](uint32_t at, uint16_t) { read_log_detail::seen.push_back({at, 0}); });
                EXPECT_TRUE(m.call(Rid::poly_fill_line_records, {0x0107, 4, list[0], list[1], list[2], list[3]}).returned);
            }
            EXPECT_TRUE(taken);
            std::string s;
            for (const ReadSeen& r : seen) {
                const auto at = [&](int dd) { return r.linear == cpu_linear(cpu_regs.SS, uint16_t(bp + dd)); };
                char k = 0;
                if (r.width == 0) k = store;
                else if (at(-14)) k = 't';
                else if (at(-18)) k = 'u';
                else if (at(-2000)) k = 'f';
                for (uint16_t rec : list)
                    for (auto [f, letter] : {std::pair{start_y, 's'}, {end_y, 'e'}, {start_x, 'x'}, {end_x, 'X'}})
                        if (r.width != 0 && r.linear == cpu_linear(P::dgroup, uint16_t(rec + f))) k = letter;
                if (k != 0) s += k;
            }
            // one string per entry, each from its start row to its last column
            std::vector<std::string> per_entry;
            for (size_t from = s.find('s'); from != std::string::npos;) {
                const size_t next = s.find('s', from + 1);
                const std::string one = s.substr(from, next == std::string::npos ? std::string::npos : next - from);
                per_entry.push_back(one.substr(0, one.rfind('X') + 1));
                from = next;
            }
            if (!per_entry.empty()) per_entry.erase(per_entry.begin());
            return per_entry;
        };
        letters(0, '?');  // learns bp
        ASSERT_NE(bp, 0);
        const auto without = [](std::vector<std::string> v, char gone) {
            for (std::string& s : v) std::erase(s, gone);
            return v;
        };
        EXPECT_EQ(letters(-14, 'T'), without(c.entries, 'F'));
        EXPECT_EQ(letters(-2000, 'F'), without(c.entries, 'T'));
    }
}

// The window tests, then the clip flag's: each of the flag's tests reads its
// frame word and the window's cell again at its own compare, in the order
// right, left, bottom, top, and stops at the first that finds the box
// crossing; then the flat test reads the bottom row before the top. Letters:
// a [BP-2], b [BP-4], t [BP-14], u [BP-18], m and M the window's top and
// bottom cells; each string runs from the first test to the first edge.
TYPED_TEST(PolyFillHooks, TheClipFlagTestsReadTheirWordsAgainUpToTheFirstCrossing) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        const char* why;
        std::vector<V> vs;
        bool records;
        const char* letters;
    } cases[] = {
        {"inside", {{10, 10}, {50, 20}, {30, 40}}, false, "abumtM" "bauMtm" "ut"},
        {"inside", {{10, 10}, {50, 20}, {30, 40}}, true, "abumtM" "bauMtm" "ut"},
        {"right", {{300, 10}, {340, 20}, {310, 40}}, false, "abumtM" "b" "ut"},
        {"left", {{-10, 10}, {50, 20}, {30, 40}}, false, "abumtM" "ba" "ut"},
        {"below", {{10, 150}, {50, 220}, {30, 180}}, false, "abumtM" "bauM" "ut"},
        {"above", {{10, -10}, {50, 20}, {30, 40}}, false, "abumtM" "bauMtm" "ut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.why << (c.records ? " records" : " vertices"));
        Hooked<P> h;
        GameMachine<P>& m = h.m;
        const std::vector<uint16_t> list = triangle(m, c.vs, c.records);
        const uint16_t cs = GameMachine<P>::far_to(Rid::poly_fill).seg;
        const uint32_t ymin = cpu_linear(cs, uint16_t(P::cs::ctx_current + draw_ctx::clip_y_min));
        const uint32_t ymax = cpu_linear(cs, uint16_t(P::cs::ctx_current + draw_ctx::clip_y_max));
        ReadLog log;
        std::vector<ReadSeen> seen;
        uint16_t bp = 0;  // the fill's: a stand-in builds no frame
        bool taken = false;
        for (Rid id : {Rid::geo_clip_edge, Rid::geo_clip_line, Rid::poly_span_edge_forward,
                       Rid::poly_span_edge_forward_mode1, Rid::poly_span_edge_backward})
            m.fake(id).action = [&] {
                if (!taken) seen = log.all(), bp = cpu_regs.BP, taken = true;
            };
        ASSERT_TRUE(fill_triangle(m, list).returned);
        ASSERT_TRUE(taken);
        std::string letters;
        for (const ReadSeen& r : seen) {
            const uint32_t l = r.linear;
            char k = l == ymin ? 'm' : l == ymax ? 'M' : 0;
            for (const auto& [d, letter] : {std::pair{-2, 'a'}, {-4, 'b'}, {-14, 't'}, {-18, 'u'}})
                if (l == cpu_linear(cpu_regs.SS, uint16_t(bp + d))) k = letter;
            if (k != 0) letters += k;
        }
        const size_t from = letters.find('a');
        ASSERT_NE(from, std::string::npos) << letters;
        EXPECT_EQ(letters.substr(from), c.letters);
    }
}

// Both bodies load the count once, before the first vertex or entry, and
// step that register down for the search: the count word is read once
// whatever the outline, one vertex or entry among them. Letters: n the
// count word [BP+8], v a read of a vertex or of a record.
TYPED_TEST(PolyFillHooks, TheBodiesReadTheCountOnceBeforeTheFirstVertex) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::vector<V> TRIANGLE = {{10, 10}, {50, 20}, {30, 40}}, POINT = {{40, 60}};
    for (const auto* vs : {&TRIANGLE, &POINT})
        for (bool records : {false, true}) {
            SCOPED_TRACE(testing::Message() << vs->size() << (records ? " records" : " vertices"));
            Hooked<P> h;
            GameMachine<P>& m = h.m;
            std::vector<uint16_t> list = triangle(m, TRIANGLE, records);
            put(m, *vs);
            uint16_t bp = 0;  // the fill's: a stand-in builds no frame
            for (Rid id : {Rid::gfx_fill_spans, Rid::poly_draw_line, Rid::gfx_draw_line, Rid::poly_span_edge_forward,
                           Rid::poly_span_edge_forward_mode1, Rid::poly_span_edge_backward})
                m.fake(id).action = [&] { bp = cpu_regs.BP; };
            const int16_t n = int16_t(vs->size());
            ReadLog log;
            const CallResult r = !records ? m.call(Rid::poly_fill, {0x0107, n, VERTICES})
                                 : n == 1 ? m.call(Rid::poly_fill_line_records, {0x0107, n, list[0]})
                                          : m.call(Rid::poly_fill_line_records, {0x0107, n, list[0], list[1], list[2]});
            ASSERT_TRUE(r.returned);
            ASSERT_NE(bp, 0);
            const uint32_t count = cpu_linear(cpu_regs.SS, uint16_t(bp + 8));
            const uint32_t v = cpu_linear(P::dgroup, VERTICES), rec = cpu_linear(P::dgroup, RECORDS);
            std::string letters;
            for (const ReadSeen& s : log.all()) {
                if (s.linear == count) letters += 'n';
                else if ((s.linear >= v && s.linear < v + 12) || (s.linear >= rec && s.linear < rec + 96)) letters += 'v';
            }
            EXPECT_EQ(letters.find('n'), 0u) << letters;
            EXPECT_EQ(std::count(letters.begin(), letters.end(), 'n'), 1) << letters;
        }
}

}  // namespace JABWELL_TEST_ID
