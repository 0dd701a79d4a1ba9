// Decompressor fuzz target, in memory: the input is one entry's packed data
// behind a four-byte prefix, fed straight to the decoder (no archive, no
// driver). Prefix: unpacked size (3 bytes, little-endian, the low 22 bits
// used: up to 4 MiB), then flags: bit 0 decodes the same packed data a second
// time as a solid continuation, bit 1 starts the first entry as solid.
#include <cstdint>
#include <cstdlib>

#include "direct_decoder.h"

namespace {

// Decodes one entry and checks what must hold for any input: the output is
// the size plus at most one match's surplus, and an entry said to be
// complete has reached its size.
void DecodeOne(DirectDecoder* d, const uint8_t* packed, size_t n, uint32_t unpacked, bool solid) {
    const size_t written = d->Decode(packed, n, unpacked, solid).size();
    if (written > unpacked + kLargestMatch - 1) abort();
    if (d->outcome() == DECODE_COMPLETE && d->state()->remainingUnpacked >= 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    static DirectDecoder* d = new DirectDecoder();
    d->Reset();  // a fresh decoder and a zero window per input, as an extraction run has
    const uint32_t unpacked = (data[0] | (data[1] << 8) | (data[2] << 16)) & 0x3FFFFF;
    DecodeOne(d, data + 4, size - 4, unpacked, (data[3] & 2) != 0);
    if (data[3] & 1) DecodeOne(d, data + 4, size - 4, unpacked, true);
    return 0;
}
