// A plain main for a fuzz harness, for the test suite: feeds the harness's
// entry every file of the folders (walked whole, in name order) and files it
// is given, as libFuzzer feeds it its seed corpus, with no fuzzing. As
// libFuzzer does, it calls LLVMFuzzerInitialize first when the harness has
// one, tries the empty input first, and hands each input over in a heap
// buffer of exactly its size, so that AddressSanitizer sees a read past its
// end. A finding stops the run as it stops libFuzzer's: the harness's trap or
// abort, or the sanitizer's report and exit. Each input's name is printed
// before it runs, so the last name printed is the finding's.
//
//   fuzz_NAME FOLDER_OR_FILE...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The input at `name`, run once; false when the harness gave a result
// libFuzzer takes for a fault (anything but 0 or -1).
bool run_one(const std::string& name, const std::vector<char>& bytes) {
    std::fprintf(stderr, "fuzz_driver: %s (%zu bytes)\n", name.c_str(), bytes.size());
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    const int result = LLVMFuzzerTestOneInput(copy.get(), bytes.size());
    if (result != 0 && result != -1) {
        std::fprintf(stderr, "fuzz_driver: the harness returned %d on %s\n", result, name.c_str());
        return false;
    }
    return true;
}

bool read_whole(const std::filesystem::path& path, std::vector<char>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER_OR_FILE...\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(arg, error)) {
            const size_t before = inputs.size();
            for (const auto& entry : std::filesystem::recursive_directory_iterator(arg, error))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            if (error) {
                std::fprintf(stderr, "fuzz_driver: cannot read the folder %s: %s\n", argv[i], error.message().c_str());
                return 2;
            }
            // A missing or empty corpus would pass while testing nothing.
            if (inputs.size() == before) {
                std::fprintf(stderr, "fuzz_driver: the folder %s holds no input\n", argv[i]);
                return 2;
            }
        } else if (std::filesystem::is_regular_file(arg, error)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "fuzz_driver: no folder or file %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());

    if (!run_one("(the empty input)", {})) return 1;
    for (const auto& path : inputs) {
        std::vector<char> bytes;
        if (!read_whole(path, &bytes)) {
            std::fprintf(stderr, "fuzz_driver: cannot read %s\n", path.c_str());
            return 2;
        }
        if (!run_one(path.string(), bytes)) return 1;
    }
    std::fprintf(stderr, "fuzz_driver: %zu inputs and the empty one ran with no finding\n", inputs.size());
    return 0;
}
