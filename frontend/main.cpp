// Jabwell's entry. The game itself cannot be started yet: without a game
// folder it prints the usage, with one it says that running is not there yet.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: jabwell [GAMEDIR [ARGS]]\n", stderr);
        return 2;
    }
    std::fprintf(stderr, "jabwell: this build cannot run the game yet\n");
    return 1;
}
