// A program's picture slots as its data describes them: the name lists of
// each slot's archive and the far pointer tables they fill.
#pragma once

#include <cstdint>

struct PictureList {
    uint16_t names, table;
};
struct PictureSlot {
    bool shape;            // loaded through the shape module, else the picture module
    PictureList lists[2];  // a second list where its names are non-zero
};
