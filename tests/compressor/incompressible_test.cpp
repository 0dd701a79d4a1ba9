// The quick judgement whether data is worth coding: random and already
// packed bytes are not, at any size; text, runs and repeated random blocks
// are.
#include <gtest/gtest.h>

#include <string>

#include "compressor/incompressible.h"
#include "support/testutil.h"

namespace {

Bytes Text(size_t n) {
    static const char kLine[] = "The setup copies the product's files into the destination folder.\r\n";
    Bytes out;
    while (out.size() < n) out.push_back(static_cast<uint8_t>(kLine[out.size() % (sizeof kLine - 1)]));
    return out;
}

// Random bytes made of a few byte values only: no matches, but literals
// that a code of 3 bits covers.
Bytes FewValues(size_t n) {
    Bytes out = RandomBytes(n, 11);
    for (uint8_t& b : out) b = static_cast<uint8_t>('a' + b % 8);
    return out;
}

Bytes Twice(const Bytes& b) {
    Bytes out = b;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

TEST(Incompressible, RandomAndPackedBytesAreRecognisedAtAnySize) {
    struct Case {
        const char* what;
        Bytes data;
        bool incompressible;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"one random byte", RandomBytes(1, 1), true},
        {"40 random bytes", RandomBytes(40, 2), true},
        {"4 KiB random", RandomBytes(4096, 3), true},
        {"256 KiB random", RandomBytes(256 * 1024, 4), true},
        {"32 KiB random, twice", Twice(RandomBytes(32 * 1024, 5)), false},
        {"zeros", Bytes(100000, 0), false},
        {"40 bytes of text", Text(40), false},
        {"64 KiB of text", Text(64 * 1024), false},
        {"eight byte values at random", FewValues(64 * 1024), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksIncompressible(c.data.data(), c.data.size()), c.incompressible) << c.what;
}
