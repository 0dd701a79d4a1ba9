// The CRC-32 that checks unpacked entries and headers (the reflected
// polynomial 0xEDB88320 of zlib and PNG), table-driven.
#pragma once
#include <cstddef>
#include <cstdint>

// Entry i of the CRC-32 byte table: the one definition behind the table built
// at run time and the constant one.
constexpr uint32_t CrcTableEntry(uint32_t i) {
    uint32_t c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    return c;
}

// The tables of an extraction run, built once before any entry is read.
struct CrcTables {
    uint32_t table[256];
    // For UpdateCrc32's fast paths: slices[k - 1][b] is the register after
    // byte b and k zero bytes (slicing by eight), and carryless is set when
    // the CPU's carry-less multiply folds the data instead.
    uint32_t slices[7][256];
    bool carryless;
};

void BuildCrcTables(CrcTables* tables);
void BuildCrcTable(uint32_t table[256]);
// Raw register updates: callers start at 0xFFFFFFFF and complement at the end
// (or compare with the complement of the stored value).
uint32_t UpdateCrc32(const CrcTables* tables, uint32_t value, const void* data, uint32_t n);
uint32_t UpdateCrc32(const uint32_t table[256], uint32_t value, const void* data, uint32_t n);
// The same outside an extraction (the packer, tools, tests), over a table
// built at compile time (crc_table.cpp: the setup stub, which builds its
// tables at run time, does not carry it).
uint32_t UpdateCrc32(uint32_t value, const void* data, size_t n);
inline uint32_t Crc32(const void* data, size_t n) { return ~UpdateCrc32(0xFFFFFFFFu, data, n); }
