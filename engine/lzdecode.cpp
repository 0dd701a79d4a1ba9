// The LZ decoding loop of the version-2.0 decompressor: main symbols, match
// copying, the distance history and the 1 MiB window with its flushing.
#include <cstring>

#include "engine/decoder.h"
#include "engine/driver.h"

namespace {

// extra(b): b bits as a number, nothing for b = 0.
uint32_t Extra(ExtractContext* ctx, uint32_t bits) {
    if (bits == 0) return 0;
    const uint32_t v = PeekBits(ctx) >> (16 - bits);
    SkipBits(ctx, bits);
    return v;
}

// Symbols 270..297: a new length slot, its extra bits, then the distance.
void NewMatch(ExtractContext* ctx, uint32_t s) {
    const uint32_t k = s - kSymbolMatch;
    ctx->matchLength = static_cast<int32_t>(kLengthBase[k] + 3 + Extra(ctx, kLengthBits[k]));
    const uint32_t d = DecodeSymbol(ctx, &ctx->distanceTable);
    ctx->matchDistance = kDistanceBase[d] + 1 + Extra(ctx, kDistanceBits[d]);
    if (ctx->matchDistance >= 0x2000) ctx->matchLength++;
    if (ctx->matchDistance >= 0x40000) ctx->matchLength++;
    CopyMatch(ctx);
}

// Symbols 257..260: a distance from the ring (taken before the length is read).
void OldDistanceMatch(ExtractContext* ctx, uint32_t s) {
    ctx->matchDistance = ctx->oldDistances[(ctx->oldDistanceCount - (s - 256)) & 3];
    const uint32_t l = DecodeSymbol(ctx, &ctx->lengthTable);
    ctx->matchLength = static_cast<int32_t>(kLengthBase[l] + 2 + Extra(ctx, kLengthBits[l]));
    if (ctx->matchDistance >= 0x101) ctx->matchLength++;
    if (ctx->matchDistance >= 0x2000) ctx->matchLength++;
    if (ctx->matchDistance >= 0x40000) ctx->matchLength++;
    CopyMatch(ctx);
}

// Symbols 261..268: length 2 at a short distance.
void ShortMatch(ExtractContext* ctx, uint32_t s) {
    const uint32_t k = s - kSymbolShortMatch;
    ctx->matchDistance = kShortBase[k] + 1 + Extra(ctx, kShortBits[k]);
    ctx->matchLength = 2;
    CopyMatch(ctx);
}

void NoteWindowUse(ExtractContext* ctx, uint32_t end) {
    if (end > ctx->windowUsed) ctx->windowUsed = end;
}

// After a table header: one read past the packed data came from stale bytes
// and is no header at all (so it says nothing about audio); an audio header
// ends the entry, as audio blocks are not decoded.
bool StopAfterTables(ExtractContext* ctx) {
    if (InputUsedUp(ctx)) {
        ctx->inputExhausted = 1;
        return true;
    }
    if (ctx->audioBlock) {
        ctx->audioSeen = 1;
        return true;
    }
    return false;
}

}  // namespace

void ResetDecoder(ExtractContext* ctx, int solid) {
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

void CopyMatch(ExtractContext* ctx) {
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

void FlushWindow(ExtractContext* ctx) {
    if (ctx->writePos < ctx->flushPos) {
        WriteUnpacked(ctx, ctx->lzWindow + ctx->flushPos, kWindowSize - ctx->flushPos);
        WriteUnpacked(ctx, ctx->lzWindow, ctx->writePos);
        ctx->windowUsed = kWindowSize;
    } else {
        WriteUnpacked(ctx, ctx->lzWindow + ctx->flushPos, ctx->writePos - ctx->flushPos);
        NoteWindowUse(ctx, ctx->writePos);
    }
    ctx->flushPos = ctx->writePos;
}

void DecodeEntry(ExtractContext* ctx, uint8_t* window, int solid) {
    ctx->lzWindow = window;
    ResetDecoder(ctx, solid);
    FillInput(ctx, 1);
    bool stopped;
    if (solid) {
        // The tables of the previous entry, or those it read at its end: if
        // they are audio tables this entry cannot be decoded either.
        stopped = ctx->audioBlock != 0;
        if (stopped) ctx->audioSeen = 1;
    } else {
        ReadTables(ctx);
        stopped = StopAfterTables(ctx);
    }
    ctx->remainingUnpacked -= 1;

    while (!stopped && ctx->remainingUnpacked >= 0) {
        ctx->writePos &= kWindowMask;
        if (ctx->inputPos > kDecodeStepRefill) FillInput(ctx, 0);
        // Past the packed data the buffer holds stale bytes; decoding on
        // would only make garbage, and headers or empty repeats read from
        // them make no output, so the counter alone might never end the loop.
        if (InputUsedUp(ctx)) {
            ctx->inputExhausted = 1;
            stopped = true;
            break;
        }
        if (((ctx->flushPos - ctx->writePos) & kWindowMask) < kFlushMargin &&
            ctx->flushPos != ctx->writePos)
            FlushWindow(ctx);

        const uint32_t s = DecodeSymbol(ctx, &ctx->mainTable);
        if (s < 256) {
            ctx->lzWindow[ctx->writePos] = static_cast<uint8_t>(s);
            ctx->writePos++;
            ctx->remainingUnpacked--;
        } else if (s >= kSymbolMatch) {
            NewMatch(ctx, s);
        } else if (s == kSymbolNewTables) {
            ReadTables(ctx);
            stopped = StopAfterTables(ctx);
        } else if (s == kSymbolRepeatLast) {
            ctx->matchLength = static_cast<int32_t>(ctx->lastLength);
            ctx->matchDistance = ctx->lastDistance;
            CopyMatch(ctx);
        } else if (s < kSymbolShortMatch) {
            OldDistanceMatch(ctx, s);
        } else {
            ShortMatch(ctx, s);
        }
    }
    // After an early stop the bytes ahead are audio data or stale, not a
    // trailing header.
    if (!stopped) ReadTrailingTables(ctx);
    FlushWindow(ctx);
}
