// The version-2.0 LZ bit stream as the packer writes it: symbol numbers,
// slot tables, length adjustments and the limits they imply.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/lz_tables.h"

// The decoder's window: matches reach back at most this far.
constexpr uint32_t kLzWindowSize = 0x100000;
constexpr uint32_t kLzWindowMask = kLzWindowSize - 1;
// The match finders keep one cyclic slot per window byte, so the slot of the
// byte exactly one window back is already reused when a position is
// searched: they reach one byte short of the window.
constexpr uint32_t kMaxMatchDistance = kLzWindowSize - 1;

// Alphabet sizes of the table header (the LZ tables' are the engine's).
constexpr uint32_t kTableLengths = kLzTotal;  // 374
constexpr uint32_t kPreCodeSymbols = kPreSymbols;
constexpr uint32_t kMaxCodeLength = 15;  // the decoder peeks 16 bits and ignores the lowest

// Main symbols.
constexpr uint32_t kSymRepeatLast = kSymbolRepeatLast;  // the latest match again, same length
constexpr uint32_t kSymRepFirst = kSymbolOldDistance;   // 257..260: the 1st..4th most recent distance
constexpr uint32_t kSymShortFirst = kSymbolShortMatch;  // 261..268: length 2, distance up to 256
constexpr uint32_t kSymNewTables = kSymbolNewTables;    // a table header follows
constexpr uint32_t kSymMatchFirst = kSymbolMatch;       // 270..297: length slot, then a distance slot
static_assert(kSymMatchFirst + kLengthSymbols == kMainSymbols, "main alphabet ends with matches");

// The slot tables are the engine's (engine/lz_tables.h).

static_assert(kLengthBase[27] + (1u << kLengthBits[27]) == 256, "length slots cover 0..255");
static_assert(kDistanceBase[47] + (1u << kDistanceBits[47]) == kLzWindowSize,
              "distance slots reach exactly one window back");
static_assert(kShortBase[7] + (1u << kShortBits[7]) == 256, "short distances reach 256");

// Length written by the match symbols 270..297 is the match length less 3
// and less these adjustments, which the decoder adds back by distance.
constexpr uint32_t MatchLengthBonus(uint32_t distance) {
    return (distance >= 0x2000 ? 1u : 0u) + (distance >= 0x40000 ? 1u : 0u);
}
// The repeated-distance symbols 257..260 write the length less 2 and less
// these.
constexpr uint32_t RepLengthBonus(uint32_t distance) {
    return (distance >= 0x101 ? 1u : 0u) + MatchLengthBonus(distance);
}
constexpr uint32_t kMinMatchLength = 3;    // 270..297 at distances below 0x2000
constexpr uint32_t kMaxLengthCode = 255;   // LengthBase[27] + 31
constexpr uint32_t kMaxMatchLength = kMaxLengthCode + kMinMatchLength + 2;  // 260
static_assert(kMaxMatchLength == 260, "the longest match the decoder produces");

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
        for (uint32_t v = kDistanceBase[slot];
             v < kDistanceBase[slot] + (1u << kDistanceBits[slot]) && v < 4096; ++v)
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
