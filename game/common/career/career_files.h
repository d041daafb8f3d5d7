// The career files: the career data file held in memory, the records table
// updated after a career bout, the roster loaded with its notice, the name
// check over all three, and the main menu's poses after the career entries.
#pragma once

template <class P> void career_rewrite_file();
template <class P> void career_load_file_checked();
template <class P> void career_load_data_file();
template <class P> void career_save_data_file();
template <class P> void career_pose_menu_boxer();
template <class P> void career_store_profile();
template <class P> void career_name_in_use();
