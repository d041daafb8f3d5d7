#pragma once

#include "drivers/common/lifecycle.h"
#include "drivers/common/opl_write_call.h"
#include "drivers/common/slot_stubs_impl.h"
#include "drivers/kit/driver.h"

namespace lifecycle_detail {

constexpr uint16_t FM_VOICES = 9;
constexpr uint16_t FMA7_VOICE_COUNT = 10;

// AX = 0..8: fm_key_off for each FM channel (it keeps AX). `call_at` is the
// offset of the CALL, the loop's target, three bytes after MOV AX,0; `ret`
// the offset after it.
template <class D>
void key_off_all(const DrvHere<D>& R, uint16_t call_at, uint16_t ret) {
    R.block(1, Ip{uint16_t(call_at - 3)});
    cpu_regs.AX = 0;
    for (;;) {
        R.block(1, Ip{call_at});
        R.call_near(Ip{ret}, D::Rid::fm_key_off);
        R.block(3, Ip{ret});
        cpu_regs.AX = drv_inc16(cpu_regs.AX);
        kit_sub16(cpu_regs.AX, FM_VOICES);
        if (cpu_regs.AX >= FM_VOICES) break;
        R.poll(Ip{call_at});
    }
}

// The silence slot's start on both FM drivers: every FM channel keyed off,
// then the FM sample player stopped, returning to 004Eh.
template <class D>
void silence_fm(const DrvHere<D>& R) {
    key_off_all(R, 0x0042, 0x0045);
    R.block(1, Ip{0x004B});
    R.call_near(Ip{0x004E}, D::Rid::opl_sample_stop);
}

enum class InitFrom { start, at_967, at_96e, at_975, at_97c };

// AX = 0; RETF, after a jump not taken: the driver cannot be used.
template <class D>
void init_fail(const DrvHere<D>& R) {
    R.block(2);
    cpu_regs.AX = 0;
    R.ret_far();
}

template <class D>
void init_from(const DrvHere<D>& R, InitFrom from) {
    using Rid = typename D::Rid;
    using F = InitFrom;
    // Each write's run from the return point of the call before it.
    auto write = [&](uint16_t at, uint8_t reg, uint8_t value, uint16_t ret) { opl_write_call(R, Ip{at}, reg, value, ret); };
    switch (from) {
    case F::start: {
        // Four tries of 12 bytes from 0930h (MOV of the port, CALL, JNC),
        // then AX = 0 and RETF at 0960h, and the calibration's CALL at 0964h,
        // where each JNC lands. Each JNC is a run of its own at the
        // detection's return point, ten bytes into its try; the next try's
        // MOV and CALL and the failure after the last, which a JNC not taken
        // falls into, stand at the start.
        static constexpr uint16_t ports[4] = {0x388, 0x318, 0x288, 0x218};
        bool found = false;
        for (uint16_t k = 0; k < 4; k++) {
            const uint16_t at = uint16_t(0x0930 + 12 * k);
            R.block(2);
            R.set_cs_word(D::cs::opl_base_port, ports[k]);
            R.call_near(Ip{uint16_t(at + 10)}, Rid::opl_detect);
            R.block(1, Ip{uint16_t(at + 10)});
            if (!cpu_regs.CF) {
                found = true;
                break;
            }
        }
        if (!found) return init_fail(R);
        R.block(1, Ip{0x0964});
        R.call_near(Ip{0x0967}, Rid::pit2_calibrate);
        [[fallthrough]];
    }
    case F::at_967: write(0x0967, 0x01, 0x20, 0x096E); [[fallthrough]];  // waveform select on
    case F::at_96e: write(0x096E, 0x08, 0x00, 0x0975); [[fallthrough]];
    case F::at_975: write(0x0975, 0xBD, 0x00, 0x097C); [[fallthrough]];  // no rhythm, depths low
    case F::at_97c: break;
    }
    key_off_all(R, 0x097F, 0x0982);  // MOV AX,0 at 097Ch, the CALL after it
    R.block(2, Ip{0x0988});
    cpu_regs.AX = FMA7_VOICE_COUNT;
    R.ret_far();
}

}  // namespace lifecycle_detail

// AX = 10 when an FM chip answers at 388h, 318h, 288h or 218h (the first
// that does), with the delays calibrated and every channel keyed off; AX = 0
// when none does.
template <class D>
void drv_slot_init() {
    DrvHere<D> R{D::Rid::drv_slot_init};
    lifecycle_detail::init_from(R, lifecycle_detail::InitFrom::start);
}
#define DRV_SLOT_INIT_AT(x) \
    DRV_INNER_AT(drv_slot_init_##x, drv_slot_init_##x, drv_slot_init, lifecycle_detail::init_from, \
                 lifecycle_detail::InitFrom::x)
DRV_SLOT_INIT_AT(at_967)
DRV_SLOT_INIT_AT(at_96e)
DRV_SLOT_INIT_AT(at_975)
DRV_SLOT_INIT_AT(at_97c)
#undef DRV_SLOT_INIT_AT

// Every FM channel keyed off, then the sample voice stopped.
template <class D>
void drv_slot_silence() {
    DrvHere<D> R{D::Rid::drv_slot_silence};
    lifecycle_detail::silence_fm(R);
    R.block(1, Ip{0x004E});
    R.ret_far();
}

template <class D>
void drv_slot_shutdown() {
    DrvHere<D> R{D::Rid::drv_slot_shutdown};
    lifecycle_detail::key_off_all(R, 0x098F, 0x0992);
    R.block(1, Ip{0x0998});
    R.call_near(Ip{0x099B}, D::Rid::opl_sample_stop);
    R.block(1, Ip{0x099B});
    R.ret_far();
}
