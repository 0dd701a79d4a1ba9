// The top level's parse. A forward search over positions keeps, for every
// position, the cheapest known way to reach it together with the decoder
// state that way leaves (distance ring, latest length), and tries from each
// reached position: a literal, a repeat of the latest match (256), every
// length of the four repeated distances (257..260), a short length-2 match
// (261..268) and every length of the matches the binary tree found
// (270..297). Prices come from the tables the block is expected to get.
// The search stops where all paths meet, after a few thousand positions, or
// before a very long match, which is then taken as it is.
#include <algorithm>
#include <cassert>

#include "compressor/parser.h"

namespace {

constexpr uint32_t kOptWindow = 4096;
constexpr uint32_t kMaxCachedMatches = 24;
constexpr uint32_t kNoPrice = UINT32_MAX;
// Before a long match, a repeat of the latest one wins unless the long match
// is longer by more than this.
constexpr uint32_t kRepeatLastSlack = 8;

// The last two are three symbols: a match (or a repeated distance), the
// literal where it stops, and the same distance again (257) from the byte
// after. Where data differs from its copy in one byte, the cheapest path to
// that byte seldom has the distance at hand, so the forward search alone
// would not find it (0.06% off the corpus; with the repeat of the latest
// match, 256, in place of 257 where it fits as well: 0.02% more on the
// sample of segment_coder.cpp).
enum StepKind : uint8_t {
    STEP_LITERAL,
    STEP_REPEAT_LAST,
    STEP_REP,
    STEP_SHORT,
    STEP_MATCH,
    STEP_MATCH_LITERAL_REP,
    STEP_REP_LITERAL_REP
};

struct OptNode {
    uint32_t price;
    uint32_t from;
    uint32_t length;  // of the first symbol; the rest of a three-symbol step is 1 and to - from - length - 1
    uint32_t distance;
    StepKind kind;
    uint8_t rep;
    LzState state;
};

struct DerivedPrices {
    const LzPrices* base;
    uint32_t lengthCost[256];     // 270..297 main symbol and extra bits by length code
    uint32_t repLengthCost[256];  // 257..260 length symbol and extra bits by length code
    uint32_t distanceCost[kDistanceSymbols];
    uint32_t shortCost[8];
};

void Derive(const LzPrices* p, DerivedPrices* d) {
    d->base = p;
    for (uint32_t code = 0; code < 256; ++code) {
        const uint32_t slot = LengthSlot(code);
        d->lengthCost[code] = p->main[kSymbolMatch + slot] + kLengthBits[slot];
        d->repLengthCost[code] = p->length[slot] + kLengthBits[slot];
    }
    for (uint32_t s = 0; s < kDistanceSymbols; ++s) d->distanceCost[s] = p->distance[s] + kDistanceBits[s];
    for (uint32_t s = 0; s < 8; ++s) d->shortCost[s] = p->main[kSymbolShortMatch + s] + kShortBits[s];
}

struct OptimalParser {
    const ParseSpan& span;
    const MatchCache& cache;
    uint32_t nice;
    std::vector<DerivedPrices> derived;
    std::vector<uint32_t> starts;
    size_t stretch = 0;
    std::vector<OptNode> nodes;
    uint32_t reach = 0;

    OptimalParser(const ParseSpan& s, const MatchCache& c, const PriceMap& map, uint32_t n)
        : span(s), cache(c), nice(n), starts(map.starts) {
        derived.resize(map.prices.size());
        for (size_t i = 0; i < map.prices.size(); ++i) Derive(map.prices[i], &derived[i]);
        nodes.resize(kOptWindow + 2 * kLargestMatch + 2);
    }

    const DerivedPrices& PricesAt(uint32_t pos) {
        while (stretch + 1 < starts.size() && starts[stretch + 1] <= pos) stretch++;
        return derived[stretch];
    }

    uint32_t RepLength(uint32_t pos, uint32_t distance, uint32_t limit) const {
        return RepMatchLength(span, pos, distance, limit);
    }

    bool CanRepeatLast(uint32_t pos, const LzState& st, uint32_t remain) const {
        return CanRepeatLastMatch(span, pos, st, remain);
    }

    void Relax(uint32_t from, uint32_t to, uint32_t price, StepKind kind, uint32_t rep, uint32_t length,
               uint32_t distance) {
        while (reach < to) nodes[++reach].price = kNoPrice;
        OptNode& n = nodes[to];
        if (price >= n.price) return;
        n.price = price;
        n.from = from;
        n.kind = kind;
        n.rep = static_cast<uint8_t>(rep);
        n.length = length;
        n.distance = distance;
        n.state = nodes[from].state;
        if (kind != STEP_LITERAL) PushMatch(&n.state, distance, length);
        if (kind == STEP_MATCH_LITERAL_REP || kind == STEP_REP_LITERAL_REP)
            PushMatch(&n.state, distance, to - from - length - 1);
    }

    // After a copy of length bytes at distance from cur (price so far
    // `price`), the literal that breaks it and the copy going on.
    void RelaxLiteralThenRep(uint32_t cur, uint32_t p, uint32_t length, uint32_t distance, uint32_t price,
                             StepKind kind, uint32_t rep, const DerivedPrices& pr) {
        const uint32_t literal = p + length;
        if (literal + 1 + MinRepLength(distance) > span.end) return;
        const uint32_t more = RepLength(literal + 1, distance, span.end - literal - 1);
        if (more < MinRepLength(distance)) return;
        const uint32_t total = price + pr.base->main[span.data[literal]] + pr.base->main[kSymbolOldDistance] +
                               pr.repLengthCost[more - 2 - RepLengthBonus(distance)];
        Relax(cur, cur + length + 1 + more, total, kind, rep, length, distance);
    }

    // One search from pos; returns the number of positions it settled and
    // leaves the steps in nodes.
    uint32_t Search(uint32_t pos, const LzState& start) {
        nodes[0].price = 0;
        nodes[0].state = start;
        reach = 0;
        for (uint32_t cur = 0;; ++cur) {
            if (cur > 0 && cur >= reach) return cur;
            if (cur >= kOptWindow) return cur;
            const uint32_t p = pos + cur;
            const uint32_t remain = span.end - p;
            const OptNode node = nodes[cur];
            const LzState& st = node.state;
            const DerivedPrices& pr = PricesAt(p);
            const LzPrices& base = *pr.base;

            uint32_t repLength[4] = {};
            uint32_t longestRep = 0, longestRepIndex = 0;
            if (remain >= 2) {
                for (uint32_t k = 0; k < 4; ++k) {
                    bool duplicate = false;
                    for (uint32_t j = 0; j < k; ++j) duplicate |= st.reps[j] == st.reps[k];
                    if (duplicate) continue;
                    repLength[k] = RepLength(p, st.reps[k], remain);
                    if (repLength[k] < MinRepLength(st.reps[k])) repLength[k] = 0;
                    if (repLength[k] > longestRep) {
                        longestRep = repLength[k];
                        longestRepIndex = k;
                    }
                }
            }
            const uint32_t ci = p - cache.base;
            const LzMatch* m = cache.matches.data() + cache.first[ci];
            uint32_t matchCount = cache.first[ci + 1] - cache.first[ci];
            uint32_t longestMatch = 0;  // as far as the finder compared
            if (matchCount) longestMatch = std::min(m[matchCount - 1].length, remain);

            if (longestRep >= nice || longestMatch >= nice) {
                if (cur > 0) return cur;  // settle up to here; the next search takes the match
                // The finder stops comparing at nice bytes; the match may go on.
                if (longestMatch >= nice) {
                    const uint32_t d = m[matchCount - 1].distance;
                    longestMatch = CommonLength(span.data + p - d, span.data + p, std::min(remain, MaxMatchLength(d)));
                }
                // A repeat of the latest match costs a symbol and nothing more.
                if (CanRepeatLast(p, st, remain) &&
                    st.lastLength + kRepeatLastSlack >= std::max(longestRep, longestMatch)) {
                    Relax(0, st.lastLength, 0, STEP_REPEAT_LAST, 0, st.lastLength, st.reps[0]);
                    return st.lastLength;
                }
                if (longestRep >= nice && longestRep + 1 >= longestMatch) {
                    const uint32_t d = st.reps[longestRepIndex];
                    Relax(0, longestRep, 0, STEP_REP, longestRepIndex, longestRep, d);
                    return longestRep;
                }
                const uint32_t d = m[matchCount - 1].distance;
                const uint32_t len = std::min(longestMatch, MaxMatchLength(d));
                Relax(0, len, 0, STEP_MATCH, 0, len, d);
                return len;
            }

            Relax(cur, cur + 1, node.price + base.main[span.data[p]], STEP_LITERAL, 0, 1, 0);
            if (remain < 2) continue;

            if (CanRepeatLast(p, st, remain))
                Relax(cur, cur + st.lastLength, node.price + base.main[kSymbolRepeatLast], STEP_REPEAT_LAST, 0,
                      st.lastLength, st.reps[0]);
            for (uint32_t k = 0; k < 4; ++k) {
                if (!repLength[k]) continue;
                const uint32_t d = st.reps[k];
                const uint32_t bonus = RepLengthBonus(d);
                const uint32_t price = node.price + base.main[kSymbolOldDistance + k];
                for (uint32_t len = MinRepLength(d); len <= repLength[k]; ++len)
                    Relax(cur, cur + len, price + pr.repLengthCost[len - 2 - bonus], STEP_REP, k, len, d);
                RelaxLiteralThenRep(cur, p, repLength[k], d, price + pr.repLengthCost[repLength[k] - 2 - bonus],
                                    STEP_REP_LITERAL_REP, k, pr);
            }
            const uint32_t pair = cache.pairDistance[ci];
            if (pair) {
                Relax(cur, cur + 2, node.price + pr.shortCost[ShortSlot(pair - 1)], STEP_SHORT, 0, 2, pair);
            }
            uint32_t covered = kMinMatchLength - 1;
            for (uint32_t j = 0; j < matchCount; ++j) {
                const uint32_t d = m[j].distance;
                const uint32_t bonus = MatchLengthBonus(d);
                const uint32_t top = std::min(std::min(m[j].length, remain), MaxMatchLength(d));
                const uint32_t price = node.price + pr.distanceCost[DistanceSlot(d - 1)];
                for (uint32_t len = std::max(covered + 1, MinMatchLength(d)); len <= top; ++len)
                    Relax(cur, cur + len, price + pr.lengthCost[len - kMinMatchLength - bonus], STEP_MATCH, 0, len, d);
                // A match cut short by the end of the data may be too short
                // for its distance: nothing of it can be coded then.
                if (top > covered && top >= MinMatchLength(d)) {
                    covered = top;
                    RelaxLiteralThenRep(cur, p, top, d, price + pr.lengthCost[top - kMinMatchLength - bonus],
                                        STEP_MATCH_LITERAL_REP, 0, pr);
                }
            }
        }
    }
};

}  // namespace

void FillMatchCache(const uint8_t* data, uint32_t begin, uint32_t end, uint32_t runStart, uint32_t depth, uint32_t nice,
                    BinaryTree* tree, uint32_t* nextInsert, MatchCache* cache) {
    LzMatch found[kLargestMatch + 1];
    // Positions near the end of the data are searched but inserted only once
    // more data has come (see SearchBinaryTree).
    for (uint32_t q = *nextInsert; q < begin && q + nice <= end; ++q) {
        SearchBinaryTree(tree, data, q, end, LowestReachable(q, runStart), depth, nice, true, found);
        *nextInsert = q + 1;
    }
    cache->base = begin;
    cache->first.assign(end - begin + 1, 0);
    cache->pairDistance.assign(end - begin, 0);
    cache->matches.clear();
    for (uint32_t p = begin; p < end; ++p) {
        const uint32_t low = LowestReachable(p, runStart);
        cache->first[p - begin] = static_cast<uint32_t>(cache->matches.size());
        if (p + 2 <= end)
            cache->pairDistance[p - begin] = static_cast<uint16_t>(NearestPair(tree->head2, data, p, low));
        if (p + kPrefixHashBytes > end) continue;
        const bool insert = p == *nextInsert && p + nice <= end;
        const uint32_t count = SearchBinaryTree(tree, data, p, end, low, depth, nice, insert, found);
        if (insert) *nextInsert = p + 1;
        uint32_t kept = 0;
        LzMatch usable[kLargestMatch + 1];
        for (uint32_t j = 0; j < count; ++j)
            if (found[j].length >= MinMatchLength(found[j].distance)) usable[kept++] = found[j];
        const uint32_t from = kept > kMaxCachedMatches ? kept - kMaxCachedMatches : 0;
        cache->matches.insert(cache->matches.end(), usable + from, usable + kept);
    }
    cache->first[end - begin] = static_cast<uint32_t>(cache->matches.size());
}

void ParseOptimal(const ParseSpan& span, const MatchCache& cache, const PriceMap& prices, uint32_t nice, LzState* state,
                  std::vector<LzSymbol>* out, std::vector<uint32_t>* positions) {
    OptimalParser parser(span, cache, prices, nice);
    std::vector<uint32_t> path;
    uint32_t pos = span.begin;
    while (pos < span.end) {
        const uint32_t settled = parser.Search(pos, *state);
        path.clear();
        for (uint32_t at = settled; at > 0; at = parser.nodes[at].from) path.push_back(at);
        for (size_t i = path.size(); i-- > 0;) {
            const OptNode& n = parser.nodes[path[i]];
            const uint32_t start = pos + n.from;
            if (positions) positions->push_back(start);
            switch (n.kind) {
            case STEP_LITERAL: out->push_back(LiteralSymbol(span.data[start])); break;
            case STEP_REPEAT_LAST: out->push_back(RepeatLastSymbol(state)); break;
            case STEP_REP:
            case STEP_REP_LITERAL_REP: out->push_back(RepSymbol(state, n.rep, n.length)); break;
            case STEP_SHORT: out->push_back(ShortSymbol(state, n.distance)); break;
            case STEP_MATCH:
            case STEP_MATCH_LITERAL_REP: out->push_back(MatchSymbol(state, n.length, n.distance)); break;
            }
            if (n.kind == STEP_MATCH_LITERAL_REP || n.kind == STEP_REP_LITERAL_REP) {
                const uint32_t literal = start + n.length;
                if (positions) positions->push_back(literal);
                out->push_back(LiteralSymbol(span.data[literal]));
                if (positions) positions->push_back(literal + 1);
                out->push_back(RepSymbol(state, 0, path[i] - n.from - n.length - 1));
            }
            assert(state->reps[0] == n.state.reps[0] && state->lastLength == n.state.lastLength);
        }
        pos += settled;
    }
}
