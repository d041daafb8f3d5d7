// Machine state: the register block, memory, hooks, the FLAGS word, the
// program range, the write watch and the state visits behind snapshots.
#include <cstring>
#include <initializer_list>

#include "machine/cpu.h"
#include "machine/internal.h"
#include "machine/links.h"

// Holds the machine's globals and keeps what depends on them in step. The setters for the write
// watch, idle probe, read log and Tandy page base each recompute the in-line limits, so these are
// not to be assigned directly while running. One list of regions serves counting, saving and
// loading: the visitor passed in decides what happens, and the cursor carries the position from
// region to region. The reset restores starting values but does not assign cpu_links, so linked
// devices stay attached.
RegisterBlock cpu_regs;
uint16_t cpu_ip;
uint64_t cpu_cycles;
uint64_t cpu_video_wait_cycles;
int32_t cpu_countdown = 1;
alignas(64) uint8_t cpu_memory[MEMORY_SIZE];

uint16_t cpu_data_segment;
uint16_t cpu_start_sp = 0xFFFE;
uint16_t cpu_program_seg_start = 0x0823;
uint16_t cpu_program_seg_end = 0x3A00;
// All ones means no watch; update_fast_limits tests for exactly this value.
uint32_t cpu_write_watch_addr = 0xFFFFFFFFu;
uint16_t cpu_write_fast_limit = 0xA000;
uint16_t cpu_word_read_fast_limit = 0xA000;
uint16_t cpu_read_fast_limit = 0xA000;
uint16_t cpu_word_write_fast_limit = 0xA000;
uint8_t cpu_idle_probe;
uint8_t cpu_shadow_run;
uint8_t cpu_replay_on;
uint64_t cpu_replay_count;
uint64_t cpu_replay_next = ~uint64_t(0);
uint16_t replay_ip;
uint16_t replay_take_mask;
uint8_t replay_log_interrupt;
int32_t cpu_running_program;
int32_t cpu_video_card;
uint8_t cpu_planar_on;

void (*cpu_trace_hook)(uint32_t id);
void (*cpu_irq_hook)();
uint8_t (*cpu_port_in_hook)(uint16_t port);
bool (*cpu_port_out_hook)(uint16_t port, uint8_t value);
uint32_t (*cpu_wait_state_hook)();
void (*cpu_outside_call_hook)(uint16_t seg, uint16_t off);
bool (*cpu_dispatch_hook)(uint16_t cs, uint16_t ip);
void (*dos_after_read_hook)(const char* name, uint16_t seg, uint16_t off, uint32_t count, int64_t from);
void (*cpu_insn_hook)(uint16_t ip);
bool (*cpu_service_hook)(uint8_t interrupt);
void (*cpu_ivt_hook)(uint8_t vector);
void (*cpu_write_watch_hook)(uint32_t linear, uint16_t value);
void (*cpu_read_log_hook)(uint32_t linear, uint8_t width);
void (*cpu_fatal_hook)();
void (*cpu_loaded_hook)(const char* name, uint32_t start, uint32_t end);
void (*cpu_entry_found_hook)(uint32_t entry, uint32_t archive);
void (*cpu_entry_missing_hook)(uint32_t name, uint32_t archive);
void (*cpu_damaged_hook)(uint32_t at);
void (*cpu_refused_hook)(uint16_t handle, uint32_t at);
uint8_t (*cpu_planar_read_hook)(uint16_t seg, uint16_t off);
void (*cpu_planar_write_hook)(uint16_t seg, uint16_t off, uint8_t value);

MachineLinks cpu_links;

void cpu_set_program_range(uint16_t start, uint16_t end) {
    cpu_program_seg_start = start;
    cpu_program_seg_end = end;
}

namespace {

// The in-line limits follow the write watch, the idle probe, the read log
// and the Tandy page mapping.
void update_fast_limits() {
    // The idle probe counts as a watch because it too must see writes. A limit of 0 leaves no
    // segment to the in-line path. Example: Tandy page value 0x18 selects CPU page 3 and base
    // 0x8C000; with no watch, probe or log, both word limits drop to 0 while the byte limits stay
    // at CPU_VIDEO_SEGMENT.
    const bool watch = cpu_write_watch_addr != 0xFFFFFFFFu || cpu_idle_probe, tandy = cpu_tandy_page_base != 0;
    const bool logged = cpu_read_log_hook != nullptr;
    cpu_write_fast_limit = watch ? 0 : CPU_VIDEO_SEGMENT;
    cpu_read_fast_limit = logged ? 0 : CPU_VIDEO_SEGMENT;
    cpu_word_read_fast_limit = tandy || logged ? 0 : CPU_VIDEO_SEGMENT;
    cpu_word_write_fast_limit = watch || tandy ? 0 : CPU_VIDEO_SEGMENT;
}

}  // namespace

// Assigning the address alone would leave the old limits standing, and in-line writes would pass
// the watch unseen.
void cpu_set_write_watch(uint32_t linear) {
    cpu_write_watch_addr = linear;
    update_fast_limits();
}

// A null hook ends the log and gives reads their in-line path back, unless the Tandy mapping still
// holds word reads off it.
void cpu_set_read_log(void (*hook)(uint32_t linear, uint8_t width)) {
    cpu_read_log_hook = hook;
    update_fast_limits();
}

// The journal is cleared when a probe starts and when it ends, so no entry of one probe is taken
// for another's.
void cpu_set_idle_probe(bool on) {
    cpu_idle_journal_clear();
    cpu_idle_probe = on;
    update_fast_limits();
}

void cpu_idle_probe_spoilt() { cpu_set_idle_probe(false); }

void cpu_set_tandy_page_base(uint32_t base) {
    cpu_tandy_page_base = base;
    update_fast_limits();
}

// The address and the hook are set separately, so a watch may be active with no hook to tell.
void cpu_write_watch(uint32_t linear, uint16_t value) {
    if (cpu_write_watch_hook) cpu_write_watch_hook(linear, value);
}

// In this pass the cursor is a running total starting at 0; in the save and load passes it is an
// address within the buffer.
void cpu_snapshot_count(void*, uint64_t size, uint64_t* cursor) { *cursor += size; }

// Nothing checks the buffer's end: it must have been sized by a counting pass over the same
// regions.
void cpu_snapshot_save(void* region, uint64_t size, uint64_t* cursor) {
    std::memcpy(reinterpret_cast<void*>(*cursor), region, size);
    *cursor += size;
}

void cpu_snapshot_load(void* region, uint64_t size, uint64_t* cursor) {
    std::memcpy(region, reinterpret_cast<const void*>(*cursor), size);
    *cursor += size;
}

namespace {
// The value is copied as raw bytes, so T must be trivially copyable, and any pointer in it would
// be restored as it stood.
template <class T>
void visit_one(StateVisitor visit, uint64_t* cursor, T& value) {
    visit(&value, sizeof(T), cursor);
}
// An unlinked owner adds no bytes. The layout therefore depends on which links are set, and a
// snapshot must be loaded with the same ones as when it was saved.
void visit_owner(VisitFn owner, StateVisitor visit, uint64_t* cursor) {
    if (owner) owner(visit, cursor);
}
}  // namespace

// The order of visits is the layout: the buffer has no tags or sizes, so load must walk exactly as
// save did. A new global that affects the run must be added here or in cpu_visit_machine, or a
// restore leaves it at its later value. The in-line limits are not stored but derived again at the
// end, from the loaded page base and the watch, probe and log now in force.
void cpu_visit_state(StateVisitor visit, uint64_t* cursor) {
    visit(cpu_memory, MEMORY_SIZE, cursor);
    visit_owner(cpu_links.bios_mouse_visit, visit, cursor);
    visit_one(visit, cursor, cpu_joystick);
    visit_one(visit, cursor, cpu_ip);
    visit_one(visit, cursor, cpu_data_segment);
    visit_one(visit, cursor, cpu_start_sp);
    visit_one(visit, cursor, cpu_regs);
    visit_one(visit, cursor, cpu_countdown);
    visit_one(visit, cursor, cpu_cycles);
    visit_one(visit, cursor, cpu_video_wait_cycles);
    visit(cpu_dac_palette, sizeof cpu_dac_palette, cursor);
    visit_one(visit, cursor, cpu_dac_write_index);
    visit_one(visit, cursor, cpu_dac_component);
    visit_one(visit, cursor, cpu_tandy_page_base);
    visit_one(visit, cursor, cpu_tandy_page_mask);
    if (cpu_links.bios_current_mode) visit(cpu_links.bios_current_mode, 1, cursor);
    visit_one(visit, cursor, cpu_cga_mode_reg);
    visit_one(visit, cursor, cpu_cga_color_reg);
    visit_one(visit, cursor, cpu_tandy_index_reg);
    visit_one(visit, cursor, cpu_tandy_page_reg);
    visit(cpu_tandy_palette, sizeof cpu_tandy_palette, cursor);
    visit_one(visit, cursor, cpu_tandy_crt_page);
    visit_one(visit, cursor, cpu_tandy_cpu_page);
    if (cpu_links.dos_entry_sp) visit(cpu_links.dos_entry_sp, 2, cursor);
    update_fast_limits();  // a loaded snapshot brings its own mapping
}

void cpu_visit_machine(StateVisitor visit, uint64_t* cursor) {
    cpu_visit_state(visit, cursor);
    visit_one(visit, cursor, cpu_exit_code);
    visit_one(visit, cursor, cpu_pit_now);
    visit_one(visit, cursor, cpu_last_irq0_time);
    // Not stored: every pass, counting and saving included, sets it to 0, so no due time worked
    // out for another moment outlives a load.
    cpu_device_due = 0;
    visit_one(visit, cursor, cpu_frame_count);
    visit_one(visit, cursor, cpu_next_frame_time);
    visit(cpu_key_ring, sizeof cpu_key_ring, cursor);
    visit_one(visit, cursor, cpu_key_ring_read);
    visit_one(visit, cursor, cpu_key_ring_write);
    visit_one(visit, cursor, cpu_port60_latch);
    visit_one(visit, cursor, cpu_irq_mask);
    visit_one(visit, cursor, cpu_irq_request);
    visit_one(visit, cursor, cpu_irq_in_service);
    visit_one(visit, cursor, cpu_sb_irq_line);
    visit_one(visit, cursor, cpu_joystick_trigger_time);
    for (uint16_t& seg : cpu_driver_segments) visit_one(visit, cursor, seg);
    const MachineLinks& l = cpu_links;
    for (VisitFn owner : {l.dos_files_visit, l.dos_mem_visit, l.pit_visit, l.vga_visit, l.opl_visit, l.sb_visit,
                          l.psg_visit, l.mpu_visit, l.cheat_visit})
        visit_owner(owner, visit, cursor);
}

void cpu_reset_machine() {
    cpu_regs = {};
    cpu_ip = 0;
    cpu_cycles = 0;
    cpu_video_wait_cycles = 0;
    cpu_countdown = 1;
    std::memset(cpu_memory, 0, MEMORY_SIZE);
    cpu_data_segment = 0;
    cpu_start_sp = 0xFFFE;
    cpu_program_seg_start = 0x0823;
    cpu_program_seg_end = 0x3A00;
    cpu_set_idle_probe(false);
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_shadow_run = 0;
    cpu_replay_on = 0;
    cpu_replay_count = 0;
    cpu_replay_next = ~uint64_t(0);
    replay_ip = 0;
    replay_take_mask = 0;
    replay_log_interrupt = 0;
    cpu_running_program = 0;
    cpu_video_card = 0;
    cpu_planar_on = 0;
    cpu_trace_hook = nullptr;
    cpu_irq_hook = nullptr;
    cpu_port_in_hook = nullptr;
    cpu_port_out_hook = nullptr;
    cpu_wait_state_hook = nullptr;
    cpu_outside_call_hook = nullptr;
    cpu_dispatch_hook = nullptr;
    dos_after_read_hook = nullptr;
    cpu_insn_hook = nullptr;
    cpu_service_hook = nullptr;
    cpu_ivt_hook = nullptr;
    cpu_write_watch_hook = nullptr;
    cpu_set_read_log(nullptr);
    cpu_fatal_hook = nullptr;
    cpu_loaded_hook = nullptr;
    cpu_entry_found_hook = nullptr;
    cpu_entry_missing_hook = nullptr;
    cpu_damaged_hook = nullptr;
    cpu_refused_hook = nullptr;
    cpu_stop_place = CpuStopPlace{};
    // Left set, it would make the next program's start count as a second entry, which is a stop.
    cpu_program_started = false;
    cpu_planar_read_hook = nullptr;
    cpu_planar_write_hook = nullptr;

    cpu_pit_now = cpu_last_irq0_time = cpu_frame_count = cpu_next_frame_time = cpu_ended_frame = 0;
    cpu_device_due = 0;
    cpu_quit = 0;
    cpu_cycles_per_ms = 22000;

    cpu_irq_request = cpu_irq_in_service = 0;
    cpu_irq_mask = 0xB8;
    cpu_sb_irq_line = 7;
    std::memset(cpu_key_ring, 0, sizeof cpu_key_ring);
    cpu_key_ring_read = cpu_key_ring_write = 0;
    cpu_port60_latch = 0;

    cpu_joystick = {};
    cpu_joystick_trigger_time = 0;
    // The costs stay 0 until cpu_set_port_costs is called; the speed set above does not fill them
    // in. For 22000 cycles per millisecond that call would give 22 for a byte read and 16 for a
    // byte write.
    cpu_io_wait_in_byte = cpu_io_wait_in_word = cpu_io_wait_out_byte = cpu_io_wait_out_word = 0;
    cpu_cga_wait = 0;
    std::memset(cpu_dac_palette, 0, sizeof cpu_dac_palette);
    cpu_dac_write_index = cpu_dac_component = 0;
    // The last of the four inputs to the in-line limits to be cleared; only after this call are
    // all four limits back at CPU_VIDEO_SEGMENT.
    cpu_set_tandy_page_base(0);
    cpu_tandy_page_mask = 0x7FFF;
    cpu_cga_mode_reg = cpu_cga_color_reg = 0;
    cpu_tandy_index_reg = cpu_tandy_page_reg = 0;
    std::memset(cpu_tandy_palette, 0, sizeof cpu_tandy_palette);
    cpu_tandy_crt_page = cpu_tandy_cpu_page = 0;

    for (uint16_t& seg : cpu_driver_segments) seg = 0;
    for (bool& noted : cpu_driver_noted) noted = false;
    cpu_reset_run_state();
}
