// The trace log: its line format, the window of records read ahead, the
// start of a replay and the memory-dump requests.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "instrument/replay.h"
#include "instrument/replay_internal.h"
#include "instrument/replay_source.h"

// Entries 0 to replay_window_count - 1 are filled; those below replay_pos are used up and may be
// overwritten once the window is full.
TraceEvent* replay_window;
uint64_t replay_window_count, replay_window_capacity;
// replay_pos is the first live record, replay_ahead the place where the search for the next stop
// goes on. Both are window indices and shift when the window is moved down.
uint64_t replay_pos, replay_ahead;
// Goes up for each line read, also for those that give no record, because the messages name lines
// by it.
uint64_t replay_lines;
uint8_t replay_log_ended, replay_log_piped;
DumpRequest* replay_dumps;
uint64_t replay_dump_count, replay_dump_next;
uint8_t replay_stop_on_divergence = 1;
// A half-open range of counts; replay_trace_to at 0 means no trace.
uint64_t replay_trace_from, replay_trace_to;
bool (*replay_frame_callback)(int32_t frame);

ReplaySource* replay_log;

namespace {

constexpr int LINE_BUFFER = 512;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// S, X and R lines: the count, CS:IP and the twelve registers.
bool parse_registers_line(const char* line, TraceEvent* e) {
    unsigned long long count;
    unsigned v[14];
    // The two characters skipped are the kind and a blank. All 15 values must be there, and the
    // order of the twelve registers here sets their slots: ax 0, cx 2, sp 7, fl 11.
    int got = std::sscanf(line + 2, "%llu %x:%x ax=%x bx=%x cx=%x dx=%x si=%x di=%x bp=%x sp=%x ds=%x es=%x ss=%x fl=%x",
                          &count, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                          &v[11], &v[12], &v[13]);
    if (got != 15) return false;
    e->count = count;
    e->cs = uint16_t(v[0]);
    e->ip = uint16_t(v[1]);
    for (int k = 0; k < 12; ++k) e->registers[k] = uint16_t(v[2 + k]);
    return true;
}

// The count of the last record taken into the window.
uint64_t last_count;

// A record the run cannot follow: a count that goes back or does not fit
// (it would read as "never"), or start memory reaching past conventional
// memory. It is a divergence that names its line, and it is dropped.
bool record_fits(const TraceEvent& e) {
    unsigned long long line = replay_lines;
    if (e.kind == 'M') {
        // An M record has no count, so it leaves last_count alone. Its 64 bytes may end right at
        // the limit: an address of 9FFC0 ends at A0000 and passes, while 9FFC1 is refused.
        if (e.address < 0xA0000 && e.address + 64 > 0xA0000) {
            replay_diverged("the log's line %llu: its memory at %05X reaches past conventional memory", line,
                            unsigned(e.address));
            return false;
        }
        return true;
    }
    if (e.count == REPLAY_NEVER || e.last_count == REPLAY_NEVER) {
        replay_diverged("the log's line %llu: its count is out of range", line);
        return false;
    }
    if (e.count < last_count) {
        replay_diverged("the log's line %llu: its count %llu goes back from %llu", line,
                        static_cast<unsigned long long>(e.count), static_cast<unsigned long long>(last_count));
        return false;
    }
    if (e.last_count != 0 && e.last_count < e.count) {
        replay_diverged("the log's line %llu: its last read at %llu comes before its first at %llu", line,
                        static_cast<unsigned long long>(e.last_count), static_cast<unsigned long long>(e.count));
        return false;
    }
    // Only an accepted record raises the bound; a dropped one must not make the lines after it
    // look out of order. Equal counts pass.
    last_count = e.count;
    return true;
}

}  // namespace

// Clears *e first, so that optional fields left out of the line read as 0. On false *e may be half
// filled and must not be used.
bool replay_parse_line(const char* line, TraceEvent* e) {
    *e = TraceEvent{};
    e->kind = line[0];
    switch (line[0]) {
    case 'F': {
        int frame = 0;
        unsigned long long count = 0;
        unsigned in_program = 0, cs = 0, ip = 0, cx = 0;
        int got = std::sscanf(line, "F %d %llu %u %x:%x cx=%x", &frame, &count, &in_program, &cs, &ip, &cx);
        // Only the frame, the count and the in_program flag are required.
        if (got < 3) return false;
        e->frame = frame;
        e->count = count;
        e->in_program = uint8_t(in_program != 0);
        e->cs = uint16_t(cs);
        e->ip = uint16_t(ip);
        e->cx = uint16_t(cx);
        return true;
    }
    case 'I': {
        unsigned long long count;
        unsigned vector, cs, ip, cx, fl, in_program;
        int end = -1;
        // %n does not add to the result and is reached only after all seven values matched; end
        // then marks where the optional registers start.
        int got = std::sscanf(line, "I %llu %x %x:%x cx=%x fl=%x %u%n", &count, &vector, &cs, &ip, &cx, &fl,
                              &in_program, &end);
        if (got != 7 || end < 0 || count == 0) return false;
        e->count = count;
        e->vector = uint8_t(vector);
        e->cs = uint16_t(cs);
        e->ip = uint16_t(ip);
        e->cx = uint16_t(cx);
        e->in_program = uint8_t(in_program != 0);
        unsigned r[10];
        if (std::sscanf(line + end, " ax=%x bx=%x dx=%x si=%x di=%x bp=%x sp=%x ds=%x es=%x ss=%x", &r[0], &r[1],
                        &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &r[9]) == 10) {
            e->has_registers = 1;
            // cx and fl came in the first part, so these ten values leave out slots 2 and 11:
            // r[2], which is dx, goes to slot 3. The two gaps are filled after the loop, which
            // gives the same layout as parse_registers_line.
            const int slot[10] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10};
            for (int k = 0; k < 10; ++k) e->registers[slot[k]] = uint16_t(r[k]);
            e->registers[2] = uint16_t(cx);
            e->registers[11] = uint16_t(fl);
        }
        return true;
    }
    case 'M': {
        unsigned address;
        if (std::sscanf(line, "M %x", &address) != 1) return false;
        // The digits start at column 8, after the M, a blank, a five-digit address and another
        // blank. 64 bytes take 128 digits, and 8 + 128 = 136, so the loop's last index, 135, stays
        // inside the line.
        if (std::strlen(line) < 136) return false;
        for (int k = 0; k < 64; ++k) {
            int hi = hex_digit(line[8 + 2 * k]), lo = hex_digit(line[9 + 2 * k]);
            if (hi < 0 || lo < 0) return false;
            e->bytes[k] = uint8_t(hi << 4 | lo);
        }
        e->address = address;
        return true;
    }
    case 'P': {
        unsigned long long count = 0, last = 0;
        unsigned port = 0, size = 0, value = 0, cs = 0, ip = 0, reads = 0;
        int got = std::sscanf(line, "P %llu %x %u %x %x:%x %u %llu", &count, &port, &size, &value, &cs, &ip, &reads,
                              &last);
        if (got < 7) return false;
        e->count = count;
        e->port = uint16_t(port);
        e->size = uint8_t(size);
        e->value = uint16_t(value);
        e->cs = uint16_t(cs);
        e->ip = uint16_t(ip);
        e->reads_left = reads;
        // The eighth value is optional; 0 tells record_fits that there is no last read to compare.
        e->last_count = got == 8 ? last : 0;
        return true;
    }
    case 'S':
    case 'X':
    case 'R': return parse_registers_line(line, e);
    default: return false;
    }
}

bool replay_start(const char* path, bool (*frame_callback)(int32_t frame)) {
    size_t len = std::strlen(path);
    bool compressed = len >= 5 && std::strcmp(path + len - 4, ".zst") == 0;
    std::string why;
    // Opened before any global changes, so a failed start leaves them as they were.
    ReplaySource* source = replay_source_open(path, compressed, &why);
    if (!source) {
        std::fprintf(stderr, "replay: the log %s cannot be opened: %s\n", path, why.c_str());
        return false;
    }
    replay_log = source;
    replay_log_piped = compressed;
    replay_log_ended = 0;
    last_count = 0;
    replay_frame_callback = frame_callback;
    cpu_replay_on = 1;
    if (std::getenv("JABWELL_REPLAY_KEEPGOING")) replay_stop_on_divergence = 0;
    if (const char* range = std::getenv("JABWELL_REPLAY_TRACE")) {
        unsigned long long from = replay_trace_from, to = replay_trace_to;
        // "100-200" traces the counts 100 to 199. A part that does not scan keeps the value set
        // before.
        std::sscanf(range, "%llu-%llu", &from, &to);
        replay_trace_from = from;
        replay_trace_to = to;
    }
    cpu_replay_count = 0;
    replay_next_stop();
    cpu_replay_next = 0;
    return true;
}

bool replay_read_line() {
    if (!replay_log || replay_log_ended) return false;
    char line[LINE_BUFFER];
    TraceEvent record;
    for (;;) {
        if (!replay_source_gets(replay_log, line, LINE_BUFFER)) {
            // Set before the error is reported, so that a read attempted from there on returns at
            // once.
            replay_log_ended = 1;
            const std::string& error = replay_source_error(replay_log);
            if (!error.empty()) replay_log_failed(error.c_str());
            return false;
        }
        replay_lines++;
        if (replay_parse_line(line, &record) && record_fits(record)) break;
    }
    // A full window first gives up its used records. With 4096 entries and replay_pos at 4000, the
    // last 96 move to the front, and a replay_ahead of 4010 becomes 10.
    if (replay_window_count == replay_window_capacity) {
        if (replay_pos > 0) {
            std::memmove(replay_window, replay_window + replay_pos,
                         size_t(replay_window_count - replay_pos) * sizeof(TraceEvent));
            replay_window_count -= replay_pos;
            replay_ahead = replay_ahead > replay_pos ? replay_ahead - replay_pos : 0;
            replay_pos = 0;
        }
        // Still full means that every record is live, so the array doubles: 4096, then 8192.
        if (replay_window_count == replay_window_capacity) {
            uint64_t capacity = replay_window_capacity ? replay_window_capacity * 2 : 4096;
            void* grown = std::realloc(replay_window, size_t(capacity) * sizeof(TraceEvent));
            if (!grown) replay_out_of_memory("the log's window of records");
            replay_window = static_cast<TraceEvent*>(grown);
            replay_window_capacity = capacity;
        }
    }
    replay_window[replay_window_count++] = record;
    return true;
}

// The index must not lie below replay_pos. The pointer holds only until the next read, which may
// move or reallocate the window.
TraceEvent* replay_record_at(uint64_t index) {
    // Reading may drop dead records and move the rest down: keep the place
    // relative to the first live record.
    uint64_t past_pos = index - replay_pos;
    // Both indices are looked up again on each turn: index 4096 with replay_pos 4000 is kept as
    // 96, and after the move down, with replay_pos 0, it is entry 96.
    while (replay_pos + past_pos >= replay_window_count)
        if (!replay_read_line()) return nullptr;
    return &replay_window[replay_pos + past_pos];
}

bool replay_trace_active_at(uint64_t count) {
    return replay_trace_to != 0 && count >= replay_trace_from && count < replay_trace_to;
}

void replay_next_stop() {
    if (replay_ahead < replay_pos) replay_ahead = replay_pos;
    uint64_t next = REPLAY_NEVER;
    for (;;) {
        TraceEvent* e = replay_record_at(replay_ahead);
        if (!e) break;
        // The record found is not stepped over, so a repeated call finds the same one until
        // replay_pos has passed it.
        if (e->kind == 'I' || e->kind == 'F') {
            next = e->count;
            break;
        }
        replay_ahead++;
    }
    cpu_replay_next = next;
    if (replay_dump_next < replay_dump_count) {
        // The list is sorted, so its first waiting entry is enough. A request at the current count
        // still qualifies; replay_serve_dumps has to take it off first, or the stop stays at this
        // count.
        uint64_t c = replay_dumps[replay_dump_next].count;
        if (c >= cpu_replay_count && c < cpu_replay_next) cpu_replay_next = c;
    }
    uint64_t c = cpu_replay_count + 1;
    if (replay_trace_to != 0 && replay_trace_active_at(c) && c < cpu_replay_next) cpu_replay_next = c;
}

bool replay_add_dump_request(uint64_t count, const char* name) {
    void* grown = std::realloc(replay_dumps, size_t(replay_dump_count + 1) * sizeof(DumpRequest));
    if (!grown) return false;
    replay_dumps = static_cast<DumpRequest*>(grown);
    uint64_t at = replay_dump_count;
    // Insertion keeps the waiting requests in order of count: 200 added to 100 and 300 moves 300
    // up and lands between them. Equal counts stay in the order they were added, and entries
    // already served are not touched.
    while (at > replay_dump_next && replay_dumps[at - 1].count > count) {
        replay_dumps[at] = replay_dumps[at - 1];
        at--;
    }
    replay_dumps[at].count = count;
    std::snprintf(replay_dumps[at].name, sizeof replay_dumps[at].name, "%s", name);
    replay_dump_count++;
    // Brings the stop forward at once, without waiting for the next replay_next_stop.
    if (count >= cpu_replay_count && count < cpu_replay_next) cpu_replay_next = count;
    return true;
}

void replay_serve_dumps() {
    // Several requests may share a count, hence the loop. One whose count has already gone by is
    // passed over without a file.
    while (replay_dump_next < replay_dump_count && replay_dumps[replay_dump_next].count <= cpu_replay_count) {
        const DumpRequest& d = replay_dumps[replay_dump_next];
        if (d.count == cpu_replay_count) {
            if (std::FILE* f = std::fopen(d.name, "wb")) {
                std::fwrite(cpu_memory, 1, 0xA0000, f);
                std::fclose(f);
            }
        }
        replay_dump_next++;
    }
}
