// Whether a file is one of our setup stubs, and whether the engine,
// searching a setup program for its archive, would find ours: right behind
// the stub, and nothing that looks like a marker before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum StubProblem {
    STUB_FITS = 0,
    STUB_TOO_SMALL,       // 1..6 bytes: the embedded search starts at offset 7
    STUB_TOO_LARGE,       // the archive would start beyond the searched range
    STUB_HAS_MARKER,      // the engine would take bytes of the stub for an archive marker
    STUB_HAS_OLD_MARKER,  // ... for the old (1.x self-extractor) form, which it refuses
};

// Last offset at which the engine's search can still find a marker: it reads
// file offsets 7..250,005 and needs the main header's type byte 9 bytes on.
constexpr uint32_t kLastArchiveStart = 250006 - 10;

// Where the engine's search would find an archive in file (offset 0 or the
// embedded search from offset 7 on), or -1; *oldForm tells which form.
int64_t FindArchiveStart(const uint8_t* file, size_t size, bool* oldForm);

// The stub followed by archiveHead (our marker and main header).
StubProblem CheckStub(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& archiveHead, int64_t* foundAt);

// Why a stub was refused, as a message that starts with its name.
std::string StubProblemText(StubProblem problem, const std::string& name, size_t size, int64_t foundAt);

// Our stubs carry an RCDATA resource of this name whose data starts with
// this text (resources/setup.rc); other programs, and files that are no
// Windows programs at all, would only run as themselves with the archive
// behind them unread.
constexpr char kStubResourceName[] = "SETUPKIT_STUB";
constexpr char kStubResourceText[] = "setupkit setup stub";

enum StubKind {
    STUB_OURS = 0,
    STUB_NOT_A_PROGRAM,  // no Windows executable (PE) image
    STUB_OTHER_PROGRAM,  // a Windows program without our resource
};
StubKind IdentifyStub(const uint8_t* file, size_t size);
