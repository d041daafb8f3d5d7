// Stand-in for the file layer: serves no int 21h file call.
#include "dos/dos_files.h"

bool dos_file_services() { return false; }
