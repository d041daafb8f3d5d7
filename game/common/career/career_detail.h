// The interactive step of the boxer selection screen for one side:
// paging through the side's boxers, the blinking caption, the record
// window, and the demonstration's own choice.
#pragma once

template <class P> void career_boxer_detail_screen();
