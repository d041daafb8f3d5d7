/*
 * Loads the MT-32 emulation library at run time and opens a synth with ROM files found in a list
 * of folders. Loading fills the table of function pointers, which the search then uses to create a
 * context for each machine id, offer it the folder's files and keep the first one that opens. The
 * library handle, the function table and the open context are globals, so loading must come before
 * opening, and the context must be freed before the library is unloaded. Display messages from the
 * library come back through the report handler and are printed to stderr.
 */
#include "frontend/mt32.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "frontend/settings.h"
#include "platform/files.h"

namespace fs = std::filesystem;

Mt32Api mt32_api;
mt32emu_context mt32_context;

#ifdef _WIN32
const char* const MT32_LIBRARY_NAMES[] = {"mt32emu.dll", nullptr};
#else
const char* const MT32_LIBRARY_NAMES[] = {"libmt32emu.so.2", "libmt32emu.so", nullptr};
#endif

const char* const MT32_MACHINE_IDS[MT32_MACHINE_COUNT] = {
    "mt32_1_07", "mt32_1_06", "mt32_1_05", "mt32_1_04",  "mt32_bluer",  "mt32_2_07",
    "mt32_2_06", "mt32_2_04", "mt32_2_03", "cm32l_1_02", "cm32l_1_00", "cm32ln_1_00",
};

namespace {

// Set only after all the functions were found, so a non-null handle also means that mt32_api is
// complete.
void* library;  // SDL's handle of the loaded library
char last_display[64];

// Takes one symbol; false leaves *slot null.
template <typename Fn>
bool take(void* lib, const char* name, Fn* slot) {
    *slot = reinterpret_cast<Fn>(SDL_LoadFunction(lib, name));
    return *slot != nullptr;
}

// Answering 0 tells the library that the handler has the version 0 layout.
int report_version(mt32emu_report_handler_i) { return 0; }
void report_debug(void*, const char*, va_list) {}

// The display's text, printed once per change (63 characters compared).
void report_lcd(void*, const char* message) {
    if (!message) return;
    // The stored copy holds at most 63 characters, so comparing that many lets a longer message
    // match its own shortened copy. An empty message right after a reset also matches and prints
    // nothing.
    if (std::strncmp(message, last_display, sizeof last_display - 1) == 0) return;
    std::snprintf(last_display, sizeof last_display, "%s", message);
    char shown[64];
    // The cleaning is done on a second copy: last_display must keep the raw text, or a message
    // with a control character would differ from it each time and be printed again.
    std::memcpy(shown, last_display, sizeof shown);
    cfg_sanitize_text(shown);
    std::fprintf(stderr, "jabwell: the MT-32's display: %s\n", shown);
}

// A file of a folder offered to the library as a ROM: held open while it
// is asked, by the name that opens that same file.
struct HeldRom {
    std::FILE* file;
    std::string name;
};

// Must run once for each list that was filled, since HeldRom does not close its file itself.
// Clearing the list keeps a second call from closing the files twice.
void let_go(std::vector<HeldRom>* roms) {
    for (HeldRom& rom : *roms) std::fclose(rom.file);
    roms->clear();
}

// The plain files of a folder that may be ROMs: no hidden names, at most
// 64 names of at most 255 characters, at most 1 MB each (the largest ROM's
// size), each held open; never what a link leads to, nor a pipe or a
// device, which are said in one line. false when the folder cannot be
// listed.
bool rom_candidates(const char* folder, std::vector<HeldRom>* roms) {
    std::error_code ec;
    // The char8_t cast makes the path be read as UTF-8 on every platform, matching the names taken
    // back with u8string below.
    fs::directory_iterator it(fs::path(reinterpret_cast<const char8_t*>(folder)), ec);
    if (ec) return false;
    std::vector<std::string> names;
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::u8string own = it->path().filename().u8string();
        std::string name(own.begin(), own.end());
        // symlink_status does not follow links, so a link to a folder is not dropped here as a
        // folder; it goes on to the open below, where it can be refused with a message. An error
        // in this query does not end the listing, as it has its own error code.
        std::error_code kind;
        if (name.empty() || name[0] == '.' || name.size() > 255 || it->symlink_status(kind).type() == fs::file_type::directory)
            continue;
        names.push_back(std::move(name));
    }
    // Directory order is unspecified, so sorting before the cut makes it predictable which 64
    // names stay and in what order they are offered.
    std::sort(names.begin(), names.end());
    if (names.size() > 64) names.resize(64);
    std::string refused;
    for (const std::string& name : names) {
        const std::string path = std::string(folder) + "/" + name;
        if (path.size() > 4999) continue;
        HeldRom rom{nullptr, std::string()};
        rom.file = platform_hold_regular_file(path.c_str(), MT32_MAX_ROM_SIZE, &rom.name);
        // Saved at once, because later calls may overwrite errno. Errors other than the three
        // tested below pass the file over without a word.
        const int error = errno;
        if (rom.file) {
            roms->push_back(std::move(rom));
        } else if (error == ELOOP || error == EINVAL || error == ENXIO) {
            refused += (refused.empty() ? ": " : ", ") + name +
                       (error == ELOOP ? " (a link)" : " (not a plain file: a pipe, a socket or a device)");
        }
    }
    if (!refused.empty()) {
        std::string line = "the MT-32's ROMs are looked for only in plain files: passed over in " + std::string(folder) + refused;
        cfg_sanitize_text(line.data());
        std::fprintf(stderr, "jabwell: %s\n", line.c_str());
    }
    return true;
}

}  // namespace

// The slots are filled by position, so their order must follow the struct's; only the version,
// debug and display slots have a function.
const mt32emu_report_handler_i_v0 mt32_report_handler = {
    report_version, report_debug, nullptr, nullptr, report_lcd, nullptr, nullptr, nullptr,
    nullptr,        nullptr,      nullptr, nullptr, nullptr,    nullptr, nullptr,
};

bool mt32_load_library(const char* const* names) {
    if (library) return true;
    for (; *names; ++names) {
        void* lib = SDL_LoadObject(*names);
        if (!lib) continue;
        // Symbols go into a local table first, so a library that lacks one leaves mt32_api
        // untouched; it is unloaded and the next name is tried.
        Mt32Api api{};
        bool all = take(lib, "mt32emu_create_context", &api.create_context) &&
                   take(lib, "mt32emu_free_context", &api.free_context) &&
                   take(lib, "mt32emu_add_machine_rom_file", &api.add_machine_rom_file) &&
                   take(lib, "mt32emu_set_stereo_output_samplerate", &api.set_stereo_output_samplerate) &&
                   take(lib, "mt32emu_open_synth", &api.open_synth) &&
                   take(lib, "mt32emu_convert_output_to_synth_timestamp", &api.convert_output_to_synth_timestamp) &&
                   take(lib, "mt32emu_parse_stream_at", &api.parse_stream_at) &&
                   take(lib, "mt32emu_render_bit16s", &api.render_bit16s);
        if (all) {
            library = lib;
            mt32_api = api;
            return true;
        }
        SDL_UnloadObject(lib);
    }
    return false;
}

void mt32_unload_library() {
    // The synth goes first, as the function that frees it lives in the library being unloaded.
    mt32_close();
    if (library) SDL_UnloadObject(library);
    library = nullptr;
    mt32_api = Mt32Api{};
}

bool mt32_open_from_folders(const char* const* folders, int32_t count) {
    if (!library) return false;
    mt32emu_report_handler_i handler;
    handler.v0 = &mt32_report_handler;
    for (int32_t f = 0; f < count; ++f) {
        std::vector<HeldRom> roms;
        if (!rom_candidates(folders[f], &roms) || roms.empty()) continue;
        // Every machine id gets a fresh context and is offered all the held files, so ROMs
        // accepted for one machine cannot mix with those of the next. The files stay open until
        // the folder is done with.
        for (const char* machine : MT32_MACHINE_IDS) {
            mt32emu_context context = mt32_api.create_context(handler, nullptr);
            if (!context) continue;
            bool control = false, pcm = false;
            for (const HeldRom& rom : roms) {
                platform_fseek(rom.file, 0, SEEK_SET);  // where the library's open shares the position
                int answer = mt32_api.add_machine_rom_file(context, machine, rom.name.c_str());
                // Answer 1 counts as a control ROM and 2 as a PCM ROM; any other answer just means
                // that this file does not help this machine. Both are needed before the synth is
                // opened.
                control |= answer == 1;
                pcm |= answer == 2;
            }
            mt32_api.set_stereo_output_samplerate(context, 44100.0);
            if (control && pcm && mt32_api.open_synth(context) == 0) {
                std::string shown = folders[f];
                cfg_sanitize_text(shown.data());
                std::fprintf(stderr, "jabwell: the MT-32 (%s) from %s\n", machine, shown.c_str());
                mt32_context = context;
                let_go(&roms);
                return true;
            }
            mt32_api.free_context(context);
        }
        let_go(&roms);
    }
    return false;
}

void mt32_close() {
    // Testing both pointers makes this harmless when nothing is open or no library is loaded.
    if (mt32_context && mt32_api.free_context) mt32_api.free_context(mt32_context);
    mt32_context = nullptr;
}

void mt32_reset_display() { last_display[0] = 0; }
