// The routines SPK7 and TNS7 share, over the driver's field table
// D::timer_driver (the offsets their code returns to and waits at), and the
// starts of their init and play routines, which run on into each driver's
// own steps.
#pragma once

#include "drivers/common/slot_stubs_impl.h"
#include "drivers/common/timer_driver.h"
#include "drivers/common/timer_sample_impl.h"
#include "drivers/kit/driver.h"

template <class D> void timer_send_midi() { drv_empty_slot<D>(D::Rid::drv_slot_send_midi); }
template <class D> void timer_note_off() { drv_empty_slot<D>(D::Rid::drv_slot_note_off); }
template <class D> void timer_pitch_bend() { drv_empty_slot<D>(D::Rid::drv_slot_pitch_bend); }
template <class D> void timer_reset_controllers() { drv_return_at_once<D>(D::Rid::drv_slot_reset_controllers); }

// The silence routine called far-style, then the far return.
template <class D>
void timer_shutdown() {
    DrvHere<D> R{D::Rid::drv_slot_shutdown};
    R.block(2);
    drv_call_silence(R, D::timer_driver::shutdown_return);
    R.block(1, Ip{D::timer_driver::shutdown_return});
    R.ret_far();
}

// AX = 0 while voice 0's sound plays (asked for voice 0), else 1: PUSH BP;
// MOV BP,SP; MOV AX,1; the word's test and its jump; for voice 0 the
// playing byte's test and its jump, and AX cleared when it plays; POP BP;
// RETF. Each stretch is charged on the way that runs it; where the later
// ones lie is not known, so they stand at the entry.
template <class D>
void timer_sample_done() {
    DrvHere<D> R{D::Rid::drv_slot_sample_done};
    R.block(5);
    R.enter(0);
    cpu_regs.AX = 1;
    if (R.arg(0) == 0) {
        R.block(2);
        if (R.cs_byte(D::cs::sample_playing) != 0) {
            R.block(1);
            cpu_regs.AX = 0;
        }
    }
    R.block(2);
    R.leave();
    R.ret_far();
}

// The near routine that forces the end of a playing sound at the next
// interrupt (the position past any end, one pass left) and waits until the
// handler has stopped it.
template <class D>
void timer_playback_reset() {
    constexpr uint16_t wait_at = D::timer_driver::reset_wait;
    DrvHere<D> R{D::Rid::playback_reset};
    R.block(5);  // CLI; the three stores through CS; STI
    R.cli();
    R.set_cs_byte(D::cs::nibble_phase, 0);
    R.set_cs_word(D::cs::sample_pos, 0xFFFF);
    R.set_cs_byte(D::cs::repeat_count, 1);
    R.sti(Ip{wait_at});
    for (;;) {
        R.block(2, Ip{wait_at});
        if (R.cs_byte(D::cs::sample_playing) == 0) break;
        R.poll(Ip{wait_at});
    }
    // The RET after the JNZ back: the wait's CMP CS:[byte],0 and JNZ take
    // the eight bytes before it.
    R.block(1, Ip{D::timer_driver::reset_ret});
    R.ret_near();
}

// Init: MOV AL,B6h; OUT 43h,AL (PIT channel 2, mode 3); PUSH CS; CALL the
// silence routine, whose far return comes back to init_return; then the
// driver's own steps from there.
template <class D>
void timer_init_then(void (*rest)(const DrvHere<D>&)) {
    DrvHere<D> R{D::Rid::drv_slot_init};
    R.block(4);
    R.out8(0x43, 0xB6);
    drv_call_silence(R, D::timer_driver::init_return);
    rest(R);
}

// The play routine: nothing for a voice other than 0; else DS saved and set
// to the driver's segment, the playing sound ended, then the driver's own
// steps (its entry at play_return). PUSH BP; MOV BP,SP; CMP word [BP+6],0;
// JZ over the way out; with the reset's call, the 17 bytes up to
// play_return, so the JZ lands 11 bytes in.
template <class D>
void timer_play_then(void (*rest)(const DrvHere<D>&)) {
    DrvHere<D> R{D::Rid::drv_slot_play_sample};
    R.block(4);
    R.enter(0);
    if (R.arg(0) != 0) {
        R.block(2);  // POP BP; RETF
        R.leave();
        return R.ret_far();
    }
    R.block(4, Ip{uint16_t(R.entry + 0x0B)});  // PUSH DS; PUSH CS; POP DS; CALL
    R.push(cpu_regs.DS);
    cpu_regs.DS = R.cs;
    R.call_near(Ip{D::timer_driver::play_return}, D::Rid::playback_reset);
    rest(R);
}
