// A program type's routine rows, made from its routines.def: included inside
// the program's struct with KIT_PROGRAM_ROUTINES naming that file,
//
//     #define KIT_PROGRAM_ROUTINES "game/vga/routines.def"
//     #include "game/kit/program_rows.h"
//
// it declares the routine ids (`Rid`, aliases as other names of a row's id),
// their addresses (`addr`), their count and the host-function table (`fn`,
// null while a routine is not written; tests swap entries). No include
// guard: every program's struct includes it once.

enum class Rid : uint16_t {
#define ROUTINE(kind, name, seg, off, module, fn) name,
#define ROUTINE_ALIAS(other, name)
#include KIT_PROGRAM_ROUTINES
#undef ROUTINE
#undef ROUTINE_ALIAS
#define ROUTINE(kind, name, seg, off, module, fn)
#define ROUTINE_ALIAS(other, name) other = name,
#include KIT_PROGRAM_ROUTINES
#undef ROUTINE
#undef ROUTINE_ALIAS
};

static constexpr RoutineAddr addr[] = {
#define ROUTINE(kind, name, seg, off, module, fn) {seg, off, RoutineKind::kind, #name},
#define ROUTINE_ALIAS(other, name)
#include KIT_PROGRAM_ROUTINES
#undef ROUTINE
#undef ROUTINE_ALIAS
};
static constexpr size_t routine_count = sizeof(addr) / sizeof(addr[0]);

static RoutineFn fn[routine_count];

#undef KIT_PROGRAM_ROUTINES
