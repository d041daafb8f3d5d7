// The settings parser (Jabwell.ini and Jabwell.cfg share one syntax) on bytes
// from the fuzzer, as the reader hands it a file's bytes: the text ends at the
// first zero byte. Any result is fine; a crash, an out-of-bounds access, a
// hang, a message that could drive the terminal, or a setting left outside
// its range is a finding.
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/settings.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void check_message(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        check(*p >= 0x20 && *p != 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Settings settings;
    cfg_defaults(&settings);
    // A path with a control character: the messages must still come out clean.
    cfg_parse_ini(&settings, text.c_str(), "game/Jabwell\x1b[2J.ini", check_message);

    check(std::memchr(settings.mt32_roms, 0, sizeof settings.mt32_roms) != nullptr);
    for (const IniKey& row : cfg_keys) {
        if (row.kind == CFG_KIND_TEXT) continue;
        int32_t value;
        std::memcpy(&value, reinterpret_cast<const char*>(&settings) + row.offset, sizeof value);
        check(value >= row.min && value <= row.max);
    }
    return 0;
}
