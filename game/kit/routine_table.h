// The definitions a program's routine table unit makes from its
// routines.def: the host-function table, the far-call dispatcher with its
// lookup, and the program's entries. Included once, after the program's
// header and its modules' headers, with KIT_PROGRAM naming the program's
// struct and KIT_ROUTINES its routines.def. No include guard: the build
// writes one such unit per program.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "game/common/far_return.h"
#include "game/common/sound/snd_null.h"
#include "game/kit/dispatch.h"
#include "game/kit/routine.h"

namespace kit_table {

struct Key {
    uint32_t key;  // runtime CS x 10000h + IP
    uint16_t rid;
};

template <class P>
constexpr std::array<Key, P::routine_count> make_keys() {
    std::array<Key, P::routine_count> k{};
    for (size_t i = 0; i < P::routine_count; i++)
        k[i] = Key{(uint32_t(kit_runtime_cs(P::addr[i].seg)) << 16) | P::addr[i].off, uint16_t(i)};
    std::sort(k.begin(), k.end(), [](const Key& a, const Key& b) { return a.key < b.key; });
    return k;
}

template <class P>
inline constexpr std::array<Key, P::routine_count> keys = make_keys<P>();

template <class P>
constexpr bool keys_unique() {
    for (size_t i = 1; i < keys<P>.size(); i++)
        if (keys<P>[i - 1].key == keys<P>[i].key) return false;
    return true;
}

// The dispatcher's lookup: an open-addressed table of the keys, at most half
// full, probed on from the key's hash until the key or an empty slot. Far
// calls through pointers and interrupts come here on every call, and most
// of them hit a few addresses over and over, so one multiply and a probe or
// two beat a binary search over every entry.
template <class P>
inline constexpr size_t slot_bits = std::bit_width(2 * P::routine_count - 1);
template <class P>
inline constexpr size_t slot_count = size_t(1) << slot_bits<P>;
constexpr uint16_t EMPTY = 0xFFFF;

template <class P>
constexpr size_t slot_of(uint32_t key) {
    return size_t(uint32_t(key * 0x9E3779B1u) >> (32 - slot_bits<P>));
}

struct Slot {
    uint32_t key;
    uint16_t rid;  // EMPTY: no entry
};

template <class P>
constexpr std::array<Slot, slot_count<P>> make_slots() {
    std::array<Slot, slot_count<P>> t{};
    for (Slot& s : t) s = Slot{0, EMPTY};
    for (const Key& k : keys<P>) {
        size_t i = slot_of<P>(k.key);
        while (t[i].rid != EMPTY) i = (i + 1) & (slot_count<P> - 1);
        t[i] = Slot{k.key, k.rid};
    }
    return t;
}

template <class P>
inline constexpr std::array<Slot, slot_count<P>> slots = make_slots<P>();

// The routine id at runtime CS:IP, or EMPTY.
template <class P>
inline uint16_t find_rid(uint32_t key) {
    for (size_t i = slot_of<P>(key);; i = (i + 1) & (slot_count<P> - 1)) {
        const Slot& s = slots<P>[i];
        if (s.rid == EMPTY || s.key == key) return s.rid;
    }
}

// The null sound driver's slots are the table's rows in its segment
// (P::null_driver_seg); marks by offset, up to the last slot.
template <class P>
constexpr size_t null_slot_end() {
    size_t end = 0;
    for (const RoutineAddr& a : P::addr)
        if (a.seg == P::null_driver_seg) end = std::max(end, size_t(a.off) + 1);
    return end;
}

template <class P>
constexpr std::array<bool, null_slot_end<P>()> make_null_slots() {
    std::array<bool, null_slot_end<P>()> at{};
    for (const RoutineAddr& a : P::addr)
        if (a.seg == P::null_driver_seg) at[a.off] = true;
    return at;
}

template <class P>
inline constexpr std::array<bool, null_slot_end<P>()> null_slots = make_null_slots<P>();

}  // namespace kit_table

template <class P>
bool kit_dispatch(uint16_t cs, uint16_t ip) {
    using namespace kit_table;
    // The null sound driver's slots, each a single far return, answered here.
    if (cs == kit_runtime_cs(P::null_driver_seg)) {
        if (ip < null_slots<P>.size() && null_slots<P>[ip]) {
            far_return_at(P::null_driver_seg, ip);
            return true;
        }
    }
    const uint16_t rid = find_rid<P>((uint32_t(cs) << 16) | ip);
    if (rid == EMPTY) return false;
    RoutineFn f = P::fn[rid];
    if (!f) return false;
    f();
    return true;
}

// The program's entry point is the start-up's own code: it is jumped to, not
// called, so nothing is pushed.
template <class P>
void kit_entry() {
    constexpr size_t id = size_t(P::Rid::rtl_startup);
    if (RoutineFn f = P::fn[id]) f();
    else kit_not_written(P::addr[id].seg, P::addr[id].off);
}

template <class P>
void kit_entry_main_stub() {
    constexpr size_t id = size_t(P::Rid::game_main);
    cpu_regs.DS = P::dgroup;
    Routine::push(0);  // argv
    Routine::push(0);  // argc
    Routine::push(cpu_regs.CS);
    Routine::push(0);
    if (RoutineFn f = P::fn[id]) f();
    else kit_not_written(P::addr[id].seg, P::addr[id].off);
    cpu_regs.SP = uint16_t(cpu_regs.SP + 4);
}

#define NONE nullptr
#define SND_NULL(off) snd_null_slot<KIT_PROGRAM::null_driver_seg, off>
#define FAR_RETURN(name) far_return_only<KIT_PROGRAM, KIT_PROGRAM::Rid::name>

RoutineFn KIT_PROGRAM::fn[KIT_PROGRAM::routine_count] = {
#define ROUTINE(kind, name, seg, off, module, fn) fn,
#define ROUTINE_ALIAS(other, name)
#include KIT_ROUTINES
#undef ROUTINE
#undef ROUTINE_ALIAS
};

#undef NONE
#undef SND_NULL
#undef FAR_RETURN

static_assert(kit_table::keys_unique<KIT_PROGRAM>(), "two routine entries share one address");
static_assert(KIT_PROGRAM::routine_count < kit_table::EMPTY, "routine ids fit the table's slots");

template bool kit_dispatch<KIT_PROGRAM>(uint16_t, uint16_t);
template void kit_entry<KIT_PROGRAM>();
template void kit_entry_main_stub<KIT_PROGRAM>();

#undef KIT_PROGRAM
#undef KIT_ROUTINES
