// Differential fuzz target: the engine's decoder against the plain reference
// decoder (tests/decoder) on the same input, in memory. The input is
// fuzz_decode's: unpacked size (3 bytes, little-endian, the low 22 bits used),
// flags (bit 0: decode the same packed data again as a solid continuation,
// bit 1: start the first entry as solid), then one entry's packed data. After
// every entry both must have flushed the same bytes in the same number of
// pieces and be left with the same state and window; any difference aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decoder_compare.h"
#include "engine/checksum.h"
#include "engine/context.h"
#include "engine/decoder.h"
#include "reference_decoder.h"

namespace {

struct Side {
    ExtractContext* ctx;
    uint8_t* window;
    GrowBuffer out;
};

Side* Sides() {
    static Side* sides = [] {
        Side* fresh = new Side[2]();
        for (int i = 0; i < 2; i++) {
            fresh[i].window = static_cast<uint8_t*>(AllocZeroed(kWindowSize));
            GrowBufferInit(&fresh[i].out);
        }
        return fresh;
    }();
    return sides;
}

void DecodeOne(Side* side, void (*decode)(ExtractContext*, uint8_t*, int), const uint8_t* packed,
               size_t n, uint32_t unpacked, int solid) {
    ExtractContext* ctx = side->ctx;
    FILE* in = fmemopen(const_cast<uint8_t*>(packed), n ? n : 1, "rb");
    if (!in) abort();
    ctx->archive = in;
    ctx->remainingPacked = static_cast<uint32_t>(n);
    ctx->remainingUnpacked = static_cast<int32_t>(unpacked);
    ctx->dataChecksum = 0xFFFFFFFFu;
    ctx->audioSeen = 0;
    ctx->inputExhausted = 0;
    GrowBufferReset(&side->out);
    ctx->memoryOutput = &side->out;
    decode(ctx, side->window, solid);
    fclose(in);
    ctx->archive = nullptr;
}

void Compare(const Side& fast, const Side& reference) {
    const GrowBuffer& a = fast.out;
    const GrowBuffer& b = reference.out;
    if (a.length != b.length || a.appendCount != b.appendCount ||
        (a.length && memcmp(a.data, b.data, a.length) != 0)) {
        fprintf(stderr, "output differs: %u bytes in %u pieces, the reference %u in %u\n", a.length,
                a.appendCount, b.length, b.appendCount);
        abort();
    }
    const std::string field = DecoderStateDifference(fast.ctx, reference.ctx);
    if (!field.empty()) {
        fprintf(stderr, "state differs: %s\n", field.c_str());
        abort();
    }
    if (memcmp(fast.window, reference.window, kWindowSize) != 0) {
        fprintf(stderr, "window differs\n");
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    Side* sides = Sides();
    for (int i = 0; i < 2; i++) {
        // A fresh context per input, as an extraction run has.
        ExtractContext* ctx = static_cast<ExtractContext*>(AllocZeroed(sizeof(ExtractContext)));
        for (int t = 0; t < 4; t++) ctx->audioTableRefs[t] = &ctx->audioTables[t];
        BuildCrcTable(ctx);
        ctx->archiveFormat = 2;
        sides[i].ctx = ctx;
    }
    const uint32_t unpacked = (data[0] | (data[1] << 8) | (data[2] << 16)) & 0x3FFFFF;
    const int rounds = (data[3] & 1) ? 2 : 1;
    for (int round = 0; round < rounds; round++) {
        const int solid = round > 0 || (data[3] & 2) ? 1 : 0;
        DecodeOne(&sides[0], DecodeEntry, data + 4, size - 4, unpacked, solid);
        DecodeOne(&sides[1], RefDecodeEntry, data + 4, size - 4, unpacked, solid);
        Compare(sides[0], sides[1]);
    }
    for (int i = 0; i < 2; i++) {
        // Every byte written since the window was last clear lies below windowUsed.
        const uint32_t used = sides[i].ctx->windowUsed;
        memset(sides[i].window, 0, used < kWindowSize ? used : kWindowSize);
        FreeAndClear(&sides[i].ctx);
    }
    return 0;
}
