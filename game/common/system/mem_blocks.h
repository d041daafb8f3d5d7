// The game's memory manager proper: allocating blocks upward in the arena,
// giving them back (freed, or kept as copies at the arena's top that a later
// load of the same name takes back), size queries and changes, moving a block
// down into free space, and the release of an off-screen surface.
#pragma once

template <class P> void mem_alloc();
template <class P> void mem_alloc_loop_entry();
template <class P> void mem_prepare_load();
template <class P> void mem_release_keep();
template <class P> void mem_search_failed();
template <class P> void mem_release_keep_newest();
template <class P> void mem_free();
template <class P> void mem_block_size();
template <class P> void mem_shrink();
template <class P> void mem_move_down();
template <class P> void mem_free_from_alias();
template <class P> void surf_release_buffer();
