// Writes the synthetic game into a folder: synth_game FOLDER [--files]
// (the two floppy images, or with --files the game's files one by one).
// synth_game --keys RUN prints the key script of that run instead.
#include <cstdio>
#include <cstring>
#include <string>

#include "testing/synth_game.h"
#include "testing/synth_keys.h"

namespace {

// Passed to fprintf as a "%s" argument or to fputs, never as a format itself, so a percent sign in
// it would print as it stands. The run names are typed by hand here, while the lookup in main
// takes its names from synth_key_scripts.def: a script added there has to be added here too.
const char USAGE[] =
    "usage: synth_game FOLDER [--files]\n"
    "       synth_game --keys quit|bout|cga-quit|cga-bout|ega-career|career-road|career-next\n"
    "                          |ega-career-road|ega-career-next|cga-career-road\n"
    "                          |cga-career-next|tandy-career-road|tandy-career-next\n"
    "  FOLDER: where the synthetic game's floppy images disk1.img and disk2.img\n"
    "          are written (made when missing), to play with: jabwell FOLDER\n"
    "  --files: the game's files one by one in FOLDER in place of the images\n"
    "  --keys: prints a key script for JABWELL_KEYS, which plays the run from\n"
    "          the title: quit (through the quit dialog) or bout (an exhibition\n"
    "          bout of two computer boxers, then the quit), for the MCGA/VGA,\n"
    "          EGA and Tandy programs; cga-quit and cga-bout for the CGA program;\n"
    "          ega-career for the EGA program (JABWELL_PROGRAM=ZQKEGA.EXE): a\n"
    "          career bout stopped in its first round, booked and saved, then the quit;\n"
    "          career-road for the MCGA/VGA program: from an empty save folder a new\n"
    "          boxer made in the editor, a 4-round career bout fought to its end, booked\n"
    "          and saved, then the quit (about 62,300 frames); career-next on the save\n"
    "          folder it left: that boxer's next bout (3 rounds), booked and saved again,\n"
    "          the quit;\n"
    "          ega-career-road and ega-career-next the same for the EGA program,\n"
    "          cga-career-* for the CGA program, tandy-career-* for the Tandy program;\n"
    "          they count frames as the tests play them (bout with any of the drivers):\n"
    "          JABWELL_FRAMES=21000 JABWELL_KEYS=\"$(synth_game --keys bout)\" jabwell FOLDER n spk7.drv d\n"
    "          the bout ends by itself near frame 20,400; a script that lost step would\n"
    "          run for ever, and JABWELL_FRAMES ends it (exit code 4) and says so\n";

}  // namespace

// The first word picks the mode: help, --keys or a folder. Exit codes: 0 when done, 1 when the
// game could not be written, 2 when the command line was not understood.
int main(int argc, char** argv) {
    // The count is tested first, since argv[1] is a null pointer when no word is given. A bare
    // call is an error (usage on stderr, code 2); help that was asked for goes to stdout with code
    // 0.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(USAGE, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (std::strcmp(argv[1], "--keys") == 0) {
        // With no run named, argv[2] would be null; the empty string keeps strcmp and the message
        // below working on real text.
        const char* run = argc > 2 ? argv[2] : "";
        // Each KEY_SCRIPT(name, keys) line of the .def file becomes one row. The array is filled
        // at run time, so keys may be a function call as well as a constant.
        const struct {
            const char* name;
            const char* keys;
        } scripts[] = {
#define KEY_SCRIPT(name, keys) {name, keys},
#include "testing/synth_key_scripts.def"
#undef KEY_SCRIPT
        };
        for (const auto& s : scripts)
            if (std::strcmp(run, s.name) == 0) {
                // puts ends the script with a newline, which the shell's $(...) strips again.
                std::puts(s.keys);
                return 0;
            }
        std::fprintf(stderr, "synth_game: no key script \"%s\"\n%s", run, USAGE);
        return 2;
    }
    const bool files = argc > 2 && std::strcmp(argv[2], "--files") == 0;
    // The first word it cannot take: an option for FOLDER, a second word
    // other than --files, any word after them.
    const char* refused = argv[1][0] == '-' ? argv[1] : argc > 2 && !files ? argv[2] : argc > 3 ? argv[3] : nullptr;
    // "out --files more" refuses "more", "out more" refuses "more", and "--files out" refuses
    // "--files". This comes before the build, so a refused command line writes nothing.
    if (refused) {
        std::fprintf(stderr, "synth_game: not understood: %s\n%s", refused, USAGE);
        return 2;
    }
    SynthGame game = synth_game_build();
    std::string error;
    // Both writers report the same way: false, with the reason in error.
    bool ok = files ? synth_game_write_files(game, argv[1], &error) : synth_game_write_images(game, argv[1], &error);
    if (!ok) {
        // The reason already names the folder when that is what failed, so only the program's name
        // goes in front.
        std::fprintf(stderr, "synth_game: %s\n", error.c_str());
        return 1;
    }
    if (files)
        std::printf("synth_game: wrote the synthetic game's files in %s; play them with: jabwell %s\n", argv[1], argv[1]);
    else
        std::printf("synth_game: wrote %s/disk1.img and %s/disk2.img; play them with: jabwell %s\n", argv[1], argv[1],
                    argv[1]);
    return 0;
}
