// The program body and its exit, snapshots, and the machine's small services
// to the host: frame picture and palette, the DOS clock, MIDI out.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/cpu.h"
#include "machine/internal.h"
#include "machine/links.h"
#include "machine/run.h"

// Runs the program under a setjmp point, so that an exit from any call depth lands back in the
// body, which returns the exit code. A snapshot joins two parts taken at one moment: the machine's
// regions, copied by the visitors, and the live bytes of the suspended coroutine's stack. The
// host's questions are answered from current state: a picture and palette from the camera links
// before the machine's own, and a clock worked out from PIT time and the launch record.
const LaunchRecord* cpu_launch;
uint8_t cpu_program_done;
int32_t cpu_exit_code;
char cpu_start_error[START_ERROR_SIZE];
Coroutine* cpu_coroutine;

namespace {

std::jmp_buf exit_point;
// True only while cpu_program_body is inside the start routine; a longjmp to a frame that has
// returned is undefined.
bool exit_point_set = false;
uint8_t frame_buffer[64000];

}  // namespace

void cpu_reset_run_state() {
    cpu_program_done = 0;
    cpu_exit_code = 0;
    cpu_start_error[0] = 0;
}

// Nothing with a destructor may live in this frame: the exit jumps back here.
int32_t cpu_program_body() {
    // setjmp gives 0 on the first pass and 1 when cpu_exit_program jumps back. A routine that
    // simply returns and one that exits deep down thus meet at the same cleanup below.
    if (setjmp(exit_point) == 0) {
        exit_point_set = true;
        if (cpu_links.start_routine) cpu_links.start_routine();
    }
    exit_point_set = false;
    // An exit from inside a wait's pass leaves its idle probe on.
    if (cpu_idle_probe) cpu_set_idle_probe(false);
    cpu_program_done = 1;
    return cpu_exit_code;
}

// The code travels in cpu_exit_code, because the jump itself carries only the 1 that tells
// setjmp's two returns apart; an exit code of 0 therefore works like any other.
void cpu_exit_program(int32_t code) {
    cpu_exit_code = code;
    if (!exit_point_set) {
        if (cpu_developer_lines()) std::fprintf(stderr, "rekode: the program ended with %d outside its run\n", code);
        cpu_fatal();
    }
    std::longjmp(exit_point, 1);
}

void cpu_exit(int32_t code) { cpu_exit_program(code); }

uint64_t cpu_snapshot_size() {
    uint64_t size = 0;
    cpu_visit_machine(cpu_snapshot_count, &size);
    return size;
}

// A Snapshot must start zeroed. Its state buffer is measured and allocated on the first take only,
// so later takes into it need the same links set, or the visited regions no longer match its size.
bool cpu_snapshot_take(Snapshot* snap) {
    if (!snap->state) {
        uint64_t size = cpu_snapshot_size();
        snap->state = static_cast<uint8_t*>(std::malloc(size));
        if (!snap->state) return false;
        snap->state_size = size;
    }
    uint64_t cursor = reinterpret_cast<uint64_t>(snap->state);
    cpu_visit_machine(cpu_snapshot_save, &cursor);

    // The stack grows downwards, so the live part runs from the saved stack pointer up to the top:
    // a top of 0x10000 and a pointer of 0xF400 give 0xC00 bytes.
    uint8_t* sp = static_cast<uint8_t*>(cpu_coro_saved_sp(cpu_coroutine));
    uint64_t len = uint64_t(cpu_coro_stack_top(cpu_coroutine) - sp);
    if (snap->stack_capacity < len) {
        // On failure realloc leaves the old block in place, so stack_copy is replaced only after
        // the test and snap still owns a valid buffer.
        auto* grown = static_cast<uint8_t*>(std::realloc(snap->stack_copy, len));
        if (!grown) return false;
        snap->stack_copy = grown;
        snap->stack_capacity = len;
    }
    cpu_coro_copy_stack_out(snap->stack_copy, sp, len);
    snap->stack_len = len;
    snap->saved_sp = sp;
    return true;
}

// The stack goes back to the very addresses it came from, as pointers within it require. It must
// therefore be the same coroutine, suspended, with this code running on another stack.
void cpu_snapshot_restore(const Snapshot* snap) {
    ++cpu_busy_ticks;  // the stack brought back may hold a probe from before
    uint64_t cursor = reinterpret_cast<uint64_t>(snap->state);
    cpu_visit_machine(cpu_snapshot_load, &cursor);
    cpu_coro_copy_stack_in(snap->saved_sp, snap->stack_copy, snap->stack_len);
    cpu_coro_set_saved_sp(cpu_coroutine, snap->saved_sp);
}

void cpu_snapshot_release(Snapshot* snap) {
    std::free(snap->state);
    std::free(snap->stack_copy);
    *snap = {};
}

uint8_t cpu_video_mode() { return cpu_links.bios_current_mode ? *cpu_links.bios_current_mode : 3; }

// The caller owns nothing here: the pointer leads to the camera's picture, live video memory or
// the one shared buffer, which the next call may overwrite. Planar mode is tested before the mode
// number, and a missing builder gives a picture of zeros.
const uint8_t* cpu_frame_picture() {
    if (cpu_links.camera_picture)
        if (const uint8_t* own = cpu_links.camera_picture()) return own;
    void (*builder)(uint8_t*) = nullptr;
    uint8_t mode = cpu_video_mode();
    if (cpu_planar_on) builder = cpu_links.vga_planar_frame;
    else if (mode >= 4 && mode <= 6) builder = cpu_links.cga_frame;
    else if (mode == 8 || mode == 9) builder = cpu_links.tandy_frame;
    else return &cpu_memory[0xA0000];
    if (builder) builder(frame_buffer);
    else std::memset(frame_buffer, 0, sizeof frame_buffer);
    return frame_buffer;
}

const uint8_t* cpu_frame_palette() {
    if (cpu_links.camera_palette)
        if (const uint8_t* own = cpu_links.camera_palette()) return own;
    return cpu_dac_palette;
}

namespace {

// Days since 1970-01-01 to the proleptic Gregorian date (eras of 400 years,
// years starting in March).
void civil_from_days(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    // Moves day 0 to 0000-03-01, so a leap day falls at the end of its year. For z = 0: 719468
    // gives era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1 January; the last line adds 1
    // for January and February, giving 1970.
    z += 719468;
    // Division truncates towards zero, so negative days are shifted first: z = -1 gives era -1,
    // not 0.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = unsigned(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int64_t(yoe) + era * 400 + (*m <= 2);
}

// Rounds down where plain division would round towards zero: second -1 falls on day -1, which
// keeps the seconds within a day between 0 and 86399.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Function 0x2A packs the year above month and day; 0x2C packs hour, minute, second and
// hundredths, one byte each. Second 3661 of a day gives 0x010101 above the hundredths. Any other
// function gives 0.
uint32_t cpu_clock_date_time(void*, uint8_t function) {
    uint64_t offset = cpu_launch ? uint64_t(cpu_launch->clock_offset) : 0;
    int64_t epoch = cpu_launch ? cpu_launch->epoch : 0;
    uint64_t t = cpu_pit_now + offset;
    int64_t s = int64_t(t / PIT_HZ) + epoch;
    int64_t day = floor_div(s, 86400);
    if (function == 0x2A) {
        int64_t year;
        unsigned month, dom;
        civil_from_days(day, &year, &month, &dom);
        return uint32_t(year) << 16 | month << 8 | dom;
    }
    if (function == 0x2C) {
        uint32_t sec = uint32_t(s - day * 86400);
        uint32_t hundredths = uint32_t(t % PIT_HZ * 100 / PIT_HZ);
        return (sec / 3600) << 24 | (sec / 60 % 60) << 16 | (sec % 60) << 8 | hundredths;
    }
    return 0;
}

// Bytes are dropped without a launch record or callback, and during a shadow run, which must not
// be heard by the host.
void cpu_midi_out(uint8_t byte, uint64_t pit_time) {
    if (cpu_launch && cpu_launch->midi_out && !cpu_shadow_run) cpu_launch->midi_out(cpu_launch->user, byte, pit_time);
}

const char* cpu_start_error_text() { return cpu_start_error; }
