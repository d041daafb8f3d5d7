// Test probes for the Win64 context switch: each side loads every
// callee-saved register (rbx rbp rdi rsi r12-r15, then xmm6-xmm15) from its
// own pattern before a switch and stores them all once the switch comes back,
// so a register the switch failed to keep shows up as the other side's value.
// The probes keep the caller's registers themselves.
//   void coro_probe_resume(Coroutine* co, const uint64_t in[28], uint64_t out[28])
//   void coro_probe_yield(Coroutine* co, const uint64_t in[28], uint64_t out[28])
    .intel_syntax noprefix
    .text

.macro CORO_PROBE name, target
    .globl \name
\name:
    push rbp
    push rbx
    push rdi
    push rsi
    push r12
    push r13
    push r14
    push r15
    sub rsp, 200                    // shadow space, out, the caller's xmm6-15
    mov [rsp + 32], r8
    movups [rsp + 40], xmm6
    movups [rsp + 56], xmm7
    movups [rsp + 72], xmm8
    movups [rsp + 88], xmm9
    movups [rsp + 104], xmm10
    movups [rsp + 120], xmm11
    movups [rsp + 136], xmm12
    movups [rsp + 152], xmm13
    movups [rsp + 168], xmm14
    movups [rsp + 184], xmm15
    mov rbx, [rdx]
    mov rbp, [rdx + 8]
    mov rdi, [rdx + 16]
    mov rsi, [rdx + 24]
    mov r12, [rdx + 32]
    mov r13, [rdx + 40]
    mov r14, [rdx + 48]
    mov r15, [rdx + 56]
    movups xmm6, [rdx + 64]
    movups xmm7, [rdx + 80]
    movups xmm8, [rdx + 96]
    movups xmm9, [rdx + 112]
    movups xmm10, [rdx + 128]
    movups xmm11, [rdx + 144]
    movups xmm12, [rdx + 160]
    movups xmm13, [rdx + 176]
    movups xmm14, [rdx + 192]
    movups xmm15, [rdx + 208]
    call \target                    // rcx is still co
    mov rax, [rsp + 32]
    mov [rax], rbx
    mov [rax + 8], rbp
    mov [rax + 16], rdi
    mov [rax + 24], rsi
    mov [rax + 32], r12
    mov [rax + 40], r13
    mov [rax + 48], r14
    mov [rax + 56], r15
    movups [rax + 64], xmm6
    movups [rax + 80], xmm7
    movups [rax + 96], xmm8
    movups [rax + 112], xmm9
    movups [rax + 128], xmm10
    movups [rax + 144], xmm11
    movups [rax + 160], xmm12
    movups [rax + 176], xmm13
    movups [rax + 192], xmm14
    movups [rax + 208], xmm15
    movups xmm6, [rsp + 40]
    movups xmm7, [rsp + 56]
    movups xmm8, [rsp + 72]
    movups xmm9, [rsp + 88]
    movups xmm10, [rsp + 104]
    movups xmm11, [rsp + 120]
    movups xmm12, [rsp + 136]
    movups xmm13, [rsp + 152]
    movups xmm14, [rsp + 168]
    movups xmm15, [rsp + 184]
    add rsp, 200
    pop r15
    pop r14
    pop r13
    pop r12
    pop rsi
    pop rdi
    pop rbx
    pop rbp
    ret
.endm

    CORO_PROBE coro_probe_resume, _Z15cpu_coro_resumeP9Coroutine
    CORO_PROBE coro_probe_yield, _Z14cpu_coro_yieldP9Coroutine
