// Jabwell's entry; SDL supplies the platform's real entry where it needs one.
#include <SDL.h>

#include "frontend/host.h"

int main(int argc, char* argv[]) { return host_main(argc, argv); }
