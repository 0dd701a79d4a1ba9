// The version-2.0 LZ format's fixed tables, shared by the decoder and the
// packer: the window, alphabet sizes, main-symbol meanings, the slot tables
// and the length bonuses of long distances.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The window: matches reach back at most this far.
constexpr uint32_t kWindowSize = 0x100000;
constexpr uint32_t kWindowMask = kWindowSize - 1;

// Alphabet sizes and the length totals of a table header.
constexpr uint32_t kPreSymbols = 19;
constexpr uint32_t kMainSymbols = 298;
constexpr uint32_t kDistanceSymbols = 48;
constexpr uint32_t kLengthSymbols = 28;
constexpr uint32_t kAudioSymbols = 257;
constexpr uint32_t kLzTotal = kMainSymbols + kDistanceSymbols + kLengthSymbols;  // 374
constexpr uint32_t kMaxChannels = 4;

// Main symbols.
constexpr uint32_t kSymbolRepeatLast = 256;
constexpr uint32_t kSymbolOldDistance = 257;  // 257..260
constexpr uint32_t kSymbolShortMatch = 261;   // 261..268
constexpr uint32_t kSymbolNewTables = 269;
constexpr uint32_t kSymbolMatch = 270;  // 270..297

// Slot tables: the extra-bit counts are given; every base is the previous
// base plus 2 to the previous slot's extra bits.
template <size_t N>
constexpr std::array<uint32_t, N> SlotBases(const std::array<uint8_t, N>& bits) {
    std::array<uint32_t, N> base{};
    for (size_t i = 1; i < N; i++) base[i] = base[i - 1] + (1u << bits[i - 1]);
    return base;
}
constexpr std::array<uint8_t, 28> kLengthBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                                 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr std::array<uint8_t, 48> kDistanceBits = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                   7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                                   15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
constexpr std::array<uint8_t, 8> kShortBits = {2, 2, 3, 4, 5, 6, 6, 6};
constexpr std::array<uint32_t, 28> kLengthBase = SlotBases(kLengthBits);
constexpr std::array<uint32_t, 48> kDistanceBase = SlotBases(kDistanceBits);
constexpr std::array<uint32_t, 8> kShortBase = SlotBases(kShortBits);
static_assert(kLengthBits.size() == kLengthSymbols && kDistanceBits.size() == kDistanceSymbols);
static_assert(kLengthBase[27] + (1u << kLengthBits[27]) == 256, "length slots cover 0..255");
// The largest distance reaches exactly one window back (the byte written 1 MiB ago).
static_assert(kDistanceBase[47] + (1u << kDistanceBits[47]) == kWindowSize,
              "distance slots reach exactly one window back");
static_assert(kShortBase[7] + (1u << kShortBits[7]) == 256, "short distances reach 256");

// A match symbol (270..297) codes its length less 3, a repeated distance
// (257..260) its length less 2; both less these bonuses, which depend on the
// distance and which the decoder adds back.
constexpr uint32_t MatchLengthBonus(uint32_t distance) {
    return (distance >= 0x2000 ? 1u : 0u) + (distance >= 0x40000 ? 1u : 0u);
}
constexpr uint32_t RepLengthBonus(uint32_t distance) {
    return (distance >= 0x101 ? 1u : 0u) + MatchLengthBonus(distance);
}
// The largest match: length slot 27 with all extra bits set and both distance
// bonuses (new matches), or the three bonuses of a repeated distance.
constexpr uint32_t kLargestMatch = 260;
static_assert(kLengthBase[27] + 31 + 3 + MatchLengthBonus(kWindowSize) == kLargestMatch);
static_assert(kLengthBase[27] + 31 + 2 + RepLengthBonus(kWindowSize) == kLargestMatch);
