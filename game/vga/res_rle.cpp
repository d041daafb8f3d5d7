// The run-length decoder of the MCGA/VGA program.
#include "game/common/res_rle_impl.h"
#include "game/vga/program.h"

template void res_unpack_rle<Vga>();
template void res_unpack_runs<Vga>();
template void res_unpack_sequence<Vga>();
