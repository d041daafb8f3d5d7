// The conventions every translated routine is written with: its identity and
// entry, time (blocks and poll points), the emulated stack (frames, locals,
// arguments, returns), calls by routine id and through far pointers, string
// and port instructions, interrupts and the run-time stops. A routine builds
// a Here<P> on entry and does everything through it; the context owns nothing
// and has no destructor, so the program may end from any depth by longjmp.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/kit/alu.h"
#include "machine/cpu.h"

// ----------------------------------------------------------- identities

enum class RoutineKind : uint8_t { FAR, NEAR, ISR };
using RoutineFn = void (*)();

// One routine entry of a program's table, in the game's own numbering.
struct RoutineAddr {
    uint16_t seg, off;
    RoutineKind kind;
    const char* name;
};

// A far pointer as it lies in memory: offset word, then segment word.
struct Far {
    uint16_t off, seg;
    friend bool operator==(const Far&, const Far&) = default;
};

// The null far pointer 0000:0000.
constexpr bool is_null(Far f) { return f.off == 0 && f.seg == 0; }

// A range of a program's data segment.
struct DataRange {
    uint16_t offset, bytes;
};

// An exact instruction offset that a description gives (a return offset, a
// poll target, a block start). Where none is given the routine's own entry
// offset stands in; every exact value in routine code is written Ip{...}.
struct Ip {
    uint16_t value;
};

// Runtime CS of a code segment in the game's numbering (first segment 1000h).
constexpr uint16_t kit_runtime_cs(uint16_t game_seg) {
    return uint16_t(game_seg - 0x1000 + PROGRAM_LOAD_SEGMENT);
}
constexpr uint32_t kit_trace_id(uint16_t game_seg, uint16_t off) {
    return (uint32_t(game_seg) << 16) | off;
}
// A far pointer that a description writes in the game's numbering
// (38F7:0000), with its runtime segment.
constexpr Far game_far(uint16_t game_seg, uint16_t off) { return Far{off, kit_runtime_cs(game_seg)}; }

// Register halves and pairs.
inline uint8_t lo(uint16_t r) { return uint8_t(r); }
inline uint8_t hi(uint16_t r) { return uint8_t(r >> 8); }
inline void set_lo(uint16_t& r, uint8_t v) { r = uint16_t((r & 0xFF00u) | v); }
inline void set_hi(uint16_t& r, uint8_t v) { r = uint16_t((r & 0x00FFu) | (v << 8)); }
inline uint32_t dx_ax() { return (uint32_t(cpu_regs.DX) << 16) | cpu_regs.AX; }
inline void set_dx_ax(uint32_t v) {
    cpu_regs.DX = uint16_t(v >> 16);
    cpu_regs.AX = uint16_t(v);
}
// A far pointer returned in DX:AX: the segment in DX, the offset in AX.
inline Far dx_ax_far() { return Far{cpu_regs.AX, cpu_regs.DX}; }

// Paragraphs of a 32-bit byte count, rounded up, kept to 16 bits as the
// routines' SHR/ADC arithmetic keeps it.
constexpr uint16_t paragraphs_of(uint32_t bytes) {
    return uint16_t(uint16_t(bytes >> 4) + ((bytes & 15) != 0 ? 1 : 0));
}
// The address of entry i of a table of far pointers (4 bytes each).
constexpr uint16_t far_slot(uint16_t table, uint16_t i) { return uint16_t(table + 4 * i); }

// The registers a routine saves and restores by name (push_regs, pop_regs).
enum class Reg : uint8_t { AX, BX, CX, DX, SI, DI, BP, DS, ES };

inline uint16_t& kit_reg(Reg r) {
    switch (r) {
    case Reg::AX: return cpu_regs.AX;
    case Reg::BX: return cpu_regs.BX;
    case Reg::CX: return cpu_regs.CX;
    case Reg::DX: return cpu_regs.DX;
    case Reg::SI: return cpu_regs.SI;
    case Reg::DI: return cpu_regs.DI;
    case Reg::BP: return cpu_regs.BP;
    case Reg::DS: return cpu_regs.DS;
    case Reg::ES: break;
    }
    return cpu_regs.ES;
}

// The kit's one-line helpers over memory and the stack: forced in line in
// an optimised build, where a call to each costs more than the access; in a
// build without optimisation (the sanitizer suite, the Windows suite) left
// to the compiler, whose forced inlining there would only lengthen the
// build.
#if defined(__OPTIMIZE__)
#define KIT_INLINE CPU_FORCE_INLINE
#else
#define KIT_INLINE inline
#endif

// The instruments' hooks as the kit calls them: out of line and cold, so
// that where no instrument is on a block or an entry costs one compare of
// the hook with null and no call set-up. Each reads its hook afresh.
#if defined(__GNUC__) || defined(__clang__)
#define KIT_COLD __attribute__((cold, noinline))
#else
#define KIT_COLD CPU_NO_INLINE
#endif
KIT_COLD void kit_call_insn_hook(uint16_t ip);
KIT_COLD void kit_call_trace_hook(uint32_t id);

// Where interrupts may be taken (after STI, after INT with IF set): the
// interrupt hook, which the machine's own check (cpu_irq_check) would leave
// at once where no line is both requested and unmasked; that answer is
// given here without the call.
inline void kit_irq_window() {
    if (auto h = cpu_irq_hook) {
        if (h == cpu_irq_check && !(cpu_irq_request & ~cpu_irq_mask)) return;
        h();
    }
}

// A poll's step of the countdown: true where it reached 0 (or below) and
// the tick is due. On an x86-64 host one subtraction in memory, whose flags
// answer, in place of a load, a store and a test.
CPU_FORCE_INLINE bool kit_count_down() {
#if KIT_X86_64_ASM
    bool due;
    asm("subl $1, %[count]" : [count] "+m"(cpu_countdown), "=@ccle"(due) : : );
    return due;
#else
    return --cpu_countdown <= 0;
#endif
}

// Called when a callee came back with SP elsewhere than its return popped to;
// tests install it, a run leaves it null and goes on as the 8086 would.
extern void (*kit_unbalanced_hook)(uint16_t callee_seg, uint16_t callee_off, uint16_t sp_expected);

// Set by a far call to a table entry by name, cleared by one through a
// pointer: a test's stand-in reads it to tell a call the game makes as
// PUSH CS and a near CALL (to its own segment, by name) from one CALL FAR.
extern bool kit_far_call_by_name;

// A call to a table entry that has no host function yet: the unknown-call
// stop with the entry's address in the game's numbering.
[[noreturn]] void kit_not_written(uint16_t game_seg, uint16_t off);

// ------------------------------------------------------ stacked arguments
// Words are uint16_t, int16_t or uint8_t; 32-bit values uint32_t or int32_t
// (high word pushed first); far pointers Far (segment pushed first). A plain
// int is refused, so that the width of every argument is written down.

template <class T>
struct KitArg {
    static_assert(sizeof(T) == 0, "say uint16_t(...), int16_t(...), uint32_t(...) or Far{...}");
};
template <> struct KitArg<uint16_t> {
    static constexpr int words = 1;
    static void put(uint16_t* w, uint16_t v) { w[0] = v; }
};
template <> struct KitArg<int16_t> {
    static constexpr int words = 1;
    static void put(uint16_t* w, int16_t v) { w[0] = uint16_t(v); }
};
template <> struct KitArg<uint8_t> {
    static constexpr int words = 1;
    static void put(uint16_t* w, uint8_t v) { w[0] = v; }
};
template <> struct KitArg<uint32_t> {
    static constexpr int words = 2;
    static void put(uint16_t* w, uint32_t v) { w[0] = uint16_t(v), w[1] = uint16_t(v >> 16); }
};
template <> struct KitArg<int32_t> {
    static constexpr int words = 2;
    static void put(uint16_t* w, int32_t v) { KitArg<uint32_t>::put(w, uint32_t(v)); }
};
template <> struct KitArg<Far> {
    static constexpr int words = 2;
    static void put(uint16_t* w, Far v) { w[0] = v.off, w[1] = v.seg; }
};

// The arguments as words in memory order (first argument lowest).
template <class... A>
struct KitArgs {
    static constexpr int count = (0 + ... + KitArg<A>::words);
    uint16_t w[count > 0 ? count : 1];
    explicit KitArgs(A... a) {
        if constexpr (count == 0) w[0] = 0;  // never read; keeps the array initialised
        int i = 0;
        ((KitArg<A>::put(w + i, a), i += KitArg<A>::words), ...);
        (void)i;
    }
};

// String instructions: DS:SI (or the given source segment) and ES:DI, stepped
// by DF, wrapping at 64 KB. A REP form repeats while CX is not 0 and charges
// one cycle per repetition; REPE and REPNE also stop on ZF. One element is
// in line at its call site; the repeated forms loop out of line.
inline uint16_t kit_string_step(int size) { return uint16_t(cpu_regs.DF ? -size : size); }
inline void kit_movsb(uint16_t src_seg) {
    cpu_write_byte(cpu_regs.ES, cpu_regs.DI, cpu_read_byte(src_seg, cpu_regs.SI));
    cpu_regs.SI = uint16_t(cpu_regs.SI + kit_string_step(1));
    cpu_regs.DI = uint16_t(cpu_regs.DI + kit_string_step(1));
}
inline void kit_movsw(uint16_t src_seg) {
    cpu_write_word(cpu_regs.ES, cpu_regs.DI, cpu_read_word(src_seg, cpu_regs.SI));
    cpu_regs.SI = uint16_t(cpu_regs.SI + kit_string_step(2));
    cpu_regs.DI = uint16_t(cpu_regs.DI + kit_string_step(2));
}
inline void kit_stosb() {
    cpu_write_byte(cpu_regs.ES, cpu_regs.DI, uint8_t(cpu_regs.AX));
    cpu_regs.DI = uint16_t(cpu_regs.DI + kit_string_step(1));
}
inline void kit_stosw() {
    cpu_write_word(cpu_regs.ES, cpu_regs.DI, cpu_regs.AX);
    cpu_regs.DI = uint16_t(cpu_regs.DI + kit_string_step(2));
}
inline void kit_lodsb(uint16_t src_seg) {
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00u) | cpu_read_byte(src_seg, cpu_regs.SI));
    cpu_regs.SI = uint16_t(cpu_regs.SI + kit_string_step(1));
}
inline void kit_lodsw(uint16_t src_seg) {
    cpu_regs.AX = cpu_read_word(src_seg, cpu_regs.SI);
    cpu_regs.SI = uint16_t(cpu_regs.SI + kit_string_step(2));
}
inline void kit_cmpsb(uint16_t src_seg) {
    kit_sub8(cpu_read_byte(src_seg, cpu_regs.SI), cpu_read_byte(cpu_regs.ES, cpu_regs.DI));
    cpu_regs.SI = uint16_t(cpu_regs.SI + kit_string_step(1));
    cpu_regs.DI = uint16_t(cpu_regs.DI + kit_string_step(1));
}
inline void kit_cmpsw(uint16_t src_seg) {
    kit_sub16(cpu_read_word(src_seg, cpu_regs.SI), cpu_read_word(cpu_regs.ES, cpu_regs.DI));
    cpu_regs.SI = uint16_t(cpu_regs.SI + kit_string_step(2));
    cpu_regs.DI = uint16_t(cpu_regs.DI + kit_string_step(2));
}
inline void kit_scasb() {
    kit_sub8(cpu_regs.AX & 0xFFu, cpu_read_byte(cpu_regs.ES, cpu_regs.DI));
    cpu_regs.DI = uint16_t(cpu_regs.DI + kit_string_step(1));
}
inline void kit_scasw() {
    kit_sub16(cpu_regs.AX, cpu_read_word(cpu_regs.ES, cpu_regs.DI));
    cpu_regs.DI = uint16_t(cpu_regs.DI + kit_string_step(2));
}
void kit_rep_movsb(uint16_t src_seg);
void kit_rep_movsw(uint16_t src_seg);
void kit_rep_stosb();
void kit_rep_stosw();
void kit_repe_cmpsb(uint16_t src_seg);
void kit_repne_cmpsb(uint16_t src_seg);
void kit_repe_scasb();
void kit_repne_scasb();
void kit_repe_scasw();
void kit_repne_scasw();

// ------------------------------------------------------------ idle probes

// No instrument is on: no trace or instruction hook, no replay. One test of
// the three together, as every leaf call and idle probe asks it.
inline bool kit_no_instruments() {
    return (reinterpret_cast<uintptr_t>(cpu_trace_hook) | reinterpret_cast<uintptr_t>(cpu_insn_hook) |
            cpu_replay_on) == 0;
}

// Nothing sees the stack frame or the registers between two polls: no
// instrument, and no read log, write watch or probe on the stack segment.
// A loop may then keep its frame words in host values, as long as it puts
// them in place before each tick and at its end.
inline bool kit_frame_unseen() {
    return kit_no_instruments() && cpu_regs.SS < cpu_read_fast_limit && cpu_regs.SS < cpu_write_fast_limit;
}

// One tick, and whether it had something to do (see cpu_busy_ticks): the
// frame words a loop keeps in host values are taken back after a busy one.
inline bool kit_tick_was_busy() {
    const uint64_t busy = cpu_busy_ticks;
    cpu_tick();
    return cpu_busy_ticks != busy;
}

inline bool kit_nothing_looks_on() {
    return kit_no_instruments() && (!cpu_irq_hook || cpu_irq_hook == cpu_irq_check) &&
           !(cpu_irq_request & ~cpu_irq_mask) && cpu_regs.DS < cpu_read_fast_limit &&
           cpu_regs.SS < cpu_write_fast_limit;
}

// An idle probe over a wait loop whose passes find nothing until a count
// in memory moves or input comes (the timer's waits, the menus' waits for
// a key, a button or a sound's end). Such a pass may call the program's
// routines, INT 16h and the mouse's readings, and write memory, as long as
// the next pass finds the machine as this one did. The kit looks at one
// pass at a time: from a back edge to the next one it runs with the
// machine's idle probe on (cpu_idle_probe), which sends every write to the
// rules and notes whatever could tell the next pass from this one. Where
// nothing was noted and the registers are as they were, every pass up to
// the next tick with something to do would run alike: those passes are
// counted at once, their cycles and their poll points. Only while nothing
// looks on; the innermost loop with a probe takes the machine's probe over.
// Plain data, so that the run's exit may jump over it: the loop ends its
// probe with end_probe after its last pass.
struct IdleProbe {
    uint32_t generation = 0;  // the machine's probe this loop turned on (0: none)
    uint8_t rest = 0;         // back edges to pass before the next probe
    uint8_t backoff = 0;      // the rest after a pass that was not alike, doubled up to 63
    RegisterBlock regs{};     // the machine at that back edge
    uint16_t ip = 0;
    uint64_t cycles = 0, waits = 0, ticks = 0;
    int32_t countdown = 0;
    // After passes counted at once: one pass's cycles, waits and polls, and
    // cpu_busy_ticks then, so that the pass run next, if it met no tick with
    // something to do, is known to have run alike too (like.polls 0: none).
    struct Like {
        uint64_t cycles = 0, waits = 0, busy = 0;
        uint64_t polls = 0;
    } like;
};
// A loop's back edge, before its poll: the probe of the pass that ended is
// looked at (and the like passes counted at once), the next pass's begun.
void kit_idle_probe_edge(IdleProbe& probe);
// The loop is done: its probe, if still the machine's, is turned off.
void kit_idle_probe_end(IdleProbe& probe);
// Passes counted at once by idle probes since the program start (for tests
// and figures; no state of the machine).
extern uint64_t kit_idle_probe_passes;

// A stretch of straight polls that takes at most `cycles` cycles: whether
// every tick inside it would have nothing to do (nothing looks on, no key
// waits, no interrupt to take, and the PIT time stays below both the
// devices' due time and the next frame's boundary to its end), so that its
// polls may be counted at once by kit_count_quiet_polls after it ran. The
// PIT time the skipped ticks would have stored is stored again by the next
// tick before anything reads it.
bool kit_quiet_stretch(uint64_t cycles);
// `polls` poll points passed in such a stretch: the countdown and the tick
// count left where the polls one by one would leave them.
void kit_count_quiet_polls(uint32_t polls);

// Whether a stretch of `polls` straight polls taking at most `cycles` cycles
// may run on and have its polls counted after: the countdown outlasts it, or
// every tick in it is a quiet one.
inline bool kit_polls_may_wait(uint32_t polls, uint64_t cycles) {
    return cpu_countdown > int32_t(polls) || kit_quiet_stretch(cycles);
}
// The polls of such a stretch counted after it ran, the last at `at` (none:
// nothing moves).
inline void kit_count_waited_polls(uint32_t polls, uint16_t at) {
    if (polls == 0) return;
    kit_count_quiet_polls(polls);
    cpu_ip = at;
}

// -------------------------------------------------------- the context

// A routine's context. MAPPED: the routine's program runs with the Tandy
// page mapping on, and its single words, the stack and its byte writes take
// the accessors' mapped form (cpu_read_word_mapped), which keeps a word of
// ordinary memory and a write into the window in line there; both forms
// give the same result in every state.
template <bool MAPPED>
struct RoutineOf {
    uint16_t game_seg;  // the routine's segment in the game's numbering (drivers: their segment)
    uint16_t entry;     // entry offset: the placeholder for unknown instruction offsets
    uint16_t cs;        // runtime CS
    uint8_t arg_base;   // [BP + arg_base] is the first argument: 6 far, 4 near

    // Time. A block adds its instruction count; a loop's back edge polls.
    void block(uint32_t n) const { block(n, Ip{entry}); }
    void block(uint32_t n, Ip at) const {
        cpu_cycles += n;
        if (cpu_insn_hook) [[unlikely]]
            kit_call_insn_hook(at.value);
    }
    // A place the routine's texts name, or its entry where they name none
    // (an offset of 0 in a table of places).
    Ip at_or_entry(uint16_t at) const { return Ip{at != 0 ? at : entry}; }
    void poll() const { poll(Ip{entry}); }
    void poll(Ip target) const {
        cpu_ip = target.value;
        if (kit_count_down()) [[unlikely]]
            cpu_tick();
    }
    // A wait loop's back edge with its idle probe (see IdleProbe), and its
    // end after the loop.
    void poll_probe(IdleProbe& probe) const { poll_probe(probe, Ip{entry}); }
    void poll_probe(IdleProbe& probe, Ip target) const {
        kit_idle_probe_edge(probe);
        poll(target);
    }
    static void end_probe(IdleProbe& probe) {
        if (probe.generation != 0) kit_idle_probe_end(probe);
    }

    // Memory through the machine's accessor rules; offsets wrap at 64 KB.
    // The single accesses and the stack's are forced in line: a call to each
    // would cost more than the access.
    KIT_INLINE static uint8_t byte_at(uint16_t seg, uint16_t off) { return cpu_read_byte(seg, off); }
    KIT_INLINE static uint16_t word_at(uint16_t seg, uint16_t off) {
        if constexpr (MAPPED)
            return cpu_read_word_mapped(seg, off);
        else
            return cpu_read_word(seg, off);
    }
    // The low word first, then the high word, as a pair of word loads takes them.
    KIT_INLINE static uint32_t dword_at(uint16_t seg, uint16_t off) {
        const uint32_t low = word_at(seg, off);
        return low | (uint32_t(word_at(seg, uint16_t(off + 2))) << 16);
    }
    // The host's own look at emulated memory (a guard's check, which the
    // routine's steps do not make): the same bytes, kept out of the read log;
    // a word takes this form's own in-line path while no log is set (a
    // byte's is the same in both forms).
    KIT_INLINE static uint8_t peek_byte(uint16_t seg, uint16_t off) { return cpu_peek_byte(seg, off); }
    KIT_INLINE static uint16_t peek_word(uint16_t seg, uint16_t off) {
        if (!cpu_read_log_hook) [[likely]]
            return word_at(seg, off);
        return cpu_peek_word_rules(seg, off);
    }
    static uint32_t peek_dword(uint16_t seg, uint16_t off) {
        const uint32_t low = peek_word(seg, off);
        return low | (uint32_t(peek_word(seg, uint16_t(off + 2))) << 16);
    }
    KIT_INLINE static Far far_at(uint16_t seg, uint16_t off) {
        return Far{word_at(seg, off), word_at(seg, uint16_t(off + 2))};
    }
    KIT_INLINE static void set_byte_at(uint16_t seg, uint16_t off, uint8_t v) {
        if constexpr (MAPPED)
            cpu_write_byte_mapped(seg, off, v);
        else
            cpu_write_byte(seg, off, v);
    }
    KIT_INLINE static void set_word_at(uint16_t seg, uint16_t off, uint16_t v) {
        if constexpr (MAPPED)
            cpu_write_word_mapped(seg, off, v);
        else
            cpu_write_word(seg, off, v);
    }
    KIT_INLINE static void set_dword_at(uint16_t seg, uint16_t off, uint32_t v) {
        set_word_at(seg, off, uint16_t(v));
        set_word_at(seg, uint16_t(off + 2), uint16_t(v >> 16));
    }
    KIT_INLINE static void set_far_at(uint16_t seg, uint16_t off, Far v) {
        set_word_at(seg, off, v.off);
        set_word_at(seg, uint16_t(off + 2), v.seg);
    }
    // n consecutive words from seg:off up (m[0] at off), read or written one
    // after the other in that order; at once where all of them lie in
    // ordinary memory without a wrap, as each word alone would have.
    static void words_at(uint16_t seg, uint16_t off, uint16_t* m, int n) {
        if (seg < cpu_read_fast_limit && off + 2u * n <= 0x10000u) [[likely]] {
            const size_t base = cpu_mem_detail::flat_index(seg, off);
            for (int i = 0; i < n; i++) m[i] = cpu_mem_detail::load_word(base + 2 * size_t(i));
            return;
        }
        for (int i = 0; i < n; i++) m[i] = word_at(seg, uint16_t(off + 2 * i));
    }
    // n consecutive bytes from seg:off up (m[0] at off), read one after the
    // other; at once where all of them lie in ordinary memory without a wrap.
    KIT_INLINE static void bytes_at(uint16_t seg, uint16_t off, uint8_t* m, int n) {
        if (seg < cpu_read_fast_limit && off + uint32_t(n) <= 0x10000u) [[likely]] {
            std::memcpy(m, cpu_memory + cpu_mem_detail::flat_index(seg, off), size_t(n));
            return;
        }
        for (int i = 0; i < n; i++) m[i] = byte_at(seg, uint16_t(off + i));
    }
    // n consecutive words from seg:off up, each read and written back as
    // f(i, word) gives it, word after word (f only computes); at once where
    // all of them lie in ordinary memory without a wrap and no watch or read
    // log is set, where each write leaves the next word as it was.
    template <class F>
    KIT_INLINE static void update_words_at(uint16_t seg, uint16_t off, int n, F f) {
        if (seg < cpu_write_fast_limit && seg < cpu_read_fast_limit && off + 2u * n <= 0x10000u) [[likely]] {
            const size_t base = cpu_mem_detail::flat_index(seg, off);
            for (int i = 0; i < n; i++) {
                const size_t a = base + 2 * size_t(i);
                cpu_mem_detail::store_word(a, f(i, cpu_mem_detail::load_word(a)));
            }
            return;
        }
        for (int i = 0; i < n; i++) {
            const uint16_t a = uint16_t(off + 2 * i);
            set_word_at(seg, a, f(i, word_at(seg, a)));
        }
    }
    static void set_words_at(uint16_t seg, uint16_t off, const uint16_t* m, int n) {
        if (seg < cpu_write_fast_limit && off + 2u * n <= 0x10000u) [[likely]] {
            const size_t base = cpu_mem_detail::flat_index(seg, off);
            for (int i = 0; i < n; i++) cpu_mem_detail::store_word(base + 2 * size_t(i), m[i]);
            return;
        }
        for (int i = 0; i < n; i++) set_word_at(seg, uint16_t(off + 2 * i), m[i]);
    }

    // n bytes (words) of one value stored from seg:off up, one after the
    // other as set_byte_at (set_word_at) stores each: at once where the
    // whole run lies in ordinary memory without a wrap, or in the Tandy
    // window with only its mapping to apply (cpu_fill_run).
    static void fill_bytes_at(uint16_t seg, uint16_t off, uint8_t v, uint16_t n) {
        if (cpu_fill_run(seg, off, v, v, n)) [[likely]]
            return;
        for (uint16_t i = 0; i < n; i++) set_byte_at(seg, uint16_t(off + i), v);
    }
    static void fill_words_at(uint16_t seg, uint16_t off, uint16_t v, uint16_t n) {
        if (cpu_fill_run(seg, off, uint8_t(v), uint8_t(v >> 8), 2u * n)) [[likely]]
            return;
        for (uint16_t i = 0; i < n; i++) set_word_at(seg, uint16_t(off + 2 * i), v);
    }

    // The data segment (the DS register, normally the program's DGROUP).
    KIT_INLINE static uint8_t ds_byte(uint16_t off) { return byte_at(cpu_regs.DS, off); }
    KIT_INLINE static uint16_t ds_word(uint16_t off) { return word_at(cpu_regs.DS, off); }
    KIT_INLINE static uint32_t ds_dword(uint16_t off) { return dword_at(cpu_regs.DS, off); }
    KIT_INLINE static Far ds_far(uint16_t off) { return far_at(cpu_regs.DS, off); }
    KIT_INLINE static void set_ds_byte(uint16_t off, uint8_t v) { set_byte_at(cpu_regs.DS, off, v); }
    KIT_INLINE static void set_ds_word(uint16_t off, uint16_t v) { set_word_at(cpu_regs.DS, off, v); }
    KIT_INLINE static void set_ds_dword(uint16_t off, uint32_t v) { set_dword_at(cpu_regs.DS, off, v); }
    KIT_INLINE static void set_ds_far(uint16_t off, Far v) { set_far_at(cpu_regs.DS, off, v); }

    // Stack.
    KIT_INLINE static void push(uint16_t v) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        set_word_at(cpu_regs.SS, cpu_regs.SP, v);
    }
    KIT_INLINE static uint16_t pop() {
        uint16_t v = word_at(cpu_regs.SS, cpu_regs.SP);
        cpu_regs.SP = uint16_t(cpu_regs.SP + 2);
        return v;
    }
    static void pushf() { push(cpu_flags_word()); }
    // Whether n words pushed from SP on lie in ordinary memory without a
    // wrap and no watch is set: then each push would be a plain store, and
    // the run is stored at once (store_run, m[0] at the new SP).
    static bool run_fits(int n) { return cpu_regs.SS < cpu_write_fast_limit && cpu_regs.SP >= 2 * n; }
    static void store_run(const uint16_t* m, int n) {
        const uint16_t sp = uint16_t(cpu_regs.SP - 2 * n);
        const size_t base = cpu_mem_detail::flat_index(cpu_regs.SS, sp);
        for (int i = 0; i < n; i++) cpu_mem_detail::store_word(base + 2 * size_t(i), m[i]);
        cpu_regs.SP = sp;
    }
    // n words pushed one after another, given in their memory order: m[0]
    // ends at the new SP, so m[n-1] is the one pushed first.
    KIT_INLINE static void push_run(const uint16_t* m, int n) {
        if (run_fits(n)) [[likely]]
            return store_run(m, n);
        push_each(m, n);
    }
    CPU_NO_INLINE static void push_each(const uint16_t* m, int n) {
        for (int i = n; i-- > 0;) push(m[i]);
    }
    // PUSHes of words in the order written, stored as one run where it
    // fits: R.push_words(a, b) is R.push(a), R.push(b).
    template <class... Ws>
        requires(std::same_as<Ws, uint16_t> && ...)
    KIT_INLINE static void push_words(Ws... w) {
        constexpr int n = int(sizeof...(Ws));
        const uint16_t pushed[n] = {w...};
        uint16_t m[n];  // memory order: the last pushed at the new SP
        for (int i = 0; i < n; i++) m[i] = pushed[n - 1 - i];
        push_run(m, n);
    }
    // A run of PUSHes and its POPs, in the order written:
    // R.push_regs(Reg::AX, Reg::BX) ... R.pop_regs(Reg::BX, Reg::AX).
    template <class... Rs>
        requires(std::same_as<Rs, Reg> && ...)
    KIT_INLINE static void push_regs(Rs... r) {
        (push(kit_reg(r)), ...);
    }
    // The POPs load at once where every word lies in ordinary memory
    // without a wrap, as each POP would have.
    template <class... Rs>
        requires(std::same_as<Rs, Reg> && ...)
    KIT_INLINE static void pop_regs(Rs... r) {
        constexpr uint32_t bytes = 2 * sizeof...(Rs);
        if (cpu_regs.SS < cpu_read_fast_limit && cpu_regs.SP + bytes <= 0x10000u) [[likely]] {
            [[maybe_unused]] size_t at = cpu_mem_detail::flat_index(cpu_regs.SS, cpu_regs.SP);
            ((kit_reg(r) = cpu_mem_detail::load_word(at), at += 2), ...);
            cpu_regs.SP = uint16_t(cpu_regs.SP + bytes);
            return;
        }
        ((kit_reg(r) = pop()), ...);
    }

    static void popf() { cpu_flags_set(pop()); }

    // Frames: PUSH BP; MOV BP,SP; SUB SP,n and MOV SP,BP; POP BP.
    KIT_INLINE static void enter(uint16_t locals) {
        push(cpu_regs.BP);
        cpu_regs.BP = cpu_regs.SP;
        cpu_regs.SP = uint16_t(cpu_regs.SP - locals);
    }
    KIT_INLINE static void leave() {
        cpu_regs.SP = cpu_regs.BP;
        cpu_regs.BP = pop();
    }
    // A frame with saved registers between BP and the locals: PUSH BP;
    // MOV BP,SP; PUSH each register; SUB SP,n. The locals' BP offsets count
    // the saved words ([BP-2] is the first register saved). Its end,
    // leave_restoring with the registers in reverse, is LEA SP,[BP-2k];
    // POP each register; POP BP.
    template <class... Rs>
        requires(std::same_as<Rs, Reg> && ...)
    static void enter_saving(uint16_t locals, Rs... r) {
        // BP and the registers in one run where it fits; BP takes its new
        // value before the registers are read, as between the PUSHes.
        constexpr int n = int(sizeof...(Rs)) + 1;
        if (run_fits(n)) [[likely]] {
            uint16_t m[n];
            int i = n - 1;
            m[i] = cpu_regs.BP;
            cpu_regs.BP = uint16_t(cpu_regs.SP - 2);
            ((m[--i] = kit_reg(r)), ...);
            store_run(m, n);
        } else {
            push(cpu_regs.BP);
            cpu_regs.BP = cpu_regs.SP;
            push_regs(r...);
        }
        cpu_regs.SP = uint16_t(cpu_regs.SP - locals);
    }
    template <class... Rs>
        requires(std::same_as<Rs, Reg> && ...)
    static void leave_restoring(Rs... r) {
        cpu_regs.SP = uint16_t(cpu_regs.BP - 2 * sizeof...(Rs));
        pop_regs(r...);
        cpu_regs.BP = pop();
    }
    // The common epilogues: MOV SP,BP; POP BP; RETF n (RET n). A routine
    // leaving early writes `return R.leave_ret_far();`.
    static void leave_ret_far(uint16_t n = 0) {
        leave();
        ret_far(n);
    }
    static void leave_ret_near(uint16_t n = 0) {
        leave();
        ret_near(n);
    }
    // Argument i counts words: arg(0) at [BP+6] in a far routine, [BP+4] in a near one.
    KIT_INLINE uint16_t arg_off(int i) const { return uint16_t(cpu_regs.BP + arg_base + 2 * i); }
    KIT_INLINE uint16_t arg(int i) const { return word_at(cpu_regs.SS, arg_off(i)); }
    // The low byte of argument i, read alone (MOV AL,[BP+n]).
    KIT_INLINE uint8_t arg_byte(int i) const { return byte_at(cpu_regs.SS, arg_off(i)); }
    uint32_t arg_dword(int i) const { return dword_at(cpu_regs.SS, arg_off(i)); }
    Far arg_far(int i) const { return far_at(cpu_regs.SS, arg_off(i)); }
    KIT_INLINE void set_arg(int i, uint16_t v) const { set_word_at(cpu_regs.SS, arg_off(i), v); }
    // Locals at [BP+d], d negative.
    KIT_INLINE static uint16_t local_addr(int d) { return uint16_t(cpu_regs.BP + d); }
    KIT_INLINE static uint16_t local(int d) { return word_at(cpu_regs.SS, local_addr(d)); }
    KIT_INLINE static uint8_t local_byte(int d) { return byte_at(cpu_regs.SS, local_addr(d)); }
    KIT_INLINE static uint32_t local_dword(int d) { return dword_at(cpu_regs.SS, local_addr(d)); }
    KIT_INLINE static Far local_far(int d) { return far_at(cpu_regs.SS, local_addr(d)); }
    KIT_INLINE static void set_local(int d, uint16_t v) { set_word_at(cpu_regs.SS, local_addr(d), v); }
    KIT_INLINE static void set_local_byte(int d, uint8_t v) { set_byte_at(cpu_regs.SS, local_addr(d), v); }
    KIT_INLINE static void set_local_dword(int d, uint32_t v) { set_dword_at(cpu_regs.SS, local_addr(d), v); }
    // A far pointer at [BP+d] (offset word) and [BP+d+2] (segment word).
    KIT_INLINE static void set_local_far(int d, Far v) { set_far_at(cpu_regs.SS, local_addr(d), v); }

    // Returns: the caller's return address (and n bytes of arguments) popped.
    static void ret_far(uint16_t n = 0) { cpu_regs.SP = uint16_t(cpu_regs.SP + 4 + n); }
    static void ret_near(uint16_t n = 0) { cpu_regs.SP = uint16_t(cpu_regs.SP + 2 + n); }
    static void iret() {
        uint16_t flags = word_at(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        cpu_regs.SP = uint16_t(cpu_regs.SP + 6);
        cpu_flags_set(flags);
    }

    // A far call through a pointer: CS and the return offset pushed, the
    // target found by the machine (dispatcher, stubs, drivers, BIOS), the
    // arguments removed afterwards.
    template <class... A>
    void call_ptr(Far target, A... a) const { call_ptr(Ip{entry}, target, a...); }
    template <class... A>
    void call_ptr(Ip ret, Far target, A... a) const {
        KitArgs<A...> args(a...);
        uint16_t expect = uint16_t(cpu_regs.SP - 2 * args.count);
        push_call(args, ret, true);
        kit_far_call_by_name = false;
        cpu_far_call(target.seg, target.off);
        after_call(target.seg, target.off, expect, args.count);
    }

    // PUSHF and a far call through a pointer into an interrupt handler, which
    // comes back with IRET and so pops the flags too.
    void call_isr_ptr(Far target) const { call_isr_ptr(Ip{entry}, target); }
    void call_isr_ptr(Ip ret, Far target) const {
        uint16_t expect = cpu_regs.SP;
        push_isr_call(ret);
        cpu_far_call(target.seg, target.off);
        after_call(target.seg, target.off, expect, 0);
    }

    // Ports, each access charged its cost on top of the block's count.
    static uint8_t in8(uint16_t port) {
        charge(cpu_io_wait_in_byte);
        return cpu_in_byte(port);
    }
    static uint16_t in16(uint16_t port) {
        charge(cpu_io_wait_in_word);
        return cpu_in_word(port);
    }
    static void out8(uint16_t port, uint8_t v) {
        charge(cpu_io_wait_out_byte);
        cpu_out_byte(port, v);
    }
    static void out16(uint16_t port, uint16_t v) {
        charge(cpu_io_wait_out_word);
        cpu_out_byte(port, uint8_t(v));
        cpu_out_byte(uint16_t(port + 1), uint8_t(v >> 8));
    }

    // INT n; `next` is the offset of the instruction after it.
    void intr(uint8_t n) const { intr(n, Ip{entry}); }
    static void intr(uint8_t n, Ip next) {
        cpu_ip = next.value;
        cpu_int(n);
        cpu_ip = next.value;
        if (cpu_regs.IF) kit_irq_window();
    }
    static void cli() { cpu_regs.IF = 0; }

    // The interrupt controller's mask register (port 21h): IN AL,21h;
    // OR AL,lines; OUT 21h,AL masks the lines and gives the old mask back;
    // unmask_irqs clears them the same way; set_irq_mask writes a mask
    // kept before.
    static constexpr uint16_t PIC_MASK_PORT = 0x21;
    static constexpr uint8_t IRQ0_IRQ1 = 0x03;  // the timer and the keyboard
    static uint8_t mask_irqs(uint8_t lines) {
        uint8_t mask = in8(PIC_MASK_PORT);
        out8(PIC_MASK_PORT, uint8_t(mask | lines));
        return mask;
    }
    static void unmask_irqs(uint8_t lines) { out8(PIC_MASK_PORT, uint8_t(in8(PIC_MASK_PORT) & ~lines)); }
    static void set_irq_mask(uint8_t mask) { out8(PIC_MASK_PORT, mask); }

    // XOR AX,AX: AX 0 with ZF and PF set, CF, OF, AF and SF clear.
    static void zero_ax() { cpu_regs.AX = uint16_t(kit_xor16(cpu_regs.AX, cpu_regs.AX)); }
    void sti() const { sti(Ip{entry}); }
    static void sti(Ip next) {
        cpu_ip = next.value;
        if (!cpu_regs.IF) {
            cpu_regs.IF = 1;
            kit_irq_window();
        }
    }

    // Multiplication and division; a division stops the run on a zero
    // divisor or a quotient that does not fit.
    static void mul8(uint8_t x) { kit_mul8(x); }
    static void mul16(uint16_t x) { kit_mul16(x); }
    void div8(uint8_t d) const { kit_div8(d, entry); }
    static void div8(uint8_t d, Ip at) { kit_div8(d, at.value); }
    void idiv8(uint8_t d) const { kit_idiv8(d, entry); }
    static void idiv8(uint8_t d, Ip at) { kit_idiv8(d, at.value); }
    void div16(uint16_t d) const { kit_div16(d, entry); }
    static void div16(uint16_t d, Ip at) { kit_div16(d, at.value); }
    void idiv16(uint16_t d) const { kit_idiv16(d, entry); }
    static void idiv16(uint16_t d, Ip at) { kit_idiv16(d, at.value); }

    // A JMP through a table whose index the translation does not hold.
    [[noreturn]] void jump_table_out_of_range(uint16_t index) const {
        cpu_jump_table_out_of_range_at(game_seg, entry, index);
    }
    [[noreturn]] void jump_table_out_of_range(uint16_t index, Ip at) const {
        cpu_jump_table_out_of_range_at(game_seg, at.value, index);
    }

    // An index the game's own code takes past a table of `size` entries
    // that it never tests: the stop names the table, the index and the size.
    [[noreturn]] void index_past_table(const char* table, const char* unit, uint16_t index, uint16_t size) const {
        cpu_index_past_table_at(game_seg, entry, table, unit, index, size);
    }

    // String instructions; the source segment is DS unless overridden.
    static void movsb(uint16_t src = cpu_regs.DS) { kit_movsb(src); }
    static void movsw(uint16_t src = cpu_regs.DS) { kit_movsw(src); }
    static void stosb() { kit_stosb(); }
    static void stosw() { kit_stosw(); }
    static void lodsb(uint16_t src = cpu_regs.DS) { kit_lodsb(src); }
    static void lodsw(uint16_t src = cpu_regs.DS) { kit_lodsw(src); }
    static void cmpsb(uint16_t src = cpu_regs.DS) { kit_cmpsb(src); }
    static void scasb() { kit_scasb(); }
    static void rep_movsb(uint16_t src = cpu_regs.DS) { kit_rep_movsb(src); }
    static void rep_movsw(uint16_t src = cpu_regs.DS) { kit_rep_movsw(src); }
    static void rep_stosb() { kit_rep_stosb(); }
    static void rep_stosw() { kit_rep_stosw(); }
    static void repe_cmpsb(uint16_t src = cpu_regs.DS) { kit_repe_cmpsb(src); }
    static void repne_cmpsb(uint16_t src = cpu_regs.DS) { kit_repne_cmpsb(src); }
    static void repe_scasb() { kit_repe_scasb(); }
    static void repne_scasb() { kit_repne_scasb(); }

    // Cost on top of the block count (ports, REP repetitions).
    static void charge(uint64_t n) {
        cpu_cycles += n;
        cpu_video_wait_cycles += n;
    }

    // A call's pushes in one run: the arguments (last first), CS for a far
    // call, then the return offset.
    template <class... A>
    void push_call(const KitArgs<A...>& args, Ip ret, bool far) const {
        uint16_t m[KitArgs<A...>::count + 2];
        int n = 0;
        m[n++] = ret.value;
        if (far) m[n++] = cs;
        for (int i = 0; i < args.count; i++) m[n++] = args.w[i];
        push_run(m, n);
    }
    // PUSHF and a far call's pushes.
    void push_isr_call(Ip ret) const {
        const uint16_t m[3] = {ret.value, cs, cpu_flags_word()};
        push_run(m, 3);
    }
    // Back from a callee: check what it popped, take our CS back, drop the arguments.
    void after_call(uint16_t callee_seg, uint16_t callee_off, uint16_t expect, int arg_words) const {
        if (cpu_regs.SP != expect)
            if (auto h = kit_unbalanced_hook) h(callee_seg, callee_off, expect);
        cpu_regs.CS = cs;
        cpu_regs.SP = uint16_t(cpu_regs.SP + 2 * arg_words);
    }
};

using Routine = RoutineOf<false>;

// The context a leaf's steps run with on call_far_leaf's in-line way. No
// instrument looked on when the way was taken and the steps call nothing,
// so none can come on while they run: a block adds its count alone, with
// no test of the instruction hook.
struct LeafRoutine : Routine {
    void block(uint32_t n) const { cpu_cycles += n; }
    void block(uint32_t n, Ip) const { cpu_cycles += n; }
};

// A leaf's word arguments by number on that way, as they were pushed.
struct LeafArgs {
    const uint16_t* w;
    KIT_INLINE uint16_t operator()(int i) const { return w[i]; }
};

// Entry of a routine at game_seg:off: the trace hook (read afresh, game
// programs only) and CS. Drivers build their Routine with their recorded
// segment and call no trace hook.
template <bool MAPPED = false>
inline RoutineOf<MAPPED> kit_enter(uint16_t game_seg, uint16_t off, RoutineKind kind) {
    if (cpu_trace_hook) [[unlikely]]
        kit_call_trace_hook(kit_trace_id(game_seg, off));
    RoutineOf<MAPPED> r{game_seg, off, kit_runtime_cs(game_seg), uint8_t(kind == RoutineKind::NEAR ? 4 : 6)};
    cpu_regs.CS = r.cs;
    return r;
}

// ------------------------------------------------- a program's routine

template <class P>
struct LeafHere;

// In a template shared by the programs: the code-segment place `name` of
// program P (P::cs::name, from that program's own texts), or the routine's
// entry where P's texts name none.
#define KIT_CS_PLACE(P, R, name)                                  \
    ([&]() -> Ip {                                                 \
        if constexpr (requires { P::cs::name; }) return Ip{P::cs::name}; \
        else return Ip{(R).entry};                                 \
    }())

// The context of a routine of program P: P::Rid names the entry, P::addr
// gives its address and kind, P::fn its host function (tests swap them).
// P::page_mapping: the program runs with the Tandy page mapping on, and its
// routines' contexts take the accessors' mapped form.
template <class P>
struct Here : RoutineOf<P::page_mapping> {
    using Base = RoutineOf<P::page_mapping>;
    using Base::after_call, Base::cs, Base::entry, Base::push_call, Base::push_isr_call, Base::run_fits,
        Base::store_run;
    using Rid = typename P::Rid;

    static constexpr const RoutineAddr& at(Rid id) { return P::addr[size_t(id)]; }
    static constexpr uint32_t id_of(Rid id) { return kit_trace_id(at(id).seg, at(id).off); }

    explicit Here(Rid id) : Base(kit_enter<P::page_mapping>(at(id).seg, at(id).off, at(id).kind)) {}

  protected:
    // A context for a callee's steps run in line, with no entry reported.
    explicit Here(const Base& callee) : Base(callee) {}

  public:

    // The code runs on into another entry point of the same body.
    static void pass(Rid id) {
        if (cpu_trace_hook) [[unlikely]]
            kit_call_trace_hook(id_of(id));
    }
    // The same where a loop may bring the flow back to the point this
    // routine was entered at: that point is not reported again (its entry
    // reported it once), any other is.
    void pass_other(Rid id) const {
        if (cpu_trace_hook && !(at(id).seg == this->game_seg && at(id).off == this->entry)) [[unlikely]]
            kit_call_trace_hook(id_of(id));
    }

    // A routine's entry as a far pointer with its runtime segment.
    static constexpr Far far_to(Rid id) { return Far{at(id).off, kit_runtime_cs(at(id).seg)}; }

    // Direct calls: the arguments pushed last first, CS (far) and the return
    // offset pushed, the callee run, CS restored and the arguments removed.
    template <class... A>
    void call_far(Rid id, A... a) const { call(Ip{entry}, id, true, false, a...); }
    template <class... A>
    void call_far(Ip ret, Rid id, A... a) const { call(ret, id, true, false, a...); }
    template <class... A>
    void call_near(Rid id, A... a) const { call(Ip{entry}, id, false, false, a...); }
    template <class... A>
    void call_near(Ip ret, Rid id, A... a) const { call(ret, id, false, false, a...); }
    // A callee that removes its own arguments (RETF n).
    template <class... A>
    void call_far_callee_pops(Rid id, A... a) const { call(Ip{entry}, id, true, true, a...); }
    // The same where the last `pushed` words of its arguments were pushed
    // earlier (R.push_words) and stay on the stack until the call: the
    // call pushes the rest, the callee removes them all.
    template <class... A>
    void call_far_callee_pops_over(uint16_t pushed, Rid id, A... a) const {
        call_over(Ip{entry}, id, true, true, pushed, a...);
    }
    // A far call to a leaf routine of the program with word arguments: one
    // that builds its frame (PUSH BP; MOV BP,SP), reads its arguments,
    // computes and leaves (MOV SP,BP; POP BP; RETF) without a call, a poll,
    // an interrupt or any other use of the stack, BP or CS. While no
    // instrument looks on and the table holds the program's own routine
    // (`own`), the words of the call and the frame are stored as they would
    // be and `steps` (the routine's body inside its frame) runs in line with
    // the callee's context (a LeafRoutine) and its arguments by number; else
    // the call goes through the table, out of line.
    template <class Steps, class... A>
    KIT_INLINE void call_far_leaf(Ip ret, Rid id, RoutineFn own, Steps steps, A... a) const {
        leaf_call<false>(ret, id, own, steps, a...);
    }
    // The same for a routine whose only calls are such leaf calls, made with
    // fixmul and the like, that may stop the run (a division) or that passes
    // a poll point (a jump back): its frame is built as PUSH BP; MOV BP,SP
    // builds it (BP then points at the saved BP, as the leaf calls inside
    // store it in their frames), CS is its own while it runs (as a stop or
    // an interrupt taken at the poll finds it), and its steps run with the
    // callee's context as a LeafHere<P>, whose blocks add their counts alone
    // and whose own leaf calls go the in-line way too. No instrument looked
    // on when the way was taken; a poll's tick may end a frame, after which
    // the host may place the cheats' trace hook, which every entry and pass
    // tests afresh (the instruction hook is set only at a run's start).
    template <class Steps, class... A>
    KIT_INLINE void call_far_framed_leaf(Ip ret, Rid id, RoutineFn own, Steps steps, A... a) const {
        leaf_call<true>(ret, id, own, steps, a...);
    }
    // Both: the words of the call and the frame stored at once, the steps
    // run with the callee's context, SP past the arguments and CS ours again.
    template <bool Framed, class Steps, class... A>
    KIT_INLINE void leaf_call(Ip ret, Rid id, RoutineFn own, Steps steps, A... a) const {
        constexpr int n = int(sizeof...(A));
        static_assert(((std::same_as<A, uint16_t>) && ...), "a leaf's arguments are words");
        if (P::fn[size_t(id)] == own && kit_no_instruments() && run_fits(n + 3))
            [[likely]] {
            const uint16_t bp = cpu_regs.BP;
            const uint16_t m[n + 3] = {bp, ret.value, cs, a...};
            store_run(m, n + 3);
            const uint16_t w[n] = {a...};
            const RoutineAddr& to = at(id);
            if constexpr (Framed) {
                const LeafHere<P> callee{to};
                cpu_regs.BP = cpu_regs.SP;
                cpu_regs.CS = callee.cs;
                steps(callee, LeafArgs{w});
                cpu_regs.BP = bp;
            } else {
                steps(LeafRoutine{{to.seg, to.off, kit_runtime_cs(to.seg), 6}}, LeafArgs{w});
            }
            cpu_regs.SP = uint16_t(cpu_regs.SP + 2 * (n + 3));
            cpu_regs.CS = cs;
            return;
        }
        call_far_out_of_line(ret, id, a...);
    }
    template <class... A>
    CPU_NO_INLINE void call_far_out_of_line(Ip ret, Rid id, A... a) const {
        call(ret, id, true, false, a...);
    }

    // PUSHF and a far call into an interrupt handler, which ends with IRET.
    void call_isr(Rid id) const {
        const RoutineAddr& to = at(id);
        uint16_t expect = cpu_regs.SP;
        push_isr_call(Ip{entry});
        RoutineFn fn = P::fn[size_t(id)];
        if (!fn) kit_not_written(to.seg, to.off);
        fn();
        after_call(to.seg, to.off, expect, 0);
    }

    template <class... A>
    void call(Ip ret, Rid id, bool far, bool callee_pops, A... a) const {
        call_over(ret, id, far, callee_pops, 0, a...);
    }
    // `pushed`: argument words already on the stack, under those pushed here.
    template <class... A>
    void call_over(Ip ret, Rid id, bool far, bool callee_pops, uint16_t pushed, A... a) const {
        KitArgs<A...> args(a...);
        const RoutineAddr& to = at(id);
        uint16_t expect = callee_pops ? uint16_t(cpu_regs.SP + 2 * pushed) : uint16_t(cpu_regs.SP - 2 * args.count);
        push_call(args, ret, far);
        kit_far_call_by_name = far;
        RoutineFn fn = P::fn[size_t(id)];
        if (!fn) kit_not_written(to.seg, to.off);
        fn();
        after_call(to.seg, to.off, expect, callee_pops ? 0 : args.count);
    }
};

// The context a framed leaf's steps run with on call_far_framed_leaf's
// in-line way: the callee's, without its entry reported, and with blocks
// that add their counts alone.
template <class P>
struct LeafHere : Here<P> {
    using Base = typename Here<P>::Base;
    explicit LeafHere(const RoutineAddr& to) : Here<P>(Base{to.seg, to.off, kit_runtime_cs(to.seg), 6}) {}
    void block(uint32_t n) const { cpu_cycles += n; }
    void block(uint32_t n, Ip) const { cpu_cycles += n; }
};

// The routine of a leaf whose steps its callers may run in line: the steps
// inside its frame (PUSH BP; MOV BP,SP ... MOV SP,BP; POP BP; RETF), each
// argument read from the stack when the steps ask for it.
template <class P, class Steps>
void kit_leaf_routine(typename P::Rid id, Steps steps) {
    Here<P> R{id};
    R.enter(0);
    steps(R, [&R](int i) { return R.arg(i); });
    R.leave_ret_far();
}

// A leaf call (call_far_leaf; call_far_framed_leaf where Framed) returning
// to `ret`, and AX as the callee leaves it.
template <bool Framed = false, class P, class Steps, class... A>
KIT_INLINE uint16_t kit_leaf_ax(const Here<P>& R, Ip ret, typename P::Rid id, RoutineFn own, Steps steps, A... a) {
    R.template leaf_call<Framed>(ret, id, own, steps, a...);
    return cpu_regs.AX;
}
