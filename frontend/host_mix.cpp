/*
 * Works out mixing, volume and frame pacing as plain arithmetic. Waiting and drawing happen only
 * in host_present_and_pace, through the clock functions it is given. Times are in microseconds,
 * the sleeps returned in whole milliseconds. HostPacing and HostDisplay carry the schedule from
 * one frame to the next.
 */
#include "frontend/host_mix.h"

#include <algorithm>

#include "frontend/menu/menu.h"
#include <cstdio>

void host_mix_stereo(int16_t* mono, const int16_t* stereo, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // The sum is taken in 32 bits and clamped afterwards: 30000 plus an average of 10000 gives
        // 40000, stored as 32767.
        int32_t v = mono[i] + (stereo[2 * i] + stereo[2 * i + 1]) / 2;
        mono[i] = int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
}

void host_apply_volume(int16_t* samples, int32_t count, int32_t volume) {
    if (volume >= 15) return;
    for (int32_t i = 0; i < count; ++i) samples[i] = int16_t(volume * samples[i] / 15);
}

int64_t host_counter_us(uint64_t counter, uint64_t frequency) {
    if (frequency == 0) return 0;
    // Whole seconds and the remainder are scaled apart to keep the products small: 25000000 at
    // 10000000 a second is 2000000 + 500000.
    return int64_t(counter / frequency * 1000000 + counter % frequency * 1000000 / frequency);
}

int64_t host_frame_due(const HostPacing& p, uint64_t n) { return p.menu_us + p.base_us + int64_t(n) * p.period_us; }

int64_t host_pace_frame(HostPacing* p, uint64_t n, int64_t now) {
    int64_t target = host_frame_due(*p, n);
    if (now + 1000 < target) return (target - now) / 1000;
    // Solves host_frame_due for the base that makes frame n due exactly now; later frames follow a
    // period apart.
    if (target + 200000 < now) p->base_us = now - int64_t(n) * p->period_us - p->menu_us;
    return 0;
}

bool host_present_fits(const HostDisplay& d, int64_t now, int64_t due) {
    if (d.refresh_us <= 0 || d.last_us < 0 || now >= d.last_us + HOST_PRESENT_AT_LEAST_US) return true;
    int64_t since = now - d.last_us;
    // Rounds up to a whole refresh: 25000 after the last one, with a refresh of 20000, gives
    // last_us + 40000.
    int64_t refresh = since <= 0 ? d.last_us : d.last_us + (since + d.refresh_us - 1) / d.refresh_us * d.refresh_us;
    return refresh <= due + 1000;  // the schedule's own tolerance
}

void host_display_measure(HostDisplay* d, int64_t gap) {
    d->gaps[d->samples % HOST_PRESENTS_MEASURED] = gap;
    if (++d->samples < HOST_PRESENTS_MEASURED) return;
    int64_t sorted[HOST_PRESENTS_MEASURED];
    std::copy(d->gaps, d->gaps + HOST_PRESENTS_MEASURED, sorted);
    std::sort(sorted, sorted + HOST_PRESENTS_MEASURED);
    int64_t middle = sorted[HOST_PRESENTS_MEASURED / 2];
    // A 0 here makes host_present_fits let every later frame through.
    d->refresh_us = middle >= HOST_PRESENT_WAITED_US ? middle : 0;
    d->measuring = false;
}

void host_present_and_pace(HostPacing* pacing, HostDisplay* display, uint64_t n, const HostFrameClock& clock) {
    if (host_present_fits(*display, clock.now_us(), host_frame_due(*pacing, n))) {
        clock.present();
        int64_t end = clock.now_us();
        if (display->measuring) {
            clock.present();  // drawn again whole: a present leaves the back buffer undefined
            int64_t again = clock.now_us();
            host_display_measure(display, again - end);
            end = again;
        }
        display->last_us = end;
    }
    int64_t ms = host_pace_frame(pacing, n, clock.now_us());
    if (ms > 0) clock.sleep_ms(ms);
}

int64_t host_pace_menu(int64_t* clock, int64_t now) {
    int64_t next = *clock + MENU_FRAME_US;
    if (now + 1000 < next) {
        *clock = next;
        return (next - now) / 1000;
    }
    *clock = now > *clock + 114285 ? now : next;
    return 0;
}

bool host_show_due(int64_t* next_us, int64_t now_us) {
    if (now_us < *next_us) return false;
    *next_us = now_us + HOST_SHOW_PERIOD_US;
    return true;
}
