// The emulated 8086 machine that every translated routine and every host
// service works on: the register block, the 1 MB (+64 KB) memory, the cycle
// clock and the hooks through which translated code reaches the host.
// Everything here exists once, as plain globals at fixed addresses.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------- registers

struct RegisterBlock {
    uint16_t AX, BX, CX, DX, SI, DI, BP, SP, ES, DS, SS, CS;
    uint8_t CF, ZF, SF, OF, PF, AF, DF;  // each 0 or 1
    uint16_t other_flags;                // FLAGS bits 12-14 only; 7000h at start
    uint8_t IF;                          // 0 or 1
    friend bool operator==(const RegisterBlock&, const RegisterBlock&) = default;
};

extern RegisterBlock cpu_regs;
extern uint16_t cpu_ip;                  // runtime IP within CS
extern uint64_t cpu_cycles;              // cycles since the program start
extern uint64_t cpu_video_wait_cycles;   // the share of cpu_cycles added as waits
extern int32_t cpu_countdown;            // poll countdown; ticks at <= 0

// The FLAGS word as PUSHF and interrupt entry build it, and its take-back
// (POPF, IRET); in line, since every interrupt and PUSHF builds it. The seven
// flag bytes from CF to DF lie side by side, each 0 or 1: on a little-endian
// host they are read into one word, whose byte i holds its flag in bit 8i, and
// a multiply gathers those bits into a 7-bit index (bit i: byte i) for
// a table of their FLAGS bits. The take-back spreads FLAGS back to the seven
// bytes through two tables of their byte images, one per FLAGS byte.
namespace cpu_flags_detail {

constexpr size_t FLAG_BYTES = 7;  // CF, ZF, SF, OF, PF, AF, DF
// The FLAGS bit of each flag byte, in their order in the register block.
constexpr uint16_t FLAG_BITS[FLAG_BYTES] = {0x0001, 0x0040, 0x0080, 0x0800, 0x0004, 0x0010, 0x0400};
constexpr uint16_t ALWAYS_SET = 0x0002;
constexpr uint16_t OTHER_BITS = 0x7000;  // bits 12-14, kept as they are

// Byte i's bit (8i) moved to bit 56 + i; no two partial products meet, so
// nothing carries.
constexpr uint64_t GATHER = 0x0102040810204080u;

struct Tables {
    uint16_t word_of[1u << FLAG_BYTES];  // gathered index -> FLAGS bits
    uint64_t bytes_of_low[256];          // FLAGS bits 0-7 -> flag bytes
    uint64_t bytes_of_high[16];          // FLAGS bits 8-11 -> flag bytes
};
constexpr Tables make_tables() {
    Tables t{};
    for (uint32_t index = 0; index < (1u << FLAG_BYTES); ++index) {
        uint16_t word = ALWAYS_SET;
        for (size_t i = 0; i < FLAG_BYTES; ++i)
            if (index & (1u << i)) word = uint16_t(word | FLAG_BITS[i]);
        t.word_of[index] = word;
    }
    for (uint32_t bits = 0; bits < 256; ++bits)
        for (size_t i = 0; i < FLAG_BYTES; ++i)
            if (bits & FLAG_BITS[i]) t.bytes_of_low[bits] |= uint64_t(1) << (8 * i);
    for (uint32_t bits = 0; bits < 16; ++bits)
        for (size_t i = 0; i < FLAG_BYTES; ++i)
            if ((bits << 8) & FLAG_BITS[i]) t.bytes_of_high[bits] |= uint64_t(1) << (8 * i);
    return t;
}
inline constexpr Tables TABLES = make_tables();

static_assert(offsetof(RegisterBlock, ZF) == offsetof(RegisterBlock, CF) + 1 &&
              offsetof(RegisterBlock, SF) == offsetof(RegisterBlock, CF) + 2 &&
              offsetof(RegisterBlock, OF) == offsetof(RegisterBlock, CF) + 3 &&
              offsetof(RegisterBlock, PF) == offsetof(RegisterBlock, CF) + 4 &&
              offsetof(RegisterBlock, AF) == offsetof(RegisterBlock, CF) + 5 &&
              offsetof(RegisterBlock, DF) == offsetof(RegisterBlock, CF) + 6,
              "the flag bytes CF to DF lie side by side");

inline unsigned char* flag_bytes(RegisterBlock& r) {
    return reinterpret_cast<unsigned char*>(&r) + offsetof(RegisterBlock, CF);
}
inline const unsigned char* flag_bytes(const RegisterBlock& r) {
    return reinterpret_cast<const unsigned char*>(&r) + offsetof(RegisterBlock, CF);
}

}  // namespace cpu_flags_detail

inline uint16_t cpu_flags_word() {
    using namespace cpu_flags_detail;
    const RegisterBlock& r = cpu_regs;
    if constexpr (std::endian::native == std::endian::little) {
        // CF to OF and OF to DF, as two loads; OF, in both, ORs with itself.
        uint32_t low, high;
        std::memcpy(&low, flag_bytes(r), 4);
        std::memcpy(&high, flag_bytes(r) + 3, 4);
        const uint64_t bytes = low | uint64_t(high) << 24;
        const uint16_t gathered = TABLES.word_of[(bytes * GATHER) >> 56];
        return uint16_t(gathered | r.IF << 9 | r.other_flags);
    } else {
        return uint16_t(r.CF | ALWAYS_SET | r.PF << 2 | r.AF << 4 | r.ZF << 6 | r.SF << 7 | r.IF << 9 |
                        r.DF << 10 | r.OF << 11 | r.other_flags);
    }
}
inline void cpu_flags_set(uint16_t word) {
    using namespace cpu_flags_detail;
    RegisterBlock& r = cpu_regs;
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t bytes = TABLES.bytes_of_low[word & 0xFF] | TABLES.bytes_of_high[(word >> 8) & 0x0F];
        // CF to OF, then OF to DF: two stores, OF written twice alike.
        const uint32_t low = uint32_t(bytes), high = uint32_t(bytes >> 24);
        std::memcpy(flag_bytes(r), &low, 4);
        std::memcpy(flag_bytes(r) + 3, &high, 4);
    } else {
        r.CF = word & 1;
        r.PF = (word >> 2) & 1;
        r.AF = (word >> 4) & 1;
        r.ZF = (word >> 6) & 1;
        r.SF = (word >> 7) & 1;
        r.DF = (word >> 10) & 1;
        r.OF = (word >> 11) & 1;
    }
    r.IF = (word >> 9) & 1;
    r.other_flags = word & OTHER_BITS;
}

// ------------------------------------------------------------------ memory

constexpr uint32_t MEMORY_SIZE = 0x110000;  // 1 MB plus the 64 KB above it
extern uint8_t cpu_memory[MEMORY_SIZE];

// Linear address of seg:off; no wrap at 1 MB, so the result is always inside
// cpu_memory.
inline uint32_t cpu_linear(uint16_t seg, uint16_t off) { return uint32_t(seg) * 16u + off; }

constexpr uint16_t PSP_SEGMENT = 0x0813;
constexpr uint16_t PROGRAM_LOAD_SEGMENT = 0x0823;
constexpr uint16_t ENV_SEGMENT = 0x07CA;

// ----------------------------------------------------------- program state

extern uint16_t cpu_data_segment;        // the running program's DGROUP
extern uint16_t cpu_start_sp;
extern uint16_t cpu_program_seg_start;   // inclusive
extern uint16_t cpu_program_seg_end;     // exclusive
extern uint32_t cpu_write_watch_addr;    // FFFFFFFFh: none; set by cpu_set_write_watch
// Writes to segments below this take the in-line path of ordinary memory:
// CPU_VIDEO_SEGMENT, or 0 while a write watch is set, so that every write
// then meets the rules, which watch.
extern uint16_t cpu_write_fast_limit;
// The same for word accesses, which are also 0 while a Tandy page mapping is
// on: under it the second byte of a word at offset FFFFh wraps to offset 0,
// so the plain accessors then leave every word to the rules (the mapped
// form tests the offset itself). Without it that byte is simply the next
// one, as the in-line path takes it.
extern uint16_t cpu_word_read_fast_limit;
extern uint16_t cpu_word_write_fast_limit;
void cpu_set_write_watch(uint32_t linear);
// Byte reads of segments below this take the in-line path: CPU_VIDEO_SEGMENT,
// or 0 while the read log is set (then the word read limit is 0 too), so
// that every read of ordinary memory then meets the rules, which log it.
extern uint16_t cpu_read_fast_limit;
// Sets (null: clears) the read log, cpu_read_log_hook.
void cpu_set_read_log(void (*hook)(uint32_t linear, uint8_t width));
// The idle probe (the kit's IdleProbe): while it is on, the write limits
// are 0, as under a watch, so every write meets the rules, which keep the
// first value of each byte written (cpu_idle_memory_unchanged tells whether
// they all hold it again). Everything else through which a pass could leave
// the machine otherwise than it found it, or read time, spoils the probe,
// which turns it off at once (the rest of the pass runs on the fast ways):
// a port, a host service that is not a pure reading
// (cpu_links.bios_service_pure), a call outside the program, planar video,
// the CGA wait, a tick that has something to do, an interrupt delivered,
// more bytes written than the rules keep. Turning the probe on or off
// empties what the rules kept.
extern uint8_t cpu_idle_probe;
constexpr uint32_t CPU_IDLE_JOURNAL_BYTES = 8192;  // the bytes a pass may write
void cpu_set_idle_probe(bool on);
// Turns the probe off: a call with no argument to set up, so that the
// accessors' rules that spoil keep their fast ways free of a frame.
void cpu_idle_probe_spoilt();
inline void cpu_idle_spoil() {
    if (cpu_idle_probe) [[unlikely]]
        cpu_idle_probe_spoilt();
}
bool cpu_idle_memory_unchanged();
// Where n bytes from seg:off on would be flat memory to write but for the
// probe (ordinary memory or the MCGA picture, no wrap, no watch): their
// first values kept, so that the run may be written at once; false,
// keeping nothing, elsewhere.
bool cpu_idle_journal_run(uint16_t seg, uint16_t off, uint32_t n);
// Ticks since the program start, for the probe's count of a pass's polls;
// no state of the machine (no snapshot holds it).
extern uint64_t cpu_tick_count;
// Ticks that had something to do (or worked the PIT time out afresh),
// interrupts delivered and snapshots restored since the host started:
// whether a stretch of code met none, for the idle probe; never reset, no
// state of the machine.
extern uint64_t cpu_busy_ticks;
extern uint8_t cpu_shadow_run;           // the cosmetic camera's shadow run is under way
extern uint8_t cpu_replay_on;            // the replay verifier runs
// The replay verifier's counting: instructions counted so far, the count at
// which the verifier must look next (all ones: never), the IP of the
// instruction being counted; the registers a service's answer may take from
// the log without a report (bit n: ax, bx, cx, dx, si, di, bp, sp, ds, es,
// ss); set while an interrupt the log shows inside a service is entered.
extern uint64_t cpu_replay_count;
extern uint64_t cpu_replay_next;
extern uint16_t replay_ip;
extern uint16_t replay_take_mask;
extern uint8_t replay_log_interrupt;
extern int32_t cpu_running_program;      // 0 MCGA/VGA, 1 EGA, 2 CGA, 3 Tandy
extern int32_t cpu_video_card;           // the card of the run, same numbering
extern uint8_t cpu_planar_on;            // A000h accesses go to the planar model (set by the video model)

void cpu_set_program_range(uint16_t start, uint16_t end);
// Whether a code segment is the program's own.
inline bool cpu_seg_in_program(uint16_t seg) { return seg >= cpu_program_seg_start && seg < cpu_program_seg_end; }
// Whether interrupt vector n points into the program's own code (INT n runs
// the program's handler, not the host's service).
inline bool cpu_vector_in_program(uint8_t n) {
    const uint8_t* v = cpu_memory + 4 * size_t(n);
    return cpu_seg_in_program(uint16_t(v[2] | v[3] << 8));
}
void cpu_write_watch(uint32_t linear, uint16_t value);

// ------------------------------------------------------------------- hooks
// Nullable; every caller tests for null first.

extern void (*cpu_trace_hook)(uint32_t id);
extern void (*cpu_irq_hook)();
extern uint8_t (*cpu_port_in_hook)(uint16_t port);
extern bool (*cpu_port_out_hook)(uint16_t port, uint8_t value);
extern uint32_t (*cpu_wait_state_hook)();
extern void (*cpu_outside_call_hook)(uint16_t seg, uint16_t off);
extern bool (*cpu_dispatch_hook)(uint16_t cs, uint16_t ip);
extern void (*dos_after_read_hook)(const char* name, uint16_t seg, uint16_t off, uint32_t count, int64_t from);
extern void (*cpu_insn_hook)(uint16_t ip);
extern bool (*cpu_service_hook)(uint8_t interrupt);
extern void (*cpu_ivt_hook)(uint8_t vector);
extern void (*cpu_write_watch_hook)(uint32_t linear, uint16_t value);
// Tests' read log, set by cpu_set_read_log: every byte (width 1) or word
// (width 2) read of ordinary memory (a segment below A000h), at the linear
// address of its first byte, before the value is taken, in the order of the
// reads.
extern void (*cpu_read_log_hook)(uint32_t linear, uint8_t width);
extern void (*cpu_fatal_hook)();
// Host notes of what the game's loaders did, for the file a run that ends
// badly names; the game never reads them back and they cost no cycles: a
// loader put the bytes it made from the file `name` at the linear
// [start, end); the archive look-up gave the entry at `entry` from the
// archive at `archive`; a damaged-file stop is about the bytes at `at`;
// the look-up's not-found stop found no entry named by the text at `name`
// in the archive at `archive`; a whole-file load left the file open on
// `handle` unread, longer than the room from `at` to its block's end.
extern void (*cpu_loaded_hook)(const char* name, uint32_t start, uint32_t end);
extern void (*cpu_entry_found_hook)(uint32_t entry, uint32_t archive);
extern void (*cpu_entry_missing_hook)(uint32_t name, uint32_t archive);
extern void (*cpu_damaged_hook)(uint32_t at);
extern void (*cpu_refused_hook)(uint16_t handle, uint32_t at);

// The planar video model behind segments A000h-AFFFh while cpu_planar_on is
// set; filled in by the wiring, null reads FFh and drops writes.
extern uint8_t (*cpu_planar_read_hook)(uint16_t seg, uint16_t off);
extern void (*cpu_planar_write_hook)(uint16_t seg, uint16_t off, uint8_t value);

// The memory rules every access on the CPU's behalf obeys, in this order: CGA
// wait, planar video, Tandy page mapping, write watch, flat memory. Translated
// routines reach them through the kit.
// Defined in line in machine/memory.h, included at the end of this header:
// cpu_read_byte, cpu_read_word, cpu_write_byte, cpu_write_word.

// --------------------------------------------------------- state visitors

// Called once per region of state, in a fixed order; the cursor belongs to
// the visitor (a byte count, or the address to copy to or from).
using StateVisitor = void (*)(void* region, uint64_t size, uint64_t* cursor);

void cpu_snapshot_count(void* region, uint64_t size, uint64_t* cursor);
void cpu_snapshot_save(void* region, uint64_t size, uint64_t* cursor);
void cpu_snapshot_load(void* region, uint64_t size, uint64_t* cursor);

void cpu_visit_state(StateVisitor visit, uint64_t* cursor);
void cpu_visit_machine(StateVisitor visit, uint64_t* cursor);

// ------------------------------------------------------- time and frames

constexpr uint64_t PIT_HZ = 1193182;
constexpr int32_t POLL_INTERVAL = 4;
constexpr int32_t REPLAY_POLL_INTERVAL = 0x40000000;

extern uint64_t cpu_pit_now;
extern uint64_t cpu_last_irq0_time;
// The PIT time from which the tick asks the PIT and the Sound Blaster again:
// the earliest time either may raise an interrupt, as they answered at the
// last asking. Whatever changes their answers (a port write, a reset, a
// loaded snapshot, a new link) sets it to 0 so that the next tick asks.
extern uint64_t cpu_device_due;
extern uint64_t cpu_frame_count;
extern uint64_t cpu_next_frame_time;
extern uint64_t cpu_ended_frame;
extern uint8_t cpu_quit;
extern uint32_t cpu_cycles_per_ms;       // Q, 1 to 1,000,000

void cpu_tick();
uint64_t cpu_pit_time();
int32_t cpu_program_index();
uint64_t cpu_pit_from_cycles();          // PIT time computed afresh from cpu_cycles
uint64_t cpu_pit_time_carried();         // the same, carried forward from the last call's
uint64_t cpu_frame_boundary(uint64_t n); // B(n) of the running program; B(0) = 0

// -------------------------------------------------------------- interrupts

constexpr int KEY_RING_SIZE = 64;
extern uint8_t cpu_irq_request, cpu_irq_in_service, cpu_irq_mask;
extern int32_t cpu_sb_irq_line;
extern uint8_t cpu_key_ring[KEY_RING_SIZE];
extern int32_t cpu_key_ring_read, cpu_key_ring_write;
extern uint8_t cpu_port60_latch;

void cpu_interrupt(uint8_t vector);
void cpu_int(uint8_t n);
void cpu_deliver_interrupts();
void cpu_irq_check();
void cpu_bios_timer_tick();
void cpu_key_queue_push(uint8_t byte);
void cpu_key_event(uint8_t scan_code, bool extended, bool pressed);

// ----------------------------------------------------------------- ports

struct JoystickPort {
    int32_t present;
    uint8_t a_x, b_x, a_y, b_y;
    uint8_t buttons;                     // bits 0-3: A1, A2, B1, B2; 1 = pressed
};
extern JoystickPort cpu_joystick;
extern uint64_t cpu_joystick_trigger_time;

extern uint32_t cpu_io_wait_in_byte, cpu_io_wait_in_word, cpu_io_wait_out_byte, cpu_io_wait_out_word;
extern uint32_t cpu_cga_wait;

// Video registers the core keeps itself.
extern uint8_t cpu_dac_palette[768];
extern uint8_t cpu_dac_write_index, cpu_dac_component;
extern uint32_t cpu_tandy_page_base;     // 0: no mapping; set by cpu_set_tandy_page_base
extern uint16_t cpu_tandy_page_mask;
void cpu_set_tandy_page_base(uint32_t base);
extern uint8_t cpu_cga_mode_reg, cpu_cga_color_reg;
extern uint8_t cpu_tandy_index_reg, cpu_tandy_page_reg;
extern uint8_t cpu_tandy_palette[16];
extern uint8_t cpu_tandy_crt_page, cpu_tandy_cpu_page;

void cpu_set_port_costs(uint32_t cycles_per_ms, bool cga);
uint8_t cpu_in_byte(uint16_t port);
uint16_t cpu_in_word(uint16_t port);
void cpu_out_byte(uint16_t port, uint8_t value);
uint8_t cpu_port_in(uint16_t port);
bool cpu_port_out(uint16_t port, uint8_t value);
void cpu_tandy_page_write(uint8_t value);
uint32_t cpu_cga_wait_cycles();
// The CGA wait the memory rules charge now (cpu_cga_wait_cycles's answer,
// or the fixed cpu_cga_wait without a model), and in `until` the cycle
// count from which it may differ: up to there every wait gets the same
// answer while the frame count, the program, Q and the wait stay.
uint32_t cpu_cga_wait_stretch(uint64_t& until);

// ------------------------------------------------- far calls and stops

struct DriverEntry {
    const char* file_name;
    uint16_t* segment;                   // the recorded load segment; 0 = not loaded
    bool (*entry)(uint16_t offset);
    // The check of the driver's file where the game reads it (`count` bytes
    // to offset 0 of `segment`): true when it is damaged, the reason in `why`.
    bool (*file_damaged)(uint16_t segment, uint32_t count, char* why, size_t size);
    // What is said of a file that passed: true with the text in `text`.
    bool (*file_note)(uint16_t segment, char* text, size_t size);
};
constexpr int DRIVER_COUNT = 5;
extern DriverEntry driver_table[DRIVER_COUNT];  // SPK7, FMA7, DSP7, TNS7, LAS7

void cpu_far_call(uint16_t seg, uint16_t off);
void cpu_far_call_unresolved(uint16_t seg, uint16_t off);
void cpu_outside_call(uint16_t seg, uint16_t off);
// After DOS read `count` bytes of file `name` to seg:off from its position
// `from`: a driver's file read to offset 0 from its start is recorded at
// seg and checked (the whole-file loader's later chunks, each to offset 0
// of the next segment, are neither).
void cpu_driver_read_hook(const char* name, uint16_t seg, uint16_t off, uint32_t count, int64_t from);

// What a run-time stop was, for the player's line.
enum class CpuStopKind : uint8_t {
    OTHER,          // a stop of a check of its own (a damaged driver's file), said before it
    DIVIDE,         // a divide error
    UNKNOWN_CALL,   // a far call nothing serves
    JUMP_TABLE,     // a jump table's index out of range
    UNTRANSLATED,   // an instruction the recompiler could not translate
    PROGRAM_POINTER,  // a call through a pointer of the program's own image to no routine it may reach
    IN_DAMAGED_STOP,  // (the host's reading) any stop inside the game's own stop at a damaged file
};

// Where the last run-time stop happened, for the fatal hook: the code's
// CS:IP and, for a far call that nothing serves, its target.
struct CpuStopPlace {
    uint16_t cs, ip;
    bool call;
    uint16_t seg, off;
    CpuStopKind kind = CpuStopKind::OTHER;
};
extern CpuStopPlace cpu_stop_place;
// Whether a run-time stop ends the process by abort() (true, a core for a
// developer) or with exit code 3; JABWELL_DUMP set always gives exit code 3.
extern bool cpu_stop_aborts;
// Whether the stops' developer lines ("rekode: ...", "game: outside call
// ...") are said: for DOS_DEBUG, JABWELL_DUMP or the abort, not in a
// player's run, where the front end says the stop in plain words.
bool cpu_developer_lines();
// The program's entry routine (its run-time start-up, at runtime seg:off)
// entered: the host jumps there once, at the program's start; entered again,
// a far call from inside the game brought it there, through a pointer of
// the program's image damaged into the entry's address: the program's stop
// (cpu_program_pointer_stop). Checked by the entry routine itself, so that a
// far call costs nothing for it. Cleared with the machine and at each
// program's start.
void cpu_program_entered(uint16_t seg, uint16_t off);
extern bool cpu_program_started;

[[noreturn]] void cpu_fatal();
[[noreturn]] void cpu_divide_error(uint16_t ip);
[[noreturn]] void cpu_unknown_far_call(uint16_t seg, uint16_t off);
[[noreturn]] void cpu_jump_table_out_of_range_at(uint16_t seg, uint16_t off, uint16_t index);
[[noreturn]] void cpu_untranslated_instruction();
// The game's own code at seg:off (the game's numbering) indexed `unit`
// `index` of `table`, which has room for `size`: said in every run, as a
// stop of a check of its own.
[[noreturn]] void cpu_index_past_table_at(uint16_t seg, uint16_t off, const char* table, const char* unit,
                                          uint16_t index, uint16_t size);
// A far call through a pointer the game took from its own image that lands
// where no routine for it is (`seg:off`): the program's bytes are damaged.
[[noreturn]] void cpu_program_pointer_stop(uint16_t seg, uint16_t off);

// ------------------------------------------------ program run and services

struct PlatformFolder;  // platform/folder.h

struct LaunchRecord {
    const char* game_folder;
    const char* program_name;
    const char* command_tail;            // at most 255 characters
    bool (*frame_callback)(void* user, uint64_t frame);
    void (*midi_out)(void* user, uint8_t byte, uint64_t pit_time);
    void* user;
    uint32_t cycles_per_ms;
    int64_t epoch;
    int64_t clock_offset;
    uint64_t start_tick;
    const char* save_folder;             // null: the game writes into its folder
    // The folder the game's files are written in (the save folder, or the
    // game folder without one), held open for the run under the path given
    // above (see DosLayer::held_folder); null: each call opens it by path.
    const PlatformFolder* held_folder;
    // A file the game writes that the host refused or took short (a full
    // disk): its name as the game gave it and the system's error number.
    void (*write_failed)(const char* name, int32_t error);
    // A save the game replaced that was shorter than what replaced it, kept
    // beside the save folder (see DosLayer::save_kept).
    void (*save_kept)(const char* name, const char* kept, const char* sound, int64_t old_size, int64_t new_size);
    // A host file the DOS layer would not use: a link (see DosLayer::file_refused).
    void (*file_refused)(const char* path, int32_t error, bool reading);
    // The saves' folder is another Jabwell's: nothing is written (see
    // DosLayer::writes_refused).
    bool writes_refused;
    // A replaced save whose copy could not be kept (see DosLayer::keep_failed).
    void (*keep_failed)(const char* name, const char* kept, int32_t error);
    // A file the game would make by a name no file has (see DosLayer::bad_name).
    void (*bad_name)(const char* name, const char* source);
    // Which of the two saves made together a name is (see DosLayer::save_pair).
    int32_t (*save_pair)(const char* name);
    // A file the game renamed into place (see DosLayer::replaced).
    void (*replaced)(const char* name);
    // The records saved without the pair's note (see DosLayer::pair_apart).
    void (*pair_apart)(const char* path, int32_t error);
    // The program is in memory and its file layer set up, before its first
    // instruction: its data can be read (the names of its saves). Null: none.
    void (*loaded)();
};
extern const LaunchRecord* cpu_launch;

constexpr uint64_t CORO_STACK_SIZE = 0x800000;
constexpr int START_ERROR_SIZE = 1200;

extern uint8_t cpu_program_done;
extern int32_t cpu_exit_code;
extern char cpu_start_error[START_ERROR_SIZE];

int32_t cpu_program_body();
[[noreturn]] void cpu_exit_program(int32_t code);
[[noreturn]] void cpu_exit(int32_t code);

const uint8_t* cpu_frame_picture();
const uint8_t* cpu_frame_palette();
uint8_t cpu_video_mode();
uint32_t cpu_clock_date_time(void* context, uint8_t function);
void cpu_midi_out(uint8_t byte, uint64_t pit_time);
const char* cpu_start_error_text();

// Puts every machine global back to its value before the first run (hooks
// null, mask B8h, ...); for tests and for a host that runs more than once.
void cpu_reset_machine();

#include "machine/memory.h"
