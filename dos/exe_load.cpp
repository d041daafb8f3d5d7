// Program file loading: reading the file, the plain MZ form and its
// relocations; the packed forms are handed to their unpackers.
#include "dos/exe_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/exe_unpack.h"
#include "machine/cpu.h"
#include "platform/files.h"

// Brings a host file into cpu_memory and reports how to start it. The usual path reads the whole
// file into a temporary buffer, checks the MZ mark, and then either hands the bytes to the PKLITE
// or EXEPACK unpacker or copies the image itself. Relocations come after the copy, and the start
// registers are filled last. The unpackers call back into the same fit, place and relocate
// helpers, while the raw load skips all header handling.
bool exe_fits_memory(uint16_t segment, uint64_t bytes) {
    return uint64_t(segment) * 16 + bytes <= EXE_CONVENTIONAL_TOP;
}

// The paragraph sum wraps at 10000h, so the address stays below 1 MB: segment FFFFh with i = 16
// gives paragraph 0 and address 0.
static uint32_t image_linear(uint16_t segment, uint64_t i) {
    return uint32_t(((segment + i / 16) & 0xFFFF) * 16 + i % 16);
}

void exe_place_bytes(uint16_t segment, const uint8_t* bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) cpu_memory[image_linear(segment, i)] = bytes[i];
}

// The word is at segment x 16 + offset, its second byte right after the
// first: above 1 MB for a high segment, never wrapped to the bottom.
void exe_relocate(uint16_t segment, uint16_t offset, uint16_t add) {
    uint32_t lo = uint32_t(segment) * 16 + offset;
    uint32_t hi = lo + 1;
    uint16_t word = uint16_t(cpu_memory[lo] | (cpu_memory[hi] << 8));
    // The sum is taken on the whole word so that a carry reaches the high byte: 12F0h + 0820h =
    // 1B10h, stored as 10h, 1Bh.
    word = uint16_t(word + add);
    cpu_memory[lo] = uint8_t(word);
    cpu_memory[hi] = uint8_t(word >> 8);
}

uint8_t* exe_read_file_max(const char* path, uint64_t max_size, size_t* size) {
    *size = 0;
    if (!path) return nullptr;
    FILE* file = platform_fopen(path, "rb");
    if (!file) return nullptr;
    uint8_t* buffer = exe_read_stream_max(file, max_size, size);
    std::fclose(file);
    return buffer;
}

uint8_t* exe_read_stream_max(std::FILE* file, uint64_t max_size, size_t* size) {
    *size = 0;
    uint8_t* buffer = nullptr;
    int64_t length = -1;
    if (platform_fseek(file, 0, SEEK_END)) length = platform_ftell(file);
    // A failed seek or tell leaves length at -1, so it is turned away here along with an empty
    // file, before anything is allocated.
    if (length > 0 && uint64_t(length) <= max_size && platform_fseek(file, 0, SEEK_SET)) {
        buffer = static_cast<uint8_t*>(std::malloc(size_t(length)));
        if (buffer && std::fread(buffer, 1, size_t(length), file) == size_t(length)) {
            *size = size_t(length);
        } else {
            std::free(buffer);
            buffer = nullptr;
        }
    }
    return buffer;
}

uint8_t* exe_read_whole_file(const char* path, size_t* size) {
    return exe_read_file_max(path, EXE_MAX_FILE_SIZE, size);
}

int64_t exe_header_image_bytes(const uint8_t* data, size_t size) {
    if (!data || size <= 27 || data[0] != 'M' || data[1] != 'Z') return -1;
    const int64_t last_page = exe_word(data, 0x02);
    int64_t image_len = int64_t(exe_word(data, 0x04)) * 512;
    // A nonzero last_page means the final page is only partly used: 3 pages with 100 bytes in the
    // last give 1536 - 412 = 1124.
    if (last_page != 0) image_len -= 512 - last_page;
    return image_len;
}

bool exe_load(const uint8_t* data, size_t size, uint16_t segment, ExeLoadResult* result) {
    if (!data || size <= 27 || data[0] != 'M' || data[1] != 'Z') return false;
    if (size > 35 && std::memcmp(data + 0x1E, "PKLITE", 6) == 0) {
        return exe_unpack_pklite(data, size, segment, result);
    }
    const int64_t last_page = exe_word(data, 0x02);
    const int64_t pages = exe_word(data, 0x04);
    const uint64_t reloc_count = exe_word(data, 0x06);
    const int64_t header = int64_t(exe_word(data, 0x08)) * 16;
    const uint64_t rel_cs = exe_word(data, 0x16);
    const uint64_t reloc_table = exe_word(data, 0x18);

    int64_t image_len = pages * 512;
    if (last_page != 0) image_len -= 512 - last_page;
    // A header that claims more than the file holds is cut to the file, which keeps the copy below
    // inside data.
    if (image_len > int64_t(size)) image_len = int64_t(size);
    if (image_len < header) return false;  // also a negative length
    const uint64_t load_len = uint64_t(image_len - header);
    const uint8_t* image = data + header;

    // Set ahead of the EXEPACK branch, because that unpacker fills the other result fields but not
    // these two.
    result->min_paragraphs = exe_word(data, 0x0A);
    result->max_paragraphs = exe_word(data, 0x0C);

    const uint64_t entry = rel_cs * 16;
    // The 18 bytes from entry must lie in the image before the marks at 16 and 17 are read.
    if (reloc_count == 0 && load_len >= entry + 18 && image[entry + 16] == 'R' &&
        image[entry + 17] == 'B') {
        return exe_unpack_exepack(image, load_len, entry, segment, result);
    }
    if (!exe_fits_memory(segment, load_len)) return false;
    exe_place_bytes(segment, image, load_len);

    // An entry that does not lie wholly inside the file ends the table quietly.
    for (uint64_t i = 0; i < reloc_count; ++i) {
        const uint64_t at = reloc_table + i * 4;
        if (at + 4 > size) break;
        const uint16_t offset = exe_word(data, at);
        const uint16_t seg = exe_word(data, at + 2);
        // The image must already be in place, since the segment is added to words where they lie
        // in memory.
        exe_relocate(uint16_t(segment + seg), offset, segment);
    }
    result->cs = uint16_t(segment + rel_cs);
    result->ip = exe_word(data, 0x14);
    result->ss = uint16_t(segment + exe_word(data, 0x0E));
    result->sp = exe_word(data, 0x10);
    result->image_paragraphs = uint16_t((load_len + 15) / 16);
    return true;
}

bool exe_load_file(const char* path, uint16_t segment, ExeLoadResult* result) {
    size_t size = 0;
    uint8_t* data = exe_read_whole_file(path, &size);
    if (!data) return false;
    const bool ok = exe_load(data, size, segment, result);
    std::free(data);
    return ok;
}

bool exe_load_raw(const char* path, uint16_t segment, uint32_t* count) {
    size_t size = 0;
    uint8_t* data = exe_read_whole_file(path, &size);
    if (!data) return false;
    exe_place_bytes(segment, data, size);
    if (count) *count = uint32_t(size);
    std::free(data);
    return true;
}
