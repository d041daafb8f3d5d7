// Test probes for the System V context switch: each side loads the
// callee-saved registers (rbx rbp r12-r15) from its own pattern before a
// switch and stores them once the switch comes back, so a register the switch
// failed to keep shows up as the other side's value.
//   void coro_probe_resume(Coroutine* co, const uint64_t in[6], uint64_t out[6])
//   void coro_probe_yield(Coroutine* co, const uint64_t in[6], uint64_t out[6])
    .intel_syntax noprefix
    .text

.macro CORO_PROBE name, target
    .globl \name
    .type \name, @function
\name:
    push rbp
    push rbx
    push r12
    push r13
    push r14
    push r15
    push rdx                        // out; keeps the stack aligned for the call
    mov rbx, [rsi]
    mov rbp, [rsi + 8]
    mov r12, [rsi + 16]
    mov r13, [rsi + 24]
    mov r14, [rsi + 32]
    mov r15, [rsi + 40]
    call \target                    // rdi is still co
    pop rax
    mov [rax], rbx
    mov [rax + 8], rbp
    mov [rax + 16], r12
    mov [rax + 24], r13
    mov [rax + 32], r14
    mov [rax + 40], r15
    pop r15
    pop r14
    pop r13
    pop r12
    pop rbx
    pop rbp
    ret
    .size \name, .-\name
.endm

    CORO_PROBE coro_probe_resume, _Z15cpu_coro_resumeP9Coroutine
    CORO_PROBE coro_probe_yield, _Z14cpu_coro_yieldP9Coroutine

    .section .note.GNU-stack, "", @progbits
