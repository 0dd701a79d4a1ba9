#include "engine/checksum.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define SETUPKIT_CRC_CARRYLESS 1
#endif

void BuildCrcTable(uint32_t table[256]) {
    for (uint32_t i = 0; i < 256; i++) table[i] = CrcTableEntry(i);
}

uint32_t UpdateCrc32(const uint32_t table[256], uint32_t value, const void* data, uint32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < n; i++) value = table[(value ^ p[i]) & 0xFF] ^ (value >> 8);
    return value;
}

namespace {

uint32_t Load32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Slicing by eight: eight bytes a step, each through the table that also
// accounts for the bytes after it.
uint32_t UpdateCrc32Sliced(const CrcTables* tables, uint32_t value, const uint8_t* p, uint32_t n) {
    const uint32_t* t0 = tables->table;
    const uint32_t(*t)[256] = tables->slices;
    for (; n >= 8; n -= 8, p += 8) {
        const uint32_t a = value ^ Load32(p);
        const uint32_t b = Load32(p + 4);
        value = t[6][a & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][(a >> 16) & 0xFF] ^ t[3][a >> 24] ^ t[2][b & 0xFF] ^
                t[1][(b >> 8) & 0xFF] ^ t[0][(b >> 16) & 0xFF] ^ t0[b >> 24];
    }
    for (; n > 0; n--, p++) value = t0[(value ^ *p) & 0xFF] ^ (value >> 8);
    return value;
}

#ifdef SETUPKIT_CRC_CARRYLESS

bool CpuHasCarrylessMultiply() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (c & (1u << 1)) != 0 && (d & (1u << 26)) != 0;  // PCLMULQDQ and SSE2
}

// Folding constants. A 128-bit block of the message stands for a polynomial;
// moving it D bits further along multiplies its two 64-bit halves by x^(D+32)
// and x^(D-32) mod P, taken in the register's reflected bit order and shifted
// by one for the multiply's reflected product.
constexpr uint64_t XPowerModP(uint32_t e) {
    uint64_t r = 1;
    for (uint32_t i = 0; i < e; i++) {
        r <<= 1;
        if (r & 0x100000000u) r ^= 0x104C11DB7u;
    }
    return r;
}
constexpr uint64_t Reflect64(uint64_t v) {
    uint64_t r = 0;
    for (int i = 0; i < 64; i++) r |= ((v >> i) & 1) << (63 - i);
    return r;
}
constexpr uint64_t FoldConstant(uint32_t e) { return Reflect64(XPowerModP(e) << 32) << 1; }
static_assert(FoldConstant(512 + 32) == 0x154442BD4u && FoldConstant(128 - 32) == 0x0CCAA009Eu,
              "the well-known folding constants of CRC-32");

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k, const uint8_t* next) {
    const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), _mm_loadu_si128(reinterpret_cast<const __m128i*>(next)));
}

// For n >= 64: four blocks of 16 bytes folded in parallel, 64 bytes a step,
// then into one block, whose remainder the tables finish.
__attribute__((target("pclmul,sse2"))) uint32_t UpdateCrc32Carryless(const CrcTables* tables, uint32_t value,
                                                                     const uint8_t* p, uint32_t n) {
    const __m128i by512 =
        _mm_set_epi64x(static_cast<long long>(FoldConstant(512 - 32)), static_cast<long long>(FoldConstant(512 + 32)));
    const __m128i by128 =
        _mm_set_epi64x(static_cast<long long>(FoldConstant(128 - 32)), static_cast<long long>(FoldConstant(128 + 32)));
    const __m128i* q = reinterpret_cast<const __m128i*>(p);
    __m128i x0 = _mm_xor_si128(_mm_loadu_si128(q), _mm_cvtsi32_si128(static_cast<int>(value)));
    __m128i x1 = _mm_loadu_si128(q + 1);
    __m128i x2 = _mm_loadu_si128(q + 2);
    __m128i x3 = _mm_loadu_si128(q + 3);
    for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
        x0 = Fold(x0, by512, p);
        x1 = Fold(x1, by512, p + 16);
        x2 = Fold(x2, by512, p + 32);
        x3 = Fold(x3, by512, p + 48);
    }
    alignas(16) uint8_t block[64];
    _mm_store_si128(reinterpret_cast<__m128i*>(block), x1);
    _mm_store_si128(reinterpret_cast<__m128i*>(block + 16), x2);
    _mm_store_si128(reinterpret_cast<__m128i*>(block + 32), x3);
    x0 = Fold(x0, by128, block);
    x0 = Fold(x0, by128, block + 16);
    x0 = Fold(x0, by128, block + 32);
    for (; n >= 16; p += 16, n -= 16) x0 = Fold(x0, by128, p);
    // The folded block stands for everything so far with a register of 0.
    _mm_store_si128(reinterpret_cast<__m128i*>(block), x0);
    return UpdateCrc32Sliced(tables, UpdateCrc32Sliced(tables, 0, block, 16), p, n);
}

#else
bool CpuHasCarrylessMultiply() { return false; }
#endif

}  // namespace

void BuildCrcTables(CrcTables* tables) {
    BuildCrcTable(tables->table);
    const uint32_t* previous = tables->table;
    for (int k = 0; k < 7; k++) {
        for (uint32_t i = 0; i < 256; i++)
            tables->slices[k][i] = (previous[i] >> 8) ^ tables->table[previous[i] & 0xFF];
        previous = tables->slices[k];
    }
    tables->carryless = CpuHasCarrylessMultiply();
}

uint32_t UpdateCrc32(const CrcTables* tables, uint32_t value, const void* data, uint32_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
#ifdef SETUPKIT_CRC_CARRYLESS
    if (tables->carryless && n >= 64) return UpdateCrc32Carryless(tables, value, p, n);
#endif
    return UpdateCrc32Sliced(tables, value, p, n);
}
