// The MCGA/VGA program played headless by the real front end on the
// synthetic game: floppy images made with mtools, SDL's dummy drivers,
// JABWELL_FAST, a key script, screenshots and a WAV recording. Each run
// leaves its pictures as PNG files in the build folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/png.h"
#include "testing/synth_game.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A screenshot as the game drew it: the doubled 640x400 TGA taken back to
// 320x200 RGB (every second pixel of every second row).
struct Picture {
    std::vector<uint8_t> rgb;  // 320 x 200 x 3, empty when the file was not a screenshot
    uint32_t at(int x, int y) const {
        size_t i = 3 * (size_t(y) * 320 + size_t(x));
        return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

Picture read_screenshot(const fs::path& tga) {
    std::string t = read_file(tga);
    Picture p;
    if (t.size() != 18 + 640 * 400 * 3 || uint8_t(t[2]) != 2 || uint8_t(t[16]) != 24) return p;
    p.rgb.resize(320 * 200 * 3);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            size_t from = 18 + 3 * (size_t(2 * y) * 640 + size_t(2 * x));
            size_t to = 3 * (size_t(y) * 320 + size_t(x));
            p.rgb[to] = uint8_t(t[from + 2]);  // stored blue, green, red
            p.rgb[to + 1] = uint8_t(t[from + 1]);
            p.rgb[to + 2] = uint8_t(t[from]);
        }
    return p;
}

// FNV-1a of the picture, for pinning a whole screen.
uint32_t fnv(const std::vector<uint8_t>& b) {
    uint32_t h = 2166136261u;
    for (uint8_t c : b) h = (h ^ c) * 16777619u;
    return h;
}

// The DAC's 6-bit colour as the front end shows it in 8 bits.
uint32_t rgb_of_dac(int r, int g, int b) {
    auto e = [](int c) { return uint32_t(c << 2 | c >> 4); };
    return e(r) << 16 | e(g) << 8 | e(b);
}

// Palette 0 of the synthetic game, as the generator writes it.
uint32_t palette0(int i) { return rgb_of_dac((i >> 5) * 9, ((i >> 2) & 7) * 9, (i & 3) * 21); }

// The menu screen's checksum (FNV-1a of its 320x200 RGB bytes).
constexpr uint32_t MENU_CHECKSUM = 2908019333u;

struct Outcome {
    int code;
    std::string err;
    std::map<uint64_t, Picture> shots;
    std::string wav;  // the recording's bytes
};

class SyntheticGame : public ::testing::Test {
protected:
    // Each test has its own folder (CTest runs the tests as separate
    // processes side by side): the game's images, then one folder a run.
    fs::path root, game;

    void SetUp() override {
        root = fs::path(E2E_OUTPUT_DIR) / "play" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        game = root / "game";
        fs::remove_all(root);
        fs::create_directories(game);
        std::string why;
        if (!synth_game_write_images(synth_game_build(), game.string(), &why))
            GTEST_SKIP() << (why.empty() ? "the images could not be made" : why);
    }

    // One headless run in its own folder under the build folder: the game's
    // command tail, the frames to run, the frames to capture, the key script.
    Outcome play(const std::string& name, const std::string& tail, int frames, const std::vector<uint64_t>& shots,
                 const std::string& keys = "", const std::string& extra_env = "") {
        fs::path work = root / name;
        fs::remove_all(work);
        fs::create_directories(work);
        std::string shot_list;
        for (uint64_t s : shots) {
            if (!shot_list.empty()) shot_list += ',';
            shot_list += std::to_string(s);
        }
        std::string command = "cd '" + work.string() + "' && env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy"
                              " JABWELL_FAST=1 JABWELL_EPOCH=0 JABWELL_FRAMES=" + std::to_string(frames) +
                              " JABWELL_SHOTS=" + shot_list + " JABWELL_WAV=sound.wav JABWELL_KEYS='" + keys + "' " +
                              extra_env + " '" + JABWELL_EXE + "' '" + game.string() + "' " + tail +
                              " 2>err";
        Outcome o;
        o.code = shell(command);
        o.err = read_file(work / "err");
        o.wav = read_file(work / "sound.wav");
        for (uint64_t s : shots) {
            fs::path tga = work / ("shot-" + std::to_string(s) + ".tga");
            Picture p = read_screenshot(tga);
            if (!p.rgb.empty()) png_write_rgb((work / ("shot-" + std::to_string(s) + ".png")).string(), 320, 200, p.rgb.data());
            o.shots[s] = p;
        }
        return o;
    }
};

// The recording's length in frames of the MCGA/VGA program (14.268 ms).
double recorded_frames(const Outcome& o) {
    if (o.wav.size() < 44) return 0;
    return double(o.wav.size() - 44) / 2 / 44100.0 / 0.014268;
}

// The game ended by itself, through its quit dialog, well before the frame
// limit would have stopped it (the limit also ends the run with code 0).
void expect_quit_by_the_game(const Outcome& o) {
    double frames = recorded_frames(o);
    EXPECT_GT(frames, 470);
    EXPECT_LT(frames, 600);
}

// No run may end in a stop of the machine (an unknown call, a divide error,
// an untranslated instruction) or a fatal error of the game.
void expect_clean(const Outcome& o) {
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err.find("rekode:"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("game:"), std::string::npos) << o.err;
}

// The scripted run: the title page until a key (Space at frame 250), the
// main menu until Esc (300) opens the quit dialog, Left (400) moves its
// focus to the first answer and Enter (480) takes it: the game ends with
// exit code 0. Screenshots: the title page (200), the menu (290), the
// dialog (350).
constexpr int SCRIPT_FRAMES = 700;
const char* const SCRIPT_KEYS = "250:39,253:39:0,300:01,306:01:0,400:4B,410:4B:0,480:1C,483:1C:0";
constexpr uint64_t TITLE = 200, MENU = 290, DIALOG = 350;
const std::vector<uint64_t> SCRIPT_SHOTS = {TITLE, MENU, DIALOG};

// The pictures as the synthetic data draws them: the title page is slot
// 11's first entry (8 by 8 pixels of colour 104 at the top left) on the
// cleared screen; the menu draws slot 8's four frames there, the last
// (colour 83) over the others;
// the quit dialog is a 144 by 45 box at (88, 150) filled with colour 8 and
// framed with colour 250. Palette 0 throughout.
void expect_title(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(p.at(x, y), (x < 8 && y < 8) ? palette0(104) : palette0(0)) << x << "," << y;
}

void expect_menu(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(p.at(x, y), palette0(83)) << x << "," << y;
}

void expect_dialog(const Picture& p) {
    ASSERT_FALSE(p.rgb.empty());
    constexpr int X = 88, Y = 150, W = 144, H = 45;
    for (int y = Y; y < Y + H; ++y)
        for (int x = X; x < X + W; ++x) {
            bool edge = x == X || x == X + W - 1 || y == Y || y == Y + H - 1;
            ASSERT_EQ(p.at(x, y), edge ? palette0(250) : palette0(8)) << x << "," << y;
        }
    EXPECT_EQ(p.at(X - 1, Y + 10), palette0(0));
    EXPECT_EQ(p.at(X + W, Y + 10), palette0(0));
}

TEST_F(SyntheticGame, PlaysFromTheTitleToTheQuitDialog) {
    Outcome o = play("script", "n spk7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SCRIPT_KEYS);
    expect_clean(o);
    expect_title(o.shots[TITLE]);
    expect_menu(o.shots[MENU]);
    expect_dialog(o.shots[DIALOG]);
    expect_quit_by_the_game(o);
    // The menu's whole screen, pinned.
    EXPECT_EQ(fnv(o.shots[MENU].rgb), MENU_CHECKSUM);

    // ===== The bout leg goes here: from the menu, an exhibition bout of two
    // computer boxers to its result, then the career screens, once the
    // bout's own routines are translated. =====
}

// The same script twice gives the same pictures and the same recording.
TEST_F(SyntheticGame, TheSameRunTwiceIsTheSame) {
    Outcome a = play("twice-a", "n spk7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SCRIPT_KEYS);
    Outcome b = play("twice-b", "n spk7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SCRIPT_KEYS);
    expect_clean(a);
    expect_clean(b);
    for (uint64_t s : SCRIPT_SHOTS) {
        ASSERT_FALSE(a.shots[s].rgb.empty());
        EXPECT_EQ(fnv(a.shots[s].rgb), fnv(b.shots[s].rgb)) << "frame " << s;
    }
    ASSERT_GT(a.wav.size(), 44u);
    EXPECT_EQ(a.wav, b.wav);
}

// Each sound choice of the program starts its driver and plays the same
// script to the same pictures and the same end.
TEST_F(SyntheticGame, EverySoundChoicePlaysTheScript) {
    struct Choice {
        const char* name;
        const char* tail;
    };
    const Choice choices[] = {
        {"speaker", "n spk7.drv d"}, {"opl2", "n fma7.drv d"}, {"blaster", "n dsp7.drv d"}, {"none", "n spk7.drv q"},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        Outcome o = play(std::string("sound-") + c.name, c.tail, SCRIPT_FRAMES, SCRIPT_SHOTS, SCRIPT_KEYS);
        expect_clean(o);
        expect_title(o.shots[TITLE]);
        expect_menu(o.shots[MENU]);
        expect_dialog(o.shots[DIALOG]);
        expect_quit_by_the_game(o);
    }
}

// The MIDI choice with the stand-in of the MT-32 library: the synthetic
// roms are taken, the script plays to its end, and the synth receives the
// driver's bytes: on each of the 16 channels All Notes Off (Bn 7B 00) and
// Reset All Controllers (Bn 79 00), each message whole and in order.
TEST_F(SyntheticGame, TheMidiChoiceSendsTheDriversBytesToTheSynth) {
    fs::create_directories(root / "roms");
    std::ofstream(root / "roms" / "a") << "MT32FAKE CONTROL mt32_2_04\n";
    std::ofstream(root / "roms" / "b") << "MT32FAKE PCM mt32_2_04\n";
    std::string env = "MT32_FAKE_LOG='" + (root / "fake.log").string() + "' JABWELL_MT32ROMS='" +
                      (root / "roms").string() + "' LD_LIBRARY_PATH='" + MT32_FAKE_DIR + "'";
    Outcome o = play("midi", "n las7.drv d", SCRIPT_FRAMES, SCRIPT_SHOTS, SCRIPT_KEYS, env);
    EXPECT_NE(o.err.find("jabwell: the MT-32 (mt32_2_04) from "), std::string::npos) << o.err;
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err.find("rekode:"), std::string::npos) << o.err;
    expect_title(o.shots[TITLE]);
    expect_dialog(o.shots[DIALOG]);
    expect_quit_by_the_game(o);

    // The bytes the synth received, in order.
    std::vector<int> bytes;
    std::istringstream log(read_file(root / "fake.log"));
    for (std::string line; std::getline(log, line);)
        if (line.rfind("midi ", 0) == 0) bytes.push_back(std::stoi(line.substr(5, 2), nullptr, 16));
    auto has_message = [&](int a, int b, int c) {
        for (size_t i = 0; i + 2 < bytes.size(); ++i)
            if (bytes[i] == a && bytes[i + 1] == b && bytes[i + 2] == c) return true;
        return false;
    };
    for (int channel = 0; channel < 16; ++channel) {
        EXPECT_TRUE(has_message(0xB0 + channel, 0x7B, 0)) << "all notes off, channel " << channel;
        EXPECT_TRUE(has_message(0xB0 + channel, 0x79, 0)) << "reset controllers, channel " << channel;
    }
}

}  // namespace
