// The Tandy program's own cases of the memory manager and the display odds
// and ends: the arena taken from the card's real start memory through the
// DOS layer, a block whose end would pass FFFFh, the surface release out of
// order, the monochrome graphics switch and the CRT status read.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dos/bios_services.h"
#include "dos/dos_memory.h"
#include "dos/start_memory.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/dos_folder.h"
#include "game/tandy/program.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;
using ds = Tandy::ds;

// A table of six descriptors at DS:7E40 and names at DS:0500: the test's own places.
constexpr uint16_t TABLE = 0x7E40, NAME = 0x0500;
constexpr int SLOTS = 6;
uint16_t slot(int i) { return uint16_t(TABLE + 18 * i); }

void write_table(M& m) {
    m.set_ds_word(ds::mem_table_first, slot(0));
    m.set_ds_word(ds::mem_last_working, slot(0));
    m.set_ds_word(ds::mem_cache_first, slot(SLOTS - 1));
    m.set_ds_word(ds::mem_table_last, slot(SLOTS - 1));
    m.set_ds_word(uint16_t(slot(0) + 16), 2);
    m.set_ds_word(uint16_t(slot(SLOTS - 1) + 16), 1);
    m.set_ds_word(ds::mem_arena_end, 0);
}

// The game's stop stands in: its message, then the program's end.
uint16_t stop_msg;
void fake_fatal(M& m) {
    stop_msg = 0;
    m.fake(Rid::sys_fatal_error).action = [] {
        stop_msg = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        cpu_exit_program(3);
    };
}

// DOS as the host runs it on the Tandy card: its memory from the program's
// block up to the card's top of conventional memory, 9C00h.
struct TandyDos {
    DosFolder folder;
    int32_t card = cpu_video_card;
    explicit TandyDos(M& m) {
        cpu_video_card = 3;
        folder.serve(m);
        dos_mem_init(0x4FFF, dos_memory_top());
        m.on_int(0x21, [] {
            dos_entry_sp = cpu_regs.SP;
            bios_serve_interrupt(0x21);
        });
    }
    ~TandyDos() { cpu_video_card = card; }
};

uint16_t dos_block_paragraphs(uint16_t seg) {
    for (int32_t i = 0; i < dos_mem_block_count; i++)
        if (dos_mem_blocks[i].first_paragraph == seg) return dos_mem_blocks[i].paragraphs;
    return 0;
}

// mem_init asks for A000h, beyond the card's memory: DOS refuses the first
// resize and the second takes the largest size it answered, so the arena
// and DOS's block end at the card's top; the reserve takes 400h off the
// arena, below the mode-9 page. A limit DOS can reach is taken as it is.
TEST(TandyMemory, TheArenaReachesTheCardsTopAndTheReserveTakes400h) {
    struct Case {
        Rid entry;
        uint16_t limit;  // mem_init's argument; 0: mem_init_reserve(400h)
        uint16_t end;
        const char* why;
    };
    const Case cases[] = {
        {Rid::mem_init, 0xA000, 0x9C00, "a refused first resize: the block grows to DOS's largest"},
        {Rid::mem_init, 0x8000, 0x8000, "a limit below the top: the first resize holds"},
        {Rid::mem_init_default, 0, 0x9C00, "the start's call"},
        {Rid::mem_init_reserve, 0x0400, 0x9800, "the video module's reserve"},
    };
    for (const Case& c : cases) {
        M m;
        TandyDos dos(m);
        write_table(m);
        CallResult r = c.entry == Rid::mem_init_default ? m.call(c.entry) : m.call(c.entry, {c.limit});
        ASSERT_TRUE(r.returned) << c.why;
        const uint16_t base = m.ds_word(ds::mem_arena_start);
        EXPECT_EQ(base, 0x5000) << c.why;
        EXPECT_EQ(m.ds_word(ds::mem_arena_end), c.end) << c.why;
        EXPECT_EQ(m.ds_word(uint16_t(slot(SLOTS - 1) + 14)), c.end) << c.why;
        EXPECT_EQ(m.ds_word(uint16_t(slot(0) + 14)), base) << c.why;
        const uint16_t dos_end = uint16_t(base + dos_block_paragraphs(base));
        EXPECT_EQ(dos_end, c.entry == Rid::mem_init_reserve ? 0x9C00 : c.end) << c.why << ": DOS's block";
    }
}

// A block whose end would pass FFFFh wraps in the 16-bit sum and would seem
// to fit: the Tandy program stops with "no room", allocating or growing.
TEST(TandyMemory, AnEndPastFFFFhIsTheOutOfMemoryStop) {
    struct Case {
        uint16_t first, second;  // paragraphs of the two requests
        bool grow;               // the second request grows the first block
        uint16_t msg;
        const char* why;
    };
    const Case cases[] = {
        {0x0100, 0xB000, false, ds::msg_no_room, "an allocation wrapping past FFFFh"},
        {0x0100, 0xFFFF, false, ds::msg_no_room, "the largest request"},
        {0x0100, 0xB100, true, ds::msg_grow_no_room, "growing the newest block past FFFFh"},
        {0x0100, 0x3000, false, 0, "a request that fits"},
    };
    for (const Case& c : cases) {
        M m;
        fake_fatal(m);
        write_table(m);
        m.set_ds_word(uint16_t(slot(0) + 14), 0x5000);
        m.set_ds_word(uint16_t(slot(SLOTS - 1) + 14), 0x9800);
        m.set_ds_word(ds::mem_arena_end, 0x9800);
        m.poke_text(Tandy::dgroup, NAME, "A.DAT");
        CallResult r = m.call(Rid::mem_alloc, {NAME, c.first});
        ASSERT_TRUE(r.returned) << c.why;
        const uint16_t seg = r.regs.DX;
        r = c.grow ? m.call(Rid::mem_shrink, {uint16_t(0), seg, c.second}) : m.call(Rid::mem_alloc, {NAME, c.second});
        EXPECT_EQ(r.returned, c.msg == 0) << c.why;
        EXPECT_EQ(stop_msg, c.msg) << c.why;
    }
}

// The surface release pops only the pool's newest context; an older one is
// the stop with its message, the pool top and the block untouched.
TEST(TandyMemory, ReleasingASurfaceThatIsNotTheLastStops) {
    M m;
    fake_fatal(m);
    write_table(m);
    m.set_ds_word(uint16_t(slot(0) + 14), 0x5000);
    m.set_ds_word(uint16_t(slot(SLOTS - 1) + 14), 0x9800);
    m.poke_text(Tandy::dgroup, NAME, "SURF");
    CallResult a = m.call(Rid::mem_alloc, {NAME, uint16_t(0x10)});
    CallResult b = m.call(Rid::mem_alloc, {NAME, uint16_t(0x10)});
    const uint16_t cs = M::far_to(Rid::surf_release_buffer).seg;
    // Two contexts in the pool: 30 bytes and a row table of 4 rows each.
    constexpr uint16_t POOL = 0x6000, SIZE = 30 + 2 * 4;  // the test's own place
    m.poke_word(a.regs.DX, 2, 4), m.poke_word(b.regs.DX, 2, 4);
    m.poke_word(cs, POOL, 0), m.poke_word(cs, uint16_t(POOL + 2), a.regs.DX);
    m.poke_word(cs, uint16_t(POOL + SIZE), 0), m.poke_word(cs, uint16_t(POOL + SIZE + 2), b.regs.DX);
    m.poke_word(cs, Tandy::cs::surf_pool_top, uint16_t(POOL + 2 * SIZE));

    CallResult r = m.call(Rid::surf_release_buffer, {POOL, cs});
    EXPECT_FALSE(r.returned);
    EXPECT_EQ(stop_msg, ds::msg_surface_order);
    EXPECT_EQ(m.word(cs, Tandy::cs::surf_pool_top), POOL + 2 * SIZE);
    EXPECT_EQ(m.ds_word(ds::mem_last_working), slot(2));

    M m2;
    fake_fatal(m2);
    write_table(m2);
    m2.set_ds_word(uint16_t(slot(0) + 14), 0x5000);
    m2.set_ds_word(uint16_t(slot(SLOTS - 1) + 14), 0x9800);
    m2.poke_text(Tandy::dgroup, NAME, "SURF");
    b = m2.call(Rid::mem_alloc, {NAME, uint16_t(0x10)});
    m2.poke_word(b.regs.DX, 2, 4);
    m2.poke_word(cs, POOL, 0), m2.poke_word(cs, uint16_t(POOL + 2), b.regs.DX);
    m2.poke_word(cs, Tandy::cs::surf_pool_top, uint16_t(POOL + SIZE));
    r = m2.call(Rid::res_release, {POOL, cs});
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(m2.word(cs, Tandy::cs::surf_pool_top), POOL);
    EXPECT_EQ(m2.ds_word(ds::mem_last_working), slot(0)) << "the block freed";
}

// The monochrome graphics switch: mode 4 through the BIOS, the 12 CRT
// controller values of DS:68E6 in order, page 1 (B800h) cleared and shown.
TEST(TandyMemory, TheMonochromeSwitchProgramsTheControllerFromItsTable) {
    M m;
    std::vector<uint16_t> bios_ax;
    m.on_int(0x10, [&bios_ax] { bios_ax.push_back(cpu_regs.AX); });
    for (uint16_t i = 0; i < 12; i++) m.poke(Tandy::dgroup, uint16_t(ds::hercules_crtc + i), {uint8_t(0x30 + i)});
    cpu_regs.DI = 0x4321;
    CallResult r = m.call(Rid::sys_hercules_graphics_mode);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(bios_ax, std::vector<uint16_t>{0x0004});
    EXPECT_EQ(r.regs.DI, 0x4321);
    EXPECT_EQ(m.byte(Tandy::dgroup, ds::debug_switch), 1);
    std::vector<std::pair<uint16_t, uint8_t>> crtc;
    for (size_t i = 0; i + 1 < m.outs.size(); i++)
        if (m.outs[i].first == 0x3B4 && m.outs[i + 1].first == 0x3B5) crtc.push_back({m.outs[i].second, m.outs[i + 1].second});
    ASSERT_EQ(crtc.size(), 12u);
    for (uint16_t i = 0; i < 12; i++) EXPECT_EQ(crtc[i], (std::pair<uint16_t, uint8_t>{i, uint8_t(0x30 + i)}));
    ASSERT_FALSE(m.outs.empty());
    EXPECT_EQ(m.outs.back(), (std::pair<uint16_t, uint8_t>{0x3B8, 0x8A}));
    EXPECT_EQ(r.regs.AX, 0) << "the page cleared with zero words";
}

// The status read of the CRT port: bit 3 (vertical retrace) alone in AX.
TEST(TandyMemory, TheInputStatusIsTheRetraceBitAlone) {
    for (uint8_t port : {uint8_t(0xFF), uint8_t(0x09), uint8_t(0x01), uint8_t(0xF7)}) {
        M m;
        m.on_in(0x3DA, [port] { return port; });
        cpu_regs.AX = 0xFFFF;
        CallResult r = m.call(Rid::sys_read_input_status);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, port & 0x08) << int(port);
    }
}

}  // namespace JABWELL_TEST_ID
