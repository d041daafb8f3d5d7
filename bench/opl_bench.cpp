// The OPL2 model against the OPL emulators of the adplug library, all fed the
// same register stream: 60 seconds of nine voices at 44100 Hz, notes changing
// every few hundred milliseconds, with vibrato, tremolo, feedback and every
// waveform among the instruments. Each emulator is reached only through the
// library's public Copl interface.
#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/temuopl.h>
#include <adplug/wemuopl.h>

#include <memory>
#include <vector>

#include "bench/bench_ratio.h"
#include "devices/opl.h"

namespace {

constexpr int RATE = 44100;
constexpr int SECONDS = 60;
constexpr int SAMPLES = RATE * SECONDS;
constexpr int CHUNK = 630;  // a frame's worth at 70 frames a second

struct Write {
    int sample;  // the output sample at which the write takes effect
    uint8_t reg, value;
};
std::vector<Write> stream;

void make_stream() {
    static const uint8_t OFFSET[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    static const uint16_t FNUM[12] = {345, 365, 387, 410, 435, 460, 488, 517, 547, 580, 615, 651};
    uint32_t x = 0x2545F491u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    stream.push_back({0, 0x01, 0x20});
    stream.push_back({0, 0xBD, 0xC0});
    for (int c = 0; c < 9; ++c) {
        uint8_t m = OFFSET[c], k = uint8_t(m + 3);
        const uint8_t regs[][2] = {
            {uint8_t(0x20 + m), uint8_t(0x01 | (c % 3 == 0 ? 0x40 : 0) | (c % 4 == 1 ? 0x80 : 0))},
            {uint8_t(0x40 + m), uint8_t(0x10 + c)},
            {uint8_t(0x60 + m), 0xF3},
            {uint8_t(0x80 + m), 0x25},
            {uint8_t(0xE0 + m), uint8_t(c & 3)},
            {uint8_t(0x20 + k), uint8_t(0x21 | (c % 2 ? 0x40 : 0))},
            {uint8_t(0x40 + k), 0x04},
            {uint8_t(0x60 + k), 0xC4},
            {uint8_t(0x80 + k), 0x36},
            {uint8_t(0xE0 + k), uint8_t((c >> 1) & 3)},
            {uint8_t(0xC0 + c), uint8_t((c & 1) | ((c % 7) << 1))},
        };
        for (const auto& r : regs) stream.push_back({0, r[0], r[1]});
    }
    // Each voice plays notes of 100-400 ms with a short gap between them.
    int at[9] = {};
    for (int c = 0; c < 9; ++c) at[c] = int(next() % 4410);
    std::vector<Write> notes;
    for (int c = 0; c < 9; ++c) {
        while (at[c] < SAMPLES) {
            uint16_t f = FNUM[next() % 12];
            uint8_t block = uint8_t(2 + next() % 4);
            int length = 4410 + int(next() % 13230);
            notes.push_back({at[c], uint8_t(0xA0 + c), uint8_t(f)});
            notes.push_back({at[c], uint8_t(0xB0 + c), uint8_t(0x20 | block << 2 | f >> 8)});
            int off = at[c] + length;
            if (off < SAMPLES) notes.push_back({off, uint8_t(0xB0 + c), uint8_t(block << 2 | f >> 8)});
            at[c] = off + 441 + int(next() % 2205);
        }
    }
    std::stable_sort(notes.begin(), notes.end(), [](const Write& a, const Write& b) { return a.sample < b.sample; });
    stream.insert(stream.end(), notes.begin(), notes.end());
}

// Room for stereo output too: some emulators write two values a sample.
std::vector<int16_t> out(4 * CHUNK);

// Ours: writes through the ports at their PIT times, rendered a frame's
// worth at a time as the host does.
void ours(benchmark::State& st) {
    for (auto _ : st) {
        cpu_shadow_run = 0;
        opl_reset();
        size_t w = 0;
        int64_t sum = 0;
        for (int done = 0; done < SAMPLES; done += CHUNK) {
            int end = std::min(SAMPLES, done + CHUNK);
            for (; w < stream.size() && stream[w].sample < end; ++w) {
                uint64_t t = uint64_t(double(stream[w].sample) * double(PIT_HZ) / RATE);
                opl_port_write(0x388, stream[w].reg, t);
                opl_port_write(0x389, stream[w].value, t);
            }
            uint64_t now = uint64_t(double(end) * double(PIT_HZ) / RATE) + 1;
            std::fill(out.begin(), out.begin() + CHUNK, int16_t(0));
            int got = opl_render(now, RATE, out.data(), end - done);
            for (int i = 0; i < got; ++i) sum += out[size_t(i)];
        }
        benchmark::DoNotOptimize(sum);
    }
    st.counters["x_real_time"] = benchmark::Counter(double(SECONDS) * double(st.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// A peer: each write at its sample, the samples between two writes in one
// update call (at most a chunk).
template <class Make>
void peer(benchmark::State& st, Make make) {
    for (auto _ : st) {
        std::unique_ptr<Copl> opl(make());
        opl->init();
        size_t w = 0;
        int64_t sum = 0;
        int done = 0;
        while (done < SAMPLES) {
            for (; w < stream.size() && stream[w].sample <= done; ++w) opl->write(stream[w].reg, stream[w].value);
            int end = std::min(SAMPLES, done + CHUNK);
            if (w < stream.size() && stream[w].sample < end) end = stream[w].sample;
            opl->update(out.data(), end - done);
            for (int i = 0; i < end - done; ++i) sum += out[size_t(i)];
            done = end;
        }
        benchmark::DoNotOptimize(sum);
    }
    st.counters["x_real_time"] = benchmark::Counter(double(SECONDS) * double(st.iterations()),
                                                    benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    make_stream();
    benchmark::RegisterBenchmark("opl/ours", ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opl/CEmuopl", [](benchmark::State& s) {
        peer(s, [] { return new CEmuopl(RATE, true, false); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opl/CTemuopl", [](benchmark::State& s) {
        peer(s, [] { return new CTemuopl(RATE, true, false); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opl/CKemuopl", [](benchmark::State& s) {
        peer(s, [] { return new CKemuopl(RATE, true, false); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opl/CWemuopl", [](benchmark::State& s) {
        peer(s, [] { return new CWemuopl(RATE, true, false); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("opl/CNemuopl", [](benchmark::State& s) {
        peer(s, [] { return new CNemuopl(RATE); });
    })->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    if (!bench_run(argc, argv, reporter)) return 1;
    double ours_ns = reporter.ns("opl/ours");
    std::printf("OPL2 model: %d s of a 9-voice stream (%zu writes) at %d Hz\n", SECONDS, stream.size(), RATE);
    std::printf("ours: %.1fx real time (goal >= 500x)\n", ours_ns > 0 ? SECONDS * 1e9 / ours_ns : 0.0);
    double fastest = 0;
    for (const char* p : {"CEmuopl", "CTemuopl", "CKemuopl", "CWemuopl", "CNemuopl"}) {
        std::string name = std::string("opl/") + p;
        double r = reporter.ratio("opl/ours", name, "< 1x");
        if (r > fastest) fastest = r;
    }
    std::printf("ours against the fastest peer: %.2fx its time (goal < 1x)\n", fastest);
    return 0;
}
