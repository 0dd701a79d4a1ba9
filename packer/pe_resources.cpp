#include "packer/pe_resources.h"

#include <algorithm>
#include <tuple>

#include "packer/byte_order.h"
#include "packer/pe_image.h"

namespace {

// In a directory entry the high bit marks a name (in the first field) or a
// subdirectory (in the second); the rest is an offset from the tree's root.
constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kDirectoryHeader = 16, kDirectoryEntry = 8, kDataEntry = 16;
constexpr size_t kItemAlignment = 8;

// The values must follow the depth of the tree, since Walk gets the next level by adding one.
enum TreeLevel { LEVEL_TYPE = 0, LEVEL_NAME = 1, LEVEL_LANGUAGE = 2 };

// The walk over a resource tree in the file. Offsets are relative to the
// root and must stay within the section's raw data from the root on. Every
// directory entry counts against a budget of what the section can hold, so
// a tree whose directories point back into each other ends as damaged
// rather than being walked again and again.
struct TreeWalk {
    const uint8_t* image;
    size_t size;
    PeLayout layout;
    size_t root;         // file offset of the root directory
    size_t limit;        // bytes from the root to the end of its section's raw data
    size_t entriesLeft;  // directory entries the section can hold
    size_t dataLeft;     // the data of all resources together cannot exceed the file
    std::vector<Resource>* out;

    // Both values are relative to the root, and the subtraction form cannot overflow on offsets
    // taken from the file.
    bool Has(size_t offset, size_t n) const { return offset <= limit && n <= limit - offset; }

    // The id is reset first because Walk reuses one Resource for the whole tree, and a name left
    // from the previous entry would otherwise be appended to.
    bool ReadId(uint32_t field, ResourceId* id) const {
        *id = ResourceId{};
        if (!(field & kHighBit)) {
            if (field > 0xFFFF) return false;
            id->number = static_cast<uint16_t>(field);
            return true;
        }
        const size_t at = field & ~kHighBit;
        if (!Has(at, 2)) return false;
        const size_t length = Get16(image + root + at);
        // The length counts 16-bit units, not bytes, hence the doubling. An empty name is refused
        // because an empty ResourceId name means that the id is a number.
        if (length == 0 || !Has(at + 2, 2 * length)) return false;
        for (size_t k = 0; k < length; ++k)
            id->name.push_back(static_cast<char16_t>(Get16(image + root + at + 2 + 2 * k)));
        return true;
    }

    bool ReadData(uint32_t entry, Resource* resource) {
        if (!Has(entry, kDataEntry)) return false;
        const uint8_t* e = image + root + entry;
        // Unlike the other offsets in the tree, this one is an address in the image, so it goes
        // through the section table and may lie in another section than the tree.
        const uint32_t rva = Get32(e), n = Get32(e + 4);
        resource->codePage = Get32(e + 8);
        // The budget is shared by the whole walk: many entries that point at the same large block
        // use it up instead of multiplying the memory copied.
        if (n > dataLeft) return false;
        dataLeft -= n;
        size_t offset = 0;
        // Empty data needs no valid address; offset then stays 0 and the assign below copies
        // nothing.
        if (n && !PeAddressToOffset(image, size, layout, rva, n, &offset)) return false;
        resource->data.assign(image + offset, image + offset + n);
        return true;
    }

    // Path carries the type and name chosen on the way down; each level overwrites its own field,
    // and a leaf pushes a copy. The recursion is at most three deep, because the language level
    // reads data and never descends.
    bool Walk(uint32_t directory, TreeLevel level, Resource* path) {
        if (!Has(directory, kDirectoryHeader)) return false;
        const uint8_t* d = image + root + directory;
        // Named and numbered entries are counted in separate fields but lie in one array, so the
        // sum covers both.
        const size_t count = size_t{Get16(d + 12)} + Get16(d + 14);
        if (count > entriesLeft || !Has(directory + kDirectoryHeader, count * kDirectoryEntry)) return false;
        // Taken off before descending, so that the directories below draw on what is left.
        entriesLeft -= count;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* entry = d + kDirectoryHeader + kDirectoryEntry * i;
            const uint32_t id = Get32(entry), target = Get32(entry + 4);
            if (level == LEVEL_LANGUAGE) {
                // At the language level the id must be a plain 16-bit number and the target a data
                // entry, so a high bit in either field means damage.
                if (id > 0xFFFF || (target & kHighBit)) return false;
                path->language = static_cast<uint16_t>(id);
                if (!ReadData(target, path)) return false;
                out->push_back(*path);
                continue;
            }
            // Above the language level each target must be a subdirectory; a data entry there is
            // refused.
            if (!ReadId(id, level == LEVEL_TYPE ? &path->type : &path->name) || !(target & kHighBit)) return false;
            if (!Walk(target & ~kHighBit, static_cast<TreeLevel>(level + 1), path)) return false;
        }
        return true;
    }
};

// The tuple refers to the ids inside r, so it must not outlive the resource. Its order, type
// before name before language, is what makes the grouping in SectionBuilder work.
std::tuple<const ResourceId&, const ResourceId&, uint16_t> Key(const Resource& r) {
    return std::tie(r.type, r.name, r.language);
}

// The new resource section, built from the resources grouped by type and
// name: directories breadth first, then the data entries, the names and
// the data, as resource compilers lay them out.
struct SectionBuilder {
    struct NameGroup {
        ResourceId id;
        std::vector<const Resource*> languages;
    };
    struct TypeGroup {
        ResourceId id;
        std::vector<NameGroup> names;
    };
    // The groups point into the caller's resources, which must stay alive and unmoved until Build
    // is done.
    std::vector<TypeGroup> types;
    // The root lies at index 0, so an index into these bytes is also an offset from the tree's
    // root.
    std::vector<uint8_t> bytes;

    explicit SectionBuilder(const std::vector<Resource>& resources) {
        std::vector<const Resource*> sorted;
        for (const Resource& r : resources) sorted.push_back(&r);
        std::sort(sorted.begin(), sorted.end(), [](const Resource* a, const Resource* b) { return Key(*a) < Key(*b); });
        // Sorting has put equal types, and equal names within a type, next to each other, so
        // comparing with the last group is enough. Resources with the same type, name and language
        // are not merged: each gets its own language entry.
        for (const Resource* r : sorted) {
            if (types.empty() || !(types.back().id == r->type)) types.push_back({r->type, {}});
            std::vector<NameGroup>& names = types.back().names;
            if (names.empty() || !(names.back().id == r->name)) names.push_back({r->name, {}});
            names.back().languages.push_back(r);
        }
    }

    static size_t DirectoryBytes(size_t entries) { return kDirectoryHeader + kDirectoryEntry * entries; }
    // Entry i starts where a directory of i entries would end: entry 2 of the root is at 16 + 8 *
    // 2 = 32.
    static size_t EntryAt(size_t directory, size_t index) { return directory + DirectoryBytes(index); }

    template <typename Group>
    void PutDirectory(size_t at, const std::vector<Group>& entries) {
        // Only the counts are written here. The format wants named entries ahead of numbered ones,
        // which the sort order of ResourceId provides; the other header fields keep the zeros
        // Build filled in.
        const size_t named = static_cast<size_t>(
            std::count_if(entries.begin(), entries.end(), [](const Group& g) { return !g.id.name.empty(); }));
        Set16(&bytes, at + 12, static_cast<uint32_t>(named));
        Set16(&bytes, at + 14, static_cast<uint32_t>(entries.size() - named));
    }

    void PutEntry(size_t at, uint32_t id, uint32_t target) {
        Set32(&bytes, at, id);
        Set32(&bytes, at + 4, target);
    }

    // A number as it is, or a name written at *strings.
    uint32_t IdField(const ResourceId& id, size_t* strings) {
        if (id.name.empty()) return id.number;
        // Names are written into space Build has reserved, as a 16-bit length and the units
        // without a terminator. A name of four letters moves *strings on by 10 bytes.
        const size_t at = *strings;
        Set16(&bytes, at, static_cast<uint32_t>(id.name.size()));
        for (size_t k = 0; k < id.name.size(); ++k) Set16(&bytes, at + 2 + 2 * k, id.name[k]);
        *strings += 2 + 2 * id.name.size();
        return kHighBit | static_cast<uint32_t>(at);
    }

    // The data, aligned, appended; its entry points at it.
    void PutData(size_t entry, const Resource& r, uint32_t rva) {
        // Padding has to come before the address is taken. With the section at 0x4000 and 0x5A
        // bytes so far, padding gives 0x60 and the entry gets 0x4060.
        PadTo(&bytes, kItemAlignment);
        Set32(&bytes, entry, rva + static_cast<uint32_t>(bytes.size()));
        Set32(&bytes, entry + 4, static_cast<uint32_t>(r.data.size()));
        Set32(&bytes, entry + 8, r.codePage);
        bytes.insert(bytes.end(), r.data.begin(), r.data.end());
    }

    // Two passes: the first adds up sizes to find where each part starts, the second fills the
    // parts in while moving those starts along. Both must visit the groups in the same order. The
    // address rva must be the one the section will be loaded at, as it goes into each data entry.
    std::vector<uint8_t> Build(uint32_t rva) {
        // The fixed part first: the root, every type's name directory, every
        // name's language directory, the data entries and the names.
        size_t typeLevel = DirectoryBytes(types.size()), nameLevel = typeLevel, leaves = 0, nameBytes = 0;
        for (const TypeGroup& t : types) {
            nameLevel += DirectoryBytes(t.names.size());
            if (!t.id.name.empty()) nameBytes += 2 + 2 * t.id.name.size();
            for (const NameGroup& n : t.names) {
                leaves += n.languages.size();
                if (!n.id.name.empty()) nameBytes += 2 + 2 * n.id.name.size();
            }
        }
        // For one type, name and language, all numbered, the root takes 0 to 24, the name
        // directory starts at 24, the language directory at 48, the data entry at 72, and the
        // fixed part ends at 88.
        size_t dataEntry = nameLevel;
        for (const TypeGroup& t : types)
            for (const NameGroup& n : t.names) dataEntry += DirectoryBytes(n.languages.size());
        size_t strings = dataEntry + kDataEntry * leaves;
        // The fixed part gets its full size now, so that PutData can append behind it without
        // moving anything already placed.
        bytes.assign(strings + nameBytes, 0);

        PutDirectory(0, types);
        for (size_t ti = 0; ti < types.size(); ++ti) {
            const TypeGroup& t = types[ti];
            // Despite its name, typeLevel is the offset of the next name directory, and nameLevel
            // below that of the next language directory.
            const size_t nameDirectory = typeLevel;
            typeLevel += DirectoryBytes(t.names.size());
            PutEntry(EntryAt(0, ti), IdField(t.id, &strings), kHighBit | static_cast<uint32_t>(nameDirectory));
            PutDirectory(nameDirectory, t.names);
            for (size_t ni = 0; ni < t.names.size(); ++ni) {
                const NameGroup& n = t.names[ni];
                const size_t languageDirectory = nameLevel;
                nameLevel += DirectoryBytes(n.languages.size());
                PutEntry(EntryAt(nameDirectory, ni), IdField(n.id, &strings),
                         kHighBit | static_cast<uint32_t>(languageDirectory));
                // Languages are numbers, so the named count stays zero and just the second count
                // is set.
                Set16(&bytes, languageDirectory + 14, static_cast<uint32_t>(n.languages.size()));
                for (size_t li = 0; li < n.languages.size(); ++li) {
                    // The target has no high bit, which marks it as a data entry rather than a
                    // subdirectory.
                    PutEntry(EntryAt(languageDirectory, li), n.languages[li]->language,
                             static_cast<uint32_t>(dataEntry));
                    PutData(dataEntry, *n.languages[li], rva);
                    dataEntry += kDataEntry;
                }
            }
        }
        return bytes;
    }
};

// Works for powers of two only, which WriteResources checks beforehand. With alignment 0x1000,
// 0x6234 becomes 0x7000 and 0x7000 stays.
uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }
bool PowerOfTwo(uint32_t value) { return value && !(value & (value - 1)); }

// Whether nothing but the relocations follows the resource section, by
// address or in the file; *relocationSection is theirs when they do, else
// -1.
bool FindTrailingSections(const uint8_t* image, const PeLayout& layout, uint32_t resourceSection,
                          uint32_t relocationAddress, int64_t* relocationSection) {
    const PeSection r = PeSectionAt(image, layout, resourceSection);
    *relocationSection = -1;
    for (uint32_t i = 0; i < layout.sectionCount; ++i) {
        if (i == resourceSection) continue;
        const PeSection s = PeSectionAt(image, layout, i);
        // A section without raw data takes no room in the file, so its file offset is ignored, but
        // its address still counts.
        const bool after = s.address > r.address || (s.rawSize && s.rawOffset > r.rawOffset);
        if (!after) continue;
        // The relocation directory must start exactly at the section's address, and a second such
        // section is refused. Relocations that lie before the resources never get here and need
        // not move.
        if (relocationAddress != s.address || *relocationSection >= 0) return false;
        *relocationSection = i;
    }
    return true;
}

}  // namespace

ResourceId ResourceNumber(uint16_t number) {
    ResourceId id;
    id.number = number;
    return id;
}

ResourceId ResourceName(const char* ascii) {
    ResourceId id;
    // Going through uint8_t keeps a char above 0x7F from being sign-extended into a different
    // 16-bit unit.
    for (; *ascii; ++ascii) id.name.push_back(static_cast<char16_t>(static_cast<uint8_t>(*ascii)));
    return id;
}

bool operator==(const ResourceId& a, const ResourceId& b) { return a.name == b.name && a.number == b.number; }

bool operator<(const ResourceId& a, const ResourceId& b) {
    // Names sort before numbers, as a resource directory requires; names compare unit by unit, so
    // upper and lower case differ.
    if (a.name.empty() != b.name.empty()) return !a.name.empty();
    return a.name.empty() ? a.number < b.number : a.name < b.name;
}

const char* ResourceResultText(ResourceResult result) {
    switch (result) {
    case RESOURCES_OK: return "resources read";
    case RESOURCES_NOT_A_PROGRAM: return "not a Windows program (PE32 or PE32+ image)";
    case RESOURCES_DAMAGED: return "its resources are damaged (they lead outside their section or the file)";
    case RESOURCES_SIGNED: return "it is signed, and its signature would no longer hold: sign after packing";
    case RESOURCES_NO_SECTION: return "it has no resource section of its own";
    case RESOURCES_NOT_LAST: return "sections other than the relocations follow its resource section";
    }
    return "unknown resource problem";
}

ResourceResult ReadResources(const uint8_t* image, size_t size, std::vector<Resource>* resources) {
    resources->clear();
    PeLayout layout;
    if (!ReadPeLayout(image, size, &layout)) return RESOURCES_NOT_A_PROGRAM;
    uint32_t rva = 0, treeSize = 0;
    PeDataDirectory(image, layout, PE_DIRECTORY_RESOURCE, &rva, &treeSize);
    // A program without a resource directory is a valid one with an empty list, not a damaged one.
    if (!rva) return RESOURCES_OK;
    size_t root = 0;
    uint32_t section = 0;
    if (!PeAddressToOffset(image, size, layout, rva, kDirectoryHeader, &root, &section)) return RESOURCES_DAMAGED;
    const PeSection s = PeSectionAt(image, layout, section);
    // The tree may use what remains of the section behind the root, or of the file if that ends
    // sooner. A limit of 0x800 bytes gives the walk a budget of 256 directory entries.
    const size_t limit = std::min<size_t>(s.rawSize - (rva - s.address), size - root);
    TreeWalk walk{image, size, layout, root, limit, limit / kDirectoryEntry, size, resources};
    Resource path;
    if (walk.Walk(0, LEVEL_TYPE, &path)) return RESOURCES_OK;
    // Resources gathered before the damage was met are dropped, so the caller never sees part of a
    // tree.
    resources->clear();
    return RESOURCES_DAMAGED;
}

// The language is not compared: the first match in list order wins. The pointer leads into the
// vector and holds only until that changes.
const Resource* LookUpResource(const std::vector<Resource>& resources, const ResourceId& type, const ResourceId& name) {
    for (const Resource& r : resources)
        if (r.type == type && r.name == name) return &r;
    return nullptr;
}

// Every refusal comes before the first change to the bytes, so the image is untouched unless the
// result is RESOURCES_OK. The layout holds offsets rather than pointers and so stays usable when
// the vector reallocates.
ResourceResult WriteResources(std::vector<uint8_t>* image, const std::vector<Resource>& resources) {
    std::vector<uint8_t>& b = *image;
    PeLayout layout;
    if (!ReadPeLayout(b.data(), b.size(), &layout)) return RESOURCES_NOT_A_PROGRAM;
    const size_t optional = layout.optionalHeader;
    const uint32_t sectionAlignment = Get32(&b[optional + PE_OPTIONAL_SECTION_ALIGNMENT]);
    const uint32_t fileAlignment = Get32(&b[optional + PE_OPTIONAL_FILE_ALIGNMENT]);
    if (!PowerOfTwo(sectionAlignment) || !PowerOfTwo(fileAlignment)) return RESOURCES_NOT_A_PROGRAM;
    uint32_t address = 0, size = 0;
    PeDataDirectory(b.data(), layout, PE_DIRECTORY_CERTIFICATE, &address, &size);
    if (address || size) return RESOURCES_SIGNED;
    PeDataDirectory(b.data(), layout, PE_DIRECTORY_RESOURCE, &address, &size);
    size_t root = 0;
    uint32_t index = 0;
    if (!address) return RESOURCES_NO_SECTION;
    if (!PeAddressToOffset(b.data(), b.size(), layout, address, kDirectoryHeader, &root, &index))
        return RESOURCES_DAMAGED;
    const PeSection resource = PeSectionAt(b.data(), layout, index);
    // The section is replaced as a whole with the new root at its start, so anything lying before
    // the old root would be lost.
    if (resource.address != address) return RESOURCES_NO_SECTION;
    uint32_t relocationAddress = 0, relocationSize = 0;
    PeDataDirectory(b.data(), layout, PE_DIRECTORY_RELOCATION, &relocationAddress, &relocationSize);
    int64_t relocationIndex = -1;
    if (!FindTrailingSections(b.data(), layout, index, relocationAddress, &relocationIndex)) return RESOURCES_NOT_LAST;

    // Bytes behind the last section's data are kept behind the new end.
    size_t imageEnd = 0;
    for (uint32_t i = 0; i < layout.sectionCount; ++i) {
        const PeSection s = PeSectionAt(b.data(), layout, i);
        if (s.rawSize) imageEnd = std::max(imageEnd, size_t{s.rawOffset} + s.rawSize);
    }
    if (imageEnd > b.size()) return RESOURCES_DAMAGED;
    // This copy and that of the relocations must be taken before the resize below, which cuts off
    // everything from the resource section on.
    const std::vector<uint8_t> overlay(b.begin() + static_cast<std::ptrdiff_t>(imageEnd), b.end());
    PeSection relocation{};
    std::vector<uint8_t> relocations;
    if (relocationIndex >= 0) {
        relocation = PeSectionAt(b.data(), layout, static_cast<uint32_t>(relocationIndex));
        relocations.assign(b.begin() + relocation.rawOffset, b.begin() + relocation.rawOffset + relocation.rawSize);
    }

    // The section keeps its address and may only change in size, so the addresses written into its
    // data entries hold.
    const std::vector<uint8_t> section = SectionBuilder(resources).Build(resource.address);
    const size_t resourceHeader = layout.sectionTable + PE_SECTION_HEADER_SIZE * size_t{index};
    b.resize(resource.rawOffset);
    b.insert(b.end(), section.begin(), section.end());
    PadTo(&b, fileAlignment);
    // The raw size includes the padding, while the virtual size below does not. A section of
    // 0x1234 bytes at file offset 0x2000, with file alignment 0x200, ends at 0x3400 and has raw
    // size 0x1400.
    const uint32_t rawSize = static_cast<uint32_t>(b.size() - resource.rawOffset);
    Set32(&b, resourceHeader + PE_SECTION_VIRTUAL_SIZE, static_cast<uint32_t>(section.size()));
    Set32(&b, resourceHeader + PE_SECTION_RAW_SIZE, rawSize);
    // From here on, end is an address in the image, not a file offset; it becomes the image size
    // further down.
    uint32_t end = resource.address + static_cast<uint32_t>(section.size());
    if (relocationIndex >= 0) {
        // The relocations' own addresses appear nowhere but in their
        // section header and data directory entry.
        const size_t header = layout.sectionTable + PE_SECTION_HEADER_SIZE * static_cast<size_t>(relocationIndex);
        const uint32_t moved = AlignUp(end, sectionAlignment);
        Set32(&b, header + PE_SECTION_ADDRESS, moved);
        Set32(&b, header + PE_SECTION_RAW_OFFSET, static_cast<uint32_t>(b.size()));
        // The directory keeps its distance from the section's start. Its size field stays, as the
        // relocation bytes are copied unchanged.
        Set32(&b, layout.dataDirectories + 8 * PE_DIRECTORY_RELOCATION,
              moved + (relocationAddress - relocation.address));
        b.insert(b.end(), relocations.begin(), relocations.end());
        PadTo(&b, fileAlignment);
        end = moved + std::max(relocation.virtualSize, relocation.rawSize);
    }
    // A symbol table behind the sections moves with them.
    const size_t symbols = layout.fileHeader + PE_FILE_SYMBOL_TABLE;
    const uint32_t symbolOffset = Get32(&b[symbols]);
    // This must run before the overlay is appended, while b.size() is still the new end of the
    // sections. With an old end of 0x4000 and a new one of 0x4600, a table at 0x4100 moves to
    // 0x4700. Offset 0 means there is no table.
    if (symbolOffset && symbolOffset >= imageEnd)
        Set32(&b, symbols, static_cast<uint32_t>(symbolOffset - imageEnd + b.size()));
    b.insert(b.end(), overlay.begin(), overlay.end());

    Set32(&b, optional + PE_OPTIONAL_SIZE_OF_IMAGE, AlignUp(end, sectionAlignment));
    // The old checksum no longer matches the changed bytes; Windows loads ordinary programs with a
    // zero here.
    Set32(&b, optional + PE_OPTIONAL_CHECKSUM, 0);
    const uint32_t initialized = Get32(&b[optional + PE_OPTIONAL_INITIALIZED_DATA]);
    // Swaps the old raw size for the new one within the total: 0x3000 - 0x1000 + 0x1400 gives
    // 0x3400. The arithmetic is unsigned.
    Set32(&b, optional + PE_OPTIONAL_INITIALIZED_DATA, initialized - resource.rawSize + rawSize);
    Set32(&b, layout.dataDirectories + 8 * PE_DIRECTORY_RESOURCE, resource.address);
    Set32(&b, layout.dataDirectories + 8 * PE_DIRECTORY_RESOURCE + 4, static_cast<uint32_t>(section.size()));
    return RESOURCES_OK;
}
