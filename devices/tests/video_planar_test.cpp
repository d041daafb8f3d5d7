/*
 * Holds the planar VGA model to exact register, latch and plane values. Tests drive it through
 * port writes and through planar reads and writes, and look inside by having vga_visit copy its
 * 100 bytes of state into a VgaTestState or a plain buffer. Expected results come from hand-worked
 * tables and, for the wide sweep, from PlainPlanar, a simple reference that gets the same
 * registers and accesses. Reading a plane back loads the latches and changes the graphics
 * registers, so latches are checked before planes are read, and the reference is then brought into
 * step.
 */
#include <gtest/gtest.h>

#include "devices/tests/video_fixture.h"

namespace JABWELL_TEST_ID {

class PlanarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A mode reset leaves the flip-flop as it is, and some tests end in the data phase.
        // Without this call the first byte a test sends to 3C0h could be taken as data instead of
        // an index.
        vga_attribute_flip_flop_reset();
        vga_mode_reset(0x0D);
    }
};

TEST_F(PlanarTest, ModeResetSetsPlanarFlagAndRegisterTables) {
    struct Case { uint8_t mode; uint8_t planar; uint8_t offset; uint8_t attr6, attr8; };
    // Modes 13h and 04h switch planar access off, yet the registers are still loaded, with the
    // same values as mode 10h. Only 0Dh has offset 14h, a pitch of 40 bytes; the others have 28h,
    // 80 bytes.
    const Case cases[] = {
        {0x0D, 1, 0x14, 0x06, 0x10}, {0x0E, 1, 0x28, 0x06, 0x10}, {0x10, 1, 0x28, 0x14, 0x38},
        {0x12, 1, 0x28, 0x14, 0x38}, {0x13, 0, 0x28, 0x14, 0x38}, {0x04, 0, 0x28, 0x14, 0x38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Dirty every register the reset sets.
        for (uint8_t i = 0; i < 8; i++) vga_test_seq(i, 0xAA);
        for (uint8_t i = 0; i < 16; i++) vga_test_gfx(i, 0xAA);
        for (uint8_t i = 0; i < 32; i++) vga_test_attr(i, 0xAA);
        vga_test_crtc(0x0C, 0xAA);
        vga_test_crtc(0x0D, 0xAA);
        vga_test_crtc(0x13, 0xAA);
        // Written last, so that the CRTC index is still 0Ah when the reset runs and the check
        // below can tell a kept index from a cleared one.
        vga_test_crtc(0x0A, 0x5B);

        vga_mode_reset(c.mode);
        VgaTestState s = vga_test_state();
        EXPECT_EQ(cpu_planar_on, c.planar);
        EXPECT_EQ(s.planar_on, c.planar);
        EXPECT_EQ(s.mode, c.mode);
        const uint8_t seq[8] = {0, 0, 0x0F, 0, 0x06, 0, 0, 0};
        EXPECT_EQ(0, std::memcmp(s.seq, seq, 8));
        const uint8_t gfx[16] = {0, 0, 0, 0, 0, 0, 0x05, 0x0F, 0xFF, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(0, std::memcmp(s.gfx, gfx, 16));
        EXPECT_EQ(s.attr[6], c.attr6);
        EXPECT_EQ(s.attr[8], c.attr8);
        // Entries 8 to 15 rise by one, so the last is 10h + 7 = 17h or 38h + 7 = 3Fh.
        EXPECT_EQ(s.attr[0x0F], c.attr8 + 7);
        EXPECT_EQ(s.attr[0x10], 0x01);
        EXPECT_EQ(s.attr[0x11], 0xAA);  // overscan is not among the reset values
        EXPECT_EQ(s.attr[0x12], 0x0F);
        EXPECT_EQ(s.attr[0x14], 0x00);
        EXPECT_EQ(s.crtc[0x0C], 0);
        EXPECT_EQ(s.crtc[0x0D], 0);
        EXPECT_EQ(s.crtc[0x13], c.offset);
        EXPECT_EQ(s.crtc[0x0A], 0x5B);  // other CRTC registers and the indexes stay
        EXPECT_EQ(s.crtc_index, 0x0A);
    }
}

// The whole 16-entry attribute palette each mode set leaves, and what it
// leaves alone: the four index bytes, the flip-flop and the palette-source bit.
TEST_F(PlanarTest, ModeResetPaletteTablesAndKeptIndexes) {
    const uint8_t cga_like[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                  0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    const uint8_t ega[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                             0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    struct Case { uint8_t mode; const uint8_t* palette; };
    const Case cases[] = {{0x0D, cga_like}, {0x0E, cga_like}, {0x10, ega}, {0x12, ega},
                          {0x13, ega},      {0x06, ega},      {0x09, ega}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        for (uint8_t i = 0; i < 16; i++) vga_test_attr(i, 0xAA);
        // These writes set only the indexes, with no data after them. The values differ from port
        // to port, so an index restored from the wrong place would show.
        vga_port_write(0x3C4, 0x03);
        vga_port_write(0x3CE, 0x07);
        vga_port_write(0x3D4, 0x11);
        vga_attribute_flip_flop_reset();
        vga_port_write(0x3C0, 0x29);  // index 9, palette source 1; data phase next

        vga_mode_reset(c.mode);
        VgaTestState s = vga_test_state();
        EXPECT_EQ(0, std::memcmp(s.attr, c.palette, 16));
        EXPECT_EQ(s.seq_index, 0x03);
        EXPECT_EQ(s.gfx_index, 0x07);
        EXPECT_EQ(s.crtc_index, 0x11);
        EXPECT_EQ(s.attr_index, 0x09);
        EXPECT_EQ(s.flip_flop, 1);
        EXPECT_EQ(s.palette_source, 1);
        vga_attribute_flip_flop_reset();
    }
}

TEST_F(PlanarTest, PlanarModeClearsPlanesAndLatchesButMode13hKeepsThem) {
    vga_test_put(0x1234, 1, 2, 3, 4);
    vga_test_plane(0x1234, 0);  // latches now hold 1..4
    vga_mode_reset(0x13);
    EXPECT_EQ(cpu_planar_on, 0);
    const uint8_t latches[4] = {1, 2, 3, 4};
    // The latches have to be compared before this call, since reading a plane back loads them
    // again. The same order holds after the reset to mode 10h below.
    EXPECT_EQ(0, std::memcmp(vga_test_state().latches, latches, 4));
    EXPECT_EQ(vga_test_plane(0x1234, 3), 4);

    vga_mode_reset(0x10);
    const uint8_t zero[4] = {};
    EXPECT_EQ(0, std::memcmp(vga_test_state().latches, zero, 4));
    for (int p = 0; p < 4; p++) EXPECT_EQ(vga_test_plane(0x1234, p), 0);
}

// Each write lands at 0200h, whose planes hold 5Ah beforehand, with the
// latches loaded from 0100h.
TEST_F(PlanarTest, WriteModesFunctionsMasksAndRotate) {
    const uint8_t L[4] = {0x0F, 0xF0, 0x33, 0xCC};
    struct Case {
        const char* name;
        uint8_t mode, rotate, set_reset, enable, bit_mask, map_mask, value;
        uint8_t planes[4];
    };
    // Each result follows from the latches 0F, F0, 33, CC. For "mode 0 XOR after rotate 2", 03h
    // rotated right by 2 is C0h, and C0h ^ 0Fh gives CFh in plane 0. For "mode 3 value ANDs the
    // bit mask", 0Fh & 3Ch leaves mask 0Ch; plane 1 takes those two bits from set/reset and the
    // rest from F0h, giving FCh.
    const Case cases[] = {
        {"mode 0 replace", 0, 0x00, 0, 0, 0xFF, 0x0F, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
        {"mode 0 rotate 4", 0, 0x04, 0, 0, 0xFF, 0x0F, 0x12, {0x21, 0x21, 0x21, 0x21}},
        {"mode 0 rotate 1", 0, 0x01, 0, 0, 0xFF, 0x0F, 0x01, {0x80, 0x80, 0x80, 0x80}},
        {"mode 0 set/reset on planes 0 and 2", 0, 0x00, 0x01, 0x05, 0xFF, 0x0F, 0x3C, {0xFF, 0x3C, 0x00, 0x3C}},
        {"mode 0 AND", 0, 0x08, 0, 0, 0xFF, 0x0F, 0xF0, {0x00, 0xF0, 0x30, 0xC0}},
        {"mode 0 OR", 0, 0x10, 0, 0, 0xFF, 0x0F, 0x81, {0x8F, 0xF1, 0xB3, 0xCD}},
        {"mode 0 XOR", 0, 0x18, 0, 0, 0xFF, 0x0F, 0xFF, {0xF0, 0x0F, 0xCC, 0x33}},
        {"mode 0 XOR after rotate 2", 0, 0x1A, 0, 0, 0xFF, 0x0F, 0x03, {0xCF, 0x30, 0xF3, 0x0C}},
        {"mode 0 bit mask keeps latch bits", 0, 0x00, 0, 0, 0x0F, 0x0F, 0xFF, {0x0F, 0xFF, 0x3F, 0xCF}},
        {"mode 0 map mask", 0, 0x00, 0, 0, 0xFF, 0x05, 0x00, {0x00, 0x5A, 0x00, 0x5A}},
        {"mode 1 copies latches", 1, 0x18, 0x0F, 0x0F, 0x00, 0x03, 0x77, {0x0F, 0xF0, 0x5A, 0x5A}},
        {"mode 2 ignores rotate and set/reset", 2, 0x04, 0x06, 0x0F, 0xFF, 0x0F, 0x09, {0xFF, 0x00, 0x00, 0xFF}},
        {"mode 2 OR under bit mask", 2, 0x10, 0, 0, 0x3C, 0x0F, 0x09, {0x3F, 0xF0, 0x33, 0xFC}},
        {"mode 3 full mask writes set/reset", 3, 0x00, 0x06, 0x00, 0xFF, 0x0F, 0xFF, {0x00, 0xFF, 0xFF, 0x00}},
        {"mode 3 value ANDs the bit mask", 3, 0x00, 0x0F, 0x00, 0x3C, 0x0F, 0x0F, {0x0F, 0xFC, 0x3F, 0xCC}},
        {"mode 3 rotates before masking", 3, 0x04, 0x00, 0x00, 0xFF, 0x0F, 0xF0, {0x00, 0xF0, 0x30, 0xC0}},
        {"mode 3 XOR", 3, 0x18, 0x0F, 0x00, 0xFF, 0x0B, 0xFF, {0xF0, 0x0F, 0x5A, 0x33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // vga_test_put also undoes the registers of the case before: it sets enable, rotate and
        // mode to 0 and opens both masks. So the two puts must come before the case's own
        // registers, and the read that loads the latches must follow the put at 0100h.
        vga_test_put(0x0200, 0x5A, 0x5A, 0x5A, 0x5A);
        vga_test_put(0x0100, L[0], L[1], L[2], L[3]);
        vga_planar_read(0xA000, 0x0100);

        vga_test_gfx(0, c.set_reset);
        vga_test_gfx(1, c.enable);
        vga_test_gfx(3, c.rotate);
        vga_test_gfx(5, c.mode);
        vga_test_gfx(8, c.bit_mask);
        vga_test_seq(2, c.map_mask);
        vga_planar_write(0xA000, 0x0200, c.value);
        // Checked before the planes are read back, because those reads load the latches from 0200h
        // and would hide a change made by the write.
        EXPECT_EQ(0, std::memcmp(vga_test_state().latches, L, 4)) << "a write changed the latches";

        vga_test_seq(2, 0x0F);
        for (int p = 0; p < 4; p++) EXPECT_EQ(vga_test_plane(0x0200, p), c.planes[p]) << "plane " << p;
    }
}

// The planes, latches and registers written out plainly, one plane at a
// time, as the reference the model's accesses are held to.
struct PlainPlanar {
    uint8_t planes[4][0x10000];
    uint8_t latches[4];
    uint8_t map_mask = 0x0F;
    uint8_t gfx[16] = {0, 0, 0, 0, 0, 0, 0x05, 0x0F, 0xFF};

    // Spreads one bit of a colour over the eight dots of plane p: colour 9 gives FFh for planes 0
    // and 3 and 00h for planes 1 and 2.
    static uint8_t expand(uint8_t bits, int p) { return (bits >> p) & 1 ? 0xFF : 0x00; }

    uint8_t read(uint16_t a) {
        // All four latches load in both read modes, whichever plane is returned; a later write in
        // any mode may need them.
        for (int p = 0; p < 4; p++) latches[p] = planes[p][a];
        if ((gfx[5] & 0x08) == 0) return latches[gfx[4] & 3];
        uint8_t result = 0xFF;
        for (int p = 0; p < 4; p++)
            if ((gfx[7] >> p) & 1) result &= uint8_t(~(latches[p] ^ expand(gfx[2], p)));
        return result;
    }

    void write(uint16_t a, uint8_t value) {
        int mode = gfx[5] & 3, count = gfx[3] & 7, function = (gfx[3] >> 3) & 3;
        uint8_t rotated = count ? uint8_t((value >> count) | (value << (8 - count))) : value;
        // In mode 3 the rotated value is not data but narrows the bit mask; the data then comes
        // from set/reset on every plane, whatever the enable register says.
        uint8_t mask = mode == 3 ? uint8_t(gfx[8] & rotated) : gfx[8];
        for (int p = 0; p < 4; p++) {
            if (((map_mask >> p) & 1) == 0) continue;
            // Mode 1 leaves here, ahead of the function and the bit mask, so only the map mask
            // affects it.
            if (mode == 1) {
                planes[p][a] = latches[p];
                continue;
            }
            uint8_t d = mode == 2 ? expand(value, p)
                      : mode == 3 || ((gfx[1] >> p) & 1) ? expand(gfx[0], p) : rotated;
            uint8_t l = latches[p];
            uint8_t r = function == 0 ? d : function == 1 ? uint8_t(d & l) : function == 2 ? uint8_t(d | l) : uint8_t(d ^ l);
            // Bits outside the mask come from the latch, not from the byte already in the plane.
            // Writing without a read of the same address first therefore brings in the dots of
            // another one.
            planes[p][a] = uint8_t((r & mask) | (l & ~mask));
        }
    }
};

// Every write mode with each function, rotation, set/reset, enable, bit mask
// and map mask, and every read mode with each map, colour and don't-care, run
// through the model and the plain reference from the same planes: the bytes
// read, the latches and the planes must agree after every access. Registers
// go through the ports in one order and change between cases one at a time
// as often as all at once, so a register whose new value the model missed
// shows up in the next access.
TEST_F(PlanarTest, AccessesMatchThePlainModelInEveryRegisterSetting) {
    static PlainPlanar ref;
    // Matches the planes and latches that SetUp's mode reset has cleared in the model, so both
    // sides start equal.
    std::memset(ref.planes, 0, sizeof ref.planes);
    std::memset(ref.latches, 0, sizeof ref.latches);
    uint32_t seed = 12345;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. Bits 16 to 23
    // are used because the low bits of such a generator have short periods.
    auto next = [&seed] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
    const uint16_t addrs[] = {0x0000, 0x0001, 0x1F3F, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
    auto fill = [&](uint16_t a) {
        uint8_t b[4] = {next(), next(), next(), next()};
        vga_test_put(a, b[0], b[1], b[2], b[3]);
        // The bytes go straight into the reference's planes, while vga_test_put also changes
        // registers 1, 3, 5, 8 and the map mask of the model. A caller that writes afterwards has
        // to bring the reference's copies into line.
        for (int p = 0; p < 4; p++) ref.planes[p][a] = b[p];
    };
    auto gfx = [&](uint8_t i, uint8_t v) { vga_test_gfx(i, v), ref.gfx[i] = v; };
    auto map = [&](uint8_t v) { vga_test_seq(2, v), ref.map_mask = v; };
    auto same = [&](const char* what) {
        VgaTestState s = vga_test_state();
        // A fatal assertion inside a lambda leaves only the lambda, so the loops below ask
        // HasFatalFailure() to end the test.
        ASSERT_EQ(0, std::memcmp(s.latches, ref.latches, 4)) << what;
    };
    // The planes at every address used, read back through the model's
    // read mode 0 (which loads its latches, so the reference's too).
    auto same_planes = [&] {
        for (uint16_t a : addrs)
            for (int p = 0; p < 4; p++) {
                ASSERT_EQ(vga_test_plane(a, p), ref.planes[p][a]) << "plane " << p << " at " << a;
                // vga_test_plane loads all four latches from this address. After the inner loop
                // the reference holds the same four, and after the last address both hold the
                // bytes of FFFFh.
                ref.latches[p] = ref.planes[p][a];
            }
        // The last vga_test_plane call left read map 3 and mode 0 in the model. The reference has
        // to follow, since no port write went to it.
        ref.gfx[4] = 3, ref.gfx[5] = 0;
    };
    for (uint16_t a : addrs) fill(a);

    const uint8_t rotates[] = {0, 1, 3, 7};
    const uint8_t set_resets[] = {0x00, 0x0A, 0x0F};
    const uint8_t enables[] = {0x00, 0x05, 0x0F};
    const uint8_t bit_masks[] = {0xFF, 0x00, 0x3C};
    const uint8_t map_masks[] = {0x0F, 0x00, 0x06};
    const uint8_t values[] = {0x00, 0xA5, 0xFF, 0x01};
    int step = 0;
    for (uint8_t mode = 0; mode < 4; mode++)
        for (uint8_t function = 0; function < 4; function++)
            for (uint8_t rotate : rotates)
                for (uint8_t set_reset : set_resets)
                    for (uint8_t enable : enables)
                        for (uint8_t bit_mask : bit_masks)
                            for (uint8_t map_mask : map_masks) {
                                SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " function " << int(function)
                                             << " rotate " << int(rotate) << " sr " << int(set_reset) << " esr "
                                             << int(enable) << " bits " << std::hex << int(bit_mask) << " map "
                                             << int(map_mask));
                                gfx(5, mode);
                                gfx(3, uint8_t(function << 3 | rotate));
                                gfx(0, set_reset);
                                gfx(1, enable);
                                gfx(8, bit_mask);
                                map(map_mask);
                                // With seven addresses and a distance of 3, the two are never the
                                // same, so the latches come from a different address than the one
                                // written.
                                uint16_t from = addrs[step % 7], to = addrs[(step + 3) % 7];
                                ++step;
                                ASSERT_EQ(vga_planar_read(0xA000, from), ref.read(from));
                                same("after the read");
                                for (uint8_t v : values) {
                                    vga_planar_write(0xA000, to, v);
                                    ref.write(to, v);
                                }
                                same("after the writes");
                                map(0x0F);
                                same_planes();
                                if (HasFatalFailure()) return;
                                // New bytes every fifth case keep the planes from settling into
                                // the few values the writes produce. The assignments copy the
                                // registers fill resets in the model; the map mask is 0Fh on both
                                // sides already, from the call above.
                                if (step % 5 == 0) fill(to), ref.gfx[1] = 0, ref.gfx[3] = 0, ref.gfx[5] = 0, ref.gfx[8] = 0xFF;
                            }

    // The sweep below only reads, so the write registers that this leaves different in the
    // reference have no effect on it.
    for (uint16_t a : addrs) fill(a);
    // Bit 3 chooses the comparing read. 0Bh adds write mode 3 to it, which must make no difference
    // to a read.
    for (uint8_t mode : {0x00, 0x08, 0x0B})
        for (uint8_t read_map = 0; read_map < 8; read_map++)
            for (uint8_t colour = 0; colour < 16; colour++)
                for (uint8_t care = 0; care < 16; care++) {
                    // Colour and care play no part in read mode 0, so a single pair of them is
                    // enough for each read map.
                    if (mode == 0 && (colour | care) != 0) continue;
                    SCOPED_TRACE(testing::Message() << "read mode " << int(mode) << " map " << int(read_map)
                                 << " colour " << int(colour) << " care " << int(care));
                    gfx(5, mode);
                    gfx(4, read_map);
                    gfx(2, colour);
                    gfx(7, care);
                    for (uint16_t a : addrs) {
                        ASSERT_EQ(vga_planar_read(0xA000, a), ref.read(a)) << a;
                        same("after the read");
                        // Needed for the check inside same(); the ASSERT_EQ above returns from the
                        // test by itself.
                        if (HasFatalFailure()) return;
                    }
                }
}

// The latches a read loads are what write mode 1 puts back, byte for byte,
// whatever the bit mask, function or data; the map mask still chooses the
// planes. This is how the drawing code copies screen blocks.
TEST_F(PlanarTest, WriteModeOneCopiesTheLatchesOfTheLastRead) {
    vga_test_put(0x4000, 0x12, 0x34, 0x56, 0x78);
    vga_test_put(0x5000, 0xAA, 0xAA, 0xAA, 0xAA);
    vga_planar_read(0xA000, 0x4000);
    vga_test_gfx(5, 0x01);
    vga_test_gfx(8, 0x00);
    vga_test_gfx(3, 0x18);
    vga_test_seq(2, 0x0F);
    vga_planar_write(0xA000, 0x5000, 0x00);
    vga_test_seq(2, 0x09);
    // A500h lies 500h paragraphs above A000h, which is 5000h bytes, plus offset 1. The latches are
    // still those of 4000h, because the write before did not change them. Planes 1 and 2 keep the
    // 0 that SetUp left.
    vga_planar_write(0xA500, 0x0001, 0xFF);  // 5001h: planes 0 and 3 only
    const uint8_t copy[4] = {0x12, 0x34, 0x56, 0x78};
    for (int p = 0; p < 4; p++) EXPECT_EQ(vga_test_plane(0x5000, p), copy[p]) << "plane " << p;
    const uint8_t partial[4] = {0x12, 0x00, 0x00, 0x78};
    for (int p = 0; p < 4; p++) EXPECT_EQ(vga_test_plane(0x5001, p), partial[p]) << "plane " << p;
}

// A snapshot load puts back the registers and with them how the accesses
// behave: the write mode, masks and read map in force when it was taken.
TEST_F(PlanarTest, SnapshotLoadBringsBackTheAccessesBehaviour) {
    vga_test_put(0x0300, 0x00, 0x00, 0x00, 0x00);
    vga_test_gfx(5, 0x02);
    vga_test_gfx(8, 0x0F);
    vga_test_gfx(4, 0x01);
    vga_test_seq(2, 0x03);
    // The save visitor copies without a bounds check, so the buffer must hold all that vga_visit
    // passes; VisitLaysOutStateAndRoundTrips pins that total at 100.
    uint8_t saved[100];
    uint64_t cursor = reinterpret_cast<uint64_t>(saved);
    vga_visit(vga_test_save_visitor, &cursor);

    vga_mode_reset(0x0D);  // write mode 0, full masks, read map 0
    cursor = reinterpret_cast<uint64_t>(saved);
    vga_visit(vga_test_load_visitor, &cursor);
    // The latches are 0 here, so the upper nibble shut out by the bit mask comes out as 0 and
    // planes 0 and 1 get 0Fh.
    vga_planar_write(0xA000, 0x0300, 0x0F);  // mode 2, colour Fh, planes 0 and 1, low nibble
    vga_test_put(0x0301, 0x11, 0x22, 0x33, 0x44);
    cursor = reinterpret_cast<uint64_t>(saved);
    // The put changed the write mode and masks, so the registers are loaded a second time. The
    // snapshot holds registers and latches but no plane bytes, which is why the new bytes at 0301h
    // are still there to read.
    vga_visit(vga_test_load_visitor, &cursor);
    EXPECT_EQ(vga_planar_read(0xA000, 0x0301), 0x22) << "read map 1";
    const uint8_t planes[4] = {0x0F, 0x0F, 0x00, 0x00};
    for (int p = 0; p < 4; p++) EXPECT_EQ(vga_test_plane(0x0300, p), planes[p]) << "plane " << p;
}

TEST_F(PlanarTest, ReadModes) {
    vga_test_put(0x0040, 0xF0, 0xCC, 0xAA, 0x00);
    struct Case { uint8_t mode, read_map, compare, dont_care, expected; };
    const Case cases[] = {
        {0x00, 0, 0, 0x0F, 0xF0}, {0x00, 1, 0, 0x0F, 0xCC}, {0x00, 2, 0, 0x0F, 0xAA},
        {0x00, 3, 0, 0x0F, 0x00}, {0x00, 6, 0, 0x0F, 0xAA},  // only bits 0-1 select
        {0x08, 0, 0x05, 0x0F, 0x20},  // planes 0 and 2 set, 1 and 3 clear: bit 5 only
        {0x08, 0, 0x01, 0x01, 0xF0},  // only plane 0 takes part
        {0x08, 0, 0x00, 0x03, 0x03},  // planes 0 and 1 both clear
        {0x08, 0, 0x0F, 0x00, 0xFF},  // no plane takes part
        {0x0B, 3, 0x05, 0x0F, 0x20},  // write mode bits do not affect the read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " map " << int(c.read_map)
                                        << " cc " << int(c.compare) << " cdc " << int(c.dont_care));
        vga_test_gfx(2, c.compare);
        vga_test_gfx(4, c.read_map);
        vga_test_gfx(5, c.mode);
        vga_test_gfx(7, c.dont_care);
        EXPECT_EQ(vga_planar_read(0xA000, 0x0040), c.expected);
        const uint8_t latches[4] = {0xF0, 0xCC, 0xAA, 0x00};
        // Every read loads all four latches, the comparing ones too, although those return a match
        // pattern and no plane byte.
        EXPECT_EQ(0, std::memcmp(vga_test_state().latches, latches, 4));
    }
}

TEST_F(PlanarTest, AddressesFoldSegmentAndStopAtSixtyFourKilobytes) {
    vga_test_put(0xFFFF, 1, 2, 3, 4);
    vga_test_gfx(4, 2);
    // (AFFFh - A000h) * 16 + 0Fh = FFFFh, and read map 2 returns the third of the four bytes.
    // vga_test_put leaves the read map alone, so it still holds for the reads that follow.
    EXPECT_EQ(vga_planar_read(0xAFFF, 0x000F), 3);  // the last byte
    vga_test_put(0x1000, 9, 9, 9, 9);
    EXPECT_EQ(vga_planar_read(0xA100, 0x0000), 9);

    // Past the planes: FFh, the latches untouched, the write dropped.
    vga_planar_write(0xAFFF, 0x0010, 0x77);
    EXPECT_EQ(vga_planar_read(0xAFFF, 0x0010), 0xFF);
    // The 9s were loaded by the read at A100h:0000h, the last one that fell inside the planes.
    const uint8_t latches[4] = {9, 9, 9, 9};
    EXPECT_EQ(0, std::memcmp(vga_test_state().latches, latches, 4));
    // The address before folding is 10000h; kept to 16 bits it would be 0, and plane 0 would show
    // 77h there.
    EXPECT_EQ(vga_test_plane(0x0000, 0), 0) << "a write past the planes wrapped to the start";
}

TEST_F(PlanarTest, AttributeFlipFlopAndPaletteSourceBit) {
    vga_port_write(0x3C0, 0x25);  // index 5, palette source 1
    vga_port_write(0x3C0, 0x2A);
    VgaTestState s = vga_test_state();
    EXPECT_EQ(s.attr[5], 0x2A);
    EXPECT_EQ(s.attr_index, 5);
    EXPECT_EQ(s.palette_source, 1);
    EXPECT_EQ(s.flip_flop, 0);

    // Kept to show that the data byte after the flip-flop reset does not land in register 1Fh,
    // whose index was sent but never followed by data.
    uint8_t attr_1f = s.attr[0x1F];
    vga_port_write(0x3C0, 0x1F);  // index 1Fh, palette source 0
    EXPECT_EQ(vga_test_state().flip_flop, 1);
    vga_attribute_flip_flop_reset();  // a 3DAh read: the next byte is an index again
    vga_port_write(0x3C0, 0xC7);      // index 7 (bits 5-7 dropped from the index)
    vga_port_write(0x3C0, 0x3B);
    s = vga_test_state();
    EXPECT_EQ(s.attr[7], 0x3B);
    EXPECT_EQ(s.attr[0x1F], attr_1f);
    EXPECT_EQ(s.palette_source, 0);

    vga_attribute_palette_write(0x14, 0x0C);
    EXPECT_EQ(vga_test_state().attr[0x14], 0x0C);
    // Compares the whole state, so an index of 32, one past the last register, must leave
    // everything as it was and not wrap to register 0.
    VgaTestState before = vga_test_state();
    vga_attribute_palette_write(32, 0x99);
    VgaTestState after = vga_test_state();
    EXPECT_TRUE(before == after);
}

TEST_F(PlanarTest, PortOwnershipAndOutOfRangeIndexes) {
    for (uint16_t port : {0x3C0, 0x3C4, 0x3C5, 0x3CE, 0x3CF, 0x3D4, 0x3D5})
        EXPECT_TRUE(vga_port_write(port, 0)) << std::hex << port;
    // The return value tells whether the port belongs to the model. 3DAh is not among its write
    // ports; the flip-flop reset has a function of its own.
    for (uint16_t port : {0x3C1, 0x3C8, 0x3C9, 0x3D8, 0x3D9, 0x3DA, 0x3DE, 0x3DF, 0x21})
        EXPECT_FALSE(vga_port_write(port, 0)) << std::hex << port;

    VgaTestState before = vga_test_state();
    vga_test_seq(8, 0x77);
    vga_test_gfx(16, 0x77);
    vga_test_crtc(32, 0x77);
    VgaTestState after = vga_test_state();
    EXPECT_EQ(after.seq_index, 8);
    EXPECT_EQ(after.gfx_index, 16);
    EXPECT_EQ(after.crtc_index, 32);
    // The index registers do take the large values, so the expected state is the earlier one with
    // just these three changed. A data byte stored anywhere in the state would break the
    // comparison.
    VgaTestState expected = before;
    expected.seq_index = 8, expected.gfx_index = 16, expected.crtc_index = 32;
    EXPECT_TRUE(after == expected) << "no register written out of range";
}

TEST_F(PlanarTest, VisitLaysOutStateAndRoundTrips) {
    uint64_t count = 0;
    vga_visit(vga_test_count_visitor, &count);
    // 2 bytes of flag and mode, 4 latches, 8 + 16 + 32 + 32 registers and 6 single bytes. The
    // offsets 6, 14, 30, 62 and 94 used below follow from this order.
    EXPECT_EQ(count, 100u);

    vga_mode_reset(0x10);
    vga_test_put(0x0010, 0x11, 0x22, 0x33, 0x44);
    vga_planar_read(0xA000, 0x0010);
    vga_test_gfx(3, 0x1B);
    vga_test_crtc(0x0D, 0x50);
    vga_test_attr(0x14, 0x05);
    // Has to come after vga_test_attr, which resets the flip-flop and sends both bytes. 33h is
    // index 13h with the palette source bit 20h, and both are checked in the saved bytes.
    vga_port_write(0x3C0, 0x33);  // leaves the flip-flop in the data phase
    vga_test_seq(4, 0x0E);

    uint8_t saved[100];
    uint64_t cursor = reinterpret_cast<uint64_t>(saved);
    vga_visit(vga_test_save_visitor, &cursor);
    // The layout, byte by byte.
    EXPECT_EQ(saved[0], 1);     // planar on
    EXPECT_EQ(saved[1], 0x10);  // mode
    EXPECT_EQ(saved[2], 0x11);  // latch 0
    EXPECT_EQ(saved[5], 0x44);  // latch 3
    EXPECT_EQ(saved[6 + 4], 0x0E);
    EXPECT_EQ(saved[14 + 3], 0x1B);
    EXPECT_EQ(saved[30 + 0x0D], 0x50);
    EXPECT_EQ(saved[62 + 0x14], 0x05);
    EXPECT_EQ(saved[94], 4);     // sequencer index
    EXPECT_EQ(saved[95], 3);     // graphics index
    EXPECT_EQ(saved[96], 0x0D);  // CRTC index
    EXPECT_EQ(saved[97], 0x13);  // attribute index
    EXPECT_EQ(saved[98], 1);     // flip-flop
    EXPECT_EQ(saved[99], 1);     // palette source

    // Changes the planar flag, mode and several registers, so that the second save can match the
    // first only if the load really puts them back.
    vga_mode_reset(0x13);
    vga_attribute_flip_flop_reset();
    vga_test_attr(0x02, 0x3F);
    vga_test_gfx(5, 0x08);
    cursor = reinterpret_cast<uint64_t>(saved);
    vga_visit(vga_test_load_visitor, &cursor);
    // The load also has to restore the flag held in cpu_planar_on, which the mode 13h reset had
    // set to 0.
    EXPECT_EQ(cpu_planar_on, 1);
    uint8_t again[100];
    cursor = reinterpret_cast<uint64_t>(again);
    vga_visit(vga_test_save_visitor, &cursor);
    EXPECT_EQ(0, std::memcmp(saved, again, 100));
}

}  // namespace
