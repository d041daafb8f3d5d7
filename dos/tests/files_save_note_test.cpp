// The note the records' and the career's saves keep in their folder, as the
// next start reads it: outside input, since a folder of the floppies' files
// is written into directly and may come from an archive the player unpacked.
// A note is acted on only when it is whole and names only the running
// program's saves; any other is acted on not at all, set aside into kept/
// and said once. And what is in the way of the note is said, at start and
// when a save goes on without it.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dos/tests/files_fixture.h"
#include "platform/files.h"

namespace JABWELL_TEST_ID {

namespace fs = std::filesystem;

class SaveNoteTest : public FilesTest {
public:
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
    std::vector<std::string> start() { return dos_finish_saves(home.c_str(), "RECORDS.DAT", "CAREER.DAT"); }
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
    const std::string career_outside = "records RECORDS.DAT\nold yes\ncareer ../outside/victim.txt\nfrom CAREER.$$$\nend\n";
    const std::vector<RefusedNote> cases = {
        {"records outside, none old", "records ../outside/victim.txt\nold no\nend\n", nullptr, nullptr,
         "names \"../outside/victim.txt\" where it names the records, RECORDS.DAT"},
        {"records outside, a crafted old copy", "records ../outside/victim.txt\nold yes\nend\n", "crafted bytes", nullptr,
         "names \"../outside/victim.txt\" where it names the records, RECORDS.DAT"},
        {"records outside by Windows' separators", "records ..\\outside\\victim.txt\nold no\nend\n", nullptr, nullptr,
         "names \"..\\outside\\victim.txt\" where it names the records, RECORDS.DAT"},
        {"the career's temporary file outside",
         "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom ../outside/victim.txt\nend\n", "old records", nullptr,
         "names \"../outside/victim.txt\" where it names the career's temporary file, CAREER.$$$"},
        {"the career outside", career_outside, "old records",
         [](SaveNoteTest& t) { write_text(t.home + "/CAREER.$$$", "new career"); },
         "names \"../outside/victim.txt\" where it names the career, CAREER.DAT"},
        {"another program's records", "records ERECORDS.DAT\nold no\nend\n", nullptr,
         [](SaveNoteTest& t) { write_text(t.home + "/ERECORDS.DAT", "another program's records"); },
         "names \"ERECORDS.DAT\" where it names the records, RECORDS.DAT"},
        {"the records as the career's temporary file",
         "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom RECORDS.DAT\nend\n", "old records", nullptr,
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
#endif
    };
    for (const RefusedNote& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        if (c.links) continue;  // symbolic links need rights on Windows
#endif
        fs::remove_all(home);
        fs::remove_all(outside);
        ASSERT_TRUE(make_dir(home));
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
    std::string said;                                  // "" nothing
};

// A whole note of this program's acts on its own saves only, and its line
// says only what was done.
TEST_F(SaveNoteTest, AWholeNoteFinishesOrUndoesThePairAndSaysWhatWasDone) {
    const std::string put_back = "the last run was cut off between the game's saves of the records and the career: the "
                                 "records (RECORDS.DAT) are put back as they were, beside the career as it was";
    const std::vector<ActedNote> cases = {
        {"the old records put back", "records RECORDS.DAT\nold yes\nend\n",
         {{"RECORDS.DAT", "new records"}, {".jabwell-saving.old", "old records"}, {"CAREER.DAT", "old career"}},
         {{"RECORDS.DAT", "old records"}, {"CAREER.DAT", "old career"}},
         put_back},
        {"the old records by the folder's spelling", "records records.dat\nold yes\nend\n",
         {{"records.dat", "new records"}, {".jabwell-saving.old", "old records"}, {"CAREER.DAT", "old career"}},
         {{"records.dat", "old records"}, {"CAREER.DAT", "old career"}},
         "the last run was cut off between the game's saves of the records and the career: the records (records.dat) "
         "are put back as they were, beside the career as it was"},
        {"the records spelt otherwise than the folder spells them", "records Records.Dat\nold yes\nend\n",
         {{"RECORDS.DAT", "new records"}, {".jabwell-saving.old", "old records"}, {"CAREER.DAT", "old career"}},
         {{"RECORDS.DAT", "old records"}, {"CAREER.DAT", "old career"}},
         put_back},
        {"records there were none of removed", "records RECORDS.DAT\nold no\nend\n",
         {{"RECORDS.DAT", "new records"}, {"CAREER.DAT", "old career"}},
         {{"CAREER.DAT", "old career"}},
         "the last run was cut off between the game's saves of the records and the career: the records (RECORDS.DAT), "
         "which were not there before, are removed, beside the career as it was"},
        {"none made yet, none before", "records RECORDS.DAT\nold no\nend\n",
         {{"RECORDS.$$$", "new records"}, {"CAREER.DAT", "old career"}},
         {{"RECORDS.$$$", "new records"}, {"CAREER.DAT", "old career"}},
         ""},
        {"the career's rename finished", "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom CAREER.$$$\nend\n",
         {{"RECORDS.DAT", "new records"}, {".jabwell-saving.old", "old records"}, {"CAREER.DAT", "old career"},
          {"CAREER.$$$", "new career"}},
         {{"RECORDS.DAT", "new records"}, {"CAREER.DAT", "new career"}},
         "the last run was cut off while the game saved the records and the career: the career's save (CAREER.DAT) is "
         "finished, so both are the new ones"},
        {"the career's rename made already", "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom CAREER.$$$\nend\n",
         {{"RECORDS.DAT", "new records"}, {".jabwell-saving.old", "old records"}, {"CAREER.DAT", "new career"}},
         {{"RECORDS.DAT", "new records"}, {"CAREER.DAT", "new career"}},
         ""},
    };
    for (const ActedNote& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
        for (const auto& [name, bytes] : c.before) write_text(home + "/" + name, bytes);
        note(c.text);
        const std::vector<std::string> said = start();
        EXPECT_EQ(said, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
        EXPECT_EQ(contents(home), c.after);
        EXPECT_EQ(contents(outside), (std::map<std::string, std::string>{{"victim.txt", "the player's own file"}}));
    }
}

// A folder under one of the note's names: the start moves it into kept/ and
// says so, and the pair is one generation again; one that cannot be moved
// is said at start, once, with what it costs. One that comes while the game
// runs is told when the records are saved without the note.
TEST_F(SaveNoteTest, AFolderInTheNotesWayIsSaidAndSetAside) {
    for (const char* name : {".jabwell-saving", ".jabwell-saving.old", ".jabwell-saving.tmp", ".jabwell-saving.old.tmp"}) {
        SCOPED_TRACE(name);
        fs::remove_all(home);
        ASSERT_TRUE(make_dir(home));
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
                                                    "were, beside the career as it was"});
        EXPECT_EQ(file_text(home + "/RECORDS.DAT"), "old records");
    }

    // kept/ a file: the folder stays, said at start; the run's saves say it no more.
    fs::remove_all(home);
    ASSERT_TRUE(make_dir(home + "/.jabwell-saving.old"));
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
