// The scene file through the real memory manager and the real DOS file layer
// on a temporary folder: the byte-exact round trip, the camera hand-over and
// a file shorter than its 240 bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/written.h"
#include "game/kit/testing/dos_folder.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SceneFile, Vga, Ega, Cga, Tandy);

using Bytes = std::vector<uint8_t>;
constexpr uint16_t NAME = 0x0500;                                  // the test's own place
constexpr uint16_t TABLE = 0x7E40, START = 0x5000, END = 0x9000;  // the test's own place
uint16_t slot(int i) { return uint16_t(TABLE + 18 * i); }

// An empty arena from 5000h to 9000h for the loader's block.
template <class P>
void arena(GameMachine<P>& m) {
    if constexpr (requires { P::ds::mem_table_first; }) {
    m.set_ds_word(P::ds::mem_table_first, slot(0));
    m.set_ds_word(P::ds::mem_last_working, slot(0));
    m.set_ds_word(P::ds::mem_cache_first, slot(9));
    m.set_ds_word(P::ds::mem_table_last, slot(9));
    m.set_ds_word(uint16_t(slot(0) + 14), START), m.set_ds_word(uint16_t(slot(0) + 16), 2);
    m.set_ds_word(uint16_t(slot(9) + 14), END), m.set_ds_word(uint16_t(slot(9) + 16), 1);
    m.set_ds_word(P::ds::mem_high_water, 0);
    }
    m.budget = 200'000'000;
}

// The real loader, its memory manager and the save run under the DOS layer.
#define SKIP_UNLESS_FILES_WRITTEN(P) \
    SKIP_UNLESS_WRITTEN(P, P::Rid::res_load_raw3, P::Rid::mem_free, P::Rid::sys_save_file2)

template <class P>
struct Cameras {
    Fake &mode, &load, &store;
    explicit Cameras(GameMachine<P>& m)
        : mode(m.fake(P::Rid::cam_set_mode)), load(m.fake(P::Rid::cam_load_view)),
          store(m.fake(P::Rid::cam_store_view)) {
        m.fake(P::Rid::cam_projection_tables);
    }
};

template <class P>
Bytes slots_now(GameMachine<P>& m, int count) {
    Bytes b;
    for (int i = 0; i < 26 * count; i++) b.push_back(m.byte(P::dgroup, uint16_t(P::ds::camera_slots + i)));
    return b;
}

TYPED_TEST(SceneFile, SavedAndLoadedByteForByte) {
    using P = TypeParam;
    SKIP_UNLESS_FILES_WRITTEN(P);
    GameMachine<P> m;
    DosFolder f;
    f.serve(m);
    arena(m);
    Cameras<P> cams(m);
    for (int i = 0; i < 26 * 16; i++) m.poke(P::dgroup, uint16_t(P::ds::camera_slots + i), {uint8_t(i * 7 + 3)});
    m.set_ds_word(P::ds::camera_mode, 0x0102);
    m.set_ds_word(P::ds::detail_level, 9);  // above 6: stored as it stands
    m.set_ds_word(P::ds::auto_detail, 0x0304);
    m.set_ds_word(P::ds::current_camera, 4);
    m.poke_text(P::dgroup, NAME, "SCENE.DAT");

    CallResult r = m.call(P::Rid::scene_save_file, {NAME});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    ASSERT_EQ(cams.store.count(), 1u);
    EXPECT_EQ(cams.store.arg(0, 0), 4);
    Bytes want = slots_now(m, 9);
    for (uint16_t w : {0x0102, 9, 0x0304}) want.push_back(uint8_t(w)), want.push_back(uint8_t(w >> 8));
    EXPECT_EQ(f.get("SCENE.DAT"), want);

    const Bytes later = slots_now(m, 16);
    for (int i = 0; i < 26 * 9; i++) m.poke(P::dgroup, uint16_t(P::ds::camera_slots + i), {0});
    m.set_ds_word(P::ds::camera_mode, 0), m.set_ds_word(P::ds::detail_level, 0), m.set_ds_word(P::ds::auto_detail, 0);
    m.set_ds_word(P::ds::frame_time_total, 1234);
    r = m.call(P::Rid::scene_init, {NAME});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(slots_now(m, 16), later);  // slots 0 to 8 back, 9 to 15 untouched
    ASSERT_EQ(cams.mode.count(), 1u);
    EXPECT_EQ(cams.mode.arg(0, 0), 0x0102);
    EXPECT_EQ(m.ds_word(P::ds::detail_level), 9);
    EXPECT_EQ(m.ds_word(P::ds::auto_detail), 0x0304);
    EXPECT_EQ(m.ds_word(P::ds::frame_time_total), 800);  // the measurement restarted
    EXPECT_EQ(m.ds_word(P::ds::view_dirty), 1);
    ASSERT_EQ(cams.load.count(), 1u);
    EXPECT_EQ(cams.load.arg(0, 0), 4);
    if constexpr (requires { P::ds::mem_last_working; }) {
        EXPECT_EQ(m.ds_word(P::ds::mem_last_working), slot(0)) << "the loaded block is released again";
    }
}

// Camera 0: no change reported, its record re-applied; camera 10: the
// change reported, the camera left as it is.
TYPED_TEST(SceneFile, LoadingHandsTheCurrentCameraItsRecord) {
    using P = TypeParam;
    struct Case {
        uint16_t camera, changed;
        size_t loads;
    };
    const Case cases[] = {{0, 0x7777, 1}, {10, 1, 0}, {3, 1, 1}, {16, 1, 1}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Cameras<P> cams(m);
        Fake& load = m.fake(P::Rid::res_load_raw3);
        load.action = [] { cpu_regs.DX = 0x6000, cpu_regs.AX = 0x0010; };
        Fake& free = m.fake(P::Rid::mem_free);
        m.set_ds_word(P::ds::current_camera, c.camera);
        m.set_ds_word(P::ds::view_dirty, 0x7777);
        ASSERT_TRUE(m.call(P::Rid::scene_init, {NAME}).returned);
        EXPECT_EQ(load.arg(0, 0), NAME);
        ASSERT_EQ(free.count(), 1u);
        EXPECT_EQ(free.arg(0, 0), 0x0010);
        EXPECT_EQ(free.arg(0, 1), 0x6000);
        EXPECT_EQ(m.ds_word(P::ds::view_dirty), c.changed) << c.camera;
        ASSERT_EQ(cams.load.count(), c.loads) << c.camera;
        if (c.loads) {
            EXPECT_EQ(cams.load.arg(0, 0), c.camera);
        }
    }
}

// The slots are copied slot by slot. The load tests its counter after the
// increment, so its back edge, a poll, is passed after each slot but the
// last: eight polls (its callees faked). The save polls at each slot's end,
// nine times besides the one per letter of the name's stem that the safe
// save takes.
TYPED_TEST(SceneFile, SlotsCopiedWithAPollPerSlot) {
    using P = TypeParam;
    GameMachine<P> m;
    Cameras<P> cams(m);
    m.fake(P::Rid::res_load_raw3).action = [] { cpu_regs.DX = 0x6000, cpu_regs.AX = 0x0010; };
    for (typename P::Rid id : {P::Rid::mem_free, P::Rid::scene_set_projection, P::Rid::scene_set_update})
        m.fake(id);
    cpu_countdown = 100000;
    ASSERT_TRUE(m.call(P::Rid::scene_init, {NAME}).returned);
    EXPECT_EQ(100000 - cpu_countdown, 8);
    m.fake(P::Rid::sys_save_file2).action = [] { cpu_regs.AX = 1; };  // a failed write: no rename
    m.fake(P::Rid::sys_fatal_error);
    m.poke_text(P::dgroup, NAME, "AB.DAT");
    cpu_countdown = 100000;
    ASSERT_TRUE(m.call(P::Rid::scene_save_file, {NAME}).returned);
    EXPECT_EQ(100000 - cpu_countdown, 9 + 2);
}

constexpr Far BLOCK{0x0010, 0x6000};  // the test's own place for the loaded file

// Where the load's polls fall: after slots 0 to 7 are in place, none after
// slot 8, the last.
TYPED_TEST(SceneFile, LoadPollsBetweenSlotsNotAfterTheLast) {
    using P = TypeParam;
    GameMachine<P> m;
    Cameras<P> cams(m);
    m.fake(P::Rid::res_load_raw3).action = [] { cpu_regs.DX = BLOCK.seg, cpu_regs.AX = BLOCK.off; };
    for (typename P::Rid id : {P::Rid::mem_free, P::Rid::scene_set_projection, P::Rid::scene_set_update})
        m.fake(id);
    for (int i = 0; i < 240; i++) m.poke(BLOCK.seg, uint16_t(BLOCK.off + i), {uint8_t(i + 1)});
    for (int i = 0; i < 26 * 9; i++) m.poke(P::dgroup, uint16_t(P::ds::camera_slots + i), {0});
    std::vector<long> seen;
    {
        // Slots whose last word is in place when the poll ticks.
        PollTrail trail(m.traces, [&m] {
            long n = 0;
            for (int k = 0; k < 9; k++)
                n += m.ds_word(uint16_t(P::ds::camera_slots + 26 * k + 24)) == m.word(BLOCK.seg, uint16_t(BLOCK.off + 26 * k + 24));
            return n;
        });
        ASSERT_TRUE(m.call(P::Rid::scene_init, {NAME}).returned);
        for (const auto& poll : trail.polls) seen.push_back(poll.seen);
    }
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The loaded block's pointer is kept in the frame (offset at BP-4, segment
// at BP-2) and loaded again at each use: by LES (offset word first) for the
// copy and for each of the three words after the slots, by two PUSHes
// (segment word first) for the release.
TYPED_TEST(SceneFile, TheLoadKeepsTheBlocksPointerInTheFrameAndLoadsItAtEachUse) {
    using P = TypeParam;
    GameMachine<P> m;
    Cameras<P> cams(m);
    uint16_t caller_bp = 0;
    m.fake(P::Rid::res_load_raw3).action = [&] { caller_bp = cpu_regs.BP, cpu_regs.DX = BLOCK.seg, cpu_regs.AX = BLOCK.off; };
    for (typename P::Rid id : {P::Rid::mem_free, P::Rid::scene_set_projection, P::Rid::scene_set_update})
        m.fake(id);
    m.set_ds_word(P::ds::current_camera, 10);
    ReadLog reads;
    ASSERT_TRUE(m.call(P::Rid::scene_init, {NAME}).returned);
    const uint32_t frame = RoutineMachine::lin(cpu_regs.SS, caller_bp), block = RoutineMachine::lin(BLOCK.seg, BLOCK.off);
    EXPECT_EQ(read_letters(reads.all(), frame, {{-4, 'o'}, {-2, 's'}}) + "|" +
                  read_letters(reads.all(), block, {{0, 'f'}, {234, 'M'}, {236, 'L'}, {238, 'A'}}),
              "ososososso|fMLA");
    const int w = int(int64_t(block) - int64_t(frame));
    EXPECT_EQ(read_letters(reads.all(), frame, {{-4, 'o'}, {w, 'w'}, {w + 234, 'w'}, {w + 236, 'w'}, {w + 238, 'w'}}),
              "owowowowo")
        << "each use loads the pointer first";
}

// A short file: what lies past its end in the new block is read as it is.
TYPED_TEST(SceneFile, AShortFileReadsWhatTheBlockHolds) {
    using P = TypeParam;
    SKIP_UNLESS_FILES_WRITTEN(P);
    GameMachine<P> m;
    DosFolder f;
    f.serve(m);
    arena(m);
    Cameras<P> cams(m);
    for (int i = 0; i < 0x100; i++) m.poke(START, uint16_t(i), {uint8_t(0xA0 ^ i)});
    Bytes file(100);
    for (int i = 0; i < 100; i++) file[size_t(i)] = uint8_t(i);
    f.put("SHORT.DAT", file);
    m.poke_text(P::dgroup, NAME, "SHORT.DAT");
    m.set_ds_word(P::ds::current_camera, 1);
    ASSERT_TRUE(m.call(P::Rid::scene_init, {NAME}).returned);
    for (int i = 0; i < 234; i++)
        ASSERT_EQ(m.byte(P::dgroup, uint16_t(P::ds::camera_slots + i)), i < 100 ? uint8_t(i) : m.byte(START, uint16_t(i))) << i;
    EXPECT_EQ(cams.mode.arg(0, 0), m.word(START, 234));
    EXPECT_EQ(m.ds_word(P::ds::detail_level), m.word(START, 236));
    EXPECT_EQ(m.ds_word(P::ds::auto_detail), m.word(START, 238));
}

// The scene file's load: each stretch charges at least the pushes of its
// call's arguments (the block's far pointer two) and the CALL, and after it
// the POP CX or ADD SP.
TYPED_TEST(SceneFile, TheLoadsStretchesChargeTheirPushesCallsAndPopCx) {
    using P = TypeParam;
    for (uint16_t camera : {0, 10}) {
        GameMachine<P> m;
        CallLog log;
        watch(m, log, P::Rid::res_load_raw3, "w", [] { cpu_regs.DX = 0x6000, cpu_regs.AX = 0x0010; });
        watch(m, log, P::Rid::mem_free, "f");
        watch(m, log, P::Rid::cam_set_mode, "n");
        watch(m, log, P::Rid::scene_set_projection, "n");
        watch(m, log, P::Rid::scene_set_update, "n");
        watch(m, log, P::Rid::cam_load_view, "n");
        m.set_ds_word(P::ds::current_camera, camera);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::scene_init, {NAME}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << camera;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << camera;
        EXPECT_EQ(log.lines.size(), camera == 10 ? 5u : 6u);
    }
}

// The save's way out after the rename: the save's own ADD SP and pops (2),
// then the frame of 240 bytes taken down (MOV SP,BP), POP BP and RETF, with
// AX 0 as the save left it.
TYPED_TEST(SceneFile, TheSavesExitTakesDownItsFrame) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::cam_store_view);
    m.fake(P::Rid::sys_save_file2).action = [] { cpu_regs.AX = 0; };
    uint64_t renamed = 0;
    m.on_int(0x21, [&renamed] {
        cpu_regs.CF = 0;
        renamed = cpu_cycles;
    });
    m.poke_text(P::dgroup, NAME, "RING.S");
    cpu_regs.AX = 0x5555;
    CallResult r = m.call(P::Rid::scene_save_file, {NAME});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(cpu_cycles - renamed, 2u + 3u);
}

}  // namespace
