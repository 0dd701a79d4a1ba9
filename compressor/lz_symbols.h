// One coded step of the LZ stream (a literal or a match with everything the
// decoder reads for it), the decoder state the encoder mirrors, and bit
// prices for the parsers.
#pragma once
#include <cstdint>

#include "compressor/lz_format.h"
#include "compressor/table_header.h"

// Read in this order: main symbol; firstBits extra bits; for 257..260 and
// 270..297 the second symbol (length slot or distance slot) from its table;
// secondBits extra bits.
struct LzSymbol {
    uint16_t main;
    uint8_t second;
    uint8_t firstBits;
    uint8_t secondBits;
    uint8_t unused;
    uint16_t firstExtra;
    uint32_t secondExtra;
};
static_assert(sizeof(LzSymbol) == 12, "symbols are kept by the million");

// The part of the decoder's state a match choice depends on: the ring of the
// last four distances, newest first (the newest is also the decoder's
// lastDistance), and the length of the latest match.
struct LzState {
    uint32_t reps[4];
    uint32_t lastLength;
};

inline void PushMatch(LzState* s, uint32_t distance, uint32_t length) {
    s->reps[3] = s->reps[2];
    s->reps[2] = s->reps[1];
    s->reps[1] = s->reps[0];
    s->reps[0] = distance;
    s->lastLength = length;
}

inline LzSymbol LiteralSymbol(uint8_t byte) {
    LzSymbol s{};
    s.main = byte;
    return s;
}

// Symbol 256: the latest match again (distance reps[0], length lastLength).
inline LzSymbol RepeatLastSymbol(LzState* state) {
    LzSymbol s{};
    s.main = kSymbolRepeatLast;
    PushMatch(state, state->reps[0], state->lastLength);
    return s;
}

// Symbols 257..260: the distance reps[index] with a length from the length
// table. length must lie in MinRepLength..MaxRepLength of that distance.
inline LzSymbol RepSymbol(LzState* state, uint32_t index, uint32_t length) {
    const uint32_t distance = state->reps[index];
    const uint32_t code = length - 2 - RepLengthBonus(distance);
    const uint32_t slot = LengthSlot(code);
    LzSymbol s{};
    s.main = static_cast<uint16_t>(kSymbolOldDistance + index);
    s.second = static_cast<uint8_t>(slot);
    s.secondBits = kLengthBits[slot];
    s.secondExtra = code - kLengthBase[slot];
    PushMatch(state, distance, length);
    return s;
}

// Symbols 261..268: length 2 at a distance of 1..256.
inline LzSymbol ShortSymbol(LzState* state, uint32_t distance) {
    const uint32_t code = distance - 1;
    const uint32_t slot = ShortSlot(code);
    LzSymbol s{};
    s.main = static_cast<uint16_t>(kSymbolShortMatch + slot);
    s.firstBits = kShortBits[slot];
    s.firstExtra = static_cast<uint16_t>(code - kShortBase[slot]);
    PushMatch(state, distance, 2);
    return s;
}

// Symbols 270..297: length in MinMatchLength..MaxMatchLength of distance.
inline LzSymbol MatchSymbol(LzState* state, uint32_t length, uint32_t distance) {
    const uint32_t code = length - kMinMatchLength - MatchLengthBonus(distance);
    const uint32_t slot = LengthSlot(code);
    const uint32_t distanceCode = distance - 1;
    const uint32_t distanceSlot = DistanceSlot(distanceCode);
    LzSymbol s{};
    s.main = static_cast<uint16_t>(kSymbolMatch + slot);
    s.firstBits = kLengthBits[slot];
    s.firstExtra = static_cast<uint16_t>(code - kLengthBase[slot]);
    s.second = static_cast<uint8_t>(distanceSlot);
    s.secondBits = kDistanceBits[distanceSlot];
    s.secondExtra = distanceCode - kDistanceBase[distanceSlot];
    PushMatch(state, distance, length);
    return s;
}

inline bool UsesDistanceTable(const LzSymbol& s) { return s.main >= kSymbolMatch; }
inline bool UsesLengthTable(const LzSymbol& s) { return s.main >= kSymbolOldDistance && s.main < kSymbolShortMatch; }

// Symbol counts of a stretch of the stream, indexed like TableLengths.
struct SymbolCounts {
    uint32_t counts[kLzTotal];
};
constexpr uint32_t kDistanceOffset = kMainSymbols;
constexpr uint32_t kLengthOffset = kMainSymbols + kDistanceSymbols;

inline void CountSymbol(SymbolCounts* c, const LzSymbol& s) {
    c->counts[s.main]++;
    if (UsesDistanceTable(s))
        c->counts[kDistanceOffset + s.second]++;
    else if (UsesLengthTable(s))
        c->counts[kLengthOffset + s.second]++;
}

// Bits per symbol for the parsers, from code lengths.
struct LzPrices {
    uint16_t main[kMainSymbols];
    uint16_t distance[kDistanceSymbols];
    uint16_t length[kLengthSymbols];
};
