#include "frontend/capture.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/settings.h"
#include "platform/files.h"

namespace {

FILE* wav_file = nullptr;
uint32_t wav_samples = 0;

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

}  // namespace

int32_t capture_write_screenshot(uint64_t frame, const uint32_t* argb) {
    char name[64];
    std::snprintf(name, sizeof name, "shot-%llu.tga", static_cast<unsigned long long>(frame));
    FILE* f = platform_fopen(name, "wb");
    if (!f) return 0;
    uint8_t header[18] = {};
    header[2] = 2;  // uncompressed true colour
    put16(header + 12, 640);
    put16(header + 14, 400);
    header[16] = 24;
    header[17] = 0x20;  // rows from the top
    std::fwrite(header, 1, sizeof header, f);
    uint8_t row[640 * 3];
    for (int y = 0; y < 400; y++) {
        const uint32_t* src = argb + (y / 2) * 320;
        for (int x = 0; x < 640; x++) {
            uint32_t p = src[x / 2];
            row[x * 3 + 0] = uint8_t(p);        // blue
            row[x * 3 + 1] = uint8_t(p >> 8);   // green
            row[x * 3 + 2] = uint8_t(p >> 16);  // red
        }
        std::fwrite(row, 1, sizeof row, f);
    }
    return std::fclose(f);
}

bool capture_wav_open(const char* path) {
    capture_wav_finish();
    wav_file = platform_fopen(path, "wb");
    wav_samples = 0;
    if (!wav_file) {
        std::string shown = path;  // the path comes from the environment
        cfg_sanitize_text(shown.data());
        std::fprintf(stderr, "jabwell: cannot create the sound recording %s\n", shown.c_str());
        return false;
    }
    capture_write_wav_header(0);
    return true;
}

bool capture_wav_is_open() { return wav_file != nullptr; }

uint32_t capture_wav_sample_count() { return wav_samples; }

void capture_wav_append(const int16_t* samples, int32_t count) {
    if (!wav_file || count <= 0) return;
    uint8_t buf[2 * 4410];
    int32_t done = 0;
    while (done < count) {
        int32_t n = count - done;
        if (n > 4410) n = 4410;
        for (int32_t i = 0; i < n; i++) put16(buf + 2 * i, uint16_t(samples[done + i]));
        std::fwrite(buf, 2, size_t(n), wav_file);
        done += n;
    }
    wav_samples += uint32_t(count);
}

void capture_write_wav_header(uint32_t n) {
    if (!wav_file) return;
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + 2 * n);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, 1);  // mono
    put32(h + 24, 44100);
    put32(h + 28, 88200);
    put16(h + 32, 2);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, 2 * n);
    platform_fseek(wav_file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, wav_file);
    platform_fseek(wav_file, 0, SEEK_END);  // past 2 GB too
}

void capture_wav_finish() {
    if (!wav_file) return;
    capture_write_wav_header(wav_samples);
    std::fclose(wav_file);
    wav_file = nullptr;
}
