// The file a run that ended badly names as the likely cause, from what the
// DOS layer saw: the file whose bytes the stopped code was using, the file
// the game last looked for and did not find, the last file it read, or its
// program.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What is known of the end; an empty name is none.
struct HostCause {
    std::string stop_file;       // holds the bytes at the stop's place (its code's or its call's target, a damaged-file stop's bytes)
    bool missed = false;         // the game's last file call was a miss
    std::string missing;         // the names it looked for ("FAN.PAK or FAN.RAW")
    bool name_damaged = false;   // the missed name is no DOS file's name, or lost its extension
    std::string listed_as;       // for a name that lost its extension, the file the floppies hold
    std::string name_source;     // the file that holds the missed name's text
    std::string bad_name_source; // the file that gave an earlier name no DOS file can have
    std::string entry_archive;   // an archive it found no entry in, by a name of the program's own
    bool entry_name_damaged = false;  // that name holds bytes no name the game gives has
    std::string empty;           // a file of 0 bytes it opened after the last bytes it read
    std::string empty_opened;    // the last file of 0 bytes it opened in the run
    std::string unread;          // the last file it found, after the last bytes it read, and did not read
    std::string refused;         // the last file a load left unread, longer than its room
    std::string refused_room;    // the file that filled that room
    std::string last_read;       // the last file it read
    std::string program;         // the program's file, where it may be named
    // The image holding each file of those named that the run read from
    // one ("disk1.img"), by the file's name.
    std::vector<std::pair<std::string, std::string>> images;
};

// The line that names the likely cause (without its newline), or empty.
std::string host_cause_line(const HostCause& c);

// The line for a file the game asks for again under a damaged name (shown
// only when it lost its extension and the floppies hold it as `listed_as`):
// the file that holds the name's text (`source`), likely damaged.
std::string host_asked_again_damaged_text(const std::string& name, const std::string& listed_as,
                                          const std::string& source);

// The line for a file of 0 bytes the game opens again at each key (its
// disk prompt's loop, since its size says it is not there), and the image
// that holds it (empty: none, a run from a folder).
std::string host_asked_again_empty_text(const std::string& name, const std::string& image);
// The image that holds the file in this run (empty: none), shown safely.
std::string host_image_of(const std::string& name);

// The cause as the DOS layer and the machine's last stop leave it for a
// game that ended with `code` (below 0: a run-time stop), every name shown
// safely; the program is named only for a stop or the game's own error
// stop (exit code 3).
HostCause host_cause_now(int32_t code);
