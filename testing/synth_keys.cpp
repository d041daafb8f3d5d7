#include "testing/synth_keys.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

// A span of frames in which the first boxer throws a punch every PUNCH_EVERY
// frames: Enter, the keypad cluster's second button, held PUNCH_HOLD frames
// (the punch is let go early if the button comes up before its eighth
// frame, about 320 ms in).
struct Punches {
    uint64_t from, to;
};
constexpr uint64_t PUNCH_EVERY = 100, PUNCH_HOLD = 40;

// A script's events, each with its frame.
using Events = std::vector<std::pair<uint64_t, std::string>>;

void add_events(Events& events, const char* script) {
    for (const char* p = script; *p;) {
        const char* end = p;
        while (*end && *end != ',') ++end;
        events.push_back({std::strtoull(p, nullptr, 10), std::string(p, end)});
        p = *end ? end + 1 : end;
    }
}

// The events in order of their frames (those of one frame as they came).
std::string joined(Events& events) {
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& e : events) out += (out.empty() ? "" : ",") + e.second;
    return out;
}

// The script with the punches' presses and releases merged in, in order of
// their frames.
std::string with_punches(const char* script, std::initializer_list<Punches> spans) {
    Events events;
    add_events(events, script);
    for (const Punches& s : spans)
        for (uint64_t f = s.from; f + PUNCH_HOLD <= s.to; f += PUNCH_EVERY) {
            events.push_back({f, std::to_string(f) + ":1C"});
            events.push_back({f + PUNCH_HOLD, std::to_string(f + PUNCH_HOLD) + ":1C:0"});
        }
    return joined(events);
}

}  // namespace

const char* const SYNTH_KEYS_QUIT = "250:39,253:39:0,300:01,306:01:0,400:4B,410:4B:0,480:1C,483:1C:0";

const char* const SYNTH_KEYS_BOUT =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:50,343:50:0,360:50,363:50:0,380:50,383:50:0,"
    "400:1C,403:1C:0,500:50,503:50:0,520:1C,523:1C:0,560:50,563:50:0,580:1C,583:1C:0,620:50,623:50:0,"
    "640:1C,643:1C:0,750:50,753:50:0,770:1C,773:1C:0,900:50,903:50:0,930:1C,933:1C:0,1000:1C,1003:1C:0,"
    "1100:39,1103:39:0,16900:50,16903:50:0,16930:1C,16933:1C:0,20100:39,20103:39:0,20450:01,20456:01:0,"
    "20550:4B,20560:4B:0,20630:1C,20633:1C:0";

const char* const SYNTH_KEYS_CGA_QUIT = "250:39,253:39:0,400:01,406:01:0,500:4B,510:4B:0,580:1C,583:1C:0";

const char* const SYNTH_KEYS_CGA_BOUT =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:50,343:50:0,360:50,363:50:0,380:50,383:50:0,"
    "400:1C,403:1C:0,500:50,503:50:0,520:1C,523:1C:0,560:50,563:50:0,580:1C,583:1C:0,620:50,623:50:0,"
    "640:1C,643:1C:0,750:50,753:50:0,770:1C,773:1C:0,900:50,903:50:0,930:1C,933:1C:0,1000:1C,1003:1C:0,"
    "1100:39,1103:39:0,15000:50,15003:50:0,15030:1C,15033:1C:0,17750:39,17753:39:0,18150:01,18156:01:0,"
    "18250:4B,18260:4B:0,18330:1C,18333:1C:0";

const char* const SYNTH_KEYS_EGA_CAREER =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:1C,345:1C:0,450:50,453:50:0,480:1C,483:1C:0,"
    "650:4D,653:4D:0,680:1C,683:1C:0,1000:50,1003:50:0,1030:1C,1033:1C:0,1130:39,1133:39:0,2850:50,2853:50:0,"
    "2880:1C,2883:1C:0,3100:01,3103:01:0,3200:50,3203:50:0,3230:1C,3233:1C:0,3350:4B,3353:4B:0,3380:1C,3383:1C:0,"
    "5050:39,5053:39:0,5450:1C,5453:1C:0,5750:01,5753:01:0,5950:01,5956:01:0,6050:4B,6060:4B:0,6130:1C,6133:1C:0";

// The MCGA/VGA program's career road.
const char* const CAREER_ROAD_BASE =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:50,343:50:0,360:1C,365:1C:0,700:4B,703:4B:0,740:50,"
    "743:50:0,780:1C,783:1C:0,1100:20,1103:20:0,1120:12,1123:12:0,1140:26,1143:26:0,1160:14,1163:14:0,"
    "1180:1E,1183:1E:0,1220:1C,1223:1C:0,1300:50,1303:50:0,1320:50,1323:50:0,1340:50,1343:50:0,1400:4D,"
    "1500:4D:0,1600:50,1603:50:0,1620:50,1623:50:0,1640:50,1643:50:0,1700:4D,1720:4D:0,1800:50,1803:50:0,"
    "1850:4D,1870:4D:0,1950:50,1953:50:0,1970:50,1973:50:0,1990:50,1993:50:0,2050:1C,2053:1C:0,2300:01,"
    "2303:01:0,2450:48,2453:48:0,2480:1C,2483:1C:0,3000:50,3003:50:0,3030:1C,3033:1C:0,"
    "3400:4D,3403:4D:0,3430:49,3433:49:0,3460:1C,3463:1C:0,3500:4F,3503:4F:0,3530:1C,3533:1C:0,3800:50,3803:50:0,3820:50,3823:50:0,3840:50,"
    "3843:50:0,3860:50,3863:50:0,3900:1C,3903:1C:0,4000:39,4003:39:0,5900:50,5903:50:0,5930:1C,5933:1C:0,"
    "19000:50,19003:50:0,19030:1C,19033:1C:0,32000:50,32003:50:0,32030:1C,32033:1C:0,45000:50,45003:50:0,"
    "45030:1C,45033:1C:0,58000:50,58003:50:0,58030:1C,58033:1C:0,60900:39,60903:39:0,61350:50,61353:50:0,"
    "61400:1C,61403:1C:0,61800:01,61803:01:0,62100:01,62106:01:0,62200:4B,62210:4B:0,62280:1C,62283:1C:0";

const char* const SYNTH_KEYS_CAREER_NEXT_BASE =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:1C,345:1C:0,860:50,863:50:0,890:1C,893:1C:0,"
    "1360:4D,1363:4D:0,1390:1C,1393:1C:0,1660:50,1663:50:0,1680:50,1683:50:0,1700:50,1703:50:0,1720:50,"
    "1723:50:0,1760:1C,1763:1C:0,1860:39,1863:39:0,3760:50,3763:50:0,3790:1C,3793:1C:0,16860:50,"
    "16863:50:0,16890:1C,16893:1C:0,29860:50,29863:50:0,29890:1C,29893:1C:0,42860:50,42863:50:0,42890:1C,"
    "42893:1C:0,45760:39,45763:39:0,46260:1C,46263:1C:0,46660:01,46663:01:0,46960:01,46966:01:0,47060:4B,"
    "47070:4B:0,47140:1C,47143:1C:0";

// The scripts built from others are made at their first use, in the runs
// that play them, and kept for the whole run (their text never moves).
const char* synth_keys_career_next() {
    static const std::string keys =
        with_punches(SYNTH_KEYS_CAREER_NEXT_BASE, {{4000, 16400}, {17100, 29400}, {30100, 42400}});
    return keys.c_str();
}

// The EGA, CGA and Tandy programs' career road.
const char* const EGA_CAREER_ROAD_BASE =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:50,343:50:0,360:1C,365:1C:0,700:4B,703:4B:0,740:50,"
    "743:50:0,780:1C,783:1C:0,1100:20,1103:20:0,1120:12,1123:12:0,1140:26,1143:26:0,1160:14,1163:14:0,"
    "1180:1E,1183:1E:0,1220:1C,1223:1C:0,1300:50,1303:50:0,1320:50,1323:50:0,1340:50,1343:50:0,1400:4D,"
    "1500:4D:0,1600:50,1603:50:0,1620:50,1623:50:0,1640:50,1643:50:0,1700:4D,1720:4D:0,1800:50,1803:50:0,"
    "1850:4D,1870:4D:0,1950:50,1953:50:0,1970:50,1973:50:0,1990:50,1993:50:0,2050:1C,2053:1C:0,2300:01,"
    "2303:01:0,2450:48,2453:48:0,2480:1C,2483:1C:0,2700:50,2703:50:0,2730:1C,2733:1C:0,2780:4D,2783:4D:0,"
    "2810:49,2813:49:0,2840:1C,2843:1C:0,2900:4F,2903:4F:0,2930:1C,2933:1C:0,3250:50,3253:50:0,3280:1C,3283:1C:0,3380:39,3383:39:0,5200:50,5203:50:0,5230:1C,"
    "5233:1C:0,16400:50,16403:50:0,16430:1C,16433:1C:0,27600:50,27603:50:0,27630:1C,27633:1C:0,38800:50,"
    "38803:50:0,38830:1C,38833:1C:0,50000:50,50003:50:0,50030:1C,50033:1C:0,52900:39,52903:39:0,53350:50,"
    "53353:50:0,53400:1C,53403:1C:0,53800:01,53803:01:0,54100:01,54106:01:0,54200:4B,54210:4B:0,54280:1C,54283:1C:0";

// The roads' walk through the opponent list to CP48 lies in their keys
// above and needs no pace of its own: the list opens on CP49 with the
// focus on leave; keypad 9 twice walks the focus to choose and on to the
// up button, whose press reports once and takes the list one row up, to
// CP48, whatever the pace of the list's loop; keypad 1 walks the focus
// back to choose. No arrow is held, since the list moves a row at each pass
// of its loop while one is.
const char* synth_keys_career_road() { return CAREER_ROAD_BASE; }
const char* synth_keys_ega_career_road() { return EGA_CAREER_ROAD_BASE; }
const char* synth_keys_cga_career_road() { return EGA_CAREER_ROAD_BASE; }
const char* synth_keys_tandy_career_road() { return EGA_CAREER_ROAD_BASE; }

const char* const SYNTH_KEYS_EGA_CAREER_NEXT_BASE =
    "250:39,253:39:0,300:50,303:50:0,320:50,323:50:0,340:1C,345:1C:0,560:50,563:50:0,590:1C,593:1C:0,"
    "760:4D,763:4D:0,790:1C,793:1C:0,1110:50,1113:50:0,1140:1C,1143:1C:0,1240:39,1243:39:0,3060:50,"
    "3063:50:0,3090:1C,3093:1C:0,14260:50,14263:50:0,14290:1C,14293:1C:0,25460:50,25463:50:0,25490:1C,"
    "25493:1C:0,36660:50,36663:50:0,36690:1C,36693:1C:0,39560:39,39563:39:0,40060:1C,40063:1C:0,40460:01,"
    "40463:01:0,40760:01,40766:01:0,40860:4B,40870:4B:0,40940:1C,40943:1C:0";

const char* synth_keys_ega_career_next() {
    static const std::string keys =
        with_punches(SYNTH_KEYS_EGA_CAREER_NEXT_BASE, {{3300, 13700}, {14500, 24900}, {25700, 36100}});
    return keys.c_str();
}
const char* synth_keys_cga_career_next() { return synth_keys_ega_career_next(); }
const char* synth_keys_tandy_career_next() { return synth_keys_ega_career_next(); }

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
