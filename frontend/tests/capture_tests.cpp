// Screenshots and the WAV recording, checked byte by byte and with the real
// tools a person would use on them (ImageMagick, sox).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frontend/capture.h"
#include "frontend/host_files.h"
#include "frontend/tests/test_folder.h"
#include "platform/folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace JABWELL_TEST_ID {

std::vector<uint8_t> read_file(const fs::path& p) {
#ifdef _WIN32
    // Shared for deleting too: the recording is held open with the right to
    // delete it, which an open that does not share it is refused for.
    HANDLE h = CreateFileW(p.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    std::vector<uint8_t> bytes;
    if (h == INVALID_HANDLE_VALUE) return bytes;
    uint8_t chunk[65536];
    for (DWORD n = 0; ReadFile(h, chunk, sizeof chunk, &n, nullptr) && n > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    CloseHandle(h);
    return bytes;
#else
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
#endif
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

// What a player, an unpacked archive or another user can leave under the
// name a screenshot or the recording takes, in a working folder beside a
// folder outside it that holds a file of the player's.
struct InTheWay {
    const char* what;
    std::function<void(const fs::path& at, const fs::path& outside)> make;
    const char* said;                              // what the line says it is
};

const std::vector<InTheWay>& things_in_the_way() {
    // (Symbolic links and pipes cannot be made from a program under wine.)
    static const std::vector<InTheWay> kinds = {
        {"a hard link to a file outside", [](const fs::path& at, const fs::path& o) { fs::create_hard_link(o / "victim", at); },
         "is a file with other names (hard links)"},
        {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, "is a folder"},
#ifndef _WIN32
        {"a link to a file outside", [](const fs::path& at, const fs::path& o) { fs::create_symlink(o / "victim", at); },
         "is a link"},
        {"a link to nothing outside", [](const fs::path& at, const fs::path& o) { fs::create_symlink(o / "new", at); }, "is a link"},
        {"a named pipe", [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); },
         "is not a plain file (a pipe, a socket or a device)"},
#endif
    };
    return kinds;
}

// work/ (the working folder while it lives) beside outside/, which holds
// the player's file "victim".
struct WorkAndOutside {
    fs::path root, old;
    WorkAndOutside() {
        old = fs::current_path();
        root = fresh_test_folder("capture");
        fs::create_directories(root / "work");
        fs::create_directories(root / "outside");
        std::ofstream(root / "outside" / "victim", std::ios::binary) << "the player's own file";
        fs::current_path(root / "work");
    }
    ~WorkAndOutside() {
        fs::current_path(old);
        fs::remove_all(root);
    }
    // The folder outside holds the player's file as it was, and nothing more.
    void expect_outside_untouched() const {
        const std::vector<uint8_t> victim = read_file(root / "outside" / "victim");
        EXPECT_TRUE(std::string(victim.begin(), victim.end()) == "the player's own file")
            << "the file outside was written: " << victim.size() << " bytes";
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "outside" / "new"))) << "a file was made outside";
    }
};

// A screenshot's own name taken by anything is passed over for the next free
// one, said: nothing under the name is written through, replaced or waited on.
TEST(CaptureNamesInTheWay, AScreenshotPassesOverWhatHasItsNameToTheNextFreeOne) {
    std::vector<uint32_t> frame(320 * 200, 0xFF102030u);
    std::vector<InTheWay> kinds = things_in_the_way();
    kinds.push_back({"an earlier screenshot", [](const fs::path& at, const fs::path&) { std::ofstream(at, std::ios::binary) << "old"; },
                     "is there already"});
    for (const InTheWay& k : kinds) {
        SCOPED_TRACE(k.what);
        WorkAndOutside dir;
        k.make("shot-5.tga", dir.root / "outside");
        const fs::file_type before = fs::symlink_status("shot-5.tga").type();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(capture_write_screenshot(5, frame.data()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("jabwell: shot-5.tga ") + k.said + ", left as it is: the screenshot of frame 5 is shot-5-1.tga\n");
        dir.expect_outside_untouched();
        EXPECT_EQ(fs::symlink_status("shot-5.tga").type(), before);
        EXPECT_EQ(fs::symlink_status("shot-5-1.tga").type(), fs::file_type::regular);
        EXPECT_EQ(read_file("shot-5-1.tga").size(), 18u + 640 * 400 * 3);
    }

    // Past a second name taken too, the third; a frame's name free is taken as it is.
    WorkAndOutside dir;
    fs::create_directory("shot-6.tga");
    fs::create_hard_link(dir.root / "outside" / "victim", "shot-6-1.tga");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(capture_write_screenshot(6, frame.data()));
    EXPECT_TRUE(capture_write_screenshot(7, frame.data()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "jabwell: shot-6.tga is a folder, left as it is: the screenshot of frame 6 is shot-6-2.tga\n");
    EXPECT_EQ(read_file("shot-6-2.tga").size(), 18u + 640 * 400 * 3);
    EXPECT_EQ(read_file("shot-7.tga").size(), 18u + 640 * 400 * 3);
    dir.expect_outside_untouched();

    // With every name of a frame taken, none is made.
    fs::create_directory("shot-9.tga");
    for (int n = 1; n < 100; ++n) fs::create_directory("shot-9-" + std::to_string(n) + ".tga");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(capture_write_screenshot(9, frame.data()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "jabwell: cannot create the screenshot of frame 9: shot-9.tga to shot-9-99.tga are all taken\n");
}

// The recording goes to the name JABWELL_WAV gives, in the folder its path
// names: an earlier recording there is replaced, anything else under the
// name is refused and said, and nothing is written through it.
TEST(CaptureNamesInTheWay, TheRecordingTakesOnlyItsOwnNameAndRefusesWhatElseIsThere) {
    for (const InTheWay& k : things_in_the_way()) {
        SCOPED_TRACE(k.what);
        WorkAndOutside dir;
        fs::create_directory("sub");
        k.make("sub/rec.wav", dir.root / "outside");
        const fs::file_type before = fs::symlink_status("sub/rec.wav").type();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(capture_wav_open("sub/rec.wav"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("jabwell: cannot create the sound recording sub/rec.wav: it ") + k.said + ", left as it is\n");
        EXPECT_FALSE(capture_wav_is_open());
        std::vector<int16_t> s(100, 1);
        capture_wav_append(s.data(), int32_t(s.size()));
        capture_wav_finish();
        dir.expect_outside_untouched();
        EXPECT_EQ(fs::symlink_status("sub/rec.wav").type(), before);
    }

    WorkAndOutside dir;
    fs::create_directory("sub");
    std::ofstream("sub/rec.wav", std::ios::binary) << "an earlier recording";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(capture_wav_open("sub/rec.wav"));
    std::vector<int16_t> s(100, 1);
    capture_wav_append(s.data(), int32_t(s.size()));
    capture_wav_finish();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_file("sub/rec.wav").size(), 44u + 200);
#ifndef _WIN32
    // The folder's last part is taken as a folder only, not through a link.
    fs::create_directory_symlink(dir.root / "outside", "out");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(capture_wav_open("out/rec.wav"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "jabwell: cannot create the sound recording out/rec.wav: its folder out "
                                                      "is a link, which Jabwell writes nothing through\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.root / "outside" / "rec.wav")));
#endif
}

// The folder a path's file goes to, and its name there.
TEST(CaptureNamesInTheWay, APathSplitsIntoItsFolderAndName) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"rec.wav", ".", "rec.wav"}, {"sub/rec.wav", "sub", "rec.wav"}, {"/rec.wav", "/", "rec.wav"},
        {"a/b/rec.wav", "a/b", "rec.wav"}, {"sub/", "sub", ""},
#ifdef _WIN32
        {"C:\\rec.wav", "C:\\", "rec.wav"}, {"sub\\rec.wav", "sub", "rec.wav"}, {"a\\b/rec.wav", "a\\b", "rec.wav"},
#else
        {"a\\b.wav", ".", "a\\b.wav"},  // a name may hold a backslash here
#endif
    };
    for (const Case& c : cases) {
        std::string folder, name;
        host_split_path(c.path, &folder, &name);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Writes that fail part-way (a full disk) are said once and leave no file
// that claims more than it holds.
#ifndef _WIN32
// While it lives, no file of the process grows past `bytes`: a write past
// them fails with EFBIG (its signal ignored), as on a disk that is full.
struct FileSizeLimit {
    rlimit old{};
    void (*old_handler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old;
        lim.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);
    }
};

// What `act` says on standard error, through a pipe, which no limit on a
// file's size cuts short (a captured standard error is a file).
std::string said_by(const std::function<void()>& act) {
    int ends[2];
    if (pipe(ends) != 0) return "(no pipe)";
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(ends[1], 2);
    close(ends[1]);
    act();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    char chunk[256];
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(n));
    close(ends[0]);
    return text;
}

TEST(CaptureOnAFullDisk, AScreenshotThatCannotBeWrittenIsSaidAndLeavesNoFile) {
    TempDir dir;
    std::vector<uint32_t> frame(320 * 200, 0xFF000000u);
    EXPECT_EQ(said_by([&] {
                  FileSizeLimit full(1000);
                  EXPECT_FALSE(capture_write_screenshot(7, frame.data()));
              }),
              "jabwell: cannot write the screenshot shot-7.tga: file too large\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status("shot-7.tga")));

    // Cannot even be made.
    platform_folder_hook = [](const char* call, const char*) { return std::string(call) == "create" ? ENOSPC : 0; };
    testing::internal::CaptureStderr();
    EXPECT_FALSE(capture_write_screenshot(8, frame.data()));
    platform_folder_hook = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "jabwell: cannot create the screenshot shot-8.tga: the disk is full\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status("shot-8.tga")));
}

TEST(CaptureOnAFullDisk, ARecordingEndsWhereTheDiskFillsWithAHeaderCountingWhatIsThere) {
    TempDir dir;
    // The file may grow to the header and two blocks of 4410 samples; the
    // third block's write fails.
    constexpr rlim_t LIMIT = 44 + 2 * 2 * 4410;
    std::vector<int16_t> s(4410, 1234);
    testing::internal::CaptureStderr();
    bool opened, open_after;
    {
        FileSizeLimit full(LIMIT);
        opened = capture_wav_open("rec.wav");
        for (int f = 0; f < 4; f++) capture_wav_append(s.data(), int32_t(s.size()));
        open_after = capture_wav_is_open();
        capture_wav_finish();
    }
    const std::string err = testing::internal::GetCapturedStderr();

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
    TempDir dir;
    const std::string said = said_by([] {
        FileSizeLimit full(10);
        EXPECT_FALSE(capture_wav_open("rec.wav"));
    });
    EXPECT_EQ(said, "jabwell: cannot write the sound recording rec.wav: file too large; it ends here\n");
    EXPECT_FALSE(capture_wav_is_open());
    capture_wav_finish();

    // A device under the name is not written to at all.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(capture_wav_open("/dev/full"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "jabwell: cannot create the sound recording /dev/full: it is not a plain "
                                                      "file (a pipe, a socket or a device), left as it is\n");
    EXPECT_FALSE(capture_wav_is_open());
}
#endif

}  // namespace JABWELL_TEST_ID
