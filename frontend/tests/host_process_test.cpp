// The start-up and shut-down run as real processes with SDL's dummy drivers
// (and one under Xvfb): the fixture build of the program runs a small test
// program from floppy images made with mkfs.fat and mtools, which logs its
// command tail and the key bytes it receives. Pictures are read back with
// ImageMagick, recordings with sox.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dos/tests/fixtures/loader_tools.h"

namespace fs = std::filesystem;

namespace JABWELL_TEST_ID {

struct Outcome {
    int code;
    std::string err;
};

// A run that JABWELL_FRAMES ended before the game did: its code and line.
constexpr int FRAMES_ENDED = 4;
std::string frames_ended(int frames) {
    return "jabwell: JABWELL_FRAMES=" + std::to_string(frames) +
           " ended the run at that frame, before the game ended (exit code 4)\n";
}

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string command_output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

int shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A small MZ program: the loader needs a real file; the test program itself
// is the host function the fixture puts in the program table.
void write_mz(const fs::path& path) {
    std::vector<uint8_t> file(48, 0);
    auto put = [&](size_t at, uint16_t v) {
        file[at] = uint8_t(v);
        file[at + 1] = uint8_t(v >> 8);
    };
    file[0] = 'M';
    file[1] = 'Z';
    put(2, 48);      // bytes in the last page
    put(4, 1);       // pages
    put(8, 2);       // header paragraphs
    put(12, 0xFFFF); // most memory
    put(16, 0x100);  // SP
    put(24, 0x1C);   // relocation table
    for (size_t i = 32; i < 48; ++i) file[i] = 0xC3;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

class HostProcess : public ::testing::Test {
protected:
    static inline fs::path root, images;
    // mkfs.fat by its full path: it lives in /usr/sbin, which a plain
    // user's PATH does not hold.
    static inline std::string mkfs;
    // Why the suite's set-up failed (empty: it did not). Each case then
    // fails with it: GoogleTest would report the cases of a suite whose
    // SetUpTestSuite failed as skipped, and CTest count them so.
    static inline std::string set_up_failed;

    static void SetUpTestSuite() {
        set_up_failed.clear();
        std::error_code ec;
        const fs::path temp = fs::temp_directory_path(ec);
        if (ec) {
            set_up_failed = "no temporary folder: " + ec.message();
            return;
        }
        root = temp / ("jabwell_proc_" + std::to_string(getpid()));
        fs::remove_all(root, ec);
        images = root / "images";
        if (!fs::create_directories(images, ec)) {
            set_up_failed = "cannot make the folder " + images.string() + ": " + ec.message();
            return;
        }
        const std::string found = find_tool("mkfs.fat");
        if (found.empty() || find_tool("mcopy").empty()) {
            set_up_failed = "the floppy images need mkfs.fat and mtools' mcopy, and one is not installed";
            return;
        }
        mkfs = "'" + found + "'";
        write_mz(images / "ZQKMCGA.EXE");
        write_mz(images / "ZQKCGA.EXE");
        const std::string command = "cd '" + images.string() + "' && " + mkfs + " -C disk1.img 360 >/dev/null && " + mkfs +
                                    " -C disk2.img 360 >/dev/null && mcopy -i disk1.img ZQKMCGA.EXE ZQKCGA.EXE :: && rm "
                                    "ZQKMCGA.EXE ZQKCGA.EXE && echo 2 >DISK.DAT && mcopy -i disk2.img DISK.DAT :: && rm "
                                    "DISK.DAT";
        if (shell(command) != 0) set_up_failed = "the floppy images could not be made: " + command;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }

    fs::path work;
    std::string env;  // extra VAR=value words for the run

    void SetUp() override {
        ASSERT_EQ(set_up_failed, "") << "the suite's set-up failed";
        work = root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(work);
    }

    // The fixture build and the real program, each run from a copy in the
    // suite's folder: the save folder a program makes beside itself is
    // then the suite's own, not one in the build folder (which the user
    // running the tests may not write, and which would carry saves from
    // one run to the next).
    static std::string copy_of(const char* exe, const char* folder) {
        const fs::path to = root / folder / fs::path(exe).filename();
        std::error_code ec;
        if (!fs::exists(to, ec)) {
            fs::create_directories(to.parent_path(), ec);
            fs::copy_file(exe, to, ec);
        }
        return to.string();
    }
    static std::string fixture() { return copy_of(JABWELL_FIXTURE_EXE, "fixture"); }
    static std::string jabwell() { return copy_of(JABWELL_EXE, "jabwell"); }

    // Runs the program (the fixture's, by default) in the work folder with
    // SDL's dummy drivers and no display.
    Outcome run(const std::string& args, std::string exe = std::string()) {
        if (exe.empty()) exe = fixture();
        std::string command = "cd '" + work.string() + "' &&"
                              " env -u DISPLAY -u LD_LIBRARY_PATH SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy"
                              " JABWELL_FIXTURE_LOG=log " + env + " '" + exe + "' " + args + " 2>err";
        Outcome r;
        r.code = shell(command);
        r.err = read_file(work / "err");
        return r;
    }
    // As run(), with `folder` on a small disk of its own: a tmpfs in a mount
    // namespace of the run's own, which takes what the folder held first and
    // is then filled (unless the fixture fills it in play, "fill"); what it
    // holds at the end (less the filler) is the folder's after. Empty, or
    // where the system mounts none (the test skips) why not, in the words
    // of the mount's own error.
    std::string run_on_full_disk(const fs::path& folder, const std::string& args, const std::string& exe, Outcome* r,
                                 bool fill_first = true) {
        std::string refused = command_output("unshare -m sh -c 'mount -t tmpfs -o size=16k none /mnt' 2>&1 && echo mounted");
        if (refused != "mounted\n") {
            while (!refused.empty() && refused.back() == '\n') refused.pop_back();
            std::replace(refused.begin(), refused.end(), '\n', ' ');
            return "no disk of its own can be mounted (a small tmpfs in a mount namespace of the run's own): " +
                   (refused.empty() ? std::string("unshare -m or mount failed") : refused);
        }
        const std::string f = folder.string();
        std::ofstream(work / "full.sh")
            << "set -e\nrm -rf '" << f << ".staged' '" << f << ".after'\ncp -a '" << f << "' '" << f << ".staged'\n"
            << "mount -t tmpfs -o size=16k none '" << f << "'\ncp -a '" << f << ".staged/.' '" << f << "/'\n"
            << (fill_first ? "head -c 1048576 /dev/zero > '" + f + "/.fill' 2>/dev/null || true\n" : std::string())
            << "set +e\n"
            << "cd '" << work.string() << "' && env -u DISPLAY -u LD_LIBRARY_PATH SDL_VIDEODRIVER=dummy "
            << "SDL_AUDIODRIVER=dummy JABWELL_FIXTURE_LOG=log " << env << " '" << exe << "' " << args << " 2>err\n"
            << "code=$?\nrm -f '" << f << "/.fill'\nmkdir '" << f << ".after'\ncp -a '" << f << "/.' '" << f
            << ".after/'\nexit $code\n";
        r->code = shell("unshare -m sh '" + (work / "full.sh").string() + "'");
        r->err = read_file(work / "err");
        fs::remove_all(folder);
        fs::rename(f + ".after", folder);
        fs::remove_all(f + ".staged");
        return std::string();
    }
    std::string log() { return read_file(work / "log"); }
    std::string game() { return "'" + images.string() + "'"; }
    void ini(const fs::path& path, const std::string& body) { std::ofstream(path) << "[General]\n" << body; }

    // The WAV's header agrees with its size; answers the sample count.
    long wav_samples(const fs::path& p) {
        std::string w = read_file(p);
        if (w.size() < 44) return -1;
        auto u32 = [&](size_t at) { return uint32_t(uint8_t(w[at]) | uint8_t(w[at + 1]) << 8 | uint8_t(w[at + 2]) << 16 | uint32_t(uint8_t(w[at + 3])) << 24); };
        EXPECT_EQ(u32(40), w.size() - 44) << "data size in the header";
        EXPECT_EQ(u32(4), w.size() - 8) << "RIFF size in the header";
        std::string sox = command_output("sox --i -s '" + p.string() + "' 2>&1");
        EXPECT_EQ(std::atol(sox.c_str()), long(u32(40) / 2)) << sox;
        return long(u32(40) / 2);
    }
};

TEST_F(HostProcess, WithoutImagesTheUsageAndCode2) {
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    Outcome r = run("", (work / "bin" / "jabwell").string());
    EXPECT_EQ(r.code, 2);
    // Said as every start that cannot go on is, then the usage.
    const std::string bin = (work / "bin").string();
    const std::string usage = command_output("'" + bin + "/jabwell' --help");
    const std::string said = "jabwell: could not start the game: the game's disks are not there: put disk1.img and "
                             "disk2.img, the images of Pugnara's two floppies (see README.md), in the roms folder next to "
                             "the program (" + bin + "/roms) or next to the program (" + bin + ")\n";
    EXPECT_EQ(r.err, said + usage);

    // Images under other names, in either folder, are named after the folders.
    fs::create_directories(work / "bin" / "roms");
    fs::copy_file(images / "disk1.img", work / "bin" / "roms" / "Pugnara (Disk 1 of 2).img");
    fs::copy_file(images / "disk2.img", work / "bin" / "Disk2.img.img");
    r = run("", (work / "bin" / "jabwell").string());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, said + "jabwell: " + bin + "/roms holds Pugnara (Disk 1 of 2).img, an image under another name: name "
                     "the game's first floppy's image disk1.img and its second's disk2.img\njabwell: " + bin + " holds "
                     "Disk2.img.img, an image under another name: name the game's first floppy's image disk1.img and "
                     "its second's disk2.img\n" + usage);

    // A pipe under an image's name is said for what it is.
    fs::copy_file(images / "disk2.img", work / "bin" / "roms" / "disk2.img");
    ASSERT_EQ(mkfifo((work / "bin" / "roms" / "disk1.img").c_str(), 0666), 0);
    r = run("", (work / "bin" / "jabwell").string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("\njabwell: " + bin + "/roms/disk1.img is not a plain file (a pipe, a socket or a device): it "
                         "holds no floppy image\n"),
              std::string::npos)
        << r.err;
}

// An empty floppy beside the one that holds the program is said at start,
// once, and the game starts: it asks for that floppy itself.
TEST_F(HostProcess, AnEmptySecondFloppyIsSaidAtStart) {
    fs::create_directories(work / "game");
    fs::copy_file(images / "disk1.img", work / "game" / "disk1.img");
    ASSERT_EQ(shell("cd '" + work.string() + "/game' && " + mkfs + " -C disk2.img 1440 >/dev/null"), 0);
    env = "JABWELL_FAST=1 JABWELL_FIXTURE=frames=3";
    Outcome r = run("game");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "jabwell: game/disk2.img holds no files: an empty floppy, not the game's second\n");
    EXPECT_NE(log().find("folder game\n"), std::string::npos) << log();

    // The whole game's images say nothing.
    r = run(game());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(HostProcess, ImagesInTheRomsFolderComeFirstAndTheCodeIsTheProgramsOwn) {
    fs::create_directories(work / "bin" / "roms");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    for (const char* disk : {"disk1.img", "disk2.img"}) {
        fs::copy_file(images / disk, work / "bin" / disk);
        fs::copy_file(images / disk, work / "bin" / "roms" / disk);
    }
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 exit=7'";
    Outcome r = run("", (work / "bin" / "jabwell").string());
    EXPECT_EQ(r.code, 7) << r.err;
    std::string bin = (work / "bin").string();
    EXPECT_NE(log().find("tail [ n dsp7.drv d]\nfolder " + bin + "/roms\nsave " + bin + "/save\n"), std::string::npos) << log();
    EXPECT_TRUE(fs::is_directory(work / "bin" / "save"));
}

// Images named .ima, the other common name of raw floppy images, are the
// game's as .img ones are, in any letter case.
TEST_F(HostProcess, ImagesNamedImaArePlayed) {
    fs::create_directories(work / "bin" / "roms");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    fs::copy_file(images / "disk1.img", work / "bin" / "roms" / "disk1.ima");
    fs::copy_file(images / "disk2.img", work / "bin" / "roms" / "DISK2.IMA");
    env = "JABWELL_FAST=1 JABWELL_FIXTURE=frames=3";
    Outcome r = run("", (work / "bin" / "jabwell").string());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string bin = (work / "bin").string();
    EXPECT_NE(log().find("folder " + bin + "/roms\nsave " + bin + "/save\n"), std::string::npos) << log();
}

TEST_F(HostProcess, ImagesOnlyBesideTheProgramMakeItTheGameFolder) {
    fs::create_directories(work / "bin" / "roms");  // a roms folder without images
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    for (const char* disk : {"disk1.img", "disk2.img"}) fs::copy_file(images / disk, work / "bin" / disk);
    env = "JABWELL_FAST=1 JABWELL_FRAMES=2";
    Outcome r = run("", (work / "bin" / "jabwell").string());
    EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;
    EXPECT_EQ(r.err, frames_ended(2));
    std::string bin = (work / "bin").string();
    EXPECT_NE(log().find("tail [ n dsp7.drv d]\nfolder " + bin + "\nsave " + bin + "/save\n"), std::string::npos) << log();
}

TEST_F(HostProcess, ArgumentsGiveTheTailAndAFolderWithoutImagesHasNoSaveFolder) {
    fs::create_directories(work / "game");
    write_mz(work / "game" / "ZQKMCGA.EXE");
    env = "JABWELL_FAST=1 JABWELL_FRAMES=5";
    Outcome r = run("game n spk7.drv d");
    EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;  // the host's stop
    EXPECT_NE(log().find("tail [ n spk7.drv d]\nfolder game\nsave none\n"), std::string::npos) << log();
}

TEST_F(HostProcess, SdlThatCannotStartGivesCode1AndLeavesNoSaveFolder) {
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    env = "JABWELL_FAST=1 SDL_VIDEODRIVER=no_such_driver";
    Outcome r = run(game(), (work / "bin" / "jabwell").string());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("jabwell: SDL: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work / "bin" / "save"));
}

TEST_F(HostProcess, AStartFailureGivesCode1AndAFinishedRecording) {
    env = "JABWELL_FAST=1 JABWELL_PROGRAM=zqkega.exe JABWELL_WAV=out.wav";
    Outcome r = run(game());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "jabwell: could not start the game: " + images.string() +
                         ": ZQKEGA.EXE is not on the disks\njabwell: JABWELL_PROGRAM=zqkega.exe chose it: unset it\n");
    EXPECT_EQ(wav_samples(work / "out.wav"), 0);
}

// A game that ends with a non-zero code or at a run-time error stop says
// so, with the last lines it wrote on the screen (not what went to the
// printer) and the last file it did not find; a clean end says nothing.
TEST_F(HostProcess, AGameThatEndsBadlySaysWhatItWroteOnTheScreen) {
    const struct Case {
        const char* fixture;
        int code;
        std::string err;
    } cases[] = {
        {"frames=3 exit=3 say", 3,
         "jabwell: the game ended with exit code 3. The last it wrote on the screen:\n"
         "  Loading the fixture...\n  Fixture error: no FIXTURE.DAT\n"
         "jabwell: the last file it asked for and did not find: FIXTURE.DAT\n"},
        {"frames=3 exit=5", 5, "jabwell: the game ended with exit code 5 and wrote nothing on the screen.\n"},
        {"frames=3 exit=0 say", 0, ""},
        {"frames=3 say stop", 3,
         "rekode: call to DEAD:BEEF, which is not known\n"
         "jabwell: the game stopped at a run-time error: it called a place that holds none of its code. The last it "
         "wrote on the screen:\n"
         "  Loading the fixture...\n  Fixture error: no FIXTURE.DAT\n"
         "jabwell: the last file it asked for and did not find: FIXTURE.DAT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The stop ends the process with code 3, not an abort.
        env = std::string("JABWELL_FAST=1 JABWELL_DUMP=1 JABWELL_FIXTURE='") + c.fixture + "'";
        Outcome r = run(game());
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, c.err);
    }
}

// A switch set to a value it cannot use ends the start at once with code 2,
// in one line naming the switch, its value and what it takes: before the
// game folder is looked for, and nothing is made.
TEST_F(HostProcess, ASwitchWithAValueItCannotUseEndsTheStartWithCode2) {
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string programs = "ZQKMCGA.EXE, ZQKEGA.EXE, ZQKCGA.EXE or ZQKTDY.EXE (one of the game's programs)";
    const std::string frames = "a frame number, 0 to 9223372036854775807";
    const std::string shots = "frame numbers by commas or blanks";
    const std::string keys = "FRAME:HEXCODE[:DOWN] by commas: a frame number, a PC key code in hexadecimal (1 to FF, "
                             "101 to 1FF for an extended key) and 0 for a release or 1 for a press";
    const std::string taps = "FRAME:SCANCODE by commas: a frame number and an SDL scan code, 1 to 511";
    const std::string cheats = "cheat names by commas or blanks: invulnerable, untouchable, inexhaustible or one_blow_kills";
    const std::string trace = "FROM-TO: two step numbers, FROM at most TO";
    const std::string fast = "1 (unset, the frames are paced and the settings read)";
    const std::string abort = "1 (unset, a stop of the game's code ends with exit code 3)";
    const std::string wav = "the name of the file to record the sound in";
    const std::string dos_debug = "1 (the file calls and console output) or 2 (every int 21h call too)";
    const std::string epoch = "a whole number of seconds since 1970, 0 to 4102444799 (the end of 2099)";
    const struct Case {
        const char* name;
        const char* value;
        const std::string& takes;
        const char* entry;  // the part named, when not the whole value
        const char* why = "";  // said before what it takes
    } cases[] = {
        {"JABWELL_PROGRAM", "NOPE.EXE", programs, ""}, {"JABWELL_PROGRAM", "ZQKEGA", programs, ""},
        {"JABWELL_PROGRAM", "", programs, ""},         {"JABWELL_FRAMES", "abc", frames, ""},
        {"JABWELL_FRAMES", "-5", frames, ""},          {"JABWELL_FRAMES", "99999999999999999999", frames, ""},
        {"JABWELL_FRAMES", "", frames, ""},
        {"JABWELL_SHOTS", "100;200", shots, ""},       {"JABWELL_SHOTS", "abc", shots, ""},
        {"JABWELL_SHOTS", "2 -3", shots, "-3"},        {"JABWELL_SHOTS", "", shots, ""},
        {"JABWELL_KEYS", "zzz", keys, ""},             {"JABWELL_KEYS", "5:1E,10:ZZ", keys, "10:ZZ"},
        {"JABWELL_KEYS", "5:1E,1O:1E", keys, "1O:1E"},
        // What the shell's "$(synth_game --keys bout)" gives where the tool is not there.
        {"JABWELL_KEYS", "", keys, "",
         ": it is empty, as a script from synth_game --keys NAME is where synth_game is not built (build it first, or "
         "play with scripts/play --synthetic --keys NAME, which builds it)"},
        {"JABWELL_TAPS", "3:61,9:F4", taps, "9:F4"},   {"JABWELL_TAPS", "", taps, ""},
        {"JABWELL_CHEATS", "invulnerable,fast", cheats, "fast"},
        {"JABWELL_CHEATS", "", cheats, ""},
        {"JABWELL_REPLAY_TRACE", "20", trace, ""},
        {"JABWELL_FAST", "0", fast, ""},               {"JABWELL_FAST", "false", fast, ""},
        {"JABWELL_ABORT", "0", abort, ""},
        {"JABWELL_WAV", "", wav, ""},                  {"DOS_DEBUG", "", dos_debug, ""},
        {"JABWELL_EPOCH", "-5", epoch, ""},
    };
    for (const Case& c : cases) {
        for (const std::string& args : {game(), std::string()}) {
            SCOPED_TRACE(std::string(c.name) + "=" + c.value + " " + args);
            env = std::string(c.name == std::string("JABWELL_FAST") ? "" : "JABWELL_FAST=1 ") + "JABWELL_FIXTURE=frames=3 " +
                  c.name + "='" + c.value + "'";
            Outcome r = run(args, (work / "bin" / "jabwell").string());
            EXPECT_EQ(r.code, 2);
            const std::string at = *c.entry ? std::string(" at \"") + c.entry + "\"" : "";
            EXPECT_EQ(r.err, std::string("jabwell: ") + c.name + "=\"" + c.value + "\" cannot be used" + at + c.why +
                                 ": it takes " + c.takes + "\n");
            EXPECT_FALSE(fs::exists(work / "log"));  // the program never started
            EXPECT_FALSE(fs::exists(work / "bin" / "save"));
        }
    }
}

// The real CGA program on the synthetic game: it starts, shows its title
// page and waits there for a key, with no stop, until its frames are done.
TEST_F(HostProcess, TheRealCgaProgramRunsIntoItsTitlePage) {
    env = "JABWELL_FAST=1 JABWELL_FRAMES=300 JABWELL_PROGRAM=ZQKCGA.EXE";
    Outcome r = run(game(), jabwell());
    EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;
    EXPECT_EQ(r.err.find("rekode:"), std::string::npos) << r.err;
}

// A card the next start cannot run, chosen in the menu or by hand, names the
// setting and the file to change.
TEST_F(HostProcess, ACardSettingThatCannotStartNamesTheSettingAndItsFile) {
    fs::create_directories(work / "game");
    for (const char* disk : {"disk1.img", "disk2.img"}) fs::copy_file(images / disk, work / "game" / disk);
    ini(work / "game" / "Jabwell.cfg", "video = ega\n");  // the EGA program is not on these disks
    Outcome r = run("game", jabwell());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("jabwell: could not start the game: game: ZQKEGA.EXE is not on the disks\n"
                         "jabwell: the setting video = ega in game/Jabwell.cfg chose it: set video = mcga there\n"),
              std::string::npos)
        << r.err;

    ini(work / "Jabwell.ini", "video = tandy\n");  // the working folder's, without a menu file beside it
    r = run("game", jabwell());
    EXPECT_NE(r.err.find("game: ZQKTDY.EXE is not on the disks\njabwell: the setting video = tandy in Jabwell.ini chose it"),
              std::string::npos)
        << r.err;
}

// Each start that cannot go on says what is wrong with what, once, and
// leaves no save folder behind, with exit code 1, or 2 where no game was
// found at all; --help is the usage.
TEST_F(HostProcess, BadStartsSayWhatIsWrongOnce) {
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    fs::create_directories(work / "one" );
    fs::copy_file(images / "disk1.img", work / "one" / "disk1.img");
    fs::create_directories(work / "empty");
    fs::create_directories(work / "blank");
    fs::copy_file(images / "disk1.img", work / "blank" / "disk1.img");
    std::ofstream(work / "blank" / "disk2.img");  // zero bytes
    std::ofstream(work / "file") << "not a folder";
    // A 1.44 MB floppy's image cut short; random bytes; a folder named as an image.
    fs::create_directories(work / "cut");
    fs::copy_file(images / "disk2.img", work / "cut" / "disk2.img");
    ASSERT_EQ(shell("cd '" + work.string() + "/cut' && " + mkfs + " -C disk1.img 1440 >/dev/null && truncate -s 10000 disk1.img"), 0);
    fs::create_directories(work / "noise");
    fs::copy_file(images / "disk2.img", work / "noise" / "disk2.img");
    {
        std::ofstream noise(work / "noise" / "disk1.img", std::ios::binary);
        uint32_t x = 2463534242u;
        for (int i = 0; i < 368640; ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            noise.put(char(x));
        }
    }
    fs::create_directories(work / "folder" / "disk1.img");
    fs::copy_file(images / "disk2.img", work / "folder" / "disk2.img");
    // Other things than a plain file under an image's or the program's name:
    // a named pipe, a link to a device, a link to nothing.
    for (const char* folder : {"pipe", "zero", "nowhere"}) {
        fs::create_directories(work / folder);
        fs::copy_file(images / "disk2.img", work / folder / "disk2.img");
    }
    ASSERT_EQ(mkfifo((work / "pipe" / "disk1.img").c_str(), 0666), 0);
    fs::create_symlink("/dev/zero", work / "zero" / "disk1.img");
    fs::create_symlink("gone.img", work / "nowhere" / "disk1.img");
    fs::create_directories(work / "pipeprog");
    ASSERT_EQ(mkfifo((work / "pipeprog" / "ZQKMCGA.EXE").c_str(), 0666), 0);
    std::ofstream(work / "pipeprog" / "OPTIONS.DAT") << "x";
    // An empty 720 KB floppy as the first image, the second with a file.
    fs::create_directories(work / "floppy");
    ASSERT_EQ(shell("cd '" + work.string() + "/floppy' && " + mkfs + " -C disk1.img 720 >/dev/null && " + mkfs + " -C disk2.img 720"
                    " >/dev/null && echo 1 >DISK.DAT && mcopy -i disk2.img DISK.DAT :: && rm DISK.DAT"),
              0);
    // Both images empty floppies; the second floppy given as both; the
    // images under other names, as a player's copies may be named.
    fs::create_directories(work / "floppies");
    ASSERT_EQ(shell("cd '" + work.string() + "/floppies' && " + mkfs + " -C disk1.img 720 >/dev/null && " + mkfs + " -C disk2.img 720"
                    " >/dev/null"),
              0);
    fs::create_directories(work / "twice");
    for (const char* disk : {"disk1.img", "disk2.img"}) fs::copy_file(images / "disk2.img", work / "twice" / disk);
    // Other file sets without the program: one file on both and another on
    // one only, either way round; two files on both; a file on the first
    // and the second an empty floppy.
    const struct {
        const char* folder;
        const char* first;
        const char* second;
    } sets[] = {{"sharing", "DISK.DAT A.DAT", "DISK.DAT"}, {"shared", "DISK.DAT", "DISK.DAT A.DAT"},
                {"both", "DISK.DAT A.DAT", "DISK.DAT A.DAT"}, {"second", "DISK.DAT", ""}};
    for (const auto& set : sets) {
        fs::create_directories(work / set.folder);
        std::string make = "cd '" + (work / set.folder).string() + "' && echo 1 >DISK.DAT && echo 2 >A.DAT";
        for (const char* disk : {"disk1", "disk2"}) {
            make += std::string(" && ") + mkfs + " -C " + disk + ".img 720 >/dev/null";
            const std::string files = disk[4] == '1' ? set.first : set.second;
            if (!files.empty()) make += std::string(" && mcopy -i ") + disk + ".img " + files + " ::";
        }
        ASSERT_EQ(shell(make + " && rm DISK.DAT A.DAT"), 0) << set.folder;
    }
    fs::create_directories(work / "named");
    fs::copy_file(images / "disk1.img", work / "named" / "Pugnara (Disk 1 of 2).img");
    fs::copy_file(images / "disk2.img", work / "named" / "Pugnara (Disk 2 of 2).IMG");
    std::ofstream(work / "named" / "notes.txt") << "not an image";
    // Six such images are all named; of seven, the seventh is counted.
    for (const auto& [folder, count] : {std::pair{"six", 6}, std::pair{"seven", 7}}) {
        fs::create_directories(work / folder);
        for (int i = 0; i < count; ++i) std::ofstream(work / folder / (std::string(1, char('a' + i)) + ".img"));
    }
    // A program file of the folder form cut short of its header's image: damage,
    // so choosing another program is not advised.
    fs::create_directories(work / "cutprog");
    {
        std::string mz(100, '\0');
        mz[0] = 'M', mz[1] = 'Z', mz[4] = 4, mz[8] = 2;  // four pages
        std::ofstream(work / "cutprog" / "ZQKTDY.EXE", std::ios::binary) << mz;
    }
    // One image renamed, beside the other; the .ima names raw images have.
    fs::create_directories(work / "renamed");
    fs::copy_file(images / "disk1.img", work / "renamed" / "disk1.img");
    fs::copy_file(images / "disk2.img", work / "renamed" / "Game (Disk 2 of 2).img");
    fs::create_directories(work / "renamed1");
    fs::copy_file(images / "disk1.img", work / "renamed1" / "Game (Disk 1 of 2).ima");
    fs::copy_file(images / "disk2.img", work / "renamed1" / "disk2.img");
    fs::create_directories(work / "ima");
    ASSERT_EQ(shell("cd '" + work.string() + "/ima' && " + mkfs + " -C DISK1.IMA 720 >/dev/null && " + mkfs + " -C disk2.ima 720"
                    " >/dev/null && echo 1 >DISK.DAT && mcopy -i disk2.ima DISK.DAT :: && rm DISK.DAT"),
              0);
    // The second floppy's image under the .ima name, the first's not there:
    // an image of the game's own name, not one under another.
    fs::create_directories(work / "ima2");
    fs::copy_file(images / "disk2.img", work / "ima2" / "disk2.ima");
    struct Case {
        std::string args;
        const char* env;
        std::string said;
        int code = 1;  // 2: no game found
    } cases[] = {
        {"nothere", "", "nothere does not exist", 2},
        {"file n spk7.drv d", "", "file is not a folder", 2},
        {"one", "", "one/disk2.img is missing"},
        {"renamed", "",
         "renamed/disk2.img is missing\nrenamed holds Game (Disk 2 of 2).img, an image under another name: name the "
         "game's first floppy's image disk1.img and its second's disk2.img"},
        {"renamed1", "",
         "renamed1/disk1.img is missing\nrenamed1 holds Game (Disk 1 of 2).ima, an image under another name: name the "
         "game's first floppy's image disk1.img and its second's disk2.img"},
        {"ima2", "", "ima2/disk1.img is missing"},
        {"ima", "", "ima: ZQKMCGA.EXE is not on the disks\nima/DISK1.IMA holds no files: an empty floppy, not the game's first"},
        {"blank", "", "blank/disk2.img is empty (0 bytes): it holds no floppy image"},
        {"empty", "", "empty holds neither the floppy images disk1.img and disk2.img nor the game's ZQKMCGA.EXE", 2},
        {"cut", "", "cut/disk1.img: 10,000 bytes, not a floppy's 1,474,560: it was cut short"},
        {"noise", "", "noise/disk1.img: not a floppy image (its first sector is not a FAT disk's)"},
        {"folder", "", "folder/disk1.img is a folder, not a file: it holds no floppy image"},
        {"pipe", "", "pipe/disk1.img is not a plain file (a pipe, a socket or a device): it holds no floppy image"},
        {"zero", "", "zero/disk1.img is not a plain file (a pipe, a socket or a device): it holds no floppy image"},
        {"nowhere", "", "nowhere/disk1.img is a link to nothing: it holds no floppy image"},
        {"pipeprog", "", "pipeprog/ZQKMCGA.EXE is not a plain file (a pipe, a socket or a device): it holds no program"},
        {"floppy", "", "floppy: ZQKMCGA.EXE is not on the disks\nfloppy/disk1.img holds no files: an empty floppy, not the game's first"},
        {"floppies", "",
         "floppies: ZQKMCGA.EXE is not on the disks\nfloppies/disk1.img holds no files: an empty floppy, not the game's "
         "first\nfloppies/disk2.img holds no files: an empty floppy, not the game's second"},
        {"twice", "",
         "twice: ZQKMCGA.EXE is not on the disks\ntwice/disk1.img and twice/disk2.img hold the same files: one floppy given "
         "twice, and the game's first, with ZQKMCGA.EXE, is not there"},
        {"sharing", "", "sharing: ZQKMCGA.EXE is not on the disks"},
        {"shared", "", "shared: ZQKMCGA.EXE is not on the disks"},
        {"both", "",
         "both: ZQKMCGA.EXE is not on the disks\nboth/disk1.img and both/disk2.img hold the same files: one floppy given "
         "twice, and the game's first, with ZQKMCGA.EXE, is not there"},
        {"second", "", "second: ZQKMCGA.EXE is not on the disks\nsecond/disk2.img holds no files: an empty floppy, not the "
                       "game's second"},
        {"named", "",
         "named holds neither the floppy images disk1.img and disk2.img nor the game's ZQKMCGA.EXE\nnamed holds Pugnara "
         "(Disk 1 of 2).img and Pugnara (Disk 2 of 2).IMG, images under other names: name the game's first floppy's "
         "image disk1.img and its second's disk2.img",
         2},
        {"six", "",
         "six holds neither the floppy images disk1.img and disk2.img nor the game's ZQKMCGA.EXE\nsix holds a.img, "
         "b.img, c.img, d.img, e.img and f.img, images under other names: name the game's first floppy's image "
         "disk1.img and its second's disk2.img", 2},
        {"seven", "",
         "seven holds neither the floppy images disk1.img and disk2.img nor the game's ZQKMCGA.EXE\nseven holds a.img, "
         "b.img, c.img, d.img, e.img, f.img and 1 more, images under other names: name the game's first floppy's image "
         "disk1.img and its second's disk2.img", 2},
        {game(), "JABWELL_PROGRAM=ZQKTDY.EXE",
         images.string() + ": ZQKTDY.EXE is not on the disks\nJABWELL_PROGRAM=ZQKTDY.EXE chose it: unset it"},
        {"cutprog", "JABWELL_PROGRAM=ZQKTDY.EXE",
         "cutprog/ZQKTDY.EXE is damaged: it was cut short: 100 bytes of the 2,048 its header gives"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        env = std::string("JABWELL_FAST=1 ") + c.env;
        Outcome r = run(c.args, (work / "bin" / "jabwell").string());
        EXPECT_EQ(r.code, c.code);
        // Each line of the reason is one of jabwell's own, the first after what failed.
        EXPECT_EQ(r.err, "jabwell: could not start the game: " + std::regex_replace(c.said, std::regex("\n"), "\njabwell: ") +
                             "\n");
        EXPECT_FALSE(fs::exists(work / "bin" / "save"));
    }

    std::string out = command_output("'" + (work / "bin" / "jabwell").string() + "' --help 2>&1; echo \"code $?\"");
    EXPECT_EQ(out.substr(0, 32), "usage: jabwell [GAMEDIR [ARGS]]\n");
    EXPECT_NE(out.find("\ncode 0\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(work / "bin" / "save"));
}

// The same for what the player may not read: a folder that cannot be
// listed, one that can be listed but not entered (as chmod -R 644 leaves
// it), its settings file not said refused before the one line, and an
// image that cannot be read, with the reason. The administrator reads
// everything, so as root the case is skipped: scripts/test, run as root,
// runs it as a plain user through scripts/test-plain-user.
TEST_F(HostProcess, BadStartsSayWhatIsWrongOnceWhereThePlayerMayNotRead) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file and folder: scripts/test-plain-user runs this case as a plain user";
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    for (const char* folder : {"locked", "unentered", "unreadable"}) {
        fs::create_directories(work / folder);
        for (const char* disk : {"disk1.img", "disk2.img"}) fs::copy_file(images / disk, work / folder / disk);
    }
    ini(work / "unentered" / "Jabwell.ini", "video = ega\n");
    const auto rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    struct Case {
        const char* folder;
        std::string said;
    } cases[] = {
        {"locked", "cannot read the folder locked: permission denied"},
        {"unentered", "cannot enter the folder unentered: permission denied"},
        {"unreadable", "unreadable/disk1.img: cannot be read (permission denied)"},
    };
    fs::permissions(work / "locked", fs::perms::none);
    for (const char* disk : {"disk1.img", "disk2.img", "Jabwell.ini"}) fs::permissions(work / "unentered" / disk, rw);
    fs::permissions(work / "unentered", rw);  // chmod -R 644
    fs::permissions(work / "unreadable" / "disk1.img", fs::perms::none);
    for (const char* fast : {"JABWELL_FAST=1", ""}) {  // the settings looked for either way
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.folder) + " " + fast);
            env = fast;
            Outcome r = run(c.folder, (work / "bin" / "jabwell").string());
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, "jabwell: could not start the game: " + c.said + "\n");
            EXPECT_FALSE(fs::exists(work / "bin" / "save"));
        }
    }
    for (const char* folder : {"locked", "unentered"}) fs::permissions(work / folder, fs::perms::owner_all);
    fs::permissions(work / "unreadable" / "disk1.img", rw);
}

// --version is the program's version and the commit it was built from, so
// that two builds are told apart; any other option is a mistake, not a
// folder: refused with the usage, before anything is looked for or made.
TEST_F(HostProcess, OptionsAreHelpAndVersionAndNoOther) {
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string exe = "'" + (work / "bin" / "jabwell").string() + "'";
    const std::string version = command_output(exe + " --version 2>&1; echo \"code $?\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(version, m,
                                 std::regex("jabwell 0\\.1\\.0 \\(commit (unknown|([0-9a-f]{12})(, with changes not "
                                            "committed)?)\\)\ncode 0\n")))
        << version;
    // Built in a git checkout (this one), the commit is one of its own.
    const std::string tree = std::getenv("JABWELL_SOURCE_DIR");
    if (shell("git -C '" + tree + "' rev-parse --git-dir >/dev/null 2>&1") == 0) {
        ASSERT_TRUE(m[2].matched) << version;
        EXPECT_EQ(shell("git -C '" + tree + "' cat-file -e " + m[2].str() + "^{commit}"), 0) << version;
    }
    std::string usage = command_output(exe + " --help");
    // Before the game's own arguments, or alone as the last argument.
    for (const char* option : {"--bogus", "-x", "--version2"}) {
        for (const char* rest : {" n spk7.drv d", ""}) {
            SCOPED_TRACE(option + std::string(rest));
            env = "JABWELL_FAST=1";
            Outcome r = run(option + std::string(rest), (work / "bin" / "jabwell").string());
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(r.err, "jabwell: unknown option " + std::string(option) + "\n" + usage);
        }
    }
    EXPECT_NE(usage.find("\n  jabwell --help: this text; jabwell --version: the program's version and the commit it was "
                         "built from\n"),
              std::string::npos)
        << usage;
    EXPECT_FALSE(fs::exists(work / "bin" / "save"));
    EXPECT_FALSE(fs::exists(work / "log"));
}

// The build's record of the commit (cmake/commit.cmake) on a git tree of
// its own: the commit's first 12 hex digits, then the same with a tracked
// file changed; the file is not written again while its text stays (so the
// unit that includes it is not compiled again); a folder in no git tree
// gives "unknown".
TEST_F(HostProcess, TheCommitForTheVersionIsTheTreesOwn) {
    const fs::path repo = work / "repo", out = work / "commit.inc";
    fs::create_directories(repo);
    std::ofstream(repo / "a.txt") << "one\n";
    const std::string git = "cd '" + repo.string() + "' && git -c user.name=t -c user.email=t@t ";
    ASSERT_EQ(shell(git + "init -q && " + git + "add a.txt && " + git + "commit -qm one"), 0);
    const std::string head = command_output(git + "rev-parse --short=12 HEAD");
    ASSERT_EQ(head.size(), 13u) << head;
    // GIT_CEILING_DIRECTORIES: git looks for a tree no higher than the test's folder.
    auto record = [&](const fs::path& source) {
        const std::string command = "GIT_CEILING_DIRECTORIES='" + work.string() + "' '" + JABWELL_CMAKE + "' -DSOURCE='" +
                                    source.string() + "' -DOUT='" + out.string() + "' -P '" +
                                    std::getenv("JABWELL_SOURCE_DIR") + "/cmake/commit.cmake'";
        EXPECT_EQ(shell(command), 0) << command;
        return read_file(out);
    };
    const std::string committed = "#define JABWELL_COMMIT \"" + head.substr(0, 12) + "\"\n";
    EXPECT_EQ(record(repo), committed);
    const auto written = fs::last_write_time(out);
    fs::last_write_time(out, written - std::chrono::hours(1));  // an older file, as an earlier build left it
    EXPECT_EQ(record(repo), committed);
    EXPECT_EQ(fs::last_write_time(out), written - std::chrono::hours(1));  // the same text is not written again

    std::ofstream(repo / "a.txt") << "two\n";
    EXPECT_EQ(record(repo), "#define JABWELL_COMMIT \"" + head.substr(0, 12) + ", with changes not committed\"\n");
    fs::create_directories(work / "plain");
    EXPECT_EQ(record(work / "plain"), "#define JABWELL_COMMIT \"unknown\"\n");
}

// scripts/play --help is the script's own usage, said before anything is
// installed or built: a copy of the script in a tree with nothing else to
// run or build says it and leaves no build folder.
TEST_F(HostProcess, ThePlayScriptsUsageComesBeforeAnyBuild) {
    fs::create_directories(work / "tree" / "scripts");
    for (const char* script : {"play", "usage.sh"})
        fs::copy_file(fs::path(std::getenv("JABWELL_SOURCE_DIR")) / "scripts" / script, work / "tree" / "scripts" / script);
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const std::string out = command_output("'" + (work / "tree" / "scripts" / "play").string() + "' " + option +
                                               " 2>&1; echo \"code $?\"");
        EXPECT_EQ(out.rfind("usage: scripts/play [GAMEDIR [ARGS]]\n       scripts/play --synthetic [--keys NAME] [ARGS]\n", 0),
                  0u)
            << out;
        EXPECT_NE(out.find("\n  --synthetic: "), std::string::npos) << out;
        EXPECT_NE(out.find("\n  --keys NAME: "), std::string::npos) << out;
        EXPECT_NE(out.find("\ncode 0\n"), std::string::npos) << out;
    }
    EXPECT_FALSE(fs::exists(work / "tree" / "build"));
}

// scripts/play says an empty JABWELL_KEYS, as the shell's substitution of a
// synth_game not built yet leaves it, and a --keys it cannot use, before it
// installs or builds anything: a copy of the script in a tree with nothing
// else to run ends at once, with code 2 and what to do.
TEST_F(HostProcess, ThePlayScriptSaysAKeyScriptItCannotUseBeforeAnyBuild) {
    const fs::path source = std::getenv("JABWELL_SOURCE_DIR");
    fs::create_directories(work / "tree" / "scripts");
    fs::create_directories(work / "tree" / "testing");
    for (const char* script : {"play", "usage.sh"})
        fs::copy_file(source / "scripts" / script, work / "tree" / "scripts" / script);
    fs::copy_file(source / "testing" / "synth_key_scripts.def", work / "tree" / "testing" / "synth_key_scripts.def");
    // The names synth_game's usage gives: "--keys quit|bout|...", over lines.
    const std::string usage = command_output("'" SYNTH_GAME_EXE "' --help");
    const size_t from = usage.find("--keys ") + 7;
    std::string names = std::regex_replace(usage.substr(from, usage.find("\n  FOLDER") - from), std::regex("\\s+"), "");
    names = std::regex_replace(names, std::regex("\\|"), " ");
    const std::string empty = "scripts/play: JABWELL_KEYS is empty: it holds no key script\n";
    const std::string not_built = "scripts/play: build/release/testing/synth_game is not built, so the shell could not run "
                                  "it for the script: it must be built first; scripts/play --synthetic --keys NAME builds "
                                  "it, then plays its script NAME\n";
    const struct Case {
        const char* env;
        const char* args;
        bool tool_built;
        std::string err;
    } cases[] = {
        {"JABWELL_KEYS=", "--synthetic n spk7.drv d", false, empty + not_built},
        {"JABWELL_KEYS=", "--synthetic", true, empty},  // the tool there: the script's name was not its
        {"JABWELL_KEYS=", "nothere", false, empty + not_built},
        {"", "--keys bout", false,
         "scripts/play: --keys goes after --synthetic (the key scripts are the synthetic game's): scripts/play "
         "--synthetic --keys NAME\n"},
        {"", "--synthetic --keys", false,
         "scripts/play: --keys takes the name of one of synth_game's key scripts (bout, quit, ...)\n"},
        {"", "--synthetic --keys nope n spk7.drv d", false,
         "scripts/play: no key script 'nope': there are " + names + " (see scripts/play --help)\n"},
    };
    const fs::path tool = work / "tree" / "build" / "release" / "testing" / "synth_game";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.env) + " " + c.args);
        fs::remove_all(work / "tree" / "build");
        if (c.tool_built) {
            fs::create_directories(tool.parent_path());
            std::ofstream(tool) << "#!/bin/sh\n";
            fs::permissions(tool, fs::perms::owner_all);
        }
        const std::string out = command_output("env -u JABWELL_KEYS " + std::string(c.env) + " '" +
                                               (work / "tree" / "scripts" / "play").string() + "' " + c.args +
                                               " 2>&1; echo \"code $?\"");
        EXPECT_EQ(out, c.err + "code 2\n");
        EXPECT_EQ(fs::exists(work / "tree" / "build"), c.tool_built);  // nothing configured
    }

    // --keys NAME asks the tool for its script after the build, the empty
    // JABWELL_KEYS of an earlier try notwithstanding: with stand-ins for
    // deps.sh and cmake, whose build writes a synth_game that knows "bout"
    // (and not "quit", which it says itself) and a jabwell that shows what
    // it was given.
    fs::remove_all(work / "tree" / "build");
    fs::create_directories(work / "bin");
    auto stub = [](const fs::path& path, const std::string& body) {
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    };
    stub(work / "tree" / "scripts" / "deps.sh", "exit 0");
    stub(work / "bin" / "cmake",
         "[ \"$1\" = --build ] || exit 0\nmkdir -p \"$2/testing\"\n"
         "printf '%s\\n' '#!/bin/sh' 'if [ \"$1\" = --keys ]; then [ \"$2\" = bout ] && echo 5:1E && exit 0; "
         "echo \"synth_game: no key script $2\" >&2; exit 2; fi' 'mkdir -p \"$1\"' >\"$2/testing/synth_game\"\n"
         "printf '%s\\n' '#!/bin/sh' 'echo \"jabwell $* keys=$JABWELL_KEYS\"' >\"$2/jabwell\"\n"
         "chmod +x \"$2/testing/synth_game\" \"$2/jabwell\"");
    const std::string build = (work / "tree" / "build" / "release").string();
    for (const auto& [name, said] :
         {std::pair<std::string, std::string>{"bout", "jabwell " + build + "/synthetic n spk7.drv d keys=5:1E\ncode 0\n"},
          {"quit", "synth_game: no key script quit\ncode 2\n"}}) {
        SCOPED_TRACE(name);
        const std::string out = command_output("PATH='" + (work / "bin").string() + "':\"$PATH\" JABWELL_KEYS= '" +
                                               (work / "tree" / "scripts" / "play").string() + "' --synthetic --keys " +
                                               name + " n spk7.drv d 2>&1; echo \"code $?\"");
        EXPECT_EQ(out, said);
    }
}

// scripts/test-plain-user asks who runs it first: as a plain user it ends
// at once, with nothing said, built or not (the suite ran as that user); as
// root, a build that is not there is said in a line of its own.
TEST_F(HostProcess, ThePlainUsersRunAsksWhoRunsItFirst) {
    fs::create_directories(work / "tree" / "scripts");
    for (const char* script : {"test-plain-user", "usage.sh"})
        fs::copy_file(fs::path(std::getenv("JABWELL_SOURCE_DIR")) / "scripts" / script, work / "tree" / "scripts" / script);
    const std::string tree = (work / "tree").string();
    for (const std::string& build : {std::string(), tree + "/elsewhere"}) {
        SCOPED_TRACE(build);
        const std::string out = command_output("cd / && '" + tree + "/scripts/test-plain-user' " + build +
                                               " 2>&1; echo \"code $?\"");
        if (geteuid() != 0)
            EXPECT_EQ(out, "code 0\n");
        else
            EXPECT_EQ(out, "scripts/test-plain-user: " + (build.empty() ? tree + "/build/asan" : build) +
                               " is not built (scripts/test builds it)\ncode 1\n");
    }
    EXPECT_FALSE(fs::exists(work / "tree" / "build"));
}

// A set-up of the suite that fails (here: no temporary folder to make the
// images in) fails each case with its reason, as CTest counts a failure: a
// case GoogleTest reports skipped for it would be counted skipped, and a run
// whose tools are out of reach pass without running one.
TEST_F(HostProcess, ASetUpThatFailsFailsTheCases) {
    std::ofstream(work / "file") << "not a folder";
    const std::string out = command_output("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX TMPDIR='" +
                                           (work / "file").string() + "' /proc/" + std::to_string(getpid()) +
                                           "/exe --gtest_filter=HostProcess.FramesZeroStopsBeforeAnythingIsShown 2>&1; "
                                           "echo \"code $?\"");
    EXPECT_NE(out.find("the suite's set-up failed"), std::string::npos) << out;
    EXPECT_NE(out.find("no temporary folder: "), std::string::npos) << out;
    EXPECT_NE(out.find("[  FAILED  ] HostProcess.FramesZeroStopsBeforeAnythingIsShown"), std::string::npos) << out;
    EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
    EXPECT_NE(out.find("\ncode 1\n"), std::string::npos) << out;
}

// scripts/test-skips names each case the last run skipped and why, from
// CTest's log: a case run alone and cases inside a shard's brief output,
// with a reason of two lines and a failure's message after one; a skip that
// gave no reason is said as one.
TEST_F(HostProcess, TheSkippedCasesAreSaidWithWhy) {
    fs::create_directories(work / "build" / "Testing" / "Temporary");
    const std::string root = std::getenv("JABWELL_SOURCE_DIR");
    std::ofstream(work / "build" / "Testing" / "Temporary" / "LastTest.log")
        << "1/2 Testing: Suite.Alone\nOutput:\n[ RUN      ] Suite.Alone\n"
        << root << "/dos/tests/a_test.cpp:12: Skipped\nthe folder form copies nothing\n"
        << "[  SKIPPED ] Suite.Alone (6 ms)\n<end of output>\n"
        << "2/2 Testing: b_tests[1/2]\nOutput:\n"
        << root << "/frontend/tests/b_test.cpp:34: Skipped\nno disk can be mounted:\nit needs root\n"
        << root << "/frontend/tests/b_test.cpp:56: Failure\nExpected equality\n"
        << root << "/dos/tests/a_test.cpp:12: Skipped\nthe folder form copies nothing\n"
        << "[==========] 19 tests from 2 test suites ran.\n<end of output>\n"
        << "3/3 Testing: Suite.Silent\nOutput:\n[ RUN      ] Suite.Silent\n"
        << root << "/game/tests/c_test.cpp:7: Skipped\n\n[  SKIPPED ] Suite.Silent (0 ms)\n<end of output>\n";
    const std::string out = command_output("'" + root + "/scripts/test-skips' '" + (work / "build").string() +
                                           "' scripts/test 2>&1; echo \"code $?\"");
    EXPECT_EQ(out, "scripts/test: skipped, with why:\n"
                   "  dos/tests/a_test.cpp:12: the folder form copies nothing\n"
                   "  frontend/tests/b_test.cpp:34: no disk can be mounted: it needs root\n"
                   "  game/tests/c_test.cpp:7: no reason given\n"
                   "code 0\n");
    std::ofstream(work / "build" / "Testing" / "Temporary" / "LastTest.log") << "1/1 Testing: Suite.Passes\n";
    EXPECT_EQ(command_output("'" + root + "/scripts/test-skips' '" + (work / "build").string() + "' scripts/test"), "");
}

// scripts/damage-trial --help says what each of its options does (a word
// after each option of its usage line, on that option's line), and the
// roads and ways they take, before it builds or writes anything, and does
// not end by pointing at itself.
TEST_F(HostProcess, TheDamageTrialsHelpSaysWhatEachOptionDoes) {
    const std::string out = command_output("'" + std::string(std::getenv("JABWELL_SOURCE_DIR")) +
                                           "/scripts/damage-trial' --help 2>&1; echo \"code $?\"");
    EXPECT_EQ(out.rfind("usage: scripts/damage-trial [-j N] ", 0), 0u) << out;
    for (const char* option : {"-j N", "--build DIR", "--work DIR", "--only NAMES", "--ways WAYS", "--roads ROADS",
                               "--frames N", "--timeout S", "--saves", "--keep", "--keep-failed"}) {
        SCOPED_TRACE(option);
        EXPECT_NE(out.find("[" + std::string(option) + "]"), std::string::npos) << out;  // in the usage
        EXPECT_TRUE(std::regex_search(out, std::regex("\n  " + std::regex_replace(option, std::regex("-"), "\\-") +
                                                      " +[a-z]+ ")))
            << out;
    }
    for (const char* listed : {"\n  ega-career ", "\n  flip ", "\n  FAILED "}) EXPECT_NE(out.find(listed), std::string::npos) << out;
    EXPECT_EQ(out.find("--help ("), std::string::npos) << out;  // the help is not sent on to itself
    EXPECT_NE(out.find("\ncode 0\n"), std::string::npos) << out;
}

// scripts/deps.sh asks dpkg-query first and needs root only to install, and
// installs the test tools only when asked (--tests): run with stand-ins for
// dpkg-query (a package missing where asked), id, sudo and apt-get that log
// their calls, and a PATH that holds nothing else.
TEST_F(HostProcess, TheDepsScriptNeedsRootOrSudoOnlyForWhatIsMissing) {
    const fs::path tree = work / "tree", bin = work / "bin";
    fs::create_directories(tree / "scripts");
    fs::create_directories(bin);
    for (const char* script : {"deps.sh", "apt-install.sh", "usage.sh"})
        fs::copy_file(fs::path(std::getenv("JABWELL_SOURCE_DIR")) / "scripts" / script, tree / "scripts" / script);
    std::string bash;
    for (const char* tool : {"bash", "grep", "dirname", "env"}) {
        const std::string real = command_output(std::string("command -v ") + tool);
        fs::create_symlink(real.substr(0, real.find('\n')), bin / tool);
        if (bash.empty()) bash = (bin / tool).string();
    }
    auto stub = [&](const char* name, const std::string& body) {
        std::ofstream(bin / name) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(bin / name, fs::perms::owner_all);
    };
    const std::string calls = (work / "calls").string();
    stub("dpkg-query", "case \" $* \" in *\" $MISSING \"*) exit 1;; esac; printf 'install ok installed'");
    stub("id", "echo \"$UID_IS\"");
    stub("apt-get", "echo \"apt-get $*\" >>'" + calls + "'");
    const std::string sudo = "echo sudo >>'" + calls + "'; exec \"$@\"";
    const struct Case {
        const char* args;
        const char* missing;
        const char* uid;
        bool has_sudo;
        int code;
        std::string err, calls;
    } cases[] = {
        // Everything there: neither root nor sudo is needed, nothing runs.
        {"--tests", "none", "1000", false, 0, "", ""},
        {"--tests", "nasm", "1000", false, 1,
         "jabwell: nasm must be installed, which needs root, and this user is not root and has no sudo: as root run: "
         "apt-get update && apt-get install -y --no-install-recommends nasm\n",
         ""},
        {"--tests", "nasm", "1000", true, 0, "jabwell: installing nasm\n",
         "sudo\napt-get update -qq\nsudo\napt-get install -y -qq --no-install-recommends nasm\n"},
        {"--tests", "nasm", "0", false, 0, "jabwell: installing nasm\n",
         "apt-get update -qq\napt-get install -y -qq --no-install-recommends nasm\n"},
        // Playing asks for the build's and the game's needs alone: a test
        // tool that is missing stays so, and python3 comes with the tests.
        {"", "nasm", "0", false, 0, "", ""},
        {"", "python3", "0", false, 0, "", ""},
        {"", "mtools", "0", false, 0, "jabwell: installing mtools\n",
         "apt-get update -qq\napt-get install -y -qq --no-install-recommends mtools\n"},
        {"--tests", "python3", "0", false, 0, "jabwell: installing python3\n",
         "apt-get update -qq\napt-get install -y -qq --no-install-recommends python3\n"},
        {"--test", "nasm", "0", false, 2, "scripts/deps.sh: unknown option --test (see scripts/deps.sh --help)\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.missing + " uid " + c.uid + (c.has_sudo ? " sudo" : ""));
        fs::remove(work / "calls");
        fs::remove(bin / "sudo");
        if (c.has_sudo) stub("sudo", sudo);
        const std::string out =
            command_output("env -i PATH='" + bin.string() + "' MISSING=" + c.missing + " UID_IS=" + c.uid + " '" + bash +
                           "' '" + (tree / "scripts" / "deps.sh").string() + "' " + c.args +
                           " 2>&1 >/dev/null; echo \"code $?\"");
        EXPECT_EQ(out, c.err + "code " + std::to_string(c.code) + "\n");
        EXPECT_EQ(read_file(work / "calls"), c.calls);
    }
}

// The example run in synth_game's usage ends by itself or at its frame
// limit, never running for ever on a script that lost step.
TEST_F(HostProcess, TheSyntheticGamesExampleRunHasAFrameLimit) {
    const std::string usage = command_output("'" SYNTH_GAME_EXE "' --help");
    const size_t at = usage.find("jabwell FOLDER n ");
    ASSERT_NE(at, std::string::npos) << usage;
    const std::string line = usage.substr(usage.rfind('\n', at) + 1, at - usage.rfind('\n', at) - 1);
    EXPECT_NE(line.find("JABWELL_FRAMES=21000 "), std::string::npos) << line;
}

// A save folder that cannot be made or written is said at start (the game
// still runs); so is a display or an audio device that is not there, each in
// one line of Jabwell's own. (A save folder on a full disk and one no one
// may write, which not every system can set up, are cases of their own.)
TEST_F(HostProcess, WhatThePlayerLacksIsSaidInOneLineEach) {
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    std::string bin = (work / "bin").string();
    env = "JABWELL_FAST=1 JABWELL_FRAMES=3";
    std::ofstream(work / "bin" / "save") << "a file where the folder goes";
    Outcome r = run(game(), bin + "/jabwell");
    EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;
    EXPECT_EQ(r.err, "jabwell: saves cannot be kept: " + bin + "/save is a file, not a folder\n" + frames_ended(3));
    fs::remove(work / "bin" / "save");

    // No display and no audio device: SDL's own choice of drivers (whose
    // probes of the display libraries leave allocations behind). With
    // neither a key script nor a frame limit the game would wait at its
    // title for a key nothing can press: said, with how to give one.
    const struct {
        const char* env;
        int code;
        std::string keys_line;
    } headless[] = {
        {"JABWELL_FRAMES=3", FRAMES_ENDED, ""},
        {"JABWELL_FRAMES=3 JABWELL_KEYS=1:1E", FRAMES_ENDED, ""},
        {"JABWELL_FIXTURE=frames=3", 0,
         "jabwell: without a window nothing can press a key, and the game waits for one at its title page: give its "
         "keys in JABWELL_KEYS (FRAME:HEXCODE by commas, see docs/switches.md), or end it with Ctrl+C\n"},
        {"JABWELL_FIXTURE=frames=3 JABWELL_TAPS=1:4", 0, ""},
    };
    for (const auto& h : headless) {
        SCOPED_TRACE(h.env);
        std::string command = "cd '" + work.string() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=no_such_driver"
                              " ASAN_OPTIONS=detect_leaks=0 JABWELL_FAST=1 " + std::string(h.env) + " '" + bin +
                              "/jabwell' " + game() + " 2>err";
        EXPECT_EQ(shell(command), h.code);
        EXPECT_EQ(read_file(work / "err"), "jabwell: no display: the game runs without a window\n" + h.keys_line +
                                               "jabwell: no audio device: sound is off\n" +
                                               (h.code == FRAMES_ENDED ? frames_ended(3) : ""));
    }
    std::string command;

    // With no display there is no window for a start failure's message: the
    // message alone is said, for a folder that is not there and for a start
    // that finds no game.
    command = "cd '" + work.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 '" +
              bin + "/jabwell' nothere 2>err";
    EXPECT_EQ(shell(command), 2);
    EXPECT_EQ(read_file(work / "err"), "jabwell: could not start the game: nothere does not exist\n");
    command = "cd '" + work.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 '" +
              bin + "/jabwell' 2>err";
    EXPECT_EQ(shell(command), 2);
    std::string err = read_file(work / "err");
    EXPECT_EQ(err.rfind("jabwell: could not start the game: the game's disks are not there:", 0), 0u) << err;
    EXPECT_EQ(err.find("cannot be shown"), std::string::npos) << err;
}

// A save folder on a full disk: the probe's byte does not go out, and the
// start says so. Where no small disk can be mounted, the case is skipped.
TEST_F(HostProcess, ASaveFolderOnAFullDiskIsSaidAtStart) {
    fs::create_directories(work / "bin" / "save");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string bin = (work / "bin").string();
    env = "JABWELL_FAST=1 JABWELL_FRAMES=3";
    Outcome r;
    if (std::string why = run_on_full_disk(work / "bin" / "save", game(), bin + "/jabwell", &r); !why.empty())
        GTEST_SKIP() << why;
    EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;
    EXPECT_EQ(r.err, "jabwell: saves cannot be kept: cannot write in the folder " + bin + "/save: the disk is full\n" +
                         frames_ended(3));
}

// A save folder that cannot be written, even by the administrator (a link
// to /sys/kernel), is said at start in one line. Where /sys/kernel can be
// written, the case is skipped.
TEST_F(HostProcess, ASaveFolderNoOneCanWriteIsSaidAtStart) {
    if (shell("touch /sys/kernel/jabwell-test 2>/dev/null") == 0) GTEST_SKIP() << "/sys/kernel can be written here";
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string bin = (work / "bin").string();
    env = "JABWELL_FAST=1 JABWELL_FRAMES=3";
    fs::create_directory_symlink("/sys/kernel", work / "bin" / "save");
    Outcome r = run(game(), bin + "/jabwell");
    EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;
    EXPECT_EQ(r.err.rfind("jabwell: saves cannot be kept: cannot write in the folder " + bin + "/save: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    fs::remove(work / "bin" / "save");
}

// A start that fails on its images or its program, with no display and no
// audio device, says the one reason and nothing before it: the images are
// read and the program loaded before the display, the sound and the save
// folder are set up, and a damaged directory is said once, in the reason.
TEST_F(HostProcess, AStartThatFailsOnItsImagesIsOneLine) {
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    std::string mz(100, '\0');  // four pages by its header, cut short
    mz[0] = 'M', mz[1] = 'Z', mz[4] = 4, mz[8] = 2;
    fs::create_directories(work / "cutprog");
    std::ofstream(work / "cutprog" / "ZQKMCGA.EXE", std::ios::binary) << mz;
    fs::create_directories(work / "damaged");
    std::ofstream(work / "damaged" / "ZQKMCGA.EXE", std::ios::binary) << mz;
    fs::create_directories(work / "cut");
    fs::create_directories(work / "lost");
    fs::copy_file(images / "disk2.img", work / "cut" / "disk2.img");
    fs::copy_file(images / "disk2.img", work / "lost" / "disk2.img");
    fs::copy_file(images / "disk2.img", work / "damaged" / "disk2.img");
    write_mz(work / "lost" / "ZQKMCGA.EXE");
    ASSERT_EQ(shell("cd '" + work.string() + "' && " + mkfs + " -C cut/disk1.img 1440 >/dev/null && truncate -s 10000 "
                    "cut/disk1.img && cd damaged && " + mkfs + " -C disk1.img 360 >/dev/null && mcopy -i disk1.img "
                    "ZQKMCGA.EXE :: && rm ZQKMCGA.EXE && cd ../lost && " + mkfs +
                    " -C disk1.img 360 >/dev/null && echo 1 >A.DAT && mcopy -i disk1.img A.DAT ZQKMCGA.EXE :: && rm "
                    "A.DAT ZQKMCGA.EXE"),
              0);
    {
        // The root's first entry (A.DAT) zeroed: the program's after it is lost.
        std::fstream image(work / "lost" / "disk1.img", std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(image)), std::istreambuf_iterator<char>());
        const size_t entry = bytes.find("A       DAT");
        ASSERT_NE(entry, std::string::npos);
        image.seekp(std::streamoff(entry));
        image.write(std::string(32, '\0').data(), 32);
    }
    const struct {
        const char* folder;
        std::string said;
    } cases[] = {
        {"cut", "cut/disk1.img: 10,000 bytes, not a floppy's 1,474,560: it was cut short"},
        {"damaged", "damaged: ZQKMCGA.EXE on the disks is damaged: it was cut short: 100 bytes of the 2,048 its header gives"},
        {"lost", "lost/disk1.img: its directory is damaged: 1 entry after a blank one is lost, and 2 clusters in use "
                 "belong to no file in it; ZQKMCGA.EXE is not on the disks, and may be among the files it lost"},
        {"cutprog", "cutprog/ZQKMCGA.EXE is damaged: it was cut short: 100 bytes of the 2,048 its header gives"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string command = "cd '" + work.string() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=no_such_driver"
                                    " ASAN_OPTIONS=detect_leaks=0 '" + (work / "bin" / "jabwell").string() + "' " +
                                    c.folder + " 2>err";
        EXPECT_EQ(shell(command), 1);
        EXPECT_EQ(read_file(work / "err"), "jabwell: could not start the game: " + c.said + "\n");
        EXPECT_FALSE(fs::exists(work / "bin" / "save"));
    }
}

// A save that the disk refuses during play (it filled after the start-up's
// check) is said once, naming the file and why; the saves kept before stay.
TEST_F(HostProcess, ASaveThatFailsInPlayIsSaidOnce) {
    fs::create_directories(work / "bin" / "save");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string bin = (work / "bin").string();
    std::ofstream(work / "bin" / "save" / "RECORDS.DAT") << "the bouts booked before";
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 fill save'";  // every write fails with ENOSPC
    Outcome r;
    if (std::string why = run_on_full_disk(work / "bin" / "save", game(), bin + "/jabwell", &r, false); !why.empty())
        GTEST_SKIP() << why;
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save'";
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string full = " could not be written in " + bin + "/save: the disk is full\n";
    EXPECT_EQ(r.err, "jabwell: the game's save was not kept: the records (RECORDS.DAT, kept as they were saved before)" +
                         full + "jabwell: the game's save was not kept: the career (ECAREER.DAT, kept as it was saved "
                         "before)" + full);
    EXPECT_NE(log().find("save RECORDS.$$$ wrote 0\nsave ECAREER.$$$ wrote 0\n"), std::string::npos) << log();
    EXPECT_EQ(read_file(work / "bin" / "save" / "RECORDS.DAT"), "the bouts booked before");

    // The disk full from the start: start-up says the saves cannot be kept,
    // and the saves that then fail in play say nothing more.
    ASSERT_EQ(run_on_full_disk(work / "bin" / "save", game(), bin + "/jabwell", &r), "");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "jabwell: saves cannot be kept: cannot write in the folder " + bin + "/save: the disk is full\n");
    EXPECT_NE(log().find("save RECORDS.$$$ wrote 0\nsave ECAREER.$$$ wrote 0\n"), std::string::npos) << log();
    EXPECT_EQ(read_file(work / "bin" / "save" / "RECORDS.DAT"), "the bouts booked before");

    // The disk filling between the two: the records are new, the career is
    // not, and the player is told both; the note that would have kept them
    // one generation found no room either, which is said before.
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save fill between'";
    ASSERT_EQ(run_on_full_disk(work / "bin" / "save", game(), bin + "/jabwell", &r, false), "");
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save'";
    const std::string short_kept = "jabwell: the game replaced its save RECORDS.DAT, which was short (23 bytes where it "
                                   "writes 100): the replaced file is kept as " + bin + "/save/kept/RECORDS.DAT.damaged\n";
    EXPECT_EQ(r.err, short_kept + "jabwell: the game's records and career are not saved as one this time: " + bin +
                         "/save/.jabwell-saving could not be written (the disk is full), so the records (RECORDS.DAT) "
                         "are saved alone first, and a run cut off before the career (ECAREER.DAT) is saved leaves "
                         "the new records beside the old career\n"
                         "jabwell: the game's save was not kept: the career (ECAREER.DAT, kept as it was saved "
                         "before; the records, RECORDS.DAT, were saved just before it)" + full);
    EXPECT_EQ(fs::file_size(work / "bin" / "save" / "RECORDS.DAT"), 100u);
    EXPECT_FALSE(fs::exists(work / "bin" / "save" / "ECAREER.DAT"));
    EXPECT_EQ(std::distance(fs::directory_iterator(work / "bin" / "save"), {}), 2) << "RECORDS.DAT and kept only";
    std::ofstream(work / "bin" / "save" / "RECORDS.DAT") << "the bouts booked before";
    fs::remove_all(work / "bin" / "save" / "kept");

    // Saves that go out say nothing, but that the save they replace was
    // shorter than the game's whole form: it is kept apart.
    r = run(game(), bin + "/jabwell");
    EXPECT_EQ(r.err, short_kept);
    EXPECT_EQ(read_file(work / "bin" / "save" / "kept" / "RECORDS.DAT.damaged"), "the bouts booked before");
    r = run(game(), bin + "/jabwell");
    EXPECT_EQ(r.err, "");  // the same whole save again: the copy kept before stays, and none is added
    EXPECT_FALSE(fs::exists(work / "bin" / "save" / "kept" / "RECORDS.DAT"));
    EXPECT_EQ(read_file(work / "bin" / "save" / "kept" / "RECORDS.DAT.damaged"), "the bouts booked before");
    std::ofstream(work / "bin" / "save" / "RECORDS.DAT") << std::string(100, 'r');  // whole, and not what the run saves
    r = run(game(), bin + "/jabwell");
    EXPECT_EQ(r.err, "");  // a whole save replaced, kept as the last sound copy
    EXPECT_EQ(read_file(work / "bin" / "save" / "kept" / "RECORDS.DAT"), std::string(100, 'r'));
    EXPECT_EQ(fs::file_size(work / "bin" / "save" / "RECORDS.DAT"), 100u);
    EXPECT_EQ(fs::file_size(work / "bin" / "save" / "ECAREER.DAT"), 100u);
    std::ofstream(work / "bin" / "save" / "RECORDS.DAT") << "x";  // one byte: the count's singular
    r = run(game(), bin + "/jabwell");
    EXPECT_NE(r.err.find("which was short (1 byte where it writes 100)"), std::string::npos) << r.err;
}

// Two players on one save folder: while one Jabwell holds it, another says
// so at start and plays without saving; nothing of the first's is touched.
TEST_F(HostProcess, ASecondJabwellOnTheSaveFolderPlaysWithoutSaving) {
    fs::create_directories(work / "bin" / "save");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string bin = (work / "bin").string();
    std::ofstream(work / "bin" / "save" / "RECORDS.DAT") << "the first player's records";
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save'";
    const int held = ::open((bin + "/save/.jabwell-lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);  // as the first Jabwell holds it
    Outcome r = run(game(), bin + "/jabwell");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "jabwell: saves cannot be kept: another Jabwell is using the folder " + bin +
                         "/save: this one plays without saving\n");
    EXPECT_NE(log().find("save RECORDS.$$$ wrote 0\nsave ECAREER.$$$ wrote 0\n"), std::string::npos) << log();
    EXPECT_EQ(read_file(work / "bin" / "save" / "RECORDS.DAT"), "the first player's records");
    EXPECT_FALSE(fs::exists(work / "bin" / "save" / "ECAREER.DAT"));
    ::close(held);
    fs::remove(work / "bin" / "save" / ".jabwell-lock");

    r = run(game(), bin + "/jabwell");  // alone: it saves, and leaves no lock behind
    EXPECT_EQ(fs::file_size(work / "bin" / "save" / "ECAREER.DAT"), 100u);
    EXPECT_FALSE(fs::exists(work / "bin" / "save" / ".jabwell-lock"));

    // The first player between its two saves (its note on them, the old
    // records' copy, the new records): the second finishes and undoes
    // nothing of it, and says only that the folder is another's.
    std::ofstream(work / "bin" / "save" / "RECORDS.DAT") << "the first player's records";
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save kill between'";
    r = run(game(), bin + "/jabwell");
    ASSERT_NE(r.code, 0) << r.err;
    const char* const between[] = {".jabwell-saving", ".jabwell-saving.old", "RECORDS.DAT"};
    std::vector<std::string> left;
    for (const char* name : between) left.push_back(read_file(work / "bin" / "save" / name));
    ASSERT_NE(left[0].find("\nold yes\n"), std::string::npos) << left[0];
    ASSERT_EQ(left[1], "the first player's records");
    const int first = ::open((bin + "/save/.jabwell-lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(first, 0);
    ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save'";
    r = run(game(), bin + "/jabwell");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "jabwell: saves cannot be kept: another Jabwell is using the folder " + bin +
                         "/save: this one plays without saving\n");
    for (size_t k = 0; k < std::size(between); ++k)
        EXPECT_EQ(read_file(work / "bin" / "save" / between[k]), left[k]) << between[k];
    ::close(first);
}

// A name in the way of the lock file: said at start, and the run plays
// without saving, as when another Jabwell holds the folder; nothing there
// is touched, and the run after it, alone, saves.
TEST_F(HostProcess, ALockFileThatCannotBeTakenPlaysWithoutSaving) {
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string bin = (work / "bin").string(), lock = bin + "/save/.jabwell-lock";
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save'";
    const struct {
        const char* what;
        int (*put)(const std::string& path);
        const char* why;
    } cases[] = {
        {"a folder", [](const std::string& path) { return mkdir(path.c_str(), 0777); }, "is a folder, not a file"},
        {"a link", [](const std::string& path) { return symlink("elsewhere", path.c_str()); },
         "is a link, which Jabwell locks nothing through"},
        {"a named pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0666); },
         "is not a plain file (a pipe, a socket or a device)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work / "bin" / "save");
        fs::create_directories(work / "bin" / "save");
        ASSERT_EQ(c.put(lock), 0);
        Outcome r = run(game(), bin + "/jabwell");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "jabwell: saves cannot be kept: the lock file " + lock + " " + c.why +
                             ": this one plays without saving\n");
        EXPECT_NE(log().find("save RECORDS.$$$ wrote 0\nsave ECAREER.$$$ wrote 0\n"), std::string::npos) << log();
        EXPECT_EQ(std::distance(fs::directory_iterator(work / "bin" / "save"), {}), 1) << "the lock's name only";
        fs::remove(lock);
        r = run(game(), bin + "/jabwell");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(fs::file_size(work / "bin" / "save" / "ECAREER.DAT"), 100u);
    }
}

// The career's temporary file made a named pipe after the game wrote it,
// or a socket before: the save neither waits nor goes silent. The refusal
// is said by its path, with the records saved beside the old career, in
// each of the four programs; the next start finds nothing to finish.
TEST_F(HostProcess, ACareerWhoseTemporaryFileIsNoPlainFileIsSaidWithTheRecords) {
    const fs::path disks = work / "images";
    fs::create_directories(disks);
    const char* const programs[] = {"ZQKMCGA.EXE", "ZQKEGA.EXE", "ZQKCGA.EXE", "ZQKTDY.EXE"};
    std::string copy = "cd '" + disks.string() + "' && " + mkfs + " -C disk1.img 360 >/dev/null && " + mkfs + " -C disk2.img "
                       "360 >/dev/null && echo 2 >DISK.DAT && mcopy -i disk2.img DISK.DAT :: && rm DISK.DAT";
    for (const char* program : programs) {
        write_mz(disks / program);
        copy += std::string(" && mcopy -i disk1.img ") + program + " :: && rm " + program;
    }
    ASSERT_EQ(shell(copy), 0);
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string bin = (work / "bin").string();
    for (const char* program : programs) {
        for (const char* way : {"pipe", "socket"}) {
            SCOPED_TRACE(std::string(program) + ", " + way);
            fs::remove_all(work / "bin" / "save");
            env = std::string("JABWELL_FAST=1 JABWELL_PROGRAM=") + program + " JABWELL_FIXTURE='frames=3 save " + way + "'";
            Outcome r = run("'" + disks.string() + "'", bin + "/jabwell");
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err, "jabwell: " + bin + "/save/ECAREER.$$$ is not a plain file (a pipe, a socket or a device): "
                             "Jabwell writes no file through it, so what the game saves there is not kept: the career "
                             "(ECAREER.DAT, kept as it was saved before; the records, RECORDS.DAT, were saved just "
                             "before it)\n");
            EXPECT_EQ(fs::file_size(work / "bin" / "save" / "RECORDS.DAT"), 100u);
            EXPECT_FALSE(fs::exists(work / "bin" / "save" / "ECAREER.DAT"));
            EXPECT_FALSE(fs::exists(work / "bin" / "save" / ".jabwell-saving"));
            fs::remove(work / "bin" / "save" / "ECAREER.$$$");
            env = std::string("JABWELL_FAST=1 JABWELL_PROGRAM=") + program + " JABWELL_FIXTURE='frames=3'";
            r = run("'" + disks.string() + "'", bin + "/jabwell");
            EXPECT_EQ(r.err, "");
        }
    }
}

// A player's run killed between the game's saves of the records and of
// the career: the next start puts the records back, so the two are the old
// pair again, and says so.
TEST_F(HostProcess, ARunKilledBetweenTheTwoSavesLeavesTheOldPair) {
    fs::create_directories(work / "bin" / "save");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string bin = (work / "bin").string();
    std::ofstream(work / "bin" / "save" / "RECORDS.DAT") << "the old records";
    std::ofstream(work / "bin" / "save" / "ECAREER.DAT") << "the old career";
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save kill between'";
    Outcome r = run(game(), bin + "/jabwell");
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(fs::file_size(work / "bin" / "save" / "RECORDS.DAT"), 100u);  // the new records, the old career
    env = "JABWELL_FAST=1 JABWELL_FRAMES=1";
    r = run(game(), bin + "/jabwell");
    EXPECT_EQ(r.err, "jabwell: the last run was cut off between the game's saves of the records and the career: the "
                     "records (RECORDS.DAT) are put back as they were, beside the career as it was; the records they "
                     "replace are kept as " + bin + "/save/kept/RECORDS.DAT.at-start\n" +
                         frames_ended(1));
    EXPECT_EQ(read_file(work / "bin" / "save" / "RECORDS.DAT"), "the old records");
    EXPECT_EQ(fs::file_size(work / "bin" / "save" / "kept" / "RECORDS.DAT.at-start"), 100u);
    EXPECT_EQ(read_file(work / "bin" / "save" / "ECAREER.DAT"), "the old career");
    EXPECT_FALSE(fs::exists(work / "bin" / "save" / ".jabwell-saving"));
}

// Two players on a save folder whose file system takes no locks: the first
// is killed between its two saves, leaving its note and its lock file. While
// that lock names a live process of this host (as the first, still saving,
// would), a second start plays without saving and leaves the note, the old
// records and the temporary files as they are; once it names the killed
// process, the next start takes the folder over, says so, and puts the
// records back.
TEST_F(HostProcess, WithoutLocksASecondStartLeavesTheFirstsSaveAlone) {
    fs::create_directories(work / "bin" / "save");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string bin = (work / "bin").string(), save = bin + "/save", lock = save + "/.jabwell-lock";
    std::ofstream(work / "bin" / "save" / "RECORDS.DAT") << "the old records";
    std::ofstream(work / "bin" / "save" / "ECAREER.DAT") << "the old career";
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save kill between nolocks'";
    Outcome r = run(game(), bin + "/jabwell");
    EXPECT_NE(r.code, 0);
    const std::string killed = read_file(lock);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    ASSERT_EQ(killed.rfind(std::string(host) + " ", 0), 0u) << killed;
    const std::string after_host = killed.substr(std::strlen(host) + 1);
    const std::string killed_pid = after_host.substr(0, after_host.find(' '));
    const std::string space_and_boot = after_host.substr(after_host.find(' '));  // " pidns:N boot:ID\n"
    ASSERT_TRUE(fs::exists(work / "bin" / "save" / ".jabwell-saving"));
    std::ofstream(work / "bin" / "save" / "ECAREER.$$$") << "the first player's career, being written";
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work / "bin" / "save"))
            names.push_back(entry.path().filename().string() + "=" + (entry.is_regular_file() ? read_file(entry.path()) : ""));
        std::sort(names.begin(), names.end());
        return names;
    };

    // The first still saving: a live process of this host whose program is Jabwell.
    const pid_t first = fork();
    if (first == 0) {
        prctl(PR_SET_NAME, "jabwell");
        for (;;) pause();
    }
    ASSERT_GT(first, 0);
    for (int look = 0; look < 200 && read_file("/proc/" + std::to_string(first) + "/comm") != "jabwell\n"; ++look)
        usleep(5000);
    std::ofstream(lock, std::ios::trunc) << host << " " << first << space_and_boot;
    const std::vector<std::string> before = listing();
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save nolocks'";
    r = run(game(), bin + "/jabwell");
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "jabwell: saves cannot be kept: another Jabwell (process " + std::to_string(first) +
                         " on this host) is using the folder " + save + ": this one plays without saving\n");
    EXPECT_EQ(listing(), before);

    std::ofstream(lock, std::ios::trunc) << killed;  // the first is gone
    fs::remove(work / "bin" / "save" / "ECAREER.$$$");
    env = "JABWELL_FAST=1 JABWELL_FRAMES=1 JABWELL_FIXTURE='nolocks'";
    r = run(game(), bin + "/jabwell");
    EXPECT_EQ(r.err, "jabwell: the lock file " + lock + " was left by process " + killed_pid +
                         " on this host, which is gone (a run cut off): this one takes the folder over\n"
                         "jabwell: the last run was cut off between the game's saves of the records and the career: the "
                         "records (RECORDS.DAT) are put back as they were, beside the career as it was; the records "
                         "they replace are kept as " + save + "/kept/RECORDS.DAT.at-start\n" +
                         frames_ended(1));
    EXPECT_EQ(read_file(work / "bin" / "save" / "RECORDS.DAT"), "the old records");
    EXPECT_EQ(read_file(work / "bin" / "save" / "ECAREER.DAT"), "the old career");
    EXPECT_FALSE(fs::exists(lock)) << "let go at the end";
}

// The save folder a link to the player's folder A, and another player's
// folder B, held by another Jabwell, with a note and a save the game had not
// finished. The link turned to B right after the start took its lock in A,
// during the act on A's note, or as a bout saves: the run holds A from its
// start to its end, and nothing in B is written, moved or removed.
TEST_F(HostProcess, ASaveLinkTurnedDuringTheRunLeadsNothingIntoTheOtherFolder) {
    struct Case {
        const char* moment;
        bool act;  // A holds a note the start acts on
    };
    const Case cases[] = {{"load", true}, {"act", true}, {"save", false}};
    auto tree = [](const fs::path& folder) {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            entries.push_back(fs::relative(entry.path(), folder).string() + "=" +
                              (entry.is_regular_file() ? read_file(entry.path()) : std::string("(folder)")));
        std::sort(entries.begin(), entries.end());
        return entries;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        fs::remove_all(work / "bin");
        fs::remove_all(work / "A");
        fs::remove_all(work / "B");
        fs::create_directories(work / "bin");
        fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
        const std::string bin = (work / "bin").string(), a = (work / "A").string(), b = (work / "B").string();
        for (const std::string& folder : {a, b}) {
            fs::create_directories(folder);
            std::ofstream(folder + "/RECORDS.DAT") << folder << "'s new records";
            std::ofstream(folder + "/ECAREER.DAT") << folder << "'s career";
            if (folder == b || c.act) {
                std::ofstream(folder + "/.jabwell-saving") << "records RECORDS.DAT\nold yes\nend\n";
                std::ofstream(folder + "/.jabwell-saving.old") << folder << "'s old records";
            }
        }
        std::ofstream(b + "/ECAREER.$$$") << "the other player's career, being written";
        const int other = ::open((b + "/.jabwell-lock").c_str(), O_RDWR | O_CREAT, 0666);
        ASSERT_GE(other, 0);
        ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);  // as the other Jabwell holds it
        fs::create_directory_symlink(a, work / "bin" / "save");
        const std::vector<std::string> before = tree(b);

        env = std::string("JABWELL_FAST=1 JABWELL_FIXTURE_TURN='") + b + "' JABWELL_FIXTURE='frames=3 save turn=" +
              c.moment + "'";
        const Outcome r = run(game(), bin + "/jabwell");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(log().find("turned\n"), std::string::npos) << log();
        EXPECT_EQ(tree(b), before);
        // A's note acted on in A, and the bout's saves made there.
        EXPECT_EQ(fs::file_size(a + "/RECORDS.DAT"), 100u);
        EXPECT_EQ(fs::file_size(a + "/ECAREER.DAT"), 100u);
        EXPECT_FALSE(fs::exists(a + "/.jabwell-saving"));
        if (c.act) {  // the records the start replaced, kept in A
            bool kept = false;
            for (const auto& entry : fs::directory_iterator(a + "/kept"))
                kept = kept || read_file(entry.path()) == a + "'s new records";
            EXPECT_TRUE(kept);
        }
        EXPECT_FALSE(fs::exists(a + "/.jabwell-lock")) << "let go at the end";
        ::close(other);
    }
}

// A note unpacked with the floppies' files, into the folder the game writes
// into: a crafted one reaches nothing outside it, an old or cut one is not
// acted on; each is set aside into kept/ and said once.
TEST_F(HostProcess, ANoteInTheFloppiesFilesIsOutsideInput) {
    const struct {
        const char* what;
        const char* note;
        const char* reason;
    } cases[] = {
        {"records outside", "records ../outside/victim.txt\nold no\nend\n",
         "names \"../outside/victim.txt\" where it names the records, RECORDS.DAT"},
        {"career outside",
         "records RECORDS.DAT\nold no\ncareer ../outside/victim.txt\nfrom ECAREER.$$$\nsum 0123456789abcdef\nend\n",
         "names \"../outside/victim.txt\" where it names the career, ECAREER.DAT"},
        {"an older Jabwell's", "records RECORDS.DAT\nold no\n", "is not whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directories(work / "game");
        fs::create_directories(work / "outside");
        write_mz(work / "game" / "ZQKMCGA.EXE");
        std::ofstream(work / "outside" / "victim.txt") << "the player's own file";
        std::ofstream(work / "game" / "RECORDS.DAT") << "the records";
        std::ofstream(work / "game" / "ECAREER.$$$") << "a career";
        std::ofstream(work / "game" / ".jabwell-saving") << c.note;
        env = "JABWELL_FAST=1 JABWELL_FRAMES=1";
        Outcome r = run("game");
        const std::string home = "game";
        EXPECT_EQ(r.err.rfind("jabwell: " + home + "/.jabwell-saving, a note on the saves", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing it says is done; it is kept as " + home + "/kept/.jabwell-saving;"),
                  std::string::npos) << r.err;
        EXPECT_EQ(read_file(work / "outside" / "victim.txt"), "the player's own file");
        EXPECT_EQ(read_file(work / "game" / "RECORDS.DAT"), "the records");
        EXPECT_EQ(read_file(work / "game" / "kept" / ".jabwell-saving"), c.note);
        EXPECT_FALSE(fs::exists(work / "game" / ".jabwell-saving"));
        r = run("game");
        EXPECT_EQ(r.err.find(".jabwell-saving"), std::string::npos) << r.err;  // said once
    }
}

// A folder in the note's way that the start cannot move (kept/ is a file):
// said at start with what it costs, and not again when the records are
// saved alone.
TEST_F(HostProcess, AFolderInTheWayOfTheNoteIsSaidOnce) {
    fs::create_directories(work / "bin" / "save" / ".jabwell-saving");
    std::ofstream(work / "bin" / "save" / "kept") << "a file of the player's";
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string bin = (work / "bin").string();
    std::ofstream(work / "bin" / "save" / "RECORDS.DAT") << "the old records";
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save kill between'";
    Outcome r = run(game(), bin + "/jabwell");
    EXPECT_NE(r.code, 0);
    const std::string line = "jabwell: " + bin + "/save/.jabwell-saving is a folder where Jabwell keeps its note on "
                             "the saves, and it stays where it is (" + bin + "/save/kept is a file): while it is there, the game saves the records (RECORDS.DAT) and the career "
                             "(ECAREER.DAT) one after the other, and a run cut off between them leaves the new records "
                             "beside the old career\n";
    EXPECT_EQ(r.err.substr(0, line.size()), line);
    EXPECT_EQ(r.err.find("not saved as one"), std::string::npos) << r.err;
    EXPECT_EQ(fs::file_size(work / "bin" / "save" / "RECORDS.DAT"), 100u);
}

// A note in Jabwell's own form, crafted, in a folder of the floppies' files
// (as an archive unpacked over it can bring): the save it removes or
// replaces is kept in kept/ first, so its word costs the player nothing.
TEST_F(HostProcess, ACraftedNoteCostsThePlayerNoSave) {
    const struct {
        const char* what;
        std::string note;
        const char* name;  // the save it removes or replaces
        const char* said;
    } cases[] = {
        {"records removed", "records RECORDS.DAT\nold no\nend\n", "RECORDS.DAT", "which were not there before, are removed"},
        {"records replaced", "records RECORDS.DAT\nold yes\nend\n", "RECORDS.DAT", "are put back as they were"},
        {"career replaced",
         "records RECORDS.DAT\nold yes\ncareer ECAREER.DAT\nfrom ECAREER.$$$\nsum 0123456789abcdef\nend\n", "ECAREER.DAT",
         "is finished"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directories(work / "game");
        write_mz(work / "game" / "ZQKMCGA.EXE");
        std::ofstream(work / "game" / "RECORDS.DAT") << "the player's records";
        std::ofstream(work / "game" / "ECAREER.DAT") << "the player's career";
        std::ofstream(work / "game" / "ECAREER.$$$") << "a crafted career";
        std::ofstream(work / "game" / ".jabwell-saving.old") << "crafted records";
        std::ofstream(work / "game" / ".jabwell-saving") << c.note;
        env = "JABWELL_FAST=1 JABWELL_FRAMES=1";
        Outcome r = run("game");
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("kept as game/kept/") + c.name + ".at-start\n"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(work / "game" / "kept" / (std::string(c.name) + ".at-start")),
                  std::string(c.name) == "RECORDS.DAT" ? "the player's records" : "the player's career");
        EXPECT_FALSE(fs::exists(work / "game" / ".jabwell-saving"));
    }
}

// A folder under the name of Jabwell's write test: the start says so by the
// probe's name, and the run, which says saves cannot be kept, keeps none
// (as two players each told so would otherwise both save, unlocked).
TEST_F(HostProcess, AWriteTestInTheWayIsSaidByItsNameAndNothingIsSaved) {
    fs::create_directories(work / "bin" / "save" / ".jabwell-write-test");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string bin = (work / "bin").string();
    std::ofstream(work / "bin" / "save" / "RECORDS.DAT") << "the bouts booked before";
    env = "JABWELL_FAST=1 JABWELL_FIXTURE='frames=3 save'";
    for (int player = 0; player < 2; ++player) {
        Outcome r = run(game(), bin + "/jabwell");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "jabwell: saves cannot be kept: " + bin + "/save/.jabwell-write-test, the file Jabwell makes "
                         "to learn that it can write in the folder, has a folder in its place: move it away\n");
        EXPECT_NE(log().find("save RECORDS.$$$ wrote 0\nsave ECAREER.$$$ wrote 0\n"), std::string::npos) << log();
        EXPECT_EQ(read_file(work / "bin" / "save" / "RECORDS.DAT"), "the bouts booked before");
        EXPECT_FALSE(fs::exists(work / "bin" / "save" / "ECAREER.DAT"));
    }
}

// Settings files as Notepad saves them: with a UTF-8 byte-order mark, with
// names in other cases (read), or in UTF-16 (refused whole with what to do,
// the defaults kept and the file left as it was).
TEST_F(HostProcess, SettingsFilesFromNotepad) {
    fs::create_directories(work / "game");
    for (const char* disk : {"disk1.img", "disk2.img"}) fs::copy_file(images / disk, work / "game" / disk);
    env = "JABWELL_FRAMES=1";
    std::ofstream(work / "Jabwell.ini", std::ios::binary) << "\xEF\xBB\xBF[general]\r\nVideo = CGA\r\nSOUND = adlib\r\n";
    Outcome r = run("game");
    EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;
    EXPECT_EQ(r.err, "jabwell: settings from Jabwell.ini\n" + frames_ended(1));
    EXPECT_NE(log().find("program 2 tail [ n fma7.drv d]"), std::string::npos) << log();

    for (bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "UTF-16 big-endian" : "UTF-16 little-endian");
        std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : std::string("[General]\r\nvideo = cga\r\n")) bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
        std::ofstream(work / "Jabwell.ini", std::ios::binary) << bytes;
        r = run("game");
        EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;
        EXPECT_EQ(r.err, "jabwell: Jabwell.ini: saved as UTF-16 (Unicode), which is not read: save it as UTF-8 or ANSI\n" +
                             frames_ended(1));
        EXPECT_NE(log().find("program 0 tail [ n dsp7.drv d]"), std::string::npos) << log();
        EXPECT_EQ(read_file(work / "Jabwell.ini"), bytes);
    }

    // Bytes that are no text (a picture saved under the name) are said
    // escaped, never raw on the terminal.
    std::ofstream(work / "Jabwell.ini", std::ios::binary) << "\x89PNG\r\n[\xC3\xA9]\nvideo = \x90\n[General]\nvideo = \x90\n";
    r = run("game");
    EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;
    EXPECT_EQ(r.err, "jabwell: Jabwell.ini:1: expected key = value\n"
                     "jabwell: Jabwell.ini:2: unknown section [\\xC3\\xA9] (the sections are [General], [Controller] "
                     "and [AdditionalFeatures]): its keys are skipped\n"
                     "jabwell: Jabwell.ini:5: bad value '\\x90' for 'video' (kept as it was): it takes mcga, ega, cga or tandy\n"
                     "jabwell: settings from Jabwell.ini\n" + frames_ended(1));
    EXPECT_NE(log().find("program 0 tail [ n dsp7.drv d]"), std::string::npos) << log();
}

// A copy of the floppies' files (synth_game --files in `from`) in `to`,
// with `change` applied to the bytes of the file `name` (no file for none).
void damaged_copy(const fs::path& from, const fs::path& to, const char* name,
                  void (*change)(std::string& bytes)) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), to / e.path().filename());
    std::string bytes = read_file(to / name);
    fs::remove(to / name);
    if (!change) return;
    change(bytes);
    std::ofstream(to / name, std::ios::binary) << bytes;
}

// The bytes of a zero-ended text in a file zeroed, from `from` on in it.
void zero_text(std::string& bytes, const std::string& text, size_t from = 0) {
    const size_t at = bytes.find(text + '\0');
    ASSERT_NE(at, std::string::npos) << text;
    for (size_t i = from; i < text.size(); ++i) bytes[at + i] = 0;
}

// A file the game read that stops it (random bytes in a picture archive on
// the synthetic game's images) is named as the likely cause, not the
// optional files it asked for and missed before; a miss that is the last
// thing it did (a sound driver not on the disks) is named as missing, by
// the whole names the game looked for it under. A run-time stop of the
// translated code ends with exit code 3, never by a signal, and names the
// file whose bytes it was using, or, before the game read any file, its
// program; a sound driver found damaged where it is read is the last file
// read; a missed name whose text is damaged is never printed: the file its
// text came from is named; the game's own damaged-file stop names the file
// whose bytes it found damaged (a song, not a file read after it), or the
// archive that sent it to them (a look-up past a cut archive's block
// among them); a miss of another form of a file it found
// and read (FAN.RAW after a damaged FAN.PAK), or found empty (EFINS.PBN
// after EFINS.BNK of 0 bytes), names that file as likely damaged, and a
// file of 0 bytes it opened and went on from is named over the last read;
// a bank too long for the block it is loaded into names itself and the
// file that filled the block, which gave it its size.
TEST_F(HostProcess, TheGamesStopNamesTheFileLikelyToBlame) {
    ASSERT_EQ(shell("'" SYNTH_GAME_EXE "' '" + (work / "game").string() + "' >/dev/null"), 0);
    {
        std::ofstream noise(work / "PIC08.ARC", std::ios::binary);
        uint32_t x = 2463534242u;
        for (int i = 0; i < 64294; ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            noise.put(char(x));
        }
    }
    fs::create_directories(work / "damaged");
    for (const char* disk : {"disk1.img", "disk2.img"}) fs::copy_file(work / "game" / disk, work / "damaged" / disk);
    ASSERT_EQ(shell("cd '" + work.string() + "' && mcopy -o -i damaged/disk1.img PIC08.ARC ::"), 0);
    ASSERT_EQ(shell("'" SYNTH_GAME_EXE "' '" + (work / "files").string() + "' --files >/dev/null"), 0);
    // The program flipped from its data group's offset 6800h on (the
    // synthetic program's stack segment is its data group), past the file
    // names the start checks: a far pointer there sends the game nowhere.
    damaged_copy(work / "files", work / "flipped", "ZQKMCGA.EXE", [](std::string& b) {
        const size_t header = 16 * (uint8_t(b[8]) | size_t(uint8_t(b[9])) << 8);
        const size_t dgroup = 16 * (uint8_t(b[0x0E]) | size_t(uint8_t(b[0x0F])) << 8);
        for (size_t i = header + dgroup + 0x6800; i < b.size(); ++i) b[i] = char(~b[i]);
    });
    // Flipped from 16 bytes on, its file names with it: damaged at start.
    damaged_copy(work / "files", work / "flipped-names", "ZQKMCGA.EXE", [](std::string& b) {
        for (size_t i = 16; i < b.size(); ++i) b[i] = char(~b[i]);
    });
    // A driver whose sample player, flipped, says a sound plays.
    damaged_copy(work / "files", work / "driver", "SPK7.DRV", [](std::string& b) {
        for (size_t i = 16; i < b.size(); ++i) b[i] = char(~b[i]);
    });
    damaged_copy(work / "files", work / "bank", "EFINS.BNK", nullptr);
    // Files of 0 bytes the game opens and goes on from: a bank whose other
    // forms it then misses, a picture it takes as nothing and ends on later.
    damaged_copy(work / "files", work / "emptybank", "EFINS.BNK", [](std::string& b) { b.clear(); });
    damaged_copy(work / "files", work / "emptycont", "CONT.RAW", [](std::string& b) { b.clear(); });
    // A bank too long for the room the game has for it: found, not read,
    // and its other form missed.
    damaged_copy(work / "files", work / "longbank", "FBNK.BNK", [](std::string& b) { b.append(4096, 'Z'); });
    // The effects' bank cut to a byte: the game loads the fight's bank into
    // its block later, which has no room for it.
    damaged_copy(work / "files", work / "shortbank", "EFINS.BNK", [](std::string& b) { b.resize(1); });
    damaged_copy(work / "files", work / "scene", "ZQKMCGA.EXE", [](std::string& b) { zero_text(b, "START.SCN"); });
    // A picture archive whose directory sends the game's look-up into
    // another file's block, where the bout's mirror finds a bitmap too big
    // for it: the archive is named, not the file the block holds nor the
    // last one read.
    damaged_copy(work / "files", work / "picture", "PIC06.ARC", [](std::string& b) {
        for (size_t i = 16; i < b.size(); ++i) b[i] = char(~b[i]);
    });
    // A picture archive cut to half: its look-up would begin past the
    // archive's block, the look-up's own damaged-file stop.
    damaged_copy(work / "files", work / "cut", "PIC15.ARC", [](std::string& b) { b.resize(b.size() / 2); });
    damaged_copy(work / "files", work / "song", "EFSEQ.SNG", [](std::string& b) { b.resize(b.size() / 2); });
    damaged_copy(work / "files", work / "fan", "FAN.PAK", [](std::string& b) { b.assign(b.size(), '\0'); });
    damaged_copy(work / "files", work / "nofan", "FAN.PAK", nullptr);
    std::string keys = command_output("'" SYNTH_GAME_EXE "' --keys quit");
    keys.erase(keys.find_last_not_of('\n') + 1);
    std::string bout = command_output("'" SYNTH_GAME_EXE "' --keys bout");
    bout.erase(bout.find_last_not_of('\n') + 1);
    const std::string ended = "jabwell: the game ended with exit code 3. The last it wrote on the screen:\n"
                              "  Abnormal program termination\n";
    const std::string stopped = "jabwell: the game stopped at a run-time error: it called a place that holds none of its "
                                "code";
    const struct Case {
        const char* args;
        std::string said;
        const std::string* keys = nullptr;  // the quit's, unless given
        const char* program = "";           // JABWELL_PROGRAM, unless the MCGA/VGA program
    } cases[] = {
        {"damaged n spk7.drv d", ended + "jabwell: the entry it looked for is not in PIC08.ARC, on disk1.img, the likely "
                                         "cause, else its program, which gives the entry's name: ZQKMCGA.EXE, on "
                                         "disk1.img\n"},
        {"game n tdy7.drv d", ended + "jabwell: the last file it asked for and did not find: TDY7.DRV\n"},
        // A player's run: no developer's lines before the stop's own.
        {"flipped n spk7.drv d", stopped +
                                     ". The last it wrote on the screen:\n  " + std::string(52, '?') + "\n"
                                     "jabwell: it had read no file: its program, the likely cause: ZQKMCGA.EXE\n"},
        {"driver n spk7.drv d", "jabwell: the sound driver SPK7.DRV is damaged: it says a sound is playing before "
                                    "any was started\n"
                                    "jabwell: the last file it read, the likely cause: SPK7.DRV\n"},
        {"bank n spk7.drv d", ended + "jabwell: the last file it asked for and did not find: EFINS.BNK or EFINS.PBN\n"},
        {"emptybank n spk7.drv d", ended + "jabwell: the last file it asked for and did not find: EFINS.PBN, after "
                                           "EFINS.BNK, which it found empty (0 bytes): EFINS.BNK is likely damaged\n"},
        {"emptycont n spk7.drv d", ended + "jabwell: a file it opened is empty (0 bytes), the likely cause: CONT.RAW\n",
         &bout},
        // The bank every program loads at its start.
        {"emptybank n spk7.drv d", ended + "jabwell: the last file it asked for and did not find: EFINS.PBN, after "
                                           "EFINS.BNK, which it found empty (0 bytes): EFINS.BNK is likely damaged\n",
         nullptr, "ZQKEGA.EXE"},
        {"emptybank n spk7.drv d", ended + "jabwell: the last file it asked for and did not find: EFINS.PBN, after "
                                           "EFINS.BNK, which it found empty (0 bytes): EFINS.BNK is likely damaged\n",
         nullptr, "ZQKCGA.EXE"},
        {"emptybank n spk7.drv d", ended + "jabwell: the last file it asked for and did not find: EFINS.PBN, after "
                                           "EFINS.BNK, which it found empty (0 bytes): EFINS.BNK is likely damaged\n",
         nullptr, "ZQKTDY.EXE"},
        {"longbank n spk7.drv d", ended + "jabwell: the last file it opened, FBNK.BNK, is longer than the room the game "
                                          "has for it, which it had filled from EFINS.BNK: FBNK.BNK or EFINS.BNK is "
                                          "likely damaged\n", &bout},
        {"shortbank n spk7.drv d", ended + "jabwell: the last file it opened, FBNK.BNK, is longer than the room the game "
                                           "has for it, which it had filled from EFINS.BNK: FBNK.BNK or EFINS.BNK is "
                                           "likely damaged\n", &bout},
        {"scene n spk7.drv d", ended + "jabwell: the last file it asked for has a name no DOS file can have; the name's "
                                       "text comes from ZQKMCGA.EXE, which is likely damaged\n"},
        {"picture n spk7.drv d",
         ended + "jabwell: the file whose bytes the stopped code was using, the likely cause: PIC06.ARC\n", &bout},
        {"cut n spk7.drv d",
         ended + "jabwell: the file whose bytes the stopped code was using, the likely cause: PIC15.ARC\n", &bout},
        {"song n spk7.drv d", ended + "jabwell: the file whose bytes the stopped code was using, the likely cause: "
                                      "EFSEQ.SNG\n"},
        {"fan n spk7.drv d", ended + "jabwell: the last file it asked for and did not find: FAN.RAW, after FAN.PAK, "
                                     "which it read: FAN.PAK is likely damaged\n", &bout},
        {"nofan n spk7.drv d", ended + "jabwell: the last file it asked for and did not find: FAN.PAK or FAN.RAW\n",
         &bout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.program);
        env = "JABWELL_FAST=1 JABWELL_FRAMES=3000 JABWELL_KEYS='" + (c.keys ? *c.keys : keys) + "'";
        if (*c.program) env += std::string(" JABWELL_PROGRAM=") + c.program;
        Outcome r = run(c.args, jabwell());
        EXPECT_EQ(r.code, 3);
        EXPECT_EQ(r.err, c.said);
    }
    // A program whose file names are damaged is said so at start; the game does not run.
    env = "JABWELL_FAST=1 JABWELL_FRAMES=3000";
    Outcome named = run("flipped-names n spk7.drv d", jabwell());
    EXPECT_EQ(named.code, 1);
    EXPECT_EQ(named.err, "jabwell: could not start the game: flipped-names/ZQKMCGA.EXE is damaged: its file name for the "
                         "disk set's probe file (DS:00E5) is no DOS file's name: ????????????????...\n");
    // The abort a developer asks for: a signal, and a core where enabled.
    env = "JABWELL_FAST=1 JABWELL_ABORT=1 JABWELL_FRAMES=3000";
    Outcome r = run("flipped n spk7.drv d", jabwell());
    EXPECT_EQ(r.code, 128 + SIGABRT);  // the shell's status for a program the signal ended
    EXPECT_NE(r.err.find("rekode: call to FFFF:FFFF, which is not known\n"), std::string::npos) << r.err;
}

// A file the game asks for again that neither image holds is named once,
// with the image its prompt means; the game goes on asking as it does. A
// file missing from the first floppy (a picture the title page loads), and
// a second floppy that is a copy of the first (the game's check file). A
// picture of 0 bytes on the first floppy, whose size probe gives the same
// prompt though the file is there, is named as empty with its image.
TEST_F(HostProcess, AFileNeitherImageHoldsIsNamedOnceWithTheImageThePromptMeans) {
    ASSERT_EQ(shell("'" SYNTH_GAME_EXE "' '" + (work / "game").string() + "' >/dev/null"), 0);
    for (const char* folder : {"missing", "copy"}) fs::create_directories(work / folder);
    for (const char* disk : {"disk1.img", "disk2.img"}) fs::copy_file(work / "game" / disk, work / "missing" / disk);
    ASSERT_EQ(shell("cd '" + work.string() + "' && mdel -i missing/disk1.img ::PIC08.ARC"), 0);
    fs::create_directories(work / "song");
    for (const char* disk : {"disk1.img", "disk2.img"}) fs::copy_file(work / "game" / disk, work / "song" / disk);
    ASSERT_EQ(shell("cd '" + work.string() + "' && mdel -i song/disk1.img ::SONG1.RAW"), 0);
    fs::create_directories(work / "empty");
    for (const char* disk : {"disk1.img", "disk2.img"}) fs::copy_file(work / "game" / disk, work / "empty" / disk);
    std::ofstream(work / "PIC08.ARC", std::ios::binary).close();
    ASSERT_EQ(shell("cd '" + work.string() + "' && mcopy -o -i empty/disk1.img PIC08.ARC ::"), 0);
    for (const char* disk : {"disk1.img", "disk2.img"}) fs::copy_file(work / "game" / "disk1.img", work / "copy" / disk);
    ASSERT_EQ(shell("'" SYNTH_GAME_EXE "' '" + (work / "files").string() + "' --files >/dev/null"), 0);
    ASSERT_TRUE(fs::remove(work / "files" / "PIC08.ARC"));  // the floppies' files, one missing
    // The program's text of a picture's name zeroed, and its dot only.
    ASSERT_EQ(shell("'" SYNTH_GAME_EXE "' '" + (work / "whole").string() + "' --files >/dev/null"), 0);
    damaged_copy(work / "whole", work / "noname", "ZQKMCGA.EXE", [](std::string& b) { zero_text(b, "PIC08.ARC"); });
    damaged_copy(work / "whole", work / "nodot", "ZQKMCGA.EXE", [](std::string& b) { zero_text(b, "PIC08.ARC", 5); });
    std::string keys = command_output("'" SYNTH_GAME_EXE "' --keys quit");
    keys.erase(keys.find_last_not_of('\n') + 1);
    const struct Case {
        const char* folder;
        std::string said;  // and then the frame limit's line, but for the whole game
    } cases[] = {
        {"missing", "jabwell: the game waits for PIC08.ARC, which neither missing/disk1.img nor missing/disk2.img "
                    "holds: its prompt asks for disk 1: is missing/disk1.img the game's first floppy? (the game asks "
                    "again at each key)\n"},
        {"copy", "jabwell: the game waits for DISK.DAT, which neither copy/disk1.img nor copy/disk2.img holds: its "
                 "prompt asks for disk 2: is copy/disk2.img the game's second floppy? (the game asks again at each "
                 "key)\n"},
        {"song", "jabwell: the game waits for SONG1.RAW, which neither song/disk1.img nor song/disk2.img holds: its "
                 "prompt asks for disk 1: is song/disk1.img the game's first floppy? (the game asks again at each key)\n"},
        {"files", "jabwell: the game waits for PIC08.ARC, which files does not hold: copy it there from the game's "
                  "first floppy (the game asks again at each key)\n"},
        {"noname", "jabwell: the game waits for a file with a name no DOS file can have and asks again at each key; the "
                   "name's text comes from ZQKMCGA.EXE, which is likely damaged\n"},
        {"nodot", "jabwell: the game waits for PIC08, which the floppies hold as PIC08.ARC (its name lost its extension) "
                  "and asks again at each key; the name's text comes from ZQKMCGA.EXE, which is likely damaged\n"},
        {"empty", "jabwell: PIC08.ARC, on disk1.img, is empty (0 bytes): the game finds it but cannot use it, and asks "
                  "for it again at each key\n"},
        {"game", ""},  // the whole game: nothing is said
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        env = "JABWELL_FAST=1 JABWELL_FRAMES=3000 JABWELL_KEYS='" + keys + "'";
        Outcome r = run(std::string(c.folder) + " n spk7.drv d", jabwell());
        const bool whole = c.said.empty();  // the game quits by itself
        EXPECT_EQ(r.code, whole ? 0 : FRAMES_ENDED);
        EXPECT_EQ(r.err, c.said + (whole ? "" : frames_ended(3000)));
    }
}

// A save name of the program's changed to 200 characters, whose cut end
// after DOS's 79 is a name of its own ("CAREER.D" after a separator): the
// program is said damaged at start, never the cut end as a file the folder
// lacks, in each program.
TEST_F(HostProcess, ASaveNameLongerThanDosTakesNamesTheProgram) {
    ASSERT_EQ(shell("'" SYNTH_GAME_EXE "' '" + (work / "whole").string() + "' --files >/dev/null"), 0);
    const struct {
        const char* program;
        const char* career;
        const char* keys;
    } cases[] = {
        {"ZQKMCGA.EXE", "CAREER.DAT", "career-road"},
        {"ZQKEGA.EXE", "ECAREER.DAT", "ega-career-road"},
        {"ZQKCGA.EXE", "CAREER.DAT", "cga-career-road"},
        {"ZQKTDY.EXE", "CAREER.DAT", "tandy-career-road"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        static std::string career;
        career = c.career;
        const fs::path folder = work / (std::string("long-") + c.program);
        damaged_copy(work / "whole", folder, c.program, [](std::string& b) {
            const size_t at = b.find(career + '\0');
            ASSERT_NE(at, std::string::npos);
            const std::string stem = career.substr(0, career.size() - 2);  // "CAREER.D"
            std::string name = std::string(79 - stem.size() - 1, 'D') + "\\" + stem;
            name += std::string(200 - name.size(), 'X');
            b.replace(at, name.size() + 1, name + '\0');
        });
        std::string keys = command_output("'" SYNTH_GAME_EXE "' --keys " + std::string(c.keys));
        keys.erase(keys.find_last_not_of('\n') + 1);
        env = "JABWELL_FAST=1 JABWELL_FRAMES=8000 JABWELL_PROGRAM=" + std::string(c.program) + " JABWELL_KEYS='" + keys + "'";
        Outcome r = run("'" + folder.string() + "' n spk7.drv d", jabwell());
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "jabwell: could not start the game: " + (folder / c.program).string() +
                             " is damaged: its file name for the career data (DS:0BAC) is no DOS file's name: "
                             "DDDDDDDDDDDDDDDD...\n");
    }
}

TEST_F(HostProcess, SettingsPrecedence) {
    fs::create_directories(work / "game");
    for (const char* disk : {"disk1.img", "disk2.img"}) fs::copy_file(images / disk, work / "game" / disk);
    env = "JABWELL_FRAMES=1";
    ini(work / "game" / "Jabwell.ini", "sound = tandy\n");
    ini(work / "game" / "Jabwell.cfg", "sound = speaker\n");
    EXPECT_EQ(run("game").code, FRAMES_ENDED);
    EXPECT_NE(log().find("tail [ n spk7.drv d]"), std::string::npos) << log();  // the game folder's menu file

    // The working folder's settings hide the game folder's; its menu file is beside it.
    ini(work / "Jabwell.ini", "sound = adlib\n");
    Outcome r = run("game");
    EXPECT_NE(log().find("tail [ n fma7.drv d]"), std::string::npos) << log();
    EXPECT_NE(r.err.find("jabwell: settings from Jabwell.ini\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("menu's settings"), std::string::npos) << r.err;

    ini(work / "Jabwell.cfg", "sound = mt32\nmt32_roms = x\n");
    ini(work / "Jabwell.cfg", "sound = sb\nvideo = cga\n");
    fs::last_write_time(work / "Jabwell.cfg", fs::last_write_time(work / "Jabwell.ini"));  // same time: read
    r = run("game");
    EXPECT_NE(log().find("program 2 tail [ n dsp7.drv d]"), std::string::npos) << log();
    EXPECT_NE(r.err.find("jabwell: the in-game menu's settings from Jabwell.cfg\n"), std::string::npos) << r.err;

    fs::last_write_time(work / "Jabwell.cfg", fs::last_write_time(work / "Jabwell.ini") - std::chrono::seconds(5));
    run("game");
    EXPECT_NE(log().find("program 0 tail [ n fma7.drv d]"), std::string::npos) << log();  // older: ignored

    env += " JABWELL_FAST=1";
    r = run("game");
    EXPECT_NE(log().find("tail [ n dsp7.drv d]"), std::string::npos) << log();  // no settings files at all
    // Said where the settings line would be; the older menu file would not be read anyway.
    EXPECT_EQ(r.err, "jabwell: settings not read from Jabwell.ini: JABWELL_FAST=1 reads none\n" + frames_ended(1));
    fs::last_write_time(work / "Jabwell.cfg", fs::last_write_time(work / "Jabwell.ini"));
    r = run("game");
    EXPECT_EQ(r.err, "jabwell: settings not read from Jabwell.ini: JABWELL_FAST=1 reads none\n"
                     "jabwell: the in-game menu's settings not read from Jabwell.cfg: JABWELL_FAST=1 reads none\n" +
                         frames_ended(1));
    fs::remove(work / "Jabwell.ini");
    fs::remove(work / "Jabwell.cfg");
    r = run("game");  // the game folder's
    EXPECT_EQ(r.err, "jabwell: settings not read from game/Jabwell.ini: JABWELL_FAST=1 reads none\n"
                     "jabwell: the in-game menu's settings not read from game/Jabwell.cfg: JABWELL_FAST=1 reads none\n" +
                         frames_ended(1));
}

TEST_F(HostProcess, ScriptedKeysReachTheProgramAsPcKeyBytes) {
    // JABWELL_KEYS: A down and up, right Ctrl (extended) down and up; JABWELL_TAPS:
    // SDL's A, right Ctrl, then F11 and Num Lock, which the game never sees.
    env = "JABWELL_FAST=1 JABWELL_FRAMES=12 JABWELL_KEYS=1:1E,2:1e:0,3:11D,3:11D:0 JABWELL_TAPS=5:4,6:228,7:68,8:83";
    ASSERT_EQ(run(game()).code, FRAMES_ENDED);
    std::string keys;
    std::istringstream lines(log());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("key ", 0) == 0) keys += line.substr(4) + " ";
    EXPECT_EQ(keys, "1E 9E E0 1D E0 9D 1E 9E E0 1D E0 9D ");
}

TEST_F(HostProcess, ScreenshotsAre640x400TrueColourWithTheWidenedPalette) {
    env = "JABWELL_FAST=1 JABWELL_FRAMES=5 JABWELL_SHOTS='2 4'";
    ASSERT_EQ(run(game()).code, FRAMES_ENDED);
    ASSERT_TRUE(fs::exists(work / "shot-4.tga"));
    std::string shot = (work / "shot-2.tga").string();
    std::string header = read_file(shot).substr(0, 18);
    EXPECT_EQ(header[2], 2);    // uncompressed true colour
    EXPECT_EQ(header[16], 24);  // bits per pixel
    EXPECT_EQ(command_output("identify -format '%m %w %h %z' '" + shot + "'"), "TGA 640 400 8");
    // Picture byte x + y; palette entry p = (p & 63, 63 - (p & 63), p >> 2).
    EXPECT_EQ(command_output("convert '" + shot + "' -format '%[pixel:p{10,0}] %[pixel:p{11,1}] %[pixel:p{0,399}]' info:"),
              "srgb(20,235,4) srgb(20,235,4) srgb(28,227,199)");
}

TEST_F(HostProcess, RecordingHasTheRunsLength) {
    env = "JABWELL_FAST=1 JABWELL_WAV=out.wav JABWELL_FIXTURE='frames=60 tone'";
    ASSERT_EQ(run(game()).code, 0);
    // Sound up to the end of frame 59: 60 frames of 800 x 449 dots at 25.175 MHz
    // (within a millisecond: the program's clock moves in steps).
    long expected = long(60.0 * 800 * 449 / 25175000.0 * 44100);
    EXPECT_NEAR(wav_samples(work / "out.wav"), expected, 44);
    std::string stat = command_output("sox '" + (work / "out.wav").string() + "' -n stat 2>&1 | grep 'RMS     amplitude'");
    EXPECT_GT(std::atof(stat.substr(stat.find(':') + 1).c_str()), 0.01) << stat;
}

TEST_F(HostProcess, RecordingAtVolumeZeroIsSilenceOfTheRunsLength) {
    ini(work / "Jabwell.ini", "volume = 0\n");
    env = "JABWELL_WAV=out.wav JABWELL_FIXTURE='frames=60 tone'";
    ASSERT_EQ(run(game()).code, 0);
    long expected = long(60.0 * 800 * 449 / 25175000.0 * 44100);
    EXPECT_NEAR(wav_samples(work / "out.wav"), expected, 44);
    std::string w = read_file(work / "out.wav");
    EXPECT_EQ(w.find_first_not_of('\0', 44), std::string::npos) << "a sample is not silent";
}

TEST_F(HostProcess, ScreenshotInsideTheMenuShowsTheMenu) {
    // F4 at frame 3 opens the menu; frames 1 and 2 show the game alone.
    env = "JABWELL_FAST=1 JABWELL_TAPS=3:61 JABWELL_SHOTS='1 2 6' JABWELL_FRAMES=8";
    ASSERT_EQ(run(game()).code, FRAMES_ENDED);
    std::string before = read_file(work / "shot-2.tga"), inside = read_file(work / "shot-6.tga");
    ASSERT_FALSE(inside.empty());
    EXPECT_EQ(read_file(work / "shot-1.tga"), before);
    EXPECT_NE(inside, before);
}

TEST_F(HostProcess, RecordingIsFinishedAfterASignal) {
    // SIGTERM and SIGINT (Ctrl+C) end the run as a window close does: during
    // the game at the next frame; inside the menu (opened by F4 at frame 3)
    // at once. The process ends with the shell's code for the signal, 128 +
    // its number, not 0. The signal comes once the game has logged its tenth
    // frame, or the menu its first, however long the start took; SIGINT is
    // let through to the program, which a shell's background job ignores.
    struct Case {
        const char* taps;
        const char* ready;  // grep arguments: what shows the moment has come
        const char* signal;
        int code;
    } cases[] = {{"", "'frame 10 at' log", "TERM", 143},
                 {"JABWELL_TAPS=3:61", "'^menu frame' err", "TERM", 143},
                 {"", "'frame 10 at' log", "INT", 130},
                 {"JABWELL_TAPS=3:61", "'^menu frame' err", "INT", 130}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signal) + " " + c.taps);
        std::string command = "cd '" + work.string() +
                              "' && rm -f log err && (env --default-signal=INT -u DISPLAY SDL_VIDEODRIVER=dummy "
                              "SDL_AUDIODRIVER=dummy JABWELL_WAV=out.wav JABWELL_FIXTURE_LOG=log JABWELL_MENUDBG=1 "
                              "JABWELL_FIXTURE=tone " +
                              c.taps + " '" + fixture() + "' " + game() +
                              " 2>err & pid=$!; until grep -q " + c.ready +
                              " 2>/dev/null || ! kill -0 $pid 2>/dev/null; do sleep 0.05; done;"
                              " kill -" + c.signal + " $pid; wait $pid)";
        EXPECT_EQ(shell(command), c.code) << read_file(work / "err");
        long samples = wav_samples(work / "out.wav");
        EXPECT_GT(samples, 0);
        if (!*c.taps) {
            // The sound of nine whole frames at the least.
            EXPECT_GE(samples, long(9 * 800 * 449 / 25175000.0 * 44100)) << read_file(work / "log");
        }
    }
}

TEST_F(HostProcess, FramesZeroStopsBeforeAnythingIsShown) {
    env = "JABWELL_FAST=1 JABWELL_FRAMES=0 JABWELL_SHOTS=0";
    Outcome r = run(game());
    EXPECT_EQ(r.code, FRAMES_ENDED);
    EXPECT_EQ(r.err, frames_ended(0));
    EXPECT_FALSE(fs::exists(work / "shot-0.tga"));
}

TEST_F(HostProcess, QuitGameFinishesTheRecording) {
    // F4 opens the menu, Up goes to QUIT GAME, Return asks, Return confirms.
    env = "JABWELL_FAST=1 JABWELL_WAV=out.wav JABWELL_FIXTURE=tone JABWELL_TAPS=3:61,6:82,9:40,12:40 JABWELL_FRAMES=100";
    Outcome r = run(game());
    EXPECT_EQ(r.code, 0) << r.err;
    long samples = wav_samples(work / "out.wav");
    EXPECT_GT(samples, 0);
    EXPECT_LT(samples, 44100);  // ended in the menu, long before frame 100
}

TEST_F(HostProcess, FramesReachedInsideTheMenuEndTheRun) {
    env = "JABWELL_FAST=1 JABWELL_WAV=out.wav JABWELL_MENUDBG=1 JABWELL_TAPS=3:61 JABWELL_FRAMES=8";
    Outcome r = run(game());
    EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;
    EXPECT_NE(r.err.find("menu frame 8: page 0 item RESUME"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n" + frames_ended(8))) << r.err;
    EXPECT_EQ(r.err.find("menu frame 9"), std::string::npos) << r.err;
    EXPECT_GT(wav_samples(work / "out.wav"), 0);
}

class HostMt32Process : public HostProcess {
protected:
    void SetUp() override {
        HostProcess::SetUp();
        fs::create_directories(work / "roms");
        env = "JABWELL_FAST=1 MT32_FAKE_LOG=fake.log JABWELL_MT32ROMS=roms ";
    }
    std::string with_fake() { return " LD_LIBRARY_PATH='" + std::string(MT32_FAKE_DIR) + "'"; }
};

TEST_F(HostMt32Process, MidiReachesTheSynthWithTimeStamps) {
    std::ofstream(work / "roms" / "a") << "MT32FAKE CONTROL mt32_2_04\n";
    std::ofstream(work / "roms" / "b") << "MT32FAKE PCM mt32_2_04\n";
    env += "JABWELL_WAV=out.wav JABWELL_FIXTURE='frames=8 midi'";
    env += with_fake();
    Outcome r = run(game() + " n las7.drv d");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("jabwell: the MT-32's display: Starting up\njabwell: the MT-32's display: Ready?[2J\n"
                         "jabwell: the MT-32 (mt32_2_04) from roms\n"),
              std::string::npos)
        << r.err;
    std::string fake = read_file(work / "fake.log");
    size_t at = fake.find("midi 90 at ");
    ASSERT_NE(at, std::string::npos) << fake;
    long stamp = std::atol(fake.c_str() + at + 11);
    // Sent after frame 3 ended: about 3 x 14.268 ms at 44100 Hz, doubled by the stand-in.
    EXPECT_NEAR(stamp / 2, 3 * 14268 * 441 / 10000, 60);
    EXPECT_NE(fake.find("midi 3C at " + std::to_string(stamp) + "\nmidi 64 at " + std::to_string(stamp) + "\n"),
              std::string::npos)
        << fake;
    std::string stat = command_output("sox '" + (work / "out.wav").string() + "' -n stat 2>&1 | grep 'Maximum amplitude'");
    EXPECT_NEAR(std::atof(stat.substr(stat.find(':') + 1).c_str()), 8000.0 / 32768, 0.01) << stat;  // the synth's tone
}

TEST_F(HostMt32Process, NoRomsFallsBackToTheSoundBlasterWhenTheTailIsTheSettings) {
    ini(work / "Jabwell.ini", "sound = mt32\nmt32_roms = own\x1b]\n");
    env.replace(env.find("JABWELL_FAST=1"), 14, "JABWELL_FRAMES=1");
    env += with_fake();
    Outcome r = run(game());
    EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;
    std::string bin = fs::path(fixture()).parent_path().string();
    EXPECT_NE(r.err.find("jabwell: no MT-32 ROMs (a control ROM and a PCM ROM, any names) in:\n  roms\n  own?]\n  " + bin +
                         "/roms\n  " + bin + "\njabwell: the Sound Blaster's sound instead\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(log().find("tail [ n dsp7.drv d]"), std::string::npos) << log();
}

TEST_F(HostMt32Process, WithoutTheLibraryTheGivenTailKeepsTheMt32Driver) {
    std::ofstream(work / "roms" / "a") << "MT32FAKE CONTROL mt32_1_07\n";
    std::ofstream(work / "roms" / "b") << "MT32FAKE PCM mt32_1_07\n";
    env += "JABWELL_FRAMES=1";
    Outcome r = run(game() + " n las7.drv d");
    EXPECT_EQ(r.code, FRAMES_ENDED) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find("  roms\n")),
              "jabwell: no MT-32 emulation library (libmt32emu) was found\n"
              "jabwell: no MT-32 ROMs (a control ROM and a PCM ROM, any names) in:\n");
    EXPECT_NE(r.err.find("jabwell: the MT-32's music goes nowhere\n"), std::string::npos) << r.err;
    EXPECT_NE(log().find("tail [ n las7.drv d]"), std::string::npos) << log();
}

TEST_F(HostProcess, RunsInARealWindowUnderXvfb) {
    if (shell("command -v xvfb-run >/dev/null") != 0) GTEST_SKIP() << "no xvfb-run";
    ini(work / "Jabwell.ini", "scaling_type = fuzzy\nuse_correct_aspect_ratio = true\nstart_fullscreen = true\n");
    std::string command = "cd '" + work.string() +
                          "' && xvfb-run -a env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 JABWELL_FAST=1 JABWELL_FIXTURE_LOG=log"
                          " JABWELL_FIXTURE='frames=20 exit=5' JABWELL_TAPS=5:40 '" +
                          fixture() + "' " + game() + " 2>err";
    EXPECT_EQ(shell(command), 5) << read_file(work / "err");
    EXPECT_EQ(read_file(work / "err").find("no render target"), std::string::npos);
}

// Under Xvfb, whose display opens no message window, a start-up message
// is said on standard error with a note that it is said there only, not
// as a fault. (Where a message window does open, it waits for an answer:
// the run's time limit ends it, and the case is skipped.)
TEST_F(HostProcess, AMessageNoWindowShowsIsSaidAsANoteUnderXvfb) {
    if (shell("command -v xvfb-run >/dev/null") != 0) GTEST_SKIP() << "no xvfb-run";
    fs::create_directories(work / "bin");
    fs::copy_file(JABWELL_FIXTURE_EXE, work / "bin" / "jabwell");
    const std::string bin = (work / "bin").string();
    std::ofstream(work / "bin" / "save") << "a file where the folder goes";
    const int code = shell("cd '" + work.string() + "' && timeout 300 xvfb-run -a env SDL_AUDIODRIVER=dummy "
                           "ASAN_OPTIONS=detect_leaks=0 JABWELL_FAST=1 JABWELL_FIXTURE=frames=20 '" + bin + "/jabwell' " +
                           game() + " 2>err");
    const std::string err = read_file(work / "err");
    if (code == 124) GTEST_SKIP() << "a message window opened on this Xvfb and waited for an answer";
    EXPECT_EQ(code, 0) << err;
    const std::string said = "jabwell: saves cannot be kept: " + bin + "/save is a file, not a folder\n";
    ASSERT_EQ(err.substr(0, said.size()), said) << err;
    const std::string after = err.substr(said.size());  // nothing where a window showed it
    if (!after.empty()) {
        EXPECT_TRUE(std::regex_match(after, std::regex("jabwell: the message above is said here only: SDL opens no "
                                                       "message window on this display \\([^\n]+\\)\n")))
            << err;
    }
}

}  // namespace
