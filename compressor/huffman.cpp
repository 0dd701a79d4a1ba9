/*
 * Turns symbol counts into length-limited prefix codes. The lengths come from merging the used
 * symbols in rounds and counting how often each appears in the final selection; the codes then
 * follow from the lengths alone, so a reader given the lengths can rebuild them. The functions
 * share no state and write only to the caller's arrays.
 */
#include "compressor/huffman.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace {

struct MergeNode {
    uint64_t weight;
    int32_t left;  // children of a package; -1 for a leaf
    int32_t right;
    int32_t symbol;  // leaf symbol; -1 for a package
};

}  // namespace

void BuildCodeLengths(const uint32_t* counts, uint32_t count, uint32_t maxLength, uint8_t* lengths) {
    std::vector<MergeNode> nodes;
    // Lists stay below twice the used symbols, so a round adds fewer packages than there are
    // leaves and this never reallocates.
    nodes.reserve(count * 2 * maxLength + 2);
    std::vector<int32_t> leaves;
    for (uint32_t i = 0; i < count; ++i) {
        lengths[i] = 0;
        if (counts[i]) {
            leaves.push_back(static_cast<int32_t>(nodes.size()));
            nodes.push_back({counts[i], -1, -1, static_cast<int32_t>(i)});
        }
    }
    const size_t used = leaves.size();
    if (used == 0) return;
    if (used == 1) {
        lengths[nodes[leaves[0]].symbol] = 1;
        return;
    }
    assert(used <= (size_t{1} << maxLength));
    // Ties go to the smaller symbol, so equal inputs give equal codes.
    std::stable_sort(leaves.begin(), leaves.end(),
                     [&](int32_t a, int32_t b) { return nodes[a].weight < nodes[b].weight; });

    // Package-merge: each round pairs up the previous list and merges the
    // pairs with the leaves; after maxLength - 1 rounds the first 2n - 2
    // items say how often each symbol sits below the root.
    std::vector<int32_t> list = leaves, merged;
    for (uint32_t round = 1; round < maxLength; ++round) {
        merged.clear();
        size_t leaf = 0;
        // An unpaired last item is dropped, and on equal weight the leaf goes before the package.
        for (size_t j = 0; j + 1 < list.size() || leaf < used;) {
            const bool packageLeft = j + 1 < list.size();
            uint64_t packageWeight = 0;
            if (packageLeft) packageWeight = nodes[list[j]].weight + nodes[list[j + 1]].weight;
            if (leaf < used && (!packageLeft || nodes[leaves[leaf]].weight <= packageWeight)) {
                merged.push_back(leaves[leaf++]);
            } else {
                merged.push_back(static_cast<int32_t>(nodes.size()));
                nodes.push_back({packageWeight, list[j], list[j + 1], -1});
                j += 2;
            }
        }
        list.swap(merged);
    }
    std::vector<int32_t> stack;
    // Counts 1, 1, 2, 4 with maxLength 3: the first six items hold the symbols 3, 3, 2 and 1
    // times, which are their lengths.
    for (size_t i = 0; i < 2 * used - 2; ++i) {
        stack.push_back(list[i]);
        while (!stack.empty()) {
            const MergeNode& node = nodes[stack.back()];
            stack.pop_back();
            if (node.symbol >= 0) {
                lengths[node.symbol]++;
            } else {
                stack.push_back(node.left);
                stack.push_back(node.right);
            }
        }
    }
}

void AssignCanonicalCodes(const uint8_t* lengths, uint32_t count, uint16_t* codes) {
    uint32_t perLength[16] = {};
    for (uint32_t i = 0; i < count; ++i) perLength[lengths[i] & 15]++;
    // Unused symbols must not shift the first code of length 1.
    perLength[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (uint32_t k = 1; k < 16; ++k) {
        // Lengths 3, 3, 2, 1 start at 0, 2 and 6 for one to three bits, giving codes 6, 7, 2, 0.
        code = (code + perLength[k - 1]) << 1;
        next[k] = code;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Zero is also a real code, so only the length tells whether a symbol is used.
        codes[i] = 0;
        if (lengths[i]) codes[i] = static_cast<uint16_t>(next[lengths[i]]++);
    }
}

uint64_t CodedBits(const uint32_t* counts, const uint8_t* lengths, uint32_t count) {
    uint64_t bits = 0;
    // Widened first, as the product can exceed 32 bits.
    for (uint32_t i = 0; i < count; ++i) bits += static_cast<uint64_t>(counts[i]) * lengths[i];
    return bits;
}
