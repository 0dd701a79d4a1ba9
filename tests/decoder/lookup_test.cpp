// The direct lookup tables beside the code tables: for every 16-bit peek, the
// lookup (with its fallback to the limit search) must give the symbol and code
// length that DecodeSymbol gives, and the symbol's extra-bit count, for complete, incomplete and
// over-full codes and for symbol lists that hold leftovers of an earlier build.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/decoder.h"
#include "support/testutil.h"

namespace {

struct Alphabet {
    uint32_t symbols;
    uint32_t lookupBits;
    const ExtraBits* extra;
};
const Alphabet kAlphabets[] = {
    {kMainSymbols, kMainLookupBits, &kMainExtraBits},
    {kDistanceSymbols, kDistanceLookupBits, &kDistanceExtraBits},
    {kLengthSymbols, kLengthLookupBits, &kLengthExtraBits},
};

// Code-length sets of every kind for an alphabet of n symbols.
std::vector<std::pair<std::string, std::vector<uint8_t>>> LengthSets(uint32_t n) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sets;
    sets.push_back({"no codes", std::vector<uint8_t>(n, 0)});
    std::vector<uint8_t> one(n, 0);
    one[n / 2] = 1;
    sets.push_back({"one code of length 1", one});
    std::vector<uint8_t> longest(n, 0);
    longest[0] = 15;
    longest[n - 1] = 15;
    sets.push_back({"two codes of length 15", longest});
    // Complete: lengths 1 to 14 once and 15 twice, the other symbols unused.
    std::vector<uint8_t> complete(n, 0);
    for (uint32_t i = 0; i < 16; i++) complete[(i * 5) % n] = static_cast<uint8_t>(i < 14 ? i + 1 : 15);
    sets.push_back({"complete, every length", complete});
    sets.push_back({"all the same length", std::vector<uint8_t>(n, n > 256 ? 9 : n > 32 ? 6 : 5)});
    sets.push_back({"over-full (all length 2)", std::vector<uint8_t>(n, 2)});
    // Random lengths: mostly incomplete, some over-full; high nibbles ignored.
    for (uint32_t seed = 1; seed <= 24; seed++) {
        const Bytes noise = RandomBytes(n, seed);
        std::vector<uint8_t> lengths(n);
        for (uint32_t i = 0; i < n; i++) {
            const uint8_t b = noise[i];
            lengths[i] = seed % 3 == 0 ? b : seed % 3 == 1 ? (b % 4 == 0 ? 0 : 8 + b % 8) : b % 16;
        }
        sets.push_back({"random " + std::to_string(seed), lengths});
    }
    return sets;
}

// Every 16-bit peek: DecodeSymbol on a buffer that starts with it, against
// the lookup.
void ExpectSameForEveryPeek(CodeTable* table, const Alphabet& a, const std::string& label) {
    std::vector<uint32_t> lookup(1u << a.lookupBits);
    BuildLookupTable(table, lookup.data(), a.lookupBits, a.extra);
    std::unique_ptr<LzDecoder> d(new LzDecoder());
    int failures = 0;
    for (uint32_t peek = 0; peek <= 0xFFFF && failures < 5; peek++) {
        d->inputBuffer[0] = static_cast<uint8_t>(peek >> 8);
        d->inputBuffer[1] = static_cast<uint8_t>(peek);
        d->inputPos = 0;
        d->inputBit = 0;
        const uint32_t expected = DecodeSymbol(d.get(), table);
        const uint32_t expectedLength = d->inputPos * 8 + d->inputBit;
        const uint64_t wide = static_cast<uint64_t>(peek) << 48 | 0xABCDEF;  // later bits do not matter
        const uint32_t entry = FullEntry(lookup[peek >> (16 - a.lookupBits)], table, wide, a.extra);
        if (EntrySymbol(entry) != expected || EntryLength(entry) != expectedLength ||
            EntryExtraBits(entry) != a.extra->Of(expected)) {
            ADD_FAILURE() << label << " peek " << peek << ": symbol " << EntrySymbol(entry) << " length "
                          << EntryLength(entry) << " extra bits " << EntryExtraBits(entry) << ", DecodeSymbol gives "
                          << expected << " and " << expectedLength;
            failures++;
        }
    }
}

TEST(LookupTable, SameAsDecodeSymbolForEveryPeek) {
    for (const Alphabet& a : kAlphabets) {
        for (const auto& [name, lengths] : LengthSets(a.symbols)) {
            CodeTable table{};
            BuildCodeTable(lengths.data(), &table, a.symbols);
            ExpectSameForEveryPeek(&table, a, std::to_string(a.symbols) + " symbols, " + name);
        }
    }
}

// A table rebuilt with fewer coded symbols keeps the earlier build's entries
// past them, and an incomplete code's long peeks index into those.
TEST(LookupTable, LeftoversOfAnEarlierBuild) {
    for (const Alphabet& a : kAlphabets) {
        const auto sets = LengthSets(a.symbols);
        for (size_t i = 1; i < sets.size(); i++) {
            CodeTable table{};
            BuildCodeTable(sets[i - 1].second.data(), &table, a.symbols);
            BuildCodeTable(sets[i].second.data(), &table, a.symbols);
            ExpectSameForEveryPeek(
                &table, a, std::to_string(a.symbols) + " symbols, " + sets[i].first + " after " + sets[i - 1].first);
        }
    }
}

}  // namespace
