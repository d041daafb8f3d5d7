// Where a clipped drawing is placed to see its window's edges: on each side
// an object that ends on the window's last column (or row) and one that runs
// one past it, one that starts on it and one that starts just beyond it,
// the other coordinate one inside the window; at the far edges also one that
// ends a column (a row) short of it, which a bound moved inwards cuts. Header only; the renderers'
// tests of every program use it with the window their routines clip to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace clip_edges {

struct Window {
    int x0, x1, y0, y1;  // x1 and y1 exclusive
};
struct Place {
    int16_t x, y;
    std::string what;
};

// The places of a w x h object against the window c; c must be at least
// h + 2 rows and w + 2 columns large.
inline std::vector<Place> places(Window c, int w, int h) {
    auto at = [](int x, int y, const char* what) { return Place{int16_t(x), int16_t(y), what}; };
    const int ix = c.x0 + 1, iy = c.y0 + 1;
    return {
        at(c.x1 - w - 1, iy, "ends one before the last column"),
        at(c.x1 - w, iy, "ends on the last column"),    at(c.x1 - w + 1, iy, "ends one past the last column"),
        at(c.x1 - 1, iy, "starts on the last column"),  at(c.x1, iy, "starts one past the last column"),
        at(c.x0, iy, "starts on the first column"),     at(c.x0 - 1, iy, "starts one before the first column"),
        at(c.x0 - w + 1, iy, "ends on the first column"), at(c.x0 - w, iy, "ends one before the first column"),
        at(ix, c.y1 - h - 1, "ends one before the last row"),
        at(ix, c.y1 - h, "ends on the last row"),       at(ix, c.y1 - h + 1, "ends one past the last row"),
        at(ix, c.y1 - 1, "starts on the last row"),     at(ix, c.y1, "starts one past the last row"),
        at(ix, c.y0, "starts on the first row"),        at(ix, c.y0 - 1, "starts one above the first row"),
        at(ix, c.y0 - h + 1, "ends on the first row"),  at(ix, c.y0 - h, "ends one above the first row"),
    };
}

inline bool inside(Window c, int x, int y) { return x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1; }

}  // namespace clip_edges
