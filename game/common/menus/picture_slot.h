// The records of a program's picture slot table: which module loads each
// picture file and which name lists fill which far pointer tables. Each
// program fills its table with its own offsets.
#pragma once

#include <cstdint>

// A name list and the table of far pointers it fills.
struct PictureList {
    uint16_t names, table;
};

// One picture file.
struct PictureSlot {
    bool shape;            // loaded through the shape module, else the picture module
    PictureList lists[2];  // a second list where its names are non-zero
};
