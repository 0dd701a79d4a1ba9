// The seal a setup carries (setup/core/archive_seal.h): found in our stub
// by its mark, and filled in once the archive behind it is written, before
// anyone signs the setup.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "setup/core/archive_seal.h"

// Where in the stub its seal begins; -1 when it has none (a stub of ours
// from before seals), -2 when the mark occurs more than once (no seal the
// stub would read can be told from the others).
int64_t FindStubSeal(const std::vector<uint8_t>& stub);

void FillArchiveSeal(ArchiveSeal* seal, uint32_t archiveOffset, uint32_t archiveBytes,
                     const uint8_t digest[kSealDigestBytes]);

// The seal of the archiveBytes bytes at archiveOffset of an open file,
// read through it (after an fflush); false when they cannot be read.
bool SealOfWritten(FILE* file, uint32_t archiveOffset, uint32_t archiveBytes, ArchiveSeal* seal);
