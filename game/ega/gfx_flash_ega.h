// The EGA program's request for a palette flash: the game asks for it when
// a punch lands; it arms the flash of the request register unless the flash
// is not wanted or the side's eye view is on.
#pragma once

template <class P> void gfx_start_colour_fade_ega();
