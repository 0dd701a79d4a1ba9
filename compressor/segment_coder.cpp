#include "compressor/segment_coder.h"

#include <algorithm>
#include <vector>

#include "compressor/blocks.h"
#include "compressor/lz_format.h"
#include "compressor/match_finder.h"
#include "compressor/parser.h"

namespace {

// What each level does:
//   1  greedy parsing over the 4 latest candidates of the hash rows;
//      positions inside long matches are not indexed; one set of tables
//      per step.
//   2  lazy parsing (a match is held back when the next byte starts a
//      better one) over 8 candidates; blocks split where the statistics
//      change; a segment's first prices come from a trial parse.
//   3  (default) lazy parsing over all 32 candidates of a row, finer block
//      splitting.
//   4  as 3 over twice the rows (fewer prefixes share one), longer matches
//      before one is taken at once, finer splitting still.
//   5  binary-tree match finder and a cost-based parse (parse_optimal.cpp):
//      a first parse under the previous tables, then three more, each under
//      the tables the blocks of the parse before get (a fifth for a
//      segment's first step, whose first parse had only guesses), and the
//      final split, the cheapest of three.
// Every level uses the repeated distances, the repeat of the latest match
// and the length-2 matches, and lets a step's first block go on with the
// tables in force when a header of its own would not pay. Figures:
// bench/pack_bench (the default level about 92.5% of gzip -9's size on the
// shared corpus, faster than it; level 5 at about 1 MB/s a thread).
//
// Tried and dropped (sizes of the corpus as one solid archive, or of a
// 13 MB sample of it: parts of dickens, osdb, xml, mr and ooffice, and
// kennedy.xls, urls.10K, geo.protodata and ptt5):
// - Hash chains for the lazy levels: every link a cache miss; four fifths
//   of the default level's time went into walking them. Hash rows with
//   tags (match_finder.h) give the same depth at under half the time.
// - Looking two bytes ahead in the lazy parse: lost up to a fifth on
//   tabular data such as kennedy.xls.
// - Level 5 with 64 tree candidates instead of 32: 0.02% larger on the
//   corpus with four parses (0.06% smaller on the sample); 128: 0.02%
//   smaller again on the sample, at a sixth more time.
// - Level 5 with six parses instead of four: the sample no smaller (three
//   took 0.12% off the corpus, four 0.17%, against two).
// - Level 5 with matches taken at once only from 258 bytes instead of 192,
//   or from pieces of 8192 symbols: 0.02% and 0.12% larger on the sample.
// - Prices for symbols the tables leave out nearer to or farther from the
//   typical lengths (11, 6, 5 or 15, 10, 9 bits instead of 13, 8, 7): 0.04%
//   and 0.13% larger on the sample.
// - The lazy levels' final split chosen among five piece sizes, as level
//   5's among three: the default level 0.29% smaller on the sample, but a
//   quarter slower.
//   Its pieces at 8192 symbols instead of 16384 took 0.14% off the corpus
//   at a twelfth more time (4096: 0.23%, an eighth); left at 16384 for its
//   speed against gzip -9.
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
    uint32_t passes;        // cost-based parses per step
};
constexpr LevelConfig kLevels[6] = {
    {},
    // optimal hash depth good nice lazyLimit lazySteps skipInsert chunk passes
    {false, 15, 4, 8, 32, 0, 0, 32, 0, 1},
    {false, 16, 8, 16, 64, 16, 1, 0, 32768, 1},
    {false, 16, 32, 32, 128, 32, 1, 0, 16384, 1},
    {false, 17, 32, 64, 258, 64, 1, 0, 8192, 1},
    {true, 18, 32, 0, 192, 0, 0, 0, 4096, 4},
};

constexpr uint32_t kMinRowBits = 10;

// A segment is coded a step at a time: the symbols, the match cache and
// the block plan are a step's, and each step's first parse is priced by
// the tables the step before ended with.
constexpr uint32_t kStepBytes = 1u << 20;

// The lazy levels' trial parse for a segment's first prices reads this
// much of it. On the corpus at the default level, a quarter of a step came
// out as small as the whole step (and 0.1% smaller than no trial parse),
// at a sixteenth of a segment's time instead of a quarter.
constexpr uint32_t kGuessBytes = 256u << 10;

struct StepPiece {
    size_t piece;  // in the job's pieces
    uint32_t begin, end;
    uint32_t symbolBegin, symbolEnd;
};

}  // namespace

struct SegmentCoder {
    LevelConfig config;
    uint64_t inputBytes;
    HashRows rows;
    BinaryTree tree;
    MatchCache cache;
    std::vector<StepPiece> pieces;
    std::vector<LzSymbol> symbols;
    std::vector<uint32_t> positions;
    std::vector<BlockPlan> blocks;
    std::vector<LzPrices> blockPrices;

    // The segment in hand.
    SegmentJob* job = nullptr;
    uint32_t nextInsert = 1;  // first position not yet in the match finder
    LzState state{};
    CodeSet tables{};  // tables in force
    bool haveTables = false;
    TableLengths saved{};  // what the decoder keeps for the add flag
    LzPrices prices{};
};

namespace {

// The hash rows sized for the positions to come: two slots per position at
// most, as filling tens of MiB of rows would take longer than packing a
// small segment.
void ResetFinder(SegmentCoder* c) {
    if (c->config.optimal) {
        InitBinaryTree(&c->tree, c->config.hashBits);
        return;
    }
    const uint64_t dataBytes = std::min<uint64_t>(c->job->end - 1, c->inputBytes);
    const uint32_t positions = static_cast<uint32_t>(std::min<uint64_t>(dataBytes, kWindowSize));
    uint32_t rowBits = c->config.hashBits;
    while (rowBits > kMinRowBits && (uint64_t{kRowEntries} << (rowBits - 1)) >= 2 * uint64_t{positions}) rowBits--;
    InitHashRows(&c->rows, rowBits);
}

LazyParams LazyParamsOf(const LevelConfig& c) {
    return LazyParams{c.depth, c.good, c.nice, c.lazyLimit, c.lazySteps, c.skipInsert};
}

ParseSpan SpanOf(const SegmentCoder* c, const StepPiece& piece) {
    return ParseSpan{c->job->data.data(), piece.begin, piece.end, c->job->end, 1};
}

void ParseStep(SegmentCoder* c, const PriceMap* map) {
    c->symbols.clear();
    c->positions.clear();
    const LevelConfig& config = c->config;
    for (StepPiece& piece : c->pieces) {
        piece.symbolBegin = static_cast<uint32_t>(c->symbols.size());
        if (config.optimal)
            ParseOptimal(SpanOf(c, piece), c->cache, *map, config.nice, &c->state, &c->symbols, &c->positions);
        else
            ParseLazy(SpanOf(c, piece), LazyParamsOf(config), c->prices, &c->rows, &c->nextInsert, &c->state,
                      &c->symbols);
        piece.symbolEnd = static_cast<uint32_t>(c->symbols.size());
    }
}

// A segment's first step has no tables to price its choices by: a trial
// parse of its start, with fresh hash rows, under the default guesses
// gives the prices for the real one. The rows are made afresh again after.
void GuessPrices(SegmentCoder* c, uint32_t from) {
    uint32_t trialInsert = from;
    LzState state = c->state;
    std::vector<LzSymbol>& trial = c->symbols;  // the real parse clears them
    trial.clear();
    for (const StepPiece& piece : c->pieces) {
        if (piece.begin >= from + kGuessBytes) break;
        StepPiece part = piece;
        if (part.end > from + kGuessBytes) part.end = from + kGuessBytes;
        ParseLazy(SpanOf(c, part), LazyParamsOf(c->config), c->prices, &c->rows, &trialInsert, &state, &trial);
    }
    SymbolCounts counts{};
    for (const LzSymbol& symbol : trial) CountSymbol(&counts, symbol);
    TableLengths lengths;
    BuildBlockLengths(counts, &lengths);
    PricesFromLengths(lengths, &c->prices);
    ResetFinder(c);
}

void PlanStepBlocks(SegmentCoder* c, uint32_t chunkSymbols) {
    std::vector<uint32_t> entryStarts;
    for (const StepPiece& piece : c->pieces) entryStarts.push_back(piece.symbolBegin);
    PlanBlocks(c->symbols.data(), static_cast<uint32_t>(c->symbols.size()), chunkSymbols, entryStarts,
               c->haveTables ? &c->tables.lengths : nullptr, &c->blocks);
}

// The blocks the step is coded in. Level 5 plans from pieces of half and
// twice its size as well and keeps the plan that takes the fewest bits
// (0.03% off the corpus; planning is a small part of its time, unlike the
// lazy levels', where more plans took a quarter more time).
void PlanFinalBlocks(SegmentCoder* c) {
    const uint32_t chunk = c->config.chunkSymbols;
    PlanStepBlocks(c, chunk);
    if (!c->config.optimal) return;
    const TableLengths* current = c->haveTables ? &c->tables.lengths : nullptr;
    uint64_t fewest = PlannedBits(c->symbols.data(), c->blocks, current);
    std::vector<BlockPlan> best = c->blocks;
    for (const uint32_t other : {chunk / 2, chunk * 2}) {
        PlanStepBlocks(c, other);
        const uint64_t bits = PlannedBits(c->symbols.data(), c->blocks, current);
        if (bits >= fewest) continue;
        fewest = bits;
        best = c->blocks;
    }
    c->blocks.swap(best);
}

void EmitStep(SegmentCoder* c) {
    size_t block = 0;
    for (const StepPiece& piece : c->pieces) {
        BitWriter* w = &c->job->pieces[piece.piece].bits;
        for (uint32_t s = piece.symbolBegin; s < piece.symbolEnd; ++s) {
            if (block < c->blocks.size() && c->blocks[block].begin == s) {
                const BlockPlan& plan = c->blocks[block];
                if (plan.newTables) {
                    if (c->haveTables) {
                        PutBits(w, c->tables.codes[kSymbolNewTables], c->tables.lengths.lengths[kSymbolNewTables]);
                        WriteTableHeader(w, plan.lengths, &c->saved);
                    } else {
                        // The segment's first header: the emitter writes it.
                        c->job->openingTables = plan.lengths;
                        c->saved = plan.lengths;
                    }
                    MakeCodeSet(plan.lengths, &c->tables);
                    c->haveTables = true;
                }
                block++;
            }
            EmitSymbol(w, c->tables, c->symbols[s]);
        }
    }
}

void CodeStep(SegmentCoder* c, uint32_t from, uint32_t to) {
    c->pieces.clear();
    for (size_t k = 0; k < c->job->pieces.size(); ++k) {
        const SegmentPiece& piece = c->job->pieces[k];
        const uint32_t begin = piece.begin > from ? piece.begin : from;
        const uint32_t end = piece.end < to ? piece.end : to;
        if (begin < end) c->pieces.push_back({k, begin, end, 0, 0});
    }
    const bool firstStep = from == c->job->begin;
    const LzState startState = c->state;
    uint32_t passes = c->config.passes;
    if (firstStep) {
        passes++;  // the first parse only has guesses to go by
        DefaultPrices(c->job->data.data() + from, to - from, &c->prices);
        if (!c->config.optimal && c->config.chunkSymbols) GuessPrices(c, from);
    }
    if (c->config.optimal) {
        FillMatchCache(c->job->data.data(), from, to, 1, c->config.depth, c->config.nice, &c->tree, &c->nextInsert,
                       &c->cache);
        PriceMap map;
        map.starts.push_back(from);
        map.prices.push_back(&c->prices);
        ParseStep(c, &map);
        for (uint32_t pass = 1; pass < passes; ++pass) {
            // Parse again under the tables the first parse's blocks get.
            PlanStepBlocks(c, c->config.chunkSymbols);
            c->blockPrices.resize(c->blocks.size());
            map.starts.clear();
            map.prices.clear();
            for (size_t b = 0; b < c->blocks.size(); ++b) {
                PricesFromLengths(c->blocks[b].lengths, &c->blockPrices[b]);
                map.starts.push_back(b == 0 ? from : c->positions[c->blocks[b].begin]);
                map.prices.push_back(&c->blockPrices[b]);
            }
            c->state = startState;
            ParseStep(c, &map);
        }
    } else {
        ParseStep(c, nullptr);
    }
    PlanFinalBlocks(c);
    EmitStep(c);
    if (!c->blocks.empty()) PricesFromLengths(c->blocks.back().lengths, &c->prices);
}

}  // namespace

SegmentCoder* CreateSegmentCoder(int level, uint64_t inputBytes) {
    SegmentCoder* c = new SegmentCoder;
    c->config = kLevels[level < 1 ? 1 : level > 5 ? 5 : level];
    c->inputBytes = inputBytes;
    return c;
}

void DestroySegmentCoder(SegmentCoder* coder) { delete coder; }

void CodeSegment(SegmentCoder* c, SegmentJob* job) {
    c->job = job;
    c->state = LzState{};  // nothing repeated until the segment has matched
    c->haveTables = false;
    c->saved = TableLengths{};
    // The history goes into the finder as the first step's search reaches
    // it: positions from 1 on are inserted before the segment's are searched.
    c->nextInsert = 1;
    ResetFinder(c);
    for (uint32_t from = job->begin; from < job->end;) {
        const uint32_t to = job->end - from > kStepBytes ? from + kStepBytes : job->end;
        CodeStep(c, from, to);
        from = to;
    }
    job->closingTables = c->tables.lengths;
    c->job = nullptr;
}
