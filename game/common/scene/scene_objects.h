// The two head objects: a polygon model posed in one of its frames, with
// the view-cell masks of its faces and vertices made when the model is
// assigned, and the frame that follows the wanted frame once a fight tick.
#pragma once

template <class P> void scene_set_object_model();
template <class P> void scene_object_reset();
template <class P> void scene_update_preview_objects();
template <class P> void scene_object_update();
