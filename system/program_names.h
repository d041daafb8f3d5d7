// The file names a game program holds in its data, checked once the loader
// has placed it: a name damaged in the program's file sends the game to no
// file, and the file it stops at after that is not the one at fault.
#pragma once

#include <string>

// What the loaded program of `row` shows wrong in its own file names (the
// first name whose text is no DOS file's name, with its role and offset);
// empty when they are sound, or for no program's row.
std::string exe_program_names_damage(int row);
