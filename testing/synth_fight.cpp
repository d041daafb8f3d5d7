#include "testing/synth_fight.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testing/synth_result.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Writes = std::vector<std::pair<uint16_t, Bytes>>;

void text(Writes& w, uint16_t at, const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    w.push_back({at, b});
}

// A packed file of method 1 holding `data` unchanged (no escapes used: the
// escape byte F7h never occurs in what the generator writes here).
Bytes packed(const Bytes& data) {
    uint32_t n = uint32_t(data.size());
    Bytes out;
    out.reserve(data.size() + 20);
    out.push_back(1);
    for (int k = 0; k < 3; ++k) out.push_back(uint8_t(n >> (8 * k)));
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(n >> (8 * k)));
    out.push_back(0x81);
    out.push_back(0xF7);
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() < 20) out.push_back(0);
    return out;
}

// The fight's own and the eighth phase's animation sets, each a packed
// block the animation tables point into (the career screens' share brings
// the punch, reaction and contact sets, raw, and the fight data file).
void fight_data(Writes& w, std::vector<SynthFile>& files) {
    text(w, 0x5AA1, ".PAK");
    const std::pair<uint16_t, const char*> sets[] = {{0x5F06, "FAN"}, {0x5F0B, "PH8"}};
    Bytes block(0x400, 0);
    const Bytes pose = synth_fight_standing_pose();
    std::copy(pose.begin(), pose.end(), block.begin());
    for (const auto& [at, name] : sets) {
        text(w, at, name);
        files.push_back({std::string(name) + ".PAK", 1, packed(block)});
    }
    // The animation tables of the arena and the five sets (punches, contacts, the fight's
    // own, reactions, the eighth phase's), 8 bytes an animation: the offset
    // of its frames in the set's block (made a far pointer at load), the
    // frame count, kind, time step and format. Every animation is one frame
    // of the rest pose, 4 ticks long.
    for (uint16_t at = 0x556E; at < 0x5846; at = uint16_t(at + 8)) w.push_back({at, Bytes{0, 0, 0, 0, 1, 0, 4, 0}});
    // The move sequences of the walks back to the marks, the round's start,
    // the falls, the getting up and the boxers' canned actions, up to the
    // last action's at DS:5CD8 (8 bytes a move: animation, flags, target,
    // parameter): every move plays the fight set's first animation. A move
    // left empty would play the "animation" at DS:0000, whose time step is
    // 0: the fight's tick would then update that boxer for ever.
    for (uint16_t at = 0x5AB8; at < 0x5CE0; at = uint16_t(at + 8)) w.push_back({at, Bytes{0x46, 0x56, 0, 0, 0, 0, 0, 0}});
}

void word(Writes& w, uint16_t at, uint16_t v) { w.push_back({at, Bytes{uint8_t(v), uint8_t(v >> 8)}}); }

// The bout's own texts and records, in its band above the generator's.
struct Area {
    uint16_t next = SYNTH_TEXTS_FIGHT;
    uint16_t put(Writes& w, const std::string& s) {
        uint16_t at = next;
        text(w, at, s);
        next = uint16_t(next + s.size() + 1);
        return at;
    }
    uint16_t reserve(uint16_t n) {
        uint16_t at = next;
        next = uint16_t(next + n);
        return at;
    }
};

// A widget screen in the bout's text area.
void widget_screen(Writes& w, Area& area, uint16_t at, const std::vector<SynthWidget>& widgets) {
    auto screen = synth_widget_screen(area.next, at, widgets);
    w.insert(w.end(), screen.begin(), screen.end());
}

// The two-boxer selection screen: widget n is step n (previous, next, take),
// the take button straight below the frame so that Down reaches it.
void selection_screen(Writes& w, Area& area) {
    widget_screen(w, area, 0x1D00,
                  {{4, "FRM", 140, 40}, {2, "BT1", 20, 170}, {2, "BT2", 260, 170}, {2, "BT3", 140, 100}});
}


// The bout's sound files: the fight's instrument bank, the introduction's
// bank, sequences and samples, each under the names the bout's start reads.
void bout_sounds(Writes& w, Area& area, std::vector<SynthFile>& files) {
    text(w, 0x6582, "fbnk");
    text(w, 0x6588, "ibnk");
    text(w, 0x658E, "iseq");
    text(w, 0x6594, "effblk");
    text(w, 0x659C, "EFF.SMP");
    text(w, 0x65A6, "ISQ");
    word(w, 0x65E6, area.put(w, "SONG3.RAW"));
    word(w, 0x65E8, area.put(w, "BOUT.SMP"));
    const Bytes bank = synth_archive({{"INA", Bytes(32, 0)}});
    files.push_back({"FBNK.BNK", 1, bank});
    files.push_back({"IBNK.BNK", 1, bank});
    files.push_back({"ISEQ.SNG", 1, synth_archive({{"ISQ", Bytes(32, 0)}})});
    // The effect sample banks the fight switches to (2, 3 and 1).
    for (uint16_t k = 0; k < 3; ++k) {
        const std::string name = "BANK" + std::to_string(k + 1) + ".SMP";
        word(w, uint16_t(0x03DE + 2 * k), area.put(w, name));
        files.push_back({name, 1, synth_archive({{"SMA", Bytes(64, 0x80)}})});
    }
    for (const char* name : {"EFF.SMP", "SEFF.SMP", "FEFF.SMP", "DEFF.SMP", "TEFF.SMP", "LEFF.SMP", "SBOUT.SMP", "FBOUT.SMP",
                             "DBOUT.SMP", "TBOUT.SMP", "LBOUT.SMP"})
        files.push_back({name, 1, synth_archive({{"SMA", Bytes(64, 0x80)}})});
}

// A run-length picture: the 16-byte header (width, height, origin,
// position) and its stream, runs of one colour ending in a zero byte; the
// rows' pixels in `runs` (count, colour), one after the other.
Bytes rle_runs(uint16_t width, uint16_t height, uint16_t x, uint16_t y,
               const std::vector<std::pair<uint32_t, uint8_t>>& runs) {
    Bytes b(16, 0);
    const uint16_t header[6] = {width, height, 0, 0, x, y};
    for (int k = 0; k < 6; ++k) {
        b[2 * size_t(k)] = uint8_t(header[k]);
        b[2 * size_t(k) + 1] = uint8_t(header[k] >> 8);
    }
    for (const auto& [count, colour] : runs)
        for (uint32_t left = count; left > 0;) {
            uint8_t n = uint8_t(left > 100 ? 100 : left);
            b.push_back(n);
            b.push_back(colour);
            left -= n;
        }
    b.push_back(0);
    return b;
}

// The fight view's background picture (camera 10's), one of three drawn
// at random: all three the same file, the whole view (320 by 159 at the top
// left) in black with a 16 by 8 block of colour 60 at its top left. Like the
// game's own pictures it covers the view, so that nothing drawn there before
// it is kept in the view's background.
void overlay(Writes& w, Area& area, std::vector<SynthFile>& files) {
    text(w, 0x6808, "OVL");
    const uint16_t name = area.put(w, "OVL.ARC");
    for (uint16_t k = 0; k < 3; ++k) word(w, uint16_t(0x680E + 2 * k), name);
    constexpr uint16_t W = 320, H = 159, MARK_W = 16, MARK_H = 8;
    std::vector<std::pair<uint32_t, uint8_t>> runs;
    for (uint16_t row = 0; row < MARK_H; ++row) {
        runs.push_back({MARK_W, 60});
        runs.push_back({W - MARK_W, 0});
    }
    runs.push_back({uint32_t(W) * (H - MARK_H), 0});
    files.push_back({"OVL.ARC", 1, synth_archive({{"OVL", rle_runs(W, H, 0, 0, runs)}})});
}

// The fixed cameras of the bout's presentation (slots 9 to 15; the scene
// file sets 0 to 8): back from the ring and above it, looking at its centre,
// so that no joint of a boxer is at the eye.
void bout_cameras(Writes& w) {
    for (uint16_t n = 9; n < 16; ++n) {
        const uint16_t at = uint16_t(0x6082 + 26 * n);
        word(w, at, 0);
        word(w, uint16_t(at + 2), uint16_t(-200));
        word(w, uint16_t(at + 4), uint16_t(-800));
    }
}

// The panels between rounds and after the bout: widget 1 goes on, widget 2
// leaves for the menu; going on sits straight below the frame.
void bout_panels(Writes& w, Area& area) {
    for (uint16_t at : {uint16_t(0x1950), uint16_t(0x1BFE)})
        widget_screen(w, area, at, {{4, "FRM", 140, 150}, {2, "BT1", 140, 176}, {2, "BT2", 20, 176}});
}

// The options screen (widget n is choice n: boxer 1's controls 1 to 5,
// boxer 0's 6 to 10, then units, the fight option, rounds, round length,
// the notice and leave). Below the spacer the focus walks down one column:
// boxer 0 to the computer, boxer 1 to the computer, leave; the rest stand
// in a column of their own at the left.
void options_screen(Writes& w, Area& area) {
    std::vector<SynthWidget> widgets(17);
    widgets[0] = {4, "FRM", 140, 0};
    widgets[10] = {2, "BT1", 140, 20};
    widgets[5] = {2, "BT2", 140, 40};
    widgets[16] = {2, "BT3", 140, 60};
    uint16_t y = 0;
    for (size_t n = 1; n < 16; ++n)
        if (n != 5 && n != 10) {
            widgets[n] = {2, "BT4", 20, y};
            y = uint16_t(y + 14);
        }
    widget_screen(w, area, 0x17D0, widgets);
}

// What the figure drawing reads besides the pose: the draw lists by view
// (item codes 0 to 5 the player's trunk, thighs, lower legs and head, 6 to
// 11 the opponent's; seen through a boxer's eyes, its own legs only), one
// zero depth bias for every item, the near depth before the ring first
// sets it, the colour table the profiles' colour byte indexes (the player's
// entries 0 to 2 red, the opponent's 3 to 5 cyan), each side's own leg
// colour, and the boxers' marks either side of the ring's centre, for the
// round (DS:5AAC) and for the presentations before and after it (DS:5EE8).
void figures(Writes& w, Area& area) {
    auto words = [&w](uint16_t at, std::initializer_list<uint16_t> vs) {
        for (uint16_t v : vs) {
            word(w, at, v);
            at = uint16_t(at + 2);
        }
    };
    words(0x59D4, {6, 7, 8, 9, 10, 11, 1, 2, 3, 4});
    words(0x59E8, {0, 1, 2, 3, 4, 5, 7, 8, 9, 10});
    words(0x59FC, {6, 7, 8, 9, 10, 11});
    words(0x5A08, {0, 1, 2, 3, 4, 5});
    words(0x5A14, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    const uint16_t zero = area.reserve(2);
    word(w, zero, 0);
    for (uint16_t c = 0; c < 12; ++c) word(w, uint16_t(0x5A2C + 2 * c), zero);
    word(w, 0x5846, 64);
    words(0x6846, {FIGURE_BODY, FIGURE_BODY, FIGURE_BODY, FIGURE_BODY, FIGURE_BODY, FIGURE_BODY, 0, 0});
    words(0x6860, {FIGURE_PLAYER, FIGURE_OPPONENT});
    word(w, 0x6866, FIGURE_OPPONENT);
    words(0x6882, {FIGURE_BODY, FIGURE_BODY});
    word(w, 0x685E, FIGURE_BODY);
    for (uint16_t at : {uint16_t(0x5AAC), uint16_t(0x5EE8)}) {
        words(at, {uint16_t(-MARK_X), 0, 0});
        words(uint16_t(at + 6), {MARK_X, 0, 0});
    }
}

}  // namespace

std::vector<uint8_t> synth_fight_standing_pose() {
    // A man's measures in centimetres, made POSE_SCALE times as large so
    // that the bout's cameras, far back from its wide ring, see him tens of
    // pixels tall. Joints: 0-3 left fist to shoulder, 4 and 6 the chest, 5 the neck,
    // 7-10 right shoulder to fist, 11 the waist, 12 the pelvis, 13 the
    // crown, 14-17 left hip to toe, 18-21 right, 22 the chin. The table is
    // written with y down; the frames have y up.
    static const int16_t points[23][3] = {
        {-15, -145, 35}, {-18, -140, 30}, {-28, -122, 10}, {-22, -150, 0}, {-12, -140, 0}, {0, -155, 0},
        {12, -140, 0},   {22, -150, 0},   {28, -122, 10},  {18, -140, 30}, {15, -145, 35}, {0, -115, 0},
        {0, -100, 0},    {0, -185, 0},    {-15, -95, 0},   {-15, -50, 0},  {-15, -8, 0},   {-15, 0, 10},
        {15, -95, 0},    {15, -50, 0},    {15, -8, 0},     {15, 0, 10},    {0, -165, 5}};
    Bytes b;
    for (const auto& p : points)
        for (int c = 0; c < 3; ++c) {
            const int16_t v = int16_t(c == 1 ? -p[c] : p[c]);
            const uint16_t u = uint16_t(v * POSE_SCALE);
            b.push_back(uint8_t(u));
            b.push_back(uint8_t(u >> 8));
        }
    return b;
}

SynthFightData synth_fight_build(std::vector<SynthFile>& files) {
    SynthFightData d;
    Writes& w = d.writes;
    Area area;
    d.texts_from = area.next;
    fight_data(w, files);
    bout_sounds(w, area, files);
    selection_screen(w, area);
    options_screen(w, area);
    overlay(w, area, files);
    bout_cameras(w);
    bout_panels(w, area);
    figures(w, area);
    synth_result::data(w, area.next);
    if (area.next > SYNTH_TEXTS_CAREER) throw std::logic_error("the bout's texts reach the career screens'");
    return d;
}
