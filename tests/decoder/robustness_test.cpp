// Hostile packed data through the whole engine: random bytes, truncated and
// damaged real streams. Every run must end, stay inside its buffers (the
// sanitizer tree runs this under AddressSanitizer and UBSan) and never report
// damaged data as good. (Random data in the decoder alone: lzdecode_test.cpp.)
#include <gtest/gtest.h>

#include "decoder_harness.h"

namespace {

bool IsFailure(EntryStatus s) { return s == ENTRY_BAD_CRC || s == ENTRY_TRUNCATED || s == ENTRY_UNSUPPORTED_AUDIO; }

TEST(Robustness, RandomPackedDataThroughTheEngine) {
    for (uint32_t seed = 100; seed < 140; seed++) {
        ArchiveWriter a;
        for (int i = 0; i < 3; i++) {
            const Bytes packed = RandomBytes(50 + seed * 37 % 3000, seed * 7 + i);
            TestEntry e = PackedEntry("e" + std::to_string(i), packed, RandomBytes(64, seed), i > 0);
            e.overrideUnpackedSize = true;
            e.unpackedSize = seed * 1013 % 70000;
            a.Add(e);
        }
        const RunOutcome run = RunArchive(a);
        EXPECT_EQ(run.result, EXTRACT_OK);
        ASSERT_EQ(run.entries.size(), 3u);
        for (const EntryOutcome& e : run.entries) {
            EXPECT_TRUE(IsFailure(e.status)) << seed << " " << e.status;
            EXPECT_FALSE(e.kept);
        }
    }
}

struct RealEntry {
    std::string archive;
    Bytes packed;
    FileHeader header;
};

struct Collected {
    std::vector<RealEntry> entries;
    std::vector<std::pair<int32_t, FileHeader>> found;
};

void NoteEntry(const FileHeader* h, const char*, int32_t offset, void* user) {
    if (h->method != 0x30 && h->unpackVersion == 20 && !(h->attributes & 0x10) && !(h->blockFlags & 0x10))
        static_cast<Collected*>(user)->found.push_back({offset + h->headerSize, *h});
}

int SkipAll(char* name, const uint8_t*, uint32_t, void*) {
    SkipEntry(name);
    return 0;
}

// The packed data of the non-solid compressed entries of some real archives.
std::vector<RealEntry> RealStreams(const std::string& folder) {
    Collected c;
    for (const char* name : {"BIGLZ.RAR", "rar2_lz.rar", "Rar2.rar", "AUTOREJ.RAR", "test_v2solid5.rar"}) {
        const std::string path = folder + "/" + name;
        c.found.clear();
        ExtractObserver observer{};
        observer.onEntry = NoteEntry;
        observer.headersOnly = true;
        EXPECT_EQ(ExtractArchiveObserved(path.c_str(), SkipAll, &c, &observer, nullptr), EXTRACT_OK) << name;
        const Bytes file = ReadFileBytes(path);
        for (const auto& [offset, h] : c.found) {
            if (static_cast<size_t>(offset) + h.packedSize > file.size()) continue;
            c.entries.push_back({name, Bytes(file.begin() + offset, file.begin() + offset + h.packedSize), h});
        }
    }
    return c.entries;
}

TestEntry LikeReal(const RealEntry& r, const Bytes& packed) {
    TestEntry e = PackedEntry("cut", packed, {});
    e.overrideCrc = true;
    e.crc = r.header.fileCrc;
    e.overrideUnpackedSize = true;
    e.unpackedSize = r.header.unpackedSize;
    return e;
}

TEST(Robustness, TruncatedRealStreamsAreReportedAsTruncated) {
    REQUIRE_SHARED(folder, "fixtures/real");
    const std::vector<RealEntry> streams = RealStreams(folder);
    ASSERT_EQ(streams.size(), 7u);
    for (const RealEntry& r : streams) {
        const size_t n = r.packed.size();
        for (const size_t keep : {size_t{0}, size_t{1}, size_t{9}, n / 3, n / 2, n > 9 ? n - 9 : 0}) {
            if (keep >= n) continue;
            ArchiveWriter a;
            a.Add(LikeReal(r, Bytes(r.packed.begin(), r.packed.begin() + keep)));
            const RunOutcome run = RunArchive(a);
            ASSERT_EQ(run.entries.size(), 1u);
            EXPECT_TRUE(IsFailure(run.entries[0].status)) << r.archive << " " << keep;
            EXPECT_FALSE(run.entries[0].kept);
            // Real streams announce no audio; cut short they run out of input
            // (or, cut into a table header, may yield garbage that ends early).
            if (keep >= 9 && keep + 9 < n && r.header.unpackedSize > 4 * n) {
                EXPECT_EQ(run.entries[0].status, ENTRY_TRUNCATED) << r.archive << " " << keep;
            }
        }
    }
}

TEST(Robustness, DamagedRealStreamsFailTheirChecksum) {
    REQUIRE_SHARED(folder, "fixtures/real");
    const std::vector<RealEntry> streams = RealStreams(folder);
    uint32_t seed = 7;
    for (const RealEntry& r : streams) {
        for (int round = 0; round < 4; round++) {
            Bytes packed = r.packed;
            const Bytes noise = RandomBytes(8, seed++);
            for (int k = 0; k < 4; k++) {
                const size_t at = (noise[2 * k] * 257u + noise[2 * k + 1] * 65537u) % packed.size();
                packed[at] ^= static_cast<uint8_t>(1u << (k + round));
            }
            ArchiveWriter a;
            a.Add(LikeReal(r, packed));
            const RunOutcome run = RunArchive(a);
            ASSERT_EQ(run.entries.size(), 1u);
            // A flipped bit in padding can leave the data intact; anything
            // reported good must then really be good (its CRC matched).
            if (run.entries[0].status == ENTRY_OK) continue;
            EXPECT_TRUE(IsFailure(run.entries[0].status)) << r.archive;
        }
    }
}

}  // namespace
