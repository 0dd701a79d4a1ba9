/*
 * Finds where an archive starts, at the first byte or behind a program, and turns raw header bytes
 * into structs. Both marker searches compare through TailMatches, and both decoders read fields at
 * fixed offsets through Get16 and Get32. Values are passed on unchecked.
 */
#include "engine/format.h"

#include <cstring>

const uint8_t kNewMarkerTail[6] = {0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
const uint8_t kOldMarkerTail[3] = {0x45, 0x7E, 0x5E};

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift: as an int, a top byte of 0x80 or more would not fit after
// << 24.
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// p[0] is 'R'; the tail must follow within the bytes available.
bool TailMatches(const uint8_t* p, uint32_t available, const uint8_t* tail, uint32_t n) {
    return available >= n + 1 && memcmp(p + 1, tail, n) == 0;
}

}  // namespace

bool StartsWithArchiveMarker(const uint8_t* bytes, uint32_t count) {
    return count >= kMarkerSize && bytes[0] == 0x52 && TailMatches(bytes, count, kNewMarkerTail, 6);
}

int32_t FindEmbeddedMarker(const uint8_t* bytes, uint32_t count, bool* oldForm) {
    *oldForm = false;
    const uint32_t got = count < kSearchBufferSize - 1 ? count : kSearchBufferSize - 1;
    for (uint32_t i = 0; i < got; i++) {
        if (bytes[i] != 0x52) continue;
        const uint32_t available = got - i;
        // Index 0 is file offset 7, so an 'R' at index 505 gives 512.
        const int32_t position = static_cast<int32_t>(kMarkerSize + i);
        // "RSFX" at file offsets 28..31 is index 21..24.
        if (TailMatches(bytes + i, available, kOldMarkerTail, 3) && got > 24 && memcmp(bytes + 21, "RSFX", 4) == 0) {
            *oldForm = true;
            return position;
        }
        // The type byte follows 7 marker bytes and a 2-byte check value; available > 9 keeps that
        // read inside the searched bytes.
        if (TailMatches(bytes + i, available, kNewMarkerTail, 6) && available > 9 && bytes[i + 9] == BLOCK_MAIN)
            return position;
    }
    return -1;
}

void DecodeMainHeader(const uint8_t raw[kMainHeaderSize], MainHeader* h) {
    h->headerCrc = Get16(raw);
    h->blockType = raw[2];
    h->archiveFlags = Get16(raw + 3);
    h->headerSize = Get16(raw + 5);
    h->reserved1 = Get16(raw + 7);
    h->reserved2 = Get32(raw + 9);
}

// All 32 raw bytes must be readable, even when headerSize is smaller; the fields beyond it then
// mean nothing.
void DecodeFileHeader(const uint8_t raw[kFileHeaderFixedSize], FileHeader* h) {
    h->headerCrc = Get16(raw);
    h->blockType = raw[2];
    h->blockFlags = Get16(raw + 3);
    h->headerSize = Get16(raw + 5);
    h->packedSize = Get32(raw + 7);
    h->unpackedSize = Get32(raw + 11);
    h->hostSystem = raw[15];
    h->fileCrc = Get32(raw + 16);
    h->dosDateTime = Get32(raw + 20);
    h->unpackVersion = raw[24];
    h->method = raw[25];
    h->nameLength = Get16(raw + 26);
    h->attributes = Get32(raw + 28);
}
