// The LZ decoding loop of the version-2.0 decompressor: main symbols, match
// copying, the distance history and the 1 MiB window with its flushing.
//
// Two paths run the loop's steps: DecodeStep, every step exactly as the format
// describes it, and DecodeFast (see there), the common steps with the state in
// locals. Tried for the fast path and dropped:
//  - a 64-bit peek loaded at the bit position for every step instead of a bit
//    buffer: the load sat on the chain from one symbol to the next;
//  - lookup entries of symbol and code length only, with the extra-bit counts
//    read from the slot tables: two more dependent loads per match;
//  - matches copied by 8-byte words with exact ends: slower than 16-byte
//    pieces with the 16 bytes after the match kept and put back;
//  - the 64-bit peek assembled from single bytes: compilers kept eight loads;
//  - a third literal per refill, main lookups of 10 or 12 bits instead of 11:
//    no measurable difference;
//  - (figures from here on: instructions of parts_bench's decode of the
//    corpus at the default level, under cachegrind) the last length and
//    distance kept in the decoder's state instead of locals: +0.6 %, the
//    stores of every match cost more than the register they free;
//  - an output pointer in place of the window index: +1.9 %, the copy needs
//    the index back;
//  - extra bits taken as (bits >> (64 - code and extra bits)) & mask instead
//    of the two shifts around the code: +5.6 %.
// Built with -O2 the loop runs as fast as with -O3; with -Os, a fifth slower.
#include <cstring>

#include "engine/decoder.h"

namespace {

// extra(b): b bits as a number, nothing for b = 0.
uint32_t Extra(LzDecoder* d, uint32_t bits) {
    if (bits == 0) return 0;
    const uint32_t v = PeekBits(d) >> (16 - bits);
    SkipBits(d, bits);
    return v;
}

// Symbols 270..297: a new length slot, its extra bits, then the distance.
void NewMatch(LzDecoder* d, uint32_t s) {
    const uint32_t k = s - kSymbolMatch;
    uint32_t length = kLengthBase[k] + 3 + Extra(d, kLengthBits[k]);
    const uint32_t slot = DecodeSymbol(d, &d->distanceTable);
    const uint32_t distance = kDistanceBase[slot] + 1 + Extra(d, kDistanceBits[slot]);
    length += MatchLengthBonus(distance);
    CopyMatch(d, length, distance);
}

// Symbols 257..260: a distance from the ring (taken before the length is read).
void OldDistanceMatch(LzDecoder* d, uint32_t s) {
    const uint32_t distance = d->oldDistances[(d->oldDistanceCount - (s - 256)) & 3];
    const uint32_t slot = DecodeSymbol(d, &d->lengthTable);
    uint32_t length = kLengthBase[slot] + 2 + Extra(d, kLengthBits[slot]);
    length += RepLengthBonus(distance);
    CopyMatch(d, length, distance);
}

// Symbols 261..268: length 2 at a short distance.
void ShortMatch(LzDecoder* d, uint32_t s) {
    const uint32_t k = s - kSymbolShortMatch;
    CopyMatch(d, 2, kShortBase[k] + 1 + Extra(d, kShortBits[k]));
}

void NoteWindowUse(LzDecoder* d, uint32_t end) {
    if (end > d->windowUsed) d->windowUsed = end;
}

// After a table header: whether the entry stops there. One read past the
// packed data came from stale bytes and is no header at all (so it says
// nothing about audio); an audio header ends the entry, as audio blocks are
// not decoded.
bool StopAfterTables(const LzDecoder* d, DecodeOutcome* outcome) {
    if (InputUsedUp(d)) {
        *outcome = DECODE_INPUT_ENDED;
        return true;
    }
    if (d->audioBlock) {
        *outcome = DECODE_AUDIO;
        return true;
    }
    return false;
}

}  // namespace

void ResetDecoder(LzDecoder* d, bool solid) {
    d->inputBit = 0;
    d->inputPos = 0;
    if (solid) return;
    memset(d->oldDistances, 0, sizeof d->oldDistances);
    d->oldDistanceCount = 0;
    d->lastLength = 0;
    d->lastDistance = 0;
    // Bytes past windowUsed were never written since the last clear, so they
    // are already 0; clearing only the rest keeps runs of many small entries
    // from paying 1 MiB each.
    memset(d->window, 0, d->windowUsed < kWindowSize ? d->windowUsed : kWindowSize);
    d->windowUsed = 0;
    memset(d->savedLengths, 0, sizeof d->savedLengths);
    d->flushPos = 0;
    d->writePos = 0;
}

void CopyMatch(LzDecoder* d, uint32_t length, uint32_t distance) {
    d->oldDistances[d->oldDistanceCount & 3] = distance;
    d->lastDistance = distance;
    d->oldDistanceCount++;
    d->lastLength = length;
    d->remainingUnpacked -= static_cast<int32_t>(length);
    // Byte by byte: a distance shorter than the length repeats its bytes.
    uint8_t* window = d->window;
    uint32_t pos = d->writePos;
    for (uint32_t i = 0; i < length; i++) {
        window[pos] = window[(pos - distance) & kWindowMask];
        pos = (pos + 1) & kWindowMask;
    }
    d->writePos = pos;
}

void FlushWindow(LzDecoder* d) {
    const UnpackedSink& sink = d->sink;
    if (d->writePos < d->flushPos) {
        sink.write(sink.context, d->window + d->flushPos, kWindowSize - d->flushPos);
        sink.write(sink.context, d->window, d->writePos);
        d->windowUsed = kWindowSize;
    } else {
        sink.write(sink.context, d->window + d->flushPos, d->writePos - d->flushPos);
        NoteWindowUse(d, d->writePos);
    }
    d->flushPos = d->writePos;
}

namespace {

// ---- The fast path -----------------------------------------------------------
//
// DecodeFast runs the steps of the LZ loop with the decoder's state in locals
// for as long as a step cannot meet any of the loop's edge cases: it starts no
// step that could need a refill of the input buffer, read past the entry's
// real packed bytes, wrap the write position or call for a flush. Those steps,
// and table headers, are left to DecodeStep, which runs them exactly as the
// format describes; the two write the same bytes and leave the same state.
// (A differential test and fuzz target hold the whole decoder against an
// independent reference, tests/decoder/reference_decoder.h.)

// The stream as a 64-bit buffer, most significant bit first: its top `avail`
// bits are the next ones to consume; the bits below them are 0 or the
// stream's following bits. Position invariant: bits consumed = next * 8 - avail.
struct WideBits {
    uint64_t bits;
    uint32_t avail;
    const uint8_t* next;  // the next byte not yet counted in avail

    // Tops the buffer up to 56..63 bits with one load.
    void Refill() {
        uint64_t v;
        memcpy(&v, next, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        v = __builtin_bswap64(v);
#elif !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
#error "unknown byte order"
#endif
        bits |= v >> avail;
        next += 7 - (avail >> 3);
        avail |= 56;
    }
    uint32_t Position(const uint8_t* start) const { return static_cast<uint32_t>(next - start) * 8 - avail; }
    void Consume(uint32_t n) {
        bits <<= n;
        avail -= n;
    }
    // Consumes the code of a lookup entry's symbol and its extra bits (0..16);
    // returns the extra bits as a number.
    uint32_t TakeSymbol(uint32_t entry) {
        const uint32_t n = EntryLength(entry);
        const uint32_t extra = EntryExtraBits(entry);
        const uint32_t v = static_cast<uint32_t>(((bits << n) >> 1) >> (63 - extra));
        Consume(n + extra);
        return v;
    }
};
constexpr uint32_t kRefilledBits = 56;

// Bit budgets of the fast step. A refill at its start serves the main symbol
// and a length slot's fields; a second one before the distance of a new
// match serves the distance and the next step's main lookup, which is made
// before that step's refill. A code longer than its lookup is decoded after a
// refill, from 16 bits.
template <size_t N>
constexpr uint32_t Largest(const std::array<uint8_t, N>& counts) {
    uint32_t most = 0;
    for (const uint8_t c : counts) most = c > most ? c : most;
    return most;
}
constexpr uint32_t kLengthExtra = Largest(kLengthBits);                             // 5
constexpr uint32_t kShortExtra = Largest(kShortBits);                               // 6
constexpr uint32_t kDistanceExtra = Largest(kDistanceBits);                         // 16
static_assert(kMaxCodeBits + 2 * kMainLookupBits <= kRefilledBits);                 // two literals
static_assert(kMaxCodeBits + kShortExtra + kMainLookupBits <= kRefilledBits);       // short distance
static_assert(2 * kMaxCodeBits + kLengthExtra + kMainLookupBits <= kRefilledBits);  // repeated distance
static_assert(kMaxCodeBits + kLengthExtra + kDistanceLookupBits <= kRefilledBits);  // new match: length,
static_assert(kMaxCodeBits + kDistanceExtra + kMainLookupBits <= kRefilledBits);    // then distance
// Every load stays inside the input buffer: a step starts at or below the
// refill threshold, its second refill comes after a main symbol and a length
// slot's bits, and the buffer runs up to 63 bits ahead of the position.
constexpr uint32_t kLastLoadEnd =
    ((kDecodeStepRefill * 8 + 7) + kMaxCodeBits + kLengthExtra + 63) / 8 + sizeof(uint64_t);
static_assert(kLastLoadEnd <= kInputBufferSize);

// A main lookup entry that is a literal (of at most kMainLookupBits bits).
inline bool IsShortLiteral(uint32_t entry) { return entry != 0 && EntrySymbol(entry) < 256; }

inline void Copy16(uint8_t* dst, const uint8_t* src) { memcpy(dst, src, 16); }

// Room the fast copy needs past a match's end (see CopyWithin).
constexpr uint32_t kCopySlack = 16;

// CopyWithin's less frequent cases, out of the loop to keep the setup stub
// small: a run of one byte, a source apart from the destination (before it or
// wrapping at the window's end), and byte by byte, as CopyMatch does, where
// source and destination overlap.
__attribute__((noinline)) void CopyOther(uint8_t* window, uint32_t writePos, uint32_t distance, uint32_t length) {
    uint8_t* dst = window + writePos;
    if (distance == 1 && writePos > 0) {
        memset(dst, dst[-1], length);
    } else if (distance >= length && distance <= kWindowSize - length) {
        const uint32_t from = (writePos - distance) & kWindowMask;
        const uint32_t first = length < kWindowSize - from ? length : kWindowSize - from;
        memcpy(dst, window + from, first);
        memcpy(dst + first, window, length - first);
    } else {
        for (uint32_t i = 0; i < length; i++) dst[i] = window[(writePos + i - distance) & kWindowMask];
    }
}

// CopyMatch's bytes for a destination that ends at least kCopySlack bytes
// before the window's end.
inline void CopyWithin(uint8_t* window, uint32_t writePos, uint32_t distance, uint32_t length) {
    // The common case, whether or not the source wraps at the window's end:
    // a source at least 16 bytes behind the destination or ahead of it, that
    // ends kCopySlack bytes before the window's end.
    const uint32_t from = (writePos - distance) & kWindowMask;
    if (distance < kCopySlack || distance > kWindowSize - kCopySlack || from > kWindowSize - kCopySlack - length)
        return CopyOther(window, writePos, distance, length);
    // 16-byte pieces, none of them overlapping its source: each reads bytes
    // that are already final (a source behind) or not yet written (ahead), as
    // a copy byte by byte would; the last one runs past the match. The
    // window's bytes ahead of the write position are its oldest, which a
    // match may still reach one window back: the 16 after the match are kept
    // and put back.
    uint8_t* dst = window + writePos;
    const uint8_t* src = window + from;
    uint8_t ahead[kCopySlack];
    memcpy(ahead, dst + length, kCopySlack);
    // The first piece unconditionally: of a length 0 (a repeat before any
    // match) it writes only bytes that are put back.
    uint32_t i = 0;
    do {
        Copy16(dst + i, src + i);
        i += 16;
    } while (i < length);
    memcpy(dst + length, ahead, kCopySlack);
}

void DecodeFast(LzDecoder* d) {
    // Window: every step starts at or below writeEnd, so that its largest
    // match ends kCopySlack bytes before the window's end and at least
    // kFlushMargin bytes stay free.
    const uint32_t start = d->writePos;
    const uint32_t freeSpace = d->flushPos == start ? kWindowSize : (d->flushPos - start) & kWindowMask;
    constexpr uint32_t kLastStart = kWindowSize - kLargestMatch - kCopySlack;
    if (start > kLastStart || freeSpace < kFlushMargin) return;
    uint32_t writeEnd = start + freeSpace - kFlushMargin < kLastStart ? start + freeSpace - kFlushMargin : kLastStart;
    // The loop's own end: every step takes off remainingUnpacked what it
    // writes, so the counter is still 0 or more at writePos <= start + it.
    const int32_t remaining = d->remainingUnpacked;
    if (remaining < 0) return;
    if (static_cast<uint32_t>(remaining) < writeEnd - start) writeEnd = start + static_cast<uint32_t>(remaining);
    // Input: every step starts at or below posEnd, so that it needs no
    // refill and all its bits are real packed bytes.
    int64_t last = static_cast<int64_t>(d->inputEnd) * 8 - kDecodeStepBits;
    if (last > static_cast<int64_t>(kDecodeStepRefill) * 8 + 7) last = kDecodeStepRefill * 8 + 7;
    const uint32_t startPos = d->inputPos * 8 + d->inputBit;
    if (last < static_cast<int64_t>(startPos)) return;
    const uint32_t posEnd = static_cast<uint32_t>(last);
    // The loop tests the load pointer instead, which keeps the position's
    // arithmetic out of every step: the position is never past next * 8, so
    // next <= nextEnd holds only for steps that start at or below posEnd
    // less a longest code. A literal's step then leaves room for a second
    // one, which needs no test of its own.
    if (posEnd < kMaxCodeBits) return;
    const uint8_t* const input = d->inputBuffer;
    const uint8_t* const nextEnd = input + (posEnd - kMaxCodeBits) / 8;
    WideBits in{0, 0, input + (startPos >> 3)};
    in.Refill();
    in.Consume(startPos & 7);
    uint8_t* const window = d->window;
    uint32_t writePos = start;
    uint32_t count = d->oldDistanceCount;
    uint32_t lastLength = d->lastLength;
    uint32_t lastDistance = d->lastDistance;
    uint32_t entry = d->mainLookup[in.bits >> (64 - kMainLookupBits)];
    // Steps start below writeEnd, for the same room in the window.
    while (writePos < writeEnd && in.next <= nextEnd) {
        in.Refill();
        entry = FullEntry(entry, &d->mainTable, in.bits, &kMainExtraBits);
        const uint32_t s = EntrySymbol(entry);
        if (s < 256) {
            in.Consume(EntryLength(entry));
            window[writePos++] = static_cast<uint8_t>(s);
            entry = d->mainLookup[in.bits >> (64 - kMainLookupBits)];
            // A second literal from the same refill, as a step of its own.
            if (IsShortLiteral(entry)) {
                in.Consume(EntryLength(entry));
                window[writePos++] = static_cast<uint8_t>(entry);
                entry = d->mainLookup[in.bits >> (64 - kMainLookupBits)];
            }
            continue;
        }
        if (s == kSymbolNewTables) break;  // DecodeStep reads the header
        uint32_t length, distance;
        if (s >= kSymbolMatch) {
            length = kLengthBase[s - kSymbolMatch] + 3 + in.TakeSymbol(entry);
            uint32_t e = d->distanceLookup[in.bits >> (64 - kDistanceLookupBits)];
            in.Refill();
            e = FullEntry(e, &d->distanceTable, in.bits, &kDistanceExtraBits);
            distance = kDistanceBase[EntrySymbol(e)] + 1 + in.TakeSymbol(e);
            length += MatchLengthBonus(distance);
        } else if (s == kSymbolRepeatLast) {
            in.TakeSymbol(entry);
            length = lastLength;
            distance = lastDistance;
        } else if (s < kSymbolShortMatch) {
            in.TakeSymbol(entry);
            distance = d->oldDistances[(count - (s - 256)) & 3];
            const uint32_t e = FullEntry(d->lengthLookup[in.bits >> (64 - kLengthLookupBits)], &d->lengthTable, in.bits,
                                         &kLengthExtraBits);
            length = kLengthBase[EntrySymbol(e)] + 2 + in.TakeSymbol(e);
            length += RepLengthBonus(distance);
        } else {
            distance = kShortBase[s - kSymbolShortMatch] + 1 + in.TakeSymbol(entry);
            length = 2;
        }
        entry = d->mainLookup[in.bits >> (64 - kMainLookupBits)];
        d->oldDistances[count & 3] = distance;
        count++;
        lastDistance = distance;
        lastLength = length;
        CopyWithin(window, writePos, distance, length);
        writePos += length;
    }
    d->oldDistanceCount = count;
    d->lastLength = lastLength;
    d->lastDistance = lastDistance;
    d->writePos = writePos;
    d->remainingUnpacked = remaining - static_cast<int32_t>(writePos - start);
    const uint32_t pos = in.Position(input);
    d->inputPos = pos >> 3;
    d->inputBit = pos & 7;
}

// One step of the LZ loop with all its tests; true, with the outcome, when the
// entry stops early.
bool DecodeStep(LzDecoder* d, DecodeOutcome* outcome) {
    d->writePos &= kWindowMask;
    if (d->inputPos > kDecodeStepRefill) FillInput(d, false);
    // Past the packed data the buffer holds stale bytes; decoding on would
    // only make garbage, and headers or empty repeats read from them make no
    // output, so the counter alone might never end the loop.
    if (InputUsedUp(d)) {
        *outcome = DECODE_INPUT_ENDED;
        return true;
    }
    if (((d->flushPos - d->writePos) & kWindowMask) < kFlushMargin && d->flushPos != d->writePos) FlushWindow(d);

    const uint32_t s = DecodeSymbol(d, &d->mainTable);
    if (s < 256) {
        d->window[d->writePos] = static_cast<uint8_t>(s);
        d->writePos++;
        d->remainingUnpacked--;
    } else if (s >= kSymbolMatch) {
        NewMatch(d, s);
    } else if (s == kSymbolNewTables) {
        ReadTables(d);
        if (StopAfterTables(d, outcome)) return true;
        BuildLookupTables(d);
    } else if (s == kSymbolRepeatLast) {
        CopyMatch(d, d->lastLength, d->lastDistance);
    } else if (s < kSymbolShortMatch) {
        OldDistanceMatch(d, s);
    } else {
        ShortMatch(d, s);
    }
    return false;
}

}  // namespace

DecodeOutcome DecodeEntry(LzDecoder* d, uint32_t unpackedSize, bool solid) {
    ResetDecoder(d, solid);
    FillInput(d, true);
    DecodeOutcome outcome = DECODE_COMPLETE;
    bool stopped;
    if (solid) {
        // The tables of the previous entry, or those it read at its end: if
        // they are audio tables this entry cannot be decoded either.
        stopped = d->audioBlock;
        if (stopped) outcome = DECODE_AUDIO;
    } else {
        ReadTables(d);
        stopped = StopAfterTables(d, &outcome);
    }
    if (!stopped) BuildLookupTables(d);
    d->remainingUnpacked = static_cast<int32_t>(unpackedSize) - 1;

    while (!stopped && d->remainingUnpacked >= 0) {
        DecodeFast(d);
        if (d->remainingUnpacked < 0) break;
        stopped = DecodeStep(d, &outcome);
    }
    // After an early stop the bytes ahead are audio data or stale, not a
    // trailing header.
    if (!stopped) ReadTrailingTables(d);
    FlushWindow(d);
    return outcome;
}
