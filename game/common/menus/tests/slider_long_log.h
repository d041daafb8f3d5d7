// Stand-ins for the run-time library's in-place long multiply and divide
// that log what the slider's arithmetic hands them: the pointer as a
// distance below BP, the operand and the long they found there. Each does
// its arithmetic on the long, as the library would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/fixture.h"

namespace slider_long_log {

template <class P>
struct SliderLongLog {
    std::vector<std::string> steps;

    SliderLongLog(GameMachine<P>& m, uint16_t bp) {
        auto in_place = [this, &m, bp](const char* name, Fake& f, auto op) {
            f.pops = 6;
            f.action = [this, &m, &f, bp, name, op] {
                const uint16_t at = f.calls.back().args[0];
                const auto v = int32_t(uint32_t(f.calls.back().args[1]) | uint32_t(f.calls.back().args[2]) << 16);
                const auto before = int32_t(m.dword(cpu_regs.SS, at));
                steps.push_back(entry(name, bp - at, v, before));
                const auto after = uint32_t(op(before, v));
                m.poke_word(cpu_regs.SS, at, uint16_t(after)), m.poke_word(cpu_regs.SS, uint16_t(at + 2), uint16_t(after >> 16));
                set_dx_ax(after);
            };
        };
        in_place("div", m.fake(P::Rid::rtl_ldiv_assign), [](int32_t a, int32_t b) { return a / b; });
        if constexpr (requires { P::Rid::rtl_lmul_assign; })
            in_place("mul", m.fake(P::Rid::rtl_lmul_assign), [](int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); });
    }

    // What the long at BP-at, holding `start`, meets on its way to
    // start x factor / divisor: the in-place multiply where the program has
    // one (else the product is formed in line), then the in-place divide.
    static std::vector<std::string> steps_for(int at, int32_t start, int32_t factor, int32_t divisor) {
        std::vector<std::string> s;
        if constexpr (requires { P::Rid::rtl_lmul_assign; }) s.push_back(entry("mul", at, factor, start));
        s.push_back(entry("div", at, divisor, int32_t(uint32_t(start) * uint32_t(factor))));
        return s;
    }
    static std::string entry(const char* name, int at, int32_t v, int32_t before) {
        return std::string(name) + "(BP-" + std::to_string(at) + "," + std::to_string(v) + "," + std::to_string(before) + ")";
    }
};

}  // namespace slider_long_log
