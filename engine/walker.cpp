// The block walker: the archive's position and extent, then its blocks one
// header at a time (walker.h).
#include "engine/walker.h"

#include "engine/checksum.h"
#include "engine/memory.h"

namespace {

// Ends the walk as a bad archive; 0 is ReadNextBlock's "no block".
uint32_t Refuse(BlockWalker* w, BadArchiveReason reason) {
    w->fault = reason;
    w->stopBlockType = 0;
    return 0;
}

// A block that does not fit in what is left of the archive: the file was cut,
// unless the archive's length is known (marked), when the header is wrong.
BadArchiveReason ExtentFault(const BlockWalker* w) { return w->marked ? BAD_ARCHIVE_BAD_HEADER : BAD_ARCHIVE_CUT; }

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

// Verifies the check value of the header of `size` bytes at `position`.
BadArchiveReason CheckHeader(BlockWalker* w, int64_t position, uint32_t size, uint16_t expected) {
    SeekStream(w->stream, static_cast<int32_t>(position + kCheckedFrom), SEEK_FROM_START);
    uint32_t crc = 0xFFFFFFFFu;
    uint8_t chunk[256];
    for (uint32_t left = size - kCheckedFrom; left > 0;) {
        const uint32_t want = left < sizeof chunk ? left : static_cast<uint32_t>(sizeof chunk);
        if (ReadStream(w->stream, chunk, want) != want) return BAD_ARCHIVE_CUT;
        crc = UpdateCrc32(w->crcTable, crc, chunk, want);
        left -= want;
    }
    return CheckValueOfCrc(~crc) == expected ? BAD_ARCHIVE_NONE : BAD_ARCHIVE_HEADER_CHECK;
}

// The main header behind a whole marker; false when the file ends inside it.
bool ReadMainHeader(BlockWalker* w) {
    uint8_t raw[kMainHeaderSize];
    if (ReadStream(w->stream, raw, kMainHeaderSize) != kMainHeaderSize) return false;
    DecodeMainHeader(raw, &w->mainHeader);
    return true;
}

ArchiveClass ClassOf(const BlockWalker* w, ArchiveClass unlessVolume) {
    return (w->mainHeader.archiveFlags & ARCHIVE_VOLUME) ? ARCHIVE_CLASS_VOLUME : unlessVolume;
}

// Entries from hosts that keep no MS-DOS attributes get 0x10 for a directory
// and 0x20 for anything else; names get '\' for every separator.
void NormalizeFileHeader(BlockWalker* w) {
    FileHeader* h = &w->fileHeader;
    if (h->hostSystem >= HOST_UNIX) {
        if (h->hostSystem > HOST_UNIX) h->hostSystem = 0;
        h->attributes =
            (h->blockFlags & FLAG_DICTIONARY_MASK) == FLAG_DICTIONARY_MASK ? ATTRIBUTE_DIRECTORY : ATTRIBUTE_ARCHIVE;
    }
    for (char* p = w->entryName; *p; p++)
        if (IsStoredNameSeparator(*p)) *p = '\\';
}

}  // namespace

// The old marker form ("RE~^", 1.x self-extractors) is recognised but refused:
// its headers have a layout of their own, so reading them with the new-form
// layout gives garbage names and sizes, and the 1.x method could not be
// unpacked anyway. The search stops there rather than go on into that
// archive's data, where a new-form marker would be a false match.
ArchiveClass LocateArchive(BlockWalker* w) {
    w->archiveOffset = 0;
    uint8_t marker[kMarkerSize];
    if (ReadStream(w->stream, marker, kMarkerSize) < kMarkerSize) return ARCHIVE_CLASS_NONE;
    if (StartsWithArchiveMarker(marker, kMarkerSize)) {
        // A whole marker with the file ending inside its main header.
        if (!ReadMainHeader(w)) {
            w->fault = BAD_ARCHIVE_CUT;
            return ARCHIVE_CLASS_NONE;
        }
        return ClassOf(w, ARCHIVE_CLASS_AT_START);
    }

    uint8_t* buffer = static_cast<uint8_t*>(AllocZeroed(kSearchBufferSize));
    if (!buffer) return ARCHIVE_CLASS_NONE;
    const uint32_t got = ReadStream(w->stream, buffer, kSearchBufferSize - 1);  // from offset 7
    bool oldForm = false;
    const int32_t position = FindEmbeddedMarker(buffer, got, &oldForm);
    FreeAndClear(&buffer);
    if (position < 0) return ARCHIVE_CLASS_NONE;
    if (oldForm) {
        w->fault = BAD_ARCHIVE_OLD_FORMAT;
        return ARCHIVE_CLASS_NONE;
    }
    w->archiveOffset = position;
    SeekStream(w->stream, position + static_cast<int32_t>(kMarkerSize), SEEK_FROM_START);
    if (!ReadMainHeader(w)) {
        w->fault = BAD_ARCHIVE_CUT;
        return ARCHIVE_CLASS_NONE;
    }
    return ClassOf(w, ARCHIVE_CLASS_EMBEDDED);
}

bool BeginBlockWalk(BlockWalker* w) {
    const MainHeader* m = &w->mainHeader;
    const int64_t mainStart = static_cast<int64_t>(w->archiveOffset) + kMarkerSize;
    const int64_t fileSize = StreamSize(w->stream);
    if (fileSize < 0) return Refuse(w, BAD_ARCHIVE_OPEN_FAILED);
    // The first block lies behind the main header: never before its end.
    if (m->headerSize < kMainHeaderSize) return Refuse(w, BAD_ARCHIVE_BAD_HEADER);
    w->marked = m->reserved1 == kArchiveTag;
    w->archiveEnd = fileSize;
    if (w->marked) {
        // The check value first: a damaged length must not pass for a cut.
        if (mainStart + m->headerSize > fileSize) return Refuse(w, BAD_ARCHIVE_CUT);
        const BadArchiveReason fault = CheckHeader(w, mainStart, m->headerSize, m->headerCrc);
        if (fault != BAD_ARCHIVE_NONE) return Refuse(w, fault);
        const int64_t declaredEnd = static_cast<int64_t>(w->archiveOffset) + m->reserved2;
        if (m->reserved2 < kShortestMarkedArchive) return Refuse(w, BAD_ARCHIVE_BAD_HEADER);
        if (declaredEnd > fileSize) return Refuse(w, BAD_ARCHIVE_CUT);
        w->archiveEnd = declaredEnd;
    }
    const int64_t first = mainStart + m->headerSize;
    if (first > w->archiveEnd) return Refuse(w, ExtentFault(w));
    if (first > INT32_MAX) return Refuse(w, BAD_ARCHIVE_TOO_LARGE);
    w->nextBlockPosition = static_cast<int32_t>(first);
    if (w->marked) {
        // Every header is checked before any entry is offered, so a damaged
        // one leaves nothing half extracted (a cut was already found by the
        // length). It costs one read of each header.
        while (ReadNextBlock(w, SELECT_FILE) != 0) {}
        if (w->fault != BAD_ARCHIVE_NONE) return false;
        w->nextBlockPosition = static_cast<int32_t>(first);
        w->fileHeader = FileHeader{};
    }
    return true;
}

uint32_t ReadNextBlock(BlockWalker* w, BlockSelect select) {
    const FileHeader saved = w->fileHeader;
    w->stopBlockType = 0;
    for (;;) {
        // Every block is read from the position its predecessor computed,
        // which lies behind that predecessor's own header: the walk only goes
        // forward and ends within archiveEnd / 7 blocks.
        w->blockPosition = w->nextBlockPosition;
        const int64_t available = w->archiveEnd - w->blockPosition;
        if (available <= 0) {
            // Ours always close with an end block; other archives may just end.
            w->fileHeader = saved;
            return w->marked ? Refuse(w, BAD_ARCHIVE_BAD_HEADER) : 0;
        }
        SeekStream(w->stream, w->blockPosition, SEEK_FROM_START);
        const uint32_t want =
            available < kFileHeaderFixedSize ? static_cast<uint32_t>(available) : kFileHeaderFixedSize;
        // Bytes missing from a short read decode as 0.
        uint8_t raw[kFileHeaderFixedSize] = {};
        const uint32_t n = ReadStream(w->stream, raw, want);
        DecodeFileHeader(raw, &w->fileHeader);
        if (n < want || n < kBlockHeaderMinSize) return Refuse(w, BAD_ARCHIVE_CUT);
        const FileHeader* h = &w->fileHeader;
        if (!HeaderIsConsistent(h)) return Refuse(w, BAD_ARCHIVE_BAD_HEADER);
        const uint32_t dataSize = (h->blockFlags & FLAG_HAS_DATA) ? h->packedSize : 0;
        const int64_t next = static_cast<int64_t>(w->blockPosition) + h->headerSize + dataSize;
        if (next > w->archiveEnd) return Refuse(w, ExtentFault(w));
        if (next > INT32_MAX) return Refuse(w, BAD_ARCHIVE_TOO_LARGE);
        w->nextBlockPosition = static_cast<int32_t>(next);

        if (w->marked) {
            const BadArchiveReason fault = CheckHeader(w, w->blockPosition, h->headerSize, h->headerCrc);
            if (fault != BAD_ARCHIVE_NONE) return Refuse(w, fault);
        }
        if (h->blockType == BLOCK_END) {
            // Nothing behind an end block is read. A marked archive's end
            // block ends exactly where its main header says.
            w->fileHeader = saved;
            if (w->marked && next != w->archiveEnd) return Refuse(w, BAD_ARCHIVE_BAD_HEADER);
            return 0;
        }
        if (h->blockType == BLOCK_FILE) {
            // The name follows the fixed fields; past 259 bytes it is cut.
            const uint16_t nameBytes = h->nameLength > kMaxNameBytes ? kMaxNameBytes : h->nameLength;
            SeekStream(w->stream, w->blockPosition + kFileHeaderFixedSize, SEEK_FROM_START);
            if (ReadStream(w->stream, w->entryName, nameBytes) != nameBytes) return Refuse(w, BAD_ARCHIVE_CUT);
            w->entryName[nameBytes] = '\0';
            w->fileHeader.nameLength = nameBytes;
            w->stopBlockType = BLOCK_FILE;
            NormalizeFileHeader(w);
            return n + nameBytes;
        }
        if (select == SELECT_FILE_AND_SUB && h->blockType == BLOCK_SUB) {
            w->stopBlockType = BLOCK_SUB;
            w->fileHeader = saved;
            return n;
        }
    }
}
