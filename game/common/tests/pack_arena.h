// The memory manager for the picture packers' tests: a descriptor table and
// an arena the test lays out, blocks handed out by the program's own
// mem_alloc, the game's stop recorded, and the run's stray writes: every
// changed byte outside the blocks handed out and the manager's own table
// and words.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/pack_room.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/planar_reads.h"

namespace pack_arena {

// The table at DS:7E40 (bottom sentinel, free slots, top sentinel), names
// at DS:0600, the arena from START to END: the test's own places, clear of
// DGROUP and its stack.
constexpr uint16_t TABLE = 0x7E40, SLOTS = 8, NAMES = 0x0600, START = 0x4800, END = 0x9F00;
inline uint16_t slot(int i) { return uint16_t(TABLE + 18 * i); }

struct Stop {
    bool hit = false;
    uint16_t msg = 0, arg = 0;
};

template <class P>
struct Arena {
    GameMachine<P>& m;
    Stop stop;
    std::vector<std::pair<uint16_t, uint16_t>> blocks;  // segment, paragraphs: as handed out or grown

    explicit Arena(GameMachine<P>& machine, uint16_t end = END, uint16_t start = START) : m(machine) {
        m.set_ds_word(P::ds::mem_table_first, slot(0));
        m.set_ds_word(P::ds::mem_last_working, slot(0));
        m.set_ds_word(P::ds::mem_cache_first, slot(SLOTS - 1));
        m.set_ds_word(P::ds::mem_table_last, slot(SLOTS - 1));
        put(slot(0), 0, start, 2);
        for (int i = 1; i < SLOTS - 1; i++) put(slot(i), 0, 0, 0);
        put(slot(SLOTS - 1), 0, end, 1);
        m.set_ds_word(P::ds::mem_arena_end, end);
        m.set_ds_word(P::ds::mem_arena_start, start);
        m.set_ds_word(P::ds::mem_high_water, 0);
        m.fake(P::Rid::sys_fatal_error).action = [this] {
            stop.hit = true;
            stop.msg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
            stop.arg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
            cpu_exit_program(3);
        };
    }
    void put(uint16_t at, uint16_t size, uint16_t seg, uint16_t kind) {
        m.set_ds_word(uint16_t(at + 12), size);
        m.set_ds_word(uint16_t(at + 14), seg);
        m.set_ds_word(uint16_t(at + 16), kind);
    }
    // A block of the name handed out by mem_alloc; its segment.
    uint16_t alloc(const std::string& name, uint16_t paragraphs) {
        const uint16_t text = uint16_t(NAMES + 16 * blocks.size());
        m.poke_text(P::dgroup, text, name.c_str());
        const CallResult r = m.call(P::Rid::mem_alloc, {text, paragraphs});
        EXPECT_TRUE(r.returned) << name;
        blocks.push_back({r.regs.DX, paragraphs});
        return r.regs.DX;
    }
    // The size the manager now gives each block, where it grew, up to the
    // arena's end (a growing that stopped leaves its size written).
    void note_growth() {
        const uint16_t end = m.ds_word(P::ds::mem_arena_end);
        for (int i = 1; i < SLOTS - 1; i++)
            for (auto& b : blocks)
                if (m.ds_word(uint16_t(slot(i) + 14)) == b.first && m.ds_word(uint16_t(slot(i) + 16)) != 0)
                    b.second = std::max(b.second, std::min(m.ds_word(uint16_t(slot(i) + 12)), uint16_t(end - b.first)));
    }
    // Bytes the last run changed outside the blocks (at their largest), the
    // table and the manager's words, as "linear+length" items.
    std::string strays() {
        note_growth();
        const uint32_t ds = uint32_t(P::dgroup) << 4;
        std::vector<std::pair<uint32_t, uint32_t>> allowed = {{ds + TABLE, ds + slot(SLOTS)}};
        for (uint16_t w : {P::ds::mem_high_water, P::ds::mem_cache_first, P::ds::mem_last_working})
            allowed.push_back({ds + w, ds + w + 2u});
        for (auto [seg, paragraphs] : blocks) allowed.push_back({uint32_t(seg) << 4, (uint32_t(seg) + paragraphs) << 4});
        std::string out;
        size_t count = 0;
        for (auto [at, n] : m.writes())
            for (uint32_t a = at; a < at + n; a++) {
                bool ok = false;
                for (auto [from, to] : allowed) ok = ok || (a >= from && a < to);
                if (!ok) {
                    if (++count <= 3) out += " " + std::to_string(a) + "+" + std::to_string(at + n - a);
                    break;
                }
            }
        if (count > 3) out += " and " + std::to_string(count - 3) + " more";
        return out;
    }
};

using Bytes = std::vector<uint8_t>;

// A 16-byte picture header: width, height, eight bytes the packers copy,
// and the plane bytes (the first plane present, for the four-plane packer).
inline Bytes header(uint16_t w, uint16_t h) {
    return {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 1, 0, 0, 0};
}

// Bytes of which no two neighbours are equal, none of them FFh: literal
// groups only, for every packer.
inline Bytes literals(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = uint8_t((i * 7 + 3) % 255);
    return b;
}

// One row a packer is given and the stream it makes of it, at the
// thresholds in each context: three equal bytes stay in a literal and four
// make a run, at the start, right after a literal and right after a run; a
// literal of 127 is one packet and one of 128 two, after a run. A packer
// whose byte right after a run `joins_a_literal` starts one without a run
// test of its own, so that four equal bytes make a run only from the byte
// after it.
struct ThresholdCase {
    const char* what;
    Bytes row;
    Bytes stream;
};
inline std::vector<ThresholdCase> threshold_cases(bool joins_a_literal) {
    Bytes distinct;
    for (int i = 0; i < 128; i++) distinct.push_back(uint8_t(10 + i));
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes a;
        for (const Bytes& b : parts) a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Bytes first127(distinct.begin(), distinct.begin() + 127), fours8(4, 8), fours6(4, 6);
    std::vector<ThresholdCase> cases = {
        {"three at the start", {2, 2, 2, 9}, {0xFC, 2, 2, 2, 9, 0x00}},
        {"three right after a literal", {1, 2, 7, 7, 7, 3}, {0xFA, 1, 2, 7, 7, 7, 3, 0x00}},
        {"four right after a literal", {1, 2, 7, 7, 7, 7, 3}, {0xFE, 1, 2, 0x04, 7, 0xFF, 3, 0x00}},
        {"three right after a run", {5, 5, 5, 5, 7, 7, 7, 1}, {0x04, 5, 0xFC, 7, 7, 7, 1, 0x00}},
        {"127 literals after a run", cat({fours8, first127, fours6}), cat({{0x04, 8, 0x81}, first127, {0x04, 6, 0x00}})},
        {"128 literals after a run", cat({fours8, distinct, fours6}),
         cat({{0x04, 8, 0x81}, first127, {0xFF, distinct[127], 0x04, 6, 0x00}})},
    };
    if (joins_a_literal) {
        cases.push_back({"four right after a run", {5, 5, 5, 5, 7, 7, 7, 7, 1}, {0x04, 5, 0xFB, 7, 7, 7, 7, 1, 0x00}});
        cases.push_back({"four one byte after a run", {5, 5, 5, 5, 1, 7, 7, 7, 7, 1},
                         {0x04, 5, 0xFF, 1, 0x04, 7, 0xFF, 1, 0x00}});
    } else {
        cases.push_back({"four right after a run", {5, 5, 5, 5, 7, 7, 7, 7, 1}, {0x04, 5, 0x04, 7, 0xFF, 1, 0x00}});
    }
    return cases;
}

// How a one-plane packer goes on after a run: the next byte opens a literal
// group without a run count of its own, or (the packer that keeps FFh out
// of its literal groups) the next byte's run is counted afresh.
enum class Rule { JOINS_A_LITERAL, KEEPS_FF_OUT };

// The stream of a row as the format means it, written from its rules and
// not from a packer's steps: 4 to 127 equal bytes make a run packet (a
// longer run packets of 127 and the rest, a rest of one to three going
// literal), other bytes literal packets of up to 127, then the end byte;
// under KEEPS_FF_OUT every FFh goes into a run of any length. A run is
// measured on into the bytes that follow the row (`after`, which end in a
// byte that differs from their last), and cut at the row's end: fewer
// than four of its bytes left in the row still end the literal group, and
// go out as literals (under KEEPS_FF_OUT a group of their own).
inline Bytes reference_stream(const Bytes& row, const Bytes& after, Rule rule) {
    Bytes source = row, out, group;
    source.insert(source.end(), after.begin(), after.end());
    auto flush = [&] {
        for (size_t at = 0; at < group.size(); at += 127) {
            const size_t n = std::min<size_t>(127, group.size() - at);
            out.push_back(uint8_t(256 - n));
            out.insert(out.end(), group.begin() + long(at), group.begin() + long(at + n));
        }
        group.clear();
    };
    bool after_run = false;
    for (size_t i = 0; i < row.size();) {
        size_t run = 1;
        while (i + run < source.size() && source[i + run] == source[i]) run++;
        const bool skip = rule == Rule::KEEPS_FF_OUT && row[i] == 0xFF;
        const bool joins = rule == Rule::JOINS_A_LITERAL && after_run;
        after_run = false;
        if (joins || (run < 4 && !skip)) {
            group.push_back(row[i++]);
            continue;
        }
        flush();
        const bool cut = run > row.size() - i;
        run = std::min(run, row.size() - i);
        for (; run > 127; run -= 127, i += 127) out.push_back(127), out.push_back(row[i]);
        if (run >= 4 || skip) {
            out.push_back(uint8_t(run)), out.push_back(row[i]), i += run;
        } else if (cut && rule == Rule::KEEPS_FF_OUT) {
            group.insert(group.end(), row.begin() + long(i), row.end()), i = row.size();
        }
        after_run = true;
    }
    flush();
    out.push_back(0x00);
    return out;
}

// Rows with a run of two, three and four equal bytes (the short run's
// length and its neighbours) right after a literal group of two bytes and
// of 125 (the group then reaches 127 or passes it), of 7 and of FFh: ending
// the row, followed by one other byte, or going on past the row; and runs
// of 127 more, whose rest is two, three or four. What follows a row in its
// source (`after`) ends in 42h.
struct Row {
    std::string what;
    Bytes row, after;
};
inline std::vector<Row> short_run_rows() {
    enum Tail { ENDS, ANOTHER_BYTE, GOES_ON };
    std::vector<Row> rows;
    for (size_t group : {2, 125})
        for (uint8_t v : {uint8_t(7), uint8_t(0xFF)})
            for (size_t run : {2, 3, 4, 129, 130, 131})
                for (Tail tail : {ENDS, ANOTHER_BYTE, GOES_ON}) {
                    if (run > 127 && tail != ANOTHER_BYTE) continue;
                    Row r;
                    for (size_t i = 0; i < group; i++) r.row.push_back(uint8_t(10 + i));
                    r.row.insert(r.row.end(), run, v);
                    if (tail == ANOTHER_BYTE) r.row.push_back(9);
                    r.after = tail == GOES_ON ? Bytes{v, v, 0x42} : Bytes{0x42};
                    const char* how[] = {", ending the row", ", then another byte", ", going on past the row"};
                    r.what = "a run of " + std::to_string(run) + " bytes " + std::to_string(v) + " after " + std::to_string(group) +
                             " literals" + how[tail];
                    rows.push_back(r);
                }
    return rows;
}

// An archive: the size field, the count, the names, the offsets and the data.
inline Bytes archive(uint16_t n, const std::vector<std::string>& names, const std::vector<uint32_t>& offsets, const Bytes& data) {
    Bytes a(6 + 8 * size_t(n), 0);
    a[4] = uint8_t(n), a[5] = uint8_t(n >> 8);
    for (size_t i = 0; i < n; i++) {
        const std::string& name = names[i % names.size()];
        const uint32_t offset = offsets[i % offsets.size()];
        for (size_t k = 0; k < 4; k++) a[6 + 4 * i + k] = uint8_t(k < name.size() ? name[k] : ' ');
        for (size_t k = 0; k < 4; k++) a[6 + 4 * size_t(n) + 4 * i + k] = uint8_t(offset >> (8 * k));
    }
    a.insert(a.end(), data.begin(), data.end());
    return a;
}

inline uint16_t paragraphs(size_t bytes) { return uint16_t((bytes + 15) / 16); }
inline void place(uint16_t seg, const Bytes& b) {
    for (size_t i = 0; i < b.size(); i++) cpu_memory[(uint32_t(seg) << 4) + i] = b[i];
}

// The pixels of a packed entry's stream at the linear address: runs,
// literal groups, the end byte.
inline Bytes unpack(uint32_t at) {
    Bytes out;
    for (uint8_t c; (c = cpu_memory[at++]) != 0;) {
        if (c < 0x80) out.insert(out.end(), c, cpu_memory[at++]);
        else
            for (int k = 0; k < 256 - c; k++) out.push_back(cpu_memory[at++]);
    }
    return out;
}

// A packer (the program's routine of (source, destination)) on archives
// whose packed form or claims do not fit their blocks: each run changes no
// byte outside the blocks the memory manager handed out and ends as its
// stop says; one whose packed form outgrows its block while free space
// lies above grows it and packs every byte.
template <class P>
void packer_keeps_to_its_blocks(typename P::Rid packer) {
    {   // Every directory entry names one large entry: the packed form
        // passes what any block can hold, the out-of-memory stop, before
        // a byte is written.
        GameMachine<P> m;
        Arena<P> a(m);
        const uint16_t n = 0x7FFF;
        const Bytes src_bytes = archive(n, {"BIG"}, {0}, [] {
            Bytes d = header(181, 181);
            const Bytes px = literals(181 * 181);
            d.insert(d.end(), px.begin(), px.end());
            return d;
        }());
        const uint16_t src = a.alloc("BIG.PIC", paragraphs(src_bytes.size()));
        place(src, src_bytes);
        const uint16_t dst = a.alloc("BIG.PAK", 0x100);
        const CallResult r = m.call(packer, {Far{0, src}, Far{0, dst}});
        EXPECT_TRUE(r.exited) << "one large entry named by every entry";
        EXPECT_EQ(a.stop.msg, P::ds::msg_grow_no_room);
        EXPECT_EQ(a.strays(), "");
    }
    const Bytes run16(16, 0x44);
    Bytes good = header(8, 2);
    good.insert(good.end(), run16.begin(), run16.end());
    {   // The second entry claims 200 rows where its block holds 10: the
        // first is packed, then the damaged file's stop naming the block.
        GameMachine<P> m;
        Arena<P> a(m);
        Bytes data = good, huge = header(100, 200), px = literals(1000);
        data.insert(data.end(), huge.begin(), huge.end());
        data.insert(data.end(), px.begin(), px.end());
        const Bytes src_bytes = archive(2, {"GOOD", "HUGE"}, {0, 32}, data);
        for (uint32_t i = 0; i < 0x8000; i++) cpu_memory[(uint32_t(START) << 4) + i] = uint8_t(i * 13 + 1);
        const uint16_t src = a.alloc("HUGE.PIC", paragraphs(src_bytes.size()));
        place(src, src_bytes);
        const uint16_t dst = a.alloc("HUGE.PAK", paragraphs(src_bytes.size()));
        const CallResult r = m.call(packer, {Far{0, src}, Far{0, dst}});
        EXPECT_TRUE(r.exited) << "more rows than the block holds";
        EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed);
        EXPECT_EQ(a.stop.arg, slot(2)) << "the destination block's name";
        EXPECT_EQ(a.strays(), "");
        EXPECT_EQ(unpack((uint32_t(dst) << 4) + 6 + 16 + 16), run16) << "the entry inside packed";
    }
    {   // Found by the fuzzing: 31 entries name one whose last pixel ends
        // the source block, the destination right above it. A run counted
        // on past the block's end would read the head the packer has
        // written there, longer than the bytes there when the room was
        // measured, and pack into more bytes than the room it asked for.
        GameMachine<P> m;
        Bytes data = header(2, 1);
        data.push_back(1), data.push_back(0);
        const Bytes src_bytes = archive(31, {"LAST"}, {0}, data);  // 272 bytes: 17 paragraphs
        const uint16_t size = paragraphs(src_bytes.size()), room = paragraphs(6 + 8 * 31 + 31 * (16 + 4));
        Arena<P> a(m, uint16_t(START + size + room));
        for (uint32_t i = 0; i < 0x8000; i++) cpu_memory[(uint32_t(START) << 4) + i] = uint8_t(i * 13 + 1);
        const uint16_t src = a.alloc("LAST.PIC", size);
        place(src, src_bytes);
        const uint16_t dst = a.alloc("LAST.PAK", size);
        const CallResult r = m.call(packer, {Far{0, src}, Far{0, dst}});
        EXPECT_TRUE(r.returned) << "a run up to the source block's end";
        EXPECT_EQ(a.strays(), "");
        EXPECT_EQ(m.ds_word(uint16_t(slot(2) + 12)), room);
        EXPECT_EQ(unpack((uint32_t(dst) << 4) + 6 + 8 * 31 + 30 * 20 + 16), (Bytes{1, 0}));
    }
    for (bool whole : {true, false}) {
        // An entry whose last pixel is the source block's last byte packs;
        // in a block one paragraph short of it, it reads outside: the
        // damaged file's stop, before the entry is packed.
        GameMachine<P> m;
        Arena<P> a(m);
        Bytes data = header(9, 2), px = literals(18);
        data.insert(data.end(), px.begin(), px.end());
        const Bytes src_bytes = archive(1, {"EDGE"}, {0}, data);  // 48 bytes: 3 paragraphs
        const uint16_t src = a.alloc("EDGE.PIC", uint16_t(paragraphs(src_bytes.size()) - (whole ? 0 : 1)));
        place(src, src_bytes);
        const uint16_t dst = a.alloc("EDGE.PAK", paragraphs(src_bytes.size()));
        const CallResult r = m.call(packer, {Far{0, src}, Far{0, dst}});
        EXPECT_EQ(a.strays(), "") << whole;
        if (whole) {
            EXPECT_TRUE(r.returned) << "an entry up to the block's end";
            EXPECT_EQ(unpack((uint32_t(dst) << 4) + 6 + 8 + 16), px);
            continue;
        }
        EXPECT_TRUE(r.exited) << "an entry one paragraph past the block's end";
        EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed);
        EXPECT_EQ(a.stop.arg, slot(2)) << "the destination block's name";
    }
    for (uint16_t at : {14, 15}) {
        // The head (size, count, three names) ends at the source block's
        // end, or one byte past it: the head is copied, then the first
        // offset, which lies past the block, is the damaged file's stop; or
        // the stop comes before a byte is written.
        GameMachine<P> m;
        Arena<P> a(m);
        const Bytes head = [] {
            Bytes h = archive(3, {"HEAD"}, {0}, {});
            h.resize(6 + 4 * 3);
            return h;
        }();
        const uint16_t src = a.alloc("HEAD.PIC", 2);
        a.alloc("GAP", 1);  // takes the head's byte past the source block
        const uint16_t dst = a.alloc("HEAD.PAK", 4);
        for (uint32_t i = 0; i < 0x40; i++) cpu_memory[(uint32_t(dst) << 4) + i] = 0xEE;
        for (size_t i = 0; i < head.size(); i++) cpu_memory[(uint32_t(src) << 4) + at + i] = head[i];
        const CallResult r = m.call(packer, {Far{at, src}, Far{0, dst}});
        EXPECT_TRUE(r.exited) << at;
        EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed) << at;
        EXPECT_EQ(a.stop.arg, slot(3)) << at << ": the destination block's name";
        EXPECT_EQ(a.strays(), "") << at;
        const Bytes got(cpu_memory + (uint32_t(dst) << 4), cpu_memory + (uint32_t(dst) << 4) + head.size());
        EXPECT_EQ(got, at == 14 ? head : Bytes(head.size(), 0xEE)) << at;
    }
    for (const auto& names : {std::vector<std::string>{"PACK", "PACK"}, std::vector<std::string>{"PACK", "!RAW"},
                              std::vector<std::string>{"!RAW", "PACK"}}) {
        // One entry of 400 equal bytes named twice: packed both times it
        // fits the 8 paragraphs above the source, once raw it does not,
        // whichever naming comes first: each naming is measured as it is
        // packed, and the room is refused before a byte is written.
        GameMachine<P> m;
        Bytes data = header(100, 4);
        data.resize(data.size() + 400, 0x44);
        const Bytes src_bytes = archive(2, names, {0}, data);
        const uint16_t size = paragraphs(src_bytes.size());
        Arena<P> a(m, uint16_t(START + size + 8));
        const uint16_t src = a.alloc("TWICE.PIC", size);
        place(src, src_bytes);
        const uint16_t dst = a.alloc("TWICE.PAK", 1);
        const CallResult r = m.call(packer, {Far{0, src}, Far{0, dst}});
        const std::string what = names[0] + " " + names[1];
        EXPECT_EQ(a.strays(), "") << what;
        if (names[1] == "PACK" && names[0] == "PACK") {
            EXPECT_TRUE(r.returned) << what;
            continue;
        }
        EXPECT_TRUE(r.exited) << what;
        EXPECT_EQ(a.stop.msg, P::ds::msg_grow_no_room) << what;
    }
    for (uint16_t room : {0, 1, 0x40}) {
        // 2000 bytes without a run: their packed form is 17 bytes longer,
        // one paragraph past the destination's block, which is the newest;
        // above it no room, the one paragraph, or more.
        GameMachine<P> m;
        Bytes data = header(50, 40), px = literals(2000);
        data.insert(data.end(), px.begin(), px.end());
        const Bytes src_bytes = archive(1, {"LIT"}, {0}, data);
        const uint16_t size = paragraphs(src_bytes.size());
        Arena<P> a(m, uint16_t(START + 2 * size + room));
        const uint16_t src = a.alloc("LIT.PIC", size);
        place(src, src_bytes);
        const uint16_t dst = a.alloc("LIT.PAK", size);
        const CallResult r = m.call(packer, {Far{0, src}, Far{0, dst}});
        EXPECT_EQ(a.strays(), "") << room;
        if (room == 0) {
            EXPECT_TRUE(r.exited) << "no room above the newest block";
            EXPECT_EQ(a.stop.msg, P::ds::msg_grow_no_room);
            continue;
        }
        ASSERT_TRUE(r.returned) << "free space above: the block grows, " << room;
        EXPECT_EQ(unpack((uint32_t(dst) << 4) + 6 + 8 + 16), px);
        EXPECT_EQ(m.ds_word(uint16_t(slot(2) + 12)), paragraphs(6 + 8 + 16 + 2017)) << "shrunk to what was written, " << room;
    }
}

// What one more pixel of a raw ("!") entry costs a packer (the program's
// routine of (source, destination)): one entry of 8 pixels against one of
// 9, a row each (the four-plane packer's first plane present), each packed
// into a block of its source's size, the blocks and the shrink alike.
template <class P>
uint64_t raw_pixel_charge(typename P::Rid packer) {
    uint64_t steps[2];
    for (uint16_t k : {0, 1}) {
        GameMachine<P> m;
        Arena<P> a(m);
        const uint16_t w = uint16_t(8 + k);
        Bytes data = header(w, 1);
        const Bytes px = literals(w);
        data.insert(data.end(), px.begin(), px.end());
        const Bytes src_bytes = archive(1, {"!RAW"}, {0}, data);
        const uint16_t src = a.alloc("RAW.PIC", paragraphs(src_bytes.size()));
        place(src, src_bytes);
        const uint16_t dst = a.alloc("RAW.PAK", paragraphs(src_bytes.size()));
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(packer, {Far{0, src}, Far{0, dst}}).returned);
        steps[k] = cpu_cycles - before;
        EXPECT_EQ(a.strays(), "");
    }
    return steps[1] - steps[0];
}

// A flip (the program's routine of (bitmap)) of a bitmap at the start of
// a picture's block of 3 paragraphs: 4 rows of 8 bytes end at the block's
// end and are rewritten; 9 rows would rewrite one past it: the damaged
// file's stop naming the block, nothing written. `header` sets bytes of
// the header a program's flip reads beyond its three words (offset, byte).
template <class P>
void flip_keeps_to_its_block(typename P::Rid flip, const std::vector<std::pair<uint16_t, uint8_t>>& header = {}) {
    for (uint16_t rows : {8, 9}) {
        GameMachine<P> m;
        Arena<P> a(m);
        const uint16_t seg = a.alloc("FLIP.PIC", 3);
        const uint32_t at = uint32_t(seg) << 4;
        for (uint32_t i = 0; i < 64; i++) cpu_memory[at + i] = uint8_t(0x80 + i);
        m.poke_word(seg, 0, 4), m.poke_word(seg, 2, rows), m.poke_word(seg, 4, 1);
        for (auto [off, v] : header) cpu_memory[at + off] = v;
        const Bytes before(cpu_memory + at, cpu_memory + at + 48);
        const CallResult r = m.call(flip, {Far{0, seg}});
        EXPECT_EQ(a.strays(), "") << rows;
        const Bytes after(cpu_memory + at, cpu_memory + at + 48);
        if (rows == 8) {
            EXPECT_TRUE(r.returned) << "rows up to the block's end";
            EXPECT_NE(Bytes(after.begin() + 44, after.end()), Bytes(before.begin() + 44, before.end())) << "the last row";
            continue;
        }
        EXPECT_TRUE(r.exited) << "a row past the block's end";
        EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed);
        EXPECT_EQ(a.stop.arg, slot(1)) << "the block's name";
        EXPECT_EQ(after, before) << "nothing written";
    }
}

// One entry for a packer's measure, in a source block that ends `after`
// bytes past its pixels, under a block of `above` bytes (what a run count
// that went on past the source block would see).
struct RoomCase {
    const char* what;
    char mark;        // the name's first character: "!" keeps the entry raw
    uint16_t w, h;
    Bytes planes;     // header bytes 12 to 15
    Bytes pixels, after;
    uint8_t above;
};

// The room a packer's measure asks for (the plan's reach from the
// destination's start) against the bytes the packer then writes, to the
// byte: the destination newest, of the source's size, filled with EEh,
// which neither an end byte nor any case's last pixel is.
template <class P, class Measure>
void room_is_what_is_written(typename P::Rid packer, Measure measure, const std::vector<RoomCase>& cases) {
    for (const RoomCase& c : cases) {
        GameMachine<P> m;
        Arena<P> a(m);
        Bytes entry = header(c.w, c.h);
        std::copy(c.planes.begin(), c.planes.end(), entry.begin() + 12);
        entry.insert(entry.end(), c.pixels.begin(), c.pixels.end());
        entry.insert(entry.end(), c.after.begin(), c.after.end());
        const size_t gap = (16 - (6 + 8 + entry.size()) % 16) % 16;
        Bytes data(gap, 0x5C);
        data.insert(data.end(), entry.begin(), entry.end());
        const Bytes src_bytes = archive(1, {std::string(1, c.mark) + "ENT"}, {uint32_t(gap)}, data);
        const uint16_t src = a.alloc("ROOM.PIC", paragraphs(src_bytes.size()));
        place(src, src_bytes);
        place(a.alloc("ROOM.TOP", 1), Bytes(16, c.above));
        const uint16_t dst = a.alloc("ROOM.PAK", paragraphs(src_bytes.size()));
        place(dst, Bytes(16u * paragraphs(src_bytes.size()) + 64, 0xEE));
        const pack_room::Plan plan = pack_room::plan<P>(Far{0, src}, Far{0, dst}, '!', measure);
        const CallResult r = m.call(packer, {Far{0, src}, Far{0, dst}});
        ASSERT_TRUE(r.returned) << c.what;
        uint32_t written = 0;
        const uint32_t from = uint32_t(dst) << 4, to = uint32_t(END) << 4;
        for (auto [at, n] : m.writes())
            if (at >= from && at < to) written = std::max(written, at + n - from);
        EXPECT_EQ(plan.stop_at, pack_room::NO_STOP) << c.what;
        EXPECT_EQ(plan.reach, written) << c.what;
        EXPECT_EQ(a.strays(), "") << c.what;
    }
}

// The edges of a one-plane entry for its measure: the last run ending at
// the source block's end (counted on past it, three equal bytes would make
// a run), a byte before it (the run goes on past the entry into that byte,
// or a byte that differs ends it), a run of one pixel in the entry going on
// to the block's end, and one pixel, packed and raw.
inline std::vector<RoomCase> one_plane_room_cases() {
    const Bytes one = {1, 0, 0, 0};
    return {
        {"a run of three ending at the block's end", 'P', 5, 1, one, {1, 2, 7, 7, 7}, {}, 7},
        {"a run of four ending at the block's end", 'P', 6, 1, one, {1, 2, 7, 7, 7, 7}, {}, 7},
        {"a run of three going on into the block's last byte", 'P', 5, 1, one, {1, 2, 7, 7, 7}, {7}, 7},
        {"a run of three a byte before the block's end", 'P', 5, 1, one, {1, 2, 7, 7, 7}, {9}, 7},
        {"a last pixel whose run goes on to the block's end", 'P', 3, 1, one, {1, 2, 7}, {7, 7, 7}, 7},
        {"one pixel at the block's end", 'P', 1, 1, one, {5}, {}, 5},
        {"one raw pixel at the block's end", '!', 1, 1, one, {5}, {}, 5},
    };
}

// The packer's two address differences (an entry's place in the data area,
// the bytes written in all) take the output's linear address first, then
// the data area's or the destination's: with linear addresses recorded from
// the conversion's calls, the data area's comes just after two of the
// output's (its normalising and its difference), and the destination's
// comes last.
template <class P>
void differences_take_the_output_first(typename P::Rid packer) {
    GameMachine<P> m;
    Arena<P> a(m);
    Bytes entry = header(8, 2);
    entry.insert(entry.end(), 16, 0x44);
    Bytes data = entry;
    data.insert(data.end(), entry.begin(), entry.end());
    const Bytes src_bytes = archive(2, {"ONE", "TWO"}, {0, 32}, data);
    const uint16_t src = a.alloc("TWO.PIC", paragraphs(src_bytes.size()));
    place(src, src_bytes);
    const uint16_t dst = a.alloc("TWO.PAK", paragraphs(src_bytes.size()));
    std::vector<uint32_t> seen;
    Fake& to_linear = m.fake(P::Rid::surf_far_to_linear);
    to_linear.action = [&to_linear, &seen] {
        const auto& args = to_linear.calls.back().args;
        const uint32_t v = (uint32_t(args[1]) << 4) + args[0];
        seen.push_back(v);
        cpu_regs.AX = uint16_t(v), cpu_regs.DX = uint16_t(v >> 16);
    };
    ASSERT_TRUE(m.call(packer, {Far{0, src}, Far{0, dst}}).returned);
    const uint32_t base = (uint32_t(dst) << 4) + 6 + 8 * 2, start = uint32_t(dst) << 4;
    // The first entry starts at the data area itself; the second shows the order.
    size_t checked = 0;
    for (size_t i = 2; i < seen.size(); i++) {
        if (seen[i] != base || seen[i - 1] == base) continue;
        checked++;
        EXPECT_EQ(seen[i - 1], seen[i - 2]) << "the output's address before the data area's, call " << i;
    }
    EXPECT_EQ(checked, 1u) << "the second entry's difference";
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), start) << "the destination's address last";
    EXPECT_GT(seen[seen.size() - 2], start) << "after the output's";
}

// The offsets at which a packer reads its source, in order: the archive at
// A000h:0, served from plain memory while each read is listed (the look
// before the packing included), packed to 7000h:0 with the shrink faked.
// The packer's own steps between two of its calls, from the clock at each
// call: a literal-taking pass (one run count's call to the next, the
// counter a stand-in that finds no run), and the paragraph step from the
// last address conversion to the library's shift (an exact size) or to the
// shrink (a remainder). One entry of a row of w literals, w = 8, 9, ...
// until both paths were taken.
struct StepCharges {
    uint64_t literal_pass = 0, exact = 0, remainder = 0;
};
template <class P>
StepCharges step_charges(typename P::Rid packer, typename P::Rid counter) {
    StepCharges got;
    for (uint16_t w = 8; w < 8 + 16 && (!got.exact || !got.remainder); w++) {
        GameMachine<P> m;
        Arena<P> a(m);
        Bytes entry = header(w, 1);
        const Bytes px = literals(w);
        entry.insert(entry.end(), px.begin(), px.end());
        const Bytes src_bytes = archive(1, {"LITS"}, {0}, entry);
        const uint16_t src = a.alloc("LITS.PIC", paragraphs(src_bytes.size()));
        place(src, src_bytes);
        const uint16_t dst = a.alloc("LITS.PAK", uint16_t(paragraphs(src_bytes.size()) + 2));
        uint64_t linear_at = 0, shift_at = 0, shrink_at = 0;
        std::vector<uint64_t> counts;
        Fake& to_linear = m.fake(P::Rid::surf_far_to_linear);
        to_linear.action = [&to_linear, &linear_at] {
            const auto& args = to_linear.calls.back().args;
            const uint32_t v = (uint32_t(args[1]) << 4) + args[0];
            cpu_regs.AX = uint16_t(v), cpu_regs.DX = uint16_t(v >> 16);
            linear_at = cpu_cycles;
        };
        m.fake(counter).action = [&counts] { counts.push_back(cpu_cycles), cpu_regs.AX = 1; };
        Fake& shift = m.fake(P::Rid::rtl_lshr_assign);
        shift.pops = 4;
        shift.action = [&shift_at] { shift_at = cpu_cycles; };
        m.fake(P::Rid::mem_shrink).action = [&shrink_at] { shrink_at = cpu_cycles; };
        EXPECT_TRUE(m.call(packer, {Far{0, src}, Far{0, dst}}).returned) << w;
        if (shift_at) got.exact = shift_at - linear_at;
        else got.remainder = shrink_at - linear_at;
        if (counts.size() >= 3) got.literal_pass = counts[2] - counts[1];
    }
    return got;
}

template <class P>
std::vector<uint16_t> source_reads(typename P::Rid packer, const Bytes& src) {
    constexpr uint16_t READ_SEG = 0xA000, OUT_SEG = 0x7000;
    GameMachine<P> m;
    m.fake(P::Rid::mem_shrink);
    place(READ_SEG, src);
    PlanarReads reads;
    EXPECT_TRUE(m.call(packer, {Far{0, READ_SEG}, Far{0, OUT_SEG}}).returned);
    return reads.offsets;
}

// Whether the reads hold `run` as consecutive reads.
inline bool reads_in_a_row(const std::vector<uint16_t>& reads, const std::vector<uint16_t>& run) {
    return std::search(reads.begin(), reads.end(), run.begin(), run.end()) != reads.end();
}

// The header's 16 bytes read from e on, one by one, then `after`.
inline std::vector<uint16_t> header_copy_then(uint16_t e, std::initializer_list<uint16_t> after) {
    std::vector<uint16_t> run;
    for (uint16_t k = 0; k < 16; k++) run.push_back(uint16_t(e + k));
    for (uint16_t k : after) run.push_back(uint16_t(e + k));
    return run;
}

// A one-plane packer takes an entry's pixel count from its header after
// copying the header: the height word (+2), then the width (+0). One entry
// of 4 x 2 pixels, its header at offset 14 of the archive, plain and raw.
template <class P>
void reads_the_size_after_the_header(typename P::Rid packer) {
    for (const char* name : {"PICT", "!RAW"}) {
        Bytes entry = header(4, 2);
        for (uint8_t v : {1, 1, 1, 1, 2, 3, 4, 5, 0x42}) entry.push_back(v);
        const std::vector<uint16_t> reads = source_reads<P>(packer, archive(1, {name}, {0}, entry));
        constexpr uint16_t E = 6 + 8;
        EXPECT_TRUE(reads_in_a_row(reads, header_copy_then(E, {2, 3, 0, 1}))) << name;
    }
}

// The packers' two address conversions watched in `log`: the linear
// address of a far pointer in DX:AX, and a linear address back as a far
// pointer with its offset below 16.
template <class P>
void watch_address_conversions(GameMachine<P>& m, CallLog& log) {
    watch(m, log, P::Rid::surf_far_to_linear, "f", [] {
        const uint32_t l = cpu_linear(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6)),
                                      cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)));
        cpu_regs.AX = uint16_t(l), cpu_regs.DX = uint16_t(l >> 16);
    });
    watch(m, log, P::Rid::surf_linear_to_far, "ww", [] {
        const uint32_t l = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)) |
                           uint32_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6))) << 16;
        cpu_regs.AX = uint16_t(l & 15), cpu_regs.DX = uint16_t(l >> 4);
    });
}

}  // namespace pack_arena
