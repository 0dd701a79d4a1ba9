// Setups packed from the sample product, then cut, damaged, padded or read
// as a reader that knows nothing of our marking would: the engine never takes
// a cut or damaged setup for whole, and reads nothing behind the archive.
#include <gtest/gtest.h>

#include <filesystem>

#include "pack_support.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kStubSize = 30000;

struct TestRun {
    int result = -100;
    BadArchiveReason reason = BAD_ARCHIVE_NONE;
    uint32_t offered = 0;  // entries the callback saw
    uint32_t passed = 0;   // entries that passed their test
};

int CountOffered(char* name, const uint8_t*, uint32_t, void* user) {
    static_cast<TestRun*>(user)->offered++;
    SkipEntry(name);
    return 0;
}

void CountPassed(const FileHeader*, const char*, EntryStatus status, void* user) {
    if (status == ENTRY_OK) static_cast<TestRun*>(user)->passed++;
}

// What `setupkit test` does: every entry unpacked and tested, going on past
// failures.
TestRun TestArchive(const std::string& path) {
    TestRun run;
    ExtractObserver observer{};
    observer.onEntryDone = CountPassed;
    observer.verifySkipped = 1;
    observer.keepGoing = 1;
    ExtractReport report{};
    run.result = ExtractArchiveObserved(path.c_str(), CountOffered, &run, &observer, &report);
    run.reason = report.badArchiveReason;
    return run;
}

// The sample product packed behind a stub of kStubSize bytes.
struct SampleSetup {
    TempDir dir;
    std::string path;
    Bytes bytes;
    uint32_t entries = 0;
    SampleSetup() {
        WriteFileBytes(dir.File("stub.exe"), FakeStub(kStubSize));
        PackOptions options;
        options.productDir = fs::u8path(SETUPKIT_SAMPLES_DIR);
        options.output = dir.path() / "Setup.exe";
        options.stub = dir.path() / "stub.exe";
        options.times.fixed = true;
        PackReport report;
        EXPECT_EQ(PackProduct(options, &report), PACK_OK);
        path = options.output.string();
        bytes = ReadFileBytes(path);
        entries = report.entries;
    }
    // A copy of the setup with its bytes changed by `edit`.
    template <class Edit>
    std::string Variant(const std::string& leaf, Edit edit) const {
        Bytes changed = bytes;
        edit(changed);
        const std::string out = dir.File(leaf);
        WriteFileBytes(out, changed);
        return out;
    }
};

void Put32At(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(Integrity, TheWholeSetupPassesAndCarriesItsLength) {
    const SampleSetup setup;
    ASSERT_GE(setup.entries, 8u);
    const TestRun run = TestArchive(setup.path);
    EXPECT_EQ(run.result, EXTRACT_OK);
    EXPECT_EQ(run.passed, setup.entries);
    const size_t lengthAt = kStubSize + 7 + 9;
    EXPECT_EQ(setup.bytes[lengthAt] | (setup.bytes[lengthAt + 1] << 8) | (setup.bytes[lengthAt + 2] << 16),
              setup.bytes.size() - kStubSize);
}

TEST(Integrity, ASetupCutAtAnyByteIsNeverTakenForWhole) {
    const SampleSetup setup;
    const std::string cut = setup.dir.File("cut.exe");
    WriteFileBytes(cut, setup.bytes);
    size_t wrong = 0;
    // From the end down to the archive's first byte, shortening one file.
    for (size_t size = setup.bytes.size() - 1; size >= kStubSize; size--) {
        fs::resize_file(cut, size);
        const TestRun run = TestArchive(cut);
        // Up to the main header's type byte there is no marker to find; from
        // there on the archive is found, and its length says it is cut.
        const BadArchiveReason expected = size - kStubSize >= 10 ? BAD_ARCHIVE_CUT : BAD_ARCHIVE_NOT_FOUND;
        if (run.result != EXTRACT_BAD_ARCHIVE || run.reason != expected || run.offered != 0) {
            if (++wrong <= 5)
                ADD_FAILURE() << "cut to " << size << " bytes: result " << run.result << ", reason " << run.reason
                              << ", " << run.offered << " entries offered";
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(Integrity, AChangedHeaderByteIsNeverTakenForWhole) {
    const SampleSetup setup;
    // Every header's bytes: marker and main header, file headers, end block.
    std::vector<std::pair<size_t, size_t>> spans = {{kStubSize, 7 + 13}};
    size_t at = kStubSize + 20;
    for (const auto& entry : ReadHeaders(setup.path, nullptr)) {
        spans.push_back({at, entry.second.headerSize});
        at += entry.second.headerSize + entry.second.packedSize;
    }
    spans.push_back({at, 7});  // the end block
    ASSERT_EQ(at + 7, setup.bytes.size());
    const size_t tagAt = kStubSize + 7 + 7;
    for (const auto& [start, size] : spans) {
        for (size_t i = start; i < start + size; i++) {
            const std::string path = setup.Variant("changed.exe", [i](Bytes& b) { b[i] ^= 0x04; });
            const TestRun run = TestArchive(path);
            SCOPED_TRACE(i);
            if (i == tagAt || i == tagAt + 1) {
                // Without its tag the archive reads as an unmarked one: every
                // header and entry is still whole and reads as such.
                EXPECT_EQ(run.result, EXTRACT_OK);
                EXPECT_EQ(run.passed, setup.entries);
            } else {
                EXPECT_EQ(run.result, EXTRACT_BAD_ARCHIVE);
                EXPECT_EQ(run.offered, 0u) << "a damaged header is found before its entry";
            }
        }
    }
}

TEST(Integrity, NothingBehindTheArchiveIsRead) {
    const SampleSetup setup;
    const Bytes archive(setup.bytes.begin() + kStubSize, setup.bytes.end());
    const struct {
        const char* what;
        Bytes tail;
    } tails[] = {
        {"zero padding", Bytes(4096, 0)},
        {"random bytes, as a signature", RandomBytes(5000, 9)},
        {"a second copy of the archive", archive},
    };
    for (const auto& t : tails) {
        SCOPED_TRACE(t.what);
        const std::string path =
            setup.Variant("padded.exe", [&t](Bytes& b) { b.insert(b.end(), t.tail.begin(), t.tail.end()); });
        const TestRun run = TestArchive(path);
        EXPECT_EQ(run.result, EXTRACT_OK);
        EXPECT_EQ(run.offered, setup.entries);
        EXPECT_EQ(run.passed, setup.entries);
    }
}

TEST(Integrity, AReaderThatGoesByTheFlagsSeesAPlainArchive) {
    const SampleSetup setup;
    constexpr size_t mainAt = kStubSize + 7;
    // Our main header with its two unused fields cleared, as a plain
    // archive's: same flags, same size, the walk reads it unmarked.
    const std::string path = setup.Variant("plain.exe", [](Bytes& b) {
        b[mainAt + 7] = b[mainAt + 8] = 0;
        Put32At(b, mainAt + 9, 0);
        const uint32_t crc = Crc32(b.data() + mainAt + 2, 11);
        b[mainAt] = static_cast<uint8_t>(crc);
        b[mainAt + 1] = static_cast<uint8_t>(crc >> 8);
    });
    EXPECT_EQ(setup.bytes[mainAt + 3], 0x08) << "solid, and no flag of ours";
    EXPECT_EQ(setup.bytes[mainAt + 4], 0x00);
    const TestRun run = TestArchive(path);
    EXPECT_EQ(run.result, EXTRACT_OK);
    EXPECT_EQ(run.passed, setup.entries);
}
