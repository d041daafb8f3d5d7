// disk_read_images on bytes from the fuzzer. Built twice: with
// FUZZ_DISK_IMAGES=1 the input is disk1.img and disk2.img is a fixed empty
// floppy; with 2 the input's first four bytes (little-endian, taken modulo
// the rest's length + 1) give the length of disk1.img and the rest is
// disk2.img. Any result is fine; a crash, an out-of-bounds access, a leak,
// a hang or a broken list contract is a finding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/disk_image.h"
#include "fuzz/fuzz_files.h"
#include "platform/files.h"

#ifndef FUZZ_DISK_IMAGES
#error "FUZZ_DISK_IMAGES must be 1 or 2"
#endif

namespace {

volatile uint32_t data_sum;  // keeps the reads of every data byte

void check(bool ok) {
    if (!ok) __builtin_trap();
}

#if FUZZ_DISK_IMAGES == 1
// 8 sectors of 512 bytes: boot sector, one FAT, a 16-entry root, 5 clusters.
void empty_floppy(uint8_t image[4096]) {
    std::memset(image, 0, 4096);
    const uint8_t boot[] = {0xEB, 0x3C, 0x90, 'J', 'A', 'B', 'W', 'E', 'L', 'L', ' ',
                            0x00, 0x02, 1, 1, 0, 1, 16, 0, 8, 0, 0xF8, 1, 0};
    std::memcpy(image, boot, sizeof boot);
    image[510] = 0x55;
    image[511] = 0xAA;
    image[512] = 0xF8;
    image[513] = 0xFF;
    image[514] = 0xFF;
}
#endif

// The list's contract: names of at most 12 characters, every data byte
// readable, names unique under case folding.
void check_list(const ImageFile* list, int32_t count) {
    check(list != nullptr);
    uint32_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        check(std::memchr(list[i].name, 0, 13) != nullptr);
        check(std::strlen(list[i].name) <= 12);
        check(list[i].data != nullptr);
        for (uint32_t k = 0; k < list[i].size; ++k) sum += list[i].data[k];
    }
    if (count <= 256) {
        for (int32_t i = 0; i < count; ++i)
            for (int32_t j = i + 1; j < count; ++j) check(!platform_names_equal_nocase(list[i].name, list[j].name));
    }
    data_sum = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* disk1 = data;
    size_t disk1_size = size;
    const uint8_t* disk2;
    size_t disk2_size;
#if FUZZ_DISK_IMAGES == 1
    static uint8_t floppy[4096];
    empty_floppy(floppy);
    disk2 = floppy;
    disk2_size = sizeof floppy;
#else
    if (size < 4) return 0;
    const uint64_t split = uint64_t(data[0] | data[1] << 8 | data[2] << 16) | uint64_t(data[3]) << 24;
    disk1 = data + 4;
    disk1_size = size_t(split % (size - 4 + 1));
    disk2 = disk1 + disk1_size;
    disk2_size = size - 4 - disk1_size;
#endif
    fuzz_write_scratch("disk1.img", disk1, disk1_size);
    fuzz_write_scratch("disk2.img", disk2, disk2_size);

    const std::string& folder = fuzz_scratch_folder();
    ImageFile* list = reinterpret_cast<ImageFile*>(uintptr_t(1));
    char error[1200];
    const int32_t count = disk_read_images(folder.c_str(), &list, error, sizeof error);
    if (count < 0) {
        check(count == -1 && list == nullptr);
        check(std::strncmp(error, folder.c_str(), folder.size()) == 0);
        check(std::strstr(error, "/disk1.img: ") || std::strstr(error, "/disk2.img: "));
        return 0;
    }
    check_list(list, count);
    disk_free_file_list(list, count);
    return 0;
}
