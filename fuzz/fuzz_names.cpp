// The DOS name checks on bytes from the fuzzer: the command tail's FCB name
// parser, the name read from DS:DX (cut to its last path component) and the
// 8.3 rule every name the game hands to DOS must pass. Any result is fine; a
// crash, an out-of-bounds access, or a name passed as safe that could leave
// the game and save folders or that the FCB form does not give back is a
// finding.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "dos/dos_files.h"
#include "dos/start_memory.h"
#include "machine/cpu.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// The FCB's layout: drive 0, eleven upper-case name bytes, zeros after.
void check_fcb(const uint8_t fcb[16]) {
    check(fcb[0] == 0);
    for (int i = 1; i < 12; ++i) check(!(fcb[i] >= 'a' && fcb[i] <= 'z'));
    for (int i = 12; i < 16; ++i) check(fcb[i] == 0);
}

// A name passed as safe is one component of DOS characters, and its FCB form
// spells the same name in upper case.
void check_safe_name(const char* name) {
    const size_t length = std::strlen(name);
    check(length >= 1 && length <= 12 && name[0] != '.');
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        check(c > 0x20 && c < 0x7F && !std::strchr("/\\:*?\"<>|", c));
    }
    uint8_t fcb[16];
    dos_parse_fcb_name(fcb, name, uint32_t(length));
    check_fcb(fcb);
    std::string back;
    for (int i = 1; i < 9 && fcb[i] != ' '; ++i) back += char(fcb[i]);
    if (fcb[9] != ' ') back += '.';
    for (int i = 9; i < 12 && fcb[i] != ' '; ++i) back += char(fcb[i]);
    std::string upper(name);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    check(back == upper);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The FCB parser reads exactly `length` bytes: give it no more.
    char* text = new char[size ? size : 1];
    if (size) std::memcpy(text, data, size);
    uint8_t fcb[16];
    dos_parse_fcb_name(fcb, text, uint32_t(size));
    check_fcb(fcb);
    delete[] text;

    // The same bytes as a zero-terminated name.
    const std::string name(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    if (dos_name_is_safe(name.c_str())) check_safe_name(name.c_str());

    // As the game hands it over at DS:DX, near the segment's end so that
    // long names wrap to its start.
    cpu_regs.DS = 0x2000;
    cpu_regs.DX = 0xFFE0;
    const size_t put = size < 0x10000 ? size : 0xFFFF;
    for (size_t i = 0; i < put; ++i) cpu_memory[cpu_linear(0x2000, uint16_t(0xFFE0 + i))] = data[i];
    cpu_memory[cpu_linear(0x2000, uint16_t(0xFFE0 + put))] = 0;
    char component[DOS_NAME_SIZE];
    dos_read_path_name(component);
    check(std::memchr(component, 0, sizeof component) != nullptr);
    check(!std::strpbrk(component, "/\\:"));
    if (dos_name_is_safe(component)) check_safe_name(component);
    return 0;
}
