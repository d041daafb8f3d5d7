// The attribute screen before a career bout: three sliders share a fixed
// total, the gains they would bring are shown, and confirming adds them.
#pragma once

template <class P> void career_attribute_screen();
