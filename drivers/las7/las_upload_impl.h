#pragma once

#include "drivers/las7/las_send.h"
#include "drivers/las7/las_upload.h"

namespace las_upload_detail {

constexpr uint16_t UPLOAD_MESSAGE_PAUSE = 65000;
constexpr uint8_t PATCH_MEMORY = 0x05, TIMBRE_MEMORY = 0x08, MEMORY_GROUP = 2;
constexpr uint16_t PATCH_BYTES = 8, TIMBRE_BYTES = 246;

enum class From { start, at_330, at_380, at_386, at_3cb, at_3d1 };

// Where the runs stand that a jump not taken falls into (the wrap, the
// timbre message, the JMP back to the record loop, the JMP to the way out
// for a count of 0): at the routine's start.
constexpr uint16_t UPLOAD_START = 0x0329;
// Where the forward jumps land, as the rooms' bytes put them: the group's
// POP and test at the wrap's join, the count's step (the group test's JNZ
// lands on it), the way out (the count's JZ and the JMP for a count of 0).
constexpr uint16_t GROUP_TEST = 0x039F, COUNT_STEP = 0x03DB, WAY_OUT = 0x03EC;

// One run up to a DT1 message's CALL, `n` instructions from `at`: the
// message's address into the buffer's first three bytes, for a patch its
// record's timbre group kept on the stack, its body copied from DS:SI on by
// REP MOVSB, BX and CX loaded, CALL sysex_dt1_send.
template <class D>
void message(const DrvHere<D>& R, Ip at, uint32_t n, uint8_t memory, uint16_t middle_at, uint16_t low_at,
             uint16_t bytes, uint16_t ret, bool keep_group) {
    R.block(n, at);
    R.set_cs_byte(D::cs::dt1_buffer, memory);
    R.set_cs_byte(uint16_t(D::cs::dt1_buffer + 1), R.cs_byte(middle_at));
    R.set_cs_byte(uint16_t(D::cs::dt1_buffer + 2), R.cs_byte(low_at));
    // PUSH [SI]: the record's first word, its timbre group the low byte;
    // AL keeps the address's low byte.
    if (keep_group) R.push(R.word_at(cpu_regs.DS, cpu_regs.SI));
    cpu_regs.DF = 0;
    cpu_regs.CX = bytes;
    cpu_cycles += bytes;  // REP MOVSB
    cpu_video_wait_cycles += bytes;
    for (uint16_t i = 0; i < bytes; i++)
        R.set_cs_byte(uint16_t(D::cs::dt1_buffer + 3 + i), R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.SI + i)));
    cpu_regs.DI = uint16_t(D::cs::dt1_buffer + 3 + bytes);
    cpu_regs.SI = uint16_t(cpu_regs.SI + bytes);
    cpu_regs.BX = D::cs::dt1_buffer;
    cpu_regs.CX = uint16_t(bytes + 3);
    R.call_near(Ip{ret}, D::Rid::sysex_dt1_send);
}

template <class D>
void pause(const DrvHere<D>& R, uint16_t at, uint16_t ret) {
    R.block(2, Ip{at});
    cpu_regs.AX = UPLOAD_MESSAGE_PAUSE;
    R.call_near(Ip{ret}, D::Rid::pit2_delay);
}

template <class D>
void upload_from(const DrvHere<D>& R, From from) {
    using F = From;
    using cs = typename D::cs;
    const Ip start{UPLOAD_START};
    if (from == F::start) {
        R.block(6);
        R.enter(0);
        R.pushf();
        R.push_regs(Reg::SI, Reg::DI, Reg::DS);
    }
    // Where the record loop starts: 0 a record's patch, 1 the pause after
    // it, 2 the patch address, 3 the pause after a timbre, 4 the timbre address.
    int stage = from == F::at_380 ? 1 : from == F::at_386 ? 2 : from == F::at_3cb ? 3 : from == F::at_3d1 ? 4 : 0;
    // 0330h-0356h, 38 bytes: PUSH ES; the four bytes zeroed from AL (XOR
    // and four stores through CS:); LDS SI; ES = CS through AX (two); LODSB;
    // the count's store; OR AL,AL; JNZ over the JMP to the way out, which a
    // short jump cannot reach from here. A count of 0 runs that JMP too.
    bool none = false;
    if (from <= F::at_330) {
        R.block(13, Ip{0x0330});
        R.push(cpu_regs.ES);
        for (uint16_t off : {cs::upload_patch_middle, cs::upload_patch_low, cs::upload_timbre_middle,
                             cs::upload_timbre_low})
            R.set_cs_byte(off, 0);
        cpu_regs.SI = R.arg(0);
        cpu_regs.DS = R.arg(1);
        cpu_regs.ES = R.cs;
        uint8_t n = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        R.set_cs_byte(cs::upload_records_left, n);
        if (n == 0) {
            R.block(1, start);
            none = true;
        }
    }
    if (!none) {
        for (;;) {
            if (stage == 0) {
                // The patch's address first, then its record's timbre group
                // kept on the stack, then the patch itself: the address's
                // five instructions, the PUSH, CLD, DI and CX, REP MOVSB, BX
                // and CX, CALL.
                message(R, Ip{0x0356}, 13, PATCH_MEMORY, cs::upload_patch_middle, cs::upload_patch_low, PATCH_BYTES,
                        0x0380, true);
            }
            if (stage <= 1) pause(R, 0x0380, 0x0386);
            if (stage <= 2) {
                // The low byte takes its sum of 8 first (its load, ADD,
                // store, the test of bit 7 and the jump past the wrap: 14
                // bytes); one that reaches bit 7 is then set to 0, and only
                // after that the middle byte counts up (two more, 11 bytes).
                // Then, at the join 039Fh, POP AX, the compare with 2 and
                // its jump (5 bytes). 0386h-03CBh, 69 bytes, holds these and
                // the timbre message's run (39 bytes), so the join stands
                // where they put it.
                R.block(5, Ip{0x0386});
                uint8_t low = uint8_t(R.cs_byte(cs::upload_patch_low) + 8);
                R.set_cs_byte(cs::upload_patch_low, low);
                if (low & 0x80) {
                    R.block(2, start);
                    R.set_cs_byte(cs::upload_patch_low, 0);
                    R.set_cs_byte(cs::upload_patch_middle, uint8_t(R.cs_byte(cs::upload_patch_middle) + 1));
                }
                R.block(3, Ip{GROUP_TEST});
                cpu_regs.AX = R.pop();
            }
            bool timbre = stage >= 3 || uint8_t(cpu_regs.AX) == MEMORY_GROUP;
            if (timbre) {
                if (stage <= 2)
                    message(R, start, 11, TIMBRE_MEMORY, cs::upload_timbre_middle, cs::upload_timbre_low, TIMBRE_BYTES,
                            0x03CB, false);
                if (stage <= 3) pause(R, 0x03CB, 0x03D1);
                // The middle byte's load, ADD and store through AL, as the
                // patch address's advance.
                R.block(3, Ip{0x03D1});
                R.set_cs_byte(cs::upload_timbre_middle, uint8_t(R.cs_byte(cs::upload_timbre_middle) + 2));
            }
            // The count's load, DEC, store and test, JZ the way out; JMP
            // 0356h: the loop's head lies past a short jump's reach back from
            // here. 03D1h-03F3h, 34 bytes, holds the advance (10), these
            // (17) and the way out (7): the count's step at 03DBh, the way
            // out at 03ECh.
            R.block(5, Ip{COUNT_STEP});
            uint8_t left = uint8_t(R.cs_byte(cs::upload_records_left) - 1);
            R.set_cs_byte(cs::upload_records_left, left);
            if (left == 0) break;
            R.block(1, start);
            stage = 0;
            R.poll(Ip{0x0356});
        }
    }
    R.block(7, Ip{WAY_OUT});
    R.pop_regs(Reg::ES, Reg::DS, Reg::DI, Reg::SI);
    uint8_t was = cpu_regs.IF;
    R.popf();
    if (!was && cpu_regs.IF && cpu_irq_hook) cpu_irq_hook();
    cpu_regs.BP = R.pop();
    R.ret_far();
}

}  // namespace las_upload_detail

// The game's patches and timbres, one DT1 message each, into the MT-32's
// patch and timbre memories.
template <class D>
void las_upload() {
    DrvHere<D> R{D::Rid::drv_slot_upload_data};
    las_upload_detail::upload_from(R, las_upload_detail::From::start);
}
#define LAS_UPLOAD_AT(x) \
    DRV_ENTRY_AT(las_upload_##x, drv_slot_upload_data_##x, las_upload_detail::upload_from, las_upload_detail::From::x)
LAS_UPLOAD_AT(at_330)
LAS_UPLOAD_AT(at_380)
LAS_UPLOAD_AT(at_386)
LAS_UPLOAD_AT(at_3cb)
LAS_UPLOAD_AT(at_3d1)
#undef LAS_UPLOAD_AT
