// The whole-file loader and saver: loads and saves of the chunk-size edge
// lengths through the real DOS file layer on a temporary game folder, the
// missing-file path, and the failure paths against a DOS scripted to fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SysWholeFile, Vga, Ega, Tandy, Cga);

using Bytes = std::vector<uint8_t>;
constexpr uint16_t NAME = 0x0500, BUF_SEG = 0x5000, BUF_OFF = 0x0010;  // the test's own places

using Folder = DosFolder;

Bytes pattern(uint32_t n) {
    Bytes b(n);
    for (uint32_t i = 0; i < n; i++) b[i] = uint8_t(i * 7 + (i >> 8));
    return b;
}
uint32_t buf_lin() { return RoutineMachine::lin(BUF_SEG, BUF_OFF); }

template <class P>
std::vector<uint16_t> functions(const GameMachine<P>& m, uint8_t ah) {
    std::vector<uint16_t> v;
    for (auto [n, ax] : m.ints)
        if (n == 0x21 && hi(ax) == ah) v.push_back(ax);
    return v;
}
template <class P>
size_t count_fn(const GameMachine<P>& m, uint8_t ah) { return functions(m, ah).size(); }

struct Stop {
    uint16_t msg = 0, name = 0;
};
Stop stop;
template <class P>
void fake_fatal(GameMachine<P>& m) {
    stop = {};
    m.fake(P::Rid::sys_fatal_error).action = [] {
        stop.msg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        stop.name = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        cpu_exit_program(3);
    };
}

TYPED_TEST(SysWholeFile, LoadsWholeFilesChunkByChunk) {
    using P = TypeParam;
    struct Case {
        uint32_t size;
        size_t reads;
    };
    const Case cases[] = {{0, 1},      {1, 1},      {16, 1},      {17, 1},
                          {0x4000, 2}, {0x4001, 2}, {0x10000, 5}, {0x10001, 5}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Folder f;
        f.serve(m);
        f.put("DATA.BIN", pattern(c.size));
        m.poke_text(P::dgroup, NAME, "DATA.BIN");
        std::memset(&cpu_memory[buf_lin()], 0xEE, 0x10010);
        CallResult r = m.call(P::Rid::sys_load_file_at2, {NAME, BUF_OFF, BUF_SEG});
        EXPECT_TRUE(r.returned) << c.size;
        EXPECT_EQ(r.regs.DX, BUF_SEG) << c.size;
        EXPECT_EQ(r.regs.AX, BUF_OFF) << c.size;
        EXPECT_EQ(r.regs.DS, P::dgroup);
        EXPECT_EQ(Bytes(&cpu_memory[buf_lin()], &cpu_memory[buf_lin()] + c.size), pattern(c.size)) << c.size;
        EXPECT_EQ(cpu_memory[buf_lin() + c.size], 0xEE) << c.size;
        EXPECT_EQ(count_fn(m, 0x3F), c.reads) << c.size;
        EXPECT_EQ(count_fn(m, 0x3E), 1u) << "closed";
        // The size in paragraphs, rounded up in 16 bits, from the same file.
        r = m.call(P::Rid::sys_file_paragraphs_opt, {NAME});
        EXPECT_EQ(r.regs.AX, uint16_t(c.size / 16 + (c.size % 16 != 0))) << c.size;
    }
}

TYPED_TEST(SysWholeFile, AMissingFileReturnsZeroOrStopsAsTheEntrySays) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        int flag;  // -1: the entry takes none
        bool stops;
    };
    const Case cases[] = {{P::Rid::sys_load_file_at2, -1, false},
                          {P::Rid::sys_load_file_into, -1, true},
                          {P::Rid::sys_load_file_at, 0, false},
                          {P::Rid::sys_load_file_at, 2, true}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Folder f;
        f.serve(m);
        fake_fatal(m);
        m.poke_text(P::dgroup, NAME, "NONE.BIN");
        CallResult r = c.flag < 0 ? m.call(c.id, {NAME, BUF_OFF, BUF_SEG})
                                  : m.call(c.id, {NAME, BUF_OFF, BUF_SEG, c.flag});
        EXPECT_EQ(r.exited, c.stops) << P::addr[size_t(c.id)].name << c.flag;
        if (c.stops) {
            EXPECT_EQ(stop.msg, P::ds::msg_load_failed);
            EXPECT_EQ(stop.name, NAME);
        } else {
            EXPECT_TRUE(r.returned);
            EXPECT_EQ(r.regs.DX, 0);
            EXPECT_EQ(r.regs.AX, 0);
        }
        EXPECT_EQ(count_fn(m, 0x3F), 0u);
        EXPECT_EQ(count_fn(m, 0x3E), 0u) << "nothing was opened";
    }
}

TYPED_TEST(SysWholeFile, SavesWholeBuffersChunkByChunk) {
    using P = TypeParam;
    struct Case {
        uint32_t size;
        std::vector<uint16_t> chunks;
    };
    const Case cases[] = {{0, {}},
                          {1, {1}},
                          {16, {16}},
                          {17, {17}},
                          {0x4000, {0x4000}},
                          {0x4001, {0x4000, 1}},
                          {0x10000, {0x4000, 0x4000, 0x4000, 0x4000}},
                          {0x10001, {0x4000, 0x4000, 0x4000, 0x4000, 1}}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Folder f;
        f.serve(m);
        Bytes data = pattern(c.size);
        if (!data.empty()) std::memcpy(&cpu_memory[buf_lin()], data.data(), data.size());
        m.poke_text(P::dgroup, NAME, "SAVE.DAT");
        std::vector<uint16_t> chunks;
        m.on_int(0x21, [&chunks] {
            if (hi(cpu_regs.AX) == 0x40) chunks.push_back(cpu_regs.CX);
            DosFolder::serve_int21();
        });
        cpu_regs.SI = 0x1234, cpu_regs.DI = 0x5678;
        CallResult r = m.call(P::Rid::sys_save_file2, {NAME, BUF_OFF, BUF_SEG, int(c.size & 0xFFFF), int(c.size >> 16)});
        EXPECT_TRUE(r.returned) << c.size;
        EXPECT_EQ(r.regs.AX, 0) << c.size;
        EXPECT_EQ(r.regs.SI, 0x1234);
        EXPECT_EQ(r.regs.DI, 0x5678);
        EXPECT_EQ(r.regs.DS, P::dgroup);
        EXPECT_EQ(chunks, c.chunks) << c.size;
        EXPECT_EQ(f.get("SAVE.DAT"), data) << c.size;
        // And back through the loader.
        std::memset(&cpu_memory[buf_lin()], 0, 0x10010);
        r = m.call(P::Rid::sys_load_file_into, {NAME, BUF_OFF, BUF_SEG});
        EXPECT_EQ(Bytes(&cpu_memory[buf_lin()], &cpu_memory[buf_lin()] + c.size), data) << c.size;
    }
}

// A DOS whose create, read or write fails as the test says; the calls kept.
struct FailingDos {
    bool create_fails = false, read_fails = false;
    uint16_t write_stores = 0xFFFF;  // bytes a write stores; FFFFh: all
    bool write_fails = false;
    std::vector<uint16_t> calls;
};
template <class P>
void script(GameMachine<P>& m, FailingDos& d) {
    m.on_int(0x21, [&d] {
        uint8_t ah = hi(cpu_regs.AX);
        d.calls.push_back(uint16_t(ah << 8));
        cpu_regs.CF = 0;
        if (ah == 0x3C && d.create_fails) cpu_regs.CF = 1, cpu_regs.AX = 5;
        else if (ah == 0x3C || ah == 0x3D) cpu_regs.AX = 7;
        else if (ah == 0x3F && d.read_fails) cpu_regs.CF = 1, cpu_regs.AX = 6;
        else if (ah == 0x3F) cpu_regs.AX = 0x4000;
        else if (ah == 0x40 && d.write_fails) cpu_regs.CF = 1, cpu_regs.AX = 0x1D;
        else if (ah == 0x40) cpu_regs.AX = d.write_stores == 0xFFFF ? cpu_regs.CX : d.write_stores;
    });
}

TYPED_TEST(SysWholeFile, FailedSavesDeleteTheFileAndAnswerOrStop) {
    using P = TypeParam;
    struct Case {
        FailingDos dos;
        uint16_t code;
        std::vector<uint16_t> calls;
        const char* why;
    };
    const std::vector<Case> cases = {
        {{true, false, 0xFFFF, false, {}}, 5, {0x3C00}, "create fails: nothing to undo"},
        {{false, false, 0xFFFF, true, {}}, 0x1D, {0x3C00, 0x4000, 0x3E00, 0x4100}, "a write fails"},
        {{false, false, 0x100, false, {}}, 1, {0x3C00, 0x4000, 0x3E00, 0x4100}, "a short write: the disk is full"},
    };
    for (const Case& c : cases) {
        for (bool stops : {false, true}) {
            GameMachine<P> m;
            fake_fatal(m);
            FailingDos d = c.dos;
            script(m, d);
            m.poke_text(P::dgroup, NAME, "SAVE.DAT");
            CallResult r = m.call(stops ? P::Rid::sys_save_file : P::Rid::sys_save_file2,
                                  {NAME, BUF_OFF, BUF_SEG, 0x8000, 0});
            EXPECT_EQ(d.calls, c.calls) << c.why;
            if (stops) {
                EXPECT_TRUE(r.exited) << c.why;
                EXPECT_EQ(stop.msg, P::ds::msg_save_failed);
                EXPECT_EQ(stop.name, NAME);
            } else {
                EXPECT_TRUE(r.returned) << c.why;
                EXPECT_EQ(r.regs.AX, c.code) << c.why;
            }
        }
    }
}

// The load's and the save's stops: DS set from SS (MOV, MOV), the name
// pushed, the message (MOV, PUSH), the CALL, in the block before it.
// A failed write's undo: DS from SS (MOV AX,SS; MOV DS,AX), MOV AH,41h,
// the name into DX and the INT in one block; then the flag's test, the
// code's load and the way out.
TYPED_TEST(SysWholeFile, TheDeleteChargesDsFromSsAndItsCall) {
    using P = TypeParam;
    GameMachine<P> m;
    FailingDos d{false, false, 0xFFFF, true, {}};
    script(m, d);
    m.poke_text(P::dgroup, NAME, "SAVE.DAT");
    EntryCharge charge;
    const CallResult r = m.call(P::Rid::sys_save_file2, {NAME, BUF_OFF, BUF_SEG, 0x10, 0});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(d.calls.back(), 0x4100);
    const std::vector<uint64_t> c = charge.charges();
    ASSERT_GE(c.size(), 4u);
    EXPECT_EQ(std::vector<uint64_t>(c.end() - 4, c.end()), (std::vector<uint64_t>{5, 2, 1, 6}));
}

TYPED_TEST(SysWholeFile, TheStopsChargeTheirPushesAndCall) {
    using P = TypeParam;
    for (bool save : {false, true}) {
        GameMachine<P> m;
        Folder f;
        FailingDos d{true, false, 0xFFFF, false, {}};
        if (save) script(m, d);
        else f.serve(m);
        m.poke_text(P::dgroup, NAME, save ? "SAVE.DAT" : "NONE.BIN");
        EntryCharge charge;
        uint64_t last = 0;
        m.fake(P::Rid::sys_fatal_error).action = [&] {
            last = charge.charges().empty() ? 0 : charge.charges().back();
            cpu_exit_program(3);
        };
        const CallResult r = save ? m.call(P::Rid::sys_save_file, {NAME, BUF_OFF, BUF_SEG, 0x8000, 0})
                                  : m.call(P::Rid::sys_load_file_into, {NAME, BUF_OFF, BUF_SEG});
        EXPECT_TRUE(r.exited) << save;
        EXPECT_EQ(last, 7u) << save << ": PUSH CS and the near CALL";
    }
}

TYPED_TEST(SysWholeFile, AFailedReadClosesTheFileFirst) {
    using P = TypeParam;
    for (bool stops : {false, true}) {
        GameMachine<P> m;
        fake_fatal(m);
        FailingDos d;
        d.read_fails = true;
        script(m, d);
        m.poke_text(P::dgroup, NAME, "DATA.BIN");
        CallResult r = m.call(stops ? P::Rid::sys_load_file_into : P::Rid::sys_load_file_at2, {NAME, 0, BUF_SEG});
        EXPECT_EQ(d.calls, (std::vector<uint16_t>{0x3D00, 0x3F00, 0x3E00}));
        EXPECT_EQ(r.exited, stops);
        if (!stops) {
            EXPECT_EQ(r.regs.DX | r.regs.AX, 0);
        }
    }
}

TYPED_TEST(SysWholeFile, TheChunkLoopPollsAndStepsTheSegmentOnly) {
    using P = TypeParam;
    GameMachine<P> m;
    FailingDos d;
    script(m, d);
    int reads = 0;
    std::vector<uint32_t> targets;
    m.on_int(0x21, [&] {
        uint8_t ah = hi(cpu_regs.AX);
        cpu_regs.CF = 0;
        if (ah == 0x3D) cpu_regs.AX = 7;
        if (ah == 0x3F) {
            targets.push_back(uint32_t(cpu_regs.DS) << 16 | cpu_regs.DX);
            cpu_regs.AX = ++reads < 3 ? 0x4000 : 0x20;
        }
    });
    m.poke_text(P::dgroup, NAME, "DATA.BIN");
    CallResult r = m.call(P::Rid::sys_load_file_at2, {NAME, 0xC000, BUF_SEG});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(targets, (std::vector<uint32_t>{0x5000C000u, 0x5400C000u, 0x5800C000u}));
    EXPECT_EQ(r.regs.DX, BUF_SEG);
    EXPECT_EQ(r.regs.AX, 0xC000);
}

// Each read loads the segment reached so far (DS), then the offset (DX)
// from the frame, the handle before them (or after them in a program whose
// read loads it last); the segment's step reads it again; the close loads
// the handle. Every entry of the loader shares those steps.
TYPED_TEST(SysWholeFile, EachReadLoadsTheHandleThenTheSegmentThenTheOffset) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct Case {
        Rid entry;
        std::vector<uint16_t> args;
    } cases[] = {{Rid::sys_load_file_at, {NAME, BUF_OFF, BUF_SEG, 0}},
                 {Rid::sys_load_file_at2, {NAME, BUF_OFF, BUF_SEG}},
                 {Rid::sys_load_file_into, {NAME, BUF_OFF, BUF_SEG}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(P::addr[size_t(c.entry)].name);
        GameMachine<P> m;
        int reads = 0;
        uint16_t bp = 0;
        m.on_int(0x21, [&] {
            const uint8_t ah = hi(cpu_regs.AX);
            cpu_regs.CF = 0;
            if (ah == 0x3D) cpu_regs.AX = 7;
            if (ah == 0x3F) bp = cpu_regs.BP, cpu_regs.AX = ++reads < 2 ? 0x4000 : 0x20;
        });
        m.poke_text(P::dgroup, NAME, "DATA.BIN");
        ReadLog log;
        CallResult r;
        if (c.args.size() == 4) r = m.call(c.entry, {c.args[0], c.args[1], c.args[2], c.args[3]});
        else r = m.call(c.entry, {c.args[0], c.args[1], c.args[2]});
        ASSERT_TRUE(r.returned);
        const std::string pass = requires { P::file_handle_last; } ? "SOHS" : "HSOS";
        EXPECT_EQ(read_letters(log.all(), cpu_linear(r.regs.SS, bp), {{-2, 'H'}, {-4, 'O'}, {-6, 'S'}}),
                  pass + pass + "H");
    }
}

// A save of 4001h bytes (two passes, the second one's subtraction
// borrowing) under a read log: the reads of the frame words named, as
// letters in the order read.
template <class P>
std::string save_pass_reads(std::initializer_list<std::pair<int, char>> names) {
    GameMachine<P> m;
    uint16_t bp = 0;
    m.on_int(0x21, [&] {
        const uint8_t ah = hi(cpu_regs.AX);
        cpu_regs.CF = 0;
        if (ah == 0x3C) cpu_regs.AX = 7;
        if (ah == 0x40) bp = cpu_regs.BP, cpu_regs.AX = cpu_regs.CX;
    });
    m.poke_text(P::dgroup, NAME, "SAVE.DAT");
    ReadLog log;
    const CallResult r = m.call(P::Rid::sys_save_file2, {NAME, BUF_OFF, BUF_SEG, 0x4001, 0});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    return read_letters(log.all(), cpu_linear(r.regs.SS, bp), names);
}

// Each pass tests the count (its low word, then its high word), then
// subtracts the chunk in the count's words, the SUB and the SBB each
// reading its word again.
TYPED_TEST(SysWholeFile, EachWritePassSubtractsTheChunkInTheCountWords) {
    EXPECT_EQ(save_pass_reads<TypeParam>({{12, 'L'}, {14, 'C'}}), "LCLC" "LCLC" "LC");
}

// Each write loads the handle before the segment and the offset, or after
// them in a program whose read loads it last; the segment word's step
// reads it again; the close loads the handle.
TYPED_TEST(SysWholeFile, EachWriteLoadsTheSegmentBeforeTheOffset) {
    using P = TypeParam;
    const std::string write = requires { P::file_handle_last; } ? "SOK" : "KSO";
    EXPECT_EQ(save_pass_reads<P>({{-2, 'K'}, {8, 'O'}, {10, 'S'}}), write + "S" + write + "S" + "K");
}

// The JC after each DOS call is charged on both its ways: the time from
// one read or write to the next (a pass), from the last to the close, and
// from a failed open or create to the return.
TYPED_TEST(SysWholeFile, EachDosCallsCarryTestIsCharged) {
    using P = TypeParam;
    struct Case {
        bool save;
        FailingDos dos;
        std::vector<uint64_t> gaps;  // cycles from each DOS call to the next, then to the return
    };
    const Case cases[] = {
        // Open, two full reads, a short one, the close.
        {false, {}, {2 + 6, 1 + 3 + 6, 1 + 3 + 6, 1 + 3 + 3, 3 + 4}},
        {false, {false, true, 0xFFFF, false, {}}, {2 + 6, 1 + 3, 2 + 2 + 4}},
        // Create, two writes of 4000h bytes, the close.
        {true, {}, {2 + 3 + 6 + 6, 1 + 2 + 2 + 3 + 6 + 6, 1 + 2 + 2 + 3 + 3, 2 + 6}},
        {true, {true, false, 0xFFFF, false, {}}, {1 + 2 + 2 + 1 + 6}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        FailingDos d = c.dos;
        int reads = 0;
        std::vector<uint64_t> at;
        m.on_int(0x21, [&] {
            at.push_back(cpu_cycles);
            uint8_t ah = hi(cpu_regs.AX);
            cpu_regs.CF = 0;
            if (ah == 0x3C && d.create_fails) cpu_regs.CF = 1, cpu_regs.AX = 5;
            else if (ah == 0x3C || ah == 0x3D) cpu_regs.AX = 7;
            else if (ah == 0x3F && d.read_fails) cpu_regs.CF = 1, cpu_regs.AX = 6;
            else if (ah == 0x3F) cpu_regs.AX = ++reads < 3 ? 0x4000 : 0x20;
            else if (ah == 0x40) cpu_regs.AX = cpu_regs.CX;
        });
        m.poke_text(P::dgroup, NAME, "DATA.BIN");
        CallResult r = c.save ? m.call(P::Rid::sys_save_file2, {NAME, BUF_OFF, BUF_SEG, 0x8000, 0})
                              : m.call(P::Rid::sys_load_file_at2, {NAME, BUF_OFF, BUF_SEG});
        ASSERT_TRUE(r.returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> gaps;
        for (size_t i = 1; i < at.size(); i++) gaps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(gaps, c.gaps) << c.save << " " << c.dos.create_fails << c.dos.read_fails;
    }
}

}  // namespace
