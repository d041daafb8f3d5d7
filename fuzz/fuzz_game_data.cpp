// The translated code that reads the game's data, on the input's bytes in
// blocks of the program's own memory manager: the resource decoders
// (run-length and the method-2 Huffman code) of each program, the picture
// packers of the four programs, the Tandy shape-table converters, each
// program's archive loader expanding, converting blocks or converting the
// columns of a file, each program's packed and raw loaders and whole-file
// read on a file the DOS file layer serves, each program's song linking,
// and the CGA and EGA shape files' conversions. The first byte picks the
// routine, the rest is the data. A routine may stop the game as the DOS
// code would (its stop, a run past the cycle budget); the host must never
// read or write outside its own memory, no routine may change a byte
// outside the blocks the memory manager handed out (a stray write aborts),
// and a routine that comes back leaves the manager's table sound where the
// harness checks it.
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "dos/bios_services.h"
#include "dos/disk_image.h"
#include "dos/dos_files.h"
#include "dos/dos_memory.h"
#include "game/cga/program.h"
#include "game/ega/program.h"
#include "game/kit/routine.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"
#include "machine/cpu.h"
#include "machine/links.h"

namespace {

// The descriptor table at DS:7E40 (bottom sentinel, six slots, top
// sentinel), block names at DS:0600 and the arena from 4800h to 9F00h: the
// harness's own places, clear of DGROUP and its stack.
constexpr uint16_t TABLE = 0x7E40, SLOTS = 8, NAMES = 0x0600, START = 0x4800, END = 0x9F00;
constexpr uint16_t STACK_TOP = 0xFF00, STACK_WINDOW = 0x1000, RETURN_CS = 0xF000, RETURN_IP = 0xFFF0;
// The cycles a call may take: room for a few hundred cycles an input byte,
// past which a routine is taken to run on as the DOS code would.
uint64_t budget_for(size_t size) { return 200'000 + 200 * uint64_t(size); }
constexpr size_t MOST_PARAGRAPHS = 0x800;  // a decoder's block: its input and 32 KB at most
constexpr uint16_t D_SIZE = 12, D_SEG = 14, D_KIND = 16;
uint16_t slot(int i) { return uint16_t(TABLE + 18 * i); }

std::jmp_buf escape;
bool running = false, returned = false;
uint64_t cycle_limit = 0;
RoutineFn target = nullptr;

void trampoline() {
    target();
    returned = true;
}
void on_fatal() {
    if (running) std::longjmp(escape, 1);
}
void on_insn(uint16_t) {
    if (running && cpu_cycles > cycle_limit) std::longjmp(escape, 2);
}
bool dos_serving = false;  // int 21h goes to the DOS file layer
void on_int(uint8_t n) {
    if (n == 0x21 && dos_serving) {
        dos_entry_sp = cpu_regs.SP;
        if (dos_file_services()) return;
    }
    if (n == 0x21 && hi(cpu_regs.AX) == 0x4C) cpu_exit_program(lo(cpu_regs.AX));
}
// The setjmp in a frame of its own with nothing to clobber.
int enter_body() {
    if (int how = setjmp(escape)) return how;
    cpu_program_body();
    return 0;
}

// The game's stop (its message and the program's end) stands in for the
// run-time's printing one.
void game_stop() { cpu_exit_program(3); }

void set_ds_word(uint16_t dgroup, uint16_t off, uint16_t v) { cpu_write_word(dgroup, off, v); }
uint16_t ds_word(uint16_t dgroup, uint16_t off) { return cpu_read_word(dgroup, off); }

// A fresh machine for program P with an empty arena.
template <class P>
void fresh() {
    cpu_reset_machine();
    cpu_links = {};
    cpu_fatal_hook = on_fatal;
    cpu_insn_hook = on_insn;
    cpu_links.bios_serve_interrupt = on_int;
    cpu_links.start_routine = trampoline;
    cpu_dispatch_hook = P::dispatch;
    cpu_data_segment = P::dgroup;
    cpu_regs.DS = cpu_regs.ES = cpu_regs.SS = P::dgroup;
    cpu_regs.SP = STACK_TOP;
    cpu_regs.IF = 1;
    P::fn[size_t(P::Rid::sys_fatal_error)] = game_stop;
    const uint16_t ds = P::dgroup;
    set_ds_word(ds, P::ds::mem_table_first, slot(0));
    set_ds_word(ds, P::ds::mem_last_working, slot(0));
    set_ds_word(ds, P::ds::mem_cache_first, slot(SLOTS - 1));
    set_ds_word(ds, P::ds::mem_table_last, slot(SLOTS - 1));
    set_ds_word(ds, uint16_t(slot(0) + D_SEG), START), set_ds_word(ds, uint16_t(slot(0) + D_KIND), 2);
    set_ds_word(ds, uint16_t(slot(SLOTS - 1) + D_SEG), END), set_ds_word(ds, uint16_t(slot(SLOTS - 1) + D_KIND), 1);
    set_ds_word(ds, P::ds::mem_arena_start, START);
    set_ds_word(ds, P::ds::mem_arena_end, END);
    set_ds_word(ds, P::ds::mem_high_water, 0);
    // The arena's free bytes as a run leaves them, none of them zero: a
    // stray copy of free bytes shows where it lands.
    static const std::vector<uint8_t> free_bytes = [] {
        std::vector<uint8_t> b(size_t(END - START) << 4);
        for (size_t i = 0; i < b.size(); i++) b[i] = uint8_t(0x80 | ((uint32_t(START) * 16 + i) * 13));
        return b;
    }();
    std::memcpy(cpu_memory + (uint32_t(START) << 4), free_bytes.data(), free_bytes.size());
}

// A far routine with the words pushed (first lowest); true when it came
// back through its own return.
template <class P>
bool call(typename P::Rid id, std::initializer_list<uint16_t> args, uint64_t budget = budget_for(0)) {
    cpu_regs.SP = STACK_TOP;
    std::vector<uint16_t> words(args);
    for (size_t i = words.size(); i-- > 0;) Routine::push(words[i]);
    Routine::push(RETURN_CS);
    Routine::push(RETURN_IP);
    target = P::fn[size_t(id)];
    returned = false;
    cpu_program_done = 0;
    cycle_limit = cpu_cycles + budget;
    running = true;
    enter_body();
    running = false;
    cpu_regs.SP = STACK_TOP;
    return returned;
}

// A block of the memory manager: its segment, or 0 when it could not be had.
template <class P>
uint16_t alloc(int which, uint16_t paragraphs) {
    const uint16_t name = uint16_t(NAMES + 16 * which);
    const char text[] = "DATA.PIC";
    for (size_t i = 0; i < sizeof text; i++) cpu_write_byte(P::dgroup, uint16_t(name + i), uint8_t(text[i]));
    if (!call<P>(P::Rid::mem_alloc, {name, paragraphs})) return 0;
    return cpu_regs.DX;
}

uint16_t paragraphs_for(size_t bytes) { return uint16_t((bytes + 15) / 16); }

void place(uint16_t seg, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; i++) cpu_write_byte(uint16_t(seg + (i >> 4)), uint16_t(i & 15), data[i]);
}

uint8_t before[MEMORY_SIZE];
constexpr uint32_t PAGE = 4096;

// Every byte changed since `before` lies in one of the allowed ranges
// (linear, from and to); else the finding's abort.
void abort_on_strays(const std::vector<std::pair<uint32_t, uint32_t>>& allowed, const char* who) {
    for (uint32_t page = 0; page < MEMORY_SIZE; page += PAGE) {
        if (std::memcmp(before + page, cpu_memory + page, PAGE) == 0) continue;
        if (std::any_of(allowed.begin(), allowed.end(), [page](auto r) { return page >= r.first && page + PAGE <= r.second; }))
            continue;
        for (uint32_t a = page; a < page + PAGE; a++) {
            if (before[a] == cpu_memory[a]) continue;
            if (std::none_of(allowed.begin(), allowed.end(), [a](auto r) { return a >= r.first && a < r.second; })) {
                std::fprintf(stderr, "fuzz_game_data: %s changed %05X, outside its blocks\n", who, unsigned(a));
                std::abort();
            }
        }
    }
}

// A decoder as the packed loader calls it: the stream read into the top of
// a block of its unpacked size and 16 paragraphs more (at most 32 KB: a
// stream that expands further stops at the block's end), decoded from the
// block's start. No byte outside the block, the method-2 decoder's tables
// in its code segment and the stack may change.
template <class P>
void decode(typename P::Rid decoder, const uint8_t* data, size_t size) {
    fresh<P>();
    const size_t unpacked = size >= 4 ? size_t(data[1] | data[2] << 8 | data[3] << 16) : 0;
    size_t paragraphs = std::max<size_t>(paragraphs_for(unpacked) + 0x10, paragraphs_for(size));
    paragraphs = std::min<size_t>(paragraphs, std::max<size_t>(MOST_PARAGRAPHS, paragraphs_for(size)));
    const uint16_t block = alloc<P>(0, uint16_t(paragraphs));
    if (block == 0) return;
    const uint16_t at = uint16_t(block + paragraphs - paragraphs_for(size));
    place(at, data, size);
    std::memcpy(before, cpu_memory, MEMORY_SIZE);
    call<P>(decoder, {0, at, 0, block, uint16_t(paragraphs)}, budget_for(size));
    const uint32_t ds = uint32_t(P::dgroup) << 4;
    const uint32_t cs = uint32_t(Here<P>::far_to(P::Rid::res_unpack_huffman).seg) << 4;
    const std::vector<std::pair<uint32_t, uint32_t>> allowed = {
        {uint32_t(block) << 4, (uint32_t(block) + uint32_t(paragraphs)) << 4},
        {cs + P::cs::huff_offsets, cs + P::cs::huff_symbols + 256u},
        {ds + STACK_TOP - STACK_WINDOW, ds + STACK_TOP + 16u},
    };
    abort_on_strays(allowed, "the decoder");
}

// A packer as the picture loaders call it: the archive in a block of its
// size, packed into a new block of the same size. No byte outside the
// blocks (at the most the manager gave them), the manager's table and words
// and the stack may change.
template <class P>
void pack(typename P::Rid packer, const uint8_t* data, size_t size) {
    fresh<P>();
    const uint16_t paragraphs = paragraphs_for(size);
    const uint16_t src = alloc<P>(0, paragraphs);
    if (src == 0) return;
    place(src, data, size);
    const uint16_t dst = alloc<P>(1, paragraphs);
    if (dst == 0) return;
    std::memcpy(before, cpu_memory, MEMORY_SIZE);
    call<P>(packer, {0, src, 0, dst}, budget_for(size));
    const uint32_t ds = uint32_t(P::dgroup) << 4;
    uint32_t dst_end = (uint32_t(dst) + paragraphs) << 4;
    for (int i = 1; i < SLOTS - 1; i++)
        if (ds_word(P::dgroup, uint16_t(slot(i) + D_SEG)) == dst && ds_word(P::dgroup, uint16_t(slot(i) + D_KIND)) != 0)
            dst_end = std::max(dst_end, std::min<uint32_t>((uint32_t(dst) + ds_word(P::dgroup, uint16_t(slot(i) + D_SIZE))) << 4,
                                                           uint32_t(END) << 4));
    const std::vector<std::pair<uint32_t, uint32_t>> allowed = {
        {uint32_t(src) << 4, dst_end},
        {ds + TABLE, ds + slot(SLOTS)},
        {ds + P::ds::mem_high_water, ds + P::ds::mem_high_water + 2u},
        {ds + P::ds::mem_cache_first, ds + P::ds::mem_cache_first + 2u},
        {ds + P::ds::mem_last_working, ds + P::ds::mem_last_working + 2u},
        {ds + STACK_TOP - STACK_WINDOW, ds + STACK_TOP + 16u},
    };
    abort_on_strays(allowed, "the packer");
}

// A Tandy shape-table converter as the graphics loader calls it: the table
// in a block of its size, rebuilt in a block the converter asks for, which
// then moves down into the table's place. The first data byte picks the
// four-plane converter (odd) or the byte-a-pixel one; the rest is the table.
// No byte outside the blocks handed out (the table's and the rebuilt one's,
// up to the manager's high water), the manager's table and words, the
// colour map's name and the nibble maps, and the stack may change.
void convert_shapes_tandy(const uint8_t* data, size_t size) {
    using P = Tandy;
    if (size < 1) return;
    const bool planes = (data[0] & 1) != 0;
    fresh<P>();
    const uint16_t paragraphs = paragraphs_for(size - 1);
    const uint16_t src = alloc<P>(0, paragraphs);
    if (src == 0) return;
    place(src, data + 1, size - 1);
    const uint16_t name = uint16_t(NAMES + 16);
    const char text[] = "DATA.TBL";
    for (size_t i = 0; i < sizeof text; i++) cpu_write_byte(P::dgroup, uint16_t(name + i), uint8_t(text[i]));
    std::memcpy(before, cpu_memory, MEMORY_SIZE);
    call<P>(planes ? P::Rid::mod_convert_planar_shapes_tandy : P::Rid::mod_convert_byte_shapes_tandy, {name, 0, src},
            budget_for(size));
    const uint32_t ds = uint32_t(P::dgroup) << 4;
    const uint32_t high = std::max<uint32_t>(uint32_t(ds_word(P::dgroup, P::ds::mem_high_water)), uint32_t(src) + paragraphs);
    const std::vector<std::pair<uint32_t, uint32_t>> allowed = {
        {uint32_t(src) << 4, std::min<uint32_t>(high, END) << 4},
        {ds + TABLE, ds + slot(SLOTS)},
        {ds + P::ds::mem_high_water, ds + P::ds::mem_high_water + 2u},
        {ds + P::ds::mem_cache_first, ds + P::ds::mem_cache_first + 2u},
        {ds + P::ds::mem_last_working, ds + P::ds::mem_last_working + 2u},
        {ds + P::ds::graphics_colour_map_name, ds + P::ds::graphics_colour_map_name + 4u},
        {ds + P::ds::nibble_maps, ds + P::ds::nibble_maps + 0x400u},
        {ds + STACK_TOP - STACK_WINDOW, ds + STACK_TOP + 16u},
    };
    abort_on_strays(allowed, "the shape conversion");
}

// The blocks the memory manager hands out during a run, recorded by a
// stand-in for the program's mem_alloc that calls the real one.
template <class P>
struct Handed {
    static inline RoutineFn manager = nullptr;
    static inline std::vector<std::pair<uint16_t, uint16_t>> blocks;  // segment, paragraphs
    static void alloc() {
        const uint16_t paragraphs = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6));
        manager();
        blocks.push_back({cpu_regs.DX, paragraphs});
    }
    // mem_alloc replaced in P::fn for the life of the watch; the saved table
    // put back at its end.
    struct Watch {
        std::array<RoutineFn, P::routine_count> saved;
        Watch() {
            std::copy(std::begin(P::fn), std::end(P::fn), saved.begin());
            manager = P::fn[size_t(P::Rid::mem_alloc)];
            blocks.clear();
            P::fn[size_t(P::Rid::mem_alloc)] = alloc;
        }
        ~Watch() { std::copy(saved.begin(), saved.end(), std::begin(P::fn)); }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
    };
};

// The places a run may change: the manager's table and words, the stack,
// and each block handed out at its size or, where the table says it grew,
// at that size, both up to the arena's end (a block whose end wraps holds
// no more than that).
template <class P>
std::vector<std::pair<uint32_t, uint32_t>> allowed_places() {
    const uint32_t d = uint32_t(P::dgroup) << 4;
    std::vector<std::pair<uint32_t, uint32_t>> allowed = {
        {d + TABLE, d + slot(SLOTS)},
        {d + P::ds::mem_high_water, d + P::ds::mem_high_water + 2u},
        {d + P::ds::mem_cache_first, d + P::ds::mem_cache_first + 2u},
        {d + P::ds::mem_last_working, d + P::ds::mem_last_working + 2u},
        {d + STACK_TOP - STACK_WINDOW, d + STACK_TOP + 16u},
    };
    for (auto [seg, paragraphs] : Handed<P>::blocks) {
        uint32_t size = paragraphs;
        for (int i = 1; i < SLOTS - 1; i++)
            if (ds_word(P::dgroup, uint16_t(slot(i) + D_SEG)) == seg && ds_word(P::dgroup, uint16_t(slot(i) + D_KIND)) != 0)
                size = std::max<uint32_t>(size, ds_word(P::dgroup, uint16_t(slot(i) + D_SIZE)));
        const uint32_t end = std::min<uint32_t>(uint32_t(seg) + size, END);
        if (seg < end) allowed.push_back({uint32_t(seg) << 4, end << 4});
    }
    return allowed;
}


// After a routine that came back, the manager's table as the next caller
// finds it: every block in use lies inside the arena, its end past its
// start (a size whose sum wraps would hand the next block out below the
// arena).
template <class P>
void abort_on_broken_table(const char* who) {
    for (int i = 1; i < SLOTS - 1; i++) {
        if (ds_word(P::dgroup, uint16_t(slot(i) + D_KIND)) == 0) continue;
        const uint32_t seg = ds_word(P::dgroup, uint16_t(slot(i) + D_SEG)), size = ds_word(P::dgroup, uint16_t(slot(i) + D_SIZE));
        if (seg < START || seg + size > END) {
            std::fprintf(stderr, "fuzz_game_data: after %s the manager holds a block of %04X paragraphs at %04X, outside %04X-%04X\n",
                         who, unsigned(size), unsigned(seg), unsigned(START), unsigned(END));
            std::abort();
        }
    }
}

// The archive loader's expansion and column conversion as the loader runs
// them on a file it has loaded: the input, as it is, in a block of its size
// from the file loaders' stand-in, then the program's loader on the real
// memory manager, which records each block it hands out. No byte outside
// those blocks, the manager's table and words, the colour map and the stack
// may change. The dither maps' routine is left out (a far return).
template <class P>
struct LoaderRun {
    static inline const uint8_t* data = nullptr;
    static inline size_t size = 0;
    static void load() {
        Here<P> R{P::Rid::res_load_raw};
        R.enter(0);
        R.block(2);
        R.call_far(P::Rid::mem_alloc, R.arg(0), paragraphs_for(size));
        place(cpu_regs.DX, data, size);
        cpu_regs.AX = 0;
        R.leave_ret_far();
    }
};

template <class P>
void no_dither_map() {
    Here<P> R{P::Rid::gfx_load_dither_map};
    R.ret_far();
}

constexpr uint16_t FILE_NAME = NAMES + 0x100;

// A zero-ended text in the program's data segment.
template <class P>
void put_text(uint16_t at, const char* t) {
    for (size_t i = 0; i == 0 || t[i - 1] != 0; i++) cpu_write_byte(P::dgroup, uint16_t(at + i), uint8_t(t[i]));
}

template <class P>
void load_archive(const char* name, const uint8_t* data, size_t size) {
    using L = LoaderRun<P>;
    fresh<P>();
    const uint16_t ds = P::dgroup;
    auto text = put_text<P>;
    text(P::ds::mod_ext_columns, ".CLM");
    text(P::ds::mod_columns_scratch_name, "SCRAT1");
    text(P::ds::mod_ext_packed, ".PKD");
    text(P::ds::mod_ext_packed_expand, ".PKX");
    text(P::ds::mod_convert_scratch_name, "SCRAT2");
    text(P::ds::mod_ext_raw_expand, ".RWX");
    text(P::ds::mod_colour_entry_name, "PALT");
    if constexpr (requires { P::ds::mod_dither_entry_name; }) text(P::ds::mod_dither_entry_name, "DITH");
    text(FILE_NAME, name);
    L::data = data, L::size = size;
    {
        typename Handed<P>::Watch watch;
        P::fn[size_t(P::Rid::res_load_raw)] = P::fn[size_t(P::Rid::res_load_packed_opt)] = L::load;
        if constexpr (requires { P::Rid::gfx_load_dither_map; }) P::fn[size_t(P::Rid::gfx_load_dither_map)] = no_dither_map<P>;
        std::memcpy(before, cpu_memory, MEMORY_SIZE);
        call<P>(P::Rid::mod_load_archive_file, {FILE_NAME, 1}, budget_for(size) + 4'000'000);
    }
    auto allowed = allowed_places<P>();
    allowed.push_back({(uint32_t(ds) << 4) + P::ds::mod_colour_map, (uint32_t(ds) << 4) + P::ds::mod_colour_map + 16u});
    abort_on_strays(allowed, "the archive loader");
}

// The block conversion of a shape table as each program's archive loader
// runs it on a .PKX file, through its fixed scratch block, before the
// expansion: the first data byte picks the program, the rest is the file.
void convert_blocks(const uint8_t* data, size_t size) {
    if (size < 1) return;
    switch (data[0] % 4) {
    case 0: load_archive<Vga>("DATA.PKX", data + 1, size - 1); break;
    case 1: load_archive<Ega>("DATA.PKX", data + 1, size - 1); break;
    case 2: load_archive<Cga>("DATA.PKX", data + 1, size - 1); break;
    case 3: load_archive<Tandy>("DATA.PKX", data + 1, size - 1); break;
    }
}

// The game's files as the real DOS file layer serves them from a floppy's
// file list: one file, under the name the routine is handed. The job file
// table in the PSP is the layer's to change.
DosLayer dos_layer{};
ImageFile dos_image{};
std::vector<uint8_t> dos_file;  // the file's bytes, and one more for a file of none
constexpr uint32_t MOST_FILE = 0x110000;  // past 1 MB, where the 16-bit paragraph counts wrap
constexpr uint16_t FILE_ALLOWED_JFT = 0x18, JFT_SIZE = 20;

void dos_exit(int32_t code) { cpu_exit_program(uint8_t(code)); }

// The file from an input: a 24-bit length, then bytes, the file those
// bytes and a filler of no zeros up to the length (so that a short input
// stands for a file of up to 1 MB and more, whose stray bytes show); what is left of the input after `skip`
// further bytes of the routine's own.
void make_file(const uint8_t*& data, size_t& size, size_t skip) {
    if (size < 3 + skip) size = 0;
    const uint32_t length = size ? std::min<uint32_t>(MOST_FILE, data[0] | data[1] << 8 | data[2] << 16) : 0;
    const uint8_t* bytes = data + 3 + skip;
    const size_t n = size ? size - 3 - skip : 0;
    static const std::vector<uint8_t> filler = [] {
        std::vector<uint8_t> b(MOST_FILE);
        for (size_t i = 0; i < b.size(); i++) b[i] = uint8_t((i * 7 + 3) | 1);
        return b;
    }();
    dos_file.assign(bytes, bytes + n);
    if (dos_file.size() < length) dos_file.insert(dos_file.end(), filler.begin() + long(n), filler.begin() + long(length));
    if (size) data += 3, size -= 3;
}

template <class P>
void serve_file(const char* name) {
    dos_current_psp = PSP_SEGMENT;
    const uint8_t jft[5] = {1, 1, 1, 0, 2};
    std::memcpy(&cpu_memory[cpu_linear(PSP_SEGMENT, 0x18)], jft, 5);
    std::memset(&cpu_memory[cpu_linear(PSP_SEGMENT, 0x1D)], 0xFF, 15);
    const uint32_t size = uint32_t(dos_file.size());
    dos_file.push_back(0);
    dos_image = {};
    std::snprintf(dos_image.name, sizeof dos_image.name, "%s", name);
    dos_image.data = dos_file.data();
    dos_image.size = size;
    dos_layer = {};
    dos_layer.exit = dos_exit;
    dos_layer.image_files = &dos_image;
    dos_layer.image_file_count = 1;
    dos_files_init(&dos_layer);
    cpu_links.dos_file_size = dos_file_size;
    cpu_links.dos_handle_size = dos_handle_size;
    dos_serving = true;
    put_text<P>(FILE_NAME, name);
}

void stop_serving() {
    dos_close_all();
    dos_serving = false;
}

// A file loader of program P on the file named DATA.BIN, on the real manager
// and the DOS layer: the packed loader (decoding into its block, moving
// between passes, cutting the block back), the raw loader (a block of the
// file's size, the whole-file read into it), or the whole-file read into a
// block of the input's size (two more bytes, at least a paragraph) at an
// offset inside it (one more), each with a failure answering 0:0 (a file
// the game would read or unpack past its block stops, naming it). No byte
// outside the blocks handed out, the manager's table and words, the PSP's job file table, the
// decoders' tables and the stack may change, and a load that came back
// leaves the manager's table sound.
enum class FileLoad { packed, raw, into_block };

template <class P>
void load_file(FileLoad how, const uint8_t* data, size_t size) {
    make_file(data, size, how == FileLoad::into_block ? 3 : 0);
    if (size == 0 && how == FileLoad::into_block) return;
    fresh<P>();
    serve_file<P>("DATA.BIN");
    // The decoders' far pointers in the loader's code segment, as the
    // program's image holds them.
    const uint16_t loader_cs = Here<P>::far_to(P::Rid::res_load_packed).seg;
    uint16_t at = P::cs::res_decoder_table;
    for (auto decoder : {P::Rid::res_unpack_rle, P::Rid::res_unpack_huffman}) {
        const Far f = Here<P>::far_to(decoder);
        cpu_write_word(loader_cs, at, f.off), cpu_write_word(loader_cs, uint16_t(at + 2), f.seg);
        at = uint16_t(at + 4);
    }
    bool back = false;
    {
        typename Handed<P>::Watch watch;
        uint16_t block = 0, into = 0;
        if (how == FileLoad::into_block) {
            // The buffer inside its block, as the game's are (one outside
            // every block is the caller's to size).
            const uint16_t paragraphs = std::max<uint16_t>(1, uint16_t(data[0] | data[1] << 8));
            block = alloc<P>(0, paragraphs);
            into = uint16_t(data[2] % std::min<uint32_t>(256, uint32_t(paragraphs) * 16));
        }
        std::memcpy(before, cpu_memory, MEMORY_SIZE);
        const uint64_t budget = budget_for(dos_file.size()) + 4'000'000;
        if (how == FileLoad::packed) back = call<P>(P::Rid::res_load_packed_flag, {FILE_NAME, 0}, budget);
        else if (how == FileLoad::raw) back = call<P>(P::Rid::res_load_raw, {FILE_NAME, 0}, budget);
        else if (block != 0) back = call<P>(P::Rid::sys_load_file_at2, {FILE_NAME, into, block}, budget);
    }
    stop_serving();
    const uint32_t psp = uint32_t(PSP_SEGMENT) << 4;
    const uint32_t cs = uint32_t(Here<P>::far_to(P::Rid::res_unpack_huffman).seg) << 4;
    auto allowed = allowed_places<P>();
    allowed.push_back({psp + FILE_ALLOWED_JFT, psp + FILE_ALLOWED_JFT + JFT_SIZE});
    allowed.push_back({cs + P::cs::huff_offsets, cs + P::cs::huff_symbols + 256u});
    abort_on_strays(allowed, "the file loader");
    if (back) abort_on_broken_table<P>("the file loader");
}

// The sound data's names as the game's data segment holds them: the song
// header's, the instrument table's and the track table's entry names, and
// the seven drums'.
template <class P>
void put_sound_names() {
    for (uint16_t at : {P::ds::snd_song_header_name, P::ds::snd_instr_table_name, P::ds::snd_track_table_name})
        put_text<P>(at, "HDR");
    const char* drums[7] = {"DRA", "DRB", "DRC", "DRD", "DRE", "DRF", "DRG"};
    for (uint16_t d = 0; d < 7; d++) put_text<P>(uint16_t(P::ds::snd_drum_names + 5 * d), drums[d]);
}

// The song linking as the game runs it on the files it has loaded: the song
// file (at most the 350 paragraphs of its buffer) at the start of a block
// of that size, the bank and the sample archive each in a block of its
// size; the named song prepared (its instruments linked to the bank, its
// track table and streams relocated), then the bank's sampled instruments
// linked to the samples. The input: the song's name (4 bytes), the song
// file's and the bank's lengths (2 bytes each), the song file, the bank,
// the samples. No byte outside the blocks, the drums' far pointers and the
// stack may change.
constexpr uint16_t SONG_BUFFER = 350;
constexpr uint16_t SONG_NAME = NAMES + 0x80;

template <class P>
void link_song(const uint8_t* data, size_t size) {
    if (size < 8) return;
    char name[5] = {};
    std::memcpy(name, data, 4);
    const size_t song_n = std::min<size_t>(size_t(data[4] | data[5] << 8), size - 8);
    const size_t bank_n = std::min<size_t>(size_t(data[6] | data[7] << 8), size - 8 - song_n);
    const size_t samples_n = size - 8 - song_n - bank_n;
    const uint8_t* song_bytes = data + 8;
    fresh<P>();
    put_sound_names<P>();
    put_text<P>(SONG_NAME, name);
    bool back = false;
    {
        typename Handed<P>::Watch watch;
        // The song's buffer last, with free room above it.
        const uint16_t bank = alloc<P>(1, std::max<uint16_t>(1, paragraphs_for(bank_n)));
        const uint16_t samples = samples_n ? alloc<P>(2, paragraphs_for(samples_n)) : 0;
        const uint16_t song = alloc<P>(0, SONG_BUFFER);
        if (song == 0 || bank == 0 || (samples_n && samples == 0)) return;
        place(song, song_bytes, std::min<size_t>(song_n, 16u * SONG_BUFFER));
        place(bank, song_bytes + song_n, bank_n);
        place(samples, song_bytes + song_n + bank_n, samples_n);
        std::memcpy(before, cpu_memory, MEMORY_SIZE);
        const uint64_t budget = budget_for(size) + 4'000'000;
        back = call<P>(P::Rid::snd_find_sequence, {0, song, 0, bank, SONG_NAME}, budget) &&
               call<P>(P::Rid::snd_link_samples, {0, bank, 0, samples}, budget);
    }
    const uint32_t d = uint32_t(P::dgroup) << 4;
    auto allowed = allowed_places<P>();
    for (uint16_t drum : {P::ds::snd_drum_instr_1, P::ds::snd_drum_instr_2, P::ds::snd_drum_instr_3, P::ds::snd_drum_instr_4,
                          P::ds::snd_drum_instr_5, P::ds::snd_drum_instr_6, P::ds::snd_drum_instr_7})
        allowed.push_back({d + drum, d + drum + 4u});
    abort_on_strays(allowed, "the song linking");
    if (back) abort_on_broken_table<P>("the song linking");
}

// A shape file's conversion for the card as the shape loader runs it on a
// file it has loaded: the archive in a block of its size, converted into a
// block the conversion asks for, which then moves down into the archive's
// place; the CGA program's 16- and 256-colour conversions build their
// dither tables from the archive's colour map, the EGA program's dither
// map is left out (a far return). No byte outside the blocks handed out
// (at the largest the manager's table gives them), the manager's table and
// words, the dither tables and the stack may change, and a conversion that
// came back leaves the manager's table sound.
template <class P>
void convert_shape_file(typename P::Rid conversion, const uint8_t* data, size_t size) {
    fresh<P>();
    if constexpr (requires { P::ds::shape_map16_entry_name; }) {
        put_text<P>(P::ds::shape_map16_entry_name, "MAP");
        put_text<P>(P::ds::shape_map256_entry_name, "MAQ");
    }
    if constexpr (requires { P::ds::shape_dither_entry_name; }) put_text<P>(P::ds::shape_dither_entry_name, "DITH");
    put_text<P>(FILE_NAME, "DATA.SHP");
    bool back = false;
    {
        typename Handed<P>::Watch watch;
        if constexpr (requires { P::Rid::gfx_load_dither_map; }) P::fn[size_t(P::Rid::gfx_load_dither_map)] = no_dither_map<P>;
        const uint16_t src = alloc<P>(0, std::max<uint16_t>(1, paragraphs_for(size)));
        if (src == 0) return;
        place(src, data, size);
        std::memcpy(before, cpu_memory, MEMORY_SIZE);
        back = call<P>(conversion, {FILE_NAME, 0, src}, budget_for(size) + 4'000'000);
    }
    const uint32_t d = uint32_t(P::dgroup) << 4;
    auto allowed = allowed_places<P>();
    if constexpr (requires { P::ds::dither16_table; }) {
        allowed.push_back({d + P::ds::dither16_table, d + P::ds::dither16_table + 0x100u});
        allowed.push_back({d + P::ds::dither_tables, d + P::ds::dither_tables + 0x400u});
        // The colour maps' names, padded with spaces to four characters.
        allowed.push_back({d + P::ds::shape_map16_entry_name, d + P::ds::shape_map16_entry_name + 4u});
        allowed.push_back({d + P::ds::shape_map256_entry_name, d + P::ds::shape_map256_entry_name + 4u});
    }
    abort_on_strays(allowed, "the shape conversion");
    if (back) abort_on_broken_table<P>("the shape conversion");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t* d = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 40) {
    case 0: decode<Vga>(Vga::Rid::res_unpack_rle, d, n); break;
    case 1: decode<Ega>(Ega::Rid::res_unpack_rle, d, n); break;
    case 2: decode<Cga>(Cga::Rid::res_unpack_rle, d, n); break;
    case 3: decode<Tandy>(Tandy::Rid::res_unpack_rle, d, n); break;
    case 4: decode<Vga>(Vga::Rid::res_unpack_huffman, d, n); break;
    case 5: decode<Ega>(Ega::Rid::res_unpack_huffman, d, n); break;
    case 6: decode<Cga>(Cga::Rid::res_unpack_huffman, d, n); break;
    case 7: decode<Tandy>(Tandy::Rid::res_unpack_huffman, d, n); break;
    case 8: pack<Cga>(Cga::Rid::mod_picture_pack, d, n); break;
    case 9: pack<Ega>(Ega::Rid::gfx_rle_pack_archive_ega, d, n); break;
    case 10: pack<Tandy>(Tandy::Rid::mod_rle_pack_archive, d, n); break;
    case 11: pack<Vga>(Vga::Rid::mod_rle_pack_archive, d, n); break;
    case 12: convert_shapes_tandy(d, n); break;
    case 13: load_archive<Vga>("DATA.RWX", d, n); break;
    case 14: load_archive<Ega>("DATA.RWX", d, n); break;
    case 15: load_archive<Cga>("DATA.RWX", d, n); break;
    case 16: load_archive<Tandy>("DATA.RWX", d, n); break;
    case 17: load_archive<Vga>("DATA.CLM", d, n); break;
    case 18: load_archive<Ega>("DATA.CLM", d, n); break;
    case 19: load_archive<Cga>("DATA.CLM", d, n); break;
    case 20: convert_blocks(d, n); break;
    case 21: load_file<Vga>(FileLoad::packed, d, n); break;
    case 22: load_file<Ega>(FileLoad::packed, d, n); break;
    case 23: load_file<Cga>(FileLoad::packed, d, n); break;
    case 24: load_file<Tandy>(FileLoad::packed, d, n); break;
    case 25: load_file<Vga>(FileLoad::raw, d, n); break;
    case 26: load_file<Ega>(FileLoad::raw, d, n); break;
    case 27: load_file<Cga>(FileLoad::raw, d, n); break;
    case 28: load_file<Tandy>(FileLoad::raw, d, n); break;
    case 29: load_file<Vga>(FileLoad::into_block, d, n); break;
    case 30: load_file<Ega>(FileLoad::into_block, d, n); break;
    case 31: load_file<Cga>(FileLoad::into_block, d, n); break;
    case 32: load_file<Tandy>(FileLoad::into_block, d, n); break;
    case 33: link_song<Vga>(d, n); break;
    case 34: link_song<Ega>(d, n); break;
    case 35: link_song<Cga>(d, n); break;
    case 36: link_song<Tandy>(d, n); break;
    case 37: convert_shape_file<Cga>(Cga::Rid::gfx_convert_shapes16_cga, d, n); break;
    case 38: convert_shape_file<Cga>(Cga::Rid::gfx_convert_shapes256_cga, d, n); break;
    case 39: convert_shape_file<Ega>(Ega::Rid::gfx_convert_shape_archive_ega, d, n); break;
    }
    return 0;
}
