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

bool KeepGoing(const ExtractContext* ctx) { return ctx->observer && ctx->observer->keepGoing; }
bool VerifySkipped(const ExtractContext* ctx) {
    return ctx->observer && ctx->observer->verifySkipped;
}

bool IsDirectory(const FileHeader* h) { return (h->attributes & ATTRIBUTE_DIRECTORY) != 0; }
bool IsLabel(const FileHeader* h) { return (h->attributes & ATTRIBUTE_LABEL) != 0; }
// Packed with the 1.5 method or older: the engine unpacks nothing of it.
bool IsUnsupported(const FileHeader* h) {
    return h->method != METHOD_STORED && h->unpackVersion <= 15;
}
// Decoded through the window, which the next entry of a solid run goes on
// from. Stored entries are copied past it and leave it as it was.
bool UsesWindow(const FileHeader* h) { return h->method != METHOD_STORED && !IsUnsupported(h); }
bool IsSolid(const FileHeader* h) { return (h->blockFlags & FLAG_SOLID) != 0; }
// The caller made the entry's destination (observer->openOutput): the files
// behind it are the caller's to finish or discard.
bool CallerOwnsOutput(const ExtractContext* ctx) { return ctx->callerOutput.write != nullptr; }
// The bytes of an entry that its memory collection holds.
uint32_t CollectedSize(const ExtractContext* ctx, uint32_t unpackedSize) {
    const uint32_t limit = ctx->observer ? ctx->observer->memoryLimit : 0;
    return limit != 0 && limit < unpackedSize ? limit : unpackedSize;
}

void Notify(ExtractContext* ctx, EntryStatus status) {
    if (ctx->observer && ctx->observer->onEntryDone)
        ctx->observer->onEntryDone(&ctx->fileHeader, ctx->entryName, status, ctx->userValue);
}

int BadArchive(ExtractContext* ctx, BadArchiveReason reason) {
    ctx->badArchiveReason = reason;
    return EXTRACT_BAD_ARCHIVE;
}

// Remembers that the entry's output did not reach its file whole, and the
// system's code for the run's first such failure. The failing operation was
// preceded by ClearSystemError.
void NoteOutputFailure(ExtractContext* ctx, uint32_t systemError) {
    if (ctx->systemError == 0) ctx->systemError = systemError;
    ctx->writeFailed = 1;
}
void NoteOutputFailure(ExtractContext* ctx) { NoteOutputFailure(ctx, LastSystemError()); }

// The next file entry, passing over sub-blocks. False at the end of the
// blocks or for a bad archive (then badArchiveReason is set).
bool NextFileEntry(ExtractContext* ctx) {
    for (;;) {
        if (ReadNextBlock(ctx, SELECT_FILE_AND_SUB) == 0) return false;
        if (ctx->stopBlockType == BLOCK_FILE) return true;
    }
}

// The run's result once the blocks have ended.
int EndOfBlocks(ExtractContext* ctx) {
    if (ctx->badArchiveReason != BAD_ARCHIVE_NONE) return EXTRACT_BAD_ARCHIVE;
    // A split entry is never complete here: there is no next volume.
    if (ctx->splitAfter) return BadArchive(ctx, BAD_ARCHIVE_SPLIT);
    return EXTRACT_OK;
}

// The tests an entry's header must pass before anything of it is touched;
// the observer sees the header in between.
int CheckFileEntry(ExtractContext* ctx, bool* seenFileEntry) {
    NormalizeAttributes(ctx);
    const FileHeader* h = &ctx->fileHeader;
    if (!*seenFileEntry && (h->blockFlags & FLAG_SPLIT_BEFORE))
        return BadArchive(ctx, BAD_ARCHIVE_CONTINUED);
    *seenFileEntry = true;
    ctx->splitAfter = h->blockFlags & FLAG_SPLIT_AFTER;
    if (ctx->observer && ctx->observer->onEntry)
        ctx->observer->onEntry(h, ctx->entryName, ctx->blockPosition, ctx->userValue);
    // Counts and offsets are signed 32-bit: an entry of 2 GiB or more is
    // refused before anything of it is created.
    if (!IsDirectory(h) && !IsLabel(h) && h->unpackedSize > static_cast<uint32_t>(INT32_MAX)) {
        Notify(ctx, ENTRY_TOO_LARGE);
        return BadArchive(ctx, BAD_ARCHIVE_TOO_LARGE);
    }
    return EXTRACT_OK;
}

// The callback's first call (none for a directory): what it leaves in the
// name decides the destination. True when it asks to stop.
bool OfferEntry(ExtractContext* ctx, char* name) {
    const FileHeader* h = &ctx->fileHeader;
    if (IsDirectory(h)) {
        name[0] = '\0';
    } else {
        memcpy(name, ctx->entryName, kNameBufferSize);
        if (ctx->callback(name, nullptr, h->unpackedSize, ctx->userValue) != 0) return true;
    }
    name[kMaxNameBytes] = '\0';  // the callback may write at most 259 bytes
    return false;
}

// Points the entry's output where the name says: only through the checksum
// (an empty name, when skipped entries are verified), memory, or a new file.
int OpenDestination(ExtractContext* ctx, const char* name, GrowBuffer* collected) {
    ctx->discardOutput = 0;
    ctx->memoryOutput = nullptr;
    ctx->output = nullptr;
    ctx->callerOutput = OutputSink{};
    ctx->verifyOnly = name[0] == '\0' ? 1 : 0;
    if (ctx->verifyOnly) return EXTRACT_OK;
    if (IsMemoryCode(name)) {
        ctx->memoryOutput = collected;
        GrowBufferReset(collected);
        return EXTRACT_OK;
    }
    if (ctx->observer && ctx->observer->openOutput) {
        uint32_t systemError = 0;
        OutputSink sink = {};
        if (ctx->observer->openOutput(name, &ctx->fileHeader, ctx->userValue, &sink, &systemError) &&
            sink.write) {
            ctx->callerOutput = sink;
            return EXTRACT_OK;
        }
        if (ctx->systemError == 0) ctx->systemError = systemError;
        return EXTRACT_CREATE_FAILED;
    }
    ClearSystemError();
    ctx->output = CreateOutputStream(name);
    if (ctx->output) return EXTRACT_OK;
    if (ctx->systemError == 0) ctx->systemError = LastSystemError();
    return EXTRACT_CREATE_FAILED;
}

// Unpacks the entry from its data area into its destination. *unsupported
// when the entry's method is one this engine does not unpack.
int UnpackEntry(ExtractContext* ctx, bool* unsupported) {
    const FileHeader* h = &ctx->fileHeader;
    PrepareEntry(ctx, h->packedSize, h->unpackedSize);
    SeekStream(ctx->archive, ctx->blockPosition + h->headerSize, SEEK_FROM_START);
    *unsupported = false;
    if (h->method == METHOD_STORED) {
        const int result = CopyStored(ctx);
        // A data area shorter than the entry: bytes are missing, whatever
        // the checksum of those that are there says.
        if (ctx->remainingUnpacked > 0) ctx->inputExhausted = 1;
        return result;
    }
    if (IsUnsupported(h)) {
        *unsupported = true;  // nothing is unpacked
    } else {
        DecodeEntry(ctx, ctx->window, IsSolid(h));
    }
    return EXTRACT_OK;
}

// A skipped entry (its name emptied, skipped entries not verified) is
// reported as it always was, but not decoded now: its bytes would go
// nowhere and nothing of it is tested. Stored and unsupported entries never
// need decoding; a compressed one is needed only when a later entry of its
// solid run is wanted, so where such entries start is remembered
// (DecodeDeferred). A run that wants no later entry of the run, such as the
// setup's pre-scan, decodes none of them.
// A skipped entry with damaged packed data therefore leaves such a run's
// result as it is: it never counted, since a skipped entry is not tested.
// A run that wants a later entry of the same solid run still decodes it
// first, and the damage shows as that entry's failure, as it always did.
int PassOverSkipped(ExtractContext* ctx) {
    const FileHeader* h = &ctx->fileHeader;
    if (UsesWindow(h) && (!IsSolid(h) || ctx->deferredFrom == 0))
        ctx->deferredFrom = ctx->blockPosition;
    Notify(ctx, IsUnsupported(h) ? ENTRY_UNSUPPORTED_METHOD : ENTRY_NOT_CHECKED);
    return EXTRACT_OK;
}

// Before the current entry is decoded: the skipped entries whose window it
// goes on from are decoded, in order and into nowhere, by walking their
// headers again from deferredFrom. Then the window, tables and distances
// are what decoding every entry in its turn would have left. An entry that
// starts a new solid run depends on none of them.
void DecodeDeferred(ExtractContext* ctx) {
    if (!UsesWindow(&ctx->fileHeader)) return;
    const int32_t from = ctx->deferredFrom;
    ctx->deferredFrom = 0;
    if (from == 0 || !IsSolid(&ctx->fileHeader)) return;
    const FileHeader current = ctx->fileHeader;
    const int32_t position = ctx->blockPosition;
    const int32_t next = ctx->nextBlockPosition;
    char currentName[kNameBufferSize];
    memcpy(currentName, ctx->entryName, kNameBufferSize);

    ctx->output = nullptr;
    ctx->callerOutput = OutputSink{};
    ctx->memoryOutput = nullptr;
    ctx->discardOutput = 1;
    ctx->verifyOnly = 0;
    ctx->nextBlockPosition = from;
    // These headers passed before; the walk stops at the current entry.
    while (ReadNextBlock(ctx, SELECT_FILE_AND_SUB) != 0 && ctx->blockPosition < position) {
        if (ctx->stopBlockType != BLOCK_FILE) continue;
        NormalizeAttributes(ctx);
        const FileHeader* h = &ctx->fileHeader;
        bool unsupported = false;
        if (!IsDirectory(h) && !IsLabel(h) && UsesWindow(h)) UnpackEntry(ctx, &unsupported);
    }
    ctx->fileHeader = current;
    ctx->blockPosition = position;
    ctx->nextBlockPosition = next;
    ctx->stopBlockType = BLOCK_FILE;
    memcpy(ctx->entryName, currentName, kNameBufferSize);
}

// Hands the file's buffered bytes to the system and closes it: a flush or a
// close that fails leaves a file that does not hold what was written.
void CloseOutput(ExtractContext* ctx) {
    ctx->callerOutput = OutputSink{};  // the caller's, to finish or discard
    if (!ctx->output) return;
    ClearSystemError();
    if (FlushStream(ctx->output) != 0) NoteOutputFailure(ctx);
    ClearSystemError();
    if (CloseStream(ctx->output) != 0) NoteOutputFailure(ctx);
    ctx->output = nullptr;
}

// Whether the entry's bytes reached their destination whole and are what its
// header promises.
bool EntryPassed(ExtractContext* ctx, const GrowBuffer* collected) {
    const FileHeader* h = &ctx->fileHeader;
    if (ctx->writeFailed) return false;
    // The second call promises the callback unpackedSize bytes: an entry
    // that produced fewer is never handed over as complete.
    if (ctx->memoryOutput && !ctx->memoryLost &&
        collected->length < CollectedSize(ctx, h->unpackedSize))
        ctx->inputExhausted = 1;
    if (ctx->inputExhausted) return false;
    return ctx->archiveFormat == 1 ? ctx->dataChecksum == h->fileCrc
                                   : ctx->dataChecksum == ~h->fileCrc;
}

EntryStatus FailureStatus(const ExtractContext* ctx, bool unsupported) {
    if (ctx->writeFailed) return ENTRY_WRITE_FAILED;
    if (unsupported) return ENTRY_UNSUPPORTED_METHOD;
    if (ctx->audioSeen) return ENTRY_UNSUPPORTED_AUDIO;
    if (ctx->inputExhausted) return ENTRY_TRUNCATED;
    return ENTRY_BAD_CRC;
}

// One file entry whose header passed: offered to the callback, unpacked into
// the destination it chose, tested, then handed over or removed. Returns the
// run's result; *stop ends the run with it.
int ExtractEntry(ExtractContext* ctx, char* name, GrowBuffer* collected, bool* stop) {
    const FileHeader* h = &ctx->fileHeader;
    *stop = OfferEntry(ctx, name);
    if (*stop) return EXTRACT_OK;
    if (IsDirectory(h) || IsLabel(h)) {
        Notify(ctx, ENTRY_NOT_CHECKED);  // a label is offered but never written
        return EXTRACT_OK;
    }
    if (name[0] == '\0' && !VerifySkipped(ctx)) return PassOverSkipped(ctx);
    DecodeDeferred(ctx);
    const bool createFailed = OpenDestination(ctx, name, collected) == EXTRACT_CREATE_FAILED;
    if (createFailed) {
        if (!KeepGoing(ctx)) {
            Notify(ctx, ENTRY_CREATE_FAILED);
            return EXTRACT_CREATE_FAILED;
        }
        ctx->discardOutput = 1;  // unpacked into nowhere, so a solid run keeps its window
    }
    bool unsupported = false;
    const int result = UnpackEntry(ctx, &unsupported);
    const bool callerOutput = CallerOwnsOutput(ctx);
    CloseOutput(ctx);
    if (createFailed) {
        Notify(ctx, ENTRY_CREATE_FAILED);
        return result;
    }
    if (!EntryPassed(ctx, collected)) {
        if (!ctx->memoryOutput && !ctx->verifyOnly && !callerOutput) DeleteFileByName(name);
        Notify(ctx, FailureStatus(ctx, unsupported));
        if (KeepGoing(ctx)) return result;
        return ctx->writeFailed ? EXTRACT_WRITE_FAILED : EXTRACT_BAD_CRC;
    }
    const EntryStatus status = unsupported ? ENTRY_UNSUPPORTED_METHOD : ENTRY_OK;
    if (ctx->memoryOutput) {
        // Bytes lost to a failed growth are never handed over as the entry.
        if (ctx->memoryLost || GrowBufferAppend(collected, "", 1) != 0 || !collected->data) {
            Notify(ctx, ENTRY_CREATE_FAILED);
            return EXTRACT_NO_COPY_BUFFER;
        }
        Notify(ctx, status);
        *stop = ctx->callback(name, collected->data, CollectedSize(ctx, h->unpackedSize),
                              ctx->userValue) != 0;
        return result;
    }
    if (!ctx->verifyOnly && !callerOutput)
        SetEntryTimeAndAttributes(name, h->dosDateTime, h->attributes);
    Notify(ctx, status);
    return result;
}

// The entry loop; the caller releases what it obtained.
int WalkEntries(ExtractContext* ctx, GrowBuffer* collected, char* name) {
    bool seenFileEntry = false;
    ctx->splitAfter = 0;
    for (;;) {
        if (!NextFileEntry(ctx)) return EndOfBlocks(ctx);
        int result = CheckFileEntry(ctx, &seenFileEntry);
        if (result != EXTRACT_OK) return result;
        if (ctx->observer && ctx->observer->headersOnly) {
            Notify(ctx, ENTRY_NOT_CHECKED);
            continue;
        }
        bool stop = false;
        result = ExtractEntry(ctx, name, collected, &stop);
        if (stop || result != EXTRACT_OK) return result;
    }
}

}  // namespace

ExtractContext* CreateExtractContext() {
    ExtractContext* ctx = static_cast<ExtractContext*>(AllocZeroed(sizeof(ExtractContext)));
    if (!ctx) return nullptr;
    for (int i = 0; i < 4; i++) ctx->audioTableRefs[i] = &ctx->audioTables[i];
    BuildCrcTable(ctx);
    return ctx;
}

void PrepareEntry(ExtractContext* ctx, uint32_t packedSize, uint32_t unpackedSize) {
    ctx->dataChecksum = ctx->archiveFormat == 1 ? 0 : 0xFFFFFFFFu;
    ctx->remainingPacked = packedSize;
    ctx->remainingUnpacked = static_cast<int32_t>(unpackedSize);
    ctx->audioSeen = 0;
    ctx->inputExhausted = 0;
    ctx->memoryLost = 0;
    ctx->writeFailed = 0;
}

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
    if (output) {
        ClearSystemError();
        const uint32_t written = WriteStream(output, data, n);
        if (written != n) NoteOutputFailure(ctx);
        return written;
    }
    if (CallerOwnsOutput(ctx)) {
        uint32_t systemError = 0;
        const uint32_t written =
            ctx->callerOutput.write(ctx->callerOutput.context, data, n, &systemError);
        if (written != n) NoteOutputFailure(ctx, systemError);
        return written;
    }
    if (ctx->memoryOutput) {
        // Past the limit the bytes are counted into the checksum, not held.
        const uint32_t held = ctx->memoryOutput->length;
        const uint32_t room = CollectedSize(ctx, UINT32_MAX) - held;
        const uint32_t kept = n < room ? n : room;
        if (GrowBufferAppend(ctx->memoryOutput, data, kept) != 0) ctx->memoryLost = 1;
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
    // A stream the caller gave is read from its start and stays open.
    const bool ownArchive = ctx->archive == nullptr;
    if (ownArchive) ctx->archive = OpenArchiveShared(ctx->archivePath);
    if (!ctx->archive || (!ownArchive && SeekStream(ctx->archive, 0, SEEK_FROM_START) != 0)) {
        result = BadArchive(ctx, BAD_ARCHIVE_OPEN_FAILED);
    } else if (LocateArchive(ctx) == 0) {
        result = BadArchive(ctx, ctx->badArchiveReason != BAD_ARCHIVE_NONE ? ctx->badArchiveReason
                                                                           : BAD_ARCHIVE_NOT_FOUND);
    } else if (!BeginBlockWalk(ctx)) {
        result = EXTRACT_BAD_ARCHIVE;
    } else if (!name) {
        result = EXTRACT_NO_CONTEXT;
    } else if (!(ctx->window = static_cast<uint8_t*>(AllocZeroed(kWindowSize)))) {
        result = EXTRACT_NO_WINDOW;
    } else {
        result = WalkEntries(ctx, &collected, name);
    }
    CloseStream(ctx->output);  // nothing is left open, however the run ended
    if (ownArchive) CloseStream(ctx->archive);
    ctx->archive = nullptr;
    FreeAndClear(&ctx->window);
    FreeAndClear(&name);
    GrowBufferRelease(&collected);
    return result;
}

namespace {

// One run over the archive at archivePath, or over the open archive stream
// when archivePath is null.
int Extract(const char* archivePath, Stream archive, EntryCallback callback, void* userValue,
            const ExtractObserver* observer, ExtractReport* report) {
    if (report) memset(report, 0, sizeof *report);
    ExtractContext* ctx = CreateExtractContext();
    if (!ctx) return EXTRACT_NO_CONTEXT;
    ctx->archivePath = archivePath;
    ctx->archive = archive;
    ctx->callback = callback;
    ctx->userValue = userValue;
    ctx->observer = observer;
    const int result = RunExtraction(ctx);
    if (report) {
        report->archiveOffset = ctx->archiveOffset;
        report->archiveFlags = ctx->mainHeader.archiveFlags;
        report->badArchiveReason = ctx->badArchiveReason;
        report->systemError = ctx->systemError;
    }
    FreeAndClear(&ctx);
    return result;
}

}  // namespace

int ExtractArchiveObserved(const char* archivePath, EntryCallback callback, void* userValue,
                           const ExtractObserver* observer, ExtractReport* report) {
    return Extract(archivePath, nullptr, callback, userValue, observer, report);
}

int ExtractArchiveFromStream(Stream archive, EntryCallback callback, void* userValue,
                             const ExtractObserver* observer, ExtractReport* report) {
    if (!archive) {
        if (report) {
            memset(report, 0, sizeof *report);
            report->badArchiveReason = BAD_ARCHIVE_OPEN_FAILED;
        }
        return EXTRACT_BAD_ARCHIVE;
    }
    return Extract(nullptr, archive, callback, userValue, observer, report);
}

int ExtractArchive(const char* archivePath, EntryCallback callback, void* userValue) {
    return ExtractArchiveObserved(archivePath, callback, userValue, nullptr, nullptr);
}
