// LAS7's way of sending: one byte at a time through mpu_send, each call
// returning to the point after it, where a routine can also be entered.
#pragma once

#include "drivers/kit/driver.h"

namespace las_send_detail {

struct Send {
    uint8_t byte;
    uint16_t ret;  // the return point of its mpu_send call
};

template <class D>
void send(const DrvHere<D>& R, uint8_t byte, uint16_t ret) {
    R.block(2);
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00) | byte);
    R.call_near(Ip{ret}, D::Rid::mpu_send);
    R.block(1, Ip{ret});
}

// The sends from index `from` on.
template <class D, size_t N>
void send_from(const DrvHere<D>& R, const Send (&s)[N], size_t from) {
    for (size_t i = from; i < N; i++) send(R, s[i].byte, s[i].ret);
}

template <class D>
void frame_return(const DrvHere<D>& R) {
    R.block(2);
    cpu_regs.BP = R.pop();
    R.ret_far();
}

}  // namespace las_send_detail
