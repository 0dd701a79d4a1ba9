#include "compressor/incompressible.h"

#include <array>
#include <cmath>
#include <vector>

#include "compressor/match_finder.h"

namespace {

// The hash table grows with the sample up to this, so that repeats across
// most of a sample are seen.
constexpr uint32_t kMaxHashBits = 16;
constexpr uint32_t kMinEstimatedMatch = 4;
// A match costs its main symbol, a distance slot and the slot's extra bits,
// about this many bits plus the bits of its distance.
constexpr uint32_t kMatchBaseBits = 8;

// Bits an adaptive order-0 model spends on the literals, each byte value
// starting at a small count a: log2 of Gamma(n + 256a) / Gamma(256a) over
// the product of Gamma(c + a) / Gamma(a). It is what a static code would
// cost plus the price of learning the code from the data itself. A small
// a makes new byte values dear and repeated ones cheap, as a code that
// already exists in a solid run would be: a short text is still worth
// coding, a short run of random bytes is not.
constexpr double kPriorCount = 1.0 / 16;

double AdaptiveLiteralBits(const std::array<uint64_t, 256>& counts) {
    uint64_t total = 0;
    double bits = 0;
    for (uint64_t c : counts) {
        total += c;
        bits -= std::lgamma(c + kPriorCount) - std::lgamma(kPriorCount);
    }
    bits += std::lgamma(total + 256 * kPriorCount) - std::lgamma(256 * kPriorCount);
    return bits / std::log(2.0);
}

}  // namespace

bool LooksIncompressible(const uint8_t* data, size_t size) {
    if (size == 0) return false;
    uint32_t hashBits = 8;
    while (hashBits < kMaxHashBits && (size_t{1} << hashBits) < size) hashBits++;
    std::vector<size_t> recent(size_t{1} << hashBits, SIZE_MAX);
    std::array<uint64_t, 256> literals{};
    double matchBits = 0;
    size_t pos = 0;
    while (pos + kMinEstimatedMatch <= size) {
        const uint32_t h = Hash4(data + pos, hashBits);
        const size_t cand = recent[h];
        recent[h] = pos;
        if (cand != SIZE_MAX) {
            const size_t room = size - pos < kLargestMatch ? size - pos : kLargestMatch;
            const uint32_t length = CommonLength(data + cand, data + pos, static_cast<uint32_t>(room));
            if (length >= kMinEstimatedMatch) {
                matchBits += kMatchBaseBits + std::log2(static_cast<double>(pos - cand));
                pos += length;
                continue;
            }
        }
        literals[data[pos++]]++;
    }
    for (; pos < size; ++pos) literals[data[pos]]++;
    const double estimate = AdaptiveLiteralBits(literals) + matchBits;
    return estimate * 100 >= 8.0 * static_cast<double>(size) * (100 - kIncompressibleMargin);
}
