// The 8259 interrupt controller, interrupt entry, the INT instruction, the
// BIOS timer service and the keyboard's scan-code ring.
#include <cstddef>
#include <cstdio>

#include "machine/cpu.h"
#include "machine/internal.h"
#include "machine/links.h"

uint8_t cpu_irq_request;
uint8_t cpu_irq_in_service;
uint8_t cpu_irq_mask = 0xB8;
int32_t cpu_sb_irq_line = 7;
uint8_t cpu_key_ring[KEY_RING_SIZE];
int32_t cpu_key_ring_read;
int32_t cpu_key_ring_write;
uint8_t cpu_port60_latch;

void cpu_deliver_interrupts() {
    cpu_idle_spoil();
    ++cpu_busy_ticks;
    while (cpu_regs.IF) {
        // Nothing requested and unmasked: no line to look for.
        if (!(cpu_irq_request & ~cpu_irq_mask)) return;
        int line = -1;
        for (int i = 0; i < 8; ++i) {
            uint8_t bit = uint8_t(1u << i);
            if (cpu_irq_in_service & bit) break;  // covers i and every lower priority
            if ((cpu_irq_request & bit) && !(cpu_irq_mask & bit)) {
                line = i;
                break;
            }
        }
        if (line < 0) return;
        uint8_t bit = uint8_t(1u << line);
        cpu_irq_in_service |= bit;
        cpu_irq_request &= uint8_t(~bit);
        if (line == 1 && cpu_key_ring_read != cpu_key_ring_write) {
            cpu_port60_latch = cpu_key_ring[cpu_key_ring_read];
            cpu_key_ring_read = (cpu_key_ring_read + 1) % KEY_RING_SIZE;
        }
        cpu_interrupt(uint8_t(0x08 + line));
    }
}

// Called after every STI and INT: nothing to deliver is the common answer,
// found here without entering the delivery loop.
void cpu_irq_check() {
    if (!cpu_replay_on && cpu_regs.IF && (cpu_irq_request & ~cpu_irq_mask)) cpu_deliver_interrupts();
}

namespace {

// The offset and segment of interrupt vector n.
inline uint16_t vector_word(uint8_t n, size_t i) {
    const uint8_t* v = cpu_memory + 4 * size_t(n) + 2 * i;
    return uint16_t(v[0] | v[1] << 8);
}

// Interrupt entry's pushes (FLAGS, CS, IP) one by one through the memory
// rules, where the three words do not lie in ordinary memory together.
CPU_NO_INLINE void push_entry_frame_by_words() {
    const uint16_t frame[3] = {cpu_ip, cpu_regs.CS, cpu_flags_word()};
    for (int i = 3; i-- > 0;) cpu_push_word(frame[i]);
}

}  // namespace

namespace {

// Interrupt entry through vector n, which the caller has read as seg:off:
// FLAGS, CS and IP pushed, IF cleared, the handler run, CS:IP as they were.
// INT n into the program's own handler comes here with the vector it read
// to choose the way. CS:IP and the target are kept as one word each, so
// that the entry saves few registers.
CPU_NO_INLINE void enter_handler(uint8_t vector, uint16_t seg, uint16_t off) {
    const uint32_t kept = uint32_t(cpu_regs.CS) << 16 | cpu_ip;
    const uint32_t target = uint32_t(seg) << 16 | off;
    if (cpu_ivt_hook) [[unlikely]]
        cpu_ivt_hook(vector);
    if (cpu_stack_run_fits(cpu_regs.SP, 3)) [[likely]] {
        const uint16_t frame[3] = {cpu_ip, cpu_regs.CS, cpu_flags_word()};
        cpu_stack_store_below(cpu_regs.SP, frame, 3);
        cpu_regs.SP = uint16_t(cpu_regs.SP - 6);
    } else {
        push_entry_frame_by_words();
    }
    cpu_regs.IF = 0;
    if (!(cpu_dispatch_hook && cpu_dispatch_hook(uint16_t(target >> 16), uint16_t(target))))
        cpu_far_call_unresolved(uint16_t(target >> 16), uint16_t(target));
    cpu_regs.CS = uint16_t(kept >> 16);
    cpu_ip = uint16_t(kept);
}

}  // namespace

void cpu_interrupt(uint8_t vector) { enter_handler(vector, vector_word(vector, 1), vector_word(vector, 0)); }

namespace {

// The replay verifier's view of a host service: the excursion reported before
// it, the answer checked after it. Out of line: only a verifying run comes here.
CPU_NO_INLINE void replayed_service(uint8_t n, uint16_t sp) {
    char text[40];
    std::snprintf(text, sizeof text, "int %02Xh AX=%04X", n, cpu_regs.AX);
    cpu_links.replay_excursion_check(text, 6);
    if (n == 0x21 && cpu_links.dos_entry_stack_footprint) cpu_links.dos_entry_stack_footprint(uint16_t(sp - 6));
    uint16_t mouse_function = cpu_regs.AX;
    if (cpu_links.bios_serve_interrupt) cpu_links.bios_serve_interrupt(n);
    if (cpu_links.replay_return_check) {
        // The log's answers to these mouse functions are taken without a report.
        if (n == 0x33) {
            if (mouse_function == 3) replay_take_mask = 0x0E;
            else if (mouse_function == 5 || mouse_function == 6 || mouse_function == 0x0B) replay_take_mask = 0x0F;
        }
        cpu_links.replay_return_check();
        if (n == 0x33 && mouse_function == 3 && cpu_links.replay_mouse_follow)
            cpu_links.replay_mouse_follow(cpu_regs.BX, cpu_regs.CX, cpu_regs.DX);
    }
}

// The frame of host_int below SS:sp, word by word through the memory rules
// (FLAGS first), where it does not lie in ordinary memory as a whole.
CPU_NO_INLINE void write_entry_frame_by_words(uint16_t sp) {
    const uint16_t frame[3] = {cpu_ip, cpu_regs.CS, cpu_flags_word()};
    for (int i = 3; i-- > 0;) cpu_stack_write(uint16_t(sp - 2 * (3 - i)), frame[i]);
}

// INT n served by the host; the frame an interrupt entry would leave is
// written below the stack without moving SP. The frame is stored before the
// service is asked, so that only SP is kept across the call.
CPU_NO_INLINE void host_int(uint8_t n) {
    if (cpu_idle_probe && !(cpu_links.bios_service_pure && cpu_links.bios_service_pure(n))) cpu_idle_probe_spoilt();
    const uint16_t sp = cpu_regs.SP;
    if (cpu_stack_run_fits(sp, 3)) [[likely]] {
        const uint16_t frame[3] = {cpu_ip, cpu_regs.CS, cpu_flags_word()};
        cpu_stack_store_below(sp, frame, 3);
    } else {
        write_entry_frame_by_words(sp);
    }
    if (cpu_replay_on && cpu_links.replay_excursion_check) [[unlikely]] {
        replayed_service(n, sp);
    } else {
        if (n == 0x21 && cpu_links.dos_entry_stack_footprint) cpu_links.dos_entry_stack_footprint(uint16_t(sp - 6));
        if (cpu_links.bios_serve_interrupt) cpu_links.bios_serve_interrupt(n);
    }
    cpu_stack_write(uint16_t(sp - 2), cpu_flags_word());
}

}  // namespace

// The program's own handler where its vector points into the program, else
// the host's service.
void cpu_int(uint8_t n) {
    const uint16_t seg = vector_word(n, 1);
    if (cpu_seg_in_program(seg)) enter_handler(n, seg, vector_word(n, 0));
    else host_int(n);
}

void cpu_bios_timer_tick() {
    uint16_t s = cpu_regs.SP;
    uint16_t entry_cs = cpu_regs.CS, entry_ip = cpu_ip;

    uint32_t count = uint32_t(cpu_memory[0x46C] | cpu_memory[0x46D] << 8 | cpu_memory[0x46E] << 16 |
                              uint32_t(cpu_memory[0x46F]) << 24) + 1;
    if (count > 0x1800AF) {
        count = 0;
        cpu_memory[0x470] = uint8_t(cpu_memory[0x470] + 1);
    }
    cpu_memory[0x46C] = uint8_t(count);
    cpu_memory[0x46D] = uint8_t(count >> 8);
    cpu_memory[0x46E] = uint8_t(count >> 16);
    cpu_memory[0x46F] = 0;

    if (cpu_memory[0x440] != 0) {
        if (--cpu_memory[0x440] == 0) cpu_memory[0x43F] &= 0xF0;
    } else if (cpu_video_card > 1) {
        cpu_memory[0x440] = 0xFF;
    }

    cpu_stack_write(uint16_t(s - 2), cpu_regs.DS);
    cpu_stack_write(uint16_t(s - 4), cpu_regs.AX);
    cpu_stack_write(uint16_t(s - 6), cpu_regs.DX);
    cpu_regs.SP = uint16_t(s - 6);
    cpu_regs.IF = 1;
    cpu_regs.CS = 0xF000;
    cpu_ip = 0xFEAF;

    if (cpu_vector_in_program(0x1C)) {
        cpu_interrupt(0x1C);
    } else {
        cpu_stack_write(uint16_t(s - 8), cpu_flags_word());
        cpu_stack_write(uint16_t(s - 10), 0xF000);
        cpu_stack_write(uint16_t(s - 12), 0xFEAF);
    }

    cpu_regs.CS = entry_cs;
    cpu_ip = entry_ip;
    cpu_regs.IF = 0;
    cpu_irq_in_service &= uint8_t(cpu_irq_in_service - 1);
    cpu_regs.SP = uint16_t(s + 6);
    cpu_take_back_flags_at(uint16_t(s + 4));
}

void cpu_key_queue_push(uint8_t byte) {
    int32_t next = (cpu_key_ring_write + 1) % KEY_RING_SIZE;
    if (next == cpu_key_ring_read) return;  // full: dropped
    cpu_key_ring[cpu_key_ring_write] = byte;
    cpu_key_ring_write = next;
}

void cpu_key_event(uint8_t scan_code, bool extended, bool pressed) {
    if (extended) {
        cpu_key_queue_push(0xE0);
        if (cpu_links.camera_log_key) cpu_links.camera_log_key(0xE0);
    }
    uint8_t byte = pressed ? scan_code : uint8_t(scan_code | 0x80);
    cpu_key_queue_push(byte);
    if (cpu_links.camera_log_key) cpu_links.camera_log_key(byte);
}
