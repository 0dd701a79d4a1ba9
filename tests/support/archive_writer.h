// A tiny writer of archives for tests: new-form marker, main header, file
// headers with their data areas, and any raw block in between. Header check
// values are filled in as the format's writers do (the engine verifies them
// only in archives that carry our marking: see Seal).
#pragma once
#include <cstdint>
#include <string>

#include "support/testutil.h"

struct TestEntry {
    std::string name;
    Bytes data;    // unpacked bytes (the data area when stored)
    Bytes packed;  // data area when method is not stored
    bool usePacked = false;
    uint16_t flags = 0x8000;  // a data area follows
    uint8_t hostSystem = 2;
    uint8_t unpackVersion = 20;
    uint8_t method = 0x30;
    uint32_t attributes = 0x20;
    uint32_t dosDateTime = 0x5A8C6000;  // 2025-04-12 12:00:00
    bool overrideCrc = false;
    uint32_t crc = 0;
    bool overrideUnpackedSize = false;
    uint32_t unpackedSize = 0;
    bool overridePackedSize = false;
    uint32_t packedSize = 0;
};

class ArchiveWriter {
public:
    explicit ArchiveWriter(uint16_t archiveFlags = 0, uint16_t mainHeaderSize = 13);
    ArchiveWriter& Add(const TestEntry& entry);
    ArchiveWriter& AddStored(const std::string& name, const Bytes& data);
    ArchiveWriter& AddDirectory(const std::string& name);
    // A raw block: 7-byte header of the given type and flags, extra header
    // bytes, and (with flag 0x8000) a data area.
    ArchiveWriter& AddBlock(uint8_t type, uint16_t flags, const Bytes& extraHeader, const Bytes& data);
    ArchiveWriter& AddRaw(const Bytes& bytes);
    // Closes the archive as our packer does: an end block, then our tag and
    // the archive's length in the main header, whose check value follows.
    ArchiveWriter& Seal();
    const Bytes& bytes() const { return bytes_; }
    void WriteTo(const std::string& path) const { WriteFileBytes(path, bytes_); }

private:
    Bytes bytes_;
    uint16_t mainHeaderSize_;
};

void Put16(Bytes& out, uint32_t v);
void Put32(Bytes& out, uint32_t v);
