// A driver's routine table and its entry function, made from its
// routines.def: the host-function table, the helpers that write its entry
// list (slot n's JMP at 3n, a routine's own offset), the entry's run and
// drv_<folder>_entry, and drv_<folder>_file_damaged and drv_<folder>_file_note,
// the check of its file where the game reads it and what is said of it. Included once by the driver's routines.cpp, with
// DRIVER naming the driver's struct and DRIVER_FOLDER its folder under
// drivers/; the list of accepted offsets follows it there.
// No include guard: each driver's routines.cpp includes it once.

#define DRV_TABLE_TEXT(x) #x
#define DRV_TABLE_FILE(folder, file) DRV_TABLE_TEXT(drivers/folder/file)
#define DRV_TABLE_JOIN(a, b, c) a##b##c
#define DRV_TABLE_ENTRY(folder) DRV_TABLE_JOIN(drv_, folder, _entry)
#define DRV_TABLE_CHECK(folder) DRV_TABLE_JOIN(drv_, folder, _file_damaged)
#define DRV_TABLE_NOTE(folder) DRV_TABLE_JOIN(drv_, folder, _file_note)

#include "drivers/kit/file_check.h"

#include DRV_TABLE_FILE(DRIVER_FOLDER, modules.h)
#include DRV_TABLE_FILE(DRIVER_FOLDER, program.h)

// Rows whose host function is NONE are known but not written.
#define NONE nullptr
RoutineFn DRIVER::fn[DRIVER::routine_count] = {
#define ROUTINE(kind, name, off, module, fn) fn,
#include DRV_TABLE_FILE(DRIVER_FOLDER, routines.def)
#undef ROUTINE
};
#undef NONE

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

bool DRV_TABLE_ENTRY(DRIVER_FOLDER)(uint16_t offset) { return driver_enter<DRIVER>(offset); }

bool DRV_TABLE_CHECK(DRIVER_FOLDER)(uint16_t segment, uint32_t count, char* why, size_t size) {
    return driver_file_damaged<DRIVER>(segment, count, why, size);
}

bool DRV_TABLE_NOTE(DRIVER_FOLDER)(uint16_t segment, char* text, size_t size) {
    return driver_file_note<DRIVER>(segment, text, size);
}

#undef DRV_TABLE_TEXT
#undef DRV_TABLE_FILE
#undef DRV_TABLE_JOIN
#undef DRV_TABLE_ENTRY
#undef DRV_TABLE_CHECK
#undef DRV_TABLE_NOTE
#undef DRIVER
#undef DRIVER_FOLDER
