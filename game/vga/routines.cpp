// The MCGA/VGA program's routine table, its far-call dispatcher and its
// start routines, all made from routines.def.
#include <algorithm>
#include <array>
#include <bit>

#include "game/common/snd_null.h"
#include "game/vga/modules.h"  // made by CMake from the module files
#include "game/vga/program.h"
#include "game/vga/rt.h"

#define NONE nullptr
#define SND_NULL(off) snd_null_slot<0x38F1, off>

RoutineFn Vga::fn[Vga::routine_count] = {
#define ROUTINE(kind, name, seg, off, module, fn) fn,
#define ROUTINE_ALIAS(other, name)
#include "game/vga/routines.def"
#undef ROUTINE
#undef ROUTINE_ALIAS
};

namespace {

struct Key {
    uint32_t key;  // runtime CS x 10000h + IP
    uint16_t rid;
};

constexpr std::array<Key, Vga::routine_count> make_keys() {
    std::array<Key, Vga::routine_count> k{};
    for (size_t i = 0; i < Vga::routine_count; i++)
        k[i] = Key{(uint32_t(kit_runtime_cs(Vga::addr[i].seg)) << 16) | Vga::addr[i].off, uint16_t(i)};
    std::sort(k.begin(), k.end(), [](const Key& a, const Key& b) { return a.key < b.key; });
    return k;
}

constexpr std::array<Key, Vga::routine_count> keys = make_keys();

constexpr bool keys_unique() {
    for (size_t i = 1; i < keys.size(); i++)
        if (keys[i - 1].key == keys[i].key) return false;
    return true;
}
static_assert(keys_unique(), "two routine entries share one address");

constexpr uint16_t NULL_DRIVER_CS = kit_runtime_cs(0x38F1);

// The dispatcher's lookup: an open-addressed table of the keys, at most half
// full, probed on from the key's hash until the key or an empty slot. Far
// calls through pointers and interrupts come here on every call, and most
// of them hit a few addresses over and over, so one multiply and a probe or
// two beat a binary search over every entry.
constexpr size_t SLOT_BITS = std::bit_width(2 * Vga::routine_count - 1);
constexpr size_t SLOTS = size_t(1) << SLOT_BITS;
constexpr uint16_t EMPTY = 0xFFFF;
static_assert(Vga::routine_count < EMPTY, "routine ids fit the table's slots");

constexpr size_t slot_of(uint32_t key) { return size_t(uint32_t(key * 0x9E3779B1u) >> (32 - SLOT_BITS)); }

struct Slot {
    uint32_t key;
    uint16_t rid;  // EMPTY: no entry
};

constexpr std::array<Slot, SLOTS> make_slots() {
    std::array<Slot, SLOTS> t{};
    for (Slot& s : t) s = Slot{0, EMPTY};
    for (const Key& k : keys) {
        size_t i = slot_of(k.key);
        while (t[i].rid != EMPTY) i = (i + 1) & (SLOTS - 1);
        t[i] = Slot{k.key, k.rid};
    }
    return t;
}

constexpr std::array<Slot, SLOTS> slots = make_slots();

// The routine id at runtime CS:IP, or EMPTY.
inline uint16_t find_rid(uint32_t key) {
    for (size_t i = slot_of(key);; i = (i + 1) & (SLOTS - 1)) {
        const Slot& s = slots[i];
        if (s.rid == EMPTY || s.key == key) return s.rid;
    }
}

}  // namespace

uint32_t rt_dispatch_key(size_t i) { return keys[i].key; }

bool rt_dispatch(uint16_t cs, uint16_t ip) {
    // The null sound driver's slots, each a single far return, answered here.
    if (cs == NULL_DRIVER_CS) {
        switch (ip) {
#define SLOT(off) \
    case off: snd_null_slot<0x38F1, off>(); return true;
            SLOT(0x000C) SLOT(0x000F) SLOT(0x0012) SLOT(0x0015) SLOT(0x0018) SLOT(0x001B)
            SLOT(0x001E) SLOT(0x0021) SLOT(0x0024) SLOT(0x0027) SLOT(0x002A) SLOT(0x002D)
            SLOT(0x0030) SLOT(0x0033) SLOT(0x0036) SLOT(0x0039) SLOT(0x003C) SLOT(0x003F)
            SLOT(0x0042) SLOT(0x0045) SLOT(0x0048) SLOT(0x004B) SLOT(0x004E)
#undef SLOT
        default: break;
        }
    }
    const uint16_t rid = find_rid((uint32_t(cs) << 16) | ip);
    if (rid == EMPTY) return false;
    RoutineFn f = Vga::fn[rid];
    if (!f) return false;
    f();
    return true;
}

// The program's entry point is the start-up's own code: it is jumped to, not
// called, so nothing is pushed.
void rt_entry() {
    constexpr size_t id = size_t(Vga::Rid::rtl_startup);
    if (RoutineFn f = Vga::fn[id]) f();
    else kit_not_written(Vga::addr[id].seg, Vga::addr[id].off);
}

void rt_entry_main_stub() {
    constexpr size_t id = size_t(Vga::Rid::game_main);
    cpu_regs.DS = Vga::dgroup;
    Routine::push(0);  // argv
    Routine::push(0);  // argc
    Routine::push(cpu_regs.CS);
    Routine::push(0);
    if (RoutineFn f = Vga::fn[id]) f();
    else kit_not_written(Vga::addr[id].seg, Vga::addr[id].off);
    cpu_regs.SP = uint16_t(cpu_regs.SP + 4);
}
