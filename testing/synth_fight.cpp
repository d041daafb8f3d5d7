#include "testing/synth_fight.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "game/cga/program.h"
#include "game/common/fight/fight_record.h"
#include "game/ega/program.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"
#include "testing/synth_result.h"
#include "testing/synth_sound.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Writes = std::vector<std::pair<uint16_t, Bytes>>;

void text(Writes& w, uint16_t at, const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    w.push_back({at, b});
}

// The fight's own and the eighth phase's animation sets, each a packed
// block the animation tables point into (the career screens' share brings
// the punch, reaction and contact sets, raw, and the fight data file).
template <class P>
void fight_data(Writes& w, std::vector<SynthFile>* files) {
    using D = typename P::ds;
    text(w, D::packed_suffix, ".PAK");
    const std::pair<uint16_t, const char*> sets[] = {{D::fight_anims_name, "FAN"}, {D::phase8_anims_name, "PH8"}};
    Bytes block(0x400, 0);
    const Bytes pose = synth_fight_standing_pose();
    std::copy(pose.begin(), pose.end(), block.begin());
    for (const auto& [at, name] : sets) {
        text(w, at, name);
        if (files) files->push_back({std::string(name) + ".PAK", 1, synth_sound::packed_literally(block)});
    }
    // The animation tables of the arena and the five sets (punches, contacts, the fight's
    // own, reactions, the eighth phase's), 8 bytes an animation: the offset
    // of its frames in the set's block (made a far pointer at load), the
    // frame count, kind, time step and format. Every animation is one frame
    // of the rest pose, 4 ticks long.
    for (uint16_t at = D::arena_entries; at < D::draw3d_near_depth; at = uint16_t(at + 8)) w.push_back({at, Bytes{0, 0, 0, 0, 1, 0, 4, 0}});
    // The move sequences of the walks back to the marks, the round's start,
    // the falls, the getting up and the boxers' canned actions, up to the
    // last action's at DS:5CD8 (8 bytes a move: animation, flags, target,
    // parameter): every move plays the standing animation, the arena's
    // first, which the program loads at its start and keeps: the career
    // screens' previews play the canned actions too, before any bout has
    // loaded the fight's own set (whose entries would then give the frames
    // at 0000:0000). A move left empty would play the "animation" at
    // DS:0000, whose time step is 0: the fight's tick would then update that
    // boxer for ever.
    for (uint16_t at = D::turn_back_player; at < D::punch_by_direction; at = uint16_t(at + 8))
        w.push_back({at, Bytes{uint8_t(D::arena_entries), uint8_t(D::arena_entries >> 8), 0, 0, 0, 0, 0, 0}});
    // The nine punch arm animations, all one swing in the punch set's block
    // (SYNTH_PUNCH_FRAMES frames of 23 packed points, four times each byte), and
    // the ten punches: the right fist at the chin, each with its own
    // animation (the loading derives punches 1 to 9's contact frame and
    // reach from it; punch 0, which every command of the synthetic
    // direction table throws, gets them written).
    for (uint16_t k = 0; k < 9; ++k)
        w.push_back({uint16_t(D::punch_anims + 8 * k),
                     Bytes{uint8_t(SYNTH_PUNCH_AT), uint8_t(SYNTH_PUNCH_AT >> 8), 0, 0, SYNTH_PUNCH_FRAMES, 0, 4, 1 | 8}});
    for (uint16_t k = 0; k < 10; ++k) {
        const uint16_t e = uint16_t(D::punch_table + 16 * k);
        const uint16_t fields[8] = {SYNTH_PUNCH_FIST, 22, 0x0100, SYNTH_PUNCH_POWER, 0, uint16_t(k % 9),
                                    SYNTH_PUNCH_CONTACT, uint16_t(35 + 4 * SYNTH_PUNCH_REACH)};
        Bytes b;
        for (uint16_t f : fields) {
            b.push_back(uint8_t(f));
            b.push_back(uint8_t(f >> 8));
        }
        w.push_back({e, b});
    }
}

void word(Writes& w, uint16_t at, uint16_t v) { w.push_back({at, Bytes{uint8_t(v), uint8_t(v >> 8)}}); }

// The fight blocks the program starts with: the template and the two
// sides'. A screen that poses nobody (the management screen with no career
// boxer: an empty career file, which the game itself writes) runs its
// preview's fight on them as they are, and a speed factor of 0 gives a step
// of 0, which the fight tick adds until the budget is no longer negative:
// for ever. Each holds a boxer of middle attributes (100 each, derived as a
// profile's are), who does not throw, at a scale of 1.0.
template <class P>
void starting_fight_blocks(Writes& w) {
    using D = typename P::ds;
    namespace fp = fight::profile;
    Bytes block(102, 0);
    auto put = [&block](uint16_t at, uint16_t v) {
        block[at] = uint8_t(v);
        block[at + 1u] = uint8_t(v >> 8);
    };
    put(fp::speed, uint16_t(21300 - 38 * 100));
    put(fp::damage, uint16_t(11468 + 38 * 100));
    put(fp::endurance_base, uint16_t(11468 + 38 * 100));
    for (uint16_t at : {fp::height_scale, fp::width_scale, fp::depth_scale}) put(at, 0x4000);
    for (uint16_t at : {D::fight_block_template, D::profiles, uint16_t(D::profiles + 102)}) w.push_back({at, block});
}

// The bout's own texts and records, in its band above the generator's.
struct Area {
    uint16_t next;
    std::vector<uint16_t> screens;  // the widget screens written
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
    area.screens.push_back(at);
}

// The two-boxer selection screen: widget n is step n (previous, next, take),
// the take button straight below the frame so that Down reaches it.
template <class P>
void selection_screen(Writes& w, Area& area) {
    using D = typename P::ds;
    widget_screen(w, area, D::pair_screen,
                  {{4, "FRM", 140, 40}, {2, "BT1", 20, 170}, {2, "BT2", 260, 170}, {2, "BT3", 140, 100}});
}


// The bout's sound files: the fight's instrument bank, the introduction's
// bank, sequences and samples, each under the names the bout's start reads.
template <class P>
void bout_sounds(Writes& w, Area& area, std::vector<SynthFile>* files) {
    using D = typename P::ds;
    text(w, D::pre_fight_fight_bank_name, "fbnk");
    text(w, D::pre_fight_intro_bank_name, "ibnk");
    text(w, D::pre_fight_intro_sequences_name, "iseq");
    text(w, D::pre_fight_effect_block_name, "effblk");
    text(w, D::pre_fight_effect_suffix, "EFF.SMP");
    text(w, D::pre_fight_sequence_name, "ISQ");
    word(w, D::pre_fight_song_name, area.put(w, "SONG3.RAW"));
    word(w, D::pre_fight_sample_suffix, area.put(w, "BOUT.SMP"));
    for (uint16_t k = 0; k < 3; ++k)
        word(w, uint16_t(D::bank2_name_ptr + 2 * k), area.put(w, "BANK" + std::to_string(k + 1) + ".SMP"));
    if (!files) return;
    const Bytes bank = synth_archive({{"INA", Bytes(32, 0)}});
    files->push_back({"FBNK.BNK", 1, bank});
    files->push_back({"IBNK.BNK", 1, bank});
    files->push_back({"ISEQ.SNG", 1, synth_archive({{"ISQ", Bytes(32, 0)}})});
    // The effect sample banks the fight switches to (2, 3 and 1): 64 bytes
    // of the middle level each, not a sample of the drivers' format.
    const Bytes levels = synth_archive({{"SMA", Bytes(64, 0x80)}});
    for (uint16_t k = 0; k < 3; ++k) files->push_back({"BANK" + std::to_string(k + 1) + ".SMP", 1, levels});
    // The bout's sound file and the effect file take their stems from the
    // driver-name table: the bout's file entry 0 ("s") with the speaker and
    // entry 5 with every other driver, the effect file entry 1 ("f") with
    // the OPL driver and entry 5 with every other. Entry 5 is left 0, whose
    // text (the data segment's first byte) is empty: those files go by the
    // suffix alone. The Tandy driver plays no samples and loads neither.
    // The speaker's two files keep the banks' entry, with which its runs
    // are pinned; the OPL driver's and the others' bout file hold a sample
    // of the drivers' own format, as long as that entry.
    const Bytes sample = synth_archive({{"SMA", synth_sound::sample(64 - 0x32)}});
    files->push_back({"SBOUT.SMP", 1, levels});
    files->push_back({"EFF.SMP", 1, levels});
    files->push_back({"BOUT.SMP", 1, sample});
    files->push_back({"FEFF.SMP", 1, sample});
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

// The fight view's background picture (camera 10's), one of four drawn
// at random (a random number up to 3): all four the program's one file, of
// one entry.
template <class P>
void overlay(Writes& w, Area& area, std::vector<SynthFile>& files, const SynthBoutLook& look) {
    using D = typename P::ds;
    text(w, D::overlay_entry_name, "OVL");
    const uint16_t name = area.put(w, look.backdrop_file);
    for (uint16_t k = 0; k < 4; ++k) word(w, uint16_t(D::overlay_names + 2 * k), name);
    files.push_back({look.backdrop_file, look.backdrop_disk, synth_archive({{"OVL", look.backdrop}})});
}

// The fixed cameras of the bout's presentation (slots 9 to 15; the scene
// file sets 0 to 8): back from the ring and above it, looking at its centre,
// so that no joint of a boxer is at the eye.
template <class P>
void bout_cameras(Writes& w) {
    using D = typename P::ds;
    for (uint16_t n = 9; n < 16; ++n) {
        const uint16_t at = uint16_t(D::camera_slots + 26 * n);
        word(w, at, 0);
        word(w, uint16_t(at + 2), uint16_t(-200));
        word(w, uint16_t(at + 4), uint16_t(-800));
    }
}

// The panels between rounds and after the bout: widget 1 goes on, widget 2
// leaves for the menu; going on sits straight below the frame.
template <class P>
void bout_panels(Writes& w, Area& area) {
    using D = typename P::ds;
    for (uint16_t at : {D::bout_break_screen, D::bout_final_screen})
        widget_screen(w, area, at, {{4, "FRM", 140, 150}, {2, "BT1", 140, 176}, {2, "BT2", 20, 176}});
}

// The options screen (widget n is choice n: boxer 1's controls 1 to 5,
// boxer 0's 6 to 10, then units, the fight option, rounds, round length,
// the notice and leave). Below the spacer the focus walks down one column:
// boxer 0 to the computer, boxer 1 to the computer, leave; the rest stand
// in a column of their own at the left.
template <class P>
void options_screen(Writes& w, Area& area) {
    using D = typename P::ds;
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
    widget_screen(w, area, D::options_screen, widgets);
}

// What the figure drawing reads besides the pose: the draw lists by view
// (item codes 0 to 5 the player's trunk, thighs, lower legs and head, 6 to
// 11 the opponent's; seen through a boxer's eyes, its own legs only), one
// zero depth bias for every item, the near depth before the ring first
// sets it, the colour table the profiles' colour byte indexes (the player's
// entries 0 to 2 red, the opponent's 3 to 5 cyan), each side's own leg
// colour, and the boxers' marks either side of the ring's centre, for the
// round (DS:5AAC) and for the presentations before and after it (DS:5EE8).
template <class P>
void figures(Writes& w, Area& area, const SynthBoutLook& look) {
    using D = typename P::ds;
    auto words = [&w](uint16_t at, std::initializer_list<uint16_t> vs) {
        for (uint16_t v : vs) {
            word(w, at, v);
            at = uint16_t(at + 2);
        }
    };
    words(D::draw3d_items_player_eye, {6, 7, 8, 9, 10, 11, 1, 2, 3, 4});
    words(D::draw3d_items_opponent_eye, {0, 1, 2, 3, 4, 5, 7, 8, 9, 10});
    words(D::draw3d_items_opponent, {6, 7, 8, 9, 10, 11});
    words(D::draw3d_items_player, {0, 1, 2, 3, 4, 5});
    words(D::draw3d_items_both, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    const uint16_t zero = area.reserve(2);
    word(w, zero, 0);
    for (uint16_t c = 0; c < 12; ++c) word(w, uint16_t(D::draw3d_item_bias + 2 * c), zero);
    word(w, D::draw3d_near_depth, 64);
    const uint16_t body = look.body;
    words(D::figure_param_table, {body, body, body, body, body, body, 0, 0});
    words(D::figure_words_init, {look.player, look.opponent});
    word(w, D::colour_q_layered, look.opponent);
    if constexpr (requires { D::model_colours; }) words(D::model_colours, {body, body});
    word(w, D::draw3d_foot_colour, body);
    for (const auto& [at, x] : {std::pair{D::start_positions, ROUND_MARK_X}, std::pair{D::phase_positions, MARK_X}}) {
        words(at, {uint16_t(-x), 0, 0});
        words(uint16_t(at + 6), {x, 0, 0});
    }
}

}  // namespace

std::vector<uint8_t> synth_fight_punch_set() {
    Bytes set(SYNTH_PUNCH_AT + 69 * SYNTH_PUNCH_FRAMES, 0);
    const Bytes pose = synth_fight_standing_pose();
    std::copy(pose.begin(), pose.end(), set.begin());
    // The fist's way ahead, frame by frame (a quarter of the delta): out
    // to the reach at the contact frame, then back, slowly at first: a
    // punch lands when the fist, near enough, begins to move away, so the
    // frame after the contact must still be near the target.
    static const int back[SYNTH_PUNCH_FRAMES - 1 - SYNTH_PUNCH_CONTACT] = {90, 60, 30, 10, 0};
    for (int j = 0; j < SYNTH_PUNCH_FRAMES; ++j) {
        const int out = j <= SYNTH_PUNCH_CONTACT ? j * SYNTH_PUNCH_REACH / SYNTH_PUNCH_CONTACT
                                                 : back[j - 1 - SYNTH_PUNCH_CONTACT] * SYNTH_PUNCH_REACH / 100;
        uint8_t* point = &set[SYNTH_PUNCH_AT + 69 * size_t(j) + 3 * SYNTH_PUNCH_FIST];
        point[0] = uint8_t(int8_t(-4 * out / SYNTH_PUNCH_REACH));  // in toward the chin's line
        point[2] = uint8_t(int8_t(out));
    }
    return set;
}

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

SynthBoutLook synth_bout_look_vga() {
    // The whole view (320 by 159 at the top left) in black with a 16 by 8
    // block of colour 60 at its top left. Like the game's own pictures it
    // covers the view, so that nothing drawn there before it is kept in the
    // view's background.
    constexpr uint16_t W = 320, H = 159, MARK_W = 16, MARK_H = 8;
    std::vector<std::pair<uint32_t, uint8_t>> runs;
    for (uint16_t row = 0; row < MARK_H; ++row) {
        runs.push_back({MARK_W, 60});
        runs.push_back({W - MARK_W, 0});
    }
    runs.push_back({uint32_t(W) * (H - MARK_H), 0});
    return {FIGURE_PLAYER, FIGURE_OPPONENT, FIGURE_BODY, "OVL.ARC", 1, rle_runs(W, H, 0, 0, runs)};
}

template <class P>
SynthFightData synth_fight_build(std::vector<SynthFile>& files, bool shared_files, const SynthBoutLook& look,
                                 uint16_t texts_from, uint16_t texts_end) {
    SynthFightData d;
    Writes& w = d.writes;
    Area area{texts_from, {}};
    d.texts_from = texts_from;
    std::vector<SynthFile>* shared = shared_files ? &files : nullptr;
    fight_data<P>(w, shared);
    starting_fight_blocks<P>(w);
    bout_sounds<P>(w, area, shared);
    selection_screen<P>(w, area);
    options_screen<P>(w, area);
    overlay<P>(w, area, files, look);
    bout_cameras<P>(w);
    bout_panels<P>(w, area);
    figures<P>(w, area, look);
    synth_result::data<P>(w, area.next);
    if (area.next > texts_end) throw std::logic_error("the bout's texts run past their band");
    d.screens = area.screens;
    return d;
}

template SynthFightData synth_fight_build<Vga>(std::vector<SynthFile>&, bool, const SynthBoutLook&, uint16_t, uint16_t);
template SynthFightData synth_fight_build<Ega>(std::vector<SynthFile>&, bool, const SynthBoutLook&, uint16_t, uint16_t);
template SynthFightData synth_fight_build<Cga>(std::vector<SynthFile>&, bool, const SynthBoutLook&, uint16_t, uint16_t);
template SynthFightData synth_fight_build<Tandy>(std::vector<SynthFile>&, bool, const SynthBoutLook&, uint16_t, uint16_t);
