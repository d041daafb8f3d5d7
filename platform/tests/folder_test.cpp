// The folder type: what is under a name is told by its kind without being
// followed, nothing is made over what exists, and every call stays in the
// folder that was opened when its path, or a folder below it, is swapped for
// a link or for another folder after the open.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/folder.h"
#include "platform/tests/folder_swap.h"

namespace JABWELL_TEST_ID {

namespace fs = std::filesystem;

class FolderTest : public ::testing::Test {
protected:
    fs::path dir, home, outside;
    PlatformFolder folder;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("jabwell_folder_" + std::to_string(std::random_device{}()) + "_" + info->name());
        fs::remove_all(dir);
        home = dir / "home";
        outside = dir / "outside";
        fs::create_directories(home);
        fs::create_directories(outside);
        put(outside / "victim", "the player's own file");
        platform_folder_hook = nullptr;
        platform_open_hook = nullptr;
    }
    void TearDown() override {
        platform_folder_close(&folder);
        platform_folder_hook = nullptr;
        platform_open_hook = nullptr;
        std::error_code error;
        fs::remove_all(dir, error);
    }
    static void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string text_of(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string u8(const fs::path& path) { return path.generic_string(); }
    // Writes `text` into a new file under the name; false when it cannot be made.
    static bool create(const PlatformFolder& f, const char* name, const std::string& text) {
        std::FILE* out = platform_folder_create_new(f, name, "wb");
        if (!out) return false;
        const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        return std::fclose(out) == 0 && ok;
    }
};

struct Kind {
    const char* what;
    std::function<void(const fs::path& home, const fs::path& outside)> make;  // "entry" in home
    int plain, read;  // platform_folder_plain_error, then the read's errno (0 reads "text")
    bool posix_only = false;
};

// Every kind of entry under a name is told apart without following it, is
// never made nor renamed over by the calls that never replace, and only a regular file is read, a pipe without waiting.
TEST_F(FolderTest, AnEntryIsToldByItsKindAndNothingIsMadeOverIt) {
    const std::vector<Kind> kinds = {
        {"a plain file", [](const fs::path& h, const fs::path&) { put(h / "entry", "text"); }, 0, 0},
        {"nothing", [](const fs::path&, const fs::path&) {}, ENOENT, ENOENT},
        {"a folder", [](const fs::path& h, const fs::path&) { fs::create_directory(h / "entry"); }, EISDIR, EISDIR},
        {"a hard link to a file outside",
         [](const fs::path& h, const fs::path& o) { fs::create_hard_link(o / "victim", h / "entry"); }, EMLINK, 0},
#ifndef _WIN32
        {"a link to a file outside",
         [](const fs::path& h, const fs::path& o) { fs::create_symlink(o / "victim", h / "entry"); }, ELOOP, ELOOP, true},
        {"a link to nothing",
         [](const fs::path& h, const fs::path& o) { fs::create_symlink(o / "none", h / "entry"); }, ELOOP, ELOOP, true},
        {"a pipe", [](const fs::path& h, const fs::path&) { ASSERT_EQ(mkfifo(u8(h / "entry").c_str(), 0600), 0); },
         EINVAL, EINVAL, true},
#endif
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.what);
        fs::remove_all(home);
        fs::create_directories(home);
        put(outside / "victim", "text");
        k.make(home, outside);
        ASSERT_TRUE(platform_folder_open(u8(home).c_str(), &folder));
        EXPECT_EQ(platform_folder_plain_error(folder, "entry"), k.plain);

        std::string text;
        errno = 0;
        EXPECT_EQ(platform_folder_read_file(folder, "entry", &text, 100), k.read == 0);
        EXPECT_EQ(k.read ? errno : 0, k.read);
        EXPECT_EQ(text, k.read ? "" : "text");
        std::FILE* in = platform_folder_open_read(folder, "entry");
        EXPECT_EQ(in != nullptr, k.read == 0);
        if (in) std::fclose(in);

        // A rename that never replaces: what is there stays, and the file moved stays where it was.
        put(home / "moved", "moved");
        errno = 0;
        const bool moved = platform_folder_rename_new(folder, "moved", folder, "entry");
        EXPECT_EQ(moved, k.plain == ENOENT);
        if (moved) {
            EXPECT_EQ(text_of(home / "entry"), "moved");
            fs::remove(home / "entry");
        } else {
            EXPECT_EQ(errno, EEXIST);
            EXPECT_EQ(text_of(home / "moved"), "moved");
        }
        fs::remove(home / "moved");

        errno = 0;
        const bool made = create(folder, "entry", "written");
        EXPECT_EQ(made, k.plain == ENOENT);
        if (!made) {
            EXPECT_EQ(errno, EEXIST);
        }
        EXPECT_EQ(text_of(outside / "victim"), "text");
        platform_folder_close(&folder);
        EXPECT_EQ(folder.handle, -1);
    }
}

// A name is one part of the folder: a separator or a step up is refused
// before anything is made, moved, removed or read.
TEST_F(FolderTest, ANameOfMoreThanOnePartIsRefused) {
    ASSERT_TRUE(platform_folder_open(u8(home).c_str(), &folder));
    put(home / "file", "text");
    const std::string up = "../outside/victim";
    for (const char* name : {up.c_str(), "sub/file", "..", ".", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform_folder_plain_error(folder, name), EINVAL);
        errno = 0;
        EXPECT_EQ(platform_folder_create_new(folder, name, "wb"), nullptr);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_FALSE(platform_folder_remove(folder, name));
        EXPECT_FALSE(platform_folder_rename(folder, "file", folder, name));
        EXPECT_FALSE(platform_folder_rename(folder, name, folder, "moved"));
        std::string text;
        EXPECT_FALSE(platform_folder_read_file(folder, name, &text, 100));
    }
    EXPECT_EQ(text_of(home / "file"), "text");
    EXPECT_EQ(text_of(outside / "victim"), "the player's own file");
}

// The folder's own last part and a folder below it: a link is refused, a
// file is no folder, and a folder below is made when asked.
TEST_F(FolderTest, OnlyAFolderItselfIsOpened) {
    put(home / "file", "text");
    errno = 0;
    EXPECT_FALSE(platform_folder_open(u8(home / "file").c_str(), &folder));
    EXPECT_EQ(errno, ENOTDIR);
    errno = 0;
    EXPECT_FALSE(platform_folder_open(u8(home / "none").c_str(), &folder));
    EXPECT_EQ(errno, ENOENT);
    ASSERT_TRUE(platform_folder_open((u8(home) + "/").c_str(), &folder));

    PlatformFolder sub;
    errno = 0;
    EXPECT_FALSE(platform_folder_open_sub(folder, "kept", false, &sub));
    EXPECT_EQ(errno, ENOENT);
    ASSERT_TRUE(platform_folder_open_sub(folder, "kept", true, &sub));
    EXPECT_TRUE(fs::is_directory(home / "kept"));
    EXPECT_EQ(sub.path, u8(home) + "/kept");  // the path as given, for the lines
    platform_folder_close(&sub);
    ASSERT_TRUE(platform_folder_open_sub(folder, "kept", true, &sub));  // made already
    platform_folder_close(&sub);
    errno = 0;
    EXPECT_FALSE(platform_folder_open_sub(folder, "file", true, &sub));
    EXPECT_EQ(errno, ENOTDIR);

#ifndef _WIN32
    fs::create_directory_symlink(outside, home / "link");
    errno = 0;
    EXPECT_FALSE(platform_folder_open(u8(home / "link").c_str(), &sub));
    EXPECT_EQ(errno, ELOOP);
    errno = 0;
    EXPECT_FALSE(platform_folder_open_sub(folder, "link", true, &sub));
    EXPECT_EQ(errno, ELOOP);
    // A folder the player named may be a link of theirs when asked.
    ASSERT_TRUE(platform_folder_open(u8(home / "link").c_str(), &sub, true));
    put(outside / "seen", "");
    std::vector<std::string> names;
    EXPECT_TRUE(platform_folder_list_files(sub, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"seen", "victim"}));
    platform_folder_close(&sub);
    // The earlier parts are the player's to choose, links or not.
    fs::create_directory(outside / "inner");
    ASSERT_TRUE(platform_folder_open(u8(home / "link" / "inner").c_str(), &sub));
    platform_folder_close(&sub);
#endif
}

// The folder's path swapped for a link to a folder outside (or, where an
// opened folder cannot be moved, found so) after the open: a file made,
// renamed, read and removed by the folder's calls is the opened folder's,
// and nothing outside is touched.
TEST_F(FolderTest, CallsStayInTheOpenedFolderWhenItsPathIsSwapped) {
    put(outside / "old", "outside's old");
    put(outside / "gone", "outside's gone");
    ASSERT_TRUE(platform_folder_open(u8(home).c_str(), &folder));
    PlatformFolder kept;
    ASSERT_TRUE(platform_folder_open_sub(folder, "kept", true, &kept));
    put(home / "old", "home's old");
    put(home / "gone", "home's gone");

    const fs::path moved = swap_folder_for_link(u8(home), u8(outside));
    const fs::path kept_moved = swap_folder_for_link(u8(moved.empty() ? home / "kept" : moved / "kept"), u8(outside));
    EXPECT_TRUE(create(folder, "new", "made"));
    EXPECT_TRUE(platform_folder_rename(folder, "old", kept, "old"));
    EXPECT_TRUE(platform_folder_rename(folder, "new", folder, "renamed"));
    EXPECT_TRUE(platform_folder_remove(folder, "gone"));
    EXPECT_TRUE(platform_folder_sync(folder));
    std::vector<std::string> names;
    EXPECT_TRUE(platform_folder_list_files(folder, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"renamed"}));

    const fs::path landed = moved.empty() ? home : moved;
    const fs::path kept_landed = kept_moved.empty() ? landed / "kept" : kept_moved;
    EXPECT_EQ(text_of(landed / "renamed"), "made");
    EXPECT_EQ(text_of(kept_landed / "old"), "home's old");
    EXPECT_FALSE(fs::exists(landed / "gone"));
    EXPECT_EQ(text_of(outside / "old"), "outside's old");
    EXPECT_EQ(text_of(outside / "gone"), "outside's gone");
    EXPECT_FALSE(fs::exists(outside / "renamed"));
    EXPECT_FALSE(fs::exists(outside / "new"));
    platform_folder_close(&kept);
}

// The hook is asked before each change, with the name's path: its error is
// the call's, and nothing is changed. The open hook of the file services is
// asked for a file made new here too.
TEST_F(FolderTest, AHookRefusesAChangeWithItsError) {
    ASSERT_TRUE(platform_folder_open(u8(home).c_str(), &folder));
    put(home / "file", "text");
    static std::vector<std::string> asked;
    asked.clear();
    platform_folder_hook = [](const char* call, const char* path) {
        asked.push_back(std::string(call) + " " + path);
        return EACCES;
    };
    PlatformFolder sub;
    errno = 0;
    EXPECT_FALSE(platform_folder_remove(folder, "file"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_FALSE(platform_folder_rename(folder, "file", folder, "moved"));
    EXPECT_EQ(platform_folder_create_new(folder, "new", "wb"), nullptr);
    EXPECT_FALSE(platform_folder_open_sub(folder, "sub", true, &sub));
    const std::string at = u8(home) + "/";
    EXPECT_EQ(asked, (std::vector<std::string>{"remove " + at + "file", "rename " + at + "file", "create " + at + "new",
                                               "open " + at + "sub"}));
    EXPECT_EQ(text_of(home / "file"), "text");
    EXPECT_FALSE(fs::exists(home / "new"));
    EXPECT_FALSE(fs::exists(home / "sub"));

    platform_folder_hook = nullptr;
    platform_open_hook = [](const char*) { return ENOSPC; };
    errno = 0;
    EXPECT_EQ(platform_folder_create_new(folder, "new", "wb"), nullptr);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(fs::exists(home / "new"));
}

// A read past its limit is refused whole.
TEST_F(FolderTest, AReadPastItsLimitIsRefused) {
    ASSERT_TRUE(platform_folder_open(u8(home).c_str(), &folder));
    put(home / "file", "0123456789");
    std::string text;
    EXPECT_TRUE(platform_folder_read_file(folder, "file", &text, 10));
    EXPECT_EQ(text, "0123456789");
    errno = 0;
    EXPECT_FALSE(platform_folder_read_file(folder, "file", &text, 9));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(text, "");
}

}  // namespace JABWELL_TEST_ID
