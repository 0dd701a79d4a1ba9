// The hash rows: a search finds the longest match among the latest
// positions of its prefix, the nearest one of equal length, and nothing
// below the reach it is given.
#include <gtest/gtest.h>

#include <cstring>

#include "compressor/match_finder.h"
#include "support/testutil.h"

TEST(HashRows, FindTheLongestNearestMatchWithinReach) {
    Bytes data = RandomBytes(70000, 21);
    data[0] = 0;  // position 0 never holds data
    // The stretch at 1000 comes again at 20000 (60 bytes), 30000 (120
    // bytes) and 40000 (120 bytes); the search runs at 60000 (150 bytes).
    memcpy(&data[20000], &data[1000], 60);
    memcpy(&data[30000], &data[1000], 120);
    memcpy(&data[40000], &data[1000], 120);
    memcpy(&data[60000], &data[1000], 150);
    HashRows rows;
    InitHashRows(&rows, 12);
    for (uint32_t p = 1; p < 60000; ++p) InsertHashRows(&rows, data.data(), p);
    struct Case {
        uint32_t lowLimit;
        uint32_t depth;
        uint32_t length;
        uint32_t distance;
    };
    const Case cases[] = {
        {1, 32, 150, 59000},                         // the original: longest
        {1001, 32, 120, 20000},                      // out of reach: the nearer of the two equal copies
        {30001, 32, 120, 20000}, {40001, 32, 0, 0},  // nothing left within reach
        {1, 1, 120, 20000},                          // one candidate only: the latest
    };
    for (const Case& c : cases) {
        uint32_t distance = 0;
        const uint32_t length =
            FindLongestMatch(&rows, data.data(), 60000, c.lowLimit, 260, c.depth, 260, 260, &distance);
        EXPECT_EQ(length, c.length) << "low limit " << c.lowLimit << ", depth " << c.depth;
        if (length) {
            EXPECT_EQ(distance, c.distance) << "low limit " << c.lowLimit;
        }
    }
}

// Far more positions with one prefix than a row holds: the row keeps the
// latest, and the search meets the newest first.
TEST(HashRows, ARowKeepsItsLatestPositionsNewestFirst) {
    Bytes data(5000, 'a');
    data[0] = 0;
    HashRows rows;
    InitHashRows(&rows, 10);
    for (uint32_t p = 1; p < 4000; ++p) InsertHashRows(&rows, data.data(), p);
    uint32_t distance = 0;
    EXPECT_EQ(FindLongestMatch(&rows, data.data(), 4000, 1, 1000, 1, 1000, 1000, &distance), MaxMatchLength(1));
    EXPECT_EQ(distance, 1u);
}
