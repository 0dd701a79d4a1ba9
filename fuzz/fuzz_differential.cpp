// Differential fuzz target: the engine's decoder against the independent
// reference decoder of the tests (tests/decoder/reference_decoder.h) on the
// same input, in memory. The input is fuzz_decode's: unpacked size (3 bytes,
// little-endian, the low 22 bits used), flags (bit 0: decode the same packed
// data again as a solid continuation, bit 1: start the first entry as
// solid, bit 2: decode it once more as a new non-solid entry after those),
// then one entry's packed data. After every entry the two must agree as
// tests/decoder/decoder_agreement.h defines it, and a non-solid entry, which
// starts from a cleared history whatever came before, must be answered by
// the reference; anything else aborts. At exit it says how many entries
// compared at least one byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decoder_agreement.h"
#include "direct_decoder.h"
#include "reference_decoder.h"

namespace {

struct Tally {
    unsigned long long entries = 0;
    unsigned long long compared = 0;  // entries that compared at least one byte
    unsigned long long bytes = 0;
};
Tally tally;

void PrintTally() {
    fprintf(stderr, "fuzz_differential: %llu of %llu entries compared at least one byte (%llu bytes)\n", tally.compared,
            tally.entries, tally.bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    atexit(PrintTally);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // Fresh decoders per input, as an extraction run has.
    static DirectDecoder* engine = new DirectDecoder();
    static ReferenceDecoder* reference = new ReferenceDecoder();
    engine->Reset();
    reference->Restart();
    const uint32_t unpacked = (data[0] | (data[1] << 8) | (data[2] << 16)) & 0x3FFFFF;
    const std::vector<uint8_t> packed(data + 4, data + size);
    std::vector<bool> solidRounds = {(data[3] & 2) != 0};
    if (data[3] & 1) solidRounds.push_back(true);
    if (data[3] & 4) solidRounds.push_back(false);
    for (size_t round = 0; round < solidRounds.size(); round++) {
        const bool solid = solidRounds[round];
        const std::vector<uint8_t>& out = engine->Decode(packed, unpacked, solid);
        const RefEntry expected = reference->Decode(packed, unpacked, solid);
        std::string difference = Disagreement(expected, out, engine->outcome(), unpacked);
        if (!solid && expected.stop == RefStop::UndefinedHistory)
            difference = "the reference left a non-solid entry unanswered";
        if (!difference.empty()) {
            fprintf(stderr, "entry %zu: %s\n", round + 1, difference.c_str());
            abort();
        }
        const size_t compared = BytesCompared(expected, out);
        tally.entries++;
        tally.compared += compared > 0;
        tally.bytes += compared;
    }
    return 0;
}
