// The game's memory manager: one DOS block taken at start and managed as an
// arena of working blocks (packed upward) and cached file copies (packed
// downward), each described by an 18-byte descriptor in DGROUP. This module
// holds its set-up, free-space query, paragraph copies, cache compaction and
// name look-up.
#pragma once

template <class P> void mem_init();
template <class P> void mem_init_default();
template <class P> void mem_init_reserve();
template <class P> void mem_reset();
template <class P> void mem_free_paragraphs();
template <class P> void mem_copy_paragraphs();
template <class P> void mem_move_paragraphs();
template <class P> void sys_file_name_part();
template <class P> void mem_compact();
template <class P> void mem_find_cached();
