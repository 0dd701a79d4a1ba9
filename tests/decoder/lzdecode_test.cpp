// The LZ loop, match copying, the window and its flushing, solid runs and
// the early stops, on hand-made streams decoded by the decoder alone.
#include <gtest/gtest.h>

#include <cstring>

#include "bit_writer.h"
#include "direct_decoder.h"
#include "engine/decoder.h"
#include "support/testutil.h"

namespace {

// The expected output of a stream, built in output space: a match copies
// from `distance` bytes back in what was produced so far.
struct Expected {
    Bytes out;
    void Literal(uint8_t b) { out.push_back(b); }
    void Literals(const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }
    void Copy(uint32_t length, uint32_t distance) {
        for (uint32_t i = 0; i < length; i++) out.push_back(distance <= out.size() ? out[out.size() - distance] : 0);
    }
};

void PutLiterals(BitWriter& w, const std::string& s) {
    for (const char c : s) w.Put(static_cast<uint8_t>(c), kMainCodeBits);  // main: literal
}

// Matches of `distance` until `total` bytes exist (distance <= 0x1FFF: no bonus).
void FillWithMatches(BitWriter& w, Expected& e, size_t total, uint32_t distance) {
    while (e.out.size() < total) {
        const size_t left = total - e.out.size();
        uint32_t length = left >= 258 + 3 ? 258 : static_cast<uint32_t>(left);
        if (left > 258 && left < 258 + 3) length = static_cast<uint32_t>(left - 3);
        PutMatch(w, length, distance);
        e.Copy(length, distance);
    }
}

// A non-solid entry of expected's size on a fresh decoder must come out as
// expected, complete.
void ExpectDecodes(const Bytes& packed, const Bytes& expected) {
    DirectDecoder d;
    const Bytes out = d.Decode(packed, static_cast<uint32_t>(expected.size()), false);
    EXPECT_EQ(d.outcome(), DECODE_COMPLETE);
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
}

TEST(SlotTables, MatchTheListedValues) {
    const uint32_t lengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                     24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
    const uint32_t distanceBase[48] = {0,      1,      2,      3,      4,      6,      8,      12,     16,     24,
                                       32,     48,     64,     96,     128,    192,    256,    384,    512,    768,
                                       1024,   1536,   2048,   3072,   4096,   6144,   8192,   12288,  16384,  24576,
                                       32768,  49152,  65536,  98304,  131072, 196608, 262144, 327680, 393216, 458752,
                                       524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
    const uint32_t shortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
    for (int i = 0; i < 28; i++) EXPECT_EQ(kLengthBase[i], lengthBase[i]) << i;
    for (int i = 0; i < 48; i++) EXPECT_EQ(kDistanceBase[i], distanceBase[i]) << i;
    for (int i = 0; i < 8; i++) EXPECT_EQ(kShortBase[i], shortBase[i]) << i;
}

TEST(DecodeEntry, LiteralsAndARepeatOfTheLastByte) {
    BitWriter w;
    PutUniformHeader(w);
    PutLiterals(w, "ab");
    PutMatch(w, 5, 1);  // distance 1, length 5: "bbbbb"
    ExpectDecodes(w.Finish(), BytesOf("abbbbbb"));
}

TEST(DecodeEntry, EveryKindOfMatch) {
    BitWriter w;
    Expected e;
    PutUniformHeader(w);
    PutLiterals(w, "0123456789");
    e.Literals("0123456789");
    PutMatch(w, 4, 10);  // new match: "0123", ring: 10
    e.Copy(4, 10);
    w.Put(261 + 1, kMainCodeBits);  // short match, slot 1: distance 5 + extra...
    w.Put(2, 2);                    // ...2: distance 7, length 2
    e.Copy(2, 7);
    w.Put(256, kMainCodeBits);  // repeat the latest match: length 2, distance 7
    e.Copy(2, 7);
    w.Put(258, kMainCodeBits);  // 2nd newest distance of the ring (10, 7, 7): 7...
    w.Put(9, kLengthCodeBits);  // ...length slot 9 (10 + extra)...
    w.Put(1, 1);                // ...extra 1: 10 + 1 + 2 = 13
    e.Copy(13, 7);
    w.Put(260, kMainCodeBits);  // 4th newest distance (10, 7, 7, 7): 10...
    w.Put(0, kLengthCodeBits);  // ...length slot 0: 2
    e.Copy(2, 10);
    ExpectDecodes(w.Finish(), e.out);
}

// The length bonuses for far distances; the new match's coded length is 3,
// the repeated distance's 2.
TEST(DecodeEntry, LengthGrowsWithDistance) {
    const struct {
        uint32_t distance;
        uint32_t newLength;  // symbols 270..297
        uint32_t oldLength;  // symbols 257..260
    } cases[] = {{0x100, 3, 2},   {0x101, 3, 3},   {0x1FFF, 3, 3},  {0x2000, 4, 4},
                 {0x3FFFF, 4, 4}, {0x40000, 5, 5}, {0x100000, 5, 5}};
    for (const auto& c : cases) {
        BitWriter w;
        PutUniformHeader(w);
        PutMatch(w, 3, c.distance);  // new match, coded length 3
        w.Put(257, kMainCodeBits);   // the same distance again...
        w.Put(0, kLengthCodeBits);   // ...length slot 0: 2
        DirectDecoder d;
        const Bytes out = d.Decode(w.Finish(), c.newLength + c.oldLength, false);
        EXPECT_EQ(d.state()->lastLength, c.oldLength) << std::hex << c.distance;
        EXPECT_EQ(d.state()->lastDistance, c.distance);
        EXPECT_EQ(out.size(), c.newLength + c.oldLength) << std::hex << c.distance;
        EXPECT_EQ(d.state()->remainingUnpacked, -1);
    }
}

TEST(DecodeEntry, LargestMatchIs260Bytes) {
    BitWriter w;
    PutUniformHeader(w);
    PutLiterals(w, "A");
    w.Put(297, kMainCodeBits);     // main: length slot 27 (224)...
    w.Put(31, 5);                  // ...all 5 extra bits: 224 + 3 + 31 = 258
    w.Put(36, kDistanceCodeBits);  // distance slot 36 (262144)...
    w.Put(0, 16);                  // ...extra 0: distance 262145, two bonuses
    DirectDecoder d;
    const Bytes out = d.Decode(w.Finish(), 261, false);
    EXPECT_EQ(d.state()->lastLength, kLargestMatch);
    EXPECT_EQ(d.state()->lastDistance, 262145u);
    Bytes expected(261, 0);  // the bytes 262145 back are the cleared window
    expected[0] = 'A';
    EXPECT_EQ(out, expected);
}

TEST(DecodeEntry, RepeatAndOldDistanceRightAfterANonSolidStart) {
    BitWriter w;
    PutUniformHeader(w);
    w.Put(256, kMainCodeBits);  // repeat: length 0, distance 0
    w.Put(257, kMainCodeBits);  // newest ring distance: 0...
    w.Put(1, kLengthCodeBits);  // ...length slot 1: 3
    // Distance 0 copies the byte at the write position itself: 0 after the reset.
    ExpectDecodes(w.Finish(), Bytes(3, 0));

    BitWriter w2;
    PutUniformHeader(w2);
    w2.Put(256, kMainCodeBits);  // repeat: copies nothing
    PutLiterals(w2, "z");
    DirectDecoder d;
    memset(d.window(), 0x55, kWindowSize);  // the non-solid start must clear it
    d.state()->windowUsed = kWindowSize;
    d.state()->oldDistances[0] = 99;
    d.state()->lastLength = 7;
    EXPECT_EQ(d.Decode(w2.Finish(), 1, false), BytesOf("z"));  // the repeat counted nothing
    EXPECT_EQ(d.state()->oldDistanceCount, 1u);                // but its distance went into the ring
    EXPECT_EQ(d.state()->oldDistances[0], 0u);
    EXPECT_EQ(d.state()->lastLength, 0u);
    EXPECT_EQ(d.state()->remainingUnpacked, -1);
    for (uint32_t i = 4099; i < kWindowSize; i += 4099) ASSERT_EQ(d.window()[i], 0) << i;
}

// The window is cleared only as far as it was written; a far match at a
// non-solid start must still see zeros where the previous entry wrote.
TEST(DecodeEntry, NonSolidStartClearsWhatThePreviousEntryWrote) {
    BitWriter first;
    PutUniformHeader(first);
    PutLiterals(first, "abcdefg");
    BitWriter second;
    PutUniformHeader(second);
    PutMatch(second, 3, kWindowSize);  // the bytes 1 MiB back: where "abcde" was
    DirectDecoder d;
    EXPECT_EQ(d.Decode(first.Finish(), 7, false), BytesOf("abcdefg"));
    EXPECT_EQ(d.Decode(second.Finish(), 5, false), Bytes(5, 0));
    EXPECT_EQ(d.outcome(), DECODE_COMPLETE);
}

// The last match is copied whole: the surplus is output, and it stays in the
// window where a solid successor continues.
TEST(DecodeEntry, LastMatchOvershootsTheSize) {
    BitWriter w;
    PutUniformHeader(w);
    PutLiterals(w, "a");
    PutMatch(w, 10, 1);  // 10 bytes with one byte still due
    DirectDecoder d;
    EXPECT_EQ(d.Decode(w.Finish(), 2, false), Bytes(11, 'a'));
    EXPECT_EQ(d.state()->remainingUnpacked, -10);

    BitWriter first;
    PutUniformHeader(first);
    PutLiterals(first, "ab");
    PutMatch(first, 10, 2);  // "ababababab", 9 bytes past the size of 3
    BitWriter second;
    PutMatch(second, 3, 1);  // the last byte of the surplus, three times
    DirectDecoder run;
    EXPECT_EQ(run.Decode(first.Finish(), 3, false), BytesOf("abababababab"));
    EXPECT_EQ(run.Decode(second.Finish(), 3, true), BytesOf("bbb"));
    EXPECT_EQ(run.outcome(), DECODE_COMPLETE);
}

// Over 1 MiB of output: literals across the window's end, a match whose
// source passes it, and the largest distance, which copies the byte written
// exactly 1 MiB earlier.
TEST(DecodeEntry, WindowWrapAndTheLargestDistance) {
    BitWriter w;
    Expected e;
    PutUniformHeader(w);
    PutLiterals(w, "0123456789");
    e.Literals("0123456789");
    FillWithMatches(w, e, kWindowSize - 5, 10);
    PutLiterals(w, "ABCDEFGHIJ");  // 'F' lands at window index 0
    e.Literals("ABCDEFGHIJ");
    PutMatch(w, 6, 8);  // source from 0xFFFFD on: "CDEFGH"
    e.Copy(6, 8);
    PutMatch(w, 3, kWindowSize);  // length 3 + 2 bonuses
    e.Copy(5, kWindowSize);
    ExpectDecodes(w.Finish(), e.out);
    EXPECT_EQ(Bytes(e.out.end() - 11, e.out.end()), BytesOf("CDEFGH12345"));
}

// Free window space is (flushPos - writePos) & mask: a flush comes before a
// step only when less than 270 bytes are free.
TEST(DecodeEntry, FlushesOnlyWhenFewerThan270BytesAreFree) {
    const struct {
        uint32_t free;
        uint32_t writes;  // WriteUnpacked calls in all
    } cases[] = {{270, 1}, {269, 2}};
    for (const auto& c : cases) {
        BitWriter w;
        Expected e;
        PutUniformHeader(w);
        PutLiterals(w, "x");
        e.Literal('x');
        FillWithMatches(w, e, kWindowSize - c.free, 1);
        PutLiterals(w, "y");  // the step that may be preceded by a flush
        e.Literal('y');
        DirectDecoder d;
        const Bytes out = d.Decode(w.Finish(), static_cast<uint32_t>(e.out.size()), false);
        EXPECT_EQ(d.WriteCalls(), c.writes) << c.free;
        EXPECT_TRUE(out == e.out) << c.free;
    }
}

TEST(FlushWindow, PendingBytesThatWrapGoOutInTwoPieces) {
    DirectDecoder d;
    for (uint32_t i = 0; i < 16; i++) d.window()[kWindowSize - 16 + i] = static_cast<uint8_t>(i);
    for (uint32_t i = 0; i < 5; i++) d.window()[i] = static_cast<uint8_t>(100 + i);
    d.Collect();
    d.state()->flushPos = kWindowSize - 16;
    d.state()->writePos = 5;
    FlushWindow(d.state());
    EXPECT_EQ(d.WriteCalls(), 2u);
    const Bytes out = d.Collected();
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(out[15], 15);
    EXPECT_EQ(out[16], 100);
    EXPECT_EQ(d.state()->flushPos, 5u);
}

TEST(DecodeEntry, EmptyEntryStillReadsItsHeader) {
    BitWriter w;
    PutUniformHeader(w);
    DirectDecoder d;
    EXPECT_EQ(d.Decode(w.Finish(), 0, false), Bytes());
    EXPECT_EQ(d.WriteCalls(), 1u);  // the final flush, of nothing
    EXPECT_EQ(d.state()->mainTable.symbolCount, kMainSymbols);
    EXPECT_EQ(d.state()->remainingUnpacked, -1);
}

// A refill at every offset around the thresholds: a table header in the
// middle of the entry starts at byte 8140 to 8200, at every bit offset.
TEST(DecodeEntry, RefillsAroundTheThresholds) {
    for (uint32_t before = 7019; before <= 7072; before++) {
        BitWriter w;
        Expected e;
        PutUniformHeader(w);
        for (uint32_t i = 0; i < before; i++) {
            const uint8_t b = static_cast<uint8_t>(i * 37 + 11);
            w.Put(b, kMainCodeBits);  // main: literal
            e.Literal(b);
        }
        w.Put(kSymbolNewTables, kMainCodeBits);  // main: new table header
        PutUniformHeader(w);
        for (uint32_t i = 0; i < 3000; i++) {
            const uint8_t b = static_cast<uint8_t>(i * 13);
            w.Put(b, kMainCodeBits);  // main: literal
            e.Literal(b);
        }
        PutMatch(w, 258, 4000);
        e.Copy(258, 4000);
        SCOPED_TRACE(before);
        ExpectDecodes(w.Finish(), e.out);
    }
}

// The entry fills the buffer exactly: the step that starts above byte 8162
// refills, gets nothing, and decoding goes on over the bytes moved to the front.
TEST(DecodeEntry, DecodesOnOverTheBytesMovedByAnEmptyRefill) {
    BitWriter w;
    Expected e;
    PutUniformHeader(w);
    while (w.BitCount() + kMainCodeBits <= 8 * kInputBufferSize) {
        const uint8_t b = static_cast<uint8_t>(e.out.size() * 5);
        w.Put(b, kMainCodeBits);  // main: literal
        e.Literal(b);
    }
    const Bytes packed = w.Finish();
    ASSERT_EQ(packed.size(), kInputBufferSize);
    DirectDecoder d;
    const Bytes out = d.Decode(packed, static_cast<uint32_t>(e.out.size()), false);
    EXPECT_TRUE(out == e.out);
    EXPECT_EQ(d.outcome(), DECODE_COMPLETE);
    // 1948 header bits, then 9 per literal: the first step above byte 8162
    // starts at byte 8163, which the refill moves to 8163 & 31.
    EXPECT_EQ(d.ReadsAt(), (std::vector<uint32_t>{0, 8163 & 31}));
}

TEST(SolidRun, WindowHistoryAndTablesCarryOver) {
    BitWriter first;
    PutUniformHeader(first);
    PutLiterals(first, "abcdefgh");
    PutMatch(first, 8, 8);           // "abcdefgh" again
    BitWriter second;                // no table header: a solid entry uses the last ones
    second.Put(256, kMainCodeBits);  // repeat length 8, distance 8
    second.Put(257, kMainCodeBits);  // newest distance, 8...
    second.Put(1, kLengthCodeBits);  // ...length slot 1: 3
    PutLiterals(second, "Z");
    DirectDecoder run;
    EXPECT_EQ(run.Decode(first.Finish(), 16, false), BytesOf("abcdefghabcdefgh"));
    EXPECT_EQ(run.Decode(second.Finish(), 12, true), BytesOf("abcdefghabcZ"));
    EXPECT_EQ(run.outcome(), DECODE_COMPLETE);
}

TEST(SolidRun, FirstEntryFlaggedSolidDecodesAgainstEmptyTables) {
    // Fresh tables: every step is literal 0 and takes 15 bits; 30 bytes hold 16.
    DirectDecoder d;
    EXPECT_EQ(d.Decode(Bytes(30, 0xC7), 16, true), Bytes(16, 0));
    EXPECT_EQ(d.outcome(), DECODE_COMPLETE);
}

// Main symbol 269 and a small header: 'a' and 'b' get one-bit codes (0 and 1).
void PutTwoLetterHeader(BitWriter& w) {
    w.Put(kSymbolNewTables, kMainCodeBits);                                 // main: new table header
    w.Put(0, 1);                                                            // audio flag
    w.Put(0, 1);                                                            // add flag
    for (uint32_t i = 0; i < 19; i++) w.Put(i == 1 || i == 18 ? 1 : 0, 4);  // pre-code: symbols 1 ('0') and 18 ('1')
    w.Put(1, 1);                                                            // pre 18: zero run...
    w.Put(86, 7);                                                           // ...of 97: symbols 0..96
    w.Put(0, 1);                                                            // pre 1: 'a' length 1
    w.Put(0, 1);                                                            // pre 1: 'b' length 1
    w.Put(1, 1);                                                            // pre 18: zero run...
    w.Put(127, 7);                                                          // ...of 138
    w.Put(1, 1);                                                            // pre 18: zero run...
    w.Put(126, 7);                                                          // ...of 137: 374 in all
}

Bytes Abba() {
    BitWriter w;
    w.Put(0, 1);  // 'a'
    w.Put(1, 1);  // 'b'
    w.Put(1, 1);  // 'b'
    w.Put(0, 1);  // 'a'
    return w.Finish();
}

TEST(SolidRun, TableHeaderAtTheEndOfAnEntryServesTheNext) {
    BitWriter first;
    PutUniformHeader(first);
    PutLiterals(first, "abc");
    PutTwoLetterHeader(first);  // after the last symbol, for the next entry
    DirectDecoder run;
    EXPECT_EQ(run.Decode(first.Finish(), 3, false), BytesOf("abc"));
    EXPECT_EQ(run.Decode(Abba(), 4, true), BytesOf("abba"));
    EXPECT_EQ(run.outcome(), DECODE_COMPLETE);
}

// The first entry (8,180 packed bytes) ends after a refill that got nothing,
// with its trailing header in the bytes moved to the front. Testing inputTop,
// which then equals the read position, skipped the header and the second
// entry came out wrong.
TEST(SolidRun, TrailingHeaderAfterAnEmptyRefillIsRead) {
    BitWriter first;
    Expected e;
    PutUniformHeader(first);
    for (uint32_t i = 0; i < 7042; i++) {
        const uint8_t b = static_cast<uint8_t>(i * 31);
        first.Put(b, kMainCodeBits);  // main: literal
        e.Literal(b);
    }
    PutTwoLetterHeader(first);
    const Bytes packed = first.Finish();
    ASSERT_EQ(packed.size(), 8180u);
    DirectDecoder run;
    EXPECT_TRUE(run.Decode(packed, static_cast<uint32_t>(e.out.size()), false) == e.out);
    EXPECT_EQ(run.outcome(), DECODE_COMPLETE);
    EXPECT_EQ(run.Decode(Abba(), 4, true), BytesOf("abba"));
    EXPECT_EQ(run.outcome(), DECODE_COMPLETE);
}

TEST(Audio, HeaderAtTheStartStopsTheEntryAtOnce) {
    BitWriter w;
    PutAudioHeader(w);
    w.Put(0x5A5A5A, 24);  // audio data, not decoded
    DirectDecoder d;
    EXPECT_EQ(d.Decode(w.Finish(), 1000, false), Bytes());
    EXPECT_EQ(d.outcome(), DECODE_AUDIO);
}

TEST(Audio, HeaderInTheMiddleEndsTheOutputThere) {
    BitWriter w;
    PutUniformHeader(w);
    PutLiterals(w, "abc");
    w.Put(kSymbolNewTables, kMainCodeBits);  // main: new table header
    PutAudioHeader(w);
    w.Put(0x5A5A5A, 24);  // audio data, not decoded
    DirectDecoder d;
    EXPECT_EQ(d.Decode(w.Finish(), 1000, false), BytesOf("abc"));
    EXPECT_EQ(d.outcome(), DECODE_AUDIO);
}

TEST(Audio, TrailingAudioHeaderStopsTheNextSolidEntry) {
    BitWriter first;
    PutUniformHeader(first);
    PutLiterals(first, "abc");
    first.Put(kSymbolNewTables, kMainCodeBits);  // main: new table header, for the next entry
    PutAudioHeader(first);
    DirectDecoder d;
    EXPECT_EQ(d.Decode(first.Finish(), 3, false), BytesOf("abc"));
    EXPECT_EQ(d.outcome(), DECODE_COMPLETE);  // the entry itself was complete
    EXPECT_EQ(d.Decode(Bytes(40, 0x33), 100, true), Bytes());
    EXPECT_EQ(d.outcome(), DECODE_AUDIO);
    EXPECT_EQ(d.Decode(Bytes(40, 0x33), 100, true), Bytes());
    EXPECT_EQ(d.outcome(), DECODE_AUDIO);  // still in the audio block
}

// An entry without packed data reads its table header from the bytes the
// previous entry left in the buffer; here they begin with an audio header.
// That is no header of its own: it was reported as audio before.
TEST(Exhausted, EntryWithoutPackedDataIsTruncatedNotAudio) {
    BitWriter w;
    PutAudioHeader(w);
    DirectDecoder d;
    d.Decode(w.Finish(), 10, false);
    EXPECT_EQ(d.outcome(), DECODE_AUDIO);
    d.Decode(Bytes(), 10, false);
    EXPECT_EQ(d.outcome(), DECODE_INPUT_ENDED);
    d.Decode(Bytes(3, 0x80), 10, false);
    EXPECT_EQ(d.outcome(), DECODE_INPUT_ENDED);  // audio flag, then too short
}

TEST(Exhausted, TruncatedEntryStopsWhereItsDataEnds) {
    BitWriter w;
    Expected e;
    PutUniformHeader(w);
    for (int i = 0; i < 500; i++) {
        w.Put('q', kMainCodeBits);  // main: literal
        e.Literal('q');
    }
    Bytes packed = w.Finish();
    packed.resize(packed.size() / 2);
    DirectDecoder d;
    const Bytes out = d.Decode(packed, static_cast<uint32_t>(e.out.size()), false);
    EXPECT_EQ(d.outcome(), DECODE_INPUT_ENDED);
    EXPECT_LT(out.size(), e.out.size());
}

// Streams that make no output once their packed bytes are used up: without
// the stop these entries never ended (stale zero bytes decode to a repeat of
// length 0, or to table header after table header, forever).
TEST(Exhausted, StepsWithoutOutputEndWithTheInput) {
    const uint32_t onlySymbols[] = {kSymbolRepeatLast, kSymbolNewTables};
    for (const uint32_t only : onlySymbols) {
        BitWriter w;
        w.Put(0, 1);  // audio flag
        w.Put(0, 1);  // add flag
        for (uint32_t i = 0; i < 19; i++)
            w.Put(i == 1 || i == 18 ? 1 : 0, 4);  // pre-code: symbols 1 ('0') and 18 ('1')
        uint32_t at = 0;
        while (at + 138 <= only) {
            w.Put(1, 1);    // pre 18: zero run...
            w.Put(127, 7);  // ...of 138
            at += 138;
        }
        if (only - at >= 11) {
            w.Put(1, 1);               // pre 18: zero run...
            w.Put(only - at - 11, 7);  // ...up to the symbol
            at = only;
        }
        ASSERT_EQ(at, only);
        w.Put(0, 1);  // pre 1: the one main symbol gets length 1 (code 0)
        for (at++; at + 138 <= kLzTotal; at += 138) {
            w.Put(1, 1);    // pre 18: zero run...
            w.Put(127, 7);  // ...of 138
        }
        w.Put(1, 1);                   // pre 18: zero run...
        w.Put(kLzTotal - at - 11, 7);  // ...to the total
        DirectDecoder d;
        const Bytes out = d.Decode(w.Finish(), 0x7FFFFFFF, false);
        EXPECT_EQ(d.outcome(), DECODE_INPUT_ENDED) << only;
        EXPECT_LT(out.size(), 100000u) << only;
    }
}

// Random packed data: every run must end (the test finishing is the check:
// without the stop at the end of the packed data some of these never did),
// stay inside its buffers (the sanitizer tree runs this under
// AddressSanitizer and UBSan) and produce at most the size plus one match's
// surplus.
TEST(Robustness, RandomPackedData) {
    const uint32_t packedSizes[] = {0, 1, 5, 17, 300, 8191, 8192, 8193, 20000};
    const uint32_t unpackedSizes[] = {0, 1, 1000, 300000, 0x7FFFFFFF};
    uint32_t seed = 1;
    for (const uint32_t packed : packedSizes) {
        for (const uint32_t unpacked : unpackedSizes) {
            const Bytes data = RandomBytes(packed, seed++);
            DirectDecoder d;
            const Bytes first = d.Decode(data, unpacked, false);
            EXPECT_LE(first.size(), static_cast<uint64_t>(unpacked) + kLargestMatch - 1);
            // The same bytes again as a solid continuation of that state.
            const Bytes second = d.Decode(data, unpacked, true);
            EXPECT_LE(second.size(), static_cast<uint64_t>(unpacked) + kLargestMatch - 1);
            EXPECT_TRUE(d.state()->remainingUnpacked < 0 || d.outcome() != DECODE_COMPLETE)
                << packed << " " << unpacked;
        }
    }
}

}  // namespace
