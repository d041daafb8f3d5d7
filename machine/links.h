// What the machine calls in the layers above it: one table of nullable
// function pointers that the composition root fills. A null entry answers
// "not handled" or "nothing", so the machine builds and runs alone.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

using VisitFn = void (*)(StateVisitor visit, uint64_t* cursor);
using MidiOutFn = void (*)(uint8_t byte, uint64_t pit_time);

struct MachineLinks {
    // The running program's start routine, run by the program body.
    void (*start_routine)();
    // Called each time the program's coroutine comes back from a frame's
    // yield, before it runs on: the host may have changed what the hooks
    // must do while it was away.
    void (*frame_resumed)();

    // Time: the PIT's next channel-0 event after t (largest u64: none), the
    // Sound Blaster's pending interrupt.
    uint64_t (*pit_next_irq0_time)(uint64_t pit_time);
    bool (*sb_irq_due)(uint64_t pit_time);
    // The earliest PIT time at which sb_irq_due may answer true or change
    // anything (largest u64: never). Without it the tick asks every time.
    uint64_t (*sb_next_due)();

    // Device port models, asked in the order the port dispatch gives.
    bool (*sb_port_write)(uint16_t port, uint8_t value, uint64_t pit_time);
    bool (*pit_port_write)(uint16_t port, uint8_t value, uint64_t pit_time);
    bool (*opl_port_write)(uint16_t port, uint8_t value, uint64_t pit_time);
    bool (*psg_port_write)(uint16_t port, uint8_t value, uint64_t pit_time);
    bool (*mpu_port_write)(uint16_t port, uint8_t value, uint64_t pit_time, MidiOutFn midi_out);
    bool (*pit_port_read)(uint16_t port, uint64_t pit_time, uint8_t* out);
    bool (*opl_port_read)(uint16_t port, uint64_t pit_time, uint8_t* out);
    bool (*mpu_port_read)(uint16_t port, uint8_t* out);
    bool (*sb_port_read)(uint16_t port, uint64_t pit_time, uint8_t* out);
    bool (*vga_port_write)(uint16_t port, uint8_t value);
    void (*vga_attribute_flip_flop_reset)();

    // BIOS and DOS services: serve interrupt n; write DOS's register saves
    // below the frame at SS:sp; the initial vector pointing at an address
    // (-1 none, -2 several).
    void (*bios_serve_interrupt)(uint8_t n);
    // Whether the host's service n, asked with the registers as they are,
    // is a pure reading: it changes nothing but the registers it answers in
    // and reads nothing that moves between ticks (see cpu_idle_probe).
    bool (*bios_service_pure)(uint8_t n);
    void (*dos_entry_stack_footprint)(uint16_t sp);
    // The size of the file a DOS path at seg:off names, as an open would
    // find it, or -1 when there is none; it changes nothing. A translated
    // routine asks it only to keep a whole-file read inside its buffer.
    int64_t (*dos_file_size)(uint16_t seg, uint16_t off);
    // The same for the file open on a DOS handle, or -1 (no file behind it).
    int64_t (*dos_handle_size)(uint16_t handle);
    int (*bios_vector_of_address)(uint16_t seg, uint16_t off);

    // State owned elsewhere that the machine's own visit passes, in place.
    VisitFn bios_mouse_visit;
    uint8_t* bios_current_mode;          // null: mode 3 is assumed and nothing is visited
    uint16_t* dos_entry_sp;

    // The other state owners, visited after the machine in this order.
    VisitFn dos_files_visit;
    VisitFn dos_mem_visit;
    VisitFn pit_visit;
    VisitFn vga_visit;
    VisitFn opl_visit;
    VisitFn sb_visit;
    VisitFn psg_visit;
    VisitFn mpu_visit;
    VisitFn cheat_visit;

    // Frame builders (64000 bytes each) and the cosmetic camera.
    void (*vga_planar_frame)(uint8_t* frame);
    void (*cga_frame)(uint8_t* frame);
    void (*tandy_frame)(uint8_t* frame);
    const uint8_t* (*camera_picture)();
    const uint8_t* (*camera_palette)();
    void (*camera_log_key)(uint8_t byte);

    // The replay verifier, reached only while cpu_replay_on is set.
    uint16_t (*replay_port_read)(uint16_t port, int32_t size, uint16_t value);
    // An instruction counted at cpu_replay_next; a service or outside call
    // about to run (sp_adjust: what the entry pushed below the caller's SP)
    // and its return; a call nothing answers; the end of the replay; the
    // mouse following the log's answer to int 33h function 3.
    void (*replay_at_event)(uint16_t ip);
    void (*replay_excursion_check)(const char* text, int32_t sp_adjust);
    void (*replay_diverged)(const char* text);
    void (*replay_return_check)();
    void (*replay_finish)();
    void (*replay_mouse_follow)(uint16_t buttons, uint16_t x, uint16_t y);
};

extern MachineLinks cpu_links;
