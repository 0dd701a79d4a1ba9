// The decompressor as first written, step by step from the format's rules:
// the oracle that the engine's fast decoder and its tests are compared with.
// Its code is kept as it was (only the names carry a Ref prefix, so that it
// links beside the engine); do not speed it up.
#include "reference_decoder.h"

#include <cstring>

#include "engine/decoder.h"
#include "engine/driver.h"

namespace {

void RefCopyMatch(ExtractContext* ctx);

void RefFillInput(ExtractContext* ctx, int first) {
    if (first) {
        const uint32_t n = ReadPacked(ctx, ctx->inputBuffer, kInputBufferSize);
        ctx->inputTop = n;
        ctx->inputPos = 0;
        ctx->inputEnd = static_cast<int32_t>(n);
        return;
    }
    memmove(ctx->inputBuffer, ctx->inputBuffer + kRefillRead, kRefillKeep);
    ctx->inputPos &= kRefillKeep - 1;
    const uint32_t n = ReadPacked(ctx, ctx->inputBuffer + kRefillKeep, kRefillRead);
    if (n > 0) {
        ctx->inputTop = n + kRefillKeep;
        ctx->inputEnd = static_cast<int32_t>(ctx->inputTop);
    } else {
        // Nothing more: inputTop now marks the read position, but the bytes
        // just moved to the front are still real up to the old end.
        ctx->inputTop = ctx->inputPos;
        ctx->inputEnd -= static_cast<int32_t>(kRefillRead);
    }
}

bool RefInputUsedUp(const ExtractContext* ctx) {
    const int64_t consumed = static_cast<int64_t>(ctx->inputPos) * 8 + ctx->inputBit;
    return consumed > static_cast<int64_t>(ctx->inputEnd) * 8;
}

uint32_t RefPeekBits(ExtractContext* ctx) {
    const uint8_t* p = ctx->inputBuffer + ctx->inputPos;
    const uint32_t bits = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
    return (bits >> (8 - ctx->inputBit)) & 0xFFFF;
}

void RefSkipBits(ExtractContext* ctx, uint32_t n) {
    ctx->inputPos += (ctx->inputBit + n) >> 3;
    ctx->inputBit = (ctx->inputBit + n) & 7;
}

// Reads k bits (1..16) as a number, most significant first.
uint32_t RefReadBits(ExtractContext* ctx, uint32_t k) {
    const uint32_t v = RefPeekBits(ctx) >> (16 - k);
    RefSkipBits(ctx, k);
    return v;
}

void RefBuildCodeTable(const uint8_t* lengths, CodeTable* table, uint32_t count) {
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

uint32_t RefDecodeSymbol(ExtractContext* ctx, CodeTable* table) {
    const uint32_t w = RefPeekBits(ctx) & 0xFFFE;
    const uint32_t* limit = table->limit;
    uint32_t n;
    if (w < limit[8]) {
        if (w < limit[4]) {
            if (w < limit[2]) n = w < limit[1] ? 1 : 2;
            else n = w < limit[3] ? 3 : 4;
        } else {
            if (w < limit[6]) n = w < limit[5] ? 5 : 6;
            else n = w < limit[7] ? 7 : 8;
        }
    } else if (w < limit[12]) {
        if (w < limit[10]) n = w < limit[9] ? 9 : 10;
        else n = w < limit[11] ? 11 : 12;
    } else if (w >= limit[14]) {
        n = 15;
    } else {
        n = w < limit[13] ? 13 : 14;
    }
    RefSkipBits(ctx, n);
    uint32_t index = table->firstPosition[n] + ((w - limit[n - 1]) >> (16 - n));
    // Incomplete and over-full codes can point past the alphabet.
    if (index >= table->symbolCount) index = 0;
    return table->symbol[index];
}

void RefReadTables(ExtractContext* ctx) {
    if (ctx->inputPos > kTablesEntryRefill) RefFillInput(ctx, 0);
    const uint32_t h = RefPeekBits(ctx);
    ctx->audioBlock = h & 0x8000;
    if ((h & 0x4000) == 0) memset(ctx->savedLengths, 0, sizeof ctx->savedLengths);
    RefSkipBits(ctx, 2);

    uint32_t total = kLzTotal;
    if (ctx->audioBlock) {
        ctx->channelCount = static_cast<int32_t>((h >> 12) & 3) + 1;
        if (ctx->currentChannel >= ctx->channelCount) ctx->currentChannel = 0;
        RefSkipBits(ctx, 2);
        total = static_cast<uint32_t>(ctx->channelCount) * kAudioSymbols;
    }

    uint8_t pre[kPreSymbols];
    for (uint32_t i = 0; i < kPreSymbols; i++) pre[i] = static_cast<uint8_t>(RefReadBits(ctx, 4));
    RefBuildCodeTable(pre, &ctx->preTable, kPreSymbols);

    // Lengths past the total stay 0 and are saved as 0 (see below).
    uint8_t newLengths[kSavedLengthCount] = {};
    uint32_t i = 0;
    while (i < total) {
        if (ctx->inputPos > kTablesSymbolRefill) RefFillInput(ctx, 0);
        const uint32_t s = RefDecodeSymbol(ctx, &ctx->preTable);
        if (s <= 15) {
            newLengths[i] = (ctx->savedLengths[i] + s) & 15;
            i++;
            continue;
        }
        uint32_t run;
        uint8_t value = 0;
        if (s == 16) {
            run = RefReadBits(ctx, 2) + 3;
            // At position 0 there is no previous length: the run repeats 0.
            value = i > 0 ? newLengths[i - 1] : 0;
        } else if (s == 17) {
            run = RefReadBits(ctx, 3) + 3;
        } else {
            run = RefReadBits(ctx, 7) + 11;
        }
        // A run stops at the total; the rest of its count is dropped.
        while (run > 0 && i < total) {
            newLengths[i++] = value;
            run--;
        }
    }

    if (ctx->audioBlock) {
        for (int32_t c = 0; c < ctx->channelCount; c++)
            RefBuildCodeTable(newLengths + c * kAudioSymbols, ctx->audioTableRefs[c], kAudioSymbols);
    } else {
        RefBuildCodeTable(newLengths, &ctx->mainTable, kMainSymbols);
        RefBuildCodeTable(newLengths + kMainSymbols, &ctx->distanceTable, kDistanceSymbols);
        RefBuildCodeTable(newLengths + kMainSymbols + kDistanceSymbols, &ctx->lengthTable,
                       kLengthSymbols);
    }
    // All 1028 saved lengths are replaced, those past the total by 0: a later
    // header with a larger total that adds to them (audio after LZ) starts
    // from zero there, never from lengths left by an older header.
    memcpy(ctx->savedLengths, newLengths, sizeof ctx->savedLengths);
}

void RefReadTrailingTables(ExtractContext* ctx) {
    // Fewer than five real bytes left: no header follows. The test counts the
    // real bytes (inputEnd), not inputTop: after a refill that delivered
    // nothing inputTop equals the read position and would hide a header that
    // sits in the bytes moved to the front.
    if (static_cast<int64_t>(ctx->inputEnd) < static_cast<int64_t>(ctx->inputPos) + 5) return;
    if (ctx->audioBlock) {
        if (RefDecodeSymbol(ctx, ctx->audioTableRefs[ctx->currentChannel]) == 256) RefReadTables(ctx);
    } else {
        if (RefDecodeSymbol(ctx, &ctx->mainTable) == kSymbolNewTables) RefReadTables(ctx);
    }
}

// extra(b): b bits as a number, nothing for b = 0.
uint32_t RefExtra(ExtractContext* ctx, uint32_t bits) {
    if (bits == 0) return 0;
    const uint32_t v = RefPeekBits(ctx) >> (16 - bits);
    RefSkipBits(ctx, bits);
    return v;
}

// Symbols 270..297: a new length slot, its extra bits, then the distance.
void RefNewMatch(ExtractContext* ctx, uint32_t s) {
    const uint32_t k = s - kSymbolMatch;
    ctx->matchLength = static_cast<int32_t>(kLengthBase[k] + 3 + RefExtra(ctx, kLengthBits[k]));
    const uint32_t d = RefDecodeSymbol(ctx, &ctx->distanceTable);
    ctx->matchDistance = kDistanceBase[d] + 1 + RefExtra(ctx, kDistanceBits[d]);
    if (ctx->matchDistance >= 0x2000) ctx->matchLength++;
    if (ctx->matchDistance >= 0x40000) ctx->matchLength++;
    RefCopyMatch(ctx);
}

// Symbols 257..260: a distance from the ring (taken before the length is read).
void RefOldDistanceMatch(ExtractContext* ctx, uint32_t s) {
    ctx->matchDistance = ctx->oldDistances[(ctx->oldDistanceCount - (s - 256)) & 3];
    const uint32_t l = RefDecodeSymbol(ctx, &ctx->lengthTable);
    ctx->matchLength = static_cast<int32_t>(kLengthBase[l] + 2 + RefExtra(ctx, kLengthBits[l]));
    if (ctx->matchDistance >= 0x101) ctx->matchLength++;
    if (ctx->matchDistance >= 0x2000) ctx->matchLength++;
    if (ctx->matchDistance >= 0x40000) ctx->matchLength++;
    RefCopyMatch(ctx);
}

// Symbols 261..268: length 2 at a short distance.
void RefShortMatch(ExtractContext* ctx, uint32_t s) {
    const uint32_t k = s - kSymbolShortMatch;
    ctx->matchDistance = kShortBase[k] + 1 + RefExtra(ctx, kShortBits[k]);
    ctx->matchLength = 2;
    RefCopyMatch(ctx);
}

void RefNoteWindowUse(ExtractContext* ctx, uint32_t end) {
    if (end > ctx->windowUsed) ctx->windowUsed = end;
}

// After a table header: one read past the packed data came from stale bytes
// and is no header at all (so it says nothing about audio); an audio header
// ends the entry, as audio blocks are not decoded.
bool RefStopAfterTables(ExtractContext* ctx) {
    if (RefInputUsedUp(ctx)) {
        ctx->inputExhausted = 1;
        return true;
    }
    if (ctx->audioBlock) {
        ctx->audioSeen = 1;
        return true;
    }
    return false;
}

void RefResetDecoder(ExtractContext* ctx, int solid) {
    ctx->inputBit = 0;
    ctx->inputPos = 0;
    if (solid) return;
    ctx->currentChannel = 0;
    memset(ctx->oldDistances, 0, sizeof ctx->oldDistances);
    ctx->oldDistanceCount = 0;
    ctx->lastLength = 0;
    ctx->lastDistance = 0;
    // Bytes past windowUsed were never written since the last clear, so they
    // are already 0; clearing only the rest keeps runs of many small entries
    // from paying 1 MiB each.
    memset(ctx->lzWindow, 0, ctx->windowUsed < kWindowSize ? ctx->windowUsed : kWindowSize);
    ctx->windowUsed = 0;
    memset(ctx->savedLengths, 0, sizeof ctx->savedLengths);
    ctx->flushPos = 0;
    ctx->writePos = 0;
}

void RefCopyMatch(ExtractContext* ctx) {
    ctx->oldDistances[ctx->oldDistanceCount & 3] = ctx->matchDistance;
    ctx->lastDistance = ctx->matchDistance;
    ctx->oldDistanceCount++;
    ctx->lastLength = static_cast<uint32_t>(ctx->matchLength);
    ctx->remainingUnpacked -= ctx->matchLength;
    // Byte by byte: a distance shorter than the length repeats its bytes.
    uint8_t* window = ctx->lzWindow;
    uint32_t pos = ctx->writePos;
    for (int32_t i = 0; i < ctx->matchLength; i++) {
        window[pos] = window[(pos - ctx->matchDistance) & kWindowMask];
        pos = (pos + 1) & kWindowMask;
    }
    ctx->writePos = pos;
}

void RefFlushWindow(ExtractContext* ctx) {
    if (ctx->writePos < ctx->flushPos) {
        WriteUnpacked(ctx, ctx->lzWindow + ctx->flushPos, kWindowSize - ctx->flushPos);
        WriteUnpacked(ctx, ctx->lzWindow, ctx->writePos);
        ctx->windowUsed = kWindowSize;
    } else {
        WriteUnpacked(ctx, ctx->lzWindow + ctx->flushPos, ctx->writePos - ctx->flushPos);
        RefNoteWindowUse(ctx, ctx->writePos);
    }
    ctx->flushPos = ctx->writePos;
}

}  // namespace

void RefDecodeEntry(ExtractContext* ctx, uint8_t* window, int solid) {
    ctx->lzWindow = window;
    RefResetDecoder(ctx, solid);
    RefFillInput(ctx, 1);
    bool stopped;
    if (solid) {
        // The tables of the previous entry, or those it read at its end: if
        // they are audio tables this entry cannot be decoded either.
        stopped = ctx->audioBlock != 0;
        if (stopped) ctx->audioSeen = 1;
    } else {
        RefReadTables(ctx);
        stopped = RefStopAfterTables(ctx);
    }
    ctx->remainingUnpacked -= 1;

    while (!stopped && ctx->remainingUnpacked >= 0) {
        ctx->writePos &= kWindowMask;
        if (ctx->inputPos > kDecodeStepRefill) RefFillInput(ctx, 0);
        // Past the packed data the buffer holds stale bytes; decoding on
        // would only make garbage, and headers or empty repeats read from
        // them make no output, so the counter alone might never end the loop.
        if (RefInputUsedUp(ctx)) {
            ctx->inputExhausted = 1;
            stopped = true;
            break;
        }
        if (((ctx->flushPos - ctx->writePos) & kWindowMask) < kFlushMargin &&
            ctx->flushPos != ctx->writePos)
            RefFlushWindow(ctx);

        const uint32_t s = RefDecodeSymbol(ctx, &ctx->mainTable);
        if (s < 256) {
            ctx->lzWindow[ctx->writePos] = static_cast<uint8_t>(s);
            ctx->writePos++;
            ctx->remainingUnpacked--;
        } else if (s >= kSymbolMatch) {
            RefNewMatch(ctx, s);
        } else if (s == kSymbolNewTables) {
            RefReadTables(ctx);
            stopped = RefStopAfterTables(ctx);
        } else if (s == kSymbolRepeatLast) {
            ctx->matchLength = static_cast<int32_t>(ctx->lastLength);
            ctx->matchDistance = ctx->lastDistance;
            RefCopyMatch(ctx);
        } else if (s < kSymbolShortMatch) {
            RefOldDistanceMatch(ctx, s);
        } else {
            RefShortMatch(ctx, s);
        }
    }
    // After an early stop the bytes ahead are audio data or stale, not a
    // trailing header.
    if (!stopped) RefReadTrailingTables(ctx);
    RefFlushWindow(ctx);
}
