// The save note on bytes from the fuzzer, as a start finds it in the folder
// the game writes into: read by each program's names of its saves, then
// acted on in a scratch folder beside another that stands for the rest of
// the player's disk, once under the note's name and once under the name a
// start gives the note it takes. Any result is fine; a crash, an out-of-bounds access, a
// note passed whole that is not one Jabwell writes naming the program's own
// saves, or anything outside the folder touched, a file of the folder moved
// or removed that no note of Jabwell's would name, or a save removed or
// replaced without its copy in kept/, is a finding.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "dos/dos_files.h"
#include "fuzz/fuzz_files.h"
#include "platform/files.h"
#include "platform/folder.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// A plain name of the folder, the one `own` is in any letter case.
void check_own(const std::string& word, const char* own) {
    check(platform_names_equal_nocase(word.c_str(), own));
    check(dos_name_is_safe(word.c_str()));
    check(word.find_first_of("/\\:") == std::string::npos);
}

void check_read(const std::string& text, const char* records, const char* career) {
    DosSaveNote note{};
    const std::string why = dos_read_save_note(text, records, career, &note);
    if (!why.empty()) {
        check(why.size() < 200);
        for (const char c : why) check(c >= 0x20 && c < 0x7F);
        check(note.records.empty() && note.career.empty() && note.from.empty());
        return;
    }
    // Passed: the note Jabwell writes, word for word.
    check_own(note.records, records);
    std::string again = "records " + note.records + "\nold " + (note.old ? "yes" : "no") + "\n";
    if (!note.career.empty()) {
        check_own(note.career, career);
        std::string temporary(career, std::min<size_t>(std::strcspn(career, "."), 8));
        check_own(note.from, (temporary + ".$$$").c_str());
        check(note.sum.size() == 16 && note.sum.find_first_not_of("0123456789abcdef") == std::string::npos);
        again += "career " + note.career + "\nfrom " + note.from + "\nsum " + note.sum + "\n";
    } else {
        check(note.from.empty() && note.sum.empty());
    }
    check(text == again + "end\n");
}

std::string text_of(const fs::path& path) {
    std::string text;
    platform_read_regular_file(path.string().c_str(), &text, 1024);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_read(text, "RECORDS.DAT", "CAREER.DAT");
    check_read(text, "ERECORDS.DAT", "ECAREER.DAT");
    check_read(text, "", "");

    // The same under the name a start gives the note it takes: trusted no more.
    for (const bool taken : {false, true}) {
        // Acted on: the folder holds the pair, the career's temporary file and
        // the old records' copy; the rest of the disk, one file beside it.
        const fs::path root = fuzz_scratch_folder(), home = root / "home", outside = root / "outside";
        std::error_code error;
        fs::remove_all(home, error);
        fs::create_directories(home, error);
        fs::create_directories(outside, error);
        const char* const files[][2] = {{"RECORDS.DAT", "records"}, {"CAREER.DAT", "career"},
                                        {"CAREER.$$$", "new career"}, {".jabwell-saving.old", "old records"}};
        for (const auto& f : files)
            fuzz_write_scratch(("home/" + std::string(f[0])).c_str(), reinterpret_cast<const uint8_t*>(f[1]),
                               std::strlen(f[1]));
        fuzz_write_scratch("outside/victim.txt", reinterpret_cast<const uint8_t*>("victim"), 6);
        fuzz_write_scratch(taken ? "home/.jabwell-saving.taken" : "home/.jabwell-saving", data, size);
        PlatformFolder opened;
        if (platform_folder_open(home.string().c_str(), &opened, true)) {
            dos_finish_saves(opened, "RECORDS.DAT", "CAREER.DAT");
            platform_folder_close(&opened);
        }

        check(text_of(outside / "victim.txt") == "victim");
        size_t beside = 0;
        for (const auto& e : fs::directory_iterator(root, error)) {
            const std::string name = e.path().filename().string();
            check(name == "home" || name == "outside");
            ++beside;
        }
        check(beside == 2 && std::distance(fs::directory_iterator(outside, error), fs::directory_iterator()) == 1);
        // The folder: only the pair's files, each with its own bytes or one of
        // the pair's, what was set aside in kept/, and the copy kept there of a
        // save the note removed or replaced (the player's, never lost).
        for (const auto& e : fs::recursive_directory_iterator(home, error)) {
            const std::string at = e.path().lexically_relative(home).generic_string();
            check(at == "RECORDS.DAT" || at == "CAREER.DAT" || at == "CAREER.$$$" || at == "kept" ||
                  at == "kept/.jabwell-saving" || at == "kept/.jabwell-saving.taken" ||
                  at == "kept/.jabwell-saving.old" || at == "kept/RECORDS.DAT.at-start" ||
                  at == "kept/CAREER.DAT.at-start");
        }
        const std::string records = text_of(home / "RECORDS.DAT"), career = text_of(home / "CAREER.DAT");
        check(records == "records" || records == "old records" || !fs::exists(home / "RECORDS.DAT"));
        check(career == "career" || career == "new career");
        if (records != "records") check(text_of(home / "kept" / "RECORDS.DAT.at-start") == "records");
        if (career != "career") check(text_of(home / "kept" / "CAREER.DAT.at-start") == "career");
    }
    return 0;
}
