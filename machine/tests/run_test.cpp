// The program's run on its coroutine: the frame loop, the exit from any
// depth, snapshots, and the machine's services to the host.

#include "machine/tests/fixture.h"

namespace JABWELL_TEST_ID {

// A program that only burns cycles and polls, as translated code does.
uint64_t g_polls;
// The loop has no exit, so control can leave it only inside cpu_tick. A pass is 4400 cycles, about
// 239 PIT ticks, which bounds how far a poll can overshoot.
void busy_program() {
    for (;;) {
        cpu_cycles += 4400;
        ++g_polls;
        if (--cpu_countdown <= 0) cpu_tick();
    }
}

class RunTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        g_polls = 0;
        cpu_cycles_per_ms = 22000;
        // The end of frame 0 is boundary 1; in general frame n ends at boundary n + 1.
        cpu_next_frame_time = cpu_frame_boundary(1);
    }
    // The host's frame loop in small: resume, read the frame that ended, ask
    // the callback, stop when it says so.
    template <class Callback>
    void frame_loop(Callback callback) {
        for (;;) {
            resume();
            // Checked before the callback, because a resume that finishes the program has no ended
            // frame to report.
            if (cpu_program_done) return;
            // Setting the flag does not stop the program by itself. The loop resumes once more so
            // that the program can see it and finish, and the check above then returns.
            if (!callback(cpu_ended_frame)) cpu_quit = 1;
        }
    }
};

TEST_F(RunTest, TheFrameLoopSeesEveryFrameAtItsTimeUntilTheCallbackStops) {
    // At about 17024.5 PIT ticks a frame, this many frames take 1000 seconds of machine time, long
    // enough for a small rounding drift to show.
    constexpr uint64_t N = 70086;
    start_program(busy_program);
    uint64_t expected = 0, late = 0, polls_at_stop = 0;
    frame_loop([&](uint64_t frame) {
        EXPECT_EQ(frame, expected);
        uint64_t boundary = cpu_frame_boundary(frame + 1);
        // The first comparison also guards the subtraction, which is unsigned and would wrap if
        // the frame ended early.
        if (cpu_pit_now < boundary || cpu_pit_now - boundary >= 955) ++late;  // one tick is 954 PIT ticks
        ++expected;
        polls_at_stop = g_polls;
        // False for frame N - 1, so the callback runs N times, counting from frame 0.
        return frame < N - 1;
    });
    EXPECT_EQ(expected, N);
    EXPECT_EQ(late, 0u);
    EXPECT_EQ(cpu_exit_code, -1);
    EXPECT_EQ(g_polls, polls_at_stop);  // no game code after the stop
    // The tolerance is about 5 ms, well under one frame, so a frame lost or gained over the run
    // would fail here.
    EXPECT_NEAR(double(cpu_pit_now), 1000.0 * PIT_HZ, 6000);
}

int g_after_return;
// Each level adds one cycle on the way down and would count in g_after_return on the way back.
// cpu_exit_program must not return at depth 10, or both this count and the cycles would grow.
void descend(int depth) {
    cpu_cycles += 1;
    if (depth > 10) return;  // never reached: the exit comes first
    if (depth == 10) cpu_exit_program(5);
    descend(depth + 1);
    ++g_after_return;
}
void deep_exit() {
    descend(1);
    ++g_after_return;
}

TEST_F(RunTest, ExitFromTenCallsDeepRunsNothingMore) {
    g_after_return = 0;
    start_program(deep_exit);
    resume();
    EXPECT_TRUE(cpu_program_done);
    EXPECT_EQ(cpu_exit_code, 5);
    EXPECT_EQ(g_after_return, 0);
    // One cycle for each of the ten levels; the start and the exit add none.
    EXPECT_EQ(cpu_cycles, 10u);
}

void returns_at_once() {}

TEST_F(RunTest, ABodyThatReturnsIsDoneAfterTheFirstResume) {
    start_program(returns_at_once);
    resume();
    EXPECT_TRUE(cpu_program_done);
    EXPECT_EQ(cpu_exit_code, 0);
    // Resuming a finished program must be harmless and leave it done.
    resume();
    EXPECT_TRUE(cpu_program_done);
}

TEST_F(RunTest, TheBodyRunsOnTheCallersStackToo) {
    cpu_links.start_routine = deep_exit;
    g_after_return = 0;
    // Called directly, with no start_program or resume, the body hands back the exit code as its
    // result. The exit still has to abandon the ten nested calls.
    EXPECT_EQ(cpu_program_body(), 5);
    EXPECT_TRUE(cpu_program_done);
    EXPECT_EQ(g_after_return, 0);
}

// A program whose progress lives in a C++ local on its own stack, in
// registers and in memory, so that a restore must bring back all three.
void stateful_program() {
    uint32_t n = 0;
    for (;;) {
        // Fills 4000 words in turn and then overwrites them from the start, so memory depends on
        // how far n has come.
        cpu_write_word(0x1000, uint16_t((n % 4000) * 2), uint16_t(n * 7));
        cpu_regs.AX = uint16_t(n);
        cpu_regs.BX = uint16_t(cpu_regs.BX + n);
        // The uneven cost ties the cycle count to n as well: a wrong n after a restore would shift
        // the time of later ticks.
        cpu_cycles += 3000 + n % 17;
        ++n;
        if (--cpu_countdown <= 0) cpu_tick();
    }
}

struct Observed {
    std::vector<uint8_t> memory;
    RegisterBlock regs;
    uint64_t cycles, frames, pit, next;
    int32_t countdown;
};
Observed observe() {
    // Memory is copied, not pointed to, so the first observation survives the second run.
    Observed o{std::vector<uint8_t>(cpu_memory, cpu_memory + MEMORY_SIZE), cpu_regs, cpu_cycles, cpu_frame_count,
               cpu_pit_now, cpu_next_frame_time, cpu_countdown};
    return o;
}

TEST_F(RunTest, SnapshotRunRestoreRunGivesTheSameMachine) {
    start_program(stateful_program);
    resume();
    resume();  // two frames in, suspended
    Snapshot snap{};
    ASSERT_TRUE(cpu_snapshot_take(&snap));
    EXPECT_EQ(snap.state_size, cpu_snapshot_size());
    // The saved stack must hold something, since the program is suspended in the middle of a call,
    // but stay under 64 KB.
    EXPECT_GT(snap.stack_len, 0u);
    EXPECT_LT(snap.stack_len, 64u * 1024);

    resume();
    Observed first = observe();
    resume();  // wander further so the restore has something to undo
    // The program does not write CX, so only the restore can remove this value.
    cpu_regs.CX = 0xDEAD;

    cpu_snapshot_restore(&snap);
    resume();
    Observed second = observe();
    // Compared inside EXPECT_TRUE so that a mismatch does not print the whole memory.
    EXPECT_TRUE(first.memory == second.memory);
    EXPECT_TRUE(first.regs == second.regs);
    EXPECT_EQ(first.cycles, second.cycles);
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_EQ(first.pit, second.pit);
    EXPECT_EQ(first.next, second.next);
    EXPECT_EQ(first.countdown, second.countdown);

    ASSERT_TRUE(cpu_snapshot_take(&snap));  // buffers reused
    cpu_snapshot_release(&snap);
}

using ServicesTest = RunTest;

TEST_F(ServicesTest, ClockDateTimeAndHundredths) {
    LaunchRecord launch{};
    cpu_launch = &launch;
    // The date packs year, month and day, the time hour, minute, second and hundredths, one byte
    // each but two for the year: 07D0021Dh is 2000, 2, 29. The clock offset counts PIT ticks, like
    // t. Hundredths round down, so 1193181 ticks give 99, and one tick more carries into the next
    // day.
    struct Case { int64_t epoch; int64_t offset; uint64_t t; uint8_t f; uint32_t answer; } cases[] = {
        {951868799, 0, 0, 0x2A, 0x07D0021D},          // 2000-02-29
        {951868799, 0, 0, 0x2C, 0x173B3B00},          // 23:59:59.00
        {951868799, 0, 1193181, 0x2C, 0x173B3B63},    // .99
        {951868799, 0, 596591, 0x2C, 0x173B3B32},     // .50
        {951868799, 0, 1193182, 0x2A, 0x07D00301},    // past midnight: 2000-03-01
        {951868799, 0, 1193182, 0x2C, 0x00000000},
        {951868799, 1193182ll * 3600, 0, 0x2C, 0x003B3B00},  // the clock offset adds an hour
        {0, 0, 0, 0x2A, 0x07B20101},                  // 1970-01-01
        {-1, 0, 0, 0x2A, 0x07B10C1F},                 // 1969-12-31
        {-1, 0, 0, 0x2C, 0x173B3B00},
        {4107542400, 0, 0, 0x2A, 0x08340301},         // 2100-03-01 (2100 is no leap year)
        {951868799, 0, 0, 0x2B, 0},
    };
    for (const Case& c : cases) {
        launch.epoch = c.epoch;
        launch.clock_offset = c.offset;
        cpu_pit_now = c.t;
        EXPECT_EQ(cpu_clock_date_time(nullptr, c.f), c.answer) << c.epoch << " " << c.t << " " << int(c.f);
    }
    // The record is a local of this test, so the global pointer must not outlive it.
    cpu_launch = nullptr;
}

uint8_t g_mode;
int g_builder;
// Each fake builder leaves its own number in g_builder and in the picture's first byte, which
// shows both who was called and whose buffer came back.
void cga_builder(uint8_t* frame) { g_builder = 4, frame[0] = 4; }
void tandy_builder(uint8_t* frame) { g_builder = 9, frame[0] = 9; }
void planar_builder(uint8_t* frame) { g_builder = 13, frame[0] = 13; }
uint8_t g_camera_picture[64000], g_camera_palette[768];
bool g_camera_on;
const uint8_t* camera_picture() { return g_camera_on ? g_camera_picture : nullptr; }
const uint8_t* camera_palette() { return g_camera_on ? g_camera_palette : nullptr; }

TEST_F(ServicesTest, FramePictureByVideoState) {
    cpu_links.bios_current_mode = &g_mode;
    cpu_links.cga_frame = cga_builder;
    cpu_links.tandy_frame = tandy_builder;
    cpu_links.vga_planar_frame = planar_builder;
    cpu_links.camera_picture = camera_picture;
    cpu_links.camera_palette = camera_palette;
    g_camera_on = false;
    // The last row sets the planar flag under mode 04h: the flag wins over the mode.
    struct Case { uint8_t mode, planar; int builder; } cases[] = {
        {0x13, 0, 0}, {0x04, 0, 4}, {0x05, 0, 4}, {0x06, 0, 4}, {0x08, 0, 9}, {0x09, 0, 9}, {0x0D, 1, 13}, {0x04, 1, 13},
    };
    for (const Case& c : cases) {
        g_mode = c.mode;
        cpu_planar_on = c.planar;
        g_builder = 0;
        const uint8_t* picture = cpu_frame_picture();
        EXPECT_EQ(g_builder, c.builder) << int(c.mode);
        if (c.builder == 0) {
            EXPECT_EQ(picture, &cpu_memory[0xA0000]);  // a write there shows at once
        } else {
            EXPECT_EQ(picture[0], c.builder);
        }
    }
    EXPECT_EQ(cpu_video_mode(), 0x04);
    EXPECT_EQ(cpu_frame_palette(), cpu_dac_palette);
    g_camera_on = true;
    // The camera's picture comes before the planar one, which the last case left switched on.
    EXPECT_EQ(cpu_frame_picture(), g_camera_picture);
    EXPECT_EQ(cpu_frame_palette(), g_camera_palette);
}

std::vector<std::pair<uint8_t, uint64_t>> g_midi;
void midi_sink(void* user, uint8_t byte, uint64_t t) { g_midi.push_back({byte, t}); }

TEST_F(ServicesTest, MidiGoesToTheSinkExceptInTheShadowRun) {
    LaunchRecord launch{};
    launch.midi_out = midi_sink;
    cpu_launch = &launch;
    g_midi.clear();
    cpu_midi_out(0x90, 1234);
    // From here the byte must be dropped, so the sink holds the first one alone.
    cpu_shadow_run = 1;
    cpu_midi_out(0x91, 1235);
    cpu_launch = nullptr;
    EXPECT_EQ(g_midi, (std::vector<std::pair<uint8_t, uint64_t>>{{0x90, 1234}}));
}

}  // namespace
