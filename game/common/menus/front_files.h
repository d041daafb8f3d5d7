// The front module's game files: the disk prompt that waits until a file can
// be opened, the 24 picture slots and their entry tables, and the fight data
// files loaded and freed by kind.
#pragma once

template <class P> void front_load_picture();
template <class P> void front_release_picture_slot();
template <class P> void front_free_picture_slot();
template <class P> void front_load_boxer_file();
template <class P> void front_select_boxer_data();
template <class P> void front_load_file_or_prompt();
