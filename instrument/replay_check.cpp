// The verifier's checks at the points where the run meets the outside world:
// counted instructions with a logged event due, port reads, service calls.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/bios_services.h"
#include "dos/start_memory.h"
#include "instrument/replay.h"
#include "instrument/replay_internal.h"
#include "instrument/replay_source.h"
#include "machine/run.h"

// The first three decide the result of replay_finish, which is true only when all are 0.
// replay_model_differs is only printed in the summary.
uint64_t replay_diverged_count, replay_answer_count, replay_note_count, replay_model_differs;
// Messages printed so far of each sort. Printing stops at REPLAY_MAX_SHOWN while the counts above
// go on.
int32_t replay_diverged_shown, replay_answer_shown, replay_note_shown;
// Raised when a call out of the program matched its X record, lowered by replay_return_check. At 0
// that check does nothing, so a call that found no X record does not use up an R record.
uint64_t replay_pending_returns;

namespace {

// The latest call's description, kept because replay_return_check names it in its messages. Longer
// text is cut to 127 characters.
char excursion_text[128];
// The order of TraceEvent::registers and of run_register: index 7 is SP and index 11 the flags.
// All three must change together.
const char* const register_names[12] = {"ax", "bx", "cx", "dx", "si", "di", "bp", "sp", "ds", "es", "ss", "fl"};

uint16_t run_register(int k) {
    const RegisterBlock& r = cpu_regs;
    const uint16_t v[12] = {r.AX, r.BX, r.CX, r.DX, r.SI, r.DI, r.BP, r.SP, r.DS, r.ES, r.SS, cpu_flags_word()};
    return v[k];
}

// Takes entries 0 to 10 only. The flags are left to the caller, which may want to merge them, and
// CS is not in the array.
void set_run_registers(const uint16_t* v) {
    RegisterBlock& r = cpu_regs;
    r.AX = v[0], r.BX = v[1], r.CX = v[2], r.DX = v[3], r.SI = v[4], r.DI = v[5], r.BP = v[6], r.SP = v[7];
    r.DS = v[8], r.ES = v[9], r.SS = v[10];
}

unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }

// Without a callback the run goes on; a callback that returns false ends it through cpu_exit.
void call_frame_callback(const TraceEvent& e) {
    if (replay_frame_callback && !replay_frame_callback(e.frame)) cpu_exit(-1);
}

void report_missed(const TraceEvent& e, const char* suffix) {
    replay_diverged("the oracle's %c at %llu (%04X:%04X) did not happen%s", e.kind, ull(e.count), e.cs, e.ip, suffix);
}

// The start: the log's memory and registers against the run's.
struct Region {
    const char* name;
    uint32_t first_address;
    uint64_t count;
    bool has_first;
};

// Compares memory with the M records and takes over the log's bytes, so that later differences
// come from the run and not from its start. Registers are compared with the S record but not
// changed.
void start_check() {
    static uint8_t covered[10240];
    std::memset(covered, 0, sizeof covered);
    // Memory top in bytes, from paragraphs of 16: 9000 gives 90000. From 9FFF on it is A0000,
    // which leaves region 4 empty.
    uint32_t top = uint32_t(dos_memory_top()) < 0x9FFF ? uint32_t(dos_memory_top()) * 16 : 0xA0000;
    Region regions[5] = {{"vectors", 0, 0, false}, {"bios data", 0, 0, false}, {"DOS's own memory", 0, 0, false},
                         {"program", 0, 0, false}, {"video memory", 0, 0, false}};
    auto region_of = [top](uint32_t a) {
        if (a < 0x400) return 0;
        if (a < 0x500) return 1;
        if (a < 0x7C90) return 2;
        if (a < top) return 3;
        return 4;
    };
    auto differs = [&](uint32_t a) {
        Region& r = regions[region_of(a)];
        r.count++;
        if (!r.has_first) {
            r.first_address = a;
            r.has_first = true;
        }
    };
    bool any = false;
    for (;;) {
        TraceEvent* e = replay_record_at(replay_pos);
        if (!e || e->kind != 'M') break;
        replay_pos++;
        if (e->address >= 0xA0000) continue;
        any = true;
        // One flag for each 64-byte block below A0000 (10240 x 64 = 655360). A record is taken to
        // start on a block boundary.
        covered[e->address / 64] = 1;
        for (uint32_t k = 0; k < 64; ++k) {
            uint32_t a = e->address + k;
            if (cpu_memory[a] != e->bytes[k]) differs(a);
            cpu_memory[a] = e->bytes[k];
        }
    }
    // With no usable M record the loop below would find no block covered and clear all of the
    // memory.
    if (!any) return;
    for (uint32_t block = 0; block < 10240; ++block) {
        if (covered[block]) continue;
        for (uint32_t a = block * 64; a < block * 64 + 64; ++a) {
            // A block without a record counts as all zero in the log, so any other byte here is a
            // difference and is cleared.
            if (cpu_memory[a] == 0) continue;
            differs(a);
            cpu_memory[a] = 0;
        }
    }
    // Differences in these regions are notes and make replay_finish return false. Those in DOS's
    // own memory and in video memory are only printed.
    for (int k : {0, 1, 3})
        if (regions[k].count)
            replay_note("the start: %s: %llu bytes differ (the first at %05X: ours %s)", regions[k].name,
                        ull(regions[k].count), regions[k].first_address, "taken from the oracle");
    if (regions[2].count)
        std::fprintf(stderr, "replay: the start: DOS's own memory: %llu bytes taken from the oracle\n",
                     ull(regions[2].count));
    if (regions[4].count)
        std::fprintf(stderr,
                     "replay: the start: the video memory (the screen DOS's prompt left): %llu bytes taken from the "
                     "oracle\n",
                     ull(regions[4].count));
    TraceEvent* s = replay_record_at(replay_pos);
    if (!s || s->kind != 'S') return;
    for (int k = 0; k < 11; ++k)
        if (run_register(k) != s->registers[k])
            replay_note("the start: %s %04X, the oracle's %04X", register_names[k], run_register(k), s->registers[k]);
    // The mask leaves out the reserved flag bits 1, 3, 5 and 15.
    if ((cpu_flags_word() & 0x7FD5) != (s->registers[11] & 0x7FD5))
        replay_note("the start: %s %04X, the oracle's %04X", "fl", cpu_flags_word(), s->registers[11]);
    if (s->cs != cpu_regs.CS || s->ip != replay_ip)
        replay_note("the start: at %04X:%04X, the oracle's at %04X:%04X", cpu_regs.CS, replay_ip, s->cs, s->ip);
    replay_pos++;
}

void vreport(const char* lead, const char* format, va_list args) {
    std::fputs(lead, stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

// The pointer is cleared because replay_reset closes again after a summary has closed the log;
// replay_source_close is then given null.
void close_log() {
    replay_source_close(replay_log);
    replay_log = nullptr;
}

void summary() {
    // Switched off first, which keeps replay_finish from printing a second summary.
    cpu_replay_on = 0;
    std::fprintf(stderr,
                 "replay: %llu instructions, %llu log lines; diverged %llu, service answers %llu, other %llu (device "
                 "models answered otherwise %llu times)\n",
                 ull(cpu_replay_count), ull(replay_lines), ull(replay_diverged_count), ull(replay_answer_count),
                 ull(replay_note_count), ull(replay_model_differs));
    close_log();
}

}  // namespace

// Handles the frames and interrupts due at this instruction and reports a record the run has
// passed by. P, X, R and S records due now stay in place for the checks that use them up.
void replay_at_event(uint16_t ip) {
    replay_ip = ip;
    if (replay_trace_active_at(cpu_replay_count))
        std::fprintf(stderr, "replay: %llu %04X:%04X ax=%04X bx=%04X cx=%04X dx=%04X sp=%04X\n", ull(cpu_replay_count),
                     cpu_regs.CS, ip, cpu_regs.AX, cpu_regs.BX, cpu_regs.CX, cpu_regs.DX, cpu_regs.SP);
    for (;;) {
        // Served on each round, before the next record is handled, because an interrupt can change
        // the memory to be dumped.
        replay_serve_dumps();
        TraceEvent* e = replay_record_at(replay_pos);
        if (!e) break;
        // Comes before the count comparisons because an M record's count is 0 and says nothing
        // about when it is due. start_check uses up at least this record, so the loop moves on.
        if (e->kind == 'M') {
            if (cpu_replay_count == 0) {
                start_check();
                continue;
            }
            report_missed(*e, "");
            break;
        }
        if (e->count == cpu_replay_count) {
            if (e->kind != 'F' && e->kind != 'I') break;
            // Copied, and the position moved on, before the handler runs: code run by the
            // interrupt may itself read records, and e points into the window.
            TraceEvent record = *e;
            replay_pos++;
            if (record.kind == 'F') call_frame_callback(record);
            else replay_check_interrupt(&record, ip);
            // Instructions executed by the interrupt handler can have moved replay_ip.
            replay_ip = ip;
            continue;
        }
        if (e->count > cpu_replay_count) break;
        if (e->kind == 'F' || e->kind == 'I') break;
        // One P record can answer many reads, so a partly used one may lie behind the current
        // count. While the record at replay_ahead is an interrupt or frame still to come, more
        // reads may follow: with a P at 100, the run at 150 and an interrupt at 200, nothing is
        // missed yet.
        if (e->kind == 'P' && e->reads_done > 0) {
            TraceEvent* ahead = replay_record_at(replay_ahead);
            if (ahead && (ahead->kind == 'I' || ahead->kind == 'F') && ahead->count > cpu_replay_count) break;
            report_missed(*e, " (all its reads)");
            break;
        }
        report_missed(*e, "");
        break;
    }
    // The records used up above change which count is the next to stop at.
    replay_next_stop();
}

// Compares the place and registers only when the oracle was in the program's code, but delivers
// the interrupt in any case, even after a difference was reported.
void replay_check_interrupt(TraceEvent* record, uint16_t ip) {
    if (record->in_program) {
        if (record->cs != cpu_regs.CS || record->ip != ip)
            replay_diverged("interrupt %02X: the oracle's program was at %04X:%04X", record->vector, record->cs,
                            record->ip);
        if (record->has_registers) {
            for (int k = 0; k < 12; ++k) {
                uint16_t ours = run_register(k), theirs = record->registers[k];
                // Compares the arithmetic flags, direction and interrupt enable; the trap flag is
                // left out.
                if (k == 11) ours &= 0x0ED5, theirs &= 0x0ED5;
                if (ours != theirs) {
                    replay_diverged("interrupt %02X at %04X:%04X: %s %04X, the oracle's %04X", record->vector,
                                    record->cs, record->ip, register_names[k], run_register(k),
                                    record->registers[k]);
                    // One message an interrupt is enough, so the first differing register ends the
                    // comparison.
                    break;
                }
            }
        }
    }
    cpu_ip = ip;
    cpu_interrupt(record->vector);
    cpu_ip = ip;
}

// Takes interrupts and frames at the current count outside replay_at_event. CX must match as well
// as the address, so a record with CX 0005 waits while a repeated instruction still has CX 0006.
// Returns whether anything was taken.
bool replay_sync() {
    uint16_t ip = replay_ip;
    bool taken = false;
    for (;;) {
        TraceEvent* e = replay_record_at(replay_pos);
        if (!e || (e->kind != 'I' && e->kind != 'F') || e->count != cpu_replay_count || e->cs != cpu_regs.CS ||
            e->ip != ip || e->cx != cpu_regs.CX)
            break;
        if (e->kind == 'I') replay_serve_dumps();
        TraceEvent record = *e;
        replay_pos++;
        if (record.kind == 'F') call_frame_callback(record);
        else replay_check_interrupt(&record, ip);
        taken = true;
    }
    if (taken) replay_next_stop();
    return taken;
}

// Returns the log's value for a read that matches the next record, otherwise the run's own value,
// with the record left in place. Only the first and last read of a record have their counts
// checked: with count 100, last_count 140 and three reads, the second may come at any count.
uint16_t replay_port_read(uint16_t port, int32_t size, uint16_t value) {
    TraceEvent* e = replay_record_at(replay_pos);
    if (!e) {
        replay_diverged("a read of port %X after the log's end", port);
        return value;
    }
    if (e->kind != 'P' || e->port != port || e->size != size) {
        replay_diverged("a read of port %X: the oracle's next was %c %llu (port %X at %04X:%04X)", port, e->kind,
                        ull(e->count), e->port, e->cs, e->ip);
        return value;
    }
    // Keeps reads_left from wrapping below 0.
    if (e->reads_left == 0) return value;
    // Counted but not reported as a divergence, since the run goes on with the log's value anyway.
    if (e->value != value) replay_model_differs++;
    if (e->reads_done == 0 && e->count != cpu_replay_count)
        replay_diverged("a read of port %X: the oracle's was at %llu (%04X:%04X)", port, ull(e->count), e->cs, e->ip);
    e->reads_done++;
    e->reads_left--;
    uint16_t answer = e->value;
    if (e->reads_left > 0) return answer;
    if (e->last_count != 0 && e->last_count != cpu_replay_count)
        replay_diverged("a read of port %X: the oracle's last of %u was at %llu (%04X:%04X)", port, e->reads_done,
                        ull(e->last_count), e->cs, e->ip);
    replay_pos++;
    return answer;
}

void replay_excursion_check(const char* text, int32_t sp_adjust) {
    std::snprintf(excursion_text, sizeof excursion_text, "%s", text);
    if (replay_trace_active_at(cpu_replay_count))
        std::fprintf(stderr, "replay: %llu excursion %s\n", ull(cpu_replay_count), text);
    TraceEvent* e = replay_record_at(replay_pos);
    // Frames that ended while the oracle was outside the program's segments can stand before the X
    // record at the same count, and are passed to the callback first.
    while (e && e->kind == 'F' && e->count == cpu_replay_count &&
           (!e->in_program || e->cs < cpu_program_seg_start || e->cs >= cpu_program_seg_end)) {
        TraceEvent record = *e;
        replay_pos++;
        call_frame_callback(record);
        e = replay_record_at(replay_pos);
    }
    if (!e) {
        replay_diverged("%s after the log's end", excursion_text);
        return;
    }
    if (e->kind != 'X' || e->count != cpu_replay_count) {
        replay_diverged("%s: the oracle's next was %c %llu at %04X:%04X", excursion_text, e->kind, ull(e->count),
                        e->cs, e->ip);
        return;
    }
    for (int k = 0; k < 11; ++k) {
        // The log's SP is lower than the run's by sp_adjust: with an adjustment of 6, SP 1000 is
        // compared as 0FFA.
        uint16_t ours = k == 7 ? uint16_t(cpu_regs.SP - sp_adjust) : run_register(k);
        if (ours != e->registers[k]) {
            replay_diverged("%s: %s %04X, the oracle's %04X (ax=%04X)", excursion_text, register_names[k], ours,
                            e->registers[k], e->registers[0]);
            break;
        }
    }
    // With an adjusted SP the interrupt flag (bit 9) is left out of the comparison.
    uint16_t mask = sp_adjust == 0 ? 0x0ED5 : 0x0CD5;
    if ((cpu_flags_word() & mask) != (e->registers[11] & mask))
        replay_diverged("%s: flags %04X, the oracle's %04X (ax=%04X)", excursion_text, cpu_flags_word(),
                        e->registers[11], e->registers[0]);
    // Done even after a register difference, so that the R record still finds its call when the
    // run is told to keep going.
    replay_pos++;
    replay_pending_returns++;
}

// Plays the interrupts and frames the oracle had outside the program during the call, then
// compares the answer with the R record and takes over the oracle's registers. Any other record
// before the R is a divergence and stays in place.
void replay_return_check() {
    if (replay_pending_returns == 0) return;
    replay_pending_returns--;
    for (;;) {
        TraceEvent* e = replay_record_at(replay_pos);
        if (!e) {
            replay_diverged("%s: the log ended before its return", excursion_text);
            return;
        }
        if (e->kind == 'I' && !e->in_program) {
            TraceEvent record = *e;
            replay_pos++;
            RegisterBlock saved = cpu_regs;
            uint16_t saved_ip = cpu_ip, saved_replay_ip = replay_ip;
            // The interrupt struck inside the service, where the run has no matching state, so the
            // handler is given the oracle's registers.
            if (record.has_registers) {
                set_run_registers(record.registers);
                cpu_regs.CS = record.cs;
                cpu_flags_set(record.registers[11]);
            }
            cpu_ip = replay_ip;
            // The handler's segment from the vector table: for vector 8 the bytes at 34 and 35,
            // low byte first.
            uint16_t seg = uint16_t(cpu_memory[4 * record.vector + 2] | cpu_memory[4 * record.vector + 3] << 8);
            bool outside = seg < cpu_program_seg_start || seg >= cpu_program_seg_end;
            if (outside) replay_log_interrupt = 1;
            cpu_interrupt(record.vector);
            if (outside) replay_log_interrupt = 0;
            // Borrowed registers must not leak into the run. Only a handler inside the program,
            // entered with the run's own registers, keeps its effect on them.
            if (record.has_registers || outside) {
                cpu_regs = saved;
                cpu_ip = saved_ip;
            }
            replay_ip = saved_replay_ip;
            continue;
        }
        if (e->kind == 'F' && !e->in_program) {
            TraceEvent record = *e;
            replay_pos++;
            call_frame_callback(record);
            continue;
        }
        if (e->kind == 'R') break;
        replay_diverged("%s: before its return the oracle's next was %c %llu at %04X:%04X", excursion_text, e->kind,
                        ull(e->count), e->cs, e->ip);
        return;
    }
    // Indexed directly, since replay_record_at has just returned this record.
    TraceEvent r = replay_window[replay_pos];
    replay_pos++;
    if (replay_trace_active_at(cpu_replay_count))
        std::fprintf(stderr, "replay: %llu back (the oracle's R at %llu)\n", ull(cpu_replay_count), ull(r.count));
    replay_next_stop();
    int found = -1;
    // A bit set in replay_take_mask exempts that register: 0005 exempts AX and CX. The mask serves
    // one return and is cleared below.
    for (int k = 0; k < 11; ++k)
        if (run_register(k) != r.registers[k] && !(replay_take_mask >> k & 1)) {
            found = k;
            break;
        }
    replay_take_mask = 0;
    // A different answer is counted and shown but does not stop the run, because the oracle's
    // values replace it below.
    if (found >= 0) {
        replay_answer_count++;
        if (replay_answer_shown < REPLAY_MAX_SHOWN) {
            replay_answer_shown++;
            std::fprintf(stderr, "replay: at %llu: %s answered %s=%04X, the oracle's %04X (ax %04X/%04X)\n",
                         ull(cpu_replay_count), excursion_text, register_names[found], run_register(found),
                         r.registers[found], cpu_regs.AX, r.registers[0]);
        }
    } else if ((cpu_flags_word() & 0x0AD5) != (r.registers[11] & 0x0AD5)) {
        replay_answer_count++;
        if (replay_answer_shown < REPLAY_MAX_SHOWN) {
            replay_answer_shown++;
            std::fprintf(stderr, "replay: at %llu: %s answered flags %04X, the oracle's %04X (ax %04X)\n",
                         ull(cpu_replay_count), excursion_text, cpu_flags_word(), r.registers[11], cpu_regs.AX);
        }
    }
    set_run_registers(r.registers);
    // Takes the oracle's flags except the trap flag and the reserved bits, which stay the run's:
    // ours 0302 and theirs 0246 give 0346.
    uint16_t taken = uint16_t((cpu_flags_word() & ~0x7ED5) | (r.registers[11] & 0x7ED5));
    cpu_flags_set(taken);
}

// Does not return while replay_stop_on_divergence is set. Callers still need a sensible path
// afterwards, for runs that keep going.
void replay_diverged(const char* format, ...) {
    replay_diverged_count++;
    if (replay_diverged_shown < REPLAY_MAX_SHOWN) {
        replay_diverged_shown++;
        char lead[80];
        std::snprintf(lead, sizeof lead, "replay: DIVERGED at %llu (%04X:%04X): ", ull(cpu_replay_count), cpu_regs.CS,
                      replay_ip);
        va_list args;
        va_start(args, format);
        vreport(lead, format, args);
        va_end(args);
    }
    if (replay_stop_on_divergence) {
        if (cpu_replay_on) summary();
        // _Exit runs no exit handlers and need not flush streams, so this is done by hand.
        std::fflush(nullptr);
        std::_Exit(3);
    }
}

// Goes through "%s" so that a percent sign in the text is not read as a format.
void replay_diverged_text(const char* text) { replay_diverged("%s", text); }

// Unlike a divergence a note never ends the run, but it does make replay_finish return false.
void replay_note(const char* format, ...) {
    replay_note_count++;
    if (replay_note_shown >= REPLAY_MAX_SHOWN) return;
    replay_note_shown++;
    char lead[48];
    std::snprintf(lead, sizeof lead, "replay: at %llu: ", ull(cpu_replay_count));
    va_list args;
    va_start(args, format);
    vreport(lead, format, args);
    va_end(args);
}

// Also true when no replay is on, whatever the counters say.
bool replay_finish() {
    if (!cpu_replay_on) return true;
    summary();
    return replay_diverged_count == 0 && replay_answer_count == 0 && replay_note_count == 0;
}

// Counts as a divergence, so it ends the run unless the replay keeps going.
void replay_log_failed(const char* why) { replay_diverged("the log cannot be read on: %s", why); }

// Ends the process whatever replay_stop_on_divergence says.
void replay_out_of_memory(const char* what) {
    std::fprintf(stderr, "replay: no memory for %s; the replay ends\n", what);
    if (cpu_replay_on) summary();
    std::fflush(nullptr);
    std::_Exit(3);
}

void replay_mouse_follow(uint16_t buttons, uint16_t x, uint16_t y) {
    bios_mouse.buttons = buttons;
    bios_mouse.x = int16_t(x);
    bios_mouse.y = int16_t(y);
}

// The window and the dump list are owned here and freed with std::free, so they must come from the
// malloc family. Stopping at a divergence is the default, and REPLAY_NEVER leaves no event due.
void replay_reset() {
    close_log();
    std::free(replay_window);
    replay_window = nullptr;
    replay_window_count = replay_window_capacity = replay_pos = replay_ahead = replay_lines = 0;
    replay_log_ended = replay_log_piped = 0;
    std::free(replay_dumps);
    replay_dumps = nullptr;
    replay_dump_count = replay_dump_next = 0;
    replay_stop_on_divergence = 1;
    replay_trace_from = replay_trace_to = 0;
    replay_frame_callback = nullptr;
    replay_diverged_count = replay_answer_count = replay_note_count = replay_model_differs = 0;
    replay_diverged_shown = replay_answer_shown = replay_note_shown = 0;
    replay_pending_returns = 0;
    cpu_replay_on = 0;
    cpu_replay_count = 0;
    cpu_replay_next = REPLAY_NEVER;
    replay_take_mask = 0;
    replay_log_interrupt = 0;
}
