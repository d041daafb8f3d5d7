// The memory manager's set-up, copies, compaction and name look-up in the
// MCGA/VGA program.
#include "game/common/mem_arena_impl.h"
#include "game/vga/program.h"

template void mem_init<Vga>();
template void mem_init_default<Vga>();
template void mem_init_reserve<Vga>();
template void mem_reset<Vga>();
template void mem_free_paragraphs<Vga>();
template void mem_copy_paragraphs<Vga>();
template void mem_move_paragraphs<Vga>();
template void sys_file_name_part<Vga>();
template void mem_compact<Vga>();
template void mem_find_cached<Vga>();
