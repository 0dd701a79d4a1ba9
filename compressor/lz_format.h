// The version-2.0 LZ bit stream as the packer writes it: symbol numbers,
// slot tables, length adjustments and the limits they imply.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/lz_tables.h"

// The decoder's window and tables, its alphabets and main symbols, and the
// length bonuses are the engine's (engine/lz_tables.h).

// The match finders keep one cyclic slot per window byte, so the slot of the
// byte exactly one window back is already reused when a position is
// searched: they reach one byte short of the window.
constexpr uint32_t kMaxMatchDistance = kWindowSize - 1;

constexpr uint32_t kMaxCodeLength = 15;  // the decoder peeks 16 bits and ignores the lowest

static_assert(kSymbolMatch + kLengthSymbols == kMainSymbols, "main alphabet ends with matches");

constexpr uint32_t kMinMatchLength = 3;   // 270..297 at distances below 0x2000
constexpr uint32_t kMaxLengthCode = 255;  // LengthBase[27] + 31
static_assert(kMaxLengthCode + kMinMatchLength + MatchLengthBonus(kWindowSize) == kLargestMatch);

inline uint32_t MinMatchLength(uint32_t distance) { return kMinMatchLength + MatchLengthBonus(distance); }
inline uint32_t MaxMatchLength(uint32_t distance) {
    return kMaxLengthCode + kMinMatchLength + MatchLengthBonus(distance);
}
inline uint32_t MinRepLength(uint32_t distance) { return 2 + RepLengthBonus(distance); }
inline uint32_t MaxRepLength(uint32_t distance) { return kMaxLengthCode + 2 + RepLengthBonus(distance); }

// Slot lookups. value is the coded value (length code 0..255, distance - 1,
// short distance - 1).
struct SlotTables {
    uint8_t lengthSlot[256];
    uint8_t shortSlot[256];
    uint8_t distanceSlotLow[4096];  // distance - 1 below 4096
};
constexpr SlotTables MakeSlotTables() {
    SlotTables t{};
    for (uint32_t slot = 0; slot < 28; ++slot)
        for (uint32_t v = kLengthBase[slot]; v < kLengthBase[slot] + (1u << kLengthBits[slot]); ++v)
            t.lengthSlot[v] = static_cast<uint8_t>(slot);
    for (uint32_t slot = 0; slot < 8; ++slot)
        for (uint32_t v = kShortBase[slot]; v < kShortBase[slot] + (1u << kShortBits[slot]); ++v)
            t.shortSlot[v] = static_cast<uint8_t>(slot);
    for (uint32_t slot = 0; slot < 48 && kDistanceBase[slot] < 4096; ++slot)
        for (uint32_t v = kDistanceBase[slot]; v < kDistanceBase[slot] + (1u << kDistanceBits[slot]) && v < 4096; ++v)
            t.distanceSlotLow[v] = static_cast<uint8_t>(slot);
    return t;
}
extern const SlotTables kSlots;

inline uint32_t LengthSlot(uint32_t code) { return kSlots.lengthSlot[code]; }
inline uint32_t ShortSlot(uint32_t distanceCode) { return kSlots.shortSlot[distanceCode]; }
inline uint32_t DistanceSlot(uint32_t distanceCode) {
    if (distanceCode < 4096) return kSlots.distanceSlotLow[distanceCode];
    if (distanceCode >= 0x40000) return 36 + ((distanceCode - 0x40000) >> 16);
    uint32_t n = 31 - static_cast<uint32_t>(__builtin_clz(distanceCode));
    return 2 * n + ((distanceCode >> (n - 1)) & 1);
}
