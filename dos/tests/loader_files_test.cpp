// The platform's file services: listing, case-insensitive look-up with its
// tie rules, folders and modification times.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "dos/tests/fixtures/loader_tools.h"
#include "platform/files.h"

// Windows folds case in file names itself: a second name that differs only in
// case opens the first file, which keeps its spelling.
#ifdef _WIN32
constexpr bool HOST_FOLDS_CASE = true;
#else
constexpr bool HOST_FOLDS_CASE = false;
#endif

TEST(LoaderPlatformFiles, ListsRegularFilesSorted) {
    TempFolder tmp;
    for (const char* name : {"b.txt", "A.TXT", "a.txt", "c"}) write_file(tmp.file(name), {1});
    std::filesystem::create_directory(tmp.file("folder"));
    std::vector<std::string> names;
    ASSERT_TRUE(platform_list_files(tmp.path.c_str(), &names));
    if (HOST_FOLDS_CASE) EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.txt", "c"}));
    else EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "a.txt", "b.txt", "c"}));
    EXPECT_FALSE(platform_list_files(tmp.file("missing").c_str(), &names));
    EXPECT_FALSE(platform_list_files(nullptr, &names));
}

TEST(LoaderPlatformFiles, FindsNamesInAnyCase) {
    TempFolder tmp;
    for (const char* name : {"Game.Dat", "GAME.DAT", "game.dat", "Other.txt"}) write_file(tmp.file(name), {1});
    std::filesystem::create_directory(tmp.file("SUB"));
    struct Case {
        const char* name;
        const char* found;  // none: not found
        const char* found_folding;  // where the host keeps one of the three
    };
    const Case cases[] = {
        {"game.dat", "game.dat", "Game.Dat"},  // the exact spelling first
        {"Game.Dat", "Game.Dat", "Game.Dat"},
        {"gAmE.dAt", "GAME.DAT", "Game.Dat"},  // else the first in sorted order
        {"OTHER.TXT", "Other.txt", "Other.txt"},
        {"sub", nullptr, nullptr},  // folders are not files
        {"other.tx", nullptr, nullptr},
        {"Äther.txt", nullptr, nullptr},  // only ASCII letters fold
    };
    for (const Case& c : cases) {
        std::string found;
        EXPECT_EQ(platform_find_file_nocase(tmp.path.c_str(), c.name, &found), c.found != nullptr) << c.name;
        if (c.found) {
            EXPECT_EQ(found, HOST_FOLDS_CASE ? c.found_folding : c.found) << c.name;
        }
    }
}

TEST(LoaderPlatformFiles, FoldersAndTimes) {
    TempFolder tmp;
    const std::string folder = tmp.file("save");
    EXPECT_FALSE(platform_is_folder(folder.c_str()));
    EXPECT_TRUE(platform_make_folder(folder.c_str()));
    EXPECT_TRUE(platform_make_folder(folder.c_str()));  // already there
    EXPECT_TRUE(platform_is_folder(folder.c_str()));
    EXPECT_FALSE(platform_make_folder(tmp.file("no/such/parent").c_str()));
    write_file(tmp.file("file"), {1});
    EXPECT_FALSE(platform_make_folder(tmp.file("file").c_str()));

    utimbuf times{1000000000, 1234567890};
    ASSERT_EQ(utime(tmp.file("file").c_str(), &times), 0);
    int64_t seconds = 0;
    ASSERT_TRUE(platform_file_mtime(tmp.file("file").c_str(), &seconds));
    EXPECT_EQ(seconds, 1234567890);
    EXPECT_FALSE(platform_file_mtime(tmp.file("missing").c_str(), &seconds));
}
