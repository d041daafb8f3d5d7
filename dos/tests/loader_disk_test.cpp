// The floppy images: files put in with mtools read back exactly, across
// geometries and with the directory's odd entries; damaged images fail with
// their reasons; the second disk's files replace the first's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "dos/disk_fat12.h"
#include "dos/disk_image.h"
#include "dos/tests/fixtures/loader_fat12.h"

namespace JABWELL_TEST_ID {

Bytes content(size_t n, uint32_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        b[i] = uint8_t(seed >> 24);
    }
    return b;
}

using FileMap = std::map<std::string, Bytes>;

// Reads the folder's images; the list as a name -> bytes map (names in list
// order are also returned), or the error text.
struct Listing {
    int32_t count = -1;
    std::vector<std::string> names;
    FileMap files;
    std::vector<int> disks;  // each name's images, in the list's order
    std::string error;
    DiskNotes notes;
    // The notes' lines, first FAT then directory, each image in turn.
    std::vector<std::string> note_lines() const {
        std::vector<std::string> lines;
        for (int disk = 0; disk < 2; ++disk)
            for (const std::string* line : {&notes.second_fat[disk], &notes.directory[disk]})
                if (!line->empty()) lines.push_back(*line);
        return lines;
    }
};

Listing read_images(const std::string& folder) {
    Listing l;
    ImageFile* list = nullptr;
    char error[1200] = "";
    l.count = disk_read_images(folder.c_str(), &list, error, sizeof error, &l.notes);
    l.error = error;
    if (l.count < 0) {
        EXPECT_EQ(list, nullptr);
        return l;
    }
    for (int32_t i = 0; i < l.count; ++i) {
        l.names.push_back(list[i].name);
        l.files[list[i].name] = Bytes(list[i].data, list[i].data + list[i].size);
        l.disks.push_back(list[i].disks);
    }
    disk_free_file_list(list, l.count);
    return l;
}

class LoaderDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = fat12_tools_missing();
        if (!missing.empty()) GTEST_SKIP() << "missing " << missing << " (scripts/deps.sh --tests installs them)";
    }
    // Host files to copy in, by name.
    std::vector<std::string> host_files(const FileMap& files) {
        std::vector<std::string> paths;
        for (const auto& [name, bytes] : files) {
            paths.push_back(tmp.file("in/" + name));
            write_file(paths.back(), bytes);
        }
        return paths;
    }
    void fresh_input() {
        std::filesystem::remove_all(tmp.file("in"));
        std::filesystem::create_directory(tmp.file("in"));
    }
    // A small valid second disk.
    void small_disk2() {
        fresh_input();
        ASSERT_TRUE(fat12_make(tmp.file("disk2.img"), {360, 2, 2, 112}));
        ASSERT_TRUE(fat12_copy(tmp.file("disk2.img"), host_files({{"TWO.DAT", content(700, 2)}})));
    }
    TempFolder tmp;
};


TEST_F(LoaderDiskTest, GeometriesReadBackWhatMcopyPutIn) {
    const Fat12Geometry geometries[] = {
        {360, 1, 2, 112}, {360, 8, 1, 512}, {720, 2, 2, 112}, {1200, 1, 2, 224},
        {1440, 1, 2, 224}, {1440, 4, 1, 16}, {2880, 2, 2, 240}, {2880, 8, 2, 64},
    };
    small_disk2();
    for (const Fat12Geometry& g : geometries) {
        SCOPED_TRACE(std::to_string(g.kib) + " KB, " + std::to_string(g.sectors_per_cluster) + " per cluster, " +
                     std::to_string(g.fats) + " FATs, root " + std::to_string(g.root_entries));
        const size_t cluster = 512 * size_t(g.sectors_per_cluster);
        const FileMap files = {
            {"EMPTY.TXT", {}},
            {"ONE", content(1, 1)},
            {"CLUSTER.BIN", content(cluster, 3)},
            {"CLUSTER1.BIN", content(cluster + 1, 4)},
            {"BIG.DAT", content(30000, 5)},
        };
        fresh_input();
        const std::string image = tmp.file("disk1.img");
        ASSERT_TRUE(fat12_make(image, g));
        ASSERT_TRUE(fat12_copy(image, host_files(files)));
        const Listing l = read_images(tmp.path);
        ASSERT_EQ(l.count, 6) << l.error;
        FileMap expect = files;
        expect["TWO.DAT"] = content(700, 2);
        EXPECT_EQ(l.files, expect);
        EXPECT_TRUE(l.note_lines().empty());  // a sound image has nothing to be said of it

        const Bytes bytes = read_file(image);
        DiskLayout layout;
        ASSERT_EQ(disk_layout(bytes.data(), bytes.size(), &layout), nullptr);
        EXPECT_EQ(long(layout.clusters), fat12_fsck_clusters(image));
    }
}

TEST_F(LoaderDiskTest, DirectoryEntriesOfEveryKind) {
    const std::string image = tmp.file("disk1.img");
    ASSERT_TRUE(fat12_make(image, {720, 2, 2, 112}, "GAMEDISK"));
    fresh_input();
    const FileMap first = {{"A.BIN", content(5000, 11)}, {"B.BIN", content(3000, 12)}, {"C.BIN", content(4000, 13)}};
    ASSERT_TRUE(fat12_copy(image, host_files(first)));
    const long b_entry = fat12_root_entry(read_file(image), "B       BIN");
    ASSERT_GE(b_entry, 0);
    const Bytes before = read_file(image);
    const uint16_t b_cluster = uint16_t(before[size_t(b_entry) + 26] | (before[size_t(b_entry) + 27] << 8));

    // Free B's clusters and copy a larger D: it starts in B's hole and goes on
    // after C.
    ASSERT_TRUE(fat12_delete(image, "B.BIN"));
    fresh_input();
    const FileMap later = {{"D.BIN", content(9000, 14)}, {"LongFileName.txt", content(40, 15)}, {"ZERO", {}},
                           {"E5NAME.TXT", content(10, 16)}};
    ASSERT_TRUE(fat12_copy(image, host_files(later)));
    ASSERT_TRUE(fat12_mkdir(image, "SUB"));
    fresh_input();
    ASSERT_TRUE(fat12_copy(image, host_files({{"INSIDE.TXT", content(100, 17)}}), "::SUB"));

    Bytes bytes = read_file(image);
    const long d_entry = fat12_root_entry(bytes, "D       BIN");
    ASSERT_GE(d_entry, 0);
    EXPECT_EQ(bytes[size_t(d_entry) + 26] | (bytes[size_t(d_entry) + 27] << 8), b_cluster) << "D is not fragmented";
    // A first name byte of 05h stands for E5h.
    const long e5_entry = fat12_root_entry(bytes, "E5NAME  TXT");
    ASSERT_GE(e5_entry, 0);
    bytes[size_t(e5_entry)] = 0x05;
    write_file(image, bytes);

    small_disk2();
    const Listing l = read_images(tmp.path);
    ASSERT_GE(l.count, 0) << l.error;
    const FileMap expect = {
        {"A.BIN", first.at("A.BIN")},    {"C.BIN", first.at("C.BIN")},
        {"D.BIN", later.at("D.BIN")},    {"LONGFI~1.TXT", later.at("LongFileName.txt")},
        {"ZERO", {}},                    {"\xE5" "5NAME.TXT", later.at("E5NAME.TXT")},
        {"TWO.DAT", content(700, 2)},
    };
    EXPECT_EQ(l.files, expect);  // no label, no SUB, no deleted B, no long-name entries
    EXPECT_EQ(l.count, 7);
    EXPECT_TRUE(l.note_lines().empty());  // the folder's clusters are no lost files
}

TEST_F(LoaderDiskTest, SecondDiskReplacesByNameInPlace) {
    fresh_input();
    ASSERT_TRUE(fat12_make(tmp.file("disk1.img"), {360, 1, 2, 112}));
    ASSERT_TRUE(fat12_copy(tmp.file("disk1.img"), host_files({{"FIRST.TXT", content(10, 1)}})));
    fresh_input();
    ASSERT_TRUE(fat12_copy(tmp.file("disk1.img"), host_files({{"SAME.DAT", content(2000, 2)}})));
    fresh_input();
    ASSERT_TRUE(fat12_copy(tmp.file("disk1.img"), host_files({{"LAST.TXT", content(10, 3)}})));
    fresh_input();
    ASSERT_TRUE(fat12_make(tmp.file("disk2.img"), {360, 1, 2, 112}));
    ASSERT_TRUE(fat12_copy(tmp.file("disk2.img"), host_files({{"NEW.TXT", content(5, 4)}, {"SAME.DAT", content(300, 5)}})));
    // The second disk spells the name in its own letter case.
    Bytes disk2 = read_file(tmp.file("disk2.img"));
    const long same = fat12_root_entry(disk2, "SAME    DAT");
    ASSERT_GE(same, 0);
    std::memcpy(disk2.data() + same, "Same    Dat", 11);
    write_file(tmp.file("disk2.img"), disk2);

    const Listing l = read_images(tmp.path);
    ASSERT_EQ(l.count, 4) << l.error;
    EXPECT_EQ(l.names, (std::vector<std::string>{"FIRST.TXT", "Same.Dat", "LAST.TXT", "NEW.TXT"}));
    EXPECT_EQ(l.files.at("Same.Dat"), content(300, 5));
    EXPECT_EQ(l.disks, (std::vector<int>{1, 3, 1, 2}));  // which image holds each
}

TEST_F(LoaderDiskTest, DamagedImagesFailWithTheirReason) {
    fresh_input();
    const std::string image = tmp.file("disk1.img");
    ASSERT_TRUE(fat12_make(image, {360, 1, 2, 112}));
    ASSERT_TRUE(fat12_copy(image, host_files({{"FILE.BIN", content(3000, 7)}})));
    small_disk2();
    const Bytes good = read_file(image);
    const long entry = fat12_root_entry(good, "FILE    BIN");
    ASSERT_GE(entry, 0);
    const size_t e = size_t(entry);
    const uint16_t first = uint16_t(good[e + 26] | (good[e + 27] << 8));
    ASSERT_EQ(first, 2);  // FILE.BIN takes clusters 2..7; cluster 2's FAT entry is at 512 + 3
    DiskLayout layout;
    ASSERT_EQ(disk_layout(good.data(), good.size(), &layout), nullptr);
    // A FAT entry's two bytes with cluster n's 12 bits set to `next`.
    auto fat_entry = [&](uint64_t n, uint16_t next) {
        const size_t at = size_t(layout.fat_start + n * 3 / 2);
        uint8_t b0 = good[at], b1 = good[at + 1];
        if (n & 1) {
            b0 = uint8_t((b0 & 0x0F) | (next << 4));
            b1 = uint8_t(next >> 4);
        } else {
            b0 = uint8_t(next);
            b1 = uint8_t((b1 & 0xF0) | (next >> 8));
        }
        return std::vector<std::pair<size_t, uint8_t>>{{at, b0}, {at + 1, b1}};
    };
    // The disk's last cluster is clusters + 1: a first cluster one past it
    // is outside the cluster table, and the last itself is a file's to use.
    const uint16_t last = uint16_t(layout.clusters + 1);
    const std::vector<std::pair<size_t, uint8_t>> past_last = {{e + 26, uint8_t(last + 1)}, {e + 27, uint8_t((last + 1) >> 8)}};
    std::vector<std::pair<size_t, uint8_t>> one_cluster_past_last = past_last;
    one_cluster_past_last.insert(one_cluster_past_last.end(), {{e + 28, 100}, {e + 29, 0}});
    const char* const FIGURES = "not a floppy image (its first sector is not a FAT disk's)";
    const std::string CLUSTERS = "the clusters of FILE.BIN are missing (a damaged image)";
    // A patch of the first FAT copy made in the second as well, so that
    // neither copy gives the chain.
    auto both_fats = [&](std::vector<std::pair<size_t, uint8_t>> patch) {
        const size_t n = patch.size();
        for (size_t i = 0; i < n; ++i) patch.push_back({patch[i].first + size_t(layout.fat_bytes), patch[i].second});
        return patch;
    };
    // A cut image's size against the whole disk's 368,640 bytes.
    auto cut_at = [](uint64_t n) {
        std::string digits = std::to_string(n);
        for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
        return digits + " bytes, not a floppy's 368,640: it was cut short";
    };
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, uint8_t>> patch;
        size_t cut;  // 0: keep the whole image
        std::string reason;
        size_t grow = 0;  // bytes added after the image's end
    };
    const Case cases[] = {
        {"shorter than a sector", {}, 511, cut_at(511)},
        {"shorter than the figures", {}, 35, "35 bytes, not a floppy's 1,474,560: it was cut short"},
        {"0 sectors per cluster", {{13, 0}}, 0, FIGURES},
        {"sector size not a power of two", {{11, 0x00}, {12, 0x03}}, 0, FIGURES},
        {"sector size 64", {{11, 64}, {12, 0}}, 0, FIGURES},
        {"sector size 8192", {{11, 0}, {12, 0x20}}, 0, FIGURES},
        {"0 reserved sectors", {{14, 0}, {15, 0}}, 0, FIGURES},
        {"0 FATs", {{16, 0}}, 0, FIGURES},
        {"0 root entries", {{17, 0}, {18, 0}}, 0, FIGURES},
        {"0 sectors per FAT", {{22, 0}, {23, 0}}, 0, FIGURES},
        {"4085 clusters or more", {{19, 0}, {20, 0}, {32, 0x00}, {33, 0x20}, {34, 0}, {35, 0}}, 0,
         "not a floppy's FAT12 image"},
        {"root directory past the image", {{14, 0x00}, {15, 0x10}}, 0, "not a floppy's FAT12 image"},
        {"file longer than the disk", {{e + 31, 0x10}}, 0, "a file longer than the disk"},
        {"first cluster 1", {{e + 26, 1}}, 0, CLUSTERS},
        {"first cluster past the disk", {{e + 26, 0xFF}, {e + 27, 0x0F}}, 0, CLUSTERS},
        {"first cluster one past the disk's last", past_last, 0, CLUSTERS},
        // Bytes after the last cluster, and a file that one cluster holds:
        // the cluster past the last would read as a whole file.
        {"first cluster one past the last, bytes after the last", one_cluster_past_last, 0, CLUSTERS, 2 * 512},
        {"chain to a free cluster", both_fats({{512 + 3, 0x00}, {512 + 4, 0x00}}), 0, CLUSTERS},
        {"chain ends early", both_fats({{512 + 3, 0xFF}, {512 + 4, 0xFF}}), 0, CLUSTERS},
        {"chain loops back to its first cluster", both_fats({{512 + 4, 0x02}, {512 + 5, 0x00}}), 0, CLUSTERS},
        {"data area cut inside the file's fourth cluster", {}, layout.data_start + 3 * 512 + 100,
         cut_at(layout.data_start + 3 * 512 + 100)},
        {"cut inside the root directory", {}, layout.root_start + 16, cut_at(layout.root_start + 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        for (auto [at, value] : c.patch) bytes[at] = value;
        if (c.cut) bytes.resize(c.cut);
        bytes.resize(bytes.size() + c.grow, 0x5A);
        write_file(image, bytes);
        const Listing l = read_images(tmp.path);
        EXPECT_EQ(l.count, -1);
        EXPECT_EQ(l.error, tmp.path + "/disk1.img: " + c.reason);
    }
    write_file(image, good);
    ASSERT_EQ(read_images(tmp.path).count, 2);

    // The file starting in the disk's last cluster, then going on in its own
    // clusters 3 to 7, reads that cluster's bytes first.
    Bytes bytes = good;
    bytes[e + 26] = uint8_t(last);
    bytes[e + 27] = uint8_t(last >> 8);
    for (auto [at, value] : fat_entry(last, 3)) bytes[at] = value;
    const size_t last_at = size_t(layout.data_start + (last - 2) * layout.cluster_bytes);
    std::fill(bytes.begin() + long(last_at), bytes.begin() + long(last_at + layout.cluster_bytes), uint8_t(0xA5));
    write_file(image, bytes);
    const Listing l = read_images(tmp.path);
    ASSERT_EQ(l.count, 2) << l.error;
    const Bytes& file = l.files.at("FILE.BIN");
    ASSERT_EQ(file.size(), 3000u);
    EXPECT_EQ(file[0], 0xA5);
    EXPECT_EQ(file[layout.cluster_bytes - 1], 0xA5);
    EXPECT_TRUE(std::equal(file.begin() + long(layout.cluster_bytes), file.end(),
                           good.begin() + long(layout.data_start + layout.cluster_bytes)));
}

TEST_F(LoaderDiskTest, ImagesThatCannotBeRead) {
    fresh_input();
    ASSERT_TRUE(fat12_make(tmp.file("disk1.img"), {360, 1, 2, 112}));
    // Each with its reason.
    Listing l = read_images(tmp.path);
    EXPECT_EQ(l.error, tmp.path + "/disk2.img: cannot be read (no such file or directory)");
    write_file(tmp.file("disk2.img"), {});
    EXPECT_EQ(read_images(tmp.path).error, tmp.path + "/disk2.img: cannot be read (the file is empty)");
    write_file(tmp.file("disk2.img"), Bytes(DISK_MAX_IMAGE_SIZE + 1, 0));
    EXPECT_EQ(read_images(tmp.path).error,
              tmp.path + "/disk2.img: cannot be read (4,194,305 bytes, more than a floppy image's 4,194,304 at most)");
    write_file(tmp.file("disk2.img"), Bytes(DISK_MAX_IMAGE_SIZE, 0));  // as large as may be: read, and judged
    EXPECT_EQ(read_images(tmp.path).error, tmp.path + "/disk2.img: not a floppy image (its first sector is not a FAT disk's)");
    EXPECT_EQ(read_images(tmp.file("nowhere")).error,
              tmp.file("nowhere") + "/disk1.img: cannot be read (no such file or directory)");
    // Where no .img is, a .ima is the image, named by its own spelling; a
    // .img beside it comes first.
    std::filesystem::remove(tmp.file("disk2.img"));
    write_file(tmp.file("Disk2.IMA"), {});
    EXPECT_EQ(read_images(tmp.path).error, tmp.path + "/Disk2.IMA: cannot be read (the file is empty)");
    ASSERT_TRUE(fat12_make(tmp.file("disk2.img"), {360, 1, 2, 112}));
    EXPECT_EQ(read_images(tmp.path).error, "");

    // The error text is cut to the buffer it is given.
    ImageFile* list = nullptr;
    char small[12];
    EXPECT_EQ(disk_read_images(tmp.file("nowhere").c_str(), &list, small, sizeof small), -1);
    EXPECT_EQ(std::string(small), (tmp.file("nowhere") + "/disk1.img").substr(0, 11));
    disk_free_file_list(nullptr, 0);
}

TEST_F(LoaderDiskTest, ImagesWithoutFilesStillMakeAList) {
    ASSERT_TRUE(fat12_make(tmp.file("disk1.img"), {360, 2, 2, 112}));
    ASSERT_TRUE(fat12_make(tmp.file("disk2.img"), {360, 2, 2, 112}));
    ImageFile* list = nullptr;
    char error[1200] = "";
    EXPECT_EQ(disk_read_images(tmp.path.c_str(), &list, error, sizeof error), 0) << error;
    EXPECT_NE(list, nullptr) << "an empty list, not none: the images are in use";
    disk_free_file_list(list, 0);
}

TEST_F(LoaderDiskTest, HasImagesInAnyLetterCase) {
    struct Case {
        std::vector<std::string> files;
        bool folder_disk2;  // disk2.img is a folder, not a file
        bool expect;
    };
    const Case cases[] = {
        {{"disk1.img", "disk2.img"}, false, true},
        {{"DISK1.IMG", "Disk2.Img"}, false, true},
        {{"disk1.ima", "DISK2.IMA"}, false, true},
        {{"disk1.img", "disk2.ima"}, false, true},
        {{"disk1.ima", "disk2.im"}, false, false},
        {{"disk1.img"}, false, false},
        {{"disk1.img"}, true, false},
        {{}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = tmp.file("case" + std::to_string(n++));
        std::filesystem::create_directory(folder);
        for (const std::string& f : c.files) write_file(folder + "/" + f, {1});
        if (c.folder_disk2) std::filesystem::create_directory(folder + "/disk2.img");
        EXPECT_EQ(disk_has_images(folder.c_str()), c.expect) << folder;
    }
    EXPECT_FALSE(disk_has_images(tmp.file("missing").c_str()));
    EXPECT_FALSE(disk_has_images(nullptr));
}

// Entries written by hand after a copied file: "." and deleted (E5h) entries
// are skipped, names end at their first blank (a blank first byte gives an
// empty base name), and an entry whose first byte is 00h ends the walk,
// hiding what follows it, which alone is said.
TEST_F(LoaderDiskTest, RootWalkNamesAndEndMarker) {
    fresh_input();
    const std::string image = tmp.file("disk1.img");
    ASSERT_TRUE(fat12_make(image, {360, 2, 2, 112}));
    ASSERT_TRUE(fat12_copy(image, host_files({{"A.BIN", content(600, 21)}})));
    small_disk2();
    Bytes bytes = read_file(image);
    const long a = fat12_root_entry(bytes, "A       BIN");
    ASSERT_GE(a, 0);
    size_t at = size_t(a) + 32;
    ASSERT_EQ(bytes[at], 0) << "the copied file is the last entry";
    // Size-0 files: no clusters are read.
    for (const char* name11 : {".          ", "\xE5ONE    TXT", "        TXT", "AB CD   X Y", "\0OST    TXT", "AFTER   TXT"}) {
        std::memset(bytes.data() + at, 0, 32);
        std::memcpy(bytes.data() + at, name11, 11);
        at += 32;
    }
    write_file(image, bytes);
    const Listing l = read_images(tmp.path);
    ASSERT_EQ(l.count, 4) << l.error;
    EXPECT_EQ(l.names, (std::vector<std::string>{"A.BIN", ".TXT", "AB.X", "TWO.DAT"}));
    EXPECT_EQ(l.files.at("A.BIN"), content(600, 21));
    // Only the entry hidden after the blank one is said: the deleted entry
    // is no damage.
    EXPECT_EQ(l.note_lines(),
              std::vector<std::string>{image + ": its directory is damaged: 1 entry after a blank one is lost"});
}

// A 1.44 MB disk whose second file lies in clusters 252-301: its chain runs
// through FAT entries at even and odd clusters of 256 and above. The reader
// gives what mtools copies back out.
TEST_F(LoaderDiskTest, ChainsThroughClustersAbove255) {
    fresh_input();
    const std::string image = tmp.file("disk1.img");
    ASSERT_TRUE(fat12_make(image, {1440, 1, 2, 224}));
    ASSERT_TRUE(fat12_copy(image, host_files({{"FILL.BIN", content(250 * 512, 31)}})));
    fresh_input();
    const Bytes late = content(49 * 512 + 100, 32);
    ASSERT_TRUE(fat12_copy(image, host_files({{"LATE.BIN", late}})));
    const Bytes bytes = read_file(image);
    const long entry = fat12_root_entry(bytes, "LATE    BIN");
    ASSERT_GE(entry, 0);
    EXPECT_EQ(bytes[size_t(entry) + 26] | (bytes[size_t(entry) + 27] << 8), 252);
    const std::string out = tmp.file("late.out");
    ASSERT_EQ(run_tool({find_tool("mcopy"), "-i", image, "::LATE.BIN", out}, nullptr, {"MTOOLS_SKIP_CHECK=1"}), 0);
    ASSERT_EQ(read_file(out), late);

    small_disk2();
    const Listing l = read_images(tmp.path);
    ASSERT_EQ(l.count, 3) << l.error;
    EXPECT_EQ(l.files.at("LATE.BIN"), read_file(out));
    EXPECT_EQ(l.files.at("FILL.BIN"), content(250 * 512, 31));
}

// A root directory of 100 entries fills 6 1/4 sectors: the data area starts
// after 7. mkfs.fat makes the root whole sectors, so the count is patched
// down afterwards, leaving the data where it was.
TEST_F(LoaderDiskTest, DataStartsAfterTheRootRoundedUpToSectors) {
    fresh_input();
    const std::string image = tmp.file("disk1.img");
    ASSERT_TRUE(fat12_make(image, {360, 2, 2, 112}));
    const FileMap files = {{"A.BIN", content(3000, 41)}, {"B.BIN", content(1500, 42)}};
    ASSERT_TRUE(fat12_copy(image, host_files(files)));
    Bytes bytes = read_file(image);
    ASSERT_EQ(bytes[0x11] | bytes[0x12] << 8, 112);
    bytes[0x11] = 100;
    bytes[0x12] = 0;
    write_file(image, bytes);
    small_disk2();
    const Listing l = read_images(tmp.path);
    ASSERT_EQ(l.count, 3) << l.error;
    EXPECT_EQ(l.files.at("A.BIN"), files.at("A.BIN"));
    EXPECT_EQ(l.files.at("B.BIN"), files.at("B.BIN"));
}

// A damaged root can point many entries at one cluster chain: each would take
// a copy of it, so that a 4 MB image could ask for far more memory than the
// host has. A cluster that already holds another file's data is refused,
// naming both files.
TEST_F(LoaderDiskTest, FilesSharingClustersAreRefused) {
    fresh_input();
    const std::string image = tmp.file("disk1.img");
    ASSERT_TRUE(fat12_make(image, {360, 1, 2, 112}));
    ASSERT_TRUE(fat12_copy(image, host_files({{"FILE.BIN", content(3000, 7)}, {"NEXT.BIN", content(1500, 8)}})));
    small_disk2();
    const Bytes good = read_file(image);
    const long file = fat12_root_entry(good, "FILE    BIN"), next = fat12_root_entry(good, "NEXT    BIN");
    ASSERT_GE(file, 0);
    ASSERT_GE(next, 0);
    struct Case {
        const char* what;
        uint16_t first;      // NEXT.BIN's first cluster
        uint32_t size;       // and its size
    };
    const Case cases[] = {
        {"the whole chain twice", 2, 3000},
        {"the chain's tail", 5, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        put16(bytes, size_t(next) + 26, c.first);
        put16(bytes, size_t(next) + 28, uint16_t(c.size));
        put16(bytes, size_t(next) + 30, uint16_t(c.size >> 16));
        write_file(image, bytes);
        const Listing l = read_images(tmp.path);
        EXPECT_EQ(l.count, -1);
        EXPECT_EQ(l.error, tmp.path + "/disk1.img: FILE.BIN and NEXT.BIN share clusters (a damaged image)");
    }
    write_file(image, good);
    EXPECT_EQ(read_images(tmp.path).count, 3);
}

// The fuzzer's hang: a root of 65,520 distinct empty files once took minutes,
// each name compared with every name before it. The names compared grow with
// the files, not with their square: checked at two sizes, the larger the
// fuzzer's own.
TEST_F(LoaderDiskTest, ARootOfTensOfThousandsOfFilesComparesNamesLinearly) {
    for (const uint32_t entries : {4000u, 65520u}) {
        SCOPED_TRACE(entries);
        Bytes bytes(4000 * 1024, 0);
        const uint8_t boot[] = {0xEB, 0x3C, 0x90, 'J', 'A', 'B', 'W', 'E', 'L', 'L', ' ', 0x00, 0x02, 4, 1, 0, 1};
        std::memcpy(bytes.data(), boot, sizeof boot);
        put16(bytes, 17, uint16_t(entries));
        put16(bytes, 19, 8000);  // sectors
        bytes[21] = 0xF8;
        put16(bytes, 22, 1);     // sectors per FAT
        for (uint32_t i = 0; i < entries; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%07XDAT", unsigned(i));
            std::memcpy(bytes.data() + 1024 + i * 32, name, 11);
        }
        write_file(tmp.file("disk1.img"), bytes);
        // The second disk's copy of the first file is found by its name.
        fresh_input();
        ASSERT_TRUE(fat12_make(tmp.file("disk2.img"), {360, 2, 2, 112}));
        ASSERT_TRUE(fat12_copy(tmp.file("disk2.img"),
                               host_files({{"TWO.DAT", content(700, 2)}, {"F0000000.DAT", content(5, 3)}})));
        const uint64_t before = disk_name_comparisons();
        const Listing l = read_images(tmp.path);
        const uint64_t compared = disk_name_comparisons() - before;
        ASSERT_EQ(l.count, int32_t(entries) + 1) << l.error;
        EXPECT_EQ(l.names.front(), "F0000000.DAT");
        char last[16];
        std::snprintf(last, sizeof last, "F%07X.DAT", unsigned(entries - 1));
        EXPECT_EQ(l.names[entries - 1], last);
        EXPECT_EQ(l.names.back(), "TWO.DAT");
        EXPECT_EQ(l.files.at("F0000000.DAT").size(), 5u);
        EXPECT_GE(compared, 1u);
        EXPECT_LE(compared, 2u * (entries + 1)) << "the load is not linear in the number of files";
    }
}


// A first FAT copy that breaks a chain: the file is read from the second
// copy and that is said once for the image; both copies broken, the file is
// named. A directory that a blank sector cut short is said with what it lost.
TEST_F(LoaderDiskTest, TheSecondFatCopyAndTheDirectorysLosses) {
    fresh_input();
    const std::string image = tmp.file("disk1.img");
    ASSERT_TRUE(fat12_make(image, {360, 1, 2, 112}));
    const FileMap files = {{"FILE.BIN", content(3000, 7)}, {"TWO.BIN", content(1500, 8)}};
    ASSERT_TRUE(fat12_copy(image, host_files(files)));
    small_disk2();
    const Bytes good = read_file(image);
    DiskLayout layout;
    ASSERT_EQ(disk_layout(good.data(), good.size(), &layout), nullptr);
    ASSERT_EQ(layout.fats, 2u);
    const size_t fat1 = size_t(layout.fat_start), fat2 = size_t(layout.fat_start + layout.fat_bytes);
    const std::string first_fat = tmp.path + "/disk1.img: its first FAT is damaged: the files' clusters were read from "
                                             "its second copy";
    FileMap expect = files;
    expect["TWO.DAT"] = content(700, 2);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string error;                // empty: the files are read
        std::vector<std::string> notes;  // what is said of the images
    };
    const Case cases[] = {
        {"sound", [](Bytes&) {}, "", {}},
        {"first FAT zeroed", [&](Bytes& b) { std::fill_n(b.begin() + long(fat1), layout.fat_bytes, uint8_t(0)); }, "",
         {first_fat}},
        {"first FAT's chain ends early", [&](Bytes& b) { b[fat1 + 3] = 0xFF; b[fat1 + 4] = 0xFF; }, "", {first_fat}},
        {"second FAT zeroed: the first is used", [&](Bytes& b) { std::fill_n(b.begin() + long(fat2), layout.fat_bytes, uint8_t(0)); },
         "", {}},
        {"both copies' chains broken",
         [&](Bytes& b) {
             for (size_t fat : {fat1, fat2}) b[fat + 3] = b[fat + 4] = 0x00;
         },
         tmp.path + "/disk1.img: the clusters of FILE.BIN are missing (a damaged image)", {}},
        {"directory's first sector zeroed",
         [&](Bytes& b) { std::fill_n(b.begin() + long(layout.root_start), layout.sector_size, uint8_t(0)); }, "",
         {tmp.path + "/disk1.img: its directory is damaged: 9 clusters in use belong to no file in it"}},
        // Entries flipped (every bit): names of bytes no DOS name has; the
        // files they held are no files of the image.
        {"two entries' names flipped",
         [&](Bytes& b) {
             for (const char* name : {"FILE    BIN", "TWO     BIN"}) {
                 const long at = fat12_root_entry(b, name);
                 for (long i = 0; i < 11; ++i) b[size_t(at + i)] ^= 0xFF;
             }
         },
         "",
         {tmp.path + "/disk1.img: its directory is damaged: 2 entries have names no DOS file can have, and 9 clusters "
                     "in use belong to no file in it"}},
        {"an entry flipped whole, its attributes with it",
         [&](Bytes& b) {
             const long at = fat12_root_entry(b, "TWO     BIN");
             for (long i = 0; i < 32; ++i) b[size_t(at + i)] ^= 0xFF;
         },
         "",
         {tmp.path + "/disk1.img: its directory is damaged: 1 entry has a name no DOS file can have, and 3 clusters in "
                     "use belong to no file in it"}},
        {"a name with a character DOS refuses",
         [&](Bytes& b) { b[size_t(fat12_root_entry(b, "FILE    BIN") + 1)] = '*'; }, "",
         {tmp.path + "/disk1.img: its directory is damaged: 1 entry has a name no DOS file can have, and 6 clusters in "
                     "use belong to no file in it"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        c.damage(bytes);
        write_file(image, bytes);
        const Listing l = read_images(tmp.path);
        if (c.error.empty()) {
            ASSERT_GE(l.count, 0) << l.error;
            if (c.notes.empty() || c.notes[0] == first_fat) {
                EXPECT_EQ(l.files, expect);
            }
        } else {
            EXPECT_EQ(l.count, -1);
            EXPECT_EQ(l.error, c.error);
        }
        EXPECT_EQ(l.note_lines(), c.notes);
    }

    // Entries in use after a blank one: the blank ended the directory.
    fresh_input();
    FileMap many;
    for (int i = 0; i < 20; ++i) many["F" + std::to_string(100 + i) + ".DAT"] = content(100, uint32_t(i));
    ASSERT_TRUE(fat12_make(image, {360, 1, 2, 112}));
    ASSERT_TRUE(fat12_copy(image, host_files(many)));
    Bytes bytes = read_file(image);
    std::fill_n(bytes.begin() + long(layout.root_start), layout.sector_size, uint8_t(0));
    write_file(image, bytes);
    const Listing l = read_images(tmp.path);
    ASSERT_EQ(l.count, 1) << l.error;  // TWO.DAT: the four in the second sector are past the directory's end
    EXPECT_EQ(l.note_lines(), std::vector<std::string>{tmp.path + "/disk1.img: its directory is damaged: 4 entries after "
                                                                   "a blank one are lost, and 20 clusters in use belong to "
                                                                   "no file in it"});
}

}  // namespace JABWELL_TEST_ID
