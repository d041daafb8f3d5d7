/*
 * Scans C++ source as plain text, without parsing the language, for numbers that stand where a
 * named offset or segment belongs. Each scanner first passes its input through code_only, which
 * blanks comments and quoted text in place, so a position in the result is the same position in
 * the source. hex_literals then supplies the numbers for ds_offsets, code_segments and
 * hex4_literals, while ds_offset_literals finds calls by name and reads the argument itself.
 * Nothing is kept between calls: the caller compares the lists and asks allowed about exceptions.
 */
#include "game/tests/names_check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <map>

namespace names_check {

namespace {

// The cast matters because the cctype functions are undefined for a negative char, which a byte
// above 7Fh can be.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The source with comments, texts and character literals turned into
// spaces; line breaks stay, so lines keep their numbers.
std::string code_only(std::string_view s) {
    std::string out(s);
    size_t i = 0;
    // Overwrites rather than erases, so the result keeps the length of the source.
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.size(); k++)
            if (out[k] != '\n') out[k] = ' ';
    };
    while (i < s.size()) {
        if (s.compare(i, 2, "//") == 0) {
            size_t e = s.find('\n', i);
            if (e == std::string_view::npos) e = s.size();
            blank(i, e);
            i = e;
        } else if (s.compare(i, 2, "/*") == 0) {
            size_t e = s.find("*/", i + 2);
            e = e == std::string_view::npos ? s.size() : e + 2;
            blank(i, e);
            // An apostrophe after a hexadecimal digit is taken as a digit separator, as in 1'000,
            // and stays code.
            i = e;
        } else if (s[i] == '"' || (s[i] == '\'' && !(i > 0 && hex_digit(s[i - 1])))) {
            const char q = s[i];
            size_t e = i + 1;
            while (e < s.size() && s[e] != q && s[e] != '\n') e += s[e] == '\\' ? 2 : 1;
            // Steps past the closing quote. An escape at the very end can carry e beyond the
            // source, hence the clamp to its size.
            e = e < s.size() ? e + 1 : s.size();
            blank(i, e);
            i = e;
        } else {
            i++;
        }
    }
    return out;
}

struct Hex {
    size_t at;
    size_t digits;
    uint32_t value;
};

// Every hexadecimal literal of code, with its place and number of digits.
std::vector<Hex> hex_literals(std::string_view code) {
    std::vector<Hex> out;
    for (size_t i = 0; i + 2 < code.size(); i++) {
        if (code[i] != '0' || (code[i + 1] != 'x' && code[i + 1] != 'X')) continue;
        // A word character in front means the 0x is the tail of a longer word, not the start of a
        // literal.
        if (i > 0 && word_char(code[i - 1])) continue;
        size_t e = i + 2;
        uint32_t v = 0;
        while (e < code.size() && hex_digit(code[e])) {
            // Setting bit 20h turns a capital into its small letter, so 'B' and 'b' both give 11.
            v = v * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(code[e])) ? code[e] - '0'
                                                                                     : (code[e] | 0x20) - 'a' + 10);
            e++;
        }
        if (e > i + 2) out.push_back({i, e - i - 2, v});
        // The loop's own step then skips the character after the digits. No literal can start
        // there, since its leading 0 would have been read as one more digit.
        i = e;
    }
    return out;
}

// The body of `struct <name> {`, between its braces.
std::string_view struct_body(std::string_view code, std::string_view name) {
    // The exact spelling counts: one space on each side of the name. A struct that is absent or
    // never closed gives an empty view. The view points into code, which must outlive it.
    const std::string head = "struct " + std::string(name) + " {";
    size_t at = code.find(head);
    if (at == std::string_view::npos) return {};
    size_t open = at + head.size() - 1, depth = 0;
    for (size_t i = open; i < code.size(); i++) {
        if (code[i] == '{') depth++;
        if (code[i] == '}' && --depth == 0) return code.substr(open + 1, i - open - 1);
    }
    return {};
}

// The declared name of a statement: the last identifier before its
// initialiser or its bounds.
std::string declared_name(std::string_view statement) {
    // Cutting at the first of these marks keeps names inside the initialiser out: "uint16_t
    // table[3] = {first}" is cut after table, which is then the last word.
    size_t end = statement.find_first_of("=[{");
    std::string_view head = statement.substr(0, end);
    size_t e = head.size();
    while (e > 0 && !word_char(head[e - 1])) e--;
    size_t b = e;
    while (b > 0 && word_char(head[b - 1])) b--;
    return std::string(head.substr(b, e - b));
}

}  // namespace

std::vector<NamedOffset> ds_offsets(std::string_view program_h) {
    const std::string code = code_only(program_h);
    std::string_view body = struct_body(code, "ds");
    std::vector<NamedOffset> out;
    size_t start = 0, depth = 0;
    for (size_t i = 0; i < body.size(); i++) {
        if (body[i] == '{') depth++;
        if (body[i] == '}') depth--;
        // Only a semicolon outside nested braces ends a statement, so the members of an inner
        // struct don't split it.
        if (body[i] != ';' || depth != 0) continue;
        std::string_view statement = body.substr(start, i - start);
        start = i + 1;
        const std::vector<Hex> hex = hex_literals(statement);
        if (hex.empty()) continue;
        const std::string name = declared_name(statement);
        // More than one literal, or a bracket ahead of the equals sign, makes it a table. The
        // index counts hexadecimal literals, not elements: {0x2000, first, 0x2002} gives table[0]
        // and table[1].
        const bool table = hex.size() > 1 || statement.find('[') < statement.find('=');
        for (size_t k = 0; k < hex.size(); k++)
            out.push_back({uint16_t(hex[k].value), table ? name + "[" + std::to_string(k) + "]" : name});
    }
    return out;
}

std::vector<std::string> duplicates(const std::vector<NamedOffset>& offsets) {
    // The map puts the lines in order of value, and the names under a value keep the order they
    // were declared in.
    std::map<uint16_t, std::vector<std::string>> by_value;
    for (const NamedOffset& o : offsets) by_value[o.value].push_back(o.name);
    std::vector<std::string> out;
    char hex[8];
    for (const auto& [value, names] : by_value) {
        if (names.size() < 2) continue;
        std::snprintf(hex, sizeof hex, "%04X", unsigned(value));
        std::string line = std::string(hex) + ":";
        for (size_t k = 0; k < names.size(); k++) line += (k ? ", " : " ") + names[k];
        out.push_back(line);
    }
    return out;
}

std::set<uint16_t> code_segments(std::string_view routines_def, std::string_view program_h) {
    std::set<uint16_t> out;
    const std::string table = code_only(routines_def);
    for (size_t at = table.find("ROUTINE("); at != std::string::npos; at = table.find("ROUTINE(", at + 1)) {
        // Skips a longer macro name that merely ends in ROUTINE. ROUTINE_ALIAS rows never match,
        // as the search text includes the parenthesis.
        if (at > 0 && word_char(table[at - 1])) continue;
        size_t first = table.find(',', at), second = table.find(',', first + 1);
        if (second == std::string::npos) break;
        // The segment is the third field, between the second and third commas. A field without
        // exactly one hexadecimal literal, such as a macro parameter's name, adds nothing.
        std::vector<Hex> seg = hex_literals(std::string_view(table).substr(second + 1, table.find(',', second + 1) - second - 1));
        if (seg.size() == 1) out.insert(uint16_t(seg[0].value));
    }
    const std::string header = code_only(program_h);
    for (size_t at = header.find("game_far("); at != std::string::npos; at = header.find("game_far(", at + 1)) {
        // The 9 is the length of "game_far(", so this reads the first argument alone; the offset
        // after the comma is not a segment.
        std::vector<Hex> seg = hex_literals(std::string_view(header).substr(at + 9, header.find(',', at) - at - 9));
        if (seg.size() == 1) out.insert(uint16_t(seg[0].value));
    }
    return out;
}

std::vector<Literal> hex4_literals(std::string_view source) {
    const std::string code = code_only(source);
    std::vector<Literal> out;
    for (const Hex& h : hex_literals(code)) {
        if (h.digits != 4) continue;
        size_t b = h.at;
        while (b > 0 && (code[b - 1] == ' ' || code[b - 1] == '\t')) b--;
        // Blanks between the brace and the number were stepped over above, so "Ip{ 0x020D}" is
        // left out as well.
        if (b >= 3 && code.compare(b - 3, 3, "Ip{") == 0) continue;
        int line = 1;
        for (size_t k = 0; k < h.at; k++) line += code[k] == '\n';
        out.push_back({line, uint16_t(h.value)});
    }
    return out;
}

std::vector<Literal> ds_offset_literals(std::string_view source) {
    const std::string code = code_only(source);
    std::vector<Literal> out;
    // The argument at `at`, past spaces and casts such as uint16_t(: a number there is a literal offset.
    auto check = [&](size_t at) {
        for (;;) {
            while (at < code.size() && std::isspace(static_cast<unsigned char>(code[at]))) at++;
            // Peels casts and parentheses in any nesting, so uint16_t(0x3000 + 2) is read from its
            // 0x3000.
            if (code.compare(at, 9, "uint16_t(") == 0) at += 9;
            else if (code[at] == '(') at++;
            else break;
        }
        if (at >= code.size() || !std::isdigit(static_cast<unsigned char>(code[at]))) return;
        const std::string digits = code.substr(at, 8);
        // Base 0 accepts decimal as well as 0x numbers, and the conversion stops at the first
        // character that doesn't belong, such as a u suffix.
        const unsigned long value = std::strtoul(digits.c_str(), nullptr, 0);
        int line = 1;
        for (size_t k = 0; k < at; k++) line += code[k] == '\n';
        out.push_back({line, uint16_t(value)});
    };
    // The position just past "name(" for each call of `name` that is a word of its own.
    auto calls = [&](const char* name, auto then) {
        const size_t n = std::string_view(name).size();
        for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
            // Both ends are tested: "ds_word" inside "set_ds_word" fails on the underscore before
            // it, and "poke" in "poke_word(" fails for want of a parenthesis. No call is counted
            // under two names.
            if ((at > 0 && word_char(code[at - 1])) || code.compare(at + n, 1, "(") != 0) continue;
            then(at + n + 1);
        }
    };
    for (const char* f : {"ds_word", "set_ds_word", "ds_dword", "set_ds_dword"}) calls(f, check);
    // Here the offset is the second argument, so the check starts after the comma.
    calls("ds_text", [&](size_t at) {
        const size_t comma = code.find(',', at);
        if (comma != std::string::npos) check(comma + 1);
    });
    // These take a segment first, and only an offset that follows the data segment counts:
    // poke(seg, 0x4000, ...) is passed over.
    for (const char* f : {"poke", "poke_word", "poke_text", "byte", "word", "dword", "text", "far_at"})
        calls(f, [&](size_t at) {
            while (at < code.size() && code[at] == ' ') at++;
            for (const char* seg : {"P::dgroup,", "DS,"})
                if (code.compare(at, std::string_view(seg).size(), seg) == 0) check(at + std::string_view(seg).size());
        });
    // Hits were gathered one function name at a time, so they need sorting to follow the source.
    std::sort(out.begin(), out.end(), [](const Literal& a, const Literal& b) { return a.line < b.line; });
    return out;
}

// Keep each entry as narrow as its reason: an empty file excuses the value in the whole tree. The
// file must not be null, since allowed makes a string_view of it.
const std::vector<Allowed> ALLOWED = {
    {0x1000, "", "4096 as a number: a quarter in Q14, 64 KiB in paragraphs; code segment 1000h is never a literal"},
    {0x0B00, "fight_knockdown_impl.h", "a Q14 factor of the excitement level"},
    {0x0B00, "surf_context_impl.h", "the video BIOS's set-border function in AH"},
    {0x8888, "arena_impl.h", "the fill pattern the arena's head takes while face patterns are on"},
};

// The file is matched by the end of the path, so full and relative paths both work. The size test
// comes first to keep the subtraction from wrapping on a path shorter than the entry.
bool allowed(uint16_t value, std::string_view file) {
    for (const Allowed& a : ALLOWED) {
        std::string_view only = a.file;
        if (a.value == value && (only.empty() || (file.size() >= only.size() &&
                                                  file.substr(file.size() - only.size()) == only)))
            return true;
    }
    return false;
}

}  // namespace names_check
