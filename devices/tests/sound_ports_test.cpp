// The machine's port dispatch over the real sound devices: the writes it
// routes past some of them leave every device as asking each in turn would.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/mpu.h"
#include "devices/opl.h"
#include "devices/pit.h"
#include "devices/psg.h"
#include "devices/sb.h"
#include "machine/cpu.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

void save_visitor(void* region, uint64_t size, uint64_t* cursor) {
    auto* out = reinterpret_cast<std::vector<uint8_t>*>(*cursor);
    const auto* bytes = static_cast<const uint8_t*>(region);
    out->insert(out->end(), bytes, bytes + size);
}
struct Loading {
    const std::vector<uint8_t>* from;
    size_t at;
};
void load_visitor(void* region, uint64_t size, uint64_t* cursor) {
    auto* l = reinterpret_cast<Loading*>(*cursor);
    std::memcpy(region, l->from->data() + l->at, size);
    l->at += size;
}

const VisitFn SOUND_VISITS[] = {sb_visit, pit_visit, opl_visit, psg_visit, mpu_visit};

std::vector<uint8_t> sound_state() {
    std::vector<uint8_t> bytes;
    uint64_t cursor = reinterpret_cast<uint64_t>(&bytes);
    for (VisitFn v : SOUND_VISITS) v(save_visitor, &cursor);
    return bytes;
}
void load_sound_state(const std::vector<uint8_t>& bytes) {
    Loading l{&bytes, 0};
    uint64_t cursor = reinterpret_cast<uint64_t>(&l);
    for (VisitFn v : SOUND_VISITS) v(load_visitor, &cursor);
}

// The long way every other port takes: each sound device asked in turn.
bool ask_every_sound_device(uint16_t port, uint8_t value) {
    uint64_t t = cpu_pit_now;
    return sb_port_write(port, value, t) || pit_port_write(port, value, t) || opl_port_write(port, value, t) ||
           psg_port_write(port, value, t) || mpu_port_write(port, value, t, cpu_midi_out);
}

TEST(SoundPorts, VideoRegisterWritesLeaveTheSoundDevicesAsAskingEachWould) {
    cpu_reset_machine();
    // The route is held to asking each device directly, so only the one
    // device it still asks needs its link.
    cpu_links.sb_port_write = sb_port_write;
    sb_reset(), pit_reset(), opl_reset(), psg_reset(), mpu_reset();
    cpu_pit_now = 5000;
    // Devices part-way through something: a PIT reload half written, an OPL
    // index chosen, the MPU in UART mode, a DSP command begun.
    for (auto [port, value] : {std::pair<uint16_t, uint8_t>{0x43, 0x36}, {0x40, 0x9C}, {0x388, 0x20}, {0x331, 0x3F},
                               {0x22C, 0x40}})
        ASSERT_TRUE(ask_every_sound_device(port, value));

    for (uint16_t port : {0x3C0, 0x3C4, 0x3C5, 0x3CE, 0x3CF, 0x3D4, 0x3D5})
        for (uint8_t value : {0x00, 0x0F, 0x40, 0xFF}) {
            SCOPED_TRACE(testing::Message() << std::hex << port << " = " << int(value));
            const std::vector<uint8_t> before = sound_state();
            cpu_device_due = 12345;
            bool routed = cpu_port_out(port, value);
            uint64_t routed_due = cpu_device_due;
            const std::vector<uint8_t> routed_state = sound_state();

            load_sound_state(before);
            cpu_device_due = 12345;
            bool asked = ask_every_sound_device(port, value);
            uint64_t asked_due = cpu_device_due;
            EXPECT_EQ(routed, asked);
            EXPECT_FALSE(routed) << "a sound device took a video register port";
            EXPECT_EQ(routed_due, asked_due);
            EXPECT_TRUE(routed_state == sound_state());
        }
    cpu_links = MachineLinks{};
}

}  // namespace
