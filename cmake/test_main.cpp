// The main of every test program: points JABWELL_SOURCE_DIR and
// JABWELL_BUILD_DIR at this checkout's folders (unless the caller set them),
// so fixtures find their sources and tests leave pictures and sounds for a
// person in the build folder.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
#ifndef _WIN32
    setenv("JABWELL_SOURCE_DIR", JABWELL_SOURCE_DIR, 0);
    setenv("JABWELL_BUILD_DIR", JABWELL_BUILD_DIR, 0);
#else
    if (!std::getenv("JABWELL_SOURCE_DIR")) _putenv_s("JABWELL_SOURCE_DIR", JABWELL_SOURCE_DIR);
    if (!std::getenv("JABWELL_BUILD_DIR")) _putenv_s("JABWELL_BUILD_DIR", JABWELL_BUILD_DIR);
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
