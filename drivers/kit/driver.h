// The frame of a sound driver's translated code. A driver is a program of
// its own: its image lies at offset 0 of the segment the game read it into
// (recorded in its row of driver_table), its routines are host functions
// over that image, and its entry function runs the code found at an offset.
// A driver's routine works like any translated routine (game/kit), with CS
// taken from the driver's recorded segment and no trace hook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "game/kit/routine.h"
#include "machine/cpu.h"

// One entry point of a driver: a routine start or a point inside one.
struct DriverAddr {
    uint16_t off;
    RoutineKind kind;
    const char* name;
};

// The context of a routine of driver D: D::Rid names the entry, D::addr
// gives its offset and kind, D::fn its host function, D::segment() the
// segment the driver was read into.
template <class D>
struct DrvHere : Routine {
    using Rid = typename D::Rid;

    static constexpr const DriverAddr& at(Rid id) { return D::addr[size_t(id)]; }

    explicit DrvHere(Rid id) : Routine(begin(at(id).off, at(id).kind)) {}
    // A point inside a routine, entered at `id`: the places no text gives
    // stand at `routine`'s start, as they do when the routine is run from
    // there.
    DrvHere(Rid id, Rid routine) : Routine(begin(at(id).off, at(id).kind)) { entry = at(routine).off; }

    static Routine begin(uint16_t off, RoutineKind kind) {
        uint16_t seg = D::segment();
        cpu_regs.CS = seg;
        return Routine{seg, off, seg, uint8_t(kind == RoutineKind::NEAR ? 4 : 6)};
    }

    // Runs the host function of an entry; an entry not written yet stops the run.
    static void run(Rid id) {
        RoutineFn f = D::fn[size_t(id)];
        if (!f) kit_not_written(D::segment(), at(id).off);
        f();
    }

    // CALL to a routine of the same driver: the return offset pushed, the
    // callee run (its RET pops it), CS taken back.
    void call_near(Ip ret, Rid id) const {
        push(ret.value);
        run(id);
        cpu_regs.CS = cs;
    }

    // The driver's own data, addressed through CS.
    uint8_t cs_byte(uint16_t off) const { return byte_at(cs, off); }
    uint16_t cs_word(uint16_t off) const { return word_at(cs, off); }
    void set_cs_byte(uint16_t off, uint8_t v) const { set_byte_at(cs, off, v); }
    void set_cs_word(uint16_t off, uint16_t v) const { set_word_at(cs, off, v); }
};

// The host function `fn` of the entry `rid` inside a routine: the routine's
// body `body` run from that point (its further arguments say which).
#define DRV_ENTRY_AT(fn, rid, body, ...) \
    template <class D>                   \
    void fn() {                          \
        DrvHere<D> R{D::Rid::rid};       \
        body(R, __VA_ARGS__);            \
    }
// The same for a body whose own run at the point names the point itself:
// the places no text gives stand at the start of `routine`, the routine the
// point lies in.
#define DRV_INNER_AT(fn, rid, routine, body, ...)   \
    template <class D>                              \
    void fn() {                                     \
        DrvHere<D> R{D::Rid::rid, D::Rid::routine}; \
        body(R, __VA_ARGS__);                       \
    }

// The entry of driver D at an offset: runs the code there when the offset is
// one D accepts (D::accepted, sorted by offset) and says whether it did.
template <class D>
bool driver_enter(uint16_t off) {
    size_t lo = 0, hi = std::size(D::accepted);
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (D::accepted[mid].off < off) lo = mid + 1;
        else hi = mid;
    }
    if (lo == std::size(D::accepted) || D::accepted[lo].off != off) return false;
    D::run_at(D::accepted[lo]);
    return true;
}

// The voice test of the slots that leave the sample voices alone: voice 0,
// and on a driver with a second sample voice (D::second_sample_voice, 0 for
// none) that one too, tested right after it.
template <class D>
bool drv_sample_voice(const DrvHere<D>& R, uint16_t v) {
    if (v == 0) return true;
    if constexpr (D::second_sample_voice != 0) {
        R.block(2);
        return v == D::second_sample_voice;
    }
    return false;
}

// The same tests made on the voice word in the frame (CMP word [BP+n],0;
// JE, and the second sample voice's CMP and JE): the word is read at each.
template <class D>
bool drv_sample_voice_arg(const DrvHere<D>& R, int i) {
    if (R.arg(i) == 0) return true;
    if constexpr (D::second_sample_voice != 0) {
        R.block(2);
        return R.arg(i) == D::second_sample_voice;
    }
    return false;
}

// SHL r/m8, CL: the count masked to 5 bits (0 changes nothing); CF the last
// bit shifted out, 0 for counts above 8.
inline uint8_t drv_shl8(uint8_t a, uint8_t c) {
    uint32_t n = c & 0x1Fu;
    if (n == 0) return a;
    uint32_t v = n > 8 ? 0 : uint32_t(a) << n;
    cpu_regs.CF = (v >> 8) & 1u;
    v &= 0xFFu;
    cpu_regs.OF = ((v >> 7) ^ cpu_regs.CF) & 1u;
    cpu_regs.AF = 1;
    kit_szp8(v);
    return uint8_t(v);
}

// INC r16: the flags of an add of one, CF kept.
inline uint16_t drv_inc16(uint16_t v) {
    uint8_t cf = cpu_regs.CF;
    uint16_t r = uint16_t(kit_add16(v, 1));
    cpu_regs.CF = cf;
    return r;
}
