// The extraction driver: walks the file entries, asks the callback where each
// goes, unpacks it there and tests its checksum.
#include "engine/extract.h"

#include <cstring>

#include "engine/checksum.h"
#include "engine/container.h"
#include "engine/context.h"
#include "engine/decoder.h"
#include "engine/driver.h"

namespace {

constexpr uint32_t kCopyBufferSize = 32768;

bool IsMemoryCode(const char* name) {
    const uint8_t first = static_cast<uint8_t>(name[0]);
    return first >= 1 && first <= 31;
}

void Notify(ExtractContext* ctx, const char* name, EntryStatus status) {
    if (ctx->observer && ctx->observer->onEntryDone)
        ctx->observer->onEntryDone(&ctx->fileHeader, name, status, ctx->userValue);
}

EntryStatus FailureStatus(const ExtractContext* ctx, bool unsupported) {
    if (unsupported) return ENTRY_UNSUPPORTED_METHOD;
    if (ctx->audioSeen) return ENTRY_UNSUPPORTED_AUDIO;
    if (ctx->inputExhausted) return ENTRY_TRUNCATED;
    return ENTRY_BAD_CRC;
}

int BadArchive(ExtractContext* ctx, BadArchiveReason reason) {
    ctx->badArchiveReason = reason;
    return EXTRACT_BAD_ARCHIVE;
}

// The entry loop; the caller releases what it obtained.
int WalkEntries(ExtractContext* ctx, GrowBuffer* collected, char* name) {
    const ExtractObserver* observer = ctx->observer;
    const bool keepGoing = observer && observer->keepGoing;
    int result = EXTRACT_OK;
    bool seenFileEntry = false;
    ctx->splitAfter = 0;
    while (result == EXTRACT_OK) {
        if (ReadNextBlock(ctx, SELECT_FILE_AND_SUB) == 0) {
            if (ctx->positionOverflow) return BadArchive(ctx, BAD_ARCHIVE_TOO_LARGE);
            // A split entry is never complete here: there is no next volume.
            if (ctx->splitAfter) return BadArchive(ctx, BAD_ARCHIVE_SPLIT);
            break;
        }
        if (ctx->stopBlockType == BLOCK_SUB) {
            SeekStream(ctx->archive, ctx->nextBlockPosition, SEEK_FROM_START);
            continue;
        }
        NormalizeAttributes(ctx);
        FileHeader* h = &ctx->fileHeader;
        if (!seenFileEntry && (h->blockFlags & FLAG_SPLIT_BEFORE))
            return BadArchive(ctx, BAD_ARCHIVE_CONTINUED);
        seenFileEntry = true;
        ctx->splitAfter = h->blockFlags & FLAG_SPLIT_AFTER;
        SeekStream(ctx->archive, ctx->nextBlockPosition - static_cast<int32_t>(h->packedSize),
                   SEEK_FROM_START);
        if (observer && observer->onEntry)
            observer->onEntry(h, ctx->entryName, ctx->blockPosition, ctx->userValue);

        const bool isDirectory = (h->attributes & ATTRIBUTE_DIRECTORY) != 0;
        const bool isLabel = (h->attributes & ATTRIBUTE_LABEL) != 0;
        // Counts and offsets are signed 32-bit: an entry of 2 GiB or more is
        // refused before anything of it is created.
        if (!isDirectory && !isLabel && h->unpackedSize > static_cast<uint32_t>(INT32_MAX)) {
            Notify(ctx, ctx->entryName, ENTRY_TOO_LARGE);
            return BadArchive(ctx, BAD_ARCHIVE_TOO_LARGE);
        }
        if (observer && observer->headersOnly) {
            Notify(ctx, ctx->entryName, ENTRY_NOT_CHECKED);
            SeekStream(ctx->archive, ctx->nextBlockPosition, SEEK_FROM_START);
            continue;
        }

        if (isDirectory) {
            name[0] = '\0';
        } else {
            memcpy(name, ctx->entryName, kNameBufferSize);
            if (ctx->callback(name, nullptr, h->unpackedSize, ctx->userValue) != 0)
                return EXTRACT_OK;
        }
        name[kMaxNameBytes] = '\0';  // the callback may write at most 259 bytes
        ctx->discardOutput = name[0] == '\0' ? 1 : 0;
        ctx->memoryOutput = nullptr;
        ctx->output = nullptr;
        ctx->verifyOnly = 0;
        ctx->memoryLost = 0;
        ctx->audioSeen = 0;
        ctx->inputExhausted = 0;
        if (isDirectory || isLabel) {
            Notify(ctx, ctx->entryName, ENTRY_NOT_CHECKED);
            continue;
        }
        if (!ctx->discardOutput) {
            if (IsMemoryCode(name)) {
                ctx->memoryOutput = collected;
                GrowBufferReset(collected);
            } else {
                ctx->output = CreateOutputStream(name);
                if (!ctx->output) {
                    Notify(ctx, ctx->entryName, ENTRY_CREATE_FAILED);
                    if (keepGoing) {
                        SeekStream(ctx->archive, ctx->nextBlockPosition, SEEK_FROM_START);
                        continue;  // the solid window is lost past here; later entries fail
                    }
                    return EXTRACT_CREATE_FAILED;
                }
            }
        } else if (observer && observer->verifySkipped) {
            ctx->discardOutput = 0;
            ctx->verifyOnly = 1;
        }

        ctx->dataChecksum = ctx->archiveFormat == 1 ? 0 : 0xFFFFFFFFu;
        ctx->remainingPacked = h->packedSize;
        ctx->remainingUnpacked = static_cast<int32_t>(h->unpackedSize);
        bool unsupported = false;
        if (h->method == METHOD_STORED) {
            result = CopyStored(ctx);
        } else if (h->unpackVersion > 15) {
            DecodeEntry(ctx, ctx->window, h->blockFlags & FLAG_SOLID);
        } else {
            unsupported = true;  // the 1.5 method and older: nothing is unpacked
        }
        SeekStream(ctx->archive, ctx->nextBlockPosition, SEEK_FROM_START);

        bool passed = true;
        if (!ctx->discardOutput) {
            passed = ctx->archiveFormat == 1 ? ctx->dataChecksum == h->fileCrc
                                             : ctx->dataChecksum == ~h->fileCrc;
        }
        // The second call promises the callback unpackedSize bytes: an entry
        // that produced fewer (a stored entry cut short whose checksum still
        // matched) is never handed over as complete.
        if (ctx->memoryOutput && !ctx->memoryLost && collected->length < h->unpackedSize) {
            passed = false;
            ctx->inputExhausted = 1;
        }
        if (ctx->output) {
            CloseStream(ctx->output);
            ctx->output = nullptr;
        }
        if (!passed) {
            if (!ctx->memoryOutput && !ctx->verifyOnly) DeleteFileByName(name);
            Notify(ctx, ctx->entryName, FailureStatus(ctx, unsupported));
            if (!keepGoing) result = EXTRACT_BAD_CRC;
            continue;
        }
        if (ctx->discardOutput) {
            Notify(ctx, ctx->entryName, unsupported ? ENTRY_UNSUPPORTED_METHOD : ENTRY_NOT_CHECKED);
        } else if (ctx->memoryOutput) {
            // Bytes lost to a failed growth are never handed over as the entry.
            if (ctx->memoryLost || GrowBufferAppend(collected, "", 1) != 0 || !collected->data) {
                Notify(ctx, ctx->entryName, ENTRY_CREATE_FAILED);
                return EXTRACT_NO_COPY_BUFFER;
            }
            Notify(ctx, ctx->entryName, unsupported ? ENTRY_UNSUPPORTED_METHOD : ENTRY_OK);
            if (ctx->callback(name, collected->data, h->unpackedSize, ctx->userValue) != 0)
                return result;
        } else {
            if (!ctx->verifyOnly) SetEntryTimeAndAttributes(name, h->dosDateTime, h->attributes);
            Notify(ctx, ctx->entryName, unsupported ? ENTRY_UNSUPPORTED_METHOD : ENTRY_OK);
        }
    }
    return result;
}

}  // namespace

uint32_t ReadPacked(ExtractContext* ctx, uint8_t* buffer, uint32_t n) {
    uint32_t total = 0;
    while (n > 0 && ctx->remainingPacked > 0) {
        const uint32_t want = n < ctx->remainingPacked ? n : ctx->remainingPacked;
        const uint32_t got = ReadStream(ctx->archive, buffer, want);
        if (got == 0) return 0;
        total += got;
        buffer += got;
        n -= got;
        ctx->remainingPacked -= got;
    }
    return total;
}

uint32_t WriteToSink(ExtractContext* ctx, Stream output, const uint8_t* data, uint32_t n) {
    if (output) return WriteStream(output, data, n);
    if (ctx->memoryOutput) {
        if (GrowBufferAppend(ctx->memoryOutput, data, n) != 0) ctx->memoryLost = 1;
        return n;
    }
    return ctx->verifyOnly ? n : 0;
}

uint32_t WriteUnpacked(ExtractContext* ctx, const uint8_t* data, uint32_t n) {
    const uint32_t count = WriteToSink(ctx, ctx->output, data, n);
    if (ctx->discardOutput != 1)
        ctx->dataChecksum =
            UpdateChecksum(ctx, ctx->dataChecksum, data, count,
                           ctx->archiveFormat == 1 ? CHECKSUM_SUM16 : CHECKSUM_CRC32);
    return count;
}

int CopyStored(ExtractContext* ctx) {
    uint8_t* buffer = static_cast<uint8_t*>(AllocZeroed(kCopyBufferSize));
    if (!buffer) return EXTRACT_NO_COPY_BUFFER;
    for (;;) {
        uint32_t n = ReadPacked(ctx, buffer, kCopyBufferSize);
        if (n == 0) break;
        if (ctx->remainingUnpacked >= 0 && static_cast<uint32_t>(ctx->remainingUnpacked) < n)
            n = static_cast<uint32_t>(ctx->remainingUnpacked);
        WriteUnpacked(ctx, buffer, n);
        if (ctx->remainingUnpacked >= 0) ctx->remainingUnpacked -= static_cast<int32_t>(n);
    }
    FreeAndClear(&buffer);
    return 0;
}

int RunExtraction(ExtractContext* ctx) {
    GrowBuffer collected;
    GrowBufferInit(&collected);
    char* name = static_cast<char*>(AllocZeroed(kNameBufferSize));
    int result = EXTRACT_OK;
    ctx->archive = OpenArchiveShared(ctx->archivePath);
    if (!ctx->archive) {
        result = BadArchive(ctx, BAD_ARCHIVE_OPEN_FAILED);
    } else if (LocateArchive(ctx) == 0) {
        result = BadArchive(ctx, ctx->oldFormFound ? BAD_ARCHIVE_OLD_FORMAT : BAD_ARCHIVE_NOT_FOUND);
    } else if (!name) {
        result = EXTRACT_NO_CONTEXT;
    } else if (!(ctx->window = static_cast<uint8_t*>(AllocZeroed(kWindowSize)))) {
        result = EXTRACT_NO_WINDOW;
    } else {
        SeekStream(ctx->archive,
                   static_cast<int32_t>(ctx->mainHeader.headerSize) -
                       static_cast<int32_t>(kMainHeaderSize),
                   SEEK_FROM_CURRENT);
        result = WalkEntries(ctx, &collected, name);
    }
    if (ctx->output) CloseStream(ctx->output);
    CloseStream(ctx->archive);
    ctx->archive = nullptr;
    FreeAndClear(&ctx->window);
    FreeAndClear(&name);
    GrowBufferRelease(&collected);
    return result;
}

int ExtractArchiveObserved(const char* archivePath, EntryCallback callback, void* userValue,
                           const ExtractObserver* observer, ExtractReport* report) {
    if (report) memset(report, 0, sizeof *report);
    ExtractContext* ctx = static_cast<ExtractContext*>(AllocZeroed(sizeof(ExtractContext)));
    if (!ctx) return EXTRACT_NO_CONTEXT;
    ctx->archivePath = archivePath;
    ctx->callback = callback;
    ctx->userValue = userValue;
    ctx->observer = observer;
    for (int i = 0; i < 4; i++) ctx->audioTableRefs[i] = &ctx->audioTables[i];
    BuildCrcTable(ctx);
    const int result = RunExtraction(ctx);
    if (report) {
        report->archiveOffset = ctx->archiveOffset;
        report->archiveFlags = ctx->mainHeader.archiveFlags;
        report->badArchiveReason = ctx->badArchiveReason;
    }
    FreeAndClear(&ctx);
    return result;
}

int ExtractArchive(const char* archivePath, EntryCallback callback, void* userValue) {
    return ExtractArchiveObserved(archivePath, callback, userValue, nullptr, nullptr);
}
