// Packing on threads: the archive is the same, byte for byte, for any
// number of threads (more than there are segments too), and it unpacks to
// the product, at every level, solid and not. Small segments let a product
// of 600 KB span five, with entries ending inside them and on their
// boundaries and matches reaching back into the segments before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compressor/encoder.h"
#include "pack_support.h"

namespace {

constexpr uint32_t kSmallSegment = 128u << 10;
const uint32_t kThreadCounts[] = {1, 2, 3, 16};

// Copies stretches of what came before into data, so that matches reach
// across entries and segments.
void RepeatEarlier(const Bytes& earlier, Bytes* data, size_t distance) {
    for (size_t at = 0; at + 2048 < data->size(); at += 30000) {
        const size_t back = earlier.size() + at >= distance ? earlier.size() + at - distance : 0;
        for (size_t k = 0; k < 2048 && back + k < earlier.size(); ++k) (*data)[at + k] = earlier[back + k];
    }
}

// Seven entries (archive order is by name here): one ends exactly on a
// segment boundary, one is empty, one is a few bytes, the later ones repeat
// the earlier ones from near and far.
std::vector<TestFile> SeveralSegments() {
    std::vector<TestFile> files = {{"a.txt", TextLike(kSmallSegment, 1)}, {"b.txt", {}},
                                   {"c.txt", TextLike(150000, 2)},        {"d.txt", BytesOf("tiny")},
                                   {"e.txt", TextLike(120000, 3)},        {"f.txt", TextLike(100000, 4)},
                                   {"g.txt", TextLike(90000, 5)}};
    Bytes all;
    for (TestFile& f : files) {
        RepeatEarlier(all, &f.data, f.name < "f" ? 70000 : 400000);
        all.insert(all.end(), f.data.begin(), f.data.end());
    }
    return files;
}

Bytes PackOn(const TempDir& dir, int level, bool solid, uint32_t threads, uint32_t segmentBytes) {
    PackOptions options;
    options.productDir = dir.path() / "product";
    options.output = dir.path() / "out.rar";
    options.level = level;
    options.solid = solid;
    options.threads = threads;
    options.segmentBytes = segmentBytes;
    options.times.fixed = true;
    PackReport report;
    const PackResult result = PackProduct(options, &report);
    EXPECT_EQ(result, PACK_OK) << (report.errors.empty() ? "" : report.errors.front());
    return ReadFileBytes(dir.File("out.rar"));
}

class Threads : public ::testing::TestWithParam<std::tuple<int, bool>> {};

}  // namespace

TEST_P(Threads, SameArchiveForAnyCountAndItUnpacks) {
    const int level = std::get<0>(GetParam());
    const bool solid = std::get<1>(GetParam());
    const std::vector<TestFile> files = SeveralSegments();
    TempDir dir;
    WriteProduct(dir.path() / "product", files);
    Bytes first;
    for (uint32_t threads : kThreadCounts) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Bytes archive = PackOn(dir, level, solid, threads, kSmallSegment);
        if (threads == 1)
            first = archive;
        else
            EXPECT_TRUE(archive == first) << "differs from the archive packed on one thread";
        if (threads <= 3) ExpectSameFiles(files, UnpackToMemory(dir.File("out.rar")));
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, Threads, ::testing::Combine(::testing::Range(0, 6), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& param) {
                             return "Level" + std::to_string(std::get<0>(param.param)) +
                                    (std::get<1>(param.param) ? "Solid" : "NotSolid");
                         });

// Segments of the real size hold steps of their own, with prices and
// tables carried from step to step.
TEST(Threads, SameArchiveWithTheRealSegmentSize) {
#ifdef SETUPKIT_SANITIZE
    GTEST_SKIP() << "large case: run in the native and Windows trees only";
#endif
    std::vector<TestFile> files = {{"a.txt", TextLike(kSegmentBytes + 300000, 7)},
                                   {"b.txt", TextLike(kSegmentBytes + 500000, 8)}};
    RepeatEarlier(files[0].data, &files[1].data, 1000000);
    TempDir dir;
    WriteProduct(dir.path() / "product", files);
    const Bytes one = PackOn(dir, 2, true, 1, 0);
    const Bytes three = PackOn(dir, 2, true, 3, 0);
    EXPECT_TRUE(three == one);
    ExpectSameFiles(files, UnpackToMemory(dir.File("out.rar")));
}
