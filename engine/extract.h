// The engine's public face: ExtractArchive walks every file entry of the
// archive in a file and lets a callback decide where each one goes.
#pragma once
#include <cstdint>

constexpr int EXTRACT_OK = 0;
constexpr int EXTRACT_NO_CONTEXT = 1;
constexpr int EXTRACT_BAD_ARCHIVE = 2;
constexpr int EXTRACT_BAD_CRC = 3;
constexpr int EXTRACT_NO_WINDOW = 9;
constexpr int EXTRACT_NO_COPY_BUFFER = -1;
constexpr int EXTRACT_CREATE_FAILED = -5;
// An entry's output could not be written whole (a full disk, a write or a
// close that failed); its partial file is deleted.
constexpr int EXTRACT_WRITE_FAILED = -6;

// callback(name, data, size, userValue). First call: data is null; leave the
// 260-byte name empty to skip the entry, put a byte 1..31 first to collect it
// in memory, or a path to write it to that file. Second call (memory entries
// that passed their checksum): data holds the bytes plus one NUL.
// A nonzero result ends the run.
typedef int (*EntryCallback)(char* name, const uint8_t* data, uint32_t size, void* userValue);

int ExtractArchive(const char* archivePath, EntryCallback callback, void* userValue);

// Decoded fixed part of a file header (also used for every other block).
struct FileHeader {
    uint16_t headerCrc;
    uint8_t blockType;
    uint16_t blockFlags;
    uint16_t headerSize;
    uint32_t packedSize;
    uint32_t unpackedSize;
    uint8_t hostSystem;
    uint32_t fileCrc;
    uint32_t dosDateTime;
    uint8_t unpackVersion;
    uint8_t method;
    uint16_t nameLength;
    uint32_t attributes;
};

// Outcome of one entry, as an observer is told it.
enum EntryStatus {
    ENTRY_OK = 0,                 // unpacked and its checksum matched
    ENTRY_NOT_CHECKED,            // skipped, or a directory or label; nothing tested
    ENTRY_BAD_CRC,                // unpacked, checksum differs
    ENTRY_TRUNCATED,              // packed data ended before the entry was complete
    ENTRY_UNSUPPORTED_METHOD,     // packed with the 1.5 method or older
    ENTRY_UNSUPPORTED_AUDIO,      // holds a multimedia (audio) block
    ENTRY_TOO_LARGE,              // 2 GiB or more
    ENTRY_CREATE_FAILED,          // the output file could not be created
    ENTRY_WRITE_FAILED,           // the output file could not be written whole
};

// Inspection hooks beside the callback protocol, for tools that need more
// than a name and a size. Every field may be left zero.
struct ExtractObserver {
    // Every file-header block, directories and labels included, before the
    // entry callback sees it. headerOffset is the block's file position.
    void (*onEntry)(const FileHeader* header, const char* name, int32_t headerOffset,
                    void* userValue);
    // After the entry was unpacked (or passed over).
    void (*onEntryDone)(const FileHeader* header, const char* name, EntryStatus status,
                        void* userValue);
    int headersOnly;      // walk the headers, unpack nothing
    int verifySkipped;    // test the checksum of entries the callback skipped
    int keepGoing;        // a failed entry does not end the run
};

// Why a run returned EXTRACT_BAD_ARCHIVE, for messages.
enum BadArchiveReason {
    BAD_ARCHIVE_NONE = 0,
    BAD_ARCHIVE_OPEN_FAILED,
    BAD_ARCHIVE_NOT_FOUND,
    BAD_ARCHIVE_OLD_FORMAT,
    BAD_ARCHIVE_CONTINUED,       // first entry continues from a previous volume
    BAD_ARCHIVE_SPLIT,           // last entry continues in a next volume
    BAD_ARCHIVE_TOO_LARGE,       // an entry or position passes 2 GiB
};

// What a run found out about the file, beside its result code.
struct ExtractReport {
    int32_t archiveOffset;         // where the archive marker starts
    uint16_t archiveFlags;         // the main header's flags
    BadArchiveReason badArchiveReason;
    // The system's error code (GetLastError on Windows, errno elsewhere) of
    // an output that could not be created or written; 0 when not known.
    uint32_t systemError;
};

// ExtractArchive with an observer; with a null observer and report it is
// ExtractArchive. report, when given, is filled in whatever the result.
int ExtractArchiveObserved(const char* archivePath, EntryCallback callback, void* userValue,
                           const ExtractObserver* observer, ExtractReport* report);
