// Context switch for the Win64 convention (GNU assembler: MinGW or clang).
// Beside the general registers it keeps XMM6-XMM15, MXCSR, the x87 control
// word and the thread information block's stack fields (base gs:8, limit
// gs:16, deallocation stack gs:1478h), so the system sees the coroutine's
// stack as the thread's stack while it runs. Layout from the saved sp up:
//   [0] MXCSR [4] x87 control word [8] xmm6..xmm15 (160 bytes)
//   [168] dealloc [176] limit [184] base
//   [192] r15 r14 r13 r12 rsi rdi rbx rbp  [256] return
#if defined(_WIN64) || (defined(_WIN32) && defined(__x86_64__))
    .intel_syntax noprefix
    .text

    .globl cpu_coro_switch
cpu_coro_switch:
    push rbp
    push rbx
    push rdi
    push rsi
    push r12
    push r13
    push r14
    push r15
    push qword ptr gs:[8]
    push qword ptr gs:[16]
    push qword ptr gs:[0x1478]
    sub rsp, 168
    stmxcsr [rsp]
    fnstcw [rsp + 4]
    movups [rsp + 8], xmm6
    movups [rsp + 24], xmm7
    movups [rsp + 40], xmm8
    movups [rsp + 56], xmm9
    movups [rsp + 72], xmm10
    movups [rsp + 88], xmm11
    movups [rsp + 104], xmm12
    movups [rsp + 120], xmm13
    movups [rsp + 136], xmm14
    movups [rsp + 152], xmm15
    mov [rcx], rsp
    mov rsp, rdx
    ldmxcsr [rsp]
    fldcw [rsp + 4]
    movups xmm6, [rsp + 8]
    movups xmm7, [rsp + 24]
    movups xmm8, [rsp + 40]
    movups xmm9, [rsp + 56]
    movups xmm10, [rsp + 72]
    movups xmm11, [rsp + 88]
    movups xmm12, [rsp + 104]
    movups xmm13, [rsp + 120]
    movups xmm14, [rsp + 136]
    movups xmm15, [rsp + 152]
    add rsp, 168
    pop qword ptr gs:[0x1478]
    pop qword ptr gs:[16]
    pop qword ptr gs:[8]
    pop r15
    pop r14
    pop r13
    pop r12
    pop rsi
    pop rdi
    pop rbx
    pop rbp
    ret

    .globl cpu_coro_trampoline
cpu_coro_trampoline:
    and rsp, -16
    sub rsp, 32
    xor ebp, ebp
    call cpu_coro_start
    ud2
#endif
