#include "packer/container_writer.h"

#include "engine/checksum.h"
#include "engine/container.h"
#include "packer/byte_order.h"

static_assert(kArchiveHeadSize == kMarkerSize + kMainHeaderSize && kArchiveEndSize == kEndBlockSize);

namespace {

void SetCheckValue(std::vector<uint8_t>* header, size_t start) {
    Set16(header, start, HeaderCheckValue(header->data() + start, header->size() - start));
}

}  // namespace

uint16_t HeaderCheckValue(const uint8_t* header, size_t size) {
    return static_cast<uint16_t>(Crc32(header + 2, size - 2) & 0xFFFF);
}

std::vector<uint8_t> ArchiveHead(bool solid, uint32_t archiveLength) {
    std::vector<uint8_t> out(kArchiveMarker, kArchiveMarker + sizeof kArchiveMarker);
    Append16(&out, 0);  // check value, set below
    out.push_back(BLOCK_MAIN);
    Append16(&out, solid ? kMainFlagSolid : 0);
    Append16(&out, kMainHeaderSize);
    Append16(&out, kArchiveTag);
    Append32(&out, archiveLength);
    SetCheckValue(&out, kMarkerSize);
    return out;
}

std::vector<uint8_t> EndBlockBytes() {
    std::vector<uint8_t> out;
    Append16(&out, 0);  // check value, set below
    out.push_back(BLOCK_END);
    Append16(&out, kEndBlockFlags);
    Append16(&out, kEndBlockSize);
    SetCheckValue(&out, 0);
    return out;
}

std::vector<uint8_t> FileHeaderBytes(const EntryHeader& e) {
    std::vector<uint8_t> out;
    Append16(&out, 0);  // check value, set below
    out.push_back(BLOCK_FILE);
    Append16(&out, e.flags);
    Append16(&out, static_cast<uint32_t>(kFileHeaderFixedBytes + e.name.size()));
    Append32(&out, e.packedSize);
    Append32(&out, e.unpackedSize);
    out.push_back(kHostWindows);
    Append32(&out, e.crc);
    Append32(&out, e.dosDateTime);
    out.push_back(kUnpackVersion20);
    out.push_back(e.method);
    Append16(&out, static_cast<uint32_t>(e.name.size()));
    Append32(&out, e.attributes);
    out.insert(out.end(), e.name.begin(), e.name.end());
    SetCheckValue(&out, 0);
    return out;
}
