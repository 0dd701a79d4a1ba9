// The archive container as the packer writes it: new-form marker, a 13-byte
// main header, one file header per file, each followed by its data area, and
// an end-of-archive block (type 0x7B, flags 0x4000, 7 bytes). No comments.
// Every header carries its check value.
//
// The archive is marked as ours (engine/format.h describes the marking): the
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

#include "engine/format.h"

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

// The header's check value (format.h).
uint16_t HeaderCheckValue(const uint8_t* header, size_t size);

// The marker and the main header, marked with the archive's length.
std::vector<uint8_t> ArchiveHead(bool solid, uint32_t archiveLength);
std::vector<uint8_t> EndBlockBytes();
std::vector<uint8_t> FileHeaderBytes(const EntryHeader& entry);
