// The boxer editor: a new career boxer made on side 0's profile under a
// live 3D preview, its attributes kept in balance, its name checked.
#pragma once

template <class P> void career_edit_boxer_screen();
template <class P> void career_edit_frame_loop();
template <class P> void career_edit_redraw_panel();
template <class P> void career_edit_flip_pose();
template <class P> void career_edit_refresh();
