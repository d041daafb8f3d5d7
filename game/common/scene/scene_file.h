// The scene file: camera slots 0 to 8, the camera mode, the detail level and
// the automatic-detail switch, 240 bytes, loaded and made current or saved.
#pragma once

template <class P> void scene_init();
template <class P> void scene_save_file();
