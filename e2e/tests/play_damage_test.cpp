// The synthetic game with one of its files damaged, as a player's old
// floppy damages it: each run either plays on or ends with a line naming
// the damaged file by its whole name, and no run ends by a signal. A few
// cases of scripts/damage-trial, which tries every file in every way.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tests/synthetic_game.h"
#include "testing/synth_ega.h"
#include "testing/synth_keys.h"

namespace JABWELL_TEST_ID {

using namespace e2e;

// The quit script's run, long enough for the title, the menu and the
// dialog: a damaged file that the game reads at start is named before it.
constexpr int FRAMES = 700;
// A stop of the run ends it with exit code 3, not an abort.
const std::string DUMP = "JABWELL_DUMP=1";

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

void write_bytes(const fs::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A line of `err` naming `name` (any case), with its exit code 3.
void expect_named(const Outcome& o, const std::string& line) {
    EXPECT_EQ(o.code, 3) << o.err;
    EXPECT_NE(o.err.find(line + "\n"), std::string::npos) << o.err;
}

class DamagedGame : public SyntheticGame {
protected:
    // The game's files one by one in a folder of their own, `name` changed
    // by `damage`; the runs then play that folder.
    void damage_file(const std::string& name, void (*damage)(std::vector<uint8_t>&)) {
        const fs::path files = root / "files";
        std::string why;
        ASSERT_TRUE(synth_game_write_files(synth_game_build(), files.string(), &why)) << why;
        std::vector<uint8_t> b = bytes_of(read_file(files / name));
        ASSERT_FALSE(b.empty()) << name;
        damage(b);
        write_bytes(files / name, b);
        game = files;
    }
};

void flip_from_16(std::vector<uint8_t>& b) {
    for (size_t i = 16; i < b.size(); ++i) b[i] ^= 0xFF;
}
void zero(std::vector<uint8_t>& b) { std::fill(b.begin(), b.end(), uint8_t(0)); }
void three_quarters(std::vector<uint8_t>& b) { b.resize(b.size() * 3 / 4); }

// A sound driver's file whose sample player, as loaded, says a sound plays:
// the driver would wait for it to end at its first silence, on a black
// screen; the run stops where the game reads the file.
TEST_F(DamagedGame, AFlippedDriverIsNamedWhereTheGameReadsIt) {
    damage_file("SPK7.DRV", flip_from_16);
    Outcome o = play("spk7-flipped", "n spk7.drv d", FRAMES, {}, SYNTH_KEYS_QUIT, DUMP);
    expect_named(o, "jabwell: the sound driver SPK7.DRV is damaged: it says a sound is playing before any was started");
    EXPECT_NE(o.err.find("jabwell: the last file it read, the likely cause: SPK7.DRV\n"), std::string::npos) << o.err;
}

// One sector of the first image zeroed inside the speaker driver's file: its
// second 512 bytes, which hold the count it puts the game's timer back to
// after a sound. A count of 0 gives 18.21 Hz: the game plays on, slower
// after its first sound, and the count is said once.
TEST_F(DamagedGame, ADriverWithAZeroedSectorOfItsImagePlaysAndItsTimerCountIsSaid) {
    const std::vector<uint8_t> driver = [] {
        for (const SynthFile& f : synth_game_build().files)
            if (f.name == "SPK7.DRV") return f.bytes;
        return std::vector<uint8_t>{};
    }();
    ASSERT_EQ(driver.size(), 1024u);
    const std::string sector(driver.begin() + 512, driver.end());
    std::string image = read_file(game / "disk1.img");
    const size_t at = image.find(sector);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(at % 512, 0u);
    ASSERT_EQ(image.find(sector, at + 1), std::string::npos);  // the sector is the driver's alone
    image.replace(at, 512, std::string(512, '\0'));
    write_bytes(game / "disk1.img", bytes_of(image));
    Outcome o = play("spk7-sector", "n spk7.drv d", FRAMES, {}, SYNTH_KEYS_QUIT, DUMP);
    EXPECT_EQ(o.code, 0) << o.err;
    const std::string note = "jabwell: the sound driver SPK7.DRV gives the game's timer the count 0, not the game's 11932: "
                             "after a sound the game's timer runs at 18.21 Hz, not 100 Hz\n";
    const size_t at_note = o.err.find(note);
    EXPECT_NE(at_note, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(note, at_note + 1), std::string::npos) << "said once: " << o.err;
}

// The bout's backdrop with its picture's header and stream flipped: a
// picture far taller than its file, whose stream has no end byte there, is
// named where the game takes it, before the drawer lays it down over the
// back buffer's header (which made the next copy of the back buffer run on
// for tens of thousands of frames). The bout's script reaches it by frame
// 1200.
TEST_F(DamagedGame, AFlippedBackdropIsNamedBeforeItIsDrawn) {
    damage_file("OVL.ARC", flip_from_16);
    Outcome o = play("ovl-flipped", "n spk7.drv d", 1500, {}, SYNTH_KEYS_BOUT, DUMP);
    expect_named(o, "jabwell: the last file it read, the likely cause: OVL.ARC");
}

// The program's file zeroed or cut to three quarters, and an archive
// zeroed: each named as the line that ends the run says; a damaged program
// is said as damaged, with no other program to choose.
TEST_F(DamagedGame, ADamagedProgramOrArchiveIsNamed) {
    struct Case {
        const char* file;
        void (*damage)(std::vector<uint8_t>&);
        std::string line;  // the start of the line that names it ("/": a failed start's, at the folder's path)
    } cases[] = {
        {"ZQKMCGA.EXE", zero, "/ZQKMCGA.EXE is damaged: its first bytes are not a program's header"},
        {"ZQKMCGA.EXE", three_quarters, "/ZQKMCGA.EXE is damaged: it was cut short: "},
        {"PIC08.ARC", zero, "jabwell: the entry it looked for is not in PIC08.ARC, the likely cause"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + c.line);
        damage_file(c.file, c.damage);
        const std::string line = c.line[0] == '/' ? "jabwell: could not start the game: " + game.string() + c.line : c.line;
        Outcome o = play(std::string("damaged-") + c.file, "n spk7.drv d", FRAMES, {}, SYNTH_KEYS_QUIT, DUMP);
        EXPECT_GT(o.code, 0) << o.err;    // ended by itself, not by the frame limit
        EXPECT_LT(o.code, 128) << o.err;  // nor by a signal
        bool named = false;
        std::istringstream lines(o.err);
        for (std::string l; std::getline(lines, l);)
            named = named || (l.rfind(line, 0) == 0 && l.find(c.file) != std::string::npos);
        EXPECT_TRUE(named) << o.err;
        EXPECT_EQ(o.err.find("chose it"), std::string::npos) << o.err;  // no other program is worth choosing
    }
}

// The first disk's image with its first FAT copy zeroed: the game's files
// are read from the second copy, which is said once, and the game plays.
TEST_F(SyntheticGame, AnImageWhoseFirstFatIsDamagedPlaysFromItsSecond) {
    std::string image = read_file(game / "disk1.img");
    ASSERT_GT(image.size(), 512u);
    const size_t fat = 512u * uint8_t(image[14]);
    const size_t fat_bytes = 512u * uint8_t(image[22]);
    ASSERT_EQ(image[16], 2);  // two copies
    image.replace(fat, fat_bytes, std::string(fat_bytes, '\0'));
    write_bytes(game / "disk1.img", bytes_of(image));
    Outcome o = play("first-fat", "n spk7.drv d", FRAMES, {}, SYNTH_KEYS_QUIT);
    EXPECT_EQ(o.code, 0) << o.err;
    const std::string said = "jabwell: " + game.string() +
                             "/disk1.img: its first FAT is damaged: the files' clusters were read from its second copy\n";
    const size_t at = o.err.find(said);
    EXPECT_NE(at, std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(said, at + 1), std::string::npos) << o.err;  // once
}

// Each program, the image that holds the first picture its title reads and
// that picture's directory entry.
const struct OnImage {
    const char* program;
    const char* image;
    const char* picture;  // the directory entry's 11 bytes
    const char* next;     // the entry after it, flipped with it
    const char* keys;
} ON_IMAGES[] = {
    {"ZQKMCGA.EXE", "disk1.img", "PIC15   ARC", "PIC16   ARC", SYNTH_KEYS_QUIT},
    {"ZQKEGA.EXE", "disk1.img", "EPIC15  ARC", "EPIC16  ARC", SYNTH_KEYS_QUIT},
    {"ZQKCGA.EXE", "disk2.img", "CPIC15  ARC", "CPIC16  ARC", SYNTH_KEYS_CGA_QUIT},
    {"ZQKTDY.EXE", "disk2.img", "TPIC15  TDY", "TPIC16  TDY", SYNTH_KEYS_QUIT},
};

// The directory entry `name11` of the image's root, or npos.
size_t root_entry(const std::string& image, const std::string& name11) {
    const size_t root = 512u * (uint8_t(image[14]) + size_t(uint8_t(image[16])) * uint8_t(image[22]));
    const size_t entries = uint8_t(image[17]) | size_t(uint8_t(image[18])) << 8;
    for (size_t at = root; at < root + 32 * entries && at + 32 <= image.size(); at += 32)
        if (image.compare(at, 11, name11) == 0) return at;
    return std::string::npos;
}

// Two entries of the image's root flipped (their names' bytes XORed with
// FFh), the first picture the title reads among them: the directory is
// said damaged at start, and the game's prompt for the picture says it may
// be among what the directory lost, not that the image is another floppy.
// In every program.
TEST_F(SyntheticGame, ADirectoryWithNamesNoDosFileCanHaveIsSaidDamaged) {
    const std::string images[2] = {read_file(game / "disk1.img"), read_file(game / "disk2.img")};
    for (const OnImage& c : ON_IMAGES) {
        SCOPED_TRACE(c.program);
        write_bytes(game / "disk1.img", bytes_of(images[0]));
        write_bytes(game / "disk2.img", bytes_of(images[1]));
        std::string image = read_file(game / c.image);
        for (const char* name : {c.picture, c.next}) {
            const size_t at = root_entry(image, name);
            ASSERT_NE(at, std::string::npos) << name;
            for (size_t i = 0; i < 11; ++i) image[at + i] = char(image[at + i] ^ 0xFF);
        }
        write_bytes(game / c.image, bytes_of(image));
        Outcome o = play(std::string("directory-") + c.program, "n spk7.drv d", FRAMES, {}, c.keys,
                         std::string("JABWELL_PROGRAM=") + c.program);
        const std::string path = game.string() + "/" + c.image;
        EXPECT_NE(o.err.find("jabwell: " + path + ": its directory is damaged: 2 entries have names no DOS file can have"),
                  std::string::npos) << o.err;
        std::string file(c.picture, 8);
        file = file.substr(0, file.find(' ')) + "." + std::string(c.picture + 8, 3);
        EXPECT_NE(o.err.find("holds: its prompt asks for disk " + std::string(c.image[4] == '1' ? "1" : "2") + ", and " +
                             path + "'s directory is damaged: " + file + " may be among the files it lost"),
                  std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("floppy?"), std::string::npos) << o.err;
    }
}

// The records table's name in each program, on a copy of its floppy
// written over in place by 196 A's and ".DAT", which run over the data
// after it: the program is said damaged at start, and the game is not run.
TEST_F(SyntheticGame, AProgramWhoseFileNameRunsOnIsSaidDamagedAtStart) {
    const SynthGame g = synth_game_build();
    const std::string images[2] = {read_file(game / "disk1.img"), read_file(game / "disk2.img")};
    for (const OnImage& c : ON_IMAGES) {
        SCOPED_TRACE(c.program);
        write_bytes(game / "disk1.img", bytes_of(images[0]));
        write_bytes(game / "disk2.img", bytes_of(images[1]));
        std::string program;
        const char* on = nullptr;  // the image the program is on
        for (const SynthFile& f : g.files)
            if (f.name == c.program) program.assign(f.bytes.begin(), f.bytes.end()), on = f.disk == 1 ? "disk1.img" : "disk2.img";
        ASSERT_NE(on, nullptr);
        const std::string name("RECORDS.DAT\0", 12);
        const size_t in_program = program.find(name);
        ASSERT_NE(in_program, std::string::npos);
        // The program's file, from its first sector, found once on the image
        // and laid there in one run of clusters.
        const std::string first = program.substr(0, 512);
        std::string image = read_file(game / on);
        const size_t start = image.find(first);
        ASSERT_NE(start, std::string::npos);
        ASSERT_EQ(image.find(first, start + 1), std::string::npos);
        ASSERT_EQ(image.compare(start, program.size(), program), 0);
        image.replace(start + in_program, 200, std::string(196, 'A') + ".DAT");
        write_bytes(game / on, bytes_of(image));
        Outcome o = play(std::string("records-name-") + c.program, "n spk7.drv d", FRAMES, {}, c.keys,
                         std::string("JABWELL_PROGRAM=") + c.program);
        EXPECT_EQ(o.code, 1) << o.err;
        EXPECT_NE(o.err.find(game.string() + ": " + c.program +
                             " on the disks is damaged: its file name for the records table (DS:0BB8) is no DOS file's "
                             "name: AAAAAAAAAAAAAAAA...\n"),
                  std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("likely cause"), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("chose it"), std::string::npos) << o.err;  // no other program is worth choosing
    }
}

// The roster zeroed (its boxers' speed gives the fight no step: the preview
// fight of the boxer selection would freeze) or flipped (a boxer's model is
// none of the model files): the bout script's run stops where the game loads
// the roster, at the selection screen, naming it.
TEST_F(DamagedGame, ARosterWithBoxersTheGameCannotPlayIsNamed) {
    struct Case {
        const char* why;
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {{"zeroed", zero}, {"flipped", flip_from_16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        damage_file("ROSTER.DAT", c.damage);
        Outcome o = play(std::string("roster-") + c.why, "n spk7.drv d", 1200, {}, SYNTH_KEYS_BOUT, DUMP);
        expect_named(o, "jabwell: the last file it read, the likely cause: ROSTER.DAT");
    }
}

// One byte of the EGA career file changed: BRAVO's model (+27 of the second
// entry) 255, none of the model files. The career road's boxer selection
// stops where it puts him on a side, before his preview fights or his bout
// loads a model by that number, naming the career file.
TEST_F(DamagedGame, ACareerBoxerTheGameCannotPlayIsNamed) {
    damage_file(SYNTH_EGA_CAREER_FILE, [](std::vector<uint8_t>& b) {
        ASSERT_EQ(b.size(), 2082u);
        b[2 + 208 + 27] = 255;
    });
    Outcome o = play("career-model", "n spk7.drv d", 1500, {}, SYNTH_KEYS_EGA_CAREER,
                     DUMP + " JABWELL_PROGRAM=ZQKEGA.EXE");
    expect_named(o, std::string("jabwell: the file whose bytes the stopped code was using, the likely cause: ") +
                        SYNTH_EGA_CAREER_FILE);
}

// A career file of no career boxer (its count 0: the file the management
// screen itself writes when it leaves an empty career) is played: the
// editor, which poses nobody and runs its preview's fight on the fight
// blocks the program starts with, draws and takes the name typed (frames
// 1100 to 1183 of the road). In every program.
TEST_F(DamagedGame, AnEmptyCareerFileOpensTheEditor) {
    const struct Case {
        const char* program;
        const char* file;
        const char* keys;
    } cases[] = {
        {"ZQKMCGA.EXE", "CAREER.DAT", synth_keys_career_road()},
        {"ZQKEGA.EXE", SYNTH_EGA_CAREER_FILE, synth_keys_ega_career_road()},
        {"ZQKCGA.EXE", "CAREER.DAT", synth_keys_cga_career_road()},
        {"ZQKTDY.EXE", "CAREER.DAT", synth_keys_tandy_career_road()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        damage_file(c.file, [](std::vector<uint8_t>& b) { std::fill(b.begin(), b.end(), uint8_t(0)); });
        Outcome o = play(std::string("empty-career-") + c.program, "n spk7.drv d", 1300, {1090, 1250}, c.keys,
                         "JABWELL_PROGRAM=" + std::string(c.program));
        ASSERT_EQ(o.shots.size(), 2u) << o.err;
        EXPECT_NE(o.shots[1090].rgb, o.shots[1250].rgb) << "the editor stands still\n" << o.err;
    }
}

// A file cut to 0 bytes is found and opens, so no miss names it: a picture
// the game's size probe finds empty gives the disk prompt for a disk that
// is in, said once as the empty file; another stops the game, named as the
// empty file it opened last, not the file read before it. In every program.
TEST_F(DamagedGame, AnEmptyFileIsNamedAtThePromptAndAtTheStop) {
    const std::string empty_at_prompt = " is empty (0 bytes): the game finds it but cannot use it, and asks for it again "
                                        "at each key\n";
    const std::string empty_at_stop = "jabwell: the last file it opened is empty (0 bytes), the likely cause: ";
    const struct Case {
        const char* file;
        const char* program;
        const char* keys;
        int frames;
        bool prompt;
    } cases[] = {
        {"PIC08.ARC", "ZQKMCGA.EXE", SYNTH_KEYS_QUIT, FRAMES, true},
        {"SPK7.DRV", "ZQKMCGA.EXE", SYNTH_KEYS_QUIT, FRAMES, false},
        {"EPIC08.ARC", "ZQKEGA.EXE", SYNTH_KEYS_QUIT, FRAMES, true},
        {"EUI1.ARC", "ZQKEGA.EXE", SYNTH_KEYS_QUIT, FRAMES, false},
        {"CUI2.ARC", "ZQKCGA.EXE", SYNTH_KEYS_CGA_BOUT, 3000, false},
        {"TUI1.TDY", "ZQKTDY.EXE", SYNTH_KEYS_QUIT, FRAMES, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        damage_file(c.file, [](std::vector<uint8_t>& b) { b.clear(); });
        Outcome o = play(std::string("empty-") + c.file, "n spk7.drv d", c.frames, {}, c.keys,
                         DUMP + " JABWELL_PROGRAM=" + c.program);
        if (c.prompt) {
            EXPECT_EQ(o.code, 4) << o.err;  // still at the prompt when the frames ran out
            EXPECT_NE(o.err.find("jabwell: " + std::string(c.file) + empty_at_prompt), std::string::npos) << o.err;
        } else {
            expect_named(o, empty_at_stop + c.file);
        }
    }
}

// One byte of the program's list of the archives' entry names changed: the
// look-up finds no such entry, and the name's text is the program's own:
// the program is named, the archive as the other cause. In each program
// whose bout looks its pictures up by that list.
TEST_F(DamagedGame, ADamagedNameInTheProgramsListNamesTheProgram) {
    const struct Case {
        const char* program;
        const char* archive;
    } cases[] = {{"ZQKEGA.EXE", "EPIC15.ARC"}, {"ZQKTDY.EXE", "TPIC15.TDY"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        damage_file(c.program, [](std::vector<uint8_t>& b) {
            const std::string list = "PsE\0PsF\0PsG\0";
            const auto at = std::search(b.begin(), b.end(), list.begin(), list.end());
            ASSERT_NE(at, b.end());
            at[10] = 0xAC;  // "PsG" to "Ps\xAC"
        });
        Outcome o = play(std::string("name-") + c.program, "n spk7.drv d", 3000, {}, SYNTH_KEYS_BOUT,
                         DUMP + " JABWELL_PROGRAM=" + c.program);
        expect_named(o, std::string("jabwell: the entry it looked for is not in ") + c.archive +
                            ", under a damaged name from its program: the likely cause, " + c.program +
                            ", else the archive");
    }
}

// The title's full-screen picture placed 21 rows down: its 200 rows would
// run past the back buffer's row table. The unclipped drawer stops before
// it draws, naming the picture's file, in every program.
TEST_F(DamagedGame, APictureWhoseRowsLeaveTheBufferIsNamed) {
    const struct Case {
        const char* file;
        const char* program;
        const char* keys;
        uint16_t width;  // the picture's header: bytes (or pixels) a row, then 200 rows
    } cases[] = {
        {"PIC08.ARC", "ZQKMCGA.EXE", SYNTH_KEYS_QUIT, 320},
        {"EPIC08.ARC", "ZQKEGA.EXE", SYNTH_KEYS_QUIT, 40},
        {"CPIC08.R4", "ZQKCGA.EXE", SYNTH_KEYS_CGA_QUIT, 40},
        {"TPIC08.TDY", "ZQKTDY.EXE", SYNTH_KEYS_QUIT, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        static uint16_t width;
        width = c.width;
        damage_file(c.file, [](std::vector<uint8_t>& b) {
            const uint8_t header[4] = {uint8_t(width), uint8_t(width >> 8), 200, 0};
            const auto at = std::search(b.begin(), b.end(), header, header + 4);
            ASSERT_NE(at, b.end());
            at[10] = 21;  // the y word of its place
        });
        Outcome o = play(std::string("rows-") + c.file, "n spk7.drv d", FRAMES, {}, c.keys,
                         DUMP + " JABWELL_PROGRAM=" + c.program);
        expect_named(o, std::string("jabwell: the file whose bytes the stopped code was using, the likely cause: ") +
                            c.file);
    }
}

}  // namespace JABWELL_TEST_ID
