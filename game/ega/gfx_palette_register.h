// One EGA palette register set through the BIOS video service.
#pragma once

template <class P> void gfx_set_palette_register_ega();
