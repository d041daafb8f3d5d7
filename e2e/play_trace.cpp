// A diagnostic run of the MCGA/VGA program without the front end:
// play_trace GAMEDIR FRAMES [TAIL [KEYS]]. Prints each routine the first time it is
// entered (with the frame), the models given to the scene's objects and, at
// the end, the last routines entered.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/vga/program.h"
#include "machine/cpu.h"
#include "system/run_program.h"
#include "testing/synth_keys.h"

namespace {

uint64_t frame_limit;
uint64_t frame_now;
std::vector<bool> seen;
uint32_t ring[64];
size_t ring_at;

const char* name_of(uint32_t id) {
    for (size_t i = 0; i < Vga::routine_count; ++i)
        if (Vga::addr[i].seg == (id >> 16) && Vga::addr[i].off == (id & 0xFFFF)) return Vga::addr[i].name;
    return "?";
}

std::string ds_text(uint16_t off) {
    std::string t;
    for (uint16_t i = 0; i < 120; ++i) {
        uint8_t c = cpu_read_byte(Vga::dgroup, uint16_t(off + i));
        if (!c) break;
        t += char(c);
    }
    return t;
}

void on_trace(uint32_t id) {
    ring[ring_at++ % 64] = id;
    if (id == 0x113B057E && cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)) != 0) {  // the disk prompt's file
        static std::string last = "\x01";
        std::string name = ds_text(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)));
        if (name != last) std::printf("file asked for: \"%s\"\n", name.c_str());
        last = name;
    }
    if (id == 0x2AFC00C2) {  // sys_fatal_error: its format and first argument
        uint16_t sp = cpu_regs.SP;
        std::printf("fatal error: \"%s\" \"%s\"\n", ds_text(cpu_read_word(cpu_regs.SS, uint16_t(sp + 4))).c_str(),
                    ds_text(cpu_read_word(cpu_regs.SS, uint16_t(sp + 6))).c_str());
    }
    if (id == 0x237B0712)  // every figure model the game gives a scene object: the object and the model
        std::printf("%6llu object %u model %u\n", (unsigned long long)frame_now,
                    cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)), cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6)));
    if (id == 0x2AA40004)  // every palette the game sets, with its number
        std::printf("%6llu palette %u\n", (unsigned long long)frame_now, cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4)));
    for (size_t i = 0; i < Vga::routine_count; ++i)
        if (Vga::addr[i].seg == (id >> 16) && Vga::addr[i].off == (id & 0xFFFF)) {
            if (!seen[i]) {
                seen[i] = true;
                std::printf("%6llu %04X:%04X %s\n", (unsigned long long)frame_now, id >> 16, id & 0xFFFF,
                            Vga::addr[i].name);
            }
            break;
        }
}

void print_last() {
    std::printf("CS:IP %04X:%04X SS:SP %04X:%04X stack:", cpu_regs.CS, cpu_ip, cpu_regs.SS, cpu_regs.SP);
    for (int i = 0; i < 8; ++i) std::printf(" %04X", cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2 * i)));
    std::printf("\nvectors 8-0F:");
    for (int v = 8; v < 16; ++v) std::printf(" %04X:%04X", cpu_read_word(0, uint16_t(4 * v + 2)), cpu_read_word(0, uint16_t(4 * v)));
    std::printf(" irq in service %02X request %02X\n", cpu_irq_in_service, cpu_irq_request);
    std::printf("last routines:\n");
    for (size_t k = 0; k < 16 && k < ring_at; ++k) {
        uint32_t id = ring[(ring_at - 1 - k) % 64];
        std::printf("  %04X:%04X %s\n", id >> 16, id & 0xFFFF, name_of(id));
    }
    std::fflush(stdout);
}

std::vector<SynthKey> keys;

bool on_frame(void*, uint64_t frame) {
    frame_now = frame;
    for (const SynthKey& k : keys)
        if (k.frame == frame) cpu_key_event(uint8_t(k.code), k.code > 0xFF, k.down);
    return frame < frame_limit;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: play_trace GAMEDIR FRAMES [TAIL [KEYS]]\n", stderr);
        return 2;
    }
    seen.assign(Vga::routine_count, false);
    // Keys as JABWELL_KEYS writes them: FRAME:CODE[:DOWN], codes in hex.
    keys = synth_parse_keys(argc > 4 ? argv[4] : "");
    frame_limit = std::strtoull(argv[2], nullptr, 10);
    LaunchRecord launch{};
    launch.game_folder = argv[1];
    launch.program_name = "ZQKMCGA.EXE";
    launch.command_tail = argc > 3 ? argv[3] : "n spk7.drv d";
    launch.frame_callback = on_frame;
    launch.cycles_per_ms = 22000;
    cpu_trace_hook = on_trace;
    cpu_fatal_hook = print_last;
    int32_t r = exe_run_program(&launch);
    std::printf("run ended: %d after frame %llu\n", r, (unsigned long long)frame_now);
    print_last();
    exe_free_images();
    return 0;
}
