// The members a driver's struct makes from its routines.def: the routine
// ids, their offsets and kinds, the host-function table and the entry list's
// row type. Included inside the struct's body, with DRIVER_ROUTINES naming
// the driver's routines.def; it reads no other state and undefines the name.
// No include guard: each driver's struct includes it once.

enum class Rid : uint16_t {
#define ROUTINE(kind, name, off, module, fn) name,
#include DRIVER_ROUTINES
#undef ROUTINE
};

static constexpr DriverAddr addr[] = {
#define ROUTINE(kind, name, off, module, fn) {off, RoutineKind::kind, #name},
#include DRIVER_ROUTINES
#undef ROUTINE
};
static constexpr size_t routine_count = sizeof(addr) / sizeof(addr[0]);
static RoutineFn fn[routine_count];

// An offset the driver can be entered at: a slot of its jump table (run
// through the slot's JMP) or a routine start or inner point.
struct Accepted {
    uint16_t off;
    Rid rid;
    bool slot_jump;
};
static void run_at(const Accepted& a);

#undef DRIVER_ROUTINES
