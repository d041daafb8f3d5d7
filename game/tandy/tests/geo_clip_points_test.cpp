// The Tandy program's points inside the line clipper: the clipper's flow
// reports each as it passes, and a far call to one, on the frame and the
// registers the flow held there, finishes the clip as the clipper does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/tandy/program.h"
#include "machine/cpu.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;

constexpr uint16_t REC = 0x9000;  // the test's own place
constexpr uint16_t CALLER_SI = 0x5151;

uint32_t id(Rid r) { return Here<Tandy>::id_of(r); }

const uint32_t OUTCODE = id(Rid::geo_clip_outcode_tandy), BOTTOM = id(Rid::geo_clip_bottom_tandy),
               REJECT = id(Rid::geo_clip_reject_tandy), HORIZONTAL = id(Rid::geo_clip_horizontal_tandy),
               REDUCE = id(Rid::geo_clip_reduce_tandy), EXIT = id(Rid::geo_clip_return_zero_tandy),
               LINE = id(Rid::geo_clip_line);

void window(M& m, int16_t x0, int16_t x1, int16_t y0, int16_t y1) {
    const uint16_t cs = M::far_to(Rid::geo_clip_line).seg;
    auto cell = [&](uint16_t f, int16_t v) { m.poke_word(cs, uint16_t(Tandy::cs::ctx_current + f), uint16_t(v)); };
    cell(draw_ctx::clip_y_min, y0), cell(draw_ctx::clip_y_max, y1);
    cell(draw_ctx::line_clip_x_min, x0), cell(draw_ctx::line_clip_x_max, x1);
    m.poke_word(cs, Tandy::cs::geo_slope_limit, 0);  // every slope by division
}

using Record = std::array<uint8_t, line_rec::BYTES>;

Record record(const M& m) {
    Record r{};
    for (uint16_t i = 0; i < r.size(); i++) r[i] = m.byte(Tandy::dgroup, uint16_t(REC + i));
    return r;
}

// What the flow holds when it passes a point: the registers, the frame's two
// locals and the record.
struct Snapshot {
    RegisterBlock regs;
    uint16_t pending, mode;
    Record rec;
};

uint32_t wanted;
std::optional<Snapshot> taken;
M* machine;

void take(uint32_t trace) {
    machine->traces.push_back(trace);
    if (trace != wanted || taken) return;
    const uint16_t bp = cpu_regs.BP;
    taken = Snapshot{cpu_regs, machine->word(cpu_regs.SS, uint16_t(bp - 2)), machine->word(cpu_regs.SS, uint16_t(bp - 4)),
                     record(*machine)};
}

struct Line {
    int16_t x1, y1, x2, y2;
};

CallResult clip(M& m, Line l) { return m.call(Rid::geo_clip_line, {l.x1, l.y1, l.x2, l.y2, REC}); }

// A far call to the point on a clipper's frame rebuilt from the snapshot.
const Snapshot* resume_from;
uint16_t resume_at;
uint16_t resumed_bp;  // the rebuilt frame's BP

void resume_here() {
    Routine::push(cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    resumed_bp = cpu_regs.BP;
    cpu_regs.SP = uint16_t(cpu_regs.SP - 4);
    Routine::set_word_at(cpu_regs.SS, uint16_t(cpu_regs.BP - 2), resume_from->pending);
    Routine::set_word_at(cpu_regs.SS, uint16_t(cpu_regs.BP - 4), resume_from->mode);
    Routine::push(CALLER_SI);
    for (uint16_t i = 0; i < resume_from->rec.size(); i++)
        Routine::set_byte_at(cpu_regs.DS, uint16_t(REC + i), resume_from->rec[i]);
    const RegisterBlock& s = resume_from->regs;
    cpu_regs.AX = s.AX, cpu_regs.BX = s.BX, cpu_regs.CX = s.CX, cpu_regs.DX = s.DX, cpu_regs.SI = s.SI;
    Routine::push(0x230F);  // the far call's return address, which the point does not come back to
    Routine::push(0x0000);
    ASSERT_TRUE(kit_dispatch<Tandy>(0x230F, resume_at));
}

// Lines of the edge cases and their passes, in the window 0-319 x 0-199.
struct Case {
    Line line;
    std::vector<uint32_t> passes;  // after the clipper's own entry
};

const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {{10, 50, 5, 50}, {HORIZONTAL, EXIT}},
        {{-5, 60, -1, 60}, {HORIZONTAL}},
        {{10, -30, 40, -5}, {OUTCODE, REJECT}},
        {{-20, 10, -10, 50}, {OUTCODE, REJECT}},
        {{-10, 10, 10, 30}, {OUTCODE, EXIT}},
        {{100, 10, 100, 250}, {OUTCODE, BOTTOM, EXIT}},
        {{-40, -20, 400, 260}, {OUTCODE, BOTTOM, EXIT}},
        {{300, 150, 500, 260}, {OUTCODE, BOTTOM, EXIT}},
        {{0, -20000, 0, 20000}, {OUTCODE, REDUCE, OUTCODE, BOTTOM, EXIT}},
        {{0, -32767, 0, 32256}, {OUTCODE, REDUCE, OUTCODE, REJECT}},
        {{50, 10, 340, 250}, {OUTCODE, BOTTOM, EXIT}},
    };
    return c;
}

TEST(TandyClipPoints, TheFlowReportsEachPointItPasses) {
    for (const Case& c : cases()) {
        M m;
        window(m, 0, 320, 0, 200);
        ASSERT_TRUE(clip(m, c.line).returned);
        std::vector<uint32_t> want{LINE};
        want.insert(want.end(), c.passes.begin(), c.passes.end());
        EXPECT_EQ(m.traces, want) << c.line.x1 << "," << c.line.y1 << " " << c.line.x2 << "," << c.line.y2;
    }
}

// The stretch the flow starts at a point it passes is charged at that
// point's address: the outcode test, the bottom pass, the horizontal path,
// the rejection and the shared exit.
TEST(TandyClipPoints, TheStretchAtAPointStartsThere) {
    struct Case {
        Line line;
        std::vector<uint16_t> starts;  // the points' addresses among the blocks, in order
    };
    const Case cases[] = {
        {{10, 20, 30, 60}, {0x01D1, 0x02FD}},
        {{-50, 20, -10, 60}, {0x01D1, 0x05BF}},
        {{10, 50, 40, 50}, {0x07C7, 0x02FD}},
        {{100, 10, 100, 250}, {0x01D1, 0x03DA, 0x02FD}},
    };
    for (const Case& c : cases) {
        M m;
        window(m, 0, 320, 0, 200);
        m.blocks.clear();
        ASSERT_TRUE(clip(m, c.line).returned);
        std::vector<uint16_t> starts;
        for (uint16_t b : m.blocks)
            if (b == 0x01D1 || b == 0x02FD || b == 0x03DA || b == 0x05BF || b == 0x07C7) starts.push_back(b);
        EXPECT_EQ(starts, c.starts) << c.line.x1 << "," << c.line.y1 << " " << c.line.x2 << "," << c.line.y2;
    }
}

// Each point entered on the frame the flow built up to it leaves the record,
// AX and the caller's SI as the whole clip does: the edge cases and random
// lines in a window with odd edges.
TEST(TandyClipPoints, EachPointFinishesTheClipAsTheClipper) {
    std::vector<Line> lines;
    for (const Case& c : cases()) lines.push_back(c.line);
    std::mt19937 rng(55201);
    for (int n = 0; n < 150; n++) {
        auto v = [&](int span, int low) { return int16_t(int(rng() % uint32_t(span)) + low); };
        lines.push_back({v(420, -50), v(280, -40), v(420, -50), v(280, -40)});
    }
    lines.push_back({3, -30000, 9, 30000});
    lines.push_back({100, -20000, 100, 20000});
    lines.push_back({100, -32767, 120, 32256});
    lines.push_back({200, 30000, 150, -30000});
    lines.push_back({-30000, 100, 30000, 101});

    const uint16_t points[] = {0x01D1, 0x03DA, 0x05BF, 0x07C7, 0x0877};
    std::map<uint16_t, int> resumed;
    for (const Line& l : lines) {
        for (uint16_t at : points) {
            M m;
            machine = &m;
            window(m, 41, 279, 31, 171);
            wanted = kit_trace_id(0x2AEC, at);
            taken.reset();
            cpu_trace_hook = take;
            const CallResult whole = clip(m, l);
            ASSERT_TRUE(whole.returned);
            const Record want = record(m);
            if (!taken) continue;

            M again;
            window(again, 41, 279, 31, 171);
            const Snapshot snap = *taken;
            resume_from = &snap;
            resume_at = at;
            const CallResult part = again.run(resume_here, RoutineKind::FAR, {l.x1, l.y1, l.x2, l.y2, REC});
            ASSERT_TRUE(part.returned) << std::hex << at;
            EXPECT_EQ(record(again), want) << std::hex << at << std::dec << " line " << l.x1 << "," << l.y1 << " "
                                           << l.x2 << "," << l.y2;
            EXPECT_EQ(part.regs.AX, whole.regs.AX) << std::hex << at;
            EXPECT_EQ(part.regs.SI, CALLER_SI) << std::hex << at;
            resumed[at]++;
        }
    }
    for (uint16_t at : points) EXPECT_GE(resumed[at], 3) << std::hex << at;
}

// A far call to a point charges what the flow charges from that point on:
// its first stretch at the point and every one after it, nothing more.
TEST(TandyClipPoints, AFarCallToAPointChargesWhatTheFlowChargesFromThere) {
    const uint16_t points[] = {0x01D1, 0x03DA, 0x05BF, 0x07C7, 0x0877};
    int resumed = 0;
    for (const Case& c : cases()) {
        for (uint16_t at : points) {
            M m;
            machine = &m;
            window(m, 0, 320, 0, 200);
            wanted = kit_trace_id(0x2AEC, at);
            taken.reset();
            cpu_trace_hook = take;
            std::vector<uint64_t> whole;
            std::vector<uint16_t> offsets;
            {
                EntryCharge charge;
                ASSERT_TRUE(clip(m, c.line).returned);
                whole = charge.charges(), offsets = charge.offsets();
            }
            cpu_trace_hook = nullptr;
            if (!taken) continue;
            const auto first = std::find(offsets.begin(), offsets.end(), at);
            ASSERT_NE(first, offsets.end()) << std::hex << at;
            const std::vector<uint64_t> want(whole.begin() + (first - offsets.begin()), whole.end());

            M again;
            window(again, 0, 320, 0, 200);
            const Snapshot snap = *taken;
            resume_from = &snap;
            resume_at = at;
            EntryCharge charge;
            ASSERT_TRUE(again.run(resume_here, RoutineKind::FAR, {c.line.x1, c.line.y1, c.line.x2, c.line.y2, REC})
                            .returned);
            EXPECT_EQ(charge.charges(), want) << std::hex << at << std::dec << " line " << c.line.x1 << ","
                                              << c.line.y1 << " " << c.line.x2 << "," << c.line.y2;
            resumed++;
        }
    }
    EXPECT_GE(resumed, 10);
}

// A far call to the bottom pass charges the pass as the flow does: the jump
// through the table once, then the case (direction 2's here), the re-check
// and the exit.
TEST(TandyClipPoints, AFarCallToTheBottomPassChargesThePassOnce) {
    M m;
    machine = &m;
    window(m, 0, 320, 0, 200);
    wanted = BOTTOM;
    taken.reset();
    cpu_trace_hook = take;
    ASSERT_TRUE(clip(m, {100, 10, 100, 250}).returned);
    ASSERT_TRUE(taken);
    M again;
    window(again, 0, 320, 0, 200);
    const Snapshot snap = *taken;
    resume_from = &snap;
    resume_at = 0x03DA;
    EntryCharge charge;
    ASSERT_TRUE(again.run(resume_here, RoutineKind::FAR, {100, 10, 100, 250, REC}).returned);
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{2, 2, 18, 6}));
}

TEST(TandyClipPoints, TheBottomPassStopsOnADirectionItHasNoCaseFor) {
    M m;
    window(m, 0, 320, 0, 200);
    Snapshot s{};
    s.regs.BX = 9;
    s.regs.SI = REC;
    resume_from = &s;
    resume_at = 0x03DA;
    testing::internal::CaptureStderr();
    const CallResult r = m.run(resume_here, RoutineKind::FAR, {0, 0, 0, 0, REC});
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "rekode: a jump table index out of range at 2AEC:03DC (Ghidra's segment): index 0012\n");
}

// The jump back to the region test after a reduction polls at 2AEC:01D1,
// where the restart goes, whether the clip was entered at its front or at
// the reduction; the line then leaves by the re-check's jump back to the
// exit at 2AEC:02FD.
std::vector<uint16_t>* poll_ips = nullptr;
bool note_poll(uint64_t) {
    poll_ips->push_back(cpu_ip);
    cpu_countdown = 1;
    return false;
}

TEST(TandyClipPoints, TheRestartAfterAReductionPollsAtTheRegionTest) {
    M m;
    window(m, 0, 320, 0, 200);
    std::vector<uint16_t> ips;
    poll_ips = &ips;
    cpu_links.sb_irq_due = note_poll;
    cpu_links.sb_next_due = nullptr;
    cpu_device_due = 0, cpu_countdown = 1;
    const CallResult r = clip(m, {0, -20000, 0, 20000});
    cpu_links.sb_irq_due = nullptr;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    // A move of each end inside the reduction, the restart, the exit.
    ASSERT_GE(ips.size(), 2u);
    EXPECT_EQ(ips.back(), 0x02FD);
    EXPECT_EQ(ips[ips.size() - 2], 0x01D1);
    EXPECT_EQ(std::count(ips.begin(), ips.end(), uint16_t(0x01D1)), 1);
}

// A far call to the region test finds the mode byte in the frame and the
// record as it stands: it reads the mode byte first, then each end's row and
// column where the tests compare them, each window cell at its compare, and
// the extents' words; an edge reads no cell. Letters: m the mode byte; y, Y
// the start and end rows, x, X their columns; a, b, l, r the window's cells;
// L the slope table's limit.
TEST(TandyClipPoints, AFarCallToTheRegionTestReadsEachWordAtItsStep) {
    struct Case {
        bool edge;
        Line line;
        const char* reads;
    };
    const Case cases[] = {
        {true, {10, 5, 12, 20}, "mYyXxL"},
        {false, {10, 5, 12, 20}, "mybaYabxlrXlrL"},
        {false, {10, 195, 12, 199}, "mybb"},
    };
    for (const Case& c : cases) {
        M m;
        machine = &m;
        window(m, 4, 300, 3, 190);
        wanted = OUTCODE;
        taken.reset();
        cpu_trace_hook = take;
        const Rid entry = c.edge ? Rid::geo_clip_edge : Rid::geo_clip_line;
        ASSERT_TRUE(m.call(entry, {c.line.x1, c.line.y1, c.line.x2, c.line.y2, REC}).returned);
        cpu_trace_hook = nullptr;
        ASSERT_TRUE(taken);
        M again;
        window(again, 4, 300, 3, 190);
        const Snapshot snap = *taken;
        resume_from = &snap;
        resume_at = 0x01D1;
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(again.run(resume_here, RoutineKind::FAR,
                                  {c.line.x1, c.line.y1, c.line.x2, c.line.y2, REC})
                            .returned);
            seen = log.all();
        }
        const uint16_t cs = M::far_to(Rid::geo_clip_line).seg;
        const auto rec = [](uint16_t f) { return cpu_linear(Tandy::dgroup, uint16_t(REC + f)); };
        const auto cell = [&](uint16_t f) { return cpu_linear(cs, uint16_t(Tandy::cs::ctx_current + f)); };
        const std::map<uint32_t, char> names = {
            {cpu_linear(Tandy::dgroup, uint16_t(resumed_bp - 4)), 'm'},
            {rec(line_rec::start_y), 'y'}, {rec(line_rec::end_y), 'Y'},
            {rec(line_rec::start_x), 'x'}, {rec(line_rec::end_x), 'X'},
            {cell(draw_ctx::clip_y_min), 'a'}, {cell(draw_ctx::clip_y_max), 'b'},
            {cell(draw_ctx::line_clip_x_min), 'l'}, {cell(draw_ctx::line_clip_x_max), 'r'},
            {cpu_linear(cs, Tandy::cs::geo_slope_limit), 'L'},
        };
        std::string reads, others;
        for (const ReadSeen& r : seen) {
            const auto n = names.find(r.linear);
            if (n != names.end()) reads += n->second;
            else if (r.linear >= rec(0) && r.linear < rec(line_rec::BYTES)) others += "+" + std::to_string(r.linear - rec(0));
        }
        EXPECT_EQ(reads, c.reads) << c.line.x1 << "," << c.line.y1 << " " << c.line.x2 << "," << c.line.y2;
        EXPECT_EQ(others, "") << "record words no step reads";
    }
}

}  // namespace JABWELL_TEST_ID
