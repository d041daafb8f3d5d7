// The last screen of a bout: a picture with one to three lines on how the
// bout ended, a backdrop in which the end of the bout is replayed, and the
// wait for fire.
#pragma once

template <class P> void show_phrase_text_screen();
