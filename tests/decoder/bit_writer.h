// A small writer of bit streams, most significant bit of each byte first, as
// the decompressor reads them. Tests build packed data one field at a time.
#pragma once
#include <cstdint>

#include "support/testutil.h"

class BitWriter {
public:
    // Appends the low `bits` bits of value (0..32), highest first.
    BitWriter& Put(uint32_t value, uint32_t bits);
    // Pads the last byte with zero bits and returns the stream.
    Bytes Finish() const;
    uint64_t BitCount() const { return bitCount_; }

private:
    Bytes bytes_;
    uint64_t bitCount_ = 0;
};

// The canonical code of every symbol for a set of code lengths, assigned as
// the decoder's table build does: by length, then by symbol value.
struct CanonicalCode {
    uint32_t code[1028];
    uint8_t length[1028];
};
CanonicalCode MakeCanonicalCode(const uint8_t* lengths, uint32_t count);

// The code lengths most streams here use: every main symbol 9 bits long, so
// main symbol s is written as s in 9 bits; every distance slot 6 bits (slot d
// is d in 6 bits); every length slot 5 bits (slot l is l in 5 bits).
constexpr uint32_t kMainCodeBits = 9;
constexpr uint32_t kDistanceCodeBits = 6;
constexpr uint32_t kLengthCodeBits = 5;
// Writes an LZ table header (add flag clear) that sets those lengths. Its
// pre-code gives all 19 symbols 5 bits, so pre-code symbol s is s in 5 bits.
void PutUniformHeader(BitWriter& w);
// An audio table header (audio flag set) for one channel, all 257 lengths 0.
void PutAudioHeader(BitWriter& w);
// Main symbol 270..297 with its fields, for a length of 3..258 before the
// distance bonuses and a distance of 1..0x100000.
void PutMatch(BitWriter& w, uint32_t length, uint32_t distance);
