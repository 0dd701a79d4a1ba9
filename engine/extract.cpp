// The extraction driver: walks the file entries, asks the callback where each
// goes, unpacks it there and tests its checksum. It owns one of each of the
// engine's parts for the run: the block walker, the decoder and its window,
// the CRC tables and the buffer that collects memory entries.
#include "engine/extract.h"

#include <cstring>

#include "engine/checksum.h"
#include "engine/decoder.h"
#include "engine/filetimes.h"
#include "engine/memory.h"
#include "engine/walker.h"

namespace {

constexpr uint32_t kCopyBufferSize = 32768;

// Where the current entry's bytes go.
enum EntryOutput {
    OUTPUT_NOWHERE,     // dropped unchecked: decoded only to keep a solid run's window
    OUTPUT_CHECK_ONLY,  // dropped after the checksum: a skipped entry being verified
    OUTPUT_MEMORY,      // collected in the run's buffer for the callback's second call
    OUTPUT_FILE,        // written to the file the callback named
    OUTPUT_CALLER,      // written through the caller's sink (ExtractObserver::openOutput)
};

// The run's working record, made only by CreateExtractContext.
struct ExtractContext {
    // What the caller gave. archivePath is null when the caller holds the
    // stream (then walker.stream is the caller's and stays open).
    const char* archivePath;
    EntryCallback callback;
    void* userValue;
    const ExtractObserver* observer;
    // The run's parts.
    BlockWalker walker;
    LzDecoder decoder;
    CrcTables crc;
    GrowBuffer collected;
    // Across entries.
    BadArchiveReason badArchiveReason;
    uint32_t systemError;  // the system's code of the first output failure
    bool splitAfter;       // the latest entry continues in a next volume
    // Block position of the first entry, skipped by the callback, whose
    // decoding has been put off (0: none; a file block never starts at 0,
    // where the marker is). Every compressed entry from there to the current
    // one was skipped; they are decoded when a later entry of the same solid
    // run is wanted, and never when none is.
    int32_t deferredFrom;
    // The current entry: its destination, the packed bytes still to read, the
    // running CRC-32 register of what its destination accepted, and how its
    // unpacking went.
    EntryOutput output;
    Stream file;              // OUTPUT_FILE
    OutputSink callerOutput;  // OUTPUT_CALLER
    uint32_t remainingPacked;
    uint32_t dataChecksum;
    DecodeOutcome unpacked;  // a stored entry cut short counts as DECODE_INPUT_ENDED
    bool memoryLost;         // collecting it ran out of memory
    bool writeFailed;        // its output could not be written whole
};

bool IsMemoryCode(const char* name) { return EntryTag(name) != 0; }

bool KeepGoing(const ExtractContext* ctx) { return ctx->observer && ctx->observer->keepGoing; }
bool VerifySkipped(const ExtractContext* ctx) { return ctx->observer && ctx->observer->verifySkipped; }

const FileHeader* Header(const ExtractContext* ctx) { return &ctx->walker.fileHeader; }
bool IsDirectory(const FileHeader* h) { return (h->attributes & ATTRIBUTE_DIRECTORY) != 0; }
bool IsLabel(const FileHeader* h) { return (h->attributes & ATTRIBUTE_LABEL) != 0; }
// Packed with the 1.5 method or older: the engine unpacks nothing of it.
bool IsUnsupported(const FileHeader* h) { return h->method != METHOD_STORED && h->unpackVersion <= kLastOldVersion; }
// Decoded through the window, which the next entry of a solid run goes on
// from. Stored entries are copied past it and leave it as it was.
bool UsesWindow(const FileHeader* h) { return h->method != METHOD_STORED && !IsUnsupported(h); }
bool IsSolid(const FileHeader* h) { return (h->blockFlags & FLAG_SOLID) != 0; }
// The bytes of an entry that its memory collection holds.
uint32_t CollectedSize(const ExtractContext* ctx, uint32_t unpackedSize) {
    const uint32_t limit = ctx->observer ? ctx->observer->memoryLimit : 0;
    return limit != 0 && limit < unpackedSize ? limit : unpackedSize;
}

void Notify(ExtractContext* ctx, EntryStatus status) {
    if (ctx->observer && ctx->observer->onEntryDone)
        ctx->observer->onEntryDone(Header(ctx), ctx->walker.entryName, status, ctx->userValue);
}

ExtractResult BadArchive(ExtractContext* ctx, BadArchiveReason reason) {
    ctx->badArchiveReason = reason;
    return EXTRACT_BAD_ARCHIVE;
}

// Remembers that the entry's output did not reach its destination whole, and
// the system's code for the run's first such failure. The failing operation
// was preceded by ClearSystemError.
void NoteOutputFailure(ExtractContext* ctx, uint32_t systemError) {
    if (ctx->systemError == 0) ctx->systemError = systemError;
    ctx->writeFailed = true;
}
void NoteOutputFailure(ExtractContext* ctx) { NoteOutputFailure(ctx, LastSystemError()); }

// ---- The entry's bytes: packed ones in, unpacked ones out ------------------

// Packed bytes of the current entry, never past its data area; 0 when none
// are left or the file ends first (even after some were placed).
uint32_t ReadPacked(ExtractContext* ctx, uint8_t* buffer, uint32_t n) {
    uint32_t total = 0;
    while (n > 0 && ctx->remainingPacked > 0) {
        const uint32_t want = n < ctx->remainingPacked ? n : ctx->remainingPacked;
        const uint32_t got = ReadStream(ctx->walker.stream, buffer, want);
        if (got == 0) return 0;
        total += got;
        buffer += got;
        n -= got;
        ctx->remainingPacked -= got;
    }
    return total;
}

// Unpacked bytes to the entry's destination; the checksum covers exactly the
// bytes the destination accepted, so a short write fails the entry.
void WriteUnpacked(ExtractContext* ctx, const uint8_t* data, uint32_t n) {
    uint32_t accepted = n;
    switch (ctx->output) {
    case OUTPUT_NOWHERE: return;
    case OUTPUT_CHECK_ONLY: break;
    case OUTPUT_MEMORY: {
        // Past the limit the bytes are counted into the checksum, not held.
        const uint32_t room = CollectedSize(ctx, UINT32_MAX) - ctx->collected.length;
        const uint32_t kept = n < room ? n : room;
        if (GrowBufferAppend(&ctx->collected, data, kept) != 0) ctx->memoryLost = true;
        break;
    }
    case OUTPUT_FILE:
        ClearSystemError();
        accepted = WriteStream(ctx->file, data, n);
        if (accepted != n) NoteOutputFailure(ctx);
        break;
    case OUTPUT_CALLER: {
        uint32_t systemError = 0;
        accepted = ctx->callerOutput.write(ctx->callerOutput.context, data, n, &systemError);
        if (accepted != n) NoteOutputFailure(ctx, systemError);
        break;
    }
    }
    ctx->dataChecksum = UpdateCrc32(&ctx->crc, ctx->dataChecksum, data, accepted);
}

// Resets what an entry's unpacking keeps.
void PrepareEntry(ExtractContext* ctx) {
    ctx->dataChecksum = 0xFFFFFFFFu;
    ctx->remainingPacked = Header(ctx)->packedSize;
    ctx->unpacked = DECODE_COMPLETE;
    ctx->memoryLost = false;
    ctx->writeFailed = false;
}

// A stored entry, in chunks. Packed bytes beyond its size are read and
// dropped; a data area shorter than the entry leaves bytes missing, whatever
// the checksum of those that are there says.
ExtractResult CopyStored(ExtractContext* ctx) {
    uint32_t remaining = Header(ctx)->unpackedSize;
    uint8_t* buffer = static_cast<uint8_t*>(AllocZeroed(kCopyBufferSize));
    const ExtractResult result = buffer ? EXTRACT_OK : EXTRACT_NO_COPY_BUFFER;
    while (buffer) {
        uint32_t n = ReadPacked(ctx, buffer, kCopyBufferSize);
        if (n == 0) break;
        if (remaining < n) n = remaining;
        WriteUnpacked(ctx, buffer, n);
        remaining -= n;
    }
    FreeAndClear(&buffer);
    if (remaining > 0) ctx->unpacked = DECODE_INPUT_ENDED;
    return result;
}

// Unpacks the entry from its data area into its destination. *unsupported
// when the entry's method is one this engine does not unpack.
ExtractResult UnpackEntry(ExtractContext* ctx, bool* unsupported) {
    const FileHeader* h = Header(ctx);
    PrepareEntry(ctx);
    SeekStream(ctx->walker.stream, ctx->walker.blockPosition + h->headerSize, SEEK_FROM_START);
    *unsupported = false;
    if (h->method == METHOD_STORED) return CopyStored(ctx);
    if (IsUnsupported(h))
        *unsupported = true;  // nothing is unpacked
    else
        ctx->unpacked = DecodeEntry(&ctx->decoder, h->unpackedSize, IsSolid(h));
    return EXTRACT_OK;
}

// ---- One entry -------------------------------------------------------------

// The next file entry, passing over sub-blocks. False at the end of the
// blocks or for a bad archive (then the walker's fault is set).
bool NextFileEntry(ExtractContext* ctx) {
    for (;;) {
        if (ReadNextBlock(&ctx->walker, SELECT_FILE_AND_SUB) == 0) return false;
        if (ctx->walker.stopBlockType == BLOCK_FILE) return true;
    }
}

// The run's result once the blocks have ended.
ExtractResult EndOfBlocks(ExtractContext* ctx) {
    if (ctx->walker.fault != BAD_ARCHIVE_NONE) return BadArchive(ctx, ctx->walker.fault);
    // A split entry is never complete here: there is no next volume.
    if (ctx->splitAfter) return BadArchive(ctx, BAD_ARCHIVE_SPLIT);
    return EXTRACT_OK;
}

// The tests an entry's header must pass before anything of it is touched;
// the observer sees the header in between.
ExtractResult CheckFileEntry(ExtractContext* ctx, bool* seenFileEntry) {
    const FileHeader* h = Header(ctx);
    if (!*seenFileEntry && (h->blockFlags & FLAG_SPLIT_BEFORE)) return BadArchive(ctx, BAD_ARCHIVE_CONTINUED);
    *seenFileEntry = true;
    ctx->splitAfter = (h->blockFlags & FLAG_SPLIT_AFTER) != 0;
    if (ctx->observer && ctx->observer->onEntry)
        ctx->observer->onEntry(h, ctx->walker.entryName, ctx->walker.blockPosition, ctx->userValue);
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
    const FileHeader* h = Header(ctx);
    if (IsDirectory(h)) {
        SkipEntry(name);
    } else {
        memcpy(name, ctx->walker.entryName, kNameBufferSize);
        if (ctx->callback(name, nullptr, h->unpackedSize, ctx->userValue) != 0) return true;
    }
    name[kMaxNameBytes] = '\0';  // the callback may write at most 259 bytes
    return false;
}

// Points the entry's output where the name says: only through the checksum
// (an empty name, when skipped entries are verified), memory, the caller's
// sink, or a new file.
ExtractResult OpenDestination(ExtractContext* ctx, const char* name) {
    ctx->file = nullptr;
    ctx->callerOutput = OutputSink{};
    if (IsSkipped(name)) {
        ctx->output = OUTPUT_CHECK_ONLY;
        return EXTRACT_OK;
    }
    if (IsMemoryCode(name)) {
        ctx->output = OUTPUT_MEMORY;
        GrowBufferReset(&ctx->collected);
        return EXTRACT_OK;
    }
    ctx->output = OUTPUT_NOWHERE;  // until the destination is made
    if (ctx->observer && ctx->observer->openOutput) {
        uint32_t systemError = 0;
        OutputSink sink = {};
        if (ctx->observer->openOutput(name, Header(ctx), ctx->userValue, &sink, &systemError) && sink.write) {
            ctx->callerOutput = sink;
            ctx->output = OUTPUT_CALLER;
            return EXTRACT_OK;
        }
        if (ctx->systemError == 0) ctx->systemError = systemError;
        return EXTRACT_CREATE_FAILED;
    }
    ClearSystemError();
    ctx->file = CreateOutputStream(name);
    if (ctx->file) {
        ctx->output = OUTPUT_FILE;
        return EXTRACT_OK;
    }
    if (ctx->systemError == 0) ctx->systemError = LastSystemError();
    return EXTRACT_CREATE_FAILED;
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
ExtractResult PassOverSkipped(ExtractContext* ctx) {
    const FileHeader* h = Header(ctx);
    if (UsesWindow(h) && (!IsSolid(h) || ctx->deferredFrom == 0)) ctx->deferredFrom = ctx->walker.blockPosition;
    Notify(ctx, IsUnsupported(h) ? ENTRY_UNSUPPORTED_METHOD : ENTRY_NOT_CHECKED);
    return EXTRACT_OK;
}

// Before the current entry is decoded: the skipped entries whose window it
// goes on from are decoded, in order and into nowhere, by walking their
// headers again from deferredFrom. Then the window, tables and distances
// are what decoding every entry in its turn would have left. An entry that
// starts a new solid run depends on none of them.
void DecodeDeferred(ExtractContext* ctx) {
    if (!UsesWindow(Header(ctx))) return;
    const int32_t from = ctx->deferredFrom;
    ctx->deferredFrom = 0;
    if (from == 0 || !IsSolid(Header(ctx))) return;
    BlockWalker* w = &ctx->walker;
    BlockWalker current = *w;
    ctx->output = OUTPUT_NOWHERE;
    w->nextBlockPosition = from;
    // These headers passed before; the walk stops at the current entry.
    while (ReadNextBlock(w, SELECT_FILE_AND_SUB) != 0 && w->blockPosition < current.blockPosition) {
        const FileHeader* h = &w->fileHeader;
        bool unsupported = false;
        if (w->stopBlockType == BLOCK_FILE && !IsDirectory(h) && !IsLabel(h) && UsesWindow(h))
            UnpackEntry(ctx, &unsupported);
    }
    current.fault = w->fault;
    *w = current;
}

// Hands the file's buffered bytes to the system and closes it: a flush or a
// close that fails leaves a file that does not hold what was written.
void CloseOutput(ExtractContext* ctx) {
    ctx->callerOutput = OutputSink{};  // the caller's, to finish or discard
    if (!ctx->file) return;
    ClearSystemError();
    if (FlushStream(ctx->file) != 0) NoteOutputFailure(ctx);
    ClearSystemError();
    if (CloseStream(ctx->file) != 0) NoteOutputFailure(ctx);
    ctx->file = nullptr;
}

// Whether the entry's bytes reached their destination whole and are what its
// header promises.
bool EntryPassed(ExtractContext* ctx) {
    const FileHeader* h = Header(ctx);
    if (ctx->writeFailed) return false;
    // The second call promises the callback unpackedSize bytes: an entry
    // that produced fewer is never handed over as complete.
    if (ctx->output == OUTPUT_MEMORY && !ctx->memoryLost &&
        ctx->collected.length < CollectedSize(ctx, h->unpackedSize)) {
        if (ctx->unpacked == DECODE_COMPLETE) ctx->unpacked = DECODE_INPUT_ENDED;
        return false;
    }
    if (ctx->unpacked == DECODE_INPUT_ENDED) return false;
    return ctx->dataChecksum == ~h->fileCrc;
}

EntryStatus FailureStatus(const ExtractContext* ctx, bool unsupported) {
    if (ctx->writeFailed) return ENTRY_WRITE_FAILED;
    if (unsupported) return ENTRY_UNSUPPORTED_METHOD;
    if (ctx->unpacked == DECODE_AUDIO) return ENTRY_UNSUPPORTED_AUDIO;
    if (ctx->unpacked == DECODE_INPUT_ENDED) return ENTRY_TRUNCATED;
    return ENTRY_BAD_CRC;
}

// One file entry whose header passed: offered to the callback, unpacked into
// the destination it chose, tested, then handed over or removed. Returns the
// run's result; *stop ends the run with it.
ExtractResult ExtractEntry(ExtractContext* ctx, char* name, bool* stop) {
    const FileHeader* h = Header(ctx);
    *stop = OfferEntry(ctx, name);
    if (*stop) return EXTRACT_OK;
    if (IsDirectory(h) || IsLabel(h)) {
        Notify(ctx, ENTRY_NOT_CHECKED);  // a label is offered but never written
        return EXTRACT_OK;
    }
    if (IsSkipped(name) && !VerifySkipped(ctx)) return PassOverSkipped(ctx);
    DecodeDeferred(ctx);
    const bool createFailed = OpenDestination(ctx, name) == EXTRACT_CREATE_FAILED;
    if (createFailed && !KeepGoing(ctx)) {
        Notify(ctx, ENTRY_CREATE_FAILED);
        return EXTRACT_CREATE_FAILED;
    }
    // Unpacked even when its destination could not be made (into nowhere),
    // so a solid run keeps its window.
    bool unsupported = false;
    const ExtractResult result = UnpackEntry(ctx, &unsupported);
    const EntryOutput output = ctx->output;
    CloseOutput(ctx);
    if (createFailed) {
        Notify(ctx, ENTRY_CREATE_FAILED);
        return result;
    }
    if (!EntryPassed(ctx)) {
        if (output == OUTPUT_FILE) DeleteFileByName(name);
        Notify(ctx, FailureStatus(ctx, unsupported));
        if (KeepGoing(ctx)) return result;
        return ctx->writeFailed ? EXTRACT_WRITE_FAILED : EXTRACT_BAD_CRC;
    }
    const EntryStatus status = unsupported ? ENTRY_UNSUPPORTED_METHOD : ENTRY_OK;
    if (output == OUTPUT_MEMORY) {
        // Bytes lost to a failed growth are never handed over as the entry.
        GrowBuffer* collected = &ctx->collected;
        if (ctx->memoryLost || GrowBufferAppend(collected, "", 1) != 0 || !collected->data) {
            Notify(ctx, ENTRY_CREATE_FAILED);
            return EXTRACT_NO_COPY_BUFFER;
        }
        Notify(ctx, status);
        *stop = ctx->callback(name, collected->data, CollectedSize(ctx, h->unpackedSize), ctx->userValue) != 0;
        return result;
    }
    if (output == OUTPUT_FILE) SetEntryTimeAndAttributes(name, h->dosDateTime, h->attributes);
    Notify(ctx, status);
    return result;
}

// The entry loop.
ExtractResult WalkEntries(ExtractContext* ctx, char* name) {
    bool seenFileEntry = false;
    for (;;) {
        if (!NextFileEntry(ctx)) return EndOfBlocks(ctx);
        ExtractResult result = CheckFileEntry(ctx, &seenFileEntry);
        if (result != EXTRACT_OK) return result;
        if (ctx->observer && ctx->observer->headersOnly) {
            Notify(ctx, ENTRY_NOT_CHECKED);
            continue;
        }
        bool stop = false;
        result = ExtractEntry(ctx, name, &stop);
        if (stop || result != EXTRACT_OK) return result;
    }
}

// ---- The run ---------------------------------------------------------------

// A zero-filled context with its parts connected and the CRC tables built,
// or null.
ExtractContext* CreateExtractContext() {
    ExtractContext* ctx = static_cast<ExtractContext*>(AllocZeroed(sizeof(ExtractContext)));
    if (!ctx) return nullptr;
    BuildCrcTables(&ctx->crc);
    ctx->walker.crcTable = ctx->crc.table;
    ctx->decoder.source = {
        [](void* c, uint8_t* buffer, uint32_t n) { return ReadPacked(static_cast<ExtractContext*>(c), buffer, n); },
        ctx};
    ctx->decoder.sink = {
        [](void* c, const uint8_t* data, uint32_t n) { WriteUnpacked(static_cast<ExtractContext*>(c), data, n); }, ctx};
    return ctx;
}

// Opens (or rewinds) the archive, finds it, obtains the window and walks the
// entries; everything it obtained is released however it ends.
ExtractResult RunExtraction(ExtractContext* ctx) {
    BlockWalker* w = &ctx->walker;
    char* name = static_cast<char*>(AllocZeroed(kNameBufferSize));
    ExtractResult result = EXTRACT_OK;
    // A stream the caller gave is read from its start and stays open.
    const bool ownArchive = ctx->archivePath != nullptr;
    if (ownArchive) w->stream = OpenArchiveShared(ctx->archivePath);
    if (!w->stream || (!ownArchive && SeekStream(w->stream, 0, SEEK_FROM_START) != 0)) {
        result = BadArchive(ctx, BAD_ARCHIVE_OPEN_FAILED);
    } else if (LocateArchive(w) == ARCHIVE_CLASS_NONE) {
        result = BadArchive(ctx, w->fault != BAD_ARCHIVE_NONE ? w->fault : BAD_ARCHIVE_NOT_FOUND);
    } else if (!BeginBlockWalk(w)) {
        result = BadArchive(ctx, w->fault);
    } else if (!name) {
        result = EXTRACT_NO_CONTEXT;
    } else if (!(ctx->decoder.window = static_cast<uint8_t*>(AllocZeroed(kWindowSize)))) {
        result = EXTRACT_NO_WINDOW;
    } else {
        result = WalkEntries(ctx, name);
    }
    CloseStream(ctx->file);  // nothing is left open, however the run ended
    if (ownArchive) CloseStream(w->stream);
    w->stream = nullptr;
    FreeAndClear(&ctx->decoder.window);
    FreeAndClear(&name);
    GrowBufferRelease(&ctx->collected);
    return result;
}

// One run over the archive at archivePath, or over the open archive stream
// when archivePath is null.
ExtractResult Extract(const char* archivePath, Stream archive, EntryCallback callback, void* userValue,
                      const ExtractObserver* observer, ExtractReport* report) {
    if (report) memset(report, 0, sizeof *report);
    ExtractContext* ctx = CreateExtractContext();
    if (!ctx) return EXTRACT_NO_CONTEXT;
    ctx->archivePath = archivePath;
    ctx->walker.stream = archive;
    ctx->callback = callback;
    ctx->userValue = userValue;
    ctx->observer = observer;
    const ExtractResult result = RunExtraction(ctx);
    if (report) {
        report->archiveOffset = ctx->walker.archiveOffset;
        report->archiveFlags = ctx->walker.mainHeader.archiveFlags;
        report->badArchiveReason = ctx->badArchiveReason;
        report->systemError = ctx->systemError;
    }
    FreeAndClear(&ctx);
    return result;
}

}  // namespace

ExtractResult ExtractArchiveObserved(const char* archivePath, EntryCallback callback, void* userValue,
                                     const ExtractObserver* observer, ExtractReport* report) {
    return Extract(archivePath, nullptr, callback, userValue, observer, report);
}

ExtractResult ExtractArchiveFromStream(Stream archive, EntryCallback callback, void* userValue,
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

ExtractResult ExtractArchive(const char* archivePath, EntryCallback callback, void* userValue) {
    return ExtractArchiveObserved(archivePath, callback, userValue, nullptr, nullptr);
}
