// Context switch for the System V x86-64 convention. The saved context lies
// on the suspended side's stack, below its return address:
//   [sp+0] MXCSR  [sp+4] x87 control word  [sp+8] r15 r14 r13 r12 rbx rbp  [sp+56] return
#if defined(__x86_64__) && !defined(_WIN32)
    .intel_syntax noprefix
    .text

    .globl cpu_coro_switch
    .type cpu_coro_switch, @function
cpu_coro_switch:
    push rbp
    push rbx
    push r12
    push r13
    push r14
    push r15
    sub rsp, 8
    stmxcsr [rsp]
    fnstcw [rsp + 4]
    mov [rdi], rsp
    mov rsp, rsi
    ldmxcsr [rsp]
    fldcw [rsp + 4]
    add rsp, 8
    pop r15
    pop r14
    pop r13
    pop r12
    pop rbx
    pop rbp
    ret
    .size cpu_coro_switch, .-cpu_coro_switch

// First code of a new coroutine, entered by the switch's return: aligns the
// stack and calls the start routine, which never returns.
    .globl cpu_coro_trampoline
    .type cpu_coro_trampoline, @function
cpu_coro_trampoline:
    and rsp, -16
    xor ebp, ebp
    call cpu_coro_start
    ud2
    .size cpu_coro_trampoline, .-cpu_coro_trampoline

    .section .note.GNU-stack, "", @progbits
#endif
