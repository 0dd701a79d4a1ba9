// Running packed data through the whole engine: hand-made entries in an
// archive built around the bytes, or archive files, each entry extracted to a
// file of its own. (The decoder alone: direct_decoder.h.)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/extract.h"
#include "support/archive_writer.h"
#include "support/testutil.h"

// A version-2.0 compressed entry (method 0x33) whose data area is `packed`
// and whose header carries the size and CRC-32 of `expected`.
TestEntry PackedEntry(const std::string& name, const Bytes& packed, const Bytes& expected, bool solid = false);

struct EntryOutcome {
    std::string name;
    EntryStatus status;
    bool kept;     // the output file passed its checksum and is still there
    Bytes output;  // its contents when kept
};
struct RunOutcome {
    int result;
    std::vector<EntryOutcome> entries;
};
// Extracts every entry to a file of its own, going on past failures.
RunOutcome RunArchive(const ArchiveWriter& archive);
// Extracts every entry of an archive file to a file of its own.
RunOutcome ExtractArchiveFile(const std::string& path);
// Tests the checksum of every entry of an archive file without writing any.
RunOutcome VerifyArchiveFile(const std::string& path);
