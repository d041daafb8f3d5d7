// A list of 4-character entry names turned into a table of far pointers
// into a loaded archive: every name required, or missing ones as 0:0.
#pragma once

template <class P> void mod_load_resource_table();
template <class P> void mod_load_resource_table2();
