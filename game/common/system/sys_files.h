// File-size and find-file helpers: a file's length and a packed resource's
// unpacked size in paragraphs (0 or the fatal stop for a missing file, as the
// caller chooses), and a directory search that yields full paths.
#pragma once

template <class P> void sys_file_paragraphs();
template <class P> void sys_file_paragraphs_opt();
template <class P> void sys_file_paragraphs_req();
template <class P> void sys_file_paragraphs_body();
template <class P> void res_packed_paragraphs();
template <class P> void res_packed_paragraphs_opt();
template <class P> void res_packed_paragraphs_req();
template <class P> void res_find_first_file();
template <class P> void res_find_next_file();
