/*
 * Compares two decoder states byte for byte and names the first mismatch, taking the plain fields
 * first, then the code tables.
 */
#include "decoder_compare.h"

#include <cstring>

namespace {

// Covers the whole table, including symbol entries left by an earlier build, since an incomplete
// code can still decode to them.
bool SameTable(const CodeTable& a, const CodeTable& b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

std::string DecoderStateDifference(const ExtractContext* a, const ExtractContext* b) {
// Returns from the enclosing function with the field's own name. Arrays are compared in full, so
// inputBuffer must match even past inputEnd.
#define SAME(field) \
    if (memcmp(&a->field, &b->field, sizeof a->field) != 0) return #field
    SAME(remainingPacked);
    SAME(remainingUnpacked);
    SAME(dataChecksum);
    SAME(writePos);
    SAME(flushPos);
    SAME(inputBuffer);
    SAME(savedLengths);
    SAME(inputPos);
    SAME(inputBit);
    SAME(inputTop);
    SAME(lastDistance);
    SAME(lastLength);
    SAME(matchLength);
    SAME(matchDistance);
    SAME(oldDistances);
    SAME(oldDistanceCount);
    SAME(audioBlock);
    SAME(channelCount);
    SAME(currentChannel);
    SAME(audioSeen);
    SAME(inputExhausted);
    SAME(inputEnd);
    SAME(windowUsed);
#undef SAME
    if (!SameTable(a->preTable, b->preTable)) return "preTable";
    if (!SameTable(a->mainTable, b->mainTable)) return "mainTable";
    if (!SameTable(a->distanceTable, b->distanceTable)) return "distanceTable";
    if (!SameTable(a->lengthTable, b->lengthTable)) return "lengthTable";
    // The result does not say which of the four tables differed.
    for (int i = 0; i < 4; i++)
        if (!SameTable(a->audioTables[i], b->audioTables[i])) return "audioTables";
    return "";
}
