// Names the game hands to DOS, and where a name lives on the host: the
// look-up order (save folder, image list, game folder) and copy-on-write
// into the save folder.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dos/disk_fat12.h"
#include "dos/disk_image.h"
#include "dos/dos_files.h"
#include "dos/dos_file_internal.h"
#include "platform/files.h"
#include "platform/folder.h"

namespace {

bool is_name_char(unsigned char c) { return disk_name_char(c); }

// DOS's reserved device names, which answer whatever extension follows,
// and those Windows adds (COM0, LPT0, the console's CONIN$ and CONOUT$):
// refused on every host, so a name means the same file everywhere.
bool is_device_name(const char* base, size_t len) {
    static const char* const devices[] = {"CON", "NUL", "AUX", "PRN", "CLOCK$", "CONIN$", "CONOUT$"};
    char upper[9] = {};
    for (size_t i = 0; i < len && i < 8; ++i) upper[i] = char(std::toupper(static_cast<unsigned char>(base[i])));
    for (const char* d : devices)
        if (std::strcmp(upper, d) == 0) return true;
    if (len == 4 && (std::strncmp(upper, "COM", 3) == 0 || std::strncmp(upper, "LPT", 3) == 0))
        return upper[3] >= '0' && upper[3] <= '9';
    return false;
}

bool join(char out[DOS_PATH_SIZE], const char* folder, const char* name) {
    int n = std::snprintf(out, DOS_PATH_SIZE, "%s/%s", folder, name);
    if (n < 0 || n >= DOS_PATH_SIZE) {
        out[0] = 0;
        return false;
    }
    return true;
}

const char* game_folder() {
    const DosLayer* l = dos_layer();
    return l && l->game_folder ? l->game_folder : ".";
}

// Whether an error is one of a file that is not a plain file of its folder
// (ENXIO: a socket, which no open reaches).
bool refusal(int error) {
    return error == ELOOP || error == EMLINK || error == EISDIR || error == EINVAL || error == ENXIO;
}

// The folder a path the look-up made (folder, '/', name) names its file in.
std::string folder_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, size_t(slash - path)) : std::string(".");
}

}  // namespace

const PlatformFolder* dos_held_folder_of(const char* path, std::string* name) {
    const DosLayer* l = dos_layer();
    const PlatformFolder* held = l ? l->held_folder : nullptr;
    if (!held || held->handle == -1 || !path) return nullptr;
    const std::string& home = held->path;
    const size_t n = home.size();
    if (std::strncmp(path, home.c_str(), n) != 0 || path[n] != '/' || !path[n + 1] || std::strchr(path + n + 1, '/'))
        return nullptr;
    *name = path + n + 1;
    return held;
}

bool dos_folder_of(const char* path, DosFolderOf* of) {
    platform_folder_close(&of->opened);
    of->folder = dos_held_folder_of(path, &of->name);
    if (of->folder) return true;
    const char* slash = std::strrchr(path, '/');
    of->name = slash ? slash + 1 : path;
    if (!platform_folder_open(folder_of(path).c_str(), &of->opened, true)) return false;
    of->folder = &of->opened;
    return true;
}

std::FILE* dos_open_in_folder(const char* path) {
    std::string name;
    if (const PlatformFolder* held = dos_held_folder_of(path, &name))
        return platform_folder_open_read_inside(*held, name.c_str());
    return platform_fopen_in_folder(folder_of(path).c_str(), path);
}

int dos_kind_error(const char* path) {
    std::string name;
    const PlatformFolder* held = dos_held_folder_of(path, &name);
    if (!held) return platform_plain_file_error(path);
    const int error = platform_folder_plain_error(*held, name.c_str());
    return error == EMLINK ? 0 : error;
}

bool dos_file_size_of(const char* path, uint64_t* size) {
    std::string name;
    if (!dos_held_folder_of(path, &name)) return platform_file_size(path, size);
    std::FILE* f = dos_open_in_folder(path);
    if (!f) return false;
    const bool ok = platform_fseek(f, 0, SEEK_END) && platform_ftell(f) >= 0;
    if (ok) *size = uint64_t(platform_ftell(f));
    std::fclose(f);
    return ok;
}

bool dos_is_folder(const char* path) {
    std::string name;
    if (const PlatformFolder* held = dos_held_folder_of(path, &name))
        return platform_folder_plain_error(*held, name.c_str()) == EISDIR;
    return platform_is_folder(path);
}

bool dos_remove_file(const char* path) {
    std::string name;
    if (const PlatformFolder* held = dos_held_folder_of(path, &name)) return platform_folder_remove(*held, name.c_str());
    return platform_remove_file(path);
}

namespace {

// A file of its folder opened for reading, never through a link leading out.
std::FILE* open_in_folder(const char* path) { return dos_open_in_folder(path); }

// A temporary file `temp` of the folder that a copy is written to: made
// new, never through a link. A leftover of an earlier run (or a link under
// the name) is removed first; removing a link removes only the link.
std::FILE* make_temporary(const PlatformFolder& folder, const std::string& temp) {
    platform_folder_remove(folder, temp.c_str());
    std::FILE* f = platform_folder_create_new(folder, temp.c_str(), "wb");
    if (!f && errno == EEXIST) {  // what is there cannot be removed
        const int kind = platform_folder_plain_error(folder, temp.c_str());
        dos_tell_refused(platform_folder_path_of(folder, temp.c_str()).c_str(), kind == EISDIR ? EISDIR : ELOOP, false);
        errno = EEXIST;
    }
    return f;
}

// The temporary file's bytes on the disk, the rename, then the folder's
// entry on the disk: a power cut after this keeps the new file whole.
bool finish_temporary(std::FILE* f, bool ok, const PlatformFolder& folder, const std::string& temp,
                      const std::string& name) {
    ok = platform_sync_file(f) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ok = platform_folder_rename(folder, temp.c_str(), folder, name.c_str());
    if (!ok) {
        const int error = errno;  // the failure's, not the clean-up's
        platform_folder_remove(folder, temp.c_str());
        errno = error;
    } else {
        platform_folder_sync(folder);
    }
    return ok;
}

// Writes the bytes to a temporary file NAME.tmp of the folder and renames
// it into place; on any failure the temporary file is removed and nothing
// is left.
bool write_whole_in(const PlatformFolder& folder, const std::string& name, const uint8_t* data, size_t size) {
    const std::string temp = name + ".tmp";
    std::FILE* f = make_temporary(folder, temp);
    if (!f) return false;
    return finish_temporary(f, platform_write_file(f, data, size), folder, temp, name);
}

// Copies what `in` holds to `out` in chunks of 64 KB; false when a read or
// a write failed.
bool copy_chunks(std::FILE* in, std::FILE* out) {
    static uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, in);
        if (n > 0 && !platform_write_file(out, chunk, n)) ok = false;
        if (!ok || n < sizeof chunk) break;
    }
    return ok && !std::ferror(in);
}

// Copies what `in` holds in chunks of 64 KB the same way, and closes it
// however the copy ends (a test's stop in a step of the copy unwinds
// through here).
bool copy_in(std::FILE* opened, const PlatformFolder& folder, const std::string& name) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(opened, &std::fclose);
    if (!in) return false;
    const std::string temp = name + ".tmp";
    std::FILE* out = make_temporary(folder, temp);
    if (!out) return false;
    bool ok = copy_chunks(in.get(), out);
    return finish_temporary(out, ok, folder, temp, name);
}

using HeldFolder = std::unique_ptr<PlatformFolder, void (*)(PlatformFolder*)>;
HeldFolder held(PlatformFolder* folder) { return HeldFolder(folder, &platform_folder_close); }

// Copies what `in` holds into kept/ under the next free name of `as`
// (*claimed), through the temporary file `as`.tmp, and closes it however
// the copy ends.
bool copy_to_kept(std::FILE* opened, const PlatformFolder& kept, const std::string& as, std::string* claimed) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(opened, &std::fclose);
    if (!in) return false;
    const std::string temp = as + ".tmp";
    std::FILE* out = make_temporary(kept, temp);
    if (!out) return false;
    bool ok = copy_chunks(in.get(), out);
    ok = platform_sync_file(out) && ok;
    ok = (std::fclose(out) == 0) && ok;
    if (ok) ok = dos_move_to_kept(kept, temp.c_str(), kept, as, claimed);
    if (!ok) {
        const int error = errno;
        platform_folder_remove(kept, temp.c_str());
        errno = error;
    } else {
        platform_folder_sync(kept);
    }
    return ok;
}

// The same two by a path: the layer's held folder, or its folder opened as
// the player gave it.
bool write_whole_via_temp(const char* path, const uint8_t* data, size_t size) {
    DosFolderOf of;
    if (!dos_folder_of(path, &of)) return false;
    return write_whole_in(*of.folder, of.name, data, size);
}
bool copy_via_temp(const char* from, const char* to) {
    DosFolderOf of;
    std::FILE* in = open_in_folder(from);
    if (!in) return false;
    if (!dos_folder_of(to, &of)) {
        const int error = errno;
        std::fclose(in);
        errno = error;
        return false;
    }
    return copy_in(in, *of.folder, of.name);
}

// Whether the two files hold the same bytes (false when either cannot be read).
bool same_bytes(const char* a, const char* b) {
    uint64_t size_a = 0, size_b = 0;
    if (!dos_file_size_of(a, &size_a) || !dos_file_size_of(b, &size_b) || size_a != size_b) return false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in_a(open_in_folder(a), &std::fclose);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in_b(open_in_folder(b), &std::fclose);
    if (!in_a || !in_b) return false;
    uint8_t chunk_a[4096], chunk_b[4096];
    for (;;) {
        const size_t n = std::fread(chunk_a, 1, sizeof chunk_a, in_a.get());
        if (std::fread(chunk_b, 1, sizeof chunk_b, in_b.get()) != n || std::memcmp(chunk_a, chunk_b, n) != 0) return false;
        if (n < sizeof chunk_a) return !std::ferror(in_a.get()) && !std::ferror(in_b.get());
    }
}

// A file of the folder by the game's name (any case), unless it is a link
// leading out of the folder: that one the game is not given, and it is told.
// A miss where the folder holds the name as a link that leads nowhere or
// as a folder is told, as the reason the game finds no file.
// The folder held for the run is listed and looked at through its handle:
// a link there is taken only where it opens as a file inside it.
bool find_in_held(const PlatformFolder& folder, const char* name, std::string* found) {
    std::vector<std::string> names;
    const std::string* first = nullptr;
    if (platform_folder_list_files(folder, &names, true))
        for (const std::string& candidate : names) {  // sorted: the first match is the smallest
            if (candidate == name) {
                first = &candidate;
                break;
            }
            if (!first && platform_names_equal_nocase(candidate.c_str(), name)) first = &candidate;
        }
    if (!first) {
        const int kind = platform_folder_plain_error(folder, name);
        if (kind == ELOOP || kind == EISDIR)
            dos_tell_refused(platform_folder_path_of(folder, name).c_str(), kind, true);
        return false;
    }
    *found = *first;
    if (platform_folder_plain_error(folder, found->c_str()) != ELOOP) return true;
    std::FILE* f = platform_folder_open_read_inside(folder, found->c_str());
    if (f) {
        std::fclose(f);
        return true;
    }
    // A link leading out or to nothing is no file of the folder; one to a
    // file of it that cannot be read is a file there all the same.
    const int error = errno;
    if (error != ELOOP && error != ENOENT && error != EISDIR && error != EINVAL) return true;
    dos_tell_refused(platform_folder_path_of(folder, found->c_str()).c_str(), ELOOP, true);
    return false;
}

bool find_in(const char* folder, const char* name, std::string* found) {
    if (const DosLayer* l = dos_layer(); l && l->held_folder && l->held_folder->handle != -1 &&
                                         l->held_folder->path == folder)
        return find_in_held(*l->held_folder, name, found);
    if (!platform_find_file_nocase(folder, name, found)) {
        const std::string path = std::string(folder) + "/" + name;
        if (platform_is_link(path.c_str())) dos_tell_refused(path.c_str(), ELOOP, true);
        else if (platform_is_folder(path.c_str())) dos_tell_refused(path.c_str(), EISDIR, true);
        return false;
    }
    const std::string path = std::string(folder) + "/" + *found;
    if (!platform_link_leaves(folder, path.c_str())) return true;
    dos_tell_refused(path.c_str(), ELOOP, true);
    return false;
}

}  // namespace

bool dos_name_is_safe(const char* name) {
    size_t len = std::strlen(name);
    if (len == 0 || len > 12) return false;
    const char* dot = std::strchr(name, '.');
    size_t base = dot ? size_t(dot - name) : len;
    if (base == 0 || base > 8) return false;
    if (dot) {
        size_t ext = len - base - 1;
        if (ext == 0 || ext > 3 || std::strchr(dot + 1, '.')) return false;
    }
    for (size_t i = 0; i < len; ++i)
        if (i != base && !is_name_char(static_cast<unsigned char>(name[i]))) return false;
    return !is_device_name(name, base);
}

void dos_tell_refused(const char* path, int error, bool reading) {
    const DosLayer* l = dos_layer();
    if (l && l->file_refused && !cpu_shadow_run) l->file_refused(path, error, reading);
}

std::FILE* dos_open_for_reading(const char* path) {
    std::FILE* f = open_in_folder(path);
    if (!f) {
        const int error = errno;
        if (error != ENOENT) dos_tell_refused(path, error, true);  // there, but it cannot be read
        errno = error;
    }
    return f;
}

std::FILE* dos_open_for_writing(const char* path, const char* mode) {
    std::string name;
    const PlatformFolder* held = dos_held_folder_of(path, &name);
    std::FILE* f = held ? platform_folder_open_write(*held, name.c_str(), mode) : platform_fopen_unlinked(path, mode);
    if (!f) {
        const int error = errno;
        if (refusal(error)) dos_tell_refused(path, error, false);
        errno = error;
    }
    return f;
}

bool dos_copy_file(const char* from, const char* to) { return copy_via_temp(from, to); }

bool dos_write_whole_file(const char* path, const void* data, size_t size) {
    return write_whole_via_temp(path, static_cast<const uint8_t*>(data), size);
}

bool dos_replace_by_rename(const char* from, const char* to) {
    // What the game wrote went to the disk at its close, through the handle
    // it was written by; what is under the name now moves only when it is
    // still a plain file (no pipe or link put there since).
    if (const int error = dos_kind_error(from)) {
        errno = error;
        return false;
    }
    errno = 0;
    std::string from_name, to_name;
    const PlatformFolder* held = dos_held_folder_of(from, &from_name);
    if (held && dos_held_folder_of(to, &to_name) == held) {
        if (!platform_folder_rename(*held, from_name.c_str(), *held, to_name.c_str())) return false;
    } else if (!platform_replace_file(from, to)) {
        return false;
    }
    dos_sync_folder_of(to);
    return true;
}

void dos_sync_folder_of(const char* path) {
    std::string name;
    if (const PlatformFolder* held = dos_held_folder_of(path, &name)) platform_folder_sync(*held);
    else platform_sync_folder(folder_of(path).c_str());
}

long dos_kept_number(const std::string& name, const std::string& as) {
    if (name == as) return 0;
    if (name.size() <= as.size() + 1 || name.compare(0, as.size(), as) != 0 || name[as.size()] != '.') return -1;
    const std::string digits = name.substr(as.size() + 1);
    if (digits.size() > 9 || digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stol(digits);
}

std::string dos_kept_name(const std::string& as, long number) {
    return number == 0 ? as : as + "." + std::to_string(number);
}

long dos_newest_kept(const PlatformFolder& kept, const std::string& as) {
    std::vector<std::string> names;
    long newest = -1;
    if (platform_folder_list_files(kept, &names))
        for (const std::string& name : names) newest = std::max(newest, dos_kept_number(name, as));
    return newest;
}

bool dos_move_to_kept(const PlatformFolder& from, const char* name, const PlatformFolder& kept, const std::string& as,
                      std::string* claimed) {
    // The listing only says where to start (a folder or a link under a
    // name is not listed): the rename itself claims the name, or finds it
    // taken and goes on to the next.
    long number = dos_newest_kept(kept, as) + 1;
    for (int tries = 0; tries < 1000; ++tries, ++number) {
        const std::string candidate = dos_kept_name(as, number);
        errno = 0;
        if (platform_folder_rename_new(from, name, kept, candidate.c_str())) {
            *claimed = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

bool dos_keep_copy(const PlatformFolder& folder, const char* name, const std::string& as, std::string* kept_as,
                   bool routine) {
    PlatformFolder kept;
    *kept_as = platform_folder_path_of(folder, "kept");
    if (!platform_folder_open_sub(folder, "kept", true, &kept)) return false;
    const HeldFolder hold = held(&kept);
    *kept_as = platform_folder_path_of(kept, dos_kept_name(as, dos_newest_kept(kept, as) + 1).c_str());
    if (kept_as->size() + 10 >= size_t(DOS_PATH_SIZE)) {
        errno = ENAMETOOLONG;
        return false;
    }
    errno = 0;
    std::string claimed;
    if (!copy_to_kept(platform_folder_open_read(folder, name), kept, as, &claimed)) return false;
    *kept_as = platform_folder_path_of(kept, claimed.c_str());
    if (routine) {
        // The game's own copies of the save beyond the last few go.
        const long newest = dos_kept_number(claimed, as);
        std::vector<std::string> names;
        if (platform_folder_list_files(kept, &names))
            for (const std::string& other : names) {
                const long number = dos_kept_number(other, as);
                if (number >= 0 && number <= newest - DOS_ROUTINE_COPIES) platform_folder_remove(kept, other.c_str());
            }
    }
    return true;
}

bool dos_lookup(const char* name, char path[DOS_PATH_SIZE], int32_t* image) {
    const DosLayer* l = dos_layer();
    path[0] = 0;
    *image = -1;
    std::string found;
    if (l && l->save_folder && find_in(l->save_folder, name, &found))
        return join(path, l->save_folder, found.c_str());
    if (l && l->image_files) {
        for (int32_t i = 0; i < l->image_file_count; ++i) {
            if (platform_names_equal_nocase(l->image_files[i].name, name)) {
                *image = i;
                return true;
            }
        }
        return false;
    }
    if (find_in(game_folder(), name, &found)) return join(path, game_folder(), found.c_str());
    return false;
}

bool dos_find_file(const char* name, char path[DOS_PATH_SIZE]) {
    int32_t image;
    return dos_lookup(name, path, &image);
}

bool dos_writable_path_for(const char* name, char path[DOS_PATH_SIZE], bool copy) {
    const DosLayer* l = dos_layer();
    path[0] = 0;
    bool images = l && l->image_files;
    const char* save = l ? l->save_folder : nullptr;
    std::string found;
    if (save) {
        if (find_in(save, name, &found)) return join(path, save, found.c_str());
        if (!join(path, save, name)) return false;
        if (!copy) return true;
        if (images) {
            for (int32_t i = 0; i < l->image_file_count; ++i) {
                const ImageFile& f = l->image_files[i];
                if (platform_names_equal_nocase(f.name, name)) return write_whole_via_temp(path, f.data, f.size);
            }
            return true;
        }
        char from[DOS_PATH_SIZE];
        if (find_in(game_folder(), name, &found) && join(from, game_folder(), found.c_str()))
            return copy_via_temp(from, path);
        return true;
    }
    if (images) return false;
    if (find_in(game_folder(), name, &found)) return join(path, game_folder(), found.c_str());
    return join(path, game_folder(), name);
}

bool dos_writable_path(const char* name, char path[DOS_PATH_SIZE]) { return dos_writable_path_for(name, path, true); }

namespace {

// Whether kept/ holds a copy of the name (the last sound copy of a save).
bool sound_kept(const PlatformFolder& folder, const std::string& name, uint64_t* size) {
    PlatformFolder kept;
    if (!platform_folder_open_sub(folder, "kept", false, &kept)) return false;
    std::FILE* f = platform_folder_open_read(kept, name.c_str());
    platform_folder_close(&kept);
    if (!f) return false;
    const bool ok = platform_fseek(f, 0, SEEK_END) && platform_ftell(f) >= 0;
    if (ok) *size = uint64_t(platform_ftell(f));
    std::fclose(f);
    return ok;
}

}  // namespace

void dos_keep_replaced(const char* name, const char* path, int64_t new_size, const char* new_path) {
    const char* dot = std::strrchr(name, '.');
    if (dot && std::strcmp(dot, ".$$$") == 0) return;  // a save's own temporary file
    DosFolderOf of;
    if (!dos_folder_of(path, &of)) return;
    const PlatformFolder& folder = *of.folder;
    const std::string own = of.name;  // as the folder spells it
    // A link is no save of the player's: it is not copied, wherever it leads.
    const int kind = platform_folder_plain_error(folder, own.c_str());
    uint64_t old_size = 0;
    if ((kind != 0 && kind != EMLINK) || !dos_file_size_of(path, &old_size)) return;
    // A save written again as it was loses nothing: the copy kept before,
    // of what it replaced last time, stays.
    if (new_path && same_bytes(path, new_path)) return;
    const DosLayer* l = dos_layer();
    const bool short_save = new_size >= 0 && int64_t(old_size) < new_size;
    std::string kept;
    errno = 0;
    if (!dos_keep_copy(folder, own.c_str(), own + (short_save ? ".damaged" : ""), &kept, !short_save)) {
        const int error = errno ? errno : EIO;
        if (error == ELOOP) return dos_tell_refused(kept.c_str(), ELOOP, false);  // kept/ a link: nothing goes there
        if (l && l->keep_failed && !cpu_shadow_run) l->keep_failed(name, kept.c_str(), error);
        return;
    }
    // The last sound copy: the newest of the game's own copies of the save.
    std::string sound;
    PlatformFolder kept_folder;
    if (short_save && platform_folder_open_sub(folder, "kept", false, &kept_folder)) {
        const long newest = dos_newest_kept(kept_folder, own);
        if (newest >= 0) sound = platform_folder_path_of(kept_folder, dos_kept_name(own, newest).c_str());
        platform_folder_close(&kept_folder);
    }
    uint64_t sound_size = 0;
    if (short_save && l && l->save_kept)
        l->save_kept(name, kept.c_str(), sound_kept(folder, own, &sound_size) ? sound.c_str() : nullptr,
                     int64_t(old_size), new_size);
}
