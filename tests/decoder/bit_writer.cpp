#include "bit_writer.h"

BitWriter& BitWriter::Put(uint32_t value, uint32_t bits) {
    for (uint32_t i = bits; i-- > 0;) {
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bitCount_ % 8));
        bitCount_++;
    }
    return *this;
}

Bytes BitWriter::Finish() const { return bytes_; }

CanonicalCode MakeCanonicalCode(const uint8_t* lengths, uint32_t count) {
    CanonicalCode c{};
    uint32_t code = 0;
    for (uint32_t len = 1; len <= 15; len++) {
        for (uint32_t s = 0; s < count; s++) {
            if ((lengths[s] & 15) != len) continue;
            c.code[s] = code++;
            c.length[s] = static_cast<uint8_t>(len);
        }
        code <<= 1;
    }
    return c;
}

#include "engine/decoder.h"

void PutUniformHeader(BitWriter& w) {
    w.Put(0, 1);                                                          // audio flag: an LZ block
    w.Put(0, 1);                                                          // add flag: saved lengths cleared first
    for (uint32_t i = 0; i < kPreSymbols; i++) w.Put(5, 4);               // pre-code length of symbol i
    for (uint32_t i = 0; i < kMainSymbols; i++) w.Put(kMainCodeBits, 5);  // main length
    for (uint32_t i = 0; i < kDistanceSymbols; i++) w.Put(kDistanceCodeBits, 5);  // distance
    for (uint32_t i = 0; i < kLengthSymbols; i++) w.Put(kLengthCodeBits, 5);      // length slot
}

void PutAudioHeader(BitWriter& w) {
    w.Put(1, 1);                                                  // audio flag
    w.Put(0, 1);                                                  // add flag
    w.Put(0, 2);                                                  // channels - 1
    for (uint32_t i = 0; i < 19; i++) w.Put(i == 18 ? 1 : 0, 4);  // pre-code: only 18
    w.Put(0, 1);                                                  // pre 18: zero run...
    w.Put(127, 7);                                                // ...of 138
    w.Put(0, 1);                                                  // pre 18: zero run...
    w.Put(108, 7);                                                // ...of 119: 257 in all
}

void PutMatch(BitWriter& w, uint32_t length, uint32_t distance) {
    uint32_t k = kLengthSymbols - 1;
    while (kLengthBase[k] > length - 3) k--;
    uint32_t d = kDistanceSymbols - 1;
    while (kDistanceBase[d] > distance - 1) d--;
    w.Put(kSymbolMatch + k, kMainCodeBits);                    // main: length slot k
    w.Put(length - 3 - kLengthBase[k], kLengthBits[k]);        // length extra bits
    w.Put(d, kDistanceCodeBits);                               // distance slot d
    w.Put(distance - 1 - kDistanceBase[d], kDistanceBits[d]);  // distance extra bits
}
