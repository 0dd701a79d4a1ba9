// Code lengths: limited to 15 bits, complete, optimal; canonical codes in the
// order the decoder's table build assumes, read back by the engine itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <queue>
#include <vector>

#include "compressor/bit_writer.h"
#include "compressor/huffman.h"
#include "engine_probe.h"

namespace {

// Kraft sum scaled by 2^15: exactly 2^15 for a complete code.
uint64_t KraftSum(const std::vector<uint8_t>& lengths) {
    // Lengths 1, 2, 2 add 16384 + 8192 + 8192 = 32768, a complete code. Unused symbols have length
    // 0 and are left out.
    uint64_t sum = 0;
    for (uint8_t l : lengths)
        if (l) sum += uint64_t{1} << (15 - l);
    return sum;
}

// Cost of an unlimited Huffman code (the classic merge of the two lightest).
uint64_t HuffmanCost(const std::vector<uint32_t>& counts) {
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<uint64_t>> heap;
    for (uint32_t c : counts)
        if (c) heap.push(c);
    // A lone symbol still costs one bit per occurrence; without this case the loop below would
    // never run and the cost would be 0.
    if (heap.size() == 1) return heap.top();
    uint64_t cost = 0;
    while (heap.size() > 1) {
        const uint64_t a = heap.top();
        heap.pop();
        const uint64_t b = heap.top();
        heap.pop();
        // Each merge puts its symbols one bit deeper, so the sum of the merged weights is the
        // total bit count. Counts 3, 1, 1, 8 merge to 2, 5 and 13: 20 bits.
        cost += a + b;
        heap.push(a + b);
    }
    return cost;
}

std::vector<uint8_t> Lengths(const std::vector<uint32_t>& counts, uint32_t maxLength) {
    std::vector<uint8_t> lengths(counts.size());
    BuildCodeLengths(counts.data(), static_cast<uint32_t>(counts.size()), maxLength, lengths.data());
    return lengths;
}

// Fibonacci counts make the merge add one symbol at a time to a single chain, which gives very
// long codes for few symbols. The result has at least two entries, even for a smaller n.
std::vector<uint32_t> Fibonacci(size_t n) {
    std::vector<uint32_t> f = {1, 1};
    while (f.size() < n) f.push_back(f[f.size() - 1] + f[f.size() - 2]);
    return f;
}

}  // namespace

TEST(Huffman, LengthsAreCompleteLimitedAndOptimal) {
    struct Case {
        const char* what;
        std::vector<uint32_t> counts;
        // True where the unlimited code is deeper than 15 bits, so that the limited one must cost
        // more.
        bool limitBinds;
    };
    std::vector<uint32_t> uneven(298, 0);
    for (size_t i = 0; i < uneven.size(); i += 3) uneven[i] = static_cast<uint32_t>(50 + (i * 37) % 200);
    std::vector<uint32_t> skewed(298, 0);
    for (size_t i = 0; i < skewed.size(); i += 3) skewed[i] = static_cast<uint32_t>(1 + i * i);
    const Case cases[] = {
        {"two symbols", {5, 9}, false},
        {"equal counts", std::vector<uint32_t>(19, 7), false},
        {"gaps", {0, 3, 0, 0, 1, 1, 0, 8}, false},
        {"uneven main table", uneven, false},
        {"skewed main table, 18 deep unlimited", skewed, true},
        {"fibonacci, 20 deep", Fibonacci(20), true},
        {"fibonacci, 40 deep", Fibonacci(40), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> lengths = Lengths(c.counts, 15);
        for (size_t i = 0; i < lengths.size(); ++i) {
            // A length is 0 exactly when the count is 0: a used symbol without a code could not be
            // written, and an unused one would waste code space.
            EXPECT_EQ(lengths[i] == 0, c.counts[i] == 0) << i;
            EXPECT_LE(lengths[i], 15) << i;
        }
        EXPECT_EQ(KraftSum(lengths), uint64_t{1} << 15);
        const uint64_t cost = CodedBits(c.counts.data(), lengths.data(), static_cast<uint32_t>(lengths.size()));
        // The unlimited cost is the lower bound. Equality proves the code optimal where the limit
        // does not matter; the strict comparison also confirms that the other cases really reach
        // the limit.
        if (c.limitBinds)
            EXPECT_GT(cost, HuffmanCost(c.counts));
        else
            EXPECT_EQ(cost, HuffmanCost(c.counts));
    }
}

TEST(Huffman, LimitOfFourBitsForcesAFlatterCode) {
    // Sixteen symbols within 4 bits leave one solution: all lengths are 4, and 16 * 2^11 = 2^15.
    // One shorter code would leave too little room for the rest.
    const std::vector<uint8_t> lengths = Lengths(Fibonacci(16), 4);
    EXPECT_EQ(*std::max_element(lengths.begin(), lengths.end()), 4);
    EXPECT_EQ(KraftSum(lengths), uint64_t{1} << 15);
}

TEST(Huffman, OneSymbolStillGetsAOneBitCode) {
    // A one-bit code for a single symbol fills only half the code space, so the Kraft check of the
    // other tests does not apply here.
    EXPECT_EQ(Lengths({0, 0, 42, 0}, 15), (std::vector<uint8_t>{0, 0, 1, 0}));
    EXPECT_EQ(Lengths({0, 0, 0}, 15), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(Huffman, CanonicalCodesFollowLengthThenSymbol) {
    // Lengths 1, 2, 2 give the codes 0, 10, 11.
    const uint8_t lengths[3] = {1, 2, 2};
    uint16_t codes[3];
    // Codes count up within a length and gain a zero bit at each longer one: after 0 comes (0 + 1)
    // << 1 = 10, then 11.
    AssignCanonicalCodes(lengths, 3, codes);
    EXPECT_EQ(codes[0], 0b0);
    EXPECT_EQ(codes[1], 0b10);
    EXPECT_EQ(codes[2], 0b11);
}

TEST(Huffman, TheEngineDecodesEveryCanonicalCode) {
    // The tables cover the smallest code, gaps, lengths pressed against the 15-bit limit, and 298
    // equal counts, which need a mix of 8-bit and 9-bit codes because 298 is no power of two.
    const std::vector<std::vector<uint32_t>> tables = {
        {1, 1}, {10, 0, 1, 1, 0, 3}, Fibonacci(30), std::vector<uint32_t>(298, 1)};
    for (const std::vector<uint32_t>& counts : tables) {
        const std::vector<uint8_t> lengths = Lengths(counts, 15);
        std::vector<uint16_t> codes(counts.size());
        AssignCanonicalCodes(lengths.data(), static_cast<uint32_t>(lengths.size()), codes.data());
        BitWriter w;
        std::vector<uint32_t> sent;
        for (uint32_t s = 0; s < counts.size(); ++s) {
            // Symbols of length 0 have no code to write. The others are sent once each in rising
            // order, so the decoded list must equal sent.
            if (!lengths[s]) continue;
            PutBits(&w, codes[s], lengths[s]);
            sent.push_back(s);
        }
        PutBits(&w, 0, 24);  // the decoder peeks ahead
        PadToByte(&w);
        EXPECT_EQ(DecodeSymbolsWithEngine(lengths, w.bytes, static_cast<uint32_t>(sent.size())), sent);
    }
}
