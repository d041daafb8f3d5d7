// A routine run with every other routine of its program a stand-in, for the
// tests of far pointers pushed from memory (PUSH [p+2], PUSH [p]): the order
// of the first reads of each slot's two words, "SO" where the segment word
// comes first.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

namespace pushed_reads {

// Stand-ins for every other routine: AX as set and the return taken; after
// a few thousand calls (a screen waiting for input, its pictures drawn) a
// run-time stop ends the run.
inline int stand_in_calls = 0;
inline uint16_t stand_in_ax = 0;  // the answer of every stand-in
inline void stand_in(uint16_t ret) {
    if (++stand_in_calls > 2000) cpu_fatal();
    cpu_regs.AX = stand_in_ax, cpu_regs.SP = uint16_t(cpu_regs.SP + ret);
}
inline void far_stand_in() { stand_in(4); }
inline void near_stand_in() { stand_in(2); }

// `id` run with `args`, the words set first, `take_choice` (where given) in
// place of the toolkit's choice; for each slot the order of the first reads
// of its two words, the slots' answers joined by spaces.
template <class P>
std::string first_reads(typename P::Rid id, std::initializer_list<FixtureArg> args, const std::vector<uint16_t>& slots,
                        std::initializer_list<std::pair<uint16_t, uint16_t>> words, uint16_t ax,
                        RoutineFn take_choice) {
    GameMachine<P> m;
    stand_in_calls = 0, stand_in_ax = ax;
    // The 32-bit arithmetic, whose callees take their words off, stays.
    const RoutineFn kept[] = {P::fn[size_t(P::Rid::rtl_ldiv)], P::fn[size_t(P::Rid::rtl_lrem)],
                              P::fn[size_t(P::Rid::rtl_lmul)]};
    for (size_t i = 0; i < P::routine_count; i++)
        if (typename P::Rid(i) != id && P::addr[i].kind != RoutineKind::ISR)
            m.install(typename P::Rid(i), P::addr[i].kind == RoutineKind::FAR ? far_stand_in : near_stand_in);
    m.install(P::Rid::rtl_ldiv, kept[0]), m.install(P::Rid::rtl_lrem, kept[1]), m.install(P::Rid::rtl_lmul, kept[2]);
    if (take_choice) m.install(P::Rid::ui_take_choice, take_choice);
    for (const auto& [at, w] : words) m.set_ds_word(at, w);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        m.call(id, args);
        seen = log.all();
    }
    std::string r;
    for (uint16_t slot : slots) {
        const uint32_t off = cpu_linear(P::dgroup, slot), seg = off + 2;
        std::string first;
        for (const ReadSeen& s : seen)
            if (first.size() < 2 && (s.linear == off || s.linear == seg) && s.width == 2) {
                const char c = s.linear == seg ? 'S' : 'O';
                if (first.find(c) == std::string::npos) first += c;
            }
        r += (r.empty() ? "" : " ") + first;
    }
    return r;
}

}  // namespace pushed_reads
