// The EGA program's planar screen made ready for the 3D scene's drawing:
// the renderer's tables, the span and dither masks, the polygon hooks in
// the library's code segment, black, page 0 current.
#pragma once

#include <cstdint>

#include "game/common/modules/mod_geometry_impl.h"
#include "game/ega/tests/planar_card.h"
#include "game/ega/tests/planar_surface.h"

namespace ega_test {

struct RingScreen {
    planar_test::M m;
    RingScreen() {
        planar_test::attach(m);
        planar_test::select(m, planar_test::SCREEN);
        write_tables(m);
        planar_test::write_span_masks(m);
        const uint16_t cs = planar_test::library_cs();
        m.poke_word(cs, Ega::cs::geo_slope_limit, 0);
        m.set_ds_word(Ega::ds::poly_draw_hook + 2, cs);
        m.set_ds_word(Ega::ds::poly_line_hook + 2, cs);
        planar_test::paint(m, planar_test::SCREEN, planar_test::Picture(size_t(planar_test::W * planar_test::H), 0));
        // The bands' quadrilateral and the discs' ellipse: the shared routines stand in.
        m.install(Ega::Rid::mod_draw_rotated_quad, mod_draw_rotated_quad<Ega>);
        m.install(Ega::Rid::mod_fill_ellipse, mod_fill_ellipse<Ega>);
        m.install(Ega::Rid::mod_ellipse_points, mod_ellipse_points<Ega>);
    }
    ~RingScreen() { planar_test::detach(); }
    RingScreen(const RingScreen&) = delete;
    RingScreen& operator=(const RingScreen&) = delete;
    planar_test::Picture picture() const { return planar_test::read(m, planar_test::SCREEN); }
};

}  // namespace ega_test
