// Bits out, most significant bit of each byte first, as the decoder reads
// them.
#pragma once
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

inline uint64_t BitCount(const BitWriter* w) {
    return static_cast<uint64_t>(w->bytes.size()) * 8 + w->pendingCount;
}
