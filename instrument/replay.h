// The replay verifier: runs a game program against a trace log written by a
// reference PC emulator ("the oracle") and reports where the run departs
// from it. The log gives, by instruction count, the start memory and
// registers, hardware interrupts, frame ends, port values and the registers
// around every call into BIOS, DOS or a driver; the run is fed the log's
// interrupts, frames and port values and compared on the rest.
//
// Nothing starts a replay in the normal run: a caller of replay_start must
// count every instruction the translated code executes (replay_ip set to
// its IP, replay_at_event when cpu_replay_count reaches cpu_replay_next,
// then cpu_replay_count += 1). The machine counts the two instructions of an
// interrupt stub reached by a far call itself.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

// One log line in binary form.
struct TraceEvent {
    char kind;              // F, I, M, P, R, S or X
    uint8_t in_program;     // F, I: the oracle was running the program's code
    uint8_t vector;         // I
    uint8_t size;           // P: 1 byte, 2 word
    int32_t frame;          // F
    uint64_t count;         // instruction count (0 for M)
    uint16_t cs, ip;
    uint16_t cx;            // F, I
    uint16_t port, value;   // P
    uint32_t reads_left;    // P: reads the line still answers
    uint32_t reads_done;    // P: reads answered so far
    uint64_t last_count;    // P: the count of the last read (0: not given)
    uint8_t has_registers;  // I: the register part converted
    uint16_t registers[12]; // ax bx cx dx si di bp sp ds es ss fl
    uint32_t address;       // M
    uint8_t bytes[64];      // M
};

struct DumpRequest {
    uint64_t count;
    char name[256];
};

constexpr int REPLAY_MAX_SHOWN = 40;
constexpr uint64_t REPLAY_NEVER = ~uint64_t(0);

// The window of records read ahead.
extern TraceEvent* replay_window;
extern uint64_t replay_window_count, replay_window_capacity;
extern uint64_t replay_pos, replay_ahead;
extern uint64_t replay_lines;
extern uint8_t replay_log_ended, replay_log_piped;

extern DumpRequest* replay_dumps;
extern uint64_t replay_dump_count, replay_dump_next;

// Settings: stop at the first divergence (JABWELL_REPLAY_KEEPGOING clears
// it); a range of counts [from, to) at which every instruction is traced
// (JABWELL_REPLAY_TRACE "from-to"; off while to is 0).
extern uint8_t replay_stop_on_divergence;
extern uint64_t replay_trace_from, replay_trace_to;
extern bool (*replay_frame_callback)(int32_t frame);

extern uint64_t replay_diverged_count, replay_answer_count, replay_note_count, replay_model_differs;
extern int32_t replay_diverged_shown, replay_answer_shown, replay_note_shown;
extern uint64_t replay_pending_returns;

// Reads one log line into a record; false when the line does not qualify.
bool replay_parse_line(const char* line, TraceEvent* out);

// Opens the log (a path ending in ".zst" is decompressed while it is read)
// and turns the replay on; false when it cannot be opened.
bool replay_start(const char* path, bool (*frame_callback)(int32_t frame));
// Reads lines until one yields a record and appends it; false at the end.
bool replay_read_line();
void replay_next_stop();
bool replay_add_dump_request(uint64_t count, const char* name);
// Writes the memory dumps due at the current count (and skips passed ones).
void replay_serve_dumps();

void replay_at_event(uint16_t ip);
void replay_check_interrupt(TraceEvent* record, uint16_t ip);
bool replay_sync();
uint16_t replay_port_read(uint16_t port, int32_t size, uint16_t value);
void replay_excursion_check(const char* text, int32_t sp_adjust);
void replay_return_check();
void replay_diverged(const char* format, ...)
#if defined(__GNUC__) && !defined(_WIN32)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void replay_diverged_text(const char* text);
void replay_note(const char* format, ...)
#if defined(__GNUC__) && !defined(_WIN32)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Ends the replay with its summary line; true when nothing was reported.
bool replay_finish();
void replay_mouse_follow(uint16_t buttons, uint16_t x, uint16_t y);

// Puts every piece of the verifier's state back to program load (tests).
void replay_reset();
