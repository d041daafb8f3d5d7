// The program start and the frame loop: everything a run uses is set up
// afresh here, in the order the machine needs, then the program's coroutine
// is resumed once per emulated frame until the program ends.
#include "system/run_program.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "devices/mpu.h"
#include "devices/opl.h"
#include "devices/pit.h"
#include "devices/psg.h"
#include "devices/sb.h"
#include "dos/disk_image.h"
#include "dos/dos_files.h"
#include "dos/dos_fills.h"
#include "dos/dos_memory.h"
#include "dos/exe_load.h"
#include "dos/grouped.h"
#include "dos/start_memory.h"
#include "machine/cpu.h"
#include "machine/links.h"
#include "machine/run.h"
#include "platform/files.h"
#include "system/program_names.h"
#include "system/program_table.h"
#include "system/wiring.h"

namespace {

ImageFile* image_list;
int32_t image_count;
DiskNotes image_notes;  // what the images' structures showed at the last read
DosLayer dos_layer_record;

// The start error, cut to its buffer; printed with "game: " when asked.
void start_error(bool print, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(cpu_start_error, START_ERROR_SIZE, format, args);
    va_end(args);
    if (print && exe_print_start_errors) std::fprintf(stderr, "game: %s\n", cpu_start_error);
}

uint64_t mul_div(uint64_t a, uint64_t b, uint64_t c) {
#if defined(__SIZEOF_INT128__)
    return uint64_t((unsigned __int128)a * b / c);
#else
    return a * b / c;
#endif
}

int choose_row(const char* program_name) {
    int row = 0;
    if (program_name)
        for (int i = 0; i < PROGRAM_COUNT; ++i)
            if (platform_names_equal_nocase(program_name, program_table[i].file_name)) row = i;
    return row;
}

// Frames that end before the start tick go to the callback at once; false
// when it refuses one.
bool catch_up_frames(const LaunchRecord* launch, uint32_t q) {
    uint64_t n = 1;
    if (launch->start_tick != 0) {
        cpu_cycles = mul_div(launch->start_tick, uint64_t(q) * 1000, PIT_HZ);
        cpu_pit_now = cpu_last_irq0_time = mul_div(cpu_cycles, PIT_HZ, uint64_t(q) * 1000);
        cpu_device_due = 0;
        for (; cpu_pit_now >= cpu_frame_boundary(n); ++n) {
            if (launch->frame_callback && !launch->frame_callback(launch->user, cpu_frame_count)) return false;
            ++cpu_frame_count;
        }
    }
    cpu_next_frame_time = cpu_frame_boundary(n);
    return true;
}

// The damage a program file's bytes show that the loader cannot take: none,
// a header that is not a program's, an image cut short of what its header
// gives; empty when they show none.
std::string program_damage(const uint8_t* data, size_t size) {
    if (size == 0) return "it is empty (0 bytes)";
    const int64_t image = exe_header_image_bytes(data, size);
    if (image < 0) return "its first bytes are not a program's header";
    if (uint64_t(image) > size)
        return "it was cut short: " + grouped_count(size) + " bytes of the " + grouped_count(uint64_t(image)) + " its header gives";
    return std::string();
}

// Loads the row's program at 0823h from the images or the game folder. A
// program whose own file names came out damaged is refused as damaged: the
// game would run on and stop at another file.
bool load_program(const char* folder, const char* file_name, int row, ExeLoadResult* result) {
    exe_start_damaged = false;
    if (image_list) {
        for (int32_t i = 0; i < image_count; ++i) {
            const ImageFile& f = image_list[i];
            if (!platform_names_equal_nocase(f.name, file_name)) continue;
            if (const std::string damage = program_damage(f.data, f.size); !damage.empty()) {
                exe_start_damaged = true;
                start_error(true, "%s: %s on the disks is damaged: %s", folder, file_name, damage.c_str());
                return false;
            }
            if (exe_load(f.data, f.size, PROGRAM_LOAD_SEGMENT, result)) {
                const std::string names = exe_program_names_damage(row);
                if (names.empty()) return true;
                exe_start_damaged = true;
                start_error(true, "%s: %s on the disks is damaged: %s", folder, file_name, names.c_str());
                return false;
            }
            start_error(true, "%s: %s %s", folder, file_name, "on the disks is not a program this loads");
            return false;
        }
        // A directory that lost entries may have lost the program with them.
        for (const std::string& lost : image_notes.directory) {
            if (lost.empty()) continue;
            exe_start_damaged = true;
            start_error(true, "%s; %s is not on the disks, and may be among the files it lost", lost.c_str(), file_name);
            return false;
        }
        start_error(true, "%s: %s %s", folder, file_name, "is not on the disks");
        return false;
    }
    // The folder form finds the file as the DOS layer finds every other one.
    std::string found, path;
    if (platform_find_file_nocase(folder, file_name, &found)) {
        path = std::string(folder) + "/" + found;
        size_t size = 0;
        uint8_t* data = exe_read_whole_file(path.c_str(), &size);
        uint64_t on_disk = 1;
        const std::string damage =
            data || (platform_file_size(path.c_str(), &on_disk) && on_disk == 0) ? program_damage(data, size) : std::string();
        const bool loaded = damage.empty() && data && exe_load(data, size, PROGRAM_LOAD_SEGMENT, result);
        std::free(data);
        const std::string names = loaded ? exe_program_names_damage(row) : std::string();
        if (loaded && names.empty()) return true;
        if (!damage.empty() || !names.empty()) {
            exe_start_damaged = true;
            start_error(true, "%s is damaged: %s", path.c_str(), (damage.empty() ? names : damage).c_str());
            return false;
        }
    } else {
        std::string lower(file_name);
        for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        path = std::string(folder) + "/" + lower;
    }
    start_error(true, "cannot load %s", path.c_str());
    return false;
}

void set_start_registers(const ExeLoadResult& at) {
    RegisterBlock& r = cpu_regs;
    r = RegisterBlock{};
    r.CX = 0x00FF;
    r.DX = PSP_SEGMENT;
    r.SI = at.ip;
    r.DI = at.sp;
    r.BP = 0x091C;
    r.SP = at.sp;
    r.ES = r.DS = PSP_SEGMENT;
    r.SS = at.ss;
    r.CS = at.cs;
    r.other_flags = 0x7000;
    r.IF = 1;
    cpu_ip = at.ip;
    cpu_start_sp = at.sp;
    // The far return address the start leaves below the stack.
    const uint16_t words[2] = {at.ip, at.cs};
    for (int i = 0; i < 2; ++i) {
        uint16_t off = uint16_t(at.sp - 4 + 2 * i);
        cpu_write_byte(at.ss, off, uint8_t(words[i]));
        cpu_write_byte(at.ss, uint16_t(off + 1), uint8_t(words[i] >> 8));
    }
}

// Whether this run holds the trace slot for the cheats' hook (nothing else
// was in it).
bool cheats_hold_trace;

// The cheats' hook sits in the trace slot, which every routine entry tests,
// only while it can act. The host changes the cheats, and a loaded snapshot
// the words waiting to be put back, only while the program is away between
// frames, so the slot is set at the start and after every frame.
void place_cheat_hook() {
    void (*hook)(uint32_t) = system_instruments.cheat_hook;
    if (!cheats_hold_trace || (cpu_trace_hook && cpu_trace_hook != hook)) return;
    bool armed = !system_instruments.cheat_armed || system_instruments.cheat_armed();
    cpu_trace_hook = armed ? hook : nullptr;
}

// The loaders' notes go to the DOS layer's fill record (not in a shadow
// frame, whose memory the run does not keep).
void note_loaded(const char* name, uint32_t start, uint32_t end) {
    if (!cpu_shadow_run) dos_fill_loaded(name, start, end);
}
void note_entry(uint32_t entry, uint32_t archive) {
    if (!cpu_shadow_run) dos_note_entry(entry, archive);
}
void note_entry_missing(uint32_t name, uint32_t archive) {
    if (!cpu_shadow_run) dos_note_entry_missing(name, archive);
}
void note_damaged(uint32_t at) {
    if (!cpu_shadow_run) dos_note_damaged(at);
}
void note_refused(uint16_t handle, uint32_t at) {
    if (!cpu_shadow_run) dos_note_refused(handle, at);
}

}  // namespace

bool exe_print_start_errors = true;
bool exe_start_damaged = false;

void exe_free_images() {
    disk_free_file_list(image_list, image_count);
    image_list = nullptr;
    image_count = 0;
}

namespace {

// The images of a game folder that is given, read afresh for the run's
// program to be loaded from (images are the game's disks only there);
// false, with the start error, where they cannot be read.
bool read_images(const char* game_folder) {
    exe_free_images();
    exe_start_damaged = false;
    image_notes = DiskNotes{};
    if (!disk_has_images(game_folder)) return true;
    const int32_t n = disk_read_images(game_folder, &image_list, cpu_start_error, START_ERROR_SIZE, &image_notes);
    if (n < 0) {
        image_list = nullptr;
        if (exe_print_start_errors) std::fprintf(stderr, "game: %s\n", cpu_start_error);
        return false;
    }
    image_count = n;
    return true;
}

}  // namespace

bool exe_check_start(const char* game_folder, const char* program_name) {
    cpu_start_error[0] = 0;
    const char* folder = game_folder ? game_folder : ".";
    if (!read_images(game_folder)) return false;
    // Loaded into a cleared memory, as the run loads it; the run clears it again.
    std::memset(cpu_memory, 0, MEMORY_SIZE);
    const int row = choose_row(program_name);
    ExeLoadResult at{};
    const bool loaded = load_program(folder, program_table_row(row).file_name, row, &at);
    std::memset(cpu_memory, 0, MEMORY_SIZE);
    exe_free_images();
    image_notes = DiskNotes{};
    return loaded;
}

int32_t exe_run_program(const LaunchRecord* launch) {
    cpu_start_error[0] = 0;
    cpu_launch = launch;
    const char* folder = launch->game_folder ? launch->game_folder : ".";
    uint32_t q = launch->cycles_per_ms;
    if (q < 1) q = 1;
    if (q > 1000000) q = 1000000;

    if (!read_images(launch->game_folder)) return EXE_START_FAILED;

    system_wire();
    std::memset(cpu_memory, 0, MEMORY_SIZE);
    cpu_frame_count = cpu_cycles = cpu_video_wait_cycles = 0;
    cpu_last_irq0_time = cpu_pit_now = cpu_ended_frame = 0;
    cpu_device_due = 0;
    cpu_irq_in_service = cpu_irq_request = 0;
    cpu_irq_hook = cpu_irq_check;
    cpu_regs.IF = 1;
    cpu_cycles_per_ms = q;

    int row = choose_row(launch->program_name);
    const ProgramEntry program = program_table_row(row);
    cpu_running_program = cpu_video_card = row;
    if (!catch_up_frames(launch, q)) return EXE_RUN_STOPPED;

    pit_reset();
    sb_reset();
    opl_reset();
    psg_reset();
    mpu_reset();
    cpu_key_ring_read = cpu_key_ring_write = 0;

    char dos_path[64];
    std::snprintf(dos_path, sizeof dos_path, "C:\\QMVU\\%s", program.file_name);
    uint32_t ticks = dos_start_ticks(cpu_pit_now, launch->clock_offset, launch->epoch);
    dos_build_start_memory(ENV_SEGMENT, PSP_SEGMENT, dos_memory_top(), dos_path,
                           launch->command_tail ? launch->command_tail : "", ticks);

    cpu_set_tandy_page_base(0);
    if (row == 3) cpu_tandy_page_write(cpu_memory[0x48A]);

    dos_current_psp = PSP_SEGMENT;
    char owner[9] = {};
    for (int i = 0; i < 8 && program.file_name[i] && program.file_name[i] != '.'; ++i) owner[i] = program.file_name[i];
    dos_mem_set_owner_name(owner);
    dos_mem_init(0x0812, dos_memory_top());
    uint16_t block = dos_mem_alloc_block(dos_mem_largest_free());
    if (block != PSP_SEGMENT) {
        // Printed and kept as the start error, so the player is told why.
        start_error(true, "the program's block is at %04X, not %04X", block, PSP_SEGMENT);
        return EXE_START_FAILED;
    }

    ExeLoadResult at{};
    if (!load_program(folder, program.file_name, row, &at)) return EXE_START_FAILED;
    cpu_data_segment = program.data_segment;
    cpu_set_program_range(PROGRAM_LOAD_SEGMENT, uint16_t(PROGRAM_LOAD_SEGMENT + at.image_paragraphs + 0x1000));

    dos_layer_record = DosLayer{};
    dos_layer_record.game_folder = folder;
    dos_layer_record.save_folder = image_list ? launch->save_folder : nullptr;
    dos_layer_record.held_folder = launch->held_folder;
    dos_layer_record.clock = cpu_clock_date_time;
    dos_layer_record.exit = cpu_exit_program;
    dos_layer_record.write_failed = launch->write_failed;
    dos_layer_record.save_kept = launch->save_kept;
    dos_layer_record.file_refused = launch->file_refused;
    dos_layer_record.replaced = launch->replaced;
    dos_layer_record.save_pair = launch->save_pair;
    dos_layer_record.pair_apart = launch->pair_apart;
    dos_layer_record.bad_name = launch->bad_name;
    dos_layer_record.keep_failed = launch->keep_failed;
    dos_layer_record.writes_refused = launch->writes_refused;
    dos_layer_record.image_files = image_list;
    dos_layer_record.image_file_count = image_count;
    dos_files_init(&dos_layer_record);
    dos_fill_program(program.file_name, uint32_t(PROGRAM_LOAD_SEGMENT) << 4, uint32_t(at.image_paragraphs) << 4);
    if (launch->loaded) launch->loaded();

    cpu_port_in_hook = cpu_port_in;
    cpu_port_out_hook = cpu_port_out;
    cpu_set_port_costs(q, row == 2);
    cpu_dispatch_hook = program.far_call_dispatcher;
    cpu_wait_state_hook = cpu_cga_wait_cycles;
    cpu_outside_call_hook = cpu_outside_call;
    cheats_hold_trace = system_instruments.cheat_hook &&
                        (!cpu_trace_hook || cpu_trace_hook == system_instruments.cheat_hook);
    if (system_instruments.cheat_reset) system_instruments.cheat_reset();
    place_cheat_hook();
    cpu_links.frame_resumed = place_cheat_hook;
    dos_after_read_hook = cpu_driver_read_hook;
    cpu_loaded_hook = note_loaded;
    cpu_entry_found_hook = note_entry;
    cpu_entry_missing_hook = note_entry_missing;
    cpu_damaged_hook = note_damaged;
    cpu_refused_hook = note_refused;
    for (const DriverEntry& d : driver_table) *d.segment = 0;
    cpu_links.start_routine = program.start_routine;

    set_start_registers(at);
    cpu_program_started = false;
    cpu_exit_code = 0;
    cpu_quit = 0;
    cpu_countdown = 1;
    cpu_program_done = 0;

    cpu_coroutine = cpu_coro_create(cpu_program_body, CORO_STACK_SIZE);
    if (!cpu_coroutine) {
        start_error(false, "no memory for the program's stack");
        return EXE_START_FAILED;
    }
    if (system_instruments.camera_init)
        system_instruments.camera_init(cpu_coroutine, &cpu_program_done, cpu_key_queue_push);

    for (;;) {
        if (system_instruments.camera_before_frame) system_instruments.camera_before_frame();
        cpu_coro_resume(cpu_coroutine);
        uint64_t frame = cpu_ended_frame;
        if (cpu_program_done) break;
        if (system_instruments.camera_after_frame) system_instruments.camera_after_frame();
        cpu_quit = !(launch->frame_callback ? launch->frame_callback(launch->user, frame) : true);
    }

    cpu_links.frame_resumed = nullptr;
    cpu_coro_free(cpu_coroutine);
    cpu_coroutine = nullptr;
    if (cpu_exit_code >= 0) dos_save_pair_close();
    dos_close_all();
    return cpu_exit_code;
}
