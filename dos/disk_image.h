// The game's files as the player brings them: the images of its two floppies
// ("disk1.img", "disk2.img", FAT12, root directory only) read whole into one
// list of in-memory files, or (without images) the game folder itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One file of the images' root directories.
struct ImageFile {
    char name[13];   // as on the disk: base name, '.', extension; zero-terminated
    uint8_t* data;   // owned (malloc); a file of size 0 still has 1 byte
    uint32_t size;   // bytes
    uint8_t disks;   // the images it is on: bit 0 disk1.img, bit 1 disk2.img
};

// Largest disk image read whole.
constexpr uint64_t DISK_MAX_IMAGE_SIZE = 4u * 1024 * 1024;

// The image of the first (disk 0) or second (disk 1) floppy in the folder:
// the regular file "disk1.img" or "disk2.img", else "disk1.ima" or
// "disk2.ima" (another common name of a raw floppy image), in any letter
// case; its own spelling in *found. false when there is none.
bool disk_find_image(const char* folder, int32_t disk, std::string* found);
// Its name as the player is told it: its own spelling, else "disk1.img" or
// "disk2.img".
std::string disk_image_name(const char* folder, int32_t disk);

// True when the folder can be listed and holds both images (disk_find_image).
bool disk_has_images(const char* folder);

// What the images' structures showed beside their files: a line for each
// image where there is something to say, else empty.
struct DiskNotes {
    std::string second_fat[2];  // "folder/diskN.img: its first FAT is damaged: ..."
    std::string directory[2];   // "folder/diskN.img: its directory is damaged: ..."
};

// Reads the root directories of both images into a new list (*list, freed with
// disk_free_file_list). A name on both disks is listed once, at the first
// disk's place, with the second disk's spelling, bytes and size. Returns the
// number of entries (the list is made even for none), or -1 with "folder/image: reason" in `error` (cut to
// error_size) and *list set to none. A file whose chain the first FAT copy
// breaks is read from the second; what the images showed goes to *notes.
int32_t disk_read_images(const char* folder, ImageFile** list, char* error, size_t error_size,
                         DiskNotes* notes = nullptr);

// How many times disk_read_images has compared two file names since the
// program started: a few per file, however many files a root holds.
uint64_t disk_name_comparisons();

// Frees every entry's data and the list; none and a count of 0 are allowed.
void disk_free_file_list(ImageFile* list, int32_t count);
