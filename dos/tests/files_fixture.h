// A fresh machine and file layer for the DOS file tests: a temporary game
// folder and save folder, an optional in-memory image list, the PSP's job
// file table as DOS leaves it, and helpers to make int 21h calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dos/bios_services.h"
#include "dos/disk_image.h"
#include "dos/dos_files.h"
#include "dos/dos_memory.h"
#include "dos/tests/fixtures/loader_tools.h"
#include "machine/cpu.h"
#include "platform/folder.h"

class FilesTest : public ::testing::Test {
protected:
    // A fixture whose cases run a part as another user gives Reach::others.
    explicit FilesTest(Reach reach = Reach::owner) : tmp(reach) {}

    static constexpr uint16_t DS = 0x2000, NAME_AT = 0x0100, BUF_AT = 0x0400, SS = 0x3000, ENTRY_SP = 0xFF00;

    TempFolder tmp;
    std::string game, save;
    std::vector<std::vector<uint8_t>> image_bytes;
    std::vector<ImageFile> images;
    DosLayer layer{};
    // The folder the layer writes in, held as a run holds it (the save
    // folder with the images, else the game folder).
    PlatformFolder held;
    int exit_code = -100;
    static inline FilesTest* current = nullptr;

    void SetUp() override {
        current = this;
        std::memset(cpu_memory, 0, MEMORY_SIZE);
        cpu_regs = RegisterBlock{};
        cpu_regs.SS = SS;
        cpu_regs.SP = ENTRY_SP;
        dos_entry_sp = ENTRY_SP;
        dos_current_psp = PSP_SEGMENT;
        const uint8_t jft[5] = {1, 1, 1, 0, 2};
        std::memcpy(&cpu_memory[cpu_linear(PSP_SEGMENT, 0x18)], jft, 5);
        std::memset(&cpu_memory[cpu_linear(PSP_SEGMENT, 0x1D)], 0xFF, 15);
        game = tmp.file("game");
        save = tmp.file("save");
        ASSERT_TRUE(make_dir(game));
        ASSERT_TRUE(make_dir(save));
        dos_after_read_hook = nullptr;
        use_folder_form();
    }
    void TearDown() override {
        dos_close_all();
        dos_after_read_hook = nullptr;
        platform_folder_close(&held);
    }

    // The folder the layer writes in let go of, before a test removes it
    // (a folder held on Windows cannot be), and opened again after it made
    // it anew.
    void let_go() {
        platform_folder_close(&held);
        layer.held_folder = nullptr;
    }
    void rehold() {
        platform_folder_close(&held);
        if (platform_folder_open(layer.save_folder ? layer.save_folder : game.c_str(), &held, true))
            layer.held_folder = &held;
        else
            layer.held_folder = nullptr;
    }

    // A start's recovery in the folder at `path`, opened as the start opens it.
    static std::vector<std::string> finish_saves(const std::string& path, const char* records = "RECORDS.DAT",
                                                 const char* career = "CAREER.DAT") {
        PlatformFolder folder;
        if (!platform_folder_open(path.c_str(), &folder, true)) return {};
        // Let go however the start ends (a test's kill unwinds through here).
        const std::unique_ptr<PlatformFolder, void (*)(PlatformFolder*)> hold(&folder, &platform_folder_close);
        return dos_finish_saves(folder, records, career);
    }
    static bool make_dir(const std::string& path) {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        return !error;
    }

    // The images form: the named files in memory, the save folder in use.
    void use_images(const std::vector<std::pair<std::string, std::string>>& files) {
        image_bytes.clear();
        images.clear();
        for (const auto& f : files) image_bytes.emplace_back(f.second.begin(), f.second.end());
        for (size_t i = 0; i < files.size(); ++i) {
            ImageFile img{};
            std::snprintf(img.name, sizeof img.name, "%s", files[i].first.c_str());
            img.data = image_bytes[i].data();
            img.size = uint32_t(image_bytes[i].size());
            images.push_back(img);
        }
        init(save.c_str(), images.data(), int32_t(images.size()));
    }
    void use_folder_form() { init(nullptr, nullptr, 0); }
    void init(const char* save_folder, const ImageFile* list, int32_t count) {
        layer = DosLayer{};
        layer.game_folder = game.c_str();
        layer.save_folder = save_folder;
        layer.image_files = list;
        layer.image_file_count = count;
        layer.exit = [](int32_t code) { current->exit_code = code; };
        rehold();
        dos_files_init(&layer);
    }

    // int 21h with AH:AL; the other registers as set before.
    static bool call(uint8_t ah, uint8_t al = 0) {
        cpu_regs.AX = uint16_t(ah << 8 | al);
        return dos_file_services();
    }
    static void put_text(uint16_t seg, uint16_t off, const std::string& text) {
        for (size_t i = 0; i <= text.size(); ++i)
            cpu_write_byte(seg, uint16_t(off + i), i < text.size() ? uint8_t(text[i]) : 0);
    }
    static std::string text_at(uint16_t seg, uint16_t off, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += char(cpu_read_byte(seg, uint16_t(off + i)));
        return s;
    }
    static void name_call(uint8_t ah, uint8_t al, const std::string& name) {
        put_text(DS, NAME_AT, name);
        cpu_regs.DS = DS;
        cpu_regs.DX = NAME_AT;
        call(ah, al);
    }
    // Open (3Dh) or create (3Ch); the handle, or -AX on failure.
    static int open(const std::string& name, uint8_t mode = 0) {
        name_call(0x3D, mode, name);
        return cpu_regs.CF ? -int(cpu_regs.AX) : int(cpu_regs.AX);
    }
    static int create(const std::string& name) {
        cpu_regs.CX = 0;
        name_call(0x3C, 0, name);
        return cpu_regs.CF ? -int(cpu_regs.AX) : int(cpu_regs.AX);
    }
    static int rw(uint8_t ah, int handle, uint16_t count, uint16_t at = BUF_AT) {
        cpu_regs.BX = uint16_t(handle);
        cpu_regs.CX = count;
        cpu_regs.DS = DS;
        cpu_regs.DX = at;
        call(ah);
        return cpu_regs.CF ? -int(cpu_regs.AX) : int(cpu_regs.AX);
    }
    static std::string read(int handle, uint16_t count) {
        int n = rw(0x3F, handle, count);
        return n < 0 ? "<error>" : text_at(DS, BUF_AT, size_t(n));
    }
    static int write(int handle, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) cpu_write_byte(DS, uint16_t(BUF_AT + i), uint8_t(text[i]));
        return rw(0x40, handle, uint16_t(text.size()));
    }
    static int close(int handle) {
        cpu_regs.BX = uint16_t(handle);
        call(0x3E);
        return cpu_regs.CF ? -int(cpu_regs.AX) : int(uint8_t(cpu_regs.AX));
    }
    // The game's save: a temporary file written, then renamed (56h) over the
    // save; 0, or -AX of the create or the rename that failed.
    static int save_as(const char* temporary, const char* name, const std::string& bytes) {
        const int h = create(temporary);
        if (h < 0) return h;
        write(h, bytes);
        close(h);
        put_text(DS, 0x0200, name);
        cpu_regs.ES = DS;
        cpu_regs.DI = 0x0200;
        name_call(0x56, 0, temporary);
        return cpu_regs.CF ? -int(cpu_regs.AX) : 0;
    }
    // Seek (42h); the new position, or -AX.
    static int64_t seek(int handle, uint8_t origin, int32_t distance) {
        cpu_regs.BX = uint16_t(handle);
        cpu_regs.CX = uint16_t(uint32_t(distance) >> 16);
        cpu_regs.DX = uint16_t(distance);
        call(0x42, origin);
        return cpu_regs.CF ? -int64_t(cpu_regs.AX) : int64_t(uint32_t(cpu_regs.DX) << 16 | cpu_regs.AX);
    }
    static std::string file_text(const std::string& path) {
        Bytes b = read_file(path);
        return std::string(b.begin(), b.end());
    }
    // Every entry of the folder (files, folders, hidden ones), sorted.
    static std::vector<std::string> listing(const std::string& folder) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator(folder, error)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};
