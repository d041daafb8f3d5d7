// The one-plane run-length encoder's frame: every local at its BP offset,
// read by stand-ins for the run measure (while an entry is packed) and for
// the block shrink (at the end), over a packed entry and a raw one.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "game/common/modules/rle_pack_frame.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/pack_arena.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(RlePackFrame, Vga, Tandy);

using namespace rle_pack_frame;
constexpr uint16_t SRC = 0x5000, DST = 0x7000;

// The 58 bytes below BP as the stand-in finds them.
struct Frame {
    std::vector<uint8_t> b;
    static Frame take() {
        Frame f;
        for (int d = -int(LOCALS); d < 0; d++) f.b.push_back(cpu_memory[cpu_linear(cpu_regs.SS, uint16_t(cpu_regs.BP + d))]);
        return f;
    }
    uint16_t word(int d) const {
        const size_t i = size_t(d + int(LOCALS));
        return uint16_t(b[i] | b[i + 1] << 8);
    }
    uint32_t dword(int d) const { return word(d) | uint32_t(word(d + 2)) << 16; }
    Far far(int d) const { return Far{word(d), word(d + 2)}; }
    std::string name() const { return std::string(b.begin(), b.begin() + 4); }
};

// Two entries back to back: "PICT" 3 x 2, pixels 1 2 6 6 6 6 (a literal
// pair, then a run of four), and "!RAW" 2 x 1, pixels 8 9.
void write_archive(RoutineMachine& m) {
    const std::vector<uint8_t> a = {
        0x12, 0x34, 0x56, 0x00, 2, 0,  // size field, count
        'P', 'I', 'C', 'T', '!', 'R', 'A', 'W',
        0, 0, 0, 0, 22, 0, 0, 0,       // offsets from the data area
        3, 0, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 6, 6, 6, 6,
        2, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 8, 9,
        0x42};
    for (size_t i = 0; i < a.size(); i++) m.poke(SRC, uint16_t(i), {a[i]});
}

// The head (6 + 4N bytes) is copied a byte a pass: the two pointers'
// LES with the read and the store, three INCs, the index's compare with
// the bound and the jump: 9 a byte, 14 passes for the two entries.
TYPED_TEST(RlePackFrame, TheHeadsCopyChargesEachByte) {
    using P = TypeParam;
    GameMachine<P> m;
    write_archive(m);
    m.fake(P::Rid::mod_run_length).action = [] { cpu_regs.AX = 1; };
    m.fake(P::Rid::mem_shrink);
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    const std::vector<uint64_t> c = charge.charges();
    size_t best = 0;
    for (size_t i = 0, run = 0; i < c.size(); i++) {
        run = c[i] == 9 ? run + 1 : 0;
        best = std::max(best, run);
    }
    EXPECT_GE(best, 14u) << "fourteen passes of 9 in a row";
}

// The head copy keeps both pointers and the index in the frame: its first
// test reads the index; each byte loads the source, then the destination
// pointer (LES: the offset word, then the segment), and its three INCs and
// the compare read the two offset words and the index again.
TYPED_TEST(RlePackFrame, TheHeadCopyLoadsItsPointersAndIndexFromTheFrameEachByte) {
    using P = TypeParam;
    GameMachine<P> m;
    for (uint16_t i = 0; i < 20; i++) m.poke(SRC, i, {uint8_t(0x40 + i)});
    cpu_regs.BP = uint16_t(RoutineMachine::STACK_TOP - 0x40);
    Here<P> R{P::Rid::mod_rle_pack_archive};
    const uint16_t n = 1, bytes = uint16_t(4 * n + pack_room::HEAD);
    std::string got;
    {
        ReadLog log;
        copy_head(R, Far{0, SRC}, Far{0, DST}, n);
        got = read_letters(log.all(), cpu_linear(cpu_regs.SS, cpu_regs.BP),
                           {{HEAD_FROM, 'f'}, {HEAD_FROM + 2, 'F'}, {HEAD_TO, 't'}, {HEAD_TO + 2, 'T'}, {INDEX, 'i'}});
    }
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got.substr(0, 5), "ifFtT") << got;
    EXPECT_EQ(std::count(got.begin(), got.end(), 'f'), 2 * bytes) << got;
    EXPECT_EQ(std::count(got.begin(), got.end(), 't'), 2 * bytes) << got;
    EXPECT_EQ(std::count(got.begin(), got.end(), 'F'), bytes) << got;
    EXPECT_EQ(std::count(got.begin(), got.end(), 'T'), bytes) << got;
    EXPECT_EQ(std::count(got.begin(), got.end(), 'i'), 2 * bytes + 1) << got;
    for (uint16_t i = 0; i < bytes; i++) EXPECT_EQ(m.byte(DST, i), 0x40 + i) << i;
}

// The head copy's loop is entered at its test at the foot: every JL taken,
// the one into the first pass included, polls before that pass's byte; the
// last test falls through, so no poll sees the last byte written.
TYPED_TEST(RlePackFrame, TheHeadCopyPollsOnlyWhereItJumpsBack) {
    using P = TypeParam;
    for (uint16_t n : {0, 1, 3}) {
        SCOPED_TRACE(n);
        GameMachine<P> m;
        for (uint16_t i = 0; i < 20; i++) m.poke(SRC, i, {uint8_t(0x40 + i)});
        Here<P> R{P::Rid::mod_rle_pack_archive};
        const uint16_t bytes = uint16_t(4 * n + pack_room::HEAD);
        const uint64_t before = cpu_cycles;
        std::vector<long> written;  // the bytes already copied at each poll
        {
            PollTrail trail(m.traces, [&] {
                long k = 0;
                while (k < bytes && m.byte(DST, uint16_t(k)) != 0) k++;
                return k;
            });
            copy_head(R, Far{0, SRC}, Far{0, DST}, n);
            for (const auto& p : trail.polls) written.push_back(p.seen);
        }
        std::vector<long> want;
        for (long k = 0; k < bytes; k++) want.push_back(k);
        EXPECT_EQ(written, want) << "a poll before each pass, none after the last";
        EXPECT_EQ(cpu_cycles - before, 9u * bytes);
        for (uint16_t i = 0; i < bytes; i++) EXPECT_EQ(m.byte(DST, i), 0x40 + i) << i;
        EXPECT_EQ(m.byte(DST, bytes), 0) << "nothing past the head";
    }
}

// The packer's way in: the frame and the count's call (8); after it the
// count's store, the head's bound and the head copy's set-up with its first
// test (15) before the first byte.
TYPED_TEST(RlePackFrame, TheWayInChargesTheFrameAndTheHeadCopysSetUp) {
    using P = TypeParam;
    GameMachine<P> m;
    write_archive(m);
    m.fake(P::Rid::mod_run_length).action = [] { cpu_regs.AX = 1; };
    m.fake(P::Rid::mem_shrink);
    uint64_t start = 0, at_count = 0;
    m.fake(P::Rid::surf_shape_table_count).action = [&] {
        at_count = cpu_cycles;
        cpu_regs.AX = 2;
    };
    uint64_t first_poll = 0;
    {
        PollTrail trail(m.traces);
        start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
        ASSERT_FALSE(trail.polls.empty());
        first_poll = trail.polls[0].cycles;
    }
    EXPECT_EQ(at_count - start, 8u);
    // The Tandy encoder works out the offset slot before the head copy.
    EXPECT_EQ(first_poll - at_count, (std::is_same_v<P, Tandy> ? 20u : 15u));
}

TYPED_TEST(RlePackFrame, EveryLocalAtItsOffset) {
    using P = TypeParam;
    GameMachine<P> m;
    write_archive(m);
    // What the stack held before: no local may keep it by chance.
    for (uint16_t o = 0xFE00; o < RoutineMachine::STACK_TOP; o++) m.poke(P::dgroup, o, {0xA5});
    std::vector<Frame> at_runs;
    Fake& run = m.fake(P::Rid::mod_run_length);
    run.action = [&] {
        at_runs.push_back(Frame::take());
        const Far p{run.calls.back().args[0], run.calls.back().args[1]};
        uint16_t n = 0;
        while (m.byte(p.seg, uint16_t(p.off + n)) == m.byte(p.seg, p.off)) n++;
        cpu_regs.AX = n;
    };
    Frame at_end;
    Fake& shrink = m.fake(P::Rid::mem_shrink);
    shrink.action = [&] { at_end = Frame::take(); };
    ASSERT_TRUE(m.call(P::Rid::mod_rle_pack_archive, {Far{0, SRC}, Far{0, DST}}).returned);
    ASSERT_EQ(at_runs.size(), 3u);
    ASSERT_EQ(shrink.count(), 1u);

    // The entry's data: PICT at 5001:0006 (normalised), its pixels from
    // offset 16h; the output normalised to 7001:0006, its pixels from 16h.
    const Far pict{0x0006, 0x5001}, pixels{0x0016, 0x5001};
    struct Step {
        uint16_t scan, pending;
    };
    const Step steps[] = {{0x16, 0}, {0x17, 1}, {0x18, 2}};  // two literal pixels taken, one by one
    for (size_t k = 0; k < 3; k++) {
        const Frame& f = at_runs[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(f.far(LITERAL_START), pixels);
        EXPECT_EQ(f.far(WRITE), (Far{0x0016, 0x7001})) << "the header copied";
        EXPECT_EQ(f.far(ENTRY), pict);
        EXPECT_EQ(f.word(PENDING), steps[k].pending);
        if (k > 0) {
            EXPECT_EQ(f.word(RUN), 1) << "the last run measured";
        }
        EXPECT_EQ(f.dword(WRITE_LINEAR), 0x70016u);
        EXPECT_EQ(f.far(SLOT), (Far{0x0012, DST})) << "past the entry's slot";
        EXPECT_EQ(f.far(HEAD_TO), (Far{0x000E, DST}));
        EXPECT_EQ(f.word(REMAINING), 6);
        EXPECT_EQ(f.far(DATA_START), (Far{0x0016, DST}));
        EXPECT_EQ(f.word(COUNT), 2);
        EXPECT_EQ(f.word(INDEX), 0);
        EXPECT_EQ(f.far(SCAN), (Far{steps[k].scan, pict.seg}));
        EXPECT_EQ(f.word(INNER), 16) << "the header's bytes";
        EXPECT_EQ(f.far(HEAD_FROM), (Far{0x000E, SRC}));
        EXPECT_EQ(f.name(), "PICT");
    }

    // PICT packed to FE 01 02 04 06 00, so the raw entry's header goes to
    // 7002:000C and its two pixels after it; RAW is at 5002:000C.
    const Frame& f = at_end;
    const bool tandy = std::is_same_v<P, Tandy>;
    // The raw copy runs through the scan pointer in the Tandy encoder and
    // through the literal start in the MCGA/VGA packer.
    EXPECT_EQ(f.far(LITERAL_START), (Far{uint16_t(tandy ? 0x1C : 0x1E), 0x5002}));
    EXPECT_EQ(f.far(SCAN), (Far{uint16_t(tandy ? 0x1E : 0x1C), 0x5002}));
    EXPECT_EQ(f.far(WRITE), (Far{0x001E, 0x7002}));
    EXPECT_EQ(f.far(ENTRY), (Far{0x000C, 0x5002}));
    EXPECT_EQ(f.word(PENDING), 0);
    EXPECT_EQ(f.word(RUN), 4) << "PICT's run of four";
    EXPECT_EQ(f.dword(WRITE_LINEAR), 0x7003Eu) << "measured again for the size";
    EXPECT_EQ(f.far(SLOT), (Far{0x0016, DST}));
    EXPECT_EQ(f.word(REMAINING), 2);
    EXPECT_EQ(f.word(INDEX), 2) << "the entry index at its end";
    EXPECT_EQ(f.word(INNER), 2) << "the raw pixels";
    EXPECT_EQ(f.dword(TOTAL), 4u) << "62 bytes in paragraphs";
    EXPECT_EQ(f.name(), "!RAW");
    EXPECT_EQ(shrink.arg(0, 2), 4);
    const std::vector<uint8_t> pict_out = {0xFE, 1, 2, 0x04, 6, 0x00};
    for (size_t i = 0; i < pict_out.size(); i++) EXPECT_EQ(m.byte(0x7001, uint16_t(0x16 + i)), pict_out[i]) << i;
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The packers' shared byte steps, in every program's packer: a byte put
// (LES, the store, the offset's INC) and a copy of n bytes (the counter's
// set-up and jump to its test, 9 a byte, the last test's compare and jump),
// and what each pixel of a raw entry adds to the packer's run.
JABWELL_PROGRAMS(PackerByteSteps, Vga, Ega, Cga, Tandy);

template <class P>
typename P::Rid packer_of() {
    if constexpr (requires { P::Rid::mod_picture_pack; }) return P::Rid::mod_picture_pack;
    else if constexpr (requires { P::Rid::gfx_rle_pack_archive_ega; }) return P::Rid::gfx_rle_pack_archive_ega;
    else return P::Rid::mod_rle_pack_archive;
}

TYPED_TEST(PackerByteSteps, PutsAndCopiesChargeTheirInstructions) {
    using P = TypeParam;
    GameMachine<P> m;
    Here<P> R{packer_of<P>()};
    Far from{0, SRC}, to{0, DST};
    for (uint16_t i = 0; i < 8; i++) m.poke(SRC, i, {uint8_t(0x30 + i)});
    uint64_t before = cpu_cycles;
    pack_room::put(R, to, 0x81);
    EXPECT_EQ(cpu_cycles - before, 3u) << "a put";
    for (uint16_t n : {0, 1, 5}) {
        before = cpu_cycles;
        // The copy's test at its foot, entered by a JMP: a poll into each
        // byte's pass, the first included, none after the last.
        PollTrail trail(m.traces);
        pack_room::copy(R, from, to, n);
        EXPECT_EQ(cpu_cycles - before, 9u * n + 4) << "a copy of " << n;
        EXPECT_EQ(trail.polls.size(), size_t(n)) << "a copy of " << n;
        if (n > 0) {
            EXPECT_EQ(trail.polls[0].cycles - before, 4u) << "the first poll before the first byte";
        }
    }
    EXPECT_EQ(m.byte(DST, 0), 0x81);
    for (uint16_t i = 0; i < 6; i++) EXPECT_EQ(m.byte(DST, uint16_t(1 + i)), 0x30 + i) << i;
    EXPECT_EQ(pack_arena::raw_pixel_charge<P>(packer_of<P>()), 9u) << "a raw pixel";
}

// Each stretch between two of a packer's address conversions (the output
// pointer made linear and normalised, the entry's offset as the difference
// of two linear addresses, the size as another) charges at least the ADD SP
// after the call before, the pushes of its argument words and the CALL.
TYPED_TEST(PackerByteSteps, TheAddressConversionsChargeTheirPushesAndCalls) {
    using P = TypeParam;
    GameMachine<P> m;
    pack_arena::Bytes data = pack_arena::header(2, 1);
    for (uint8_t b : {1, 2}) data.push_back(b);
    const pack_arena::Bytes more = pack_arena::header(3, 1);
    data.insert(data.end(), more.begin(), more.end());
    for (uint8_t b : {5, 5, 5, 9}) data.push_back(b);
    pack_arena::place(SRC, pack_arena::archive(2, {"!ABC", "DEFG"}, {0, 18}, data));
    m.fake(P::Rid::mem_shrink);
    CallLog log;
    pack_arena::watch_address_conversions(m, log);
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(packer_of<P>(), {Far{0, SRC}, Far{0, DST}}).returned);
    ASSERT_GE(log.lines.size(), 8u);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

// The stretches before each entry's two look-ups: the index's test against
// the count (MOV, CMP and the jump where both lie in the frame, CMP and the
// jump where the packer keeps them in registers), the index and the
// source's two words pushed and the CALL; then the ADD SP, the entry's
// pointer stored, the name's address (LEA, PUSH), the index and the source
// pushed and the CALL.
TYPED_TEST(PackerByteSteps, EachEntrysLookUpsChargeTheirTestAndPushes) {
    using P = TypeParam;
    GameMachine<P> m;
    pack_arena::Bytes data = pack_arena::header(2, 1);
    for (uint8_t b : {1, 2}) data.push_back(b);
    pack_arena::place(SRC, pack_arena::archive(2, {"!ABC"}, {0}, data));
    m.fake(P::Rid::mem_shrink);
    EntryCharge charge;
    std::vector<uint64_t> before_entry, before_name;
    m.fake(P::Rid::surf_shape_table_entry).action = [&m, &charge, &before_entry] {
        before_entry.push_back(charge.charges().back());
        const uint16_t off = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)), seg = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        const uint32_t at = uint32_t(seg) * 16 + off + 6 + 8u * m.word(seg, uint16_t(off + 4));
        cpu_regs.AX = uint16_t(at & 15), cpu_regs.DX = uint16_t(at >> 4);
    };
    m.fake(P::Rid::surf_shape_table_name).action = [&m, &charge, &before_name] {
        before_name.push_back(charge.charges().back());
        const uint16_t to = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 10));
        for (uint16_t k = 0; k < 4; k++) m.poke(cpu_regs.SS, uint16_t(to + k), {uint8_t("!ABC"[k])});
    };
    ASSERT_TRUE(m.call(packer_of<P>(), {Far{0, SRC}, Far{0, DST}}).returned);
    const uint64_t test = std::is_same_v<P, Vga> || std::is_same_v<P, Tandy> ? 3 : 2;
    EXPECT_EQ(before_entry, (std::vector<uint64_t>{test + 4, test + 4}));
    EXPECT_EQ(before_name, (std::vector<uint64_t>{9, 9}));
}

}  // namespace JABWELL_TEST_ID
