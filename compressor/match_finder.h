// Match finders over the encoder's buffer. Positions are buffer indexes;
// index 0 never holds data, so 0 means "none" in every table. The cyclic
// tables have one slot per window byte (see kMaxMatchDistance).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "compressor/lz_format.h"

struct LzMatch {
    uint32_t length;
    uint32_t distance;
};

// Length of the common prefix of a and b, at most limit; reads nothing past
// limit (eight bytes at a time while they fit, then byte by byte).
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) n++;
    return n;
}

inline uint32_t Hash3(const uint8_t* p, uint32_t bits) {
    const uint32_t v =
        static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    return (v * 2654435761u) >> (32 - bits);
}
inline uint32_t Hash4(const uint8_t* p, uint32_t bits) {
    uint32_t v;
    memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - bits);
}
inline uint32_t Hash2(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (p[1] << 8); }

// Hash rows over four-byte prefixes: every hash owns a row of the
// kRowEntries latest positions with it, each with a tag of eight more hash
// bits, so that a search reads one row and compares bytes only where the
// tag agrees (a hash chain instead takes a cache miss per link, which made
// it the coder's bottleneck). Beside them the latest position of every
// three-byte prefix (length-3 matches are worth it only close by) and of
// every two-byte pair (length-2 matches at short distances).
constexpr uint32_t kRowEntries = 32;
struct HashRow {
    uint8_t tags[kRowEntries];
    uint32_t positions[kRowEntries];
};
struct HashRows {
    uint32_t rowBits = 0;
    std::vector<HashRow> rows;
    std::vector<uint8_t> newest;  // per row: the slot of its latest position
    std::vector<uint32_t> head3;
    std::vector<uint32_t> head2;
};
constexpr uint32_t kHead3Bits = 15;

// Binary trees over four-byte-prefix buckets, as in the classic "bt"
// finders: every search also inserts, and reports the best distance for
// each longer length it meets. Three- and two-byte matches come from the
// latest position of their prefix, as with the hash chains.
struct BinaryTree {
    uint32_t hashBits = 0;
    std::vector<uint32_t> head;
    std::vector<uint32_t> son;  // two links per cyclic slot
    std::vector<uint32_t> head3;
    std::vector<uint32_t> head2;
};

// Both start empty for new data. The tree's links (8 MiB) are cleared only
// when first made: a search reaches a node only from the heads or from a
// node inserted since, whose links its insertion wrote, so links left from
// earlier data are never read.
void InitHashRows(HashRows* t, uint32_t rowBits);
void InitBinaryTree(BinaryTree* t, uint32_t hashBits);

// Bytes a position needs after it to be indexed.
constexpr uint32_t kPrefixHashBytes = 4;

// The row and the tag of a four-byte prefix.
inline uint32_t RowHash(const uint8_t* p, uint32_t rowBits) {
    uint32_t v;
    memcpy(&v, p, 4);
    return static_cast<uint32_t>((v * 0x9E3779B185EBCA87ull) >> (64 - 8 - rowBits));
}

// Asks for the row of p[0..3] to be brought into the cache: a search or
// insert there soon after then need not wait for memory.
inline void PrefetchRow(const HashRows* t, const uint8_t* p) {
    const uint32_t row = RowHash(p, t->rowBits) >> 8;
    __builtin_prefetch(&t->rows[row]);
    __builtin_prefetch(reinterpret_cast<const uint8_t*>(&t->rows[row]) + 64);
    __builtin_prefetch(&t->newest[row]);
}

// Needs data[pos..pos+3]. Positions go in in ascending order.
inline void InsertHashRows(HashRows* t, const uint8_t* data, uint32_t pos) {
    const uint32_t h = RowHash(data + pos, t->rowBits);
    const uint32_t row = h >> 8;
    const uint32_t slot = (t->newest[row] - 1u) & (kRowEntries - 1);
    t->newest[row] = static_cast<uint8_t>(slot);
    t->rows[row].tags[slot] = static_cast<uint8_t>(h);
    t->rows[row].positions[slot] = pos;
    t->head3[Hash3(data + pos, kHead3Bits)] = pos;
    t->head2[Hash2(data + pos)] = pos;
}

// Longest match for pos among the candidates at or above lowLimit, usable
// with symbols 270..297 (its length at least MinMatchLength of its
// distance); 0 when none. maxLength caps the length (the rest of the
// entry). At most depth candidates of the row whose tag agrees are
// compared, a quarter of them once a match of good bytes is known. Needs
// data[pos..pos+3].
uint32_t FindLongestMatch(const HashRows* t, const uint8_t* data, uint32_t pos, uint32_t lowLimit, uint32_t maxLength,
                          uint32_t depth, uint32_t good, uint32_t nice, uint32_t* distance);

// Nearest earlier position with the same two bytes, as a distance; 0 when
// none is within 256 bytes (or below lowLimit).
inline uint32_t NearestPair(const std::vector<uint32_t>& head2, const uint8_t* data, uint32_t pos, uint32_t lowLimit) {
    const uint32_t cand = head2[Hash2(data + pos)];
    if (cand == 0 || cand < lowLimit || cand >= pos || pos - cand > 256) return 0;
    return pos - cand;
}

// Fills matches (ascending lengths, each longer than the last, from 3 up)
// with what the search meets; returns their number. With insert, pos goes
// into the tree: positions must be inserted in order, each while at least
// nice bytes lie ahead of it (dataEnd - pos >= nice), because a node that
// replaces an equal one is only known equal for as many bytes as were
// compared. Without insert, the tree is only read. Needs dataEnd - pos >=
// kPrefixHashBytes; matches needs room for kLargestMatch entries.
uint32_t SearchBinaryTree(BinaryTree* t, const uint8_t* data, uint32_t pos, uint32_t dataEnd, uint32_t lowLimit,
                          uint32_t depth, uint32_t nice, bool insert, LzMatch* matches);
