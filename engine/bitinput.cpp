// Bit input, canonical Huffman tables and table headers of the version-2.0
// decompressor. The bit reader has no bounds tests: its callers refill at the
// thresholds in decoder.h, which leave room for the most bits a step can take.
#include <cstring>

#include "engine/decoder.h"

namespace {

// Up to n packed bytes into the buffer from index `at` on.
uint32_t ReadSource(LzDecoder* d, uint32_t at, uint32_t n) {
    return d->source.read(d->source.context, d->inputBuffer + at, n);
}

}  // namespace

void FillInput(LzDecoder* d, bool first) {
    if (first) {
        d->inputPos = 0;
        d->inputEnd = static_cast<int32_t>(ReadSource(d, 0, kInputBufferSize));
        return;
    }
    memmove(d->inputBuffer, d->inputBuffer + kRefillRead, kRefillKeep);
    d->inputPos &= kRefillKeep - 1;
    const uint32_t n = ReadSource(d, kRefillKeep, kRefillRead);
    // With nothing more the bytes just moved to the front are still real, up
    // to the old end.
    d->inputEnd = n > 0 ? static_cast<int32_t>(n + kRefillKeep) : d->inputEnd - static_cast<int32_t>(kRefillRead);
}

bool InputUsedUp(const LzDecoder* d) {
    const int64_t consumed = static_cast<int64_t>(d->inputPos) * 8 + d->inputBit;
    return consumed > static_cast<int64_t>(d->inputEnd) * 8;
}

uint32_t PeekBits(const LzDecoder* d) {
    const uint8_t* p = d->inputBuffer + d->inputPos;
    const uint32_t bits = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    return (bits >> (8 - d->inputBit)) & 0xFFFF;
}

void SkipBits(LzDecoder* d, uint32_t n) {
    d->inputPos += (d->inputBit + n) >> 3;
    d->inputBit = (d->inputBit + n) & 7;
}

namespace {

// Reads k bits (1..16) as a number, most significant first.
uint32_t ReadBits(LzDecoder* d, uint32_t k) {
    const uint32_t v = PeekBits(d) >> (16 - k);
    SkipBits(d, k);
    return v;
}

}  // namespace

void BuildCodeTable(const uint8_t* lengths, CodeTable* table, uint32_t count) {
    uint32_t perLength[16] = {};
    for (uint32_t i = 0; i < count; i++) perLength[lengths[i] & 15]++;
    perLength[0] = 0;  // symbols without a code take no place

    uint32_t next[16] = {};
    uint32_t n = 0;
    table->limit[0] = 0;
    table->firstPosition[0] = 0;
    for (uint32_t k = 1; k < 16; k++) {
        n = (n + perLength[k]) * 2;
        const uint32_t m = n << (15 - k);
        // Over-full codes pass 0xFFFF; clamping keeps every 16-bit value below
        // some limit, so decoding always ends on a length.
        table->limit[k] = m > 0xFFFF ? 0xFFFF : m;
        table->firstPosition[k] = table->firstPosition[k - 1] + perLength[k - 1];
        next[k] = table->firstPosition[k];
    }
    // Entries past the coded symbols keep what an earlier build left there.
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t len = lengths[i] & 15;
        if (len != 0) table->symbol[next[len]++] = i;
    }
    table->symbolCount = count;
}

namespace {

// The symbol list entry of the code of length n into which w falls.
uint32_t SymbolAt(const CodeTable* table, uint32_t n, uint32_t w) {
    uint32_t index = table->firstPosition[n] + ((w - table->limit[n - 1]) >> (16 - n));
    // Incomplete and over-full codes can point past the alphabet.
    if (index >= table->symbolCount) index = 0;
    return table->symbol[index];
}

}  // namespace

// Not inlined: two callers, neither of them hot enough to pay in stub size.
__attribute__((noinline)) uint32_t SymbolFor(const CodeTable* table, uint32_t w, uint32_t* length) {
    w &= 0xFFFE;
    const uint32_t* limit = table->limit;
    uint32_t n;
    if (w < limit[8]) {
        if (w < limit[4]) {
            if (w < limit[2])
                n = w < limit[1] ? 1 : 2;
            else
                n = w < limit[3] ? 3 : 4;
        } else {
            if (w < limit[6])
                n = w < limit[5] ? 5 : 6;
            else
                n = w < limit[7] ? 7 : 8;
        }
    } else if (w < limit[12]) {
        if (w < limit[10])
            n = w < limit[9] ? 9 : 10;
        else
            n = w < limit[11] ? 11 : 12;
    } else if (w >= limit[14]) {
        n = 15;
    } else {
        n = w < limit[13] ? 13 : 14;
    }
    *length = n;
    return SymbolAt(table, n, w);
}

uint32_t DecodeSymbol(LzDecoder* d, const CodeTable* table) {
    uint32_t n;
    const uint32_t symbol = SymbolFor(table, PeekBits(d), &n);
    SkipBits(d, n);
    return symbol;
}

namespace {

uint32_t MakeEntry(uint32_t symbol, uint32_t length, const ExtraBits* extra) {
    return length << kEntryLengthShift | extra->Of(symbol) << kEntryExtraShift | symbol;
}

}  // namespace

__attribute__((noinline)) void BuildLookupTable(const CodeTable* table, uint32_t* lookup, uint32_t bits,
                                                const ExtraBits* extra) {
    // Codes of length k take the peeks from limit[k - 1] up to limit[k];
    // a limit of 0xFFFF takes all the rest.
    const uint32_t size = 1u << bits;
    uint32_t p = 0;
    for (uint32_t k = 1; k <= bits; k++) {
        const uint32_t end = table->limit[k] >= 0xFFFF ? size : table->limit[k] >> (16 - bits);
        for (; p < end; p++) lookup[p] = MakeEntry(SymbolAt(table, k, p << (16 - bits)), k, extra);
    }
    for (; p < size; p++) lookup[p] = 0;
}

uint32_t LongCodeEntry(const CodeTable* table, uint32_t w, const ExtraBits* extra) {
    uint32_t n;
    const uint32_t symbol = SymbolFor(table, w, &n);
    return MakeEntry(symbol, n, extra);
}

void BuildLookupTables(LzDecoder* d) {
    // One call in a loop, so that compilers make no copy of the build per table.
    const struct {
        const CodeTable* table;
        uint32_t* lookup;
        uint32_t bits;
        const ExtraBits* extra;
    } lookups[] = {
        {&d->mainTable, d->mainLookup, kMainLookupBits, &kMainExtraBits},
        {&d->distanceTable, d->distanceLookup, kDistanceLookupBits, &kDistanceExtraBits},
        {&d->lengthTable, d->lengthLookup, kLengthLookupBits, &kLengthExtraBits},
    };
    for (const auto& l : lookups) BuildLookupTable(l.table, l.lookup, l.bits, l.extra);
}

void ReadTables(LzDecoder* d) {
    if (d->inputPos > kTablesEntryRefill) FillInput(d, false);
    const uint32_t h = PeekBits(d);
    d->audioBlock = (h & 0x8000) != 0;
    if ((h & 0x4000) == 0) memset(d->savedLengths, 0, sizeof d->savedLengths);
    SkipBits(d, 2);

    uint32_t total = kLzTotal;
    if (d->audioBlock) {
        // An audio block ends its entry (audio is not decoded): its lengths
        // are read only so that the entry stops where the header does.
        total = (((h >> 12) & 3) + 1) * kAudioSymbols;
        SkipBits(d, 2);
    }

    uint8_t pre[kPreSymbols];
    for (uint32_t i = 0; i < kPreSymbols; i++) pre[i] = static_cast<uint8_t>(ReadBits(d, 4));
    BuildCodeTable(pre, &d->preTable, kPreSymbols);

    // Lengths past the total stay 0 and are saved as 0 (see below).
    uint8_t newLengths[kSavedLengthCount] = {};
    uint32_t i = 0;
    while (i < total) {
        if (d->inputPos > kTablesSymbolRefill) FillInput(d, false);
        const uint32_t s = DecodeSymbol(d, &d->preTable);
        if (s <= 15) {
            newLengths[i] = (d->savedLengths[i] + s) & 15;
            i++;
            continue;
        }
        uint32_t run;
        uint8_t value = 0;
        if (s == 16) {
            run = ReadBits(d, 2) + 3;
            // At position 0 there is no previous length: the run repeats 0.
            value = i > 0 ? newLengths[i - 1] : 0;
        } else if (s == 17) {
            run = ReadBits(d, 3) + 3;
        } else {
            run = ReadBits(d, 7) + 11;
        }
        // A run stops at the total; the rest of its count is dropped.
        while (run > 0 && i < total) {
            newLengths[i++] = value;
            run--;
        }
    }

    if (!d->audioBlock) {
        BuildCodeTable(newLengths, &d->mainTable, kMainSymbols);
        BuildCodeTable(newLengths + kMainSymbols, &d->distanceTable, kDistanceSymbols);
        BuildCodeTable(newLengths + kMainSymbols + kDistanceSymbols, &d->lengthTable, kLengthSymbols);
    }
    // All 1028 saved lengths are replaced, those past the total by 0: a later
    // header with a larger total that adds to them (audio after LZ) starts
    // from zero there, never from lengths left by an older header.
    memcpy(d->savedLengths, newLengths, sizeof d->savedLengths);
}

void ReadTrailingTables(LzDecoder* d) {
    // Fewer than five real bytes left: no header follows. After a refill that
    // delivered nothing the bytes moved to the front still count (inputEnd):
    // a header may sit there.
    if (static_cast<int64_t>(d->inputEnd) < static_cast<int64_t>(d->inputPos) + 5) return;
    // An audio block in force has ended the entry before it got here.
    if (DecodeSymbol(d, &d->mainTable) == kSymbolNewTables) ReadTables(d);
}
