// The int 21h file functions: handles, reads, writes, seeks, find first, the
// FCB functions, IOCTL, overlays, the stack residue and snapshots.
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/dos_fills.h"
#include "dos/tests/files_fixture.h"
#include "platform/files.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace JABWELL_TEST_ID {

uint8_t jft(int slot) { return cpu_memory[cpu_linear(PSP_SEGMENT, uint16_t(0x18 + slot))]; }
uint16_t word(uint16_t seg, uint16_t off) { return cpu_read_word(seg, off); }

TEST_F(FilesTest, PresetDevicesAndClosingCon) {
    EXPECT_EQ(dos_file_table[1].refs, 6);
    EXPECT_EQ(close(0), 6);  // AL = the count before the decrease
    EXPECT_EQ(dos_file_table[1].refs, 5);
    EXPECT_EQ(jft(0), 0xFF);
    EXPECT_EQ(close(0), -6);
    // A device reads nothing, takes every byte written and seeks to 0.
    EXPECT_EQ(read(1, 10), "");
    EXPECT_EQ(write(1, "hello"), 5);
    EXPECT_EQ(seek(1, 0, 99), 0);
}

// What the program writes to the screen is kept for the player (writes to
// CON and function 09h, not the printer's or a file's bytes, and nothing a
// shadow frame writes), its last 4096 bytes, until the next start; so is
// the last name an open did not find.
TEST_F(FilesTest, TheScreenTextAndTheLastMissingFileAreKept) {
    write_text(game + "/data.bin", "");
    int file = open("DATA.BIN", 2);
    ASSERT_GE(file, 0);
    EXPECT_EQ(write(1, "Loading\r\n"), 9);
    EXPECT_EQ(write(4, "to the printer"), 14);
    EXPECT_EQ(write(file, "to a file"), 9);
    put_text(DS, NAME_AT, "Abnormal$not this");
    cpu_regs.DS = DS;
    cpu_regs.DX = NAME_AT;
    call(0x09);
    cpu_shadow_run = 1;
    EXPECT_EQ(write(2, "in a shadow frame"), 17);
    EXPECT_LT(open("GHOST.DAT"), 0);
    cpu_shadow_run = 0;
    EXPECT_STREQ(dos_console_text(), "Loading\r\nAbnormal");
    EXPECT_STREQ(dos_missing_file(), "");
    EXPECT_LT(open("C:\\QMVU\\TDY7.DRV"), 0);
    EXPECT_TRUE(dos_missed_after_read());  // the miss is the last thing it did with its files
    const int again = open("DATA.BIN");
    EXPECT_GE(again, 0);  // found: the missing name stays
    EXPECT_STREQ(dos_missing_file(), "C:\\QMVU\\TDY7.DRV");
    EXPECT_FALSE(dos_missed_after_read());  // a file found after it: the miss was a probe it went on from
    EXPECT_EQ(read(again, 4), "to a");
    EXPECT_STREQ(dos_last_read_file(), "DATA.BIN");
    EXPECT_FALSE(dos_missed_after_read());
    cpu_shadow_run = 1;
    EXPECT_LT(open("GHOST.DAT"), 0);  // a shadow frame's miss is not the run's
    cpu_shadow_run = 0;
    EXPECT_FALSE(dos_missed_after_read());

    const std::string tail = std::string(4100, 'x') + "the end";
    EXPECT_EQ(write(2, tail), int(tail.size()));
    const std::string kept = dos_console_text();
    EXPECT_EQ(kept.size(), 4096u);
    EXPECT_EQ(kept, ("Loading\r\nAbnormal" + tail).substr(17 + tail.size() - 4096));

    use_folder_form();  // the next start
    EXPECT_STREQ(dos_console_text(), "");
    EXPECT_STREQ(dos_missing_file(), "");
    EXPECT_STREQ(dos_last_read_file(), "");
    EXPECT_FALSE(dos_missed_after_read());
}

// A name missed at two opens in a row is the program asking again: told
// each time it is missed again, by its last component. An open that finds
// its file, or misses another name, comes between; a shadow frame's opens
// are not the run's.
std::vector<std::string> asked_again;
void note_asked_again(const char* name) { asked_again.push_back(name); }

TEST_F(FilesTest, ANameMissedAgainAtTheNextOpenIsTold) {
    write_text(game + "/data.bin", "to a");
    asked_again.clear();
    dos_asked_again_hook = note_asked_again;
    EXPECT_LT(open("PIC08.ARC"), 0);
    EXPECT_LT(open("C:\\GAME\\pic08.arc"), 0);  // another path
    EXPECT_LT(open("C:\\GAME\\PIC08.ARC"), 0);  // the same in another case
    EXPECT_EQ(asked_again, std::vector<std::string>{"PIC08.ARC"});
    EXPECT_LT(open("OTHER.DAT"), 0);
    EXPECT_LT(open("PIC08.ARC"), 0);
    EXPECT_GE(open("DATA.BIN"), 0);
    EXPECT_LT(open("PIC08.ARC"), 0);
    cpu_shadow_run = 1;
    EXPECT_GE(open("DATA.BIN"), 0);
    EXPECT_LT(open("PIC08.ARC"), 0);
    cpu_shadow_run = 0;
    EXPECT_EQ(asked_again, std::vector<std::string>{"PIC08.ARC"});
    EXPECT_LT(open("pic08.arc"), 0);
    EXPECT_LT(open("PIC08.ARC"), 0);
    EXPECT_EQ(asked_again, (std::vector<std::string>{"PIC08.ARC", "pic08.arc", "PIC08.ARC"}));
    dos_asked_again_hook = nullptr;
}

// A file of 0 bytes is found and opens, so no miss says it: it is the file
// the program dealt with from its open until a read gives it bytes or an
// open misses, in the folder and on an image alike; opened again at the
// next open (the prompt the game shows for a file its size says is not
// there), it is told as asked for again. A file with bytes between, or a
// shadow frame's opens, are not. The last empty file opened is kept for the
// run; the last file found is unread until a read gives bytes.
TEST_F(FilesTest, AnEmptyFileIsTheOneDealtWithAndItsNextOpenIsAskingAgain) {
    for (bool images : {false, true}) {
        SCOPED_TRACE(images ? "images" : "folder");
        std::memset(&cpu_memory[cpu_linear(PSP_SEGMENT, 0x1D)], 0xFF, 15);  // the handles of the run before closed
        if (images) {
            use_images({{"PIC08.ARC", ""}, {"PALS.ARC", "pals"}});
        } else {
            write_text(game + "/PIC08.ARC", "");
            write_text(game + "/PALS.ARC", "pals");
            use_folder_form();
        }
        asked_again.clear();
        dos_asked_again_hook = note_asked_again;
        const int pals = open("PALS.ARC");
        EXPECT_STREQ(dos_unread_file(), "PALS.ARC");  // found, no bytes read yet
        EXPECT_EQ(read(pals, 4), "pals");
        EXPECT_STREQ(dos_unread_file(), "");
        EXPECT_STREQ(dos_empty_file(), "");
        EXPECT_STREQ(dos_empty_file_opened(), "");
        const int empty = open("C:\\GAME\\PIC08.ARC");
        ASSERT_GE(empty, 0);
        EXPECT_STREQ(dos_empty_file(), "PIC08.ARC");
        EXPECT_EQ(read(empty, 16), "");  // reads nothing: still the file it deals with
        EXPECT_STREQ(dos_empty_file(), "PIC08.ARC");
        EXPECT_TRUE(asked_again.empty());
        EXPECT_GE(open("pic08.arc"), 0);
        EXPECT_EQ(asked_again, std::vector<std::string>{"pic08.arc"});
        EXPECT_GE(open("PALS.ARC"), 0);  // another file's open between: not asking again
        EXPECT_GE(open("PIC08.ARC"), 0);
        cpu_shadow_run = 1;
        EXPECT_GE(open("PIC08.ARC"), 0);
        cpu_shadow_run = 0;
        EXPECT_EQ(asked_again, std::vector<std::string>{"pic08.arc"});
        EXPECT_EQ(read(pals, 4), "");  // at the file's end: no bytes
        EXPECT_STREQ(dos_empty_file(), "PIC08.ARC");
        EXPECT_EQ(seek(pals, 0, 0), 0);
        EXPECT_EQ(read(pals, 4), "pals");  // bytes read after it
        EXPECT_STREQ(dos_empty_file(), "");
        EXPECT_STREQ(dos_unread_file(), "");
        EXPECT_GE(open("PIC08.ARC"), 0);
        EXPECT_LT(open("GHOST.DAT"), 0);  // a miss after it
        EXPECT_STREQ(dos_empty_file(), "");
        EXPECT_STREQ(dos_unread_file(), "PIC08.ARC");  // the last found, not read, a miss after it
        cpu_shadow_run = 1;
        EXPECT_GE(open("PALS.ARC"), 0);  // a shadow frame's open: not the run's
        cpu_shadow_run = 0;
        EXPECT_STREQ(dos_unread_file(), "PIC08.ARC");
        // The last empty file opened in the run, whatever came after.
        EXPECT_STREQ(dos_empty_file_opened(), "PIC08.ARC");
        dos_asked_again_hook = nullptr;
        dos_close_all();
    }
    use_folder_form();
    EXPECT_STREQ(dos_empty_file(), "");
    EXPECT_STREQ(dos_empty_file_opened(), "");
    EXPECT_STREQ(dos_unread_file(), "");
}

// A load that leaves a file unread as longer than its room is kept by the
// file's name and the file a read filled the room with (none for bytes no
// read filled, nor the program's image), until the next start.
TEST_F(FilesTest, AFileTooLongForItsRoomIsKeptWithTheRoomsFile) {
    write_text(game + "/EFINS.BNK", "effects");
    write_text(game + "/FBNK.BNK", "the fight's bank");
    use_folder_form();
    EXPECT_STREQ(dos_refused_file(), "");
    const int effects = open("efins.BNK");
    EXPECT_EQ(read(effects, 16), "effects");
    const int fight = open("fbnk.BNK");
    dos_note_refused(uint16_t(fight), cpu_linear(DS, BUF_AT));
    EXPECT_STREQ(dos_refused_file(), "fbnk.BNK");
    EXPECT_STREQ(dos_refused_room_file(), "efins.BNK");
    dos_note_refused(uint16_t(fight), cpu_linear(0x9000, 0));  // bytes no read filled
    EXPECT_STREQ(dos_refused_room_file(), "");
    dos_fill_program("ZQKMCGA.EXE", cpu_linear(0x9000, 0), 0x100);
    dos_note_refused(uint16_t(fight), cpu_linear(0x9000, 0));  // the program's image
    EXPECT_STREQ(dos_refused_room_file(), "");
    dos_note_refused(0xFF, cpu_linear(DS, BUF_AT));  // no file behind the handle: nothing new
    EXPECT_STREQ(dos_refused_file(), "fbnk.BNK");
    dos_close_all();
    use_folder_form();
    EXPECT_STREQ(dos_refused_file(), "");
    EXPECT_STREQ(dos_refused_room_file(), "");
}

// Which file filled which bytes: the program's image, then each read (not
// a shadow frame's), the newest over the older, a read past the segment's
// end wrapping as its stores do; all forgotten at the next start.
TEST_F(FilesTest, TheFileThatFilledEachByteIsKept) {
    write_text(game + "/first.dat", std::string(64, 'a'));
    write_text(game + "/second.dat", std::string(64, 'b'));
    dos_fill_program("ZQKMCGA.EXE", 0x08230, 0x20000);
    const uint32_t buf = cpu_linear(DS, BUF_AT);
    bool program = false;
    EXPECT_STREQ(dos_file_filling(buf, &program), "ZQKMCGA.EXE");
    EXPECT_TRUE(program);
    const int first = open("FIRST.DAT"), second = open("SECOND.DAT");
    EXPECT_EQ(rw(0x3F, first, 16), 16);
    EXPECT_EQ(rw(0x3F, first, 16, uint16_t(BUF_AT + 16)), 16);  // goes on where the last read ended
    EXPECT_EQ(rw(0x3F, second, 8, uint16_t(BUF_AT + 8)), 8);
    EXPECT_EQ(rw(0x3F, second, 16, 0xFFF8), 16);
    cpu_shadow_run = 1;
    EXPECT_EQ(rw(0x3F, second, 8), 8);
    cpu_shadow_run = 0;
    const struct {
        uint32_t at;
        const char* file;
        bool program;
    } cases[] = {
        {buf, "FIRST.DAT", false},           {buf + 8, "SECOND.DAT", false},
        {buf + 15, "SECOND.DAT", false},     {buf + 16, "FIRST.DAT", false},
        {buf + 31, "FIRST.DAT", false},      {buf + 32, "ZQKMCGA.EXE", true},
        {cpu_linear(DS, 0xFFFF), "SECOND.DAT", false}, {cpu_linear(DS, 0x0007), "SECOND.DAT", false},
        {cpu_linear(DS, 0x0008), "ZQKMCGA.EXE", true}, {0x08230 + 0x20000, nullptr, false},
        {0x0822F, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const char* file = dos_file_filling(c.at, &program);
        EXPECT_STREQ(file ? file : "(none)", c.file ? c.file : "(none)");
        EXPECT_EQ(program, c.program);
    }
    EXPECT_STREQ(dos_program_file(), "ZQKMCGA.EXE");
    use_folder_form();  // the next start
    EXPECT_EQ(dos_file_filling(buf), nullptr);
    EXPECT_STREQ(dos_program_file(), "");
}

// The file a damaged-file stop points at: for bytes an archive look-up
// gave, the file that filled the archive (the newest look-up of the place
// wins), else the file that filled the bytes, a loader's fill over an older
// read; never the program's image; none without a stop, and none after the
// next start.
TEST_F(FilesTest, ADamagedFileStopPointsAtTheFileThatSentTheGameThere) {
    dos_fill_program("ZQKMCGA.EXE", 0x08230, 0x20000);
    dos_fill("FONT1.PAK", 0x4870, 0, 0x600);
    dos_fill("PIC06.ARC", 0x58B0, 0, 0xB6);
    dos_fill("PIC03.ARC", 0x58BC, 0, 0xB6);
    dos_fill("OLD.RAW", 0x6000, 0, 0x800);
    dos_fill_loaded("PIC12.ARC", 0x60000, 0x60400);  // packed over the old read
    EXPECT_EQ(dos_damaged_file(), nullptr);
    dos_note_entry(0x48B16, 0x58BC0);
    dos_note_entry(0x48B16, 0x58B00);  // the newer look-up of the same place
    dos_note_entry(0x58B26, 0x58B00);
    dos_note_entry(0x08300, 0x60000);
    const struct {
        uint32_t at;
        const char* file;
    } cases[] = {
        {0x48B16, "PIC06.ARC"},  // a wild entry: its archive's file, not the block's
        {0x58B26, "PIC06.ARC"},  // an entry inside its archive
        {0x48B17, "FONT1.PAK"},  // no look-up gave it: the file that filled the bytes
        {0x60100, "PIC12.ARC"},  // a loader's fill over a read
        {0x60500, "OLD.RAW"},
        {0x08300, "PIC12.ARC"},  // in the program's image, from an archive's look-up
        {0x08400, nullptr},      // the program's image is never named
        {0x90000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        dos_note_damaged(c.at);
        const char* file = dos_damaged_file();
        EXPECT_STREQ(file ? file : "(none)", c.file ? c.file : "(none)");
    }
    use_folder_form();  // the next start
    EXPECT_EQ(dos_damaged_file(), nullptr);
}


// the whole names its last search tried under the missed name's stem, a
// search ending at a bare name counting from that name's previous miss. A
// bare name that the game's files hold with an extension, or a name no DOS
// file could have, is damaged, its text's file named.
TEST_F(FilesTest, TheLastSearchNamesTheFileAsAFloppyHoldsIt) {
    write_text(game + "/efseq.sng", "x");
    write_text(game + "/data.bin", "x");
    const struct Case {
        std::vector<std::string> opened;  // a leading '+' is a file that is there
        const char* names;
        bool damaged;
        const char* listed;
    } cases[] = {
        {{"FAN.PAK", "FAN.RAW"}, "FAN.PAK or FAN.RAW", false, ""},
        {{"PNCH.PAK", "+DATA.BIN", "FAN.PAK", "FAN.RAW"}, "FAN.PAK or FAN.RAW", false, ""},
        {{"efins.BNA", "efins.PBN", "efins", "spefins.BNK", "spefins.PBN", "efins.BNK", "efins.PBN", "efins.BNK",
          "efins.PBN", "efins"},
         "efins.BNK or efins.PBN", false, ""},
        {{"C:\\QMVU\\tdy7.drv"}, "tdy7.drv", false, ""},
        {{"ghost"}, "ghost", false, ""},
        {{"efseq", "spefseq", "efseq"}, "efseq", true, "efseq.sng"},
        // A stem that only begins with the missed name's is another stem.
        {{"FAN.PAK", "FANS"}, "FANS", false, ""},
        {{"DATAS"}, "DATAS", false, ""},
        {{""}, "", true, ""},
        {{".RAX"}, ".RAX", true, ""},
        {{"A\x01B.DAT"}, "A\x01B.DAT", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        use_folder_form();
        for (const std::string& name : c.opened) {
            if (name[0] == '+') EXPECT_GE(open(name.substr(1)), 0);
            else EXPECT_LT(open(name), 0);
        }
        EXPECT_TRUE(dos_missed_after_read());
        EXPECT_STREQ(dos_missing_names(), c.names);
        EXPECT_EQ(dos_missing_name_damaged(), c.damaged);
        EXPECT_STREQ(dos_missing_listed_as(), c.listed);
    }
    EXPECT_GE(open("DATA.BIN"), 0);  // a found file ends the search
    EXPECT_STREQ(dos_missing_names(), "");

    // The name's text: where a read or the program's load put it.
    use_folder_form();
    dos_fill_program("ZQKMCGA.EXE", cpu_linear(DS, 0), 0x10000);
    EXPECT_LT(open(""), 0);
    EXPECT_STREQ(dos_missing_name_source(), "ZQKMCGA.EXE");
    const int data = open("DATA.BIN");
    EXPECT_EQ(rw(0x3F, data, 1, NAME_AT), 1);
    EXPECT_LT(open(""), 0);
    EXPECT_STREQ(dos_missing_name_source(), "DATA.BIN");

    // A name in bytes no file filled (copied to the stack): the archive
    // whose newest look-up went past its file's end.
    use_folder_form();
    dos_fill("PIC15.ARC", 0x4174, 0, 0x2EF);
    dos_note_entry(0x41A4E, 0x41740);
    EXPECT_LT(open(""), 0);
    EXPECT_STREQ(dos_missing_name_source(), "PIC15.ARC");
}

// An archive look-up whose entry lies outside the bytes its archive's file
// filled there names the archive's file, or an older file whose bytes hold
// both (an archive whose start a newer read covered); the newest look-up
// alone counts, judged when it was made; none for an entry inside, or an
// archive in no file's bytes.
TEST_F(FilesTest, ALookUpPastItsArchiveNamesTheArchive) {
    dos_fill_program("ZQKMCGA.EXE", 0x08230, 0x20000);
    dos_fill("PIC08.ARC", 0x51CC, 0, 0xFB26);
    dos_fill("CAREER.DAT", 0x51CC, 0, 0x822);  // over the archive's start
    dos_fill("PIC04.ARC", 0x629C, 0, 0x586);
    dos_fill_loaded("PIC04.ARC", 0x629C0, 0x62B80);  // unpacked: the read's rest is gone
    dos_fill("PIC16.ARC", 0x62B8, 0, 0xB3);
    const struct {
        uint32_t entry, archive;
        const char* file;
    } cases[] = {
        {0x62C46, 0x62B80, "PIC16.ARC"},   // past a cut file's end, in the unpacked file's old read
        {0x62BA0, 0x62B80, nullptr},       // inside
        {0x61796, 0x51CC0, "PIC08.ARC"},   // in the covered archive's bytes
        {0x70000, 0x51CC0, "CAREER.DAT"},  // in no file's bytes
        {0x09000, 0x08300, nullptr},       // an archive in the program's image
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        dos_note_entry(c.entry, c.archive);
        const char* file = dos_stray_entry_file();
        EXPECT_STREQ(file ? file : "(none)", c.file ? c.file : "(none)");
    }
    dos_note_entry(0x62C46, 0x62B80);
    dos_fill("OVL.ARC", 0x62B8, 0, 0x437);  // a later read over the archive
    EXPECT_STREQ(dos_stray_entry_file(), "PIC16.ARC");
    use_folder_form();  // the next start
    EXPECT_EQ(dos_stray_entry_file(), nullptr);
}

TEST_F(FilesTest, InvalidHandlesAnswerSix) {
    cpu_memory[cpu_linear(PSP_SEGMENT, 0x18 + 5)] = 64;  // past the table
    cpu_memory[cpu_linear(PSP_SEGMENT, 0x18 + 6)] = 9;   // a free entry
    for (int handle : {5, 6, 7, 20, 0xFFFF}) {
        SCOPED_TRACE(handle);
        for (uint8_t ah : {0x3E, 0x3F, 0x40, 0x42, 0x44}) {
            cpu_regs.BX = uint16_t(handle);
            cpu_regs.CX = 1;
            call(ah, 0);
            EXPECT_EQ(cpu_regs.CF, 1);
            EXPECT_EQ(cpu_regs.AX, 6);
        }
    }
}

TEST_F(FilesTest, ReadWriteSeekOnAHostFile) {
    write_text(game + "/data.bin", "0123456789");
    int h = open("DATA.BIN", 2);
    ASSERT_EQ(h, 5);
    EXPECT_EQ(jft(5), 3);  // first free entry after the three devices
    EXPECT_EQ(read(h, 4), "0123");
    EXPECT_EQ(write(h, "ab"), 2);  // writing right after reading, same stream
    EXPECT_EQ(read(h, 2), "67");
    EXPECT_EQ(seek(h, 1, -3), 5);
    EXPECT_EQ(read(h, 3), "b67");
    EXPECT_EQ(seek(h, 2, -1), 9);
    EXPECT_EQ(read(h, 5), "9");
    EXPECT_EQ(seek(h, 0, -1), 10);  // before the start: the position stays
    EXPECT_EQ(close(h), 1);
    EXPECT_EQ(file_text(game + "/data.bin"), "0123ab6789");
}

TEST_F(FilesTest, ImageFileReadsSeeksAndWrapsTheOffset) {
    use_images({{"OPTS.DAT", "ABCDEFGH"}});
    int h = open("opts.dat");
    ASSERT_GE(h, 0);
    EXPECT_EQ(rw(0x3F, h, 4, 0xFFFE), 4);
    EXPECT_EQ(text_at(DS, 0xFFFE, 4), "ABCD");
    EXPECT_EQ(cpu_memory[cpu_linear(DS, 0) + 0x10000], 0);  // nothing past the segment
    EXPECT_EQ(seek(h, 0, -1), 4);   // kept
    EXPECT_EQ(seek(h, 2, 0), 8);
    EXPECT_EQ(seek(h, 1, 100), 108);
    EXPECT_EQ(read(h, 4), "");      // past the end: 0 bytes
    EXPECT_EQ(write(h, "x"), -5);   // the image list is never written
}

TEST_F(FilesTest, SeekOriginsAboveTwoCountFromTheEndAndPositionZeroIsKept) {
    // A host file and an image file of 10 bytes, each read to position 4.
    // Every origin from 2 up counts from the end; landing on exactly 0 is
    // a position like any other.
    write_text(game + "/host.bin", "0123456789");
    struct Case { uint8_t origin; int32_t distance; int64_t position; std::string next; } cases[] = {
        {0, 0, 0, "01"}, {1, -4, 0, "01"}, {2, -10, 0, "01"}, {3, -10, 0, "01"}, {0xFF, -10, 0, "01"},
        {3, -1, 9, "9"}, {7, -3, 7, "78"}, {0x80, 0, 10, ""},
    };
    for (bool image : {false, true}) {
        if (image) use_images({{"IMAGE.BIN", "0123456789"}});
        for (const Case& c : cases) {
            int h = image ? open("IMAGE.BIN") : open("HOST.BIN", 2);
            ASSERT_GE(h, 0);
            ASSERT_EQ(read(h, 4), "0123");
            EXPECT_EQ(seek(h, c.origin, c.distance), c.position)
                << (image ? "image" : "host") << " origin " << int(c.origin) << " distance " << c.distance;
            EXPECT_EQ(read(h, 2), c.next) << (image ? "image" : "host") << " origin " << int(c.origin);
            close(h);
        }
    }
}

TEST_F(FilesTest, ReadOnlyHandleRefusesWrites) {
    write_text(game + "/a.txt", "keep");
    int h = open("A.TXT", 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(write(h, "zz"), -5);
    EXPECT_EQ(file_text(game + "/a.txt"), "keep");
    EXPECT_EQ(dos_file_table[jft(h)].written, 0);
}

TEST_F(FilesTest, AfterReadHookSeesEveryFileReadEvenEmpty) {
    struct Seen {
        std::string name;
        uint32_t count;
        int64_t from;
    };
    static std::vector<Seen> seen;
    seen.clear();
    dos_after_read_hook = [](const char* name, uint16_t, uint16_t, uint32_t count, int64_t from) {
        seen.push_back({name, count, from});
    };
    write_text(game + "/SPK7.DRV", "xyz");
    int h = open("c:\\qmvu\\spk7.drv");
    ASSERT_GE(h, 0);
    read(h, 0);
    read(h, 2);
    read(h, 10);
    read(h, 10);
    read(1, 10);  // a device: no hook
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].name, "spk7.drv");
    // Each with the file's position where it began.
    const std::pair<uint32_t, int64_t> counts_and_starts[] = {{0, 0}, {2, 0}, {1, 2}, {0, 3}};
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(std::make_pair(seen[i].count, seen[i].from), counts_and_starts[i]) << i;
}

TEST_F(FilesTest, DriveCheckAndPathStripping) {
    write_text(game + "/OPTS.DAT", "x");
    struct Case {
        const char* name;
        int open_result;
    } cases[] = {
        {"c:\\games\\qmv\\OPTS.DAT", 5}, {"a:OPTS.DAT", -3}, {"Z:OPTS.DAT", 5}, {"b:\\x\\opts.dat", -3},
        {"sub/opts.dat", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int h = open(c.name);
        EXPECT_EQ(h, c.open_result);
        if (h > 0) close(h);
    }
    name_call(0x43, 0, "a:OPTS.DAT");
    EXPECT_EQ(cpu_regs.AX, 3);
    name_call(0x43, 0, "OPTS.DAT");
    EXPECT_EQ(cpu_regs.CF, 0);
    EXPECT_EQ(cpu_regs.CX, 0x20);
}

TEST_F(FilesTest, CreateInTheGameFolderLeavesTheResidueOnlyWhenNew) {
    layer.clock = [](void*, uint8_t f) -> uint32_t { return f == 0x2A ? (2024u << 16 | 3 << 8 | 15) : 0; };
    cpu_memory[0x46C] = 0x00;
    cpu_memory[0x46D] = 0x00;
    cpu_memory[0x46E] = 0x01;  // 65536 ticks: 3599.6 s, 59 minutes
    cpu_memory[0x470] = 1;
    cpu_regs.BX = 0x1234;
    cpu_regs.SI = 0x5678;
    int h = create("NEW.SAV");
    ASSERT_GE(h, 0);
    EXPECT_EQ(file_text(game + "/NEW.SAV"), "");
    const uint16_t a = ENTRY_SP;
    EXPECT_EQ(word(SS, a - 24), 0x2C05);  // a Friday
    EXPECT_EQ(word(SS, a - 22), 0x1234);
    EXPECT_EQ(word(SS, a - 20), 2024);
    EXPECT_EQ(word(SS, a - 18), 0x030F);
    EXPECT_EQ(word(SS, a - 16), 0x5678);
    EXPECT_EQ(word(SS, a - 12), 0xDA9E);
    EXPECT_EQ(word(SS, a - 8), 0x003B);
    EXPECT_EQ(word(SS, a - 6), 0xDAC8);
    EXPECT_EQ(word(SS, a - 2) & 0x0302, 0x0202);
    EXPECT_EQ(cpu_memory[0x470], 0);
    EXPECT_EQ(word(PSP_SEGMENT, 0x2E), a - 24);
    EXPECT_EQ(word(PSP_SEGMENT, 0x30), SS);

    // Written, then closed: the residue again; an existing file: none.
    EXPECT_EQ(write(h, "data"), 4);
    std::memset(&cpu_memory[cpu_linear(SS, a - 24)], 0, 24);
    close(h);
    EXPECT_EQ(word(SS, a - 24), 0x2C05);
    std::memset(&cpu_memory[cpu_linear(SS, a - 24)], 0, 24);
    h = create("new.sav");
    EXPECT_GE(h, 0);
    EXPECT_EQ(word(SS, a - 24), 0);
    EXPECT_EQ(file_text(game + "/NEW.SAV"), "");  // truncated, same file
    EXPECT_EQ(listing(game), (std::vector<std::string>{"NEW.SAV", "kept"}));
    EXPECT_EQ(file_text(game + "/kept/NEW.SAV"), "data");  // what it replaced, kept
}

TEST_F(FilesTest, CreateWithoutAFreeHandleKeepsTheOldFile) {
    write_text(game + "/GAME.SAV", "precious");
    for (int i = 5; i < 20; ++i) cpu_memory[cpu_linear(PSP_SEGMENT, uint16_t(0x18 + i))] = 0;
    EXPECT_EQ(create("GAME.SAV"), -4);
    EXPECT_EQ(open("GAME.SAV"), -4);
    EXPECT_EQ(file_text(game + "/GAME.SAV"), "precious");
}

TEST_F(FilesTest, FindFirstFillsTheDefaultDtaAtThePsp) {
    use_images({{"RING.PIC", std::string(70000, 'r')}});
    for (int i = 0; i < 0x80; ++i) cpu_memory[i] = 0xEE;  // vectors must stay
    name_call(0x4E, 0, "c:ring.pic");
    ASSERT_EQ(cpu_regs.CF, 0);
    for (int i = 0; i < 0x80; ++i) ASSERT_EQ(cpu_memory[i], 0xEE);
    uint32_t dta = cpu_linear(PSP_SEGMENT, 0x80);
    EXPECT_EQ(cpu_memory[dta + 0x15], 0x20);
    EXPECT_EQ(cpu_memory[dta + 0x1A] | cpu_memory[dta + 0x1B] << 8 | cpu_memory[dta + 0x1C] << 16, 70000);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&cpu_memory[dta + 0x1E])), "RING.PIC");
    call(0x2F);
    EXPECT_EQ(cpu_regs.ES, PSP_SEGMENT);
    EXPECT_EQ(cpu_regs.BX, 0x80);

    // A set DTA wraps its offset; wildcards and find next find nothing.
    cpu_regs.DS = 0x5000;
    cpu_regs.DX = 0xFFF0;
    call(0x1A);
    name_call(0x4E, 0, "RING.PIC");
    EXPECT_EQ(cpu_read_byte(0x5000, 0x0005), 0x20);  // 15h past FFF0h
    name_call(0x4E, 0, "*.PIC");
    EXPECT_EQ(cpu_regs.AX, 0x12);
    EXPECT_EQ(cpu_regs.CF, 1);
    call(0x4F);
    EXPECT_EQ(cpu_regs.AX, 0x12);
}

TEST_F(FilesTest, FcbFindFirstAnswersInAl) {
    write_text(game + "/ZQKMCGA.EXE", "x");
    struct Case {
        const char* fcb11;
        uint8_t al;
    } cases[] = {{"ZQKMCGA EXE", 0x00}, {"zqkmcga exe", 0x00}, {"ZQKEGA  EXE", 0xFF}, {"ZQKMCGA    ", 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fcb11);
        for (int i = 0; i < 11; ++i) cpu_memory[cpu_linear(DS, 0x201) + i] = uint8_t(c.fcb11[i]);
        cpu_regs.DS = DS;
        cpu_regs.DX = 0x200;
        call(0x11);
        EXPECT_EQ(uint8_t(cpu_regs.AX), c.al);
    }
}

// The extension joins the name unless all three of its bytes are blank, and
// every name byte up to a blank counts, zero bytes included.
TEST_F(FilesTest, FcbFindFirstTakesTheWholeNameFields) {
    write_text(game + "/ZQKMCGA", "x");
    write_text(game + "/ZQK", "x");
    struct Case {
        const char* fcb11;
        uint8_t al;
    } cases[] = {{"ZQKMCGA    ", 0x00}, {"ZQKMCGA  XE", 0xFF}, {"ZQKMCGA X  ", 0xFF},
                 {"ZQK        ", 0x00}, {"ZQK\0\0\0\0\0   ", 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.fcb11, 11)));
        for (int i = 0; i < 11; ++i) cpu_memory[cpu_linear(DS, 0x201) + i] = uint8_t(c.fcb11[i]);
        cpu_regs.DS = DS;
        cpu_regs.DX = 0x200;
        call(0x11);
        EXPECT_EQ(uint8_t(cpu_regs.AX), c.al);
    }
}

// Skipping blanks stops after one pass over the segment.
TEST_F(FilesTest, ParseNameOverASegmentOfBlanksEnds) {
    std::memset(&cpu_memory[cpu_linear(0x6000, 0)], ' ', 0x10000);
    cpu_regs.DS = 0x6000;
    cpu_regs.SI = 0x1234;
    cpu_regs.ES = 0x4000;
    cpu_regs.DI = 0;
    call(0x29, 0x01);
    EXPECT_EQ(uint8_t(cpu_regs.AX), 0);
    EXPECT_EQ(cpu_regs.SI, 0x1234);
    EXPECT_EQ(text_at(0x4000, 0, 12), std::string(1, '\0') + std::string(11, ' '));
}

TEST_F(FilesTest, ParseNameIntoFcb) {
    struct Case {
        const char* text;
        uint8_t flags;
        uint8_t drive;
        const char* fcb11;
        uint8_t al;
        uint16_t consumed;
    } cases[] = {
        {"c:opts.dat rest", 0, 3, "OPTS    DAT", 0, 10},
        {"  spk7.drv", 1, 0, "SPK7    DRV", 0, 10},
        {"*.DAT", 0, 0, "*       DAT", 1, 5},
        {"TOOLONGNAME.DATA", 0, 0, "TOOLONGNDAT", 0, 16},
        {"A?B", 0, 0, "A?B        ", 1, 3},
        {"", 0, 0, "           ", 0, 0},
        {"x\\y", 0, 0, "X          ", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        put_text(DS, 0x300, c.text);
        std::memset(&cpu_memory[cpu_linear(0x4000, 0)], 0x55, 16);
        cpu_regs.DS = DS;
        cpu_regs.SI = 0x300;
        cpu_regs.ES = 0x4000;
        cpu_regs.DI = 0;
        call(0x29, c.flags);
        EXPECT_EQ(cpu_memory[0x40000], c.drive);
        EXPECT_EQ(text_at(0x4000, 1, 11), c.fcb11);
        EXPECT_EQ(uint8_t(cpu_regs.AX), c.al);
        EXPECT_EQ(cpu_regs.SI, 0x300 + c.consumed);
    }
}

TEST_F(FilesTest, IoctlTellsDevicesFromFiles) {
    put_text(0x40, 0x1A, "");  // head 0 == tail 0: buffer empty
    cpu_regs.BX = 1;
    call(0x44, 0);
    EXPECT_EQ(cpu_regs.DX, 0x80D3);
    EXPECT_EQ(cpu_regs.AX, 0x80D3);
    EXPECT_EQ(word(SS, ENTRY_SP - 6), 0xDA86);
    EXPECT_EQ(word(SS, ENTRY_SP - 4), 0xF000);
    EXPECT_EQ(word(SS, ENTRY_SP - 2) & 0x0040, 0x0040);
    cpu_memory[0x41C] = 2;  // a key waiting
    call(0x44, 0);
    EXPECT_EQ(word(SS, ENTRY_SP - 2) & 0x0040, 0);

    write_text(game + "/F.DAT", "x");
    cpu_regs.BX = uint16_t(open("F.DAT"));
    call(0x44, 0);
    EXPECT_EQ(cpu_regs.DX, 2);
    EXPECT_EQ(cpu_regs.AX, 2);
}

TEST_F(FilesTest, SmallFunctionsAndWhatIsNotServed) {
    layer.clock = [](void*, uint8_t f) -> uint32_t {
        return f == 0x2A ? (1989u << 16 | 12 << 8 | 31) : f == 0x2C ? 0x17324B63u : 0;
    };
    cpu_regs.BX = 0x1234;
    call(0x30, 1);
    EXPECT_EQ(cpu_regs.AX, 0x0005);
    EXPECT_EQ(cpu_regs.BX, 0x1200);
    call(0x30, 0);
    EXPECT_EQ(cpu_regs.BX, 0xFF00);
    call(0x2A, 0x77);
    EXPECT_EQ(cpu_regs.CX, 1989);
    EXPECT_EQ(cpu_regs.DX, 0x0C1F);
    EXPECT_EQ(uint8_t(cpu_regs.AX), 0x77);
    call(0x2C);
    EXPECT_EQ(cpu_regs.CX, 0x1732);
    EXPECT_EQ(cpu_regs.DX, 0x4B63);
    cpu_regs.DS = 0xABCD;
    cpu_regs.DX = 0x1234;
    call(0x25, 0x1C);
    call(0x35, 0x1C);
    EXPECT_EQ(cpu_regs.ES, 0xABCD);
    EXPECT_EQ(cpu_regs.BX, 0x1234);
    call(0x62);
    EXPECT_EQ(cpu_regs.BX, PSP_SEGMENT);
    call(0x4C, 7);
    EXPECT_EQ(exit_code, 7);
    for (uint16_t ax : {0x0000, 0x0600, 0x4301, 0x4401, 0x4B00, 0x6300, 0x5700}) {
        SCOPED_TRACE(ax);
        EXPECT_FALSE(call(uint8_t(ax >> 8), uint8_t(ax)));
    }
}

TEST_F(FilesTest, OverlayLoadsAtTheSegmentGiven) {
    // A plain MZ file: a header of two paragraphs, a 16-byte image.
    Bytes mz(48, 0);
    mz[0] = 'M';
    mz[1] = 'Z';
    mz[2] = 48;   // bytes in the last page
    mz[4] = 1;    // pages
    mz[8] = 2;    // header paragraphs
    mz[0x18] = 0x1C;
    for (int i = 0; i < 16; ++i) mz[32 + i] = uint8_t(0xA0 + i);
    write_file(game + "/OVL.BIN", mz);
    put_text(DS, 0x500, "");
    cpu_write_word(DS, 0x500, 0x6000);
    cpu_regs.ES = DS;
    cpu_regs.BX = 0x500;
    name_call(0x4B, 3, "c:\\x\\ovl.bin");  // reduced to its last component
    EXPECT_EQ(cpu_regs.CF, 0);
    EXPECT_EQ(cpu_memory[0x60000], 0xA0);
    EXPECT_EQ(cpu_memory[0x6000F], 0xAF);
    std::memset(&cpu_memory[0x60000], 0, 16);
    for (const char* name : {"MISSING.BIN", "..\\OVL.BIN\\..", "NUL"}) {
        SCOPED_TRACE(name);
        name_call(0x4B, 3, name);
        EXPECT_EQ(cpu_regs.AX, 2);
        EXPECT_EQ(cpu_regs.CF, 1);
        EXPECT_EQ(cpu_memory[0x60000], 0);
    }
}

TEST_F(FilesTest, DeleteOnlyRemovesHostFiles) {
    use_images({{"OPTS.DAT", "img"}});
    write_text(save + "/SAVED.DAT", "x");
    name_call(0x41, 0, "saved.dat");
    EXPECT_EQ(cpu_regs.CF, 0);
    EXPECT_TRUE(listing(save).empty());
    name_call(0x41, 0, "OPTS.DAT");
    EXPECT_EQ(cpu_regs.AX, 2);
    EXPECT_EQ(cpu_regs.CF, 1);
}

// A snapshot restored after the file was closed brings back an entry whose
// host file is gone: it reads nothing and closes cleanly.
TEST_F(FilesTest, RestoredTableNeverReachesAClosedHostFile) {
    write_text(game + "/A.DAT", "abc");
    int h = open("A.DAT", 2);
    ASSERT_GE(h, 0);
    uint64_t size = 0;
    dos_files_visit(cpu_snapshot_count, &size);
    std::vector<uint8_t> snap(size);
    uint64_t cursor = reinterpret_cast<uint64_t>(snap.data());
    dos_files_visit(cpu_snapshot_save, &cursor);
    uint8_t slot = jft(h);
    EXPECT_EQ(close(h), 1);

    cursor = reinterpret_cast<uint64_t>(snap.data());
    dos_files_visit(cpu_snapshot_load, &cursor);
    cpu_memory[cpu_linear(PSP_SEGMENT, uint16_t(0x18 + h))] = slot;
    EXPECT_EQ(read(h, 3), "");
    EXPECT_EQ(write(h, "z"), 0);
    EXPECT_EQ(close(h), 1);
    // The entry's next user gets its own host file.
    h = open("A.DAT");
    EXPECT_EQ(read(h, 3), "abc");
}



// The cosmetic camera's shadow frames change no file: creating, writing and
// deleting answer as if done, and opening for writing copies nothing into
// the save folder. A file the real run has open stays usable after the
// shadow closed its own view of it.
TEST_F(FilesTest, AShadowFrameChangesNoFile) {
    use_images({{"OPTS.DAT", "img"}});
    write_text(save + "/SAVED.DAT", "abc");
    int real = open("SAVED.DAT");
    ASSERT_GE(real, 0);
    uint64_t size = 0;
    dos_files_visit(cpu_snapshot_count, &size);
    std::vector<uint8_t> snap(size);
    uint64_t cursor = reinterpret_cast<uint64_t>(snap.data());
    dos_files_visit(cpu_snapshot_save, &cursor);
    std::vector<uint8_t> jft_before(&cpu_memory[cpu_linear(PSP_SEGMENT, 0x18)],
                                    &cpu_memory[cpu_linear(PSP_SEGMENT, 0x18 + 20)]);

    cpu_shadow_run = 1;
    int h = create("NEW.DAT");
    ASSERT_GE(h, 0);
    EXPECT_EQ(write(h, "hello"), 5);
    EXPECT_EQ(close(h), 1);
    h = open("OPTS.DAT", 2);
    ASSERT_GE(h, 0);
    EXPECT_EQ(write(h, "zz"), 2);
    EXPECT_EQ(close(h), 1);
    put_text(DS, 0x0200, "MOVED.DAT");
    cpu_regs.ES = DS;
    cpu_regs.DI = 0x0200;
    name_call(0x56, 0, "SAVED.DAT");
    EXPECT_EQ(cpu_regs.CF, 0);
    name_call(0x41, 0, "SAVED.DAT");
    EXPECT_EQ(cpu_regs.CF, 0);
    EXPECT_EQ(close(real), 1);  // the shadow lets go of the real run's file
    cpu_shadow_run = 0;

    EXPECT_EQ(listing(save), std::vector<std::string>{"SAVED.DAT"});
    EXPECT_EQ(file_text(save + "/SAVED.DAT"), "abc");
    cursor = reinterpret_cast<uint64_t>(snap.data());
    dos_files_visit(cpu_snapshot_load, &cursor);
    std::memcpy(&cpu_memory[cpu_linear(PSP_SEGMENT, 0x18)], jft_before.data(), jft_before.size());
    EXPECT_EQ(read(real, 3), "abc");
}


// Rename (56h) replaces an existing target in one step: the last step of a
// save written under another name first. Names are checked like any other.
TEST_F(FilesTest, RenameReplacesTheTargetInTheSaveFolder) {
    use_images({{"CAREER.DAT", "image"}});
    write_text(save + "/NEW.$$$", "new");
    write_text(save + "/CAREER.DAT", "old");
    put_text(DS, 0x0200, "career.dat");
    cpu_regs.ES = DS;
    cpu_regs.DI = 0x0200;
    name_call(0x56, 0, "NEW.$$$");
    EXPECT_EQ(cpu_regs.CF, 0);
    EXPECT_EQ(listing(save), (std::vector<std::string>{"CAREER.DAT", "kept"}));
    EXPECT_EQ(file_text(save + "/CAREER.DAT"), "new");

    name_call(0x56, 0, "GONE.$$$");  // no source
    EXPECT_EQ(cpu_regs.CF, 1);
    EXPECT_EQ(cpu_regs.AX, 2);
    put_text(DS, 0x0200, "CON");  // a device name is no target
    write_text(save + "/NEW.$$$", "x");
    name_call(0x56, 0, "NEW.$$$");
    EXPECT_EQ(cpu_regs.CF, 1);
    EXPECT_EQ(cpu_regs.AX, 3);
    EXPECT_EQ(file_text(save + "/CAREER.DAT"), "new");
}

// A save the game replaces, by a rename over it or a create in its place, is
// kept in the folder "kept" beside it, which no DOS name reaches, each copy
// under a name of its own (NAME, NAME.1, ...: none replaced), the last three
// of them kept; one shorter than what replaces it (a save the game read
// short) as NAME.damaged, apart, never removed, and told with the last sound
// copy. A save renamed over by the same bytes, a save's own temporary file
// and a shadow frame's rename keep nothing: the copy kept before stays.
TEST_F(FilesTest, AReplacedSaveIsKeptBesideTheSaveFolder) {
    struct Told {
        std::string name, kept, sound;
        int64_t old_size, new_size;
    };
    static std::vector<Told> told;
    told.clear();
    use_images({{"CAREER.DAT", "image"}});
    layer.save_kept = [](const char* name, const char* kept, const char* sound, int64_t old_size, int64_t new_size) {
        told.push_back({name, kept, sound ? sound : "", old_size, new_size});
    };
    const std::string kept = save + "/kept";
    auto replace_with = [&](const char* bytes) {
        write_text(save + "/CAREER.$$$", bytes);
        put_text(DS, 0x0200, "CAREER.DAT");
        cpu_regs.ES = DS;
        cpu_regs.DI = 0x0200;
        name_call(0x56, 0, "CAREER.$$$");
        EXPECT_EQ(cpu_regs.CF, 0);
    };
    replace_with("first");  // over the image's: nothing of the player's is replaced
    EXPECT_FALSE(std::filesystem::exists(kept));
    replace_with("sound");
    EXPECT_EQ(listing(kept), std::vector<std::string>{"CAREER.DAT"});
    EXPECT_EQ(file_text(kept + "/CAREER.DAT"), "first");
    replace_with("sound");  // saved again unchanged: "first" is still the way back
    EXPECT_EQ(listing(kept), std::vector<std::string>{"CAREER.DAT"});
    EXPECT_EQ(file_text(kept + "/CAREER.DAT"), "first");
    EXPECT_EQ(file_text(save + "/CAREER.DAT"), "sound");
    EXPECT_FALSE(std::filesystem::exists(save + "/CAREER.$$$"));
    replace_with("other");  // a save of the same size with other bytes is kept, beside the first
    EXPECT_EQ(file_text(kept + "/CAREER.DAT"), "first");
    EXPECT_EQ(file_text(kept + "/CAREER.DAT.1"), "sound");
    write_text(save + "/CAREER.DAT", "cut");  // a save cut short
    replace_with("whole");
    EXPECT_EQ(listing(kept), (std::vector<std::string>{"CAREER.DAT", "CAREER.DAT.1", "CAREER.DAT.damaged"}));
    EXPECT_EQ(file_text(kept + "/CAREER.DAT.1"), "sound");  // the last sound copy stays
    EXPECT_EQ(file_text(kept + "/CAREER.DAT.damaged"), "cut");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].name, "CAREER.DAT");
    EXPECT_EQ(told[0].kept, kept + "/CAREER.DAT.damaged");
    EXPECT_EQ(told[0].sound, kept + "/CAREER.DAT.1");
    EXPECT_EQ(told[0].old_size, 3);
    EXPECT_EQ(told[0].new_size, 5);

    // Written over in place: kept as it was; a temporary file is not a save.
    write_text(save + "/OPTS.DAT", "opts");
    write_text(save + "/OPTS.$$$", "temp");
    for (const char* name : {"OPTS.DAT", "OPTS.$$$"}) {
        const int h = create(name);
        ASSERT_GE(h, 0) << name;
        EXPECT_EQ(close(h), 1);
    }
    EXPECT_EQ(listing(kept),
              (std::vector<std::string>{"CAREER.DAT", "CAREER.DAT.1", "CAREER.DAT.damaged", "OPTS.DAT"}));
    EXPECT_EQ(file_text(kept + "/OPTS.DAT"), "opts");

    // A shadow frame replaces nothing, so keeps nothing.
    cpu_shadow_run = 1;
    replace_with("shadow");
    cpu_shadow_run = 0;
    EXPECT_EQ(file_text(kept + "/CAREER.DAT.1"), "sound");
    EXPECT_EQ(told.size(), 1u);

    // The last three of the game's copies stay; the damaged copy, a second
    // damaged one and a copy of another's naming (a start's) are never removed.
    write_text(kept + "/CAREER.DAT.at-start", "a start's copy");
    write_text(save + "/CAREER.DAT", "cut");
    replace_with("third");  // the short one again: beside the first, never over it
    for (const char* bytes : {"v4", "v5", "v6"}) replace_with(bytes);
    EXPECT_EQ(listing(kept), (std::vector<std::string>{"CAREER.DAT.2", "CAREER.DAT.3", "CAREER.DAT.4", "CAREER.DAT.at-start",
                                                       "CAREER.DAT.damaged", "CAREER.DAT.damaged.1", "OPTS.DAT"}));
    EXPECT_EQ(file_text(kept + "/CAREER.DAT.damaged"), "cut");
    EXPECT_EQ(file_text(kept + "/CAREER.DAT.damaged.1"), "cut");
    EXPECT_EQ(file_text(kept + "/CAREER.DAT.2"), "third");
    EXPECT_EQ(file_text(kept + "/CAREER.DAT.4"), "v5");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].kept, kept + "/CAREER.DAT.damaged.1");
}

// A replaced save whose copy cannot be kept ("kept" a file, no room for the
// copy) is still replaced, as the game asked, and told with where the copy
// was to go and why: the player's way back to it is gone.
TEST_F(FilesTest, AReplacedSaveWhoseCopyCannotBeKeptIsTold) {
#ifdef _WIN32
    GTEST_SKIP() << "the limit on a file's size is POSIX's";
#else
    static std::vector<std::string> told;
    const struct {
        const char* what;
        bool kept_a_file, no_room;
        std::string where;
        int error;
    } cases[] = {
        {"kept is a file", true, false, "/kept", ENOTDIR},
        {"no room for the copy", false, true, "/kept/CAREER.DAT", EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        let_go();
        std::filesystem::remove_all(save);
        ASSERT_TRUE(make_dir(save));
        rehold();
        use_images({});
        told.clear();
        layer.keep_failed = [](const char* name, const char* kept, int32_t error) {
            told.push_back(name + std::string(" ") + kept + " " + std::to_string(error));
        };
        write_text(save + "/CAREER.DAT", "old");
        if (c.kept_a_file) write_text(save + "/kept", "a file");
        write_text(save + "/CAREER.$$$", "new");
        put_text(DS, 0x0200, "CAREER.DAT");
        cpu_regs.ES = DS;
        cpu_regs.DI = 0x0200;
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit none = old;
        none.rlim_cur = 0;
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.no_room) setrlimit(RLIMIT_FSIZE, &none);
        name_call(0x56, 0, "CAREER.$$$");
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(cpu_regs.CF, 0);
        EXPECT_EQ(file_text(save + "/CAREER.DAT"), "new");
        EXPECT_EQ(told, std::vector<std::string>{"CAREER.DAT " + save + c.where + " " + std::to_string(c.error)});
    }
#endif
}

// The records and the career, saved one after the other as a bout's booking
// saves them, are one generation: the run killed at any point, at each of
// the game's calls, each host step of a rename and each file step under it
// (a temporary file written, flushed, renamed, its folder flushed), leaves
// them both old or both new for the next start, which says what it finished
// or undid.
TEST_F(FilesTest, TheRecordsAndTheCareerAreOneGenerationAfterAKillAnywhere) {
    struct Killed {};
    static int countdown;
    static std::set<std::string> killed_after;  // the file steps a kill came after
    auto tick = [] {
        if (--countdown == 0) throw Killed{};
    };
    auto save_as = [&](const char* temporary, const char* name, const std::string& bytes) {
        tick();
        const int h = create(temporary);
        ASSERT_GE(h, 0);
        tick();
        write(h, bytes);
        tick();
        close(h);
        tick();
        put_text(DS, 0x0200, name);
        cpu_regs.ES = DS;
        cpu_regs.DI = 0x0200;
        name_call(0x56, 0, temporary);
        ASSERT_EQ(cpu_regs.CF, 0);
    };
    int kills = 0;
    for (int kill = 1;; ++kill) {
        SCOPED_TRACE("killed at step " + std::to_string(kill));
        let_go();
        std::filesystem::remove_all(save);
        ASSERT_TRUE(make_dir(save));
        rehold();
        write_text(save + "/RECORDS.DAT", "old records");
        write_text(save + "/CAREER.DAT", "old career");
        use_images({});
        layer.save_pair = [](const char* name) -> int32_t {
            return platform_names_equal_nocase(name, "RECORDS.DAT") ? 1 : platform_names_equal_nocase(name, "CAREER.DAT") ? 2 : 0;
        };
        countdown = kill;
        dos_save_step_hook = [](const char*) {
            if (--countdown == 0) throw Killed{};
        };
        platform_file_step_hook = [](const char* step, std::FILE* open) {
            if (--countdown != 0) return;
            killed_after.insert(step);
            if (open) std::fclose(open);  // as the killed run's end would
            throw Killed{};
        };
        bool whole = false;
        try {
            save_as("RECORDS.$$$", "RECORDS.DAT", "new records");
            save_as("CAREER.$$$", "CAREER.DAT", "new career");
            whole = true;
        } catch (const Killed&) {
            ++kills;
        }
        dos_save_step_hook = nullptr;
        platform_file_step_hook = nullptr;
        dos_close_all();
        const std::vector<std::string> said = finish_saves(save);  // the next start
        const std::string records = file_text(save + "/RECORDS.DAT"), career = file_text(save + "/CAREER.DAT");
        EXPECT_TRUE((records == "old records" && career == "old career") ||
                    (records == "new records" && career == "new career"))
            << records << " / " << career << " (" << testing::PrintToString(said) << ")";
        EXPECT_FALSE(std::filesystem::exists(save + "/.jabwell-saving"));
        EXPECT_LE(said.size(), 1u) << testing::PrintToString(said);
        if (whole) {
            EXPECT_EQ(said, std::vector<std::string>{});
            break;
        }
    }
    EXPECT_GE(kills, 14);
    EXPECT_EQ(killed_after, (std::set<std::string>{"written", "file flushed", "renamed", "folder flushed"}));

    // Records saved alone by a run that then ends are kept.
    let_go();
    std::filesystem::remove_all(save);
    ASSERT_TRUE(make_dir(save));
    rehold();
    write_text(save + "/RECORDS.DAT", "old records");
    use_images({});
    layer.save_pair = [](const char* name) -> int32_t { return platform_names_equal_nocase(name, "RECORDS.DAT") ? 1 : 0; };
    countdown = 1000;
    save_as("RECORDS.$$$", "RECORDS.DAT", "new records");
    call(0x4C, 0);
    EXPECT_EQ(finish_saves(save), std::vector<std::string>{});
    EXPECT_EQ(file_text(save + "/RECORDS.DAT"), "new records");
}

// One Jabwell at a time holds a folder, also when the holder lets go while
// another has the lock file open and is about to lock it: that one then
// locks the file now in the folder, unless a third has made the file anew
// and locked it first, when the third holds the folder and it is refused;
// a fourth is refused while either holds.
namespace {
intptr_t first_holder = -1, third_holder = -1;
std::string held_folder;
bool third_comes;
int let_the_holder_go() {
    if (first_holder < 0) return 0;
    platform_unlock_folder(held_folder.c_str(), first_holder);
    first_holder = -1;
    if (third_comes) {
        EXPECT_EQ(platform_lock_folder(held_folder.c_str(), &third_holder), 1);
    }
    return 0;
}
}  // namespace

TEST_F(FilesTest, OneHolderOfAFolderWhenTheLastLetsGoDuringALock) {
#ifdef _WIN32
    GTEST_SKIP() << "the lock file there is shared with no one while it is open";
#endif
    const struct {
        const char* what;
        bool third_comes;
        int second;  // the second's answer: 1 holds, 0 refused
    } cases[] = {
        {"the holder lets go", false, 1},
        {"the holder lets go and a third makes the file anew and locks it", true, 0},
    };
    held_folder = save;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(platform_lock_folder(save.c_str(), &first_holder), 1);
        intptr_t second = -1, fourth = -1;
        EXPECT_EQ(platform_lock_folder(save.c_str(), &fourth), 0);  // held
        third_comes = c.third_comes;
        third_holder = -1;
        platform_lock_opened_hook = let_the_holder_go;
        EXPECT_EQ(platform_lock_folder(save.c_str(), &second), c.second);
        platform_lock_opened_hook = nullptr;
        EXPECT_EQ(platform_lock_folder(save.c_str(), &fourth), 0);
        const intptr_t holder = c.second == 1 ? second : third_holder;
        ASSERT_GE(holder, 0);
        platform_unlock_folder(save.c_str(), holder);
        EXPECT_EQ(platform_lock_folder(save.c_str(), &fourth), 1);
        platform_unlock_folder(save.c_str(), fourth);
        EXPECT_FALSE(std::filesystem::exists(save + "/.jabwell-lock"));
    }
}

// In a save folder another Jabwell holds, the game reads its saves but
// changes none: a file opened for writing is read, and its writes, a create,
// a rename and a delete are access denied; a shadow frame is as ever.
TEST_F(FilesTest, AFolderAnotherJabwellHoldsIsReadButNotWritten) {
    use_images({{"OPTS.DAT", "image options"}});
    write_text(save + "/CAREER.DAT", "the other player's career");
    write_text(save + "/CAREER.$$$", "left");
    layer.writes_refused = true;
    int h = open("CAREER.DAT", 2);
    ASSERT_GE(h, 0);
    EXPECT_EQ(read(h, 40), "the other player's career");
    EXPECT_EQ(write(h, "mine"), -5);
    close(h);
    h = open("OPTS.DAT", 2);  // no copy into the save folder either
    ASSERT_GE(h, 0);
    EXPECT_EQ(read(h, 40), "image options");
    close(h);
    EXPECT_EQ(create("RECORDS.$$$"), -5);
    put_text(DS, 0x0200, "CAREER.DAT");
    cpu_regs.ES = DS;
    cpu_regs.DI = 0x0200;
    name_call(0x56, 0, "CAREER.$$$");
    EXPECT_EQ(cpu_regs.AX, 5);
    name_call(0x41, 0, "CAREER.$$$");
    EXPECT_EQ(cpu_regs.AX, 5);
    EXPECT_EQ(listing(save), (std::vector<std::string>{"CAREER.$$$", "CAREER.DAT"}));
    EXPECT_EQ(file_text(save + "/CAREER.DAT"), "the other player's career");
}

// A save that the host refuses reaches the game as DOS's error, never as a
// success: a folder that cannot be written (even by the administrator) or a
// file that takes no bytes is access denied (5).
TEST_F(FilesTest, AHostThatRefusesASaveAnswersAccessDenied) {
#ifdef _WIN32
    GTEST_SKIP() << "the refusing folder and file are Linux's";
#endif
    if (std::system("touch /sys/kernel/jabwell-test 2>/dev/null") == 0 || !std::filesystem::is_directory("/sys/kernel"))
        GTEST_SKIP() << "no folder that refuses files";
    std::string refusing = tmp.file("refusing");
    std::filesystem::create_directory_symlink("/sys/kernel", refusing);
    image_bytes.assign(1, std::vector<uint8_t>{'o', 'l', 'd'});
    images.assign(1, ImageFile{});
    std::snprintf(images[0].name, sizeof images[0].name, "OPTIONS.DAT");
    images[0].data = image_bytes[0].data();
    images[0].size = 3;
    init(refusing.c_str(), images.data(), 1);
    EXPECT_EQ(create("CAREER.DAT"), -5);
    EXPECT_EQ(open("OPTIONS.DAT", 2), -5);  // its copy cannot be made
    EXPECT_EQ(read(open("OPTIONS.DAT", 0), 3), "old");  // reading still works

    // A file the host opens for writing but whose bytes it refuses: the
    // system's own, in a save folder that is really there (a link to it
    // would not be written through).
    images.clear();
    init("/proc", nullptr, 0);
    int handle = open("VERSION", 2);
    if (handle < 0) {
        EXPECT_EQ(handle, -5);  // not the administrator: refused at the open
    } else {
        EXPECT_EQ(write(handle, "abc"), -5);
    }
}

// A write the host takes short (a full disk) or refuses, and a create it
// refuses, is told to whoever started the run with the name and the
// system's error; a shadow frame's writes, which reach no file, are not.
TEST_F(FilesTest, WritesTheHostRefusesAreTold) {
#ifdef _WIN32
    GTEST_SKIP() << "the limit on a file's size is POSIX's";
#else
    static std::vector<std::string> told;
    told.clear();
    use_images({});
    layer.write_failed = [](const char* name, int32_t error) { told.push_back(name + std::string(" ") + std::to_string(error)); };
    // The host's limit on a file's size stands for a full disk.
    const int full = create("FULL.$$$");
    ASSERT_GT(full, 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit none = old;
    none.rlim_cur = 0;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    EXPECT_EQ(write(full, "abc"), 0);  // DOS's way to say the disk is full
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    const int good = create("GOOD.DAT");
    EXPECT_EQ(write(good, "abc"), 3);
    cpu_shadow_run = 1;
    EXPECT_EQ(write(full, "abc"), 3);
    cpu_shadow_run = 0;
    // A folder in a save's place is told by its path, as the host says it
    // (once), not again as a save that failed.
    layer.file_refused = [](const char* path, int32_t error, bool) {
        const std::string line = "refused " + std::string(path) + " " + std::to_string(error);
        if (std::find(told.begin(), told.end(), line) == told.end()) told.push_back(line);
    };
    std::filesystem::create_directory(save + "/A.DIR");
    EXPECT_EQ(create("A.DIR"), -5);
    EXPECT_EQ(told, (std::vector<std::string>{"FULL.$$$ " + std::to_string(EFBIG),
                                              "refused " + save + "/A.DIR " + std::to_string(EISDIR)}));
#endif
}

}  // namespace JABWELL_TEST_ID
