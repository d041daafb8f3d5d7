// Writes the synthetic game into a folder: synth_game FOLDER [--files]
// (the two floppy images, or with --files the game's files one by one).
// synth_game --keys quit|bout prints the key script of that run instead.
#include <cstdio>
#include <cstring>
#include <string>

#include "testing/synth_game.h"
#include "testing/synth_keys.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: synth_game FOLDER [--files] | synth_game --keys quit|bout\n", stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--keys") == 0) {
        const char* run = argc > 2 ? argv[2] : "";
        const char* keys = std::strcmp(run, "quit") == 0   ? SYNTH_KEYS_QUIT
                           : std::strcmp(run, "bout") == 0 ? SYNTH_KEYS_BOUT
                                                           : nullptr;
        if (!keys) {
            std::fprintf(stderr, "synth_game: no key script \"%s\"\n", run);
            return 2;
        }
        std::puts(keys);
        return 0;
    }
    SynthGame game = synth_game_build();
    std::string error;
    bool files = argc > 2 && std::strcmp(argv[2], "--files") == 0;
    bool ok = files ? synth_game_write_files(game, argv[1], &error) : synth_game_write_images(game, argv[1], &error);
    if (!ok) std::fprintf(stderr, "synth_game: %s\n", error.c_str());
    return ok ? 0 : 1;
}
