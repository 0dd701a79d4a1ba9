// The archive container as the packer writes it: new-form marker, a 13-byte
// main header, one file header per file, each followed by its data area, and
// an end-of-archive block (type 0x7B, flags 0x4000, 7 bytes). No comments.
// Every header carries its check value.
//
// The archive is marked as ours (engine/container.h reads the marking): the
// main header's two unused fields hold kArchiveTag and the archive's length
// in bytes, from the marker's first byte to the end of the end block, so the
// engine can tell an archive cut short (even exactly between two blocks) or
// a damaged header from a whole one, and reads nothing behind the end block
// (a signature, padding). The length is known only at the end: the head is
// written first with length 0 and written again once the end block is out.
// The main header's flags stay those of a plain archive, so other readers
// see one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The marker our archives start with ("Rar!" 1A 07 00); the engine's search
// recognises it (StartsWithArchiveMarker, engine/extract.h).
constexpr uint8_t kArchiveMarker[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};

constexpr uint16_t kMainFlagSolid = 0x0008;
constexpr uint16_t kFileFlagHasData = 0x8000;
constexpr uint16_t kFileFlagSolid = 0x0010;
constexpr uint16_t kFileFlagWindow1024 = 0x0080;  // in the 0x00E0 dictionary field
constexpr uint8_t kHostWindows = 2;
constexpr uint8_t kUnpackVersion20 = 20;
constexpr uint8_t kMethodStored = 0x30;
constexpr uint8_t kMethodLevel1 = 0x31;  // 0x31..0x35: levels 1..5

constexpr size_t kArchiveHeadSize = 7 + 13;  // marker and main header
constexpr size_t kArchiveEndSize = 7;        // the end-of-archive block
constexpr size_t kFileHeaderFixedBytes = 32;

struct EntryHeader {
    std::string name;  // stored name (Windows-1252)
    uint16_t flags;
    uint32_t packedSize;
    uint32_t unpackedSize;
    uint32_t crc;
    uint32_t dosDateTime;
    uint8_t method;
    uint32_t attributes;
};

// Low 16 bits of the CRC-32 of the header from its third byte on.
uint16_t HeaderCheckValue(const uint8_t* header, size_t size);

// The marker and the main header, marked with the archive's length.
std::vector<uint8_t> ArchiveHead(bool solid, uint32_t archiveLength);
std::vector<uint8_t> EndBlockBytes();
std::vector<uint8_t> FileHeaderBytes(const EntryHeader& entry);
