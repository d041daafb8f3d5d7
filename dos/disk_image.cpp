// FAT12 floppy images read whole into the image file list: the root
// directory's files of disk1.img, then disk2.img.
#include "dos/disk_image.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "dos/disk_fat12.h"
#include "dos/exe_load.h"
#include "dos/grouped.h"
#include "platform/files.h"

namespace {

const char* const REASON_FIGURES = "not a floppy image (its first sector is not a FAT disk's)";
const char* const REASON_NOT_FAT12 = "not a floppy's FAT12 image";
const char* const REASON_TOO_LONG = "a file longer than the disk";
const char* const REASON_CLUSTERS = "a file's clusters are missing (a damaged image)";
const char* const REASON_SHARED = "two files share clusters (a damaged image)";
const char* const REASON_NO_MEMORY = "no memory for its files";

constexpr uint64_t FAT12_MAX_CLUSTERS = 4085;
constexpr uint8_t ATTR_VOLUME = 0x08;
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr uint8_t ATTR_LONG_NAME = 0x0F;

// An image that cannot be read, with the system's reason (starting in lower
// case).
std::string unreadable(int error) {
    std::string text = std::strerror(error ? error : EIO);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z'))
        text[0] = char(text[0] - 'A' + 'a');
    return "cannot be read (" + text + ")";
}

// The image file's bytes, or none with why not in *why: the system's
// reason, an empty file, or one larger than any floppy image.
uint8_t* read_image_file(const std::string& path, size_t* size, std::string* why) {
    *size = 0;
    errno = 0;
    std::FILE* file = platform_fopen(path.c_str(), "rb");
    if (!file) {
        *why = unreadable(errno);
        return nullptr;
    }
    int64_t length = -1;
    errno = 0;
    if (platform_fseek(file, 0, SEEK_END)) length = platform_ftell(file);
    const int error = errno;
    uint8_t* image = nullptr;
    if (length == 0) *why = "cannot be read (the file is empty)";
    else if (length > 0 && uint64_t(length) > DISK_MAX_IMAGE_SIZE)
        *why = "cannot be read (" + grouped_count(uint64_t(length)) + " bytes, more than a floppy image's " +
               grouped_count(DISK_MAX_IMAGE_SIZE) + " at most)";
    else if (length < 0) *why = unreadable(error);
    else {
        errno = 0;
        image = exe_read_stream_max(file, DISK_MAX_IMAGE_SIZE, size);
        if (!image) *why = unreadable(errno);
    }
    std::fclose(file);
    return image;
}

uint32_t le16(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }

// Every comparison of two names the listing makes, counted for
// disk_name_comparisons.
std::atomic<uint64_t> name_comparisons{0};

struct SameName {
    bool operator()(const std::string& a, const std::string& b) const {
        name_comparisons.fetch_add(1, std::memory_order_relaxed);
        return a == b;
    }
};

// The growing list being built; freed whole on any failure. The index finds
// an entry by its case-folded name, so that a root of thousands of files
// loads in linear time.
struct FileList {
    ImageFile* files = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    std::unordered_map<std::string, int32_t, std::hash<std::string>, SameName> index;
};

std::string folded(const char* name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return key;
}

// Base name up to its first blank, then '.' and the extension when it has one.
void entry_name(const uint8_t* entry, char name[13]) {
    int n = 0;
    for (int i = 0; i < 8 && entry[i] != ' '; ++i) name[n++] = char(i == 0 && entry[0] == 0x05 ? 0xE5 : entry[i]);
    if (entry[8] != ' ') {
        name[n++] = '.';
        for (int i = 8; i < 11 && entry[i] != ' '; ++i) name[n++] = char(entry[i]);
    }
    name[n] = 0;
}

// An entry in use that DOS never wrote: attributes both a label's and a
// folder's (that are no long name's), or a file's or folder's name with a
// character no DOS name has (a first byte of 05h stands for E5h, as DOS
// writes it). Its name ends at its first blank, as entry_name reads it.
bool entry_damaged(const uint8_t* entry) {
    const uint8_t attr = entry[11];
    if (attr == ATTR_LONG_NAME) return false;
    if ((attr & ATTR_VOLUME) && (attr & ATTR_DIRECTORY)) return true;
    if (attr & ATTR_VOLUME) return false;
    for (int i = 0; i < 8 && entry[i] != ' '; ++i)
        if (!(i == 0 && entry[0] == 0x05) && !disk_name_char(entry[i])) return true;
    for (int i = 8; i < 11 && entry[i] != ' '; ++i)
        if (!disk_name_char(entry[i])) return true;
    return false;
}

// FAT entry `cluster` of the copy that starts at fat_start, or none (0FFFh
// past the image's end reads as no next cluster).
uint64_t fat_entry(const uint8_t* image, uint64_t image_size, uint64_t fat_start, uint64_t cluster, bool* inside) {
    const uint64_t entry_at = fat_start + cluster * 3 / 2;
    *inside = entry_at + 2 <= image_size;
    if (!*inside) return 0;
    const uint8_t b0 = image[entry_at], b1 = image[entry_at + 1];
    return (cluster & 1) ? uint64_t((b0 >> 4) | (b1 << 4)) : uint64_t(b0 | ((b1 & 0x0F) << 8));
}

// Copies a file's cluster chain, as the FAT copy at fat_start gives it, into
// data (size bytes); none on success, else the reason. owner[k] is the number
// (from 1) of the image's file that holds cluster k: a chain that comes back
// to one of its own clusters is damaged, and one that runs into another
// file's clusters is cross-linked (that file's number in *other). Refusing
// both keeps the files' bytes within the image's own size.
const char* read_chain(const uint8_t* image, uint64_t image_size, const DiskLayout& d, uint64_t fat_start,
                       uint64_t first, uint8_t* data, uint64_t size, std::vector<uint32_t>& owner, uint32_t file,
                       uint32_t* other) {
    if (first < 2 || first >= d.clusters + 2) return REASON_CLUSTERS;
    uint64_t cluster = first;
    uint64_t done = 0;
    uint64_t followed = 0;
    for (;;) {
        if (owner[cluster] == file) return REASON_CLUSTERS;
        if (owner[cluster] != 0) {
            *other = owner[cluster];
            return REASON_SHARED;
        }
        owner[cluster] = file;
        ++followed;
        const uint64_t at = d.data_start + (cluster - 2) * d.cluster_bytes;
        if (at >= image_size) return REASON_CLUSTERS;
        uint64_t take = d.cluster_bytes;
        if (take > image_size - at) take = image_size - at;
        if (take > size - done) take = size - done;
        std::memcpy(data + done, image + at, take);
        done += take;
        if (done == size) return nullptr;
        bool inside = false;
        const uint64_t next = fat_entry(image, image_size, fat_start, cluster, &inside);
        if (!inside || next < 2 || next >= d.clusters + 2 || followed >= d.clusters) return REASON_CLUSTERS;
        cluster = next;
    }
}

// Adds a file, or replaces the data of the entry with the same name.
bool list_put(FileList* list, const char name[13], uint8_t* data, uint32_t size, uint8_t disk_bit) {
    std::string key = folded(name);
    const auto found = list->index.find(key);
    if (found != list->index.end()) {
        ImageFile& f = list->files[found->second];
        std::free(f.data);
        std::memcpy(f.name, name, 13);
        f.data = data;
        f.size = size;
        f.disks = uint8_t(f.disks | disk_bit);
        return true;
    }
    if (list->count == list->capacity) {
        const int32_t capacity = list->capacity ? list->capacity * 2 : 32;
        void* grown = std::realloc(list->files, size_t(capacity) * sizeof(ImageFile));
        if (!grown) return false;
        list->files = static_cast<ImageFile*>(grown);
        list->capacity = capacity;
    }
    list->index.emplace(std::move(key), list->count);
    ImageFile& f = list->files[list->count++];
    std::memcpy(f.name, name, 13);
    f.data = data;
    f.size = size;
    f.disks = disk_bit;
    return true;
}

// A file name of the directory as a message shows it: control codes and
// bytes beyond ASCII as '?'.
std::string shown_name(const uint8_t* entry) {
    char name[13];
    entry_name(entry, name);
    std::string text(name);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return text;
}

// What reading one image's root found beside its files.
struct RootFindings {
    bool second_fat = false;      // a chain the first FAT copy broke was read from the second
    uint64_t lost_entries = 0;    // entries in use after a blank one, which ends the directory
    uint64_t bad_names = 0;       // entries in use that DOS never wrote (entry_damaged), no files
    uint64_t stray_clusters = 0;  // clusters in use that no file of the directory holds
};

// Adds the root directory's files of one image held whole; returns the reason
// on failure (a file's bytes that lie past the end of an image shorter than
// its figures say: it was cut short), with the size it should have, and in
// *detail the reason with the files it is about where it names them. A chain
// that the first FAT copy breaks is read again from the second copy.
const char* read_root(const uint8_t* image, uint64_t size, FileList* list, uint64_t* image_bytes, uint8_t disk_bit,
                      std::string* detail, RootFindings* found) {
    DiskLayout d;
    const char* reason = disk_layout(image, size, &d);
    *image_bytes = d.image_bytes;
    if (reason) return reason;
    std::vector<uint32_t> owner(d.clusters + 2, 0);
    auto release = [&owner](uint32_t file) {
        for (uint32_t& o : owner)
            if (o == file) o = 0;
    };
    bool folders = false;
    uint64_t i = 0;
    for (; i < d.root_entries; ++i) {
        const uint8_t* entry = image + d.root_start + i * 32;
        if (entry[0] == 0x00) break;
        if (entry[0] == 0x2E || entry[0] == 0xE5) continue;
        if (entry_damaged(entry)) {
            ++found->bad_names;
            continue;
        }
        const uint8_t attr = entry[11];
        if (attr != ATTR_LONG_NAME && (attr & ATTR_DIRECTORY)) folders = true;
        if (attr == ATTR_LONG_NAME || (attr & (ATTR_VOLUME | ATTR_DIRECTORY))) continue;
        char name[13];
        entry_name(entry, name);
        const uint64_t file_size = le32(entry + 28);
        if (file_size > size) return file_size <= d.image_bytes && size < d.image_bytes ? disk_cut_short : REASON_TOO_LONG;
        uint8_t* data = static_cast<uint8_t*>(std::malloc(file_size ? file_size : 1));
        if (!data) return REASON_NO_MEMORY;
        const uint32_t file = uint32_t(i + 1);
        uint32_t other = 0;
        const char* damage = nullptr;
        if (file_size > 0) {
            damage = read_chain(image, size, d, d.fat_start, le16(entry + 26), data, file_size, owner, file, &other);
            if (damage && d.fats > 1) {
                release(file);
                uint32_t other_again = 0;
                if (!read_chain(image, size, d, d.fat_start + d.fat_bytes, le16(entry + 26), data, file_size, owner, file,
                                &other_again)) {
                    damage = nullptr;
                    found->second_fat = true;
                }
            }
        }
        if (damage) {
            std::free(data);
            if (damage == REASON_CLUSTERS && size < d.image_bytes) return disk_cut_short;
            if (damage == REASON_CLUSTERS) *detail = "the clusters of " + shown_name(entry) + " are missing (a damaged image)";
            if (damage == REASON_SHARED)
                *detail = shown_name(image + d.root_start + (other - 1) * 32uLL) + " and " + shown_name(entry) +
                          " share clusters (a damaged image)";
            return damage;
        }
        if (!list_put(list, name, data, uint32_t(file_size), disk_bit)) {
            std::free(data);
            return REASON_NO_MEMORY;
        }
    }
    // A blank entry ends the directory: entries in use after it are lost,
    // as are files whose clusters are in use and no entry holds (counted
    // where the root has no folders, whose files this does not read).
    for (++i; i < d.root_entries; ++i) {
        const uint8_t* entry = image + d.root_start + i * 32;
        if (entry[0] == 0x00 || entry[0] == 0xE5 || entry[11] == ATTR_LONG_NAME || (entry[11] & ATTR_VOLUME)) continue;
        if (entry[11] & ATTR_DIRECTORY) folders = true;
        ++found->lost_entries;
    }
    if (!folders) {
        const uint64_t fat_start = found->second_fat ? d.fat_start + d.fat_bytes : d.fat_start;
        for (uint64_t k = 2; k < d.clusters + 2; ++k) {
            bool inside = false;
            const uint64_t value = fat_entry(image, size, fat_start, k, &inside);
            if (!inside || value == 0 || (value >= 0xFF0 && value <= 0xFF7) || owner[k] != 0) continue;
            // Only where the copies agree: a damaged copy's stray values say nothing of the directory.
            bool other_inside = false;
            if (d.fats > 1 && fat_entry(image, size, fat_start == d.fat_start ? d.fat_start + d.fat_bytes : d.fat_start, k,
                                        &other_inside) != value)
                continue;
            ++found->stray_clusters;
        }
    }
    return nullptr;
}

}  // namespace

const char* const disk_cut_short = "cut short";

const char* disk_layout(const uint8_t* image, uint64_t size, DiskLayout* layout) {
    layout->image_bytes = DISK_FLOPPY_BYTES;  // what a first sector cut off gives nothing better than
    if (size < 36) return disk_cut_short;
    const uint64_t s = le16(image + 11);
    const uint64_t p = image[13];
    const uint64_t r = le16(image + 14);
    const uint64_t f = image[16];
    const uint64_t n = le16(image + 17);
    uint64_t total = le16(image + 19);
    if (total == 0) total = le32(image + 32);
    const uint64_t z = le16(image + 22);
    const bool power_of_two = s >= 128 && s <= 4096 && (s & (s - 1)) == 0;
    if (!power_of_two || p == 0 || r == 0 || f == 0 || z == 0 || n == 0) return REASON_FIGURES;
    layout->image_bytes = s * total;
    if (size < 512) return disk_cut_short;

    layout->sector_size = s;
    layout->cluster_bytes = s * p;
    layout->fat_start = r * s;
    layout->fat_bytes = z * s;
    layout->fats = f;
    layout->root_start = r * s + f * z * s;
    layout->root_entries = n;
    layout->data_start = layout->root_start + (n * 32 + s - 1) / s * s;
    const uint64_t end = s * total;
    layout->clusters = layout->data_start >= end ? 0 : (end - layout->data_start) / layout->cluster_bytes;
    if (layout->root_start + n * 32 > size && size < end) return disk_cut_short;
    if (layout->root_start + n * 32 > size || layout->clusters >= FAT12_MAX_CLUSTERS) return REASON_NOT_FAT12;
    return nullptr;
}

bool disk_name_char(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

uint64_t disk_name_comparisons() { return name_comparisons.load(std::memory_order_relaxed); }

bool disk_find_image(const char* folder, int32_t disk, std::string* found) {
    static const char* const NAMES[2][2] = {{"disk1.img", "disk1.ima"}, {"disk2.img", "disk2.ima"}};
    if (!folder || disk < 0 || disk > 1) return false;
    for (const char* name : NAMES[disk])
        if (platform_find_file_nocase(folder, name, found)) return true;
    return false;
}

std::string disk_image_name(const char* folder, int32_t disk) {
    std::string found;
    return disk_find_image(folder, disk, &found) ? found : disk == 0 ? "disk1.img" : "disk2.img";
}

bool disk_has_images(const char* folder) {
    std::string found;
    return disk_find_image(folder, 0, &found) && disk_find_image(folder, 1, &found);
}

int32_t disk_read_images(const char* folder, ImageFile** list, char* error, size_t error_size, DiskNotes* notes) {
    FileList files;
    *list = nullptr;
    if (notes) *notes = DiskNotes{};
    for (int disk = 0; disk < 2; ++disk) {
        const char* reason = nullptr;
        std::string found, detail;
        size_t size = 0;
        uint64_t image_bytes = 0;
        RootFindings findings;
        const bool there = disk_find_image(folder, disk, &found);
        const char* const image_name = there ? found.c_str() : disk == 0 ? "disk1.img" : "disk2.img";
        if (there) {
            const std::string path = std::string(folder) + "/" + found;
            uint8_t* image = read_image_file(path, &size, &detail);
            if (image) {
                reason = read_root(image, size, &files, &image_bytes, uint8_t(1 << disk), &detail, &findings);
                std::free(image);
            } else {
                reason = detail.c_str();
            }
        } else {
            // Not in the folder's listing, or the folder not listed.
            std::vector<std::string> names;
            errno = 0;
            const bool listed = folder && platform_list_files(folder, &names);
            detail = unreadable(listed ? ENOENT : errno ? errno : ENOENT);
            reason = detail.c_str();
        }
        const std::string image_path = std::string(folder ? folder : "") + "/" + image_name;
        if (reason == disk_cut_short) {
            if (error && error_size)
                std::snprintf(error, error_size, "%s: %s bytes, not a floppy's %s: it was cut short", image_path.c_str(),
                              grouped_count(size).c_str(), grouped_count(image_bytes).c_str());
        } else if (reason) {
            if (error && error_size)
                std::snprintf(error, error_size, "%s: %s", image_path.c_str(), detail.empty() ? reason : detail.c_str());
        }
        if (reason) {
            disk_free_file_list(files.files, files.count);
            return -1;
        }
        if (!notes) continue;
        if (findings.second_fat)
            notes->second_fat[disk] =
                image_path + ": its first FAT is damaged: the files' clusters were read from its second copy";
        if (findings.lost_entries || findings.bad_names || findings.stray_clusters) {
            std::string lost;
            if (findings.lost_entries)
                lost = grouped_count(findings.lost_entries) + (findings.lost_entries == 1 ? " entry" : " entries") +
                       " after a blank one " + (findings.lost_entries == 1 ? "is" : "are") + " lost";
            if (findings.bad_names)
                lost += std::string(lost.empty() ? "" : ", ") + grouped_count(findings.bad_names) +
                        (findings.bad_names == 1 ? " entry has a name" : " entries have names") + " no DOS file can have";
            if (findings.stray_clusters)
                lost += std::string(lost.empty() ? "" : ", and ") + grouped_count(findings.stray_clusters) +
                        (findings.stray_clusters == 1 ? " cluster" : " clusters") + " in use belong to no file in it";
            notes->directory[disk] = image_path + ": its directory is damaged: " + lost;
        }
    }
    // Images without files still make a list: the run then uses the images
    // (and the save folder), not the game folder.
    if (!files.files) files.files = static_cast<ImageFile*>(std::malloc(sizeof(ImageFile)));
    if (!files.files) {
        if (error && error_size) std::snprintf(error, error_size, "%s/%s: %s", folder ? folder : "", disk_image_name(folder, 1).c_str(),
                                             REASON_NO_MEMORY);
        return -1;
    }
    *list = files.files;
    return files.count;
}

void disk_free_file_list(ImageFile* list, int32_t count) {
    if (!list) return;
    for (int32_t i = 0; i < count; ++i) std::free(list[i].data);
    std::free(list);
}
