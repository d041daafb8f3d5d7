// Tests of a shared module run once for every program whose routine table
// instantiates the module. A test file names those programs in one line,
//
//     JABWELL_PROGRAMS(UiValues, Vga);
//
// and writes its cases as TYPED_TEST(UiValues, Case) { using P = TypeParam; ... },
// reaching the program's data-segment words through `P::ds`, its
// code-segment words through `P::cs` and its routines through `P::Rid`;
// a case runs as "UiValues/Vga.Case". A suite over a fixture of its own
// (a class template over P) is JABWELL_PROGRAMS_F(Suite, Fixture, Vga).
// Adding a program to a module's tests is adding its type to that line.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/kit/fixture.h"
#include "game/cga/program.h"
#include "game/ega/program.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"

// "Vga" rather than GoogleTest's "0" in a case's name.
struct ProgramName {
    template <class P>
    static std::string GetName(int) {
        return P::name;
    }
};

#define JABWELL_PROGRAMS(Suite, ...)                \
    template <class P>                              \
    struct Suite : ::testing::Test {};              \
    using Suite##Programs = ::testing::Types<__VA_ARGS__>; \
    TYPED_TEST_SUITE(Suite, Suite##Programs, ProgramName)

#define JABWELL_PROGRAMS_F(Suite, Fixture, ...)     \
    template <class P>                              \
    struct Suite : Fixture<P> {};                   \
    using Suite##Programs = ::testing::Types<__VA_ARGS__>; \
    TYPED_TEST_SUITE(Suite, Suite##Programs, ProgramName)
