// The source check that every data-segment offset has one name: a
// program's `ds` names each offset once, and the shared modules write no
// program's offsets or code segments as numbers.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace names_check {

// An offset as a program's `ds` writes it, with the name that holds it
// ("title_page_lines[3]" for an entry of a table).
struct NamedOffset {
    uint16_t value;
    std::string name;
};

// A four-digit hexadecimal literal of a source file, by line (from 1); in
// ds_offset_literals, any number written as an offset.
struct Literal {
    int line;
    uint16_t value;
};

// Every literal in the body of `struct ds` of a program header.
std::vector<NamedOffset> ds_offsets(std::string_view program_h);

// One line per offset written more than once: "556E: a, b".
std::vector<std::string> duplicates(const std::vector<NamedOffset>& offsets);

// The code segments of a program: the segments of its routine table's rows
// and of the far pointers its header writes with game_far.
std::set<uint16_t> code_segments(std::string_view routines_def, std::string_view program_h);

// The four-digit hexadecimal literals of a source, outside comments, texts
// and exact instruction offsets (Ip{...}, which are code offsets).
std::vector<Literal> hex4_literals(std::string_view source);

// The numbers a test source writes where a data-segment offset goes: the
// first argument of ds_word, set_ds_word, ds_dword, set_ds_dword and
// ds_text's offset, and the offset after the data segment (P::dgroup, DS)
// in poke, poke_word, poke_text, byte, word, dword, text and far_at. A
// shared module's test names each such place (`P::ds::name`, or a named
// place of the test's own).
std::vector<Literal> ds_offset_literals(std::string_view source);

// The literals that may equal a program's offset or segment: a value in a
// file ("" for every file), and why.
struct Allowed {
    uint16_t value;
    const char* file;
    const char* reason;
};
extern const std::vector<Allowed> ALLOWED;
bool allowed(uint16_t value, std::string_view file);

}  // namespace names_check
