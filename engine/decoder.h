// The version-2.0 decompressor: bit input, Huffman tables and table headers
// (bitinput.cpp), the LZ loop and its window (lzdecode.cpp). It pulls packed
// bytes from a source and pushes what it unpacks into a sink, and knows
// nothing of archives, files or checksums.
#pragma once
#include <array>
#include <cstdint>

#include "engine/lz_tables.h"

// Where an entry's packed bytes come from: read places up to n of them in the
// buffer and returns how many; 0 when there are none left.
struct PackedSource {
    uint32_t (*read)(void* context, uint8_t* buffer, uint32_t n);
    void* context;
};
// Where the unpacked bytes go, in order, in pieces of up to a window.
struct UnpackedSink {
    void (*write)(void* context, const uint8_t* data, uint32_t n);
    void* context;
};

// Canonical Huffman decoding table; symbolCount is the alphabet size of the
// latest build. The symbol list is sized for the largest alphabet and never
// cleared: entries past the coded symbols keep what an earlier build left.
constexpr uint32_t kMaxTableSymbols = 298;
struct CodeTable {
    uint32_t symbolCount;
    uint32_t limit[16];
    uint32_t firstPosition[16];
    uint32_t symbol[kMaxTableSymbols];
};

constexpr uint32_t kInputBufferSize = 8192;
constexpr uint32_t kSavedLengthCount = 1028;  // largest table-header total, 4 x 257
// Index bits of the direct lookup tables beside the LZ block's code tables.
constexpr uint32_t kMainLookupBits = 11;
constexpr uint32_t kDistanceLookupBits = 10;
constexpr uint32_t kLengthLookupBits = 8;

// The decoder's state, zero-filled before the first entry; it lives for a
// run of entries, as a solid entry goes on from the window, the distances
// and the tables the entry before it left.
struct LzDecoder {
    PackedSource source;
    UnpackedSink sink;
    uint8_t* window;    // kWindowSize bytes, zero-filled, the owner's
    uint32_t writePos;  // next window index to be written
    uint32_t flushPos;  // first window index not yet handed to the sink
    // Bounds the window bytes written since the window was last cleared, so a
    // non-solid start clears only those.
    uint32_t windowUsed;
    // Output still due of the current entry; it may end below -1 when the
    // last match passes the entry's size.
    int32_t remainingUnpacked;
    // Packed input: the byte holding the next unread bit, the bits of it
    // already consumed (from its most significant), and one past the entry's
    // last real packed byte in the buffer (after a refill that delivered
    // nothing the bytes moved to the front are still real, and it may then
    // fall below 0).
    uint8_t inputBuffer[kInputBufferSize];
    uint32_t inputPos;
    uint32_t inputBit;
    int32_t inputEnd;
    // The code lengths the latest table header produced: the base of a
    // following header that adds to them.
    uint8_t savedLengths[kSavedLengthCount];
    uint32_t lastDistance;
    uint32_t lastLength;
    uint32_t oldDistances[4];  // the newest in slot (oldDistanceCount - 1) & 3
    uint32_t oldDistanceCount;
    bool audioBlock;  // the latest table header announced an audio block
    CodeTable preTable;
    CodeTable mainTable;
    CodeTable distanceTable;
    CodeTable lengthTable;
    // Direct lookup tables built from mainTable, distanceTable and
    // lengthTable whenever new ones are read (BuildLookupTable).
    uint32_t mainLookup[1u << kMainLookupBits];
    uint32_t distanceLookup[1u << kDistanceLookupBits];
    uint32_t lengthLookup[1u << kLengthLookupBits];
};

// How an entry ended.
enum [[nodiscard]] DecodeOutcome{
    DECODE_COMPLETE = 0,  // its size was reached
    DECODE_INPUT_ENDED,   // its packed data was used up first: decoding on would only read stale bytes
    DECODE_AUDIO,         // it announced an audio block, which is not decoded
};

// Decodes one entry of unpackedSize bytes (below 2 GiB) from the source into
// the sink: a non-solid entry starts from a cleared window and reads its own
// table header; a solid one goes on from the state the previous entry left.
// Everything the entry produced is written, also when it stops early (then
// nothing past the stop).
DecodeOutcome DecodeEntry(LzDecoder* d, uint32_t unpackedSize, bool solid);

// ---- Bit input -------------------------------------------------------------

// Bit budgets: the most bits each step can consume between two refill tests.
constexpr uint32_t kTablesEntryBits = 80;   // flags, channels, 19 pre-code lengths of 4 bits
constexpr uint32_t kTablesSymbolBits = 22;  // a pre-code symbol and 7 extra bits
constexpr uint32_t kDecodeStepBits = 51;    // main symbol, 5 length bits, distance symbol, 16 bits
constexpr uint32_t kMaxCodeBits = 15;

// Refill thresholds: a step refills first when inputPos is above its threshold.
constexpr uint32_t kTablesEntryRefill = 8167;
constexpr uint32_t kTablesSymbolRefill = 8187;
constexpr uint32_t kDecodeStepRefill = 8162;
constexpr uint32_t kRefillKeep = 32;  // bytes moved to the front on a refill
constexpr uint32_t kRefillRead = kInputBufferSize - kRefillKeep;
constexpr uint32_t kPeekBytes = 3;  // PeekBits reads the byte at inputPos and the two after it

// Where inputPos can stand after a step that began at inputPos <= threshold
// (with any inputBit) and consumed `bits`.
constexpr uint32_t PositionAfter(uint32_t threshold, uint32_t bits) { return threshold + (7 + bits) / 8; }
// One past the last byte a peek can read when the step's last peek comes
// after `bitsBefore` consumed bits.
constexpr uint32_t PeekEnd(uint32_t threshold, uint32_t bitsBefore) {
    return PositionAfter(threshold, bitsBefore) + kPeekBytes;
}
// A refill keeps the last kRefillKeep bytes and maps inputPos by "& 31": it
// must find inputPos inside them.
static_assert(kRefillKeep == 32 && kInputBufferSize % kRefillKeep == 0);
static_assert(kTablesEntryRefill + 1 >= kRefillRead && kTablesSymbolRefill + 1 >= kRefillRead &&
              kDecodeStepRefill + 1 >= kRefillRead);
// Every step ends inside the buffer, so the next test can refill it...
static_assert(PositionAfter(kTablesEntryRefill, kTablesEntryBits) < kInputBufferSize);
static_assert(PositionAfter(kTablesSymbolRefill, kTablesSymbolBits) < kInputBufferSize);
static_assert(PositionAfter(kDecodeStepRefill, kDecodeStepBits) < kInputBufferSize);
// ...and no peek of a step reads past the buffer. The last peek comes before
// the step's last field: the 19th pre-code length (4 bits), the 7 extra bits
// of a run, the 16 extra bits of a distance.
static_assert(PeekEnd(kTablesEntryRefill, kTablesEntryBits - 4) <= kInputBufferSize);
static_assert(PeekEnd(kTablesSymbolRefill, kTablesSymbolBits - 7) <= kInputBufferSize);
static_assert(PeekEnd(kDecodeStepRefill, kDecodeStepBits - 16) <= kInputBufferSize);
static_assert(kTablesSymbolBits == kMaxCodeBits + 7 && kDecodeStepBits == 2 * kMaxCodeBits + 5 + 16);

// The decoder's steps, which DecodeEntry runs (its tests call them one by one).
void FillInput(LzDecoder* d, bool first);
uint32_t PeekBits(const LzDecoder* d);
void SkipBits(LzDecoder* d, uint32_t n);
void BuildCodeTable(const uint8_t* lengths, CodeTable* table, uint32_t count);
uint32_t DecodeSymbol(LzDecoder* d, const CodeTable* table);
// The symbol DecodeSymbol finds for the 16-bit peek w, and its code length.
uint32_t SymbolFor(const CodeTable* table, uint32_t w, uint32_t* length);
void ReadTables(LzDecoder* d);
void ReadTrailingTables(LzDecoder* d);
// True once the bits consumed reach past the entry's real packed bytes.
bool InputUsedUp(const LzDecoder* d);

static_assert(kMaxTableSymbols == kMainSymbols);
static_assert(kSavedLengthCount == kMaxChannels * kAudioSymbols && kLzTotal <= kSavedLengthCount);

// ---- Direct lookup tables ----------------------------------------------------

// A table of 2^bits entries beside a CodeTable: entry p answers every peek
// whose top `bits` bits are p with the symbol and code length that SymbolFor
// gives, and the symbol's count of extra bits; it is 0 where the code is
// longer. Those answers cannot depend on the lower bits of the peek: every
// limit of a length up to `bits` is a multiple of 2^(16 - bits), or 0xFFFF,
// which no peek reaches.
constexpr uint32_t kEntryExtraShift = 9;    // bits 0-8: the symbol
constexpr uint32_t kEntryLengthShift = 14;  // bits 9-13: extra bits; 14-17: code length
static_assert(kMaxTableSymbols <= (1u << kEntryExtraShift) && 16 < (1u << (kEntryLengthShift - kEntryExtraShift)));
static_assert(kMainLookupBits < kMaxCodeBits && kDistanceLookupBits < kMaxCodeBits && kLengthLookupBits < kMaxCodeBits);
inline uint32_t EntrySymbol(uint32_t entry) { return entry & ((1u << kEntryExtraShift) - 1); }
inline uint32_t EntryExtraBits(uint32_t entry) {
    return (entry >> kEntryExtraShift) & ((1u << (kEntryLengthShift - kEntryExtraShift)) - 1);
}
inline uint32_t EntryLength(uint32_t entry) { return entry >> kEntryLengthShift; }

// The counts of extra bits of an alphabet's symbols: counts[s - first] for
// the symbols from `first` on, none for those before.
struct ExtraBits {
    const uint8_t* counts;
    uint32_t first;
    uint32_t Of(uint32_t symbol) const { return symbol < first ? 0 : counts[symbol - first]; }
};
// The main symbols' from the first short match on: a short distance's, none
// for a table header, a length slot's.
constexpr std::array<uint8_t, kMainSymbols - kSymbolShortMatch> MainExtraCounts() {
    std::array<uint8_t, kMainSymbols - kSymbolShortMatch> counts{};
    for (uint32_t k = 0; k < kShortBits.size(); k++) counts[k] = kShortBits[k];
    for (uint32_t k = 0; k < kLengthSymbols; k++) counts[kSymbolMatch - kSymbolShortMatch + k] = kLengthBits[k];
    return counts;
}
static_assert(kSymbolShortMatch + kShortBits.size() == kSymbolNewTables && kSymbolNewTables + 1 == kSymbolMatch);
inline constexpr std::array<uint8_t, kMainSymbols - kSymbolShortMatch> kMainExtraCounts = MainExtraCounts();
inline constexpr ExtraBits kMainExtraBits{kMainExtraCounts.data(), kSymbolShortMatch};
inline constexpr ExtraBits kDistanceExtraBits{kDistanceBits.data(), 0};
inline constexpr ExtraBits kLengthExtraBits{kLengthBits.data(), 0};

void BuildLookupTable(const CodeTable* table, uint32_t* lookup, uint32_t bits, const ExtraBits* extra);
// The main, distance and length tables' lookups, after new code tables.
void BuildLookupTables(LzDecoder* d);
// The entry for a code longer than the lookup, from the 16-bit peek w.
uint32_t LongCodeEntry(const CodeTable* table, uint32_t w, const ExtraBits* extra);
// The entry for the stream bits at the top of `peek` (most significant
// first), given the lookup entry of its top bits.
inline uint32_t FullEntry(uint32_t entry, const CodeTable* table, uint64_t peek, const ExtraBits* extra) {
    return entry != 0 ? entry : LongCodeEntry(table, static_cast<uint32_t>(peek >> 48), extra);
}

// ---- LZ loop and window ----------------------------------------------------

constexpr uint32_t kFlushMargin = 270;  // flush when less free window space is left
static_assert(kWindowSize == 0x100000 && (kWindowSize & kWindowMask) == 0 && kWindowMask == 0xFFFFF);
// One step writes at most kLargestMatch bytes and the loop flushes while fewer
// than kFlushMargin are free, so pending output never overtakes the flush point.
static_assert(kLargestMatch < kFlushMargin && kFlushMargin < kWindowSize);

void ResetDecoder(LzDecoder* d, bool solid);
void CopyMatch(LzDecoder* d, uint32_t length, uint32_t distance);
void FlushWindow(LzDecoder* d);
