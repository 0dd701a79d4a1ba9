#include "support/archive_writer.h"

#include <algorithm>

void Put16(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

namespace {

// Keeps the low 16 bits of the CRC-32 over everything behind the two check bytes. Call it last: a
// header changed afterwards no longer matches. The header must hold at least two bytes, or the
// length wraps.
void FillHeaderCrc(Bytes& header) {
    const uint32_t crc = Crc32(header.data() + 2, header.size() - 2);
    header[0] = static_cast<uint8_t>(crc);
    header[1] = static_cast<uint8_t>(crc >> 8);
}

}  // namespace

ArchiveWriter::ArchiveWriter(uint16_t archiveFlags, uint16_t mainHeaderSize) : mainHeaderSize_(mainHeaderSize) {
    bytes_ = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    Bytes main;
    Put16(main, 0);
    main.push_back(0x73);
    Put16(main, archiveFlags);
    Put16(main, mainHeaderSize);
    Put16(main, 0);
    Put32(main, 0);
    while (main.size() < mainHeaderSize) main.push_back(0);
    FillHeaderCrc(main);
    bytes_.insert(bytes_.end(), main.begin(), main.end());
}

ArchiveWriter& ArchiveWriter::Add(const TestEntry& e) {
    const Bytes& area = e.usePacked ? e.packed : e.data;
    Bytes h;
    Put16(h, 0);
    h.push_back(0x74);
    Put16(h, e.flags);
    // The fixed fields take 32 bytes and the name follows them, so "a.txt" gives a header of 37.
    Put16(h, static_cast<uint32_t>(32 + e.name.size()));
    Put32(h, e.overridePackedSize ? e.packedSize : static_cast<uint32_t>(area.size()));
    Put32(h, e.overrideUnpackedSize ? e.unpackedSize : static_cast<uint32_t>(e.data.size()));
    h.push_back(e.hostSystem);
    // The checksum covers the unpacked bytes even when the data area holds packed ones.
    Put32(h, e.overrideCrc ? e.crc : Crc32(e.data));
    Put32(h, e.dosDateTime);
    h.push_back(e.unpackVersion);
    h.push_back(e.method);
    Put16(h, static_cast<uint32_t>(e.name.size()));
    Put32(h, e.attributes);
    h.insert(h.end(), e.name.begin(), e.name.end());
    FillHeaderCrc(h);
    bytes_.insert(bytes_.end(), h.begin(), h.end());
    if (e.flags & 0x8000) bytes_.insert(bytes_.end(), area.begin(), area.end());
    return *this;
}

ArchiveWriter& ArchiveWriter::AddStored(const std::string& name, const Bytes& data) {
    TestEntry e;
    e.name = name;
    e.data = data;
    return Add(e);
}

ArchiveWriter& ArchiveWriter::AddDirectory(const std::string& name) {
    TestEntry e;
    e.name = name;
    e.flags = 0x8000 | 0x00E0;
    e.attributes = 0x10;
    return Add(e);
}

ArchiveWriter& ArchiveWriter::AddBlock(uint8_t type, uint16_t flags, const Bytes& extraHeader, const Bytes& data) {
    Bytes h;
    Put16(h, 0);
    h.push_back(type);
    Put16(h, flags);
    Put16(h, static_cast<uint32_t>(7 + (flags & 0x8000 ? 4 : 0) + extraHeader.size()));
    if (flags & 0x8000) Put32(h, static_cast<uint32_t>(data.size()));
    h.insert(h.end(), extraHeader.begin(), extraHeader.end());
    FillHeaderCrc(h);
    bytes_.insert(bytes_.end(), h.begin(), h.end());
    if (flags & 0x8000) bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
}

ArchiveWriter& ArchiveWriter::AddRaw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// The end block goes in first because the recorded length includes it. Blocks added after Seal
// would not be counted.
ArchiveWriter& ArchiveWriter::Seal() {
    AddBlock(0x7B, 0x4000, {}, {});
    Bytes main(bytes_.begin() + 7, bytes_.begin() + 7 + mainHeaderSize_);
    main[7] = 0x53;  // reserved1: the tag "SK"
    main[8] = 0x4B;
    // Low byte first: a length of 300 (0x12C) is stored as 2C 01 00 00.
    for (int i = 0; i < 4; i++) main[9 + i] = static_cast<uint8_t>(bytes_.size() >> (8 * i));
    FillHeaderCrc(main);
    std::copy(main.begin(), main.end(), bytes_.begin() + 7);
    return *this;
}
