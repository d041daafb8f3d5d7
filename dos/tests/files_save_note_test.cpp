// The note the records' and the career's saves keep in their folder, as the
// next start reads it: outside input, since a folder of the floppies' files
// is written into directly and may come from an archive the player unpacked.
// A note is acted on only when it is whole and names only the running
// program's saves; any other is acted on not at all, set aside into kept/
// and said once. And what is in the way of the note is said, at start and
// when a save goes on without it.
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dos/tests/files_fixture.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/tests/folder_swap.h"

namespace JABWELL_TEST_ID {

namespace fs = std::filesystem;

class SaveNoteTest : public FilesTest {
public:
    SaveNoteTest() : FilesTest(Reach::others) {}  // a start is made as nobody
    std::string home, outside;  // home: the folder of the floppies' files
    static inline std::vector<std::string> apart;

    void SetUp() override {
        FilesTest::SetUp();
        home = game;
        outside = tmp.file("outside");
        ASSERT_TRUE(make_dir(outside));
        write_text(outside + "/victim.txt", "the player's own file");
        write_text(home + "/RECORDS.DAT", "new records");
        write_text(home + "/CAREER.DAT", "old career");
        apart.clear();
        layer.save_pair = [](const char* name) -> int32_t {
            return platform_names_equal_nocase(name, "RECORDS.DAT")  ? 1
                   : platform_names_equal_nocase(name, "CAREER.DAT") ? 2
                                                                     : 0;
        };
        layer.pair_apart = [](const char* path, int32_t error) {
            apart.push_back(std::string(path) + " " + std::to_string(error));
        };
    }
    std::vector<std::string> start() { return finish_saves(home); }
    // The sum of a career's bytes as the note gives it (FNV-1a, 64 bits).
    static std::string sum_line(const std::string& bytes) {
        uint64_t sum = 0xcbf29ce484222325ull;
        for (const unsigned char c : bytes) sum = (sum ^ c) * 0x100000001b3ull;
        char text[32];
        std::snprintf(text, sizeof text, "sum %016llx\n", static_cast<unsigned long long>(sum));
        return text;
    }
#ifndef _WIN32
    // A socket bound under the path (a socket's path has little room: bound
    // from its folder).
    static bool make_socket(const std::string& path) {
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        const std::string name = fs::path(path).filename().string();
        std::snprintf(at.sun_path, sizeof at.sun_path, "%s", name.c_str());
        const fs::path back = fs::current_path();
        fs::current_path(fs::path(path).parent_path());
        const bool bound = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        fs::current_path(back);
        if (s >= 0) ::close(s);
        return bound;
    }
#endif
    void note(const std::string& text) { write_text(home + "/.jabwell-saving", text); }
    // Every file under the folder (its folders' files by their path in it) with its bytes.
    static std::map<std::string, std::string> contents(const std::string& folder) {
        std::map<std::string, std::string> held;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            const std::string at = e.path().lexically_relative(folder).generic_string();
            held[at] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).generic_string()
                       : e.is_regular_file() ? file_text(e.path().string())
                                             : "<folder>";
        }
        return held;
    }
};

struct RefusedNote {
    const char* what;
    std::string text;                                // the note (unless `arrange` makes it)
    const char* old;                                 // .jabwell-saving.old's bytes, null none
    std::function<void(SaveNoteTest&)> arrange;      // more of the folder, or the note itself
    std::string reason;                              // in the line said
    bool links = false;                              // needs symbolic links or a pipe (not on Windows)
};

// A note that is not whole, not a plain file or not this program's names
// none of its words into a path: nothing in the folder or out of it
// changes but the note itself (and its old copy), moved into kept/, and it
// is said once, with its reason.
TEST_F(SaveNoteTest, ANoteThatIsNotWholeOrNamesOtherFilesIsSetAsideAndSaidOnce) {
    const std::string career_outside =
        "records RECORDS.DAT\nold yes\ncareer ../outside/victim.txt\nfrom CAREER.$$$\nsum 0123456789abcdef\nend\n";
    const std::vector<RefusedNote> cases = {
        {"records outside, none old", "records ../outside/victim.txt\nold no\nend\n", nullptr, nullptr,
         "names \"../outside/victim.txt\" where it names the records, RECORDS.DAT"},
        {"records outside, a crafted old copy", "records ../outside/victim.txt\nold yes\nend\n", "crafted bytes", nullptr,
         "names \"../outside/victim.txt\" where it names the records, RECORDS.DAT"},
        {"records outside by Windows' separators", "records ..\\outside\\victim.txt\nold no\nend\n", nullptr, nullptr,
         "names \"..\\outside\\victim.txt\" where it names the records, RECORDS.DAT"},
        {"the career's temporary file outside",
         "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom ../outside/victim.txt\nsum 0123456789abcdef\nend\n",
         "old records", nullptr,
         "names \"../outside/victim.txt\" where it names the career's temporary file, CAREER.$$$"},
        {"the career outside", career_outside, "old records",
         [](SaveNoteTest& t) { write_text(t.home + "/CAREER.$$$", "new career"); },
         "names \"../outside/victim.txt\" where it names the career, CAREER.DAT"},
        {"another program's records", "records ERECORDS.DAT\nold no\nend\n", nullptr,
         [](SaveNoteTest& t) { write_text(t.home + "/ERECORDS.DAT", "another program's records"); },
         "names \"ERECORDS.DAT\" where it names the records, RECORDS.DAT"},
        {"the records as the career's temporary file",
         "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom RECORDS.DAT\nsum 0123456789abcdef\nend\n", "old records",
         nullptr,
         "names \"RECORDS.DAT\" where it names the career's temporary file, CAREER.$$$"},
        {"cut before its old line", "records RECORDS.DAT\n", nullptr, nullptr, "is not whole"},
        {"cut in its last line", "records RECORDS.DAT\nold no\nen", nullptr, nullptr, "is not whole"},
        {"empty", "", nullptr, [](SaveNoteTest& t) { t.note(""); }, "is not whole"},
        {"an older Jabwell's, with no last line", "records RECORDS.DAT\nold yes\n", "old records", nullptr,
         "is not whole"},
        {"a line out of its form", "records RECORDS.DAT\nold maybe\nend\n", nullptr, nullptr,
         "is not in the form Jabwell writes"},
        {"lines a note has not", "records RECORDS.DAT\nold no\nold no\nend\n", nullptr, nullptr,
         "is not in the form Jabwell writes"},
        {"Windows' line ends", "records RECORDS.DAT\r\nold no\r\nend\r\n", nullptr, nullptr,
         "is not in the form Jabwell writes"},
        {"the career's lines without the sum of its bytes",
         "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom CAREER.$$$\nend\n", "old records", nullptr,
         "is not in the form Jabwell writes"},
        {"a sum out of its form",
         "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom CAREER.$$$\nsum 0123456789ABCDEF\nend\n", "old records",
         nullptr, "is not in the form Jabwell writes"},
        {"longer than a note", std::string(600, 'x') + "\nend\n", nullptr, nullptr,
         "is longer than any note Jabwell writes"},
        {"old copy said, none there", "records RECORDS.DAT\nold yes\nend\n", nullptr, nullptr,
         "says the records' old copy is beside it, and .jabwell-saving.old is not there"},
        {"old copy a folder", "records RECORDS.DAT\nold yes\nend\n", nullptr,
         [](SaveNoteTest& t) { ASSERT_TRUE(make_dir(t.home + "/.jabwell-saving.old")); },
         "says the records' old copy is beside it, and .jabwell-saving.old is a folder"},
        {"a link to a note outside", "", nullptr,
         [](SaveNoteTest& t) {
             write_text(t.outside + "/note", "records RECORDS.DAT\nold no\nend\n");
             fs::create_symlink("../outside/note", t.home + "/.jabwell-saving");
         },
         "is a link, not a note", true},
        {"old copy a link outside", "records RECORDS.DAT\nold yes\nend\n", nullptr,
         [](SaveNoteTest& t) { fs::create_symlink("../outside/victim.txt", t.home + "/.jabwell-saving.old"); },
         "says the records' old copy is beside it, and .jabwell-saving.old is a link", true},
#ifndef _WIN32
        {"a pipe", "", nullptr,
         [](SaveNoteTest& t) { ASSERT_EQ(mkfifo((t.home + "/.jabwell-saving").c_str(), 0600), 0); },
         "is not a plain file", true},
        {"old copy a pipe", "records RECORDS.DAT\nold yes\nend\n", nullptr,
         [](SaveNoteTest& t) { ASSERT_EQ(mkfifo((t.home + "/.jabwell-saving.old").c_str(), 0600), 0); },
         "says the records' old copy is beside it, and .jabwell-saving.old is not a plain file (a pipe, a socket or a "
         "device)", true},
        {"old copy a socket", "records RECORDS.DAT\nold yes\nend\n", nullptr,
         [](SaveNoteTest& t) { ASSERT_TRUE(make_socket(t.home + "/.jabwell-saving.old")); },
         "says the records' old copy is beside it, and .jabwell-saving.old is not a plain file (a pipe, a socket or a "
         "device)", true},
#endif
    };
    for (const RefusedNote& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        if (c.links) continue;  // symbolic links need rights on Windows
#endif
        let_go();
        fs::remove_all(home);
        fs::remove_all(outside);
        ASSERT_TRUE(make_dir(home));
        rehold();
        ASSERT_TRUE(make_dir(outside));
        write_text(outside + "/victim.txt", "the player's own file");
        write_text(home + "/RECORDS.DAT", "new records");
        write_text(home + "/CAREER.DAT", "old career");
        if (!c.text.empty()) note(c.text);
        if (c.old) write_text(home + "/.jabwell-saving.old", c.old);
        if (c.arrange) c.arrange(*this);
        const std::map<std::string, std::string> out_before = contents(outside);
        const std::map<std::string, std::string> home_before = contents(home);

        const std::vector<std::string> said = start();
        EXPECT_EQ(said.size(), 1u) << testing::PrintToString(said);
        const std::string line = said.empty() ? std::string() : said[0];
        EXPECT_EQ(line.rfind(home + "/.jabwell-saving, a note", 0), 0u) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_NE(line.find("nothing it says is done; it is kept as " + home + "/kept/.jabwell-saving"), std::string::npos)
            << line;
        EXPECT_EQ(line.find("put back"), std::string::npos) << line;
        EXPECT_EQ(line.find("finished"), std::string::npos) << line;
        EXPECT_EQ(contents(outside), out_before);

        // Everything stays but the note and its old copy, which are kept apart.
        std::map<std::string, std::string> home_after = {{"kept", "<folder>"}};
        for (const auto& [at, held] : home_before) home_after[(at.rfind(".jabwell-saving", 0) == 0 ? "kept/" : "") + at] = held;
        EXPECT_EQ(contents(home), home_after);
        EXPECT_EQ(start(), std::vector<std::string>{});  // said once
    }
}

struct ActedNote {
    const char* what;
    std::string text;
    std::map<std::string, std::string> before, after;  // the folder's files beside the note
    std::string said;                                  // "" nothing; HOME for the folder
};

// A whole note of this program's acts on its own saves only, and its line
// says only what was done. The note cannot be told from a crafted one (an
// archive unpacked over the folder may bring one), so what it asks costs
// nothing: the save it removes or replaces is kept in kept/ first.
TEST_F(SaveNoteTest, AWholeNoteFinishesOrUndoesThePairAndKeepsWhatItReplaces) {
    const std::string cut = "the last run was cut off between the game's saves of the records and the career: ";
    const std::string put_back = cut + "the records (RECORDS.DAT) are put back as they were, beside the career as it "
                                       "was; the records they replace are kept as HOME/kept/RECORDS.DAT.at-start";
    const std::string career_lines = "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom CAREER.$$$\n";
    const std::string gone = "the last run was cut off while the game saved the records and the career, and the "
                             "career's temporary file (CAREER.$$$) has been removed since: the career (CAREER.DAT) is "
                             "not the one it saved, so ";
    const std::vector<ActedNote> cases = {
        {"the old records put back (or a crafted old copy put in their place)", "records RECORDS.DAT\nold yes\nend\n",
         {{"RECORDS.DAT", "new records"}, {".jabwell-saving.old", "old records"}, {"CAREER.DAT", "old career"}},
         {{"RECORDS.DAT", "old records"}, {"CAREER.DAT", "old career"}, {"kept/RECORDS.DAT.at-start", "new records"}},
         put_back},
        {"the old records by the folder's spelling", "records records.dat\nold yes\nend\n",
         {{"records.dat", "new records"}, {".jabwell-saving.old", "old records"}, {"CAREER.DAT", "old career"}},
         {{"records.dat", "old records"}, {"CAREER.DAT", "old career"}, {"kept/records.dat.at-start", "new records"}},
         cut + "the records (records.dat) are put back as they were, beside the career as it was; the records they "
               "replace are kept as HOME/kept/records.dat.at-start"},
        {"the records spelt otherwise than the folder spells them", "records Records.Dat\nold yes\nend\n",
         {{"RECORDS.DAT", "new records"}, {".jabwell-saving.old", "old records"}, {"CAREER.DAT", "old career"}},
         {{"RECORDS.DAT", "old records"}, {"CAREER.DAT", "old career"}, {"kept/RECORDS.DAT.at-start", "new records"}},
         put_back},
        {"records there were none of removed (or the player's removed on a crafted note's word)",
         "records RECORDS.DAT\nold no\nend\n",
         {{"RECORDS.DAT", "new records"}, {"CAREER.DAT", "old career"}},
         {{"CAREER.DAT", "old career"}, {"kept/RECORDS.DAT.at-start", "new records"}},
         cut + "the records (RECORDS.DAT), which were not there before, are removed, beside the career as it was; they "
               "are kept as HOME/kept/RECORDS.DAT.at-start"},
        {"a copy kept before stays beside the one the start makes", "records RECORDS.DAT\nold yes\nend\n",
         {{"RECORDS.DAT", "new records"}, {".jabwell-saving.old", "old records"}, {"kept/RECORDS.DAT", "old records"},
          {"kept/RECORDS.DAT.at-start", "a start's copy"}},
         {{"RECORDS.DAT", "old records"}, {"kept/RECORDS.DAT", "old records"},
          {"kept/RECORDS.DAT.at-start", "a start's copy"}, {"kept/RECORDS.DAT.at-start.1", "new records"}},
         cut + "the records (RECORDS.DAT) are put back as they were, beside the career as it was; the records they "
               "replace are kept as HOME/kept/RECORDS.DAT.at-start.1"},
        {"none made yet, none before", "records RECORDS.DAT\nold no\nend\n",
         {{"RECORDS.$$$", "new records"}, {"CAREER.DAT", "old career"}},
         {{"RECORDS.$$$", "new records"}, {"CAREER.DAT", "old career"}},
         ""},
        {"the career's rename finished (or a crafted career put in its place)",
         career_lines + sum_line("new career") + "end\n",
         {{"RECORDS.DAT", "new records"}, {".jabwell-saving.old", "old records"}, {"CAREER.DAT", "old career"},
          {"CAREER.$$$", "new career"}},
         {{"RECORDS.DAT", "new records"}, {"CAREER.DAT", "new career"}, {"kept/CAREER.DAT.at-start", "old career"}},
         "the last run was cut off while the game saved the records and the career: the career's save (CAREER.DAT) is "
         "finished, so both are the new ones; the career it replaces is kept as HOME/kept/CAREER.DAT.at-start"},
        {"the career's rename made already", career_lines + sum_line("new career") + "end\n",
         {{"RECORDS.DAT", "new records"}, {".jabwell-saving.old", "old records"}, {"CAREER.DAT", "new career"}},
         {{"RECORDS.DAT", "new records"}, {"CAREER.DAT", "new career"}},
         ""},
        {"the career's temporary file removed since, the career the old one", career_lines + sum_line("new career") + "end\n",
         {{"RECORDS.DAT", "new records"}, {".jabwell-saving.old", "old records"}, {"CAREER.DAT", "old career"}},
         {{"RECORDS.DAT", "old records"}, {"CAREER.DAT", "old career"}, {"kept/RECORDS.DAT.at-start", "new records"}},
         gone + "the records (RECORDS.DAT) are put back as they were, beside the career as it is; the records they "
                "replace are kept as HOME/kept/RECORDS.DAT.at-start"},
        {"the career's temporary file removed since, no records before",
         "records RECORDS.DAT\nold no\ncareer CAREER.DAT\nfrom CAREER.$$$\n" + sum_line("new career") + "end\n",
         {{"RECORDS.DAT", "new records"}, {"CAREER.DAT", "old career"}},
         {{"CAREER.DAT", "old career"}, {"kept/RECORDS.DAT.at-start", "new records"}},
         gone + "the records (RECORDS.DAT), which were not there before, are removed, beside the career as it is; they "
                "are kept as HOME/kept/RECORDS.DAT.at-start"},
    };
    for (const ActedNote& c : cases) {
        SCOPED_TRACE(c.what);
        let_go();
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
        rehold();
        for (const auto& [name, bytes] : c.before) {
            if (name.rfind("kept/", 0) == 0) {
                ASSERT_TRUE(make_dir(home + "/kept"));
            }
            write_text(home + "/" + name, bytes);
        }
        note(c.text);
        const std::vector<std::string> said = start();
        std::string line = c.said;
        for (size_t at; (at = line.find("HOME")) != std::string::npos;) line.replace(at, 4, home);
        EXPECT_EQ(said, line.empty() ? std::vector<std::string>{} : std::vector<std::string>{line});
        std::map<std::string, std::string> after = c.after;
        for (const auto& [at, held] : c.after)
            if (at.rfind("kept/", 0) == 0) after["kept"] = "<folder>";
        EXPECT_EQ(contents(home), after);
        EXPECT_EQ(contents(outside), (std::map<std::string, std::string>{{"victim.txt", "the player's own file"}}));
        EXPECT_EQ(start(), std::vector<std::string>{});  // the note is gone: nothing again
    }
}

// A note the start cannot take away (another user's in a shared folder of
// mode 1777, a read-only one on Windows) would be acted on again at every
// start: it is acted on not at all, nothing in the folder changes, and that
// is said once a start.
TEST_F(SaveNoteTest, ANoteThatCannotBeRemovedIsNotActedOn) {
    static std::string refused_path;
    refused_path = home + "/.jabwell-saving";
    platform_folder_hook = [](const char* call, const char* path) {
        // The sticky bit's rule: neither removed nor renamed.
        return (std::string(call) == "remove" || std::string(call) == "rename") && path == refused_path ? EPERM : 0;
    };
    const std::string line_start = home + "/.jabwell-saving, a note on the saves that a run cut off while saving "
                                          "leaves, cannot be removed (operation not permitted): nothing it says is "
                                          "done, since it would be done again at every start; the records "
                                          "(RECORDS.DAT) and the career (CAREER.DAT) stay as they are, and may not "
                                          "be from the same save; remove it, or have its owner remove it";
    const std::vector<std::string> notes = {"records RECORDS.DAT\nold no\nend\n", "records RECORDS.DAT\nold yes\nend\n",
                                            "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom CAREER.$$$\n" +
                                                sum_line("new career") + "end\n"};
    for (const std::string& text : notes) {
        SCOPED_TRACE(text);
        let_go();
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
        rehold();
        write_text(home + "/RECORDS.DAT", "the player's records");
        write_text(home + "/CAREER.DAT", "the player's career");
        write_text(home + "/.jabwell-saving.old", "crafted records");
        write_text(home + "/CAREER.$$$", "crafted career");
        note(text);
        const std::map<std::string, std::string> before = contents(home);
        for (int run = 0; run < 2; ++run) {  // each start says it once
            EXPECT_EQ(start(), std::vector<std::string>{line_start});
            EXPECT_EQ(contents(home), before);
        }
    }
    platform_folder_hook = nullptr;

#ifdef _WIN32
    // A read-only note, which Windows does not remove.
    let_go();
    fs::remove_all(home);
    ASSERT_TRUE(make_dir(home));
    rehold();
    write_text(home + "/RECORDS.DAT", "the player's records");
    note("records RECORDS.DAT\nold no\nend\n");
    fs::permissions(home + "/.jabwell-saving", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::vector<std::string> said = start();
    ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
    EXPECT_EQ(said[0].rfind(home + "/.jabwell-saving, a note on the saves that a run cut off while saving leaves, "
                                   "cannot be removed (", 0), 0u) << said[0];
    EXPECT_EQ(file_text(home + "/RECORDS.DAT"), "the player's records");
    fs::permissions(home + "/.jabwell-saving", fs::perms::owner_write, fs::perm_options::add);
#else
    // The real shared folder: another user's note, which the sticky bit
    // keeps this user from removing (root passes it, so the start is made as
    // a user of no rights, in a process of its own).
    if (geteuid() != 0) GTEST_SKIP() << "a start as another user needs root";
    if (!tmp.closed.empty())
        GTEST_SKIP() << "other users cannot enter " << tmp.closed << ", above the test's folder: a start made as "
                     << "nobody cannot reach it";
    let_go();
    fs::remove_all(home);
    ASSERT_TRUE(make_dir(home));
    rehold();
    fs::permissions(tmp.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    ASSERT_EQ(chmod(home.c_str(), 01777), 0);
    write_text(home + "/RECORDS.DAT", "the player's records");
    note("records RECORDS.DAT\nold no\nend\n");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        std::string said;
        for (const std::string& line : start()) said += line + "\n";
        const bool written = ::write(out[1], said.data(), said.size()) == ssize_t(said.size());
        _exit(written ? 0 : 3);
    }
    ::close(out[1]);
    std::string said;
    char chunk[512];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) said.append(chunk, size_t(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(said.rfind(home + "/.jabwell-saving, a note on the saves that a run cut off while saving leaves, cannot "
                                "be removed (operation not permitted)", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(file_text(home + "/RECORDS.DAT"), "the player's records");
    EXPECT_TRUE(fs::exists(home + "/.jabwell-saving"));
#endif
}

// The run killed at the career's rename, and its temporary file then
// removed (as a cleaner of .$$$ files does): the career is the old one, so
// the next start puts the records back (the new ones kept) and says why; a
// run killed just after the rename leaves both new, and nothing is said.
TEST_F(SaveNoteTest, ACareerWhoseTemporaryFileWentGivesTheOldPair) {
    struct Killed {};
    static const char* kill_at;
    for (const char* at : {"career renaming", "career renamed"}) {
        SCOPED_TRACE(at);
        let_go();
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
        rehold();
        write_text(home + "/RECORDS.DAT", "old records");
        write_text(home + "/CAREER.DAT", "old career");
        kill_at = at;
        dos_save_step_hook = [](const char* step) {
            if (std::string(step) == kill_at) throw Killed{};
        };
        bool killed = false;
        try {
            ASSERT_EQ(save_as("RECORDS.$$$", "RECORDS.DAT", "new records"), 0);
            save_as("CAREER.$$$", "CAREER.DAT", "new career");
        } catch (const Killed&) {
            killed = true;
        }
        dos_save_step_hook = nullptr;
        ASSERT_TRUE(killed);
        dos_close_all();
        fs::remove(home + "/CAREER.$$$");  // a cleaner of *.$$$ files
        const std::vector<std::string> said = start();
        const bool before_rename = std::string(at) == "career renaming";
        EXPECT_EQ(file_text(home + "/RECORDS.DAT"), before_rename ? "old records" : "new records");
        EXPECT_EQ(file_text(home + "/CAREER.DAT"), before_rename ? "old career" : "new career");
        EXPECT_FALSE(fs::exists(home + "/.jabwell-saving"));
        EXPECT_FALSE(fs::exists(home + "/.jabwell-saving.old"));
        if (before_rename) {
            EXPECT_EQ(said, std::vector<std::string>{
                                "the last run was cut off while the game saved the records and the career, and the "
                                "career's temporary file (CAREER.$$$) has been removed since: the career (CAREER.DAT) "
                                "is not the one it saved, so the records (RECORDS.DAT) are put back as they were, "
                                "beside the career as it is; the records they replace are kept as " + home +
                                "/kept/RECORDS.DAT.at-start"});
            EXPECT_EQ(file_text(home + "/kept/RECORDS.DAT.at-start"), "new records");
        } else {
            EXPECT_EQ(said, std::vector<std::string>{});
        }
    }
}

struct CutOffSave {
    const char* what;
    const char* killed_at;   // the save's step the run was killed at
    bool records_before;     // the folder held records before the run
    bool cleaner;            // the career's temporary file removed after the kill
    const char* must_reach;  // a kill point the start's recovery must pass ("" none)
};

// Every call the start's recovery makes (each folder call before it is made,
// each file step after it, each of the recovery's own steps) is a kill
// point: the start killed there, then a start, leaves the records and the
// career both old or both new, no note behind, and every save that a start
// replaced or removed kept in kept/. The first row is a bout killed at the
// career's rename, then a start killed at its rename of CAREER.$$$, then a
// start.
TEST_F(SaveNoteTest, AStartKilledAtAnyCallOfItsRecoveryLeavesOneGeneration) {
    struct Killed {};
    static int countdown;
    static std::string reached;  // the kill point of the start
    const std::vector<CutOffSave> cases = {
        {"the career's rename to finish", "career renaming", true, false, "rename CAREER.$$$"},
        {"the records to put back before their rename", "records renaming", true, false, "rename .jabwell-saving.old"},
        {"the career's temporary file gone: the records there were none of to remove", "career renaming", false, true,
         "remove RECORDS.DAT"},
        {"the career's temporary file gone: the records to put back", "career renaming", true, true,
         "rename .jabwell-saving.old"},
        {"the career's rename made", "career renamed", true, false, ""},
    };
    for (const CutOffSave& c : cases) {
        bool reached_it = *c.must_reach == 0;
        int kills = 0;
        for (int kill = 1;; ++kill) {
            SCOPED_TRACE(std::string(c.what) + ", the start killed at its call " + std::to_string(kill));
            let_go();
            fs::remove_all(home);
            ASSERT_TRUE(make_dir(home));
            rehold();
            if (c.records_before) write_text(home + "/RECORDS.DAT", "old records");
            write_text(home + "/CAREER.DAT", "old career");
            static const char* run_kill;
            run_kill = c.killed_at;
            dos_save_step_hook = [](const char* step) {
                if (std::string(step) == run_kill) throw Killed{};
            };
            try {
                ASSERT_EQ(save_as("RECORDS.$$$", "RECORDS.DAT", "new records"), 0);
                save_as("CAREER.$$$", "CAREER.DAT", "new career");
            } catch (const Killed&) {
            }
            dos_save_step_hook = nullptr;
            dos_close_all();
            if (c.cleaner) fs::remove(home + "/CAREER.$$$");
            // What the run left under the pair's names: each a save a start may replace.
            const std::map<std::string, std::string> left = contents(home);

            countdown = kill;
            reached.clear();
            dos_save_step_hook = [](const char* step) {
                if (--countdown == 0) throw Killed{};
                (void)step;
            };
            platform_folder_hook = [](const char* call, const char* path) {
                if (--countdown == 0) {
                    reached = std::string(call) + " " + fs::path(path).filename().string();
                    throw Killed{};
                }
                return 0;
            };
            platform_file_step_hook = [](const char*, std::FILE* open) {
                if (--countdown != 0) return;
                if (open) std::fclose(open);  // as the killed run's end would
                throw Killed{};
            };
            bool whole = false;
            try {
                start();
                whole = true;
            } catch (const Killed&) {
                ++kills;
            }
            dos_save_step_hook = nullptr;
            platform_folder_hook = nullptr;
            platform_file_step_hook = nullptr;
            if (reached == c.must_reach) reached_it = true;
            const std::vector<std::string> said = start();

            const std::string records = fs::exists(home + "/RECORDS.DAT") ? file_text(home + "/RECORDS.DAT") : "none";
            const std::string career = file_text(home + "/CAREER.DAT");
            const std::string old_records = c.records_before ? "old records" : "none";
            EXPECT_TRUE((records == old_records && career == "old career") ||
                        (records == "new records" && career == "new career"))
                << records << " / " << career << " " << testing::PrintToString(said);
            EXPECT_FALSE(fs::exists(home + "/.jabwell-saving"));
            EXPECT_FALSE(fs::exists(home + "/.jabwell-saving.taken"));
            EXPECT_LE(said.size(), 1u) << testing::PrintToString(said);
            // Each save of the pair the run left that is no longer in place is in kept/.
            std::vector<std::string> kept;
            if (fs::is_directory(home + "/kept"))
                for (const auto& e : fs::directory_iterator(home + "/kept")) kept.push_back(file_text(e.path().string()));
            for (const char* name : {"RECORDS.DAT", "CAREER.DAT"}) {
                const auto was = left.find(name);
                if (was == left.end() || (fs::exists(home + "/" + name) && file_text(home + "/" + name) == was->second))
                    continue;
                EXPECT_NE(std::find(kept.begin(), kept.end(), was->second), kept.end())
                    << name << " (" << was->second << ") is not kept: " << testing::PrintToString(kept);
            }
            if (whole) break;
        }
        EXPECT_GE(kills, 3) << c.what;
        EXPECT_TRUE(reached_it) << c.what << ": no kill at " << c.must_reach;
    }
}

// A note under the name a start gives the note it takes is trusted no more
// than the note: one not whole, not a plain file or naming other files is
// set aside and said, nothing else moving; a whole one is acted on as a
// note is, the save it costs kept first.
TEST_F(SaveNoteTest, ANoteInTheTakenStateIsCheckedAsANoteIs) {
    const struct {
        const char* what;
        std::string text;  // "" a link to a note outside
        std::string reason;
    } refused[] = {
        {"records outside", "records ../outside/victim.txt\nold no\nend\n",
         "names \"../outside/victim.txt\" where it names the records, RECORDS.DAT"},
        {"Windows' line ends", "records RECORDS.DAT\r\nold no\r\nend\r\n", "is not in the form Jabwell writes"},
        {"cut off", "records RECORDS.DAT\nold no\n",
         "is not whole (it lacks its last line, as a note cut off while it was written, or one an older Jabwell left, "
         "does)"},
#ifndef _WIN32
        {"a link to a note outside", "", "is a link, not a note"},
#endif
    };
    const std::string taken = home + "/.jabwell-saving.taken";
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        let_go();
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
        rehold();
        write_text(home + "/RECORDS.DAT", "new records");
        write_text(home + "/CAREER.DAT", "old career");
        if (c.text.empty()) {
            write_text(outside + "/note", "records RECORDS.DAT\nold no\nend\n");
            fs::create_symlink("../outside/note", taken);
        } else {
            write_text(taken, c.text);
        }
        const std::map<std::string, std::string> out_before = contents(outside);
        const std::vector<std::string> said = start();
        ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
        EXPECT_EQ(said[0].rfind(taken + ", a note on the saves that a start took to act on and was cut off with, " +
                                    c.reason + ": nothing it says is done; it is kept as " + home +
                                    "/kept/.jabwell-saving.taken;",
                                0),
                  0u) << said[0];
        EXPECT_EQ(contents(outside), out_before);
        EXPECT_EQ(file_text(home + "/RECORDS.DAT"), "new records");
        EXPECT_EQ(file_text(home + "/CAREER.DAT"), "old career");
        EXPECT_FALSE(fs::exists(taken));
    }

    // Whole: the records it says were not there before are removed, kept first.
    let_go();
    fs::remove_all(home);
    ASSERT_TRUE(make_dir(home));
    rehold();
    write_text(home + "/RECORDS.DAT", "the player's records");
    write_text(taken, "records RECORDS.DAT\nold no\nend\n");
    const std::vector<std::string> said = start();
    ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
    EXPECT_NE(said[0].find("they are kept as " + home + "/kept/RECORDS.DAT.at-start"), std::string::npos) << said[0];
    EXPECT_EQ(file_text(home + "/kept/RECORDS.DAT.at-start"), "the player's records");
    EXPECT_FALSE(fs::exists(taken));
    EXPECT_EQ(start(), std::vector<std::string>{});

    // A folder under the name: moved out of the way first, then a note is acted on.
    ASSERT_TRUE(make_dir(taken));
    write_text(home + "/RECORDS.DAT", "new records");
    note("records RECORDS.DAT\nold no\nend\n");
    const std::vector<std::string> lines = start();
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], taken + " is a folder where Jabwell keeps its note on the saves while a start acts on it: it is "
                                "kept as " + home + "/kept/.jabwell-saving.taken, so that a note on the saves can be "
                                "acted on again");
    EXPECT_NE(lines[1].find("are removed"), std::string::npos) << lines[1];
    EXPECT_FALSE(fs::exists(home + "/RECORDS.DAT"));
    EXPECT_FALSE(fs::exists(home + "/.jabwell-saving"));
}

// No copy in kept/ is replaced: the copy a start's act on a crafted note
// makes of the player's records outlasts the bouts after it (whose own
// copies are bounded, never its), and a second refused note set aside with
// its old copy goes beside the first's, each line naming the copy made.
TEST_F(SaveNoteTest, NoCopyInKeptIsEverReplaced) {
    // A crafted note whose old copy is valid: the player's records are put away.
    write_text(home + "/RECORDS.DAT", "the player's records");
    write_text(home + "/.jabwell-saving.old", "crafted records");
    note("records RECORDS.DAT\nold yes\nend\n");
    std::vector<std::string> said = start();
    ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
    EXPECT_NE(said[0].find("the records they replace are kept as " + home + "/kept/RECORDS.DAT.at-start"),
              std::string::npos) << said[0];
    for (const char* bytes : {"bout 1", "bout 2", "bout 3", "bout 4", "bout 5"})
        ASSERT_EQ(save_as("RECORDS.$$$", "RECORDS.DAT", bytes), 0);
    dos_save_pair_close();
    EXPECT_EQ(file_text(home + "/kept/RECORDS.DAT.at-start"), "the player's records");
    const std::map<std::string, std::string> kept = contents(home + "/kept");
    EXPECT_EQ(kept, (std::map<std::string, std::string>{{"RECORDS.DAT.2", "bout 2"},
                                                         {"RECORDS.DAT.3", "bout 3"},
                                                         {"RECORDS.DAT.4", "bout 4"},
                                                         {"RECORDS.DAT.at-start", "the player's records"}}));

    // Two refused notes, one after the other: the second's set-asides go beside the first's.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"records RECORDS.DAT\nold yes\nend", "the old records of the first note"},
        {"records RECORDS.DAT\r\nold yes\r\nend\r\n", "the old records of the second note"},
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i].first);
        note(refused[i].first);
        write_text(home + "/.jabwell-saving.old", refused[i].second);
        said = start();
        ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
        const std::string number = i == 0 ? "" : "." + std::to_string(i);
        EXPECT_NE(said[0].find("it is kept as " + home + "/kept/.jabwell-saving" + number + ", with " + home +
                               "/kept/.jabwell-saving.old" + number + ";"),
                  std::string::npos) << said[0];
    }
    EXPECT_EQ(file_text(home + "/kept/.jabwell-saving.old"), "the old records of the first note");
    EXPECT_EQ(file_text(home + "/kept/.jabwell-saving.old.1"), "the old records of the second note");
    EXPECT_EQ(file_text(home + "/kept/.jabwell-saving"), "records RECORDS.DAT\nold yes\nend");
    EXPECT_EQ(file_text(home + "/kept/RECORDS.DAT.at-start"), "the player's records");
}

// Each copy claims its name in the one call that makes it: a name taken
// between the look at kept/ and the rename (a file, a folder, a link) is
// left as it is, and the copy goes under the next.
TEST_F(SaveNoteTest, AKeptNameTakenAtTheCallIsLeftAndTheNextIsUsed) {
    static std::string at, kept;
    static int kind;
    for (kind = 0; kind < 3; ++kind) {
#ifdef _WIN32
        if (kind == 2) continue;  // symbolic links need rights on Windows
#endif
        SCOPED_TRACE(kind);
        let_go();
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home + "/kept"));
        rehold();
        write_text(home + "/RECORDS.DAT", "the player's records");
        write_text(home + "/.jabwell-saving", "not a note");
        kept = home + "/kept";
        at = home + "/.jabwell-saving";
        // Before the set-aside's rename, another takes kept/.jabwell-saving.
        platform_folder_hook = [](const char* call, const char* path) {
            if (std::string(call) != "rename" || path != at) return 0;
            at.clear();
            if (kind == 0) write_text(kept + "/.jabwell-saving", "another's file");
            else if (kind == 1) make_dir(kept + "/.jabwell-saving");
            else fs::create_symlink("../RECORDS.DAT", kept + "/.jabwell-saving");
            return 0;
        };
        const std::vector<std::string> said = start();
        platform_folder_hook = nullptr;
        ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
        EXPECT_NE(said[0].find("it is kept as " + kept + "/.jabwell-saving.1;"), std::string::npos) << said[0];
        EXPECT_EQ(file_text(kept + "/.jabwell-saving.1"), "not a note");
        const fs::file_status there = fs::symlink_status(kept + "/.jabwell-saving");
        EXPECT_EQ(there.type(), kind == 0 ? fs::file_type::regular : kind == 1 ? fs::file_type::directory
                                                                                : fs::file_type::symlink);
        if (kind == 0) {
            EXPECT_EQ(file_text(kept + "/.jabwell-saving"), "another's file");
        }
        EXPECT_EQ(file_text(home + "/RECORDS.DAT"), "the player's records");
    }
}

// kept/ swapped for a link to a folder outside between Jabwell's look at it
// and its call (the race held open there by the hooks): the bout's copy of
// the save it replaces, the start's copy of the records a note removes and
// its set-aside of a note all land in the kept/ that was opened, and nothing
// outside is written, moved or removed. Where the host keeps an opened
// folder where it is (Windows), the swap itself is refused.
TEST_F(SaveNoteTest, AKeptSwappedForALinkAtTheCallLeadsNothingOut) {
    const struct {
        const char* what;
        const char* at;      // the path in home where the swap is made
        bool by_open;        // at the open of a new file (else before a rename)
        const char* name;    // what lands in kept/
        std::string bytes;   // its bytes there
        std::function<void(SaveNoteTest&)> act;
    } cases[] = {
        {"the bout's copy of the career it replaces", "kept/CAREER.DAT.tmp", true, "CAREER.DAT", "old career",
         [](SaveNoteTest&) { EXPECT_EQ(save_as("CAREER.$$$", "CAREER.DAT", "new career"), 0); }},
        {"the start's copy of the records a note removes", "kept/RECORDS.DAT.at-start.tmp", true, "RECORDS.DAT.at-start",
         "new records",
         [](SaveNoteTest& t) {
             t.note("records RECORDS.DAT\nold no\nend\n");
             EXPECT_EQ(t.start().size(), 1u);
         }},
        {"the start's set-aside of a note it refuses", ".jabwell-saving", false, ".jabwell-saving", "not a note",
         [](SaveNoteTest& t) {
             t.note("not a note");
             EXPECT_EQ(t.start().size(), 1u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        let_go();
        fs::remove_all(home);
        fs::remove_all(outside);
        ASSERT_TRUE(make_dir(home + "/kept"));
        rehold();
        ASSERT_TRUE(make_dir(outside));
        write_text(home + "/RECORDS.DAT", "new records");
        write_text(home + "/CAREER.DAT", "old career");
        write_text(outside + "/" + c.name, "the player's own file");
        const std::map<std::string, std::string> out_before = contents(outside);
        folder_swap_at = FolderSwapAt{home + "/" + c.at, home + "/kept", outside};
        if (c.by_open)
            platform_open_hook = swap_when_at;
        else
            platform_folder_hook = [](const char*, const char* path) { return swap_when_at(path); };
        c.act(*this);
        platform_open_hook = nullptr;
        platform_folder_hook = nullptr;
        EXPECT_TRUE(folder_swap_at.made);
        EXPECT_EQ(contents(outside), out_before);
        const std::string landed = fs::exists(home + "/kept.moved") ? home + "/kept.moved" : home + "/kept";
        EXPECT_EQ(file_text(landed + "/" + c.name), c.bytes);
    }
}

// A folder under one of the note's names: the start moves it into kept/ and
// says so, and the pair is one generation again; one that cannot be moved
// is said at start, once, with what it costs. One that comes while the game
// runs is told when the records are saved without the note.
TEST_F(SaveNoteTest, AFolderInTheNotesWayIsSaidAndSetAside) {
    for (const char* name : {".jabwell-saving", ".jabwell-saving.old", ".jabwell-saving.tmp", ".jabwell-saving.old.tmp"}) {
        SCOPED_TRACE(name);
        let_go();
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
        rehold();
        write_text(home + "/RECORDS.DAT", "old records");
        write_text(home + "/CAREER.DAT", "old career");
        ASSERT_TRUE(make_dir(home + "/" + name));
        apart.clear();
        ASSERT_EQ(save_as("RECORDS.$$$", "RECORDS.DAT", "new records"), 0);  // the run killed after this
        EXPECT_EQ(apart, std::vector<std::string>{home + "/" + name + " " + std::to_string(EISDIR)});
        EXPECT_EQ(file_text(home + "/RECORDS.DAT"), "new records");
        dos_close_all();

        const std::vector<std::string> said = start();
        EXPECT_EQ(said.size(), 1u) << testing::PrintToString(said);
        const std::string line = said.empty() ? std::string() : said[0];
        EXPECT_NE(line.find(home + "/" + name), std::string::npos) << line;
        EXPECT_NE(line.find("is kept as " + home + "/kept/" + name), std::string::npos) << line;
        EXPECT_TRUE(fs::is_directory(home + "/kept/" + name));
        EXPECT_FALSE(fs::exists(home + "/" + name));

        // Out of the way: the pair is one generation again.
        write_text(home + "/RECORDS.DAT", "old records");
        apart.clear();
        ASSERT_EQ(save_as("RECORDS.$$$", "RECORDS.DAT", "new records"), 0);
        EXPECT_EQ(apart, std::vector<std::string>{});
        dos_close_all();
        EXPECT_EQ(start(), std::vector<std::string>{"the last run was cut off between the game's saves of the records "
                                                    "and the career: the records (RECORDS.DAT) are put back as they "
                                                    "were, beside the career as it was; the records they replace are "
                                                    "kept as " + home + "/kept/RECORDS.DAT.at-start"});
        EXPECT_EQ(file_text(home + "/RECORDS.DAT"), "old records");
    }

    // kept/ a file: the folder stays, said at start; the run's saves say it no more.
    let_go();
    fs::remove_all(home);
    ASSERT_TRUE(make_dir(home + "/.jabwell-saving.old"));
    rehold();
    write_text(home + "/kept", "a file of the player's");
    write_text(home + "/RECORDS.DAT", "old records");
    const std::vector<std::string> said = start();
    EXPECT_EQ(said.size(), 1u) << testing::PrintToString(said);
    const std::string line = said.empty() ? std::string() : said[0];
    EXPECT_NE(line.find(home + "/.jabwell-saving.old is a folder"), std::string::npos) << line;
    EXPECT_NE(line.find("stays where it is"), std::string::npos) << line;
    EXPECT_NE(line.find("a run cut off between them leaves the new records beside the old career"), std::string::npos)
        << line;
    apart.clear();
    ASSERT_EQ(save_as("RECORDS.$$$", "RECORDS.DAT", "new records"), 0);
    EXPECT_EQ(apart, std::vector<std::string>{});
    EXPECT_EQ(file_text(home + "/RECORDS.DAT"), "new records");
}

}  // namespace JABWELL_TEST_ID
