// Data checksums of unpacked entries: CRC-32 (new marker form) and the 16-bit
// add-and-rotate sum (old marker form).
#pragma once
#include <cstddef>
#include <cstdint>

struct ExtractContext;

constexpr int CHECKSUM_SUM16 = 1;
constexpr int CHECKSUM_CRC32 = 2;

// Entry i of the CRC-32 byte table (reflected polynomial 0xEDB88320): the
// one definition behind the table built at run time and the constant one.
constexpr uint32_t CrcTableEntry(uint32_t i) {
    uint32_t c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    return c;
}

void BuildCrcTable(ExtractContext* ctx);
void BuildCrcTable(uint32_t table[256]);
// Raw register update: callers start at 0xFFFFFFFF and never complement.
uint32_t UpdateCrc32(const ExtractContext* ctx, uint32_t value, const void* data, uint32_t n);
uint32_t UpdateCrc32(const uint32_t table[256], uint32_t value, const void* data, uint32_t n);
// The same register update outside an extraction (the packer, tools, tests),
// over a table built at compile time (crc_table.cpp: the setup stub, which
// builds its table at run time, does not carry it).
uint32_t UpdateCrc32(uint32_t value, const void* data, size_t n);
inline uint32_t Crc32(const void* data, size_t n) { return ~UpdateCrc32(0xFFFFFFFFu, data, n); }
uint16_t UpdateSum16(uint16_t value, const void* data, uint32_t n);
uint32_t UpdateChecksum(const ExtractContext* ctx, uint32_t value, const void* data, uint32_t n,
                        int mode);
