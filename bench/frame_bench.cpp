// The frame builders with the host's conversion to the window's ARGB pixels,
// per frame, against the frame period: the planar modes, CGA, Tandy, and the
// MCGA/VGA mode 13h picture (conversion only, it needs no builder).
#include <vector>

#include "bench/bench_ratio.h"
#include "devices/frame.h"
#include "devices/vga_planar.h"
#include "frontend/host.h"
#include "machine/cpu.h"

namespace {

// The builders write here and convert_only reads it, so that benchmark converts whatever picture
// the last builder left, or zeros if a filter skipped them all.
uint8_t frame[FRAME_SIZE];
uint32_t argb[FRAME_SIZE];
uint8_t palette[768];

// The seed is fixed and non-zero, since xorshift would stay at zero for ever; every run therefore
// draws the same bytes.
void fill() {
    uint32_t x = 0x9E3779B9u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return uint8_t(x >> 7);
    };
    for (uint32_t a = 0x80000; a < 0xC0000; a++) cpu_memory[a] = next();
    // The DAC holds six bits per colour component, hence 0 to 63.
    for (uint8_t& p : palette) p = next() & 0x3F;
    vga_mode_reset(0x0D);
    for (int p = 0; p < 4; p++) {
        vga_port_write(0x3C4, 2);
        // The map mask selects a single plane, so p = 2 writes 4 and reaches plane 2 alone; with
        // all enabled, each pass would overwrite the planes before it.
        vga_port_write(0x3C5, uint8_t(1 << p));
        for (uint32_t a = 0; a < 0x10000; a++) vga_planar_write(0xA000, uint16_t(a), next());
    }
    // Sequencer index 2 is still selected from the loop, so the data port alone re-enables all
    // four planes.
    vga_port_write(0x3C5, 0x0F);
    cpu_cga_mode_reg = 0x0A;
    cpu_cga_color_reg = 0x30;
    cpu_tandy_crt_page = 6;
    for (int i = 0; i < 16; i++) cpu_tandy_palette[i] = uint8_t(15 - i);
}

// A null builder converts straight from A000h.
void build(benchmark::State& st, void (*builder)(uint8_t*)) {
    for (auto _ : st) {
        const uint8_t* picture = &cpu_memory[0xA0000];
        if (builder) {
            builder(frame);
            picture = frame;
        }
        host_build_argb(picture, palette, argb);
        // Without these two barriers the compiler could drop the unread pixels.
        benchmark::DoNotOptimize(argb);
        benchmark::ClobberMemory();
    }
}
void convert_only(benchmark::State& st) {
    for (auto _ : st) {
        host_build_argb(frame, palette, argb);
        benchmark::DoNotOptimize(argb);
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv) {
    fill();
    struct Row {
        const char* name;
        void (*builder)(uint8_t*);
        double period_ns;  // the card's frame period
    };
    // Dots times lines over the dot clock: 359200 / 25.175 MHz is about 14268 us, and the CGA's
    // 238944 / 14.31818 MHz about 16688 us.
    const double vga_period = 1e9 * 800.0 * 449.0 / 25175000.0;
    const double cga_period = 1e9 * 912.0 * 262.0 / 14318180.0;
    const Row rows[] = {
        {"frame/mode13h", nullptr, vga_period},
        {"frame/planar", vga_planar_frame, vga_period},
        {"frame/cga", cga_frame, cga_period},
        {"frame/tandy", tandy_frame, cga_period},
    };
    for (const Row& r : rows) benchmark::RegisterBenchmark(r.name, build, r.builder)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("frame/conversion_alone", convert_only)->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    if (!bench_run(argc, argv, reporter)) return 1;
    std::printf("frame builders with the host's ARGB conversion, per frame, vs the frame period\n");
    double worst = 0;
    for (const Row& r : rows) {
        // A benchmark filtered out reads 0 ns and so cannot raise the worst share.
        double share = reporter.ns(r.name) / r.period_ns;
        if (share > worst) worst = share;
        std::printf("%-24s %10.1f us of a %8.1f us period: %.3f%% (goal < 0.5%%)\n", r.name, reporter.ns(r.name) / 1e3,
                    r.period_ns / 1e3, 100.0 * share);
    }
    std::printf("the conversion alone: %.1f us; worst share %.3f%% (goal < 0.5%%)\n",
                reporter.ns("frame/conversion_alone") / 1e3, 100.0 * worst);
    return 0;
}
