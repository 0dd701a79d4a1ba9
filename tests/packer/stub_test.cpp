// Stubs: the engine must find our archive right behind the stub, so stubs
// that hide it (too large, or holding something the search takes for a
// marker) are refused and nothing is written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>

#include "pack_support.h"
#include "packer/byte_order.h"
#include "packer/container_writer.h"
#include "packer/pe_image.h"
#include "packer/setup_seal.h"
#include "packer/sha256.h"
#include "packer/stub_check.h"

namespace fs = std::filesystem;

namespace {

// Overwrites bytes in place, so the stub keeps its size. at() throws if the bytes would run past
// the end, so a wrong offset in a test can't go unnoticed.
Bytes WithBytesAt(Bytes stub, size_t at, const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) stub.at(at + i) = bytes[i];
    return stub;
}

const Bytes kMarker(kArchiveMarker, kArchiveMarker + 7);
// Ten bytes in all: the seven of the marker, two zeros, and the main header type at offset 9 from
// the marker's start.
Bytes MarkerWithMainType() {
    Bytes b = kMarker;
    b.insert(b.end(), {0x00, 0x00, 0x73});
    return b;
}

}  // namespace

TEST(StubCheck, RefusesStubsThatHideTheArchive) {
    struct Case {
        const char* what;
        Bytes stub;
        StubProblem problem;
    };
    // The old form needs both parts to be refused, the four bytes at 1000 and RSFX at 28. The last
    // case leaves RSFX out and must pass.
    Bytes oldForm = WithBytesAt(FakeStub(4000), 1000, {'R', 'E', '~', '^'});
    oldForm = WithBytesAt(oldForm, 28, {'R', 'S', 'F', 'X'});
    const Case cases[] = {
        {"none", {}, STUB_FITS},
        {"plain", FakeStub(30000), STUB_FITS},
        {"shortest", FakeStub(7), STUB_FITS},
        {"largest", FakeStub(kLastArchiveStart), STUB_FITS},
        {"one byte too large", FakeStub(kLastArchiveStart + 1), STUB_TOO_LARGE},
        {"too small", FakeStub(3), STUB_TOO_SMALL},
        {"marker inside", WithBytesAt(FakeStub(5000), 2000, MarkerWithMainType()), STUB_HAS_MARKER},
        {"marker without a main header type", WithBytesAt(FakeStub(5000), 2000, kMarker), STUB_FITS},
        {"marker at offset 0", WithBytesAt(FakeStub(5000), 0, kMarker), STUB_HAS_MARKER},
        // 9 bytes on lies the third byte of our own marker, never the main header type.
        {"marker as the stub's last bytes", WithBytesAt(FakeStub(5000), 5000 - 7, kMarker), STUB_FITS},
        {"marker and type byte at the very end", WithBytesAt(FakeStub(5000), 5000 - 10, MarkerWithMainType()),
         STUB_HAS_MARKER},
        {"old form with RSFX", oldForm, STUB_HAS_OLD_MARKER},
        {"old form without RSFX", WithBytesAt(FakeStub(4000), 1000, {'R', 'E', '~', '^'}), STUB_FITS},
    };
    // The start of the archive that will follow the stub. CheckStub needs it for a marker near the
    // stub's end: one at 4993 in a stub of 5000 has its type byte at 5002, which is the third byte
    // of this head.
    const std::vector<uint8_t> head = ArchiveHead(true, 0);
    for (const Case& c : cases) {
        // Only the verdict is compared here; ARefusedStubLeavesNothingBehind checks a reported
        // offset through the error message.
        int64_t foundAt = 0;
        EXPECT_EQ(CheckStub(c.stub, head, &foundAt), c.problem) << c.what;
    }
}

TEST(StubCheck, TheEngineFindsTheArchiveBehindAcceptedStubs) {
    // The shortest stub that CheckStub accepts above, a middling one, and the last size at which
    // the archive may still start.
    for (size_t size : {size_t{7}, size_t{40000}, size_t{kLastArchiveStart}}) {
        TempDir dir;
        const fs::path product = dir.path() / "product";
        fs::create_directories(product);
        WritePath(product / "a.txt", TextLike(20000, 1));
        WriteFileBytes(dir.File("stub.exe"), FakeStub(size));
        PackOptions options;
        options.productDir = product;
        options.output = dir.path() / "Setup.exe";
        options.stub = dir.path() / "stub.exe";
        PackReport report;
        ASSERT_EQ(PackProduct(options, &report), PACK_OK) << size;
        // Starts at a value no stub size can equal, so an offset that was never set fails the
        // comparison.
        int32_t offset = -1;
        EXPECT_EQ(ReadHeaders(options.output.string(), &offset).size(), 1u);
        // The archive has to start exactly where the stub ends, with no padding between them.
        EXPECT_EQ(offset, static_cast<int32_t>(size));
        const Bytes out = ReadFileBytes(options.output.string());
        // The stub must come through unchanged at the front of the setup; these stubs carry no
        // seal for the packer to fill in.
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size), FakeStub(size).begin()));
    }
}

TEST(StubCheck, ARefusedStubLeavesNothingBehind) {
    TempDir dir;
    const fs::path product = dir.path() / "product";
    fs::create_directories(product);
    WritePath(product / "a.txt", TextLike(2000, 1));
    WriteFileBytes(dir.File("stub.exe"), WithBytesAt(FakeStub(5000), 100, MarkerWithMainType()));
    PackOptions options;
    options.productDir = product;
    options.output = dir.path() / "Setup.exe";
    options.stub = dir.path() / "stub.exe";
    PackReport report;
    EXPECT_EQ(PackProduct(options, &report), PACK_REFUSED);
    ASSERT_EQ(report.errors.size(), 1u);
    // The message has to name the place of the marker, which was put at 100 above.
    EXPECT_NE(report.errors.front().find("offset 100"), std::string::npos) << report.errors.front();
    EXPECT_FALSE(fs::exists(options.output));
    // Neither the finished setup nor a partial one may be left after a refusal.
    EXPECT_FALSE(fs::exists(dir.path() / "Setup.exe.part"));
}

// setupkit pack takes only our stubs: they carry an RCDATA resource that
// the build puts in (resources/setup.rc). Other programs would run as
// themselves with the archive behind them unread.
TEST(StubCheck, KnowsOurStubsFromOtherFiles) {
    // The resource data ends with a zero byte. It is added as a string of length one, because a
    // "\0" literal would count as empty and add nothing.
    const std::string text = kStubResourceText + std::string(1, '\0');
    Bytes cut = MinimalProgram(true, kStubResourceName, text);
    cut.resize(0x210);  // the resource data is gone
    // The text file starts with MZ on purpose: those two letters alone must not make a program.
    // The program cut short still counts as one, though no longer as ours.
    const struct {
        const char* what;
        Bytes file;
        StubKind kind;
    } cases[] = {
        {"ours, x86_64", MinimalProgram(true, kStubResourceName, text), STUB_OURS},
        {"ours, i686", MinimalProgram(false, kStubResourceName, text), STUB_OURS},
        {"a text file", BytesOf("MZ is how a Windows program starts, but this is text.\r\n"), STUB_NOT_A_PROGRAM},
        {"empty", {}, STUB_NOT_A_PROGRAM},
        {"a program without resources", MinimalProgram(true), STUB_OTHER_PROGRAM},
        {"a program with another resource", MinimalProgram(true, "VERSION_DATA", text), STUB_OTHER_PROGRAM},
        {"our resource name, other data", MinimalProgram(true, kStubResourceName, "setupkit"), STUB_OTHER_PROGRAM},
        {"cut short", cut, STUB_OTHER_PROGRAM},
    };
    // For the empty file the size is 0 and data() may be null, so IdentifyStub must look at the
    // size before it reads.
    for (const auto& c : cases) EXPECT_EQ(IdentifyStub(c.file.data(), c.file.size()), c.kind) << c.what;
}

TEST(StubCheck, KnowsTheBuiltStub) {
    const std::string stub = SETUPKIT_BUILT_STUB;
    if (!FileExists(stub)) SKIP_UNLESS_CI(stub + " is not built (make dist)");
    const Bytes bytes = ReadFileBytes(stub);
    EXPECT_EQ(IdentifyStub(bytes.data(), bytes.size()), STUB_OURS);
    // As hardened as the linker makes it: relocatable (ASLR, high-entropy
    // addresses), no execution of data, terminal-server aware.
    PeLayout layout;
    ASSERT_TRUE(ReadPeLayout(bytes.data(), bytes.size(), &layout));
    const uint16_t flags = Get16(bytes.data() + layout.optionalHeader + PE_OPTIONAL_DLL_CHARACTERISTICS);
    // In the PE format's DLL characteristics, 0x0040 is the dynamic base, 0x0100 is NX
    // compatibility and 0x8000 is terminal-server awareness.
    for (const uint16_t flag : {0x0040, 0x0100, 0x8000}) EXPECT_TRUE(flags & flag) << std::hex << flag;
    // High-entropy addresses exist only for 64-bit images, so a 32-bit stub (PE32) passes without
    // the flag.
    EXPECT_TRUE(!layout.pe32Plus || (flags & 0x0020)) << "high-entropy addresses";
    // Its seal's mark once: the compiler kept no second copy of it.
    const int64_t seal = FindStubSeal(bytes);
    // Must stop the test on failure, because the result is used as an offset into the bytes just
    // below.
    ASSERT_GE(seal, 0);
    uint32_t offset = 0, length = 0;
    // No archive has been packed behind this stub yet, so its seal must still read as unfilled.
    EXPECT_FALSE(SealedExtent(reinterpret_cast<const ArchiveSeal*>(bytes.data() + seal), &offset, &length));
}

namespace {

// Copies the seal's raw bytes as they lie in memory, the same layout that the tests read back
// through an ArchiveSeal pointer. The whole seal must fit between the offset and the stub's end.
Bytes WithUnfilledSealAt(Bytes stub, size_t at) {
    const ArchiveSeal seal = UnfilledSeal();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&seal);
    return WithBytesAt(std::move(stub), at, Bytes(bytes, bytes + sizeof seal));
}

}  // namespace

// The packer fills the stub's seal in with the place, the length and the
// SHA-256 of the archive as it ends up in the file; a stub with two marks
// is refused, one without any packs with a word.
TEST(SetupSeal, ThePackerSealsTheArchiveBehindTheStub) {
    const struct {
        const char* what;
        Bytes stub;
        PackResult result;
        bool sealed;
    } cases[] = {
        {"a seal", WithUnfilledSealAt(FakeStub(3000), 1000), PACK_OK, true},
        {"no seal", FakeStub(3000), PACK_OK, false},
        {"two marks", WithUnfilledSealAt(WithUnfilledSealAt(FakeStub(3000), 1000), 2000), PACK_REFUSED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so a setup written by one can't be mistaken for the output
        // of the next.
        TempDir dir;
        const fs::path product = dir.path() / "product";
        fs::create_directories(product);
        WritePath(product / "a.txt", TextLike(50000, 1));
        WriteFileBytes(dir.File("stub.exe"), c.stub);
        PackOptions options;
        options.productDir = product;
        options.output = dir.path() / "Setup.exe";
        options.stub = dir.path() / "stub.exe";
        PackReport report;
        ASSERT_EQ(PackProduct(options, &report), c.result);
        const std::string said = report.errors.empty() ? "" : report.errors[0];
        // A refused case ends here: there is no setup to read, and its sealed value is not looked
        // at.
        if (c.result != PACK_OK) {
            EXPECT_NE(said.find("seal's mark more than once"), std::string::npos) << said;
            continue;
        }
        const Bytes out = ReadFileBytes(options.output.string());
        bool warned = false;
        for (const std::string& w : report.warnings) warned |= w.find("has no seal") != std::string::npos;
        // Checked both ways: a stub without a seal must bring the warning, and one with a seal
        // must not.
        EXPECT_EQ(warned, !c.sealed);
        if (!c.sealed) {
            // With no seal to fill in, every byte of the stub stays as it was. A sealed stub can't
            // be compared like this, since the packer writes into it.
            EXPECT_TRUE(std::equal(c.stub.begin(), c.stub.end(), out.begin()));
            continue;
        }
        uint32_t offset = 0, length = 0;
        // The stub stays at the front of the setup, so its seal is still at 1000, where the case
        // put it.
        ASSERT_TRUE(SealedExtent(reinterpret_cast<const ArchiveSeal*>(out.data() + 1000), &offset, &length));
        EXPECT_EQ(offset, c.stub.size());
        // Offset and length together must reach the file's end: with a stub of 3000 bytes the
        // archive is all that follows, and nothing comes after it.
        EXPECT_EQ(offset + length, out.size());
        const ArchiveSeal* seal = reinterpret_cast<const ArchiveSeal*>(out.data() + 1000);
        // The digest is worked out again from the setup as read back from disk, so it covers the
        // bytes really written.
        EXPECT_EQ(Sha256HexOf(out.data() + offset, length), Sha256Hex(seal->digest));
    }
}
