// The cosmetic camera on a small synthetic program: the program draws its
// camera number (chosen by F1 to F10 from its key ring) and counts frames in
// the shared fight state; the camera keys reach only the shadow run, the
// picture shown is the shadow's, the real run ends byte for byte as a run
// without the camera, and nothing the shadow plays is heard.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/psg.h"
#include "dos/bios_services.h"
#include "game/vga/program.h"
#include "instrument/camera.h"
#include "machine/cpu.h"
#include "machine/links.h"
#include "machine/run.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t DGROUP = 0x3173;
constexpr uint16_t CAMERA = 0x0100;   // the program's camera number (not fight state)
constexpr uint16_t KEYS_SEEN = 0x0102; // count, then the bytes from 0x0104
constexpr uint16_t ROUND = Vga::ds::round_counter;         // fight state: frames counted by the program
constexpr uint16_t SHADOW_ONLY = Vga::ds::bout_grid_mode;  // fight state the shadow writes apart

// Reads its key ring, draws, counts and plays a tone at its camera's pitch.
void camera_program() {
    for (;;) {
        while (cpu_key_ring_read != cpu_key_ring_write) {
            uint8_t b = cpu_key_ring[cpu_key_ring_read];
            cpu_key_ring_read = (cpu_key_ring_read + 1) % KEY_RING_SIZE;
            uint16_t n = cpu_read_word(DGROUP, KEYS_SEEN);
            cpu_write_byte(DGROUP, uint16_t(KEYS_SEEN + 2 + (n & 0xFF)), b);
            cpu_write_word(DGROUP, KEYS_SEEN, uint16_t(n + 1));
            if (b >= 0x3B && b <= 0x44) cpu_write_word(DGROUP, CAMERA, uint16_t(b - 0x3B));
        }
        uint16_t camera = cpu_read_word(DGROUP, CAMERA);
        for (uint16_t x = 0; x < 320; ++x) cpu_write_byte(0xA000, x, uint8_t(camera));
        cpu_out_byte(0xC0, uint8_t(0x80 | (camera & 0x0F)));  // tone 0, low bits by camera
        cpu_out_byte(0xC0, 0x10);
        cpu_out_byte(0xC0, 0x90);                             // full volume
        if (camera != 0) cpu_write_word(DGROUP, SHADOW_ONLY, uint16_t(cpu_read_word(DGROUP, SHADOW_ONLY) + 1));
        cpu_cycles += 40000;
        if (--cpu_countdown <= 0) cpu_tick();
        cpu_write_word(DGROUP, ROUND, uint16_t(cpu_read_word(DGROUP, ROUND) + 1));
    }
}

struct RunResult {
    std::vector<uint8_t> memory;
    std::vector<int16_t> sound;
    std::vector<uint8_t> first_pixels;  // pixel 0 of each frame shown
};

class CameraTest : public ::testing::Test {
protected:
    void TearDown() override {
        cpu_coro_free(cpu_coroutine);
        cpu_coroutine = nullptr;
        camera_enable(0);
    }
    // Runs frames of the program: the A key pressed and released in one
    // frame, a camera key in another, the camera switched off in a third.
    RunResult run(bool with_camera, int frames, int real_key_frame, int camera_key_frame, uint32_t camera_index = 2,
                  int camera_off_frame = -1) {
        cpu_reset_machine();
        cpu_links = {};
        psg_reset();
        bios_mouse = {};
        cpu_links.psg_port_write = psg_port_write;
        cpu_port_out_hook = cpu_port_out;
        cpu_links.psg_visit = psg_visit;
        cpu_links.camera_picture = camera_picture;
        cpu_links.camera_palette = camera_palette;
        cpu_links.camera_log_key = camera_log_key;
        cpu_data_segment = DGROUP;
        cpu_running_program = 0;
        cpu_cycles_per_ms = 22000;
        cpu_next_frame_time = cpu_frame_boundary(1);
        cpu_regs.SS = 0x2000;
        cpu_regs.SP = 0x1000;
        cpu_links.start_routine = camera_program;
        cpu_coroutine = cpu_coro_create(cpu_program_body, 1u << 20);
        camera_init(cpu_coroutine, &cpu_program_done, cpu_key_queue_push);
        RunResult out;
        for (int f = 0; f < frames; ++f) {
            camera_enable(with_camera && f != camera_off_frame ? 1 : 0);
            if (f == real_key_frame) {
                cpu_key_event(0x1E, false, true);
                cpu_key_event(0x1E, false, false);
            }
            if (f == camera_key_frame && with_camera) {
                camera_key(camera_index, 1);
                camera_key(camera_index, 0);
            }
            camera_before_frame();
            cpu_coro_resume(cpu_coroutine);
            if (cpu_program_done) break;
            camera_after_frame();
            out.first_pixels.push_back(cpu_frame_picture()[0]);
            std::vector<int16_t> chunk(800);
            int32_t n = psg_render(cpu_pit_now, 44100, chunk.data(), int32_t(chunk.size()));
            out.sound.insert(out.sound.end(), chunk.begin(), chunk.begin() + n);
        }
        out.memory.assign(cpu_memory, cpu_memory + MEMORY_SIZE);
        cpu_coro_free(cpu_coroutine);
        cpu_coroutine = nullptr;
        return out;
    }
};

// The camera last pressed is pressed again in every new shadow and survives
// program starts, so each test first chooses its own.
TEST_F(CameraTest, TheShadowSeesTheKeysTheRealRunDoesNot) {
    run(true, 1, -1, 0, 0);  // F1 held: camera 0, the real run's own
    RunResult plain = run(false, 12, 2, -1);
    RunResult shown = run(true, 12, 2, 4);
    // The real run: its key ring got the two bytes of the A key only, and its
    // whole memory ends as without the camera.
    EXPECT_EQ(cpu_read_word(DGROUP, KEYS_SEEN), 2);
    EXPECT_EQ(cpu_read_byte(DGROUP, KEYS_SEEN + 2), 0x1E);
    EXPECT_EQ(cpu_read_byte(DGROUP, KEYS_SEEN + 3), 0x9E);
    EXPECT_EQ(cpu_read_word(DGROUP, CAMERA), 0);
    EXPECT_TRUE(plain.memory == shown.memory);
    EXPECT_TRUE(plain.sound == shown.sound);
    ASSERT_FALSE(plain.sound.empty());
    // The picture: the real one at the fork (frame 0), then the shadow's,
    // camera 2 (F3) from the frame of the key on.
    EXPECT_EQ(shown.first_pixels, (std::vector<uint8_t>{0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(plain.first_pixels, std::vector<uint8_t>(12, 0));
}

TEST_F(CameraTest, DivergenceDropsTheShadowAfterEightFramesAndPressesTheCameraAgain) {
    run(true, 1, -1, 0, 2);  // F3 held
    // The fork at frame 0 presses F3 in the shadow, which from then on
    // writes fight state the real run never writes: strikes at frames 1 to
    // 7 keep it, the eighth (frame 8) drops it; frame 9 forks a new one whose
    // first frame selects camera 2 again and whose second releases the key.
    RunResult r = run(true, 9, -1, -1);
    CameraView v = camera_view();
    EXPECT_EQ(v.held_key, 2);
    EXPECT_EQ(v.shadow_active, 0);
    EXPECT_EQ(r.first_pixels, (std::vector<uint8_t>{0, 2, 2, 2, 2, 2, 2, 2, 2}));  // the last picture stays
    r = run(true, 12, -1, -1);
    v = camera_view();
    EXPECT_EQ(v.shadow_active, 1);
    EXPECT_EQ(v.strikes, 2);
    EXPECT_EQ(v.pending_len, 0);
    EXPECT_EQ(v.keys_len, 0);
    EXPECT_EQ(r.first_pixels[9], 2);   // the old shadow's picture over the fork
    EXPECT_EQ(r.first_pixels[10], 2);  // the new shadow pressed F3 itself
    EXPECT_EQ(cpu_read_word(DGROUP, CAMERA), 0);
}

TEST_F(CameraTest, SwitchingOffShowsTheRealPictureAndAnotherProgramGetsNoCamera) {
    run(true, 8, -1, 2, 2, 7);
    EXPECT_EQ(camera_view().shadow_active, 0);
    EXPECT_EQ(cpu_frame_picture()[0], 0);
    camera_enable(1);
    cpu_running_program = 1;
    camera_key(0, 1);
    camera_after_frame();
    CameraView v = camera_view();
    EXPECT_EQ(v.keys_len, 0);
    EXPECT_EQ(v.shadow_active, 0);
    EXPECT_EQ(camera_picture(), nullptr);
}

}  // namespace
