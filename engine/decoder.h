// The version-2.0 decompressor: bit input, Huffman tables and table headers.
#pragma once
#include <cstdint>

struct ExtractContext;
struct CodeTable;

// Refill thresholds: each leaves room for the most bits its step can consume
// before the next test, so no peek reaches past the end of the input buffer.
constexpr uint32_t kTablesEntryRefill = 8167;   // 80 bits: flags, channels, 19 pre-code lengths
constexpr uint32_t kTablesSymbolRefill = 8187;  // 22 bits: pre-code symbol + 7 extra bits
constexpr uint32_t kDecodeStepRefill = 8162;    // 51 bits: main symbol, 5, distance symbol, 16
constexpr uint32_t kRefillKeep = 32;            // bytes moved to the front on a refill

void FillInput(ExtractContext* ctx, int first);
uint32_t PeekBits(ExtractContext* ctx);
void SkipBits(ExtractContext* ctx, uint32_t n);
void BuildCodeTable(const uint8_t* lengths, CodeTable* table, uint32_t count);
uint32_t DecodeSymbol(ExtractContext* ctx, CodeTable* table);
void ReadTables(ExtractContext* ctx);
void ReadTrailingTables(ExtractContext* ctx);

// LZ loop and window.
void ResetDecoder(ExtractContext* ctx, int solid);
void DecodeEntry(ExtractContext* ctx, uint8_t* window, int solid);
void CopyMatch(ExtractContext* ctx);
void FlushWindow(ExtractContext* ctx);
