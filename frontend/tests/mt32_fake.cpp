// A stand-in for the MT-32 emulation library with the same C interface, for
// the tests. A file is a ROM when it starts with "MT32FAKE CONTROL <id>" or
// "MT32FAKE PCM <id>" and the id is the machine asked for. Every call and
// MIDI byte is logged, with its time stamp, to the file named by
// MT32_FAKE_LOG; rendering gives a 441 Hz square wave.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {

struct FakeHandler;
union FakeHandlerRef {
    const FakeHandler* v0;
};
struct FakeHandler {
    int (*getVersionID)(FakeHandlerRef self);
    void (*printDebug)(void* instance, const char* fmt, va_list list);
    void (*onErrorControlROM)(void* instance);
    void (*onErrorPCMROM)(void* instance);
    void (*showLCDMessage)(void* instance, const char* message);
    void* rest[10];
};

struct mt32emu_data {
    FakeHandlerRef handler;
    void* instance;
    char machine[32];
    double rate;
    uint32_t phase;
};

}  // extern "C"

namespace {

void log_line(const char* format, ...) {
    const char* path = std::getenv("MT32_FAKE_LOG");
    if (!path) return;
    FILE* f = std::fopen(path, "a");
    if (!f) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}

// The file's own name; one opened by its descriptor's name (/dev/fd/N) by
// the name it has in its folder.
std::string base_name(const char* path) {
    std::string name = path;
#ifndef _WIN32
    if (name.rfind("/dev/fd/", 0) == 0) {
        if (char* real = realpath(path, nullptr)) {
            name = real;
            std::free(real);
        }
    }
#endif
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void show(mt32emu_data* c, const char* text) {
    if (c->handler.v0 && c->handler.v0->showLCDMessage) c->handler.v0->showLCDMessage(c->instance, text);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) mt32emu_data* mt32emu_create_context(FakeHandlerRef handler, void* instance) {
    auto* c = static_cast<mt32emu_data*>(std::calloc(1, sizeof(mt32emu_data)));
    c->handler = handler;
    c->instance = instance;
    int version = handler.v0 && handler.v0->getVersionID ? handler.v0->getVersionID(handler) : -1;
    log_line("create version %d", version);
    return c;
}

__attribute__((visibility("default"))) void mt32emu_free_context(mt32emu_data* c) {
    log_line("free %s", c->machine);
    std::free(c);
}

__attribute__((visibility("default"))) int mt32emu_add_machine_rom_file(mt32emu_data* c, const char* machine_id,
                                                                         const char* filename) {
    std::snprintf(c->machine, sizeof c->machine, "%s", machine_id);
    char head[80] = {};
    FILE* f = std::fopen(filename, "rb");
    if (f) {
        size_t n = std::fread(head, 1, sizeof head - 1, f);
        head[n] = 0;
        std::fclose(f);
    }
    char kind[16] = {}, id[32] = {};
    int answer = -1;
    if (std::sscanf(head, "MT32FAKE %15s %31s", kind, id) == 2 && std::strcmp(id, machine_id) == 0)
        answer = std::strcmp(kind, "CONTROL") == 0 ? 1 : std::strcmp(kind, "PCM") == 0 ? 2 : -1;
    log_line("add %s %s %d", machine_id, base_name(filename).c_str(), answer);
    return answer;
}

__attribute__((visibility("default"))) void mt32emu_set_stereo_output_samplerate(mt32emu_data* c, double rate) {
    c->rate = rate;
    log_line("rate %.0f", rate);
}

__attribute__((visibility("default"))) int mt32emu_open_synth(mt32emu_data* c) {
    log_line("open %s", c->machine);
    show(c, "Starting up");
    show(c, "Starting up");
    show(c, "Ready\x1b[2J");
    return 0;
}

// The synth runs at 32 kHz in the real thing; doubling keeps the conversion visible.
__attribute__((visibility("default"))) uint32_t mt32emu_convert_output_to_synth_timestamp(mt32emu_data*,
                                                                                          uint32_t t) {
    return t * 2;
}

__attribute__((visibility("default"))) void mt32emu_parse_stream_at(mt32emu_data*, const uint8_t* stream,
                                                                    uint32_t length, uint32_t timestamp) {
    for (uint32_t i = 0; i < length; ++i) log_line("midi %02X at %u", stream[i], timestamp);
}

#ifndef MT32_FAKE_INCOMPLETE  // the incomplete variant lacks this one
__attribute__((visibility("default"))) void mt32emu_render_bit16s(mt32emu_data* c, int16_t* stream,
                                                                  uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i, ++c->phase) {
        int16_t v = (c->phase / 50) % 2 ? 8000 : -8000;
        stream[2 * i] = v;
        stream[2 * i + 1] = v;
    }
}
#endif

}  // extern "C"
