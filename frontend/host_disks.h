// Which of the game's two floppies it asks for a file on, as its disk prompt
// numbers them, read from the running program's own tables; what the
// player is told when the game asks again for a file that is not there; and
// which sound driver the game runs with.
#pragma once

#include <cstdint>
#include <string>

// The disk (1 or 2) the program of `program_row` asks for `name` on: its
// start-up check file (on the second disk, or the first with the other disk
// set), its picture files, the fight's data, its songs, the bout's sample
// file and the sample bank; 0 for a file its tables do not place.
int32_t host_prompt_disk(int32_t program_row, const char* name);

// The running program's names of the career and the records it saves
// together, as its data holds them (at most 12 characters each); empty for
// no program.
struct HostSaveNames {
    std::string career, records;
};
HostSaveNames host_save_names(int32_t program_row);

// The line for a file the game asks for again that the game folder does not
// hold: with the images, that neither has it and which image the prompt
// means (disk 0: not known); with the floppies' files, that the folder lacks it.
std::string host_asked_again_text(const char* name, const std::string& folder, bool images, int32_t disk);

// For a program that is not on the images: a line for each image of the
// folder that holds no files at all (an empty floppy), or one for two
// images that hold the same files (one floppy given twice), else empty.
std::string host_empty_images_note(const std::string& folder, const char* program_name);

// For a start whose program is on the images: a line for an image that
// holds no files (the game starts, and asks for that floppy), else empty.
std::string host_start_images_note(const std::string& folder, const char* program_name);

// The sound driver the program of `program_row` runs with, as the settings'
// `sound` numbers them (0 the speaker's to 4 the MT-32's): the one its
// driver name buffer names, which the game's command line chose;
// HOST_SOUND_OFF where its third word turned the sound off; -1 for another
// file, or no program.
constexpr int32_t HOST_SOUND_OFF = 5;
int32_t host_running_sound(int32_t program_row);
