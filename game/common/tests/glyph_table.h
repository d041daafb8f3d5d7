// One glyph drawn over a table of its shapes and places, against a plain
// model of the program's drawer written in its test from the drawer's own
// loops (`Rows`): which bytes each glyph row writes and which pixels it
// paints. The rows are laid by the test's own row table on a buffer from
// the program's surf_create_buffer, the last of the rows the table holds
// ending at the buffer's block's last byte or one byte past it; a glyph
// whose every byte lies inside the block draws
// byte for byte as the model says, one that leaves it is the damaged-file
// stop naming the font's block, its note for the host in that block and
// the block noted as its file's, with nothing written. A transparent drawer
// that `Rows::by_ink` names is bound by the bytes its set bits land in alone.
//
// `Rows` gives: the program `P`; `PLANES` (the context's segment words from
// +2 the drawer writes) and `PER_BYTE` (pixels a byte); `STRIDED`, whether
// a row after the first lies the context's row stride on rather than at
// its row table's word; `INK` and `PAPER`;
// `WIDTHS`, the fixed widths to count every bytes-a-row value at;
// `create(m)`, the buffer's surf_create_buffer call; `prepare(m)`, the
// colour tables; `row(shape)`, one row as the drawer runs it; `put` and
// `get`, a pixel of the picture.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/pack_arena.h"
#include "game/kit/fixture.h"
#include "testing/png.h"

namespace glyph_table {

// The glyph: its drawer, its font's kind and fields, its cursor x.
struct Shape {
    bool opaque = false, proportional = false;
    uint16_t x = 0, width = 8, row_bytes = 1, height = 1;
};

// One glyph row as the drawer runs it.
struct Row {
    bool drawn = true;    // false: the drawer leaves the glyph out and writes nothing
    uint16_t column = 0;  // bytes from the row's offset to the glyph's first byte
    int phase = 0;        // the first pixel's place in that byte
    uint32_t pixels = 0;  // pixels painted
    uint32_t reach = 0;   // bytes written from the column, those rewritten unchanged too
    uint32_t data = 0;    // glyph bytes the row takes
};

// The rows a count tested after each row draws: its loop takes the count
// down by one and goes on while it stays above 0 (signed), so 1 to 8000h
// draw as many rows; where `Rows::jg_rows(shape)` the loop is closed by DEC
// and JG, going on while the count was above 1, and 8000h draws one row;
// where `Rows::unsigned_rows(shape)` the count is unsigned, at least one.
template <class Rows>
uint32_t rows_drawn(const Shape& s) {
    if constexpr (requires { Rows::jg_rows(s); })
        if (Rows::jg_rows(s)) return int16_t(s.height) > 1 ? s.height : 1;
    if constexpr (requires { Rows::unsigned_rows(s); })
        if (Rows::unsigned_rows(s)) return s.height > 1 ? s.height : 1;
    return s.height >= 1 && s.height <= 0x8000 ? s.height : 1;
}

// Glyph byte j of the font's data: set and clear bits in every byte.
inline uint8_t data_byte(uint32_t j) { return uint8_t(j * 0x3D + 0xB7) ^ uint8_t(j >> 8); }
inline uint8_t fill_byte(uint32_t lin) { return uint8_t(lin * 7 + 3); }

// A picture of memory from `base`: what the model paints.
struct Picture {
    uint32_t base = 0;
    std::vector<uint8_t> bytes;
    uint8_t& at(uint16_t seg, uint16_t off) { return bytes[RoutineMachine::lin(seg, off) - base]; }
};

constexpr uint16_t TEXT = 0x3000, GLYPHS = 22, DATA = 0x260, DATA_BYTES = 0x600;
constexpr uint16_t BUFFER_ROWS = 4;   // the buffer's row table
constexpr uint16_t OUTSIDE = 0xF000;  // the word after it: an offset past the buffer's block

// The place the last damaged-file stop noted for the host.
constexpr uint32_t NO_NOTE = 0xFFFFFFFF;
inline uint32_t damaged_note = NO_NOTE;
inline void note_damaged(uint32_t at) { damaged_note = at; }
// The block the last loader's note gave as a file's: its name and extent.
struct LoadedNote {
    std::string name;
    uint32_t start = 0, end = 0;
};
inline LoadedNote loaded_note;
inline void note_loaded(const char* name, uint32_t start, uint32_t end) { loaded_note = {name, start, end}; }

// Whether the drawer binds the glyph by the bytes its ink changes
// (`Rows::by_ink(shape)`) rather than by every byte its rows reach.
template <class Rows>
bool by_ink(const Shape& s) {
    if constexpr (requires { Rows::by_ink(s); }) return Rows::by_ink(s);
    return false;
}

template <class Rows>
struct Table {
    using P = typename Rows::P;
    GameMachine<P> m;
    pack_arena::Arena<P> a{m};
    uint16_t font = 0, cs = 0, table = 0;
    std::vector<uint16_t> segs;
    uint16_t end = 0;  // the block's end as an offset in the last segment's
    uint32_t block_start = 0, block_end = 0;
    uint16_t stride = 0;
    Picture base, want;
    int failed = 0;
    // The picture: `lines` lines of eight cells, each cell 40 pixels of a
    // glyph's first two rows and a row between lines.
    static constexpr int SHOT_WIDTH = 40, SHOT_CELLS = 8;
    int lines = 0;
    std::vector<uint32_t> shots;

    explicit Table(int picture_lines) : lines(picture_lines), shots(size_t(SHOT_WIDTH) * SHOT_CELLS * 3 * size_t(lines)) {
        font = a.alloc("FONT.P", 0x100);
        for (uint32_t i = 0; i < 0x1000; i++) cpu_memory[(uint32_t(font) << 4) + i] = 0;
        for (uint32_t j = 0; j < DATA_BYTES; j++) m.poke(font, uint16_t(DATA + j), {data_byte(j)});
        m.set_ds_word(P::ds::text_state_seg, font);
        m.poke_text(P::dgroup, P::ds::surf_buffer_name, "SURF");
        m.poke_text(P::dgroup, TEXT, "A");
        const CallResult s = Rows::create(m);
        EXPECT_TRUE(s.returned);
        const Far ctx{s.regs.AX, s.regs.DX};
        cs = ctx.seg;
        table = m.word(cs, uint16_t(ctx.off + draw_ctx::row_table));
        for (int p = 0; p < Rows::PLANES; p++) segs.push_back(m.word(cs, uint16_t(ctx.off + 2 + 2 * p)));
        EXPECT_TRUE(m.call(P::Rid::surf_select_context, {ctx}).returned);
        m.poke_word(cs, uint16_t(table + 2 * BUFFER_ROWS), OUTSIDE);
        const uint16_t block = m.ds_word(uint16_t(pack_arena::slot(2) + 14));
        block_start = uint32_t(block) << 4;
        block_end = (uint32_t(block) + m.ds_word(uint16_t(pack_arena::slot(2) + 12))) << 4;
        stride = m.word(cs, uint16_t(ctx.off + draw_ctx::row_stride));
        end = uint16_t(block_end - (uint32_t(segs.back()) << 4));
        Rows::prepare(m);
        // Everything the drawer can reach: each segment's 64 KB. The
        // buffer's header stays.
        base.base = uint32_t(segs.front()) << 4;
        base.bytes.resize((uint32_t(segs.back()) << 4) + 0x10000 - base.base);
        for (uint32_t i = 16; i < base.bytes.size(); i++) cpu_memory[base.base + i] = fill_byte(base.base + i);
        std::memcpy(base.bytes.data(), cpu_memory + base.base, base.bytes.size());
        m.budget = 50'000'000;
    }

    static std::string name(const Shape& s, bool past) {
        return std::string(s.opaque ? "opaque" : "transparent") + (s.proportional ? " proportional" : " fixed") +
               " x " + std::to_string(s.x) + " width " + std::to_string(s.width) + " bytes a row " +
               std::to_string(s.row_bytes) + " height " + std::to_string(s.height) +
               (past ? ", one byte past the block" : ", to the block's last byte");
    }

    // One glyph: its rows laid so that the last ends at the block's last
    // byte (or one past it), each row before it further down the block.
    void draw(Shape s, bool past, int cell = -1) {
        auto fw = [&](uint16_t off, uint16_t v) { m.poke_word(font, off, v); };
        fw(0, Rows::INK), fw(2, Rows::PAPER), fw(12, s.row_bytes), fw(14, s.height), fw(16, s.width), fw(18, 8);
        fw(20, s.proportional);
        fw(uint16_t(GLYPHS + 2 * 'A'), uint16_t(s.proportional ? DATA - 1 : DATA));
        m.poke(font, uint16_t(DATA - 1), {uint8_t(s.width)});
        Shape seen = s;  // as the drawer sees the fields
        if (s.proportional) seen.width = uint8_t(s.width), seen.row_bytes = uint16_t((uint8_t(s.width) + 7) >> 3);
        const Row r = Rows::row(seen);
        const uint32_t rows = rows_drawn<Rows>(s);
        const uint32_t laid = std::min<uint32_t>(rows, BUFFER_ROWS);
        const uint16_t last = uint16_t(end + past - r.reach - r.column);
        const uint16_t step = Rows::STRIDED ? stride : uint16_t(r.reach + 3);
        if (Rows::STRIDED) m.poke_word(cs, table, uint16_t(last - (laid - 1) * step));
        else
            for (uint32_t k = 0; k < laid; k++) m.poke_word(cs, uint16_t(table + 2 * k), uint16_t(last - (laid - 1 - k) * step));
        // Row k's offset: from the row table, or the first row's a stride a row on.
        auto row_at = [&](uint32_t k) {
            return Rows::STRIDED ? uint16_t(m.word(cs, table) + k * stride) : m.word(cs, uint16_t(table + 2 * k));
        };
        // A drawer bound by its ink stops only where a set bit lands outside
        // the block; the others where any byte their rows reach does.
        const bool ink = by_ink<Rows>(s);
        auto outside = [&](uint16_t seg, uint16_t off) {
            const uint32_t at = RoutineMachine::lin(seg, off);
            return at < block_start || at >= block_end;
        };
        bool stops = false;
        for (uint32_t k = 0; r.drawn && k < rows && !stops; k++)
            for (uint16_t seg : segs)
                if (ink) {
                    for (uint32_t i = 0; i < r.pixels && !stops; i++)
                        stops = ((data_byte(k * r.data + i / 8) >> (7 - i % 8)) & 1) &&
                                outside(seg, uint16_t(row_at(k) + r.column + (uint32_t(r.phase) + i) / Rows::PER_BYTE));
                } else {
                    for (uint32_t j = 0; j < r.reach && !stops; j++) stops = outside(seg, uint16_t(row_at(k) + r.column + j));
                }

        want.base = base.base;  // memcpy: a vector's copy is a byte at a time under the sanitizer
        want.bytes.resize(base.bytes.size());
        std::memcpy(want.bytes.data(), base.bytes.data(), base.bytes.size());
        if (r.drawn && !stops)
            for (uint32_t k = 0; k < rows; k++) {
                const uint16_t row = row_at(k);
                for (uint32_t i = 0; i < r.pixels; i++) {
                    const uint32_t at = uint32_t(r.phase) + i;
                    const uint16_t off = uint16_t(row + r.column + at / Rows::PER_BYTE);
                    const bool ink = (data_byte(k * r.data + i / 8) >> (7 - i % 8)) & 1;
                    if (ink || s.opaque) Rows::put(want, segs, off, int(at % Rows::PER_BYTE), ink ? Rows::INK : Rows::PAPER);
                }
            }

        a.stop = {};
        damaged_note = NO_NOTE;
        loaded_note = {};
        cpu_damaged_hook = note_damaged;
        cpu_loaded_hook = note_loaded;
        cpu_regs.DS = cpu_regs.ES = P::dgroup;  // a stop leaves the drawer's DS and ES
        const CallResult got = m.call(s.opaque ? P::Rid::gfx_draw_text_alt : P::Rid::gfx_draw_text, {TEXT, s.x, 0});
        const uint8_t* now = cpu_memory + base.base;
        size_t bad = want.bytes.size();
        if (std::memcmp(now, want.bytes.data(), bad) != 0)
            bad = size_t(std::mismatch(now, now + bad, want.bytes.data()).first - now);
        cpu_damaged_hook = nullptr;
        cpu_loaded_hook = nullptr;
        // The stop's note lies in the font's block, and that block is noted
        // as the file the loader named it by: the run's end names that file.
        const pack_room::Block fb = pack_room::block_holding<P>(uint32_t(font) << 4);
        const bool noted = damaged_note != NO_NOTE && damaged_note >= fb.start && damaged_note < fb.end &&
                           loaded_note.name == "FONT.P" && loaded_note.start == fb.start && loaded_note.end == fb.end;
        const bool ok = (stops ? got.exited && a.stop.hit && a.stop.msg == P::ds::msg_packed_failed &&
                                     a.stop.arg == pack_arena::slot(1) && noted
                               : got.returned && !a.stop.hit) &&
                        bad == want.bytes.size();
        if (!ok && ++failed <= 5)
            ADD_FAILURE() << name(seen, past) << ": expected " << (stops ? "the stop" : r.drawn ? "the glyph" : "nothing")
                          << ", got " << (got.returned ? "a return" : got.exited ? "the stop" : "neither")
                          << (bad < want.bytes.size() ? ", first byte off at " + std::to_string(base.base + bad) +
                                                            ": " + std::to_string(now[bad]) + " for " +
                                                            std::to_string(want.bytes[bad])
                                                      : std::string());
        if (cell >= 0 && r.drawn && !stops) {
            // The glyph's rows from its first byte, in cell `cell`.
            Picture seen_now;
            seen_now.base = base.base;
            seen_now.bytes.resize(want.bytes.size());
            std::memcpy(seen_now.bytes.data(), now, want.bytes.size());
            for (uint32_t k = 0; k < rows && k < 2; k++)
                for (int px = 0; px < SHOT_WIDTH; px++) {
                    const uint16_t off = uint16_t(row_at(k) + r.column + px / Rows::PER_BYTE);
                    const uint8_t v = Rows::get(seen_now, segs, off, px % Rows::PER_BYTE);
                    const size_t at = (size_t(cell / SHOT_CELLS) * 3 + k) * SHOT_CELLS * SHOT_WIDTH +
                                      size_t(cell % SHOT_CELLS) * SHOT_WIDTH + size_t(px);
                    // The glyph's pixels in their colours, the others dimmed.
                    const bool cell_px = px >= r.phase && uint32_t(px - r.phase) < r.pixels;
                    const uint32_t c = v == Rows::INK ? 0xF0D060u : v == Rows::PAPER ? 0x4070E0u : 0x909090u;
                    if (at < shots.size()) shots[at] = cell_px ? c : (c >> 2) & 0x3F3F3Fu;
                }
        }
        std::memcpy(cpu_memory + base.base, base.bytes.data(), base.bytes.size());
    }
    void both(const Shape& s, int cell = -1) {
        draw(s, false, cell);
        draw(s, true);
    }
    void save(const char* prefix, const char* what) const {
        png_write(png_output_path((std::string(prefix) + "_glyph_" + what + ".png").c_str()), shots.data(),
                  SHOT_WIDTH * SHOT_CELLS, 3 * lines);
    }
};

// Proportional glyphs of 1 to 24 pixels, two rows, transparent and opaque,
// at x 0 to 7, at a 320-pixel row's right edge and where the row's pixels
// end at 10000h. The picture of those at x 0 to 7 is left as
// `<prefix>_glyph_widths.png`: a line for each drawer and width, transparent
// first, a cell for each x.
template <class Rows>
void widths(const char* prefix) {
    Table<Rows> t(2 * 24);
    for (bool opaque : {false, true})
        for (uint16_t w = 1; w <= 24; w++) {
            Shape s{opaque, true, 0, w, 0, 2};
            for (uint16_t x = 0; x < 8; x++) s.x = x, t.both(s, (opaque * 24 + w - 1) * 8 + x);
            auto pixels = [&](uint16_t x) {
                Shape at = s;
                at.x = x, at.row_bytes = uint16_t((w + 7) >> 3);
                return Rows::row(at).pixels;
            };
            s.x = uint16_t(320 - pixels(0)), t.both(s);
            s.x = uint16_t(0x10000 - pixels(0));
            s.x = uint16_t(0x10000 - pixels(s.x)), t.both(s);
        }
    t.save(prefix, "widths");
}

// Fixed fonts of every bytes-a-row value, one row at x 0, at each of the
// widths `Rows::WIDTHS` whose rows the program's drawers count apart. The
// picture (`<prefix>_glyph_row_bytes.png`): 32 lines for each drawer and
// width, transparent first, the values in order.
template <class Rows>
void row_bytes(const char* prefix) {
    const int widths = int(std::size(Rows::WIDTHS));
    Table<Rows> t(2 * widths * 32);
    for (int opaque = 0; opaque < 2; opaque++)
        for (int i = 0; i < widths; i++)
            for (uint16_t b = 0; b < 256; b++)
                t.both(Shape{opaque == 1, false, 0, Rows::WIDTHS[i], b, 1}, (opaque * widths + i) * 256 + b);
    t.save(prefix, "row_bytes");
}

// Heights at the row loop's edges: 0, 1, 2, the rows laid to the block's
// end, one past them, 7FFFh, 8000h, 8001h (the first that draws one row
// again where 8000h draws as many) and FFFFh; at x 0 and 3. The picture
// (`<prefix>_glyph_heights.png`): two lines for each drawer and x, a cell
// for each height (the glyphs that draw).
constexpr uint16_t HEIGHTS[] = {0, 1, 2, BUFFER_ROWS, BUFFER_ROWS + 1, 0x7FFF, 0x8000, 0x8001, 0xFFFF};
template <class Rows>
void heights(const char* prefix) {
    Table<Rows> t(8);
    for (int opaque = 0; opaque < 2; opaque++)
        for (int xi = 0; xi < 2; xi++)
            for (int i = 0; i < int(std::size(HEIGHTS)); i++)
                t.both(Shape{opaque == 1, false, uint16_t(3 * xi), 8, 1, HEIGHTS[i]}, (opaque * 2 + xi) * 16 + i);
    t.save(prefix, "heights");
}

}  // namespace glyph_table
