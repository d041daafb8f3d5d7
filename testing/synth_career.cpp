#include "testing/synth_career.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "testing/synth_fight.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t LOAD_SEGMENT = 0x0823;  // where the loader puts the image
constexpr uint32_t DGROUP = 0x3173;        // the program's data segment (runtime)
// Texts of this share: its band at the top of the initialised data.
constexpr uint16_t TEXTS = SYNTH_TEXTS_CAREER;
// A profile's height and weight bytes: height scale 227 x 72 and width
// scale 113 x 85 + 6780, both about 1.0 (16384).
constexpr uint8_t HEIGHT = 72, WEIGHT = 85;
// Colour bytes (trunk entry x 8 + colour entry; the third entry is the one
// after the trunk's, or after that when it is the colour entry): entries 0
// to 2 of the bout's colour table, or 3 to 5.
constexpr uint8_t PLAYER_COLOURS = 0 * 8 + 1, OPPONENT_COLOURS = 3 * 8 + 4;
// The computer's chance of taking a punch decision where one is allowed
// (Q14): a quarter for every boxer but CP49, the last of the roster, who
// throws a quarter as often.
constexpr uint16_t ATTACK = 0x1000;

// The data segment of the program file, written in place: the MZ header's
// size in paragraphs tells where the image starts.
struct DataSegment {
    Bytes& file;
    size_t base;

    explicit DataSegment(Bytes& f) : file(f), base(size_t(f[8] | f[9] << 8) * 16 + (DGROUP - LOAD_SEGMENT) * 16) {}

    uint8_t& at(uint16_t off) {
        if (base + off >= file.size()) throw std::logic_error("past the program's initialised data");
        return file[base + off];
    }
    void word(uint16_t off, uint16_t v) {
        at(off) = uint8_t(v);
        at(uint16_t(off + 1)) = uint8_t(v >> 8);
    }
    void text(uint16_t off, const char* s) {
        for (size_t i = 0;; ++i) {
            at(uint16_t(off + i)) = uint8_t(s[i]);
            if (!s[i]) break;
        }
    }
};

SynthFile* find(SynthGame& g, const char* name) {
    for (SynthFile& f : g.files)
        if (f.name == name) return &f;
    return nullptr;
}

void add_or_replace(SynthGame& g, const char* name, int disk, Bytes bytes) {
    if (SynthFile* f = find(g, name)) {
        f->disk = disk;
        f->bytes = std::move(bytes);
    } else {
        g.files.push_back({name, disk, std::move(bytes)});
    }
}

// The boxers' shared animations the career path loads before its screens:
// the file whose presence the disk prompt checks, and the punch, reaction
// and contact animation sets, raw: the reaction and contact sets the rest
// pose alone, the punch set with the swing of the synthetic punches.
void shared_animations(SynthGame& g, DataSegment& ds) {
    ds.text(0x0988, "FIGHT.DAT");
    add_or_replace(g, "FIGHT.DAT", 1, Bytes(16, 0));
    ds.text(0x5AA6, ".RAW");
    ds.text(0x5F11, "PNCH");
    ds.text(0x5F17, "REAC");
    ds.text(0x5F1C, "CONT");
    Bytes set(0x800, 0);
    const Bytes pose = synth_fight_standing_pose();
    std::copy(pose.begin(), pose.end(), set.begin());
    for (const char* name : {"REAC.RAW", "CONT.RAW"}) add_or_replace(g, name, 1, set);
    add_or_replace(g, "PNCH.RAW", 1, synth_fight_punch_set());
}

void put_word(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// A boxer's profile (136 bytes, the first of a career entry): the name
// first, three attributes at 30 to 32 and the level at 33, and from 34 on
// the fight's own profile, whose speed, damage and endurance factors follow
// from the attributes as the game derives them; the body scales are 1.0. The
// height and weight bytes (25, 26) make the figure's scales about 1.0 too,
// and the colour byte (28) picks the colour table's entries of `colours`;
// the fight profile's first word is the computer's chance of a punch
// decision, `attack`.
void put_profile(Bytes& b, size_t at, const char* name, uint8_t a, uint8_t b2, uint8_t c, uint8_t colours,
                 uint16_t attack) {
    std::memcpy(&b[at], name, std::strlen(name) + 1);
    b[at + 25] = HEIGHT;
    b[at + 26] = WEIGHT;
    b[at + 28] = colours;
    b[at + 30] = b2;
    b[at + 31] = c;
    b[at + 32] = a;
    b[at + 33] = 1;
    put_word(b, at + 48, uint16_t(21300 - 38 * a));
    put_word(b, at + 50, uint16_t(11468 + 38 * b2));
    put_word(b, at + 54, uint16_t(11468 + 38 * c));
    for (size_t k : {0x16, 0x18, 0x1A}) put_word(b, at + 34 + k, 0x4000);
    put_word(b, at + 34, attack);
}

// The roster of fifty computer boxers (136 bytes each), every record
// named, and the career data file.
void career_files(SynthGame& g, DataSegment& ds) {
    constexpr size_t PROFILE = 136, ROSTER = 50;
    add_or_replace(g, "CAREER.DAT", 1, synth_career_data_file());
    Bytes roster(PROFILE * ROSTER, 0);
    for (size_t k = 0; k < ROSTER; ++k) {
        char name[8] = {'C', 'P', char('0' + k / 10), char('0' + k % 10), 0};
        put_profile(roster, PROFILE * k, name, uint8_t(60 + 2 * k), uint8_t(160 - 2 * k), uint8_t(100 + k),
                    k % 2 ? OPPONENT_COLOURS : PLAYER_COLOURS, k == 49 ? ATTACK / 4 : ATTACK);
    }
    // The weight classes' upper limits in pounds (a weight byte is the
    // weight less 60: WEIGHT is in class 1).
    const uint8_t limits[4] = {130, 150, 170, 200};
    for (uint16_t k = 0; k < 4; ++k) ds.at(uint16_t(0x0B86 + k)) = limits[k];
    if (ds.at(TEXTS) != 0) throw std::logic_error("the main generator's texts reach this share's");
    ds.text(TEXTS, "ROSTER.DAT");
    ds.word(0x0CE6, TEXTS);
    add_or_replace(g, "ROSTER.DAT", 1, roster);
}

// A widget screen in the career screens' text area; the result is where
// the area's free room starts after it.
uint16_t widget_screen(DataSegment& ds, uint16_t texts, uint16_t at, const std::vector<SynthWidget>& widgets) {
    for (const auto& [off, bytes] : synth_widget_screen(texts, at, widgets))
        for (size_t i = 0; i < bytes.size(); ++i) ds.at(uint16_t(off + i)) = bytes[i];
    return texts;
}

// A value widget's own data block in place of the picture reference
// synth_widget_screen gives every record: a slider's (track width, which
// binding sets from the rectangle, limits `low` to `high`, value, knob and
// background colour 8) or a text field's (width in pixels, most characters).
struct ValueBlock {
    size_t widget;
    uint8_t kind;
    uint16_t low, high;
};
uint16_t value_blocks(DataSegment& ds, uint16_t texts, uint16_t at, const std::vector<ValueBlock>& blocks) {
    const uint16_t table = uint16_t(ds.at(at) | ds.at(uint16_t(at + 1)) << 8);
    for (const ValueBlock& b : blocks) {
        const uint16_t rec = uint16_t(table + 14 * b.widget);
        ds.at(rec) = b.kind;
        ds.word(uint16_t(rec + 2), texts);
        if (b.kind == 5) {
            ds.word(texts, b.low);
            ds.word(uint16_t(texts + 2), b.high);
            texts = uint16_t(texts + 4);
            continue;
        }
        const uint16_t words[8] = {40, b.low, b.high, b.low, b.high, 0, 0, 8};
        for (uint16_t k = 0; k < 8; ++k) ds.word(uint16_t(texts + 2 * k), words[k]);
        texts = uint16_t(texts + 16);
    }
    return texts;
}

// The career management screen (widget n is action n: previous, next, new,
// delete, leave, records, save, load; it opens on the first) with the
// records button straight below the first, and the records screen (erase,
// leave; it opens on leave). The boxer editor (widget 1 the name's field,
// on which it opens; 2 to 10 the height, the weight, the three attributes,
// the model, the two colour values and the flip, sliders; 11 accept, 12
// leave), its widgets in one column that Down walks from the field. The
// career's selection (widget n is step n: previous, next, take, leave; take
// straight below the frame), the opponent list (widget n is action n:
// down, up, choose, leave; choose straight right of the frame, since the
// list moves its selection by the arrows up and down itself, and ending
// left of the chosen boxer's figures in its panel, which it would cover;
// up a quick button, whose press reports once, a step up and right of
// choose, which a step down and left reaches back) and the attribute screen (the three sliders in a column below the frame, then
// confirm and leave).
void career_screens(DataSegment& ds) {
    // The attribute balance's order (entry n for attribute n edited, n 0
    // to 2: the edited one, of the work copy's first three, takes what is
    // left; the other two are moved first, in their order).
    const uint8_t order[9] = {0, 1, 2, 1, 0, 2, 2, 0, 1};
    for (uint16_t k = 0; k < 9; ++k) ds.at(uint16_t(0x0E8C + k)) = order[k];
    uint16_t texts = uint16_t(TEXTS + 16);
    texts = widget_screen(ds, texts, 0x1906,
                          {{4, "FRM", 20, 180}, {2, "BT1", 140, 20}, {2, "BT2", 20, 20}, {2, "BT3", 20, 40},
                           {2, "BT4", 20, 60}, {2, "BT5", 20, 80}, {2, "BT1", 140, 40}, {2, "BT2", 20, 100},
                           {2, "BT3", 20, 120}});
    texts = widget_screen(ds, texts, 0x1DB2, {{4, "FRM", 20, 180}, {2, "BT4", 140, 150}, {2, "BT5", 200, 150}});
    std::vector<SynthWidget> editor = {{4, "FRM", 262, 2}};
    for (uint16_t k = 1; k <= 12; ++k) editor.push_back({2, k == 12 ? "BT5" : "BT4", 262, uint16_t(14 * k)});
    texts = widget_screen(ds, texts, 0x1AB4, editor);
    texts = value_blocks(ds, texts, 0x1AB4,
                         {{1, 5, 40, 12}, {2, 3, 0, 127}, {3, 3, 0, 255}, {4, 3, 0, 127}, {5, 3, 0, 127},
                          {6, 3, 0, 127}, {7, 3, 0, 15}, {8, 3, 0, 31}, {9, 3, 0, 7}, {10, 3, 0, 1}});
    texts = widget_screen(ds, texts, 0x1840,
                          {{4, "FRM", 140, 40}, {2, "BT1", 20, 170}, {2, "BT2", 260, 170}, {2, "BT3", 140, 100},
                           {2, "BT4", 200, 170}});
    texts = widget_screen(ds, texts, 0x1BBE,
                          {{4, "FRM", 170, 150}, {2, "BT1", 270, 180}, {7, "BT2", 260, 120}, {2, "BT3", 211, 150},
                           {2, "BT4", 170, 180}});
    texts = widget_screen(ds, texts, 0x1B4E,
                          {{4, "FRM", 262, 60}, {2, "BT1", 262, 74}, {2, "BT2", 262, 88}, {2, "BT3", 262, 102},
                           {2, "BT4", 262, 116}, {2, "BT5", 262, 130}});
    texts = value_blocks(ds, texts, 0x1B4E, {{1, 3, 0, 127}, {2, 3, 0, 127}, {3, 3, 0, 127}});
    if (texts > SYNTH_TEXTS_END) throw std::logic_error("the career screens run past their band");
}

}  // namespace

// The career data file (an entry count, a byte, then ten 208-byte entries)
// with two careers, whose boxers take no punch decision of their own.
std::vector<uint8_t> synth_career_data_file() {
    constexpr size_t ENTRY = 208;
    Bytes career(2082, 0);
    career[0] = 2;
    put_profile(career, 2, "ALPHA", 100, 120, 80, PLAYER_COLOURS, 0);
    put_profile(career, 2 + ENTRY, "BRAVO", 90, 90, 120, OPPONENT_COLOURS, 0);
    return career;
}

void synth_career_add(SynthGame& game) {
    SynthFile* program = find(game, "ZQKMCGA.EXE");
    if (!program) return;
    DataSegment ds(program->bytes);
    shared_animations(game, ds);
    career_files(game, ds);
    career_screens(ds);
}
