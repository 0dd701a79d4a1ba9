// Blocks: stretches of the symbol stream coded with one set of tables.
// Planning chooses where new tables pay for their header; emission writes
// symbols with the canonical codes of the tables in force.
#pragma once
#include <cstdint>
#include <vector>

#include "compressor/bit_writer.h"
#include "compressor/lz_symbols.h"
#include "compressor/table_header.h"

struct BlockPlan {
    uint32_t begin;  // first symbol
    uint32_t end;    // one past the last symbol
    bool newTables;  // false: the block goes on with the tables in force
    TableLengths lengths;
};

// Code lengths for counts: each table length-limited to 15 bits, with a code
// for symbol 269 always, so that the next block can be announced.
void BuildBlockLengths(const SymbolCounts& counts, TableLengths* out);

// Splits symbols into blocks. Starting from pieces of chunkSymbols symbols
// that also break where a new entry starts (entryStarts, ascending symbol
// indexes), neighbours are merged while a merge saves bits (body under its
// own optimal code plus the header); chunkSymbols 0 makes one block. The
// first block may go on with the tables in force (current, or null when
// there are none) when that is cheaper than a header of its own.
void PlanBlocks(const LzSymbol* symbols, uint32_t count, uint32_t chunkSymbols,
                const std::vector<uint32_t>& entryStarts, const TableLengths* current, std::vector<BlockPlan>* blocks);

// Bits the blocks take as planned: their symbols' codes (without the extra
// bits, which no plan changes), their headers and the symbols 269 that
// announce them.
uint64_t PlannedBits(const LzSymbol* symbols, const std::vector<BlockPlan>& blocks, const TableLengths* current);

// Prices for the parsers: code lengths, and a guess for symbols that have
// no code yet.
void PricesFromLengths(const TableLengths& lengths, LzPrices* prices);
// Prices before any table exists: literals by their frequency in the data,
// everything else by typical code lengths. size below 2^30.
void DefaultPrices(const uint8_t* data, uint32_t size, LzPrices* prices);

// The tables in force on the encoder side: lengths and their canonical codes.
struct CodeSet {
    TableLengths lengths;
    uint16_t codes[kLzTotal];
};
void MakeCodeSet(const TableLengths& lengths, CodeSet* set);

inline void EmitSymbol(BitWriter* w, const CodeSet& set, const LzSymbol& s) {
    PutBits(w, set.codes[s.main], set.lengths.lengths[s.main]);
    PutBits(w, s.firstExtra, s.firstBits);
    if (UsesDistanceTable(s)) {
        const uint32_t k = kDistanceOffset + s.second;
        PutBits(w, set.codes[k], set.lengths.lengths[k]);
    } else if (UsesLengthTable(s)) {
        const uint32_t k = kLengthOffset + s.second;
        PutBits(w, set.codes[k], set.lengths.lengths[k]);
    }
    PutBits(w, s.secondExtra, s.secondBits);
}
