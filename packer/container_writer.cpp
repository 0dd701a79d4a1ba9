/*
 * Builds the archive's headers as byte vectors, field by field in stored order. Each builder
 * starts a header with a zero check value, appends the rest and fills the value in last, since it
 * is computed over the finished bytes. Nothing here touches a file; the caller writes the vectors
 * out.
 */
#include "packer/container_writer.h"

#include "engine/checksum.h"
#include "packer/byte_order.h"

namespace {

// The header is taken to run from start to the vector's end, so nothing may follow it yet.
void SetCheckValue(std::vector<uint8_t>* header, size_t start) {
    Set16(header, start, HeaderCheckValue(header->data() + start, header->size() - start));
}

}  // namespace

// size must be at least kCheckedFrom, or the unsigned subtraction wraps.
uint16_t HeaderCheckValue(const uint8_t* header, size_t size) {
    return CheckValueOfCrc(Crc32(header + kCheckedFrom, size - kCheckedFrom));
}

// The result's size does not depend on the arguments, so a second head with the real length
// overwrites the first in place.
std::vector<uint8_t> ArchiveHead(bool solid, uint32_t archiveLength) {
    std::vector<uint8_t> out(kArchiveMarker, kArchiveMarker + sizeof kArchiveMarker);
    Append16(&out, 0);  // check value, set below
    out.push_back(BLOCK_MAIN);
    Append16(&out, solid ? ARCHIVE_SOLID : 0);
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
    Append16(&out, static_cast<uint32_t>(kFileHeaderFixedSize + e.name.size()));
    Append32(&out, e.packedSize);
    Append32(&out, e.unpackedSize);
    out.push_back(HOST_WINDOWS);  // the attributes are Windows'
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
