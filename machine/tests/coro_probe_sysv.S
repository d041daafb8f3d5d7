// Test probes for the context switch: each side fills the callee-saved
// registers with its own pattern across a switch, so a register the switch
// failed to keep shows up as the other side's pattern.
    .intel_syntax noprefix
    .text

// void coro_probe_resume(Coroutine* co, uint64_t out[6])
    .globl coro_probe_resume
    .type coro_probe_resume, @function
coro_probe_resume:
    push rbp
    push rbx
    push r12
    push r13
    push r14
    push r15
    push rsi
    movabs rbx, 0x1111111111111111
    movabs rbp, 0x2222222222222222
    movabs r12, 0x3333333333333333
    movabs r13, 0x4444444444444444
    movabs r14, 0x5555555555555555
    movabs r15, 0x6666666666666666
    call _Z15cpu_coro_resumeP9Coroutine  // cpu_coro_resume(Coroutine*)
    pop rsi
    mov [rsi], rbx
    mov [rsi + 8], rbp
    mov [rsi + 16], r12
    mov [rsi + 24], r13
    mov [rsi + 32], r14
    mov [rsi + 40], r15
    pop r15
    pop r14
    pop r13
    pop r12
    pop rbx
    pop rbp
    ret
    .size coro_probe_resume, .-coro_probe_resume

// void coro_probe_yield(Coroutine* co): yields with another pattern loaded.
    .globl coro_probe_yield
    .type coro_probe_yield, @function
coro_probe_yield:
    push rbp
    push rbx
    push r12
    push r13
    push r14
    push r15
    sub rsp, 8
    movabs rbx, 0x7777777777777777
    movabs rbp, 0x8888888888888888
    movabs r12, 0x9999999999999999
    movabs r13, 0xAAAAAAAAAAAAAAAA
    movabs r14, 0xBBBBBBBBBBBBBBBB
    movabs r15, 0xCCCCCCCCCCCCCCCC
    call _Z14cpu_coro_yieldP9Coroutine  // cpu_coro_yield(Coroutine*)
    add rsp, 8
    pop r15
    pop r14
    pop r13
    pop r12
    pop rbx
    pop rbp
    ret
    .size coro_probe_yield, .-coro_probe_yield

    .section .note.GNU-stack, "", @progbits
