// Data checksums of unpacked entries: CRC-32 (new marker form) and the 16-bit
// add-and-rotate sum (old marker form).
#pragma once
#include <cstdint>

struct ExtractContext;

constexpr int CHECKSUM_SUM16 = 1;
constexpr int CHECKSUM_CRC32 = 2;

void BuildCrcTable(ExtractContext* ctx);
void BuildCrcTable(uint32_t table[256]);
// Raw register update: callers start at 0xFFFFFFFF and never complement.
uint32_t UpdateCrc32(const ExtractContext* ctx, uint32_t value, const void* data, uint32_t n);
uint32_t UpdateCrc32(const uint32_t table[256], uint32_t value, const void* data, uint32_t n);
uint16_t UpdateSum16(uint16_t value, const void* data, uint32_t n);
uint32_t UpdateChecksum(const ExtractContext* ctx, uint32_t value, const void* data, uint32_t n,
                        int mode);
