// The arithmetic of the per-frame host work that needs no window: mixing
// the MT-32 in, the volume, the pacing schedules and the unpaced run's
// window refresh.
#pragma once

#include <cstdint>

// Adds the average of each stereo frame to the mono sample, clamped.
void host_mix_stereo(int16_t* mono, const int16_t* stereo, int32_t count);
// Volume 0-15: v x sample / 15 (15 leaves the samples as they are).
void host_apply_volume(int16_t* samples, int32_t count, int32_t volume);

// A performance-counter reading in microseconds, without overflow.
int64_t host_counter_us(uint64_t counter, uint64_t frequency);

// The game's frame schedule: frame n is due at menu_us + base_us + n x period_us.
struct HostPacing {
    int64_t period_us;
    int64_t base_us;
    int64_t menu_us;  // time spent in the menu, added up
};

// When the game's frame after frame n is due to start.
int64_t host_frame_due(const HostPacing& pacing, uint64_t n);

// The milliseconds to sleep before frame n at time now (0: none); a frame
// more than 200 ms late restarts the schedule from now.
int64_t host_pace_frame(HostPacing* pacing, uint64_t n, int64_t now_us);

// A second present that returned sooner than this after the first did not wait.
constexpr int64_t HOST_PRESENT_WAITED_US = 500;
// The gaps the measured period is taken from.
constexpr int32_t HOST_PRESENTS_MEASURED = 8;

// The display as the pacing sees it: with vsync a present returns at one of
// the display's refreshes, which come every refresh_us after the last one
// seen. A display slower than the game would hold every frame back to its
// own rate, so a frame whose present would end after the game's next frame is
// due is not presented: game time and sound stay at real time.
//
// With vsync on a display that reports no refresh rate (a virtual display,
// some remote desktops) the period is measured from the presents: while it
// is, a frame is presented twice, and the second present, having nothing
// before it, returns one refresh after the first. The middle one of some
// such gaps is the period (a virtual display's refreshes come less evenly
// than a monitor's); gaps too short for a wait say that a present does not
// wait after all.
struct HostDisplay {
    int64_t refresh_us;  // 0: a present does not wait (no vsync), or the period is still to be measured
    int64_t last_us;     // when the last present returned; -1 before the first
    bool measuring = false;  // vsync with a period to be measured
    int64_t gaps[HOST_PRESENTS_MEASURED] = {};  // the gaps measured so far
    int32_t samples = 0;
};

// One gap between two presents with nothing between them: taken into the
// measurement, which ends after HOST_PRESENTS_MEASURED of them.
void host_display_measure(HostDisplay* display, int64_t gap_us);

// However the display and the game meet, a frame is presented at least this
// often, so that a host too slow for the game still shows it.
constexpr int64_t HOST_PRESENT_AT_LEAST_US = 50000;

// Whether a frame ready at now is presented when the game moves on at due.
bool host_present_fits(const HostDisplay& display, int64_t now_us, int64_t due_us);

// The clocks a paced frame works against: the window's present (which may
// wait for the display), the time and the sleep. Tests give their own.
struct HostFrameClock {
    int64_t (*now_us)();
    void (*present)();
    void (*sleep_ms)(int64_t ms);
};

// The end of paced frame n: its present when it fits, then the wait for the
// schedule.
void host_present_and_pace(HostPacing* pacing, HostDisplay* display, uint64_t n, const HostFrameClock& clock);

// The menu's own clock: the next menu frame is due at *clock_us + 14285. The
// milliseconds to sleep; *clock_us moves on (or to now when 100 ms late).
int64_t host_pace_menu(int64_t* clock_us, int64_t now_us);

// Unpaced, the window is shown at most one frame a display refresh: the
// software scaler would otherwise cost more than the game's own run. The
// picture is built for the frames shown and the screenshots.
constexpr int64_t HOST_SHOW_PERIOD_US = 16667;
// Whether the frame built at now is shown; *next_us is when the next one is
// due (0 before the first, which is always shown) and moves on when it is.
bool host_show_due(int64_t* next_us, int64_t now_us);
