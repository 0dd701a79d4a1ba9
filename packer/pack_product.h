// Packing a product folder into a setup program (stub + archive) or an
// archive alone. The output appears only when it is complete and verified:
// it is written to OUT.part (a file this run creates anew), walked and tested
// with the engine through the same handle, flushed to the disk, then renamed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/stream.h"
#include "packer/pack_options.h"

PackResult PackProduct(const PackOptions& options, PackReport* report);

// The engine's test of an archive or setup program at a path it can open:
// every entry unpacked, written nowhere, and checked against its checksum.
struct EngineTest {
    int result = 0;              // ExtractArchiveObserved's
    uint32_t entries = 0;        // entries seen, directories included
    uint32_t passed = 0;         // ... that came out ENTRY_OK
    int32_t archiveOffset = -1;  // where the engine found the archive
};
EngineTest TestWithEngine(const std::string& path);
// The same over an open archive (read from its start, left open).
EngineTest TestWithEngine(Stream archive);
