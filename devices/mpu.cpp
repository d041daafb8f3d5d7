// The MPU-401 in the little the MT-32 driver uses of it.
#include "devices/mpu.h"

namespace {

constexpr uint8_t MPU_ACK = 0xFE;

uint8_t mpu_uart;
uint8_t mpu_queue[16];  // bytes waiting at 330h, a ring
uint8_t mpu_last_byte;
int32_t mpu_read_position;
int32_t mpu_count;

}  // namespace

void mpu_reset() {
    mpu_uart = 0;
    mpu_count = 0;
    mpu_read_position = 0;
    mpu_last_byte = MPU_ACK;
}

bool mpu_port_write(uint16_t port, uint8_t value, uint64_t pit_time,
                    void (*midi_out)(uint8_t byte, uint64_t pit_time)) {
    if (port == 0x330) {
        if (mpu_uart && midi_out) midi_out(value, pit_time);
        return true;
    }
    if (port != 0x331) return false;
    if (value == 0xFF) {
        mpu_uart = 0;
        mpu_queue[0] = MPU_ACK;
        mpu_read_position = 0;
        mpu_count = 1;
    } else if (!mpu_uart) {
        if (value == 0x3F) mpu_uart = 1;
        if (mpu_count < 16) {
            mpu_queue[(mpu_read_position + mpu_count) % 16] = MPU_ACK;
            ++mpu_count;
        }
    }
    return true;
}

bool mpu_port_read(uint16_t port, uint8_t* out) {
    if (port == 0x331) {
        *out = mpu_count ? 0x3F : 0xBF;  // bit 7 clear: data ready; bit 6 clear: ready to take a byte
        return true;
    }
    if (port != 0x330) return false;
    if (mpu_count) {
        mpu_last_byte = mpu_queue[mpu_read_position];
        mpu_read_position = (mpu_read_position + 1) % 16;
        --mpu_count;
    }
    *out = mpu_last_byte;  // an empty queue repeats the previous byte
    return true;
}

void mpu_visit(StateVisitor visit, uint64_t* cursor) {
    visit(&mpu_uart, sizeof mpu_uart, cursor);
    visit(mpu_queue, sizeof mpu_queue, cursor);
    visit(&mpu_last_byte, sizeof mpu_last_byte, cursor);
    visit(&mpu_read_position, sizeof mpu_read_position, cursor);
    visit(&mpu_count, sizeof mpu_count, cursor);
}
