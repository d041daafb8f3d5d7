// The rows a polygon fill draws for an outline inside the window, computed
// with exact fractions: the forward chain's edges written, the backward
// chain's merged into them (the rule of the fills' edge walkers).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace poly_reference {

struct V {
    int16_t x, y;
};

// Row y to its leftmost and rightmost x, from the top vertex's row to the bottom's.
inline std::map<int, std::pair<int, int>> rows(const std::vector<V>& vs) {
    const int n = int(vs.size());
    int top = 0, bottom = 0;
    for (int i = 1; i < n; i++) {
        if (vs[i].y <= vs[top].y) top = i;
        if (vs[i].y > vs[bottom].y) bottom = i;
    }
    std::map<int, std::pair<int, int>> out;
    auto edge = [&](V a, V b, bool forward) {
        if (b.y <= a.y) return;
        const int dx = b.x - a.x, dy = b.y - a.y, adx = std::abs(dx);
        std::map<int, std::pair<int, int>> mine;
        auto floordiv = [](long n, long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
        if (adx <= dy) {
            for (int y = a.y; y <= b.y; y++) {
                int x = int(floordiv(2L * (long(a.x) * dy + long(y - a.y) * dx) + dy, 2L * dy));
                mine[y] = {x, x};
            }
        } else {
            for (int i = 0; i <= adx; i++) {
                int x = a.x + (dx > 0 ? i : -i);
                int y = int(floordiv(2L * (long(a.y) * adx + long(i) * dy) + adx, 2L * adx));
                auto it = mine.find(y);
                if (it == mine.end())
                    mine[y] = {x, x};
                else
                    it->second = {std::min(it->second.first, x), std::max(it->second.second, x)};
            }
        }
        for (auto [y, lr] : mine) {
            auto it = out.find(y);
            if (forward || it == out.end())
                out[y] = lr;
            else
                it->second = {std::min(it->second.first, lr.first), std::max(it->second.second, lr.second)};
        }
    };
    for (int i = top; i != bottom; i = (i + 1) % n) edge(vs[i], vs[(i + 1) % n], true);
    for (int i = top; i != bottom; i = (i + n - 1) % n) edge(vs[i], vs[(i + n - 1) % n], false);
    return out;
}

// Outlines with odd extents, so no edge passes exactly through a pixel's half.
inline const std::vector<V> GENERAL = {{101, 20}, {230, 47}, {262, 120}, {181, 171}, {64, 142}, {40, 65}};
inline const std::vector<V> CONCAVE = {{62, 30}, {161, 95}, {250, 24}, {213, 175}, {107, 142}, {30, 183}};

}  // namespace poly_reference
