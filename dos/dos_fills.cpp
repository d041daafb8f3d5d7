#include "dos/dos_fills.h"

#include <cstdio>
#include <cstring>

#include "dos/dos_files.h"
#include "machine/cpu.h"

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

// The archive look-ups' entries, oldest first, and the damaged-file stop's
// place.
struct Entry {
    uint32_t entry, archive;
};
constexpr int ENTRIES = 64;
Entry entries[ENTRIES];
int entry_count;
bool damaged;
char stray[DOS_NAME_SIZE];
char missing_entry_archive[DOS_NAME_SIZE];
bool missing_entry_name_damaged;
uint32_t damaged_at;

const char* read_file_at(uint32_t at) {
    bool is_program = false;
    const char* name = dos_file_filling(at, &is_program);
    return is_program ? nullptr : name;
}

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

const Fill* fill_holding(uint32_t at) {
    for (int i = fill_count - 1; i >= 0; --i)
        if (at >= fills[i].start && at < fills[i].end) return &fills[i];
    return nullptr;
}

// Judged when the look-up is made: later reads may reuse the archive's
// block.
// An older fill under the archive's that holds the entry too is an archive
// whose start newer bytes covered, its entries still in its data: that
// file's bytes are the ones the game takes.
void note_stray(uint32_t entry, uint32_t archive) {
    stray[0] = 0;
    const Fill* a = fill_holding(archive);
    if (!a || (entry >= a->start && entry < a->end)) return;
    const char* blamed = a->name;
    for (const Fill* f = a - 1; f >= fills; --f)
        if (archive >= f->start && archive < f->end && entry >= f->start && entry < f->end) {
            blamed = f->name;
            break;
        }
    std::snprintf(stray, sizeof stray, "%s", blamed);
}

}  // namespace

void dos_fills_reset() {
    fill_count = 0;
    program = Fill{};
    entry_count = 0;
    damaged = false;
    stray[0] = 0;
    missing_entry_archive[0] = 0;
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

// A loader's block is what the game keeps of its file: the same file's
// read that began in the block and went past its end (the packed bytes the
// block shrank from) holds nothing of it past there.
void dos_fill_loaded(const char* name, uint32_t start, uint32_t end) {
    for (int i = 0; i < fill_count; ++i) {
        Fill& f = fills[i];
        if (f.start >= start && f.start < end && f.end > end && std::strcmp(f.name, name) == 0) f.end = end;
    }
    add(name, start, end);
}

void dos_note_entry(uint32_t entry, uint32_t archive) {
    if (entry_count == ENTRIES) {
        std::memmove(entries, entries + 1, sizeof(Entry) * (ENTRIES - 1));
        --entry_count;
    }
    entries[entry_count++] = Entry{entry, archive};
    note_stray(entry, archive);
}

void dos_note_damaged(uint32_t at) {
    damaged = true;
    damaged_at = at;
}

const char* dos_damaged_file() {
    if (!damaged) return nullptr;
    for (int i = entry_count - 1; i >= 0; --i)
        if (entries[i].entry == damaged_at) {
            if (const char* name = read_file_at(entries[i].archive)) return name;
            break;
        }
    return read_file_at(damaged_at);
}

void dos_note_entry_missing(uint32_t name, uint32_t archive) {
    missing_entry_archive[0] = 0;
    bool in_program = false;
    dos_file_filling(name, &in_program);
    const char* file = read_file_at(archive);
    if (in_program && file) std::snprintf(missing_entry_archive, sizeof missing_entry_archive, "%s", file);
    missing_entry_name_damaged = false;
    for (uint32_t i = 0; i < 4 && name + i < MEMORY_SIZE && cpu_memory[name + i] != 0; ++i)
        missing_entry_name_damaged = missing_entry_name_damaged || cpu_memory[name + i] < ' ' || cpu_memory[name + i] > '~';
}

const char* dos_entry_missing_archive() { return missing_entry_archive[0] ? missing_entry_archive : nullptr; }
bool dos_entry_missing_name_damaged() { return missing_entry_archive[0] && missing_entry_name_damaged; }

const char* dos_stray_entry_file() { return stray[0] ? stray : nullptr; }

const char* dos_file_filling(uint32_t at, bool* is_program) {
    if (is_program) *is_program = false;
    if (const Fill* f = fill_holding(at)) return f->name;
    if (program.name[0] && at >= program.start && at < program.end) {
        if (is_program) *is_program = true;
        return program.name;
    }
    return nullptr;
}

const char* dos_program_file() { return program.name; }
