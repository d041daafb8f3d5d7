#pragma once

#include "drivers/las7/las_instrument.h"
#include "drivers/las7/las_send.h"

namespace las_instrument_detail {

namespace instrument {
constexpr uint16_t part_value = 0x12, program = 0x44, volume = 0x45, pan = 0x46;
}
constexpr uint16_t PART_BODY_LENGTH = 4;

// The part number a MIDI channel addresses: (c with its low byte's low four
// bits) - 1, but 10 for 10.
inline uint8_t part_of(uint16_t c) {
    uint16_t x = uint16_t(c & 0xFF0F);
    return uint8_t(x == 10 ? 10 : x - 1);
}

enum class From { start, at_5d5, at_5e4, at_5ec };

// Of the routine's return points 5D5h, 5E4h and 5ECh are named, and the
// bytes from 5D5h to 5E4h and from 5ECh to the routine's end at 5FDh fix
// three more: 5DAh after the volume's controller byte, 5F1h after the
// pan's, 5FBh after the pan's data. The program change's two sends return
// to 058Bh and 0595h: the eleven bytes from the start (the frame, the
// status byte's MOV and OR, the CALL) and the ten of the program's run
// have no other form that the 85 bytes to 5D5h hold. The DT1 call returns
// to a place nothing fixes (the byte the room holds past the listed forms
// lies before it, as AND AX,FF0Fh or DEC AL, or after it, as the volume's
// test by MOV AL and OR AL,AL): it stands
// at the routine's own start, 0580h, and the runs after it start there, as
// do the runs after the part number's jump and the volume's status byte's
// after the test.
constexpr uint16_t INSTRUMENT_START = 0x0580, AFTER_STATUS = 0x058B, AFTER_PROGRAM = 0x0595;
constexpr uint16_t AFTER_VOLUME_CONTROLLER = 0x05DA, AFTER_PAN_CONTROLLER = 0x05F1, AFTER_PAN = 0x05FB;

// 0580h PUSH BP; MOV BP,SP; MOV AL,[BP+6]; OR AL,C0h; CALL
// 058Bh LES BX,[BP+0Ch]; the program loaded from the record; CALL mpu_send
// 0595h the part's value and number into the DT1 body (below); CALL sysex_dt1_send
// then the test of the volume, to 05E4h when it is 0
// then MOV AL,[BP+6]; OR AL,B0h; CALL
// 05D5h MOV AL,07h; CALL
// 05DAh the volume loaded from the record; CALL
// 05E4h MOV AL,[BP+6]; OR AL,B0h; CALL
// 05ECh MOV AL,0Ah; CALL
// 05F1h the pan loaded from the record; CALL
// 05FBh POP BP; RETF, which end at 05FDh.
// A status byte's run is three instructions, a constant's two (its MOV and
// CALL: 05D5h-05E4h holds the 07h's five bytes and the volume's run, the
// three instructions of the pan's from 05E4h fill its 8 bytes), a record
// byte's three (LES BX,[BP+0Ch]; MOV AL,ES:[BX+n]; CALL: ten bytes).
template <class D>
void set_instrument_from(const DrvHere<D>& R, From from) {
    using las_send_detail::call_send;
    using las_send_detail::run_send;
    namespace ins = instrument;
    constexpr uint32_t STATUS_RUN = 3, CONSTANT_RUN = 2, FIELD_RUN = 3;
    const Ip start{INSTRUMENT_START};
    if (from == From::start) {
        R.block(2 + STATUS_RUN);
        R.enter(0);
    }
    // The frame's words are read where each run loads them: the channel
    // [BP+6] for each status byte (MOV AL, its low byte) and for the part's
    // number (MOV AX, the word), the record's pointer [BP+0Ch] (LES, the
    // offset word first) for each record byte's run; the DT1 run takes the
    // part's value through the ES:BX the program's run loaded.
    auto status_channel = [&] { return R.arg_byte(0); };
    auto record = [&] { return R.arg_far(3); };
    auto byte_of = [&](Far rec, uint16_t f) { return R.byte_at(rec.seg, uint16_t(rec.off + f)); };
    bool volume_sent = from == From::at_5d5;
    if (from == From::start) {
        call_send(R, uint8_t(0xC0 | status_channel()), AFTER_STATUS);
        const Far rec = record();
        run_send(R, Ip{AFTER_STATUS}, FIELD_RUN, byte_of(rec, ins::program), AFTER_PROGRAM);
        // MOV AL,ES:[BX+12h]; MOV CS:[194h],AL; MOV AX,[BP+6]; AND AL,0Fh;
        // CMP AX,10; JE (6); DEC AX (1); MOV CL,4; SHL AL,CL; AND CS:[193h],
        // 0Fh; OR CS:[193h],AL; PUSH CS; POP ES; MOV BX,191h; MOV CX,4;
        // CALL (9). The first run starts at the program's return point; the
        // runs after the JE, at places not fixed, at the start.
        R.block(6, Ip{AFTER_PROGRAM});
        R.set_cs_byte(uint16_t(D::cs::sysex_part_body + 3), byte_of(rec, ins::part_value));
        const uint16_t c = R.arg(0);
        if (uint16_t(c & 0xFF0F) != 10) R.block(1, start);
        R.block(9, start);
        // AND CS:[193h],0Fh; OR CS:[193h],AL: the address byte is written
        // twice, its high four bits first cleared, then the part's set
        // (the 85 bytes to 05D5h hold no form that writes it once).
        const uint16_t address_low = uint16_t(D::cs::sysex_part_body + 2);
        R.set_cs_byte(address_low, uint8_t(R.cs_byte(address_low) & 0x0F));
        R.set_cs_byte(address_low, uint8_t(R.cs_byte(address_low) | uint8_t(part_of(c) << 4)));
        cpu_regs.ES = R.cs;
        cpu_regs.BX = D::cs::sysex_part_body;
        cpu_regs.CX = PART_BODY_LENGTH;
        R.call_near(start, D::Rid::sysex_dt1_send);
        // The volume's test: the record's pointer loaded again (ES is the
        // body's now), its byte tested.
        R.block(3, start);
        volume_sent = byte_of(record(), ins::volume) != 0;
        if (volume_sent) run_send(R, start, STATUS_RUN, uint8_t(0xB0 | status_channel()), 0x05D5);
    }
    if (volume_sent) {
        run_send(R, Ip{0x05D5}, CONSTANT_RUN, 0x07, AFTER_VOLUME_CONTROLLER);
        run_send(R, Ip{AFTER_VOLUME_CONTROLLER}, FIELD_RUN, byte_of(record(), ins::volume), 0x05E4);
    }
    if (from != From::at_5ec) run_send(R, Ip{0x05E4}, STATUS_RUN, uint8_t(0xB0 | status_channel()), 0x05EC);
    run_send(R, Ip{0x05EC}, CONSTANT_RUN, 0x0A, AFTER_PAN_CONTROLLER);
    run_send(R, Ip{AFTER_PAN_CONTROLLER}, FIELD_RUN, byte_of(record(), ins::pan), AFTER_PAN);
    las_send_detail::frame_return(R, AFTER_PAN);
}

}  // namespace las_instrument_detail

// One DT1 message around the game's body (count, far pointer).
template <class D>
void las_send_sysex() {
    DrvHere<D> R{D::Rid::drv_slot_send_sysex};
    // 031Bh PUSH BP; MOV BP,SP; LES BX,[BP+8]; MOV CX,[BP+6]; CALL
    // 0327h POP BP; RETF
    R.block(5);
    R.enter(0);
    Far body = R.arg_far(1);
    cpu_regs.ES = body.seg;
    cpu_regs.BX = body.off;
    cpu_regs.CX = R.arg(0);
    R.call_near(Ip{0x0327}, D::Rid::sysex_dt1_send);
    las_send_detail::frame_return(R, 0x0327);
}

// A channel's program, its part's value by DT1, its volume and pan.
template <class D>
void las_set_instrument() {
    DrvHere<D> R{D::Rid::drv_slot_set_instrument};
    las_instrument_detail::set_instrument_from(R, las_instrument_detail::From::start);
}
template <class D>
void las_set_instrument_at_5d5() {
    DrvHere<D> R{D::Rid::drv_slot_set_instrument_at_5d5};
    las_instrument_detail::set_instrument_from(R, las_instrument_detail::From::at_5d5);
}
template <class D>
void las_set_instrument_at_5e4() {
    DrvHere<D> R{D::Rid::drv_slot_set_instrument_at_5e4};
    las_instrument_detail::set_instrument_from(R, las_instrument_detail::From::at_5e4);
}
template <class D>
void las_set_instrument_at_5ec() {
    DrvHere<D> R{D::Rid::drv_slot_set_instrument_at_5ec};
    las_instrument_detail::set_instrument_from(R, las_instrument_detail::From::at_5ec);
}
