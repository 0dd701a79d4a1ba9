// The setup's own seal (setup/core/archive_seal.h) and the check of the
// archive it reads against it, before an install writes anything.
#pragma once
#include <cstdint>

#include "engine/stream.h"
#include "setup/core/archive_seal.h"
#include "setup/core/install_outcome.h"

// The seal in this program's read-only data, as the packer filled it in.
const ArchiveSeal* StubSeal();

// INSTALL_NO_FAILURE when the engine finds the archive in `archive` where
// the seal says and its bytes have the seal's length and SHA-256; else
// INSTALL_ARCHIVE_NOT_SEALED (no seal, another or a cut archive, or a hash
// the system could not take: *systemError then says why). The stream is
// held sharing reading only, so the bytes hashed are the bytes installed.
InstallFailure CheckArchiveSeal(Stream archive, const ArchiveSeal* seal, uint32_t* systemError);
