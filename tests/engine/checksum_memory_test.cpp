#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/checksum.h"
#include "engine/memory.h"
#include "support/testutil.h"

TEST(Checksum, Crc32OfKnownInputs) {
    uint32_t table[256];
    BuildCrcTable(table);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
    const char* text = "123456789";
    EXPECT_EQ(~UpdateCrc32(table, 0xFFFFFFFFu, text, 9), 0xCBF43926u);
    // Zero bytes leave the register alone: an empty entry's stored CRC is 0.
    EXPECT_EQ(UpdateCrc32(table, 0xFFFFFFFFu, text, 0), 0xFFFFFFFFu);
}

// The run's CRC (carry-less multiply where the CPU has it, else slicing by
// eight) against the byte table: random lengths from 0 to a few KiB, every
// alignment, and the same data in two calls split at random points.
TEST(Checksum, FastCrc32MatchesTheByteTable) {
    uint32_t table[256];
    BuildCrcTable(table);
    std::unique_ptr<CrcTables> tables(new CrcTables());
    BuildCrcTables(tables.get());
    const bool carryless = tables->carryless;
    const Bytes data = RandomBytes(5000, 42);
    const Bytes picks = RandomBytes(3 * 400, 43);
    for (const bool useCarryless : {false, true}) {
        if (useCarryless && !carryless) continue;  // this CPU has only the portable path
        tables->carryless = useCarryless;
        for (int i = 0; i < 400; i++) {
            const uint32_t offset = picks[3 * i] % 16;
            const uint32_t n = i < 200 ? i : (picks[3 * i + 1] * 19u + i) % (4900 - offset);
            const uint32_t split = n ? picks[3 * i + 2] * 7u % (n + 1) : 0;
            const uint8_t* p = data.data() + offset;
            const uint32_t start = picks[3 * i + 1] * 0x01010101u;  // any register value
            const uint32_t expected = UpdateCrc32(table, start, p, n);
            EXPECT_EQ(UpdateCrc32(tables.get(), start, p, n), expected)
                << "carry-less " << useCarryless << " offset " << offset << " length " << n;
            EXPECT_EQ(UpdateCrc32(tables.get(), UpdateCrc32(tables.get(), start, p, split), p + split, n - split),
                      expected)
                << "carry-less " << useCarryless << " length " << n << " split at " << split;
        }
    }
}

TEST(Memory, AllocZeroedAndFreeAndClear) {
    EXPECT_EQ(AllocZeroed(0), nullptr);
    uint8_t* block = static_cast<uint8_t*>(AllocZeroed(100));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; i++) ASSERT_EQ(block[i], 0);
    FreeAndClear(&block);
    EXPECT_EQ(block, nullptr);
    FreeAndClear(&block);  // a second release of the same owner does nothing
    EXPECT_EQ(block, nullptr);
}

TEST(GrowBuffer, GrowthFollowsTheFixedSteps) {
    struct Case {
        uint32_t firstAppend, secondAppend, capacityAfterFirst, capacityAfterSecond;
    };
    const Case cases[] = {
        {10, 0, 4096, 4096},     // first use takes at least 4,096 bytes
        {5000, 0, 5000, 5000},   // or the append's size when larger
        {4090, 6, 4096, 4096},   // exactly full: no growth
        {4090, 7, 4096, 8192},   // one byte over: grows by 4,096
        {10, 5000, 4096, 9096},  // a large append grows by its own size
    };
    static uint8_t bytes[8192];
    for (const Case& c : cases) {
        GrowBuffer b;
        GrowBufferInit(&b);
        EXPECT_EQ(GrowBufferAppend(&b, bytes, c.firstAppend), 0);
        EXPECT_EQ(b.capacity, c.capacityAfterFirst);
        EXPECT_EQ(GrowBufferAppend(&b, bytes, c.secondAppend), 0);
        EXPECT_EQ(b.capacity, c.capacityAfterSecond);
        EXPECT_EQ(b.length, c.firstAppend + c.secondAppend);
        EXPECT_EQ(b.appendCount, 2u);
        GrowBufferRelease(&b);
        EXPECT_EQ(b.data, nullptr);
        EXPECT_EQ(b.capacity, 0u);
    }
}

TEST(GrowBuffer, KeepsContentsAcrossGrowthAndReusesBlockAfterReset) {
    GrowBuffer b;
    GrowBufferInit(&b);
    GrowBufferAppend(&b, "hello", 5);
    uint8_t big[5000];
    memset(big, 'x', sizeof big);
    GrowBufferAppend(&b, big, sizeof big);
    ASSERT_EQ(memcmp(b.data, "hello", 5), 0);
    EXPECT_EQ(b.data[5004], 'x');
    uint8_t* block = b.data;
    GrowBufferReset(&b);
    EXPECT_EQ(b.length, 0u);
    EXPECT_EQ(b.appendCount, 0u);
    GrowBufferAppend(&b, "ab", 2);
    EXPECT_EQ(b.data, block);
    EXPECT_EQ(memcmp(b.data, "abllo", 5), 0);  // bytes past length keep what was there
    GrowBufferRelease(&b);
}
