// The archive's layout on disk (RAR blocks of format versions 1.5 to 2.0),
// shared by everything that reads or writes it: the marker, the main header,
// block and file headers, their flags, sizes and check values, and the
// marking of our own archives. The only place these bytes are described.
#pragma once
#include <cstdint>

// ---- Marker --------------------------------------------------------------

// The new-form marker, "Rar!" 1A 07 00. Writers use it whole; readers search
// for 'R' followed by kNewMarkerTail, so that the setup stub, which searches
// its own file, never holds a whole marker in its image.
constexpr uint8_t kArchiveMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
extern const uint8_t kNewMarkerTail[6];
// The old form, "RE~^" (1.x self-extractors, with "RSFX" at file offsets
// 28..31): recognised only to be refused.
extern const uint8_t kOldMarkerTail[3];

constexpr uint32_t kMarkerSize = 7;
constexpr uint32_t kMainHeaderSize = 13;
constexpr uint32_t kArchiveHeadSize = kMarkerSize + kMainHeaderSize;  // marker and main header
constexpr uint32_t kBlockHeaderMinSize = 7;                           // check value, type, flags, size
constexpr uint32_t kDataHeaderMinSize = 11;                           // ... and the data area's size
constexpr uint32_t kFileHeaderFixedSize = 32;                         // the fixed fields; the name follows
// An archive behind a program is found only within the file's first
// 250,006 bytes: the search reads file offsets 7 to 250,005.
constexpr uint32_t kSearchBufferSize = 250000;
constexpr uint32_t kSearchLimit = kMarkerSize + kSearchBufferSize - 1;

// True when the bytes start with the new-form marker.
bool StartsWithArchiveMarker(const uint8_t* bytes, uint32_t count);
// The search behind a program: bytes are the file's from offset 7 on, count of
// them; it looks up to file offset 250,005 and takes the first 'R' that starts
// either the new-form marker with a main header's type byte 9 bytes on, or
// the old form with "RSFX" at file offsets 28..31 (*oldForm set). Returns
// that marker's file offset, or -1.
int32_t FindEmbeddedMarker(const uint8_t* bytes, uint32_t count, bool* oldForm);

// ---- Blocks --------------------------------------------------------------

constexpr uint8_t BLOCK_MAIN = 0x73;
constexpr uint8_t BLOCK_FILE = 0x74;
constexpr uint8_t BLOCK_SUB = 0x77;
constexpr uint8_t BLOCK_END = 0x7B;

// The main header, 13 bytes behind the marker.
struct MainHeader {
    uint16_t headerCrc;
    uint8_t blockType;
    uint16_t archiveFlags;
    uint16_t headerSize;  // of the whole main-header block; the next block follows it
    uint16_t reserved1;   // kArchiveTag in our archives
    uint32_t reserved2;   // the archive's length in our archives
};
// Bits of MainHeader::archiveFlags.
constexpr uint16_t ARCHIVE_VOLUME = 0x0001;
constexpr uint16_t ARCHIVE_SOLID = 0x0008;

// The fixed part of a file header; every other block is read with the same
// layout (its first 7 bytes are common to all blocks).
struct FileHeader {
    uint16_t headerCrc;
    uint8_t blockType;
    uint16_t blockFlags;
    uint16_t headerSize;  // at least 7; bytes after the name are skipped
    uint32_t packedSize;  // of the data area behind the header (with FLAG_HAS_DATA)
    uint32_t unpackedSize;
    uint8_t hostSystem;
    uint32_t fileCrc;      // CRC-32 of the unpacked data
    uint32_t dosDateTime;  // MS-DOS form: time in the low 16 bits, date in the high
    uint8_t unpackVersion;
    uint8_t method;
    uint16_t nameLength;
    uint32_t attributes;  // MS-DOS/Windows bits
};
void DecodeMainHeader(const uint8_t raw[kMainHeaderSize], MainHeader* header);
void DecodeFileHeader(const uint8_t raw[kFileHeaderFixedSize], FileHeader* header);

// Bits of FileHeader::blockFlags.
constexpr uint16_t FLAG_HAS_DATA = 0x8000;      // any block: a data area of packedSize bytes follows
constexpr uint16_t FLAG_SPLIT_BEFORE = 0x0001;  // continues from a previous volume
constexpr uint16_t FLAG_SPLIT_AFTER = 0x0002;   // continues in the next volume
constexpr uint16_t FLAG_ENCRYPTED = 0x0004;
constexpr uint16_t FLAG_SOLID = 0x0010;            // goes on from the previous entry's decoder state
constexpr uint16_t FLAG_DICTIONARY_MASK = 0x00E0;  // the window size; all three set: a directory
constexpr uint16_t FLAG_WINDOW_1024K = 0x0080;
// FileHeader::hostSystem: codes up to HOST_WINDOWS keep their attributes;
// from HOST_UNIX on they are made up from the directory flag.
constexpr uint8_t HOST_WINDOWS = 2;
constexpr uint8_t HOST_UNIX = 3;
// Bits of FileHeader::attributes.
constexpr uint32_t ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t ATTRIBUTE_HIDDEN = 0x02;
constexpr uint32_t ATTRIBUTE_SYSTEM = 0x04;
constexpr uint32_t ATTRIBUTE_LABEL = 0x08;
constexpr uint32_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t ATTRIBUTE_ARCHIVE = 0x20;
// FileHeader::method: stored, or compressed from fastest (0x31) to best (0x35).
constexpr uint8_t METHOD_STORED = 0x30;
constexpr uint8_t METHOD_FASTEST = 0x31;
constexpr uint8_t METHOD_BEST = 0x35;
// FileHeader::unpackVersion: the version-2.0 method is 20; 15 and below are
// the 1.5 method, which this engine does not unpack.
constexpr uint8_t kUnpackVersion20 = 20;
constexpr uint8_t kLastOldVersion = 15;

// An entry's name as stored: at most 259 bytes are kept (a longer one is
// cut), held with a terminator.
constexpr uint32_t kMaxNameBytes = 259;
constexpr uint32_t kNameBufferSize = kMaxNameBytes + 1;
// Both '\' and '/' separate the components of a stored name; names
// are delivered with '\' only.
inline bool IsStoredNameSeparator(char c) { return c == '\\' || c == '/'; }

// ---- Check values --------------------------------------------------------

// A header's check value is the low 16 bits of the CRC-32 of the header from
// its byte kCheckedFrom on (everything but the check value itself).
constexpr uint32_t kCheckedFrom = 2;
inline uint16_t CheckValueOfCrc(uint32_t crc32) { return static_cast<uint16_t>(crc32); }

// ---- Our marking ---------------------------------------------------------

// The main header's two unused fields mark our own archives: reserved1 =
// kArchiveTag, reserved2 = the archive's length in bytes, from the marker's
// first byte to the end of the end block that closes every such archive. The
// main header's flags are not touched, so a reader that goes by the flags
// alone sees a plain archive. A marked archive is read strictly:
// - a file shorter than the declared length is cut short, found before any
//   entry is offered;
// - every block header's check value is verified, the main header's first,
//   and all of them before any entry is offered;
// - the walk must end at an end block that ends exactly at the declared
//   length, and reads nothing behind it (a signature, padding).
// Unmarked archives keep their looser reading: their check values are not
// all computed alike, so they are not verified, and the walk ends at an end
// block or at the end of the file.
constexpr uint16_t kArchiveTag = 0x4B53;  // "SK"
constexpr uint16_t kEndBlockFlags = 0x4000;
constexpr uint32_t kEndBlockSize = kBlockHeaderMinSize;
// The marker, the main header and an end block: the shortest marked archive.
constexpr uint32_t kShortestMarkedArchive = kArchiveHeadSize + kEndBlockSize;

// ---- What can be wrong with an archive -----------------------------------

// Why a file holds no archive that can be read.
enum BadArchiveReason {
    BAD_ARCHIVE_NONE = 0,
    BAD_ARCHIVE_OPEN_FAILED,
    BAD_ARCHIVE_NOT_FOUND,
    BAD_ARCHIVE_OLD_FORMAT,
    BAD_ARCHIVE_CONTINUED,     // first entry continues from a previous volume
    BAD_ARCHIVE_SPLIT,         // last entry continues in a next volume
    BAD_ARCHIVE_TOO_LARGE,     // an entry or position passes 2 GiB
    BAD_ARCHIVE_CUT,           // the file ends inside the archive
    BAD_ARCHIVE_HEADER_CHECK,  // a header of a marked archive fails its check value
    BAD_ARCHIVE_BAD_HEADER,    // a block header contradicts itself or the archive's extent
};
