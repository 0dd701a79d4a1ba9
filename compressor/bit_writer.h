// Bits out, most significant bit of each byte first, as the decoder reads
// them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct BitWriter {
    std::vector<uint8_t> bytes;  // whole bytes written so far
    uint64_t pending = 0;        // bits not yet in bytes, right-aligned
    uint32_t pendingCount = 0;   // 0..7 between calls
};

// Appends the low count bits of value (count 0..32), highest first.
inline void PutBits(BitWriter* w, uint32_t value, uint32_t count) {
    if (count == 0) return;
    w->pending = (w->pending << count) | (value & (count == 32 ? 0xFFFFFFFFu : ((1u << count) - 1)));
    w->pendingCount += count;
    while (w->pendingCount >= 8) {
        w->pendingCount -= 8;
        w->bytes.push_back(static_cast<uint8_t>(w->pending >> w->pendingCount));
    }
}

// Completes the last byte with zero bits.
inline void PadToByte(BitWriter* w) {
    if (w->pendingCount) PutBits(w, 0, 8 - w->pendingCount);
}

// Appends every bit of tail (its whole bytes, then its pending bits).
inline void AppendBits(BitWriter* w, const BitWriter& tail) {
    if (w->pendingCount == 0) {
        w->bytes.insert(w->bytes.end(), tail.bytes.begin(), tail.bytes.end());
    } else {
        // Each byte of tail comes out split around the bits already waiting.
        const uint32_t waiting = w->pendingCount;
        const uint32_t lowMask = (1u << waiting) - 1;
        uint32_t carry = static_cast<uint32_t>(w->pending) & lowMask;
        const size_t at = w->bytes.size();
        w->bytes.resize(at + tail.bytes.size());
        uint8_t* out = w->bytes.data() + at;
        for (const uint8_t b : tail.bytes) {
            *out++ = static_cast<uint8_t>((carry << (8 - waiting)) | (b >> waiting));
            carry = b & lowMask;
        }
        w->pending = carry;
    }
    PutBits(w, static_cast<uint32_t>(tail.pending), tail.pendingCount);
}

inline uint64_t BitCount(const BitWriter* w) { return static_cast<uint64_t>(w->bytes.size()) * 8 + w->pendingCount; }
