// The engine's public face: ExtractArchive walks every file entry of the
// archive in a file and lets a callback decide where each one goes.
#pragma once
#include <cstdint>

#include "engine/stream.h"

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

// An entry's name as the callback gets it: at most 259 bytes (a longer
// stored name is cut) and a terminator. A path the callback writes there to
// take the entry has the same limit.
constexpr uint32_t kMaxNameBytes = 259;
constexpr uint32_t kNameBufferSize = kMaxNameBytes + 1;

// Both '\' and '/' separate the components of an entry's name or a path;
// names reach the callback with '\' only.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The search for an archive, which every caller that must know where the
// engine finds one uses (the packer's stub check, the build's check of the
// setup stubs). An archive at offset 0 starts with the new-form marker.
int StartsWithArchiveMarker(const uint8_t* bytes, uint32_t count);
// Behind a program (a self-extracting file): bytes are the file's from
// offset 7 on, count of them; the search reads up to file offset 250,005
// and takes the first 'R' that starts either the new-form marker with a
// main header's type byte 9 bytes on (an archive), or the old (1.x
// self-extractor) form with "RSFX" at file offsets 28..31 (*oldForm set: the
// engine refuses it). Returns that marker's file offset, or -1.
int32_t FindEmbeddedMarker(const uint8_t* bytes, uint32_t count, int* oldForm);

// callback(name, data, size, userValue). First call: data is null; leave the
// kNameBufferSize-byte name empty to skip the entry, put a byte 1..31 first
// to collect it in memory, or a path to write it to that file (a skipped
// entry is decoded only when a later entry of its solid run is wanted).
// Second call (memory entries that passed their checksum): data holds the
// bytes plus one NUL.
// A nonzero result ends the run.
typedef int (*EntryCallback)(char* name, const uint8_t* data, uint32_t size, void* userValue);

int ExtractArchive(const char* archivePath, EntryCallback callback, void* userValue);

// Bits of FileHeader::blockFlags.
constexpr uint16_t FLAG_HAS_DATA = 0x8000;  // a data area of packedSize bytes follows the header
constexpr uint16_t FLAG_SPLIT_BEFORE = 0x0001;
constexpr uint16_t FLAG_SPLIT_AFTER = 0x0002;
constexpr uint16_t FLAG_ENCRYPTED = 0x0004;
constexpr uint16_t FLAG_SOLID = 0x0010;
constexpr uint16_t FLAG_DICTIONARY_MASK = 0x00E0;  // all three set: a directory
// Bits of ExtractReport::archiveFlags (the main header's flags).
constexpr uint16_t ARCHIVE_VOLUME = 0x0001;
constexpr uint16_t ARCHIVE_SOLID = 0x0008;
// Bits of FileHeader::attributes (MS-DOS/Windows form).
constexpr uint32_t ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t ATTRIBUTE_HIDDEN = 0x02;
constexpr uint32_t ATTRIBUTE_SYSTEM = 0x04;
constexpr uint32_t ATTRIBUTE_LABEL = 0x08;
constexpr uint32_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t ATTRIBUTE_ARCHIVE = 0x20;
// FileHeader::method of a stored entry; 0x31..0x35 are compressed.
constexpr uint8_t METHOD_STORED = 0x30;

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
    void (*onEntry)(const FileHeader* header, const char* name, int32_t headerOffset,
                    void* userValue);
    // After the entry was unpacked (or passed over).
    void (*onEntryDone)(const FileHeader* header, const char* name, EntryStatus status,
                        void* userValue);
    int headersOnly;      // walk the headers, unpack nothing
    int verifySkipped;    // test the checksum of entries the callback skipped
    int keepGoing;        // a failed entry does not end the run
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

// Why a run returned EXTRACT_BAD_ARCHIVE, for messages.
enum BadArchiveReason {
    BAD_ARCHIVE_NONE = 0,
    BAD_ARCHIVE_OPEN_FAILED,
    BAD_ARCHIVE_NOT_FOUND,
    BAD_ARCHIVE_OLD_FORMAT,
    BAD_ARCHIVE_CONTINUED,       // first entry continues from a previous volume
    BAD_ARCHIVE_SPLIT,           // last entry continues in a next volume
    BAD_ARCHIVE_TOO_LARGE,       // an entry or position passes 2 GiB
    BAD_ARCHIVE_CUT,             // the file ends inside the archive
    BAD_ARCHIVE_HEADER_CHECK,    // a header of a marked archive fails its check value
    BAD_ARCHIVE_BAD_HEADER,      // a block header contradicts itself or the archive's extent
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
// The same over an archive the caller opened and keeps: the run reads it by
// positions from its start, whatever its current position, and leaves it
// open. A program that reads its own file opens it once this way, so every
// run reads the very file it was started from. A null stream is a file that
// could not be opened (BAD_ARCHIVE_OPEN_FAILED).
int ExtractArchiveFromStream(Stream archive, EntryCallback callback, void* userValue,
                             const ExtractObserver* observer, ExtractReport* report);
