// A picture's rows stay inside the buffer the unclipped drawers lay it on.
#include <gtest/gtest.h>

#include "game/common/tests/picture_surfaces.h"
#include "game/ega/program.h"

namespace JABWELL_TEST_ID {

TEST(EgaPictureRows, RowsPastTheBuffersTableStopNamingThePicture) {
    picture_surfaces::rows_past_the_buffer_stop<Ega>();
}

}  // namespace JABWELL_TEST_ID
