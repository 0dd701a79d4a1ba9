#include "engine/container.h"

#include <cstring>

#include "engine/context.h"

// The markers are kept without their leading 'R' so that the setup stub,
// which searches its own file, never holds a whole marker in its image.
const uint8_t kNewMarkerTail[6] = {0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
const uint8_t kOldMarkerTail[3] = {0x45, 0x7E, 0x5E};

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// p[0] is 'R'; the tail must follow within the bytes available.
bool TailMatches(const uint8_t* p, uint32_t available, const uint8_t* tail, uint32_t n) {
    return available >= n + 1 && memcmp(p + 1, tail, n) == 0;
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

uint32_t ReadBlockHeader(ExtractContext* ctx, uint8_t kind) {
    uint8_t raw[kFileHeaderFixedSize] = {};  // bytes missing from a short read decode as 0
    if (kind == BLOCK_MAIN) {
        uint32_t n = ReadStream(ctx->archive, raw, kMainHeaderSize);
        MainHeader* h = &ctx->mainHeader;
        h->headerCrc = Get16(raw);
        h->blockType = raw[2];
        h->archiveFlags = Get16(raw + 3);
        h->headerSize = Get16(raw + 5);
        h->reserved1 = Get16(raw + 7);
        h->reserved2 = Get32(raw + 9);
        return n;
    }
    uint32_t n = ReadStream(ctx->archive, raw, kFileHeaderFixedSize);
    FileHeader* h = &ctx->fileHeader;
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
    return n;
}

// The old marker form ("RE~^", 1.x self-extractors) is recognised but refused:
// its headers have a layout of their own, so reading them with the new-form
// layout gives garbage names and sizes, and the 1.x method could not be
// unpacked anyway. The search stops there (class 0) rather than go on into
// that archive's data, where a new-form marker would be a false match.
int LocateArchive(ExtractContext* ctx) {
    ctx->archiveClass = 0;
    ctx->archiveOffset = 0;
    ctx->archiveFormat = 0;
    if (ReadStream(ctx->archive, ctx->marker, kMarkerSize) < kMarkerSize) return 0;
    if (ctx->marker[0] == 0x52 && TailMatches(ctx->marker, kMarkerSize, kNewMarkerTail, 6)) {
        ctx->archiveFormat = 2;
        if (ReadBlockHeader(ctx, BLOCK_MAIN) != kMainHeaderSize) return 0;
        ctx->archiveClass = (ctx->mainHeader.archiveFlags & ARCHIVE_VOLUME) ? 2 : 1;
        return ctx->archiveClass;
    }

    uint8_t* buffer = static_cast<uint8_t*>(AllocZeroed(kSearchBufferSize));
    if (!buffer) return 0;
    const int32_t start = TellStream(ctx->archive);  // 7
    const uint32_t got = ReadStream(ctx->archive, buffer, kSearchBufferSize - 1);
    for (uint32_t i = 0; i < got && ctx->archiveClass == 0 && !ctx->oldFormFound; i++) {
        if (buffer[i] != 0x52) continue;
        const int32_t position = start + static_cast<int32_t>(i);
        const uint32_t available = got - i;
        // "RSFX" at absolute offsets 28..31 is buffer index 21..24.
        if (TailMatches(buffer + i, available, kOldMarkerTail, 3) && got > 24 &&
            memcmp(buffer + 21, "RSFX", 4) == 0) {
            ctx->oldFormFound = 1;
            break;
        }
        if (TailMatches(buffer + i, available, kNewMarkerTail, 6) && available > 9 &&
            buffer[i + 9] == BLOCK_MAIN) {
            ctx->archiveFormat = 2;
            ctx->archiveOffset = position;
            SeekStream(ctx->archive, position, SEEK_FROM_START);
            ReadStream(ctx->archive, ctx->marker, kMarkerSize);
            ReadBlockHeader(ctx, BLOCK_MAIN);
            ctx->archiveClass = (ctx->mainHeader.archiveFlags & ARCHIVE_VOLUME) ? 2 : 3;
        }
    }
    FreeAndClear(&buffer);
    return ctx->archiveClass;
}

uint32_t ReadNextBlock(ExtractContext* ctx, uint16_t selector) {
    const FileHeader saved = ctx->fileHeader;
    const uint8_t stopType = static_cast<uint8_t>(selector & 0xFF);
    const bool stopAtSub = (selector & 0x8000) != 0;
    uint32_t n;
    for (;;) {
        ctx->blockPosition = TellStream(ctx->archive);
        n = ReadBlockHeader(ctx, BLOCK_FILE);
        const FileHeader* h = &ctx->fileHeader;
        if (n > 0) {
            if (h->headerSize < 7) return 0;
            uint32_t next = static_cast<uint32_t>(ctx->blockPosition) + h->headerSize;
            if (h->blockFlags & FLAG_HAS_DATA) next += h->packedSize;
            ctx->nextBlockPosition = static_cast<int32_t>(next);
            if (ctx->nextBlockPosition <= ctx->blockPosition) {
                // The walk cannot go on without passing 2 GiB (or wrapping).
                ctx->positionOverflow = 1;
                return 0;
            }
        }
        if (n == 0 || h->blockType == stopType || (stopAtSub && h->blockType == BLOCK_SUB)) break;
        SeekStream(ctx->archive, ctx->nextBlockPosition, SEEK_FROM_START);
    }
    ctx->stopBlockType = ctx->fileHeader.blockType;
    if (ctx->fileHeader.blockType == BLOCK_FILE && n > 0) {
        FileHeader* h = &ctx->fileHeader;
        if (h->nameLength > kMaxNameBytes) h->nameLength = kMaxNameBytes;
        uint32_t got = ReadStream(ctx->archive, ctx->entryName, h->nameLength);
        ctx->entryName[got] = '\0';
        NormalizeFileHeader(ctx);
        return n + h->nameLength;
    }
    ctx->fileHeader = saved;
    SeekStream(ctx->archive, ctx->blockPosition, SEEK_FROM_START);
    return n;
}

void NormalizeFileHeader(ExtractContext* ctx) {
    FileHeader* h = &ctx->fileHeader;
    if (h->hostSystem > 3) {
        h->hostSystem = 0;
        h->attributes = (h->blockFlags & FLAG_DICTIONARY_MASK) == FLAG_DICTIONARY_MASK
                            ? ATTRIBUTE_DIRECTORY
                            : ATTRIBUTE_ARCHIVE;
    }
    for (char* p = ctx->entryName; *p; p++)
        if (IsPathSeparator(*p)) *p = '\\';
}

void NormalizeAttributes(ExtractContext* ctx) {
    FileHeader* h = &ctx->fileHeader;
    if (h->hostSystem == 3)
        h->attributes = (h->blockFlags & FLAG_DICTIONARY_MASK) == FLAG_DICTIONARY_MASK
                            ? ATTRIBUTE_DIRECTORY
                            : ATTRIBUTE_ARCHIVE;
}
