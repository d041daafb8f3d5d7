// The BIOS services besides video (system, keyboard, clock, mouse driver), the
// int 21h dispatch between the memory arena and the file layer, and the
// register saves DOS leaves below the caller's stack.
#include "dos/bios_services.h"

#include <cstdio>
#include <cstdlib>

#include "dos/bios_video.h"
#include "dos/dos_files.h"
#include "dos/dos_memory.h"
#include "machine/cpu.h"

MouseDriverState bios_mouse;
uint16_t dos_entry_sp;

namespace {

constexpr uint32_t TICK_COUNT = 0x46C;
constexpr uint32_t MIDNIGHT = 0x470;

int mouse_log = -1;  // JABWELL_MOUSEDBG, read at the first int 33h

uint8_t high(uint16_t word) { return uint8_t(word >> 8); }

void not_served(uint8_t n) {
    if (cpu_developer_lines()) std::fprintf(stderr, "rekode: int %02X AX=%04X (not served)\n", n, cpu_regs.AX);
}

int16_t clamp(int16_t value, int16_t low, int16_t high_limit) {
    if (value < low) value = low;
    if (value > high_limit) value = high_limit;
    return value;
}

void system_services() {
    RegisterBlock& r = cpu_regs;
    if (r.AX == 0xC201) {
        r.AX = 0x0001;
        r.BX = 0x00AA;
        r.CF = 0;
        return;
    }
    r.AX = uint16_t(0x8600 | (r.AX & 0xFF));
    r.CF = 1;
}

// No keys ever come from here: the game reads its own int 09h queue.
void keyboard_services() {
    RegisterBlock& r = cpu_regs;
    switch (high(r.AX)) {
    case 0x00: r.AX = 0; break;
    case 0x01: case 0x11: r.IF = 1; r.ZF = 1; break;
    case 0x02: r.AX = 0x0200; break;
    default: break;
    }
}

uint32_t read_ticks() {
    const uint8_t* p = &cpu_memory[TICK_COUNT];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void clock_services() {
    RegisterBlock& r = cpu_regs;
    r.IF = 1;
    if (high(r.AX) == 0x00) {
        uint32_t ticks = read_ticks();
        r.CX = uint16_t(ticks >> 16);
        r.DX = uint16_t(ticks);
        r.AX = cpu_memory[MIDNIGHT];
        cpu_memory[MIDNIGHT] = 0;
    } else if (high(r.AX) == 0x01) {
        uint8_t* p = &cpu_memory[TICK_COUNT];
        p[0] = uint8_t(r.DX);
        p[1] = uint8_t(r.DX >> 8);
        p[2] = uint8_t(r.CX);
        p[3] = uint8_t(r.CX >> 8);
        cpu_memory[MIDNIGHT] = 0;
    }
}

void mouse_services() {
    RegisterBlock& r = cpu_regs;
    if (mouse_log < 0) mouse_log = std::getenv("JABWELL_MOUSEDBG") != nullptr;
    if (mouse_log)
        std::fprintf(stderr, "int 33h AX=%04X BX=%04X CX=%04X DX=%04X\n", r.AX, r.BX, r.CX, r.DX);
    MouseDriverState& m = bios_mouse;
    switch (r.AX) {
    case 0x0000:
        r.AX = 0xFFFF;
        r.BX = 0x0003;
        m.x = 320;
        m.y = 100;
        m.hide_count = 0;
        m.x_min = 0;
        m.x_max = 639;
        m.y_min = 0;
        m.y_max = 199;
        break;
    case 0x0001: ++m.hide_count; break;
    case 0x0002: --m.hide_count; break;
    case 0x0003:
        r.BX = m.buttons;
        r.CX = uint16_t(m.x);
        r.DX = uint16_t(m.y);
        break;
    case 0x0004:
        m.x = clamp(int16_t(r.CX), m.x_min, m.x_max);
        m.y = clamp(int16_t(r.DX), m.y_min, m.y_max);
        break;
    case 0x0005: case 0x0006:
        r.AX = m.buttons;
        r.BX = 0;
        r.CX = uint16_t(m.x);
        r.DX = uint16_t(m.y);
        break;
    case 0x0007:
        m.x_min = int16_t(r.CX);
        m.x_max = int16_t(r.DX);
        bios_mouse_clamp();
        break;
    case 0x0008:
        m.y_min = int16_t(r.CX);
        m.y_max = int16_t(r.DX);
        bios_mouse_clamp();
        break;
    case 0x000B:
        r.CX = uint16_t(m.motion_x);
        r.DX = uint16_t(m.motion_y);
        m.motion_x = 0;
        m.motion_y = 0;
        break;
    case 0x000F:
        m.ratio_x = int16_t(r.CX);
        m.ratio_y = int16_t(r.DX);
        break;
    case 0x0021:
        r.AX = 0xFFFF;
        r.BX = 0x0003;
        break;
    case 0x0024:
        r.BX = 0x0805;
        r.CX = 0x0004;
        r.DX = 0;
        break;
    default: break;
    }
}

// Ends an allocate or resize call: AX = the segment on success; else error 8
// (not enough memory) with the most paragraphs that would fit in BX.
void memory_answer(RegisterBlock& r, bool ok, uint16_t segment, uint16_t fits) {
    if (ok) {
        r.AX = segment;
        r.CF = 0;
    } else {
        r.AX = 8;
        r.BX = fits;
        r.CF = 1;
    }
}

void memory_services() {
    RegisterBlock& r = cpu_regs;
    bool log = std::getenv("DOS_DEBUG") != nullptr;
    if (log) std::fprintf(stderr, "dos: int 21h AX=%04X BX=%04X ES=%04X (memory)\n", r.AX, r.BX, r.ES);
    switch (high(r.AX)) {
    case 0x48: {
        uint16_t largest = 0;
        uint16_t segment = dos_alloc(r.BX, &largest);
        if (log) std::fprintf(stderr, "dos: alloc %04X paragraphs -> %04X\n", r.BX, segment);
        memory_answer(r, segment != 0, segment, largest);
        break;
    }
    case 0x49:
        dos_free(r.ES);
        r.CF = 0;
        break;
    default: {  // 4Ah
        uint16_t maximum = 0;
        bool ok = dos_resize(r.ES, r.BX, &maximum);
        memory_answer(r, ok, r.ES, maximum);
        break;
    }
    }
}

void dos_services() {
    uint8_t ah = high(cpu_regs.AX);
    if (ah == 0x48 || ah == 0x49 || ah == 0x4A)
        memory_services();
    else if (!dos_file_services())
        not_served(0x21);
}

}  // namespace

uint16_t bios_mouse_clamp() {
    MouseDriverState& m = bios_mouse;
    m.x = clamp(m.x, m.x_min, m.x_max);
    m.y = clamp(m.y, m.y_min, m.y_max);
    return uint16_t(m.y);
}

void bios_mouse_visit(StateVisitor visit, uint64_t* cursor) { visit(&bios_mouse, sizeof bios_mouse, cursor); }

void bios_serve_interrupt(uint8_t n) {
    if (cpu_service_hook && cpu_service_hook(n)) return;
    // The mouse first: the menus ask it on every pass of their wait.
    if (n == 0x33) [[likely]]
        return mouse_services();
    switch (n) {
    case 0x10: bios_video_services(); break;
    case 0x15: system_services(); break;
    case 0x16: keyboard_services(); break;
    case 0x1A: clock_services(); break;
    case 0x21: dos_services(); break;
    case 0x74: break;  // the mouse's own interrupt
    default: not_served(n); break;
    }
}

bool bios_service_pure(uint8_t n) {
    if (cpu_service_hook) return false;
    // The keyboard functions only answer in registers (no key comes from
    // here); the mouse's readings of its position and buttons answer from
    // the driver's state, which only the front end moves, between frames,
    // and say nothing while the log is off (it is read at the first call).
    if (n == 0x16) return true;
    const uint16_t ax = cpu_regs.AX;
    return n == 0x33 && mouse_log == 0 && (ax == 0x0003 || ax == 0x0005 || ax == 0x0006);
}

void dos_entry_stack_footprint(uint16_t caller_sp) {
    dos_entry_sp = caller_sp;
    uint8_t ah = high(cpu_regs.AX);
    if (ah == 0x50 || ah == 0x51 || ah == 0x62 || ah == 0x64 || ah > 0x6B) return;
    const RegisterBlock& r = cpu_regs;
    const uint16_t saved[9] = {r.AX, r.BX, r.CX, r.DX, r.SI, r.DI, r.BP, r.DS, r.ES};
    uint16_t frame = uint16_t(caller_sp - 18);
    for (int i = 0; i < 9; ++i) cpu_write_word(r.SS, uint16_t(frame + 2 * i), saved[i]);
    cpu_write_word(PSP_SEGMENT, 0x002E, frame);
    cpu_write_word(PSP_SEGMENT, 0x0030, r.SS);
}
