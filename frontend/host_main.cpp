// Start-up and shut-down: the folders, the settings, the game's command
// tail, the MT-32, SDL's window, renderer, audio and joystick, the menu and
// the recording; then the game's run and the fixed order of tidying up.
#include <SDL.h>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "dos/disk_image.h"
#include "dos/grouped.h"
#include "dos/dos_files.h"
#include "dos/dos_fills.h"
#include "frontend/build_commit.h"
#include "frontend/capture.h"
#include "frontend/error_text.h"
#include "frontend/host.h"
#include "frontend/host_blame.h"
#include "frontend/host_disks.h"
#include "frontend/host_startup.h"
#include "frontend/host_switches.h"
#include "frontend/menu/menu.h"
#include "frontend/mt32.h"
#include "instrument/camera.h"
#include "machine/cpu.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "system/program_table.h"
#include "system/run_program.h"

namespace fs = std::filesystem;

namespace {

std::string shown(const std::string& text) {
    std::string s = text;
    cfg_sanitize_text(s.data());
    return s;
}

// True when SDL was told to run without a window (tests, recordings).
bool windowless_on_purpose() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

// True when no display is there to show a window on: SDL found none, or
// (before SDL starts) no X11 or Wayland display is named.
bool no_display() {
    if (host_no_display) return true;
#if defined(_WIN32) || defined(__APPLE__)
    return false;
#else
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
#endif
}

// The text in a box; without a display the text on standard error is all.
// A display that opens no message window (Xvfb's, with no window manager
// or toolkit for one) leaves it there too, which is said as such: the
// message was said, and nothing failed that the player must see to.
void message_box(const char* text, uint32_t kind = SDL_MESSAGEBOX_INFORMATION) {
    if (no_display()) return;
    SDL_Window* parent = host_window;
#ifdef _WIN32
    // SDL's Windows message box takes its parent's window handle, which only
    // a window of the Windows video driver has (not the dummy driver's of a
    // headless run).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "windows") != 0) parent = nullptr;
#endif
    if (SDL_ShowSimpleMessageBox(kind, "Jabwell", text, parent) != 0 && !windowless_on_purpose())
        std::fprintf(stderr, "jabwell: the message above is said here only: SDL opens no message window on this display (%s)\n",
                     SDL_GetError());
}

// A start that cannot go on: said once, on standard error (its first line
// after what failed, each line as jabwell's own) and in a window; `then`
// (the usage) follows as it is, in the window after an empty line.
void tell_start_failure(const std::string& text, const std::string& cause = std::string(),
                        const std::string& then = std::string()) {
    std::string message = "Jabwell could not start the game:\n", lines;
    for (const std::string* part : {&text, &cause}) {
        for (size_t at = 0; at < part->size();) {  // each line shown safely
            const size_t end = std::min(part->find('\n', at), part->size());
            const std::string line = shown(part->substr(at, end - at));
            message += line + "\n";
            lines += (lines.empty() ? "jabwell: could not start the game: " : "jabwell: ") + line + "\n";
            at = end + 1;
        }
    }
    std::fputs((lines + then).c_str(), stderr);
    message_box((message + (then.empty() ? "" : "\n" + then)).c_str());
}

// A game that ended badly: what it said, on standard error and, where a
// window can be seen, in a box; not in an unpaced run, a test's or a
// recording's, which no one is there to answer.
void tell_game_end(const std::string& text) {
    std::string lines, box;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size() - 1;
        std::string line = text.substr(at, end + 1 - at);
        if (line.compare(0, 2, "  ") != 0) {
            lines += "jabwell: ";
            if (line[0] >= 'a' && line[0] <= 'z') line[0] = char(line[0] - 'a' + 'A');  // a sentence of the box's own
        }
        lines += text.substr(at, end + 1 - at);
        box += line;
        at = end + 1;
    }
    std::fputs(lines.c_str(), stderr);
    if (host_window && !host_no_display && !host_switches.fast) message_box(box.c_str(), SDL_MESSAGEBOX_ERROR);
}

// The game's end as the player is told it, with the file likely to blame
// (host_cause_line).
std::string game_end_text(int32_t code) {
    const std::string cause = host_cause_line(host_cause_now(code));
    // A stop inside the game's own stop at a damaged file (whose message
    // the game cannot yet show early on) is that stop's.
    const CpuStopKind kind = dos_damaged_file() ? CpuStopKind::IN_DAMAGED_STOP : cpu_stop_place.kind;
    return host_game_end_text(code, dos_console_text(), nullptr, kind) + (cause.empty() ? "" : cause + "\n");
}

void tell_run_time_stop() { tell_game_end(game_end_text(-1)); }

// Where the game's saves go, and whether start-up has already said they
// cannot be kept there; a save that fails later is said once.
std::string save_place;
bool saves_said;
std::string save_box;  // the messages still to be shown in a window

// Shown in a window between frames, after any other still to be shown.
void box_later(const std::string& text) {
    if (!host_window || host_no_display || host_switches.fast) return;
    save_box += (save_box.empty() ? "" : "\n\n") + ("Jabwell: " + text);
}

// Said at once on standard error, and in a window between frames.
void say(const std::string& text) {
    std::fprintf(stderr, "jabwell: %s\n", text.c_str());
    box_later(text);
}

// Whether `key` is not among what was `said` yet (by name, in any letter
// case, with `any_case`); it is noted there then, to be said once.
bool first_time(std::vector<std::string>& said, const std::string& key, bool any_case = false) {
    for (const std::string& s : said)
        if (any_case ? platform_names_equal_nocase(s.c_str(), key.c_str()) : s == key) return false;
    said.push_back(key);
    return true;
}

// The game folder of the run (its program's row: host_program_row), for the
// files the game asks for again; each such file is said once.
std::string run_folder;
bool run_images;
std::vector<std::string> asked_again_said;

// The DOS layer's report of a file the game asked for again and did not find
// (inside the game's frame, as a write failure is).
bool refused_by_name(const char* name);

void tell_asked_again(const char* name) {
    if (refused_by_name(name)) return;  // said already, with the reason the game cannot have it
    if (!first_time(asked_again_said, name, true)) return;
    const std::string text =
        *name && platform_names_equal_nocase(dos_empty_file(), name) ? host_asked_again_empty_text(shown(name), host_image_of(name))
        : dos_missing_name_damaged()
            ? host_asked_again_damaged_text(shown(name), shown(dos_missing_listed_as()), shown(dos_missing_name_source()))
            : host_asked_again_text(shown(name).c_str(), shown(run_folder), run_images,
                                    host_prompt_disk(host_program_row, name));
    say(text);
}

// The saves the game replaced in this run: whether the records were renamed
// into place since the career last was, so a career that fails after them
// leaves a new records file beside an old career.
bool records_replaced;
void tell_replaced(const char* name) {
    const HostSaveNames names = host_save_names(host_program_row);
    if (platform_names_equal_nocase(name, names.records.c_str())) records_replaced = true;
    else if (platform_names_equal_nocase(name, names.career.c_str())) records_replaced = false;
}

// The running program's records (1) and career (2), which it saves one
// after the other, for the DOS layer to keep as one generation.
int32_t save_pair_member(const char* name) {
    const HostSaveNames names = host_save_names(host_program_row);
    if (!names.records.empty() && platform_names_equal_nocase(name, names.records.c_str())) return 1;
    if (!names.career.empty() && platform_names_equal_nocase(name, names.career.c_str())) return 2;
    return 0;
}

// The DOS layer's report of a file the game could not write (inside the
// game's frame): said at once on standard error, and in a window between
// frames, where no game code is running; once for each save.
std::vector<std::string> failed_said;
void tell_write_failure(const char* name, int32_t error) {
    if (saves_said) return;  // start-up said the saves cannot be kept
    const HostSaveNames names = host_save_names(host_program_row);
    const std::string file = host_save_file_text(name, names.career, names.records, records_replaced);
    if (!first_time(failed_said, host_save_file_text(name, names.career, names.records, false))) return;
    say("the game's save was not kept: " + file + " could not be written in " + shown(save_place) + ": " +
        host_error_text(error));
}

// The folder the saves go to (the save folder, or the folder of the
// floppies' files), opened once at start for the whole run: its write test,
// its lock, what a cut-off save left and every save of the game are made in
// what was opened, whatever its path names later.
PlatformFolder save_home;
// Whether this run holds that folder, and sees to what a run cut off while
// saving left there at the program's load.
bool tidy_saves;

// The program loaded, before its first instruction: the note a cut-off save
// of the pair left is finished, undone or set aside, by the names of the
// saves the program's data holds (a note may name no other file), then the
// saves' temporary files are put away; each said on standard error.
void tidy_saves_at_load() {
    if (host_loaded_hook) host_loaded_hook();
    if (!tidy_saves) return;
    const HostSaveNames names = host_save_names(host_program_row);
    for (const std::string& line : dos_finish_saves(save_home, names.records.c_str(), names.career.c_str()))
        std::fprintf(stderr, "jabwell: %s\n", shown(line).c_str());
    for (const std::string& line : host_tidy_leftovers(save_home))
        std::fprintf(stderr, "jabwell: %s\n", shown(line).c_str());
}

// The records saved without the note that keeps them one generation with
// the career (a folder in its way, no room for it): said once, with what
// is in the way and what a run cut off before the career's save leaves.
bool pair_apart_said;
void tell_pair_apart(const char* path, int32_t error) {
    if (saves_said || pair_apart_said) return;
    pair_apart_said = true;
    const HostSaveNames names = host_save_names(host_program_row);
    say("the game's records and career are not saved as one this time: " + shown(path) +
        (error == EISDIR ? std::string(" is a folder") : " could not be written (" + host_error_text(error) + ")") +
        ", so the records (" + names.records + ") are saved alone first, and a run cut off before the career (" +
        names.career + ") is saved leaves the new records beside the old career");
}

// A host file the DOS layer would not use (a link, a folder in a save's
// place): said once for each path, with what it means for the game; the
// career's refused after the records were replaced says that the two no
// longer match.
std::vector<std::string> refused_said;
void tell_file_refused(const char* path, int32_t error, bool reading) {
    if (!first_time(refused_said, path)) return;
    std::string text = host_refused_file_text(shown(path), error, reading);
    const HostSaveNames names = host_save_names(host_program_row);
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (records_replaced) {
        const std::string career = host_save_file_text(name, names.career, names.records, true);
        if (career != host_save_file_text(name, names.career, names.records, false)) text += ": " + career;
    }
    say(text);
}

// A save the game would make by a name no DOS file has: said once for
// each name, with the file its text came from.
std::vector<std::string> bad_names_said;
void tell_bad_name(const char* name, const char* source) {
    if (first_time(bad_names_said, name)) say(host_bad_name_text(name, source));
}

// A save replaced whose copy could not be kept: the way back to it is gone,
// which is said once for each save.
std::vector<std::string> keep_failed_said;
void tell_keep_failed(const char* name, const char* kept, int32_t error) {
    if (!first_time(keep_failed_said, name, true)) return;
    say("the game replaced its save " + host_save_file_text(name, "", "", false) + ", and its copy could not be kept as " +
        shown(kept) + " (" + (error == ENOTDIR ? std::string("a file is there, not a folder") : host_error_text(error)) +
        "): the replaced save is gone");
}

// A file of that name was refused (its path's last part, in any case).
bool refused_by_name(const char* name) {
    for (const std::string& said : refused_said) {
        const size_t slash = said.find_last_of('/');
        if (platform_names_equal_nocase(said.c_str() + (slash == std::string::npos ? 0 : slash + 1), name)) return true;
    }
    return false;
}

// A save the game replaced that it had read short: the player's only copy
// of what the game could not read whole, kept apart; said once for each
// name, with where the copy and the last sound one are.
std::vector<std::string> kept_said;
void tell_save_kept(const char* name, const char* kept, const char* sound, int64_t old_size, int64_t new_size) {
    const std::string file = host_save_file_text(name, "", "", false);  // the name, shown safely
    if (!first_time(kept_said, file)) return;
    std::string text = "the game replaced its save " + file + ", which was short (" + grouped_count(uint64_t(old_size)) +
                       (old_size == 1 ? " byte" : " bytes") + " where it writes " + grouped_count(uint64_t(new_size)) +
                       "): the replaced file is kept as " + shown(kept);
    if (sound) text += std::string(", the last sound copy as ") + shown(sound);
    std::fprintf(stderr, "jabwell: %s\n", text.c_str());
}

// Standard error sent nowhere while SDL looks for a display and an audio
// device: the libraries below it say in many lines what Jabwell says in one.
int quiet_stderr() {
    std::fflush(stderr);
#ifdef _WIN32
    int saved = _dup(2), nowhere = _open("NUL", _O_WRONLY);
    if (saved >= 0 && nowhere >= 0) _dup2(nowhere, 2);
    if (nowhere >= 0) _close(nowhere);
#else
    int saved = dup(2), nowhere = open("/dev/null", O_WRONLY);
    if (saved >= 0 && nowhere >= 0) dup2(nowhere, 2);
    if (nowhere >= 0) close(nowhere);
#endif
    return saved;
}

void restore_stderr(int saved) {
    if (saved < 0) return;
    std::fflush(stderr);
#ifdef _WIN32
    _dup2(saved, 2);
    _close(saved);
#else
    dup2(saved, 2);
    close(saved);
#endif
}

// Which setting chose the program, for a start that fails with it: the
// variable, the key and the file to change; empty for the default program.
std::string program_choice(const std::string& settings_file) {
    if (host_switches.program) return std::string("JABWELL_PROGRAM=") + host_switches.program + " chose it: unset it";
    if (host_settings.video <= 0 || host_settings.video > 3 || settings_file.empty()) return std::string();
    return std::string("the setting video = ") + cfg_video_names[host_settings.video] + " in " + settings_file +
           " chose it: set video = " + cfg_video_names[0] + " there";
}

// The lock on the folder the saves go to, held for the run; the folder is
// let go with it.
intptr_t folder_lock = -1;
void unlock_save_folder() {
    if (folder_lock != -1) platform_unlock_folder(save_home, folder_lock);
    folder_lock = -1;
    platform_folder_close(&save_home);
}

// Removes a folder this start made when it stayed empty.
void remove_if_empty(const std::string& folder) {
    unlock_save_folder();  // its file would keep the folder
    std::error_code ignored;
    fs::remove(fs::path(reinterpret_cast<const char8_t*>(folder.c_str())), ignored);  // refuses a folder with files
}

bool contains_nocase(const std::string& text, const char* word) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    std::string a = text, b = word;
    for (char& c : a) c = fold(c);
    for (char& c : b) c = fold(c);
    return a.find(b) != std::string::npos;
}

// A start that failed at the images or the program (cpu_start_error_text):
// a program missing from the images names an image that holds nothing, and
// the setting that chose the program where another is worth choosing.
void tell_program_start_failure(bool images, const std::string& game_folder, const char* program_name,
                                const std::string& video_file) {
    std::string text = cpu_start_error_text();
    if (images && contains_nocase(text, program_name) && !exe_start_damaged) {
        const std::string empty = host_empty_images_note(game_folder, program_name);
        if (!empty.empty()) text += "\n" + empty;
    }
    // Another program is worth choosing only where this one is sound.
    tell_start_failure(text, contains_nocase(text, program_name) && !exe_start_damaged ? program_choice(video_file)
                                                                                       : std::string());
}

// Looks for MT-32 ROMs; without a synth the music goes elsewhere or nowhere.
void set_up_mt32(const std::string& roms_folder, const std::string& program_folder, bool tail_from_settings,
                 std::string* tail) {
    std::vector<std::string> folders;
    if (host_switches.mt32_roms) folders.push_back(host_switches.mt32_roms);
    if (host_settings.mt32_roms[0]) folders.push_back(host_settings.mt32_roms);
    folders.push_back(roms_folder);
    folders.push_back(program_folder);
    std::vector<const char*> list;
    for (const std::string& f : folders) list.push_back(f.c_str());

    bool loaded = mt32_load_library(MT32_LIBRARY_NAMES);
    if (!loaded) std::fputs("jabwell: no MT-32 emulation library (libmt32emu) was found\n", stderr);
    if (loaded && mt32_open_from_folders(list.data(), int32_t(list.size()))) return;
    std::fputs("jabwell: no MT-32 ROMs (a control ROM and a PCM ROM, any names) in:\n", stderr);
    for (const std::string& f : folders) std::fprintf(stderr, "  %s\n", shown(f).c_str());
    if (tail_from_settings) {
        *tail = host_settings_tail("dsp7.drv");
        std::fputs("jabwell: the Sound Blaster's sound instead\n", stderr);
    } else {
        std::fputs("jabwell: the MT-32's music goes nowhere\n", stderr);
    }
}

// Ctrl+C and SIGTERM end the run at the next frame (host_signal); a second
// one ends the process at once, as the system's own handling does.
void on_signal(int signal) {
    host_signal = signal;
    std::signal(signal, SIG_DFL);
}

// Everything that start-up opened, closed in the fixed order.
void shut_down() {
    if (menu_is_open()) menu_close();
    capture_wav_finish();
    if (host_audio_device) SDL_CloseAudioDevice(host_audio_device);
    host_audio_device = 0;
    host_close_joystick();
    mt32_unload_library();
    exe_free_images();
    SDL_Quit();
}

}  // namespace

void host_show_pending_message() {
    if (save_box.empty()) return;
    std::string text;
    text.swap(save_box);
    message_box(text.c_str(), SDL_MESSAGEBOX_WARNING);
}

void host_exit_now(int32_t code) {
    shut_down();
    std::fflush(stderr);
    std::exit(code);
}

int32_t host_main(int argc, char** argv) {
    if (argc >= 2 && host_asks_for_help(argv[1])) {
        std::fputs(host_usage_lines().c_str(), stdout);
        return 0;
    }
    if (argc >= 2 && host_asks_for_version(argv[1])) {
        std::printf("jabwell %s (commit %s)\n", JABWELL_VERSION, jabwell_commit());
        return 0;
    }
    if (argc >= 2 && host_is_option(argv[1])) {
        // An option it does not know is no game folder: a mistyped command.
        std::string text = "jabwell: unknown option " + shown(argv[1]) + "\n" + host_usage_lines();
        std::fputs(text.c_str(), stderr);
        message_box(text.c_str());
        return 2;
    }
    exe_print_start_errors = false;  // each start failure is told once, below
    // A switch set to a value it cannot use ends the start at once, as a bad
    // argument does.
    if (std::string problem = host_read_switches(); !problem.empty()) {
        std::fprintf(stderr, "jabwell: %s\n", problem.c_str());
        message_box(("Jabwell: " + problem).c_str());
        return 2;
    }

    // 1. Folders: the program's (SDL's base path) and its roms folder.
    char* base = SDL_GetBasePath();
    bool has_base = base != nullptr;
    std::string base_path = has_base ? base : "./";
    SDL_free(base);
    std::string program_folder = host_strip_separator(base_path);
    std::string roms_folder = host_strip_separator(base_path + "roms");

    // 2. The game folder: the first argument, else where the images are.
    std::string game_folder;
    if (argc >= 2) {
        game_folder = argv[1];
    } else if (disk_has_images(roms_folder.c_str())) {
        game_folder = roms_folder;
    } else if (disk_has_images(program_folder.c_str())) {
        game_folder = program_folder;
    } else {
        std::string text = host_no_disks_text(roms_folder, program_folder);
        for (const std::string* folder : {&roms_folder, &program_folder})
            if (std::string note = host_other_images_note(*folder); !note.empty()) text += "\n" + note;
        tell_start_failure(text, std::string(), host_usage_lines());
        return 2;
    }

    // A game folder that is not there, cannot be read or cannot be entered
    // is said before the settings are looked for in it: a settings file
    // refused there would be the folder's fault said a second time.
    int32_t folder_code = 1;
    if (std::string problem = host_game_folder_reach_problem(game_folder, &folder_code); !problem.empty()) {
        tell_start_failure(problem);
        return folder_code;
    }

    // 4-6. Settings files, cheats (the switches were read above).
    cfg_defaults(&host_settings);
    std::string ini, cfg, video_file;
    std::vector<std::string> settings_refused;
    if (!host_switches.fast) {
        host_find_settings(has_base ? base_path.c_str() : nullptr, game_folder.c_str(), &ini, &cfg, &settings_refused);
        for (const std::string& line : settings_refused) std::fprintf(stderr, "jabwell: %s\n", shown(line).c_str());
        if (!ini.empty() && cfg_read_file(&host_settings, ini.c_str(), cfg_print_diagnostic))
            std::fprintf(stderr, "jabwell: settings from %s\n", shown(ini).c_str());
        int32_t video = host_settings.video;
        if (video != 0) video_file = ini;
        if (cfg.size() > HOST_MAX_MENU_PATH) {
            std::fprintf(stderr, "jabwell: the path of the menu's settings is too long, not used: %s\n",
                         shown(cfg).c_str());
            cfg.clear();
        } else if (cfg_read_menu_cfg(&host_settings, cfg.c_str(), ini.c_str(), cfg_print_diagnostic)) {
            std::fprintf(stderr, "jabwell: the in-game menu's settings from %s\n", shown(cfg).c_str());
            if (host_settings.video != video) video_file = cfg;
        }
    } else {
        // Said where the settings lines would be: the files are there, left unread.
        host_find_settings(has_base ? base_path.c_str() : nullptr, game_folder.c_str(), &ini, &cfg, &settings_refused);
        for (const std::string& line : settings_refused) std::fprintf(stderr, "jabwell: %s\n", shown(line).c_str());
        int64_t ini_time = 0, cfg_time = 0;
        if (!ini.empty()) std::fprintf(stderr, "jabwell: settings not read from %s: JABWELL_FAST=1 reads none\n", shown(ini).c_str());
        if (platform_file_mtime(cfg.c_str(), &cfg_time) && !(platform_file_mtime(ini.c_str(), &ini_time) && ini_time > cfg_time))
            std::fprintf(stderr, "jabwell: the in-game menu's settings not read from %s: JABWELL_FAST=1 reads none\n",
                         shown(cfg).c_str());
        ini.clear();
        cfg.clear();
    }
    cheat_flags = CheatFlags{};
    if (host_switches.has_cheats) cheat_flags = host_switches.cheats;
    host_cheats_at_start = cheat_flags;
    host_camera.enable = [](bool on) { camera_enable(on ? 1 : 0); };
    host_camera.enabled = [] { return camera_enabled() != 0; };
    host_camera.key = [](int32_t index, bool pressed) { camera_key(uint32_t(index), pressed ? 1 : 0); };

    // 7-8. Command tail, program and pacing; a game folder that cannot start
    // the program is said here, in the player's words, before anything is made.
    std::string tail;
    bool tail_from_settings = host_build_tail(argc, argv, host_settings.sound, &tail);
    if (std::string problem = host_tail_problem(tail); !problem.empty()) {
        tell_start_failure(problem);
        return 2;
    }
    const char* program_name = host_switches.program ? host_switches.program : host_program_for_video(host_settings.video);
    host_pacing = HostPacing{host_pacing_period(program_name), 0, 0};
    if (std::string problem = host_game_folder_problem(game_folder, program_name, &folder_code); !problem.empty()) {
        tell_start_failure(problem);
        return folder_code;
    }

    const bool images = disk_has_images(game_folder.c_str());
    if (!images) {
        // The game reads its files from the folder: one it cannot name whole stops the start.
        if (std::string problem = host_folder_length_problem(game_folder); !problem.empty()) {
            tell_start_failure(problem);
            return 1;
        }
    }
    // The images read and the program loaded as the run will: a start that
    // would fail there is said now, in its one line, before a save folder is
    // made and before the display and the sound say what they lack.
    // The recording asked for is left finished and empty, as by a run that
    // failed to start.
    if (!exe_check_start(game_folder.c_str(), program_name)) {
        tell_program_start_failure(images, game_folder, program_name, video_file);
        if (host_switches.wav && capture_wav_open(host_switches.wav)) capture_wav_finish();
        return 1;
    }

    // 3. The save folder, beside the program, when the images are used; saves
    // that cannot be kept are said at once.
    std::string save_folder, unsaved;
    bool made_save_folder = false;
    if (images) {
        save_folder = host_strip_separator(base_path + "save");
        made_save_folder = !platform_is_folder(save_folder.c_str());
        unsaved = host_make_folder_problem(save_folder);
        if (!unsaved.empty()) made_save_folder = false;
    }
    // The folder opened once, the player's path resolved here, and held to
    // the run's end.
    const std::string& home_path = images ? save_folder : game_folder;
    if (unsaved.empty()) unsaved = host_folder_length_problem(home_path);
    errno = 0;
    if (!platform_folder_open(home_path.c_str(), &save_home, true) && unsaved.empty())
        unsaved = "cannot write in the folder " + home_path + (errno ? ": " + host_error_text(errno) : std::string());
    if (unsaved.empty()) unsaved = host_folder_write_problem(save_home);
    // One Jabwell at a time writes into a folder: a second plays without
    // saving, as does one whose lock file cannot be taken; a lock taken over
    // from a run of this host that is gone is said.
    std::string lock_note;
    if (unsaved.empty()) {
        unsaved = host_lock_save_folder(save_home, &folder_lock, &lock_note);
        if (!lock_note.empty()) std::fprintf(stderr, "jabwell: %s\n", shown(lock_note).c_str());
    }
    // What a run cut off while saving left is seen to once the program is
    // loaded (tidy_saves_at_load), when its data names its saves; only by
    // the run that holds the folder, as another may be saving there now.
    tidy_saves = unsaved.empty() && folder_lock != -1;
    if (!unsaved.empty()) {
        unsaved = "saves cannot be kept: " + shown(unsaved);
        std::fprintf(stderr, "jabwell: %s\n", unsaved.c_str());
    }

    // An empty floppy beside the one with the program: the game starts and
    // then asks for the floppy, so it is said now.
    if (images) {
        const std::string note = host_start_images_note(game_folder, program_name);
        for (size_t at = 0; at < note.size();) {
            const size_t end = std::min(note.find('\n', at), note.size());
            std::fprintf(stderr, "jabwell: %s\n", shown(note.substr(at, end - at)).c_str());
            at = end + 1;
        }
    }

    // 9. MT-32.
    if (tail.find("las7") != std::string::npos || tail.find("LAS7") != std::string::npos)
        set_up_mt32(roms_folder, program_folder, tail_from_settings, &tail);

    // 10. SDL; the audio is started on its own below. The display libraries'
    // own complaints while SDL looks for a display are said in one line.
    // SDL would make Ctrl+C and SIGTERM a window close, which ends with 0.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    host_signal = 0;
    for (int signal : {SIGINT, SIGTERM})  // one ignored (a shell's background job) stays ignored
        if (std::signal(signal, on_signal) == SIG_IGN) std::signal(signal, SIG_IGN);
    int saved_stderr = quiet_stderr();
    int sdl_started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    restore_stderr(saved_stderr);
    if (sdl_started != 0) {
        std::fprintf(stderr, "jabwell: SDL: %s\n", SDL_GetError());
        mt32_unload_library();
        SDL_Quit();
        if (made_save_folder) remove_if_empty(save_folder);
        unlock_save_folder();
        return 1;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    host_no_display = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    if (host_no_display && !windowless_on_purpose()) {
        std::fputs("jabwell: no display: the game runs without a window\n", stderr);
        // Without a frame limit such a run would wait for a key for ever.
        if (host_switches.keys.empty() && host_switches.taps.empty() && host_switches.frames < 0)
            std::fprintf(stderr, "jabwell: %s\n", host_no_keys_text(program_name).c_str());
    }

    // 11-12. Window and renderer.
    int width = host_settings.window_width < 1 ? 960 : host_settings.window_width;
    int height = host_settings.window_height >= 1 ? host_settings.window_height
                 : host_settings.use_correct_aspect_ratio ? 720 : 600;
    uint32_t window_flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (host_settings.start_fullscreen) window_flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    host_window = SDL_CreateWindow("Jabwell", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, window_flags);
    if (host_window) {
        host_renderer = SDL_CreateRenderer(host_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!host_renderer) host_renderer = SDL_CreateRenderer(host_window, -1, 0);
    }
    if (!host_renderer) {
        std::fprintf(stderr, "jabwell: SDL: %s\n", SDL_GetError());
        shut_down();
        if (made_save_folder) remove_if_empty(save_folder);
        unlock_save_folder();
        return 1;
    }
    host_display = HostDisplay{0, -1};
    host_rebuild_textures();
    if (host_settings.start_fullscreen) SDL_ShowCursor(SDL_DISABLE);
    if (!unsaved.empty()) message_box(("Jabwell: " + unsaved).c_str(), SDL_MESSAGEBOX_WARNING);
    if (!lock_note.empty()) message_box(("Jabwell: " + shown(lock_note)).c_str(), SDL_MESSAGEBOX_WARNING);

    // 13. Audio: 44100 Hz, signed 16-bit, mono, queued.
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 1024;
    saved_stderr = quiet_stderr();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) host_audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    restore_stderr(saved_stderr);
    if (host_audio_device) SDL_PauseAudioDevice(host_audio_device, 0);
    else std::fputs("jabwell: no audio device: sound is off\n", stderr);

    // 14-16. Joystick, menu, recording.
    if (host_settings.enable_joystick && SDL_NumJoysticks() > 0) host_open_joystick(0);
    static MenuSetup setup;
    setup = MenuSetup{};
    setup.settings = &host_settings;
    setup.window = host_window;
    setup.renderer = host_renderer;
    setup.apply = host_apply_settings;
    setup.reserved = nullptr;
    if (!host_switches.fast) std::snprintf(setup.cfg_path, sizeof setup.cfg_path, "%s", cfg.c_str());
    setup.cheats = &host_cheats_at_start;
    menu_init(&setup);
    if (host_switches.wav) capture_wav_open(host_switches.wav);

    // 17-19. Epoch, pacing base, the game's run.
    int64_t now = int64_t(std::time(nullptr));
    int64_t epoch = host_switches.has_epoch ? host_switches.epoch : host_local_epoch(now);
    host_pacing.base_us = host_now_us();
    host_stop = false;
    host_frames_ended = false;
    std::memset(host_key_state, 0, sizeof host_key_state);

    static LaunchRecord launch;
    launch = LaunchRecord{};
    launch.game_folder = game_folder.c_str();
    launch.program_name = program_name;
    launch.command_tail = tail.c_str();
    launch.frame_callback = host_frame;
    launch.midi_out = host_midi_out_to_mt32;
    launch.user = nullptr;
    launch.cycles_per_ms = host_switches.cycles_per_ms;
    launch.epoch = epoch;
    launch.clock_offset = 0;
    launch.start_tick = 0;
    launch.save_folder = images ? save_folder.c_str() : nullptr;
    launch.held_folder = save_home.handle != -1 ? &save_home : nullptr;
    launch.write_failed = tell_write_failure;
    launch.save_kept = tell_save_kept;
    launch.file_refused = tell_file_refused;
    launch.replaced = tell_replaced;
    launch.save_pair = save_pair_member;
    launch.pair_apart = tell_pair_apart;
    launch.loaded = tidy_saves_at_load;
    launch.bad_name = tell_bad_name;
    launch.keep_failed = tell_keep_failed;
    launch.writes_refused = !unsaved.empty();  // a run that says saves cannot be kept keeps none
    keep_failed_said.clear();
    bad_names_said.clear();
    records_replaced = false;
    pair_apart_said = false;
    failed_said.clear();
    kept_said.clear();
    refused_said.clear();
    save_place = images ? save_folder : game_folder;
    saves_said = !unsaved.empty();
    save_box.clear();
    run_folder = game_folder;
    run_images = images;
    host_program_row = -1;
    for (int32_t row = 0; row < PROGRAM_COUNT; ++row)
        if (platform_names_equal_nocase(program_table[row].file_name, program_name)) host_program_row = row;
    asked_again_said.clear();
    dos_asked_again_hook = tell_asked_again;
    cpu_fatal_hook = tell_run_time_stop;
    cpu_stop_aborts = host_switches.abort;  // else a stop ends with exit code 3, its lines said
    int32_t r = exe_run_program(&launch);
    cpu_fatal_hook = nullptr;
    dos_asked_again_hook = nullptr;
    host_show_pending_message();
    if (r > 0) tell_game_end(game_end_text(r));
    // A run the frame limit ended is no good run: said, with its own code.
    const bool frames_ended = r == EXE_RUN_STOPPED && host_frames_ended;
    if (frames_ended) std::fprintf(stderr, "jabwell: %s\n", host_frames_ended_text(host_switches.frames).c_str());

    // Shut-down. A start failure a setting caused says which; a save folder
    // made for a start that failed is not left behind empty.
    if (r == EXE_START_FAILED && cpu_start_error_text()[0])
        tell_program_start_failure(images, game_folder, program_name, video_file);
    if (r == EXE_START_FAILED && made_save_folder) remove_if_empty(save_folder);
    unlock_save_folder();
    shut_down();
    host_window = nullptr;
    host_renderer = nullptr;
    if (r == EXE_START_FAILED) return 1;
    if (r == EXE_RUN_STOPPED && host_signal) return 128 + int32_t(host_signal);
    if (frames_ended) return HOST_EXIT_FRAMES_ENDED;
    return r < 0 ? 0 : r;
}
