// The engine's public face: ExtractArchive walks every file entry of the
// archive in a file and lets a callback decide where each one goes. The
// archive's layout (headers, flags, attributes) is engine/format.h's.
#pragma once
#include <cstdint>

#include "engine/format.h"
#include "engine/stream.h"

// A run's result.
enum ExtractResult : int {
    EXTRACT_OK = 0,               // the blocks were used up, or the callback asked to stop
    EXTRACT_NO_CONTEXT = 1,       // no memory for the run's working record
    EXTRACT_BAD_ARCHIVE = 2,      // no usable archive (ExtractReport::badArchiveReason says why)
    EXTRACT_BAD_CRC = 3,          // an entry's bytes are not the ones its header promises
    EXTRACT_NO_WINDOW = 9,        // no memory for the 1 MiB window
    EXTRACT_NO_COPY_BUFFER = -1,  // no memory to copy a stored entry or to hand over a collected one
    EXTRACT_CREATE_FAILED = -5,   // the output the callback named could not be made
    // An entry's output could not be written whole (a full disk, a write or a
    // close that failed); its partial file is deleted.
    EXTRACT_WRITE_FAILED = -6,
};
// The callback protocol fixes these values; callers store them in an int.
static_assert(EXTRACT_OK == 0 && EXTRACT_NO_CONTEXT == 1 && EXTRACT_BAD_ARCHIVE == 2 && EXTRACT_BAD_CRC == 3 &&
              EXTRACT_NO_WINDOW == 9 && EXTRACT_NO_COPY_BUFFER == -1 && EXTRACT_CREATE_FAILED == -5 &&
              EXTRACT_WRITE_FAILED == -6);

// callback(name, data, size, userValue). First call: data is null; the
// callback answers through the kNameBufferSize-byte name, with the helpers
// below: SkipEntry (the name left empty), CollectEntry (a tag byte 1..31
// first: the entry is collected in memory), or a path to write it to that
// file (a skipped entry is decoded only when a later entry of its solid run
// is wanted). Second call (memory entries that passed their checksum): data
// holds the bytes plus one NUL, and the name still holds the tag
// (EntryTag).
// A nonzero result ends the run.
typedef int (*EntryCallback)(char* name, const uint8_t* data, uint32_t size, void* userValue);

// The tags a callback may give an entry it collects in memory.
constexpr uint8_t FIRST_COLLECT_TAG = 1;
constexpr uint8_t LAST_COLLECT_TAG = 31;
// The entry is not wanted.
inline void SkipEntry(char* name) { name[0] = '\0'; }
// The entry is collected in memory and handed to the second call with tag
// (FIRST_COLLECT_TAG to LAST_COLLECT_TAG) in place.
inline void CollectEntry(char* name, uint8_t tag) { name[0] = static_cast<char>(tag); }
// Whether the callback left the name empty.
inline bool IsSkipped(const char* name) { return name[0] == '\0'; }
// The tag of an entry collected in memory; 0 for one that is skipped or
// written to a path.
inline uint8_t EntryTag(const char* name) {
    const uint8_t first = static_cast<uint8_t>(name[0]);
    return first >= FIRST_COLLECT_TAG && first <= LAST_COLLECT_TAG ? first : 0;
}

// Its result is all a caller learns of the run.
[[nodiscard]] ExtractResult ExtractArchive(const char* archivePath, EntryCallback callback, void* userValue);

// Outcome of one entry, as an observer is told it.
enum EntryStatus {
    ENTRY_OK = 0,              // unpacked and its checksum matched
    ENTRY_NOT_CHECKED,         // skipped, or a directory or label; nothing tested
    ENTRY_BAD_CRC,             // unpacked, checksum differs
    ENTRY_TRUNCATED,           // packed data ended before the entry was complete
    ENTRY_UNSUPPORTED_METHOD,  // packed with the 1.5 method or older
    ENTRY_UNSUPPORTED_AUDIO,   // holds a multimedia (audio) block
    ENTRY_TOO_LARGE,           // 2 GiB or more
    ENTRY_CREATE_FAILED,       // the output file could not be created
    ENTRY_WRITE_FAILED,        // the output file could not be written whole
};

// A destination the caller made itself for a file entry
// (ExtractObserver::openOutput), such as a file it holds open by handle.
struct OutputSink {
    // Writes n bytes; returns how many reached the destination. Fewer is a
    // failure: *systemError then holds the system's code (0 when not known).
    uint32_t (*write)(void* context, const uint8_t* data, uint32_t n, uint32_t* systemError);
    void* context;
};

// Inspection hooks beside the callback protocol, for tools that need more
// than a name and a size. Every field may be left zero.
struct ExtractObserver {
    // Every file-header block, directories and labels included, before the
    // entry callback sees it. headerOffset is the block's file position.
    void (*onEntry)(const FileHeader* header, const char* name, int32_t headerOffset, void* userValue);
    // After the entry was unpacked (or passed over).
    void (*onEntryDone)(const FileHeader* header, const char* name, EntryStatus status, void* userValue);
    bool headersOnly;    // walk the headers, unpack nothing
    bool verifySkipped;  // test the checksum of entries the callback skipped
    bool keepGoing;      // a failed entry does not end the run
    // Nonzero: an entry collected in memory keeps at most this many bytes.
    // The rest is still unpacked and checked, but not held; the second call
    // gets the bytes kept and their count.
    uint32_t memoryLimit;
    // When set, a file entry whose first call left a path is written through
    // the sink this fills in, never to a file the engine makes: the engine
    // then neither creates, deletes nor sets the time or attributes of any
    // file for it. onEntryDone says what became of the entry; finishing or
    // discarding the output is the caller's. Returning false means the
    // output could not be made (*systemError: the system's code), as when
    // the engine cannot create a file.
    bool (*openOutput)(const char* name, const FileHeader* header, void* userValue, OutputSink* sink,
                       uint32_t* systemError);
};

// What a run found out about the file, beside its result.
struct ExtractReport {
    int32_t archiveOffset;  // where the archive marker starts
    uint16_t archiveFlags;  // the main header's flags
    BadArchiveReason badArchiveReason;
    // The system's error code (GetLastError on Windows, errno elsewhere) of
    // an output that could not be created or written; 0 when not known.
    uint32_t systemError;
};

// ExtractArchive with an observer; with a null observer and report it is
// ExtractArchive. report, when given, is filled in whatever the result. An
// observer that walks the headers of an archive it knows may leave the
// result unread; every other caller looks at it.
ExtractResult ExtractArchiveObserved(const char* archivePath, EntryCallback callback, void* userValue,
                                     const ExtractObserver* observer, ExtractReport* report);
// The same over an archive the caller opened and keeps: the run reads it by
// positions from its start, whatever its current position, and leaves it
// open. A program that reads its own file opens it once this way, so every
// run reads the very file it was started from. A null stream is a file that
// could not be opened (BAD_ARCHIVE_OPEN_FAILED).
[[nodiscard]] ExtractResult ExtractArchiveFromStream(Stream archive, EntryCallback callback, void* userValue,
                                                     const ExtractObserver* observer, ExtractReport* report);
