// The packer's slot lookups and the bit writer: the two places where a wrong
// slot or a wrong bit order would spoil every stream (the slot tables' values
// are checked with the decoder's tests).
#include <gtest/gtest.h>

#include "compressor/bit_writer.h"
#include "compressor/lz_format.h"

TEST(FormatTables, EveryValueFindsTheSlotThatCoversIt) {
    // A slot covers the values from its base to base + 2^bits - 1. Both bounds together show that
    // the extra bits can hold code - base; a neighbouring slot would fail one of them.
    for (uint32_t code = 0; code <= kMaxLengthCode; ++code) {
        const uint32_t slot = LengthSlot(code);
        ASSERT_LE(kLengthBase[slot], code);
        ASSERT_LT(code, kLengthBase[slot] + (1u << kLengthBits[slot])) << code;
    }
    for (uint32_t code = 0; code < 256; ++code) {
        const uint32_t slot = ShortSlot(code);
        ASSERT_LE(kShortBase[slot], code);
        ASSERT_LT(code, kShortBase[slot] + (1u << kShortBits[slot])) << code;
    }
    for (uint32_t code = 0; code < kWindowSize; ++code) {
        const uint32_t slot = DistanceSlot(code);
        // Checked before the slot is used as an index into the distance tables.
        ASSERT_LT(slot, 48u);
        ASSERT_LE(kDistanceBase[slot], code);
        ASSERT_LT(code, kDistanceBase[slot] + (1u << kDistanceBits[slot])) << code;
    }
}

TEST(FormatTables, LengthBonusesFollowTheDistance) {
    struct Case {
        uint32_t distance, minMatch, maxMatch, minRep, maxRep;
    };
    const Case cases[] = {
        {1, 3, 258, 2, 257},       {0x100, 3, 258, 2, 257},
        {0x101, 3, 258, 3, 258},   {0x1FFF, 3, 258, 3, 258},
        {0x2000, 4, 259, 4, 259},  {0x3FFFF, 4, 259, 4, 259},
        {0x40000, 5, 260, 5, 260}, {kMaxMatchDistance, 5, 260, 5, 260},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MinMatchLength(c.distance), c.minMatch) << c.distance;
        EXPECT_EQ(MaxMatchLength(c.distance), c.maxMatch) << c.distance;
        EXPECT_EQ(MinRepLength(c.distance), c.minRep) << c.distance;
        EXPECT_EQ(MaxRepLength(c.distance), c.maxRep) << c.distance;
    }
}

TEST(BitWriter, WritesMostSignificantBitFirstAndPadsWithZeros) {
    BitWriter w;
    PutBits(&w, 1, 1);       // 1
    PutBits(&w, 0, 2);       // 00
    PutBits(&w, 0x1F, 5);    // 11111  -> first byte 1001 1111
    PutBits(&w, 0x2A5, 10);  // 10 1010 0101
    PutBits(&w, 0xFFFF, 16);
    PutBits(&w, 0xABCDEF01, 32);
    EXPECT_EQ(BitCount(&w), 66u);
    PadToByte(&w);
    const std::vector<uint8_t> want = {0x9F, 0xA9, 0x7F, 0xFF, 0xEA, 0xF3, 0x7B, 0xC0, 0x40};
    EXPECT_EQ(w.bytes, want);
    PadToByte(&w);  // already aligned: nothing more
    EXPECT_EQ(w.bytes.size(), want.size());
}
