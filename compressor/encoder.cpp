#include "compressor/encoder.h"

#include <cstring>
#include <deque>
#include <vector>

#include "compressor/bit_writer.h"
#include "compressor/blocks.h"
#include "compressor/lz_format.h"
#include "compressor/match_finder.h"
#include "compressor/parser.h"
#include "compressor/table_header.h"

namespace {

// What each level does:
//   1  greedy parsing over the 4 latest candidates of the hash rows;
//      positions inside long matches are not indexed; one set of tables
//      per segment.
//   2  lazy parsing (a match is held back when the next byte starts a
//      better one) over 8 candidates; blocks split where the statistics
//      change; the first segment's prices come from a trial parse.
//   3  (default) lazy parsing over all 32 candidates of a row, finer block
//      splitting.
//   4  as 3 over twice the rows (fewer prefixes share one), longer matches
//      before one is taken at once, finer splitting still.
//   5  binary-tree match finder and a cost-based parse: a first parse under
//      the previous tables, block splitting, then a second parse under the
//      tables those blocks will get (a third for a run's first segment,
//      whose first parse had only guesses), and the final split.
// Every level uses the repeated distances, the repeat of the latest match
// and the length-2 matches, and lets a segment's first block go on with the
// tables in force when a header of its own would not pay. Figures:
// bench/pack_bench (the default level about 92.6% of gzip -9's size on the
// shared corpus, faster than it; level 5 at about 1.3 MB/s).
//
// Tried and dropped:
// - Hash chains for the lazy levels: every link a cache miss; four fifths
//   of the default level's time went into walking them. Hash rows with
//   tags (match_finder.h) give the same depth at under half the time.
// - Looking two bytes ahead in the lazy parse: lost up to a fifth on
//   tabular data such as kennedy.xls.
// - Level 5 with 64 tree candidates instead of 32, with matches taken at
//   once only from 258 bytes instead of 192, or with blocks planned from
//   pieces of 2048 symbols instead of 4096: each came out slightly larger on
//   the corpus (its prices follow the tables of the parse before, and more
//   choices only fit those better). zstd -19 held to the same window of
//   1 MiB gets only about 0.5% more out of the corpus than level 5: the
//   window, not the parse, is what keeps level 5 from the ratio of 3.2 that
//   zstd -19 reaches with eight times the window.
struct LevelConfig {
    bool optimal;
    uint32_t hashBits;
    uint32_t depth;
    uint32_t good;
    uint32_t nice;
    uint32_t lazyLimit;
    uint32_t lazySteps;
    uint32_t skipInsert;
    uint32_t chunkSymbols;  // block-splitting granularity; 0: no splitting
    uint32_t passes;        // cost-based parses per segment
};
constexpr LevelConfig kLevels[kHighestLzLevel + 1] = {
    {},
    // optimal hash depth good nice lazyLimit lazySteps skipInsert chunk passes
    {false, 15, 4, 8, 32, 0, 0, 32, 0, 1},
    {false, 16, 8, 16, 64, 16, 1, 0, 32768, 1},
    {false, 16, 32, 32, 128, 32, 1, 0, 16384, 1},
    {false, 17, 32, 64, 258, 64, 1, 0, 8192, 1},
    {true, 18, 32, 0, 192, 0, 0, 0, 4096, 2},
};

constexpr uint32_t kMinRowBits = 10;

// Input is coded a segment at a time; the buffer keeps at least one window
// of history before the segment (between one and two windows, so that it
// drops whole windows and the finders' cyclic slots stay put).
constexpr uint32_t kSegmentSize = 1u << 20;
constexpr uint32_t kBufferPadding = 16;  // slack at the end; nothing reads past the data
constexpr size_t kBufferSize = 1 + 2 * size_t{kWindowSize} + kSegmentSize + kBufferPadding;

struct PendingEntry {
    uint64_t serial;
    uint32_t start;  // buffer positions
    uint32_t end;
    bool closed;
    BitWriter bits;
};

struct Piece {
    uint64_t serial;
    uint32_t begin, end;             // positions
    uint32_t symbolBegin, symbolEnd;
};

}  // namespace

struct LzEncoder {
    LevelConfig config;
    PackedOutputFn output;
    void* user;

    std::vector<uint8_t> buffer;
    uint32_t dataEnd = 1;     // buffer index 0 never holds data
    uint32_t processed = 1;   // first position not yet coded
    uint32_t runStart = 1;    // matches never reach below
    uint32_t nextInsert = 1;  // first position not yet in the match finder
    HashRows rows;
    BinaryTree tree;

    LzState state{};
    TableLengths saved{};  // what the decoder keeps for the add flag
    CodeSet tables{};      // tables in force
    bool haveTables = false;
    LzPrices prices{};
    bool havePrices = false;

    std::deque<PendingEntry> entries;
    uint64_t nextSerial = 0;

    std::vector<Piece> pieces;
    std::vector<LzSymbol> symbols;
    std::vector<uint32_t> positions;
    std::vector<BlockPlan> blocks;
    std::vector<LzPrices> blockPrices;
    MatchCache cache;
};

namespace {

void Rebase(uint32_t* position, uint32_t shift) { *position = *position > shift ? *position - shift : 1; }

// Drops whole windows of history from the front of the buffer.
void Slide(LzEncoder* e) {
    if (e->processed <= 1 + kWindowSize) return;
    const uint32_t keepFrom = ((e->processed - 1 - kWindowSize) / kWindowSize) * kWindowSize + 1;
    const uint32_t shift = keepFrom - 1;
    if (shift == 0) return;
    memmove(e->buffer.data() + 1, e->buffer.data() + keepFrom, e->dataEnd - keepFrom);
    e->dataEnd -= shift;
    e->processed -= shift;
    e->nextInsert -= shift;
    Rebase(&e->runStart, shift);
    for (PendingEntry& entry : e->entries) {
        Rebase(&entry.start, shift);
        if (entry.closed) Rebase(&entry.end, shift);
    }
    if (e->config.optimal) RebaseBinaryTree(&e->tree, shift);
    else RebaseHashRows(&e->rows, shift);
}

void WriteBootstrapTables(LzEncoder* e, BitWriter* w) {
    // Only symbol 269 has a code: enough for the next entry to announce its
    // own tables with one bit.
    TableLengths boot{};
    boot.lengths[kSymbolNewTables] = 1;
    WriteTableHeader(w, boot, &e->saved);
    MakeCodeSet(boot, &e->tables);
    e->haveTables = true;
}

void FinishEntry(LzEncoder* e, PendingEntry* entry) {
    // The first entry of a run must leave tables behind even when it is
    // empty: the entries after it read no header of their own.
    if (entry->start == entry->end && !e->haveTables) WriteBootstrapTables(e, &entry->bits);
    PadToByte(&entry->bits);
    e->output(e->user, entry->bits.bytes.data(), entry->bits.bytes.size(), true);
}

// Delivers the entries before serial that end at or before coded.
void FinishEntriesBefore(LzEncoder* e, uint64_t serial, uint32_t coded) {
    while (!e->entries.empty() && e->entries.front().serial < serial && e->entries.front().closed &&
           e->entries.front().end <= coded) {
        FinishEntry(e, &e->entries.front());
        e->entries.pop_front();
    }
}

PendingEntry* EntryBySerial(LzEncoder* e, uint64_t serial) {
    for (PendingEntry& entry : e->entries)
        if (entry.serial == serial) return &entry;
    return nullptr;
}

void ParseSegment(LzEncoder* e, const PriceMap* map) {
    e->symbols.clear();
    e->positions.clear();
    const LevelConfig& c = e->config;
    for (Piece& piece : e->pieces) {
        piece.symbolBegin = static_cast<uint32_t>(e->symbols.size());
        const ParseSpan span{e->buffer.data(), piece.begin, piece.end, e->dataEnd, e->runStart};
        if (c.optimal) {
            ParseOptimal(span, e->cache, *map, c.nice, &e->state, &e->symbols, &e->positions);
        } else {
            const LazyParams params{c.depth, c.good, c.nice, c.lazyLimit, c.lazySteps, c.skipInsert};
            ParseLazy(span, params, e->prices, &e->rows, &e->nextInsert, &e->state, &e->symbols);
        }
        piece.symbolEnd = static_cast<uint32_t>(e->symbols.size());
    }
}

// The first segment of a run has no tables to price its choices by: a
// trial parse with fresh hash rows under the default guesses gives the
// prices for the real one.
void GuessPrices(LzEncoder* e) {
    const LevelConfig& c = e->config;
    HashRows scratch;
    InitHashRows(&scratch, e->rows.rowBits);
    uint32_t scratchInsert = e->processed;
    LzState state = e->state;
    std::vector<LzSymbol> trial;
    const LazyParams params{c.depth, c.good, c.nice, c.lazyLimit, c.lazySteps, c.skipInsert};
    for (const Piece& piece : e->pieces) {
        const ParseSpan span{e->buffer.data(), piece.begin, piece.end, e->dataEnd, e->runStart};
        ParseLazy(span, params, e->prices, &scratch, &scratchInsert, &state, &trial);
    }
    SymbolCounts counts{};
    for (const LzSymbol& symbol : trial) CountSymbol(&counts, symbol);
    TableLengths lengths;
    BuildBlockLengths(counts, &lengths);
    PricesFromLengths(lengths, &e->prices);
}

void PlanSegmentBlocks(LzEncoder* e) {
    std::vector<uint32_t> entryStarts;
    for (const Piece& piece : e->pieces) entryStarts.push_back(piece.symbolBegin);
    PlanBlocks(e->symbols.data(), static_cast<uint32_t>(e->symbols.size()), e->config.chunkSymbols, entryStarts,
               e->haveTables ? &e->tables.lengths : nullptr, &e->blocks);
}

void EmitSegment(LzEncoder* e) {
    size_t block = 0;
    for (const Piece& piece : e->pieces) {
        FinishEntriesBefore(e, piece.serial, piece.begin);
        PendingEntry* entry = EntryBySerial(e, piece.serial);
        BitWriter* w = &entry->bits;
        for (uint32_t s = piece.symbolBegin; s < piece.symbolEnd; ++s) {
            if (block < e->blocks.size() && e->blocks[block].begin == s) {
                const BlockPlan& plan = e->blocks[block];
                if (plan.newTables) {
                    if (e->haveTables)
                        PutBits(w, e->tables.codes[kSymbolNewTables], e->tables.lengths.lengths[kSymbolNewTables]);
                    WriteTableHeader(w, plan.lengths, &e->saved);
                    MakeCodeSet(plan.lengths, &e->tables);
                    e->haveTables = true;
                }
                block++;
            }
            EmitSymbol(w, e->tables, e->symbols[s]);
        }
    }
}

void ProcessSegment(LzEncoder* e) {
    const uint32_t from = e->processed, to = e->dataEnd;
    if (from == to) return;
    e->pieces.clear();
    for (const PendingEntry& entry : e->entries) {
        const uint32_t begin = entry.start > from ? entry.start : from;
        const uint32_t end = entry.closed && entry.end < to ? entry.end : to;
        if (begin < end) e->pieces.push_back({entry.serial, begin, end, 0, 0});
    }
    const LzState startState = e->state;
    uint32_t passes = e->config.passes;
    if (!e->havePrices) {
        passes++;  // the first parse only had guesses to go by
        DefaultPrices(e->buffer.data() + from, to - from, &e->prices);
        e->havePrices = true;
        if (!e->config.optimal && e->config.chunkSymbols) GuessPrices(e);
    }
    if (e->config.optimal) {
        FillMatchCache(e->buffer.data(), from, to, e->runStart, e->config.depth, e->config.nice, &e->tree,
                       &e->nextInsert, &e->cache);
        PriceMap map;
        map.starts.push_back(from);
        map.prices.push_back(&e->prices);
        ParseSegment(e, &map);
        for (uint32_t pass = 1; pass < passes; ++pass) {
            // Parse again under the tables the first parse's blocks get.
            PlanSegmentBlocks(e);
            e->blockPrices.resize(e->blocks.size());
            map.starts.clear();
            map.prices.clear();
            for (size_t b = 0; b < e->blocks.size(); ++b) {
                PricesFromLengths(e->blocks[b].lengths, &e->blockPrices[b]);
                map.starts.push_back(b == 0 ? from : e->positions[e->blocks[b].begin]);
                map.prices.push_back(&e->blockPrices[b]);
            }
            e->state = startState;
            ParseSegment(e, &map);
        }
    } else {
        ParseSegment(e, nullptr);
    }
    PlanSegmentBlocks(e);
    EmitSegment(e);
    e->processed = to;
    if (!e->blocks.empty()) PricesFromLengths(e->blocks.back().lengths, &e->prices);
    FinishEntriesBefore(e, e->nextSerial, e->processed);
    for (PendingEntry& entry : e->entries) {
        if (entry.bits.bytes.empty()) continue;
        e->output(e->user, entry.bits.bytes.data(), entry.bits.bytes.size(), false);
        entry.bits.bytes.clear();
    }
}

}  // namespace

LzEncoder* CreateLzEncoder(int level, uint64_t inputBytes, PackedOutputFn output, void* user) {
    if (level < kLowestLzLevel) level = kLowestLzLevel;
    if (level > kHighestLzLevel) level = kHighestLzLevel;
    LzEncoder* e = new LzEncoder;
    e->config = kLevels[level];
    e->output = output;
    e->user = user;
    e->buffer.assign(kBufferSize, 0);
    if (e->config.optimal) {
        InitBinaryTree(&e->tree, e->config.hashBits);
    } else {
        // Rows for two slots per position to come at most: filling tens of
        // MiB of rows would take longer than packing a small product.
        const uint64_t positions = inputBytes < kWindowSize ? inputBytes : kWindowSize;
        uint32_t rowBits = e->config.hashBits;
        while (rowBits > kMinRowBits && (uint64_t{kRowEntries} << (rowBits - 1)) >= 2 * positions) rowBits--;
        InitHashRows(&e->rows, rowBits);
    }
    return e;
}

void DestroyLzEncoder(LzEncoder* encoder) { delete encoder; }

void BeginLzEntry(LzEncoder* e, bool solid) {
    if (!solid) {
        // The entries before share nothing with this one: code them now. Then
        // a fresh start, as the decoder makes one for a non-solid entry.
        FinishLzEncoder(e);
        e->state = LzState{};
        e->saved = TableLengths{};
        e->haveTables = false;
        e->runStart = e->dataEnd;
        e->nextInsert = e->dataEnd;  // nothing before the entry is searched again
    }
    PendingEntry entry{};
    entry.serial = e->nextSerial++;
    entry.start = e->dataEnd;
    entry.end = e->dataEnd;
    entry.closed = false;
    e->entries.push_back(entry);
}

void FeedLzEntry(LzEncoder* e, const uint8_t* data, size_t size) {
    while (size > 0) {
        const uint32_t room = kSegmentSize - (e->dataEnd - e->processed);
        const uint32_t take = size < room ? static_cast<uint32_t>(size) : room;
        if (e->dataEnd + take + kBufferPadding > e->buffer.size()) Slide(e);
        memcpy(e->buffer.data() + e->dataEnd, data, take);
        e->dataEnd += take;
        data += take;
        size -= take;
        if (e->dataEnd - e->processed == kSegmentSize) ProcessSegment(e);
    }
}

void EndLzEntry(LzEncoder* e) {
    PendingEntry& entry = e->entries.back();
    entry.end = e->dataEnd;
    entry.closed = true;
    FinishEntriesBefore(e, e->nextSerial, e->processed);
}

void FinishLzEncoder(LzEncoder* e) {
    ProcessSegment(e);
    FinishEntriesBefore(e, e->nextSerial, e->processed);
}
