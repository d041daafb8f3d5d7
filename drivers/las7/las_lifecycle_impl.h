#pragma once

#include "drivers/las7/las_lifecycle.h"
#include "drivers/las7/las_send.h"

namespace las_lifecycle_detail {

constexpr uint16_t INIT_BODY_LENGTH = 23;
constexpr uint16_t MIDI_DRIVER = 0xFFF6;

// Up to 65535 tries of an interface command until it is acknowledged:
// MOV CX,FFFFh at `set_at`; the loop's head (MOV AL,n; CALL mpu_command) at
// `loop_at`; OR AX,AX; LOOPNZ at the call's return point `ret`.
template <class D>
void command_until_acknowledged(const DrvHere<D>& R, uint8_t command, uint16_t set_at, uint16_t loop_at,
                                uint16_t ret) {
    R.block(1, Ip{set_at});
    cpu_regs.CX = 0xFFFF;
    for (;;) {
        R.block(2, Ip{loop_at});
        cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00) | command);
        R.call_near(Ip{ret}, D::Rid::mpu_command);
        R.block(2, Ip{ret});  // OR AX,AX; LOOPNZ back
        if (cpu_regs.AX == 0) break;
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(Ip{loop_at});
    }
}

// PUSH CS and a near call of the channel reset, whose RETF drops both.
template <class D>
void call_reset_channels(const DrvHere<D>& R, uint16_t ret) {
    R.block(2);
    R.push(R.cs);
    R.push(ret);
    DrvHere<D>::run(D::Rid::midi_reset_channels);
    cpu_regs.CS = R.cs;
}

template <class D>
void init_tail(const DrvHere<D>& R) {
    R.block(2, Ip{0x042F});
    cpu_regs.AX = MIDI_DRIVER;
    R.ret_far();
}

// All notes off and reset all controllers on channels 15 down to 1, the
// channel in DH; `from` sends of the channel in DH already made.
// 044Eh MOV DH,0Fh
// 0450h MOV AL,DH; OR AL,B0h; CALL mpu_send
// 0457h, 045Ch MOV AL,7Bh / 00h; CALL mpu_send
// 0461h the status byte again; CALL mpu_send
// 0468h, 046Dh MOV AL,79h / 00h; CALL mpu_send
// 0472h DEC DH; JG 0450h
// 0476h RETF
// (the note on's slot code follows at 0477h: the lengths put the loop's
// head, the last send's return point and the RETF there, from every entry.)
template <class D>
void reset_channels_from(const DrvHere<D>& R, int from) {
    constexpr uint16_t HEAD = 0x0450, LAST_SENT = 0x0472, EXIT = 0x0476;
    if (from == 0) {
        R.block(1);
        cpu_regs.DX = uint16_t((cpu_regs.DX & 0x00FF) | 0x0F00);
    }
    for (;;) {
        uint8_t c = uint8_t(cpu_regs.DX >> 8);
        const las_send_detail::Run channel[6] = {{uint8_t(0xB0 | c), 0x0457, 3}, {0x7B, 0x045C}, {0x00, 0x0461},
                                                 {uint8_t(0xB0 | c), 0x0468, 3}, {0x79, 0x046D}, {0x00, LAST_SENT}};
        las_send_detail::run_sends(R, channel, size_t(from), Ip{HEAD}, 0);
        from = 0;
        R.block(2, Ip{LAST_SENT});
        // DEC DH (CF kept); JG: back while the count was above 1, signed,
        // so that 80h, entered at an inner point, ends the loop.
        const uint8_t cf = cpu_regs.CF;
        uint8_t next = uint8_t(kit_sub8(c, 1));
        cpu_regs.CF = cf;
        cpu_regs.DX = uint16_t((cpu_regs.DX & 0x00FF) | next << 8);
        if (cpu_regs.ZF || cpu_regs.SF != cpu_regs.OF) break;
        R.poll(Ip{HEAD});
    }
    R.block(1, Ip{EXIT});
    R.ret_far();
}

}  // namespace las_lifecycle_detail

// Reset, UART mode, the channels quiet, the start-up block; always a MIDI
// driver (AX = FFF6h).
template <class D>
void las_init() {
    namespace l = las_lifecycle_detail;
    DrvHere<D> R{D::Rid::drv_slot_init};
    // 0406h MOV CX,FFFFh; 0409h MOV AL,FFh; CALL mpu_command; 040Eh the
    // test and LOOPNZ 0409h: the first try's places agree in every layout
    // of the 41 bytes to the DT1 send's return point (042Fh). Past that
    // loop they do not (the test as OR AX,AX or CMP AX,0, ES from CS by
    // PUSH CS; POP ES or through AX, the loop by LOOPNZ or JZ and LOOP all
    // fill them in some pairing): the second loop's head and jumps back, the
    // later calls' return points and the runs after them stand at the
    // routine's start, 0406h.
    const uint16_t start = R.entry;
    l::command_until_acknowledged(R, 0xFF, start, 0x0409, 0x040E);
    l::command_until_acknowledged(R, 0x3F, start, start, start);
    l::call_reset_channels(R, start);
    R.block(5);
    cpu_regs.ES = R.cs;
    cpu_regs.BX = D::cs::sysex_init_body;
    cpu_regs.CX = l::INIT_BODY_LENGTH;
    R.call_near(Ip{0x042F}, D::Rid::sysex_dt1_send);
    l::init_tail(R);
}

template <class D>
void las_init_at_42f() {
    DrvHere<D> R{D::Rid::drv_slot_init_at_42f};
    las_lifecycle_detail::init_tail(R);
}

// The channels quiet, the interface reset, then 65535 reads of its data port.
template <class D>
void las_shutdown() {
    namespace l = las_lifecycle_detail;
    DrvHere<D> R{D::Rid::drv_slot_shutdown};
    // 0433h PUSH CS; CALL the channel reset; 0437h MOV CX,FFFFh;
    // 043Ah MOV AL,FFh; CALL mpu_command; 043Fh the test and LOOPNZ 043Ah:
    // every layout of the 27 bytes to the channel reset (044Eh) puts these
    // there. Past the LOOPNZ they differ by a byte (OR AX,AX and a pad, or
    // CMP AX,0): the read loop's set-up and head and the RETF stand at the
    // routine's start, 0433h.
    l::call_reset_channels(R, 0x0437);
    l::command_until_acknowledged(R, 0xFF, 0x0437, 0x043A, 0x043F);
    R.block(2);
    cpu_regs.DX = 0x330;
    cpu_regs.CX = 0xFFFF;
    for (;;) {
        R.block(2, Ip{0x0433});
        cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00) | R.in8(cpu_regs.DX));
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(Ip{0x0433});
    }
    R.block(1);
    R.ret_far();
}

template <class D>
void las_reset_channels() {
    DrvHere<D> R{D::Rid::midi_reset_channels};
    las_lifecycle_detail::reset_channels_from(R, 0);
}
#define LAS_RESET_AT(x, from) \
    DRV_ENTRY_AT(las_reset_channels_##x, midi_reset_channels_##x, las_lifecycle_detail::reset_channels_from, from)
LAS_RESET_AT(at_457, 1)
LAS_RESET_AT(at_45c, 2)
LAS_RESET_AT(at_461, 3)
LAS_RESET_AT(at_468, 4)
LAS_RESET_AT(at_46d, 5)
#undef LAS_RESET_AT
