/*
 * Advances a CRC-32 register byte by byte through a table computed at compile time.
 */
#include "engine/checksum.h"

namespace {

struct CrcTable {
    uint32_t entry[256];
};

constexpr CrcTable MakeCrcTable() {
    CrcTable t{};
    for (uint32_t i = 0; i < 256; i++) t.entry[i] = CrcTableEntry(i);
    return t;
}

constexpr CrcTable kCrcTable = MakeCrcTable();
static_assert(kCrcTable.entry[1] == 0x77073096u && kCrcTable.entry[255] == 0x2D02EF8Du, "the CRC-32 byte table");

}  // namespace

// Neither inverts the register on entry nor on return, so data can be fed in consecutive pieces;
// zero bytes return value unchanged.
uint32_t UpdateCrc32(uint32_t value, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; i++) value = kCrcTable.entry[(value ^ p[i]) & 0xFF] ^ (value >> 8);
    return value;
}
