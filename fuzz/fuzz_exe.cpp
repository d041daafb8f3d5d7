// exe_load on bytes from the fuzzer: plain MZ, EXEPACK and PKLITE programs.
// Each input is loaded at the game program's segment and again at the
// segment its MZ checksum word names (a field the loader never reads), as an
// overlay may be loaded anywhere. Any result is fine; a crash, an access
// outside the buffers or emulated memory, a hang, or an image said to reach
// past conventional memory is a finding.
#include <cstdint>
#include <cstring>

#include "dos/exe_load.h"
#include "machine/cpu.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void load_at(const uint8_t* data, size_t size, uint16_t segment) {
    ExeLoadResult result;
    std::memset(&result, 0, sizeof result);
    if (!exe_load(data, size, segment, &result)) return;
    check(uint64_t(segment) * 16 + uint64_t(result.image_paragraphs) * 16 <= 0xA0000 + 15);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader must read no byte past `size`: hand it a buffer of exactly
    // that length (libFuzzer's own may be larger).
    uint8_t* copy = new uint8_t[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    load_at(copy, size, PROGRAM_LOAD_SEGMENT);
    if (size >= 0x14) load_at(copy, size, uint16_t(copy[0x12] | copy[0x13] << 8));
    delete[] copy;
    return 0;
}
