#pragma once

#include "drivers/las7/las_mpu.h"
#include "drivers/las7/las_send.h"

namespace las_mpu_detail {

constexpr uint16_t DATA = 0x330, STATUS = 0x331;
constexpr uint8_t BUSY = 0x40, NOTHING_WAITS = 0x80, ACK = 0xFE;
constexpr uint16_t RING_SIZE = 40;
constexpr uint16_t SYSEX_BYTE_PAUSE = 1000;

// DT1: F0h 41h 10h 16h 12h, the body with its sum in DX and a pause after
// each byte, the checksum, F7h. `from`: 0 the start, 1 to 4 after header
// byte 1 to 4, 5 the pause after a body byte, 6 the end byte.
// 02B2h PUSH SI; MOV SI,BX; MOV AL,F0h; CALL mpu_send
// 02BAh, 02BFh, 02C4h, 02C9h MOV AL,nn; CALL mpu_send
// 02CEh MOV DX,0
// 02D1h body: MOV AL,ES:[SI]; MOV AH,0; ADD DX,AX; CALL mpu_send
// 02DBh MOV AX,1000; CALL pit2_delay
// 02E1h INC SI; LOOP body
// 02E4h the checksum's three instructions into AL; CALL mpu_send
// 02EDh MOV AL,F7h; CALL mpu_send
// 02F2h POP SI; RET
// The lengths fix every place: 02C9h to 02DBh holds the 12h send, the
// sum's clearing (MOV DX,0, the one form that fills the room) and a body
// byte; 02DBh to 02EDh the pause, the loop's foot, the checksum and its send.
template <class D>
void dt1_from(const DrvHere<D>& R, int from) {
    using las_send_detail::call_send;
    constexpr uint16_t CLEAR = 0x02CE, BODY_BYTE = 0x02D1, PAUSE = 0x02DB, NEXT = 0x02E1, CHECKSUM = 0x02E4,
                       END_BYTE = 0x02ED, EXIT = 0x02F2;
    const las_send_detail::Run header[5] = {{0xF0, 0x02BA}, {0x41, 0x02BF}, {0x10, 0x02C4}, {0x16, 0x02C9}, {0x12, CLEAR}};
    if (from == 0) {
        R.block(4);
        R.push_regs(Reg::SI);
        cpu_regs.SI = cpu_regs.BX;
        call_send(R, header[0].byte, header[0].ret);
        from = 1;
    }
    if (from <= 4) {
        las_send_detail::run_sends(R, header, size_t(from), Ip{R.entry}, 0);
        R.block(1, Ip{CLEAR});
        cpu_regs.DX = 0;
    }
    if (from <= 5) {
        bool pause_first = from == 5;
        for (;;) {
            if (!pause_first) {
                R.block(4, Ip{BODY_BYTE});
                uint8_t b = R.byte_at(cpu_regs.ES, cpu_regs.SI);
                cpu_regs.AX = b;
                cpu_regs.DX = uint16_t(cpu_regs.DX + b);
                call_send(R, b, PAUSE);
            }
            pause_first = false;
            R.block(2, Ip{PAUSE});
            cpu_regs.AX = SYSEX_BYTE_PAUSE;
            R.call_near(Ip{NEXT}, D::Rid::pit2_delay);
            R.block(2, Ip{NEXT});
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll(Ip{BODY_BYTE});
        }
        R.block(4, Ip{CHECKSUM});
        call_send(R, uint8_t((0 - uint8_t(cpu_regs.DX)) & 0x7F), END_BYTE);
    }
    las_send_detail::run_send(R, Ip{END_BYTE}, 2, 0xF7, EXIT);
    R.block(2, Ip{EXIT});
    R.pop_regs(Reg::SI);
    R.ret_near();
}

}  // namespace las_mpu_detail

// Waits until PIT channel 2, started from FFFFh, has counted down past
// FFFFh - AX; its gate on meanwhile.
// 0195h PUSH AX; PUSH CX; MOV CX,FFFFh; SUB CX,AX; MOV AL,B6h; OUT 43h,AL;
//       MOV AL,FFh; OUT 42h,AL; MOV AL,FFh; OUT 42h,AL; IN AL,61h; OR AL,1;
//       OUT 61h,AL (25 bytes)
// 01AEh latch: MOV AL,80h; OUT 43h,AL; IN AL,42h; MOV AH,AL; IN AL,42h;
//       XCHG AH,AL; CMP AX,CX; JAE latch (16 bytes)
// 01BEh IN AL,61h; AND AL,FEh; OUT 61h,AL; POP CX; POP AX; RET (9 bytes)
// The 50 bytes to the next routine hold the steps (48 bytes) with one
// instruction more before the loop; the fill that keeps the loop's 8 a
// round, the two pushes and the 6 after it is the second MOV AL,FFh.
template <class D>
void las_pit2_delay() {
    constexpr uint16_t LATCH = 0x01AE, GATE_OFF = 0x01BE;
    DrvHere<D> R{D::Rid::pit2_delay};
    R.block(13);
    R.push_regs(Reg::AX, Reg::CX);
    cpu_regs.CX = uint16_t(~cpu_regs.AX);
    R.out8(0x43, 0xB6);
    R.out8(0x42, 0xFF);
    R.out8(0x42, 0xFF);
    R.out8(0x61, uint8_t(R.in8(0x61) | 0x01));
    for (;;) {
        R.block(8, Ip{LATCH});
        R.out8(0x43, 0x80);
        uint8_t lo = R.in8(0x42);
        uint8_t hi = R.in8(0x42);
        uint16_t count = uint16_t(hi << 8 | lo);
        kit_sub16(count, cpu_regs.CX);
        if (count < cpu_regs.CX) break;
        R.poll(Ip{LATCH});
    }
    R.block(6, Ip{GATE_OFF});
    R.out8(0x61, uint8_t(R.in8(0x61) & 0xFE));
    R.pop_regs(Reg::CX, Reg::AX);
    R.ret_near();
}

// AL: a command for the interface; AX = 0 when it answers FEh, else FFFFh.
// PUSH CX; PUSH DX; PUSH AX; MOV DX,331h; MOV CX,FFFFh
// busy: IN AL,DX; TEST AL,40h; JZ ready
//       LOOP busy
//       POP AX; MOV AX,FFFFh; JMP done
// ready: CLI; POP AX; OUT DX,AL; MOV CX,FFFFh
// wait: IN AL,DX; TEST AL,80h; JZ answer
//       LOOP wait
//       MOV AX,FFFFh; JMP done
// answer: DEC DX; IN AL,DX; CMP AL,FEh; MOV AX,0; JE done
//       DEC AX
// done: STI; POP DX; POP CX; RET
// Where its loops and the STI lie in its code is not known: their runs,
// jumps back and the STI stand at its entry.
template <class D>
void las_mpu_command() {
    namespace m = las_mpu_detail;
    DrvHere<D> R{D::Rid::mpu_command};
    R.block(5);
    R.push_regs(Reg::CX, Reg::DX, Reg::AX);
    cpu_regs.DX = m::STATUS;
    cpu_regs.CX = 0xFFFF;
    bool ready = false;
    for (;;) {
        R.block(3);
        if (!(R.in8(m::STATUS) & m::BUSY)) {
            ready = true;
            break;
        }
        R.block(1);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll();
    }
    if (!ready) {
        R.block(3);
        cpu_regs.AX = R.pop();
        cpu_regs.AX = 0xFFFF;
    } else {
        R.block(4);
        R.cli();
        cpu_regs.AX = R.pop();
        R.out8(m::STATUS, uint8_t(cpu_regs.AX));
        cpu_regs.CX = 0xFFFF;
        bool answered = false;
        for (;;) {
            R.block(3);
            if (!(R.in8(m::STATUS) & m::NOTHING_WAITS)) {
                answered = true;
                break;
            }
            R.block(1);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll();
        }
        if (answered) {
            R.block(5);
            cpu_regs.AX = R.in8(m::DATA) == m::ACK ? 0 : 0xFFFF;
            if (cpu_regs.AX) R.block(1);
        } else {
            R.block(2);
            cpu_regs.AX = 0xFFFF;
        }
    }
    R.block(4);
    R.sti();
    R.pop_regs(Reg::DX, Reg::CX);
    R.ret_near();
}

// AL: one byte for the synthesiser, written once the interface takes it;
// bytes the interface offers meanwhile go into the input ring.
// PUSH CX; PUSH DX; PUSH AX; MOV DX,331h
// head: IN AL,DX; TEST AL,40h; JZ out
//       TEST AL,80h; JNZ head
//       PUSH SI; DEC DX; IN AL,DX; INC DX; MOV SI,[172h]; MOV [SI+14Ah],AL;
//       INC SI; CMP SI,40; JNE keep
//       XOR SI,SI
// keep: MOV [172h],SI; POP SI; JMP head
// out:  POP AX; DEC DX; OUT DX,AL; XOR AX,AX; POP DX; POP CX; RET
// No text places the loop's head: its runs and the polls of its jumps back
// stand at the entry.
template <class D>
void las_mpu_send() {
    namespace m = las_mpu_detail;
    DrvHere<D> R{D::Rid::mpu_send};
    R.block(4);
    R.push_regs(Reg::CX, Reg::DX, Reg::AX);
    cpu_regs.DX = m::STATUS;
    for (;;) {
        R.block(3);
        uint8_t status = R.in8(m::STATUS);
        if (!(status & m::BUSY)) break;
        R.block(2);
        if (!(status & m::NOTHING_WAITS)) {
            R.block(9);
            R.push_regs(Reg::SI);
            uint8_t b = R.in8(m::DATA);
            uint16_t pos = R.cs_word(D::cs::midi_in_write_pos);
            R.set_cs_byte(uint16_t(D::cs::midi_in_ring + pos), b);
            pos = uint16_t(pos + 1);
            if (pos == m::RING_SIZE) {
                R.block(1);
                pos = 0;
            }
            R.block(3);
            R.set_cs_word(D::cs::midi_in_write_pos, pos);
            R.pop_regs(Reg::SI);
        }
        R.poll();
    }
    R.block(7);
    cpu_regs.AX = R.pop();
    R.out8(m::DATA, uint8_t(cpu_regs.AX));
    cpu_regs.AX = 0;
    R.pop_regs(Reg::DX, Reg::CX);
    R.ret_near();
}

#define LAS_DT1_AT(x, from) \
    DRV_ENTRY_AT(las_dt1_##x, sysex_dt1_send_##x, las_mpu_detail::dt1_from, from)
template <class D>
void las_dt1() {
    DrvHere<D> R{D::Rid::sysex_dt1_send};
    las_mpu_detail::dt1_from(R, 0);
}
LAS_DT1_AT(at_2ba, 1)
LAS_DT1_AT(at_2bf, 2)
LAS_DT1_AT(at_2c4, 3)
LAS_DT1_AT(at_2c9, 4)
LAS_DT1_AT(at_2db, 5)
LAS_DT1_AT(at_2ed, 6)
#undef LAS_DT1_AT
