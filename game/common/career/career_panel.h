// The boxer panel of a screen side: the four attribute bars and the
// boxer's name, height, weight, class, flip text and number; the gain bars
// of the attribute screen, the weight text and the weight class.
#pragma once

template <class P> void career_draw_boxer_panel();
template <class P> void career_draw_stat_bar();
template <class P> void career_scan_table();
template <class P> void career_format_weight();
template <class P> void career_draw_gain_bars();
