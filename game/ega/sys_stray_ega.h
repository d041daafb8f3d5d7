// An address of the EGA program's renderer segment that the dispatcher
// answers though no code calls it: bytes that, run as instructions, end in
// a far jump nothing answers.
#pragma once

template <class P> void sys_stray_entry_a719_ega();
