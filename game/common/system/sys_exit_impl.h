// The game's ways out and its error handlers (see sys_exit.h). Included only
// by the file of each program that instantiates it.
#pragma once

#include "game/common/system/sys_exit.h"
#include "game/kit/routine.h"

namespace sys_exit_detail {

constexpr uint16_t EXIT_SLOTS = 10;  // and the terminator slot behind them
constexpr uint16_t VECTOR24_OFF = 0x0090, VECTOR24_SEG = 0x0092;

}  // namespace sys_exit_detail

template <class P>
void sys_fatal_error() {
    Here<P> R{P::Rid::sys_fatal_error};
    // Never returns: its own return address goes, so that the caller's
    // format and values lie at the top of the stack for the calls below.
    R.block(2);
    R.pop();
    R.pop();
    R.block(1);
    R.call_far(P::Rid::surf_select_screen);
    R.block(1);
    R.call_far(P::Rid::rtl_printf);  // once on the game's screen
    R.block(1);
    R.call_far(P::Rid::input_wait_key);
    R.block(1);
    R.call_far(P::Rid::sys_run_exit_handlers);
    R.block(1);
    R.call_far(P::Rid::rtl_printf);  // again on the screen the exit routines left
    R.block(2);
    R.pop();
    R.call_far(P::Rid::rtl_abort);  // exit code 3
}

template <class P>
void sys_critical_error_gate() {
    Here<P> R{P::Rid::sys_critical_error_gate};
    // Nine pushes; MOV BX to the handler's pointer; MOV AX,SS; MOV DS,AX; POP
    // AX; CALL FAR CS:[BX].
    R.block(14);
    R.push_regs(Reg::BX, Reg::DX, Reg::CX, Reg::SI, Reg::DI, Reg::DS, Reg::ES, Reg::BP, Reg::AX);
    cpu_regs.BX = P::cs::crit_handler;
    cpu_regs.AX = cpu_regs.SS;
    cpu_regs.DS = cpu_regs.AX;
    cpu_regs.AX = R.pop();
    R.call_ptr(R.far_at(R.cs, P::cs::crit_handler));
    // The handler's AX goes back to DOS: AL is the action.
    R.block(9);
    R.pop_regs(Reg::BP, Reg::ES, Reg::DS, Reg::DI, Reg::SI, Reg::CX, Reg::DX, Reg::BX);
    R.iret();
}

template <class P>
void sys_install_critical_handler() {
    using namespace sys_exit_detail;
    Here<P> R{P::Rid::sys_install_critical_handler};
    // PUSH BP, MOV BP,SP, PUSH DS; PUSH CS, the restorer's offset by MOV and
    // PUSH; PUSH CS and the near call (the segment's own).
    R.enter(0);
    R.block(8);
    R.push(cpu_regs.DS);
    R.call_far(P::Rid::sys_add_exit_handler, Here<P>::far_to(P::Rid::sys_restore_critical_handler));
    // ADD SP,4; the handler's two words through AX (MOV, MOV CS: each);
    // ES = 0 through AX, MOV BX,0090h; the vector's two words through AX;
    // DS = CS (PUSH CS, POP DS); MOV DX; MOV AX; INT 21h.
    R.block(17);
    R.set_far_at(R.cs, P::cs::crit_handler, R.arg_far(0));
    // The vector is read through ES:BX = 0000:0090, which stay so.
    cpu_regs.ES = 0;
    cpu_regs.BX = VECTOR24_OFF;
    R.set_word_at(R.cs, P::cs::crit_saved_vector, R.word_at(0, VECTOR24_OFF));
    R.set_word_at(R.cs, uint16_t(P::cs::crit_saved_vector + 2), R.word_at(0, VECTOR24_SEG));
    cpu_regs.DS = R.cs;
    cpu_regs.DX = Here<P>::at(P::Rid::sys_critical_error_gate).off;
    cpu_regs.AX = 0x2524;
    R.intr(0x21);
    R.block(3);
    cpu_regs.DS = R.pop();
    R.leave_ret_far();
}

template <class P>
void sys_restore_critical_handler() {
    Here<P> R{P::Rid::sys_restore_critical_handler};
    R.block(4);
    R.push(cpu_regs.DS);
    // MOV AX,[segment]; SUB AX,[offset]: two equal words (both 0 when
    // nothing was installed) leave the vector alone, and AX 0 with the
    // subtraction's flags.
    uint16_t seg = R.word_at(R.cs, uint16_t(P::cs::crit_saved_vector + 2));
    uint16_t off = R.word_at(R.cs, P::cs::crit_saved_vector);
    cpu_regs.AX = uint16_t(kit_sub16(seg, off));
    if (seg != off) {
        R.block(4);
        cpu_regs.DX = off;
        cpu_regs.DS = seg;
        cpu_regs.AX = 0x2524;
        R.intr(0x21);
    }
    R.block(2);
    cpu_regs.DS = R.pop();
    R.ret_far();
}

template <class P>
void sys_install_divide_handler() {
    Here<P> R{P::Rid::sys_install_divide_handler};
    R.block(4);
    if (R.ds_word(P::ds::divide_saved_seg) == 0 && R.ds_word(P::ds::divide_saved_off) == 0) {
        R.block(2);  // MOV AX,3500h; INT 21h
        cpu_regs.AX = 0x3500;
        R.intr(0x21);
        R.block(2);  // the vector's two stores, after the call that returns it
        R.set_ds_word(P::ds::divide_saved_seg, cpu_regs.ES);
        R.set_ds_word(P::ds::divide_saved_off, cpu_regs.BX);
    }
    // DS = CS (PUSH CS, POP DS); MOV DX; MOV AX; INT 21h.
    R.block(5);
    cpu_regs.DS = R.cs;
    cpu_regs.DX = Here<P>::at(P::Rid::sys_divide_handler).off;
    cpu_regs.AX = 0x2500;
    R.intr(0x21);
    // DS put back from SS (PUSH SS, POP DS); the restorer's far address
    // pushed (PUSH CS, its offset by MOV and PUSH); PUSH CS and the near
    // CALL.
    R.block(7);
    cpu_regs.DS = cpu_regs.SS;
    R.call_far(P::Rid::sys_add_exit_handler, Here<P>::far_to(P::Rid::sys_restore_divide_handler));
    R.block(2);  // the two words removed, RETF
    R.ret_far();
}

template <class P>
void sys_restore_divide_handler() {
    Here<P> R{P::Rid::sys_restore_divide_handler};
    // The 17 bytes to the divide handler hold eight instructions, six of
    // them up to the INT: PUSH DS; MOV DX,[offset]; DS loaded (through AX:
    // MOV AX,[segment], MOV DS,AX); MOV AX,2500h; INT 21h; then POP DS and
    // RETF. (The seven of the shortest forms make 16 bytes.) The INT's next
    // instruction, POP DS, is 0Fh in.
    const Ip set{uint16_t(R.entry + 0x0F)};
    R.block(6);
    R.push(cpu_regs.DS);
    cpu_regs.DX = R.ds_word(P::ds::divide_saved_off);
    cpu_regs.DS = R.ds_word(P::ds::divide_saved_seg);
    cpu_regs.AX = 0x2500;
    R.intr(0x21, set);
    R.block(2, set);
    cpu_regs.DS = R.pop();
    R.ret_far();
}

template <class P>
void sys_divide_handler() {
    Here<P> R{P::Rid::sys_divide_handler};
    // PUSH BP; MOV BP,SP; the five pushes; DS = DGROUP through AX.
    R.block(9);
    R.enter_saving(0, Reg::DS, Reg::ES, Reg::DI, Reg::DX, Reg::CX);
    cpu_regs.DS = P::dgroup;

    // The interrupt's return address is the faulting DIV or IDIV; the
    // programs that keep it store it (segment, then offset). MOV AX,[BP+4];
    // MOV [cs],AX; MOV ES,AX; MOV AX,[BP+2]; MOV [ip],AX; MOV DI,AX; INC DI;
    // ADD AX,2; MOV CL,ES:[DI]; AND CL,C0h (the 66 bytes of the handler
    // hold these in every program).
    R.block(10);
    const uint16_t cs = R.word_at(cpu_regs.SS, uint16_t(cpu_regs.BP + 4));
    if constexpr (requires { P::ds::divide_fault_cs; }) R.set_ds_word(P::ds::divide_fault_cs, cs);
    const uint16_t ip = R.word_at(cpu_regs.SS, uint16_t(cpu_regs.BP + 2));
    if constexpr (requires { P::ds::divide_fault_ip; }) R.set_ds_word(P::ds::divide_fault_ip, ip);
    // Its length measured from the mod field of its ModRM byte alone (a
    // direct address, mod 00 with r/m 110, counts 2 as well).
    cpu_regs.ES = cs;
    uint8_t mod = uint8_t(R.byte_at(cs, uint16_t(ip + 1)) >> 6);
    uint16_t next = uint16_t(ip + 2 + (mod == 1 ? 1 : mod == 2 ? 2 : 0));
    // CMP CL,40h; JZ; CMP CL,80h; JNZ; INC AX; then INC AX where mod 01
    // comes in: mod 01 takes 3, mod 10 6, the others 4; then MOV [BP+2],AX
    // and XOR AX,AX.
    R.block(uint32_t(mod == 1 ? 3 : mod == 2 ? 6 : 4) + 2);
    R.set_word_at(cpu_regs.SS, uint16_t(cpu_regs.BP + 2), next);
    cpu_regs.AX = 0;

    R.block(7);  // POP CX, DX, DI, ES, DS, BP; IRET
    R.leave_restoring(Reg::CX, Reg::DX, Reg::DI, Reg::ES, Reg::DS);
    R.iret();
}

template <class P>
void sys_add_exit_handler() {
    using namespace sys_exit_detail;
    Here<P> R{P::Rid::sys_add_exit_handler};
    R.enter(0);
    // AX holds the routine's offset and DX its segment, BX walks the slots
    // and CX counts them; all four are left as the walk ends. The 61 bytes
    // hold PUSH BP, MOV BP,SP and the four loads; a pass's CMP [BX],AX, JNZ,
    // CMP [BX+2],DX, JZ out, CMP word [BX+2],0, JZ, ADD BX,4, LOOP; the full
    // table's MOV, PUSH, and PUSH CS with the near call of the stop (of this
    // segment); the four stores; POP BP, RETF.
    R.block(6);
    cpu_regs.AX = R.arg(0);
    cpu_regs.DX = R.arg(1);
    cpu_regs.BX = P::ds::exit_handlers;
    cpu_regs.CX = EXIT_SLOTS;
    for (;;) {
        R.block(2);
        uint16_t at = cpu_regs.BX;
        if (R.ds_word(at) == cpu_regs.AX) {
            R.block(2);
            if (R.ds_word(uint16_t(at + 2)) == cpu_regs.DX) break;  // already registered
        }
        R.block(2);
        if (R.ds_word(uint16_t(at + 2)) == 0) {
            R.block(4);
            R.set_ds_word(uint16_t(at + 2), 0);
            R.set_ds_word(at, cpu_regs.AX);
            R.set_ds_word(uint16_t(at + 6), 0);
            R.set_ds_word(uint16_t(at + 2), cpu_regs.DX);
            break;
        }
        R.block(2);
        cpu_regs.BX = uint16_t(cpu_regs.BX + 4);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) {
            R.block(4);  // the message's MOV and PUSH, PUSH CS, CALL
            R.call_far(P::Rid::sys_fatal_error, P::ds::exit_table_full_msg);  // does not return
            break;
        }
        R.poll();
    }
    R.block(2);
    R.leave_ret_far();
}

template <class P>
void sys_run_exit_handlers() {
    using namespace sys_exit_detail;
    Here<P> R{P::Rid::sys_run_exit_handlers};
    R.block(3);
    R.push(cpu_regs.DI);  // DI is the one register it keeps
    // DI walks the slots' offsets: the terminator slot first, then the last
    // registered down to the first. Each routine is entered with DI on its
    // slot, and DI is kept around the call. The loop tests DI after its
    // step, so the first slot's pass falls through.
    // A pass: CMP word [DI+segment],0; JZ; PUSH DI; CALL FAR [DI+slot];
    // POP DI; SUB DI,4; JNS; a free slot's pass skips the push, the call
    // and the pop.
    for (cpu_regs.DI = 4 * EXIT_SLOTS;;) {
        R.block(4);
        if (R.ds_word(uint16_t(P::ds::exit_handlers + cpu_regs.DI + 2)) != 0) {
            R.push(cpu_regs.DI);
            R.call_ptr(R.ds_far(uint16_t(P::ds::exit_handlers + cpu_regs.DI)));
            R.block(3);  // POP DI, and the step's SUB and JNS the free slot's block holds
            cpu_regs.DI = R.pop();
        }
        cpu_regs.DI = uint16_t(cpu_regs.DI - 4);
        if (int16_t(cpu_regs.DI) < 0) break;
        R.poll();
    }
    R.block(2);
    cpu_regs.DI = R.pop();
    R.ret_far();
}

template <class P>
void sys_exit() {
    Here<P> R{P::Rid::sys_exit};
    // CALL FAR; MOV AX,0; PUSH AX; CALL FAR: the 14 bytes of the routine,
    // the first call returning 5 bytes in, the second at its end.
    const Ip handled{uint16_t(R.entry + 0x05)}, end{uint16_t(R.entry + 0x0E)};
    R.block(1);
    R.call_far(handled, P::Rid::sys_run_exit_handlers);
    R.block(3, handled);
    cpu_regs.AX = 0;
    R.call_far(end, P::Rid::rtl_exit, cpu_regs.AX);  // does not return
}

template <class P>
void sys_stack_is_dgroup() {
    Here<P> R{P::Rid::sys_stack_is_dgroup};
    // XOR AX,AX; MOV DX,DS; MOV BX,SS; CMP BX,DX; JNZ; INC AX; RETF: the 12
    // bytes before the timer handler, the flags the CMP's or the INC's.
    const bool same = cpu_regs.SS == cpu_regs.DS;
    R.block(same ? 7 : 6);
    cpu_regs.AX = uint16_t(kit_xor16(cpu_regs.AX, cpu_regs.AX));
    cpu_regs.DX = cpu_regs.DS;
    cpu_regs.BX = cpu_regs.SS;
    kit_sub16(cpu_regs.BX, cpu_regs.DX);
    if (same) {
        const uint8_t cf = cpu_regs.CF;  // INC keeps the carry
        cpu_regs.AX = uint16_t(kit_add16(cpu_regs.AX, 1));
        cpu_regs.CF = cf;
    }
    R.ret_far();
}
