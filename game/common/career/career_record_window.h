// The window of a career boxer's record numbers beside the boxer screens.
#pragma once

template <class P> void career_draw_record_window();
