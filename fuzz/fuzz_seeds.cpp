// Writes the harnesses' seed corpora afresh into OUT/disk_one, OUT/disk_two, OUT/exe,
// OUT/settings, OUT/names, OUT/save_note and OUT/game_data, from the same
// fixtures the tests use: FAT12 images made by mkfs.fat and filled by
// mtools, the nasm-built program plain and packed by the test encoders,
// settings examples, DOS names, save notes, and the synthetic game's packed files, picture
// archives, songs, banks and shape files with streams of the method-2 code
// and crafted archives, files and songs.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "dos/tests/fixtures/loader_fat12.h"
#include "dos/tests/fixtures/loader_packers.h"
#include "dos/tests/fixtures/loader_program.h"
#include "dos/tests/fixtures/loader_tools.h"
#include "testing/synth_game.h"
#include "testing/synth_sound.h"

namespace {

std::string out;
int written = 0;

void seed(const std::string& corpus, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(out + "/" + corpus);
    if (!write_file(out + "/" + corpus + "/" + name, bytes)) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s/%s\n", out.c_str(), corpus.c_str(), name.c_str());
        std::exit(1);
    }
    ++written;
}

void seed_text(const std::string& corpus, const std::string& name, const std::string& text) {
    seed(corpus, name, Bytes(text.begin(), text.end()));
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "fuzz_seeds: %s\n", why.c_str());
    std::exit(1);
}

Bytes text_bytes(size_t size, char first) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = uint8_t(first + i % 26);
    return b;
}

// The image without its trailing zero sectors: a shorter file still holds
// every file's clusters, and keeps the fuzzer's inputs small.
Bytes trimmed(const Bytes& image) {
    size_t end = image.size();
    while (end > 512 && image[end - 1] == 0) --end;
    end = (end + 511) / 512 * 512;
    return Bytes(image.begin(), image.begin() + long(std::min(end, image.size())));
}

// Three floppies: files of one and several clusters, an empty file, a
// folder, a volume label, a deleted entry, a 05h-led name and a fragmented
// file.
std::vector<Bytes> make_images(const TempFolder& tmp) {
    const std::string missing = fat12_tools_missing();
    if (!missing.empty()) fail("missing " + missing + " (scripts/deps.sh --tests installs them)");
    const std::string a = tmp.file("a.img"), b = tmp.file("b.img"), c = tmp.file("c.img");
    write_file(tmp.file("README.TXT"), text_bytes(300, 'a'));
    write_file(tmp.file("OPTS.DAT"), text_bytes(1500, 'A'));
    write_file(tmp.file("EMPTY.BIN"), {});
    write_file(tmp.file("XAB.TXT"), text_bytes(40, 'x'));
    write_file(tmp.file("GONE.TXT"), text_bytes(700, 'g'));
    write_file(tmp.file("PART1.DAT"), text_bytes(600, 'p'));
    write_file(tmp.file("BIG.DAT"), text_bytes(2500, 'B'));

    if (!fat12_make(a, {64, 1, 2, 16}, "DISK ONE") ||
        !fat12_copy(a, {tmp.file("README.TXT"), tmp.file("OPTS.DAT"), tmp.file("EMPTY.BIN"), tmp.file("XAB.TXT"),
                        tmp.file("GONE.TXT")}) ||
        !fat12_mkdir(a, "SAVES") || !fat12_delete(a, "GONE.TXT"))
        fail("mkfs.fat or mtools failed on the first image");
    Bytes image_a = read_file(a);
    const long xab = fat12_root_entry(image_a, "XAB     TXT");
    if (xab < 0) fail("XAB.TXT is not in the first image's root");
    image_a[size_t(xab)] = 0x05;

    if (!fat12_make(b, {64, 2, 1, 32}) ||
        !fat12_copy(b, {tmp.file("PART1.DAT"), tmp.file("GONE.TXT"), tmp.file("README.TXT")}) ||
        !fat12_delete(b, "PART1.DAT") || !fat12_copy(b, {tmp.file("BIG.DAT")}))
        fail("mkfs.fat or mtools failed on the second image");

    if (!fat12_make(c, {160, 1, 2, 64}, "GAMEDISK") ||
        !fat12_copy(c, {tmp.file("OPTS.DAT"), tmp.file("BIG.DAT"), tmp.file("EMPTY.BIN")}))
        fail("mkfs.fat or mtools failed on the third image");
    return {image_a, read_file(b), read_file(c)};
}

void disk_seeds(const TempFolder& tmp) {
    const std::vector<Bytes> images = make_images(tmp);
    // One image whole as mkfs.fat left it; the rest trimmed, so that the
    // fuzzer's inputs stay small.
    seed("disk_one", "floppy0-whole.img", images[0]);
    for (size_t i = 0; i < images.size(); ++i)
        seed("disk_one", "floppy" + std::to_string(i) + ".img", trimmed(images[i]));
    auto pair = [](const Bytes& one, const Bytes& two) {
        Bytes b;
        put16(b, 0, uint16_t(one.size()));
        put16(b, 2, uint16_t(one.size() >> 16));
        b.insert(b.end(), one.begin(), one.end());
        b.insert(b.end(), two.begin(), two.end());
        return b;
    };
    seed("disk_two", "pair01.bin", pair(trimmed(images[0]), trimmed(images[1])));
    seed("disk_two", "pair10.bin", pair(trimmed(images[1]), trimmed(images[0])));
    seed("disk_two", "pair02.bin", pair(trimmed(images[0]), trimmed(images[2])));
    seed("disk_two", "pair00.bin", pair(trimmed(images[0]), trimmed(images[0])));
}

void exe_seeds(const TempFolder& tmp) {
    for (bool small : {true, false}) {
        Bytes file;
        std::string why;
        MzProgram program;
        if (!build_test_program(tmp.path, small, &file, &why)) fail(why);
        if (!mz_parse(file, &program)) fail("nasm's program does not parse as MZ");
        const std::string stem = small ? "small" : "large";
        seed("exe", stem + ".exe", file);
        size_t run_at = 1;
        while (run_at + 5 < program.image.size() &&
               std::memcmp(&program.image[run_at], std::string(5, char(program.image[run_at])).data(), 5) != 0)
            ++run_at;
        seed("exe", stem + "-exepack-copy.exe", exepack_encode(program, 0, nullptr));
        seed("exe", stem + "-exepack-fill.exe", exepack_encode(program, run_at, nullptr));
        for (uint16_t flags : {uint16_t(0), uint16_t(PK_EXTRA), uint16_t(PK_LARGE), uint16_t(PK_EXTRA | PK_LARGE)})
            seed("exe", stem + "-pklite" + std::to_string(flags >> 12) + ".exe", pklite_encode(program, flags, nullptr));
    }
}

void settings_seeds() {
    seed_text("settings", "readme.ini",
              "[General]\n"
              "video = mcga          ; mcga, ega, cga, tandy\n"
              "sound = sb            ; speaker, adlib, sb, tandy, mt32\n"
              "volume = 15           ; 0-15\n"
              "scaling_type = sharp  ; sharp, fuzzy, blurry\n"
              "use_correct_aspect_ratio = true\n"
              "mt32_roms = /path/to/roms\n"
              "[Controller]\n"
              "enable_joystick = true\n");
    seed_text("settings", "every-key.cfg",
              "[General]\r\nstart_fullscreen = yes\r\nwindow_width = auto\r\nwindow_height = 0x2D0\r\n"
              "use_correct_aspect_ratio = off\r\nuse_integer_scaling = 1\r\nscaling_type = Blurry\r\n"
              "sound = MT32\r\nvideo = tandy\r\nvolume = 010\r\nmt32_roms = C:\\roms\r\ncosmetic_camera = on\r\n"
              "[Controller]\r\nenable_joystick = no\r\n[AdditionalFeatures]\r\n");
    seed_text("settings", "defaults-and-faults.ini",
              "; comment only\n\n[General]\nvolume = default\nsound = default\nvolume = 16\nvolume = -1\n"
              "window_width = 99999999999\nvideo = vga\n= 3\nnot a line\n[Unknown]\nvolume = 3\n[General\n"
              "stray = 1\n   [ Controller ]   \nenable_joystick = maybe\n");
    seed_text("settings", "long-line.ini", "[General]\nmt32_roms = " + std::string(1500, 'r') + "\nvolume = 7\n");
}

void name_seeds() {
    const char* names[] = {"OPTS.DAT", "c:\\GAME\\ZQKVGA.EXE", "..\\..\\EVIL.TXT", "c:../../tmp/Other.txt",
                           "CON", "com1.txt", "CLOCK$", "A`B.DAT", "12345678.123", "spk7.drv", "*.*",
                           "TOOLONGNM.DAT", "A.B.C", " n spk7.drv d"};
    int i = 0;
    for (const char* name : names) seed_text("names", "name" + std::to_string(i++), name);
}

// Notes as each stage of a save of the pair leaves them, for two programs'
// names, as older Jabwells left them (no last line; the career's lines
// without the sum of its bytes), and crafted or cut ones.
void save_note_seeds() {
    const char* notes[] = {
        "records RECORDS.DAT\nold yes\nend\n",
        "records RECORDS.DAT\nold no\nend\n",
        "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom CAREER.$$$\nsum 2bd4b17e1d1ec1b5\nend\n",
        "records erecords.dat\nold no\ncareer ECAREER.DAT\nfrom ecareer.$$$\nsum 0000000000000000\nend\n",
        "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom CAREER.$$$\nend\n",
        "records RECORDS.DAT\nold yes\n",
        "records RECORDS.DAT\nold yes\ncareer CAREER.DAT\nfrom CAREER.$$$\n",
        "records ../outside/victim.txt\nold no\nend\n",
        "records ..\\outside\\victim.txt\nold yes\nend\n",
        "records RECORDS.DAT\nold yes\ncareer ../outside/victim.txt\nfrom CAREER.$$$\nsum 0123456789abcdef\nend\n",
        "records RECORDS.DAT\nold no\ncareer CAREER.DAT\nfrom RECORDS.DAT\nend\n",
        "records RECORDS.DAT\r\nold no\r\nend\r\n",
        "records CON\nold no\nend\n",
        "records RECORDS.DAT\n",
        "records RECORDS.DAt\nold yes\nend\n",
    };
    int i = 0;
    for (const char* note : notes) seed_text("save_note", "note" + std::to_string(i++), note);
}

// A method-2 stream of a complete code of four symbols (lengths 1, 2, 3,
// 3), plain or as a running sum.
Bytes huffman_stream(const Bytes& out, bool delta) {
    const uint8_t symbols[4] = {0x00, 0x41, 0x42, 0x7F};
    const uint32_t codes[4] = {0b0, 0b10, 0b110, 0b111};
    const int lengths[4] = {1, 2, 3, 3};
    const uint32_t n = uint32_t(out.size());
    Bytes b = {2, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(3 | (delta ? 0x80 : 0)), 1, 1, 2};
    b.insert(b.end(), symbols, symbols + 4);
    uint32_t acc = 0;
    int bits = 0;
    uint8_t prev = 0;
    for (uint8_t v : out) {
        const uint8_t sym = delta ? uint8_t(v - prev) : v;
        prev = v;
        int k = 0;
        while (k < 3 && symbols[k] != sym) k++;
        for (int i = lengths[k] - 1; i >= 0; i--) {
            acc = acc << 1 | ((codes[k] >> i) & 1);
            if (++bits == 8) b.push_back(uint8_t(acc)), acc = 0, bits = 0;
        }
    }
    if (bits) b.push_back(uint8_t(acc << (8 - bits)));
    return b;
}

// Archives for the MCGA/VGA picture packer (pick 11) whose packed form or
// claims do not fit their blocks, and neighbours that just fit: a directory
// naming one entry 200 times, an entry claiming 200 rows where 10 follow,
// literals that outgrow their block, pixels alternating with FFh (each FFh
// a run of its own), an entry whose last pixel ends the file and the same
// claiming 16 pixels (a paragraph) more than the file holds.
void vga_packer_seeds() {
    auto archive = [](uint16_t n, const std::vector<uint32_t>& offsets, const Bytes& data) {
        Bytes a(6 + 8 * size_t(n), 0);
        put16(a, 4, n);
        for (size_t i = 0; i < n; i++) {
            std::memcpy(&a[6 + 4 * i], "PICT", 4);
            const uint32_t offset = offsets[i % offsets.size()];
            put16(a, 6 + 4 * size_t(n) + 4 * i, uint16_t(offset));
            put16(a, 8 + 4 * size_t(n) + 4 * i, uint16_t(offset >> 16));
        }
        a.insert(a.end(), data.begin(), data.end());
        return a;
    };
    auto entry = [](uint16_t w, uint16_t h, const Bytes& pixels) {
        Bytes e(16, 0xA5);
        put16(e, 0, w);
        put16(e, 2, h);
        e.insert(e.end(), pixels.begin(), pixels.end());
        return e;
    };
    Bytes lit(2000), alternating(2000);
    for (size_t i = 0; i < lit.size(); i++) lit[i] = uint8_t((i * 7 + 3) % 255), alternating[i] = i % 2 ? 0xFF : uint8_t(i);
    Bytes two = entry(8, 2, Bytes(16, 0x44)), huge = entry(100, 200, Bytes(lit.begin(), lit.begin() + 1000));
    two.insert(two.end(), huge.begin(), huge.end());
    const std::pair<const char*, Bytes> seeds[] = {
        {"slots", archive(200, {0}, entry(50, 40, lit))},
        {"rows", archive(2, {0, 32}, two)},
        {"literals", archive(1, {0}, entry(50, 40, lit))},
        {"alternating", archive(1, {0}, entry(40, 50, alternating))},
        {"edge", archive(1, {0}, entry(9, 2, Bytes(lit.begin(), lit.begin() + 18)))},
        {"edge-short", archive(1, {0}, entry(17, 2, Bytes(lit.begin(), lit.begin() + 18)))},
    };
    for (const auto& [name, bytes] : seeds) {
        Bytes b{11};
        b.insert(b.end(), bytes.begin(), bytes.end());
        seed("game_data", std::string("11-") + name, b);
    }
}

// The Tandy shape-table converters' pick, then 1 for the four-plane one or
// 0 for the byte-a-pixel one, then the table.
constexpr uint8_t TANDY_SHAPES = 12;

// A shape table of entries (width, height, first plane's colour) with the
// pixel bytes given, each entry's bytes following its header.
Bytes shape_table(const std::vector<std::array<uint16_t, 4>>& entries) {
    const size_t n = entries.size();
    Bytes t(6 + 8 * n, 0);
    put16(t, 4, uint16_t(n));
    Bytes data;
    for (size_t i = 0; i < n; i++) {
        const auto [w, h, colour, bytes] = entries[i];
        t[6 + 4 * i] = uint8_t('A' + i), t[7 + 4 * i] = 'S', t[8 + 4 * i] = 'H', t[9 + 4 * i] = 'P';
        put16(t, 6 + 4 * n + 4 * i, uint16_t(data.size()));
        Bytes header(16, 0);
        put16(header, 0, w), put16(header, 2, h);
        header[12] = uint8_t(colour);
        data.insert(data.end(), header.begin(), header.end());
        for (uint16_t k = 0; k < bytes; k++) data.push_back(uint8_t(k * 7 + 3));
    }
    t.insert(t.end(), data.begin(), data.end());
    put16(t, 0, uint16_t(t.size()));
    return t;
}

void tandy_shape_seed(const std::string& name, bool planes, const Bytes& table) {
    Bytes b{TANDY_SHAPES, uint8_t(planes)};
    b.insert(b.end(), table.begin(), table.end());
    seed("game_data", std::to_string(TANDY_SHAPES) + (planes ? "-planes-" : "-bytes-") + name, b);
}

// Tables whose Tandy form or claims pass what the 16-bit sizes give: a
// row of 65534 bytes read from a 30-byte file, three planar entries summed
// to 1006 paragraphs for a 32 KB form, a form past any block, and their
// neighbours that fit.
void tandy_shape_crafted_seeds() {
    tandy_shape_seed("wide-row", false, shape_table({{0xFFFE, 0, 0, 0}}));
    tandy_shape_seed("row-at-end", false, shape_table({{2, 1, 0, 2}}));
    tandy_shape_seed("row-past-count", false, shape_table({{40, 0, 0, 40}}));
    tandy_shape_seed("three-planar", true, shape_table({{80, 100, 1, 8000}, {0x80, 0x100, 1, 0}, {0x705F, 1, 1, 0}}));
    tandy_shape_seed("plane-at-end", true, shape_table({{2, 97, 1, 194}}));
    tandy_shape_seed("past-any-block", true, shape_table({{0xFFFF, 0xFFFF, 1, 1}, {0xFFFF, 0xFFFF, 1, 1}}));
}

// The first byte picks the routine (the run-length decoder 0-3, the
// method-2 decoder 4-7, one program each; the CGA, EGA, Tandy and MCGA/VGA
// packers 8-11; the Tandy shape converters 12; the archive loaders 13-19;
// the block conversion 20; the file loaders 21-32; the song linking 33-36;
// the shape files' conversions 37-39), the rest is the data. Files of at
// most 4 KB keep inputs small.
void game_data_seeds() {
    const SynthGame game = synth_game_build();
    auto starts = [](const std::string& name, const char* prefix) { return name.rfind(prefix, 0) == 0; };
    for (const SynthFile& f : game.files) {
        if (f.bytes.size() > 4096) continue;
        auto as = [&](uint8_t pick) {
            Bytes b{pick};
            b.insert(b.end(), f.bytes.begin(), f.bytes.end());
            seed("game_data", std::to_string(pick) + "-" + f.name, b);
        };
        const std::string& n = f.name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".PAK") == 0 && !f.bytes.empty() && f.bytes[0] == 1)
            for (uint8_t pick = 0; pick < 4; pick++) as(pick);
        if (starts(n, "CPIC") || starts(n, "CUI")) as(8);
        if (starts(n, "EPIC") || starts(n, "EUI")) as(9);
        if (starts(n, "TPIC") || starts(n, "TUI")) {
            as(10);
            for (bool planes : {false, true}) tandy_shape_seed(n, planes, f.bytes);
        }
        if (starts(n, "PIC") || starts(n, "UI")) as(11);
    }
    tandy_shape_crafted_seeds();
    Bytes out;
    for (int i = 0; i < 600; i++) out.push_back(i % 7 == 0 ? 0x7F : i % 3 == 0 ? 0x41 : i % 5 == 0 ? 0x42 : 0x00);
    for (uint8_t pick = 4; pick < 8; pick++)
        for (bool delta : {false, true}) {
            Bytes b{pick};
            const Bytes s = huffman_stream(out, delta);
            b.insert(b.end(), s.begin(), s.end());
            seed("game_data", std::to_string(pick) + (delta ? "-sum" : "-plain"), b);
        }
}

// An archive: the size field, the count, the names, the offsets (entry i
// takes offsets[i % size]) and the data.
Bytes archive_of(uint16_t n, const std::vector<uint32_t>& offsets, const Bytes& data) {
    Bytes a(6 + 8 * size_t(n), 0);
    put16(a, 4, n);
    for (size_t i = 0; i < n; i++) {
        for (size_t k = 0; k < 4; k++) a[6 + 4 * i + k] = uint8_t('A' + (i + k) % 26);
        put16(a, 6 + 4 * size_t(n) + 4 * i, uint16_t(offsets[i % offsets.size()]));
        put16(a, 8 + 4 * size_t(n) + 4 * i, uint16_t(offsets[i % offsets.size()] >> 16));
    }
    a.insert(a.end(), data.begin(), data.end());
    return a;
}

// An entry: its 16-byte header (width, height, the plane colours or the
// layout code at +12 to +15) and its bytes.
Bytes entry_of(uint16_t w, uint16_t h, std::vector<uint8_t> codes, size_t bytes) {
    Bytes e(16, 0);
    put16(e, 0, w), put16(e, 2, h);
    for (size_t k = 0; k < codes.size(); k++) e[12 + k] = codes[k];
    for (size_t i = 0; i < bytes; i++) e.push_back(uint8_t(i * 7 + 3));
    return e;
}

// The archive loader's expansion (picks 13-16, one program each) and column
// conversion (17-19: the MCGA/VGA, EGA and CGA programs) on the synthetic
// game's archives and on directories and entries sized to the 16-bit
// sizes' edges: one entry named 17 times, one of 0 pixels in 16 bits
// before another, entries ending at their file's end and one byte or row
// past it, one too large for a segment, a one-row entry of the layout 2,
// one of no columns whose rows never end, and an entry whose header is
// another entry's pixels.
void archive_loader_seeds(const SynthGame& game) {
    auto as = [](uint8_t first, uint8_t last, const std::string& name, const Bytes& file) {
        for (uint8_t pick = first; pick <= last; pick++) {
            Bytes b{pick};
            b.insert(b.end(), file.begin(), file.end());
            seed("game_data", std::to_string(pick) + "-" + name, b);
        }
    };
    for (const SynthFile& f : game.files) {
        const std::string& n = f.name;
        if (f.bytes.size() > 4096 || n.size() < 4 || n.compare(n.size() - 4, 4, ".ARC") != 0) continue;
        as(13, 19, n, f.bytes);
    }
    auto cat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    as(13, 16, "named-17-times", archive_of(17, {0}, entry_of(40, 200, {1}, 8000)));
    as(13, 16, "wide-then-small", archive_of(2, {0, 16}, cat(entry_of(256, 256, {1}, 0), entry_of(1, 1, {1}, 1))));
    as(13, 16, "planes-at-the-end", archive_of(1, {0}, entry_of(18, 1, {1}, 18)));
    as(13, 16, "plane-past-the-end", archive_of(1, {0}, entry_of(18, 1, {1, 2}, 18)));
    as(13, 16, "entry-past-the-file", archive_of(2, {0, 0x4000}, entry_of(2, 2, {1}, 4)));
    as(13, 16, "too-large", archive_of(1, {0}, entry_of(8190, 1, {1}, 0)));
    as(17, 19, "one-row-layout-2", archive_of(1, {0}, entry_of(100, 1, {0, 0, 0x20}, 100)));
    as(17, 19, "rows-at-the-end", archive_of(1, {0}, entry_of(6, 3, {0, 0, 0x10}, 18)));
    as(17, 19, "row-past-the-end", archive_of(1, {0}, entry_of(6, 4, {0, 0, 0x10}, 18)));
    as(17, 19, "endless-layout-2", archive_of(1, {0}, entry_of(0, 0xFFFF, {0, 0, 0x20}, 0)));
    Bytes turned(16, 0);
    turned[0] = 1, turned[2] = 1, turned[4] = 0x10, turned[8] = 16, turned[11] = 0x10, turned[14] = 0x10;
    as(17, 19, "changed-by-another", archive_of(2, {0, 16}, cat(cat(entry_of(4, 4, {0, 0, 0x10}, 0), turned), {7})));
}

// The block conversion through each program's archive loader (pick 20,
// then the program) on the synthetic game's archives and on entries sized
// to the scratch block's end and the file's: a fill of 16000 bytes and one
// of 16001, two blocks ending at the file's end and one a byte past it, and
// a 65,535-byte block in a file of none.
void block_conversion_seeds(const SynthGame& game) {
    auto as = [](const std::string& name, const Bytes& file) {
        for (uint8_t program = 0; program < 4; program++) {
            Bytes b{20, program};
            b.insert(b.end(), file.begin(), file.end());
            seed("game_data", "20-" + std::to_string(program) + "-" + name, b);
        }
    };
    for (const SynthFile& f : game.files) {
        const std::string& n = f.name;
        if (f.bytes.size() > 4096 || n.size() < 4 || n.compare(n.size() - 4, 4, ".ARC") != 0) continue;
        as(n, f.bytes);
    }
    as("fill-to-the-end", archive_of(1, {0}, entry_of(125, 128, {0, 0, 0x10}, 16000)));
    as("fill-past-the-end", archive_of(1, {0}, entry_of(16001, 1, {0, 0, 0x10}, 16001)));
    as("blocks-at-the-end", archive_of(1, {0}, entry_of(3, 3, {0, 0, 0x30}, 18)));
    as("block-past-the-end", archive_of(1, {0}, entry_of(19, 1, {0, 0, 0x10}, 18)));
    as("widest-block", archive_of(1, {0}, entry_of(0xFFFF, 1, {0, 0, 0x10}, 0)));
}

// A method-1 stream the run stage alone decodes (one escape code, F7h,
// standing for itself as a run of one) claiming `claimed` bytes unpacked;
// at least 20 bytes, as the decoder copies a 16-byte header.
Bytes rle_stream(const Bytes& data, uint32_t claimed) {
    constexpr uint8_t ESCAPE = 0xF7;
    Bytes body;
    for (uint8_t b : data) {
        if (b == ESCAPE) body.push_back(ESCAPE), body.push_back(1);
        body.push_back(b);
    }
    const uint32_t len = uint32_t(body.size());
    Bytes out = {1, uint8_t(claimed), uint8_t(claimed >> 8), uint8_t(claimed >> 16), uint8_t(len), uint8_t(len >> 8),
                 uint8_t(len >> 16), uint8_t(len >> 24), 0x81, ESCAPE};
    out.insert(out.end(), body.begin(), body.end());
    while (out.size() < 20) out.push_back(0);
    return out;
}

Bytes literal_bytes(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = uint8_t((i * 7 + 3) % 0xF0);
    return b;
}

// The file loaders (the packed loader 21-24, the raw loader 25-28, the
// whole-file read into a block 29-32, one program each): the pick, the
// file's 24-bit length (the bytes given, then a filler up to it), the
// routine's own bytes and the file's.
void file_seed(uint8_t first, const std::string& name, uint32_t length, const Bytes& own, const Bytes& file) {
    for (uint8_t pick = first; pick < first + 4; pick++) {
        Bytes b{pick, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16)};
        b.insert(b.end(), own.begin(), own.end());
        b.insert(b.end(), file.begin(), file.end());
        seed("game_data", std::to_string(pick) + "-" + name, b);
    }
}

// The synthetic game's packed files, and files whose sizes pass what the
// 16-bit counts hold with their sound neighbours: a container whose first
// pass claims 8000h bytes where it wrote 10; a two-pass container that
// decodes; a stream claiming C0000h bytes (its block's end wraps past
// FFFFh), one claiming FFFF0h (the block's size and its 16 paragraphs
// wrap) and one claiming what fills the arena; a raw file of C0000h bytes,
// one a paragraph short of the wrap from the arena's start (no room) and
// one that fills the arena; a whole file as long as its block from 16
// bytes in, and one byte longer.
void file_load_seeds(const SynthGame& game) {
    for (const SynthFile& f : game.files) {
        const std::string& n = f.name;
        if (f.bytes.size() > 4096 || n.size() < 4) continue;
        if (n.compare(n.size() - 4, 4, ".PAK") == 0) file_seed(21, n, 0, {}, f.bytes);
        if (n.compare(n.size() - 4, 4, ".RAW") == 0) file_seed(25, n, 0, {}, f.bytes);
    }
    auto cat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    file_seed(21, "pass-claims-more", 0, {}, cat({0x82, 0x10, 0x00, 0x00}, rle_stream(literal_bytes(10), 0x8000)));
    const Bytes final_bytes = literal_bytes(100), inner = rle_stream(final_bytes, 100);
    const uint32_t largest = uint32_t(std::max(inner.size(), final_bytes.size()));
    file_seed(21, "two-passes", 0, {},
              cat({0x82, uint8_t(largest), uint8_t(largest >> 8), 0}, rle_stream(inner, uint32_t(inner.size()))));
    file_seed(21, "block-end-wraps", 0, {}, rle_stream(literal_bytes(19), 0xC0000));
    file_seed(21, "block-size-wraps", 0, {}, rle_stream(literal_bytes(19), 0xFFFF0));
    file_seed(21, "fills-the-arena", 0, {}, rle_stream(literal_bytes(19), 0x56F00));
    file_seed(25, "end-wraps", 0xC0000, {}, {});
    file_seed(25, "a-paragraph-short-of-the-wrap", 0xB7FF0, {}, {});
    file_seed(25, "fills-the-arena", 0x57000, {}, {});
    file_seed(29, "to-the-end", 0, {4, 0, 16}, literal_bytes(48));
    file_seed(29, "a-byte-past-the-end", 0, {4, 0, 16}, literal_bytes(49));
}

// The song linking (33-36, one program each): the pick, the song's entry
// name (4 bytes), the song file's and the bank's lengths, the song file, the
// bank and the samples.
void song_seed(const std::string& name, const char* entry, const Bytes& song, const Bytes& bank, const Bytes& samples) {
    for (uint8_t pick = 33; pick < 37; pick++) {
        Bytes b{pick, 0, 0, 0, 0, uint8_t(song.size()), uint8_t(song.size() >> 8), uint8_t(bank.size()),
                uint8_t(bank.size() >> 8)};
        for (size_t k = 0; k < 4 && entry[k]; k++) b[1 + k] = uint8_t(entry[k]);
        b.insert(b.end(), song.begin(), song.end());
        b.insert(b.end(), bank.begin(), bank.end());
        b.insert(b.end(), samples.begin(), samples.end());
        seed("game_data", std::to_string(pick) + "-" + name, b);
    }
}

// A song file of one song "S" filling the 350-paragraph buffer, whose one
// part "HDR" (the header, the instrument and the track table's name alike)
// lies `from_end` bytes before the file's end, its bytes given.
Bytes song_at_the_end(size_t from_end, const Bytes& part) {
    constexpr size_t FILE = 5600, OUTER = 14, INNER = 14;
    Bytes b(FILE, 0);
    put16(b, 4, 1);
    std::memcpy(&b[6], "S\0\0\0", 4);
    put16(b, 4 + OUTER, 1);
    std::memcpy(&b[6 + OUTER], "HDR\0", 4);
    put16(b, 10 + OUTER, uint16_t(FILE - from_end - OUTER - INNER));
    std::copy(part.begin(), part.end(), b.begin() + long(FILE - from_end));
    return b;
}

// The synthetic game's songs, effects and banks, and songs whose tables
// count past the buffer: an instrument table 16 bytes before the end
// counting 255 and its neighbour whose two end at the buffer's end, and a
// track table counting 255 names from 16 bytes before the end.
void song_seeds(const SynthGame& game) {
    auto file = [&game](const char* name) {
        for (const SynthFile& f : game.files)
            if (f.name == name) return f.bytes;
        fail(std::string("the synthetic game has no ") + name);
    };
    const Bytes songs = file("SONG0.RAW"), effects = file("EFSEQ.SNG"), song_bank = file("SOINS.BNK"),
                effect_bank = file("EFINS.BNK"), samples = file("SAMPS.SMP");
    song_seed("song", "S", songs, song_bank, {});
    song_seed("effect", "EFA", effects, effect_bank, samples);
    const std::string sampled = {'E', 'F', char('A' + synth_sound::SAMPLE_EFFECT)};
    song_seed("sampled-effect", sampled.c_str(), effects, effect_bank, samples);
    Bytes instruments(16, 0);
    put16(instruments, 0, 16);
    instruments[6] = 255;
    song_seed("instruments-past-the-buffer", "S", song_at_the_end(16, instruments), song_bank, {});
    Bytes two(15, 0);
    put16(two, 0, 15);
    two[6] = 2;
    song_seed("instruments-to-the-end", "S", song_at_the_end(15, two), song_bank, {});
    Bytes tracks(16, 0);
    put16(tracks, 0, 16);
    tracks[7] = 255;
    song_seed("tracks-past-the-buffer", "S", song_at_the_end(16, tracks), song_bank, {});
}

// The shape files' conversions (the CGA program's 16-colour one 37 and its
// 256-colour one 38, the EGA program's 39): the synthetic game's shape
// files for each, and a 16-colour entry of FF00h x 1 with no plane, whose
// 16-bit count is negative (FFE4h) where its copy takes a block of its own
// size, beside one of 8 x 2 that fits.
void shape_file_seeds(const SynthGame& game) {
    auto as = [](uint8_t pick, const std::string& name, const Bytes& file) {
        Bytes b{pick};
        b.insert(b.end(), file.begin(), file.end());
        seed("game_data", std::to_string(pick) + "-" + name, b);
    };
    auto ends = [](const std::string& n, const char* ext) {
        const size_t k = std::strlen(ext);
        return n.size() > k && n.compare(n.size() - k, k, ext) == 0;
    };
    for (const SynthFile& f : game.files) {
        const std::string& n = f.name;
        if (f.bytes.size() > 4096) continue;
        if (ends(n, ".R4")) as(37, n, f.bytes);
        if (ends(n, ".R8")) as(38, n, f.bytes);
        if (n.rfind("EPIC", 0) == 0 || n.rfind("EUI", 0) == 0) as(39, n, f.bytes);
    }
    as(37, "negative-count", archive_of(1, {0}, entry_of(0xFF00, 1, {}, 0)));
    as(37, "fits", archive_of(1, {0}, entry_of(8, 2, {1, 2, 3, 4}, 64)));
    as(39, "fits", archive_of(1, {0}, entry_of(8, 2, {1}, 16)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT\n");
        return 2;
    }
    out = argv[1];
    setenv("JABWELL_SOURCE_DIR", JABWELL_SOURCE_DIR, 0);
    // Each corpus made afresh: a seed left from an older run is no seed now.
    for (const char* corpus : {"disk_one", "disk_two", "exe", "settings", "names", "save_note", "game_data"}) {
        std::error_code error;
        std::filesystem::remove_all(out + "/" + corpus, error);
        if (error) fail("cannot clear " + out + "/" + corpus + ": " + error.message());
    }
    TempFolder tmp;
    disk_seeds(tmp);
    exe_seeds(tmp);
    settings_seeds();
    name_seeds();
    save_note_seeds();
    game_data_seeds();
    vga_packer_seeds();
    archive_loader_seeds(synth_game_build());
    block_conversion_seeds(synth_game_build());
    const SynthGame game = synth_game_build();
    file_load_seeds(game);
    song_seeds(game);
    shape_file_seeds(game);
    std::printf("fuzz_seeds: %d seeds in %s\n", written, out.c_str());
    return 0;
}
