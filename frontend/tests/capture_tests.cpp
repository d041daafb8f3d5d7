// Screenshots and the WAV recording, checked byte by byte and with the real
// tools a person would use on them (ImageMagick, sox).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/capture.h"
#include "frontend/tests/test_folder.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace fs = std::filesystem;

namespace JABWELL_TEST_ID {

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

bool have(const char* tool) {
#ifdef _WIN32
    return false;  // the tools are Linux programs, which wine cannot wait for
#else
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
#endif
}

struct TempDir {
    fs::path path, old;
    TempDir() {
        old = fs::current_path();
        path = fresh_test_folder("capture");
        fs::current_path(path);
    }
    ~TempDir() {
        fs::current_path(old);
        fs::remove_all(path);
    }
};


TEST(Screenshot, DoublesEachPixelIntoBgrRowsFromTheTop) {
    TempDir dir;
    std::vector<uint32_t> frame(320 * 200, 0xFF000000u);
    frame[0] = 0xFF112233u;              // top left
    frame[199 * 320 + 319] = 0xFFA0B0C0u;  // bottom right
    ASSERT_TRUE(capture_write_screenshot(0, frame.data()));
    ASSERT_TRUE(fs::exists("shot-0.tga")) << "frame numbers carry no leading zeros";
    auto b = read_file("shot-0.tga");
    ASSERT_EQ(b.size(), 18u + 640 * 400 * 3);
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[12] | b[13] << 8, 640);
    EXPECT_EQ(b[14] | b[15] << 8, 400);
    EXPECT_EQ(b[16], 24);
    EXPECT_EQ(b[17], 0x20);
    auto px = [&](int x, int y) { size_t o = 18 + (size_t(y) * 640 + x) * 3; return std::vector<int>{b[o], b[o + 1], b[o + 2]}; };
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) EXPECT_EQ(px(x, y), (std::vector<int>{0x33, 0x22, 0x11}));
    EXPECT_EQ(px(2, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(px(639, 399), (std::vector<int>{0xC0, 0xB0, 0xA0}));

    capture_write_screenshot(12345, frame.data());
    EXPECT_TRUE(fs::exists("shot-12345.tga"));
    if (!have("identify")) GTEST_SKIP() << "ImageMagick is not installed";
    EXPECT_EQ(run("identify -format '%w %h %z' shot-0.tga"), "640 400 8");
    // ImageMagick sees the top-left pixel where the file says it is.
    EXPECT_EQ(run("convert shot-0.tga -format '%[pixel:p{0,0}]' info:"), "srgb(17,34,51)");
}

TEST(WavRecording, HeaderCountsEverySampleAndSoxAgrees) {
    TempDir dir;
    ASSERT_TRUE(capture_wav_open("rec.wav"));
    EXPECT_EQ(read_file("rec.wav").size(), 44u) << "a header for 0 samples is written at once";
    std::vector<int16_t> s(4410);
    for (size_t i = 0; i < s.size(); i++) s[i] = int16_t(i * 7 - 15000);
    for (int f = 0; f < 3; f++) capture_wav_append(s.data(), int32_t(s.size()));
    EXPECT_EQ(capture_wav_sample_count(), 3u * 4410);
    capture_wav_finish();
    capture_wav_finish();  // a second finish (another way out) changes nothing
    EXPECT_FALSE(capture_wav_is_open());
    auto b = read_file("rec.wav");
    ASSERT_EQ(b.size(), 44u + 2 * 3 * 4410);
    auto u32 = [&](size_t o) { return uint32_t(b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24); };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 36u + 2 * 3 * 4410);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u32(28), 88200u);
    EXPECT_EQ(u32(40), 2u * 3 * 4410);
    EXPECT_EQ(int16_t(b[44] | b[45] << 8), -15000);
    if (!have("soxi")) GTEST_SKIP() << "sox is not installed";
    EXPECT_EQ(run("soxi -s rec.wav"), "13230\n");
    EXPECT_EQ(run("soxi -r rec.wav"), "44100\n");
    EXPECT_EQ(run("soxi -c rec.wav"), "1\n");
}

TEST(WavRecording, AFileThatCannotBeCreatedIsReported) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(capture_wav_open("/nonexistent-folder/rec.wav"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "jabwell: cannot create the sound recording /nonexistent-folder/rec.wav: no such file or directory\n");
    EXPECT_FALSE(capture_wav_is_open());
    capture_wav_append(nullptr, 0);
    capture_wav_finish();

    // The path comes from the environment: its control characters never reach the terminal.
    testing::internal::CaptureStderr();
    // (The reason is the system's: Windows refuses such a name as invalid.)
    EXPECT_FALSE(capture_wav_open("/nonexistent-folder/\x1b[2Jrec.wav"));
    err = testing::internal::GetCapturedStderr();
    const std::string said = "jabwell: cannot create the sound recording /nonexistent-folder/?[2Jrec.wav: ";
    EXPECT_EQ(err.substr(0, said.size()), said);
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
    EXPECT_TRUE(err.size() > said.size() && err.back() == '\n') << err;
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Writes that fail part-way (a full disk) are said once and leave no file
// that claims more than it holds.
#ifndef _WIN32
TEST(CaptureOnAFullDisk, AScreenshotThatCannotBeWrittenIsSaidAndLeavesNoFile) {
    TempDir dir;
    std::vector<uint32_t> frame(320 * 200, 0xFF000000u);
    fs::create_symlink("/dev/full", "shot-7.tga");  // every write fails with ENOSPC
    testing::internal::CaptureStderr();
    EXPECT_FALSE(capture_write_screenshot(7, frame.data()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "jabwell: cannot write the screenshot shot-7.tga: the disk is full\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status("shot-7.tga")));

    fs::create_directory("shot-8.tga");  // cannot even be created
    testing::internal::CaptureStderr();
    EXPECT_FALSE(capture_write_screenshot(8, frame.data()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "jabwell: cannot create the screenshot shot-8.tga: is a directory\n");
}

TEST(CaptureOnAFullDisk, ARecordingEndsWhereTheDiskFillsWithAHeaderCountingWhatIsThere) {
    TempDir dir;
    // The file may grow to the header and two blocks of 4410 samples; the
    // third block's write fails (EFBIG, its signal ignored).
    constexpr rlim_t LIMIT = 44 + 2 * 2 * 4410;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old;
    lim.rlim_cur = LIMIT;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    std::vector<int16_t> s(4410, 1234);
    testing::internal::CaptureStderr();
    const bool opened = capture_wav_open("rec.wav");
    for (int f = 0; f < 4; f++) capture_wav_append(s.data(), int32_t(s.size()));
    const bool open_after = capture_wav_is_open();
    capture_wav_finish();
    const std::string err = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_TRUE(opened);
    EXPECT_FALSE(open_after) << "the recording ends at the failed write";
    EXPECT_EQ(err, "jabwell: cannot write the sound recording rec.wav: file too large; it ends here\n") << "said once";
    EXPECT_EQ(capture_wav_sample_count(), 2u * 4410);
    auto b = read_file("rec.wav");
    ASSERT_EQ(b.size(), LIMIT);
    auto u32 = [&](size_t o) { return uint32_t(b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24); };
    EXPECT_EQ(u32(4), 36u + 2 * 2 * 4410);
    EXPECT_EQ(u32(40), 2u * 2 * 4410);
    if (!have("soxi")) GTEST_SKIP() << "sox is not installed";
    EXPECT_EQ(run("soxi -s rec.wav"), "8820\n");
}

TEST(CaptureOnAFullDisk, ARecordingWhoseHeaderCannotBeWrittenDoesNotStart) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(capture_wav_open("/dev/full"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "jabwell: cannot write the sound recording /dev/full: the disk is full; it ends here\n");
    EXPECT_FALSE(capture_wav_is_open());
    capture_wav_finish();
}
#endif

}  // namespace JABWELL_TEST_ID
