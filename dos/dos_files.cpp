// The DOS file layer's int 21h functions: file table and handles, reads and
// writes, the DTA and find first, console, vectors, clock, overlays and exit.
#include "dos/dos_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos/bios_services.h"
#include "dos/disk_image.h"
#include "dos/dos_file_internal.h"
#include "dos/dos_fills.h"
#include "dos/dos_memory.h"
#include "dos/exe_load.h"
#include "machine/cpu.h"
#include "platform/files.h"

DosFile dos_file_table[DOS_FILE_COUNT];

void (*dos_asked_again_hook)(const char* name);

namespace {

// The host files behind table entries, never copied into a snapshot: an entry's
// host file is the one here with the entry's serial, else it has none.
struct HostSlot {
    std::FILE* file;
    uint32_t serial;
};
HostSlot host_slots[DOS_FILE_COUNT];
// The files the cosmetic camera's shadow frames open, apart from the real
// run's: the two runs' file tables are two timelines over one set of host
// files, and neither may close the other's.
HostSlot shadow_slots[DOS_FILE_COUNT];
uint32_t next_serial;

const DosLayer* layer;
uint16_t dta_segment = PSP_SEGMENT, dta_offset = 0x0080;
char last_name[DOS_NAME_SIZE];
int debug_level = -1;  // DOS_DEBUG, read at the first call
uint8_t io_buffer[65536];

// The end of what the program wrote to the screen, the last name it could
// not open and the last file it read, for a run that ends badly; the
// numbers order the miss and the read among the program's file calls.
constexpr size_t CONSOLE_KEPT = 4096;
char console_text[CONSOLE_KEPT + 1];
size_t console_length;
char missing_name[DOS_NAME_SIZE];
char read_name[DOS_NAME_SIZE];
uint64_t file_calls, missed_at, read_at;
// The last file found empty (0 bytes) at an open, when it was opened, and
// when a read last gave the program bytes: an empty file opened after the
// last bytes it read is what the program was dealing with.
char empty_name[DOS_NAME_SIZE];
uint64_t empty_at, filled_at;
// The last file of 0 bytes the program opened in this run (outside a shadow
// frame), whatever it read or missed after: the game may take its nothing
// and end, or try the file's other forms, long after.
char empty_opened[DOS_NAME_SIZE];
// The last file an open found (outside a shadow frame), and when: a file
// found after the last read that gave bytes, and not read since, is one the
// program looked at (its size) and did not take.
char found_name[DOS_NAME_SIZE];
uint64_t found_at;
// The last whole-file load left unread as longer than its room, and the
// file that filled the room.
char refused_name[DOS_NAME_SIZE], refused_room[DOS_NAME_SIZE];
// Whether the last open (outside a shadow frame) found a file of 0 bytes,
// which, opened again at the next open, is a program asking again for a
// file it cannot use.
bool last_open_empty;
// Whether the last open (outside a shadow frame) missed: the same name
// missed again at the next open is a program asking again.
bool last_open_missed;
// The names missed since the last open that found its file, oldest first
// (the newest SEARCH_KEPT), and the file that holds the last one's text.
constexpr int SEARCH_KEPT = 32;
char search[SEARCH_KEPT][DOS_NAME_SIZE];
int search_count;
char missed_name_source[DOS_NAME_SIZE];
char missing_names[DOS_NAME_SIZE * 4];
char listed_name[DOS_NAME_SIZE];

// The file that holds the text of a name at seg:off: the file whose read
// filled those bytes; a name in bytes no file filled (copied to the stack)
// came from the archive look-up that strayed, where one did, else from the
// program's own file.
const char* name_source(uint16_t seg, uint16_t off) {
    const char* source = dos_file_filling(cpu_linear(seg, off));
    if (!source) source = dos_stray_entry_file();
    return source ? source : dos_program_file();
}

// The file that gave the run's first name no DOS file can have: damaged
// there, it is the likely cause of a later stop.
char bad_name_source[DOS_NAME_SIZE];

void note_bad_name(uint16_t seg, uint16_t off) {
    if (!bad_name_source[0] && !cpu_shadow_run)
        std::snprintf(bad_name_source, sizeof bad_name_source, "%s", name_source(seg, off));
}

void note_miss(const char* name, uint16_t seg, uint16_t off) {
    if (search_count == SEARCH_KEPT) {
        std::memmove(search, search + 1, sizeof search[0] * (SEARCH_KEPT - 1));
        --search_count;
    }
    std::snprintf(search[search_count++], DOS_NAME_SIZE, "%s", name);
    std::snprintf(missed_name_source, sizeof missed_name_source, "%s", name_source(seg, off));
}

// The part of a name before its extension's dot.
size_t stem_length(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot ? size_t(dot - name) : std::strlen(name);
}

bool same_stem(const char* a, const char* b) {
    const size_t n = stem_length(a);
    if (stem_length(b) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}


// A file the program read from (not in a shadow frame, which the run never saw).
void note_read(const char* name) {
    if (cpu_shadow_run) return;
    std::snprintf(read_name, sizeof read_name, "%s", name);
    read_at = ++file_calls;
}

// Bytes of a file the program read into its memory (not in a shadow frame,
// whose memory the run does not keep).
void note_fill(const char* name, uint16_t seg, uint16_t off, uint32_t count) {
    if (!cpu_shadow_run) dos_fill(name, seg, off, count);
}

void keep_console_text(const uint8_t* text, size_t n) {
    if (cpu_shadow_run) return;
    if (n >= CONSOLE_KEPT) {
        text += n - CONSOLE_KEPT;
        n = CONSOLE_KEPT;
    }
    if (console_length + n > CONSOLE_KEPT) {
        size_t drop = console_length + n - CONSOLE_KEPT;
        std::memmove(console_text, console_text + drop, console_length - drop);
        console_length -= drop;
    }
    std::memcpy(console_text + console_length, text, n);
    console_length += n;
    console_text[console_length] = 0;
}

RegisterBlock& R = cpu_regs;

uint8_t ah() { return uint8_t(R.AX >> 8); }
uint8_t al() { return uint8_t(R.AX); }
void set_al(uint8_t v) { R.AX = uint16_t((R.AX & 0xFF00) | v); }
void ok() { R.CF = 0; }
void fail(uint16_t code) {
    R.AX = code;
    R.CF = 1;
}

void log(const char* format, ...) {
    if (debug_level <= 0) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

std::FILE* host_of(int entry) {
    const DosFile& e = dos_file_table[entry];
    if (e.host_file == 0) return nullptr;
    if (host_slots[entry].serial == e.host_file) return host_slots[entry].file;
    if (shadow_slots[entry].serial == e.host_file) return shadow_slots[entry].file;
    return nullptr;
}

void close_slot(HostSlot& slot) {
    if (slot.file) std::fclose(slot.file);
    slot = {};
}

void close_host_slot(int entry) { close_slot(cpu_shadow_run ? shadow_slots[entry] : host_slots[entry]); }

// The entry's own host file closes; a shadow frame closing a file of the
// real run's only lets go of it.
void release_host_file(int entry) {
    const DosFile& e = dos_file_table[entry];
    if (e.host_file == 0) return;
    if (shadow_slots[entry].serial == e.host_file) close_slot(shadow_slots[entry]);
    else if (host_slots[entry].serial == e.host_file && !cpu_shadow_run) close_slot(host_slots[entry]);
}

uint32_t jft_address(int slot) { return cpu_linear(dos_current_psp, uint16_t(0x18 + slot)); }

// The table entry behind handle BX, or -1 for an invalid handle.
int entry_of_handle(uint16_t handle) {
    if (handle >= DOS_JFT_SIZE) return -1;
    uint8_t index = cpu_memory[jft_address(handle)];
    if (index >= DOS_FILE_COUNT) return -1;  // FFh (free) and anything past the table
    return dos_file_table[index].refs >= 1 ? index : -1;
}

bool find_free(int* entry, int* slot) {
    *entry = *slot = -1;
    for (int i = 0; i < DOS_FILE_COUNT && *entry < 0; ++i)
        if (dos_file_table[i].refs <= 0) *entry = i;
    for (int j = 0; j < DOS_JFT_SIZE && *slot < 0; ++j)
        if (cpu_memory[jft_address(j)] == 0xFF) *slot = j;
    return *entry >= 0 && *slot >= 0;
}

// Takes the first free entry and job-file-table slot; without one the host
// file is closed and AX = 4.
void alloc_handle(std::FILE* file, int32_t image, const char* name, bool read_only) {
    int entry, slot;
    if (!find_free(&entry, &slot)) {
        if (file) std::fclose(file);
        fail(4);
        return;
    }
    close_host_slot(entry);  // a host file left by a restored snapshot
    DosFile& e = dos_file_table[entry];
    e = DosFile{};
    if (file) {
        if (++next_serial == 0) ++next_serial;  // 0 stands for none
        HostSlot& slot = cpu_shadow_run ? shadow_slots[entry] : host_slots[entry];
        slot = {file, next_serial};
        e.host_file = slot.serial;
    }
    e.refs = 1;
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.image_file = image;
    e.read_only = read_only;
    cpu_memory[jft_address(slot)] = uint8_t(entry);
    R.AX = uint16_t(slot);
    ok();
}

void preset(int entry, const char* name, int32_t refs, int32_t device) {
    DosFile& e = dos_file_table[entry];
    e = DosFile{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.refs = refs;
    e.device = device;
    e.image_file = -1;
}

// The zero-terminated text at seg:off (offset wrapping), at most size-1 bytes.
// Copies the zero-terminated text at seg:off, at most size - 1 bytes; false
// when it is longer (it is cut there).
bool read_guest_text(uint16_t seg, uint16_t off, char* out, size_t size) {
    size_t i = 0;
    for (; i + 1 < size; ++i) {
        char c = char(cpu_read_byte(seg, uint16_t(off + i)));
        if (c == 0) break;
        out[i] = c;
    }
    out[i] = 0;
    return i + 1 < size || cpu_read_byte(seg, uint16_t(off + i)) == 0;
}

// The last part of a name, after its last '/', ':' or '\'. A name longer
// than DOS takes is none a file can have: its cut end could be another
// file's name.
void last_part_of(const char* full, bool whole, char name[DOS_NAME_SIZE]) {
    const char* start = full;
    for (const char* p = full; *p; ++p)
        if (*p == '/' || *p == ':' || *p == '\\') start = p + 1;
    std::snprintf(name, DOS_NAME_SIZE, "%s", whole ? start : "");
}

// A drive other than C: or Z: is no drive at all.
bool on_no_drive(const char* full) {
    if (full[0] == 0 || full[1] != ':') return false;
    char d = full[0];
    return !(d == 'C' || d == 'c' || d == 'Z' || d == 'z');
}

const ImageFile* image_at(int32_t index) {
    return layer && index >= 0 && index < layer->image_file_count ? &layer->image_files[index] : nullptr;
}

int64_t host_size(std::FILE* f) {
    if (!platform_fseek(f, 0, SEEK_END)) return 0;
    int64_t n = platform_ftell(f);
    return n < 0 ? 0 : n;
}

uint16_t flags_image() { return uint16_t((cpu_flags_word() & ~0x0100) | 0x0202); }

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = unsigned(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// The DOS error for a host file that could not be made or opened for
// writing: refused (a folder that cannot be written, a read-only or full
// disk, a link, a pipe or socket in the file's place) is access denied, too
// many open files is 4, otherwise `missing`.
uint16_t host_open_error(int error, uint16_t missing) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:  // a full quota
#endif
    case EISDIR:
    case ELOOP:   // a link, which is never written through
    case EMLINK:  // a file with other names
    case EINVAL:  // a pipe or device
    case ENXIO: return 5;  // a socket
    case EMFILE:
    case ENFILE: return 4;
    default: return missing;
    }
}

// A full disk is told as DOS tells it, by a short count; any other failed
// write is an error.
bool disk_full(int error) { return error == ENOSPC || error == EFBIG; }

// A file the program writes that the host refused (a full disk): told to
// whoever started the run, which says so to the player.
void tell_write_failure(const char* name, int error) {
    if (layer && layer->write_failed && !cpu_shadow_run) layer->write_failed(name, error);
}

// A refusal the file layer told by the file's path (a link, a file with
// other names, a folder, a pipe, socket or device in the save's place).
bool told_as_refused(int error) {
    return error == ELOOP || error == EMLINK || error == EISDIR || error == EINVAL || error == ENXIO;
}

// A rename over a save that the host refused: the save under its own name
// stays as it was, which the player is told, by the path where the name is
// a folder, or where what the game wrote is no longer a plain file.
void tell_rename_failure(const char* to, const char* from_path, const char* to_path, int error) {
    if (dos_is_folder(to_path)) dos_tell_refused(to_path, EISDIR, false);
    else if (told_as_refused(error)) dos_tell_refused(from_path, error, false);
    else tell_write_failure(to, error ? error : EACCES);
}

// Whether the folder the game's files are written into holds the name as a
// pipe, a socket or a device, which no look-up lists: told by its path as
// a file the game finds (`reading`) or saves nothing in.
bool in_the_way(const char* name, bool reading) {
    const char* home = layer && layer->save_folder ? layer->save_folder : layer ? layer->game_folder : nullptr;
    char path[DOS_PATH_SIZE];
    if (!home || cpu_shadow_run || std::snprintf(path, sizeof path, "%s/%s", home, name) >= int(sizeof path) ||
        dos_kind_error(path) != EINVAL)
        return false;
    dos_tell_refused(path, EINVAL, reading);
    return true;
}

// A file the program writes that the host would not open: told by its path
// where it is no plain file, else as a save not kept, whatever the reason.
void tell_open_failure(const char* name, int error) {
    if (!told_as_refused(error)) tell_write_failure(name, error ? error : EIO);
}

// A make or rename refused for its name (no DOS file's, or on a drive that
// is not there): told with the file the name's text came from, for the
// program or data that gave it is the likely cause.
void tell_bad_name(const char* full, uint16_t seg, uint16_t off) {
    note_bad_name(seg, off);
    if (layer && layer->bad_name && !cpu_shadow_run) layer->bad_name(full, name_source(seg, off));
}

// The folder the saves go to is another Jabwell's: a call that would change
// a file is refused, as a folder that cannot be written refuses it.
bool writes_are_refused() { return layer && layer->writes_refused && !cpu_shadow_run; }

bool writes_refused(const char* what) {
    if (!writes_are_refused()) return false;
    log("dos: %s %s -> denied (the folder is another Jabwell's)\n", what, last_name);
    fail(5);
    return true;
}

// ------------------------------------------------------------ functions

void create_file() {
    char full[DOS_NAME_SIZE], name[DOS_NAME_SIZE], path[DOS_PATH_SIZE];
    dos_read_path_name(name);
    std::memcpy(full, last_name, sizeof full);
    if (on_no_drive(full)) {
        log("dos: create %s: no such drive\n", full);
        tell_bad_name(full, R.DS, R.DX);
        return fail(3);
    }
    if (!dos_name_is_safe(name)) {
        log("dos: create %s -> failed\n", full);
        tell_bad_name(full, R.DS, R.DX);
        return fail(3);
    }
    if (writes_refused("create")) return;
    int entry, slot;
    if (!find_free(&entry, &slot)) return fail(4);  // before anything is truncated
    int32_t image;
    bool existed = dos_lookup(name, path, &image);
    if (cpu_shadow_run) {
        // The cosmetic camera's shadow frame changes no file: a handle
        // without a host file, whose writes succeed without effect.
        log("dos: create %s -> ok (shadow run)\n", full);
        if (!existed) dos_stack_residue();
        return alloc_handle(nullptr, -1, name, false);
    }
    std::FILE* f = nullptr;
    errno = 0;
    const bool writable = dos_writable_path_for(name, path, false);
    if (writable && existed) dos_keep_replaced(name, path, -1, nullptr);  // a save written over in place
    if (writable) f = dos_open_for_writing(path, "w+b");
    int error = writable || errno ? errno : ENAMETOOLONG;
    log("dos: create %s -> %s\n", full, f ? "ok" : "failed");
    if (!f) tell_open_failure(name, error);
    if (!f) return fail(host_open_error(error, 3));
    if (!existed) dos_stack_residue();
    alloc_handle(f, -1, name, false);
}

void open_file() {
    char full[DOS_NAME_SIZE], name[DOS_NAME_SIZE], path[DOS_PATH_SIZE];
    dos_read_path_name(name);
    std::memcpy(full, last_name, sizeof full);
    // A drive that is not there is missed as a name no file has: asked
    // again, it is said with where its text came from.
    const bool no_drive = on_no_drive(full);
    if (no_drive) log("dos: open %s: no such drive\n", full);
    if (no_drive || !dos_name_is_safe(name)) note_bad_name(R.DS, R.DX);
    const uint8_t mode = al();
    // In a folder that is another Jabwell's, a file opened for writing is
    // opened for reading: the game reads it, and its writes are refused.
    const uint8_t access = (mode & 3) != 0 && writes_are_refused() ? 0 : uint8_t(mode & 3);
    int32_t image = -1;
    std::FILE* f = nullptr;
    bool found = !no_drive && dos_name_is_safe(name) && dos_lookup(name, path, &image);
    bool opened = false;
    errno = 0;
    if (found && access != 0 && cpu_shadow_run) {
        // Opened for reading only, never copied into the save folder.
        if (path[0]) f = dos_open_for_reading(path);
        opened = f != nullptr || image >= 0;
        if (f) image = -1;
    } else if (found && access != 0) {
        if (layer && layer->save_folder) {
            if (dos_writable_path(name, path)) f = dos_open_for_writing(path, "r+b");
        } else if (path[0]) {
            f = dos_open_for_writing(path, "r+b");
        }
        image = -1;
        opened = f != nullptr;
        const int error = errno;
        if (!opened && error != ENOENT) tell_open_failure(name, error);  // gone since the look-up: missed
        errno = error;
    } else if (found) {
        if (path[0]) f = dos_open_for_reading(path);
        opened = f != nullptr || image >= 0;
        if (f) image = -1;
    }
    log("dos: open %s (%d) -> %s\n", full, mode, opened ? "ok" : "not found");
    if (!found && !no_drive && dos_name_is_safe(name)) in_the_way(name, true);
    if (!opened && !cpu_shadow_run) {
        const bool again = last_open_missed && platform_names_equal_nocase(missing_name, full);
        std::snprintf(missing_name, sizeof missing_name, "%s", full);
        missed_at = ++file_calls;
        last_open_missed = true;
        last_open_empty = false;
        note_miss(no_drive ? full : name, R.DS, R.DX);
        if (again && dos_asked_again_hook) dos_asked_again_hook(no_drive ? full : name);
    } else if (!cpu_shadow_run) {
        last_open_missed = false;
        search_count = 0;
        std::snprintf(found_name, sizeof found_name, "%s", name);
        found_at = ++file_calls;
        const ImageFile* img = f ? nullptr : image_at(image);
        const bool empty = (img ? int64_t(img->size) : host_size(f)) == 0;
        const bool again = empty && last_open_empty && platform_names_equal_nocase(empty_name, name);
        last_open_empty = empty;
        if (empty) {
            std::snprintf(empty_name, sizeof empty_name, "%s", name);
            std::snprintf(empty_opened, sizeof empty_opened, "%s", name);
            empty_at = ++file_calls;
        }
        if (again && dos_asked_again_hook) dos_asked_again_hook(name);
    }
    // A file that is there but cannot be opened for writing is refused, not missing.
    if (no_drive) return fail(3);
    if (!opened) return fail(found && access != 0 ? host_open_error(errno, 2) : 2);
    alloc_handle(f, image, name, access == 0);
}

void close_file() {
    int entry = entry_of_handle(R.BX);
    log("dos: close %d (entry %d)\n", R.BX, entry);
    if (entry < 0) return fail(6);
    DosFile& e = dos_file_table[entry];
    if (e.written) dos_stack_residue();
    cpu_memory[jft_address(R.BX)] = 0xFF;
    int32_t before = e.refs;
    if (--e.refs == 0) {
        // What the program wrote goes to the disk through the handle it went
        // out by, before a rename can put the file in a save's place. The
        // slot lets go first: a stop inside the flush leaves it to no one.
        if (e.written && !cpu_shadow_run && host_slots[entry].serial == e.host_file && host_slots[entry].file) {
            std::FILE* f = host_slots[entry].file;
            host_slots[entry] = {};
            errno = 0;
            bool flushed = platform_sync_file(f);
            int error = errno;
            if (std::fclose(f) != 0 && flushed) {
                flushed = false;
                error = errno;
            }
            if (!flushed) tell_write_failure(e.name, error ? error : EIO);
        }
        release_host_file(entry);
        e.host_file = 0;
    }
    set_al(uint8_t(before));
    ok();
}

void read_file() {
    int entry = entry_of_handle(R.BX);
    if (entry < 0) return fail(6);
    DosFile& e = dos_file_table[entry];
    uint32_t count = 0;
    const int64_t from = e.position;
    if (e.device == DOS_DEVICE_FILE) {
        if (const ImageFile* img = image_at(e.image_file)) {
            if (e.position >= 0 && e.position < int64_t(img->size)) {
                count = uint32_t(std::min<int64_t>(R.CX, int64_t(img->size) - e.position));
                std::memcpy(io_buffer, img->data + e.position, count);
            }
        } else if (std::FILE* f = host_of(entry)) {
            if (platform_fseek(f, e.position, SEEK_SET)) count = uint32_t(std::fread(io_buffer, 1, R.CX, f));
        }
        for (uint32_t i = 0; i < count; ++i) cpu_write_byte(R.DS, uint16_t(R.DX + i), io_buffer[i]);
        e.position += count;
        note_read(e.name);
        if (count > 0 && !cpu_shadow_run) filled_at = read_at;
        note_fill(e.name, R.DS, R.DX, count);
    }
    log("dos: read %d %04X:%04X %u -> %u\n", R.BX, R.DS, R.DX, R.CX, count);
    if (e.device == DOS_DEVICE_FILE && dos_after_read_hook) dos_after_read_hook(e.name, R.DS, R.DX, count, from);
    R.AX = uint16_t(count);
    ok();
}

void write_file() {
    int entry = entry_of_handle(R.BX);
    if (entry < 0) return fail(6);
    DosFile& e = dos_file_table[entry];
    uint16_t n = R.CX;
    for (uint32_t i = 0; i < n; ++i) io_buffer[i] = cpu_read_byte(R.DS, uint16_t(R.DX + i));
    if (e.device != DOS_DEVICE_FILE) {
        if (e.device == DOS_DEVICE_CON) keep_console_text(io_buffer, n);
        if (debug_level > 0) std::fwrite(io_buffer, 1, n, stderr);
        R.AX = n;
        return ok();
    }
    if (cpu_shadow_run && !e.read_only) {
        R.AX = n;
        return ok();
    }
    if (e.read_only || e.image_file >= 0) {
        log("dos: write %d %u -> denied\n", R.BX, n);
        return fail(5);
    }
    uint32_t written = 0;
    std::FILE* f = host_of(entry);
    int error = 0;
    if (n > 0 && f) {
        errno = 0;
        if (platform_fseek(f, e.position, SEEK_SET)) written = uint32_t(std::fwrite(io_buffer, 1, n, f));
        if (std::fflush(f) != 0 && written == n) written = 0;
        if (written < n) error = errno ? errno : EIO;
        std::clearerr(f);
    }
    if (error) tell_write_failure(e.name, error);
    if (error && !disk_full(error)) {
        log("dos: write %d %u -> failed\n", R.BX, n);
        return fail(5);
    }
    e.position += written;
    if (written > 0) e.written = 1;
    log("dos: write %d %u -> %u\n", R.BX, n, written);
    R.AX = uint16_t(written);
    ok();
}

void seek_file() {
    int entry = entry_of_handle(R.BX);
    if (entry < 0) return fail(6);
    DosFile& e = dos_file_table[entry];
    if (e.device != DOS_DEVICE_FILE) {
        R.AX = R.DX = 0;
        return ok();
    }
    int64_t distance = int32_t(uint32_t(R.CX) << 16 | R.DX);
    int64_t base = e.position;
    if (al() == 0) base = 0;
    else if (al() != 1) {
        const ImageFile* img = image_at(e.image_file);
        base = img ? int64_t(img->size) : host_size(host_of(entry));
    }
    int64_t target = base + distance;
    if (target >= 0 && target <= 0x7FFFFFFF) e.position = target;
    R.AX = uint16_t(e.position);
    R.DX = uint16_t(e.position >> 16);
    ok();
}

void ioctl() {
    int entry = entry_of_handle(R.BX);
    if (entry < 0) return fail(6);
    if (dos_file_table[entry].device != DOS_DEVICE_FILE) {
        R.DX = R.AX = 0x80D3;
        uint16_t a = dos_entry_sp;
        bool empty = cpu_read_word(0x0040, 0x001A) == cpu_read_word(0x0040, 0x001C);
        uint16_t flags = uint16_t((flags_image() & ~0x0040) | (empty ? 0x0040 : 0));
        cpu_write_word(R.SS, uint16_t(a - 6), 0xDA86);
        cpu_write_word(R.SS, uint16_t(a - 4), 0xF000);
        cpu_write_word(R.SS, uint16_t(a - 2), flags);
    } else {
        R.DX = R.AX = 2;
    }
    ok();
}

void delete_file() {
    char name[DOS_NAME_SIZE], path[DOS_PATH_SIZE];
    dos_read_path_name(name);
    if (on_no_drive(last_name) || !dos_name_is_safe(name)) note_bad_name(R.DS, R.DX);
    if (on_no_drive(last_name)) return fail(3);
    if (writes_refused("delete")) return;
    int32_t image;
    bool removed = dos_name_is_safe(name) && dos_lookup(name, path, &image) && path[0] &&
                   (cpu_shadow_run || dos_remove_file(path));
    log("dos: delete %s -> %s\n", last_name, removed ? "ok" : "not found");
    if (!removed) return fail(2);
    ok();
}

// Function 56h: renames the file DS:DX to ES:DI. An existing target is
// replaced in one step (DOS itself refuses it): the last step of a save
// written first under another name, so the old file stays until the new
// one is complete. Within the save folder when there is one.
void rename_file() {
    char from[DOS_NAME_SIZE], to[DOS_NAME_SIZE], from_path[DOS_PATH_SIZE], to_path[DOS_PATH_SIZE];
    dos_read_path_name(from);
    if (on_no_drive(last_name)) return fail(3);
    if (!dos_name_is_safe(from)) note_bad_name(R.DS, R.DX);
    const bool whole = read_guest_text(R.ES, R.DI, last_name, sizeof last_name);
    if (on_no_drive(last_name)) {
        tell_bad_name(last_name, R.ES, R.DI);
        return fail(3);
    }
    last_part_of(last_name, whole, to);
    if (!dos_name_is_safe(to)) tell_bad_name(last_name, R.ES, R.DI);
    if (!dos_name_is_safe(from) || !dos_name_is_safe(to)) return fail(3);
    if (writes_refused("rename")) return;
    // What the game wrote, made a pipe or socket since: no file to move,
    // and a save not kept.
    if (in_the_way(from, false)) {
        log("dos: rename %s -> not a plain file\n", from);
        return fail(5);
    }
    int32_t image;
    if (!dos_lookup(from, from_path, &image) || !from_path[0]) {
        log("dos: rename %s -> not found\n", from);
        return fail(2);
    }
    if (cpu_shadow_run) return ok();  // a shadow frame renames nothing
    bool renamed = dos_writable_path_for(to, to_path, false);
    if (renamed) {
        uint64_t new_size = 0;
        dos_keep_replaced(to, to_path, dos_file_size_of(from_path, &new_size) ? int64_t(new_size) : -1, from_path);
        renamed = dos_rename_save(layer && layer->save_pair ? layer->save_pair(to) : 0, from_path, to_path);
        if (!renamed) tell_rename_failure(to, from_path, to_path, errno);
    }
    log("dos: rename %s %s -> %s\n", from, to, renamed ? "ok" : "denied");
    if (!renamed) return fail(5);
    if (layer && layer->replaced) layer->replaced(to);
    ok();
}

void attributes() {
    char name[DOS_NAME_SIZE], path[DOS_PATH_SIZE];
    dos_read_path_name(name);
    if (on_no_drive(last_name)) return fail(3);
    int32_t image;
    if (!(dos_name_is_safe(name) && dos_lookup(name, path, &image))) return fail(2);
    R.CX = 0x20;
    ok();
}

// The overlay's name is reduced to its last component and checked like
// every other name the game hands to DOS, so it can only name a file of the
// game folder, the images or the save folder. DOS takes an overlay's name
// whole, so one on a drive that is not there is a file not found (2).
void load_overlay() {
    char name[DOS_NAME_SIZE], path[DOS_PATH_SIZE];
    dos_read_path_name(name);
    if (on_no_drive(last_name)) {
        log("dos: overlay %s: no such drive\n", last_name);
        return fail(2);
    }
    uint16_t segment = cpu_read_word(R.ES, R.BX);
    int32_t image = -1;
    bool loaded = false;
    ExeLoadResult result;
    if (dos_name_is_safe(name) && dos_lookup(name, path, &image)) {
        if (const ImageFile* img = image_at(image)) {
            loaded = exe_load(img->data, img->size, segment, &result);
        } else if (std::FILE* f = dos_open_for_reading(path)) {  // never through a link leading out
            size_t size = 0;
            uint8_t* data = exe_read_stream_max(f, EXE_MAX_FILE_SIZE, &size);
            std::fclose(f);
            loaded = data && exe_load(data, size, segment, &result);
            std::free(data);
        }
    }
    log("dos: overlay %s at %04X -> %s\n", last_name, segment, loaded ? "ok" : "not found");
    if (loaded) note_read(name);
    if (loaded && !cpu_shadow_run) filled_at = read_at;
    if (!loaded) return fail(2);
    ok();
}

void find_first() {
    char name[DOS_NAME_SIZE], path[DOS_PATH_SIZE];
    dos_read_path_name(name);
    if (on_no_drive(last_name)) return fail(3);
    int32_t image = -1;
    bool found = dos_name_is_safe(name) && dos_lookup(name, path, &image);
    log("dos: find first %s -> %s\n", last_name, found ? "found" : "not found");
    if (!found) return fail(0x12);
    uint32_t size = 0;
    if (const ImageFile* img = image_at(image)) {
        size = img->size;
    } else {
        uint64_t n = 0;
        size = dos_file_size_of(path, &n) ? uint32_t(n) : 0;
    }
    for (uint16_t i = 0; i <= 0x2A; ++i) cpu_write_byte(dta_segment, uint16_t(dta_offset + i), 0);
    cpu_write_byte(dta_segment, uint16_t(dta_offset + 0x15), 0x20);
    cpu_write_word(dta_segment, uint16_t(dta_offset + 0x1A), uint16_t(size));
    cpu_write_word(dta_segment, uint16_t(dta_offset + 0x1C), uint16_t(size >> 16));
    for (uint16_t i = 0; i < 12 && name[i]; ++i)
        cpu_write_byte(dta_segment, uint16_t(dta_offset + 0x1E + i), uint8_t(std::toupper(uint8_t(name[i]))));
    R.AX = 0;
    ok();
}

// Function 11h: only whether the FCB's name exists; the DTA is not written.
// The name bytes run up to a blank; the extension joins unless all three of
// its bytes are blank.
void fcb_find_first() {
    auto byte = [](uint16_t i) { return char(cpu_read_byte(R.DS, uint16_t(R.DX + i))); };
    char name[16];
    size_t n = 0;
    for (uint16_t i = 1; i <= 8; ++i) {
        char c = byte(i);
        if (c == ' ') break;
        name[n++] = c;
    }
    if (byte(9) != ' ' || byte(10) != ' ' || byte(11) != ' ') {
        name[n++] = '.';
        for (uint16_t i = 9; i <= 11; ++i) {
            char c = byte(i);
            if (c == ' ') break;
            name[n++] = c;
        }
    }
    name[n] = 0;
    char path[DOS_PATH_SIZE];
    int32_t image;
    // A zero byte inside the name is part of it, and no DOS name holds one.
    bool found = std::strlen(name) == n && dos_name_is_safe(name) && dos_lookup(name, path, &image);
    log("dos: find %s -> %s\n", name, found ? "found" : "not found");
    set_al(found ? 0x00 : 0xFF);
}

// Function 29h: the name at DS:SI into the FCB at ES:DI.
void parse_name() {
    uint8_t flags = al();
    auto at = [](uint16_t off) { return uint8_t(cpu_read_byte(R.DS, off)); };
    auto put = [](uint16_t i, uint8_t v) { cpu_write_byte(R.ES, uint16_t(R.DI + i), v); };
    auto upper = [](uint8_t c) { return uint8_t(c >= 'a' && c <= 'z' ? c - 0x20 : c); };
    auto ends = [](uint8_t c) { return c <= 0x20 || c == '.' || c == '/' || c == '\\'; };
    uint16_t si = R.SI;
    if (flags & 1)  // bounded: a segment of nothing but blanks must not hang the host
        for (uint32_t k = 0; k < 0x10000 && (at(si) == ' ' || at(si) == '\t'); ++k) si = uint16_t(si + 1);
    if (at(uint16_t(si + 1)) == ':') {
        put(0, uint8_t(upper(at(si)) - 0x40));
        si = uint16_t(si + 2);
    } else if (!(flags & 2)) {
        put(0, 0);
    }
    if (!(flags & 4))
        for (uint16_t i = 1; i <= 8; ++i) put(i, ' ');
    if (!(flags & 8))
        for (uint16_t i = 9; i <= 11; ++i) put(i, ' ');
    bool wild = false;
    if (at(si) > 0x20) {
        auto take = [&](uint16_t first, uint16_t count) {
            for (uint32_t k = 0, stored = 0; k < 0x10000 && !ends(at(si)); ++k, si = uint16_t(si + 1)) {
                if (stored >= count) continue;
                uint8_t c = upper(at(si));
                wild = wild || c == '?' || c == '*';
                put(uint16_t(first + stored++), c);
            }
        };
        take(1, 8);
        if (at(si) == '.') {
            si = uint16_t(si + 1);
            take(9, 3);
        }
    }
    R.SI = si;
    set_al(wild ? 1 : 0);
}

void print_string() {
    uint32_t n = 0;
    while (n < 0xFFFF && cpu_read_byte(R.DS, uint16_t(R.DX + n)) != '$') {
        io_buffer[n] = cpu_read_byte(R.DS, uint16_t(R.DX + n));
        ++n;
    }
    keep_console_text(io_buffer, n);
    if (debug_level <= 0) return;
    std::fwrite(io_buffer, 1, n, stderr);
    std::fputc('\n', stderr);
}

uint32_t clock_answer(uint8_t function) { return layer && layer->clock ? layer->clock(layer->user, function) : 0; }

}  // namespace

const DosLayer* dos_layer() { return layer; }

void dos_files_init(const DosLayer* l) {
    layer = l;
    dos_close_all();
    for (int i = 0; i < DOS_FILE_COUNT; ++i) preset(i, "", 0, DOS_DEVICE_FILE);
    preset(0, "AUX", 2, DOS_DEVICE_AUX);
    preset(1, "CON", 6, DOS_DEVICE_CON);
    preset(2, "PRN", 2, DOS_DEVICE_PRN);
    dta_segment = PSP_SEGMENT;
    dta_offset = 0x0080;
    last_name[0] = 0;
    console_length = 0;
    console_text[0] = 0;
    missing_name[0] = 0;
    read_name[0] = 0;
    file_calls = missed_at = read_at = 0;
    last_open_missed = false;
    empty_name[0] = 0;
    empty_opened[0] = 0;
    found_name[0] = 0;
    found_at = 0;
    refused_name[0] = refused_room[0] = 0;
    empty_at = filled_at = 0;
    last_open_empty = false;
    search_count = 0;
    missed_name_source[0] = 0;
    bad_name_source[0] = 0;
    dos_fills_reset();
}

const char* dos_console_text() { return console_text; }
const char* dos_missing_file() { return missing_name; }
const char* dos_last_read_file() { return read_name; }
bool dos_missed_after_read() { return last_open_missed && missed_at > read_at; }
const char* dos_image_holding(const char* name) {
    if (!layer || !layer->image_files || !name) return nullptr;
    for (int32_t i = 0; i < layer->image_file_count; ++i) {
        const ImageFile& f = layer->image_files[i];
        if (!platform_names_equal_nocase(f.name, name)) continue;
        return (f.disks & 1) ? "disk1.img" : (f.disks & 2) ? "disk2.img" : nullptr;
    }
    return nullptr;
}

const char* dos_empty_file() { return empty_name[0] && empty_at > filled_at && empty_at > missed_at ? empty_name : ""; }
const char* dos_empty_file_opened() { return empty_opened; }
const char* dos_unread_file() { return found_name[0] && found_at > filled_at ? found_name : ""; }

void dos_note_refused(uint16_t handle, uint32_t at) {
    const int entry = entry_of_handle(handle);
    if (entry < 0) return;
    std::snprintf(refused_name, sizeof refused_name, "%s", dos_file_table[entry].name);
    bool program = false;
    const char* room = dos_file_filling(at, &program);
    std::snprintf(refused_room, sizeof refused_room, "%s", room && !program ? room : "");
}
const char* dos_refused_file() { return refused_name; }
const char* dos_refused_room_file() { return refused_room; }

const char* dos_missing_names() {
    missing_names[0] = 0;
    if (search_count == 0) return missing_names;
    const char* last = search[search_count - 1];
    // A search ending with a name missed before in this run of misses began
    // after that earlier miss (the sound loader's seven names end each time
    // with the bare one); else it is the whole run.
    int from = search_count - 1;
    while (from > 0 && !platform_names_equal_nocase(search[from - 1], last)) --from;
    size_t used = 0;
    auto add = [&](const char* name) {
        const int n = std::snprintf(missing_names + used, sizeof missing_names - used, "%s%s", used ? " or " : "", name);
        if (n > 0) used = std::min(sizeof missing_names - 1, used + size_t(n));
    };
    for (int i = from; i < search_count; ++i) {
        const char* name = search[i];
        if (!std::strchr(name, '.') || !same_stem(name, last)) continue;
        bool seen = false;
        for (int k = from; k < i && !seen; ++k) seen = platform_names_equal_nocase(search[k], name);
        if (!seen) add(name);
    }
    if (used == 0) add(last);
    return missing_names;
}

namespace {

const char* last_missed() { return search_count ? search[search_count - 1] : missing_name; }

}  // namespace

const char* dos_missing_listed_as() {
    char* listed = listed_name;
    listed[0] = 0;
    const char* name = last_missed();
    if (!*name || std::strchr(name, '.') || !dos_name_is_safe(name) || std::strchr(dos_missing_names(), '.'))
        return listed;
    auto take = [&](const char* file) {
        if (listed[0] || !std::strchr(file, '.') || !same_stem(file, name)) return;
        std::snprintf(listed, DOS_NAME_SIZE, "%s", file);
    };
    if (layer && layer->image_files) {
        for (int32_t i = 0; i < layer->image_file_count; ++i) take(layer->image_files[i].name);
    } else {
        std::vector<std::string> files;
        if (platform_list_files(layer && layer->game_folder ? layer->game_folder : ".", &files))
            for (const std::string& f : files) take(f.c_str());
    }
    return listed;
}

bool dos_missing_name_damaged() {
    const char* name = last_missed();
    for (const char* p = name; *p; ++p)
        if (*p <= ' ' || *p > '~') return true;
    return !dos_name_is_safe(name) || dos_missing_listed_as()[0] != 0;
}

const char* dos_missing_name_source() { return missed_name_source; }
const char* dos_bad_name_source() { return bad_name_source; }

void dos_close_all() {
    for (int i = 0; i < DOS_FILE_COUNT; ++i) {
        close_slot(host_slots[i]);
        close_slot(shadow_slots[i]);
        dos_file_table[i].host_file = 0;
    }
}

void dos_read_path_name(char name[DOS_NAME_SIZE]) {
    const bool whole = read_guest_text(R.DS, R.DX, last_name, sizeof last_name);
    last_part_of(last_name, whole, name);
}

int64_t dos_file_size(uint16_t seg, uint16_t off) {
    char full[DOS_NAME_SIZE], name[DOS_NAME_SIZE], path[DOS_PATH_SIZE];
    last_part_of(full, read_guest_text(seg, off, full, sizeof full), name);
    int32_t image = -1;
    if (on_no_drive(full) || !dos_name_is_safe(name) || !dos_lookup(name, path, &image)) return -1;
    if (image >= 0) return layer && image < layer->image_file_count ? int64_t(layer->image_files[image].size) : -1;
    uint64_t size = 0;
    return dos_file_size_of(path, &size) ? int64_t(size) : -1;
}

int64_t dos_handle_size(uint16_t handle) {
    const int entry = entry_of_handle(handle);
    if (entry < 0 || dos_file_table[entry].device != DOS_DEVICE_FILE) return -1;
    if (const ImageFile* img = image_at(dos_file_table[entry].image_file)) return int64_t(img->size);
    std::FILE* f = host_of(entry);
    return f ? host_size(f) : -1;
}

void dos_stack_residue() {
    uint16_t a = dos_entry_sp, ss = R.SS;
    uint16_t weekday = 6, year = 0, month_day = 0;
    if (layer && layer->clock) {
        uint32_t date = clock_answer(0x2A);
        unsigned y = date >> 16, m = (date >> 8) & 0xFF, d = date & 0xFF;
        year = uint16_t(y);
        month_day = uint16_t(m << 8 | d);
        if (m >= 1 && m <= 12) {
            int64_t days = days_from_civil(y, m, d);
            weekday = uint16_t(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
        }
    }
    uint32_t ticks = uint32_t(cpu_memory[0x46C] | cpu_memory[0x46D] << 8 | cpu_memory[0x46E] << 16 |
                              uint32_t(cpu_memory[0x46F]) << 24);
    uint64_t minutes = uint64_t(double(ticks) * 5.492540115422458 / 6000.0);
    const uint16_t words[12] = {uint16_t(0x2C00 + weekday), R.BX, year, month_day, R.SI, R.DI,
                                0xDA9E, 0xF000, uint16_t((minutes / 60) << 8 | minutes % 60),
                                0xDAC8, 0xF000, flags_image()};
    for (int i = 0; i < 12; ++i) cpu_write_word(ss, uint16_t(a - 24 + 2 * i), words[i]);
    cpu_memory[0x470] = 0;
    cpu_write_word(PSP_SEGMENT, 0x002E, uint16_t(a - 24));
    cpu_write_word(PSP_SEGMENT, 0x0030, ss);
}

void dos_files_visit(StateVisitor visit, uint64_t* cursor) {
    visit(dos_file_table, sizeof dos_file_table, cursor);
    visit(&dta_segment, sizeof dta_segment, cursor);
    visit(&dta_offset, sizeof dta_offset, cursor);
}

bool dos_file_services() {
    if (debug_level < 0) {
        const char* text = std::getenv("DOS_DEBUG");
        debug_level = text ? std::atoi(text) : 0;
    }
    if (debug_level > 1)
        std::fprintf(stderr, "dos: int 21h AX=%04X BX=%04X CX=%04X DX=%04X\n", R.AX, R.BX, R.CX, R.DX);
    switch (ah()) {
    case 0x07: case 0x08: case 0x0B: set_al(uint8_t(clock_answer(ah()))); break;
    case 0x09: print_string(); break;
    case 0x11: fcb_find_first(); break;
    case 0x19: set_al(2); break;
    case 0x1A:
        dta_segment = R.DS;
        dta_offset = R.DX;
        break;
    case 0x25:
        cpu_memory[4u * al()] = uint8_t(R.DX);
        cpu_memory[4u * al() + 1] = uint8_t(R.DX >> 8);
        cpu_memory[4u * al() + 2] = uint8_t(R.DS);
        cpu_memory[4u * al() + 3] = uint8_t(R.DS >> 8);
        break;
    case 0x29: parse_name(); break;
    case 0x2A: {
        uint32_t date = clock_answer(0x2A);
        R.CX = uint16_t(date >> 16);
        R.DX = uint16_t(date);
        break;
    }
    case 0x2C: {
        uint32_t time = clock_answer(0x2C);
        R.CX = uint16_t(time >> 16);
        R.DX = uint16_t(time);
        break;
    }
    case 0x2F:
        R.ES = dta_segment;
        R.BX = dta_offset;
        break;
    case 0x30:
        if (al() == 0) R.BX = 0xFF00;
        else R.BX &= 0xFF00;
        R.AX = 0x0005;
        R.CX = 0;
        break;
    case 0x33:
        if (al() == 0) R.DX &= 0xFF00;
        break;
    case 0x35:
        R.BX = uint16_t(cpu_memory[4u * al()] | cpu_memory[4u * al() + 1] << 8);
        R.ES = uint16_t(cpu_memory[4u * al() + 2] | cpu_memory[4u * al() + 3] << 8);
        break;
    case 0x3C: create_file(); break;
    case 0x3D: open_file(); break;
    case 0x3E: close_file(); break;
    case 0x3F: read_file(); break;
    case 0x40: write_file(); break;
    case 0x41: delete_file(); break;
    case 0x42: seek_file(); break;
    case 0x43:
        if (al() != 0) return false;
        attributes();
        break;
    case 0x44:
        if (al() != 0) return false;
        ioctl();
        break;
    case 0x56: rename_file(); break;
    case 0x4B:
        if (al() != 3) return false;
        load_overlay();
        break;
    case 0x4C:
        dos_save_pair_close();
        if (layer && layer->exit) layer->exit(al());
        break;
    case 0x4D: R.AX = 0; break;
    case 0x4E: find_first(); break;
    case 0x4F: fail(0x12); break;
    case 0x62: R.BX = dos_current_psp; break;
    default: return false;
    }
    return true;
}
