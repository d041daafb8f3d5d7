// Links in the folder the game writes into (the folder of the floppies'
// files, or the save folder beside the images): nothing the game writes or
// Jabwell keeps goes through one, and a file that is a link leading out of
// its folder is not read. Each refused link is told by its path.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/tests/files_fixture.h"

namespace JABWELL_TEST_ID {

namespace fs = std::filesystem;

class FilesLinksTest : public FilesTest, public ::testing::WithParamInterface<bool> {
public:
    std::string outside, home;  // home: where the game's files are written
    static inline std::vector<std::string> told;

    void SetUp() override {
        FilesTest::SetUp();
        outside = tmp.file("outside");
        ASSERT_TRUE(make_dir(outside));
        write_text(outside + "/victim.txt", "the player's own file");
        told.clear();
        if (GetParam()) {
            use_images({{"CAREER.DAT", "image career"}, {"OPTS.DAT", "image options"}});
            home = save;
        } else {
            home = game;
        }
        layer.file_refused = [](const char* path, int32_t error, bool reading) {
            told.push_back(std::string(reading ? "read " : "write ") + path + " " + std::to_string(error));
        };
    }

    void link(const std::string& name, const std::string& target) {
        fs::create_symlink(target, home + "/" + name);
    }
    // The game's save: a temporary file written, then renamed over the save.
    static int save_as(const char* temporary, const char* name, const std::string& bytes) {
        const int h = create(temporary);
        if (h < 0) return h;
        write(h, bytes);
        close(h);
        put_text(DS, 0x0200, name);
        cpu_regs.ES = DS;
        cpu_regs.DI = 0x0200;
        name_call(0x56, 0, temporary);
        return cpu_regs.CF ? -int(cpu_regs.AX) : 0;
    }
};

struct LinkCase {
    const char* what;
    std::function<void(FilesLinksTest&)> arrange;
    std::function<void(FilesLinksTest&)> act_and_check;
    // What is told among the layer's words, HOME for the folder ("" nothing).
    std::string told;
};

TEST_P(FilesLinksTest, NothingIsWrittenOrReadThroughALinkLeadingOut) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need rights on Windows";
#endif
    const std::vector<LinkCase> cases = {
        {"the save's temporary file a link to a file outside",
         [](FilesLinksTest& t) { t.link("CAREER.$$$", "../outside/victim.txt"); },
         [](FilesLinksTest& t) {
             EXPECT_EQ(create("CAREER.$$$"), -5);
             EXPECT_TRUE(fs::is_symlink(t.home + "/CAREER.$$$"));
         },
         "write HOME/CAREER.$$$ " + std::to_string(ELOOP)},
        {"a dangling link where the game makes a file",
         [](FilesLinksTest& t) { t.link("RECORDS.$$$", "../outside/new.txt"); },
         [](FilesLinksTest&) { EXPECT_EQ(create("RECORDS.$$$"), -5); }, "write HOME/RECORDS.$$$ " + std::to_string(ELOOP)},
        {"a save that is a dangling link is replaced by the rename, not written through",
         [](FilesLinksTest& t) { t.link("ROSTER.DAT", "../outside/new.txt"); },
         [](FilesLinksTest& t) {
             EXPECT_EQ(save_as("ROSTER.$$$", "ROSTER.DAT", "roster"), 0);
             EXPECT_FALSE(fs::is_symlink(t.home + "/ROSTER.DAT"));
             EXPECT_EQ(file_text(t.home + "/ROSTER.DAT"), "roster");
         },
         "read HOME/ROSTER.DAT " + std::to_string(ELOOP)},
        {"a save that is a link to a file outside is neither read nor written in place",
         [](FilesLinksTest& t) { t.link("ROSTER.DAT", "../outside/victim.txt"); },
         [](FilesLinksTest&) {
             EXPECT_EQ(open("ROSTER.DAT", 0), -2);
             EXPECT_EQ(open("ROSTER.DAT", 2), -2);
         },
         "read HOME/ROSTER.DAT " + std::to_string(ELOOP)},
        {"a link into a folder beside this one whose name begins with this one's",
         [](FilesLinksTest& t) {
             ASSERT_TRUE(make_dir(t.home + "-old"));
             write_text(t.home + "-old/OLD.DAT", "the old folder's file");
             t.link("OLD.DAT", "../" + fs::path(t.home).filename().string() + "-old/OLD.DAT");
         },
         [](FilesLinksTest& t) {
             EXPECT_EQ(open("OLD.DAT", 0), -2);
             EXPECT_EQ(open("OLD.DAT", 2), -2);
             EXPECT_EQ(file_text(t.home + "-old/OLD.DAT"), "the old folder's file");
         },
         "read HOME/OLD.DAT " + std::to_string(ELOOP)},
        {"a link staying in its folder is read",
         [](FilesLinksTest& t) {
             write_text(t.home + "/REAL.DAT", "real");
             t.link("ALIAS.DAT", "REAL.DAT");
         },
         [](FilesLinksTest&) {
             const int h = open("ALIAS.DAT", 0);
             ASSERT_GE(h, 0);
             EXPECT_EQ(read(h, 10), "real");
             close(h);
         },
         ""},
        {"a save with another name outside (a hard link) is not written in place",
         [](FilesLinksTest& t) { fs::create_hard_link(t.outside + "/victim.txt", t.home + "/ROSTER.DAT"); },
         [](FilesLinksTest&) {
             EXPECT_EQ(open("ROSTER.DAT", 2), -5);
             EXPECT_EQ(create("ROSTER.DAT"), -5);
         },
         "write HOME/ROSTER.DAT " + std::to_string(EMLINK)},
        {"the kept copies' folder a link outside",
         [](FilesLinksTest& t) {
             write_text(t.home + "/CAREER.DAT", "old career");
             fs::create_directory_symlink("../outside", t.home + "/kept");
         },
         [](FilesLinksTest& t) {
             EXPECT_EQ(save_as("CAREER.$$$", "CAREER.DAT", "new career"), 0);
             EXPECT_EQ(file_text(t.home + "/CAREER.DAT"), "new career");
         },
         "write HOME/kept " + std::to_string(ELOOP)},
        {"a kept copy's temporary file a link outside",
         [](FilesLinksTest& t) {
             write_text(t.home + "/CAREER.DAT", "old career");
             ASSERT_TRUE(make_dir(t.home + "/kept"));
             fs::create_symlink("../../outside/victim.txt", t.home + "/kept/CAREER.DAT.tmp");
         },
         [](FilesLinksTest& t) {
             EXPECT_EQ(save_as("CAREER.$$$", "CAREER.DAT", "new career"), 0);
             EXPECT_EQ(file_text(t.home + "/kept/CAREER.DAT"), "old career");
             EXPECT_FALSE(fs::exists(t.home + "/kept/CAREER.DAT.tmp"));
         },
         ""},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
        fs::remove_all(outside);
        ASSERT_TRUE(make_dir(outside));
        write_text(outside + "/victim.txt", "the player's own file");
        told.clear();
        c.arrange(*this);
        c.act_and_check(*this);
        dos_close_all();
        EXPECT_EQ(listing(outside), std::vector<std::string>{"victim.txt"});
        EXPECT_EQ(file_text(outside + "/victim.txt"), "the player's own file");
        std::string expected = c.told;
        if (const size_t at = expected.find("HOME"); at != std::string::npos) expected.replace(at, 4, home);
        if (expected.empty()) EXPECT_TRUE(told.empty()) << told[0];
        else EXPECT_NE(std::find(told.begin(), told.end(), expected), told.end()) << (told.empty() ? "" : told[0]);
    }
}

// A save the game cannot read or replace, as a folder, a link to nothing
// or a file it may not read, is told by its path and the reason; the game
// is answered as DOS would (not there, access denied), and what can be
// saved is.
TEST_P(FilesLinksTest, ASaveThatCannotBeUsedIsToldByItsPathAndReason) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links and modes are POSIX's here";
#else
    struct Case {
        const char* what;
        std::function<void(FilesLinksTest&)> arrange;
        int read, save;  // the DOS answers of an open for reading and of the save's rename
        std::string told;
    };
    const std::vector<Case> cases = {
        {"a folder in the save's place",
         [](FilesLinksTest& t) { ASSERT_TRUE(make_dir(t.home + "/ROSTER.DAT")); }, -2, -5,
         "read HOME/ROSTER.DAT " + std::to_string(EISDIR)},
        {"a link to nothing in the save's place", [](FilesLinksTest& t) { t.link("ROSTER.DAT", "gone.txt"); }, -2, 0,
         "read HOME/ROSTER.DAT " + std::to_string(ELOOP)},
        {"a save the player may not read",
         [](FilesLinksTest& t) {
             write_text(t.home + "/ROSTER.DAT", "roster");
             chmod((t.home + "/ROSTER.DAT").c_str(), 0);
         },
         -2, 0, "read HOME/ROSTER.DAT " + std::to_string(EACCES)},
    };
    // The administrator reads any file: the open is made as nobody.
    const bool administrator = geteuid() == 0;
    chmod(tmp.path.c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
        chmod(home.c_str(), 0755);
        told.clear();
        c.arrange(*this);
        if (administrator) {
            ASSERT_EQ(seteuid(65534), 0);
        }
        const int h = open("ROSTER.DAT", 0);
        if (administrator) {
            ASSERT_EQ(seteuid(0), 0);
        }
        EXPECT_EQ(h, c.read);
        std::string expected = c.told;
        expected.replace(expected.find("HOME"), 4, home);
        EXPECT_EQ(told, std::vector<std::string>{expected});
        EXPECT_EQ(save_as("ROSTER.$$$", "ROSTER.DAT", "roster"), c.save);
        if (c.save == 0) {
            EXPECT_EQ(file_text(home + "/ROSTER.DAT"), "roster");
        }
        dos_close_all();
    }
#endif
}

// The save folder's copy of a file of the images goes through a temporary
// file that is made new: a link left under its name is removed, not
// written through.
TEST_P(FilesLinksTest, ACopyIntoTheSaveFolderIsNotWrittenThroughALink) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need rights on Windows";
#endif
    if (!GetParam()) GTEST_SKIP() << "the folder form copies nothing";
    link("OPTS.DAT.tmp", "../outside/victim.txt");
    const int h = open("OPTS.DAT", 2);
    ASSERT_GE(h, 0);
    close(h);
    EXPECT_EQ(file_text(save + "/OPTS.DAT"), "image options");
    EXPECT_EQ(file_text(outside + "/victim.txt"), "the player's own file");
}

INSTANTIATE_TEST_SUITE_P(BothForms, FilesLinksTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SaveFolderBesideImages" : "FolderOfTheFloppiesFiles";
                         });

}  // namespace JABWELL_TEST_ID
