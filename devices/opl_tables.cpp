// The OPL2's log-sine and exponent ROMs, built from the formulas the chip's
// tables were made from.
#include <cmath>

#include "devices/opl.h"

uint16_t opl_log_sine_rom[256];
uint16_t opl_exp_rom[256];

void opl_build_tables() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 256; ++i) {
        // Attenuation of a quarter sine wave, sampled mid-step, in 256ths of
        // a power of two.
        double s = std::sin((i + 0.5) * pi / 512.0);
        opl_log_sine_rom[i] = uint16_t(std::lround(-std::log2(s) * 256.0));
        // 2 to the power of the fraction (255 - i) / 256, scaled to 1024 at
        // the top: the lowest attenuation step gives the largest value.
        opl_exp_rom[i] = uint16_t(std::lround(std::exp2((255 - i) / 256.0) * 1024.0));
    }
}
