// Finding the archive in a file and walking its blocks. The only place that
// knows the byte layout of the marker, the main header and block headers.
#pragma once
#include <cstdint>

#include "engine/extract.h"

struct ExtractContext;

constexpr uint8_t BLOCK_MAIN = 0x73;
constexpr uint8_t BLOCK_FILE = 0x74;
constexpr uint8_t BLOCK_SUB = 0x77;
constexpr uint8_t BLOCK_END = 0x7B;
constexpr uint16_t SELECT_FILE_AND_SUB = 0x8074;

constexpr uint32_t kMarkerSize = 7;
constexpr uint32_t kMainHeaderSize = 13;
constexpr uint32_t kBlockHeaderMinSize = 7;   // check value, type, flags, size
constexpr uint32_t kDataHeaderMinSize = 11;   // ... and the data area's size
constexpr uint32_t kFileHeaderFixedSize = 32;
// The embedded search reads file offsets 7 to 250,005.
constexpr uint32_t kSearchBufferSize = 250000;
constexpr uint32_t kSearchLimit = kMarkerSize + kSearchBufferSize - 1;  // bytes searched: 250,006

extern const uint8_t kNewMarkerTail[6];  // the new marker is 'R' and these
extern const uint8_t kOldMarkerTail[3];  // the old marker is 'R' and these

// The marking of our own archives. The main header's two unused fields carry
// it: reserved1 = kArchiveTag, reserved2 = the archive's length in bytes,
// counted from the marker's first byte to the end of the end-of-archive block
// that closes every such archive. The main header's flags are not touched,
// so a reader that goes by the flags alone sees a plain archive.
// A marked archive is read strictly:
// - a file shorter than the declared length is cut short, found before any
//   entry is offered;
// - every block header's check value (the low 16 bits of the CRC-32 of the
//   header from its third byte on) is verified, the main header's first,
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
constexpr uint32_t kShortestMarkedArchive = kMarkerSize + kMainHeaderSize + kEndBlockSize;

// 0 no archive; 1 at offset 0; 2 a volume; 3 embedded. A marker whose main
// header the file ends inside of gives 0 with badArchiveReason set.
int LocateArchive(ExtractContext* ctx);
// Reads the fixed part of a header (13 bytes for BLOCK_MAIN into mainHeader,
// else 32 into fileHeader; never more than limit) and decodes it; bytes
// missing from a short read decode as zero. Returns the bytes read.
uint32_t ReadBlockHeader(ExtractContext* ctx, uint8_t kind, uint32_t limit);
// After LocateArchive: where the archive ends (its declared length when it
// carries our marking, else the file's end), the main header's check for a
// marked archive, and the first block's position. 0 and badArchiveReason set
// when the archive cannot be walked.
int BeginBlockWalk(ExtractContext* ctx);
// The next block at nextBlockPosition that the selector stops at. 0 when the
// walk is over: at an end block or the archive's end, or with
// badArchiveReason set when a header is invalid or the file ends inside one.
uint32_t ReadNextBlock(ExtractContext* ctx, uint16_t selector);
void NormalizeFileHeader(ExtractContext* ctx);
void NormalizeAttributes(ExtractContext* ctx);
