#include "testing/synth_keys.h"

#include <cstdlib>

const char* const SYNTH_KEYS_QUIT = "250:39,253:39:0,300:01,306:01:0,400:4B,410:4B:0,480:1C,483:1C:0";

std::vector<SynthKey> synth_parse_keys(const char* script) {
    std::vector<SynthKey> keys;
    for (const char* p = script; *p;) {
        char* end;
        SynthKey k{std::strtoull(p, &end, 10), 0, true};
        if (end == p || *end != ':') break;
        const char* code = end + 1;
        k.code = uint16_t(std::strtoul(code, &end, 16));
        if (end == code) break;
        if (*end == ':') k.down = std::strtoul(end + 1, &end, 10) != 0;
        keys.push_back(k);
        if (*end != ',') break;
        p = end + 1;
    }
    return keys;
}
