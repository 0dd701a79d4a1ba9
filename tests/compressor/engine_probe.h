// The engine's own decoder pieces run on the packer's output, where a test
// needs more than a whole-archive round trip: the table header reader and
// the symbol decoder.
#pragma once
#include <cstdint>
#include <vector>

// ReadTables on bytes, with the decoder's saved lengths set to saved (374
// entries) first; returns the 374 lengths it leaves and how many bits it read.
std::vector<uint8_t> ReadHeaderWithEngine(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& saved,
                                          uint32_t* bitsRead);

// BuildCodeTable over lengths, then DecodeSymbol count times over bytes.
std::vector<uint32_t> DecodeSymbolsWithEngine(const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& bytes,
                                              uint32_t count);
