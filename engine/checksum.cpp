#include "engine/checksum.h"

#include "engine/context.h"

void BuildCrcTable(uint32_t table[256]) {
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
}

void BuildCrcTable(ExtractContext* ctx) { BuildCrcTable(ctx->crcTable); }

uint32_t UpdateCrc32(const uint32_t table[256], uint32_t value, const void* data, uint32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < n; i++) value = table[(value ^ p[i]) & 0xFF] ^ (value >> 8);
    return value;
}

uint32_t UpdateCrc32(const ExtractContext* ctx, uint32_t value, const void* data, uint32_t n) {
    return UpdateCrc32(ctx->crcTable, value, data, n);
}

uint16_t UpdateSum16(uint16_t value, const void* data, uint32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t v = value;
    for (uint32_t i = 0; i < n; i++) {
        v = (v + p[i]) & 0xFFFF;
        v = ((v << 1) | (v >> 15)) & 0xFFFF;
    }
    return static_cast<uint16_t>(v);
}

uint32_t UpdateChecksum(const ExtractContext* ctx, uint32_t value, const void* data, uint32_t n,
                        int mode) {
    if (mode == CHECKSUM_SUM16) return UpdateSum16(static_cast<uint16_t>(value), data, n);
    return UpdateCrc32(ctx, value, data, n);
}
