/*
 * Turns the program's environment variables into the one global host_switches and refuses a
 * malformed value with a line of text for the player. Two number readers and a splitter lie at the
 * bottom; parse_entries runs a small per-switch reader over each entry, and the host_parse_
 * functions wrap it for shots, keys and taps. host_read_switches goes through the variables in a
 * fixed order and returns at the first one it refuses, so the fields filled after that point keep
 * their defaults. An empty return means that all were taken.
 */
#include "frontend/host_switches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/settings.h"
#include "instrument/cheats.h"
#include "platform/files.h"
#include "system/program_table.h"

// Overwritten whole by each call of host_read_switches; after a refusal it is only partly filled.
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
        // No sign, blank or "0x" is skipped: in base 16 "0x1F" reads as 0 and stops at the x,
        // which the callers then refuse as left-over text.
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        // Tested before the multiplication, since a wrapped result could not be told from a good
        // one. In base 10, v = 1844674407370955161 still takes the digit 5 (exactly UINT64_MAX),
        // but with 6 the limit drops to ...160 and the number is refused.
        if (v > (UINT64_MAX - uint64_t(d)) / uint64_t(base)) return false;
        v = v * uint64_t(base) + uint64_t(d);
    }
    // On failure neither *p nor *out has been changed.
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
    // A negative number may be one larger in magnitude: "-9223372036854775808" is taken, the same
    // digits without the sign are not. The negation below is done unsigned, so that it cannot
    // overflow for this value.
    if (v > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return false;
    *out = negative ? int64_t(0 - v) : int64_t(v);
    return true;
}

bool is_blank_or_comma(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

namespace {

// The entries of a value split at commas (and blanks when `blanks`); runs
// of blanks and commas between words are one separator there. Empty
// entries of a comma list are kept, to be refused.
std::vector<std::string> entries(const char* text, bool blanks) {
    std::vector<std::string> out;
    const char* p = text;
    if (blanks) {
        while (*p) {
            while (*p && is_blank_or_comma(*p)) ++p;
            const char* word = p;
            while (*p && !is_blank_or_comma(*p)) ++p;
            // Separators at the end of the text leave a word of no length, which is dropped; a
            // text of separators alone gives an empty list.
            if (p > word) out.emplace_back(word, size_t(p - word));
        }
        return out;
    }
    // Blanks and line ends around an entry are no part of it.
    auto trimmed = [](std::string entry) {
        const char* const white = " \t\r\n";
        // For an entry of blanks alone the search gives npos and everything is erased; below, npos
        // + 1 wraps to 0, which is fine on the empty string.
        entry.erase(0, entry.find_first_not_of(white));
        entry.erase(entry.find_last_not_of(white) + 1);
        return entry;
    };
    // Gives one entry more than there are commas: "a,,b" gives "a", "" and "b", and an empty text
    // gives one empty entry.
    for (;;) {
        const char* comma = std::strchr(p, ',');
        out.push_back(trimmed(std::string(p, comma ? size_t(comma - p) : std::strlen(p))));
        if (!comma) return out;
        p = comma + 1;
    }
}

// FRAME and the ':' after it.
bool read_frame(const char** p, uint64_t* frame) {
    // *p and *frame may already have changed when the ':' is missing; parse_entries discards the
    // item then.
    if (!read_number(p, 10, frame) || **p != ':') return false;
    ++*p;
    return true;
}

// Reads each entry with `one`; false at the first it refuses (named in
// *bad) or when there is none.
template <typename T, typename One>
bool parse_entries(const char* text, bool blanks, std::vector<T>* out, std::string* bad, One one) {
    // After a refusal *out still holds the entries read before the bad one, so callers must go by
    // the result.
    out->clear();
    bad->clear();
    for (const std::string& entry : entries(text, blanks)) {
        T item{};
        const char* p = entry.c_str();
        // The reader must use up the entry: "12x" reads as 12 but leaves the x, and is refused.
        if (!one(&p, &item) || *p) {
            *bad = entry;
            return false;
        }
        out->push_back(item);
    }
    // Only a blank-separated value can come here with no entries; *bad is then empty, as there is
    // no entry to name.
    return !out->empty();
}

}  // namespace

bool host_parse_shots(const char* text, std::vector<uint64_t>* shots, std::string* bad) {
    return parse_entries(text, true, shots, bad, [](const char** p, uint64_t* n) { return read_number(p, 10, n); });
}

bool host_parse_keys(const char* text, std::vector<HostKeyScript>* keys, std::string* bad) {
    // "120:11C:0" is frame 120, code 0x11C, a release. Blanks do not separate here, so "5:1C 6:1D"
    // is one entry, refused at the blank.
    return parse_entries(text, false, keys, bad, [](const char** p, HostKeyScript* k) {
        uint64_t code, down = 1;
        // The low byte must not be zero, which rules out 100 as well as 0. down starts at 1, so an
        // entry without the third part is a press.
        if (!read_frame(p, &k->frame) || !read_number(p, 16, &code) || (code & 0xFF) == 0 || code > 0x1FF) return false;
        if (**p == ':') {
            ++*p;
            if (!read_number(p, 10, &down) || down > 1) return false;
        }
        k->code = uint32_t(code);
        k->down = down != 0;
        return true;
    });
}

bool host_parse_taps(const char* text, std::vector<HostTapScript>* taps, std::string* bad) {
    return parse_entries(text, false, taps, bad, [](const char** p, HostTapScript* t) {
        uint64_t code;
        // The code is decimal here, unlike the hexadecimal one of the keys. 0 is SDL's unknown
        // key, and its scan codes end below 512.
        if (!read_frame(p, &t->frame) || !read_number(p, 10, &code) || code < 1 || code > 511) return false;
        t->scancode = int32_t(code);
        return true;
    });
}

bool host_parse_cheats(const char* text, CheatFlags* flags, std::string* bad) {
    static const struct {
        const char* name;
        uint32_t CheatFlags::*flag;
    } names[] = {
        {"invulnerable", &CheatFlags::invulnerable},
        {"untouchable", &CheatFlags::untouchable},
        {"inexhaustible", &CheatFlags::inexhaustible},
        {"one_blow_kills", &CheatFlags::one_blow_kills},
    };
    // Collected apart and copied at the end, so that *flags stays as it was when a word is
    // refused. A name given twice does no harm.
    CheatFlags set{};
    bad->clear();
    const std::vector<std::string> words = entries(text, true);
    for (const std::string& word : words) {
        bool known = false;
        for (const auto& n : names) {
            if (word != n.name) continue;
            set.*n.flag = 1;
            known = true;
        }
        if (!known) {
            *bad = word;
            return false;
        }
    }
    if (words.empty()) return false;
    *flags = set;
    return true;
}

bool host_parse_trace_range(const char* text) {
    const char* p = text;
    uint64_t from, to;
    if (!read_number(&p, 10, &from) || *p != '-') return false;
    ++p;
    // Both ends may be equal, as in "5-5". The numbers are only checked, not handed back.
    return read_number(&p, 10, &to) && !*p && from <= to;
}

namespace {

// Takes a copy, because the text is changed in place and the caller's must stay as it is.
std::string shown(std::string text) {
    cfg_sanitize_text(text.data());
    return text;
}

// The line that refuses a switch's value: the switch, its value, the entry
// of it that cannot be used (when it is not the whole value) and what it takes.
std::string refusal(const char* name, const char* value, const std::string& takes, const std::string& entry = "") {
    // The place is named only where it tells more than the value does: "5 x" gives at "x", while
    // "x" alone, or an empty entry, gives none.
    std::string at = entry.empty() || entry == value ? std::string() : " at \"" + shown(entry) + "\"";
    return std::string(name) + "=\"" + shown(value) + "\" cannot be used" + at + ": it takes " + takes;
}

const char* const SHOTS_TAKE = "frame numbers by commas or blanks";
const char* const KEYS_TAKE =
    "FRAME:HEXCODE[:DOWN] by commas: a frame number, a PC key code in hexadecimal (1 to FF, 101 to 1FF for "
    "an extended key) and 0 for a release or 1 for a press";
const char* const TAPS_TAKE = "FRAME:SCANCODE by commas: a frame number and an SDL scan code, 1 to 511";
const char* const CHEATS_TAKE =
    "cheat names by commas or blanks: invulnerable, untouchable, inexhaustible or one_blow_kills";
constexpr int64_t EPOCH_LAST = 4102444799;  // 2099-12-31 23:59:59
const char* const TRACE_TAKE = "FROM-TO: two step numbers, FROM at most TO";

std::string program_names() {
    std::string names;
    for (int row = 0; row < PROGRAM_COUNT; ++row) {
        // Three names come out as "A, B or C": the last one gets the " or ".
        if (row) names += row + 1 < PROGRAM_COUNT ? ", " : " or ";
        names += program_table[row].file_name;
    }
    return names;
}

}  // namespace

std::string host_read_switches() {
    HostSwitches& s = host_switches;
    // Clears what an earlier call left, so that a variable since unset does not linger.
    s = HostSwitches{};
    // Stands for no frame limit given; 0 cannot, as JABWELL_FRAMES accepts it.
    s.frames = -1;
    s.cycles_per_ms = 22000;
    // Being set is enough, whatever the value, even an empty one.
    s.menu_debug = std::getenv("JABWELL_MENUDBG") != nullptr;
    std::string bad;
    if (const char* t = std::getenv("JABWELL_FAST")) {
        // "0" is refused too and does not mean off; the switch is off only when unset.
        if (std::strcmp(t, "1") != 0) return refusal("JABWELL_FAST", t, "1 (unset, the frames are paced and the settings read)");
        s.fast = true;
    }
    if (const char* t = std::getenv("JABWELL_ABORT")) {
        if (std::strcmp(t, "1") != 0)
            return refusal("JABWELL_ABORT", t, "1 (unset, a stop of the game's code ends with exit code 3)");
        s.abort = true;
    }
    if (const char* t = std::getenv("JABWELL_SHOTS"); t && !host_parse_shots(t, &s.shots, &bad))
        return refusal("JABWELL_SHOTS", t, SHOTS_TAKE, bad);
    // Must come before the general check below, which would also refuse the empty text but without
    // saying how it usually comes about.
    if (const char* t = std::getenv("JABWELL_KEYS"); t && !*t)
        return std::string("JABWELL_KEYS=\"\" cannot be used: it is empty, as a script from synth_game --keys NAME is where "
                           "synth_game is not built (build it first, or play with scripts/play --synthetic --keys NAME, "
                           "which builds it): it takes ") +
               KEYS_TAKE;
    if (const char* t = std::getenv("JABWELL_KEYS"); t && !host_parse_keys(t, &s.keys, &bad))
        return refusal("JABWELL_KEYS", t, KEYS_TAKE, bad);
    if (const char* t = std::getenv("JABWELL_TAPS"); t && !host_parse_taps(t, &s.taps, &bad))
        return refusal("JABWELL_TAPS", t, TAPS_TAKE, bad);
    if (const char* t = std::getenv("JABWELL_CHEATS")) {
        if (!host_parse_cheats(t, &s.cheats, &bad)) return refusal("JABWELL_CHEATS", t, CHEATS_TAKE, bad);
        s.has_cheats = true;
    }
    // Read by the replay verifier; its form is checked here, with the others.
    if (const char* t = std::getenv("JABWELL_REPLAY_TRACE"); t && !host_parse_trace_range(t))
        return refusal("JABWELL_REPLAY_TRACE", t, TRACE_TAKE);
    // Taken as it is, null when unset; no form is checked here.
    s.mt32_roms = std::getenv("JABWELL_MT32ROMS");
    // Points into the environment's own string, as program does below, so these variables must not
    // be changed while the switches are in use.
    s.wav = std::getenv("JABWELL_WAV");
    if (s.wav && !*s.wav) return refusal("JABWELL_WAV", s.wav, "the name of the file to record the sound in");
    // Read by the DOS layer; its form is checked here, with the others.
    if (const char* t = std::getenv("DOS_DEBUG"); t && std::strcmp(t, "1") != 0 && std::strcmp(t, "2") != 0)
        return refusal("DOS_DEBUG", t, "1 (the file calls and console output) or 2 (every int 21h call too)");
    int64_t v;
    if (const char* t = std::getenv("JABWELL_FRAMES")) {
        if (!read_signed(t, &v) || v < 0) return refusal("JABWELL_FRAMES", t, "a frame number, 0 to 9223372036854775807");
        s.frames = v;
    }
    if (const char* t = std::getenv("JABWELL_PROGRAM")) {
        // Ends at the first match. What is kept is the spelling given in the variable, not the
        // table's.
        for (int row = 0; row < PROGRAM_COUNT && !s.program; ++row)
            if (platform_names_equal_nocase(t, program_table[row].file_name)) s.program = t;
        if (!s.program) return refusal("JABWELL_PROGRAM", t, program_names() + " (one of the game's programs)");
    }
    if (const char* t = std::getenv("JABWELL_CYCLES")) {
        // The machine's clock takes 1 to 1,000,000 cycles a millisecond.
        if (!read_signed(t, &v) || v < 1 || v > 1000000)
            return refusal("JABWELL_CYCLES", t, "the emulated cycles a millisecond, 1 to 1000000");
        s.cycles_per_ms = uint32_t(v);
    }
    if (const char* t = std::getenv("JABWELL_EPOCH")) {
        // From 1970 to the end of the last year DOS's date takes.
        if (!read_signed(t, &v) || v < 0 || v > EPOCH_LAST)
            return refusal("JABWELL_EPOCH", t, "a whole number of seconds since 1970, 0 to 4102444799 (the end of 2099)");
        // A separate flag, because 0 is a valid epoch and cannot mean unset.
        s.has_epoch = true;
        s.epoch = v;
    }
    return std::string();
}
