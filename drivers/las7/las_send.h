// LAS7's way of sending: one byte at a time through mpu_send, each call
// returning to the point after it, where a routine can also be entered.
#pragma once

#include <iterator>

#include "drivers/kit/driver.h"

namespace las_send_detail {

struct Send {
    uint8_t byte;
    uint16_t ret;  // the return point of its mpu_send call
};

// A send that is a run of its own: `n` instructions from `at`, the last
// its CALL mpu_send. Whatever follows is charged from the return point.
struct Run {
    uint8_t byte;
    uint16_t ret;
    uint8_t n = 2;  // MOV AL,...; CALL mpu_send
};

// AL = byte; CALL mpu_send, the run charged already.
template <class D>
void call_send(const DrvHere<D>& R, uint8_t byte, uint16_t ret) {
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00) | byte);
    R.call_near(Ip{ret}, D::Rid::mpu_send);
}

template <class D>
void run_send(const DrvHere<D>& R, Ip at, uint32_t n, uint8_t byte, uint16_t ret) {
    R.block(n, at);
    call_send(R, byte, ret);
}

// The runs from index `from` on, each from the return point before it; the
// first, when `from` is 0, from `at` with `lead` instructions before its
// own. Gives the last return point, where the code goes on.
template <class D, class Runs>
uint16_t run_sends(const DrvHere<D>& R, const Runs& s, size_t from, Ip at, uint32_t lead) {
    const size_t N = std::size(s);
    for (size_t i = from; i < N; i++) {
        if (i == 0) run_send(R, at, lead + s[0].n, s[0].byte, s[0].ret);
        else run_send(R, Ip{s[i - 1].ret}, s[i].n, s[i].byte, s[i].ret);
    }
    return s[N - 1].ret;
}

// POP BP; RETF from `at`.
template <class D>
void frame_return(const DrvHere<D>& R, uint16_t at) {
    R.block(2, Ip{at});
    cpu_regs.BP = R.pop();
    R.ret_far();
}

}  // namespace las_send_detail
