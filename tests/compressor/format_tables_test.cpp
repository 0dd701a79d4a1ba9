// The slot tables and the bit writer: the two places where a wrong constant
// or a wrong bit order would spoil every stream.
#include <gtest/gtest.h>

#include "compressor/bit_writer.h"
#include "compressor/lz_format.h"

TEST(FormatTables, SlotTablesMatchTheListedValues) {
    const uint32_t lengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                     24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
    const uint32_t distanceBase[48] = {
        0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
        64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
        4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
        262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
    const uint32_t shortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
    for (int i = 0; i < 28; ++i) EXPECT_EQ(kLengthBase[i], lengthBase[i]) << i;
    for (int i = 0; i < 48; ++i) EXPECT_EQ(kDistanceBase[i], distanceBase[i]) << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(kShortBase[i], shortBase[i]) << i;
}

TEST(FormatTables, EveryValueFindsTheSlotThatCoversIt) {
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
    for (uint32_t code = 0; code < kLzWindowSize; ++code) {
        const uint32_t slot = DistanceSlot(code);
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
        {1, 3, 258, 2, 257},          {0x100, 3, 258, 2, 257},       {0x101, 3, 258, 3, 258},
        {0x1FFF, 3, 258, 3, 258},     {0x2000, 4, 259, 4, 259},      {0x3FFFF, 4, 259, 4, 259},
        {0x40000, 5, 260, 5, 260},    {kMaxMatchDistance, 5, 260, 5, 260},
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
    PutBits(&w, 1, 1);        // 1
    PutBits(&w, 0, 2);        // 00
    PutBits(&w, 0x1F, 5);     // 11111  -> first byte 1001 1111
    PutBits(&w, 0x2A5, 10);   // 10 1010 0101
    PutBits(&w, 0xFFFF, 16);
    PutBits(&w, 0xABCDEF01, 32);
    EXPECT_EQ(BitCount(&w), 66u);
    PadToByte(&w);
    const std::vector<uint8_t> want = {0x9F, 0xA9, 0x7F, 0xFF, 0xEA, 0xF3, 0x7B, 0xC0, 0x40};
    EXPECT_EQ(w.bytes, want);
    PadToByte(&w);  // already aligned: nothing more
    EXPECT_EQ(w.bytes.size(), want.size());
}
