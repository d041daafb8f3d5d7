// The program start and frame loop, run whole on fixture games: floppy
// images made with mkfs.fat and mtools, or a plain folder, with a small host
// function standing in for the translated program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/disk_fat12.h"
#include "dos/dos_fills.h"
#include "dos/tests/fixtures/loader_packers.h"
#include "dos/tests/fixtures/loader_tools.h"
#include "game/cga/program.h"
#include "game/ega/program.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"
#include "machine/cpu.h"
#include "system/program_table.h"
#include "system/run_program.h"
#include "testing/synth_program.h"

namespace JABWELL_TEST_ID {

// A plain MZ program: a two-paragraph header and a 64-byte image.
Bytes plain_program() {
    Bytes mz(32 + 64, 0);
    mz[0] = 'M';
    mz[1] = 'Z';
    mz[2] = uint8_t(mz.size());
    mz[4] = 1;         // pages
    mz[8] = 2;         // header paragraphs
    mz[0x0A] = 0x20;   // extra paragraphs needed
    mz[0x0C] = 0xFF;
    mz[0x0D] = 0xFF;
    mz[0x0E] = 4;      // SS
    mz[0x10] = 0x00;   // SP 0100h
    mz[0x11] = 0x01;
    mz[0x14] = 0x10;   // IP
    mz[0x16] = 1;      // CS
    mz[0x18] = 0x1C;
    for (int i = 0; i < 64; ++i) mz[32 + i] = uint8_t(i < 32 ? 0x90 : i);
    return mz;
}

Bytes packed_program(const char* how) {
    MzProgram p;
    if (!mz_parse(plain_program(), &p)) return {};
    if (std::strcmp(how, "exepack") == 0) {
        ExepackStats stats;
        return exepack_encode(p, 0, &stats);
    }
    PkliteStats stats;
    return pklite_encode(p, 0, &stats);
}

// --------------------------------------------------- the test program

constexpr uint16_t WORK = 0x5000;  // the test program's scratch segment
constexpr uint64_t FRAMES = 5;

std::vector<uint64_t> frames_seen;
uint64_t refuse_at = ~0ull;
RegisterBlock regs_at_start;
uint16_t ip_at_start;
uint16_t below_sp[2];
uint32_t ticks_at_start;
uint32_t tandy_page_base_at_start;
uint8_t tandy_crt_page_at_start;
bool in_program_range[4];        // segments 0822h, 0823h, end - 1, end
uint16_t driver_segments_at_start[DRIVER_COUNT];
char split_block_name[9];
bool program_ran;

bool record_frame(void*, uint64_t frame) {
    frames_seen.push_back(frame);
    return frame != refuse_at;
}

uint16_t dos_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    cpu_regs.AX = ax;
    cpu_regs.BX = bx;
    cpu_regs.CX = cx;
    cpu_regs.DS = WORK;
    cpu_regs.DX = dx;
    cpu_int(0x21);
    return cpu_regs.AX;
}

void put_name(const char* name) {
    for (size_t i = 0; i <= std::strlen(name); ++i) cpu_memory[cpu_linear(WORK, uint16_t(i))] = uint8_t(name[i]);
}

// Opens DATA2.DAT from the second disk, saves its bytes as GAME.SAV, polls
// through FRAMES frames and ends with exit code 7.
void file_program() {
    put_name("C:\\QMVU\\DATA2.DAT");
    uint16_t h = dos_call(0x3D00);
    uint16_t n = dos_call(0x3F00, h, 100, 0x100);
    dos_call(0x3E00, h);
    put_name("GAME.SAV");
    h = dos_call(0x3C00);
    dos_call(0x4000, h, n, 0x100);
    dos_call(0x3E00, h);
    while (cpu_frame_count < FRAMES) {
        cpu_cycles += 5000;
        cpu_tick();
    }
    dos_call(0x4C07);
}

// Keeps what the start left and ends at once.
void capture_program() {
    regs_at_start = cpu_regs;
    ip_at_start = cpu_ip;
    below_sp[0] = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP - 4));
    below_sp[1] = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP - 2));
    std::memcpy(&ticks_at_start, &cpu_memory[0x46C], 4);
    tandy_page_base_at_start = cpu_tandy_page_base;
    tandy_crt_page_at_start = cpu_tandy_crt_page;
    // The plain program's image is 4 paragraphs: the range ends at
    // 0823h + 4 + 1000h.
    const uint16_t segs[4] = {0x0822, 0x0823, 0x1826, 0x1827};
    for (int i = 0; i < 4; ++i) {
        cpu_memory[4 * 0x60 + 2] = uint8_t(segs[i]);
        cpu_memory[4 * 0x60 + 3] = uint8_t(segs[i] >> 8);
        in_program_range[i] = cpu_vector_in_program(0x60);
    }
    for (int i = 0; i < DRIVER_COUNT; ++i) driver_segments_at_start[i] = *driver_table[i].segment;
    // A block split off after the program shrinks its own carries the
    // owner name in its MCB.
    dos_call(0x4A00, 0x1000);
    uint16_t block = dos_call(0x4800, 0x10);
    std::memcpy(split_block_name, &cpu_memory[cpu_linear(uint16_t(block - 1), 8)], 8);
    split_block_name[8] = 0;
}

// Polls for ever; only the host's stop ends it.
void endless_program() {
    program_ran = true;
    for (;;) {
        cpu_cycles += 5000;
        cpu_tick();
    }
}

// The loaders' notes of a run, as the game's loaders give them: a packed
// file decoded at 60000h, a raw one at 61000h holding an entry that the
// archive at 60000h's look-up gave, the damaged-file stop about that
// entry; then the same kinds of note from a shadow frame, which the run
// never saw.
void notes_program() {
    cpu_loaded_hook("PIC.ARC", 0x60000, 0x60100);
    cpu_loaded_hook("OLD.RAW", 0x61000, 0x61100);
    cpu_entry_found_hook(0x61010, 0x60000);
    cpu_damaged_hook(0x61010);
    cpu_shadow_run = 1;
    cpu_loaded_hook("SHADOW.DAT", 0x62000, 0x62100);
    cpu_entry_found_hook(0x62010, 0x61000);
    cpu_damaged_hook(0x62010);
    cpu_shadow_run = 0;
}

bool dispatch_none(uint16_t, uint16_t) { return false; }

void ran_program() { program_ran = true; }

class RunProgramTest : public ::testing::Test {
public:
    TempFolder tmp;
    std::string game, save;
    LaunchRecord launch{};

    void SetUp() override {
        game = tmp.file("game");
        save = tmp.file("save");
        std::filesystem::create_directories(game);
        std::filesystem::create_directories(save);
        frames_seen.clear();
        refuse_at = ~0ull;
        launch.game_folder = game.c_str();
        launch.frame_callback = record_frame;
        launch.cycles_per_ms = 22000;
        launch.save_folder = save.c_str();
        program_table_override(0, file_program, dispatch_none);
    }
    void TearDown() override {
        program_table_restore();
        exe_free_images();
    }

    // A 360 KB FAT12 image holding the files, made by the real tools; false
    // when they are missing (a failing tool fails the test).
    bool make_image(const std::string& image, const std::vector<std::pair<std::string, Bytes>>& files) {
        std::string mkfs = find_tool("mkfs.fat"), mcopy = find_tool("mcopy");
        if (mkfs.empty() || mcopy.empty()) return false;
        std::filesystem::remove(image);
        EXPECT_EQ(run_tool({mkfs, "-C", image, "360"}), 0);
        for (const auto& f : files) {
            std::string src = tmp.file("src-" + f.first);
            write_file(src, f.second);
            EXPECT_EQ(run_tool({mcopy, "-i", image, src, "::" + f.first}, nullptr, {"MTOOLS_SKIP_CHECK=1"}), 0);
        }
        return true;
    }
    bool make_disks(const Bytes& program) {
        return make_image(game + "/disk1.img", {{"ZQKMCGA.EXE", program}}) &&
               make_image(game + "/DISK2.IMG", {{"DATA2.DAT", Bytes{'r', 'o', 'u', 'n', 'd', ' ', '2'}}});
    }
    std::string text(const std::string& path) {
        Bytes b = read_file(path);
        return std::string(b.begin(), b.end());
    }
    std::vector<uint64_t> first_frames(uint64_t n) {
        std::vector<uint64_t> v;
        for (uint64_t i = 0; i < n; ++i) v.push_back(i);
        return v;
    }
};

TEST_F(RunProgramTest, RunsFromImagesPlainAndPacked) {
    for (const char* how : {"plain", "exepack", "pklite"}) {
        SCOPED_TRACE(how);
        Bytes program = std::strcmp(how, "plain") == 0 ? plain_program() : packed_program(how);
        ASSERT_FALSE(program.empty());
        if (!make_disks(program)) GTEST_SKIP() << "mkfs.fat or mcopy is missing";
        std::filesystem::remove(save + "/GAME.SAV");
        frames_seen.clear();
        EXPECT_EQ(exe_run_program(&launch), 7) << cpu_start_error;
        EXPECT_EQ(frames_seen, first_frames(FRAMES));
        EXPECT_EQ(text(save + "/GAME.SAV"), "round 2");
        EXPECT_FALSE(std::filesystem::exists(game + "/GAME.SAV"));
        EXPECT_EQ(cpu_memory[cpu_linear(PROGRAM_LOAD_SEGMENT, 0x20)], 0x20);  // the image is in place
    }
}

TEST_F(RunProgramTest, RunsFromAFolderAndWritesIntoIt) {
    write_file(game + "/zqkmcga.exe", plain_program());
    write_text(game + "/Data2.Dat", "round 2");
    EXPECT_EQ(exe_run_program(&launch), 7) << cpu_start_error;
    EXPECT_EQ(frames_seen, first_frames(FRAMES));
    EXPECT_EQ(text(game + "/GAME.SAV"), "round 2");
    EXPECT_TRUE(std::filesystem::is_empty(save));
}

TEST_F(RunProgramTest, StartRegistersAndProgramChoice) {
    for (const char* name : {"ZQKMCGA.EXE", "ZQKEGA.EXE", "ZQKCGA.EXE", "ZQKTDY.EXE"})
        write_file(game + "/" + name, plain_program());
    for (int row = 0; row < PROGRAM_COUNT; ++row) program_table_override(row, capture_program, dispatch_none);
    struct Case {
        const char* name;
        int row;
        uint16_t data_segment;
        uint32_t cga_wait;
        const char* owner;
        uint32_t tandy_page_base;  // from BIOS byte 48Ah, 3Fh on the Tandy: pages 7 and 7
    } cases[] = {
        {nullptr, 0, 0x3173, 0, "ZQKMCGA", 0}, {"zqktdy.exe", 3, 0x32AF, 0, "ZQKTDY", 0x9C000},
        {"ZQKCGA.EXE", 2, 0x3308, 60, "ZQKCGA", 0}, {"ZqkEga.Exe", 1, 0x369E, 0, "ZQKEGA", 0},
        {"OTHER.EXE", 0, 0x3173, 0, "ZQKMCGA", 0},
    };
    launch.epoch = 86400 * 365 + 3600;  // an hour after midnight
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(none)");
        launch.program_name = c.name;
        for (const DriverEntry& d : driver_table) *d.segment = 0x4321;  // left by an earlier run
        EXPECT_EQ(exe_run_program(&launch), 0) << cpu_start_error;
        EXPECT_EQ(cpu_running_program, c.row);
        EXPECT_EQ(cpu_video_card, c.row);
        EXPECT_EQ(cpu_data_segment, c.data_segment);
        EXPECT_EQ(cpu_cga_wait, c.cga_wait);
        const RegisterBlock& r = regs_at_start;
        EXPECT_EQ(r.CS, PROGRAM_LOAD_SEGMENT + 1);
        EXPECT_EQ(ip_at_start, 0x10);
        EXPECT_EQ(r.SS, PROGRAM_LOAD_SEGMENT + 4);
        EXPECT_EQ(r.SP, 0x100);
        EXPECT_EQ(r.AX, 0);
        EXPECT_EQ(r.CX, 0x00FF);
        EXPECT_EQ(r.DX, PSP_SEGMENT);
        EXPECT_EQ(r.SI, 0x10);
        EXPECT_EQ(r.DI, 0x100);
        EXPECT_EQ(r.BP, 0x091C);
        EXPECT_EQ(r.DS, PSP_SEGMENT);
        EXPECT_EQ(r.ES, PSP_SEGMENT);
        EXPECT_EQ(r.IF, 1);
        EXPECT_EQ(r.CF | r.ZF | r.SF | r.OF | r.DF, 0);
        EXPECT_EQ(below_sp[0], 0x10);                        // IP
        EXPECT_EQ(below_sp[1], PROGRAM_LOAD_SEGMENT + 1);    // CS above it
        EXPECT_EQ(ticks_at_start, 65543u);                   // 3600 x 18.2065, truncated
        EXPECT_EQ(tandy_page_base_at_start, c.tandy_page_base);
        if (c.row == 3) {
            EXPECT_EQ(tandy_crt_page_at_start, 7);
        }
        EXPECT_EQ(std::vector<bool>(in_program_range, in_program_range + 4), (std::vector<bool>{false, true, true, false}));
        for (uint16_t seg : driver_segments_at_start) EXPECT_EQ(seg, 0);
        EXPECT_STREQ(split_block_name, c.owner);
    }
    launch.epoch = -86400 * 3 + 3600;  // before 1970: the same time of day
    EXPECT_EQ(exe_run_program(&launch), 0);
    EXPECT_EQ(ticks_at_start, 65543u);
}

TEST_F(RunProgramTest, StartFailuresGiveTheirTextsAndMinusTwo) {
    const Bytes program = plain_program();  // 96 bytes, all of them its header's image
    const Bytes cut(program.begin(), program.begin() + 72);
    Bytes changed = program;
    changed[0] = 'X';
    Bytes other_kind = program;  // a header whose image ends inside the header itself
    other_kind[2] = 16;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Bytes>> disk1;  // none: the folder form
        const Bytes* folder_program;                      // the folder form's file, if any
        std::string expected;                             // the start error
        bool damaged;                                     // said as damage: no other program to choose
    } cases[] = {
        {"missing from the disks", {{"OTHER.DAT", Bytes{1}}}, nullptr, game + ": ZQKMCGA.EXE is not on the disks", false},
        {"another kind of program", {{"ZQKMCGA.EXE", other_kind}}, nullptr,
         game + ": ZQKMCGA.EXE on the disks is not a program this loads", false},
        {"not a program", {{"ZQKMCGA.EXE", Bytes{'j', 'u', 'n', 'k'}}}, nullptr,
         game + ": ZQKMCGA.EXE on the disks is damaged: its first bytes are not a program's header", true},
        {"one byte", {{"ZQKMCGA.EXE", Bytes{'M'}}}, nullptr,
         game + ": ZQKMCGA.EXE on the disks is damaged: its first bytes are not a program's header", true},
        {"its first byte changed", {{"ZQKMCGA.EXE", changed}}, nullptr,
         game + ": ZQKMCGA.EXE on the disks is damaged: its first bytes are not a program's header", true},
        {"empty", {{"ZQKMCGA.EXE", Bytes{}}}, nullptr, game + ": ZQKMCGA.EXE on the disks is damaged: it is empty (0 bytes)",
         true},
        {"cut short", {{"ZQKMCGA.EXE", cut}}, nullptr,
         game + ": ZQKMCGA.EXE on the disks is damaged: it was cut short: 72 bytes of the 96 its header gives", true},
        {"missing from the folder", {}, nullptr, "cannot load " + game + "/zqkmcga.exe", false},
        {"cut short in the folder", {}, &cut,
         game + "/ZQKMCGA.EXE is damaged: it was cut short: 72 bytes of the 96 its header gives", true},
        {"its first byte changed in the folder", {}, &changed, game + "/ZQKMCGA.EXE is damaged: its first bytes are not a program's header",
         true},
        {"another kind in the folder", {}, &other_kind, "cannot load " + game + "/ZQKMCGA.EXE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(game);
        std::filesystem::create_directories(game);
        if (!c.disk1.empty()) {
            if (!make_image(game + "/disk1.img", c.disk1) || !make_image(game + "/disk2.img", {}))
                GTEST_SKIP() << "mkfs.fat or mcopy is missing";
        }
        if (c.folder_program) write_file(game + "/ZQKMCGA.EXE", *c.folder_program);
        EXPECT_EQ(exe_run_program(&launch), EXE_START_FAILED);
        EXPECT_EQ(std::string(cpu_start_error), c.expected);
        EXPECT_EQ(exe_start_damaged, c.damaged);
        EXPECT_TRUE(frames_seen.empty());
    }

    // An empty program file in the folder form is said as empty.
    std::filesystem::remove_all(game);
    std::filesystem::create_directories(game);
    write_file(game + "/ZQKMCGA.EXE", Bytes{});
    EXPECT_EQ(exe_run_program(&launch), EXE_START_FAILED);
    EXPECT_EQ(std::string(cpu_start_error), game + "/ZQKMCGA.EXE is damaged: it is empty (0 bytes)");

    // A root directory whose first sector is zeroed has lost the program's
    // entry: said as the image's damaged directory.
    std::filesystem::remove_all(game);
    std::filesystem::create_directories(game);
    if (make_image(game + "/disk1.img", {{"ZQKMCGA.EXE", program}, {"OTHER.DAT", Bytes(700, 1)}}) &&
        make_image(game + "/disk2.img", {})) {
        Bytes image = read_file(game + "/disk1.img");
        DiskLayout layout;
        ASSERT_EQ(disk_layout(image.data(), image.size(), &layout), nullptr);
        std::fill_n(image.begin() + long(layout.root_start), layout.sector_size, uint8_t(0));
        write_file(game + "/disk1.img", image);
        EXPECT_EQ(exe_run_program(&launch), EXE_START_FAILED);
        EXPECT_EQ(std::string(cpu_start_error),
                  game + "/disk1.img: its directory is damaged: 2 clusters in use belong to no file in it; ZQKMCGA.EXE is "
                         "not on the disks, and may be among the files it lost");
        EXPECT_TRUE(exe_start_damaged);
    }

    // Images without files: the program is looked for on them only, even
    // when the game folder holds it.
    std::filesystem::remove_all(game);
    std::filesystem::create_directories(game);
    write_file(game + "/ZQKMCGA.EXE", plain_program());
    if (make_image(game + "/disk1.img", {}) && make_image(game + "/disk2.img", {})) {
        EXPECT_EQ(exe_run_program(&launch), EXE_START_FAILED);
        EXPECT_EQ(std::string(cpu_start_error), game + ": ZQKMCGA.EXE is not on the disks");
    }

    // Images that cannot be read.
    write_text(game + "/disk1.img", "not a floppy");
    write_text(game + "/disk2.img", "not a floppy");
    EXPECT_EQ(exe_run_program(&launch), EXE_START_FAILED);
    EXPECT_NE(std::string(cpu_start_error), "");

}

// A program of P's whose data holds `name` at its records table's name and
// sound names at P's other file names, as the loader places it.
template <class P>
Bytes program_with_records_name(const std::string& name) {
    ProgramImageOf<P::dgroup, 0x1000> image;
    image.ds_text(P::ds::disk_check_file, "DISK.DAT");
    image.ds_text(P::ds::career_data_name, "CAREER.DAT");
    image.ds_text(P::ds::career_table_name, name.c_str());
    return image.file();
}

// The records table's name in each program's own data, damaged both ways
// (no end within its 8.3 length, a character no DOS name has) beside the
// good names: a damaged one is said at start as the program's damage and
// the game does not start; a sound one starts it.
template <class P>
void records_names_of(RunProgramTest& t, int row) {
    const std::string file = program_table[row].file_name, game = t.game;
    char at[5];
    std::snprintf(at, sizeof at, "%04X", P::ds::career_table_name);
    const std::string damaged = std::string(": its file name for the records table (DS:") + at + ") is no DOS file's name: ";
    const struct Case {
        const char* what;
        std::string name;
        std::string shown;  // empty: the program starts
    } cases[] = {
        {"an 8.3 name of the full 8 and 3", "ABCDEFGH.XYZ", ""},
        {"a name after the game's drive and folder", "C:\\QMVU\\RECORDS.DAT", ""},
        {"no end within its 8.3 length", std::string(196, 'A') + ".DAT", "AAAAAAAAAAAAAAAA..."},
        {"one character past 8.3", "ABCDEFGHI.DAT", "ABCDEFGHI.DAT"},
        {"a control code", "RECO\x01" "DS.DAT", "RECO?DS.DAT"},
        {"a character no DOS name has", "RECORDS.D*T", "RECORDS.D*T"},
    };
    t.launch.program_name = file.c_str();
    for (const Case& c : cases) {
        SCOPED_TRACE(file + ": " + c.what);
        std::filesystem::remove_all(game);
        std::filesystem::create_directories(game);
        write_file(game + "/" + file, program_with_records_name<P>(c.name));
        program_ran = false;
        program_table_override(row, ran_program, dispatch_none);
        if (c.shown.empty()) {
            EXPECT_EQ(exe_run_program(&t.launch), 0) << cpu_start_error;
            EXPECT_TRUE(program_ran);
            continue;
        }
        EXPECT_EQ(exe_run_program(&t.launch), EXE_START_FAILED);
        EXPECT_EQ(std::string(cpu_start_error), game + "/" + file + " is damaged" + damaged + c.shown);
        EXPECT_TRUE(exe_start_damaged);
        EXPECT_FALSE(program_ran);
    }

    // On the disks, as a copy of a floppy written over in place gives it.
    std::filesystem::remove_all(game);
    std::filesystem::create_directories(game);
    if (!t.make_image(game + "/disk1.img", {{file, program_with_records_name<P>(std::string(196, 'A') + ".DAT")}}) ||
        !t.make_image(game + "/disk2.img", {}))
        GTEST_SKIP() << "mkfs.fat or mcopy is missing";
    program_ran = false;
    EXPECT_EQ(exe_run_program(&t.launch), EXE_START_FAILED);
    EXPECT_EQ(std::string(cpu_start_error), game + ": " + file + " on the disks is damaged" + damaged + "AAAAAAAAAAAAAAAA...");
    EXPECT_TRUE(exe_start_damaged);
    EXPECT_FALSE(program_ran);
}

TEST_F(RunProgramTest, ADamagedFileNameInTheProgramsDataIsSaidAtStart) {
    records_names_of<Vga>(*this, 0);
    records_names_of<Ega>(*this, 1);
    records_names_of<Cga>(*this, 2);
    records_names_of<Tandy>(*this, 3);
}

// A launch without a game folder takes the program from the working folder
// as a folder of files: images there are not the game's disks.
TEST_F(RunProgramTest, NoGameFolderIsTheWorkingFolderWithoutImages) {
    if (!make_disks(plain_program())) GTEST_SKIP() << "mkfs.fat or mcopy is missing";
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(game);
    launch.game_folder = nullptr;
    const int32_t without_file = exe_run_program(&launch);
    const std::string error = cpu_start_error;
    write_file("ZQKMCGA.EXE", plain_program());
    write_text("DATA2.DAT", "folder");
    const int32_t with_file = exe_run_program(&launch);
    const std::string saved = text("GAME.SAV");
    std::filesystem::current_path(was);
    EXPECT_EQ(without_file, EXE_START_FAILED);
    EXPECT_EQ(error, "cannot load ./zqkmcga.exe");
    EXPECT_EQ(with_file, 7) << cpu_start_error;
    EXPECT_EQ(saved, "folder");
    EXPECT_TRUE(std::filesystem::is_empty(save)) << "no save folder without the images";
}

// The loaders' notes reach the DOS layer's record of the run's fills, so
// that a damaged-file stop names the file; a shadow frame's do not.
TEST_F(RunProgramTest, TheLoadersNotesAreKeptOutsideShadowFrames) {
    write_file(game + "/ZQKMCGA.EXE", plain_program());
    program_table_override(0, notes_program, dispatch_none);
    EXPECT_EQ(exe_run_program(&launch), 0) << cpu_start_error;
    const char* raw = dos_file_filling(0x61000);
    EXPECT_STREQ(raw ? raw : "(none)", "OLD.RAW");
    EXPECT_EQ(dos_file_filling(0x62000), nullptr) << "the shadow frame's fill";
    const char* damaged = dos_damaged_file();
    EXPECT_STREQ(damaged ? damaged : "(none)", "PIC.ARC") << "the entry's archive, not the shadow frame's";
}

TEST_F(RunProgramTest, TheFrameCallbackStopsTheRun) {
    write_file(game + "/ZQKMCGA.EXE", plain_program());
    program_table_override(0, endless_program, dispatch_none);
    refuse_at = 2;
    EXPECT_EQ(exe_run_program(&launch), EXE_RUN_STOPPED);
    EXPECT_EQ(frames_seen, first_frames(3));

    // Refused while catching up to the start tick: no game code runs.
    frames_seen.clear();
    refuse_at = 1;
    launch.start_tick = 1193182;  // a second in: about 70 frames
    EXPECT_EQ(exe_run_program(&launch), EXE_RUN_STOPPED);
    EXPECT_EQ(frames_seen, first_frames(2));

    // A start tick exactly at the end of frame 0 ends it while catching up;
    // one tick earlier the program runs first. At 596591 cycles a
    // millisecond, 500 cycles are exactly one PIT tick.
    const uint64_t end_of_frame_0 = (428590974400ull >> 3) / 3146875;
    launch.cycles_per_ms = 596591;
    refuse_at = 0;
    for (uint64_t start : {end_of_frame_0 - 1, end_of_frame_0}) {
        program_ran = false;
        frames_seen.clear();
        launch.start_tick = start;
        EXPECT_EQ(exe_run_program(&launch), EXE_RUN_STOPPED);
        EXPECT_EQ(frames_seen, first_frames(1));
        EXPECT_EQ(program_ran, start < end_of_frame_0) << "start tick " << start;
    }
    launch.cycles_per_ms = 22000;

    // Caught up: the first frame the program ends continues the count.
    frames_seen.clear();
    refuse_at = ~0ull;
    program_table_override(0, file_program, dispatch_none);
    write_text(game + "/DATA2.DAT", "x");
    launch.start_tick = 50000;  // past frame 2 of the MCGA/VGA program (17024 PIT ticks each)
    EXPECT_EQ(exe_run_program(&launch), 7);
    EXPECT_EQ(frames_seen, first_frames(FRAMES));
}

}  // namespace
