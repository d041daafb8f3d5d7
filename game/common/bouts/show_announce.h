// The closing ceremony of a bout: how the fight ended, the winner, the
// winner's animation and poses, and the fight's samples loaded again.
#pragma once

template <class P> void show_announcements();
