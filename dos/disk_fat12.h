// The layout a FAT12 floppy image's boot sector gives, in bytes.
#pragma once

#include <cstdint>

struct DiskLayout {
    uint64_t sector_size;
    uint64_t cluster_bytes;
    uint64_t fat_start;
    uint64_t root_start;
    uint64_t root_entries;
    uint64_t data_start;
    uint64_t clusters;   // data clusters, numbered from 2
};

// Reads and checks the boot sector's figures of an image held whole.
// Returns none on success, else the reason the image is refused.
const char* disk_layout(const uint8_t* image, uint64_t size, DiskLayout* layout);
