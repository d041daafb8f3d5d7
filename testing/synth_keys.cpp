#include "testing/synth_keys.h"

#include <cstdlib>

const char* const SYNTH_KEYS_QUIT = "250:39,253:39:0,300:01,306:01:0,400:4B,410:4B:0,480:1C,483:1C:0";

const char* const SYNTH_KEYS_BOUT =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:50,343:50:0,360:50,363:50:0,380:50,383:50:0,"
    "400:1C,403:1C:0,500:50,503:50:0,520:1C,523:1C:0,560:50,563:50:0,580:1C,583:1C:0,620:50,623:50:0,"
    "640:1C,643:1C:0,750:50,753:50:0,770:1C,773:1C:0,900:50,903:50:0,930:1C,933:1C:0,1000:1C,1003:1C:0,"
    "1100:39,1103:39:0,16900:50,16903:50:0,16930:1C,16933:1C:0,19800:39,19803:39:0,20150:01,20156:01:0,"
    "20250:4B,20260:4B:0,20330:1C,20333:1C:0";

const char* const SYNTH_KEYS_CGA_QUIT = "250:39,253:39:0,400:01,406:01:0,500:4B,510:4B:0,580:1C,583:1C:0";

const char* const SYNTH_KEYS_CGA_BOUT =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:50,343:50:0,360:50,363:50:0,380:50,383:50:0,"
    "400:1C,403:1C:0,500:50,503:50:0,520:1C,523:1C:0,560:50,563:50:0,580:1C,583:1C:0,620:50,623:50:0,"
    "640:1C,643:1C:0,750:50,753:50:0,770:1C,773:1C:0,900:50,903:50:0,930:1C,933:1C:0,1000:1C,1003:1C:0,"
    "1100:39,1103:39:0";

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
