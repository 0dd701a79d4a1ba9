// Greedy and lazy parsing: at each position the best of the four repeated
// distances, a repeat of the latest match, the longest hash-row match and
// a short length-2 match, judged by the bits it saves over literals under
// the current prices; lazy parsing first looks whether starting one or two
// bytes later saves more.
#include <algorithm>

#include "compressor/parser.h"

namespace {

// Bits a later match must save beyond the one in hand to be preferred.
constexpr int32_t kKeepMatchMargin = 2;
constexpr int32_t kKeepRepMargin = 16;

enum ChoiceKind : uint8_t { CHOICE_NONE, CHOICE_REPEAT_LAST, CHOICE_REP, CHOICE_SHORT, CHOICE_MATCH };

struct Choice {
    ChoiceKind kind;
    uint8_t rep;
    uint32_t length;
    uint32_t distance;
    int32_t gain;  // bits saved against literals
};

struct LazyParser {
    const ParseSpan& span;
    const LazyParams& params;
    const LzPrices& prices;
    HashRows* rows;
    uint32_t* nextInsert;
    std::vector<uint32_t> literalBits;  // prefix sums of literal prices from span.begin
    uint32_t lengthCost[256];           // main symbol and extra bits for 270..297 by length code
    uint32_t repLengthCost[256];        // length symbol and extra bits for 257..260

    LazyParser(const ParseSpan& s, const LazyParams& p, const LzPrices& pr, HashRows* c, uint32_t* next)
        : span(s), params(p), prices(pr), rows(c), nextInsert(next) {
        literalBits.resize(span.end - span.begin + 1);
        literalBits[0] = 0;
        for (uint32_t i = span.begin; i < span.end; ++i)
            literalBits[i - span.begin + 1] = literalBits[i - span.begin] + prices.main[span.data[i]];
        for (uint32_t code = 0; code < 256; ++code) {
            const uint32_t slot = LengthSlot(code);
            lengthCost[code] = prices.main[kSymbolMatch + slot] + kLengthBits[slot];
            repLengthCost[code] = prices.length[slot] + kLengthBits[slot];
        }
    }

    int32_t LiteralBits(uint32_t pos, uint32_t length) const {
        return static_cast<int32_t>(literalBits[pos + length - span.begin] - literalBits[pos - span.begin]);
    }

    void InsertUpTo(uint32_t target) {
        const uint32_t limit = span.dataEnd >= kPrefixHashBytes - 1 ? span.dataEnd - (kPrefixHashBytes - 1) : 0;
        if (target > limit) target = limit;
        constexpr uint32_t kAhead = 8;  // rows asked for ahead of the inserts
        for (uint32_t q = *nextInsert; q < target; ++q) {
            if (q + kAhead < limit) PrefetchRow(rows, span.data + q + kAhead);
            InsertHashRows(rows, span.data, q);
        }
        if (*nextInsert < target) *nextInsert = target;
    }

    uint32_t RepLength(uint32_t pos, uint32_t distance, uint32_t limit) const {
        return RepMatchLength(span, pos, distance, limit);
    }

    bool CanRepeatLast(uint32_t pos, const LzState& st, uint32_t remain) const {
        return CanRepeatLastMatch(span, pos, st, remain);
    }

    void Consider(Choice* best, ChoiceKind kind, uint32_t rep, uint32_t length, uint32_t distance, uint32_t pos,
                  uint32_t cost) const {
        const int32_t gain = LiteralBits(pos, length) - static_cast<int32_t>(cost);
        if (gain > best->gain || (gain == best->gain && length > best->length)) {
            *best = {kind, static_cast<uint8_t>(rep), length, distance, gain};
        }
    }

    Choice Evaluate(uint32_t pos, const LzState& state) {
        Choice best{CHOICE_NONE, 0, 1, 0, 0};
        const uint32_t remain = span.end - pos;
        if (remain < 2) return best;
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t d = state.reps[k];
            const uint32_t len = RepLength(pos, d, remain);
            if (k == 0 && CanRepeatLast(pos, state, remain))
                Consider(&best, CHOICE_REPEAT_LAST, 0, state.lastLength, d, pos, prices.main[kSymbolRepeatLast]);
            if (len >= MinRepLength(d))
                Consider(&best, CHOICE_REP, k, len, d, pos,
                         prices.main[kSymbolOldDistance + k] + repLengthCost[len - 2 - RepLengthBonus(d)]);
        }
        if (best.length >= params.nice) return best;
        if (pos + 1 + kPrefixHashBytes <= span.dataEnd) PrefetchRow(rows, span.data + pos + 1);
        InsertUpTo(pos);
        if (pos + kPrefixHashBytes <= span.dataEnd && remain >= kMinMatchLength) {
            uint32_t d = 0;
            const uint32_t len = FindLongestMatch(rows, span.data, pos, LowestReachable(pos, span.runStart), remain,
                                                  params.depth, params.good, params.nice, &d);
            if (len) {
                const uint32_t slot = DistanceSlot(d - 1);
                Consider(&best, CHOICE_MATCH, 0, len, d, pos,
                         lengthCost[len - kMinMatchLength - MatchLengthBonus(d)] + prices.distance[slot] +
                             kDistanceBits[slot]);
            }
        }
        if (best.kind == CHOICE_NONE && pos + 2 <= span.dataEnd) {
            const uint32_t d = NearestPair(rows->head2, span.data, pos, LowestReachable(pos, span.runStart));
            if (d) {
                const uint32_t slot = ShortSlot(d - 1);
                Consider(&best, CHOICE_SHORT, 0, 2, d, pos, prices.main[kSymbolShortMatch + slot] + kShortBits[slot]);
            }
        }
        return best;
    }
};

LzSymbol SymbolFor(const Choice& c, LzState* state) {
    switch (c.kind) {
    case CHOICE_REPEAT_LAST: return RepeatLastSymbol(state);
    case CHOICE_REP: return RepSymbol(state, c.rep, c.length);
    case CHOICE_SHORT: return ShortSymbol(state, c.distance);
    default: return MatchSymbol(state, c.length, c.distance);
    }
}

}  // namespace

void ParseLazy(const ParseSpan& span, const LazyParams& params, const LzPrices& prices, HashRows* rows,
               uint32_t* nextInsert, LzState* state, std::vector<LzSymbol>* out) {
    LazyParser parser(span, params, prices, rows, nextInsert);
    uint32_t pos = span.begin;
    Choice current = parser.Evaluate(pos, *state);
    while (pos < span.end) {
        if (current.kind != CHOICE_NONE && current.gain > 0 && current.length < params.lazyLimit) {
            // A literal first, then a better match one or two bytes on?
            bool later = false;
            for (uint32_t step = 1; step <= params.lazySteps && pos + step < span.end; ++step) {
                Choice next = parser.Evaluate(pos + step, *state);
                // Gains are counted against literals, so the skipped bytes cost
                // nothing extra; the margins favour the match in hand, most of
                // all a repeated distance, whose ring order later matches reuse
                // (tabular data such as kennedy.xls lost a quarter without).
                const int32_t margin = current.kind == CHOICE_REP || current.kind == CHOICE_REPEAT_LAST
                                           ? kKeepRepMargin
                                           : kKeepMatchMargin;
                if (next.kind != CHOICE_NONE && next.gain > current.gain + margin) {
                    for (uint32_t k = 0; k < step; ++k) out->push_back(LiteralSymbol(span.data[pos + k]));
                    pos += step;
                    current = next;
                    later = true;
                    break;
                }
            }
            if (later) continue;
        }
        if (current.kind == CHOICE_NONE || current.gain <= 0) {
            out->push_back(LiteralSymbol(span.data[pos]));
            pos++;
        } else {
            out->push_back(SymbolFor(current, state));
            if (params.skipInsert && current.length > params.skipInsert) {
                parser.InsertUpTo(pos + 1);
                if (*nextInsert < pos + current.length) *nextInsert = pos + current.length;
            }
            pos += current.length;
        }
        if (pos < span.end) current = parser.Evaluate(pos, *state);
    }
    parser.InsertUpTo(span.end);
}
