// The Tandy program's two waiting boxes on its screen of mode 9, drawn by
// the real message frame, fill, outline and outlined text with a synthetic
// font: the pause box and the disk prompt (in its three widths), each
// checked pixel by pixel while it waits for a key from the machine's key
// ring, and the screen given back whole once it closes, in bytes and
// through the host's Tandy frame builder, with PNGs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/system/input_poll.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "game/common/tests/keyboard_fixture.h"
#include "game/tandy/tests/text_reference.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;
using namespace tandy_text_test;

constexpr uint16_t POOL = 0x5C00;         // the surface pool's first free byte, the test's own
constexpr uint16_t FIRST_BLOCK = 0x7000;  // the fake memory manager's blocks, 800h paragraphs apart
constexpr uint16_t PANEL = 0x5A3C, FRAME = 0x0C0C;  // the frame's colour words; the texts take FRAME's low byte

// What the screen showed each time the game waited for a key; each wait is
// given one key (A pressed) before the game's own wait runs.
std::vector<Picture> seen;
std::vector<long> seen_frame;  // the frame builder's first pixel off the bytes, -1 for none
void wait_with_a_key() {
    seen.push_back(snapshot(SCREEN));
    seen_frame.push_back(frame_difference(seen.back()));
    cpu_key_queue_push(0x1E);
    input_wait_key<Tandy>();
}

struct Stage {
    M m;
    uint16_t next_block = FIRST_BLOCK;
    int blocks = 0, released = 0;
    Stage() {
        seen.clear(), seen_frame.clear();
        prepare_screen(m);
        build_font(m);
        keyboard_fixture::install_keyboard_and_poll(m);
        m.poke_word(CS, Tandy::cs::surf_pool_top, POOL);
        m.fake(Rid::mem_alloc).action = [this] {
            cpu_regs.DX = next_block, cpu_regs.AX = 0;
            next_block = uint16_t(next_block + 0x800), blocks++;
        };
        m.fake(Rid::mem_free).action = [this] { released++; };
        m.set_ds_word(ds::colour_panel, PANEL);
        m.set_ds_word(ds::colour_frame, FRAME);
        m.install(Rid::input_shutdown, wait_with_a_key);
        m.fake(Rid::snd_pause), m.fake(Rid::snd_resume);  // no sound driver here
        cpu_regs.IF = 1;
    }
};

// The frame as drawn: the panel's fill, its outline one pixel wide.
void reference_frame(Picture& p, int x, int y, int w, int h) {
    fill_word(p, x, y, w, h, PANEL);
    fill_word(p, x, y, w, 1, FRAME);
    fill_word(p, x, y + h - 1, w, 1, FRAME);
    fill_word(p, x, y, 1, h, FRAME);
    fill_word(p, x + w - 1, y, 1, h, FRAME);
}
void reference_line(Picture& p, const std::string& s, int y) { reference_outlined(p, s, centred_x(s), y, FRAME & 0xFF); }

// Once the box closes its save-under is back: the ground, except where a
// line's glyph bytes reached past the box (the font's bits beyond a glyph's
// width are drawn, and the box's x is rounded down), which stays.
void expect_screen_given_back(const Stage& s, Picture ground, const Picture& with_box, int x, int w,
                              const std::string& what) {
    for (int j = 0; j < 200; j++)
        for (int i = 0; i < 320; i++)
            if (i < x || i >= x + w || j < 150 || j >= 195) ground.set(i, j, with_box.get(i, j));
    expect_picture(ground, what + ": the screen after the box");
    EXPECT_EQ(s.m.word(CS, Tandy::cs::surf_pool_top), POOL) << what << ": the box's surface given back";
}

TEST(TandyWaitingBoxes, ThePauseBoxWaitsOverTheScreenAndPutsItBack) {
    Stage s;
    const std::string one = std::string(6, char(WIDE)), two = std::string(3, char(WIDE)) + char(NARROW);
    s.m.poke_text(Tandy::dgroup, ds::pause_line_1, one.c_str());
    s.m.poke_text(Tandy::dgroup, ds::pause_line_2, two.c_str());
    const Picture ground = snapshot(SCREEN);
    ASSERT_TRUE(s.m.call(Rid::front_pause_box).returned);
    ASSERT_EQ(seen.size(), 1u);
    Picture want = ground;
    reference_frame(want, 96, 150, 128, 45);
    reference_line(want, one, 155);
    reference_line(want, two, 170);
    EXPECT_EQ(first_difference(seen[0], want), -1) << "the box while it waits";
    EXPECT_EQ(seen_frame[0], -1) << "the card shows it";
    save_png(seen[0], "pause_box");
    EXPECT_EQ(cpu_key_ring_read, cpu_key_ring_write) << "the key was taken";
    EXPECT_EQ(s.m.ds_word(ds::timer_paused), 0);
    expect_screen_given_back(s, ground, want, 96, 128, "pause");
}

TEST(TandyWaitingBoxes, TheDiskPromptsBoxFitsItsLineAndAsksUntilTheFileIsThere) {
    struct Case {
        int wides, misses;
        int x, w;  // the box
    };
    const Case cases[] = {
        {2, 1, 88, 144},   // under 128 pixels of text: 128 and the margin
        {15, 2, 72, 168},  // 156 pixels: 152 and 16, at 76 rounded down to 8
        {19, 7, 56, 208},  // 196 pixels; from the sixth miss the debug line too
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.wides) + " wide glyphs";
        Stage s;
        const std::string first = std::string(size_t(c.wides), char(WIDE)), second = std::string(4, char(WIDE)) + char(NARROW);
        s.m.poke_text(Tandy::dgroup, ds::prompt_line_1, first.c_str());
        s.m.poke_text(Tandy::dgroup, ds::prompt_line_2, second.c_str());
        constexpr uint16_t NAME = 0x0600;  // the file's name, the test's own
        s.m.poke_text(Tandy::dgroup, NAME, "FILE");
        int asked = 0;
        Fake& present = s.m.fake(Rid::sys_file_paragraphs_opt);
        present.action = [&] { cpu_regs.AX = asked++ > c.misses ? 5 : 0; };
        Fake& mono = s.m.fake(Rid::sys_mono_printf);
        const Picture ground = snapshot(SCREEN);
        ASSERT_TRUE(s.m.call(Rid::front_load_file_or_prompt, {NAME, uint16_t(2)}).returned) << what;
        ASSERT_EQ(seen.size(), size_t(c.misses)) << what << ": a key waited for at each miss";
        EXPECT_EQ(mono.count(), size_t(c.misses > 5 ? c.misses - 5 : 0)) << what;
        Picture want = ground;
        reference_frame(want, c.x, 150, c.w, 45);
        reference_line(want, first + char(DIGIT), 155);
        reference_line(want, second, 170);
        for (size_t k = 0; k < seen.size(); k++)
            EXPECT_EQ(first_difference(seen[k], want), -1) << what << ": the box at wait " << k;
        EXPECT_EQ(seen_frame[0], -1) << what << ": the card shows it";
        save_png(seen[0], "disk_prompt_" + std::to_string(c.w));
        expect_screen_given_back(s, ground, want, c.x, c.w, what);
    }
}

}  // namespace JABWELL_TEST_ID
