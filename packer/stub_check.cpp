#include "packer/stub_check.h"

#include <cstring>
#include <string>

#include "engine/format.h"

static_assert(kLastArchiveStart + 10 == kSearchLimit, "the marker and 3 header bytes within the search");

int64_t FindArchiveStart(const uint8_t* file, size_t size, bool* oldForm) {
    *oldForm = false;
    if (size < kMarkerSize) return -1;
    if (StartsWithArchiveMarker(file, kMarkerSize)) return 0;
    // Past the searched range nothing counts: the count only has to cover it.
    const size_t rest = size - kMarkerSize;
    const uint32_t count = rest < kSearchLimit ? static_cast<uint32_t>(rest) : kSearchLimit;
    return FindEmbeddedMarker(file + kMarkerSize, count, oldForm);
}

StubProblem CheckStub(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& archiveHead,
                      int64_t* foundAt) {
    *foundAt = -1;
    if (stub.empty()) return STUB_FITS;
    if (stub.size() < kMarkerSize) return STUB_TOO_SMALL;
    if (stub.size() > kLastArchiveStart) return STUB_TOO_LARGE;
    std::vector<uint8_t> file = stub;
    file.insert(file.end(), archiveHead.begin(), archiveHead.end());
    file.resize(file.size() + 32, 0);  // the first file header's bytes do not matter here
    bool oldForm = false;
    *foundAt = FindArchiveStart(file.data(), file.size(), &oldForm);
    if (oldForm) return STUB_HAS_OLD_MARKER;
    if (*foundAt != static_cast<int64_t>(stub.size())) return STUB_HAS_MARKER;
    return STUB_FITS;
}

std::string StubProblemText(StubProblem problem, const std::string& name, size_t size, int64_t foundAt) {
    switch (problem) {
        case STUB_TOO_SMALL:
            return name + ": a stub of " + std::to_string(size) +
                   " bytes puts the archive where the engine does not look (offsets 1 to 6)";
        case STUB_TOO_LARGE:
            return name + ": " + std::to_string(size) + " bytes; the archive must start by offset " +
                   std::to_string(kLastArchiveStart) + ", the engine searches only the first 250,006 bytes";
        case STUB_HAS_MARKER:
            return name + ": the engine would take the bytes at offset " + std::to_string(foundAt) +
                   " of the stub for the archive marker";
        case STUB_HAS_OLD_MARKER:
            return name + ": holds an old-form (1.x) archive marker at offset " + std::to_string(foundAt) +
                   " with \"RSFX\" at offset 28; the engine would stop there";
        default: return name;
    }
}

namespace {

// Little-endian reads within the file; out of range reads as 0, which no
// check below accepts.
struct Image {
    const uint8_t* file;
    size_t size;
    bool Has(size_t offset, size_t n) const { return offset <= size && n <= size - offset; }
    uint32_t U16(size_t offset) const { return Has(offset, 2) ? file[offset] | file[offset + 1] << 8 : 0; }
    uint32_t U32(size_t offset) const {
        return Has(offset, 4) ? U16(offset) | static_cast<uint32_t>(U16(offset + 2)) << 16 : 0;
    }
};

constexpr uint32_t kResourceDataDirectory = 2;
constexpr uint32_t kRcData = 10;  // RT_RCDATA
constexpr uint32_t kHighBit = 0x80000000u;

// The file offset of rva when n bytes from it lie in one section's data.
bool RvaToOffset(const Image& image, size_t sections, uint32_t count, uint32_t rva, uint32_t n, size_t* offset) {
    for (uint32_t i = 0; i < count; ++i) {
        const size_t s = sections + 40 * static_cast<size_t>(i);
        const uint32_t address = image.U32(s + 12), rawSize = image.U32(s + 16), rawOffset = image.U32(s + 20);
        if (rva < address || rva - address >= rawSize || n > rawSize - (rva - address)) continue;
        *offset = static_cast<size_t>(rawOffset) + (rva - address);
        return image.Has(*offset, n);
    }
    return false;
}

// The entry of a resource directory with this id, or this name (UTF-16 in
// the resource section), or the first one; its OffsetToData, or 0.
uint32_t FindResourceEntry(const Image& image, size_t root, size_t directory, uint32_t id, const char* name) {
    const uint32_t named = image.U16(directory + 12), ids = image.U16(directory + 14);
    for (uint32_t i = 0; i < named + ids; ++i) {
        const size_t entry = directory + 16 + 8 * static_cast<size_t>(i);
        if (!image.Has(entry, 8)) return 0;
        const uint32_t entryName = image.U32(entry), data = image.U32(entry + 4);
        if (!id && !name) return data;
        if (id && !(entryName & kHighBit) && entryName == id) return data;
        if (name && (entryName & kHighBit)) {
            const size_t text = root + (entryName & ~kHighBit);
            const size_t length = image.U16(text);
            bool same = length == strlen(name);
            for (size_t k = 0; same && k < length; ++k) same = image.U16(text + 2 + 2 * k) == static_cast<uint8_t>(name[k]);
            if (same) return data;
        }
    }
    return 0;
}

}  // namespace

StubKind IdentifyStub(const uint8_t* file, size_t size) {
    const Image image{file, size};
    if (image.U16(0) != 0x5A4D) return STUB_NOT_A_PROGRAM;  // "MZ"
    const size_t pe = image.U32(0x3C);
    if (image.U32(pe) != 0x00004550) return STUB_NOT_A_PROGRAM;  // "PE\0\0"
    const uint32_t sectionCount = image.U16(pe + 6);
    const size_t optional = pe + 24;
    const size_t sections = optional + image.U16(pe + 20);
    const uint32_t magic = image.U16(optional);
    if (magic != 0x10B && magic != 0x20B) return STUB_NOT_A_PROGRAM;  // PE32, PE32+
    const size_t directories = optional + (magic == 0x10B ? 96 : 112);
    if (image.U32(directories - 4) <= kResourceDataDirectory) return STUB_OTHER_PROGRAM;
    const uint32_t resourceRva = image.U32(directories + 8 * kResourceDataDirectory);
    size_t root = 0;
    if (!resourceRva || !RvaToOffset(image, sections, sectionCount, resourceRva, 16, &root)) return STUB_OTHER_PROGRAM;
    // Three levels: type, name, language; then the data entry.
    const uint32_t type = FindResourceEntry(image, root, root, kRcData, nullptr);
    if (!(type & kHighBit)) return STUB_OTHER_PROGRAM;
    const uint32_t named = FindResourceEntry(image, root, root + (type & ~kHighBit), 0, kStubResourceName);
    if (!(named & kHighBit)) return STUB_OTHER_PROGRAM;
    const uint32_t language = FindResourceEntry(image, root, root + (named & ~kHighBit), 0, nullptr);
    if (!language || (language & kHighBit)) return STUB_OTHER_PROGRAM;
    const size_t dataEntry = root + language;
    const uint32_t dataRva = image.U32(dataEntry), dataSize = image.U32(dataEntry + 4);
    const size_t textLength = strlen(kStubResourceText);
    size_t data = 0;
    if (dataSize < textLength || !RvaToOffset(image, sections, sectionCount, dataRva, dataSize, &data))
        return STUB_OTHER_PROGRAM;
    return memcmp(file + data, kStubResourceText, textLength) == 0 ? STUB_OURS : STUB_OTHER_PROGRAM;
}
