// The career files on a real folder through the DOS layer: loading and
// creating the career data file, the records table's insertion and removal
// compared byte for byte, the name check's search order, the menu poses,
// and saves that fail part-way leaving the old file whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/common/tests/block_arena.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/vga/program.h"
#include "game/kit/testing/dos_folder.h"
#include "game/common/career/tests/record_text_stand_in.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerFiles, Vga, Ega, Cga, Tandy);

// A word as four hex digits, as the call log prints it.
std::string hex4(uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

using Bytes = std::vector<uint8_t>;
constexpr uint16_t HELD = 0x4800;  // segment of a career data file put in memory by a test
constexpr uint16_t ROSTER_NAME = 0x4000, NAME = 0x4020;  // the test's own places
constexpr size_t ENTRY = 208;

Bytes entry(const std::string& name, int32_t earnings, uint16_t bouts = 1, uint8_t fill = 0) {
    Bytes e(ENTRY, fill);
    std::memset(e.data(), 0, 25);
    std::memcpy(e.data(), name.data(), name.size());
    e[136] = uint8_t(bouts), e[137] = uint8_t(bouts >> 8);
    for (int i = 0; i < 4; i++) e[144 + i] = uint8_t(uint32_t(earnings) >> (8 * i));
    return e;
}
Bytes join(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A career data file of the given entries (padded to ten), count as given.
Bytes data_file(const std::vector<Bytes>& entries, int count) {
    Bytes out = {uint8_t(count), 0x5A};
    for (size_t k = 0; k < 10; k++) {
        Bytes e = k < entries.size() ? entries[k] : entry("stale", 0, 0, 0xEE);
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

// The memory manager's arena filled with a byte, as earlier blocks leave it.
void fill_arena(uint8_t v) {
    const uint32_t from = RoutineMachine::lin(block_arena::START, 0), to = RoutineMachine::lin(block_arena::END, 0);
    for (uint32_t i = from; i < to; i++) cpu_memory[i] = v;
}

template <class P>
struct Career {
    GameMachine<P> m;
    DosFolder f;
    SharedCallLog log;
    bool disk_full = false, read_only = false;
    Career() {
        f.serve(m);
        m.on_int(0x21, [this] {
            uint8_t ah = hi(cpu_regs.AX);
            if (read_only && (ah == 0x3C || ah == 0x56)) {
                cpu_regs.CF = 1, cpu_regs.AX = 5;
                return;
            }
            if (disk_full && ah == 0x40) cpu_regs.CX = uint16_t(cpu_regs.CX / 2);  // half of it fits
            DosFolder::serve_int21();
        });
        block_arena::set_up(m);
        m.poke_text(P::dgroup, P::ds::career_data_name, "CAREER.DAT");
        m.poke_text(P::dgroup, P::ds::career_table_name, "RECORDS.DAT");
        m.poke_text(P::dgroup, ROSTER_NAME, "ROSTER.DAT");
        m.set_ds_word(P::ds::roster_name, ROSTER_NAME);
        m.set_ds_word(P::ds::disk_set_index, 1);
        m.set_ds_word(P::ds::disk_table_a + 2, 7);  // the disk number of set 1
        WATCH_SHARED(m, log, P::Rid, front_load_file_or_prompt, "wn");
        WATCH_SHARED(m, log, P::Rid, career_notice_dialog, "w");
        WATCH_SHARED(m, log, P::Rid, career_set_preview_pose, "nf");
        WATCH_SHARED(m, log, P::Rid, ui_decode_record_text, "wf", copy_record_text<P>);
    }
    // The career data file held in memory as the career screens hold it.
    void hold(const Bytes& file, uint16_t selection = 0) {
        for (size_t i = 0; i < file.size(); i++) cpu_memory[RoutineMachine::lin(HELD, 0) + i] = file[i];
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(P::ds::career_buffer + 2, HELD);
        m.set_ds_word(P::ds::career_selection, selection);
    }
    Bytes held(size_t n) const {
        return Bytes(cpu_memory + RoutineMachine::lin(HELD, 0), cpu_memory + RoutineMachine::lin(HELD, 0) + n);
    }
    // The folder's files (a replaced save's copy is kept in a folder of its own).
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(f.path))
            if (!e.is_directory()) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Fifty roster boxers the game can play: model numbers 0 to 15, speed
// factors 21300 - 38 x the first attribute, as the editor gives them.
Bytes playable_roster() {
    Bytes roster;
    for (int i = 0; i < 50; i++) {
        Bytes e = entry(std::string("R").append(std::to_string(i)), 0);
        e[27] = uint8_t(i % 16);
        const uint16_t speed = uint16_t(21300 - 38 * (5 * i));
        e[48] = uint8_t(speed), e[49] = uint8_t(speed >> 8);
        roster.insert(roster.end(), e.begin(), e.begin() + 136);
    }
    return roster;
}

// Ten table positions named T0..T9 with falling earnings 10000, 9000, ... 1000.
std::vector<Bytes> table_entries() {
    std::vector<Bytes> t;
    for (int p = 0; p < 10; p++)
        t.push_back(entry(std::string("T").append(std::to_string(p)), 10000 - 1000 * p, uint16_t(p + 1)));
    return t;
}

TYPED_TEST(CareerFiles, RecordsTableInsertsAndRemovesByteForByte) {
    using P = TypeParam;
    struct Case {
        const char* why;
        std::vector<Bytes> table;  // empty: no table file
        Bytes boxer;
        int16_t result;
        std::vector<int> want;  // positions of the old table, -1 for the boxer, -2 for a cleared one
    };
    std::vector<Bytes> with_z = table_entries();
    with_z[4] = entry("Z", 6000, 9);
    const Case cases[] = {
        {"a new boxer at the top: position 9 drops off", table_entries(), entry("Z", 20000, 3), 0,
         {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"the boxer's older entry at 4 removed, position 9 back", with_z, entry("Z", 8500, 10), 2,
         {0, 1, -1, 2, 3, 5, 6, 7, 8, 9}},
        {"equal earnings go below the older entry", table_entries(), entry("Z", 9000, 2), 2,
         {0, 1, -1, 2, 3, 4, 5, 6, 7, 8}},
        {"not above any position: nothing entered", table_entries(), entry("Z", 1000, 2), -1,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"no table: a new one, cleared", {}, entry("Z", 1500, 1), 0, {-1, -2, -2, -2, -2, -2, -2, -2, -2, -2}},
        {"a negative high word is below zero", table_entries(), entry("Z", -5, 1), -1,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Career<P> k;
        if (!c.table.empty()) k.f.put("RECORDS.DAT", join(c.table));
        k.hold(data_file({entry("A", 1), c.boxer}, 2), 1);
        CallResult r = k.m.call(P::Rid::career_rewrite_file);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(int16_t(r.regs.AX), c.result);
        std::vector<Bytes> want;
        for (int p : c.want) want.push_back(p == -1 ? c.boxer : p == -2 ? Bytes(ENTRY, 0) : c.table[size_t(p)]);
        EXPECT_EQ(k.f.get("RECORDS.DAT"), join(want));
        EXPECT_EQ(k.log.lines.front(), "front_load_file_or_prompt(" + hex4(P::ds::career_table_name) + ",7)");
        EXPECT_EQ(k.folder(), (std::vector<std::string>{"RECORDS.DAT"})) << "no temporary file left";
    }
}

// A new records table clears each position's bouts and earnings, the
// earnings' high word before the low, and leaves the rest as the block held it.
TYPED_TEST(CareerFiles, ANewRecordsTableClearsOnlyBoutsAndEarnings) {
    using P = TypeParam;
    Career<P> k;
    fill_arena(0xA5);
    k.hold(data_file({entry("A", 1), entry("Z", 1500, 1)}, 2), 1);
    constexpr uint16_t TABLE = 0x6000;  // the new block, in the filled arena
    k.m.fake(P::Rid::mem_alloc).action = [] { cpu_regs.DX = TABLE, cpu_regs.AX = 0; };
    k.m.fake(P::Rid::mem_free);
    const uint32_t low = RoutineMachine::lin(TABLE, 208 * 3 + 144);  // position 3's earnings
    bool seen_high_first = false;
    const std::vector<uint16_t> seen = words_seen_at_writes(uint32_t(low), uint32_t(low + 2), [&] {
        ASSERT_TRUE(k.m.call(P::Rid::career_rewrite_file).returned);
    });
    if (!seen.empty()) seen_high_first = seen.front() == 0;
    Bytes other(ENTRY, 0xA5);
    for (size_t at : {136, 137, 144, 145, 146, 147}) other[at] = 0;
    std::vector<Bytes> want(10, other);
    want[0] = entry("Z", 1500, 1);
    EXPECT_EQ(k.f.get("RECORDS.DAT"), join(want));
    EXPECT_TRUE(seen_high_first) << "the high word cleared before the low";
}

// The records table keeps the copy of position 9 in the frame, moved there
// word by word, and compares the names in two 24-byte buffers below it, each
// name decoded into its own.
TYPED_TEST(CareerFiles, TheRecordsTableComparesNamesIn24ByteBuffersOfItsFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 4 - 2;  // CS:IP, BP
    constexpr uint16_t KEPT = BP - 208;
    Career<P> k;
    std::vector<Bytes> with_z = table_entries();
    with_z[4] = entry("Z", 6000, 9);
    k.f.put("RECORDS.DAT", join(with_z));
    k.hold(data_file({entry("A", 1), entry("Z", 8500, 10)}, 2), 1);
    k.m.poke_word(P::dgroup, KEPT, 0x7777);
    const uint32_t ss = uint32_t(P::dgroup) * 16;
    const std::vector<uint16_t> seen = words_seen_at_writes(ss + KEPT + 1, ss + KEPT, [&] {
        CallResult r = k.m.call(P::Rid::career_rewrite_file);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(int16_t(r.regs.AX), 2);
    });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], 0x7777) << "position 9's first word is kept whole";
    // Positions 3, 4 and 5 against the boxer's name (entry 1 of the held
    // file); the older entry is at 5. The log line is "ui_decode_record_text(BBBB,SSSS:OOOO)".
    std::vector<std::string> buffers, boxer_reads;
    for (const std::string& l : k.log.lines)
        if (l.rfind("ui_decode_record_text(", 0) == 0) {
            buffers.push_back(l.substr(22, 4));
            if (buffers.size() % 2 == 0) boxer_reads.push_back(l.substr(27, 9));
        }
    const std::string a = hex4(uint16_t(KEPT - 24)), b = hex4(uint16_t(KEPT - 48));
    EXPECT_EQ(buffers, (std::vector<std::string>{a, b, a, b, a, b}));
    EXPECT_EQ(boxer_reads, (std::vector<std::string>(3, "4800:00D2")));
}

TYPED_TEST(CareerFiles, LoadingHoldsOnlyAFileWithEntries) {
    using P = TypeParam;
    struct Case {
        const char* why;
        int count;  // -1: no file
        uint16_t create;
        bool held, fresh;
    };
    const Case cases[] = {{"entries, no creation", 2, 0, true, false},
                          {"no entries: released", 0, 0, false, false},
                          {"no entries, create: a new empty file", 0, 1, true, true},
                          {"no file, create", -1, 1, true, true},
                          {"no file", -1, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Career<P> k;
        fill_arena(0xA5);
        Bytes file = data_file({entry("A", 5), entry("B", 6)}, c.count);
        if (c.count >= 0) k.f.put("CAREER.DAT", file);
        ASSERT_TRUE(k.m.call(P::Rid::career_load_data_file, {c.create}).returned);
        Far b = k.m.ds_far(P::ds::career_buffer);
        EXPECT_EQ(b.seg != 0, c.held);
        if (!c.held) continue;
        Bytes got(cpu_memory + RoutineMachine::lin(b.seg, b.off),
                  cpu_memory + RoutineMachine::lin(b.seg, b.off) + 2082);
        // A new file sets its count alone: the rest is what the block held,
        // the released file's bytes or the arena's.
        Bytes want = file;
        if (c.fresh && c.count < 0) want.assign(2082, 0xA5), want[0] = 0;
        EXPECT_EQ(got, want);
        // Written and released: the file holds the buffer's 2082 bytes.
        ASSERT_TRUE(k.m.call(P::Rid::career_save_data_file, {1, 1}).returned);
        EXPECT_EQ(k.m.ds_far(P::ds::career_buffer), (Far{0, 0}));
        EXPECT_EQ(k.f.get("CAREER.DAT"), want);
    }
}

TYPED_TEST(CareerFiles, StoringAProfileKeepsTheCareerFields) {
    using P = TypeParam;
    Career<P> k;
    Bytes file = data_file({entry("A", 5, 3, 0x11), entry("B", 6, 4, 0x22)}, 2);
    k.f.put("CAREER.DAT", file);
    Bytes side1(136);
    for (size_t i = 0; i < 136; i++) side1[i] = uint8_t(0x80 + i);
    for (size_t i = 0; i < 136; i++)
        cpu_memory[RoutineMachine::lin(P::dgroup, uint16_t(P::ds::side_profile + 136 + i))] = side1[i];
    ASSERT_TRUE(k.m.call(P::Rid::career_store_profile, {1, 1}).returned);
    std::copy(side1.begin(), side1.end(), file.begin() + 2 + 208);
    EXPECT_EQ(k.f.get("CAREER.DAT"), file);
    EXPECT_EQ(k.m.ds_far(P::ds::career_buffer), (Far{0, 0}));
}

// The profile goes over the entry as 68 word moves from its lowest address
// up: the entry's first word is written whole, while the profile's last
// word has not reached the entry yet.
std::vector<uint16_t> store_first_writes;
uint16_t store_last_at_first_write;
TYPED_TEST(CareerFiles, StoringAProfileMovesWordsLowestFirst) {
    using P = TypeParam;
    Career<P> k;
    const Bytes file = data_file({entry("A", 5, 3, 0x11), entry("B", 6, 4, 0x22)}, 2);
    k.m.fake(P::Rid::career_load_data_file).action = [&] { k.hold(file); };
    k.m.fake(P::Rid::career_save_data_file);
    for (uint16_t i = 0; i < 136; i += 2) k.m.set_ds_word(uint16_t(P::ds::side_profile + 136 + i), uint16_t(0xB000 + i));
    const uint16_t first = 2 + 208, last = first + 134;
    const uint16_t old_last = uint16_t(file[last] | file[last + 1] << 8);
    store_first_writes.clear();
    store_last_at_first_write = 0;
    {
        WriteWatch w(RoutineMachine::lin(HELD, first), [](uint32_t, uint16_t v) {
            store_first_writes.push_back(v);
            store_last_at_first_write = cpu_read_word(HELD, 2 + 208 + 134);
        });
        ASSERT_TRUE(k.m.call(P::Rid::career_store_profile, {1, 1}).returned);
    }
    EXPECT_EQ(store_first_writes, (std::vector<uint16_t>{0xB000}));
    EXPECT_EQ(store_last_at_first_write, old_last);
    EXPECT_EQ(cpu_read_word(HELD, last), 0xB000 + 134);
}

// A save that fails part-way (the disk full after half of a write, or a
// folder where nothing can be made) leaves the old file as it was and no
// temporary file; sys_save_file2's failure code is what the game sees.
TYPED_TEST(CareerFiles, AFailedSaveLeavesTheOldFileWhole) {
    using P = TypeParam;
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "disk full" : "read-only folder");
        Career<P> k;
        Bytes old_table = join(table_entries());
        Bytes old_data = data_file({entry("A", 1), entry("Z", 50000)}, 2);
        k.f.put("RECORDS.DAT", old_table);
        k.f.put("CAREER.DAT", old_data);
        k.hold(data_file({entry("A", 1), entry("Z", 90000)}, 2), 1);
        k.disk_full = full, k.read_only = !full;
        CallResult r = k.m.call(P::Rid::career_rewrite_file);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(int16_t(r.regs.AX), 0) << "the table in memory was updated";
        ASSERT_TRUE(k.m.call(P::Rid::career_save_data_file, {1, 0}).returned);
        EXPECT_EQ(k.f.get("RECORDS.DAT"), old_table);
        EXPECT_EQ(k.f.get("CAREER.DAT"), old_data);
        EXPECT_EQ(k.folder(), (std::vector<std::string>{"CAREER.DAT", "RECORDS.DAT"}));
        // Once the disk has room again the same save goes through.
        k.disk_full = k.read_only = false;
        ASSERT_TRUE(k.m.call(P::Rid::career_save_data_file, {1, 0}).returned);
        EXPECT_EQ(k.f.get("CAREER.DAT"), k.held(2082));
    }
}

// The name check: career entries below the count (all of them), then the
// roster only when nothing was found, then the table's entries with
// earnings; a hit ends no loop; one notice; both blocks released.
TYPED_TEST(CareerFiles, NameCheckSearchesEntriesThenRosterThenTable) {
    using P = TypeParam;
    struct Case {
        const char* why;
        const char* name;
        uint16_t found;
        size_t compares;
    };
    const Case cases[] = {
        {"the last entry below the count", "Carl", 1, 3},
        {"beyond the count: stale, not compared", "Dora", 0, 3 + 50 + 9},
        {"a roster boxer", "R7", 1, 3 + 50},
        {"a table entry with earnings: every one is compared", "T3", 1, 3 + 50 + 9},
        {"a table entry without earnings is skipped", "Gone", 0, 3 + 50 + 9},
        {"case matters", "carl", 0, 3 + 50 + 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Career<P> k;
        k.hold(data_file({entry("Abe", 1), entry("Bea", 1), entry("Carl", 1), entry("Dora", 1)}, 3));
        k.f.put("ROSTER.DAT", playable_roster());
        std::vector<Bytes> table = table_entries();
        table[5] = entry("Gone", 0, 0);
        k.f.put("RECORDS.DAT", join(table));
        k.m.poke_text(P::dgroup, NAME, c.name);
        Fake& free = k.m.fake(P::Rid::mem_free);
        CallResult r = k.m.call(P::Rid::career_name_in_use, {NAME});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.found);
        EXPECT_EQ(k.log.count("career_notice_dialog(" + hex4(P::ds::name_taken_notice) + ")"), c.found);
        size_t compares = 0;
        for (const std::string& l : k.log.lines) compares += l.rfind("ui_decode_record_text", 0) == 0;
        EXPECT_EQ(compares, c.compares);
        EXPECT_EQ(free.count(), 2u) << "the table and the roster";
        EXPECT_EQ((std::vector<std::string>{k.log.lines[0], k.log.lines[1]}),
                  (std::vector<std::string>{"front_load_file_or_prompt(4000,7)",
                                            "front_load_file_or_prompt(" + hex4(P::ds::career_table_name) + ",7)"}));
    }
}

TYPED_TEST(CareerFiles, RosterLoadTellsItsFailure) {
    using P = TypeParam;
    for (bool present : {true, false}) {
        Career<P> k;
        if (present) k.f.put("ROSTER.DAT", Bytes(6800, 3));
        CallResult r = k.m.call(P::Rid::career_load_file_checked);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, present ? 0 : 1);
        EXPECT_EQ(k.m.ds_word(P::ds::roster_buffer + 2) != 0, present);
        EXPECT_EQ(k.log.count("career_notice_dialog(" + hex4(P::ds::roster_notice) + ")"), present ? 0u : 1u);
    }
}

// A roster boxer whose model is none of the sixteen model files, or whose
// speed factor gives his updates a step (its rounded Q14 product with 40)
// that is not above 0, fresh or at his most tired (the factor times 1.5 in
// Q14, in 16 bits), is the damaged file's stop naming the roster, before
// the roster is handed on; a roster cut short holds such boxers past its
// end. The edges load, and so does every factor the game's editor gives.
TYPED_TEST(CareerFiles, ARosterBoxerTheGameCannotPlayIsADamagedFile) {
    using P = TypeParam;
    const auto with = [](size_t record, size_t at, std::vector<uint8_t> bytes) {
        Bytes r = playable_roster();
        for (size_t i = 0; i < bytes.size(); i++) r[136 * record + at + i] = bytes[i];
        return r;
    };
    Bytes flipped = playable_roster();
    for (size_t i = 16; i < flipped.size(); i++) flipped[i] = uint8_t(~flipped[i]);
    Bytes half = playable_roster();
    half.resize(3400);
    const struct Case {
        const char* why;
        Bytes file;
        bool loads;
    } cases[] = {
        {"fifty boxers it can play", playable_roster(), true},
        {"the last model file", with(49, 27, {15}), true},
        {"a model past the files", with(49, 27, {16}), false},
        {"model 255", with(0, 27, {255}), false},
        {"the smallest speed with a step", with(7, 48, {205, 0}), true},
        {"a speed whose step rounds to 0", with(7, 48, {204, 0}), false},
        {"speed 0", with(7, 48, {0, 0}), false},
        {"a negative speed", with(7, 48, {0x00, 0x80}), false},
        {"the editor's lowest factor, 11610", with(7, 48, {0x5A, 0x2D}), true},
        {"the editor's highest factor, 21300", with(7, 48, {0x34, 0x53}), true},
        {"the largest factor with a tired step, 5554h", with(7, 48, {0x54, 0x55}), true},
        {"a factor whose tired step is negative, 5555h", with(7, 48, {0x55, 0x55}), false},
        {"the largest speed", with(7, 48, {0xFF, 0x7F}), false},
        {"all zeros", Bytes(6800, 0), false},
        {"cut to half", half, false},
        {"flipped from byte 16", flipped, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Career<P> k;
        Fake& stop = k.m.fake(P::Rid::sys_fatal_error);
        stop.action = [] { cpu_exit_program(3); };
        k.f.put("ROSTER.DAT", c.file);
        CallResult r = k.m.call(P::Rid::career_load_file_checked);
        EXPECT_EQ(k.log.count("career_notice_dialog(" + hex4(P::ds::roster_notice) + ")"), 0u);
        if (c.loads) {
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(r.regs.AX, 0u);
            EXPECT_NE(k.m.ds_word(P::ds::roster_buffer + 2), 0);
            EXPECT_EQ(stop.count(), 0u);
            continue;
        }
        EXPECT_TRUE(r.exited);
        ASSERT_EQ(stop.count(), 1u);
        EXPECT_EQ(stop.arg(0, 0), P::ds::msg_packed_failed);
        EXPECT_EQ(k.m.text(P::dgroup, stop.arg(0, 1)), "ROSTER.DAT");
    }
}

// A career entry of the given model and speed factor (its fight block's
// first word at +48).
Bytes fighter(const std::string& name, uint8_t model, uint16_t speed) {
    Bytes e = entry(name, 1);
    e[27] = model;
    e[48] = uint8_t(speed), e[49] = uint8_t(speed >> 8);
    return e;
}

uint32_t damaged_at;  // the damaged-file stop's note, for the host's blame
std::vector<std::string> loaded;  // the loaders' notes of their blocks' files

// Side 0's entry of the career file at `file` put on its side (its pose,
// no stop), or the damaged career file's stop, noted at `damaged` in the
// file's block, before any pose.
template <class P>
void expect_posed_or_stopped(Career<P>& k, const CallResult& r, Fake& stop, Far file, bool poses, uint16_t damaged) {
    if (poses) {
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(stop.count(), 0u);
        EXPECT_EQ(k.log.count("career_set_preview_pose(0," + hex4(file.seg) + ":00D2)"), 1u);
        return;
    }
    EXPECT_TRUE(r.exited);
    ASSERT_EQ(stop.count(), 1u);
    EXPECT_EQ(stop.arg(0, 0), P::ds::msg_packed_failed);
    EXPECT_EQ(k.m.text(P::dgroup, stop.arg(0, 1)), "CAREER.DAT");
    for (const std::string& l : k.log.lines) EXPECT_NE(l.rfind("career_set_preview_pose", 0), 0u) << "no pose";
    EXPECT_EQ(damaged_at, RoutineMachine::lin(file.seg, damaged));
}

// A career entry the game cannot play, as a roster boxer (a model none of
// the sixteen, a speed factor whose step, fresh or at the most tired, is not
// above 0), is the damaged career file's stop where the selection puts him
// on a side, before the pose that makes him its fighter; the stop's note
// lies in his entry. The largest good edges pose.
TYPED_TEST(CareerFiles, ACareerBoxerTheGameCannotPlayIsTheCareerFilesStop) {
    using P = TypeParam;
    const struct Case {
        const char* why;
        uint8_t model;
        uint16_t speed;
        bool poses;
    } cases[] = {
        {"the last model file and the largest factor with a tired step", 15, 0x5554, true},
        {"the editor's lowest factor, 11610", 0, 11610, true},
        {"a model past the files", 16, 21300, false},
        {"model 255", 255, 21300, false},
        {"a factor whose step rounds to 0", 3, 204, false},
        {"a factor whose tired step is negative, 5555h", 3, 0x5555, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Career<P> k;
        Fake& stop = k.m.fake(P::Rid::sys_fatal_error);
        stop.action = [] { cpu_exit_program(3); };
        k.m.fake(P::Rid::career_draw_boxer_panel);
        damaged_at = 0;
        cpu_damaged_hook = [](uint32_t at) { damaged_at = at; };
        k.f.put("CAREER.DAT", data_file({fighter("A", 1, 21300), fighter("B", c.model, c.speed)}, 2));
        ASSERT_TRUE(k.m.call(P::Rid::career_load_data_file, {0}).returned);
        k.m.set_ds_word(P::ds::career_selection, 1);
        const CallResult r = k.m.call(P::Rid::career_show_career_boxer, {0, 1});
        expect_posed_or_stopped(k, r, stop, k.m.ds_far(P::ds::career_buffer), c.poses, uint16_t(2 + ENTRY));
    }
}

// A career file cut short is held in the cleared form of ten entries, noted
// as the file's: its whole entries are put on a side as they are; an entry
// the count holds past the file's end (its speed factor cut off, 0) is the
// career file's stop, its note in the noted form.
TYPED_TEST(CareerFiles, ACareerFileCutShortPlaysItsWholeEntries) {
    using P = TypeParam;
    Bytes file = data_file({fighter("A", 1, 21300), fighter("B", 2, 15000), fighter("C", 3, 12000)}, 3);
    file.resize(2 + 2 * ENTRY + 40);  // the third entry's model kept, its fight block cut
    for (uint16_t selection : {1, 2}) {
        SCOPED_TRACE(selection);
        Career<P> k;
        Fake& stop = k.m.fake(P::Rid::sys_fatal_error);
        stop.action = [] { cpu_exit_program(3); };
        k.m.fake(P::Rid::career_draw_boxer_panel);
        damaged_at = 0;
        loaded.clear();
        cpu_damaged_hook = [](uint32_t at) { damaged_at = at; };
        cpu_loaded_hook = [](const char* name, uint32_t start, uint32_t end) {
            loaded.push_back(std::string(name) + " " + std::to_string(end - start));
        };
        k.f.put("CAREER.DAT", file);
        ASSERT_TRUE(k.m.call(P::Rid::career_load_data_file, {0}).returned);
        EXPECT_EQ(loaded, std::vector<std::string>{"CAREER.DAT 2096"}) << "the form of 131 paragraphs";
        const Far form = k.m.ds_far(P::ds::career_buffer);
        k.m.set_ds_word(P::ds::career_selection, selection);
        const CallResult r = k.m.call(P::Rid::career_show_career_boxer, {0, 1});
        expect_posed_or_stopped(k, r, stop, form, selection == 1, uint16_t(2 + 2 * ENTRY));
    }
}

TYPED_TEST(CareerFiles, MenuPosesFollowTheEntryCount) {
    using P = TypeParam;
    struct Case {
        int count;
        uint16_t side;
        const char* pose;  // empty: none
        uint16_t selection1;
    };
    const Case cases[] = {{2, 0, "career_set_preview_pose(0,5000:0002)", 9},
                          {2, 1, "career_set_preview_pose(1,5000:00D2)", 9},
                          {1, 1, "career_set_preview_pose(1,5000:0002)", 0},
                          {0, 1, "", 9},
                          {-1, 0, "", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Career<P> k;
        if (c.count >= 0) k.f.put("CAREER.DAT", data_file({entry("A", 1), entry("B", 1)}, c.count));
        k.m.set_ds_word(P::ds::career_selection_b, 9);
        ASSERT_TRUE(k.m.call(P::Rid::career_pose_menu_boxer, {c.side}).returned);
        std::vector<std::string> poses;
        for (const std::string& l : k.log.lines)
            if (l.rfind("career_set_preview_pose", 0) == 0) poses.push_back(l);
        EXPECT_EQ(poses, c.pose[0] ? std::vector<std::string>{c.pose} : std::vector<std::string>{});
        EXPECT_EQ(k.m.ds_word(P::ds::career_selection_b), c.selection1);
        EXPECT_EQ(k.m.ds_far(P::ds::career_buffer), (Far{0, 0}));
    }
}

// The release without a write runs the frame, both argument tests, the held
// block's test (its two words), its two words pushed and the far call before
// the free: at least 11 instructions before the free is called.
TYPED_TEST(CareerFiles, TheReleaseChargesTheBlocksTestAndPushesBeforeTheFree) {
    using P = TypeParam;
    const auto before = call_clock::CallClock<P>::table();
    GameMachine<P> m;
    m.fake(P::Rid::mem_free);
    m.set_ds_word(P::ds::career_buffer, 0);
    m.set_ds_word(uint16_t(P::ds::career_buffer + 2), 0x6000);
    call_clock::CallClock<P> clock(before);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::career_save_data_file, {0, 1}).returned);
    ASSERT_EQ(clock.calls(), 1u);
    EXPECT_GE(call_clock::state().at[0] - start, 11u);
    clock.expect_every_stretch_charged(start);
    EXPECT_EQ(m.word(P::dgroup, uint16_t(P::ds::career_buffer + 2)), 0) << "the buffer cleared";
}

// The profile's store charges its frame, pushes and call before the load,
// the end after the write (ADD SP, POP BP, RETF), and on the way out
// without entries the load's clean-up, the buffer's test and the frame's end.
TYPED_TEST(CareerFiles, TheProfileStoreChargesEachStretchAroundItsCalls) {
    using P = TypeParam;
    for (const uint16_t seg : {uint16_t(0x6000), uint16_t(0)}) {
        SCOPED_TRACE(seg ? "a file with entries" : "no entries");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.fake(P::Rid::career_load_data_file);
        m.fake(P::Rid::career_save_data_file);
        m.set_ds_word(P::ds::career_buffer, 0);
        m.set_ds_word(uint16_t(P::ds::career_buffer + 2), seg);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_store_profile, {0, 0}).returned);
        const uint64_t end = cpu_cycles;
        const auto& at = call_clock::state().at;
        ASSERT_EQ(clock.calls(), seg ? 2u : 1u);
        EXPECT_GE(at[0] - start, 4u) << "the frame, the argument, the call";
        if (seg) {
            EXPECT_GE(end - at[1], 3u) << "ADD SP, POP BP, RETF";
        } else {
            EXPECT_GE(end - at[0], 6u) << "ADD SP, the buffer's test, POP BP, RETF";
        }
        clock.expect_every_stretch_charged(start);
    }
}

// The records table's entry, the name check and the menu pose charge every
// stretch between their calls: the two names decoded and compared one after
// the other, the name check's first call, the pose before the free.
TYPED_TEST(CareerFiles, TheTableNameAndPoseRoutinesChargeEveryStretch) {
    using P = TypeParam;
    enum Run { REWRITE, NAME_CHECK, POSE };
    for (const Run run : {REWRITE, NAME_CHECK, POSE}) {
        SCOPED_TRACE(run == REWRITE ? "the records table" : run == NAME_CHECK ? "the name check" : "the menu pose");
        const auto before = call_clock::CallClock<P>::table();
        Career<P> k;
        k.f.put("RECORDS.DAT", join(table_entries()));
        k.f.put("CAREER.DAT", data_file({entry("A", 1), entry("Z", 20000, 3)}, 2));
        k.hold(data_file({entry("A", 1), entry("Z", 20000, 3)}, 2), 1);
        k.m.poke_text(P::dgroup, NAME, "Nobody");
        k.m.set_ds_word(P::ds::roster_buffer, 0), k.m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), 0);
        k.m.fake(P::Rid::rtl_strcmp).action = [] { cpu_regs.AX = 1; };
        k.m.fake(P::Rid::career_load_file_checked).action = [] { cpu_regs.AX = 1; };
        k.m.fake(P::Rid::mem_free);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        CallResult r = run == REWRITE      ? k.m.call(P::Rid::career_rewrite_file)
                       : run == NAME_CHECK ? k.m.call(P::Rid::career_name_in_use, {NAME})
                                           : k.m.call(P::Rid::career_pose_menu_boxer, {0});
        ASSERT_TRUE(r.returned);
        ASSERT_GT(clock.calls(), 2u);
        clock.expect_every_stretch_charged(start);
    }
}

// The name check's arms after the search each push their words, call and
// clear the stack: the notice for a name in use, the table's free and the
// roster's, each four instructions or more over the way without it.
TYPED_TEST(CareerFiles, TheNameChecksNoticeAndFreesChargeTheirArms) {
    using P = TypeParam;
    auto spent = [](bool match, bool table, bool roster) {
        GameMachine<P> m;
        cpu_memory[RoutineMachine::lin(HELD, 0)] = 1;  // one entry
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
        m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), roster ? 0x5800 : 0);
        m.fake(P::Rid::career_load_file_checked);
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [table] { cpu_regs.DX = table ? 0x6000 : 0, cpu_regs.AX = 0; };
        m.fake(P::Rid::ui_decode_record_text);
        m.fake(P::Rid::rtl_strcmp).action = [match] { cpu_regs.AX = match ? 0 : 1; };
        m.fake(P::Rid::career_notice_dialog);
        m.fake(P::Rid::mem_free);
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::career_name_in_use, {NAME});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, match ? 1u : 0u);
        return cpu_cycles - start;
    };
    // The notice's arm (its text, PUSH CS, the call, ADD SP: 5) and the
    // hit's store of found, less the table's test that a hit skips (4).
    EXPECT_EQ(spent(true, false, false) - spent(false, false, false), 5u + 1u - 4u) << "the notice";
    EXPECT_GE(spent(true, true, false) - spent(true, false, false), 4u) << "the table's free";
    EXPECT_GE(spent(true, false, true) - spent(true, false, false), 4u) << "the roster's free";
}

// The records table's loops and the name check's each charge their step,
// compare and jump back between passes, and the frees their pushes: the
// table's nine moves down for a boxer at the top (each entry's 104 words,
// two or more for the step), the compare loop from one strcmp to the next
// pass's first decode (the result's test and jump 2, the step, compare and
// jump back 3, the pushes and call 4), the table's free after a save that
// failed (the save's way out 2, the table pushed and the call 3); the name
// check's passes through the career entries and the roster (the result's
// test 2, the step 3, the record's address, the text pushed and the call
// 5); the menu pose's way out without a file (the load's stores and test
// 4, POP BP and RETF 2).
TYPED_TEST(CareerFiles, TheLoopsPassesAndTheFreesPushesAreCharged) {
    using P = TypeParam;
    constexpr uint16_t TABLE = 0x6000, ROSTER = 0x5800;
    static uint64_t moved;
    const std::string decode = P::addr[size_t(P::Rid::ui_decode_record_text)].name;
    auto stretch = [](const std::vector<uint64_t>& at, size_t i) { return at[i] - at[i - 1]; };
    {
        SCOPED_TRACE("the records table");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        cpu_memory[RoutineMachine::lin(HELD, 0)] = 2;
        const Bytes file = data_file({entry("A", 1), entry("Z", 20000, 3)}, 2);
        for (size_t i = 0; i < file.size(); i++) cpu_memory[RoutineMachine::lin(HELD, 0) + i] = file[i];
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
        m.set_ds_word(P::ds::career_selection, 1);
        const Bytes table = join(table_entries());
        for (size_t i = 0; i < table.size(); i++) cpu_memory[RoutineMachine::lin(TABLE, 0) + i] = table[i];
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = TABLE, cpu_regs.AX = 0; };
        m.fake(P::Rid::sys_save_file2).action = [] { cpu_regs.AX = 5; };
        m.fake(P::Rid::mem_free);
        m.fake(P::Rid::ui_decode_record_text);
        m.fake(P::Rid::rtl_strcmp).action = [] { cpu_regs.AX = 1; };
        call_clock::CallClock<P> clock(before);
        moved = 0;
        WriteWatch w(RoutineMachine::lin(TABLE, 9 * ENTRY), [](uint32_t, uint16_t) {
            if (moved == 0) moved = cpu_cycles;
        });
        ASSERT_TRUE(m.call(P::Rid::career_rewrite_file).returned);
        const auto& st = call_clock::state();
        size_t first = 0;
        while (first < st.lines.size() && st.lines[first] != decode) first++;
        ASSERT_LT(first, st.lines.size());
        ASSERT_NE(moved, 0u);
        EXPECT_GE(st.at[first] - moved, 9 * 104 - 1 + 104 + 9 * 2 + 4u) << "the moves down";
        size_t passes = 0;
        for (size_t i = 1; i < st.lines.size(); i++)
            if (st.lines[i - 1] == "rtl_strcmp" && st.lines[i] == decode) {
                EXPECT_GE(stretch(st.at, i), 9u) << "the compare loop's pass " << passes;
                passes++;
            }
        EXPECT_EQ(passes, 8u);
        ASSERT_GE(st.lines.size(), 2u);
        ASSERT_EQ(st.lines.back(), "mem_free");
        ASSERT_EQ(st.lines[st.lines.size() - 2], "sys_save_file2");
        EXPECT_GE(stretch(st.at, st.lines.size() - 1), 5u) << "the table's free";
    }
    {
        SCOPED_TRACE("the name check");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        cpu_memory[RoutineMachine::lin(HELD, 0)] = 3;  // three entries
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
        m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), ROSTER);
        m.fake(P::Rid::career_load_file_checked);
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = 0, cpu_regs.AX = 0; };
        m.fake(P::Rid::ui_decode_record_text);
        m.fake(P::Rid::rtl_strcmp).action = [] { cpu_regs.AX = 1; };
        m.fake(P::Rid::mem_free);
        call_clock::CallClock<P> clock(before);
        ASSERT_TRUE(m.call(P::Rid::career_name_in_use, {NAME}).returned);
        const auto& st = call_clock::state();
        size_t passes = 0;
        for (size_t i = 1; i < st.lines.size(); i++)
            if (st.lines[i - 1] == "rtl_strcmp" && st.lines[i] == decode) {
                EXPECT_GE(stretch(st.at, i), 10u) << "pass " << passes;
                passes++;
            }
        EXPECT_EQ(passes, 3u + 50u - 1u) << "the career's entries and the roster's boxers";
    }
    {
        SCOPED_TRACE("the menu pose without a file");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = 0, cpu_regs.AX = 0; };
        call_clock::CallClock<P> clock(before);
        ASSERT_TRUE(m.call(P::Rid::career_pose_menu_boxer, {0}).returned);
        const auto& st = call_clock::state();
        ASSERT_FALSE(st.lines.empty());
        ASSERT_EQ(st.lines.back(), "res_load_raw2");
        EXPECT_GE(cpu_cycles - st.at.back(), 6u);
    }
}

// The whole runs between the calls, exactly: the profile's store as one
// string move of 68 words after its two addresses and its count (12); the
// name check's frame with found's 0, the count read and tested before the
// first pass, each pass's INC, the count read again and the jump back,
// found's tests before the roster and the table, the table's and the
// roster's tests before their frees and the exit's load of found; the
// records table's entries moved as string moves of 104 words after their
// addresses (10), the selection's entry address (6); the menu pose's count
// through ES.
TYPED_TEST(CareerFiles, EachRunChargesItsStepsExactly) {
    using P = TypeParam;
    constexpr uint16_t TABLE = 0x6000, ROSTER = 0x5800;
    {
        SCOPED_TRACE("the profile's store");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.fake(P::Rid::career_load_data_file);
        m.fake(P::Rid::career_save_data_file);
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
        call_clock::CallClock<P> clock(before);
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_store_profile, {1, 2}).returned);
        EXPECT_EQ(call_clock::stretches(start), (std::vector<uint64_t>{6, 4 + 12 + 68 + 7, 3}));
        EXPECT_EQ(trail.polls.size(), 0u) << "one string move";
    }
    for (const bool hit : {false, true}) {
        SCOPED_TRACE(hit ? "the name check, a hit in the last entry" : "the name check");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        cpu_memory[RoutineMachine::lin(HELD, 0)] = 3;  // three entries
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
        m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), ROSTER);
        m.fake(P::Rid::career_load_file_checked);
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = 0, cpu_regs.AX = 0; };
        m.fake(P::Rid::ui_decode_record_text);
        int compares = 0;
        m.fake(P::Rid::rtl_strcmp).action = [&compares, hit] { cpu_regs.AX = hit && ++compares == 3 ? 0 : 1; };
        m.fake(P::Rid::career_notice_dialog);
        m.fake(P::Rid::mem_free);
        call_clock::CallClock<P> clock(before);
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(P::Rid::career_name_in_use, {NAME});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, hit ? 1u : 0u);
        // An entry's address (MOV AX,208; IMUL; LES BX; ADD BX,AX; ADD BX,2)
        // and pushes with the text's and the call 10, a boxer's 9; the count
        // read again after each INC (LES BX, MOV AL, CBW, CMP, JL) 6.
        std::vector<uint64_t> want = {6, 6, 4, 5 + 6 + 10};
        for (int k = 0; k < 3; k++) {
            want.push_back(7);                                   // ..the compare
            if (k < 2) want.push_back(3 + 6 + 10);               // the next entry's decode
        }
        if (!hit) {
            want.push_back(3 + 6 + 3 + 9);  // the last entry, found's test, the first boxer
            for (int i = 0; i < 50; i++) {
                want.push_back(7);
                if (i < 49) want.push_back(3 + 3 + 9);
            }
            // The last boxer; found, the table's test (none), the notice's
            // test, the table's and the roster's tests, the roster's free.
            want.push_back(3 + 3 + 2 + 4 + 2 + 3 + 3 + 3);
        } else {
            // The hit's store; found's tests, the notice's text and the call.
            want.push_back(3 + 1 + 6 + 3 + 2 + 2 + 4);
            want.push_back(1 + 3 + 3 + 3);  // ADD SP; no table; the roster's free
        }
        want.push_back(1 + 4);
        EXPECT_EQ(call_clock::stretches(start), want);
        EXPECT_EQ(trail.polls.size(), hit ? 2u : 2u + 49u) << "the loops' jumps back";
    }
    {
        SCOPED_TRACE("the records table");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        const Bytes file = data_file({entry("A", 1), entry("Z", 20000, 3)}, 2);
        for (size_t i = 0; i < file.size(); i++) cpu_memory[RoutineMachine::lin(HELD, 0) + i] = file[i];
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
        m.set_ds_word(P::ds::career_selection, 1);
        const Bytes table = join(table_entries());
        for (size_t i = 0; i < table.size(); i++) cpu_memory[RoutineMachine::lin(TABLE, 0) + i] = table[i];
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = TABLE, cpu_regs.AX = 0; };
        m.fake(P::Rid::sys_save_file2).action = [] { cpu_regs.AX = 5; };
        m.fake(P::Rid::mem_free);
        m.fake(P::Rid::ui_decode_record_text);
        m.fake(P::Rid::rtl_strcmp).action = [] { cpu_regs.AX = 1; };
        call_clock::CallClock<P> clock(before);
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_rewrite_file).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        ASSERT_GE(runs.size(), 3u);
        // The load's end, the entry's address, record 9 kept, one pass of
        // the scan (high words equal: the low words' compare), the moves'
        // first test, nine moves down with their steps, the entry moved in,
        // the search's first test, the first decode's pushes.
        EXPECT_EQ(runs[2], 5 + 6 + (10 + 104) + 6 + 2 + 3 + 9 * (10 + 104 + 3) + (10 + 104) + 3 + 8u);
        // The scan's one pass, nine moves down, nine compares: the jumps back.
        EXPECT_EQ(trail.polls.size(), 8u + 8u);
    }
    {
        SCOPED_TRACE("the menu pose");
        const auto before = call_clock::CallClock<P>::table();
        Career<P> k;
        k.f.put("CAREER.DAT", data_file({entry("A", 1), entry("B", 2)}, 2));
        k.m.fake(P::Rid::front_load_file_or_prompt);
        k.m.fake(P::Rid::res_load_raw2).action = [] { cpu_regs.DX = HELD, cpu_regs.AX = 0; };
        const Bytes file = data_file({entry("A", 1), entry("B", 2)}, 2);
        for (size_t i = 0; i < file.size(); i++) cpu_memory[RoutineMachine::lin(HELD, 0) + i] = file[i];
        k.m.fake(P::Rid::career_set_preview_pose);
        k.m.fake(P::Rid::mem_free);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(k.m.call(P::Rid::career_pose_menu_boxer, {0}).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        ASSERT_EQ(runs.size(), 5u);
        EXPECT_EQ(runs[2], 5 + 4 + 3 + 4 + 9u) << "the load's end to the pose";
    }
}

// The roster's load after its file: ADD SP, the pointer's two stores, its
// test and jump (5); loaded, XOR AX,AX (1); else the notice's text pushed
// and the call (3), then ADD SP, MOV AX,1 and the jump to the end (3); POP
// BP and RETF (2) on either way.
TYPED_TEST(CareerFiles, TheRostersLoadChargesBothWaysToItsEnd) {
    using P = TypeParam;
    constexpr uint16_t ROSTER = 0x5800;
    for (bool loads : {true, false}) {
        SCOPED_TRACE(loads ? "loaded" : "the notice");
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        const Bytes roster = playable_roster();
        for (size_t i = 0; i < roster.size(); i++) cpu_memory[RoutineMachine::lin(ROSTER, 0) + i] = roster[i];
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [loads] { cpu_regs.DX = loads ? ROSTER : 0, cpu_regs.AX = 0; };
        m.fake(P::Rid::career_notice_dialog);
        call_clock::CallClock<P> clock(before);
        CallResult r = m.call(P::Rid::career_load_file_checked);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, loads ? 0u : 1u);
        const auto& st = call_clock::state();
        ASSERT_EQ(st.at.size(), loads ? 2u : 3u);
        if (loads) {
            EXPECT_GE(cpu_cycles - st.at[1], 8u);
        } else {
            EXPECT_GE(st.at[2] - st.at[1], 7u) << "to the notice";
            EXPECT_GE(cpu_cycles - st.at[2], 5u) << "from the notice";
        }
    }
}

// The data file's load and release charge their arms and ends: a file of no
// entries is freed after the load's ADD SP, the pointer's two stores, the
// count's read and compares and the block pushed with the call (9 or more);
// a new file's count is stored and the frame left (4 after the block's
// allocation); the release's free is followed by the pointer's two stores,
// POP BP and RETF (4).
TYPED_TEST(CareerFiles, TheDataFilesArmsAndEndsAreCharged) {
    using P = TypeParam;
    enum Run { EMPTY, CREATE, RELEASE };
    for (const Run run : {EMPTY, CREATE, RELEASE}) {
        SCOPED_TRACE(int(run));
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        cpu_memory[RoutineMachine::lin(HELD, 0)] = 0;  // no entries
        m.fake(P::Rid::front_load_file_or_prompt);
        m.fake(P::Rid::res_load_raw2).action = [run] { cpu_regs.DX = run == EMPTY ? HELD : 0, cpu_regs.AX = 0; };
        m.fake(P::Rid::mem_alloc).action = [] { cpu_regs.DX = HELD, cpu_regs.AX = 0; };
        m.fake(P::Rid::mem_free);
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
        call_clock::CallClock<P> clock(before);
        ASSERT_TRUE((run == RELEASE ? m.call(P::Rid::career_save_data_file, {0, 1})
                                    : m.call(P::Rid::career_load_data_file, {uint16_t(run == CREATE)}))
                        .returned);
        const auto& st = call_clock::state();
        ASSERT_FALSE(st.lines.empty());
        const std::string last = st.lines.back();
        if (run == EMPTY) {
            ASSERT_GE(st.lines.size(), 2u);
            ASSERT_EQ(last, "mem_free");
            EXPECT_GE(st.at.back() - st.at[st.at.size() - 2], 9u);
        } else {
            ASSERT_EQ(last, run == CREATE ? "mem_alloc" : "mem_free");
            EXPECT_GE(cpu_cycles - st.at.back(), 4u);
        }
    }
}

// Each stretch of the file routines runs at least the pushes of its call's
// arguments and the CALL, and after a call with arguments the ADD SP: the
// records table's entry, the name check, the menu poses of two entries and
// of one, a new data file, the save with the release, a side profile stored
// (its load and save calls watched, each PUSH CS and a near CALL).
TYPED_TEST(CareerFiles, EveryStretchChargesItsPushesCallAndCleanUp) {
    using P = TypeParam;
    enum Run { REWRITE, NAME_CHECK, POSE_TWO, POSE_ONE, NEW_FILE, SAVE, STORE };
    struct Case {
        const char* why;
        Run run;
    };
    const Case cases[] = {{"the records table", REWRITE}, {"the name check", NAME_CHECK},
                          {"the menu pose, two entries", POSE_TWO}, {"the menu pose, one entry", POSE_ONE},
                          {"a new data file", NEW_FILE}, {"the save and release", SAVE},
                          {"a side profile stored", STORE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Career<P> k;
        k.f.put("RECORDS.DAT", join(table_entries()));
        if (c.run != NEW_FILE)
            k.f.put("CAREER.DAT", c.run == POSE_ONE ? data_file({entry("A", 1)}, 1)
                                                    : data_file({entry("A", 1), entry("Z", 20000, 3)}, 2));
        k.hold(data_file({entry("A", 1), entry("Z", 20000, 3)}, 2), 1);
        k.m.poke_text(P::dgroup, NAME, "Nobody");
        k.m.set_ds_word(P::ds::roster_buffer, 0), k.m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), 0);
        WATCH_SHARED(k.m, k.log, P::Rid, rtl_strcmp, "ww");
        k.log.answers["rtl_strcmp"] = std::deque<uint16_t>(200, 1);
        WATCH_SHARED(k.m, k.log, P::Rid, career_load_file_checked, "");
        k.log.answers["career_load_file_checked"] = {1};
        WATCH_SHARED(k.m, k.log, P::Rid, mem_free, "f");
        if (c.run == STORE) {
            WATCH_SHARED(k.m, k.log, P::Rid, career_load_data_file, "n");
            WATCH_SHARED(k.m, k.log, P::Rid, career_save_data_file, "nn");
        }
        CallStretches stretches(k.log);
        CallResult r = c.run == STORE        ? k.m.call(P::Rid::career_store_profile, {0, 1})
                       : c.run == REWRITE      ? k.m.call(P::Rid::career_rewrite_file)
                       : c.run == NAME_CHECK ? k.m.call(P::Rid::career_name_in_use, {NAME})
                       : c.run == NEW_FILE   ? k.m.call(P::Rid::career_load_data_file, {1})
                       : c.run == SAVE       ? k.m.call(P::Rid::career_save_data_file, {1, 1})
                                             : k.m.call(P::Rid::career_pose_menu_boxer, {1});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

// The way from a file routine's entry to the disk prompt runs its frame,
// the disk set's word (the index doubled, the word pushed), the name (MOV,
// PUSH) and the CALL.
TYPED_TEST(CareerFiles, TheWayToTheDiskPromptChargesTheFrameTheDiskWordTheNameAndTheCall) {
    using P = TypeParam;
    enum Run { LOAD, POSE, REWRITE, ROSTER };
    struct Case {
        const char* why;
        Run run;
        uint64_t least;
    };
    const Case cases[] = {{"the data file's load", LOAD, 8},
                          {"the menu pose", POSE, 8},
                          {"the records table", REWRITE, 9},
                          {"the roster", ROSTER, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Career<P> k;
        k.f.put("RECORDS.DAT", join(table_entries()));
        k.f.put("CAREER.DAT", data_file({entry("A", 1), entry("Z", 20000, 3)}, 2));
        k.f.put("ROSTER.DAT", playable_roster());
        k.hold(data_file({entry("A", 1), entry("Z", 20000, 3)}, 2), 1);
        k.m.fake(P::Rid::rtl_strcmp).action = [] { cpu_regs.AX = 1; };
        uint64_t prompt = 0;
        WATCH_SHARED(k.m, k.log, P::Rid, front_load_file_or_prompt, "wn", [&prompt] {
            if (!prompt) prompt = cpu_cycles;
        });
        const uint64_t start = cpu_cycles;
        CallResult r = c.run == LOAD      ? k.m.call(P::Rid::career_load_data_file, {0})
                       : c.run == POSE    ? k.m.call(P::Rid::career_pose_menu_boxer, {0})
                       : c.run == REWRITE ? k.m.call(P::Rid::career_rewrite_file)
                                          : k.m.call(P::Rid::career_load_file_checked);
        ASSERT_TRUE(r.returned);
        ASSERT_NE(prompt, 0u);
        EXPECT_GE(prompt - start, c.least);
    }
}

}  // namespace
