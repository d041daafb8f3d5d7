// placeholder
#include <gtest/gtest.h>
#include "game/cga/program.h"
#include "game/kit/fixture.h"
namespace JABWELL_TEST_ID {
TEST(CgaDispatch, Placeholder) { GameMachine<Cga> m; }
}
