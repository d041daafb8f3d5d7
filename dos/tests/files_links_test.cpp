// Links in the folder the game writes into (the folder of the floppies'
// files, or the save folder beside the images): nothing the game writes or
// Jabwell keeps goes through one, and a file that is a link leading out of
// its folder is not read. Each refused link is told by its path.
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos_file_internal.h"
#include "dos/tests/files_fixture.h"
#include "platform/files.h"

namespace JABWELL_TEST_ID {

namespace fs = std::filesystem;

class FilesLinksTest : public FilesTest, public ::testing::WithParamInterface<bool> {
public:
    FilesLinksTest() : FilesTest(Reach::others) {}  // an open is made as nobody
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
};

struct LinkCase {
    const char* what;
    std::function<void(FilesLinksTest&)> arrange;
    std::function<void(FilesLinksTest&)> act_and_check;
    // What is told among the layer's words, HOME for the folder ("" nothing).
    std::string told;
};

// The save's temporary file, made a link once the rename's look-up found
// it: put there as the rename keeps the copy of the save it replaces.
namespace {
std::string linked_after_look_up;
int link_after_look_up(const char* path) {
    if (!linked_after_look_up.empty() && std::strstr(path, "/kept/")) {
        fs::remove(linked_after_look_up);
        fs::create_symlink("REAL.DAT", linked_after_look_up);
        linked_after_look_up.clear();
    }
    return 0;
}
}  // namespace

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
        {"the save's temporary file made a link to a file of the folder after the rename's look-up",
         [](FilesLinksTest& t) {
             write_text(t.home + "/CAREER.DAT", "old career");
             write_text(t.home + "/REAL.DAT", "real");
         },
         [](FilesLinksTest& t) {
             linked_after_look_up = t.home + "/CAREER.$$$";
             platform_open_hook = link_after_look_up;
             EXPECT_EQ(save_as("CAREER.$$$", "CAREER.DAT", "new career"), -5);
             platform_open_hook = nullptr;
             EXPECT_TRUE(linked_after_look_up.empty()) << "the link was put in before the rename";
             EXPECT_TRUE(fs::is_symlink(t.home + "/CAREER.$$$"));
             EXPECT_EQ(file_text(t.home + "/CAREER.DAT"), "old career");
             EXPECT_EQ(file_text(t.home + "/REAL.DAT"), "real");
         },
         "write HOME/CAREER.$$$ " + std::to_string(ELOOP)},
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
        let_go();
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
        rehold();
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
    if (administrator && !tmp.closed.empty())
        GTEST_SKIP() << "other users cannot enter " << tmp.closed << ", above the test's folder: an open made as "
                     << "nobody cannot reach it";
    chmod(tmp.path.c_str(), 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        let_go();
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
        rehold();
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
// written through. The folder form copies nothing: the case is the images'
// alone.
class SaveFolderLinksTest : public FilesLinksTest {};

TEST_P(SaveFolderLinksTest, ACopyIntoTheSaveFolderIsNotWrittenThroughALink) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need rights on Windows";
#endif
    link("OPTS.DAT.tmp", "../outside/victim.txt");
    const int h = open("OPTS.DAT", 2);
    ASSERT_GE(h, 0);
    close(h);
    EXPECT_EQ(file_text(save + "/OPTS.DAT"), "image options");
    EXPECT_EQ(file_text(outside + "/victim.txt"), "the player's own file");
}

// Each read of a file of the folder refuses a link leading out in its open,
// whatever a look-up saw before (a name flipped to a link in between), and
// takes only a regular file, without waiting on a pipe. A link staying in
// the folder is read, also where the folder itself is reached by a link.
TEST_P(FilesLinksTest, AReadRefusesWhatIsNoFileOfTheFolderInItsOpen) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links, pipes and sockets are POSIX's here";
#else
    struct Case {
        const char* what;
        std::function<void(FilesLinksTest&)> arrange;
        std::string read;  // what the open reads ("" refused)
        int error;         // the refusal's, told by its path
    };
    const std::vector<Case> cases = {
        {"a link to a file outside", [](FilesLinksTest& t) { t.link("ROSTER.DAT", "../outside/victim.txt"); }, "", ELOOP},
        {"a link to nothing", [](FilesLinksTest& t) { t.link("ROSTER.DAT", "gone.txt"); }, "", ELOOP},
        {"a link through a folder link leading out",
         [](FilesLinksTest& t) {
             fs::create_directory_symlink("../outside", t.home + "/sub");
             t.link("ROSTER.DAT", "sub/victim.txt");
         },
         "", ELOOP},
        {"a link to a link leading out",
         [](FilesLinksTest& t) {
             t.link("OUT.DAT", "../outside/victim.txt");
             t.link("ROSTER.DAT", "OUT.DAT");
         },
         "", ELOOP},
        {"a link staying in the folder",
         [](FilesLinksTest& t) {
             write_text(t.home + "/REAL.DAT", "real");
             t.link("ROSTER.DAT", "REAL.DAT");
         },
         "real", 0},
        {"a link to a file in a folder of the folder",
         [](FilesLinksTest& t) {
             ASSERT_TRUE(make_dir(t.home + "/sub"));
             write_text(t.home + "/sub/REAL.DAT", "below");
             t.link("ROSTER.DAT", "sub/REAL.DAT");
         },
         "below", 0},
        {"a named pipe", [](FilesLinksTest& t) { ASSERT_EQ(mkfifo((t.home + "/ROSTER.DAT").c_str(), 0666), 0); }, "",
         EINVAL},
        {"a folder", [](FilesLinksTest& t) { ASSERT_TRUE(make_dir(t.home + "/ROSTER.DAT")); }, "", EISDIR},
    };
    for (const bool through_link : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (through_link ? ", the folder reached by a link" : ""));
            let_go();
            fs::remove_all(home);
            ASSERT_TRUE(make_dir(home));
            rehold();
            told.clear();
            c.arrange(*this);
            // The folder as the player may give it: through a link of its own.
            const std::string folder = through_link ? tmp.file("home-link") : home;
            if (through_link) {
                fs::remove(folder);
                fs::create_directory_symlink(home, folder);
            }
            const std::string path = folder + "/ROSTER.DAT";
            errno = 0;
            std::FILE* f = dos_open_for_reading(path.c_str());
            const int error = errno;
            std::string bytes;
            if (f) {
                char chunk[64];
                bytes.assign(chunk, std::fread(chunk, 1, sizeof chunk, f));
                std::fclose(f);
            }
            EXPECT_EQ(bytes, c.read);
            if (c.error) {
                EXPECT_EQ(f, nullptr);
                EXPECT_EQ(error, c.error);
                EXPECT_EQ(told, std::vector<std::string>{"read " + path + " " + std::to_string(c.error)});
            } else {
                EXPECT_TRUE(told.empty()) << told[0];
            }
        }
    }
#endif
}

// Every open for a save that the host refuses is told once, whatever the
// error, with that error: by the file's path where it is no plain file of
// the folder, else as a save not kept; the game is answered as DOS would.
namespace {
int refused_with;
}  // namespace

TEST_P(FilesLinksTest, EveryRefusedOpenOfASaveIsToldOnceWithItsError) {
    struct Case {
        const char* what;
        std::function<void(FilesLinksTest&)> arrange;  // null: the host refuses with `error`
        int error, answer;
        bool by_path;
    };
    std::vector<Case> cases = {
        {"ENXIO", nullptr, ENXIO, 5, true},        {"EISDIR", nullptr, EISDIR, 5, true},
        {"ELOOP", nullptr, ELOOP, 5, true},        {"EMLINK", nullptr, EMLINK, 5, true},
        {"EINVAL", nullptr, EINVAL, 5, true},      {"EACCES", nullptr, EACCES, 5, false},
        {"EPERM", nullptr, EPERM, 5, false},       {"EROFS", nullptr, EROFS, 5, false},
        {"ENOSPC", nullptr, ENOSPC, 5, false},
#ifdef EDQUOT
        {"EDQUOT", nullptr, EDQUOT, 5, false},
#endif
        {"ENAMETOOLONG", nullptr, ENAMETOOLONG, 3, false}, {"EIO", nullptr, EIO, 3, false},
        {"a folder", [](FilesLinksTest& t) { ASSERT_TRUE(make_dir(t.home + "/CAREER.$$$")); }, EISDIR, 5, true},
    };
#ifndef _WIN32
    cases.push_back({"a socket",
                     [](FilesLinksTest& t) {
                         sockaddr_un address{};
                         address.sun_family = AF_UNIX;
                         std::snprintf(address.sun_path, sizeof address.sun_path, "CAREER.$$$");
                         const fs::path here = fs::current_path();
                         fs::current_path(t.home);  // the socket's path has little room
                         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
                         ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                         ::close(s);
                         fs::current_path(here);
                     },
                     ENXIO, 5, true});
    cases.push_back({"a named pipe",
                     [](FilesLinksTest& t) { ASSERT_EQ(mkfifo((t.home + "/CAREER.$$$").c_str(), 0666), 0); }, EINVAL,
                     5, true});
    cases.push_back({"a link", [](FilesLinksTest& t) { t.link("CAREER.$$$", "../outside/victim.txt"); }, ELOOP, 5, true});
#endif
    layer.write_failed = [](const char* name, int32_t error) {
        told.push_back(std::string("failed ") + name + " " + std::to_string(error));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        let_go();
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
        rehold();
        told.clear();
        refused_with = c.error;
        if (c.arrange) c.arrange(*this);
        else platform_open_hook = [](const char* path) { return std::strstr(path, "CAREER.$$$") ? refused_with : 0; };
        EXPECT_EQ(create("CAREER.$$$"), -c.answer);
        platform_open_hook = nullptr;
        // Told by the layer as often as it met it, said by the host once for
        // each path: one path (or save), with that error.
        std::vector<std::string> said;
        for (const std::string& t : told) {
            const std::string line = (t.rfind("failed ", 0) == 0 ? "failed " : "path ") + t.substr(t.find(' ') + 1);
            if (std::find(said.begin(), said.end(), line) == said.end()) said.push_back(line);
        }
        const std::string expected = c.by_path ? "path " + home + "/CAREER.$$$ " + std::to_string(c.error)
                                               : "failed CAREER.$$$ " + std::to_string(c.error);
        EXPECT_EQ(said, std::vector<std::string>{expected});
        dos_close_all();
    }
}

// What the game wrote, made a named pipe before its rename, is no file to
// move: the rename neither waits nor moves it, the save stays as it was and
// the pipe is told by its path. A save that is a pipe is no file the game
// finds, and a note of the save pair that is one holds no start.
TEST_P(FilesLinksTest, APipeInASavesPlaceHoldsNothingUp) {
#ifdef _WIN32
    GTEST_SKIP() << "named pipes in a folder are POSIX's";
#else
    write_text(home + "/CAREER.DAT", "old career");
    const int h = create("CAREER.$$$");
    ASSERT_GE(h, 0);
    ASSERT_EQ(write(h, "new career"), 10);
    ASSERT_EQ(close(h), 1);
    ASSERT_EQ(mkfifo((home + "/pipe").c_str(), 0666), 0);
    fs::rename(home + "/pipe", home + "/CAREER.$$$");
    put_text(DS, 0x0200, "CAREER.DAT");
    cpu_regs.ES = DS;
    cpu_regs.DI = 0x0200;
    name_call(0x56, 0, "CAREER.$$$");
    EXPECT_EQ(cpu_regs.CF, 1);
    EXPECT_EQ(cpu_regs.AX, 5);
    EXPECT_EQ(file_text(home + "/CAREER.DAT"), "old career");
    EXPECT_EQ(told, std::vector<std::string>{"write " + home + "/CAREER.$$$ " + std::to_string(EINVAL)});
    // Made a pipe after the look-up found the file: the rename still
    // neither opens it again by its name nor moves it.
    errno = 0;
    EXPECT_FALSE(dos_replace_by_rename((home + "/CAREER.$$$").c_str(), (home + "/CAREER.DAT").c_str()));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(file_text(home + "/CAREER.DAT"), "old career");

    told.clear();
    ASSERT_EQ(mkfifo((home + "/ROSTER.DAT").c_str(), 0666), 0);
    EXPECT_EQ(open("ROSTER.DAT", 0), -2);
    EXPECT_EQ(told, std::vector<std::string>{"read " + home + "/ROSTER.DAT " + std::to_string(EINVAL)});

    ASSERT_EQ(mkfifo((home + "/.jabwell-saving").c_str(), 0666), 0);
    finish_saves(home);  // returns: the pipe is not waited on
    EXPECT_EQ(file_text(home + "/CAREER.DAT"), "old career");
#endif
}

// The folder the game writes in, reached by a link, held from the start of
// the run: the link turned to another player's folder before a save, at the
// save's create, at its rename or at the kept copy's open leads nothing
// there; every file of the save (its temporary file, the kept copy, the
// save itself) is made in the folder held, and the other folder is left as
// it was.
namespace {
std::string turn_link, turn_to;
bool turned_now;
void turn_now() {
    if (turned_now || turn_link.empty()) return;
    turned_now = true;
    fs::remove(turn_link);
    fs::create_directory_symlink(turn_to, turn_link);
}
}  // namespace

TEST_P(FilesLinksTest, AFolderPathTurnedDuringPlayLeadsNoSaveElsewhere) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need rights on Windows";
#endif
    struct Case {
        const char* what;
        int open_at;    // the turn at this open for writing (0: none)
        bool at_rename; // at the folder call of the save's rename
        bool at_kept;   // at the kept copies' folder's open
    };
    const Case cases[] = {
        {"before the save", 0, false, false},
        {"at the temporary file's create", 1, false, false},
        {"at the save's rename", 0, true, false},
        {"at the kept copy's folder", 0, false, true},
    };
    static int opens;
    static const Case* now;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string held_at = home + "-A", other = home + "-B";
        let_go();
        fs::remove_all(home);
        fs::remove_all(held_at);
        fs::remove_all(other);
        ASSERT_TRUE(make_dir(held_at));
        ASSERT_TRUE(make_dir(other));
        write_text(held_at + "/ROSTER.DAT", "this player's roster");
        write_text(other + "/ROSTER.DAT", "the other player's roster");
        fs::create_directory_symlink(held_at, home);
        rehold();  // the run's start: the path resolved once
        turn_link = home;
        turn_to = other;
        turned_now = false;
        opens = 0;
        now = &c;
        if (!c.open_at && !c.at_rename && !c.at_kept) turn_now();
        platform_open_hook = [](const char*) {
            if (now->open_at && ++opens == now->open_at) turn_now();
            return 0;
        };
        platform_folder_hook = [](const char* call, const char* path) {
            if (now->at_rename && std::strcmp(call, "rename") == 0 && std::strstr(path, "ROSTER.$$$")) turn_now();
            if (now->at_kept && std::strcmp(call, "open") == 0) turn_now();
            return 0;
        };
        EXPECT_EQ(save_as("ROSTER.$$$", "ROSTER.DAT", "the new roster"), 0);
        platform_open_hook = nullptr;
        platform_folder_hook = nullptr;
        dos_close_all();
        EXPECT_TRUE(turned_now);
        EXPECT_EQ(listing(other), std::vector<std::string>{"ROSTER.DAT"});
        EXPECT_EQ(file_text(other + "/ROSTER.DAT"), "the other player's roster");
        EXPECT_EQ(file_text(held_at + "/ROSTER.DAT"), "the new roster");
        EXPECT_EQ(file_text(held_at + "/kept/ROSTER.DAT"), "this player's roster");
        fs::remove(home);
        fs::remove_all(held_at);
        fs::remove_all(other);
        ASSERT_TRUE(make_dir(home));
        rehold();
    }
    turn_link.clear();
}

INSTANTIATE_TEST_SUITE_P(BothForms, FilesLinksTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SaveFolderBesideImages" : "FolderOfTheFloppiesFiles";
                         });
INSTANTIATE_TEST_SUITE_P(ImagesForm, SaveFolderLinksTest, ::testing::Values(true),
                         [](const ::testing::TestParamInfo<bool>&) { return "SaveFolderBesideImages"; });

}  // namespace JABWELL_TEST_ID
