// The screen on which the boxers of the next fight are chosen: side 0 only
// in a career, both sides before a fight of the main menu.
#pragma once

template <class P> void career_select_boxers_screen();
