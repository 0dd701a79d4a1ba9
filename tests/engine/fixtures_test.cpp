// The third-party archives in the shared fixtures, as black-box inputs: every
// block walk must list what their README lists, and every stored entry of
// unpack version 20 must pass its checksum. (Compressed entries are the
// decoder's tests.)
#include <gtest/gtest.h>

#include "engine_run.h"

namespace {

// One row drives both table tests below, so a new archive also adds its entries to the totals of 8
// stored and 24 old ones that the second test expects.
struct FixtureListing {
    const char* file;
    size_t entries;  // file headers, folders included
    // 0 when the archive starts at the file's first byte; readme.EXE is the one row where other
    // bytes, 7259 of them, come first.
    int32_t archiveOffset;
};

constexpr FixtureListing kListings[] = {
    {"Rar2.rar", 5, 0},
    {"Rar.none.rar", 6, 0},
    {"BoatModernEnglish-regular-unpack20.rar", 2, 0},
    {"test_v2.rar", 7, 0},
    {"test_v2solid5.rar", 2, 0},
    {"AY.RAR", 87, 0},
    {"rar2_lz.rar", 1, 0},
    {"rar2_audio.rar", 1, 0},
    {"AUDIO.RAR", 1, 0},
    {"AUTOREJ.RAR", 1, 0},
    {"BIGLZ.RAR", 1, 0},
    {"SOLID.RAR", 2, 0},
    {"rar250_protect_head_rr1.rar", 1, 0},
    {"rar2-unix-owner.rar", 1, 0},
    {"rar202-comment-nopsw.rar", 2, 0},
    {"Rar15.rar", 5, 0},
    {"BoatModernEnglish-regular-unpack15-win.rar", 2, 0},
    {"readme.EXE", 1, 7259},
    {"doc_154_best.rar", 17, 0},
    {"rar15-comment.rar", 2, 0},
};

std::string Fixture(const char* name) { return SharedPath(std::string("fixtures/real/") + name); }

}  // namespace

TEST(Fixtures, EveryArchiveIsWalkedToItsLastEntry) {
    REQUIRE_SHARED(base, "fixtures/real");
    for (const FixtureListing& f : kListings) {
        SCOPED_TRACE(f.file);
        EngineRun run;
        ExtractObserver observer = {};
        observer.headersOnly = true;
        EXPECT_EQ(run.Run(Fixture(f.file), &observer), EXTRACT_OK);
        EXPECT_EQ(run.headers.size(), f.entries);
        EXPECT_EQ(run.report.archiveOffset, f.archiveOffset);
    }
}

TEST(Fixtures, StoredEntriesPassAndOldMethodsAreUnsupported) {
    REQUIRE_SHARED(base, "fixtures/real");
    size_t stored = 0, old = 0;
    for (const FixtureListing& f : kListings) {
        SCOPED_TRACE(f.file);
        EngineRun run;
        // An emptied name skips the entry, so nothing is written; verifySkipped below still has
        // its data checked and gives it a real status.
        run.firstCall = [](std::string& name, uint32_t) {
            name.clear();
            return 0;
        };
        ExtractObserver observer = {};
        observer.verifySkipped = true;
        // Without this the first entry that fails would end the run, and the entries after it
        // would have no status to compare.
        observer.keepGoing = true;
        ASSERT_EQ(run.Run(Fixture(f.file), &observer), EXTRACT_OK);
        // Headers and statuses are paired by index below, so a difference in length has to stop
        // the test here.
        ASSERT_EQ(run.headers.size(), run.statuses.size());
        for (size_t i = 0; i < run.headers.size(); i++) {
            const FileHeader& h = run.headers[i];
            SCOPED_TRACE(run.statuses[i].first);
            if (h.attributes & ATTRIBUTE_DIRECTORY) continue;
            // Only two groups are judged: stored entries of version 20 and compressed ones up to
            // version 15. The rest pass through unasserted, compressed version 20 entries among
            // them.
            if (h.method == METHOD_STORED && h.unpackVersion == 20) {
                EXPECT_EQ(run.statuses[i].second, ENTRY_OK);
                stored++;
            } else if (h.method != METHOD_STORED && h.unpackVersion <= 15) {
                EXPECT_EQ(run.statuses[i].second, ENTRY_UNSUPPORTED_METHOD);
                old++;
            }
        }
    }
    // The totals keep the loop from passing emptily: if methods or versions were misread, entries
    // would reach neither branch and no check would fail.
    EXPECT_EQ(stored, 8u);
    EXPECT_EQ(old, 24u);
}

TEST(Fixtures, StoredEntriesExtractToTheirBytes) {
    REQUIRE_SHARED(base, "fixtures/real");
    TempDir dir;
    EngineRun run;
    run.firstCall = [&](std::string& name, uint32_t) {
        // Outputs are named by the number of calls recorded so far, not by the archive's names;
        // the checks below rely on this numbering when they open 1 and 3.
        name = dir.File(std::to_string(run.calls.size()));
        return 0;
    };
    ASSERT_EQ(run.Run(Fixture("Rar.none.rar")), EXTRACT_OK);
    const Bytes exe = ReadFileBytes(dir.File("1"));
    EXPECT_EQ(exe.size(), 45056u);
    EXPECT_EQ(Crc32(exe), 0xCFB109C8u);
    EXPECT_EQ(Crc32(ReadFileBytes(dir.File("3"))), 0x9BD160FAu);
}
