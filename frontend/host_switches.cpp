#include "frontend/host_switches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/settings.h"
#include "instrument/cheats.h"
#include "platform/files.h"
#include "system/program_table.h"

HostSwitches host_switches;

namespace {

// Reads an unsigned number in the base at *p; false when there is no digit
// or it overflows 64 bits.
bool read_number(const char** p, int base, uint64_t* out) {
    uint64_t v = 0;
    const char* s = *p;
    for (;; ++s) {
        int d;
        char c = *s;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        if (v > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) return false;
        v = v * uint64_t(base) + uint64_t(d);
    }
    if (s == *p) return false;
    *p = s;
    *out = v;
    return true;
}

// A signed decimal that must take the whole text.
bool read_signed(const char* text, int64_t* out) {
    bool negative = *text == '-';
    const char* p = text + (negative || *text == '+');
    uint64_t v;
    if (!read_number(&p, 10, &v) || *p) return false;
    if (v > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return false;
    *out = negative ? int64_t(0 - v) : int64_t(v);
    return true;
}

bool is_blank_or_comma(char c) { return c == ',' || c == ' ' || c == '\t'; }

}  // namespace

std::vector<uint64_t> host_parse_shots(const char* text) {
    std::vector<uint64_t> shots;
    const char* p = text ? text : "";
    while (*p) {
        if (is_blank_or_comma(*p)) {
            ++p;
            continue;
        }
        uint64_t n;
        if (read_number(&p, 10, &n) && (!*p || is_blank_or_comma(*p))) shots.push_back(n);
        while (*p && !is_blank_or_comma(*p)) ++p;  // a malformed word is skipped
    }
    return shots;
}

std::vector<HostKeyScript> host_parse_keys(const char* text) {
    std::vector<HostKeyScript> keys;
    const char* p = text ? text : "";
    while (*p) {
        HostKeyScript k{0, 0, true};
        uint64_t code, down;
        if (!read_number(&p, 10, &k.frame) || *p != ':') break;
        ++p;
        if (!read_number(&p, 16, &code) || code > 0xFFFF) break;
        k.code = uint32_t(code);
        if (*p == ':') {
            ++p;
            if (!read_number(&p, 10, &down)) break;
            k.down = down != 0;
        }
        keys.push_back(k);
        if (*p != ',') break;
        ++p;
    }
    return keys;
}

std::vector<HostTapScript> host_parse_taps(const char* text) {
    std::vector<HostTapScript> taps;
    const char* p = text ? text : "";
    while (*p) {
        HostTapScript t{};
        uint64_t code;
        if (!read_number(&p, 10, &t.frame) || *p != ':') break;
        ++p;
        if (!read_number(&p, 10, &code) || code > 511) break;
        t.scancode = int32_t(code);
        taps.push_back(t);
        if (*p != ',') break;
        ++p;
    }
    return taps;
}

void host_parse_cheats(const char* text, CheatFlags* flags) {
    static const struct {
        const char* name;
        uint32_t CheatFlags::*flag;
    } names[] = {
        {"invulnerable", &CheatFlags::invulnerable},
        {"untouchable", &CheatFlags::untouchable},
        {"inexhaustible", &CheatFlags::inexhaustible},
        {"one_blow_kills", &CheatFlags::one_blow_kills},
    };
    const char* p = text ? text : "";
    while (*p) {
        if (is_blank_or_comma(*p)) {
            ++p;
            continue;
        }
        const char* word = p;
        while (*p && !is_blank_or_comma(*p)) ++p;
        size_t len = size_t(p - word);
        bool known = false;
        for (const auto& n : names)
            if (std::strlen(n.name) == len && std::strncmp(n.name, word, len) == 0) {
                flags->*n.flag = 1;
                known = true;
            }
        if (!known) {
            std::string shown(word, len);
            cfg_sanitize_text(shown.data());
            std::fprintf(stderr, "jabwell: JABWELL_CHEATS: no cheat \"%s\"\n", shown.c_str());
        }
    }
}

namespace {

// The line that refuses a switch's value: the switch, its value and what it takes.
std::string refusal(const char* name, const char* value, const char* takes) {
    std::string shown = value;
    cfg_sanitize_text(shown.data());
    return std::string(name) + "=\"" + shown + "\" cannot be used: it takes " + takes;
}

std::string program_names() {
    std::string names;
    for (int row = 0; row < PROGRAM_COUNT; ++row) {
        if (row) names += row + 1 < PROGRAM_COUNT ? ", " : " or ";
        names += program_table[row].file_name;
    }
    return names;
}

}  // namespace

std::string host_read_switches() {
    HostSwitches& s = host_switches;
    s = HostSwitches{};
    s.frames = -1;
    s.cycles_per_ms = 22000;
    s.fast = std::getenv("JABWELL_FAST") != nullptr;
    s.menu_debug = std::getenv("JABWELL_MENUDBG") != nullptr;
    s.shots = host_parse_shots(std::getenv("JABWELL_SHOTS"));
    s.keys = host_parse_keys(std::getenv("JABWELL_KEYS"));
    s.taps = host_parse_taps(std::getenv("JABWELL_TAPS"));
    s.mt32_roms = std::getenv("JABWELL_MT32ROMS");
    s.wav = std::getenv("JABWELL_WAV");
    int64_t v;
    if (const char* t = std::getenv("JABWELL_FRAMES")) {
        if (!read_signed(t, &v) || v < 0) return refusal("JABWELL_FRAMES", t, "a frame number, 0 to 9223372036854775807");
        s.frames = v;
    }
    if (const char* t = std::getenv("JABWELL_PROGRAM")) {
        for (int row = 0; row < PROGRAM_COUNT && !s.program; ++row)
            if (platform_names_equal_nocase(t, program_table[row].file_name)) s.program = t;
        if (!s.program) return refusal("JABWELL_PROGRAM", t, (program_names() + " (one of the game's programs)").c_str());
    }
    if (const char* t = std::getenv("JABWELL_CYCLES")) {
        // The machine's clock takes 1 to 1,000,000 cycles a millisecond.
        if (!read_signed(t, &v) || v < 1 || v > 1000000)
            return refusal("JABWELL_CYCLES", t, "the emulated cycles a millisecond, 1 to 1000000");
        s.cycles_per_ms = uint32_t(v);
    }
    if (const char* t = std::getenv("JABWELL_EPOCH")) {
        if (!read_signed(t, &v)) return refusal("JABWELL_EPOCH", t, "a whole number of seconds since 1970");
        s.has_epoch = true;
        s.epoch = v;
    }
    return std::string();
}
