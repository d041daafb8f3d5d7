// The arena background kept pre-rendered in the view buffer while the
// camera stands still, or dropped; entered from two code segments.
#pragma once

template <class P> void scene_prerender_background();
template <class P> void fight_prerender_alias();
