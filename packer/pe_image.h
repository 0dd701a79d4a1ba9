// What the packer reads from a Windows program (a PE image): the processor
// it is built for (the machine field of its file header), and where its
// headers, data directories and sections lie, for the resource reader and
// writer (packer/pe_resources.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>

constexpr uint16_t PE_MACHINE_I386 = 0x014C;
constexpr uint16_t PE_MACHINE_AMD64 = 0x8664;

// The machine field, or 0 when the bytes do not start a PE image ("MZ",
// then "PE\0\0" where the DOS header's e_lfanew points).
uint16_t PeMachine(const uint8_t* image, size_t size);
// The same for a file's first 4 KiB; 0 when it cannot be read.
uint16_t PeMachineOfFile(const std::filesystem::path& path);
// "x86_64", "i686" or "unknown", for messages.
const char* PeMachineName(uint16_t machine);

// Entries of the optional header's data directory array.
enum PeDirectory : uint32_t {
    PE_DIRECTORY_RESOURCE = 2,
    PE_DIRECTORY_CERTIFICATE = 4,  // Authenticode signature (a file offset, not an address)
    PE_DIRECTORY_RELOCATION = 5,
};

// Offsets into the file of a PE32 or PE32+ image's headers. Fields that
// PE32 and PE32+ share lie at the same offsets from the optional header.
struct PeLayout {
    size_t fileHeader;  // behind "PE\0\0"
    size_t optionalHeader;
    bool pe32Plus;
    size_t dataDirectories;  // the array: address and size, 8 bytes an entry
    uint32_t dataDirectoryCount;
    size_t sectionTable;  // 40 bytes a section
    uint32_t sectionCount;
};
// Offsets within the file header and the optional header.
constexpr size_t PE_FILE_SYMBOL_TABLE = 8;
constexpr size_t PE_OPTIONAL_INITIALIZED_DATA = 8;
constexpr size_t PE_OPTIONAL_SECTION_ALIGNMENT = 32;
constexpr size_t PE_OPTIONAL_FILE_ALIGNMENT = 36;
constexpr size_t PE_OPTIONAL_SIZE_OF_IMAGE = 56;
constexpr size_t PE_OPTIONAL_CHECKSUM = 64;
constexpr size_t PE_OPTIONAL_DLL_CHARACTERISTICS = 70;
// Offsets within a section header.
constexpr size_t PE_SECTION_HEADER_SIZE = 40;
constexpr size_t PE_SECTION_VIRTUAL_SIZE = 8;
constexpr size_t PE_SECTION_ADDRESS = 12;
constexpr size_t PE_SECTION_RAW_SIZE = 16;
constexpr size_t PE_SECTION_RAW_OFFSET = 20;

// The layout when every header (the section table included) lies within
// the bytes; false for anything else.
bool ReadPeLayout(const uint8_t* image, size_t size, PeLayout* layout);

struct PeSection {
    uint32_t virtualSize, address, rawSize, rawOffset;
};
PeSection PeSectionAt(const uint8_t* image, const PeLayout& layout, uint32_t index);
// A data directory entry (address 0 and size 0 beyond the array).
void PeDataDirectory(const uint8_t* image, const PeLayout& layout, uint32_t index, uint32_t* address, uint32_t* size);

// The section whose raw data holds the n bytes at address rva, and the file
// offset of rva; false when no section does or the file ends before them.
bool PeAddressToOffset(const uint8_t* image, size_t size, const PeLayout& layout, uint32_t rva, uint32_t n,
                       size_t* offset, uint32_t* section = nullptr);
