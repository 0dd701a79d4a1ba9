// Differential fuzz target: the engine's decoder against the independent
// reference decoder of the tests (tests/decoder/reference_decoder.h) on the
// same input, in memory. The input is fuzz_decode's: unpacked size (3 bytes,
// little-endian, the low 22 bits used), flags (bit 0: decode the same packed
// data again as a solid continuation, bit 1: start the first entry as
// solid), then one entry's packed data. After every entry the two must agree
// as tests/decoder/decoder_agreement.h defines it; any disagreement aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decoder_agreement.h"
#include "direct_decoder.h"
#include "reference_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // Fresh decoders per input, as an extraction run has.
    static DirectDecoder* engine = new DirectDecoder();
    static ReferenceDecoder* reference = new ReferenceDecoder();
    engine->Reset();
    reference->Restart();
    const uint32_t unpacked = (data[0] | (data[1] << 8) | (data[2] << 16)) & 0x3FFFFF;
    const std::vector<uint8_t> packed(data + 4, data + size);
    const int rounds = (data[3] & 1) ? 2 : 1;
    for (int round = 0; round < rounds; round++) {
        const bool solid = round > 0 || (data[3] & 2);
        const std::vector<uint8_t>& out = engine->Decode(packed, unpacked, solid);
        const RefEntry expected = reference->Decode(packed, unpacked, solid);
        const std::string difference = Disagreement(expected, out, engine->outcome(), unpacked);
        if (!difference.empty()) {
            fprintf(stderr, "entry %d: %s\n", round + 1, difference.c_str());
            abort();
        }
    }
    return 0;
}
