// The version-2.0 decompressor: bit input, Huffman tables and table headers
// (bitinput.cpp), the LZ loop and its window (lzdecode.cpp).
#pragma once
#include <array>
#include <cstdint>

#include "engine/context.h"
#include "engine/lz_tables.h"

// ---- Bit input -------------------------------------------------------------

// Bit budgets: the most bits each step can consume between two refill tests.
constexpr uint32_t kTablesEntryBits = 80;  // flags, channels, 19 pre-code lengths of 4 bits
constexpr uint32_t kTablesSymbolBits = 22;  // a pre-code symbol and 7 extra bits
constexpr uint32_t kDecodeStepBits = 51;   // main symbol, 5 length bits, distance symbol, 16 bits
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
constexpr uint32_t PositionAfter(uint32_t threshold, uint32_t bits) {
    return threshold + (7 + bits) / 8;
}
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

void FillInput(ExtractContext* ctx, int first);
uint32_t PeekBits(ExtractContext* ctx);
void SkipBits(ExtractContext* ctx, uint32_t n);
void BuildCodeTable(const uint8_t* lengths, CodeTable* table, uint32_t count);
uint32_t DecodeSymbol(ExtractContext* ctx, CodeTable* table);
// The symbol DecodeSymbol finds for the 16-bit peek w, and its code length.
uint32_t SymbolFor(const CodeTable* table, uint32_t w, uint32_t* length);
void ReadTables(ExtractContext* ctx);
void ReadTrailingTables(ExtractContext* ctx);
// True once the bits consumed reach past the entry's real packed bytes.
bool InputUsedUp(const ExtractContext* ctx);

static_assert(kMaxTableSymbols == kMainSymbols && kAudioSymbols <= kMaxTableSymbols);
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
static_assert(kMaxTableSymbols <= (1u << kEntryExtraShift) &&
              16 < (1u << (kEntryLengthShift - kEntryExtraShift)));
static_assert(kMainLookupBits < kMaxCodeBits && kDistanceLookupBits < kMaxCodeBits &&
              kLengthLookupBits < kMaxCodeBits);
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
    for (uint32_t k = 0; k < kLengthSymbols; k++)
        counts[kSymbolMatch - kSymbolShortMatch + k] = kLengthBits[k];
    return counts;
}
static_assert(kSymbolShortMatch + kShortBits.size() == kSymbolNewTables &&
              kSymbolNewTables + 1 == kSymbolMatch);
inline constexpr std::array<uint8_t, kMainSymbols - kSymbolShortMatch> kMainExtraCounts =
    MainExtraCounts();
inline constexpr ExtraBits kMainExtraBits{kMainExtraCounts.data(), kSymbolShortMatch};
inline constexpr ExtraBits kDistanceExtraBits{kDistanceBits.data(), 0};
inline constexpr ExtraBits kLengthExtraBits{kLengthBits.data(), 0};

void BuildLookupTable(const CodeTable* table, uint32_t* lookup, uint32_t bits,
                      const ExtraBits* extra);
// The main, distance and length tables' lookups, after new code tables.
void BuildLookupTables(ExtractContext* ctx);
// The entry for a code longer than the lookup, from the 16-bit peek w.
uint32_t LongCodeEntry(const CodeTable* table, uint32_t w, const ExtraBits* extra);
// The entry for the stream bits at the top of `peek` (most significant
// first), given the lookup entry of its top bits.
inline uint32_t FullEntry(uint32_t entry, const CodeTable* table, uint64_t peek,
                          const ExtraBits* extra) {
    return entry != 0 ? entry : LongCodeEntry(table, static_cast<uint32_t>(peek >> 48), extra);
}

// ---- LZ loop and window ----------------------------------------------------

constexpr uint32_t kFlushMargin = 270;  // flush when less free window space is left
static_assert(kWindowSize == 0x100000 && (kWindowSize & kWindowMask) == 0 &&
              kWindowMask == 0xFFFFF);
// One step writes at most kLargestMatch bytes and the loop flushes while fewer
// than kFlushMargin are free, so pending output never overtakes the flush point.
static_assert(kLargestMatch < kFlushMargin && kFlushMargin < kWindowSize);

void ResetDecoder(ExtractContext* ctx, int solid);
// Decodes the current entry into window through WriteUnpacked. Stops early
// (nothing more is written) when an audio block is announced (audioSeen) or
// when the packed data is used up (inputExhausted).
void DecodeEntry(ExtractContext* ctx, uint8_t* window, int solid);
void CopyMatch(ExtractContext* ctx);
void FlushWindow(ExtractContext* ctx);
