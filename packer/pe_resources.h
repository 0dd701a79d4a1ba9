// The resources of a Windows program (PE32 or PE32+), read out of its
// resource section as one flat list, and written back as a new resource
// section in place of the old one. The stub check finds our stub's mark
// through the reader; the packer gives a setup and our uninstaller the
// product's version resource and icon through both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Resource types this program handles by number.
enum ResourceType : uint16_t {
    RESOURCE_TYPE_ICON = 3,
    RESOURCE_TYPE_RCDATA = 10,
    RESOURCE_TYPE_GROUP_ICON = 14,
    RESOURCE_TYPE_VERSION = 16,
    RESOURCE_TYPE_MANIFEST = 24,
};

// A type or name: a number, or a name (UTF-16 as the file holds it; the
// resource compiler stores names upper-cased).
struct ResourceId {
    uint16_t number = 0;  // when name is empty
    std::u16string name;
};
ResourceId ResourceNumber(uint16_t number);
ResourceId ResourceName(const char* ascii);
bool operator==(const ResourceId& a, const ResourceId& b);
// The order of a resource directory: names (by their UTF-16 units) before
// numbers, numbers ascending.
bool operator<(const ResourceId& a, const ResourceId& b);

struct Resource {
    ResourceId type, name;
    uint16_t language = 0;
    uint32_t codePage = 0;
    std::vector<uint8_t> data;
};

enum ResourceResult {
    RESOURCES_OK = 0,
    RESOURCES_NOT_A_PROGRAM,  // no PE32 or PE32+ image, or its headers lie beyond the file
    RESOURCES_DAMAGED,        // the resource tree leads outside its section, or its data outside the image
    RESOURCES_SIGNED,         // writing: the program is signed (its signature would no longer hold)
    RESOURCES_NO_SECTION,     // writing: the program has no resource section to replace
    RESOURCES_NOT_LAST,       // writing: sections other than the relocations follow the resource section
};
const char* ResourceResultText(ResourceResult result);

// Every resource of the image in directory order (type, name, language);
// none when it has no resource directory.
ResourceResult ReadResources(const uint8_t* image, size_t size, std::vector<Resource>* resources);

// The resources with this type and name, any language (for a number, name
// is empty), or nullptr.
const Resource* LookUpResource(const std::vector<Resource>& resources, const ResourceId& type, const ResourceId& name);

// Replaces the image's resource section by one that holds these resources.
// The section keeps its place and address and takes the size it needs; the
// relocations, when they follow it, move behind it; bytes behind the image
// (an appended overlay) stay behind it. The size of the image, the data
// directory and the section headers follow; the checksum is cleared (the
// loader does not check it for programs, and a signing tool sets it).
// Nothing changes unless the result is RESOURCES_OK.
// Each (type, name, language) must occur once.
ResourceResult WriteResources(std::vector<uint8_t>* image, const std::vector<Resource>& resources);
