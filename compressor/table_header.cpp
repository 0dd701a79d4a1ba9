/*
 * Finds the cheapest run-length coding of a set of code lengths and either reports its size or
 * writes it out. PlanHeader tries the lengths as they are and, when something is saved, as
 * differences from the saved ones. Each try alternates between ParseLengths, which picks
 * operations under given symbol costs, and a pre-code built from those operations, whose lengths
 * become the next costs. Sizing and writing share this planning, so equal inputs give equal sizes.
 * Writing replaces the saved lengths, so headers must be written in stream order.
 */
#include "compressor/table_header.h"

#include <cstring>

#include "compressor/huffman.h"

namespace {

constexpr uint32_t kRepeatPrevious = 16;  // 2 extra bits: 3..6 copies of the previous length
constexpr uint32_t kShortZeros = 17;      // 3 extra bits: 3..10 zeros
constexpr uint32_t kLongZeros = 18;       // 7 extra bits: 11..138 zeros
constexpr uint32_t kFlagBits = 2;         // audio flag, add flag
constexpr uint32_t kPreCodeBits = kPreSymbols * 4;
constexpr uint32_t kPlanRounds = 3;

struct HeaderOp {
    uint8_t symbol;
    uint8_t extra;  // value of the extra bits
};

struct HeaderPlan {
    bool add = false;
    uint32_t opCount = 0;
    // Each operation covers at least one length, so kLzTotal entries always suffice.
    HeaderOp ops[kLzTotal];
    uint8_t preLengths[kPreSymbols] = {};
    uint32_t bits = 0;
};

uint32_t ExtraBitsOf(uint32_t symbol) {
    return symbol == kRepeatPrevious ? 2 : symbol == kShortZeros ? 3 : symbol == kLongZeros ? 7 : 0;
}

// Cheapest run-length coding of the lengths under the given symbol costs.
uint32_t ParseLengths(const uint8_t* next, const uint8_t* base, const uint32_t* cost, HeaderOp* ops) {
    constexpr uint32_t n = kLzTotal;
    // best[i] is the fewest bits that code lengths i..n-1; filling it from the end means every
    // jump target is already solved.
    uint32_t best[n + 1];
    HeaderOp choice[n];
    uint32_t step[n];
    best[n] = 0;
    uint32_t zeroRun = 0;  // zeros from i on, counted backwards
    for (uint32_t i = n; i-- > 0;) {
        zeroRun = next[i] == 0 ? zeroRun + 1 : 0;
        // The decoder adds this to its saved length modulo 16: from 9 to 7 the symbol is 14, as (9
        // + 14) & 15 = 7.
        const uint32_t plain = (next[i] - base[i]) & 15;
        best[i] = cost[plain] + best[i + 1];
        choice[i] = {static_cast<uint8_t>(plain), 0};
        step[i] = 1;
        // A run may overshoot the end because the decoder drops the excess count. Two final zeros
        // can thus be coded as a run of three.
        const bool zerosToEnd = i + zeroRun == n;
        for (uint32_t r = 3; r <= 138; ++r) {
            if (r > zeroRun && !zerosToEnd) break;
            const uint32_t symbol = r <= 10 ? kShortZeros : kLongZeros;
            const uint32_t first = r <= 10 ? 3 : 11;
            const uint32_t to = i + r < n ? i + r : n;
            const uint32_t c = cost[symbol] + ExtraBitsOf(symbol) + best[to];
            if (c < best[i]) {
                best[i] = c;
                // The extra bits count from the symbol's shortest run: 20 zeros become symbol 18
                // with 9.
                choice[i] = {static_cast<uint8_t>(symbol), static_cast<uint8_t>(r - first)};
                step[i] = to - i;
            }
            if (to == n) break;  // longer runs only drop more of nothing
        }
        if (i > 0) {
            // Repeats copy the final length before i, not a difference, so the comparison stays
            // within next even when base is in use. Position 0 has nothing before it to copy.
            uint32_t equal = 0;
            while (i + equal < n && equal < 6 && next[i + equal] == next[i - 1]) equal++;
            const bool equalToEnd = i + equal == n;
            for (uint32_t r = 3; r <= 6; ++r) {
                if (r > equal && !equalToEnd) break;
                const uint32_t to = i + r < n ? i + r : n;
                const uint32_t c = cost[kRepeatPrevious] + 2 + best[to];
                if (c < best[i]) {
                    best[i] = c;
                    choice[i] = {static_cast<uint8_t>(kRepeatPrevious), static_cast<uint8_t>(r - 3)};
                    step[i] = to - i;
                }
                if (to == n) break;
            }
        }
    }
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; i += step[i]) ops[count++] = choice[i];
    return count;
}

void PlanWithBase(const uint8_t* next, const uint8_t* base, bool add, HeaderPlan* out) {
    out->bits = UINT32_MAX;
    uint32_t cost[kPreSymbols];
    // Equal costs start the first round, before any symbol counts exist.
    for (uint32_t s = 0; s < kPreSymbols; ++s) cost[s] = 5;
    HeaderPlan trial;
    trial.add = add;
    for (uint32_t round = 0; round < kPlanRounds; ++round) {
        trial.opCount = ParseLengths(next, base, cost, trial.ops);
        uint32_t counts[kPreSymbols] = {};
        uint32_t extra = 0;
        for (uint32_t k = 0; k < trial.opCount; ++k) {
            counts[trial.ops[k].symbol]++;
            extra += ExtraBitsOf(trial.ops[k].symbol);
        }
        BuildCodeLengths(counts, kPreSymbols, kMaxCodeLength, trial.preLengths);
        trial.bits =
            kFlagBits + kPreCodeBits + extra + static_cast<uint32_t>(CodedBits(counts, trial.preLengths, kPreSymbols));
        // A later round can come out larger, so the smallest so far is kept.
        if (trial.bits < out->bits) *out = trial;
        // Symbols the code lacks stay possible in the next round, at a price.
        for (uint32_t s = 0; s < kPreSymbols; ++s) cost[s] = trial.preLengths[s] ? trial.preLengths[s] : 9;
    }
}

void PlanHeader(const TableLengths& next, const TableLengths& saved, HeaderPlan* plan) {
    static const uint8_t kZero[kLzTotal] = {};
    PlanWithBase(next.lengths, kZero, false, plan);
    if (memcmp(saved.lengths, kZero, kLzTotal) == 0) return;  // adding to zeros changes nothing
    HeaderPlan added;
    PlanWithBase(next.lengths, saved.lengths, true, &added);
    // On a tie the plan without the add flag stays.
    if (added.bits < plan->bits) *plan = added;
}

}  // namespace

uint32_t TableHeaderBits(const TableLengths& next, const TableLengths& saved) {
    HeaderPlan plan;
    PlanHeader(next, saved, &plan);
    return plan.bits;
}

void WriteTableHeader(BitWriter* w, const TableLengths& next, TableLengths* saved) {
    HeaderPlan plan;
    PlanHeader(next, *saved, &plan);
    uint16_t codes[kPreSymbols];
    AssignCanonicalCodes(plan.preLengths, kPreSymbols, codes);
    PutBits(w, 0, 1);  // an LZ block, not audio
    PutBits(w, plan.add ? 1 : 0, 1);
    for (uint32_t s = 0; s < kPreSymbols; ++s) PutBits(w, plan.preLengths[s], 4);
    for (uint32_t k = 0; k < plan.opCount; ++k) {
        const HeaderOp& op = plan.ops[k];
        PutBits(w, codes[op.symbol], plan.preLengths[op.symbol]);
        PutBits(w, op.extra, ExtraBitsOf(op.symbol));
    }
    *saved = next;
}
