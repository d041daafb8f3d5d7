/*
 * Creates one scratch folder lazily, keeps its path in a shared string for later calls, and writes
 * each input into it.
 */
#include "fuzz/fuzz_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string scratch;

void remove_scratch() {
    std::error_code ignored;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

const std::string& fuzz_scratch_folder() {
    if (!scratch.empty()) return scratch;
    // Memory-backed when the host has it: a file is written for every input.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    // A writable /dev/shm wins even over a TMPDIR that is set.
    if (access("/dev/shm", W_OK) == 0) base = "/dev/shm";
    std::string pattern = base + "/jabwell-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    if (!mkdtemp(pattern.data())) {
        std::perror("jabwell fuzz: scratch folder");
        std::abort();
    }
    scratch = pattern;
    // Registered after scratch was constructed, so it runs before that string is destroyed.
    std::atexit(remove_scratch);
    return scratch;
}

std::string fuzz_write_scratch(const char* name, const uint8_t* data, size_t size) {
    std::string path = fuzz_scratch_folder() + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = fd >= 0;
    // One write may take only part of the bytes; size 0 skips the loop and leaves an empty file.
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    if (fd >= 0 && close(fd) != 0) ok = false;
    if (!ok) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}
