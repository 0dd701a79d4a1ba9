#include "setup/core/archive_seal.h"

namespace {

uint32_t SealNumber(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool SealedExtent(const ArchiveSeal* seal, uint32_t* archiveOffset, uint32_t* archiveBytes) {
    *archiveOffset = SealNumber(seal->archiveOffset);
    *archiveBytes = SealNumber(seal->archiveBytes);
    return *archiveBytes != 0;
}
