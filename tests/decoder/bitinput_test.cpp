// Bit input, table building, symbol decoding and table headers, called
// directly on a fresh decoder.
#include <gtest/gtest.h>

#include <cstring>

#include "bit_writer.h"
#include "direct_decoder.h"
#include "engine/decoder.h"
#include "support/testutil.h"

namespace {

Bytes Counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return b;
}

// A fresh decoder whose source is the packed bytes.
struct Input {
    explicit Input(const Bytes& bytes) : packed(bytes) { decoder.Feed(packed); }
    LzDecoder* d() { return decoder.state(); }
    uint32_t BitPosition() { return d()->inputPos * 8 + d()->inputBit; }
    Bytes packed;
    DirectDecoder decoder;
};

TEST(FillInput, FirstFillTakesUpToOneBuffer) {
    Input in(Counting(10000));
    LzDecoder* d = in.d();
    d->inputPos = 77;
    d->inputBit = 5;
    FillInput(d, true);
    EXPECT_EQ(d->inputEnd, 8192);
    EXPECT_EQ(d->inputPos, 0u);
    EXPECT_EQ(d->inputBit, 5u);  // not touched: the caller clears it
    EXPECT_EQ(0, memcmp(d->inputBuffer, in.packed.data(), 8192));
    FillInput(d, false);  // the rest: 10000 - 8192 bytes behind the 32 kept
    EXPECT_EQ(d->inputEnd, 32 + 10000 - 8192);
}

TEST(FillInput, RefillMovesTheLast32BytesAndKeepsTheBit) {
    Input in(Counting(20000));
    LzDecoder* d = in.d();
    FillInput(d, true);
    d->inputPos = 8170;
    d->inputBit = 3;
    FillInput(d, false);
    EXPECT_EQ(d->inputPos, 10u);  // the same byte, 8170, now at 10
    EXPECT_EQ(d->inputBit, 3u);
    EXPECT_EQ(d->inputEnd, 8192);
    EXPECT_EQ(0, memcmp(d->inputBuffer, in.packed.data() + 8160, 8192));
}

TEST(FillInput, RefillThatGetsNothingKeepsTheMovedBytesReal) {
    Input in(Counting(8185));  // fewer than one buffer
    LzDecoder* d = in.d();
    FillInput(d, true);
    d->inputBuffer[8190] = 0xAB;  // a stale byte past the data
    d->inputPos = 8170;
    FillInput(d, false);
    EXPECT_EQ(d->inputPos, 10u);
    EXPECT_EQ(d->inputEnd, 25);  // bytes 0..24 are still the entry's last ones
    EXPECT_EQ(0, memcmp(d->inputBuffer, in.packed.data() + 8160, 25));
    EXPECT_EQ(d->inputBuffer[30], 0xAB);
    EXPECT_EQ(d->inputBuffer[32], in.packed[32]);  // bytes from 32 on keep their contents
    EXPECT_FALSE(InputUsedUp(d));
    d->inputPos = 25;
    EXPECT_FALSE(InputUsedUp(d));  // all 25 bytes consumed, none past them
    d->inputBit = 1;
    EXPECT_TRUE(InputUsedUp(d));
}

TEST(PeekBits, ReadsSixteenBitsFromAnyBitPosition) {
    const struct {
        uint32_t skip;
        uint32_t expected;
    } cases[] = {{0, 0xA5C3}, {1, 0x4B87}, {4, 0x5C3F}, {7, 0xE1FF}, {8, 0xC3FF}, {16, 0xFF00}};
    for (const auto& c : cases) {
        Input in({0xA5, 0xC3, 0xFF, 0x00, 0x00});
        LzDecoder* d = in.d();
        FillInput(d, true);
        SkipBits(d, c.skip);
        EXPECT_EQ(d->inputPos, c.skip / 8);
        EXPECT_EQ(d->inputBit, c.skip % 8);
        EXPECT_EQ(PeekBits(d), c.expected) << c.skip;
    }
}

// Decodes from a stream starting with `bits` (left-aligned in 16).
uint32_t DecodeFrom(CodeTable* table, uint32_t bits16, uint32_t* consumed) {
    Input in({static_cast<uint8_t>(bits16 >> 8), static_cast<uint8_t>(bits16), 0, 0});
    FillInput(in.d(), true);
    const uint32_t s = DecodeSymbol(in.d(), table);
    *consumed = in.BitPosition();
    return s;
}

TEST(BuildCodeTable, LengthsOneTwoTwo) {
    const uint8_t lengths[3] = {1, 2, 2};
    CodeTable t{};
    BuildCodeTable(lengths, &t, 3);
    EXPECT_EQ(t.symbolCount, 3u);
    EXPECT_EQ(t.limit[0], 0u);
    EXPECT_EQ(t.limit[1], 0x8000u);
    for (int k = 2; k < 16; k++) EXPECT_EQ(t.limit[k], 0xFFFFu) << k;
    EXPECT_EQ(t.firstPosition[1], 0u);
    EXPECT_EQ(t.firstPosition[2], 1u);
    for (int k = 3; k < 16; k++) EXPECT_EQ(t.firstPosition[k], 3u) << k;
    EXPECT_EQ(t.symbol[0], 0u);
    EXPECT_EQ(t.symbol[1], 1u);
    EXPECT_EQ(t.symbol[2], 2u);
    const struct {
        uint32_t bits16;
        uint32_t symbol, consumed;
    } cases[] = {{0x0000, 0, 1}, {0x7FFF, 0, 1}, {0x8000, 1, 2}, {0xBFFF, 1, 2}, {0xC000, 2, 2}, {0xFFFF, 2, 2}};
    for (const auto& c : cases) {
        uint32_t consumed = 0;
        EXPECT_EQ(DecodeFrom(&t, c.bits16, &consumed), c.symbol) << std::hex << c.bits16;
        EXPECT_EQ(consumed, c.consumed) << std::hex << c.bits16;
    }
}

TEST(BuildCodeTable, OnlyTheLowFourBitsOfALengthCount) {
    const uint8_t lengths[3] = {0x11, 0xF2, 0x32};  // 1, 2, 2
    CodeTable t{};
    BuildCodeTable(lengths, &t, 3);
    EXPECT_EQ(t.limit[1], 0x8000u);
    EXPECT_EQ(t.limit[2], 0xFFFFu);
}

TEST(BuildCodeTable, IncompleteCodeOfOneSymbolOfLengthOne) {
    uint8_t lengths[19] = {};
    lengths[4] = 1;
    CodeTable t{};
    BuildCodeTable(lengths, &t, 19);
    for (int k = 1; k < 16; k++) EXPECT_EQ(t.limit[k], 0x8000u) << k;  // never reaches 0xFFFF
    uint32_t consumed = 0;
    EXPECT_EQ(DecodeFrom(&t, 0x7FFF, &consumed), 4u);
    EXPECT_EQ(consumed, 1u);
    // Past the code: 15 bits and index 1 + (w - 0x8000) / 2, a leftover entry (0 here)
    // when below the alphabet size, else symbol[0].
    EXPECT_EQ(DecodeFrom(&t, 0x8000, &consumed), 0u);
    EXPECT_EQ(consumed, 15u);
    EXPECT_EQ(DecodeFrom(&t, 0xFFFF, &consumed), 4u);  // index far past 19: symbol[0]
    EXPECT_EQ(consumed, 15u);
}

TEST(BuildCodeTable, AllLengthsZero) {
    uint8_t lengths[28] = {};
    CodeTable t{};
    for (uint32_t i = 0; i < 28; i++) t.symbol[i] = 100 + i;  // left by an earlier build
    BuildCodeTable(lengths, &t, 28);
    for (int k = 0; k < 16; k++) EXPECT_EQ(t.limit[k], 0u) << k;
    uint32_t consumed = 0;
    // Index w / 2: the leftover entry below the alphabet size, symbol[0] past it.
    EXPECT_EQ(DecodeFrom(&t, 0x0014, &consumed), 110u);
    EXPECT_EQ(consumed, 15u);
    EXPECT_EQ(DecodeFrom(&t, 0x0038, &consumed), 100u);  // index 28
    EXPECT_EQ(consumed, 15u);
}

TEST(BuildCodeTable, OverFullCodeClampsAndStaysInTheAlphabet) {
    const uint8_t lengths[3] = {1, 1, 1};  // three codes of one bit
    CodeTable t{};
    BuildCodeTable(lengths, &t, 3);
    for (int k = 1; k < 16; k++) EXPECT_EQ(t.limit[k], 0xFFFFu) << k;
    uint32_t consumed = 0;
    EXPECT_EQ(DecodeFrom(&t, 0x0000, &consumed), 0u);
    EXPECT_EQ(consumed, 1u);
    EXPECT_EQ(DecodeFrom(&t, 0xFFFF, &consumed), 1u);  // w is 0xFFFE: still below the clamp
    EXPECT_EQ(consumed, 1u);
}

TEST(BuildCodeTable, EntriesPastTheCodedSymbolsAreLeftAsTheyWere) {
    const uint8_t first[4] = {2, 2, 2, 2};
    const uint8_t second[4] = {0, 0, 1, 0};
    CodeTable t{};
    BuildCodeTable(first, &t, 4);
    BuildCodeTable(second, &t, 4);
    EXPECT_EQ(t.symbol[0], 2u);
    EXPECT_EQ(t.symbol[1], 1u);  // from the first build
    uint32_t consumed = 0;
    EXPECT_EQ(DecodeFrom(&t, 0x8000, &consumed), 1u);  // index 1: the leftover entry
    EXPECT_EQ(consumed, 15u);
}

TEST(DecodeSymbol, FreshTableYieldsZeroForFifteenBits) {
    CodeTable t{};
    uint32_t consumed = 0;
    EXPECT_EQ(DecodeFrom(&t, 0x1234, &consumed), 0u);
    EXPECT_EQ(consumed, 15u);
}

TEST(DecodeSymbol, EveryCodeLengthOfAFullCode) {
    // Lengths 1..14, then two of 15: a complete code that uses all 15 lengths.
    uint8_t lengths[16];
    for (int i = 0; i < 15; i++) lengths[i] = static_cast<uint8_t>(i + 1);
    lengths[15] = 15;
    CodeTable t{};
    BuildCodeTable(lengths, &t, 16);
    const CanonicalCode code = MakeCanonicalCode(lengths, 16);
    for (uint32_t s = 0; s < 16; s++) {
        uint32_t consumed = 0;
        const uint32_t bits16 = code.code[s] << (16 - code.length[s]);
        EXPECT_EQ(DecodeFrom(&t, bits16, &consumed), s);
        EXPECT_EQ(consumed, code.length[s]);
    }
}

// A decoder whose input is the given stream, filled and ready.
struct Header : Input {
    explicit Header(const Bytes& bytes) : Input(bytes) { FillInput(d(), true); }
};

// Pre-code lengths all 5: pre-code symbol s is written as s in 5 bits.
void PutFlatPreCode(BitWriter& w) {
    for (uint32_t i = 0; i < kPreSymbols; i++) w.Put(5, 4);  // pre-code length of symbol i
}

TEST(ReadTables, AddFlagAddsToTheSavedLengths) {
    for (const bool add : {true, false}) {
        BitWriter w;
        w.Put(0, 1);            // audio flag
        w.Put(add ? 1 : 0, 1);  // add flag
        PutFlatPreCode(w);
        w.Put(5, 5);    // position 0: symbol 5
        w.Put(18, 5);   // zero run...
        w.Put(127, 7);  // ...of 138
        w.Put(18, 5);   // zero run...
        w.Put(127, 7);  // ...of 138
        w.Put(18, 5);   // zero run...
        w.Put(86, 7);   // ...of 97: 374 in all
        Header h(w.Finish());
        h.d()->savedLengths[0] = 14;
        h.d()->savedLengths[1] = 9;
        ReadTables(h.d());
        EXPECT_EQ(h.d()->savedLengths[0], add ? 3 : 5);  // (14 + 5) mod 16, or 5
        EXPECT_EQ(h.d()->savedLengths[1], 0);            // runs are taken as they are
        EXPECT_EQ(h.BitPosition(), w.BitCount());
    }
}

TEST(ReadTables, RunsStopAtTheTotal) {
    BitWriter w;
    w.Put(0, 1);  // audio flag
    w.Put(0, 1);  // add flag
    PutFlatPreCode(w);
    for (int i = 0; i < 298; i++) w.Put(9, 5);  // main lengths 9
    w.Put(3, 5);                                // position 298: length 3
    w.Put(17, 5);                               // zero run...
    w.Put(0, 3);                                // ...of 3: positions 299..301
    w.Put(18, 5);                               // zero run...
    w.Put(127, 7);                              // ...of 138 from 302: only 72 fit
    w.Put(0x1FF, 9);                            // not part of the header
    Header h(w.Finish());
    ReadTables(h.d());
    EXPECT_EQ(h.BitPosition(), w.BitCount() - 9);
    EXPECT_EQ(h.d()->mainTable.symbolCount, 298u);
    EXPECT_EQ(h.d()->distanceTable.symbolCount, 48u);
    EXPECT_EQ(h.d()->lengthTable.symbolCount, 28u);
    EXPECT_EQ(h.d()->savedLengths[298], 3);
    EXPECT_EQ(h.d()->savedLengths[300], 0);
    EXPECT_EQ(h.d()->savedLengths[373], 0);
}

TEST(ReadTables, ZeroRunOf138AtPosition300WritesTheLast74) {
    BitWriter w;
    w.Put(0, 1);  // audio flag
    w.Put(0, 1);  // add flag
    PutFlatPreCode(w);
    for (int i = 0; i < 300; i++) w.Put(7, 5);  // lengths 7 at positions 0..299
    w.Put(18, 5);                               // zero run...
    w.Put(127, 7);                              // ...of 138: 74 fit, then the header ends
    w.Put(1, 1);                                // next field
    Header h(w.Finish());
    ReadTables(h.d());
    EXPECT_EQ(h.BitPosition(), w.BitCount() - 1);
    EXPECT_EQ(h.d()->savedLengths[299], 7);
    EXPECT_EQ(h.d()->savedLengths[300], 0);
}

TEST(ReadTables, RepeatCopiesThePreviousLengthAndFirstRepeatsZero) {
    BitWriter w;
    w.Put(0, 1);  // audio flag
    w.Put(1, 1);  // add flag: saved lengths below are kept as the base
    PutFlatPreCode(w);
    w.Put(16, 5);   // repeat at position 0: no previous length, so 0...
    w.Put(1, 2);    // ...4 times
    w.Put(6, 5);    // position 4: saved 2 + 6 = 8
    w.Put(16, 5);   // repeat the 8...
    w.Put(3, 2);    // ...6 times: positions 5..10
    w.Put(18, 5);   // zero run...
    w.Put(127, 7);  // ...of 138
    w.Put(18, 5);   // zero run...
    w.Put(127, 7);  // ...of 138
    w.Put(18, 5);   // zero run...
    w.Put(76, 7);   // ...of 87: total 374
    Header h(w.Finish());
    for (int i = 0; i < 12; i++) h.d()->savedLengths[i] = 2;
    ReadTables(h.d());
    const uint8_t expected[12] = {0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 0};
    for (int i = 0; i < 12; i++) EXPECT_EQ(h.d()->savedLengths[i], expected[i]) << i;
    EXPECT_EQ(h.BitPosition(), w.BitCount());
}

TEST(ReadTables, AudioHeaderWithFourChannels) {
    BitWriter w;
    w.Put(1, 1);  // audio flag
    w.Put(0, 1);  // add flag
    w.Put(3, 2);  // channels - 1: 4 channels
    PutFlatPreCode(w);
    for (int c = 0; c < 4; c++) {
        w.Put(8, 5);    // channel c, symbol 0: length 8
        w.Put(18, 5);   // zero run...
        w.Put(127, 7);  // ...of 138
        w.Put(18, 5);   // zero run...
        w.Put(107, 7);  // ...of 118: 257 lengths for the channel
    }
    Header h(w.Finish());
    LzDecoder* d = h.d();
    memset(d->savedLengths + 374, 9, kSavedLengthCount - 374);
    ReadTables(d);
    EXPECT_TRUE(d->audioBlock);
    EXPECT_EQ(h.BitPosition(), w.BitCount());  // 1028 lengths read
    for (int c = 0; c < 4; c++) EXPECT_EQ(d->savedLengths[c * 257], 8) << c;
    EXPECT_EQ(d->mainTable.symbolCount, 0u);  // LZ tables left as they were
}

TEST(ReadTables, AudioHeaderWithTwoChannelsReads514Lengths) {
    BitWriter w;
    w.Put(1, 1);  // audio flag
    w.Put(0, 1);  // add flag
    w.Put(1, 2);  // channels - 1: 2 channels
    PutFlatPreCode(w);
    for (int i = 0; i < 3; i++) {
        w.Put(18, 5);   // zero run...
        w.Put(127, 7);  // ...of 138
    }
    w.Put(18, 5);     // zero run...
    w.Put(89, 7);     // ...of 100: 514 in all
    w.Put(0x1FF, 9);  // not part of the header
    Header h(w.Finish());
    ReadTables(h.d());
    EXPECT_TRUE(h.d()->audioBlock);
    EXPECT_EQ(h.BitPosition(), w.BitCount() - 9);
}

TEST(ReadTables, LengthsPastAnLzTotalAreSavedAsZero) {
    BitWriter w;
    w.Put(0, 1);  // audio flag
    w.Put(1, 1);  // add flag
    PutFlatPreCode(w);
    w.Put(18, 5);   // zero run...
    w.Put(127, 7);  // ...of 138
    w.Put(18, 5);   // zero run...
    w.Put(127, 7);  // ...of 138
    w.Put(18, 5);   // zero run...
    w.Put(87, 7);   // ...of 98: total 374
    Header h(w.Finish());
    memset(h.d()->savedLengths, 5, kSavedLengthCount);  // left by an audio header
    ReadTables(h.d());
    for (uint32_t i = 0; i < kSavedLengthCount; i++) ASSERT_EQ(h.d()->savedLengths[i], 0) << i;
}

// The refill thresholds of a table header: on entry above byte 8167, before
// each length symbol above byte 8187. Each source read records where the
// input stood when it was made (after a refill's move, the same byte stands
// at its index & 31).
TEST(ReadTables, RefillsAboveItsThresholds) {
    const struct {
        uint32_t start;
        uint32_t readAt;
    } cases[] = {
        // No refill on entry; the 80 header bits end at 8177 and the length
        // symbols (5 bits each) first start above 8187 at byte 8188.
        {8167, 8188 & 31},
        // Refill on entry.
        {8168, 8168 & 31},
    };
    for (const auto& c : cases) {
        BitWriter w;
        for (uint32_t i = 0; i < c.start; i++) w.Put(0xEE, 8);  // filler before the header
        PutUniformHeader(w);
        Input in(w.Finish());
        LzDecoder* d = in.d();
        FillInput(d, true);
        d->inputPos = c.start;
        ReadTables(d);
        const std::vector<uint32_t> expected = {0, c.readAt};  // the first fill, then the refill
        EXPECT_EQ(in.decoder.ReadsAt(), expected) << c.start;
        EXPECT_EQ(d->mainTable.symbolCount, kMainSymbols);
    }
}

// ReadTrailingTables acts only when at least five real bytes are left.
TEST(ReadTrailingTables, NeedsFiveBytesLeft) {
    for (const uint32_t left : {4u, 5u}) {
        BitWriter w;
        w.Put(0, 8);                                         // one consumed byte
        for (uint32_t i = 0; i < left; i++) w.Put(0xFF, 8);  // bytes left
        Header h(w.Finish());
        SkipBits(h.d(), 8);
        ReadTrailingTables(h.d());  // fresh tables: a decode takes 15 bits
        EXPECT_EQ(h.BitPosition(), left == 5 ? 8u + 15u : 8u) << left;
    }
}

}  // namespace
