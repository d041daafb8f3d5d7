// A picture's rows stay inside the buffer the unclipped drawers lay it on.
#include <gtest/gtest.h>

#include "game/common/tests/picture_surfaces.h"
#include "game/cga/program.h"

namespace JABWELL_TEST_ID {

TEST(CgaPictureRows, RowsPastTheBuffersTableStopNamingThePicture) {
    picture_surfaces::rows_past_the_buffer_stop<Cga>();
}

}  // namespace JABWELL_TEST_ID
