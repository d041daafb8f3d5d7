// One bout from its set-up to its result: the introduction, the rounds with
// the live picture, the breaks, the in-fight menu, the announcements and the
// result screen. AX = 1 when the bout ended before its first round's fight
// screen was set up, else 0; the result is left in bout_result and
// bout_winner.
#pragma once

template <class P> void bout_run_fight();
