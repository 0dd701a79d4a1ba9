/*
 * Locates the place for a seal in a stub and builds the seal's contents from an archive already
 * written. SealOfWritten hashes the archive through the open file and passes the digest to
 * FillArchiveSeal, which lays out the fields.
 */
#include "packer/setup_seal.h"

#include <algorithm>
#include <cstring>

#include "packer/sha256.h"

namespace {

// Least significant byte first on any host: 0x00012345 becomes 45 23 01 00.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr size_t kReadChunk = 1u << 20;

}  // namespace

int64_t FindStubSeal(const std::vector<uint8_t>& stub) {
    const uint8_t* mark = reinterpret_cast<const uint8_t*>(kSealMark);
    auto at = std::search(stub.begin(), stub.end(), mark, mark + kSealMarkBytes);
    if (at == stub.end()) return -1;
    // A later mark would have even fewer bytes behind it, so the search can end here.
    if (static_cast<size_t>(stub.end() - at) < sizeof(ArchiveSeal)) return -1;
    if (std::search(at + 1, stub.end(), mark, mark + kSealMarkBytes) != stub.end()) return -2;
    return at - stub.begin();
}

void FillArchiveSeal(ArchiveSeal* seal, uint32_t archiveOffset, uint32_t archiveBytes,
                     const uint8_t digest[kSealDigestBytes]) {
    memcpy(seal->mark, kSealMark, kSealMarkBytes);
    Put32(seal->archiveOffset, archiveOffset);
    Put32(seal->archiveBytes, archiveBytes);
    memcpy(seal->digest, digest, kSealDigestBytes);
}

bool SealOfWritten(FILE* file, uint32_t archiveOffset, uint32_t archiveBytes, ArchiveSeal* seal) {
    // The stream must also be open for reading; C requires a flush or a seek between writing and
    // reading.
    if (fflush(file) != 0 || fseek(file, static_cast<long>(archiveOffset), SEEK_SET) != 0) return false;
    Sha256 hash;
    Sha256Begin(&hash);
    std::vector<uint8_t> chunk(kReadChunk);
    for (uint32_t left = archiveBytes; left > 0;) {
        const size_t want = std::min<size_t>(left, chunk.size());
        if (fread(chunk.data(), 1, want, file) != want) return false;
        Sha256Update(&hash, chunk.data(), want);
        left -= static_cast<uint32_t>(want);
    }
    uint8_t digest[kSealDigestBytes];
    Sha256End(&hash, digest);
    FillArchiveSeal(seal, archiveOffset, archiveBytes, digest);
    return true;
}
