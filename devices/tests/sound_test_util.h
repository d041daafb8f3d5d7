// Helpers for the sound models' tests: measuring rendered sound, writing a
// WAV to listen to, and a snapshot visitor that saves to and loads from a
// byte buffer.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "devices/sound_queue.h"

namespace sound_test {

constexpr int32_t RATE = 44100;

// Frequency from the upward zero crossings (linearly interpolated) of
// samples[from..to) (to 0: the end): whole cycles divided by the time they span.
inline double measure_frequency(const std::vector<int16_t>& s, size_t from = 0, size_t to = 0, int32_t rate = RATE) {
    if (to == 0 || to > s.size()) to = s.size();
    double first = -1, last = -1;
    int cycles = -1;
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++cycles;
        }
    }
    if (cycles <= 0) return 0;
    return cycles / (last - first) * rate;
}

// Root mean square of samples[from..to) (to 0: the end).
inline double rms(const std::vector<int16_t>& s, size_t from = 0, size_t to = 0) {
    if (to == 0 || to > s.size()) to = s.size();
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Writes a mono 16-bit WAV into the build folder (JABWELL_BUILD_DIR, else the
// current folder); returns its path, or "" when it could not be written.
inline std::string write_wav(const char* name, const std::vector<int16_t>& s, int32_t rate = RATE) {
    const char* dir = std::getenv("JABWELL_BUILD_DIR");
    std::string path = std::string(dir && *dir ? dir : ".") + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "";
    auto u32 = [&](uint32_t v) { uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; std::fwrite(b, 1, 4, f); };
    auto u16 = [&](uint16_t v) { uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)}; std::fwrite(b, 1, 2, f); };
    uint32_t bytes = uint32_t(s.size() * 2);
    std::fwrite("RIFF", 1, 4, f); u32(36 + bytes); std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16); u16(1); u16(1); u32(uint32_t(rate)); u32(uint32_t(rate) * 2); u16(2); u16(16);
    std::fwrite("data", 1, 4, f); u32(bytes);
    for (int16_t v : s) u16(uint16_t(v));
    bool ok = std::fclose(f) == 0;
    return ok ? path : "";
}

// The frequency of the strongest line in sox's frequency analysis of the stretch
// [start, start + length) seconds of a WAV; -1 when sox cannot be run.
inline double sox_strongest_frequency(const std::string& path, double start, double length) {
#ifdef _WIN32
    (void)path, (void)start, (void)length;
    return -1;
#else
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd, "sox '%s' -n trim %g %g stat -freq 2>&1", path.c_str(), start, length);
    FILE* p = popen(cmd, "r");
    if (!p) return -1;
    char line[256];
    double best_freq = -1, best_power = -1, f, power;
    while (std::fgets(line, sizeof line, p))
        if (std::sscanf(line, "%lf %lf", &f, &power) == 2 && power > best_power) {
            best_power = power;
            best_freq = f;
        }
    pclose(p);
    return best_freq;
#endif
}

// The width of one line of sox's frequency analysis at the test rate.
constexpr double SOX_LINE_HZ = 44100.0 / 4096;

// Writes the samples as the named WAV and answers the strongest line of
// sox's analysis of [start, start + length) seconds; -1 when sox cannot be
// run (the caller skips) or the file could not be written (a failure).
inline double wav_strongest_frequency(const char* name, const std::vector<int16_t>& s, double start, double length) {
    std::string path = write_wav(name, s);
    if (path.empty()) {
        ADD_FAILURE() << "could not write " << name;
        return -1;
    }
    return sox_strongest_frequency(path, start, length);
}

// StateVisitor pair: the cursor is the address to copy to or from.
inline void visit_save(void* region, uint64_t size, uint64_t* cursor) {
    std::memcpy(reinterpret_cast<void*>(uintptr_t(*cursor)), region, size);
    *cursor += size;
}
inline void visit_load(void* region, uint64_t size, uint64_t* cursor) {
    std::memcpy(region, reinterpret_cast<const void*>(uintptr_t(*cursor)), size);
    *cursor += size;
}
inline void visit_count(void*, uint64_t size, uint64_t* cursor) { *cursor += size; }

template <class Visit>
std::vector<uint8_t> save_state(Visit visit) {
    uint64_t n = 0;
    visit(visit_count, &n);
    std::vector<uint8_t> bytes(n);
    uint64_t c = uint64_t(uintptr_t(bytes.data()));
    visit(visit_save, &c);
    return bytes;
}
// Loads what save_state saved; answers the number of bytes the visit read.
template <class Visit>
uint64_t load_state(Visit visit, std::vector<uint8_t>& bytes) {
    const uint64_t start = uint64_t(uintptr_t(bytes.data()));
    uint64_t c = start;
    visit(visit_load, &c);
    return c - start;
}

// Renders up to time now in calls that each end at the next of the given
// times (the last being now), appending every sample made.
template <class Render>
std::vector<int16_t> render_in_steps(Render render, const std::vector<uint64_t>& ends, int32_t rate = RATE) {
    std::vector<int16_t> out;
    for (uint64_t now : ends) {
        std::vector<int16_t> buf(size_t(rate), 0);
        int32_t n = render(now, rate, buf.data(), int32_t(buf.size()));
        out.insert(out.end(), buf.begin(), buf.begin() + n);
    }
    return out;
}

// The render-call ends of a stretch cut into frames: one every `every` ticks
// after from, the last at to.
inline std::vector<uint64_t> frame_ends(uint64_t from, uint64_t to, uint64_t every = 17045) {
    std::vector<uint64_t> ends;
    for (uint64_t t = from + every; t < to; t += every) ends.push_back(t);
    ends.push_back(to);
    return ends;
}

// Plays the same sound three times from a reset model, rendering it in one
// call, in calls ending at each of `many`, and in one call again: all three
// give the same samples, and they are loud enough to mean something.
template <class Reset, class Play, class Render>
void expect_same_samples_in_any_calls(Reset reset, Play play, Render render, const std::vector<uint64_t>& one_call,
                                      const std::vector<uint64_t>& many) {
    play();
    std::vector<int16_t> one = render_in_steps(render, one_call);
    reset();
    play();
    std::vector<int16_t> split = render_in_steps(render, many);
    reset();
    play();
    std::vector<int16_t> again = render_in_steps(render, one_call);
    EXPECT_EQ(one, split);
    EXPECT_EQ(one, again);
    EXPECT_GT(rms(one, 0), 1000);
}

// Each region a visit covers, its bytes in visit order.
template <class Visit>
std::vector<std::vector<uint8_t>> visited_regions(Visit visit) {
    std::vector<std::vector<uint8_t>> regions;
    uint64_t cursor = uint64_t(uintptr_t(&regions));
    visit(
        [](void* region, uint64_t size, uint64_t* c) {
            auto* p = static_cast<const uint8_t*>(region);
            reinterpret_cast<std::vector<std::vector<uint8_t>>*>(uintptr_t(*c))->emplace_back(p, p + size);
        },
        &cursor);
    return regions;
}
inline double region_double(const std::vector<uint8_t>& region) {
    double d;
    std::memcpy(&d, region.data(), sizeof d);
    return d;
}

// A stretch of sound for the shortcut tests: before each render call ending
// at ends[k], play(from, ends[k]) makes the writes stamped in [from, ends[k]).
struct ShortcutScript {
    const char* what;
    std::function<void(uint64_t, uint64_t)> play;
    std::vector<uint64_t> ends;
    int32_t rate = RATE;
};
struct ShortcutRun {
    std::vector<int16_t> samples;
    std::vector<std::vector<uint8_t>> state, render_state;
};

// Renders a script from a reset model with the models' shortcuts on or off,
// each call into a buffer that already holds a pattern reaching both clamp
// limits (the models that add to it must add exactly the same).
template <class Reset, class Render, class Visit, class RenderVisit>
ShortcutRun render_script(bool shortcuts, const ShortcutScript& script, Reset reset, Render render, Visit visit,
                          RenderVisit render_visit) {
    sound_shortcuts = shortcuts;
    reset();
    ShortcutRun run;
    uint64_t from = 0;
    for (uint64_t now : script.ends) {
        script.play(from, now);
        std::vector<int16_t> buf(size_t(script.rate));
        for (size_t k = 0; k < buf.size(); ++k)
            buf[k] = k % 89 == 0 ? int16_t(-32768) : k % 97 == 0 ? int16_t(32767) : int16_t(k * 7919 % 4001 - 2000);
        int32_t n = render(now, script.rate, buf.data(), int32_t(buf.size()));
        run.samples.insert(run.samples.end(), buf.begin(), buf.begin() + n);
        from = now;
    }
    sound_shortcuts = true;
    run.state = visited_regions(visit);
    run.render_state = visited_regions(render_visit);
    return run;
}

// The script through the shortcuts and the long way gives the same samples
// and leaves the same state, snapshot and render state alike; answers the
// run through the shortcuts.
template <class Reset, class Render, class Visit, class RenderVisit>
ShortcutRun expect_shortcuts_exact(const ShortcutScript& script, Reset reset, Render render, Visit visit,
                                   RenderVisit render_visit) {
    SCOPED_TRACE(script.what);
    ShortcutRun fast = render_script(true, script, reset, render, visit, render_visit);
    ShortcutRun slow = render_script(false, script, reset, render, visit, render_visit);
    EXPECT_EQ(fast.samples.size(), slow.samples.size());
    size_t k = 0;
    while (k < fast.samples.size() && k < slow.samples.size() && fast.samples[k] == slow.samples[k]) ++k;
    EXPECT_EQ(k, fast.samples.size()) << "first sample that differs";
    EXPECT_EQ(fast.state, slow.state);
    EXPECT_EQ(fast.render_state, slow.render_state);
    return fast;
}

}  // namespace sound_test
