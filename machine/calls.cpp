// Far calls through pointers, outside calls to BIOS/DOS entry points and
// sound drivers, the driver table, and the run-time stops.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/cpu.h"
#include "machine/internal.h"
#include "machine/links.h"

uint16_t cpu_driver_segments[DRIVER_COUNT];
bool cpu_driver_noted[DRIVER_COUNT];

// Entries stay null until the drivers are wired in; a null entry declines.
DriverEntry driver_table[DRIVER_COUNT] = {
    {"SPK7.DRV", &cpu_driver_segments[0], nullptr, nullptr, nullptr},
    {"FMA7.DRV", &cpu_driver_segments[1], nullptr, nullptr, nullptr},
    {"DSP7.DRV", &cpu_driver_segments[2], nullptr, nullptr, nullptr},
    {"TNS7.DRV", &cpu_driver_segments[3], nullptr, nullptr, nullptr},
    {"LAS7.DRV", &cpu_driver_segments[4], nullptr, nullptr, nullptr},
};

namespace {

void serve(uint8_t n) {
    if (cpu_links.bios_serve_interrupt) cpu_links.bios_serve_interrupt(n);
}

bool same_name(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'a' && *a <= 'z') ? char(*a - 32) : *a;
        char y = (*b >= 'a' && *b <= 'z') ? char(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

bool is_hardware_vector(int n) { return (n >= 0x09 && n <= 0x0F) || (n >= 0x70 && n <= 0x77); }

// The mouse interrupt's BIOS handler: only the stack it leaves behind.
void mouse_handler_footprint() {
    uint16_t sp = cpu_regs.SP;
    const RegisterBlock& r = cpu_regs;
    cpu_stack_write(uint16_t(sp - 2), r.DS);
    cpu_stack_write(uint16_t(sp - 4), r.ES);
    const uint16_t saved[8] = {r.AX, r.CX, r.DX, r.BX, uint16_t(sp - 4), r.BP, r.SI, r.DI};
    for (int k = 0; k < 8; ++k) {
        uint16_t at = uint16_t(sp - 8 - 4 * k);
        cpu_stack_write(at, saved[k]);
        cpu_stack_write(uint16_t(at + 2), 0);
    }
}

// One instruction of an interrupt stub counted for the replay verifier.
void count_for_replay(uint16_t ip) {
    replay_ip = ip;
    if (cpu_replay_count == cpu_replay_next && cpu_links.replay_at_event) cpu_links.replay_at_event(ip);
    cpu_replay_count++;
}

// The IRET of a host-served handler: drop the frame, take FLAGS back.
void iret_from(uint16_t old_sp) {
    cpu_regs.SP = uint16_t(old_sp + 6);
    cpu_take_back_flags_at(uint16_t(old_sp + 4));
}

}  // namespace

// The dispatcher answers nearly every far call through a pointer: that test
// stays alone here, so that it saves no registers for the long ways.
void cpu_far_call(uint16_t seg, uint16_t off) {
    if (cpu_dispatch_hook && cpu_dispatch_hook(seg, off)) return;
    cpu_far_call_unresolved(seg, off);
}

CPU_NO_INLINE void cpu_far_call_unresolved(uint16_t seg, uint16_t off) {
    // A three-byte stub INT xx; RETF built by the game's run-time library.
    uint32_t at = cpu_linear(seg, off);
    if (cpu_memory[at] == 0xCD && cpu_memory[at + 2] == 0xCB) {
        uint16_t kept_cs = cpu_regs.CS, kept_ip = cpu_ip;
        cpu_regs.CS = seg;
        if (cpu_replay_on) count_for_replay(off);
        cpu_ip = uint16_t(off + 2);
        cpu_int(cpu_memory[at + 1]);
        if (cpu_replay_on) {
            cpu_regs.CS = seg;
            count_for_replay(uint16_t(off + 2));
        }
        cpu_regs.CS = kept_cs;
        cpu_ip = kept_ip;
        cpu_regs.SP = uint16_t(cpu_regs.SP + 4);
        return;
    }
    cpu_idle_spoil();  // code outside the program (cpu_outside_call through the hook), or a host service
    if (cpu_outside_call_hook) {
        bool framed = cpu_replay_on && !replay_log_interrupt && cpu_links.replay_excursion_check &&
                      !cpu_seg_in_program(seg);
        if (framed) {
            char text[48];
            std::snprintf(text, sizeof text, "call %04X:%04X AX=%04X", seg, off, cpu_regs.AX);
            cpu_links.replay_excursion_check(text, 0);
        }
        cpu_outside_call_hook(seg, off);
        if (framed && cpu_links.replay_return_check) cpu_links.replay_return_check();
        return;
    }
    if (seg == 0xF000 && off >= 0xFE00 && off <= 0xFEFF) {
        serve(uint8_t(off));
        cpu_regs.SP = uint16_t(cpu_regs.SP + 6);
        return;
    }
    cpu_unknown_far_call(seg, off);
}

void cpu_outside_call(uint16_t seg, uint16_t off) {
    for (const DriverEntry& row : driver_table)
        if (*row.segment != 0 && *row.segment == seg && row.entry && row.entry(off)) return;

    // A null far pointer is a fault of the caller, never a shared handler.
    if (seg == 0 && off == 0) cpu_unknown_far_call(seg, off);

    int n = cpu_links.bios_vector_of_address ? cpu_links.bios_vector_of_address(seg, off) : -1;
    uint16_t sp = cpu_regs.SP;
    if (n == -2) {
        // An address several vectors share (the BIOS's bare IRET handler):
        // the frame is dropped and the flags stay as the caller has them.
        cpu_regs.SP = uint16_t(sp + 6);
        return;
    }
    if (n >= 0) {
        switch (n) {
        case 0x08: cpu_bios_timer_tick(); return;
        case 0x74:
            mouse_handler_footprint();
            iret_from(sp);
            return;
        case 0x09:
            cpu_irq_in_service &= uint8_t(~0x02);
            serve(0x09);
            iret_from(sp);
            return;
        case 0x21:
            if (cpu_links.dos_entry_stack_footprint) cpu_links.dos_entry_stack_footprint(sp);
            serve(0x21);
            cpu_regs.SP = uint16_t(sp + 6);  // the caller sees DOS's flags
            return;
        default:
            serve(uint8_t(n));
            if (is_hardware_vector(n)) iret_from(sp);
            else cpu_regs.SP = uint16_t(sp + 6);
            return;
        }
    }
    if (seg == 0xF000) {
        if (off == 0xFE08) {
            cpu_bios_timer_tick();
            return;
        }
        if (off >= 0xFE00 && off <= 0xFEFF) {
            if (off == 0xFE09) cpu_irq_in_service &= uint8_t(~0x02);
            serve(uint8_t(off));
        }
        cpu_regs.SP = uint16_t(sp + 6);
        return;
    }
    if (cpu_developer_lines())
        std::fprintf(stderr, "game: outside call %04X:%04X (driver at %04X)\n", seg, off, *driver_table[0].segment);
    if (cpu_replay_on && cpu_links.replay_diverged) {
        char text[64];
        std::snprintf(text, sizeof text, "a call to %04X:%04X, which is not recompiled", seg, off);
        cpu_links.replay_diverged(text);
        return;
    }
    cpu_unknown_far_call(seg, off);
}

void cpu_driver_read_hook(const char* name, uint16_t seg, uint16_t off, uint32_t count, int64_t from) {
    // The whole-file loader reads a file of 16 KB or more in chunks, each to
    // offset 0 of the next 400h paragraphs: the driver is where its first
    // byte went, and its data lies in that first chunk.
    if (off != 0 || from != 0 || !name) return;
    size_t len = std::strlen(name);
    if (len <= 4 || !same_name(name + len - 4, ".DRV")) return;
    for (int i = 0; i < DRIVER_COUNT; ++i) {
        const DriverEntry& row = driver_table[i];
        if (same_name(name, row.file_name)) {
            *row.segment = seg;
            // Its translated code takes its data from these bytes: a file
            // that cannot serve it stops here, named.
            char why[160];
            if (row.file_damaged && row.file_damaged(seg, count, why, sizeof why)) {
                std::fprintf(stderr, "jabwell: the sound driver %s is damaged: %s\n", row.file_name, why);
                cpu_fatal();
            }
            // What plays, but not as the game's own files would, is said
            // once a run.
            if (!cpu_driver_noted[i] && row.file_note && row.file_note(seg, why, sizeof why)) {
                cpu_driver_noted[i] = true;
                std::fprintf(stderr, "jabwell: the sound driver %s %s\n", row.file_name, why);
            }
            return;
        }
    }
    if (cpu_developer_lines()) std::fprintf(stderr, "game: the sound driver %s is not known\n", name);
}

CpuStopPlace cpu_stop_place;
bool cpu_stop_aborts = true;
bool cpu_program_started = false;

bool cpu_developer_lines() { return cpu_stop_aborts || std::getenv("JABWELL_DUMP") || std::getenv("DOS_DEBUG"); }

namespace {

void note_stop_place(uint16_t ip, CpuStopKind kind) {
    cpu_stop_place = CpuStopPlace{cpu_regs.CS, ip, false, 0, 0, kind};
}

}  // namespace

void cpu_fatal() {
    if (cpu_fatal_hook) cpu_fatal_hook();
    std::fflush(nullptr);
    if (std::getenv("JABWELL_DUMP") || !cpu_stop_aborts) std::_Exit(3);
    std::abort();
}

void cpu_divide_error(uint16_t ip) {
    if (cpu_developer_lines()) std::fprintf(stderr, "rekode: divide error at %04X:%04X\n", cpu_regs.CS, ip);
    note_stop_place(ip, CpuStopKind::DIVIDE);
    cpu_fatal();
}

void cpu_unknown_far_call(uint16_t seg, uint16_t off) {
    if (cpu_developer_lines()) std::fprintf(stderr, "rekode: call to %04X:%04X, which is not known\n", seg, off);
    cpu_stop_place = CpuStopPlace{cpu_regs.CS, cpu_ip, true, seg, off, CpuStopKind::UNKNOWN_CALL};
    cpu_fatal();
}

void cpu_program_pointer_stop(uint16_t seg, uint16_t off) {
    if (cpu_developer_lines())
        std::fprintf(stderr, "rekode: call through the program's pointer %04X:%04X, where no routine for it is\n", seg,
                     off);
    cpu_stop_place = CpuStopPlace{cpu_regs.CS, cpu_ip, true, seg, off, CpuStopKind::PROGRAM_POINTER};
    cpu_fatal();
}

void cpu_program_entered(uint16_t seg, uint16_t off) {
    if (cpu_program_started) cpu_program_pointer_stop(seg, off);
    cpu_program_started = true;
}

void cpu_jump_table_out_of_range_at(uint16_t seg, uint16_t off, uint16_t index) {
    note_stop_place(cpu_ip, CpuStopKind::JUMP_TABLE);
    if (cpu_developer_lines())
        std::fprintf(stderr, "rekode: a jump table index out of range at %04X:%04X (Ghidra's segment): index %04X\n",
                     seg, off, index);
    if (cpu_replay_on) {
        std::fprintf(stderr, "rekode: (the replay at instruction %llu)\n",
                     static_cast<unsigned long long>(cpu_replay_count));
        if (cpu_links.replay_finish) cpu_links.replay_finish();
    }
    cpu_fatal();
}

void cpu_index_past_table_at(uint16_t seg, uint16_t off, const char* table, const char* unit, uint16_t index,
                             uint16_t size) {
    note_stop_place(cpu_ip, CpuStopKind::OTHER);
    std::fprintf(stderr, "jabwell: the game's code at %04X:%04X took %s %u of %s, which has %u\n", seg, off, unit,
                 unsigned(index), table, unsigned(size));
    cpu_fatal();
}

void cpu_untranslated_instruction() {
    if (cpu_developer_lines()) std::fprintf(stderr, "rekode: an instruction the recompiler could not translate\n");
    note_stop_place(cpu_ip, CpuStopKind::UNTRANSLATED);
    cpu_fatal();
}
