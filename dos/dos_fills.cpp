#include "dos/dos_fills.h"

#include <cstdio>
#include <cstring>

#include "dos/dos_files.h"

namespace {

struct Fill {
    uint32_t start, end;  // linear, end exclusive
    char name[DOS_NAME_SIZE];
};

// The reads' fills, oldest first. A fill that a newer one covers whole is
// dropped, and a read that goes on where the same file's last one ended
// extends it, so the list holds the regions still alive; past its size the
// oldest goes.
constexpr int FILLS = 256;
Fill fills[FILLS];
int fill_count;
Fill program;

void add(const char* name, uint32_t start, uint32_t end) {
    if (start >= end) return;
    if (fill_count > 0) {
        Fill& last = fills[fill_count - 1];
        if (last.end == start && std::strcmp(last.name, name) == 0) {
            last.end = end;
            return;
        }
    }
    int kept = 0;
    for (int i = 0; i < fill_count; ++i)
        if (fills[i].start < start || fills[i].end > end) fills[kept++] = fills[i];
    fill_count = kept;
    if (fill_count == FILLS) {
        std::memmove(fills, fills + 1, sizeof(Fill) * (FILLS - 1));
        --fill_count;
    }
    Fill& f = fills[fill_count++];
    f.start = start;
    f.end = end;
    std::snprintf(f.name, sizeof f.name, "%s", name);
}

}  // namespace

void dos_fills_reset() {
    fill_count = 0;
    program = Fill{};
}

void dos_fill_program(const char* name, uint32_t at, uint32_t count) {
    program.start = at;
    program.end = at + count;
    std::snprintf(program.name, sizeof program.name, "%s", name);
}

void dos_fill(const char* name, uint16_t seg, uint16_t off, uint32_t count) {
    const uint32_t base = uint32_t(seg) << 4;
    if (count > 0x10000) count = 0x10000;
    if (off + count <= 0x10000) return add(name, base + off, base + off + count);
    add(name, base + off, base + 0x10000);
    add(name, base, base + (off + count - 0x10000));
}

const char* dos_file_filling(uint32_t at, bool* is_program) {
    if (is_program) *is_program = false;
    for (int i = fill_count - 1; i >= 0; --i)
        if (at >= fills[i].start && at < fills[i].end) return fills[i].name;
    if (program.name[0] && at >= program.start && at < program.end) {
        if (is_program) *is_program = true;
        return program.name;
    }
    return nullptr;
}

const char* dos_program_file() { return program.name; }
