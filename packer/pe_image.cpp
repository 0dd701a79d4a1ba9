/*
 * Finds its way through a PE image held in memory: the machine, the section table, the data
 * directories and the file offset behind an address. ReadPeLayout checks the headers against the
 * image size once and records where they lie. The lookups that take a PeLayout rely on those
 * checks, so they need one that ReadPeLayout returned true for, with the same bytes.
 */
#include "packer/pe_image.h"

#include <fstream>
#include <vector>

#include "packer/byte_order.h"

namespace {

constexpr size_t kHeaderBytes = 4096;
constexpr size_t kLfanewOffset = 0x3C;
constexpr size_t kFileHeaderSize = 20;
constexpr uint16_t kMagicPe32 = 0x10B, kMagicPe32Plus = 0x20B;
// Where the data directory count lies in each kind of optional header; the
// array follows it.
constexpr size_t kDirectoryCountPe32 = 92, kDirectoryCountPe32Plus = 108;

// Subtracts rather than adding offset and n, a sum that could wrap round and pass.
bool Within(size_t size, size_t offset, size_t n) { return offset <= size && n <= size - offset; }

}  // namespace

uint16_t PeMachine(const uint8_t* image, size_t size) {
    if (size < kLfanewOffset + 4 || image[0] != 'M' || image[1] != 'Z') return 0;
    const uint32_t pe = Get32(image + kLfanewOffset);
    // Six bytes are the signature and the machine field behind it.
    if (pe > size || size - pe < 6) return 0;
    if (image[pe] != 'P' || image[pe + 1] != 'E' || image[pe + 2] != 0 || image[pe + 3] != 0) return 0;
    return Get16(image + pe + 4);
}

uint16_t PeMachineOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    // Only this much is read, so a signature that starts beyond offset 4090 gives 0, as a file
    // that cannot be opened does.
    std::vector<uint8_t> head(kHeaderBytes);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    return PeMachine(head.data(), static_cast<size_t>(in.gcount()));
}

const char* PeMachineName(uint16_t machine) {
    switch (machine) {
    case PE_MACHINE_AMD64: return "x86_64";
    case PE_MACHINE_I386: return "i686";
    default: return "unknown";
    }
}

bool ReadPeLayout(const uint8_t* image, size_t size, PeLayout* layout) {
    if (!PeMachine(image, size)) return false;
    const size_t fileHeader = Get32(image + kLfanewOffset) + size_t{4};
    // The two extra bytes are the optional header's magic, read before that header's own size is
    // checked.
    if (!Within(size, fileHeader, kFileHeaderSize + 2)) return false;
    layout->fileHeader = fileHeader;
    layout->sectionCount = Get16(image + fileHeader + 2);
    const size_t optionalSize = Get16(image + fileHeader + 16);
    layout->optionalHeader = fileHeader + kFileHeaderSize;
    layout->sectionTable = layout->optionalHeader + optionalSize;
    const uint16_t magic = Get16(image + layout->optionalHeader);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus) return false;
    layout->pe32Plus = magic == kMagicPe32Plus;
    const size_t count = layout->pe32Plus ? kDirectoryCountPe32Plus : kDirectoryCountPe32;
    if (optionalSize < count + 4 || !Within(size, layout->optionalHeader, optionalSize)) return false;
    layout->dataDirectoryCount = Get32(image + layout->optionalHeader + count);
    // In a PE32+ image with an optional header of 240 bytes, 240 - 108 - 4 leaves 128, room for 16
    // entries of 8 bytes.
    layout->dataDirectories = layout->optionalHeader + count + 4;
    // The array must fit the optional header as its size field gives it.
    if (layout->dataDirectoryCount > (optionalSize - count - 4) / 8) return false;
    return Within(size, layout->sectionTable, PE_SECTION_HEADER_SIZE * size_t{layout->sectionCount});
}

// The index is not checked: it must be below layout.sectionCount.
PeSection PeSectionAt(const uint8_t* image, const PeLayout& layout, uint32_t index) {
    const uint8_t* s = image + layout.sectionTable + PE_SECTION_HEADER_SIZE * size_t{index};
    return {Get32(s + PE_SECTION_VIRTUAL_SIZE), Get32(s + PE_SECTION_ADDRESS), Get32(s + PE_SECTION_RAW_SIZE),
            Get32(s + PE_SECTION_RAW_OFFSET)};
}

void PeDataDirectory(const uint8_t* image, const PeLayout& layout, uint32_t index, uint32_t* address, uint32_t* size) {
    *address = *size = 0;
    if (index >= layout.dataDirectoryCount) return;
    *address = Get32(image + layout.dataDirectories + 8 * size_t{index});
    *size = Get32(image + layout.dataDirectories + 8 * size_t{index} + 4);
}

bool PeAddressToOffset(const uint8_t* image, size_t size, const PeLayout& layout, uint32_t rva, uint32_t n,
                       size_t* offset, uint32_t* section) {
    for (uint32_t i = 0; i < layout.sectionCount; ++i) {
        const PeSection s = PeSectionAt(image, layout, i);
        // The first test keeps the subtractions from wrapping. With address 0x1000 and rawSize
        // 0x200, rva 0x11F0 has 0x10 bytes left: n = 0x10 fits, 0x11 moves on to the next section.
        if (rva < s.address || rva - s.address >= s.rawSize || n > s.rawSize - (rva - s.address)) continue;
        *offset = size_t{s.rawOffset} + (rva - s.address);
        if (section) *section = i;
        // The section's raw data may itself lie beyond the image; the outputs are set even then.
        return Within(size, *offset, n);
    }
    return false;
}
