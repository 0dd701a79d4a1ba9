// Table headers read back by the engine's own ReadTables: run symbols at
// the edges of the sequence, the add flag, and the choice between them.
#include <gtest/gtest.h>

#include <vector>

#include "compressor/table_header.h"
#include "engine_probe.h"

namespace {

std::vector<uint8_t> AsVector(const TableLengths& t) { return std::vector<uint8_t>(t.lengths, t.lengths + kLzTotal); }

// Builds the same lengths for the same seed, each 0..15. With zeroEvery 0 no length is zero; with
// 4, about one in four is.
TableLengths Pattern(uint32_t seed, uint32_t zeroEvery) {
    TableLengths t{};
    uint32_t x = seed;
    for (uint32_t i = 0; i < kLzTotal; ++i) {
        x = x * 1103515245u + 12345u;
        // Testing zeroEvery first keeps the modulo from dividing by zero. Both picks use the
        // higher bits of x, since the low bits of such a generator repeat after short cycles.
        t.lengths[i] = (zeroEvery && (x >> 16) % zeroEvery == 0) ? 0 : static_cast<uint8_t>(1 + (x >> 20) % 15);
    }
    return t;
}

// Writes next over saved and reads it back; returns the header's bits.
uint32_t RoundTrip(const TableLengths& next, const TableLengths& saved) {
    BitWriter w;
    // A copy, because the writer leaves the new lengths in it, while the engine and
    // TableHeaderBits below must still start from the old ones.
    TableLengths decoderSaved = saved;
    WriteTableHeader(&w, next, &decoderSaved);
    const uint64_t bits = BitCount(&w);
    EXPECT_EQ(AsVector(decoderSaved), AsVector(next));
    PadToByte(&w);
    w.bytes.resize(w.bytes.size() + 4, 0);  // the decoder peeks ahead
    uint32_t bitsRead = 0;
    EXPECT_EQ(ReadHeaderWithEngine(w.bytes, AsVector(saved), &bitsRead), AsVector(next));
    EXPECT_EQ(bitsRead, bits);
    EXPECT_EQ(TableHeaderBits(next, saved), bits);
    return static_cast<uint32_t>(bits);
}

}  // namespace

TEST(TableHeader, EngineReadsBackWhatWasWritten) {
    struct Case {
        const char* what;
        TableLengths next, saved;
    };
    TableLengths allZero{};
    TableLengths allSeven{};
    for (uint8_t& l : allSeven.lengths) l = 7;
    TableLengths zeroTail = Pattern(3, 4);
    for (uint32_t i = 200; i < kLzTotal; ++i) zeroTail.lengths[i] = 0;  // a run that reaches the end
    TableLengths oneZeroAtEnd = Pattern(5, 0);
    // With no zero beside it, this one is shorter than the shortest zero run, 3, so it has to be
    // written as a plain length.
    oneZeroAtEnd.lengths[kLzTotal - 1] = 0;
    TableLengths repeatAtEnd = Pattern(6, 0);
    // The last four lengths equal the one before them; a repeat symbol covers 3 to 6, so one can
    // end exactly at the total.
    for (uint32_t i = kLzTotal - 4; i < kLzTotal; ++i) repeatAtEnd.lengths[i] = repeatAtEnd.lengths[kLzTotal - 5];
    TableLengths repeatFromStart = allSeven;  // the first length has nothing to repeat
    const Case cases[] = {
        {"all zero", allZero, allZero},
        {"all seven", allSeven, allZero},
        {"repeat from the first length", repeatFromStart, allZero},
        {"random, no zeros", Pattern(1, 0), allZero},
        {"random with zeros", Pattern(2, 3), allZero},
        {"zero run to the end", zeroTail, allZero},
        {"one zero at the end", oneZeroAtEnd, allZero},
        {"repeat to the end", repeatAtEnd, allZero},
        {"over earlier lengths", Pattern(7, 5), Pattern(8, 5)},
        {"unchanged", Pattern(9, 4), Pattern(9, 4)},
        {"back to zero", allZero, Pattern(10, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoundTrip(c.next, c.saved);
    }
}

TEST(TableHeader, AddingToSavedLengthsPaysWhenFewChange) {
    const TableLengths before = Pattern(11, 6);
    TableLengths after = before;
    // Changes the length whatever it was and keeps it in 1..15: 0 becomes 1, 7 becomes 8, 15
    // becomes 1.
    after.lengths[10] = static_cast<uint8_t>(after.lengths[10] % 15 + 1);
    after.lengths[300] = static_cast<uint8_t>(after.lengths[300] % 15 + 1);
    const TableLengths nothing{};
    const uint32_t fresh = TableHeaderBits(after, nothing);
    const uint32_t added = RoundTrip(after, before);
    EXPECT_LT(added, fresh / 2) << "unchanged lengths cost one pre-code symbol each with the add flag";
}

// The bound is 2 + 76 + 24 = 102 bits. The shorter run symbol covers at most 10 zeros, so 374
// zeros would take 38 of them at 4 bits or more each, at least 152 bits, and fail.
TEST(TableHeader, LongZeroRunsUseTheLongRunSymbol) {
    const TableLengths allZero{};
    // Flags, 19 pre-code lengths, then three runs of zeros (138 + 138 + 98).
    EXPECT_LE(RoundTrip(allZero, allZero), 2u + 76u + 3u * (1u + 7u));
}
