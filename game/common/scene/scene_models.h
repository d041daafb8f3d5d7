// The table of loaded object models: one model's file loaded on demand
// (with its faces' pattern words), all sixteen, and the release of all.
#pragma once

template <class P> void scene_load_model();
template <class P> void scene_load_all_models();
template <class P> void scene_free_models();
