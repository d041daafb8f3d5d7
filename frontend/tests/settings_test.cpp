// Jabwell.ini and Jabwell.cfg: parsing, reading files, the modification-time
// rule and the writer of Jabwell.cfg.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/menu/menu_items.h"
#include "frontend/settings.h"
#include "frontend/tests/test_folder.h"

namespace fs = std::filesystem;

namespace JABWELL_TEST_ID {

// What the parser says, in the order it said it. The callback carries no context argument, so the
// texts land in this shared vector. A test that looks at them has to start from an empty one: the
// fixture below clears it in SetUp, the plain tests clear it by hand before a parse.
std::vector<std::string> messages;
void record(const char* text) { messages.push_back(text); }

// Defaults with a few fields moved off them, so "kept" and "default" show.
Settings start_settings() {
    // The values moved off differ from cfg_defaults' own: volume 7 against 15, window_width 123
    // against 0, sound 0 against 2, start_fullscreen 1 against 0, enable_joystick 0 against 1. So
    // after a refused line a 7 in volume means kept and a 15 means reset. The video and the
    // scaling type stay at their defaults.
    Settings s;
    cfg_defaults(&s);
    s.volume = 7;
    s.window_width = 123;
    s.sound = 0;
    s.start_fullscreen = 1;
    s.enable_joystick = 0;
    // Not empty, so that a line which empties the folder, by no value or by the word default, can
    // be told from one that did nothing.
    std::strcpy(s.mt32_roms, "roms");
    return s;
}

// One text to parse, the one field to look at afterwards and the whole list of messages it must
// give. An empty list is a check too: the text has to pass without a word.
struct ParseCase {
    const char* name;
    // A std::string and not a C string, because one case holds a NUL byte in its middle and is
    // built with its length spelled out.
    std::string text;
    size_t offset;  // the field looked at
    int32_t expected;
    std::vector<std::string> expected_messages;
};

// Copies four bytes from the given offset, so one table can check different fields. The offset
// must be that of a 32-bit number; the text field mt32_roms cannot be read this way. memcpy avoids
// reading the struct through a pointer of another type.
int32_t field(const Settings& s, size_t offset) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&s) + offset, 4);
    return v;
}

// The offsets the table below uses to say which field a case looks at.
const size_t VOLUME = offsetof(Settings, volume);
const size_t WIDTH = offsetof(Settings, window_width);
const size_t SOUND = offsetof(Settings, sound);
const size_t FULLSCREEN = offsetof(Settings, start_fullscreen);
const size_t SCALING = offsetof(Settings, scaling_type);
const size_t VIDEO = offsetof(Settings, video);
const size_t JOYSTICK = offsetof(Settings, enable_joystick);

TEST(SettingsParse, TableOfLines) {
    // Lines are counted from 1, so a fault in the line right under the section header is reported
    // as t.ini:2. Numbers follow C's prefixes: 0x0F and 017 (1 * 8 + 7) both give 15, the top of
    // the volume's range, while 16 is refused and leaves the 7 from start_settings.
    const ParseCase cases[] = {
        {"hex", "[General]\nvolume = 0x0F\n", VOLUME, 15, {}},
        {"octal", "[General]\nvolume = 017", VOLUME, 15, {}},
        {"out of range", "[General]\nvolume = 16\n", VOLUME, 7, {"t.ini:2: bad value '16' for 'volume' (kept as it was): it takes a number, 0 to 15"}},
        {"trailing junk", "[General]\nvolume = 15abc\n", VOLUME, 7,
         {"t.ini:2: bad value '15abc' for 'volume' (kept as it was): it takes a number, 0 to 15"}},
        {"bad octal digit", "[General]\nvolume = 09\n", VOLUME, 7, {"t.ini:2: bad value '09' for 'volume' (kept as it was): it takes a number, 0 to 15"}},
        {"bare 0x", "[General]\nvolume = 0x\n", VOLUME, 7, {"t.ini:2: bad value '0x' for 'volume' (kept as it was): it takes a number, 0 to 15"}},
        {"auto", "[General]\nwindow_width = AUTO\n", WIDTH, 0, {}},
        {"negative width", "[General]\nwindow_width = -5\n", WIDTH, 123,
         {"t.ini:2: bad value '-5' for 'window_width' (kept as it was): it takes auto or a number, 0 to 16384"}},
        {"sound name any case", "[General]\nsound = SB\n", SOUND, 2, {}},
        {"sound name whole word", "[General]\nsound = sb16\n", SOUND, 0,
         {"t.ini:2: bad value 'sb16' for 'sound' (kept as it was): it takes speaker, adlib, sb, tandy or mt32"}},
        {"video name", "[General]\nvideo = Tandy\n", VIDEO, 3, {}},
        {"empty boolean", "[General]\nstart_fullscreen =\n", FULLSCREEN, 1,
         {"t.ini:2: bad value '' for 'start_fullscreen' (kept as it was): it takes true, yes, on, 1, false, no, off or 0"}},
        {"boolean word", "[General]\nstart_fullscreen = No\n", FULLSCREEN, 0, {}},
        {"boolean 2", "[Controller]\nenable_joystick = 2\n", JOYSTICK, 0,
         {"t.ini:2: bad value '2' for 'enable_joystick' (kept as it was): it takes true, yes, on, 1, false, no, off or 0"}},
        {"names in any case", "[general]\nVolume = 3\n[CONTROLLER]\nEnable_Joystick = off\n", VOLUME, 3, {}},
        {"names in any case, a later key too", "[GENERAL]\nvolume = 3\n[Controller]\nenable_joystick = OFF\n", JOYSTICK, 0, {}},
        {"a UTF-8 byte-order mark before the first section", "\xEF\xBB\xBF[General]\nvolume = 3\n", VOLUME, 3, {}},
        {"a byte-order mark later is text", "[General]\n\xEF\xBB\xBFvolume = 3\n", VOLUME, 7,
         {"t.ini:2: unknown option '\\xEF\\xBB\\xBFvolume' in [General]"}},
        {"an unknown section", "[Graphics]\nvolume = 3\n[General]\nvolume = 4\n", VOLUME, 4,
         {"t.ini:1: unknown section [Graphics] (the sections are [General], [Controller] and [AdditionalFeatures]): "
          "its keys are skipped"}},
        {"key before any section", "volume = 3\n", VOLUME, 7, {"t.ini:1: 'volume' outside a known section"}},
        {"key of another section", "[Controller]\ncosmetic_camera = on\n", VOLUME, 7,
         {"t.ini:2: unknown option 'cosmetic_camera' in [Controller]"}},
        {"no keys in AdditionalFeatures", "[AdditionalFeatures]\nfoo = 1\n", VOLUME, 7,
         {"t.ini:2: unknown option 'foo' in [AdditionalFeatures]"}},
        {"default", "[General]\nvolume = DEFAULT\n", VOLUME, 15, {}},
        {"comment cut before the value", "[General]\nscaling_type = fuzzy ; soft\n", SCALING, 1, {}},
        {"CR-LF", "; settings\r\n[General]\r\nvolume = 3\r\n\r\n", VOLUME, 3, {}},
        {"section without ]: said once, its keys skipped", "[General\nvolume = 3\nsound = sb\n[Controller]\nfoo = 1\n",
         VOLUME, 7,
         {"t.ini:1: bad section line '[General' (no ']'): the keys up to the next section are skipped",
          "t.ini:5: unknown option 'foo' in [Controller]"}},
        {"video names its values", "[General]\nvideo = vga\n", VIDEO, 0,
         {"t.ini:2: bad value 'vga' for 'video' (kept as it was): it takes mcga, ega, cga or tandy"}},
        {"scaling names its values", "[General]\nscaling_type = smooth\n", SCALING, 0,
         {"t.ini:2: bad value 'smooth' for 'scaling_type' (kept as it was): it takes sharp, fuzzy or blurry"}},
        {"blanks and text after ]", "[ General ] extra\nvolume=3", VOLUME, 3,
         {"t.ini:1: text after the section's ']' is ignored: 'extra'"}},
        {"a comment after ]", "[General] ; the main keys\nvolume=3", VOLUME, 3, {}},
        {"a key after ] is not read", "[General] volume = 3\nsound = adlib\n", VOLUME, 7,
         {"t.ini:1: text after the section's ']' is ignored: 'volume = 3'"}},
        {"CR alone ends a line", "; settings\r[General]\rsound = adlib\r\rvolume = 3\r", VOLUME, 3, {}},
        {"LF CR is two line ends", "[General]\n\rvolume = x\n", VOLUME, 7,
         {"t.ini:3: bad value 'x' for 'volume' (kept as it was): it takes a number, 0 to 15"}},
        {"a NUL byte: that line is said, the rest read", std::string("[General]\nsound = ad\0lib\nvolume = 3\n", 36),
         VOLUME, 3, {"t.ini:2: a NUL byte (no text holds one): the line is ignored"}},
        {"no =", "[General]\n\njust words\nvolume = 2\n", VOLUME, 2, {"t.ini:3: expected key = value"}},
        {"control characters echoed safely", "[General]\nvolume = a\x1b[2Jb\n", VOLUME, 7,
         {"t.ini:2: bad value 'a\\x1B[2Jb' for 'volume' (kept as it was): it takes a number, 0 to 15"}},
        {"overlong line cut, the next still read",
         "[General]\nmt32_roms = " + std::string(2000, 'a') + "\nvolume = 3\n", VOLUME, 3, {}},
    };
    // A fresh Settings and an emptied message list for every case, so that no case sees what an
    // earlier one left.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = start_settings();
        messages.clear();
        // The text goes in with its length: the case with a NUL byte has a good line after it,
        // which a length taken from the C string would cut off.
        int32_t count = cfg_parse_ini(&s, c.text.data(), c.text.size(), "t.ini", record);
        EXPECT_EQ(field(s, c.offset), c.expected);
        // Compares the full list, so a missing message, an extra one or a wrong order fails, not
        // just a wrong wording.
        EXPECT_EQ(messages, c.expected_messages);
        // The parser returns how many messages it gave. No case here has enough faults to reach
        // the limit tested further down.
        EXPECT_EQ(count, int32_t(c.expected_messages.size()));
    }
}

// Each base at its largest digit and one past it: a digit equal to the base
// is no digit of it (decimal's is 'a', octal's 8); and the range's ends as
// each base writes them.
TEST(SettingsParse, NumberBasesAtTheirLargestDigit) {
    // window_width serves here because its range, 0 to 16384, leaves room for numbers of several
    // digits in each base. Its upper end is 0x4000 (4 * 4096) and 040000 (4 * 8^4), and one more
    // than that is refused in all three notations. The -1 can mark a refusal because no negative
    // width is accepted; -0 is, as 0.
    const struct {
        const char* value;
        int32_t width;  // -1: refused, the old width kept
    } cases[] = {
        {"9", 9},          {"19", 19},        {"9a", -1},        {"1A", -1},
        {"0xf", 15},       {"0XF", 15},       {"0x1f", 31},      {"0xg", -1},     {"0x1G", -1},
        {"07", 7},         {"017", 15},       {"08", -1},        {"018", -1},     {"010", 8},
        {"16384", 16384},  {"16385", -1},     {"0x4000", 16384}, {"0x4001", -1},
        {"040000", 16384}, {"040001", -1},    {"0", 0},          {"-0", 0},       {"-1", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Settings s = start_settings();
        messages.clear();
        cfg_parse_ini(&s, (std::string("[General]\nwindow_width = ") + c.value + "\n").c_str(), "t.ini", record);
        // 123 is the width start_settings gave, so a refused number must leave it alone and not
        // fall back to the default 0.
        EXPECT_EQ(s.window_width, c.width < 0 ? 123 : c.width);
        EXPECT_EQ(messages.size(), c.width < 0 ? 1u : 0u);
    }
}

// A file's bytes are echoed as printable ASCII: up to 7Eh as they are, 7Fh
// and every byte past it (a binary file's) as \xNN, never raw.
TEST(SettingsParse, ABinaryFileIsEchoedEscaped) {
    // The pairs sit on both sides of each border: 1Fh is escaped and 20h is not, 7Eh is not and
    // 7Fh is, and 80h and FFh stand for the two ends of the bytes above ASCII.
    const struct {
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"\x1F", "\\x1F"}, {"\x20", " "}, {"\x7E", "~"}, {"\x7F", "\\x7F"}, {"\x80", "\\x80"}, {"\xFF", "\\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Settings s = start_settings();
        messages.clear();
        // The angle brackets make the value a bad one whatever the byte is, and keep the byte off
        // the value's ends, where a blank such as 20h would be trimmed and not echoed.
        cfg_parse_ini(&s, (std::string("[General]\nvolume = <") + c.bytes + ">\n").c_str(), "t.ini", record);
        EXPECT_EQ(messages, std::vector<std::string>{std::string("t.ini:2: bad value '<") + c.shown +
                                                     ">' for 'volume' (kept as it was): it takes a number, 0 to 15"});
    }
    // Random bytes where a section, a key or a value is echoed.
    Settings s = start_settings();
    messages.clear();
    cfg_parse_ini(&s, "\x89PNG\r\n\x1A\n[\xC3\xA9t\xE9]\n[\xFE\x01\n[General]\nk\xF6y = 1\nvideo = \x90\x91\n", "t.ini",
                  record);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "t.ini:1: expected key = value",
                            "t.ini:2: expected key = value",
                            "t.ini:3: unknown section [\\xC3\\xA9t\\xE9] (the sections are [General], [Controller] and "
                            "[AdditionalFeatures]): its keys are skipped",
                            "t.ini:4: bad section line '[\\xFE\\x01' (no ']'): the keys up to the next section are skipped",
                            "t.ini:6: unknown option 'k\\xF6y' in [General]",
                            "t.ini:7: bad value '\\x90\\x91' for 'video' (kept as it was): it takes mcga, ega, cga or tandy",
                        }));
}

// A file with a fault on nearly every line (a binary file's) gives ten
// messages and then one that counts the lines left unshown, each line once
// even when it held two faults; the keys past them are still read.
TEST(SettingsParse, ManyFaultyLinesAreCountedAfterTheFirstTen) {
    // Gives n lines that each hold one fault, no equals sign.
    const auto faulty_lines = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "x\n";
        return text;
    };
    const std::string nine = "x\nx\nx\nx\nx\nx\nx\nx\nx\n", ten = nine + "x\n";
    const struct Case {
        std::string text;
        // The count includes the closing line about the rest: ten faulty lines give 10, and eleven
        // or more give 11, however many there are.
        size_t messages;  // given to the sink
        const char* last;
        const char* tenth = "t.ini:10: expected key = value";
    } cases[] = {
        {ten, 10, "t.ini:10: expected key = value"},
        {ten + "x\n", 11, "t.ini: 1 more line that cannot be used, not shown"},
        {ten + "[a] b\n[c] d\nx\n[General]\nvolume = 3\n", 11, "t.ini: 3 more lines that cannot be used, not shown"},
        // The tenth message's line with a second fault: that line is shown.
        {nine + "[a] b\n", 10, "t.ini:10: text after the section's ']' is ignored: 'b'",
         "t.ini:10: text after the section's ']' is ignored: 'b'"},
        // The last line without its line end, alone or with two faults, and
        // lines ended by a CR alone.
        {ten + "x", 11, "t.ini: 1 more line that cannot be used, not shown"},
        {ten + "\n[General]\nvolume = 3\n[a] b", 11, "t.ini: 1 more line that cannot be used, not shown"},
        {"x\rx\rx\rx\rx\rx\rx\rx\rx\rx\rx\rx", 11, "t.ini: 2 more lines that cannot be used, not shown"},
        {faulty_lines(10 + 123), 11, "t.ini: 123 more lines that cannot be used, not shown"},
        {faulty_lines(10 + 100000), 11, "t.ini: 100,000 more lines that cannot be used, not shown"},
    };
    // Two cases show that lines are counted and not faults. After ten bad lines, "[a] b" and "[c]
    // d" each have a stray text and an unknown section, and with the x that follows they make 3
    // more lines, not 5. With nine before it, "[a] b" uses up the tenth message for its first
    // fault; its second is dropped without a closing line, since the line itself was shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings s = start_settings();
        messages.clear();
        // The return value counts the messages handed to the sink, not the faulty lines: 100,010
        // bad lines still return 11.
        EXPECT_EQ(cfg_parse_ini(&s, c.text.c_str(), "t.ini", record), int32_t(c.messages));
        // An ASSERT, because the next lines index the tenth message and take the last one, which
        // must exist.
        ASSERT_EQ(messages.size(), c.messages);
        EXPECT_EQ(messages[9], c.tenth);
        EXPECT_EQ(messages.back(), c.last);
    }
    Settings s = start_settings();
    messages.clear();
    std::string text;
    // 6605 bad lines less the ten that are shown leave 6595, written with a comma between the
    // thousands.
    for (int i = 0; i < 6605; ++i) text += "\x90\n";
    cfg_parse_ini(&s, (text + "[General]\nvolume = 3\n").c_str(), "t.ini", record);
    EXPECT_EQ(messages.back(), "t.ini: 6,595 more lines that cannot be used, not shown");
    // The volume stands after all the faulty lines, so a 3 here shows that running out of messages
    // does not stop the parse.
    EXPECT_EQ(s.volume, 3);
}

// Text the host shows from outside (paths, a library's words) loses its
// controls, 7Fh included, and keeps every byte past it: paths are UTF-8.
TEST(SettingsText, SanitizedTextKeepsUtf8AndDropsControls) {
    // An array and not a pointer to a literal, because the text is changed in place. A control
    // becomes one question mark, so the length stays the same: 1Fh and 7Fh turn into '?', while
    // the blank, the tilde and the bytes from 80h up stay.
    char text[] = "\x1F\x20\x7E\x7F\x80\xC3\xA9\xFF";
    cfg_sanitize_text(text);
    EXPECT_STREQ(text, "? ~?\x80\xC3\xA9\xFF");
}

TEST(SettingsParse, TextValues) {
    // Settings are made anew before each part, so that the folder is "roms" again and an empty
    // result must come from the line just parsed.
    Settings s = start_settings();
    // For a text an empty value is a good one and gives no message, unlike the empty boolean in
    // the table above.
    EXPECT_EQ(cfg_parse_ini(&s, "[General]\nmt32_roms =\n", "t.ini", record), 0);
    EXPECT_STREQ(s.mt32_roms, "");

    s = start_settings();
    cfg_parse_ini(&s, "[General]\nmt32_roms = Default\n", "t.ini", record);
    // The word default, in any case, stands for the default and is not taken as a folder's name;
    // for this key that is the empty text.
    EXPECT_STREQ(s.mt32_roms, "");

    s = start_settings();
    std::string long_value(300, 'r');
    cfg_parse_ini(&s, ("[General]\nmt32_roms = " + long_value + "\n").c_str(), "t.ini", record);
    // Of 300 characters the first 255 are kept: a value too long for the field is cut, not
    // refused.
    EXPECT_EQ(std::string(s.mt32_roms), long_value.substr(0, 255));

    // A line is read up to 1023 characters; the rest of it is skipped.
    s = start_settings();
    // The line is 12 + 1100 = 1112 characters long. Cut at 1023 it still has 1011 of the value,
    // more than the field takes, so the length that comes out is the field's 255.
    std::string line = "mt32_roms = " + std::string(1100, 'b');
    cfg_parse_ini(&s, ("[General]\n" + line + "\n").c_str(), "t.ini", record);
    EXPECT_EQ(std::strlen(s.mt32_roms), 255u);
}

TEST(SettingsParse, Defaults) {
    Settings s;
    // Fills the struct with a pattern that is no field's default, so a field that cfg_defaults
    // forgot would show up and not pass by chance as a zero.
    std::memset(&s, 0x55, sizeof s);
    cfg_defaults(&s);
    EXPECT_EQ(s.use_correct_aspect_ratio, 1);
    EXPECT_EQ(s.sound, 2);
    EXPECT_EQ(s.volume, 15);
    EXPECT_EQ(s.enable_joystick, 1);
    // The OR is 0 only when all these fields are 0, so one check covers the seven of them.
    EXPECT_EQ(s.start_fullscreen | s.window_width | s.window_height | s.use_integer_scaling | s.scaling_type |
                  s.video | s.cosmetic_camera,
              0);
    EXPECT_STREQ(s.mt32_roms, "");
}

// A folder of its own for each test, removed afterwards.
class SettingsFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fresh_test_folder("settings");
        // The vector outlives a test, so what an earlier one left has to go before this one counts
        // messages.
        messages.clear();
    }
    void TearDown() override { fs::remove_all(dir); }
    // Puts the bytes down exactly as given, with no translation of line ends on Windows, and
    // replaces a file already there. The stream is a temporary that ends with its statement, so
    // the file is closed before its path is handed back.
    std::string write(const char* name, const std::string& text) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Read as text (Jabwell.cfg is written as one, with CR LF line ends on
    // Windows), or byte for byte where an update keeps the file's line ends.
    static std::string read(const std::string& path, bool bytes = false) {
        std::ifstream in(path, bytes ? std::ios::in | std::ios::binary : std::ios::in);
        std::stringstream text;
        // A file that cannot be opened comes back as an empty text, the same as an empty file; the
        // tests compare with texts that are not empty, so a missing file fails there.
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(SettingsFiles, ReadFile) {
    Settings s = start_settings();
    std::string path = write("Jabwell.ini", "[General]\nvolume = 9\nsound = nope\n");
    // Unlike the parser's count of messages, this result says whether the file was read: 1
    // although one of its lines was bad. The good line before it has taken effect.
    EXPECT_EQ(cfg_read_file(&s, path.c_str(), record), 1);
    EXPECT_EQ(s.volume, 9);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], path + ":3: bad value 'nope' for 'sound' (kept as it was): it takes speaker, adlib, sb, tandy or mt32");

    // A NUL byte, as a binary file holds, ends neither the line's message nor the file.
    messages.clear();
    // The length, 31, is given because the literal has a NUL inside: 10 bytes for the section
    // line, 8 up to the NUL, the NUL and its line end, and 11 for the volume line.
    path = write("Jabwell.ini", std::string("[General]\nvideo = \0\nvolume = 4\n", 31));
    EXPECT_EQ(cfg_read_file(&s, path.c_str(), record), 1);
    EXPECT_EQ(s.volume, 4);
    EXPECT_EQ(messages, std::vector<std::string>{path + ":2: a NUL byte (no text holds one): the line is ignored"});

    messages.clear();
    // A file that is not there is no fault: the result is 0 and nothing is said.
    EXPECT_EQ(cfg_read_file(&s, (dir / "missing.ini").string().c_str(), record), 0);
    EXPECT_TRUE(messages.empty());
}

// Paths are UTF-8: a settings file and the menu's file in a folder beyond
// ASCII are read and written (on Windows through the wide functions).
TEST_F(SettingsFiles, FolderBeyondAscii) {
    const fs::path folder = dir / fs::path(u8"réglages-ü");
    fs::create_directories(folder);
    std::ofstream(folder / "Jabwell.ini", std::ios::binary) << "[General]\nvolume = 9\n";
    const std::u8string utf8 = folder.u8string();
    // Copies the UTF-8 bytes one by one into a plain string. path::string() would not do on
    // Windows, where it converts to the system's code page and not to UTF-8.
    const std::string base(utf8.begin(), utf8.end());
    Settings s = start_settings();
    EXPECT_EQ(cfg_read_file(&s, (base + "/Jabwell.ini").c_str(), record), 1);
    EXPECT_EQ(s.volume, 9);
    ASSERT_EQ(cfg_write_menu_cfg(&s, (base + "/Jabwell.cfg").c_str()), 1);
    Settings t = start_settings();
    // With a null path for Jabwell.ini there is no time to compare with, so the menu's file is
    // read. The 9 must come from it, as start_settings gives 7.
    EXPECT_EQ(cfg_read_menu_cfg(&t, (base + "/Jabwell.cfg").c_str(), nullptr, record), 1);
    EXPECT_EQ(t.volume, 9);
    EXPECT_TRUE(messages.empty());
}

// A file saved as UTF-16 ("Unicode" in Notepad), with its mark or without,
// in either byte order, is refused as a whole with what to do, and the
// menu leaves it as it is.
TEST_F(SettingsFiles, Utf16IsRefusedWholeAndLeftAlone) {
    // Widens ASCII text to UTF-16 by adding a zero byte, before the character for big-endian and
    // after it for little-endian: '[' becomes 00 5B or 5B 00. The braces build a string of exactly
    // two characters, the zero included.
    auto utf16 = [](const std::string& text, bool big_endian, bool mark) {
        std::string out = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : text) out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    for (bool big_endian : {false, true}) {
        for (bool mark : {true, false}) {
            SCOPED_TRACE(std::string(big_endian ? "big" : "little") + (mark ? " with" : " without") + " its mark");
            const std::string bytes = utf16("[General]\r\nvolume = 3\r\n", big_endian, mark);
            std::string path = write("Jabwell.cfg", bytes);
            Settings s = start_settings();
            messages.clear();
            EXPECT_EQ(cfg_read_file(&s, path.c_str(), record), 0);
            EXPECT_EQ(s.volume, 7);
            // One message for the whole file. A single NUL in an otherwise plain file costs just
            // its own line, as ReadFile shows; here that would give a message for line after line.
            EXPECT_EQ(messages, std::vector<std::string>{path + ": saved as UTF-16 (Unicode), which is not read: "
                                                                "save it as UTF-8 or ANSI"});
            // The two differ in the volume, so the update has something to write and its 0 means
            // the file was refused, not that there was nothing to do.
            Settings before, after;
            cfg_defaults(&before);
            after = before;
            after.volume = 4;
            EXPECT_EQ(cfg_update_menu_cfg(&after, &before, path.c_str()), 0);
            // Read byte for byte, since a text-mode read could change line ends and zero bytes are
            // part of what must be kept.
            EXPECT_EQ(read(path, true), bytes);
        }
    }
}

TEST_F(SettingsFiles, RefusesFoldersAndHugeFiles) {
    Settings s = start_settings();
    // A folder with a settings file's name: it exists, so unlike a missing file it is reported.
    fs::create_directory(dir / "folder.ini");
    EXPECT_EQ(cfg_read_file(&s, (dir / "folder.ini").string().c_str(), record), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("not a regular file"), std::string::npos);

    // Just over 1 MB: refused whole, though its first line is good.
    messages.clear();
    // The section and volume lines take 21 bytes, so the file is 21 bytes over the limit. The
    // volume staying at 7 shows that nothing of it was applied, not even the part within the
    // limit.
    std::string big = "[General]\nvolume = 3\n" + std::string(CFG_MAX_FILE_SIZE, ';');
    std::string path = write("big.ini", big);
    EXPECT_EQ(cfg_read_file(&s, path.c_str(), record), 0);
    EXPECT_EQ(s.volume, 7);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("larger than 1 MB"), std::string::npos);

    // Exactly 1 MB is still read (the buffer grows past 64 KB on the way).
    messages.clear();
    std::string fits = "[General]\nvolume = 3\n";
    // Filled up with line ends to the limit exactly; empty lines give no message, so the list can
    // be checked for being empty.
    fits += std::string(size_t(CFG_MAX_FILE_SIZE) - fits.size(), '\n');
    path = write("fits.ini", fits);
    EXPECT_EQ(cfg_read_file(&s, path.c_str(), record), 1);
    EXPECT_EQ(s.volume, 3);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsFiles, MenuCfgReadUnlessIniIsNewer) {
    std::string cfg = write("Jabwell.cfg", "[General]\nvolume = 4\n");
    std::string ini = write("Jabwell.ini", "[General]\n");
    // The times are set relative to this one and not left to the order of writing, as two files
    // written in a row may get the same time.
    fs::file_time_type cfg_time = fs::last_write_time(cfg);
    struct Case {
        const char* name;
        int seconds;  // the ini's time against the cfg's
        int32_t read;
    } cases[] = {{"ini newer", 10, 0}, {"same time", 0, 1}, {"ini older", -10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the ini's time moves; the cfg's stays. At the same time the cfg is read, so the ini
        // has to be strictly newer to win.
        fs::last_write_time(ini, cfg_time + std::chrono::seconds(c.seconds));
        Settings s = start_settings();
        EXPECT_EQ(cfg_read_menu_cfg(&s, cfg.c_str(), ini.c_str(), record), c.read);
        EXPECT_EQ(s.volume, c.read ? 4 : 7);
    }
    // An ini that is missing or has an empty path cannot be newer, so the cfg is read. With an
    // empty or missing cfg there is nothing to read and the result is 0.
    Settings s = start_settings();
    EXPECT_EQ(cfg_read_menu_cfg(&s, cfg.c_str(), (dir / "none.ini").string().c_str(), record), 1);
    EXPECT_EQ(cfg_read_menu_cfg(&s, cfg.c_str(), "", record), 1);
    EXPECT_EQ(cfg_read_menu_cfg(&s, "", ini.c_str(), record), 0);
    EXPECT_EQ(cfg_read_menu_cfg(&s, (dir / "none.cfg").string().c_str(), ini.c_str(), record), 0);
}

// The whole file as the writer must give it, in this order of sections and keys; two tests compare
// with it exactly. The window size and the ROM folder are not in it, as the menu does not write
// them.
const char DEFAULT_CFG[] =
    "; Jabwell.cfg: the settings of Jabwell's in-game menu (Jabwell.ini's syntax). They are read after\n"
    "; Jabwell.ini unless Jabwell.ini is newer. Delete this file to go back to Jabwell.ini's settings.\n"
    "\n"
    "[General]\n"
    "sound = sb\n"
    "video = mcga\n"
    "volume = 15\n"
    "cosmetic_camera = false\n"
    "start_fullscreen = false\n"
    "use_correct_aspect_ratio = true\n"
    "use_integer_scaling = false\n"
    "scaling_type = sharp\n"
    "\n"
    "[Controller]\n"
    "enable_joystick = true\n";

TEST_F(SettingsFiles, WritesTheDefaultCfgText) {
    Settings s;
    cfg_defaults(&s);
    std::string path = (dir / "Jabwell.cfg").string();
    ASSERT_EQ(cfg_write_menu_cfg(&s, path.c_str()), 1);
    EXPECT_EQ(read(path), DEFAULT_CFG);
    // The writer goes through a file with .tmp added to the name, which must be gone once the
    // write has succeeded.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(SettingsFiles, WriteThenReadRoundTrip) {
    // Every field the menu writes is given a value other than its default. One that was not
    // written, or not read back, would return as the default and break the comparison at the end.
    Settings written;
    cfg_defaults(&written);
    written.sound = 4;
    written.video = 2;
    written.volume = 0;
    written.cosmetic_camera = 1;
    written.start_fullscreen = 1;
    written.use_correct_aspect_ratio = 0;
    written.use_integer_scaling = 1;
    written.scaling_type = 2;
    written.enable_joystick = 0;
    // This and the ROM folder are set to show the opposite: they must not get into the file.
    written.window_width = 800;
    std::strcpy(written.mt32_roms, "/roms");
    std::string path = (dir / "Jabwell.cfg").string();
    // A file is already there, so the write has to replace it; text left over from it would give a
    // message on reading.
    write("Jabwell.cfg", "old");
    ASSERT_EQ(cfg_write_menu_cfg(&written, path.c_str()), 1);

    Settings back;
    cfg_defaults(&back);
    EXPECT_EQ(cfg_read_file(&back, path.c_str(), record), 1);
    EXPECT_TRUE(messages.empty());
    Settings expected = written;
    expected.window_width = 0;  // the window size and the ROM folder come from Jabwell.ini only
    // Zeroes the whole array and not just its first character, so no remains of the old path are
    // left behind the end of the text.
    std::memset(expected.mt32_roms, 0, sizeof expected.mt32_roms);
    EXPECT_TRUE(back == expected);
}

// Saving from the menu into a Jabwell.cfg that is there changes only the
// values the player changed and keeps every other line as it was: keys the
// menu does not show, comments, spacing and line ends.
TEST_F(SettingsFiles, SavingKeepsEveryOtherLine) {
    // The file's text before and after, and between them the change made to the settings. The
    // change is a plain function pointer, which works because the lambdas capture nothing.
    struct Case {
        const char* name;
        const char* before;
        void (*change)(Settings*);
        const char* after;
    } cases[] = {
        {"values in place, a missing key at its section's end",
         "; tuned by hand\r\n[General]\r\nwindow_width = 1280   ; wide\r\nvolume = 15          ; 0-15\r\n"
         "mt32_roms = /roms\r\n\r\n[Controller]\r\nenable_joystick = true\r\n",
         [](Settings* s) {
             // The volume's 15 becomes 9 where it stands, with the blanks and the comment after it
             // kept. There is no video key, so one is added after the section's last key, ahead of
             // the empty line that parts it from [Controller].
             s->volume = 9;
             s->video = 2;
             s->enable_joystick = 0;
         },
         "; tuned by hand\r\n[General]\r\nwindow_width = 1280   ; wide\r\nvolume = 9          ; 0-15\r\n"
         "mt32_roms = /roms\r\nvideo = cga\r\n\r\n[Controller]\r\nenable_joystick = false\r\n"},
        {"a missing section at the end, a value that was empty",
         "[General]\nvolume =\nsound = adlib",
         [](Settings* s) {
             // The last line has no line end. It gets one first, then comes an empty line and the
             // new section, so the added text does not run into "sound = adlib".
             s->volume = 4;
             s->enable_joystick = 0;
         },
         "[General]\nvolume = 4\nsound = adlib\n\n[Controller]\nenable_joystick = false\n"},
        {"nothing changed", "[General]\n  Volume = 3\n; end", [](Settings*) {}, "[General]\n  Volume = 3\n; end"},
        {"names in the file's own case, a byte-order mark kept",
         "\xEF\xBB\xBF[general]\r\nVideo = EGA\r\n[CONTROLLER]\r\n",
         [](Settings* s) {
             // Keys and sections are found in any case and keep the file's spelling: Video stays
             // Video, and the new key goes under [CONTROLLER] without a second [Controller] being
             // made.
             s->video = 2;
             s->volume = 4;
             s->enable_joystick = 0;
         },
         "\xEF\xBB\xBF[general]\r\nVideo = cga\r\nvolume = 4\r\n[CONTROLLER]\r\nenable_joystick = false\r\n"},
        {"CR alone ends the lines, as the reader takes them",
         "[General]\rvolume = 15\r[Controller]\r",
         [](Settings* s) {
             // The added line ends in a lone CR like the rest of the file, so the line ends stay
             // of one kind.
             s->volume = 4;
             s->enable_joystick = 0;
         },
         "[General]\rvolume = 4\r[Controller]\renable_joystick = false\r"},
        // A new section after a last line ended by a CR alone, and after one
        // with no line end: one empty line before it either way.
        {"a missing section after a last line's lone CR", "[General]\rvolume = 15\r",
         [](Settings* s) { s->enable_joystick = 0; },
         "[General]\rvolume = 15\r\r[Controller]\renable_joystick = false\r"},
        {"a missing section after a last line without its CR", "[General]\rvolume = 15",
         [](Settings* s) { s->enable_joystick = 0; },
         "[General]\rvolume = 15\r\r[Controller]\renable_joystick = false\r"},
        {"a key in an unknown section is not the menu's",
         "[Other]\nvolume = 2\n[General]\n",
         [](Settings* s) { s->volume = 7; },
         "[Other]\nvolume = 2\n[General]\nvolume = 7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = write("Jabwell.cfg", c.before);
        Settings before, after;
        // The old settings are the defaults and not what the file says. What counts is the
        // difference between the two structs: in the case with no change the file's volume of 3
        // stays, although both structs hold 15.
        cfg_defaults(&before);
        after = before;
        c.change(&after);
        // The result is 1 also when nothing changed and the text stays as it was.
        ASSERT_EQ(cfg_update_menu_cfg(&after, &before, path.c_str()), 1);
        EXPECT_EQ(read(path, true), c.after);
    }

    // Without a file the menu's whole set is written.
    Settings s;
    cfg_defaults(&s);
    fs::remove(dir / "Jabwell.cfg");
    std::string path = (dir / "Jabwell.cfg").string();
    // The same settings are passed as old and new, so there is no change to save; the full text
    // must be written all the same because there is no file to keep.
    ASSERT_EQ(cfg_update_menu_cfg(&s, &s, path.c_str()), 1);
    EXPECT_EQ(read(path), DEFAULT_CFG);
}

TEST_F(SettingsFiles, WriteFailuresKeepTheOldFile) {
    Settings s;
    cfg_defaults(&s);
    EXPECT_EQ(cfg_write_menu_cfg(&s, ""), 0);
    // The folder "no" does not exist. The writer does not make it and reports the failure.
    EXPECT_EQ(cfg_write_menu_cfg(&s, (dir / "no" / "Jabwell.cfg").string().c_str()), 0);

    std::string path = write("Jabwell.cfg", "the player's file");
    // A folder in the place of the temporary file makes opening it fail. The player's file must
    // not have been touched by then, which holds only if the new text is complete before the old
    // file is replaced.
    fs::create_directory(path + ".tmp");  // the temporary file cannot be made
    EXPECT_EQ(cfg_write_menu_cfg(&s, path.c_str()), 0);
    EXPECT_EQ(read(path), "the player's file");
}

TEST_F(SettingsFiles, OutOfRangeChoiceIsWrittenAsANumber) {
    Settings s;
    cfg_defaults(&s);
    // There are five sound names, for 0 to 4, so 9 has none; the writer must put down the number
    // and not look up a name past the end.
    s.sound = 9;
    std::string path = (dir / "Jabwell.cfg").string();
    ASSERT_EQ(cfg_write_menu_cfg(&s, path.c_str()), 1);
    // The line ends on both sides make this match the whole line, not the start of a longer
    // number.
    EXPECT_NE(read(path).find("\nsound = 9\n"), std::string::npos);
}

}  // namespace
