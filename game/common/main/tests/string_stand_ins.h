// Stand-ins for the run-time library's string routines, for tests of a
// caller whose library is not the point: strcmp, strcpy, strcat, toupper and
// ltoa work on the caller's data segment and are logged like any watched
// callee.
#pragma once

#include <cstdint>
#include <string>

#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

template <class P>
void stand_in_string_library(GameMachine<P>& m, CallLog& log) {
    using Rid = typename P::Rid;
    // The callee's stacked argument i, under its far return address.
    static constexpr auto stack_arg = [](int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); };
    auto text = [&m](uint16_t off) { return m.text(cpu_regs.DS, off); };
    auto put_text = [&m](uint16_t off, const std::string& s) { m.poke_text(cpu_regs.DS, off, s.c_str()); };
    watch(m, log, Rid::rtl_strcmp, "ww", [text] { cpu_regs.AX = text(stack_arg(0)) == text(stack_arg(1)) ? 0 : 1; });
    watch(m, log, Rid::rtl_strcpy, "ww", [text, put_text] {
        put_text(stack_arg(0), text(stack_arg(1)));
        cpu_regs.AX = stack_arg(0);
    });
    watch(m, log, Rid::rtl_strcat, "ww", [text, put_text] {
        put_text(stack_arg(0), text(stack_arg(0)) + text(stack_arg(1)));
        cpu_regs.AX = stack_arg(0);
    });
    watch(m, log, Rid::rtl_toupper, "w", [] {
        uint16_t c = stack_arg(0);
        cpu_regs.AX = c >= 'a' && c <= 'z' ? uint16_t(c - 32) : c;
    });
    watch(m, log, Rid::rtl_ltoa, "dwn", [put_text] {
        int32_t v = int32_t(uint32_t(stack_arg(0)) | (uint32_t(stack_arg(1)) << 16));
        put_text(stack_arg(2), std::to_string(v));
        cpu_regs.AX = stack_arg(2);
    });
}
