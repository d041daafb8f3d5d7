// A game folder whose DOS can be made to fail the way a real disk does: a
// read-only folder refuses to create or rename, a full disk takes half of
// each write, and a close can fail after the data went out.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/kit/testing/dos_folder.h"

struct FailingFolder {
    DosFolder f;
    bool read_only = false, disk_full = false, close_fails = false;

    void serve(RoutineMachine& m) {
        f.serve(m);
        m.on_int(0x21, [this] {
            const uint8_t ah = hi(cpu_regs.AX);
            if (read_only && (ah == 0x3C || ah == 0x56)) {
                cpu_regs.CF = 1, cpu_regs.AX = 5;  // access denied
                return;
            }
            if (disk_full && ah == 0x40) cpu_regs.CX = uint16_t(cpu_regs.CX / 2);
            DosFolder::serve_int21();
            if (close_fails && ah == 0x3E) cpu_regs.CF = 1, cpu_regs.AX = 0x1D;  // write fault
        });
    }
    // The folder's files (the copies of replaced saves are kept in a folder
    // of their own, which the game never sees).
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(f.path))
            if (!e.is_directory()) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};
