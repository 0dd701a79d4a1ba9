#include "engine/container.h"

#include <cstring>

#include "engine/checksum.h"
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

// Ends the walk as a bad archive; 0 is ReadNextBlock's "no block".
uint32_t Refuse(ExtractContext* ctx, BadArchiveReason reason) {
    ctx->badArchiveReason = reason;
    ctx->stopBlockType = 0;
    return 0;
}

// A block that does not fit in what is left of the archive: the file was cut,
// unless the archive's length is known (marked), when the header is wrong.
BadArchiveReason ExtentFault(const ExtractContext* ctx) {
    return ctx->marked ? BAD_ARCHIVE_BAD_HEADER : BAD_ARCHIVE_CUT;
}

// What a header's own fields must agree on, whoever wrote it: room for the
// fields it carries, and no data-area size without the flag that announces
// a data area (a size there would point the entry's data at some other
// block, even at an earlier one).
bool HeaderIsConsistent(const FileHeader* h) {
    if (h->headerSize < kBlockHeaderMinSize) return false;
    if (h->blockType == BLOCK_FILE)
        return h->headerSize >= kFileHeaderFixedSize + h->nameLength &&
               ((h->blockFlags & FLAG_HAS_DATA) || h->packedSize == 0);
    return !(h->blockFlags & FLAG_HAS_DATA) || h->headerSize >= kDataHeaderMinSize;
}

// Verifies the check value of the header of `size` bytes at `position`:
// the low 16 bits of the CRC-32 of the header from its third byte on.
BadArchiveReason CheckHeader(ExtractContext* ctx, int64_t position, uint32_t size, uint16_t expected) {
    SeekStream(ctx->archive, static_cast<int32_t>(position + 2), SEEK_FROM_START);
    uint32_t crc = 0xFFFFFFFFu;
    uint8_t chunk[256];
    for (uint32_t left = size - 2; left > 0;) {
        const uint32_t want = left < sizeof chunk ? left : static_cast<uint32_t>(sizeof chunk);
        if (ReadStream(ctx->archive, chunk, want) != want) return BAD_ARCHIVE_CUT;
        crc = UpdateCrc32(ctx, crc, chunk, want);
        left -= want;
    }
    return static_cast<uint16_t>(~crc) == expected ? BAD_ARCHIVE_NONE : BAD_ARCHIVE_HEADER_CHECK;
}

}  // namespace

int StartsWithArchiveMarker(const uint8_t* bytes, uint32_t count) {
    return count >= kMarkerSize && bytes[0] == 0x52 && TailMatches(bytes, count, kNewMarkerTail, 6);
}

int32_t FindEmbeddedMarker(const uint8_t* bytes, uint32_t count, int* oldForm) {
    *oldForm = 0;
    const uint32_t got = count < kSearchBufferSize - 1 ? count : kSearchBufferSize - 1;
    for (uint32_t i = 0; i < got; i++) {
        if (bytes[i] != 0x52) continue;
        const uint32_t available = got - i;
        const int32_t position = static_cast<int32_t>(kMarkerSize + i);
        // "RSFX" at file offsets 28..31 is index 21..24.
        if (TailMatches(bytes + i, available, kOldMarkerTail, 3) && got > 24 &&
            memcmp(bytes + 21, "RSFX", 4) == 0) {
            *oldForm = 1;
            return position;
        }
        if (TailMatches(bytes + i, available, kNewMarkerTail, 6) && available > 9 &&
            bytes[i + 9] == BLOCK_MAIN)
            return position;
    }
    return -1;
}

uint32_t ReadBlockHeader(ExtractContext* ctx, uint8_t kind, uint32_t limit) {
    const uint32_t size = kind == BLOCK_MAIN ? kMainHeaderSize : kFileHeaderFixedSize;
    uint8_t raw[kFileHeaderFixedSize] = {};  // bytes missing from a short read decode as 0
    const uint32_t n = ReadStream(ctx->archive, raw, size < limit ? size : limit);
    if (kind == BLOCK_MAIN) {
        MainHeader* h = &ctx->mainHeader;
        h->headerCrc = Get16(raw);
        h->blockType = raw[2];
        h->archiveFlags = Get16(raw + 3);
        h->headerSize = Get16(raw + 5);
        h->reserved1 = Get16(raw + 7);
        h->reserved2 = Get32(raw + 9);
        return n;
    }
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
    if (StartsWithArchiveMarker(ctx->marker, kMarkerSize)) {
        ctx->archiveFormat = 2;
        // A whole marker with the file ending inside its main header.
        if (ReadBlockHeader(ctx, BLOCK_MAIN, kMainHeaderSize) != kMainHeaderSize)
            return Refuse(ctx, BAD_ARCHIVE_CUT);
        ctx->archiveClass = (ctx->mainHeader.archiveFlags & ARCHIVE_VOLUME) ? 2 : 1;
        return ctx->archiveClass;
    }

    uint8_t* buffer = static_cast<uint8_t*>(AllocZeroed(kSearchBufferSize));
    if (!buffer) return 0;
    const uint32_t got = ReadStream(ctx->archive, buffer, kSearchBufferSize - 1);  // from offset 7
    int oldForm = 0;
    const int32_t position = FindEmbeddedMarker(buffer, got, &oldForm);
    FreeAndClear(&buffer);
    if (position >= 0 && oldForm) {
        ctx->badArchiveReason = BAD_ARCHIVE_OLD_FORMAT;
    } else if (position >= 0) {
        ctx->archiveFormat = 2;
        ctx->archiveOffset = position;
        SeekStream(ctx->archive, position, SEEK_FROM_START);
        ReadStream(ctx->archive, ctx->marker, kMarkerSize);
        if (ReadBlockHeader(ctx, BLOCK_MAIN, kMainHeaderSize) != kMainHeaderSize)
            ctx->badArchiveReason = BAD_ARCHIVE_CUT;
        else
            ctx->archiveClass = (ctx->mainHeader.archiveFlags & ARCHIVE_VOLUME) ? 2 : 3;
    }
    return ctx->archiveClass;
}

int BeginBlockWalk(ExtractContext* ctx) {
    const MainHeader* m = &ctx->mainHeader;
    const int64_t mainStart = static_cast<int64_t>(ctx->archiveOffset) + kMarkerSize;
    const int64_t fileSize = StreamSize(ctx->archive);
    if (fileSize < 0) return Refuse(ctx, BAD_ARCHIVE_OPEN_FAILED);
    // The first block lies behind the main header: never before its end.
    if (m->headerSize < kMainHeaderSize) return Refuse(ctx, BAD_ARCHIVE_BAD_HEADER);
    ctx->marked = m->reserved1 == kArchiveTag;
    ctx->archiveEnd = fileSize;
    if (ctx->marked) {
        // The check value first: a damaged length must not pass for a cut.
        if (mainStart + m->headerSize > fileSize) return Refuse(ctx, BAD_ARCHIVE_CUT);
        const BadArchiveReason fault = CheckHeader(ctx, mainStart, m->headerSize, m->headerCrc);
        if (fault != BAD_ARCHIVE_NONE) return Refuse(ctx, fault);
        const int64_t declaredEnd = static_cast<int64_t>(ctx->archiveOffset) + m->reserved2;
        if (m->reserved2 < kShortestMarkedArchive) return Refuse(ctx, BAD_ARCHIVE_BAD_HEADER);
        if (declaredEnd > fileSize) return Refuse(ctx, BAD_ARCHIVE_CUT);
        ctx->archiveEnd = declaredEnd;
    }
    const int64_t first = mainStart + m->headerSize;
    if (first > ctx->archiveEnd) return Refuse(ctx, ExtentFault(ctx));
    if (first > INT32_MAX) return Refuse(ctx, BAD_ARCHIVE_TOO_LARGE);
    ctx->nextBlockPosition = static_cast<int32_t>(first);
    if (ctx->marked) {
        // Every header is checked before any entry is offered, so a damaged
        // one leaves nothing half extracted (a cut was already found by the
        // length). It costs one read of each header.
        while (ReadNextBlock(ctx, BLOCK_FILE) != 0) {
        }
        if (ctx->badArchiveReason != BAD_ARCHIVE_NONE) return 0;
        ctx->nextBlockPosition = static_cast<int32_t>(first);
        memset(&ctx->fileHeader, 0, sizeof ctx->fileHeader);
    }
    return 1;
}

uint32_t ReadNextBlock(ExtractContext* ctx, uint16_t selector) {
    const FileHeader saved = ctx->fileHeader;
    const uint8_t stopType = static_cast<uint8_t>(selector & 0xFF);
    const bool stopAtSub = (selector & 0x8000) != 0;
    ctx->stopBlockType = 0;
    for (;;) {
        // Every block is read from the position its predecessor computed,
        // which lies behind that predecessor's own header: the walk only goes
        // forward and ends within archiveEnd / 7 blocks.
        ctx->blockPosition = ctx->nextBlockPosition;
        const int64_t available = ctx->archiveEnd - ctx->blockPosition;
        if (available <= 0) {
            // Ours always close with an end block; other archives may just end.
            ctx->fileHeader = saved;
            return ctx->marked ? Refuse(ctx, BAD_ARCHIVE_BAD_HEADER) : 0;
        }
        SeekStream(ctx->archive, ctx->blockPosition, SEEK_FROM_START);
        const uint32_t want = available < kFileHeaderFixedSize ? static_cast<uint32_t>(available)
                                                               : kFileHeaderFixedSize;
        const uint32_t n = ReadBlockHeader(ctx, BLOCK_FILE, want);
        if (n < want || n < kBlockHeaderMinSize) return Refuse(ctx, BAD_ARCHIVE_CUT);
        const FileHeader* h = &ctx->fileHeader;
        if (!HeaderIsConsistent(h)) return Refuse(ctx, BAD_ARCHIVE_BAD_HEADER);
        const uint32_t dataSize = (h->blockFlags & FLAG_HAS_DATA) ? h->packedSize : 0;
        const int64_t next = static_cast<int64_t>(ctx->blockPosition) + h->headerSize + dataSize;
        if (next > ctx->archiveEnd) return Refuse(ctx, ExtentFault(ctx));
        if (next > INT32_MAX) return Refuse(ctx, BAD_ARCHIVE_TOO_LARGE);
        ctx->nextBlockPosition = static_cast<int32_t>(next);

        if (ctx->marked) {
            const BadArchiveReason fault =
                CheckHeader(ctx, ctx->blockPosition, h->headerSize, h->headerCrc);
            if (fault != BAD_ARCHIVE_NONE) return Refuse(ctx, fault);
        }
        if (h->blockType == BLOCK_END) {
            // Nothing behind an end block is read. A marked archive's end
            // block ends exactly where its main header says.
            ctx->fileHeader = saved;
            if (ctx->marked && next != ctx->archiveEnd) return Refuse(ctx, BAD_ARCHIVE_BAD_HEADER);
            return 0;
        }
        if (h->blockType == BLOCK_FILE && stopType == BLOCK_FILE) {
            // The name follows the fixed fields; past 259 bytes it is cut.
            const uint16_t nameBytes = h->nameLength > kMaxNameBytes ? kMaxNameBytes : h->nameLength;
            SeekStream(ctx->archive, ctx->blockPosition + kFileHeaderFixedSize, SEEK_FROM_START);
            if (ReadStream(ctx->archive, ctx->entryName, nameBytes) != nameBytes)
                return Refuse(ctx, BAD_ARCHIVE_CUT);
            ctx->entryName[nameBytes] = '\0';
            ctx->fileHeader.nameLength = nameBytes;
            ctx->stopBlockType = BLOCK_FILE;
            NormalizeFileHeader(ctx);
            return n + nameBytes;
        }
        if (stopAtSub && h->blockType == BLOCK_SUB) {
            ctx->stopBlockType = BLOCK_SUB;
            ctx->fileHeader = saved;
            return n;
        }
    }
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
