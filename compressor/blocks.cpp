#include "compressor/blocks.h"

#include <algorithm>
#include <cstring>

#include "compressor/huffman.h"

namespace {

struct TablePart {
    uint32_t offset;
    uint32_t size;
};
constexpr TablePart kParts[3] = {
    {0, kMainSymbols}, {kDistanceOffset, kDistanceSymbols}, {kLengthOffset, kLengthSymbols}};

// Bits of the block's symbols under its own code, and of its header: as if
// nothing were saved, scaled to what headers take against the lengths
// before them, about 27/32 of that at the default level and level 5 (the
// plain figure: level 5 0.04% larger on the sample of segment_coder.cpp,
// 0.01% on the corpus; 24/32 gave the same).
uint64_t BlockCost(const SymbolCounts& counts) {
    TableLengths lengths;
    BuildBlockLengths(counts, &lengths);
    static const TableLengths kNothingSaved = {};
    return CodedBits(counts.counts, lengths.lengths, kLzTotal) + TableHeaderBits(lengths, kNothingSaved) * 27 / 32;
}

void AddCounts(SymbolCounts* into, const SymbolCounts& from) {
    for (uint32_t i = 0; i < kLzTotal; ++i) into->counts[i] += from.counts[i];
}

// A new entry starts a piece of its own once the piece before has this many
// symbols (and an eighth of a whole piece): files differ, and their
// statistics with them, but thousands of tiny pieces would only cost time.
constexpr uint32_t kMinEntryPiece = 32;

struct Piece {
    uint32_t begin, end;
    SymbolCounts counts;
    uint64_t cost;
    int64_t mergeSaving;  // with the next piece; negative: not worth it
    SymbolCounts merged;  // counts with the next piece
};

}  // namespace

void BuildBlockLengths(const SymbolCounts& counts, TableLengths* out) {
    SymbolCounts c = counts;
    if (c.counts[kSymbolNewTables] == 0) c.counts[kSymbolNewTables] = 1;
    for (const TablePart& part : kParts)
        BuildCodeLengths(c.counts + part.offset, part.size, kMaxCodeLength, out->lengths + part.offset);
}

void PlanBlocks(const LzSymbol* symbols, uint32_t count, uint32_t chunkSymbols,
                const std::vector<uint32_t>& entryStarts, const TableLengths* current, std::vector<BlockPlan>* blocks) {
    blocks->clear();
    if (count == 0) return;
    std::vector<uint32_t> starts = {0};
    if (chunkSymbols) {
        size_t nextEntry = 0;
        for (uint32_t i = 1; i < count; ++i) {
            while (nextEntry < entryStarts.size() && entryStarts[nextEntry] < i) nextEntry++;
            const bool entryStart = nextEntry < entryStarts.size() && entryStarts[nextEntry] == i;
            const uint32_t since = i - starts.back();
            if (since >= chunkSymbols || (entryStart && since >= std::max(kMinEntryPiece, chunkSymbols / 8)))
                starts.push_back(i);
        }
    }
    std::vector<Piece> pieces(starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        Piece& piece = pieces[k];
        piece = Piece{};
        piece.begin = starts[k];
        piece.end = k + 1 < starts.size() ? starts[k + 1] : count;
        for (uint32_t i = piece.begin; i < piece.end; ++i) CountSymbol(&piece.counts, symbols[i]);
    }
    if (pieces.size() > 1) {
        for (Piece& p : pieces) p.cost = BlockCost(p.counts);
        auto evaluate = [&](size_t i) {
            Piece& a = pieces[i];
            const Piece& b = pieces[i + 1];
            a.merged = a.counts;
            AddCounts(&a.merged, b.counts);
            a.mergeSaving = static_cast<int64_t>(a.cost + b.cost) - static_cast<int64_t>(BlockCost(a.merged));
        };
        for (size_t i = 0; i + 1 < pieces.size(); ++i) evaluate(i);
        // Merge the most profitable neighbours first, until no merge saves.
        for (;;) {
            size_t bestIndex = 0;
            int64_t bestSaving = 0;
            for (size_t i = 0; i + 1 < pieces.size(); ++i) {
                if (pieces[i].mergeSaving > bestSaving) {
                    bestSaving = pieces[i].mergeSaving;
                    bestIndex = i;
                }
            }
            if (bestSaving <= 0) break;
            Piece& a = pieces[bestIndex];
            a.end = pieces[bestIndex + 1].end;
            a.counts = a.merged;
            a.cost = static_cast<uint64_t>(static_cast<int64_t>(a.cost + pieces[bestIndex + 1].cost) - bestSaving);
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(bestIndex) + 1);
            if (bestIndex + 1 < pieces.size())
                evaluate(bestIndex);
            else
                pieces[bestIndex].mergeSaving = -1;
            if (bestIndex > 0) evaluate(bestIndex - 1);
        }
    }
    for (const Piece& p : pieces) {
        BlockPlan plan;
        plan.begin = p.begin;
        plan.end = p.end;
        plan.newTables = true;
        BuildBlockLengths(p.counts, &plan.lengths);
        blocks->push_back(plan);
    }
    if (current) {
        // The first block may do without a header of its own.
        BlockPlan& first = blocks->front();
        const SymbolCounts& counts = pieces.front().counts;
        bool coded = true;
        for (uint32_t i = 0; i < kLzTotal && coded; ++i)
            if (counts.counts[i] && current->lengths[i] == 0) coded = false;
        if (coded) {
            const uint64_t keep = CodedBits(counts.counts, current->lengths, kLzTotal);
            const uint64_t renew = CodedBits(counts.counts, first.lengths.lengths, kLzTotal) +
                                   TableHeaderBits(first.lengths, *current) + current->lengths[kSymbolNewTables];
            if (keep <= renew) {
                first.newTables = false;
                first.lengths = *current;
            }
        }
    }
}

uint64_t PlannedBits(const LzSymbol* symbols, const std::vector<BlockPlan>& blocks, const TableLengths* current) {
    uint64_t bits = 0;
    TableLengths saved = current ? *current : TableLengths{};
    bool haveTables = current != nullptr;
    for (const BlockPlan& block : blocks) {
        SymbolCounts counts{};
        for (uint32_t i = block.begin; i < block.end; ++i) CountSymbol(&counts, symbols[i]);
        bits += CodedBits(counts.counts, block.lengths.lengths, kLzTotal);
        if (!block.newTables) continue;
        if (haveTables) bits += saved.lengths[kSymbolNewTables];
        bits += TableHeaderBits(block.lengths, saved);
        saved = block.lengths;
        haveTables = true;
    }
    return bits;
}

void PricesFromLengths(const TableLengths& lengths, LzPrices* prices) {
    for (uint32_t i = 0; i < kMainSymbols; ++i) prices->main[i] = lengths.lengths[i] ? lengths.lengths[i] : 13;
    for (uint32_t i = 0; i < kDistanceSymbols; ++i)
        prices->distance[i] = lengths.lengths[kDistanceOffset + i] ? lengths.lengths[kDistanceOffset + i] : 8;
    for (uint32_t i = 0; i < kLengthSymbols; ++i)
        prices->length[i] = lengths.lengths[kLengthOffset + i] ? lengths.lengths[kLengthOffset + i] : 7;
}

void DefaultPrices(const uint8_t* data, uint32_t size, LzPrices* prices) {
    uint32_t histogram[256] = {};
    for (uint32_t i = 0; i < size; ++i) histogram[data[i]]++;
    // -log2 p rounded, for p = (count + 1/2) / (size + 128), in whole numbers
    // so that every machine prices alike: it is k or more where p <= 2^-(k - 1/2),
    // that is (2 count + 1)^2 * 2^(2k - 1) <= (2 size + 256)^2 (never equal).
    const uint64_t whole = (2 * uint64_t{size} + 256) * (2 * uint64_t{size} + 256);
    for (uint32_t b = 0; b < 256; ++b) {
        const uint64_t part = (2 * uint64_t{histogram[b]} + 1) * (2 * uint64_t{histogram[b]} + 1);
        uint16_t bits = 1;
        while (bits < kMaxCodeLength && part <= whole >> (2 * (bits + 1) - 1)) bits++;
        prices->main[b] = bits;
    }
    // Guesses on the low side: a parse that starts out shy of matches gives
    // its tables little reason to make matches cheap (measured on the corpus'
    // small files, where this first guess decides the whole parse).
    for (uint32_t i = 256; i < kMainSymbols; ++i) prices->main[i] = 6;
    prices->main[kSymbolOldDistance] = 4;
    for (uint32_t i = 0; i < kDistanceSymbols; ++i) prices->distance[i] = 4;
    for (uint32_t i = 0; i < kLengthSymbols; ++i) prices->length[i] = 3;
}

void MakeCodeSet(const TableLengths& lengths, CodeSet* set) {
    set->lengths = lengths;
    for (const TablePart& part : kParts)
        AssignCanonicalCodes(lengths.lengths + part.offset, part.size, set->codes + part.offset);
}
