// The decisions of the start-up that need no window: folders, where the
// settings are, the game's command tail, the program and its pacing, the epoch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/cpu.h"

struct PlatformFolder;  // platform/folder.h


// Longest settings file path taken (the folders' buffers hold 1100 bytes).
constexpr size_t HOST_MAX_SETTINGS_PATH = 1099;
// Longest menu file path the menu can keep.
constexpr size_t HOST_MAX_MENU_PATH = 1023;

constexpr int64_t FRAME_PERIOD_VGA_US = 14268;
constexpr int64_t FRAME_PERIOD_OTHER_US = 16689;

// Removes one trailing '/' or '\' from a path longer than one character.
std::string host_strip_separator(std::string path);

// Why no game was found where the program looks without an argument: the
// images are in neither the roms folder nor the program folder; one line.
std::string host_no_disks_text(const std::string& roms_folder, const std::string& program_folder);
// A line naming the files of the folder whose names end in ".img" or ".ima"
// (any case) other than disk1 and disk2's, the images of the game's floppies
// under other names perhaps, after a line for each of disk1.img and
// disk2.img that is no plain file (a folder, a pipe, a link to a device or
// to nothing); empty when there are none.
std::string host_other_images_note(const std::string& folder);
// Its last lines: the command and its arguments (what --help prints).
std::string host_usage_lines();
// True for an argument that asks for the usage ("--help", "-h", "-?", "/?").
bool host_asks_for_help(const char* argument);
// True for "--version".
bool host_asks_for_version(const char* argument);
// True for a first argument that is an option rather than a game folder
// (it begins with '-'); one that is neither of the two above is refused.
bool host_is_option(const char* argument);

// The program's version, as --version prints it.
constexpr const char* JABWELL_VERSION = "0.1.0";

// What keeps the game folder from starting the game, in the player's words,
// or empty: it does not exist or is no folder, cannot be listed or entered, holds one
// floppy image without the other (and the files that may be it under another
// name) or an empty one, or holds neither the images nor the program's file.
// *code, where given, is the exit code: 2 where no game was found (no such
// folder, or one with neither images nor program), else 1.
std::string host_game_folder_problem(const std::string& folder, const char* program_name, int32_t* code = nullptr);
// Its first part, which needs no program: the folder does not exist, is no
// folder, cannot be listed or cannot be entered; said before the settings are looked for in it,
// whose file there would otherwise be said refused for the folder's fault.
std::string host_game_folder_reach_problem(const std::string& folder, int32_t* code = nullptr);

// Makes the folder (one that is there is fine); why it could not (a file of
// that name is in the way, or the system's reason), or empty.
std::string host_make_folder_problem(const std::string& folder);

// Why files cannot be written in the folder (a file is made there and
// removed again), or empty when they can.
std::string host_folder_write_problem(const std::string& folder);
// The same in a folder held for the run: the file made and removed in it.
std::string host_folder_write_problem(const PlatformFolder& folder);

// What a run cut off while saving left in the folder the saves go to, put
// away, a line for each: a save's temporary file (NAME.$$$, which the game
// had not yet renamed over its save, and which its next save would empty)
// moved into kept/, where it replaces an older one; a kept copy's unfinished
// temporary file (kept/NAME.tmp) removed.
std::vector<std::string> host_tidy_leftovers(const std::string& folder);
// The same in a folder held for the run (its kept/ opened below it).
std::vector<std::string> host_tidy_leftovers(const PlatformFolder& folder);

// Empty when the folder's path is one the DOS layer takes whole (at most
// DOS_FOLDER_PATH_MOST bytes), else the line that says it is too long.
std::string host_folder_length_problem(const std::string& folder);

// The settings file: the first "Jabwell.ini" that opens, in the working
// folder, the program folder (when known; with its trailing separator), the
// game folder. *ini is empty when none did. *cfg is "Jabwell.cfg" beside it,
// or in the game folder. A path too long for its buffer is not taken. Each
// is probed without waiting on it: one that is there but not opened (not a
// regular file, not readable) is passed over, with a line for it in
// *refused (when given).
void host_find_settings(const char* program_folder, const char* game_folder, std::string* ini,
                        std::string* cfg, std::vector<std::string>* refused = nullptr);

// The game's command tail: "n DRIVER d" from the settings' sound with one
// argument or none, else the second and later arguments joined by blanks (at
// most 255 characters). Answers true when it came from the settings.
bool host_build_tail(int argc, char** argv, int32_t sound, std::string* tail);
// What is wrong with a command tail the game cannot take, or empty: its
// second word (the sound driver's file, words split at blanks and tabs as
// the game's start-up splits them) must fit the game's 16-byte name buffer.
std::string host_tail_problem(const std::string& tail);
// The settings' tail with another driver file.
std::string host_settings_tail(const char* driver);

// What the player is told when the game ends badly: with a non-zero exit
// code, or (code < 0) at a run-time error stop of its translated code. It
// names the code and gives the last lines the game wrote on the screen
// (`console`, as the DOS layer kept it) and the last file it asked for and
// did not find (`missing`, empty for none). Lines of Jabwell's own begin in
// lower case, for a prefix; the game's are indented by two blanks. A stop
// is said in plain words by its `kind`; a stop of a check of Jabwell's own
// (CpuStopKind::OTHER) said its line before, and adds no sentence of its own.
std::string host_game_end_text(int32_t code, const char* console, const char* missing,
                               CpuStopKind kind = CpuStopKind::UNKNOWN_CALL);

// A file the game could not write, as the player knows it: the career and
// the records (the running program's own names, `career` and `records`),
// which it saves through temporary files of the same stem and the
// extension $$$ renamed over them when written whole, by the save and that
// it stays as it was saved before; where the career failed after the
// records were replaced (`records_replaced`), that too. Any other file by
// its name, shown safely.
std::string host_save_file_text(const char* name, const std::string& career, const std::string& records,
                                bool records_replaced);

// The line for a file the game would make by a name no DOS file can have
// (DosLayer's bad_name), `name` and `source` shown safely: nothing was
// made, and the file that gave the name is the likely cause.
std::string host_bad_name_text(const char* name, const char* source);

// The line for a host file the DOS layer would not use (DosLayer's
// file_refused): `path` as shown, the errno that says why (ELOOP a link,
// EMLINK a file with other hard links, EISDIR a folder, EINVAL or ENXIO
// another kind of file, a pipe, socket or device; any other the system's
// reason), and whether the game was reading it or writing it.
std::string host_refused_file_text(const std::string& path, int32_t error, bool reading);

// Takes the lock of the folder the saves go to for the run
// (platform_lock_folder). "" where this run saves, with *handle to let go
// of, and *note the line to say once where it took over the lock of a run
// of this host that is gone; else why this run plays without saving:
// another Jabwell holds the folder (by the process its lock file names,
// where the file system takes no locks), a lock file of another host or
// one that names no holder (with the file to remove), or a name in the
// lock file's way (a link, a folder, a pipe) or it cannot be made.
std::string host_lock_save_folder(const std::string& folder, intptr_t* handle, std::string* note);
// The same for a folder held for the run: the lock file made and opened
// beneath it, whatever its path names meanwhile.
std::string host_lock_save_folder(const PlatformFolder& folder, intptr_t* handle, std::string* note);

// The exit code of a run that JABWELL_FRAMES ended before the game itself
// ended (the game's own codes are 0 and 3; 1 and 2 are the start's).
constexpr int32_t HOST_EXIT_FRAMES_ENDED = 4;
// What is said then.
std::string host_frames_ended_text(int64_t frames);

// What is said when no window can be seen and no key script was given: the
// program waits for a key that nothing can press, at its title page (the
// Tandy program at its main menu).
std::string host_no_keys_text(const char* program_name);

// The program for a video card (0-3) and the pacing period for a program.
const char* host_program_for_video(int32_t video);
int64_t host_pacing_period(const char* program_name);

// t plus the local time's offset from UTC at t (t when that is unknown).
int64_t host_local_epoch(int64_t t);
