#include "frontend/host_disks.h"

#include <string>

#include "dos/disk_image.h"
#include "game/cga/program.h"
#include "game/ega/program.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"
#include "machine/cpu.h"
#include "platform/files.h"
#include "system/program_table.h"

namespace {

constexpr int PICTURE_SLOTS = 24;
constexpr int SONGS = 4;  // the song name tables' entries

template <class P>
uint16_t data_word(uint16_t off) {
    const uint32_t at = (uint32_t(P::dgroup) << 4) + off;
    return uint16_t(cpu_memory[at] | cpu_memory[at + 1] << 8);
}

// The zero-ended text at DS:off, at most `most` bytes.
template <class P>
std::string data_text(uint16_t off, size_t most) {
    std::string text;
    const uint32_t at = (uint32_t(P::dgroup) << 4) + off;
    while (text.size() < most && cpu_memory[at + uint32_t(text.size())]) text += char(cpu_memory[at + uint32_t(text.size())]);
    return text;
}

// The zero-ended name at DS:off (at most 12 characters) is `name`, in any case.
template <class P>
bool data_name_is(uint16_t off, const char* name) {
    const std::string text = data_text<P>(off, 12);
    return !text.empty() && platform_names_equal_nocase(text.c_str(), name);
}

template <class P>
HostSaveNames save_names() {
    constexpr size_t MOST = 12;  // the game's 8.3 name buffers
    return {data_text<P>(P::ds::career_data_name, MOST), data_text<P>(P::ds::career_table_name, MOST)};
}

int32_t floppy(uint16_t disk) { return disk == 1 || disk == 2 ? disk : 0; }

// Whether the image of `disk` (0 or 1) in the folder has a directory that
// lost entries, as reading it says.
bool directory_damaged(const std::string& folder, int disk) {
    ImageFile* list = nullptr;
    DiskNotes notes;
    const int32_t count = disk_read_images(folder.c_str(), &list, nullptr, 0, &notes);
    if (count < 0) return false;
    disk_free_file_list(list, count);
    return !notes.directory[disk].empty();
}

// The game's main asks for its check file on disk 2, or on disk 1 with the
// other disk set; a picture file is on its slot's disk, or on disk 2 with
// the other set; the fight's data, its songs and the bout's sample file are
// on the disk of the first disk table's column for the set, the sample
// bank on the second table's.
template <class P>
int32_t prompt_disk(const char* name) {
    const uint16_t set = data_word<P>(P::ds::disk_set_index) != 0 ? 1 : 0;
    if (data_name_is<P>(P::ds::disk_check_file, name)) return set ? 1 : 2;
    for (int slot = 0; slot < PICTURE_SLOTS; ++slot) {
        if (!data_name_is<P>(data_word<P>(uint16_t(P::ds::picture_names + 2 * slot)), name)) continue;
        return set ? 2 : floppy(data_word<P>(uint16_t(P::ds::picture_disks + 2 * slot)));
    }
    const uint16_t column = uint16_t(2 * set);
    bool first_table = data_name_is<P>(P::ds::fight_data_name, name) || data_name_is<P>(P::ds::sample_file_name, name);
    for (int song = 0; song < SONGS; ++song)
        first_table = first_table || data_name_is<P>(data_word<P>(uint16_t(P::ds::packed_song_names + 2 * song)), name) ||
                      data_name_is<P>(data_word<P>(uint16_t(P::ds::raw_song_names + 2 * song)), name);
    if (first_table) return floppy(data_word<P>(uint16_t(P::ds::disk_table_a + column)));
    if (data_name_is<P>(data_word<P>(P::ds::bank2_name_ptr), name))
        return floppy(data_word<P>(uint16_t(P::ds::disk_table_b + column)));
    return 0;
}

// The driver the game runs with: its name buffer's file (with or without
// its extension) among the five drivers', in the settings' order; sound off
// where the third word turned it off.
template <class P>
int32_t running_sound() {
    constexpr uint16_t SOUND_OFF = 6;  // the sound setting the no-sound word gives
    if (data_word<P>(P::ds::sound_setting) == SOUND_OFF) return HOST_SOUND_OFF;
    static constexpr const char* DRIVERS[] = {"spk7", "fma7", "dsp7", "tns7", "las7"};
    for (int32_t i = 0; i < 5; ++i)
        if (data_name_is<P>(P::ds::driver_name, DRIVERS[i]) ||
            data_name_is<P>(P::ds::driver_name, (std::string(DRIVERS[i]) + ".drv").c_str()))
            return i;
    return -1;
}

// `each` for the program of a row of the program table (`none` for no row).
template <class R, class F>
R for_program(int32_t program_row, R none, F each) {
    switch (program_row) {
    case 0: return each.template operator()<Vga>();
    case 1: return each.template operator()<Ega>();
    case 2: return each.template operator()<Cga>();
    case 3: return each.template operator()<Tandy>();
    default: return none;
    }
}

}  // namespace

int32_t host_running_sound(int32_t program_row) {
    return for_program(program_row, -1, []<class P>() { return running_sound<P>(); });
}

HostSaveNames host_save_names(int32_t program_row) {
    return for_program(program_row, HostSaveNames{}, []<class P>() { return save_names<P>(); });
}

int32_t host_prompt_disk(int32_t program_row, const char* name) {
    return for_program(program_row, 0, [name]<class P>() { return prompt_disk<P>(name); });
}

std::string host_asked_again_text(const char* name, const std::string& folder, bool images, int32_t disk) {
    const std::string file = name;
    const std::string wait = "the game waits for " + file + ", which ";
    const char* const ordinal = disk == 1 ? "first" : "second";
    if (!images) {
        std::string text = wait + folder + " does not hold";
        if (disk) text += ": copy it there from the game's " + std::string(ordinal) + " floppy";
        return text + " (the game asks again at each key)";
    }
    const std::string first = folder + "/" + disk_image_name(folder.c_str(), 0),
                      second = folder + "/" + disk_image_name(folder.c_str(), 1);
    std::string text = wait + "neither " + first + " nor " + second + " holds";
    // A damaged directory may have lost it: no other floppy is to be looked for.
    for (int image = 0; image < 2; ++image) {
        if ((disk && disk != image + 1) || !directory_damaged(folder, image)) continue;
        text += disk ? ": its prompt asks for disk " + std::to_string(disk) + ", and " : std::string(": ");
        return text + (image == 0 ? first : second) + "'s directory is damaged: " + file +
               " may be among the files it lost (the game asks again at each key)";
    }
    if (disk) {
        text += ": its prompt asks for disk " + std::to_string(disk) + ": is " + (disk == 1 ? first : second) +
                " the game's " + ordinal + " floppy?";
    } else {
        text += ": its prompt asks for the floppy that should hold it";
    }
    return text + " (the game asks again at each key)";
}

namespace {

// What the folder's two images hold: the disks that hold any file, whether
// every file is on both, and whether `program` is on either; false when
// they cannot be read.
struct ImagesHeld {
    uint8_t disks;
    bool same;
    bool program;
};

bool images_held(const std::string& folder, const char* program, ImagesHeld* held, DiskNotes* notes = nullptr) {
    ImageFile* list = nullptr;
    DiskNotes seen;
    const int32_t count = disk_read_images(folder.c_str(), &list, nullptr, 0, &seen);
    if (count < 0) return false;
    *held = ImagesHeld{0, count > 0, false};
    for (int32_t i = 0; i < count; ++i) {
        held->disks = uint8_t(held->disks | list[i].disks);
        held->same = held->same && list[i].disks == 3;
        held->program = held->program || (program && platform_names_equal_nocase(list[i].name, program));
    }
    // An image whose directory lost its entries is not an empty floppy.
    for (int disk = 0; disk < 2; ++disk)
        if (!seen.directory[disk].empty()) held->disks = uint8_t(held->disks | (1 << disk));
    if (notes) *notes = seen;
    disk_free_file_list(list, count);
    return true;
}

std::string empty_line(const std::string& folder, int disk) {
    return folder + "/" + disk_image_name(folder.c_str(), disk) + " holds no files: an empty floppy, not the game's " +
           (disk == 0 ? "first" : "second");
}

// A line for each image that holds no files.
std::string empty_lines(const std::string& folder, const ImagesHeld& held) {
    std::string note;
    for (int disk = 0; disk < 2; ++disk) {
        if (held.disks & (1 << disk)) continue;
        if (!note.empty()) note += "\n";
        note += empty_line(folder, disk);
    }
    return note;
}

}  // namespace

std::string host_empty_images_note(const std::string& folder, const char* program_name) {
    ImagesHeld held;
    if (!images_held(folder, program_name, &held)) return std::string();
    if (held.same) {
        return folder + "/" + disk_image_name(folder.c_str(), 0) + " and " + folder + "/" +
               disk_image_name(folder.c_str(), 1) + " hold the same files: one floppy given twice, and the " +
               "game's first, with " + program_name + ", is not there";
    }
    return empty_lines(folder, held);
}

std::string host_start_images_note(const std::string& folder, const char* program_name) {
    ImagesHeld held;
    DiskNotes notes;
    if (!images_held(folder, program_name, &held, &notes)) return std::string();
    // What the images' structures showed, said once here, before the game
    // reads a file: a damaged first FAT, a directory that lost entries.
    std::string text;
    for (const std::string* line : {&notes.second_fat[0], &notes.directory[0], &notes.second_fat[1], &notes.directory[1]})
        if (!line->empty()) text += (text.empty() ? "" : "\n") + *line;
    if (!held.program) return text;
    const std::string empty = empty_lines(folder, held);
    return text + (text.empty() || empty.empty() ? "" : "\n") + empty;
}
