// Port I/O: the routing of IN and OUT to their owners, the video registers
// the core keeps itself, the joystick port, the retrace status and the CGA
// memory wait.
#include <cassert>

#include "machine/cpu.h"
#include "machine/links.h"

JoystickPort cpu_joystick;
uint64_t cpu_joystick_trigger_time;

uint32_t cpu_io_wait_in_byte, cpu_io_wait_in_word, cpu_io_wait_out_byte, cpu_io_wait_out_word;
uint32_t cpu_cga_wait;

uint8_t cpu_dac_palette[768];
uint8_t cpu_dac_write_index, cpu_dac_component;
uint32_t cpu_tandy_page_base;
uint16_t cpu_tandy_page_mask = 0x7FFF;
uint8_t cpu_cga_mode_reg, cpu_cga_color_reg;
uint8_t cpu_tandy_index_reg, cpu_tandy_page_reg;
uint8_t cpu_tandy_palette[16];
uint8_t cpu_tandy_crt_page, cpu_tandy_cpu_page;

void cpu_set_port_costs(uint32_t cycles_per_ms, bool cga) {
    assert(cycles_per_ms >= 1 && cycles_per_ms <= 1000000);
    uint64_t q = cycles_per_ms;
    cpu_io_wait_in_byte = uint32_t(q * 1020 / 1000000);
    cpu_io_wait_in_word = uint32_t(q * 660 / 1000000);
    cpu_io_wait_out_byte = uint32_t(q * 3060 / 4000000);
    cpu_io_wait_out_word = uint32_t(q * 1980 / 4000000);
    cpu_cga_wait = cga ? uint32_t(q / 365) : 0;
}

// Every port access spoils an idle probe: a device may answer by time or
// change with the access.
uint8_t cpu_in_byte(uint16_t port) {
    cpu_idle_spoil();
    uint8_t v = cpu_port_in_hook ? cpu_port_in_hook(port) : 0xFF;
    if (cpu_replay_on && cpu_links.replay_port_read) v = uint8_t(cpu_links.replay_port_read(port, 1, v));
    return v;
}

uint16_t cpu_in_word(uint16_t port) {
    cpu_idle_spoil();
    uint16_t v = 0xFFFF;
    if (cpu_port_in_hook) {
        uint8_t lo = cpu_port_in_hook(port);
        v = uint16_t(lo | cpu_port_in_hook(uint16_t(port + 1)) << 8);
    }
    if (cpu_replay_on && cpu_links.replay_port_read) v = cpu_links.replay_port_read(port, 2, v);
    return v;
}

void cpu_tandy_page_write(uint8_t value) {
    cpu_tandy_page_reg = value;
    if (cpu_video_card != 3) return;
    cpu_tandy_crt_page = (value & 0x80) ? (value & 6) : (value & 7);
    cpu_tandy_cpu_page = (value >> 3) & 7;
    cpu_set_tandy_page_base(0x80000u + cpu_tandy_cpu_page * 0x4000u);
    cpu_tandy_page_mask = (value & 0x08) ? 0x3FFF : 0x7FFF;
}

void cpu_out_byte(uint16_t port, uint8_t value) {
    cpu_idle_spoil();
    if (cpu_port_out_hook && cpu_port_out_hook(port, value)) return;
    if (cpu_links.vga_port_write && cpu_links.vga_port_write(port, value)) return;
    switch (port) {
    case 0x3C8:
        cpu_dac_write_index = value;
        cpu_dac_component = 0;
        break;
    case 0x3C9:
        cpu_dac_palette[cpu_dac_write_index * 3 + cpu_dac_component] = value & 0x3F;
        if (++cpu_dac_component == 3) {
            cpu_dac_component = 0;
            ++cpu_dac_write_index;  // wraps from 255 to 0
        }
        break;
    case 0x3D8: cpu_cga_mode_reg = value; break;
    case 0x3D9: cpu_cga_color_reg = value; break;
    case 0x3DA: cpu_tandy_index_reg = value; break;
    case 0x3DE:
        if ((cpu_tandy_index_reg & 0x10) && cpu_tandy_index_reg <= 0x1F)
            cpu_tandy_palette[cpu_tandy_index_reg & 0x0F] = value & 0x0F;
        break;
    case 0x3DF: cpu_tandy_page_write(value); break;
    default: break;
    }
}

namespace {

// The Sound Blaster's line follows the highest line the game newly unmasks.
void write_irq_mask(uint8_t value) {
    uint8_t unmasked = uint8_t(~value & cpu_irq_mask);
    for (int line = 7; line >= 2; --line) {
        if (unmasked & (1u << line)) {
            cpu_sb_irq_line = line;
            break;
        }
    }
    cpu_irq_mask = value;
    if (cpu_links.pit_port_write) cpu_links.pit_port_write(0x21, value, cpu_pit_now);
}

void end_of_interrupt(uint8_t value) {
    if (value == 0x20) cpu_irq_in_service &= uint8_t(cpu_irq_in_service - 1);
    else if (value >= 0x60 && value <= 0x67) cpu_irq_in_service &= uint8_t(~(1u << (value & 7)));
}

uint8_t joystick_status() {
    if (!cpu_joystick.present) return 0xFF;
    uint64_t now = cpu_pit_from_cycles();
    uint64_t e = now > cpu_joystick_trigger_time ? now - cpu_joystick_trigger_time : 0;
    auto charged = [e](uint8_t axis) { return e < uint64_t(axis) * 1312 / 255 + 29; };
    uint8_t v = uint8_t((~cpu_joystick.buttons & 0x0F) << 4);
    if (charged(cpu_joystick.a_x)) v |= 0x01;
    if (charged(cpu_joystick.a_y)) v |= 0x02;
    if (charged(cpu_joystick.b_x)) v |= 0x04;
    if (charged(cpu_joystick.b_y)) v |= 0x08;
    return v;
}

// The ports of the EGA/VGA registers the drawing code writes in its loops:
// the attribute controller, sequencer, graphics controller and CRTC.
constexpr uint32_t VIDEO_REGISTER_PORTS = 1u << 0x00 | 1u << 0x04 | 1u << 0x05 | 1u << 0x0E | 1u << 0x0F |
                                          1u << 0x14 | 1u << 0x15;
bool video_register_port(uint16_t port) {
    return uint16_t(port - 0x3C0) < 32 && (VIDEO_REGISTER_PORTS >> (port - 0x3C0)) & 1;
}

// Bit 0: display off (either blank); bit 3: vertical retrace. Placed in the
// frame with the same arithmetic as the frame boundaries.
uint8_t retrace_status() {
    cpu_pit_now = cpu_pit_from_cycles();
    if (cpu_links.vga_attribute_flip_flop_reset) cpu_links.vga_attribute_flip_flop_reset();
    uint64_t f0 = cpu_frame_boundary(cpu_frame_count);
    uint64_t period = cpu_frame_boundary(cpu_frame_count + 1) - f0;
    if (period == 0) return 1;
    uint64_t p = cpu_pit_now > f0 ? cpu_pit_now - f0 : 0;
    if (p > period - 1) p = period - 1;
    if (cpu_running_program == 0) {
        uint64_t line = p * 449 / period;
        uint64_t dot = (p * 449 % period) * 800 / period;
        if (dot < 640 && line < 400) return 0;
        return (line == 412 || line == 413) ? 9 : 1;
    }
    uint64_t line = p * 262 / period;
    bool ega = cpu_running_program == 1;
    if (line < 200) {
        uint64_t unit = (p * 262 % period) * 57 / period;
        return ega ? (unit >= 45 && unit <= 55) : (unit >= 40 && unit <= 56);
    }
    bool vretrace = ega ? (line >= 225 && line <= 228) : (line >= 224 && line <= 239);
    return vretrace ? 9 : 1;
}

}  // namespace

namespace {

// Every port but the video registers': the ports the machine answers itself,
// then each device in turn.
CPU_NO_INLINE bool port_out_elsewhere(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x20: end_of_interrupt(value); return true;
    case 0x201: cpu_joystick_trigger_time = cpu_pit_from_cycles(); return true;
    case 0x21: write_irq_mask(value); return true;
    default: break;
    }
    const MachineLinks& l = cpu_links;
    if (l.sb_port_write && l.sb_port_write(port, value, cpu_pit_now)) return true;
    if (l.pit_port_write && l.pit_port_write(port, value, cpu_pit_now)) return true;
    if (l.opl_port_write && l.opl_port_write(port, value, cpu_pit_now)) return true;
    if (l.psg_port_write && l.psg_port_write(port, value, cpu_pit_now)) return true;
    return l.mpu_port_write && l.mpu_port_write(port, value, cpu_pit_now, cpu_midi_out);
}

}  // namespace

bool cpu_port_out(uint16_t port, uint8_t value) {
    // The video registers' ports: the Sound Blaster sees every write (each
    // makes it work out when it is next due); the PIT, OPL, Tandy sound and
    // MPU own none of them, nor do the ports the machine answers itself.
    if (video_register_port(port)) {
        auto sb_write = cpu_links.sb_port_write;
        return sb_write && sb_write(port, value, cpu_pit_now);
    }
    return port_out_elsewhere(port, value);
}

uint8_t cpu_port_in(uint16_t port) {
    switch (port) {
    case 0x201: return joystick_status();
    case 0x60: return cpu_port60_latch;
    case 0x61: return 0;
    case 0x21: return cpu_irq_mask;
    case 0x3DA: return retrace_status();
    default: break;
    }
    const MachineLinks& l = cpu_links;
    uint8_t v = 0xFF;
    if (l.pit_port_read && l.pit_port_read(port, cpu_pit_now, &v)) return v;
    if (l.opl_port_read && l.opl_port_read(port, cpu_pit_now, &v)) return v;
    if (l.mpu_port_read && l.mpu_port_read(port, &v)) return v;
    if (l.sb_port_read && l.sb_port_read(port, cpu_pit_now, &v)) return v;
    return 0xFF;
}

namespace {

// The CGA's wait answer, worked out from the PIT time t: none while the end
// of t's scanline is nearer than three waits, else one wait; one wait before
// the frame's start or in a frame too short for its lines.
//   line = period / 262, left = line - (t - f0) % line,
//   none if left x Q x 1000 / PIT_HZ < 3W, that is if left < L,
//   L = ceil(3W x PIT_HZ / (Q x 1000)).
// So the answer changes only where t reaches the frame's start, a line's
// start or the point L before a line's end, and t only grows with the
// cycles: the answer and the stretch of cycles up to its next change are
// kept with the frame, program, Q and wait they were worked out for, and an
// access inside the stretch is answered from cpu_cycles alone. A clock set
// back (a loaded snapshot) falls outside the stretch.
struct WaitSpan {
    uint64_t from = 0, length = 0;  // cycles [from, from + length); empty at first
    uint64_t frame = 0;
    int32_t program = -1;
    uint32_t q = 0, wait = 0;
    uint32_t answer = 0;
};
WaitSpan wait_span;

// The first cycle count at which the PIT time is t: ceil(t x D / PIT_HZ).
uint64_t cycles_reaching(uint64_t t, uint64_t divisor) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 c = ((unsigned __int128)t * divisor + (PIT_HZ - 1)) / PIT_HZ;
    return c > UINT64_MAX ? UINT64_MAX : uint64_t(c);
#else
    (void)t, (void)divisor;
    return cpu_cycles + 1;  // no product to work it out by: the answer holds for this cycle alone
#endif
}

CPU_NO_INLINE uint32_t cga_wait_afresh() {
    WaitSpan& w = wait_span;
    w.from = cpu_cycles;
    w.frame = cpu_frame_count;
    w.program = cpu_running_program;
    w.q = cpu_cycles_per_ms;
    w.wait = cpu_cga_wait;
    const uint64_t divisor = uint64_t(w.q) * 1000;
    const uint64_t t = cpu_pit_time_carried();
    const uint64_t f0 = cpu_frame_boundary(w.frame);
    const uint64_t period = cpu_frame_boundary(w.frame + 1) - f0;
    uint64_t change;  // the PIT time from which the answer may differ
    if (t < f0) {
        w.answer = w.wait;
        change = f0;
    } else if (period <= 261) {
        w.answer = w.wait;
        change = UINT64_MAX;
    } else {
        const uint64_t line = period / 262;
        const uint64_t into = (t - f0) % line, line_end = t - into + line;
        const uint64_t margin = (3ull * w.wait * PIT_HZ + divisor - 1) / divisor;  // L
        const uint64_t left = line - into;
        w.answer = left < margin ? 0 : w.wait;
        change = w.answer == 0 || margin == 0 ? line_end : line_end - margin + 1;
    }
    w.length = (change == UINT64_MAX ? UINT64_MAX : cycles_reaching(change, divisor)) - w.from;
    return w.answer;
}

}  // namespace

uint32_t cpu_cga_wait_cycles() {
    const WaitSpan& w = wait_span;
    if (cpu_cycles - w.from < w.length && w.frame == cpu_frame_count && w.q == cpu_cycles_per_ms &&
        w.wait == cpu_cga_wait && w.program == cpu_running_program)
        return w.answer;
    return cga_wait_afresh();
}

uint32_t cpu_cga_wait_stretch(uint64_t& until) {
    if (!cpu_wait_state_hook) {  // the fixed cost, as the memory rules charge it without a model
        until = UINT64_MAX;
        return cpu_cga_wait;
    }
    const uint32_t answer = cpu_cga_wait_cycles();
    const WaitSpan& w = wait_span;
    until = w.length > UINT64_MAX - w.from ? UINT64_MAX : w.from + w.length;
    return answer;
}
