// jabwell_fixture: the real start-up with a small test program in every row
// of the program table. The program logs its row, its command tail and every
// key byte the host gives it to JABWELL_FIXTURE_LOG, draws a fixed picture,
// and on request (JABWELL_FIXTURE, words separated by blanks) plays a speaker
// tone ("tone"), sends a MIDI note to the MPU-401 ("midi"), writes two
// lines to the screen through DOS before it ends ("say") and ends after some
// frames with a code ("frames=N", "exit=C") or at a run-time error stop, a
// call of a routine that is not known ("stop"). "save" has it save two
// files as the game does, each first under a temporary name that is renamed
// when the whole was written and deleted when it was not; "fill" has it fill
// the save folder's disk first (a file .fill there, written until the disk
// takes no more), as a disk that fills during play, or between the two
// saves with "between"; "kill between" kills the program there. "pipe" puts
// a named pipe in place of the career's temporary file once its bytes are
// written, before its rename; "socket" a socket there before it is made.
// "nolocks" has the save folder's file system refuse locks (ENOLCK).
// "turn=load", "turn=act" or "turn=save" turns the save folder's path (a
// link) to the folder JABWELL_FIXTURE_TURN names: at the program's load,
// once the lock is taken; at the first change a start's recovery of a
// note makes; or in the records' save, once written, before its rename.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "frontend/host.h"
#include "game/cga/program.h"
#include "game/ega/program.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"
#include "machine/cpu.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "system/program_table.h"

namespace {

FILE* fixture_log;
long fixture_frames = -1;
int fixture_exit_code = 0;
bool fixture_tone = false, fixture_midi = false, fixture_say = false, fixture_stop = false, fixture_save = false,
     fixture_fill = false;

void read_config() {
    const char* config = std::getenv("JABWELL_FIXTURE");
    if (!config) return;
    if (const char* p = std::strstr(config, "frames=")) fixture_frames = std::strtol(p + 7, nullptr, 10);
    if (const char* p = std::strstr(config, "exit=")) fixture_exit_code = int(std::strtol(p + 5, nullptr, 10));
    fixture_tone = std::strstr(config, "tone") != nullptr;
    fixture_midi = std::strstr(config, "midi") != nullptr;
    fixture_say = std::strstr(config, "say") != nullptr;
    fixture_stop = std::strstr(config, "stop") != nullptr;
    fixture_save = std::strstr(config, "save") != nullptr;
    fixture_fill = std::strstr(config, "fill") != nullptr;
}

bool config_has(const char* word) {
    const char* config = std::getenv("JABWELL_FIXTURE");
    return config && std::strstr(config, word);
}

void fill_save_disk() {
    if (!cpu_launch->save_folder) return;
    const std::string path = std::string(cpu_launch->save_folder) + "/.fill";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    static const char block[4096] = {};
    for (int i = 0; i < 65536 && std::fwrite(block, 1, sizeof block, f) == sizeof block && std::fflush(f) == 0; ++i) {
    }
    std::fclose(f);
}

// What a program says on its way out: a line on standard output and one on
// standard error (handles 1 and 2, DOS's console), and one into no screen
// (the printer's handle 4); then it asks for a file that is not there.
void say_goodbye() {
    const char* const lines[][2] = {{"1", "Loading the fixture...\r\n"},
                                    {"4", "to the printer\r\n"},
                                    {"2", "Fixture error: no FIXTURE.DAT\r\n"}};
    for (const auto& [handle, text] : lines) {
        const uint16_t n = uint16_t(std::strlen(text));
        for (uint16_t i = 0; i < n; ++i) cpu_memory[0x20000 + i] = uint8_t(text[i]);
        cpu_regs.DS = 0x2000;
        cpu_regs.DX = 0;
        cpu_regs.CX = n;
        cpu_regs.BX = uint16_t(*handle - '0');
        cpu_regs.AX = 0x4000;
        cpu_int(0x21);
    }
    const char name[] = "FIXTURE.DAT";
    for (size_t i = 0; i < sizeof name; ++i) cpu_memory[0x20000 + i] = uint8_t(name[i]);
    cpu_regs.DX = 0;
    cpu_regs.AX = 0x3D00;  // open for reading: it is not there
    cpu_int(0x21);
}

// A DOS call with the name at 2000:0000 (and the second at 2000:0040).
uint16_t dos_call(uint16_t ax, const char* name, const char* second = "") {
    for (size_t i = 0; i <= std::strlen(name); ++i) cpu_memory[0x20000 + i] = uint8_t(name[i]);
    for (size_t i = 0; i <= std::strlen(second); ++i) cpu_memory[0x20040 + i] = uint8_t(second[i]);
    cpu_regs.DS = cpu_regs.ES = 0x2000;
    cpu_regs.DX = 0;
    cpu_regs.DI = 0x40;
    cpu_regs.AX = ax;
    cpu_int(0x21);
    return cpu_regs.AX;
}

// The names of the two saves in the program's data, where the game holds
// its career's and records' names.
template <class P>
void put_save_names() {
    auto put = [](uint16_t off, const char* text) {
        for (size_t i = 0; i <= std::strlen(text); ++i) cpu_memory[(uint32_t(P::dgroup) << 4) + off + i] = uint8_t(text[i]);
    };
    put(P::ds::career_data_name, "ECAREER.DAT");
    put(P::ds::career_table_name, "RECORDS.DAT");
}

// A named pipe renamed over the save folder's file, or a socket made there.
void put_in_the_way(const std::string& name, bool pipe) {
    if (!cpu_launch->save_folder) return;
    const std::string path = std::string(cpu_launch->save_folder) + "/" + name;
    if (pipe) {
        if (mkfifo((path + ".pipe").c_str(), 0666) == 0) std::rename((path + ".pipe").c_str(), path.c_str());
        return;
    }
    // Bound by its name in the folder: a socket's path has little room.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(cpu_launch->save_folder) != 0) return;
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) close(s);
    if (chdir(here) != 0) std::abort();
}

// The save folder's link turned to JABWELL_FIXTURE_TURN in one step, once.
bool turned;
void turn_save_link() {
    const char* target = std::getenv("JABWELL_FIXTURE_TURN");
    if (turned || !target || !cpu_launch || !cpu_launch->save_folder) return;
    turned = true;
    const std::string link = cpu_launch->save_folder, next = link + ".turning";
    if (symlink(target, next.c_str()) != 0 || std::rename(next.c_str(), link.c_str()) != 0) std::abort();
    if (fixture_log) {
        std::fprintf(fixture_log, "turned\n");
        std::fflush(fixture_log);
    }
}

// Writes 100 bytes into NAME.$$$; renamed to NAME.DAT when all went out.
void save_file(const char* base) {
    const std::string temporary = std::string(base) + ".$$$", kept = std::string(base) + ".DAT";
    const bool career = std::strcmp(base, "ECAREER") == 0;
    if (career && config_has("socket")) put_in_the_way(temporary, false);
    cpu_regs.CX = 0;
    uint16_t handle = dos_call(0x3C00, temporary.c_str());
    uint16_t written = 0;
    if (!cpu_regs.CF) {
        cpu_regs.BX = handle;
        cpu_regs.CX = 100;
        written = dos_call(0x4000, "");
        if (cpu_regs.CF) written = 0;
        cpu_regs.BX = handle;
        dos_call(0x3E00, "");
    }
    if (written == 100 && career && config_has("pipe")) put_in_the_way(temporary, true);
    if (written == 100 && !career && config_has("turn=save")) turn_save_link();
    if (written == 100) dos_call(0x5600, temporary.c_str(), kept.c_str());
    else dos_call(0x4100, temporary.c_str());
    if (fixture_log) {
        std::fprintf(fixture_log, "save %s wrote %u\n", temporary.c_str(), written);
        std::fflush(fixture_log);
    }
}

void draw_picture() {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) cpu_memory[0xA0000 + y * 320 + x] = uint8_t(x + y);
    for (int p = 0; p < 256; ++p) {
        cpu_dac_palette[3 * p] = uint8_t(p & 63);
        cpu_dac_palette[3 * p + 1] = uint8_t(63 - (p & 63));
        cpu_dac_palette[3 * p + 2] = uint8_t(p >> 2);
    }
}

// Nothing here owns memory: the program's end jumps out of this frame.
void fixture_start() {
    read_config();
    const char* log_path = std::getenv("JABWELL_FIXTURE_LOG");
    if (log_path && !fixture_log) fixture_log = std::fopen(log_path, "w");
    if (fixture_log && turned) std::fprintf(fixture_log, "turned\n");  // at the load, before the log was open
    char tail[128] = {};
    uint32_t psp = uint32_t(PSP_SEGMENT) * 16;
    uint8_t length = cpu_memory[psp + 0x80];
    for (int i = 0; i < length && i < 127; ++i) tail[i] = char(cpu_memory[psp + 0x81 + i]);
    if (fixture_log) {
        std::fprintf(fixture_log, "program %d tail [%s]\nfolder %s\nsave %s\n", cpu_running_program, tail,
                     cpu_launch->game_folder, cpu_launch->save_folder ? cpu_launch->save_folder : "none");
        std::fflush(fixture_log);
    }
    draw_picture();
    cpu_regs.IF = 0;  // the key bytes stay in the ring for this program to read
    if (fixture_tone) {
        cpu_out_byte(0x43, 0xB6);
        cpu_out_byte(0x42, uint8_t(2712 & 0xFF));  // 440 Hz
        cpu_out_byte(0x42, uint8_t(2712 >> 8));
        cpu_out_byte(0x61, 0x03);
    }
    if (fixture_midi) cpu_out_byte(0x331, 0x3F);  // UART mode
    bool midi_sent = false, timed = false;
    for (;;) {
        cpu_cycles += 1000;
        cpu_tick();
        while (cpu_key_ring_read != cpu_key_ring_write) {
            uint8_t byte = cpu_key_ring[cpu_key_ring_read];
            cpu_key_ring_read = (cpu_key_ring_read + 1) % KEY_RING_SIZE;
            if (fixture_log) {
                std::fprintf(fixture_log, "key %02X\n", byte);
                std::fflush(fixture_log);
            }
        }
        if (fixture_midi && !midi_sent && cpu_frame_count >= 3) {
            midi_sent = true;
            for (uint8_t b : {0x90, 0x3C, 0x64}) cpu_out_byte(0x330, b);
        }
        if (!timed && cpu_frame_count >= 10 && fixture_log) {  // host time, for the pacing tests
            timed = true;
            std::fprintf(fixture_log, "frame 10 at %lld us\n", static_cast<long long>(host_now_us()));
            std::fflush(fixture_log);  // a test waits for this line
        }
        if (fixture_frames >= 0 && cpu_frame_count >= uint64_t(fixture_frames)) {
            if (fixture_log) {
                std::fprintf(fixture_log, "end at frame %llu pit %llu at %lld us\n",
                             static_cast<unsigned long long>(cpu_frame_count),
                             static_cast<unsigned long long>(cpu_pit_time()), static_cast<long long>(host_now_us()));
                std::fflush(fixture_log);
            }
            const bool between = config_has("between");
            if (fixture_fill && !between) fill_save_disk();
            if (fixture_save) {
                save_file("RECORDS");
                if (fixture_fill && between) fill_save_disk();
                if (config_has("kill between")) std::raise(SIGKILL);  // as a player's power cut
                save_file("ECAREER");
            }
            if (fixture_say) say_goodbye();
            if (fixture_stop) cpu_unknown_far_call(0xDEAD, 0xBEEF);
            cpu_exit_program(fixture_exit_code);
        }
    }
}

bool fixture_dispatch(uint16_t, uint16_t) { return false; }

// At the program's load, as the game's own data holds them.
void put_running_save_names() {
    if (config_has("turn=load")) turn_save_link();
    switch (cpu_running_program) {
    case 0: put_save_names<Vga>(); break;
    case 1: put_save_names<Ega>(); break;
    case 2: put_save_names<Cga>(); break;
    case 3: put_save_names<Tandy>(); break;
    default: break;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    host_loaded_hook = put_running_save_names;
    if (config_has("nolocks")) platform_lock_opened_hook = [] { return ENOLCK; };
    if (config_has("turn=act"))
        platform_folder_hook = [](const char*, const char*) {
            if (cpu_launch && cpu_launch->save_folder) turn_save_link();
            return 0;
        };
    for (int row = 0; row < PROGRAM_COUNT; ++row) program_table_override(row, fixture_start, fixture_dispatch);
    return host_main(argc, argv);
}
