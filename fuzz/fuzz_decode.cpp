// Decompressor fuzz target, in memory: the input is one entry's packed data
// behind a four-byte prefix, fed straight to DecodeEntry through the driver's
// ReadPacked and WriteUnpacked. Prefix: unpacked size (3 bytes, little-endian,
// the low 22 bits used: up to 4 MiB), then flags: bit 0 decodes the same
// packed data a second time as a solid continuation, bit 1 starts the first
// entry as solid.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/context.h"
#include "engine/decoder.h"
#include "engine/driver.h"

namespace {

struct Decoder {
    ExtractContext* ctx;
    uint8_t* window;
    GrowBuffer out;
};

Decoder* Instance() {
    static Decoder* d = [] {
        Decoder* fresh = new Decoder();
        fresh->window = static_cast<uint8_t*>(AllocZeroed(kWindowSize));
        GrowBufferInit(&fresh->out);
        return fresh;
    }();
    return d;
}

// Decodes one entry and checks what must hold for any input: the output is
// the size plus at most one match's surplus.
void DecodeOne(Decoder* d, const uint8_t* packed, size_t n, uint32_t unpacked, int solid) {
    ExtractContext* ctx = d->ctx;
    FILE* in = fmemopen(const_cast<uint8_t*>(packed), n ? n : 1, "rb");
    if (!in) return;
    ctx->archive = in;
    PrepareEntry(ctx, static_cast<uint32_t>(n), unpacked);
    GrowBufferReset(&d->out);
    ctx->memoryOutput = &d->out;
    DecodeEntry(ctx, d->window, solid);
    fclose(in);
    ctx->archive = nullptr;
    if (d->out.length > unpacked + kLargestMatch - 1) abort();
    if (ctx->remainingUnpacked >= 0 && !ctx->audioSeen && !ctx->inputExhausted) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    Decoder* d = Instance();
    // A fresh context and a zero window per input, as an extraction run has.
    d->ctx = CreateExtractContext();
    if (!d->ctx) return 0;
    ExtractContext* ctx = d->ctx;

    const uint32_t unpacked = (data[0] | (data[1] << 8) | (data[2] << 16)) & 0x3FFFFF;
    DecodeOne(d, data + 4, size - 4, unpacked, (data[3] & 2) ? 1 : 0);
    if (data[3] & 1) DecodeOne(d, data + 4, size - 4, unpacked, 1);
    // Every byte written since the window was last clear lies below windowUsed.
    memset(d->window, 0, ctx->windowUsed < kWindowSize ? ctx->windowUsed : kWindowSize);
    FreeAndClear(&d->ctx);
    return 0;
}
