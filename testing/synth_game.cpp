#include "testing/synth_game.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t LOAD_SEGMENT = 0x0823;     // where the loader puts the image
constexpr uint32_t DGROUP = 0x3173;           // the program's data segment (runtime)
constexpr uint32_t DS_IMAGE_SIZE = 0xD300;    // initialised part of the data segment kept in the file
constexpr uint16_t STACK_TOP = 0xFFFE;        // SS:SP = DGROUP:FFFE

// The program image as the loader places it: image offset 0 is 0823:0000.
struct ProgramImage {
    Bytes image;
    std::vector<uint32_t> relocations;  // image offsets of segment words

    ProgramImage() : image(size_t(DGROUP - LOAD_SEGMENT) * 16 + DS_IMAGE_SIZE, 0) {}

    static size_t ds_at(uint16_t off) { return size_t(DGROUP - LOAD_SEGMENT) * 16 + off; }
    // A code-segment address in the game's numbering (first segment 1000h).
    static size_t cs_at(uint16_t seg, uint16_t off) { return size_t(seg - 0x1000) * 16 + off; }

    void put(size_t at, const Bytes& b) { std::memcpy(image.data() + at, b.data(), b.size()); }
    void word(size_t at, uint16_t v) {
        image[at] = uint8_t(v);
        image[at + 1] = uint8_t(v >> 8);
    }
    void text(size_t at, const char* s) { put(at, Bytes(s, s + std::strlen(s) + 1)); }
    void ds_word(uint16_t off, uint16_t v) { word(ds_at(off), v); }
    void ds_text(uint16_t off, const char* s) { text(ds_at(off), s); }
    // A far pointer to a routine in the game's numbering, stored in a code
    // segment; its segment is relocated at load.
    void cs_far_to_code(uint16_t seg, uint16_t off, uint16_t to_seg, uint16_t to_off) {
        size_t at = cs_at(seg, off);
        word(at, to_off);
        word(at + 2, uint16_t(to_seg - 0x1000));
        relocations.push_back(uint32_t(at + 2));
    }
    // A far pointer to DGROUP:off, its segment relocated at load.
    void ds_far_to_ds(uint16_t off, uint16_t target) {
        word(ds_at(off), target);
        word(ds_at(off) + 2, uint16_t(DGROUP - LOAD_SEGMENT));
        relocations.push_back(uint32_t(ds_at(off) + 2));
    }

    // The MZ file: header with the relocation table, then the image.
    Bytes file() const {
        size_t header = 0x1C + relocations.size() * 4;
        size_t header_paragraphs = (header + 15) / 16;
        Bytes out(header_paragraphs * 16, 0);
        out.insert(out.end(), image.begin(), image.end());
        auto put16 = [&](size_t at, uint32_t v) {
            out[at] = uint8_t(v);
            out[at + 1] = uint8_t(v >> 8);
        };
        size_t total = out.size();
        out[0] = 'M';
        out[1] = 'Z';
        put16(2, uint32_t(total % 512));
        put16(4, uint32_t((total + 511) / 512));
        put16(6, uint32_t(relocations.size()));
        put16(8, uint32_t(header_paragraphs));
        put16(0x0A, (0x10000 - DS_IMAGE_SIZE) / 16);  // the rest of the data segment and the stack
        put16(0x0C, 0xFFFF);
        put16(0x0E, DGROUP - LOAD_SEGMENT);
        put16(0x10, STACK_TOP);
        put16(0x14, 0);  // the entry: the start routine is the host's own
        put16(0x16, 0);
        put16(0x18, 0x1C);
        for (size_t i = 0; i < relocations.size(); ++i) {
            uint32_t r = relocations[i];
            put16(0x1C + 4 * i, r % 16);
            put16(0x1C + 4 * i + 2, r / 16);
        }
        return out;
    }
};

// The start-up's command words, driver names and file names.
void start_up_data(ProgramImage& p) {
    p.ds_text(0x00D3, "h");       // first word: the debug console
    p.ds_text(0x00D5, "q");       // third word: no sound
    p.ds_text(0x00D7, "nul");
    p.ds_text(0x00DC, "a");       // third word: the other driver
    p.ds_text(0x00DE, "las");
    p.ds_text(0x00E3, "z");       // third word: driver parameter 0
    p.ds_text(0x00E5, "SET1.DAT");
    p.ds_text(0x00F1, "DISK.DAT");
    p.ds_text(0x00FA, "FONT1.PAK");
    p.ds_text(0x0104, "FONT2.PAK");
    p.ds_text(0x0110, "FONT3.PAK");
    p.ds_text(0x011C, "RES4.PAK");
    p.ds_text(0x0125, "song");
    p.ds_text(0x012B, "Need ");
    p.ds_text(0x014C, " more");
    p.ds_text(0x0154, "START.SCN");
    p.ds_text(0x0164, "spk7.drv");
    // The five driver names; only their first letters count.
    static const char* const names[5] = {"s", "f", "d", "t", "l"};
    for (int i = 0; i < 5; ++i) {
        uint16_t at = uint16_t(0x0190 + 2 * i);
        p.ds_text(at, names[i]);
        p.ds_word(uint16_t(0x01AA + 2 * i), at);
    }
}

// The resource loader's decoders by method: run-length, Huffman.
void decoder_table(ProgramImage& p) {
    p.cs_far_to_code(0x2AFC, 0x1FBE, 0x2AFC, 0x1C1C);
    p.cs_far_to_code(0x2AFC, 0x1FC2, 0x2AFC, 0x6D2E);
}

Bytes build_program() {
    ProgramImage p;
    start_up_data(p);
    decoder_table(p);
    return p.file();
}

// A packed file of method 1 that the run stage alone decodes: one escape
// code, every other byte a literal, the escape byte itself as a run of one.
Bytes pack(const Bytes& data) {
    constexpr uint8_t ESCAPE = 0xF7;
    Bytes body;
    for (uint8_t b : data) {
        if (b == ESCAPE) body.insert(body.end(), {ESCAPE, 1, ESCAPE});
        else body.push_back(b);
    }
    uint32_t n = uint32_t(data.size());
    uint32_t len = uint32_t(body.size());
    Bytes out = {1, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16),
                 uint8_t(len >> 24), 0x81, ESCAPE};
    out.insert(out.end(), body.begin(), body.end());
    while (out.size() < 20) out.push_back(0);  // the decoder copies a 16-byte header
    return out;
}

bool write_bytes(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return bool(out);
}

#ifndef _WIN32
// Runs a tool without a shell; true when it exits with 0.
bool run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

}  // namespace

SynthGame synth_game_build() {
    SynthGame g;
    g.files.push_back({"ZQKMCGA.EXE", 1, build_program()});
    g.files.push_back({"DISK.DAT", 2, Bytes(16, 0)});
    for (const char* name : {"FONT1.PAK", "FONT2.PAK", "FONT3.PAK", "RES4.PAK"})
        g.files.push_back({name, 1, pack(Bytes(64, 0))});
    return g;
}

bool synth_game_write_files(const SynthGame& game, const std::string& folder, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const SynthFile& f : game.files)
        if (!write_bytes(folder + "/" + f.name, f.bytes)) {
            *error = "cannot write " + folder + "/" + f.name;
            return false;
        }
    return true;
}

bool synth_game_write_images(const SynthGame& game, const std::string& folder, std::string* error) {
#ifdef _WIN32
    (void)game;
    (void)folder;
    *error = "the images are made with mtools, which this system lacks";
    return false;
#else
    std::string staging = folder + "/staging";
    std::error_code ec;
    std::filesystem::remove_all(staging, ec);
    if (!synth_game_write_files(game, staging, error)) return false;
    for (int disk = 1; disk <= 2; ++disk) {
        std::string image = folder + "/disk" + std::to_string(disk) + ".img";
        std::filesystem::remove(image, ec);
        if (!run({"mformat", "-C", "-f", "1440", "-v", "PUGNARA" + std::to_string(disk), "-i", image, "::"})) {
            *error = "mformat failed for " + image;
            return false;
        }
        std::vector<std::string> copy = {"mcopy", "-i", image};
        for (const SynthFile& f : game.files)
            if (f.disk == disk) copy.push_back(staging + "/" + f.name);
        copy.push_back("::");
        if (copy.size() > 4 && !run(copy)) {
            *error = "mcopy failed for " + image;
            return false;
        }
    }
    std::filesystem::remove_all(staging, ec);
    return true;
#endif
}
