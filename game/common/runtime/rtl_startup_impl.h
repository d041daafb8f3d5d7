// The run-time start-up: from the state DOS leaves (DS = ES = the PSP) to
// game_main(argc, argv, envp) with the data segment set up. Included only by the
// file of each program that instantiates it.
#pragma once

#include "game/common/runtime/rtl_startup.h"
#include "game/kit/routine.h"

namespace rtl_startup_detail {

constexpr uint16_t ENV_SCAN_LIMIT = 0x8000;  // the environment is at most 32 KB
constexpr int MAX_WORDS = 64;

inline bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }

}  // namespace rtl_startup_detail

template <class P>
void rtl_startup() {
    using namespace rtl_startup_detail;
    // The program's entry: entered again, by a far call from inside the
    // game, it is the program's stop, at the call's place.
    const Far entry = Here<P>::far_to(P::Rid::rtl_startup);
    cpu_program_entered(entry.seg, entry.off);
    Here<P> R{P::Rid::rtl_startup};
    // The DOS version first (AH 30h); nothing here depends on the answer.
    R.block(3);
    set_hi(cpu_regs.AX, 0x30);
    R.intr(0x21);
    R.block(6);
    uint16_t psp = cpu_regs.DS;
    uint16_t env = R.word_at(psp, 0x2C);

    // The stack moves into DGROUP at the same linear address (the program's
    // own SS normally is DGROUP already), so that argv's near pointers on it
    // reach the data segment as game_main expects.
    uint32_t top = cpu_linear(cpu_regs.SS, cpu_regs.SP);
    uint32_t base = uint32_t(P::dgroup) * 16;
    cpu_regs.SP = top > base && top - base <= 0xFFFE ? uint16_t(top - base) : 0xFFFE;
    cpu_regs.SS = cpu_regs.DS = cpu_regs.ES = P::dgroup;

    // The program keeps of its DOS block only what it occupies, from the PSP
    // to the top of its stack, so that the game's own memory manager can have
    // the memory above it from DOS.
    R.block(5);
    uint32_t end = cpu_linear(cpu_regs.SS, cpu_regs.SP);
    cpu_regs.ES = psp;
    cpu_regs.BX = uint16_t(paragraphs_of(end) - psp);
    set_hi(cpu_regs.AX, 0x4A);
    R.intr(0x21);
    cpu_regs.ES = P::dgroup;

    // argv[0]: the program's path behind the environment's strings, their
    // closing zero and the string count word. The strings themselves become
    // envp's (as many as MAX_WORDS).
    uint16_t path = 0;
    uint16_t env_at[MAX_WORDS], env_len[MAX_WORDS];
    int envc = 0;
    uint16_t string_start = 0;
    for (uint16_t i = 0; i + 1 < ENV_SCAN_LIMIT; i++) {
        R.block(3);
        if (R.byte_at(env, i) == 0) {
            if (i > string_start && envc < MAX_WORDS) {
                env_at[envc] = string_start;
                env_len[envc] = uint16_t(i - string_start);
                envc++;
            }
            string_start = uint16_t(i + 1);
            if (R.byte_at(env, uint16_t(i + 1)) == 0) {
                path = uint16_t(i + 4);
                break;
            }
        }
        R.poll();
    }
    uint16_t path_len = 0;
    if (path != 0)
        while (path_len < 128 && R.byte_at(env, uint16_t(path + path_len)) != 0) {
            R.block(2);
            path_len++;
            R.poll();
        }

    // The command tail's words, split at blanks and tabs.
    uint8_t tail_len = R.byte_at(psp, 0x80);
    uint16_t word_at[MAX_WORDS], word_len[MAX_WORDS];
    int argc = 1;
    uint16_t string_bytes = uint16_t(path_len + 1);
    for (uint16_t i = 0; i < tail_len && argc < MAX_WORDS;) {
        R.block(3);
        uint8_t c = R.byte_at(psp, uint16_t(0x81 + i));
        if (c == 0x0D) break;
        if (is_blank(c)) {
            i++;
        } else {
            uint16_t start = i;
            while (i < tail_len) {
                R.block(3);
                uint8_t d = R.byte_at(psp, uint16_t(0x81 + i));
                if (d == 0x0D || is_blank(d)) break;
                i++;
                R.poll();
            }
            word_at[argc] = uint16_t(0x81 + start);
            word_len[argc] = uint16_t(i - start);
            string_bytes = uint16_t(string_bytes + i - start + 1);
            argc++;
        }
        R.poll();
    }

    for (int e = 0; e < envc; e++) string_bytes = uint16_t(string_bytes + env_len[e] + 1);

    // The strings, then the pointer arrays (envp's, then argv's, each ending
    // in 0), on the stack.
    cpu_regs.SP = uint16_t((cpu_regs.SP - string_bytes) & 0xFFFE);
    uint16_t at = cpu_regs.SP;
    uint16_t env_ptr[MAX_WORDS];
    for (int e = 0; e < envc; e++) {
        R.block(4);
        env_ptr[e] = at;
        for (uint16_t k = 0; k < env_len[e]; k++) {
            R.block(2);
            R.set_byte_at(cpu_regs.SS, at++, R.byte_at(env, uint16_t(env_at[e] + k)));
            R.poll();
        }
        R.set_byte_at(cpu_regs.SS, at++, 0);
        R.poll();
    }
    uint16_t ptr[MAX_WORDS];
    ptr[0] = at;
    for (uint16_t k = 0; k < path_len; k++) {
        R.block(2);
        R.set_byte_at(cpu_regs.SS, at++, R.byte_at(env, uint16_t(path + k)));
        R.poll();
    }
    R.block(2);
    R.set_byte_at(cpu_regs.SS, at++, 0);
    for (int w = 1; w < argc; w++) {
        R.block(4);
        ptr[w] = at;
        for (uint16_t k = 0; k < word_len[w]; k++) {
            R.block(2);
            R.set_byte_at(cpu_regs.SS, at++, R.byte_at(psp, uint16_t(word_at[w] + k)));
            R.poll();
        }
        R.set_byte_at(cpu_regs.SS, at++, 0);
        R.poll();
    }
    R.block(2);
    R.push(0);
    for (int e = envc; e-- > 0;) {
        R.block(2);
        R.push(env_ptr[e]);
        R.poll();
    }
    uint16_t envp = cpu_regs.SP;
    R.block(2);
    R.push(0);
    for (int w = argc; w-- > 0;) {
        R.block(2);
        R.push(ptr[w]);
        R.poll();
    }
    uint16_t argv = cpu_regs.SP;

    R.block(4);
    R.call_far(P::Rid::game_main, uint16_t(argc), argv, envp);

    // main came back: exit(AX), through DOS's terminate function.
    R.block(3);
    set_hi(cpu_regs.AX, 0x4C);
    R.intr(0x21);
}
