// Whole files between the disk and a far buffer in one call: the loader reads
// 16 KB chunks to consecutive segments until the file ends; the saver writes
// a 32-bit count in 16 KB chunks and deletes a file it could not finish. The
// entries differ in what a failure does: the game's stop, or a result.
#pragma once

template <class P> void sys_load_file_at();
template <class P> void sys_load_file_at2();
template <class P> void sys_load_file_into();
template <class P> void sys_save_file();
template <class P> void sys_save_file2();
