// The EGA program's options screen fills its two value fields in a colour
// word of its own, DS:6796, not in the bars' word DS:678E beside it.
#include <gtest/gtest.h>

#include "game/common/menus/tests/options_field_colour.h"
#include "game/ega/program.h"

namespace JABWELL_TEST_ID {

TEST(EgaOptionsScreen, ValueFieldsTakeTheProgramsOwnColourWord) {
    expect_value_fields_in_their_own_colour<Ega>(Ega::Rid::gfx_set_text_colors);
}

}  // namespace JABWELL_TEST_ID
