// The seal a packed setup carries in its own read-only data: where its
// archive lies in its file, how many bytes it has, and their SHA-256. The
// packer fills it in before the setup is signed, so the signature covers
// it, and the running setup reads it from its mapped image, which nobody
// can swap. The file the setup reads its archive from can be: an
// elevated setup opens its file by name after the consent prompt, and
// Downloads is the user's to rename in. The install therefore takes only
// the archive the seal names; the pre-scan's texts, shown before the
// check, are never trusted by it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kSealMarkBytes = 16;
constexpr size_t kSealDigestBytes = 32;
// The mark the packer finds the seal by (once in a stub: no text of the
// stub may repeat it). The packer fills the seal in (packer/setup_seal.h).
constexpr char kSealMark[kSealMarkBytes + 1] = "setupkit seal v1";

// As the stub stores it, 56 bytes; numbers little-endian.
struct ArchiveSeal {
    char mark[kSealMarkBytes];
    uint8_t archiveOffset[4];  // where the archive's marker is
    uint8_t archiveBytes[4];   // 0: never filled in
    uint8_t digest[kSealDigestBytes];
};
static_assert(sizeof(ArchiveSeal) == 56, "the seal's layout");

// The seal as a stub carries it before the packer fills it in: the mark
// alone. Built at compile time, so that the mark is in a stub once, in
// the seal itself (the setup never compares it).
constexpr ArchiveSeal UnfilledSeal() {
    ArchiveSeal seal{};
    for (size_t i = 0; i < kSealMarkBytes; ++i) seal.mark[i] = kSealMark[i];
    return seal;
}

// The archive's extent; false when the seal was never filled in (a stub
// not made into a setup by the packer).
bool SealedExtent(const ArchiveSeal* seal, uint32_t* archiveOffset, uint32_t* archiveBytes);
