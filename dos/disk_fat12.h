// The layout a FAT12 floppy image's boot sector gives, in bytes.
#pragma once

#include <cstdint>

struct DiskLayout {
    uint64_t sector_size;
    uint64_t cluster_bytes;
    uint64_t fat_start;
    uint64_t fat_bytes;  // one FAT copy's
    uint64_t fats;       // copies of the FAT, one after another
    uint64_t root_start;
    uint64_t root_entries;
    uint64_t data_start;
    uint64_t clusters;   // data clusters, numbered from 2
    uint64_t image_bytes;  // the whole disk's size: sectors x sector size
};

// Reads and checks the boot sector's figures of an image held whole.
// Returns none on success, else the reason the image is refused;
// disk_cut_short when the image is shorter than its figures say (with
// layout->image_bytes the size it should have).
const char* disk_layout(const uint8_t* image, uint64_t size, DiskLayout* layout);

// The reason disk_layout gives for an image cut short.
extern const char* const disk_cut_short;
// The size of the floppy the images are: 1.44 MB.
constexpr uint64_t DISK_FLOPPY_BYTES = 1474560;

// True for a character a DOS name can have: a letter, a digit or one of the
// marks DOS takes in names.
bool disk_name_char(unsigned char c);
