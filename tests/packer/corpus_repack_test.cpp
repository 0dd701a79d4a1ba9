// The shared corpus and the third-party fixtures through the packer: every
// corpus file at every level, and every unpack-20 entry of the fixtures
// packed again at its own level, must come back unchanged. How the sizes
// compare with the third-party archiver's is a goal, measured by pack_bench
// (make bench), which prints the same entries' table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/extract.h"
#include "pack_support.h"

namespace fs = std::filesystem;

namespace {

// Takes the files directly in the folder, without descending, under their bare names. The iterator
// gives no fixed order, so the order handed to the packer can differ between machines.
std::vector<TestFile> CorpusFiles(const std::string& corpus) {
    std::vector<TestFile> files;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
#ifdef SETUPKIT_SANITIZE
        if (entry.file_size() > 200000) continue;  // the sanitizer tree takes the small files only
#endif
        files.push_back({entry.path().filename().string(), ReadFileBytes(entry.path().string())});
    }
    return files;
}

// The parameter is the level and whether the product is packed solid.
class CorpusRoundTrip : public ::testing::TestWithParam<std::tuple<int, bool>> {};

}  // namespace

// Packs the whole corpus as one product, unpacks it in memory and compares each file. The printed
// sizes are information and not a condition.
TEST_P(CorpusRoundTrip, EveryFileComesBack) {
    REQUIRE_SHARED(corpus, "corpus");
    const int level = std::get<0>(GetParam());
    const bool solid = std::get<1>(GetParam());
    const std::vector<TestFile> files = CorpusFiles(corpus);
    TempDir dir;
    PackReport report;
    std::string archive;
    ASSERT_EQ(PackTestProduct(dir, files, level, solid, &report, &archive), PACK_OK)
        << (report.errors.empty() ? "" : report.errors.front());
    ExpectSameFiles(files, UnpackToMemory(archive));
    printf("corpus, level %d%s: %llu -> %llu bytes\n", level, solid ? ", solid" : "",
           static_cast<unsigned long long>(report.unpackedBytes), static_cast<unsigned long long>(report.outputBytes));
}

// Levels 0 to 5 run solid and level 1 once more without it. The lambda has to give distinct names
// made of letters and digits, as gtest requires; the "Solid" or "NotSolid" ending keeps the two
// level 1 runs apart.
INSTANTIATE_TEST_SUITE_P(Levels, CorpusRoundTrip,
                         ::testing::Values(std::make_tuple(0, true), std::make_tuple(1, true), std::make_tuple(2, true),
                                           std::make_tuple(3, true), std::make_tuple(4, true), std::make_tuple(5, true),
                                           std::make_tuple(1, false)),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& param) {
                             return "Level" + std::to_string(std::get<0>(param.param)) +
                                    (std::get<1>(param.param) ? "Solid" : "NotSolid");
                         });

namespace {

// One entry as the engine delivered it. ok stays false until FixtureDone reports success, so an
// entry that breaks off half-way is not packed again.
struct FixtureEntry {
    std::string name;
    FileHeader header;
    Bytes data;
    bool ok = false;
};

struct FixtureRun {
    std::vector<FixtureEntry> entries;
};

// Called without data, it lets CollectEntry ask for the entry in memory. Called with data, it
// fills the last entry, which relies on FixtureHeader having added that entry before.
int CollectFixture(char* name, const uint8_t* data, uint32_t size, void* user) {
    FixtureRun* run = static_cast<FixtureRun*>(user);
    if (!data) {
        CollectEntry(name, FIRST_COLLECT_TAG);
        return 0;
    }
    run->entries.back().data.assign(data, data + size);
    return 0;
}

// Copies header and name into the run, since they are needed after the extraction has returned.
void FixtureHeader(const FileHeader* h, const char* name, int32_t, void* user) {
    FixtureRun* run = static_cast<FixtureRun*>(user);
    run->entries.push_back({name, *h, {}, false});
}

void FixtureDone(const FileHeader*, const char*, EntryStatus status, void* user) {
    static_cast<FixtureRun*>(user)->entries.back().ok = status == ENTRY_OK;
}

// The archives whose compressed entries have unpack version 20.
const char* const kFixtureArchives[] = {"Rar2.rar",    "BoatModernEnglish-regular-unpack20.rar",
                                        "test_v2.rar", "test_v2solid5.rar",
                                        "AY.RAR",      "rar2_lz.rar",
                                        "AUTOREJ.RAR", "BIGLZ.RAR",
                                        "SOLID.RAR",   "rar2-unix-owner.rar"};

}  // namespace

TEST(FixtureRepack, EveryCompressedEntryPacksAgainAtItsLevel) {
    REQUIRE_SHARED(fixtures, "fixtures/real");
    size_t repacked = 0;
    for (const char* name : kFixtureArchives) {
        SCOPED_TRACE(name);
        FixtureRun run;
        // Zeroed first, so callbacks not set below stay null.
        ExtractObserver observer{};
        observer.onEntry = FixtureHeader;
        observer.onEntryDone = FixtureDone;
        observer.keepGoing = 1;
        // The return value is not looked at: keepGoing is set, and the ok mark of each entry
        // decides below what is used.
        ExtractArchiveObserved((fs::path(fixtures) / name).string().c_str(), CollectFixture, &run, &observer, nullptr);
        // One entry with the solid flag makes the whole source count as solid.
        bool solid = false;
        for (const FixtureEntry& e : run.entries) solid |= (e.header.blockFlags & 0x0010) != 0;
        // A solid source goes in as one solid product; otherwise entry by entry.
        std::vector<std::vector<const FixtureEntry*>> groups;
        for (const FixtureEntry& e : run.entries) {
            // Method 0x30 is stored and 0x31 to 0x35 are levels 1 to 5, so stored entries drop out
            // here and the level below lies in 1 to 5.
            if (!e.ok || e.header.unpackVersion != 20 || e.header.method < 0x31 || e.header.method > 0x35) continue;
            // In a solid source the first entry opens the group and the rest join it: three
            // entries give one product of three files. Otherwise they give three products of one
            // file.
            if (solid && !groups.empty())
                groups.back().push_back(&e);
            else
                groups.push_back({&e});
        }
        for (const auto& group : groups) {
            // The first member's level is used for the whole group, even if later members had
            // another.
            const int level = group.front()->header.method - 0x30;
            std::vector<TestFile> files;
            for (size_t i = 0; i < group.size(); ++i) {
                char entryName[32];
                // The index gives names that are unique within a product and free of folders,
                // whatever the fixture's entries were called.
                snprintf(entryName, sizeof entryName, "e%03zu.bin", i);
                files.push_back({entryName, group[i]->data});
            }
            TempDir dir;
            PackReport report;
            std::string archive;
            ASSERT_EQ(PackTestProduct(dir, files, level, solid, &report, &archive), PACK_OK);
            const auto headers = ReadHeaders(archive, nullptr);
            ASSERT_EQ(headers.size(), group.size());
            ExpectSameFiles(files, UnpackToMemory(archive));
            repacked += group.size();
        }
    }
    // Without this floor the test would pass with nothing packed, for example if the callbacks or
    // the filter lost the entries.
    EXPECT_GE(repacked, 100u);  // AY.RAR alone has 87 such entries
}
