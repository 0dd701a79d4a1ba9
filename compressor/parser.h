// Parsers: turn a stretch of one entry into LZ symbols, keeping the decoder
// state (distance ring, latest length) in step.
#pragma once
#include <cstdint>
#include <vector>

#include "compressor/lz_symbols.h"
#include "compressor/match_finder.h"

// Positions begin..end lie in one entry; no match passes end. The finder has
// data up to dataEnd. Matches never reach below runStart (the entry start
// when entries do not share a window) nor farther than kMaxMatchDistance.
struct ParseSpan {
    const uint8_t* data;
    uint32_t begin;
    uint32_t end;
    uint32_t dataEnd;
    uint32_t runStart;
};

inline uint32_t LowestReachable(uint32_t pos, uint32_t runStart) {
    const uint32_t window = pos > kMaxMatchDistance ? pos - kMaxMatchDistance : 1;
    return window > runStart ? window : runStart;
}

// Length of the match at pos with a distance from the ring, up to limit; 0
// when that distance cannot be used there.
inline uint32_t RepMatchLength(const ParseSpan& span, uint32_t pos, uint32_t distance, uint32_t limit) {
    if (distance == 0 || distance > pos || pos - distance < LowestReachable(pos, span.runStart) ||
        distance > kMaxMatchDistance)
        return 0;
    if (limit > MaxRepLength(distance)) limit = MaxRepLength(distance);
    return CommonLength(span.data + pos - distance, span.data + pos, limit);
}

// Symbol 256 copies exactly lastLength bytes from reps[0].
inline bool CanRepeatLastMatch(const ParseSpan& span, uint32_t pos, const LzState& st, uint32_t remain) {
    const uint32_t d = st.reps[0];
    if (st.lastLength < 2 || st.lastLength > remain || d == 0 || d > pos ||
        pos - d < LowestReachable(pos, span.runStart))
        return false;
    return CommonLength(span.data + pos - d, span.data + pos, st.lastLength) == st.lastLength;
}

// Greedy or lazy parsing over hash rows.
struct LazyParams {
    uint32_t depth;       // row candidates (with the right tag) tried per search
    uint32_t good;        // beyond a match this long, a quarter of them
    uint32_t nice;        // a match this long is taken at once
    uint32_t lazyLimit;   // a match this long is not compared with later ones
    uint32_t lazySteps;   // 0 greedy; 1 or 2: look this many bytes ahead for a better match
    uint32_t skipInsert;  // matches longer than this insert only their first position (0: all)
};

// nextInsert: the first position not yet in the hash rows (carried from
// span to span; positions of the last three data bytes wait for more data).
void ParseLazy(const ParseSpan& span, const LazyParams& params, const LzPrices& prices, HashRows* rows,
               uint32_t* nextInsert, LzState* state, std::vector<LzSymbol>* out);

// Matches gathered for a segment once, for parsing it more than once.
struct MatchCache {
    uint32_t base = 0;                   // position of entry 0
    std::vector<uint32_t> first;         // per position: index of its first match; one extra at the end
    std::vector<LzMatch> matches;        // ascending lengths per position
    std::vector<uint16_t> pairDistance;  // per position: nearest equal two bytes within 256, or 0
};

// Searches every position of begin..end (after inserting the ones before
// begin that were left out) and records what the binary tree reports.
void FillMatchCache(const uint8_t* data, uint32_t begin, uint32_t end, uint32_t runStart, uint32_t depth, uint32_t nice,
                    BinaryTree* tree, uint32_t* nextInsert, MatchCache* cache);

// Prices by position: stretch k (from starts[k] up to starts[k + 1]) uses
// prices[k].
struct PriceMap {
    std::vector<uint32_t> starts;
    std::vector<const LzPrices*> prices;
};

// Cost-based parse: for each stretch the cheapest sequence of literals,
// repeats, repeated distances, short and long matches under the prices,
// found by a forward search over up to a few thousand positions at a time.
void ParseOptimal(const ParseSpan& span, const MatchCache& cache, const PriceMap& prices, uint32_t nice, LzState* state,
                  std::vector<LzSymbol>* out, std::vector<uint32_t>* positions);
