// The platform's file services: listing, case-insensitive look-up with its
// tie rules, folders and modification times.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "dos/exe_load.h"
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

// Reads a file through the host's own wide or byte interface, apart from the
// services under test: on Windows the UTF-8 name must have reached the
// system as the same characters, not as code-page bytes.
std::string read_natively(const std::string& ascii_folder, const wchar_t* wide_rest, const char* utf8_rest) {
#ifdef _WIN32
    std::wstring path(ascii_folder.begin(), ascii_folder.end());
    std::FILE* f = _wfopen((path + wide_rest).c_str(), L"rb");
    (void)utf8_rest;
#else
    std::FILE* f = std::fopen((ascii_folder + utf8_rest).c_str(), "rb");
    (void)wide_rest;
#endif
    std::string text;
    if (!f) return "(missing)";
    for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
    std::fclose(f);
    return text;
}

TEST(LoaderPlatformFiles, NamesBeyondAsciiReachTheHostAsTheirCharacters) {
    TempFolder tmp;
    const std::string folder = tmp.file("Spiel-\xC3\xA4\xE2\x82\xAC");  // Spiel-ä€
    const std::string file = folder + "/\xC3\x9Cn\xC3\xAF" "code.dat";  // Ünïcode.dat
    ASSERT_TRUE(platform_make_folder(folder.c_str()));
    EXPECT_TRUE(platform_is_folder(folder.c_str()));
    std::FILE* f = platform_fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("hello", f);
    std::fclose(f);
    EXPECT_EQ(read_natively(tmp.path, L"/Spiel-\u00E4\u20AC/\u00DCn\u00EFcode.dat",
                            "/Spiel-\xC3\xA4\xE2\x82\xAC/\xC3\x9Cn\xC3\xAF" "code.dat"),
              "hello");

    std::vector<std::string> names;
    ASSERT_TRUE(platform_list_files(folder.c_str(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"\xC3\x9Cn\xC3\xAF" "code.dat"});
    std::string found;
    EXPECT_TRUE(platform_find_file_nocase(folder.c_str(), "\xC3\x9Cn\xC3\xAF" "CODE.DAT", &found));
    EXPECT_EQ(found, "\xC3\x9Cn\xC3\xAF" "code.dat");
    uint64_t size = 0;
    int64_t seconds = 0;
    EXPECT_TRUE(platform_file_size(file.c_str(), &size));
    EXPECT_EQ(size, 5u);
    EXPECT_TRUE(platform_file_mtime(file.c_str(), &seconds));
    EXPECT_GT(seconds, 1500000000);
    EXPECT_TRUE(platform_remove_file(file.c_str()));
    EXPECT_FALSE(platform_file_size(file.c_str(), &size));
    EXPECT_FALSE(platform_remove_file(file.c_str()));
    EXPECT_FALSE(platform_file_size(folder.c_str(), &size));  // a folder has no file size
}

TEST(LoaderPlatformFiles, ReplacingTakesTheNewFileInOneStep) {
    TempFolder tmp;
    const std::string save = tmp.file("GAME.SAV"), temp = tmp.file("GAME.SAV.tmp");
    write_text(save, "old");
    write_text(temp, "new");
    ASSERT_TRUE(platform_replace_file(temp.c_str(), save.c_str()));  // over an existing file
    EXPECT_EQ(read_file(save), (Bytes{'n', 'e', 'w'}));
    std::vector<std::string> names;
    ASSERT_TRUE(platform_list_files(tmp.path.c_str(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"GAME.SAV"});
    // A missing source changes nothing.
    EXPECT_FALSE(platform_replace_file(temp.c_str(), save.c_str()));
    EXPECT_EQ(read_file(save), (Bytes{'n', 'e', 'w'}));
    write_text(temp, "fresh");
    ASSERT_TRUE(platform_replace_file(temp.c_str(), tmp.file("OTHER.SAV").c_str()));  // to a new name
    EXPECT_EQ(read_file(tmp.file("OTHER.SAV")), (Bytes{'f', 'r', 'e', 's', 'h'}));
#ifdef _WIN32
    // A path that is not UTF-8 names no file rather than some code-page file.
    EXPECT_EQ(platform_fopen(tmp.file("bad\xFF.dat").c_str(), "wb"), nullptr);
    EXPECT_FALSE(platform_make_folder(tmp.file("bad\xC3").c_str()));
#endif
}

// Host files past 4 GB (sparse here): sizes and positions come back whole,
// which Windows' 32-bit long cannot hold, and a program file that large is
// refused rather than read as its size cut to 32 bits (11 bytes here).
TEST(LoaderPlatformFiles, SeeksPastFourGigabytes) {
    TempFolder tmp;
    const std::string path = tmp.file("BIG.DAT");
    std::FILE* f = platform_fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    const int64_t last = (int64_t(1) << 32) + 10;
    ASSERT_TRUE(platform_fseek(f, last, SEEK_SET));
    ASSERT_EQ(std::fputc('x', f), 'x');
    ASSERT_TRUE(platform_fseek(f, 0, SEEK_END));
    EXPECT_EQ(platform_ftell(f), last + 1);
    ASSERT_TRUE(platform_fseek(f, -1, SEEK_CUR));
    EXPECT_EQ(platform_ftell(f), last);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    uint64_t size = 0;
    ASSERT_TRUE(platform_file_size(path.c_str(), &size));
    EXPECT_EQ(size, uint64_t(last + 1));
    size_t read = 1;
    EXPECT_EQ(exe_read_file_max(path.c_str(), 1 << 20, &read), nullptr);
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(platform_remove_file(path.c_str()));
}
