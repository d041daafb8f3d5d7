// The MCGA/VGA program's routine table, its far-call dispatcher and its
// start routines, all made from routines.def.
#include <algorithm>
#include <array>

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
    uint32_t key = (uint32_t(cs) << 16) | ip;
    size_t lo = 0, hi = keys.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (keys[mid].key < key) lo = mid + 1;
        else hi = mid;
    }
    if (lo == keys.size() || keys[lo].key != key) return false;
    RoutineFn f = Vga::fn[keys[lo].rid];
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
