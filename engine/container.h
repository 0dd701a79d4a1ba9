// Finding the archive in a file and walking its blocks. The only place that
// knows the byte layout of the marker, the main header and block headers.
#pragma once
#include <cstdint>

struct ExtractContext;

constexpr uint8_t BLOCK_MAIN = 0x73;
constexpr uint8_t BLOCK_FILE = 0x74;
constexpr uint8_t BLOCK_SUB = 0x77;
constexpr uint16_t SELECT_FILE_AND_SUB = 0x8074;

constexpr uint16_t FLAG_HAS_DATA = 0x8000;
constexpr uint16_t FLAG_SPLIT_BEFORE = 0x0001;
constexpr uint16_t FLAG_SPLIT_AFTER = 0x0002;
constexpr uint16_t FLAG_ENCRYPTED = 0x0004;
constexpr uint16_t FLAG_SOLID = 0x0010;
constexpr uint16_t FLAG_DICTIONARY_MASK = 0x00E0;  // all three set: a directory
constexpr uint16_t ARCHIVE_VOLUME = 0x0001;
constexpr uint16_t ARCHIVE_SOLID = 0x0008;

constexpr uint32_t ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t ATTRIBUTE_HIDDEN = 0x02;
constexpr uint32_t ATTRIBUTE_SYSTEM = 0x04;
constexpr uint32_t ATTRIBUTE_LABEL = 0x08;
constexpr uint32_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t ATTRIBUTE_ARCHIVE = 0x20;

constexpr uint8_t METHOD_STORED = 0x30;

constexpr uint32_t kMarkerSize = 7;
constexpr uint32_t kMainHeaderSize = 13;
constexpr uint32_t kFileHeaderFixedSize = 32;
// The embedded search reads file offsets 7 to 250,005.
constexpr uint32_t kSearchBufferSize = 250000;
constexpr uint32_t kSearchLimit = kMarkerSize + kSearchBufferSize - 1;  // bytes searched: 250,006

extern const uint8_t kNewMarkerTail[6];  // the new marker is 'R' and these
extern const uint8_t kOldMarkerTail[3];  // the old marker is 'R' and these

// 0 no archive; 1 at offset 0; 2 a volume; 3 embedded.
int LocateArchive(ExtractContext* ctx);
uint32_t ReadBlockHeader(ExtractContext* ctx, uint8_t kind);
uint32_t ReadNextBlock(ExtractContext* ctx, uint16_t selector);
void NormalizeFileHeader(ExtractContext* ctx);
void NormalizeAttributes(ExtractContext* ctx);
bool IsPathSeparator(char c);
