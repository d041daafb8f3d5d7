// The definitions a driver's routines.cpp makes from its routines.def: the
// host-function table, the helpers that write its entry list (slot n's JMP
// at 3n, a routine's own offset) and the entry's run. Included once, with
// DRIVER naming the driver's struct and DRIVER_ROUTINES its routines.def.
// No include guard: each driver's routines.cpp includes it once.

RoutineFn DRIVER::fn[DRIVER::routine_count] = {
#define ROUTINE(kind, name, off, module, fn) fn,
#include DRIVER_ROUTINES
#undef ROUTINE
};

namespace {

using R = DRIVER::Rid;

constexpr DRIVER::Accepted slot(uint16_t n, R rid) { return {uint16_t(3 * n), rid, true}; }
constexpr DRIVER::Accepted at(R rid) { return {DRIVER::addr[size_t(rid)].off, rid, false}; }

}  // namespace

void DRIVER::run_at(const Accepted& a) {
    // A slot first runs its JMP to the routine that serves it.
    if (a.slot_jump) DrvHere<DRIVER>::begin(a.off, RoutineKind::FAR).block(1, Ip{a.off});
    DrvHere<DRIVER>::run(a.rid);
}

#undef DRIVER_ROUTINES
