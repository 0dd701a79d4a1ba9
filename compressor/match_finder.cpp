/*
 * Finds earlier copies of the bytes at a position, either through hash rows or through binary
 * trees. The row search turns tag agreement into a bit mask, walks it from the newest slot and
 * keeps one longest match; it changes no table, so positions have to be inserted separately. The
 * tree search descends from its bucket's head, lists each longer match and, when inserting,
 * rebuilds the bucket with pos as the root on the way down. Both try the latest position of the
 * three-byte prefix first, and both stop at the first candidate that is too old, which relies on
 * insertion in ascending order.
 */
#include "compressor/match_finder.h"

void InitHashRows(HashRows* t, uint32_t rowBits) {
    t->rowBits = rowBits;
    t->rows.assign(size_t{1} << rowBits, HashRow{});
    t->newest.assign(size_t{1} << rowBits, 0);
    t->head3.assign(size_t{1} << kHead3Bits, 0);
    t->head2.assign(65536, 0);
}

void InitBinaryTree(BinaryTree* t, uint32_t hashBits) {
    t->hashBits = hashBits;
    t->head.assign(size_t{1} << hashBits, 0);
    if (t->son.empty()) t->son.assign(size_t{2} * kWindowSize, 0);
    t->head3.assign(size_t{1} << kHead3Bits, 0);
    t->head2.assign(65536, 0);
}

namespace {

// Bit k set where tags[k] equals tag: a zero byte of the XOR, found exactly
// (no borrow between bytes), eight tags at a time.
uint64_t TagMatches(const uint8_t* tags, uint8_t tag) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t spread = 0x0101010101010101ull * tag;
    uint64_t mask = 0;
    for (uint32_t k = 0; k < kRowEntries; k += 8) {
        uint64_t word;
        memcpy(&word, tags + k, 8);
        const uint64_t x = word ^ spread;
        // Adding 0x7F to the low seven bits sets bit 7 unless they are all zero, and never carries
        // into the next byte. So 0x00 ends as 0x80, while 0x01 and 0x80 both end as 0x00.
        const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);  // 0x80 in each zero byte
        // Gather the eight flag bits into the low byte.
        mask |= (((zero >> 7) * 0x0102040810204080ull) >> 56) << k;
    }
    return mask;
}

}  // namespace

uint32_t FindLongestMatch(const HashRows* t, const uint8_t* data, uint32_t pos, uint32_t lowLimit, uint32_t maxLength,
                          uint32_t depth, uint32_t good, uint32_t nice, uint32_t* distance) {
    uint32_t best = 0;
    if (maxLength < kMinMatchLength) return 0;
    const uint8_t* cur = data + pos;
    // A three-byte match only from the nearest position with that prefix.
    const uint32_t near = t->head3[Hash3(cur, kHead3Bits)];
    if (near != 0 && near >= lowLimit && near < pos) {
        const uint32_t d = pos - near;
        uint32_t limit = MaxMatchLength(d);
        if (limit > maxLength) limit = maxLength;
        const uint32_t len = CommonLength(data + near, cur, limit);
        if (len >= MinMatchLength(d)) {
            best = len;
            *distance = d;
            if (len >= nice || len == maxLength) return best;
        }
    }
    uint32_t probe = best > 3 ? best : 3;  // the byte a longer match must also match
    // Keeps cur[probe] inside the entry; with maxLength 3 the rows, which index four bytes, are
    // not searched.
    if (probe >= maxLength) return best;
    const uint32_t h = RowHash(cur, t->rowBits);
    const HashRow& row = t->rows[h >> 8];
    const uint32_t newest = t->newest[h >> 8];
    uint64_t mask = TagMatches(row.tags, static_cast<uint8_t>(h));
    // Newest first: bit k of the rotated mask is slot newest + k.
    mask = ((mask >> newest) | (mask << (kRowEntries - newest))) & ((uint64_t{1} << kRowEntries) - 1);
    while (mask && depth-- > 0) {
        const uint32_t k = static_cast<uint32_t>(__builtin_ctzll(mask));
        mask &= mask - 1;
        const uint32_t cand = row.positions[(newest + k) & (kRowEntries - 1)];
        // Unused slots hold position 0 and tag 0, so they can pass the tag test and must end the
        // walk here.
        if (cand < lowLimit || cand == 0) break;  // older ones are out of reach too
        if (cand >= pos) continue;
        const uint8_t* p = data + cand;
        if (p[probe] != cur[probe] || p[0] != cur[0]) continue;
        const uint32_t d = pos - cand;
        uint32_t limit = MaxMatchLength(d);
        if (limit > maxLength) limit = maxLength;
        const uint32_t len = CommonLength(p, cur, limit);
        if (len > best && len >= MinMatchLength(d)) {
            // Happens at most once, as best then stays at good or more: a depth of 16 is 15 after
            // the first candidate and drops to 3.
            if (best < good && len >= good) depth /= 4;
            best = len;
            *distance = d;
            if (len >= nice || len >= maxLength) break;
            probe = len;
        }
    }
    return best;
}

namespace {

// The three-byte candidate (nearest position with that prefix), recorded as
// the first match when it has 3 bytes or more.
uint32_t NearCandidate(BinaryTree* t, const uint8_t* data, uint32_t pos, uint32_t lowLimit, uint32_t lenLimit,
                       LzMatch* matches, uint32_t* best) {
    const uint8_t* cur = data + pos;
    const uint32_t h3 = Hash3(cur, kHead3Bits);
    const uint32_t near = t->head3[h3];
    uint32_t count = 0;
    if (near != 0 && near >= lowLimit && near < pos) {
        const uint32_t len = CommonLength(data + near, cur, lenLimit);
        if (len > *best) {
            *best = len;
            matches[count++] = {len, pos - near};
        }
    }
    // Positions inserted late (see SearchBinaryTree) must not hide newer ones.
    if (t->head3[h3] < pos) t->head3[h3] = pos;
    // Both heads advance even for a search that does not insert into the tree, so a pair lookup
    // for pos has to come before it.
    if (t->head2[Hash2(cur)] < pos) t->head2[Hash2(cur)] = pos;
    return count;
}

}  // namespace

uint32_t SearchBinaryTree(BinaryTree* t, const uint8_t* data, uint32_t pos, uint32_t dataEnd, uint32_t lowLimit,
                          uint32_t depth, uint32_t nice, bool insert, LzMatch* matches) {
    uint32_t lenLimit = dataEnd - pos;
    if (lenLimit > nice) lenLimit = nice;
    const uint8_t* cur = data + pos;
    uint32_t best = kMinMatchLength - 1;
    uint32_t count = NearCandidate(t, data, pos, lowLimit, lenLimit, matches, &best);
    const uint32_t h = Hash4(cur, t->hashBits);
    uint32_t cand = t->head[h];
    uint32_t dummy[2];
    // ptr1 is the open link for nodes sorting below cur, ptr0 for those above. Without insert both
    // stay on dummy, so the same loop leaves the stored links alone.
    uint32_t* ptr0 = &dummy[0];
    uint32_t* ptr1 = &dummy[1];
    if (insert) {
        t->head[h] = pos;
        ptr0 = &t->son[2 * (pos & kWindowMask) + 1];
        ptr1 = &t->son[2 * (pos & kWindowMask)];
    }
    uint32_t len0 = 0, len1 = 0;
    for (;;) {
        // Children are older than their parent, so nothing below an unreachable node is usable.
        // Writing 0 to both open links ends the tree there; when depth runs out, the unvisited
        // nodes are dropped.
        if (cand == 0 || cand < lowLimit || cand >= pos || depth-- == 0) {
            *ptr0 = 0;
            *ptr1 = 0;
            return count;
        }
        uint32_t* pair = &t->son[2 * (cand & kWindowMask)];
        const uint8_t* pb = data + cand;
        // Whatever lies between the two bounds shares at least the shorter of their prefixes with
        // cur: with 5 and 7, comparing starts at byte 5.
        uint32_t len = len0 < len1 ? len0 : len1;
        if (pb[len] == cur[len]) {
            len += CommonLength(pb + len + 1, cur + len + 1, lenLimit - len - 1) + 1;
            if (len > best) {
                best = len;
                matches[count++] = {len, pos - cand};
            }
            // No differing byte is known, so the order is undecided: pos takes over both subtrees
            // and cand leaves the tree. Returning also keeps len below lenLimit for the byte
            // comparison that follows.
            if (len == lenLimit) {
                *ptr1 = pair[0];
                *ptr0 = pair[1];
                return count;
            }
        }
        if (pb[len] < cur[len]) {
            *ptr1 = cand;
            ptr1 = insert ? pair + 1 : ptr1;
            cand = pair[1];
            len1 = len;
        } else {
            *ptr0 = cand;
            ptr0 = insert ? pair : ptr0;
            cand = pair[0];
            len0 = len;
        }
    }
}
