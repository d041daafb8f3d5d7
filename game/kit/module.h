// A program's module unit instantiates exactly the rows of the program's
// routine table that name it, so that adding a routine means its table line
// and its body only. The build writes the unit from the table: it includes
// the module's _impl.h and the program's header, says which module it is
// and includes game/kit/instantiate.h with the table's path:
//
//   #include "game/common/system/timer_impl.h"
//   #include "game/vga/program.h"
//   #define KIT_MODULE_timer KIT_THIS_MODULE
//   #define KIT_ROUTINES "game/vga/routines.def"
//   #include "game/kit/instantiate.h"
//
// KIT_IF_MODULE(PREFIX_, m, text) gives text when PREFIX_m is defined as
// KIT_THIS_MODULE and nothing otherwise (a macro that is not defined stays a
// single token, which the probe reads as 0).
#pragma once

#define KIT_THIS_MODULE ~, 1
#define KIT_CAT(a, b) KIT_CAT_(a, b)
#define KIT_CAT_(a, b) a##b
#define KIT_SECOND(a, b, ...) b
#define KIT_PROBE(...) KIT_SECOND(__VA_ARGS__, 0, ~)
#define KIT_WHEN_0(...)
#define KIT_WHEN_1(...) __VA_ARGS__
#define KIT_IF_MODULE(prefix, m, ...) KIT_CAT(KIT_WHEN_, KIT_PROBE(KIT_CAT(prefix, m)))(__VA_ARGS__)
