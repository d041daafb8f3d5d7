#include "frontend/capture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/error_text.h"
#include "frontend/host_files.h"
#include "frontend/settings.h"
#include "platform/files.h"
#include "platform/folder.h"

namespace {

FILE* wav_file = nullptr;
uint32_t wav_samples = 0;
std::string wav_path;  // as given, for the report of a failed write

// The path as the terminal may show it (it comes from the environment).
std::string shown_path(const char* path) {
    std::string shown = path;
    cfg_sanitize_text(shown.data());
    return shown;
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

// The 44-byte header of a recording of n samples.
void wav_header(uint8_t* h, uint32_t n) {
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
}

// A write into the recording failed (the disk is full, say): said once, and
// the recording ends there. The stream writes through without a buffer, so
// the file holds every sample written; its header is given their count
// (those bytes are there already: writing them needs no room).
void end_failed_recording(int error) {
    std::fprintf(stderr, "jabwell: cannot write the sound recording %s: %s; it ends here\n",
                 shown_path(wav_path.c_str()).c_str(), host_error_text(error ? error : EIO).c_str());
    if (!wav_file) return;
    std::clearerr(wav_file);
    const int64_t size = platform_fseek(wav_file, 0, SEEK_END) ? platform_ftell(wav_file) : -1;
    if (size >= 44) {
        wav_samples = uint32_t(std::min<int64_t>((size - 44) / 2, UINT32_MAX));
        uint8_t h[44];
        wav_header(h, wav_samples);
        if (platform_fseek(wav_file, 0, SEEK_SET)) std::fwrite(h, 1, sizeof h, wav_file);
    }
    std::fclose(wav_file);
    wav_file = nullptr;
}

// Screenshots a frame takes at most: its own name and the next ones after it.
constexpr int SHOT_NAMES = 100;

std::string shot_name(uint64_t frame, int n) {
    std::string name = "shot-" + std::to_string(frame);
    if (n > 0) {
        name += '-';
        name += std::to_string(n);
    }
    return name + ".tga";
}

}  // namespace

bool capture_write_screenshot(uint64_t frame, const uint32_t* argb) {
    const std::string first = shot_name(frame, 0);
    PlatformFolder here;
    errno = 0;
    if (!platform_folder_open(".", &here)) {
        std::fprintf(stderr, "jabwell: cannot create the screenshot %s: the working folder cannot be opened (%s)\n",
                     first.c_str(), host_error_text(errno ? errno : EIO).c_str());
        return false;
    }
    // Made new, never over what has the name: whatever is there (an earlier
    // screenshot, a link, a pipe, a folder) is passed over for the next name.
    std::string name = first;
    FILE* f = nullptr;
    for (int n = 1; n <= SHOT_NAMES && !f; ++n) {
        errno = 0;
        f = platform_folder_create_new(here, name.c_str(), "wb");
        if (!f && errno != EEXIST) break;
        if (!f) name = shot_name(frame, n);
    }
    if (!f) {
        if (errno == EEXIST)
            std::fprintf(stderr, "jabwell: cannot create the screenshot of frame %llu: %s to %s are all taken\n",
                         static_cast<unsigned long long>(frame), first.c_str(), shot_name(frame, SHOT_NAMES - 1).c_str());
        else
            std::fprintf(stderr, "jabwell: cannot create the screenshot %s: %s\n", name.c_str(),
                         host_error_text(errno ? errno : EIO).c_str());
        platform_folder_close(&here);
        return false;
    }
    if (name != first)
        std::fprintf(stderr, "jabwell: %s %s, left as it is: the screenshot of frame %llu is %s\n", first.c_str(),
                     host_in_the_way_text(platform_folder_plain_error(here, first.c_str())).c_str(),
                     static_cast<unsigned long long>(frame), name.c_str());
    int error = 0;  // the first write's failure, which says why
    bool written = true;
    uint8_t header[18] = {};
    header[2] = 2;  // uncompressed true colour
    put16(header + 12, 640);
    put16(header + 14, 400);
    header[16] = 24;
    header[17] = 0x20;  // rows from the top
    auto put = [&](const void* bytes, size_t n) {
        errno = 0;
        const bool ok = std::fwrite(bytes, 1, n, f) == n;
        if (!ok && !error) error = errno ? errno : EIO;
        written &= ok;
    };
    put(header, sizeof header);
    uint8_t row[640 * 3];
    for (int y = 0; y < 400; y++) {
        const uint32_t* src = argb + (y / 2) * 320;
        for (int x = 0; x < 640; x++) {
            uint32_t p = src[x / 2];
            row[x * 3 + 0] = uint8_t(p);        // blue
            row[x * 3 + 1] = uint8_t(p >> 8);   // green
            row[x * 3 + 2] = uint8_t(p >> 16);  // red
        }
        put(row, sizeof row);
    }
    errno = 0;
    if (std::fclose(f) != 0) {
        if (!error) error = errno ? errno : EIO;
        written = false;
    }
    if (!written) {
        // Not a picture of the frame: no file is left that looks like one.
        platform_folder_remove(here, name.c_str());
        std::fprintf(stderr, "jabwell: cannot write the screenshot %s: %s\n", name.c_str(), host_error_text(error).c_str());
    }
    platform_folder_close(&here);
    return written;
}

bool capture_wav_open(const char* path) {
    capture_wav_finish();
    wav_samples = 0;
    wav_path = path;
    std::string folder_path, name;
    host_split_path(wav_path, &folder_path, &name);
    PlatformFolder folder;
    auto refuse = [&](const std::string& why) {
        std::fprintf(stderr, "jabwell: cannot create the sound recording %s: %s\n", shown_path(path).c_str(),
                     shown_path(why.c_str()).c_str());
        platform_folder_close(&folder);
        return false;
    };
    if (name.empty()) return refuse(host_error_text(EISDIR));
    errno = 0;
    if (!platform_folder_open(folder_path.c_str(), &folder)) {
        const int error = errno ? errno : EIO;
        if (error == ELOOP) return refuse("its folder " + folder_path + " is a link, which Jabwell writes nothing through");
        return refuse(host_error_text(error));
    }
    // An earlier recording under the name (a plain file of its own) is
    // replaced; anything else there is left as it is, and nothing is
    // written through it. The new file is made new: what is put under the
    // name in between is refused too.
    auto left_as_it_is = [&](int kind) { return refuse("it " + host_in_the_way_text(kind) + ", left as it is"); };
    int in_the_way = platform_folder_plain_error(folder, name.c_str());
    if (in_the_way == 0) {
        errno = 0;
        if (!platform_folder_remove(folder, name.c_str()))
            return refuse("the file under its name cannot be replaced (" + host_error_text(errno ? errno : EIO) + ")");
        in_the_way = ENOENT;
    }
    if (in_the_way != ENOENT) return left_as_it_is(in_the_way);
    errno = 0;
    wav_file = platform_folder_create_new(folder, name.c_str(), "wb");
    if (!wav_file && errno == EEXIST) return left_as_it_is(platform_folder_plain_error(folder, name.c_str()));
    if (!wav_file) return refuse(host_error_text(errno ? errno : EIO));
    platform_folder_close(&folder);
    // Unbuffered: what the file holds is what was written, which a failed
    // write's header counts without opening the file again.
    std::setvbuf(wav_file, nullptr, _IONBF, 0);
    capture_write_wav_header(0);
    return wav_file != nullptr;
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
        errno = 0;
        if (std::fwrite(buf, 2, size_t(n), wav_file) != size_t(n)) return end_failed_recording(errno);
        wav_samples += uint32_t(n);
        done += n;
    }
}

void capture_write_wav_header(uint32_t n) {
    if (!wav_file) return;
    uint8_t h[44];
    wav_header(h, n);
    // Seeking writes out what the buffer held: a failure there, like one of
    // the header's own write, shows as the stream's error.
    errno = 0;
    bool written = platform_fseek(wav_file, 0, SEEK_SET);
    written = written && std::fwrite(h, 1, sizeof h, wav_file) == sizeof h;
    int error = errno;
    written = platform_fseek(wav_file, 0, SEEK_END) && written;  // past 2 GB too
    if (!written || std::ferror(wav_file)) end_failed_recording(error ? error : errno);
}

void capture_wav_finish() {
    if (!wav_file) return;
    capture_write_wav_header(wav_samples);
    if (!wav_file) return;
    errno = 0;
    const bool closed = std::fclose(wav_file) == 0;
    const int error = errno;
    wav_file = nullptr;
    if (!closed) end_failed_recording(error);  // said; the header was written before
}
