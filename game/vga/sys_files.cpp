// File-size and find-file helpers of the MCGA/VGA program.
#include "game/common/sys_files_impl.h"
#include "game/vga/program.h"

template void sys_file_paragraphs<Vga>();
template void sys_file_paragraphs_opt<Vga>();
template void sys_file_paragraphs_req<Vga>();
template void sys_file_paragraphs_body<Vga>();
template void res_packed_paragraphs<Vga>();
template void res_packed_paragraphs_opt<Vga>();
template void res_packed_paragraphs_req<Vga>();
template void res_find_first_file<Vga>();
template void res_find_next_file<Vga>();
