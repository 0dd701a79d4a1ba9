#include "packer/container_writer.h"

#include "engine/checksum.h"

namespace {

void Put16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void SetCheckValue(std::vector<uint8_t>* header, size_t start) {
    const uint16_t check = HeaderCheckValue(header->data() + start, header->size() - start);
    (*header)[start] = static_cast<uint8_t>(check);
    (*header)[start + 1] = static_cast<uint8_t>(check >> 8);
}

}  // namespace

uint16_t HeaderCheckValue(const uint8_t* header, size_t size) {
    return CheckValueOfCrc(Crc32(header + kCheckedFrom, size - kCheckedFrom));
}

std::vector<uint8_t> ArchiveHead(bool solid, uint32_t archiveLength) {
    std::vector<uint8_t> out(kArchiveMarker, kArchiveMarker + sizeof kArchiveMarker);
    Put16(&out, 0);  // check value, set below
    out.push_back(BLOCK_MAIN);
    Put16(&out, solid ? ARCHIVE_SOLID : 0);
    Put16(&out, kMainHeaderSize);
    Put16(&out, kArchiveTag);
    Put32(&out, archiveLength);
    SetCheckValue(&out, kMarkerSize);
    return out;
}

std::vector<uint8_t> EndBlockBytes() {
    std::vector<uint8_t> out;
    Put16(&out, 0);  // check value, set below
    out.push_back(BLOCK_END);
    Put16(&out, kEndBlockFlags);
    Put16(&out, kEndBlockSize);
    SetCheckValue(&out, 0);
    return out;
}

std::vector<uint8_t> FileHeaderBytes(const EntryHeader& e) {
    std::vector<uint8_t> out;
    Put16(&out, 0);  // check value, set below
    out.push_back(BLOCK_FILE);
    Put16(&out, e.flags);
    Put16(&out, static_cast<uint32_t>(kFileHeaderFixedSize + e.name.size()));
    Put32(&out, e.packedSize);
    Put32(&out, e.unpackedSize);
    out.push_back(HOST_WINDOWS);  // the attributes are Windows'
    Put32(&out, e.crc);
    Put32(&out, e.dosDateTime);
    out.push_back(kUnpackVersion20);
    out.push_back(e.method);
    Put16(&out, static_cast<uint32_t>(e.name.size()));
    Put32(&out, e.attributes);
    out.insert(out.end(), e.name.begin(), e.name.end());
    SetCheckValue(&out, 0);
    return out;
}
