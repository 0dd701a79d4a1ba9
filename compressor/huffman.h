// Code lengths and canonical codes for the decoder's tables: at most 15
// bits, codes ordered by length and, within a length, by symbol value.
#pragma once
#include <cstdint>

// Optimal code lengths no longer than maxLength for the given counts
// (package-merge). Symbols with count 0 get length 0. A single used symbol
// gets length 1, so that it still has a code the decoder can read.
// count <= 512; maxLength in 1..15 and large enough for the used symbols.
void BuildCodeLengths(const uint32_t* counts, uint32_t count, uint32_t maxLength, uint8_t* lengths);

// The canonical code of every symbol with a nonzero length, in the order the
// decoder's table build assumes. codes[i] holds lengths[i] significant bits.
void AssignCanonicalCodes(const uint8_t* lengths, uint32_t count, uint16_t* codes);

// Total bits of the counts coded with lengths.
uint64_t CodedBits(const uint32_t* counts, const uint8_t* lengths, uint32_t count);
