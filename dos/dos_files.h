// The DOS file layer: every int 21h function but the memory ones. Files come
// from the save folder, the floppy images' file list, or (without images) the
// game folder; open files live in a 64-entry table reached through the PSP's
// 20-slot job file table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/cpu.h"

struct ImageFile;
struct PlatformFolder;  // platform/folder.h

// What the program start hands to the file layer; kept by reference.
struct DosLayer {
    const char* game_folder;            // null: "."
    const char* save_folder;            // null: no save folder
    // The folder the game's files are written in (the save folder, or
    // without one the game folder), held open for the run under the same
    // path as given above: every look-up, read, write, rename, removal and
    // kept copy in it goes through it, so its path turned to another folder
    // meanwhile leads nothing there. Null: each call opens it by its path.
    const PlatformFolder* held_folder;
    uint32_t (*clock)(void* user, uint8_t function);  // date and time (cpu_clock_date_time)
    void (*exit)(int32_t code);         // program end; does not return in a run
    void* user;                         // handed to clock
    // A write to a file that came up short or failed, or a create the host
    // refused (a full disk, a folder that cannot be written): the name the
    // program gave and the system's error number. Null: not told.
    void (*write_failed)(const char* name, int32_t error);
    // A save the game replaced that was shorter than what replaced it: its
    // name, where its copy is kept, the last sound copy's path (null: none)
    // and the two sizes. Null: not told.
    void (*save_kept)(const char* name, const char* kept, const char* sound, int64_t old_size, int64_t new_size);
    // A host file the layer would not or could not use, by its host path: a
    // link the game would write through, or, for a read (`reading`), one
    // leading out of its folder or nowhere, errno ELOOP; a file with other
    // hard links, EMLINK; a folder in a file's place, EISDIR; anything else
    // not a plain file, EINVAL; a file there that cannot be read, the
    // system's error. The game is answered as if the file could not be
    // written (or were not there, for a read). Told each time; null: not told.
    void (*file_refused)(const char* path, int32_t error, bool reading);
    // A save the game replaced whose copy could not be kept (see
    // dos_keep_replaced): its name, where the copy was to go and the
    // system's error (ENOTDIR: "kept" is a file). The replaced save is gone.
    // Null: not told.
    void (*keep_failed)(const char* name, const char* kept, int32_t error);
    // A file the game would make or rename by a name no DOS file can have
    // (or on a drive that is not there), refused: the name as the game gave
    // it and the file its text came from (the program's own file where no
    // file's bytes hold it). Null: not told.
    void (*bad_name)(const char* name, const char* source);
    // Whether a name the game renames a file to is one of the two saves it
    // makes together: 1 the records (saved first), 2 the career, 0 neither.
    // Null: none is.
    int32_t (*save_pair)(const char* name);
    // A file the game renamed over another (or into place): the name it
    // gave the file. Null: not told.
    void (*replaced)(const char* name);
    // The records about to be replaced alone, without the note that keeps
    // them one generation with the career: what is in the way of the note
    // (a folder under one of its names, EISDIR) or the note's path with the
    // system's error. Told before the rename, each time; null: not told.
    void (*pair_apart)(const char* path, int32_t error);
    // Nothing may be written (another Jabwell holds the folder the saves go
    // to): every create, write-open, rename and delete is access denied (5),
    // as in a folder that cannot be written.
    bool writes_refused;
    const ImageFile* image_files;       // null: the game folder is used
    int32_t image_file_count;
};

constexpr int DOS_FILE_COUNT = 64;
constexpr int DOS_JFT_SIZE = 20;
constexpr int DOS_NAME_SIZE = 80;
constexpr int DOS_PATH_SIZE = 4096;  // a host path with its zero: Linux's PATH_MAX
// What the layer adds at most to a folder's path for a file it makes there:
// "/kept/", an 8.3 name, ".damaged" and ".tmp".
constexpr int DOS_FOLDER_PATH_EXTRA = 30;
// The longest folder path the layer takes (a save folder, or the folder of
// the floppies' files): every file it makes in it has a host path.
constexpr int DOS_FOLDER_PATH_MOST = DOS_PATH_SIZE - 1 - DOS_FOLDER_PATH_EXTRA;

enum : int32_t { DOS_DEVICE_FILE = 0, DOS_DEVICE_CON = 1, DOS_DEVICE_AUX = 2, DOS_DEVICE_PRN = 3 };

// One entry of the file table. Plain data only: snapshots copy and restore
// it freely. The host file behind an entry sits in a side table that is never
// copied, matched by the serial number, so a restored entry whose host file
// is gone simply has none.
struct DosFile {
    uint32_t host_file;                 // serial of the open host file; 0 none
    int32_t refs;                       // job-file-table slots referring here; <= 0 free
    int32_t device;                     // DOS_DEVICE_*
    char name[DOS_NAME_SIZE];           // last path component it was opened under
    uint8_t written;                    // a write of at least one byte succeeded
    uint8_t read_only;                  // opened for reading only
    int32_t image_file;                 // index into the image file list; -1 none
    int64_t position;                   // file position (image and host files)
};

extern DosFile dos_file_table[DOS_FILE_COUNT];

// Keeps the record and resets the table: entries 0 AUX, 1 CON, 2 PRN; the
// DTA becomes PSP:0080h.
void dos_files_init(const DosLayer* layer);
// Closes every host file (program end).
void dos_close_all();

// What the program wrote to the screen through DOS since dos_files_init
// (function 09h, and writes to a handle of CON), its last 4096 bytes; and the
// last name it asked to open that was not there (empty: none). A run that
// ends badly shows them to the player.
const char* dos_console_text();
const char* dos_missing_file();
// Called when the program opens a name that its last open missed, and
// misses it again: it is asking again for a file that is not there (a
// disk prompt's loop); or when it opens again a file of 0 bytes that its
// last open found: it is asking again for a file it cannot use. The name is
// the path's last component. Null: not told.
extern void (*dos_asked_again_hook)(const char* name);
// The last file the program read from, by the name it was opened under
// (empty: none); and whether the last miss came after that read, which
// makes the missing file the last thing the program dealt with.
const char* dos_last_read_file();
bool dos_missed_after_read();
// The file of 0 bytes the program opened after the last read that gave it
// bytes and after its last miss, by its last component (empty: none): what
// it was dealing with, and cannot use.
const char* dos_empty_file();
// The last file of 0 bytes the program opened in this run, by its last
// component, whatever it read or missed after (empty: none).
const char* dos_empty_file_opened();
// The last file an open found, when it came after the last read that gave
// bytes and no read gave bytes from it since, by its last component (empty:
// none): a file the program looked at and did not take.
const char* dos_unread_file();
// A whole-file load left the file open on `handle` unread: it is longer
// than the room from the linear `at` to the end of its block. The file by
// the name it was opened under, and the file a read filled `at` with (the
// room's own, which gave the block its size; empty: none or the program's
// image), kept for the run (the last such load).
void dos_note_refused(uint16_t handle, uint32_t at);
const char* dos_refused_file();
const char* dos_refused_room_file();
// The image that holds the file `name` (any case) where the run reads the
// game from images: "disk1.img" or "disk2.img" (the first, for a file both
// hold: the copy read); null for a run from a folder or a file of none.
const char* dos_image_holding(const char* name);
// The file the program was looking for at its last miss, as the player
// finds it on a floppy: the whole names (with an extension, in the order
// asked) that its last search for the file tried under the missed name's
// stem, by " or " ("FAN.PAK or FAN.RAW"; a search that asks at last for the
// bare stem, "efins", is named by the names it tried before: "efins.BNK or
// efins.PBN"); empty when no open has missed since the last that found its
// file.
const char* dos_missing_names();
// For a last miss of a bare name ("efseq") that no name of its search
// completes, a file of the game's files with that name and an extension
// ("EFSEQ.SNG"), else empty: the program asked for a name that lost its
// extension.
const char* dos_missing_listed_as();
// Whether the last missed name is damaged: none a DOS file could have
// (empty, bytes that are not printable, not a DOS name), or a bare name the
// game's files hold with an extension. And the file that holds the name's
// text, where the program read or loaded it (the program's file when no
// fill holds it).
bool dos_missing_name_damaged();
const char* dos_missing_name_source();
// The file whose bytes gave the first name of the run that no DOS file can
// have (longer than DOS takes, on a drive that is not there, not a DOS name)
// in a call that opens, makes, renames or deletes a file: the program's own
// file where no file's bytes hold it; empty: none.
const char* dos_bad_name_source();

// The note a save of the pair keeps in its folder, as it is read back: the
// records' name and whether their old copy is kept beside the note, and
// once the career's rename is under way, the career's name, the temporary
// file it is renamed from and the sum of the bytes that file holds (16
// hexadecimal digits), so a start can tell the career saved from one whose
// temporary file went (all three empty before).
struct DosSaveNote {
    std::string records, career, from, sum;
    bool old;
};
// The longest note read: a whole one is far shorter.
constexpr size_t DOS_SAVE_NOTE_MOST = 512;
// Checks a note's text as outside input: it is one that this program writes,
// whole to its last line ("end"), that names only the running program's
// records (`records`), its career (`career`) and the career's temporary
// name (NAME.$$$), each as a DOS name of the folder in any letter case,
// and, with the career, the sum of its bytes.
// Empty with *note filled when it is; else why not, in the player's words
// (a name from the text shown cut, in quotes), and *note is left as it was.
std::string dos_read_save_note(const std::string& text, const char* records, const char* career, DosSaveNote* note);

// At start, before the game runs: what a run cut off between the game's
// saves of the records and the career left in `folder` (its note; the
// folder opened by the caller, every step made through it) is
// finished or undone, so the two are both new or both old, when the note is
// a whole one of this program's (`records`, `career`: its save names; see
// dos_read_save_note) and what it says can be done. The save it removes or
// replaces is first kept in kept/, and the note made the start's own
// (renamed, in the folder) until that is done: a note that cannot be taken
// away, or a save that cannot be kept, has the note acted on not at all,
// and a note a start took and was cut off acting on is finished first. Any other note, and anything under the note's names that is not a
// plain file, is acted on not at all and set aside into kept/
// (dos_set_aside). A line for each thing finished, undone, refused or set
// aside (or found in the way and left), else none.
std::vector<std::string> dos_finish_saves(const PlatformFolder& folder, const char* records, const char* career);
// Moves the entry `name` of the opened folder (a file, a link itself, a
// folder) into its kept/, made when missing and never a link, under the
// next free name of its own (`name`, `name`.1, ...; nothing there is ever
// replaced, nor removed later): the place the player finds what a cut-off
// run left. Both folders are held from their open to the move, so a kept/
// swapped for a link meanwhile leads nothing out. *kept_as: its new path.
// false with errno (ELOOP: kept is a link, which gets nothing; ENOTDIR:
// kept is a file) when it stays where it is.
bool dos_set_aside(const PlatformFolder& folder, const std::string& name, std::string* kept_as);
// The program's end (not a kill, nor a run-time stop): records it saved
// without a career after them are kept as they are.
void dos_save_pair_close();
// Called before each host step of a save of the pair (tests stop a save
// there, as a kill would). Null: none.
extern void (*dos_save_step_hook)(const char* step);

// Serves the int 21h call in cpu_regs; false when the function is not served.
bool dos_file_services();

// Copies the name at DS:DX (at most 79 characters) and leaves in `name` only
// what follows the last '/', ':' or '\'; a longer name leaves `name` empty,
// none a file can have, so that its cut end never names another file.
void dos_read_path_name(char name[DOS_NAME_SIZE]);
// True when the name is one DOS-legal 8.3 component and no device name.
bool dos_name_is_safe(const char* name);
// Case-insensitive look-up: save folder, then the image list, else the game
// folder. The host path, or empty for a file of the image list.
bool dos_find_file(const char* name, char path[DOS_PATH_SIZE]);
// The host path to write the file to, after copy-on-write into the save folder.
bool dos_writable_path(const char* name, char path[DOS_PATH_SIZE]);
// The size of the file the DOS path at seg:off names, as an open for
// reading would find it; -1 when there is none. Reads the name and the
// file's length only.
int64_t dos_file_size(uint16_t seg, uint16_t off);
// The size of the file open on DOS handle `handle`, or -1 for a handle with
// no file behind it (a device, a closed handle); it changes nothing.
int64_t dos_handle_size(uint16_t handle);
// The stack residue a file-stamping DOS call leaves below dos_entry_sp.
void dos_stack_residue();

void dos_files_visit(StateVisitor visit, uint64_t* cursor);
