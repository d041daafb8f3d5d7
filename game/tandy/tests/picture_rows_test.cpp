// A picture's rows stay inside the buffer the unclipped drawers lay it on.
#include <gtest/gtest.h>

#include "game/common/tests/picture_surfaces.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

TEST(TandyPictureRows, RowsPastTheBuffersTableStopNamingThePicture) {
    picture_surfaces::rows_past_the_buffer_stop<Tandy>();
}

}  // namespace JABWELL_TEST_ID
