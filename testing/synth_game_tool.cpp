// Writes the synthetic game into a folder: synth_game FOLDER [--files]
// (the two floppy images, or with --files the game's files one by one).
#include <cstdio>
#include <cstring>
#include <string>

#include "testing/synth_game.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: synth_game FOLDER [--files]\n", stderr);
        return 2;
    }
    SynthGame game = synth_game_build();
    std::string error;
    bool files = argc > 2 && std::strcmp(argv[2], "--files") == 0;
    bool ok = files ? synth_game_write_files(game, argv[1], &error) : synth_game_write_images(game, argv[1], &error);
    if (!ok) std::fprintf(stderr, "synth_game: %s\n", error.c_str());
    return ok ? 0 : 1;
}
