// One name for each data-segment offset: the checker on seeded sources,
// then over the tree, for every program folder in game/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/tests/names_check.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

namespace fs = std::filesystem;
using namespace names_check;

// JABWELL_SOURCE_DIR must be set to the folder that holds game/ before any test that reads the
// tree runs.
fs::path source_dir() { return fs::path(std::getenv("JABWELL_SOURCE_DIR")); }

// Binary mode leaves the line breaks as they are on disk. A file that can't be opened reads as an
// empty string, so callers must check that they found something.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folders of game/ that hold a program: its header and its routine table.
std::vector<fs::path> programs() {
    std::vector<fs::path> out;
    // Asking for both files leaves out folders such as common, which hold no program.
    for (const fs::directory_entry& e : fs::directory_iterator(source_dir() / "game"))
        if (fs::exists(e.path() / "program.h") && fs::exists(e.path() / "routines.def")) out.push_back(e.path());
    return out;
}

// The sources of the shared modules (game/common and its area folders) or,
// with `tests`, of their tests (every tests/ folder there), in name order.
std::vector<fs::path> shared_sources(bool tests) {
    std::vector<fs::path> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(source_dir() / "game" / "common")) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        // Only the immediate parent folder is compared, and the flag picks one side or the other,
        // so no source lands in both lists.
        if ((e.path().parent_path().filename() == "tests") == tests) out.push_back(e.path());
    }
    // Directory iteration has no set order; sorting keeps the failure lists the same from run to
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

// Offsets and code segments of a program that a shared module names by number.
std::vector<std::string> literals_in_common(const std::set<uint16_t>& taken) {
    // Each entry reads like "game/common/x_impl.h:12: 556E". A literal counts only if its value is
    // in taken and the allow list doesn't excuse it for that file.
    std::vector<std::string> out;
    for (const fs::path& path : shared_sources(false)) {
        for (const Literal& l : hex4_literals(read(path))) {
            if (!taken.count(l.value) || allowed(l.value, path.string())) continue;
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", unsigned(l.value));
            out.push_back(fs::relative(path, source_dir()).generic_string() + ":" + std::to_string(l.line) + ": " + hex);
        }
    }
    return out;
}

// The numbers the shared modules' tests write as data-segment offsets.
std::vector<std::string> offsets_in_shared_tests() {
    // Unlike literals_in_common, this takes no set of values and no allow list: a number in an
    // offset's place is reported whatever it is.
    std::vector<std::string> out;
    for (const fs::path& path : shared_sources(true)) {
        for (const Literal& l : ds_offset_literals(read(path))) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", unsigned(l.value));
            out.push_back(fs::relative(path, source_dir()).generic_string() + ":" + std::to_string(l.line) + ": " + hex);
        }
    }
    return out;
}

// Each line sets a trap: a number in a comment, a name among a table's numbers, an inner struct
// with its own semicolon, a brace initialiser without an equals sign, and in cs a repeat of 0x1234
// that must not count because it lies outside ds.
const char* const SEEDED_PROGRAM = R"(
struct Seeded {
    // Data-segment offsets, by name.
    struct ds {
        static constexpr uint16_t first = 0x1234;  // not 0x5678
        static constexpr uint16_t table[3] = {0x2000, first, 0x2002};
        struct Pair {
            uint16_t a, b;
        };
        static constexpr Pair pairs[2] = {{0x3000, 0x2002}, {}};
        static constexpr uint16_t lone{0x4000};
        static constexpr uint16_t again = 0x1234;
    };
    struct cs {
        static constexpr Far f = game_far(0x38F1, 0x000C);
        static constexpr uint16_t elsewhere = 0x1234;
    };
};
)";

TEST(NameCheck, ReadsEveryOffsetOfTheDataSegmentAndReportsThoseNamedTwice) {
    std::vector<std::string> names;
    for (const NamedOffset& o : ds_offsets(SEEDED_PROGRAM)) names.push_back(o.name);
    // The 0x2002 in table is its third element but its second literal, so it is table[1]. Pair
    // itself holds no number and gives no entry.
    EXPECT_EQ(names, (std::vector<std::string>{"first", "table[0]", "table[1]", "pairs[0]", "pairs[1]", "lone",
                                               "again"}));
    EXPECT_EQ(duplicates(ds_offsets(SEEDED_PROGRAM)),
              (std::vector<std::string>{"1234: first, again", "2002: table[1], pairs[1]"}));
}

TEST(NameCheck, CodeSegmentsComeFromTheTableAndTheFarPointers) {
    const char* table = "// ROUTINE(kind, name, segment, offset, module, host function)\n"
                        "ROUTINE(FAR,  a, 0x1000, 0x0000, m, a<P>)\n"
                        "ROUTINE(NEAR, b, 0x2AFC, 0x385D, NONE, NONE)\n"
                        "ROUTINE_ALIAS(a, c)\n";
    // The row in the comment is blanked, the alias has no segment, and the offsets 0x385D and
    // 0x000C stay out.
    EXPECT_EQ(code_segments(table, SEEDED_PROGRAM), (std::set<uint16_t>{0x1000, 0x2AFC, 0x38F1}));
}

TEST(NameCheck, LiteralsAreFourDigitsOfCodeOnly) {
    const char* source = "R.set_ds_word(0x556E, 0);  // 0x1111\n"
                         "/* 0x2222\n 0x3333 */ x = 0x44444 + 0x555 + 0x6666u;\n"
                         "R.poll(Ip{0x7777}); s = \"0x8888\"; c = '\\''; y = 0X9AbC;\n";
    std::vector<std::pair<int, uint16_t>> got;
    for (const Literal& l : hex4_literals(source)) got.push_back({l.line, l.value});
    EXPECT_EQ(got, (std::vector<std::pair<int, uint16_t>>{{1, 0x556E}, {3, 0x6666}, {4, 0x9ABC}}));
}

TEST(NameCheck, TestsWriteNoNumberWhereADataSegmentOffsetGoes) {
    const char* source = "m.set_ds_word(0x556E, 0); m.set_ds_word(P::ds::x, 0x1234);\n"
                         "m.poke(P::dgroup, uint16_t(0x3000 + 2), {1}); m.poke(seg, 0x4000, {1});\n"
                         "m.ds_word(SCREEN + 4); ds_text(m, 0x87F0); m.byte(DS, 12); x.word(P::dgroup, TABLE);\n"
                         "// m.ds_word(0x1111)\n m.ds_dword( 0x2222u); subset_ds_word(0x3333);\n";
    std::vector<std::pair<int, uint16_t>> got;
    for (const Literal& l : ds_offset_literals(source)) got.push_back({l.line, l.value});
    EXPECT_EQ(got, (std::vector<std::pair<int, uint16_t>>{{1, 0x556E}, {2, 0x3000}, {3, 0x87F0}, {3, 12}, {5, 0x2222}}));
}

TEST(NameCheck, AllowListHoldsItsValuesOnlyWhereItSays) {
    EXPECT_TRUE(allowed(0x1000, "game/common/any_impl.h"));
    // The directories in front don't matter, as the entry is compared with the end of the path.
    EXPECT_TRUE(allowed(0x0B00, "/src/game/common/surf_context_impl.h"));
    EXPECT_FALSE(allowed(0x0B00, "/src/game/common/fight_data_impl.h"));
    // A real offset of a program with no entry in the list must be refused.
    EXPECT_FALSE(allowed(Vga::ds::player_boxer, "game/common/any_impl.h"));
    for (const Allowed& a : ALLOWED) EXPECT_STRNE(a.reason, "") << a.value;
}

// The real header with a second name for one of its offsets, and a real
// shared module with one of the program's offsets written as a number.
TEST(NameCheck, FailsOnTheProgramSeededWithADuplicateAndAModuleWithAnOffset) {
    std::string header = read(source_dir() / "game/vga/program.h");
    const size_t ds = header.find("struct ds {");
    ASSERT_NE(ds, std::string::npos);
    // "struct ds {" is 11 characters long, so the new line goes just inside the brace and
    // seeded_twice comes before player_boxer in the report.
    header.insert(ds + 11, "\n        static constexpr uint16_t seeded_twice = 0xBA12;\n");
    EXPECT_EQ(duplicates(ds_offsets(header)), std::vector<std::string>{"BA12: seeded_twice, player_boxer"});

    std::string module = read(source_dir() / "game/common/fight/fight_data_impl.h");
    // Counted before the seed is added: with that many line breaks ahead of it, the added text
    // falls on line lines + 1.
    const int lines = int(std::count(module.begin(), module.end(), '\n'));
    module += "inline void seeded() { R.set_ds_word(0xBA12, 0); }\n";
    std::set<uint16_t> taken;
    for (const NamedOffset& o : ds_offsets(read(source_dir() / "game/vga/program.h"))) taken.insert(o.value);
    std::vector<int> hits;
    for (const Literal& l : hex4_literals(module))
        if (taken.count(l.value) && !allowed(l.value, "game/common/fight/fight_data_impl.h")) hits.push_back(l.line);
    // The seeded line must be the only hit, so this also shows that the module as it stands writes
    // none of these offsets.
    EXPECT_EQ(hits, std::vector<int>{lines + 1});
}

TEST(NameCheck, EveryProgramNamesEachOffsetOnceAndNoSharedModuleWritesOne) {
    const std::vector<fs::path> found = programs();
    // Without a known program in the list, an empty scan would skip the loop and pass.
    ASSERT_TRUE(std::count(found.begin(), found.end(), source_dir() / "game" / "vga"));
    for (const fs::path& program : found) {
        SCOPED_TRACE(program.filename().string());
        const std::string header = read(program / "program.h");
        const std::vector<NamedOffset> offsets = ds_offsets(header);
        // An empty list has no duplicates, so a header that couldn't be read would otherwise pass
        // the next check.
        EXPECT_GT(offsets.size(), 0u);
        EXPECT_EQ(duplicates(offsets), std::vector<std::string>{});
        std::set<uint16_t> taken = code_segments(read(program / "routines.def"), header);
        EXPECT_GT(taken.size(), 0u);
        // Segments and offsets go into one set, so a shared module may write neither as a number.
        for (const NamedOffset& o : offsets) taken.insert(o.value);
        EXPECT_EQ(literals_in_common(taken), std::vector<std::string>{});
    }
    // Outside the loop because the result doesn't depend on any program's values.
    EXPECT_EQ(offsets_in_shared_tests(), std::vector<std::string>{});
}

}  // namespace
