#include "frontend/build_commit.h"

// The build writes jabwell_commit.inc (cmake/commit.cmake) before this unit
// compiles; a check of this file alone, which builds nothing, has none.
#if __has_include("jabwell_commit.inc")
#include "jabwell_commit.inc"
#else
#define JABWELL_COMMIT "unknown"
#endif

const char* jabwell_commit() { return JABWELL_COMMIT; }
