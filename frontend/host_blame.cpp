#include "frontend/host_blame.h"

#include "dos/dos_files.h"
#include "dos/dos_fills.h"
#include "frontend/settings.h"
#include "machine/cpu.h"

namespace {

// Files' names as the floppy's directory lists them: DOS takes names in any
// case and keeps them in capitals, whatever case the game opened them in.
// Several names are joined by " or ", which stays as it is.
std::string safe(const char* name) {
    std::string text = name ? name : "";
    cfg_sanitize_text(text.data());
    constexpr char JOIN[] = " or ";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, sizeof JOIN - 1, JOIN) == 0) {
            i += sizeof JOIN - 2;
            continue;
        }
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = char(text[i] - 'a' + 'A');
    }
    return text;
}

// The file a DOS read filled the linear address from; the program's image
// is not one: the program's code runs translated, never from its bytes.
std::string read_file_at(uint32_t at) {
    bool program = false;
    const char* name = dos_file_filling(at, &program);
    return name && !program ? safe(name) : std::string();
}

// A miss of one name whose stem is the last file read's under another
// extension (FAN.RAW after FAN.PAK): the game found that file, its load
// failed, and it went on to the other form, which is not on the floppies.
bool missed_after_other_form(const HostCause& c) {
    const size_t dot = c.missing.find('.'), read_dot = c.last_read.find('.');
    if (dot == std::string::npos || read_dot == std::string::npos) return false;
    if (c.missing.find(' ') != std::string::npos || c.missing == c.last_read) return false;
    return c.missing.compare(0, dot, c.last_read, 0, read_dot) == 0;
}

}  // namespace

std::string host_cause_line(const HostCause& c) {
    if (!c.stop_file.empty()) return "the file whose bytes the stopped code was using, the likely cause: " + c.stop_file;
    if (c.missed && c.name_damaged && !c.name_source.empty()) {
        const std::string named = c.listed_as.empty() ? std::string(" has a damaged name")
                                                      : ", " + c.missing + ", is " + c.listed_as +
                                                            " on the floppies: its name is damaged";
        return "the last file it asked for" + named + ", whose text comes from " + c.name_source + ", the likely cause";
    }
    if (c.missed && !c.name_damaged && missed_after_other_form(c))
        return "the last file it asked for and did not find: " + c.missing + ", after " + c.last_read +
               ", which it read: " + c.last_read + " is likely damaged";
    if (c.missed && !c.name_damaged && !c.missing.empty())
        return "the last file it asked for and did not find: " + c.missing;
    if (!c.last_read.empty()) return "the last file it read, the likely cause: " + c.last_read;
    if (!c.program.empty()) return "it had read no file: its program, the likely cause: " + c.program;
    return std::string();
}

std::string host_asked_again_damaged_text(const std::string& name, const std::string& listed_as,
                                          const std::string& source) {
    const std::string file = listed_as.empty() ? "a file whose name is damaged (no DOS file's name)"
                                               : name + ", which the floppies hold as " + listed_as +
                                                     ": its name is damaged";
    return "the game waits for " + file + ", whose text comes from " + source +
           ": that file is likely damaged (the game asks again at each key)";
}

HostCause host_cause_now(int32_t code) {
    HostCause c;
    if (code < 0) {
        const CpuStopPlace& p = cpu_stop_place;
        if (p.call) c.stop_file = read_file_at(cpu_linear(p.seg, p.off));
        // The code's segment from its start, where a driver's file is read
        // (its offsets are the real driver's, which may pass a small file's
        // end), then its place.
        if (c.stop_file.empty()) c.stop_file = read_file_at(cpu_linear(p.cs, 0));
        if (c.stop_file.empty()) c.stop_file = read_file_at(cpu_linear(p.cs, p.ip));
    }
    // The game's own damaged-file stop: the file whose bytes it found
    // damaged, or whose archive sent it to them.
    if (code == 3) c.stop_file = safe(dos_damaged_file());
    c.missed = dos_missed_after_read();
    c.missing = safe(dos_missing_names());
    c.name_damaged = dos_missing_name_damaged();
    c.listed_as = safe(dos_missing_listed_as());
    c.name_source = safe(dos_missing_name_source());
    c.last_read = safe(dos_last_read_file());
    // A stop, or the game's own error stop (its run-time library's abort,
    // exit code 3), before it read any file: its own data was all it had.
    if (code < 0 || code == 3) c.program = safe(dos_program_file());
    return c;
}
