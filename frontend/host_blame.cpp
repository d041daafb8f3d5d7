#include "frontend/host_blame.h"

#include "frontend/error_text.h"

#include "dos/dos_files.h"
#include "dos/dos_fills.h"
#include "frontend/settings.h"
#include "machine/cpu.h"

namespace {

// Files' names as the floppy's directory lists them: DOS takes names in any
// case and keeps them in capitals, whatever case the game opened them in.
// Several names are joined by " or ", which stays as it is.
// Bytes a name's text holds beyond printable ASCII are escaped (\xNN).
std::string safe(const char* name) {
    std::string text = name ? name : "";
    constexpr char JOIN[] = " or ";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, sizeof JOIN - 1, JOIN) == 0) {
            i += sizeof JOIN - 2;
            continue;
        }
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = char(text[i] - 'a' + 'A');
    }
    return host_escaped_text(text);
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

// A miss whose names ("A.PBN" or "A.PBN or A.BNA") are all other forms of
// `file`'s stem: the game found that file, could not use it, and went on to
// its other forms, which are not on the floppies.
bool missed_other_forms_of(const std::string& missing, const std::string& file) {
    const size_t dot = file.find('.');
    if (missing.empty() || dot == std::string::npos) return false;
    constexpr char JOIN[] = " or ";
    for (size_t at = 0; at <= missing.size();) {
        size_t end = missing.find(JOIN, at);
        if (end == std::string::npos) end = missing.size();
        const std::string name = missing.substr(at, end - at);
        if (name == file || name.find('.') != dot || name.compare(0, dot, file, 0, dot) != 0) return false;
        at = end + sizeof JOIN - 1;
    }
    return true;
}

}  // namespace

std::string host_cause_line(const HostCause& c) {
    // A file by its name and, for one read from an image, the image.
    const auto at = [&c](const std::string& name) {
        for (const auto& [file, image] : c.images)
            if (file == name) return name + ", on " + image;
        return name;
    };
    // The same before a verb: the image between commas.
    const auto at_is = [&at](const std::string& name) {
        const std::string named = at(name);
        return named + (named == name ? " is" : ", is");
    };
    if (!c.stop_file.empty()) return "the file whose bytes the stopped code was using, the likely cause: " + at(c.stop_file);
    if (!c.entry_archive.empty() && !c.program.empty() && c.entry_name_damaged)
        return "the entry it looked for is not in " + at(c.entry_archive) +
               ", under a damaged name from its program: the likely cause, " + at(c.program) + ", else the archive";
    if (!c.entry_archive.empty() && !c.program.empty())
        return "the entry it looked for is not in " + at(c.entry_archive) +
               ", the likely cause, else its program, which gives the entry's name: " + at(c.program);
    if (!c.empty.empty()) return "the last file it opened is empty (0 bytes), the likely cause: " + at(c.empty);
    // The last file it found, left unread by a load as longer than the room
    // for it: that file, or the one whose read gave the room its size.
    if (!c.refused.empty() && c.refused == c.unread) {
        const std::string is = "the last file it opened, " + at(c.refused) + ", is longer than the room the game has for it";
        if (c.refused_room.empty() || c.refused_room == c.refused) return is + ": it is likely damaged";
        return is + ", which it had filled from " + at(c.refused_room) + ": " + c.refused + " or " + c.refused_room +
               " is likely damaged";
    }
    if (c.missed && c.name_damaged && !c.name_source.empty()) {
        const std::string named = c.listed_as.empty() ? std::string(" has a name no DOS file can have")
                                                      : ", " + c.missing + ", is " + c.listed_as +
                                                            " on the floppies: its name lost its extension";
        return "the last file it asked for" + named + "; the name's text comes from " + at(c.name_source) +
               ", which is likely damaged";
    }
    // A file that gave a name no DOS file can have is damaged there: what
    // the game did after it (a file it missed or read, a call into a file's
    // bytes through a pointer beside the name) follows from it.
    if (!c.bad_name_source.empty())
        return "a file it asked for before has a name no DOS file can have; the name's text comes from " +
               at(c.bad_name_source) + ", which is likely damaged";
    if (c.missed && !c.name_damaged && missed_other_forms_of(c.missing, c.empty_opened))
        return "the last file it asked for and did not find: " + c.missing + ", after " + c.empty_opened +
               ", which it found empty (0 bytes): " + at_is(c.empty_opened) + " likely damaged";
    if (c.missed && !c.name_damaged && missed_other_forms_of(c.missing, c.unread))
        return "the last file it asked for and did not find: " + c.missing + ", after " + c.unread +
               ", which it found and did not read: " + at_is(c.unread) + " likely damaged";
    if (c.missed && !c.name_damaged && missed_after_other_form(c))
        return "the last file it asked for and did not find: " + c.missing + ", after " + c.last_read +
               ", which it read: " + at_is(c.last_read) + " likely damaged";
    if (c.missed && !c.name_damaged && !c.missing.empty())
        return "the last file it asked for and did not find: " + c.missing;
    // A file of 0 bytes opened before the last read: the game took its
    // nothing and went on, to end later.
    if (!c.empty_opened.empty()) return "a file it opened is empty (0 bytes), the likely cause: " + at(c.empty_opened);
    // A file it found after its last read and did not read: the file it
    // was dealing with, whose size it did not take.
    if (!c.unread.empty()) return "the last file it opened, which it did not read, the likely cause: " + at(c.unread);
    if (!c.last_read.empty()) return "the last file it read, the likely cause: " + at(c.last_read);
    if (!c.program.empty()) return "it had read no file: its program, the likely cause: " + at(c.program);
    return std::string();
}

std::string host_asked_again_damaged_text(const std::string& name, const std::string& listed_as,
                                          const std::string& source) {
    const std::string file = listed_as.empty() ? "a file with a name no DOS file can have"
                                               : name + ", which the floppies hold as " + listed_as +
                                                     " (its name lost its extension)";
    return "the game waits for " + file + " and asks again at each key; the name's text comes from " + source +
           ", which is likely damaged";
}

std::string host_asked_again_empty_text(const std::string& name, const std::string& image) {
    // A file it found: by its name on the floppies, not as the game spelled it.
    return safe(name.c_str()) + (image.empty() ? std::string(" is") : ", on " + image + ", is") +
           " empty (0 bytes): the game finds it but cannot use it, and asks for it again at each key";
}

std::string host_image_of(const std::string& name) {
    std::string image = dos_image_holding(name.c_str()) ? dos_image_holding(name.c_str()) : "";
    cfg_sanitize_text(image.data());
    return image;
}

HostCause host_cause_now(int32_t code) {
    HostCause c;
    // A pointer of the program's own that sent the game nowhere it can go.
    if (code < 0 && cpu_stop_place.kind == CpuStopKind::PROGRAM_POINTER) c.stop_file = safe(dos_program_file());
    // A name no DOS file can have came first: the stop's place is no file's fault.
    if (code < 0 || code == 3) c.bad_name_source = safe(dos_bad_name_source());
    if (code < 0 && c.stop_file.empty() && c.bad_name_source.empty()) {
        const CpuStopPlace& p = cpu_stop_place;
        if (p.call) c.stop_file = read_file_at(cpu_linear(p.seg, p.off));
        // The code's segment from its start, where a driver's file is read
        // (its offsets are the real driver's, which may pass a small file's
        // end), then its place.
        if (c.stop_file.empty()) c.stop_file = read_file_at(cpu_linear(p.cs, 0));
        if (c.stop_file.empty()) c.stop_file = read_file_at(cpu_linear(p.cs, p.ip));
    }
    // The game's own damaged-file stop: the file whose bytes it found
    // damaged, or whose archive sent it to them; a run-time stop inside it
    // (its message's text, early in the game, is not yet set up) is its
    // file's too.
    if (code == 3 || (code < 0 && dos_damaged_file())) c.stop_file = safe(dos_damaged_file());
    c.missed = dos_missed_after_read();
    c.missing = safe(dos_missing_names());
    c.name_damaged = dos_missing_name_damaged();
    c.listed_as = safe(dos_missing_listed_as());
    c.name_source = safe(dos_missing_name_source());
    if (code == 3) c.entry_archive = safe(dos_entry_missing_archive());
    c.entry_name_damaged = code == 3 && dos_entry_missing_name_damaged();
    c.empty = safe(dos_empty_file());
    c.empty_opened = safe(dos_empty_file_opened());
    c.unread = safe(dos_unread_file());
    c.refused = safe(dos_refused_file());
    c.refused_room = safe(dos_refused_room_file());
    c.last_read = safe(dos_last_read_file());
    // A stop, or the game's own error stop (its run-time library's abort,
    // exit code 3), before it read any file: its own data was all it had.
    if (code < 0 || code == 3) c.program = safe(dos_program_file());
    for (const std::string* name : {&c.stop_file, &c.entry_archive, &c.empty, &c.empty_opened, &c.unread, &c.refused_room,
                               &c.name_source, &c.bad_name_source, &c.last_read, &c.program}) {
        const std::string image = host_image_of(*name);
        if (!name->empty() && !image.empty()) c.images.emplace_back(*name, image);
    }
    return c;
}
