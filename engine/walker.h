// The block walker: finds the archive in a file and walks its blocks one
// header at a time. It reads headers only; an entry's data is its owner's to
// read (BlockWalker::stream, from the header's end on).
#pragma once
#include <cstdint>

#include "engine/format.h"
#include "engine/stream.h"

// Where LocateArchive found an archive.
enum ArchiveClass {
    ARCHIVE_CLASS_NONE = 0,      // none (fault says why when it is known)
    ARCHIVE_CLASS_AT_START = 1,  // new-form marker at offset 0
    ARCHIVE_CLASS_VOLUME = 2,    // a volume of a multi-volume set, at 0 or embedded
    ARCHIVE_CLASS_EMBEDDED = 3,  // behind a program
};

// The blocks a walk stops at; it passes over every other.
enum BlockSelect : uint16_t {
    SELECT_FILE = BLOCK_FILE,
    SELECT_FILE_AND_SUB = 0x8000 | BLOCK_FILE,
};

struct BlockWalker {
    Stream stream;             // the owner opens it and closes it
    const uint32_t* crcTable;  // the CRC-32 byte table, for check values (checksum.h)
    // Where the archive is: its marker's position and the end of its bytes
    // (the length a marked archive declares, else the file's size); the walk
    // never reads at or past archiveEnd.
    int32_t archiveOffset;
    int64_t archiveEnd;
    bool marked;  // carries our marking, so it is read strictly (format.h)
    MainHeader mainHeader;
    // The block the walk stands at, the one after it, and its type (0: none).
    int32_t blockPosition;
    int32_t nextBlockPosition;
    uint8_t stopBlockType;
    // At a file header: the header and the entry's name, at most 259 bytes,
    // with '\' for every separator.
    FileHeader fileHeader;
    char entryName[kNameBufferSize];
    BadArchiveReason fault;  // why the walk cannot go on; BAD_ARCHIVE_NONE while it can
};

// Looks for the archive from the stream's start: at offset 0, else behind a
// program within the first 250,006 bytes. On a class other than NONE the
// main header is read and the stream stands behind it. The old form is
// refused (fault BAD_ARCHIVE_OLD_FORMAT), and so is a marker whose main
// header the file ends inside of (BAD_ARCHIVE_CUT).
[[nodiscard]] ArchiveClass LocateArchive(BlockWalker* walker);
// After LocateArchive: the archive's extent, the main header's check for a
// marked archive (and every other header's, before any is delivered), and
// the first block's position. False, with fault set, when the archive
// cannot be walked.
[[nodiscard]] bool BeginBlockWalk(BlockWalker* walker);
// The next block at nextBlockPosition that `select` stops at; returns the
// header bytes read (with the name), or 0 when the walk is over: at an end
// block or the archive's end, or with fault set when a header is invalid or
// the file ends inside one. A file header's name is read and normalized;
// at a sub-block fileHeader keeps the previous entry's header. Entries from
// hosts with codes from HOST_UNIX on get attributes made up from the
// directory flag (codes above it also read as host 0).
uint32_t ReadNextBlock(BlockWalker* walker, BlockSelect select);
