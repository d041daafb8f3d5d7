// The far pointers the career screens hand on from the data segment: each
// is pushed from memory (PUSH [p+2], PUSH [p]), so its segment word is read
// before its offset word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/common/tests/pushed_first_reads.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerPushedPointers, Vga, Ega, Cga, Tandy);

TYPED_TEST(CareerPushedPointers, EachPictureAndBlockIsPushedSegmentWordFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* name;
        Rid id;
        std::vector<uint16_t> slots;
        int loaded_back = -1;  // the slot whose box is first loaded back (LES, offset first) after its store
    };
    const Case cases[] = {
        {"attribute screen", Rid::career_attribute_screen,
         {P::ds::picture_6a, P::ds::preview_buffer_left, P::ds::picture_6b, P::ds::attribute_picture,
          P::ds::editor_picture_7a, P::ds::editor_picture_7b},
         1},
        {"ranking screen", Rid::career_ranking_screen,
         {P::ds::preview_buffer_right, P::ds::picture_6a, P::ds::picture_6b, P::ds::picture_9a, P::ds::picture_9b},
         0},
        {"editor", Rid::career_edit_boxer_screen, {P::ds::picture_6a, P::ds::picture_6b}},
        {"records", Rid::career_records_screen, {P::ds::records_picture}},
        {"pair view", Rid::career_draw_boxer_pair_view,
         {P::ds::picture_6a, P::ds::preview_buffer_left, P::ds::preview_buffer_right}},
    };
    for (const Case& c : cases) {
        std::string want;
        // (The box's push after its load is the box tests' own.)
        for (size_t i = 0; i < c.slots.size(); i++) want += std::string(i ? " " : "") + (int(i) == c.loaded_back ? "OS" : "SO");
        EXPECT_EQ(pushed_reads::first_reads<P>(c.id, {uint16_t(0), uint16_t(0)}, c.slots, {}, 0, nullptr), want)
            << c.name;
    }
}

}  // namespace JABWELL_TEST_ID
