// A temporary game folder served to translated routines by the real DOS file
// layer as their int 21h; removed with its files when the test ends.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dos/bios_services.h"
#include "dos/dos_files.h"
#include "dos/dos_memory.h"
#include "game/kit/fixture.h"
#include "machine/links.h"

struct DosFolder {
    std::string path;
    DosLayer layer{};
    // A new folder under the system's temporary folder (Windows has no mkdtemp).
    DosFolder() {
        std::error_code e;
        const std::filesystem::path base = std::filesystem::temp_directory_path(e);
        std::random_device random;
        for (int tries = 0; tries < 100 && path.empty(); tries++) {
            const std::filesystem::path p = base / ("jabwell-game-" + std::to_string(random()));
            if (std::filesystem::create_directory(p, e)) path = p.string();
        }
    }
    ~DosFolder() {
        dos_close_all();
        std::error_code e;
        std::filesystem::remove_all(path, e);
    }
    DosFolder(const DosFolder&) = delete;
    DosFolder& operator=(const DosFolder&) = delete;

    // The PSP's job file table as DOS leaves it, the layer on this folder,
    // and int 21h handed to it.
    void serve(RoutineMachine& m) {
        dos_current_psp = PSP_SEGMENT;
        const uint8_t jft[5] = {1, 1, 1, 0, 2};
        std::memcpy(&cpu_memory[cpu_linear(PSP_SEGMENT, 0x18)], jft, 5);
        std::memset(&cpu_memory[cpu_linear(PSP_SEGMENT, 0x1D)], 0xFF, 15);
        layer.game_folder = path.c_str();
        dos_files_init(&layer);
        cpu_links.dos_file_size = dos_file_size;
        cpu_links.dos_handle_size = dos_handle_size;
        m.on_int(0x21, [] { serve_int21(); });
    }
    static void serve_int21() {
        dos_entry_sp = cpu_regs.SP;
        dos_file_services();
    }
    void put(const std::string& name, const std::vector<uint8_t>& b) const {
        std::ofstream(path + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    void remove(const std::string& name) const { std::filesystem::remove(path + "/" + name); }
    std::vector<uint8_t> get(const std::string& name) const {
        std::ifstream f(path + "/" + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
};
