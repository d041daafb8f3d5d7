// File sizes, packed sizes and the directory search, against a DOS scripted
// by the test, and the search once more through the real DOS layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/dos_folder.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SysFiles, Vga, Ega, Tandy, Cga);

// Files by name with their bytes (or only a length), one handle at a time;
// the directory search yields `found` in order.
struct Dos {
    std::map<std::string, std::vector<uint8_t>> files;
    std::map<std::string, uint32_t> lengths;  // files given only by their length
    std::vector<std::string> found;
    size_t next_found = 0;
    std::vector<uint16_t> calls;  // AX, or AH << 8 for the functions with a subfunction in AL unset
    std::string open_name;
    uint16_t dta = 0, cx_at_find = 0;
    bool open = false;
    uint16_t sp_at_seek = 0;  // SP at the last seek, and how many reads a read log held then
    size_t reads_at_seek = 0;
};

template <class P>
void script_dos(GameMachine<P>& m, Dos& dos) {
    m.on_int(0x21, [&m, &dos] {
        uint8_t ah = hi(cpu_regs.AX);
        dos.calls.push_back(ah == 0x3D || ah == 0x42 ? cpu_regs.AX : uint16_t(ah << 8));
        cpu_regs.CF = 0;
        auto fail = [](uint16_t code) { cpu_regs.CF = 1, cpu_regs.AX = code; };
        switch (ah) {
        case 0x3D: {
            std::string name = m.ds_text(cpu_regs.DX);
            if (!dos.files.count(name) && !dos.lengths.count(name)) return fail(2);
            dos.open_name = name;
            dos.open = true;
            cpu_regs.AX = 5;
            break;
        }
        case 0x42: {
            uint32_t len = dos.lengths.count(dos.open_name) ? dos.lengths[dos.open_name]
                                                            : uint32_t(dos.files[dos.open_name].size());
            set_dx_ax(lo(cpu_regs.AX) == 2 ? len : 0);
            dos.sp_at_seek = cpu_regs.SP;
            dos.reads_at_seek = read_log_detail::seen.size();
            break;
        }
        case 0x3F: {
            const std::vector<uint8_t>& f = dos.files[dos.open_name];
            uint16_t n = uint16_t(std::min<size_t>(cpu_regs.CX, f.size()));
            for (uint16_t i = 0; i < n; i++) cpu_write_byte(cpu_regs.DS, uint16_t(cpu_regs.DX + i), f[i]);
            cpu_regs.AX = n;
            break;
        }
        case 0x3E:
            dos.open = false;
            break;
        case 0x1A:
            dos.dta = cpu_regs.DX;
            break;
        case 0x4E:
            dos.cx_at_find = cpu_regs.CX;
            dos.next_found = 0;
            [[fallthrough]];
        case 0x4F: {
            if (dos.next_found >= dos.found.size()) return fail(0x12);
            const std::string& name = dos.found[dos.next_found++];
            for (size_t i = 0; i < 13; i++)
                cpu_write_byte(cpu_regs.DS, uint16_t(dos.dta + 0x1E + i), uint8_t(i < name.size() ? name[i] : 0));
            break;
        }
        default:
            break;
        }
    });
}

// The fatal stop stands in as the game's: it keeps its message and path and ends the program with 3.
struct Stop {
    uint16_t msg = 0, path = 0;
};
Stop stop;

template <class P>
void fake_fatal(GameMachine<P>& m) {
    stop = {};
    m.fake(P::Rid::sys_fatal_error).action = [] {
        stop.msg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        stop.path = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        cpu_exit_program(3);
    };
}

constexpr uint16_t PATH = 0x0500;  // the test's own place

TYPED_TEST(SysFiles, FileParagraphsRoundUpAndCloseTheFile) {
    using P = TypeParam;
    struct Case {
        uint32_t length;
        uint16_t paras;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {16, 1}, {17, 2}, {0xFFFF0, 0xFFFF}, {0x100000, 0}, {0x100001, 1}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Dos dos;
        dos.lengths["GAME.DAT"] = c.length;
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, "GAME.DAT");
        cpu_regs.SI = 0x1234, cpu_regs.DI = 0x5678;
        CallResult r = m.call(P::Rid::sys_file_paragraphs, {PATH, 1});
        EXPECT_TRUE(r.returned) << c.length;
        EXPECT_EQ(r.regs.AX, c.paras) << c.length;
        EXPECT_EQ(r.regs.DX, uint16_t(c.length >> 20)) << "the count is taken after the seek back: " << c.length;
        EXPECT_EQ(dos.calls, (std::vector<uint16_t>{0x3D00, 0x4202, 0x4200, 0x3E00})) << c.length;
        EXPECT_FALSE(dos.open) << c.length;
        EXPECT_EQ(r.regs.SI, 0x1234);
        EXPECT_EQ(r.regs.DI, 0x5678);
        EXPECT_EQ(r.regs.DS, P::dgroup);
        EXPECT_EQ(m.traces, (std::vector<uint32_t>{Here<P>::id_of(P::Rid::sys_file_paragraphs),
                                                   Here<P>::id_of(P::Rid::sys_file_paragraphs_body)}))
            << "runs through the shared body";
    }
}

// The length waits on the stack across the seek back to the start; the two
// POPs are the only reads of its words (AX's first).
TYPED_TEST(SysFiles, TheLengthIsReadOffTheStackOnlyByItsPops) {
    using P = TypeParam;
    for (const typename P::Rid id :
         {P::Rid::sys_file_paragraphs, P::Rid::sys_file_paragraphs_opt, P::Rid::sys_file_paragraphs_req}) {
        GameMachine<P> m;
        Dos dos;
        dos.lengths["A"] = 0x12345;
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, "A");
        std::vector<ReadSeen> after;
        {
            ReadLog log;
            CallResult r = m.call(id, {PATH, 1});
            ASSERT_TRUE(r.returned) << P::addr[size_t(id)].name;
            EXPECT_EQ(r.regs.AX, 0x1235) << P::addr[size_t(id)].name;
            after.assign(log.all().begin() + ptrdiff_t(dos.reads_at_seek), log.all().end());
        }
        const uint32_t top = RoutineMachine::lin(cpu_regs.SS, dos.sp_at_seek);
        EXPECT_EQ(read_letters(after, top, {{0, 'a'}, {2, 'd'}}), "ad") << P::addr[size_t(id)].name;
    }
}

TYPED_TEST(SysFiles, MissingFileYieldsZeroOrStops) {
    using P = TypeParam;
    struct Case {
        typename P::Rid entry;
        std::vector<int> args;  // after the path
        bool stops;
        uint32_t id;
    };
    const Case cases[] = {
        {P::Rid::sys_file_paragraphs, {0}, false, Here<P>::id_of(P::Rid::sys_file_paragraphs)},
        {P::Rid::sys_file_paragraphs, {2}, true, Here<P>::id_of(P::Rid::sys_file_paragraphs)},
        {P::Rid::sys_file_paragraphs_opt, {}, false, Here<P>::id_of(P::Rid::sys_file_paragraphs_opt)},
        {P::Rid::sys_file_paragraphs_req, {}, true, Here<P>::id_of(P::Rid::sys_file_paragraphs_req)},
        {P::Rid::res_packed_paragraphs, {0}, false, Here<P>::id_of(P::Rid::res_packed_paragraphs)},
        {P::Rid::res_packed_paragraphs, {1}, true, Here<P>::id_of(P::Rid::res_packed_paragraphs)},
        {P::Rid::res_packed_paragraphs_opt, {}, false, Here<P>::id_of(P::Rid::res_packed_paragraphs_opt)},
        {P::Rid::res_packed_paragraphs_req, {}, true, Here<P>::id_of(P::Rid::res_packed_paragraphs_req)},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Dos dos;
        script_dos(m, dos);
        fake_fatal(m);
        m.poke_text(P::dgroup, PATH, "NONE.DAT");
        cpu_regs.AX = 0x4444;
        CallResult r = c.args.empty() ? m.call(c.entry, {PATH}) : m.call(c.entry, {PATH, c.args[0]});
        EXPECT_EQ(m.traces.front(), c.id);
        if (c.stops) {
            EXPECT_TRUE(r.exited) << std::hex << c.id;
            EXPECT_EQ(r.exit_code, 3);
            EXPECT_EQ(stop.msg, P::ds::msg_file_missing);
            EXPECT_EQ(stop.path, PATH);
            EXPECT_EQ(r.regs.DS, P::dgroup) << "DS = SS for the message";
        } else {
            EXPECT_TRUE(r.returned) << std::hex << c.id;
            EXPECT_EQ(r.regs.AX, 0) << std::hex << c.id;
        }
    }
}

// The missing-file stop: DS set from SS (MOV, MOV), the name pushed, the
// message (MOV, PUSH), PUSH CS and the near CALL, in the block before it.
TYPED_TEST(SysFiles, TheMissingFileStopChargesItsPushesAndCall) {
    using P = TypeParam;
    for (typename P::Rid id : {P::Rid::sys_file_paragraphs_req, P::Rid::res_packed_paragraphs_req}) {
        GameMachine<P> m;
        Dos dos;
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, "NONE.DAT");
        EntryCharge charge;
        uint64_t last = 0;
        m.fake(P::Rid::sys_fatal_error).action = [&] {
            last = charge.charges().empty() ? 0 : charge.charges().back();
            cpu_exit_program(3);
        };
        EXPECT_TRUE(m.call(id, {PATH}).exited);
        EXPECT_EQ(last, 7u) << P::addr[size_t(id)].name;
    }
}

TYPED_TEST(SysFiles, PackedParagraphsComeFromTheUnpackedSize) {
    using P = TypeParam;
    struct Case {
        std::vector<uint8_t> bytes;
        int mode;
        uint16_t paras;
        bool stops;
        const char* why;
    };
    const Case cases[] = {
        {{0x01, 0x00, 0x01, 0x00, 0xAA}, 0, 0x10, false, "256 bytes"},
        {{0x01, 0x01, 0x01, 0x00}, 0, 0x11, false, "257 bytes"},
        {{0x7F, 0x21, 0x43, 0x05}, 0, 0x5433, false, "24 bits, method byte not looked at"},
        {{0x01, 0x00, 0x00, 0x10}, 0, 0x0000, false, "1 MB: the low 16 bits of the count"},
        {{0x01, 0x00, 0x01}, 0, 0, false, "shorter than 4 bytes: as if missing"},
        {{0x01, 0x00, 0x01}, 1, 0, true, "shorter than 4 bytes, mode 1: the stop"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Dos dos;
        dos.files["P.PAK"] = c.bytes;
        script_dos(m, dos);
        fake_fatal(m);
        m.poke_text(P::dgroup, PATH, "P.PAK");
        CallResult r = m.call(P::Rid::res_packed_paragraphs, {PATH, c.mode});
        EXPECT_FALSE(dos.open) << c.why;
        EXPECT_EQ(dos.calls.back(), 0x3E00) << "closed: " << c.why;
        if (c.stops) {
            EXPECT_TRUE(r.exited) << c.why;
            EXPECT_EQ(stop.msg, P::ds::msg_file_missing) << c.why;
        } else {
            EXPECT_TRUE(r.returned) << c.why;
            EXPECT_EQ(r.regs.AX, c.paras) << c.why;
        }
    }
}

// The header read into the frame gives its size as the word at its second
// byte and then the byte after that word, for every packed entry.
TYPED_TEST(SysFiles, PackedParagraphsTakeTheSizeAsAWordThenAByte) {
    using P = TypeParam;
    const std::vector<uint8_t> header = {0x5A, 0xC3, 0xB2, 0x07};
    for (auto id : {P::Rid::res_packed_paragraphs, P::Rid::res_packed_paragraphs_opt, P::Rid::res_packed_paragraphs_req}) {
        GameMachine<P> m;
        Dos dos;
        dos.files["P.PAK"] = header;
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, "P.PAK");
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(id, {PATH, 0}).returned);
            seen = log.all();
        }
        const uint8_t* at = std::search(cpu_memory, cpu_memory + MEMORY_SIZE, header.begin(), header.end());
        ASSERT_NE(at, cpu_memory + MEMORY_SIZE) << "the header in the frame";
        const uint32_t a = uint32_t(at - cpu_memory);
        std::vector<ReadSeen> of_header;
        for (const ReadSeen& r : seen)
            if (r.linear >= a && r.linear < a + 4) of_header.push_back(r);
        EXPECT_EQ(of_header, (std::vector<ReadSeen>{{a + 1, 2}, {a + 3, 1}})) << P::addr[size_t(id)].name;
    }
}

TYPED_TEST(SysFiles, FindGivesTheDirectoryPartAndTheNameFound) {
    using P = TypeParam;
    struct Case {
        std::string pattern;
        std::string want;
    };
    const std::string long_dir = std::string(80, 'D') + "\\EFGH\\*.DAT";  // 92 bytes
    const Case cases[] = {
        {"*.DAT", "X.DAT"},
        {"C:\\DIR\\*.DAT", "C:\\DIR\\X.DAT"},
        {"C:*.*", "C:X.DAT"},
        {"SUB/*.DAT", "X.DAT"},
        {long_dir, std::string(80, 'D') + "\\EFGH\\X.DAT"},  // the name after the last separator of 87 bytes
        {std::string(86, 'D') + "\\*.DAT", std::string(86, 'D') + "\\X.DAT"},
        {std::string(90, 'D') + "\\*.DAT", "X.DAT"},  // no separator within the 87 bytes
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Dos dos;
        dos.found = {"X.DAT", "LONGNAME.DAT"};
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, c.pattern.c_str());
        cpu_regs.CX = 0x5500;
        CallResult r = m.call(P::Rid::res_find_first_file, {PATH});
        EXPECT_EQ(r.regs.AX, P::ds::find_path) << c.pattern;
        EXPECT_EQ(m.ds_text(P::ds::find_path), c.want) << c.pattern;
        EXPECT_EQ(dos.dta, P::ds::find_dta);
        EXPECT_EQ(dos.cx_at_find, 0x5506) << "attributes 6, CH as the caller left it";
        EXPECT_EQ(m.ds_word(P::ds::find_name_ptr), P::ds::find_path + c.want.size() - 5) << c.pattern;

        // Its jumps back into the find-first routine's tail are poll points:
        // to the copy, or to the 0 answer and on to the return.
        dos.dta = 0;
        cpu_countdown = 100000;
        r = m.call(P::Rid::res_find_next_file);
        EXPECT_EQ(100000 - cpu_countdown, 1) << c.pattern;
        EXPECT_EQ(r.regs.AX, P::ds::find_path);
        EXPECT_EQ(dos.dta, P::ds::find_dta) << "the transfer area set again";
        EXPECT_EQ(m.ds_text(P::ds::find_path), c.want.substr(0, c.want.size() - 5) + "LONGNAME.DAT") << c.pattern;

        cpu_countdown = 100000;
        r = m.call(P::Rid::res_find_next_file);
        EXPECT_EQ(100000 - cpu_countdown, 2) << c.pattern;
        EXPECT_EQ(r.regs.AX, 0) << "no further match";
        EXPECT_EQ(m.ds_text(P::ds::find_path), c.want.substr(0, c.want.size() - 5) + "LONGNAME.DAT")
            << "left as it was";
    }
}

// Both find routines leave through the find-first routine's return, POP DI,
// SI, DS; POP BP; RETF, found or not (after a find, the copy's 13 REP MOVSB
// steps come before it): at its offset where the program gives it, else at
// the routine's entry.
TYPED_TEST(SysFiles, TheFindRoutinesLeaveThroughTheirFiveInstructionReturn) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        bool found;
    };
    const Case cases[] = {{P::Rid::res_find_first_file, true},
                          {P::Rid::res_find_first_file, false},
                          {P::Rid::res_find_next_file, true},
                          {P::Rid::res_find_next_file, false}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Dos dos;
        if (c.found) dos.found = {"X.DAT"};
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, "C:\\*.DAT");
        m.set_ds_word(P::ds::find_name_ptr, P::ds::find_path);
        EntryCharge charge;
        const CallResult r = m.call(c.id, {PATH});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.found ? P::ds::find_path : 0);
        ASSERT_FALSE(charge.charges().empty());
        EXPECT_EQ(charge.charges().back(), 5u + (c.found ? 13u : 0u)) << c.found;
        uint16_t at = GameMachine<P>::far_to(c.id).off;
        if constexpr (requires { P::cs::find_tail_return; }) at = P::cs::find_tail_return;
        EXPECT_EQ(charge.offsets().back(), at) << c.found;
        // The copy's 20 bytes before the return: eight steps and the REP.
        const std::vector<uint64_t> charges = charge.charges();
        if (c.found) {
            ASSERT_GE(charges.size(), 2u);
            EXPECT_EQ(charges[charges.size() - 2], 8u);
        }
    }
}

TYPED_TEST(SysFiles, FindWithoutAMatchLeavesTheResultPath) {
    using P = TypeParam;
    GameMachine<P> m;
    Dos dos;
    script_dos(m, dos);
    m.poke_text(P::dgroup, P::ds::find_path, "OLD");
    m.set_ds_word(P::ds::find_name_ptr, P::ds::find_path + 2);
    m.poke_text(P::dgroup, PATH, "C:\\*.XYZ");
    CallResult r = m.call(P::Rid::res_find_first_file, {PATH});
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(m.ds_text(P::ds::find_path), "OLD");
    EXPECT_EQ(m.ds_word(P::ds::find_name_ptr), P::ds::find_path + 2);
}

// Every entry through the dispatcher, the body too: entered on its own it
// runs on a frame that an entry built.
TYPED_TEST(SysFiles, EveryEntryAnswersAtItsRuntimeAddress) {
    using P = TypeParam;
    const typename P::Rid entries[] = {
        P::Rid::sys_file_paragraphs,   P::Rid::sys_file_paragraphs_opt,   P::Rid::sys_file_paragraphs_req,
        P::Rid::res_packed_paragraphs, P::Rid::res_packed_paragraphs_opt, P::Rid::res_packed_paragraphs_req,
        P::Rid::res_find_first_file,   P::Rid::res_find_next_file};
    static Far target;
    static const auto jump = [] { EXPECT_TRUE(kit_dispatch<P>(target.seg, target.off)); };
    for (auto id : entries) {
        const uint16_t off = GameMachine<P>::far_to(id).off;
        GameMachine<P> m;
        Dos dos;
        dos.lengths["A"] = 40;
        dos.files["A"] = {1, 0x20, 0, 0};
        dos.found = {"A"};
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, "A");
        target = GameMachine<P>::far_to(id);
        CallResult r = m.run(+jump, RoutineKind::FAR, {PATH, 0});
        EXPECT_TRUE(r.returned) << std::hex << off;
        EXPECT_EQ(m.traces.front(), Here<P>::id_of(id)) << std::hex << off;
        EXPECT_NE(r.regs.AX, 0) << std::hex << off;
    }
    GameMachine<P> m;
    Dos dos;
    dos.lengths["A"] = 40;
    script_dos(m, dos);
    m.poke_text(P::dgroup, PATH, "A");
    static const auto body = [] {
        Routine::enter(6);
        Routine::push(cpu_regs.DS);
        Routine::push(cpu_regs.SI);
        Routine::push(cpu_regs.DI);
        Routine::set_local(-6, 0);
        const Far to = GameMachine<P>::far_to(P::Rid::sys_file_paragraphs_body);
        EXPECT_TRUE(kit_dispatch<P>(to.seg, to.off));
    };
    CallResult r = m.run(+body, RoutineKind::FAR, {PATH});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 3);
    EXPECT_EQ(m.traces, std::vector<uint32_t>{Here<P>::id_of(P::Rid::sys_file_paragraphs_body)});
}

// Through the real DOS layer on a folder of files: find first gives the
// layer's name of the match behind the pattern's folder part, find next the
// layer's "no more files", which leaves the path as it was.
TYPED_TEST(SysFiles, FindThroughTheDosLayerEndsWithNoMoreFiles) {
    using P = TypeParam;
    struct Case {
        std::string pattern, want;
    };
    const Case cases[] = {
        {"SCENE.DAT", "SCENE.DAT"},
        {"career.dat", "CAREER.DAT"},
        {"C:\\GAME\\SCENE.DAT", "C:\\GAME\\SCENE.DAT"},
        {"MISSING.DAT", ""},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        DosFolder f;
        f.serve(m);
        f.put("SCENE.DAT", {1, 2, 3});
        f.put("CAREER.DAT", {4});
        m.poke_text(P::dgroup, P::ds::find_path, "OLD");
        m.poke_text(P::dgroup, PATH, c.pattern.c_str());
        CallResult r = m.call(P::Rid::res_find_first_file, {PATH});
        ASSERT_TRUE(r.returned) << c.pattern;
        if (c.want.empty()) {
            EXPECT_EQ(r.regs.AX, 0) << c.pattern;
            EXPECT_EQ(m.ds_text(P::ds::find_path), "OLD");
            continue;
        }
        EXPECT_EQ(r.regs.AX, P::ds::find_path) << c.pattern;
        EXPECT_EQ(m.ds_text(P::ds::find_path), c.want) << c.pattern;
        r = m.call(P::Rid::res_find_next_file);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0) << c.pattern;
        EXPECT_EQ(m.ds_text(P::ds::find_path), c.want) << c.pattern;
    }
}

// The sizes' count: the length back off the stack (two POPs), the low word
// kept for the rounding, the 32-bit shift by four (MOV CL,4, SHR AX,CL, MOV
// BX,DX, SHR DX,CL, MOV CL,12, SHL BX,CL, OR AX,BX), TEST, JZ and INC AX
// where low bits are left; the size family stores the count at [BP-4], the
// packed family loads its 24-bit size first (MOV AX, MOV DL, XOR DH,DH).
// Ahead of it the size family's seeks: JC, the handle kept, AX, BX, CX, DX
// and the INT; PUSH DX, PUSH AX and the second seek's five.
TYPED_TEST(SysFiles, TheCountChargesItsSeeksShiftAndRounding) {
    using P = TypeParam;
    for (const uint32_t length : {uint32_t(0x20), uint32_t(0x21)}) {
        const uint64_t inc = (length & 0x0F) != 0;
        {
            GameMachine<P> m;
            Dos dos;
            dos.lengths["A"] = length;
            script_dos(m, dos);
            m.poke_text(P::dgroup, PATH, "A");
            EntryCharge charge;
            ASSERT_TRUE(m.call(P::Rid::sys_file_paragraphs_req, {PATH}).returned);
            const std::vector<uint64_t> c = charge.charges();
            ASSERT_GE(c.size(), 5u);
            EXPECT_EQ(c[2], 7u) << length;
            EXPECT_EQ(c[3], 7u) << length;
            EXPECT_EQ(c[4], 2 + 10 + inc + 1) << length;
        }
        {
            GameMachine<P> m;
            Dos dos;
            dos.files["P"] = {0x01, uint8_t(length), 0, 0};
            script_dos(m, dos);
            m.poke_text(P::dgroup, PATH, "P");
            EntryCharge charge;
            ASSERT_TRUE(m.call(P::Rid::res_packed_paragraphs_req, {PATH}).returned);
            const std::vector<uint64_t> c = charge.charges();
            ASSERT_GE(c.size(), 4u);
            EXPECT_EQ(c[2], 7u) << "JC, the handle, AH, BX, CX, LEA DX, INT: " << length;
            EXPECT_EQ(c[c.size() - 2], 3 + 10 + inc) << length;
        }
    }
}

// A missing file in mode 0: the JC, the mode's test and its jump, then
// XOR AX,AX ahead of the way out.
TYPED_TEST(SysFiles, AMissingFileInMode0ChargesItsZero) {
    using P = TypeParam;
    for (typename P::Rid id : {P::Rid::sys_file_paragraphs_opt, P::Rid::res_packed_paragraphs_opt}) {
        GameMachine<P> m;
        Dos dos;
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, "NONE.DAT");
        EntryCharge charge;
        const CallResult r = m.call(id, {PATH});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
        const std::vector<uint64_t> c = charge.charges();
        ASSERT_GE(c.size(), 3u);
        EXPECT_EQ(std::vector<uint64_t>(c.end() - 3, c.end()), (std::vector<uint64_t>{3, 1, 6})) << P::addr[size_t(id)].name;
    }
}

// The find-next routine: the find-first's entry and transfer area (8),
// MOV AH,4Fh and INT, the JC back to the 0 answer (XOR, JMP back to the
// return) or, where it falls through, the JMP back to the copy.
TYPED_TEST(SysFiles, FindNextChargesItsJumpsBackIntoTheTail) {
    using P = TypeParam;
    for (const bool found : {true, false}) {
        GameMachine<P> m;
        Dos dos;
        if (found) dos.found = {"X", "Y"};
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, "*.*");
        if (found) {
            ASSERT_TRUE(m.call(P::Rid::res_find_first_file, {PATH}).returned);
        }
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::res_find_next_file).returned);
        const std::vector<uint64_t> want =
            found ? std::vector<uint64_t>{8, 2, 1, 1, 8, 5 + 13} : std::vector<uint64_t>{8, 2, 1, 2, 5};
        EXPECT_EQ(charge.charges(), want) << found;
    }
}

// The find-first routine: its entry (PUSH BP, MOV BP,SP, three pushes) with
// the transfer area's three; the find's four; JC, ES from DS, DI, the name's
// place, SI and CX; a byte's LODSB, STOSB, OR, JZ, then ':' by its CMP and
// JZ, '\' by both tests, any other byte by both with the jump over the
// place's store, each with the place stored where it is a separator and
// the LOOP, which goes back (a poll) while bytes are left. No match: the JC
// on to the 0 answer behind the return, XOR and the JMP back, a poll.
TYPED_TEST(SysFiles, FindFirstChargesEachPassAndPollsWhereItGoesBack) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        Dos dos;
        dos.found = {"X"};
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, "C:\\A");
        EntryCharge charge;
        cpu_countdown = 100000;
        ASSERT_TRUE(m.call(P::Rid::res_find_first_file, {PATH}).returned);
        EXPECT_EQ(100000 - cpu_countdown, 4) << "one poll a byte before the zero";
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{8, 4, 7, 9, 8, 10, 9, 4, 8, 5 + 13}));
    }
    {   // Each pattern byte is read once, by its LODSB, in order; the
        // charge's look at it is the host's.
        GameMachine<P> m;
        Dos dos;
        dos.found = {"X"};
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, "C:\\A");
        const uint32_t at = uint32_t(P::dgroup) * 16 + PATH;
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::res_find_first_file, {PATH}).returned);
        EXPECT_EQ(read_letters(log.within(at, at + 5), at, {{0, 'C'}, {1, ':'}, {2, '|'}, {3, 'A'}, {4, '0'}}),
                  "C:|A0");
    }
    {   // 87 bytes with no zero: the last LOOP falls through.
        GameMachine<P> m;
        Dos dos;
        dos.found = {"X"};
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, std::string(90, 'D').c_str());
        cpu_countdown = 100000;
        ASSERT_TRUE(m.call(P::Rid::res_find_first_file, {PATH}).returned);
        EXPECT_EQ(100000 - cpu_countdown, 86);
    }
    {
        GameMachine<P> m;
        Dos dos;
        script_dos(m, dos);
        m.poke_text(P::dgroup, PATH, "*.*");
        EntryCharge charge;
        cpu_countdown = 100000;
        const CallResult r = m.call(P::Rid::res_find_first_file, {PATH});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(100000 - cpu_countdown, 1) << "the jump back to the return";
        EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{8, 4, 3, 5}));
    }
}

}  // namespace
