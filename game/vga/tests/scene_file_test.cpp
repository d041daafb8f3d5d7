// The scene file through the real memory manager and the real DOS file layer
// on a temporary folder: the byte-exact round trip, the camera hand-over and
// a file shorter than its 240 bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/kit/testing/dos_folder.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Bytes = std::vector<uint8_t>;
// The file is 240 bytes: nine 26-byte records from SLOTS (234 bytes), then the words at MODE,
// LEVEL and AUTO at offsets 234, 236 and 238. CURRENT and CHANGED are not part of it.
constexpr uint16_t NAME = 0x0500, SLOTS = 0x6082, CURRENT = 0xBD08, MODE = 0xB0FC, LEVEL = 0x92D6, AUTO = 0x9E8E,
                   CHANGED = 0xCF9C;
// TABLE is an offset in the data segment, START and END are segments: the short file test reads
// the loaded block at START:0000.
constexpr uint16_t TABLE = 0x7E40, START = 0x5000, END = 0x9000;
uint16_t slot(int i) { return uint16_t(TABLE + 18 * i); }

// An empty arena from 5000h to 9000h for the loader's block.
void arena(M& m) {
    // Only entries 0 and 9 are filled in, as the two ends of the arena. The word at +14 of an
    // entry is its segment. The word at 7E20h starts at entry 0 and must be back there once the
    // loader's block is released.
    m.set_ds_word(0x7E1E, slot(0));
    m.set_ds_word(0x7E20, slot(0));
    m.set_ds_word(0x7E22, slot(9));
    m.set_ds_word(0x7E24, slot(9));
    m.set_ds_word(uint16_t(slot(0) + 14), START), m.set_ds_word(uint16_t(slot(0) + 16), 2);
    m.set_ds_word(uint16_t(slot(9) + 14), END), m.set_ds_word(uint16_t(slot(9) + 16), 1);
    m.set_ds_word(0x792C, 0);
    m.budget = 200'000'000;
}

// Fakes in place of the camera routines, so that a test sees which camera or mode was handed over
// and no camera code alters the slots. Build it before the call under test.
struct Cameras {
    Fake &mode, &load, &store;
    explicit Cameras(M& m)
        : mode(m.fake(Vga::Rid::cam_set_mode)), load(m.fake(Vga::Rid::cam_load_view)),
          store(m.fake(Vga::Rid::cam_store_view)) {
        // No reference is kept, as no test here counts these calls.
        m.fake(Vga::Rid::cam_projection_tables);
    }
};

// The first `count` records as plain bytes, 26 to a record.
Bytes slots_now(M& m, int count) {
    Bytes b;
    for (int i = 0; i < 26 * count; i++) b.push_back(m.byte(Vga::dgroup, uint16_t(SLOTS + i)));
    return b;
}

TEST(SceneFile, SavedAndLoadedByteForByte) {
    M m;
    DosFolder f;
    f.serve(m);
    arena(m);
    Cameras cams(m);
    // All 16 slots are filled although nine are saved, so the load can be seen to stop at slot 8.
    // The pattern repeats only after 256 bytes, so neighbouring records differ: slot 0 begins with
    // 3, slot 1 with 26 * 7 + 3 = 185.
    for (int i = 0; i < 26 * 16; i++) m.poke(Vga::dgroup, uint16_t(SLOTS + i), {uint8_t(i * 7 + 3)});
    m.set_ds_word(MODE, 0x0102);
    m.set_ds_word(LEVEL, 9);  // above 6: stored as it stands
    m.set_ds_word(AUTO, 0x0304);
    m.set_ds_word(CURRENT, 4);
    m.poke_text(Vga::dgroup, NAME, "SCENE.DAT");

    CallResult r = m.call(Vga::Rid::scene_save_file, {NAME});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    // The current camera's view must be stored for the save. The fake writes nothing, so the slots
    // read after the call are still those that went into the file.
    ASSERT_EQ(cams.store.count(), 1u);
    EXPECT_EQ(cams.store.arg(0, 0), 4);
    // The three words follow low byte first: 02 01, 09 00, 04 03.
    Bytes want = slots_now(m, 9);
    for (uint16_t w : {0x0102, 9, 0x0304}) want.push_back(uint8_t(w)), want.push_back(uint8_t(w >> 8));
    EXPECT_EQ(f.get("SCENE.DAT"), want);

    // Taken before the wipe below, which clears just the nine saved slots and the three words, so
    // a match after loading can come only from the file.
    const Bytes later = slots_now(m, 16);
    for (int i = 0; i < 26 * 9; i++) m.poke(Vga::dgroup, uint16_t(SLOTS + i), {0});
    m.set_ds_word(MODE, 0), m.set_ds_word(LEVEL, 0), m.set_ds_word(AUTO, 0);
    // Any value but 800 would do: it makes the restart (five times of 160) visible.
    m.set_ds_word(0x8A0A, 1234);
    r = m.call(Vga::Rid::scene_init, {NAME});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(slots_now(m, 16), later);  // slots 0 to 8 back, 9 to 15 untouched
    ASSERT_EQ(cams.mode.count(), 1u);
    EXPECT_EQ(cams.mode.arg(0, 0), 0x0102);
    EXPECT_EQ(m.ds_word(LEVEL), 9);
    EXPECT_EQ(m.ds_word(AUTO), 0x0304);
    EXPECT_EQ(m.ds_word(0x8A0A), 800);  // the measurement restarted
    EXPECT_EQ(m.ds_word(CHANGED), 1);
    ASSERT_EQ(cams.load.count(), 1u);
    EXPECT_EQ(cams.load.arg(0, 0), 4);
    EXPECT_EQ(m.ds_word(0x7E20), slot(0)) << "the loaded block is released again";
}

// Camera 0: no change reported, its record re-applied; camera 10: the
// change reported, the camera left as it is.
TEST(SceneFile, LoadingHandsTheCurrentCameraItsRecord) {
    struct Case {
        uint16_t camera, changed;
        size_t loads;
    };
    // The marker 7777h survives only for camera 0. Camera 10 is the one case without a reload; 16,
    // above it, is reloaded like 3.
    const Case cases[] = {{0, 0x7777, 1}, {10, 1, 0}, {3, 1, 1}, {16, 1, 1}};
    for (const Case& c : cases) {
        M m;
        Cameras cams(m);
        Fake& load = m.fake(Vga::Rid::res_load_raw3);
        // The faked loader answers the far pointer 6000:0010 in DX:AX, so neither a folder nor an
        // arena is needed. The release must get the same pointer back, offset first.
        load.action = [] { cpu_regs.DX = 0x6000, cpu_regs.AX = 0x0010; };
        Fake& free = m.fake(Vga::Rid::mem_free);
        m.set_ds_word(CURRENT, c.camera);
        m.set_ds_word(CHANGED, 0x7777);
        ASSERT_TRUE(m.call(Vga::Rid::scene_init, {NAME}).returned);
        EXPECT_EQ(load.arg(0, 0), NAME);
        ASSERT_EQ(free.count(), 1u);
        EXPECT_EQ(free.arg(0, 0), 0x0010);
        EXPECT_EQ(free.arg(0, 1), 0x6000);
        EXPECT_EQ(m.ds_word(CHANGED), c.changed) << c.camera;
        // Asserted, since the argument read below needs a recorded call.
        ASSERT_EQ(cams.load.count(), c.loads) << c.camera;
        if (c.loads) {
            EXPECT_EQ(cams.load.arg(0, 0), c.camera);
        }
    }
}

// A short file: what lies past its end in the new block is read as it is.
TEST(SceneFile, AShortFileReadsWhatTheBlockHolds) {
    M m;
    DosFolder f;
    f.serve(m);
    arena(m);
    Cameras cams(m);
    // Marks the memory the arena will hand out. From byte 100 on the marks differ from a file
    // counting upwards: byte 100 is A0h ^ 64h = C4h.
    for (int i = 0; i < 0x100; i++) m.poke(START, uint16_t(i), {uint8_t(0xA0 ^ i)});
    Bytes file(100);
    for (int i = 0; i < 100; i++) file[size_t(i)] = uint8_t(i);
    f.put("SHORT.DAT", file);
    m.poke_text(Vga::dgroup, NAME, "SHORT.DAT");
    m.set_ds_word(CURRENT, 1);
    ASSERT_TRUE(m.call(Vga::Rid::scene_init, {NAME}).returned);
    // Bytes 0 to 99 come from the file, 100 to 233 from the block. The expected values are read
    // from the block itself, and the three words after it lie wholly past the file's end.
    for (int i = 0; i < 234; i++)
        ASSERT_EQ(m.byte(Vga::dgroup, uint16_t(SLOTS + i)), i < 100 ? uint8_t(i) : m.byte(START, uint16_t(i))) << i;
    EXPECT_EQ(cams.mode.arg(0, 0), m.word(START, 234));
    EXPECT_EQ(m.ds_word(LEVEL), m.word(START, 236));
    EXPECT_EQ(m.ds_word(AUTO), m.word(START, 238));
}

}  // namespace
