// Names the game hands to DOS, the look-up order and copy-on-write into the
// save folder, including the ways a copy can fail.
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <cstring>

#include "dos/dos_fills.h"
#include "dos/tests/files_fixture.h"
#include "platform/files.h"

namespace JABWELL_TEST_ID {

TEST_F(FilesTest, UnsafeNamesAreRefusedWithoutTouchingTheHost) {
    write_text(game + "/OPTS.DAT", "x");
    const char* bad[] = {
        "..", ".", "...", "c:\\..", "CON", "con.txt", "NUL", "Aux.dat", "PRN", "COM1", "lpt9.x", "CLOCK$",
        "COM0", "com0.dat", "LPT0", "CONIN$", "conout$", "CONOUT$.TXT",
        "A*B", "A?.DAT", "*.*", "TOOLONGNM.DAT", "AB.CDEF", "A.B.C", ".HIDDEN", "NAME.", "X Y", "A\x01" "B",
        "A|B", "A\"B", "A<B", "A>B", "A+B", "A;B", "A,B", "A=B", "A[B]", "\xC9T\xC9.DAT",
    };
    std::vector<std::string> before_root = listing(tmp.path), before_game = listing(game);
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_EQ(open(name, 0), -2);
        EXPECT_EQ(open(name, 2), -2);
        EXPECT_EQ(create(name), -3);
        name_call(0x41, 0, name);
        EXPECT_EQ(cpu_regs.AX, 2);
        name_call(0x4E, 0, name);
        EXPECT_EQ(cpu_regs.AX, 0x12);
    }
    EXPECT_EQ(listing(tmp.path), before_root);
    EXPECT_EQ(listing(game), before_game);
    EXPECT_EQ(file_text(game + "/OPTS.DAT"), "x");
    for (const char* good : {"OPTS.DAT", "A", "12345678.123", "$X!~.{}", "COM10", "CONIN", "CONOUT", "LPT", "A`B.DAT"})
        EXPECT_TRUE(dos_name_is_safe(good)) << good;
}

TEST_F(FilesTest, TraversalIsCutToTheLastComponentInsideTheFolder) {
    std::vector<std::string> before_root = listing(tmp.path);
    int h = create("..\\..\\EVIL.TXT");
    ASSERT_GE(h, 0);
    close(h);
    h = create("c:../../../tmp/Other.txt");
    ASSERT_GE(h, 0);
    close(h);
    EXPECT_EQ(listing(tmp.path), before_root);
    EXPECT_EQ(listing(game), (std::vector<std::string>{"EVIL.TXT", "Other.txt"}));
}

// A name from the game's data that no DOS file can have, or on a drive that
// is not there, reaches no host file, and is told with the file its text
// came from (here the program's): a save it would make (the temporary
// name a save of "..\X.DAT" builds, ".$$$") or a rename; an open asked
// again is a damaged name, not a file the disks lack.
TEST_F(FilesTest, NamesNoFileCanHaveAreToldWithTheFileTheyCameFrom) {
    static std::vector<std::string> told;
    static std::string asked;
    told.clear();
    asked.clear();
    use_images({{"OPTS.DAT", "options"}});
    layer.bad_name = [](const char* name, const char* source) { told.push_back(name + std::string(" from ") + source); };
    dos_fill_program("ZQKMCGA.EXE", cpu_linear(DS, 0), 0x10000);
    const std::vector<std::string> before_root = listing(tmp.path);
    EXPECT_EQ(create(".$$$"), -3);
    EXPECT_EQ(create("A:X.DAT"), -3);
    write_text(save + "/CAREER.$$$", "career");
    put_text(DS, 0x0200, "B:CAREER.DAT");
    cpu_regs.ES = DS;
    cpu_regs.DI = 0x0200;
    name_call(0x56, 0, "CAREER.$$$");
    EXPECT_EQ(cpu_regs.CF, 1);
    EXPECT_EQ(told, (std::vector<std::string>{".$$$ from ZQKMCGA.EXE", "A:X.DAT from ZQKMCGA.EXE",
                                              "B:CAREER.DAT from ZQKMCGA.EXE"}));

    dos_asked_again_hook = [](const char* name) { asked = name; };
    EXPECT_EQ(open("A:X.DAT", 0), -3);
    EXPECT_EQ(open("A:X.DAT", 0), -3);
    dos_asked_again_hook = nullptr;
    EXPECT_EQ(asked, "A:X.DAT");
    EXPECT_TRUE(dos_missing_name_damaged());
    EXPECT_STREQ(dos_missing_name_source(), "ZQKMCGA.EXE");
    EXPECT_EQ(listing(tmp.path), before_root);
    EXPECT_EQ(listing(save), std::vector<std::string>{"CAREER.$$$"});

    // Another such name, its text read from a data file: told with that
    // file, while the run keeps the first name's file for the blame.
    dos_fill("ROSTER.DAT", DS, NAME_AT, 0x40);
    EXPECT_EQ(create("B:ROSTER.$$$"), -3);
    EXPECT_EQ(told.back(), "B:ROSTER.$$$ from ROSTER.DAT");
    EXPECT_STREQ(dos_bad_name_source(), "ZQKMCGA.EXE");
}

// A name longer than DOS takes (79 characters) is none a file can have: its
// cut end ("CAREER.D" after a separator) names no file, so no call opens,
// makes, replaces or removes that file, the make and the rename are told
// with the program as the name's source, and the run keeps the program as
// the file that gave a name no DOS file can have.
TEST_F(FilesTest, ANameLongerThanDosTakesNamesNoFileByItsCutEnd) {
    static std::vector<std::string> told;
    told.clear();
    use_images({});
    layer.bad_name = [](const char* name, const char* source) { told.push_back(std::to_string(std::strlen(name)) + " from " + source); };
    dos_fill_program("ZQKTDY.EXE", cpu_linear(DS, 0), 0x10000);
    const std::string cut_to_a_name = std::string(70, 'D') + "\\CAREER.D" + std::string(121, 'X');  // 200 characters
    ASSERT_EQ(cut_to_a_name.size(), 200u);
    write_text(save + "/CAREER.D", "a file the program never named");
    write_text(save + "/CAREER.$$$", "new career");
    EXPECT_STREQ(dos_bad_name_source(), "");
    const struct {
        const char* what;
        uint8_t ah, al;
        int error;
    } cases[] = {
        {"open to read", 0x3D, 0, 2}, {"open to write", 0x3D, 2, 2}, {"create", 0x3C, 0, 3},
        {"delete", 0x41, 0, 2},      {"attributes", 0x43, 0, 2},   {"find first", 0x4E, 0, 0x12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cpu_regs.CX = 0;
        name_call(c.ah, c.al, cut_to_a_name);
        EXPECT_EQ(cpu_regs.CF, 1);
        EXPECT_EQ(cpu_regs.AX, c.error);
    }
    put_text(DS, 0x0200, cut_to_a_name);  // the rename's target
    cpu_regs.ES = DS;
    cpu_regs.DI = 0x0200;
    name_call(0x56, 0, "CAREER.$$$");
    EXPECT_EQ(cpu_regs.CF, 1);
    EXPECT_EQ(cpu_regs.AX, 3);
    EXPECT_EQ(dos_file_size(DS, 0x0200), -1);
    EXPECT_EQ(file_text(save + "/CAREER.D"), "a file the program never named");
    EXPECT_EQ(file_text(save + "/CAREER.$$$"), "new career");
    EXPECT_EQ(listing(save), (std::vector<std::string>{"CAREER.$$$", "CAREER.D"}));
    EXPECT_EQ(told, (std::vector<std::string>{"79 from ZQKTDY.EXE", "79 from ZQKTDY.EXE"}));
    EXPECT_STREQ(dos_bad_name_source(), "ZQKTDY.EXE");
    // Exactly 79 characters is a whole name, taken after its separator.
    const std::string longest = std::string(70, 'D') + "\\CAREER.D";
    ASSERT_EQ(longest.size(), 79u);
    const int h = open(longest);
    ASSERT_GE(h, 0);
    EXPECT_EQ(read(h, 40), "a file the program never named");
    close(h);
}

TEST_F(FilesTest, FolderFormLooksUpCaseInsensitively) {
    write_text(game + "/Opts.Dat", "mixed");
    int h = open("OPTS.DAT", 2);
    ASSERT_GE(h, 0);
    EXPECT_EQ(write(h, "MIX"), 3);
    close(h);
    EXPECT_EQ(listing(game), std::vector<std::string>{"Opts.Dat"});
    EXPECT_EQ(file_text(game + "/Opts.Dat"), "MIXed");
}

TEST_F(FilesTest, ImagesReadFromTheListAndWriteToTheSaveFolder) {
    write_text(game + "/OPTS.DAT", "the folder is not searched");
    use_images({{"OPTS.DAT", "image bytes"}, {"CAREER.DAT", "c"}});
    int h = open("opts.dat", 0);
    EXPECT_EQ(read(h, 20), "image bytes");
    close(h);
    EXPECT_TRUE(listing(save).empty());

    h = open("Opts.Dat", 2);  // copy-on-write, under the name as given
    ASSERT_GE(h, 0);
    EXPECT_EQ(listing(save), std::vector<std::string>{"Opts.Dat"});
    EXPECT_EQ(write(h, "SAVED"), 5);
    close(h);
    EXPECT_EQ(file_text(save + "/Opts.Dat"), "SAVED bytes");
    EXPECT_EQ(std::string(image_bytes[0].begin(), image_bytes[0].end()), "image bytes");

    h = open("OPTS.DAT", 0);  // the save folder's copy comes first now
    EXPECT_EQ(read(h, 20), "SAVED bytes");
    close(h);

    h = create("NEW.SAV");
    ASSERT_GE(h, 0);
    close(h);
    EXPECT_EQ(listing(save), (std::vector<std::string>{"NEW.SAV", "Opts.Dat"}));
    EXPECT_EQ(open("MISSING.DAT", 2), -2);
    EXPECT_TRUE(listing(game).size() == 1);
}

TEST_F(FilesTest, ImagesWithoutASaveFolderCannotWrite) {
    use_images({{"OPTS.DAT", "x"}});
    init(nullptr, images.data(), int32_t(images.size()));
    EXPECT_EQ(create("NEW.SAV"), -3);
    EXPECT_EQ(open("OPTS.DAT", 1), -2);
    EXPECT_GE(open("OPTS.DAT", 0), 0);
    EXPECT_TRUE(listing(game).empty());
}

TEST_F(FilesTest, SaveFolderCopiesAGameFolderFileInChunks) {
    std::string big(150000, 0);
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 65536);
    write_text(game + "/BIG.DAT", big);
    init(save.c_str(), nullptr, 0);
    int h = open("big.dat", 2);
    ASSERT_GE(h, 0);
    close(h);
    EXPECT_EQ(file_text(save + "/big.dat"), big);
}

TEST_F(FilesTest, FailedCopyLeavesNothingBehind) {
    use_images({{"OPTS.DAT", std::string(5000, 'o')}});
    // The save folder's path is a file: nothing can be made there.
    std::string blocked = tmp.file("blocked");
    write_text(blocked, "not a folder");
    init(blocked.c_str(), images.data(), int32_t(images.size()));
    EXPECT_EQ(open("OPTS.DAT", 2), -2);
    EXPECT_EQ(create("NEW.SAV"), -3);
    EXPECT_EQ(file_text(blocked), "not a folder");

#ifndef _WIN32  // Windows has no file size limit to make a write fail half-way
    // A copy that fails half-way (the file size limit): no temporary file and
    // no half copy stays in the save folder.
    init(save.c_str(), images.data(), int32_t(images.size()));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1000;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int h = open("OPTS.DAT", 2);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(h, -2);
    EXPECT_TRUE(listing(save).empty());
    EXPECT_GE(open("OPTS.DAT", 2), 0);  // and works once the host allows it
#endif
}

// Folders named beyond ASCII (UTF-8 here, as the host gives them): look-up,
// copy-on-write into the save folder, writes, find first and delete all work.
TEST_F(FilesTest, FoldersNamedBeyondAsciiWork) {
    game = tmp.file("J\xC3\xA4ger-\xE6\xB8\xB8\xE6\x88\x8F");  // Jäger-游戏
    save = tmp.file("Spielst\xC3\xA4nde");                            // Spielstände
    ASSERT_TRUE(platform_make_folder(game.c_str()));
    ASSERT_TRUE(platform_make_folder(save.c_str()));
    std::FILE* f = platform_fopen((game + "/Opts.Dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("options", f);
    std::fclose(f);
    init(save.c_str(), nullptr, 0);

    int h = open("OPTS.DAT", 2);  // copied into the save folder first
    ASSERT_GE(h, 0);
    EXPECT_EQ(write(h, "OPT"), 3);
    close(h);
    std::vector<std::string> names;
    ASSERT_TRUE(platform_list_files(save.c_str(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"OPTS.DAT"});
    h = open("opts.dat", 0);
    EXPECT_EQ(read(h, 20), "OPTions");
    close(h);

    cpu_regs.CX = 0;
    name_call(0x4E, 0, "OPTS.DAT");  // find first: the size from the host file
    EXPECT_FALSE(cpu_regs.CF);
    EXPECT_EQ(cpu_memory[cpu_linear(PSP_SEGMENT, 0x80 + 0x1A)], 7);
    h = create("CAREER.SAV");
    ASSERT_GE(h, 0);
    EXPECT_EQ(write(h, "career"), 6);
    close(h);
    name_call(0x41, 0, "career.sav");  // delete
    EXPECT_FALSE(cpu_regs.CF);
    ASSERT_TRUE(platform_list_files(save.c_str(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"OPTS.DAT"});
    ASSERT_TRUE(platform_list_files(game.c_str(), &names));
    EXPECT_EQ(names, std::vector<std::string>{"Opts.Dat"});
}

}  // namespace

namespace JABWELL_TEST_ID {

// A name after a drive with no separator between ("C:OPTS.DAT") is split at
// the colon in every call that takes a path, as after "C:\\" and as a bare
// name; a drive that is not there ("A:") is path not found (3), but for an
// overlay, whose name is not found (2), and a file size there is none (-1).
// Each call's effect is checked, not only its answer.
TEST_F(FilesTest, ADriveWithoutASeparatorIsSplitInEveryCall) {
    Bytes mz(48, 0);  // a plain MZ overlay of 16 bytes
    mz[0] = 'M';
    mz[1] = 'Z';
    mz[2] = 48;
    mz[4] = 1;
    mz[8] = 2;
    for (int i = 0; i < 16; ++i) mz[32 + i] = uint8_t(0xA0 + i);
    write_file(game + "/OVL.BIN", mz);
    write_text(game + "/OPTS.DAT", "abc");
    // Each call with the prefix before its names; 0 when it did what it should.
    const struct {
        const char* call;
        int (*run)(const std::string& game, const std::string& drive);
        int no_drive = 3;  // the answer on a drive that is not there
    } calls[] = {
        {"open to read", [](const std::string&, const std::string& drive) {
             int h = open(drive + "OPTS.DAT");
             if (h < 0) return -h;
             std::string text = read(h, 3);
             close(h);
             EXPECT_EQ(text, "abc");
             return 0;
         }},
        {"open to write", [](const std::string& game, const std::string& drive) {
             int h = open(drive + "opts.dat", 2);
             if (h < 0) return -h;
             EXPECT_EQ(write(h, "A"), 1);
             close(h);
             EXPECT_EQ(file_text(game + "/OPTS.DAT"), "Abc");
             write_text(game + "/OPTS.DAT", "abc");
             return 0;
         }},
        {"create", [](const std::string& game, const std::string& drive) {
             int h = create(drive + "NEW.DAT");
             if (h < 0) return -h;
             close(h);
             EXPECT_EQ(listing(game), (std::vector<std::string>{"NEW.DAT", "OPTS.DAT", "OVL.BIN"}));
             std::filesystem::remove(game + "/NEW.DAT");
             return 0;
         }},
        {"delete", [](const std::string& game, const std::string& drive) {
             write_text(game + "/GONE.DAT", "x");
             name_call(0x41, 0, drive + "GONE.DAT");
             bool gone = !std::filesystem::exists(game + "/GONE.DAT");
             std::filesystem::remove(game + "/GONE.DAT");
             EXPECT_EQ(gone, cpu_regs.CF == 0);
             return cpu_regs.CF ? int(cpu_regs.AX) : 0;
         }},
        {"rename, its source", [](const std::string& game, const std::string& drive) {
             write_text(game + "/FROM.DAT", "f");
             put_text(DS, 0x0200, "TO.DAT");
             cpu_regs.ES = DS;
             cpu_regs.DI = 0x0200;
             name_call(0x56, 0, drive + "FROM.DAT");
             int result = cpu_regs.CF ? int(cpu_regs.AX) : 0;
             EXPECT_EQ(std::filesystem::exists(game + "/TO.DAT"), result == 0);
             std::filesystem::remove(game + "/FROM.DAT");
             std::filesystem::remove(game + "/TO.DAT");
             return result;
         }},
        {"rename, its target", [](const std::string& game, const std::string& drive) {
             write_text(game + "/FROM.DAT", "f");
             put_text(DS, 0x0200, drive + "TO.DAT");
             cpu_regs.ES = DS;
             cpu_regs.DI = 0x0200;
             name_call(0x56, 0, "FROM.DAT");
             int result = cpu_regs.CF ? int(cpu_regs.AX) : 0;
             EXPECT_EQ(std::filesystem::exists(game + "/TO.DAT"), result == 0);
             std::filesystem::remove(game + "/FROM.DAT");
             std::filesystem::remove(game + "/TO.DAT");
             return result;
         }},
        {"find first", [](const std::string&, const std::string& drive) {
             std::memset(&cpu_memory[cpu_linear(PSP_SEGMENT, 0x80)], 0, 0x2B);
             name_call(0x4E, 0, drive + "opts.dat");
             if (cpu_regs.CF) return int(cpu_regs.AX);
             EXPECT_EQ(text_at(PSP_SEGMENT, 0x80 + 0x1E, 9), std::string("OPTS.DAT", 9));
             EXPECT_EQ(cpu_read_byte(PSP_SEGMENT, 0x80 + 0x1A), 3);
             return 0;
         }},
        {"attributes", [](const std::string&, const std::string& drive) {
             cpu_regs.CX = 0;
             name_call(0x43, 0, drive + "OPTS.DAT");
             if (cpu_regs.CF) return int(cpu_regs.AX);
             EXPECT_EQ(cpu_regs.CX, 0x20);
             return 0;
         }},
        {"load an overlay", [](const std::string&, const std::string& drive) {
             std::memset(&cpu_memory[0x60000], 0, 16);
             cpu_write_word(DS, 0x500, 0x6000);
             cpu_regs.ES = DS;
             cpu_regs.BX = 0x500;
             name_call(0x4B, 3, drive + "OVL.BIN");
             EXPECT_EQ(cpu_memory[0x6000F], cpu_regs.CF ? 0 : 0xAF);
             return cpu_regs.CF ? int(cpu_regs.AX) : 0;
         }, 2},
        {"a file's size", [](const std::string&, const std::string& drive) {
             put_text(DS, NAME_AT, drive + "OPTS.DAT");
             int64_t size = dos_file_size(DS, NAME_AT);
             EXPECT_TRUE(size == 3 || size == -1) << size;
             return size == 3 ? 0 : 3;
         }},
    };
    const struct {
        const char* drive;
        int answer;
    } drives[] = {{"", 0}, {"C:", 0}, {"c:", 0}, {"C:\\", 0}, {"Z:", 0}, {"A:", 3}, {"B:", 3}, {"D:", 3}, {"Y:", 3}};
    for (const auto& d : drives) {
        for (const auto& c : calls) {
            SCOPED_TRACE(std::string(c.call) + " with \"" + d.drive + "\"");
            EXPECT_EQ(c.run(game, d.drive), d.answer ? c.no_drive : 0);
            EXPECT_EQ(listing(game), (std::vector<std::string>{"OPTS.DAT", "OVL.BIN"}));
        }
    }
}

// The size an open for reading would find, by the same look-up, without
// opening anything: the folder form, the images form and its save folder's
// copy first; -1 for a missing file, a name DOS refuses or a drive that is not there.
TEST_F(FilesTest, AFilesSizeIsFoundAsAnOpenWouldFindIt) {
    write_text(game + "/Boxer.Xch", std::string(300, 'b'));
    auto size_of = [](const std::string& name) {
        put_text(DS, NAME_AT, name);
        return dos_file_size(DS, NAME_AT);
    };
    EXPECT_EQ(size_of("BOXER.XCH"), 300);
    EXPECT_EQ(size_of("c:..\\dir\\boxer.xch"), 300) << "the last component";
    EXPECT_EQ(size_of("MISSING.XCH"), -1);
    EXPECT_EQ(size_of("CON"), -1);
    EXPECT_EQ(size_of("B:BOXER.XCH"), -1);
    use_images({{"OPTS.DAT", "image bytes"}});
    EXPECT_EQ(size_of("opts.dat"), 11);
    EXPECT_EQ(size_of("BOXER.XCH"), -1) << "the folder is not searched";
    write_text(save + "/OPTS.DAT", "saved");
    EXPECT_EQ(size_of("OPTS.DAT"), 5);
    EXPECT_GE(open("OPTS.DAT", 0), 0);
}

// A save folder whose path is longer than a thousand characters (as deep
// folders give) takes the game's saves and their kept copies whole, as does
// a folder of the floppies' files for the files the game reads.
TEST_F(FilesTest, FoldersWithLongPathsTakeTheSavesWhole) {
    std::string deep = tmp.path;
    while (deep.size() < 1100) deep += "/" + std::string(200, 'd');
    ASSERT_TRUE(make_dir(deep + "/save"));
    ASSERT_TRUE(make_dir(deep + "/game"));
    save = deep + "/save";
    game = deep + "/game";
    write_text(game + "/OPTIONS.DAT", "options");
    use_folder_form();
    int h = open("OPTIONS.DAT", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(read(h, 20), "options");
    close(h);

    use_images({{"CAREER.DAT", "image"}});
    for (const char* bytes : {"first", "later"}) {
        h = create("CAREER.$$$");
        ASSERT_GE(h, 0) << bytes;
        write(h, bytes);
        close(h);
        put_text(DS, 0x0200, "CAREER.DAT");
        cpu_regs.ES = DS;
        cpu_regs.DI = 0x0200;
        name_call(0x56, 0, "CAREER.$$$");
        EXPECT_EQ(cpu_regs.CF, 0) << bytes;
    }
    EXPECT_EQ(file_text(save + "/CAREER.DAT"), "later");
    EXPECT_EQ(file_text(save + "/kept/CAREER.DAT"), "first");
}

}  // namespace JABWELL_TEST_ID
