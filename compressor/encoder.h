// The LZ encoder: entries in, each entry's packed bit stream out.
//
// Entries are fed in archive order. An entry fed as solid shares the
// window, the distance history and the tables of the entries before it,
// exactly as the decoder carries them from entry to entry; any other entry
// starts a run afresh. Each entry's packed data is a byte-aligned stream of
// its own that ends right after its last symbol, so the decoder never finds
// a table header behind it.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kLowestLzLevel = 1;
constexpr int kHighestLzLevel = 5;

// Receives packed bytes, entry after entry in feeding order; entryDone marks
// the last call for an entry (possibly with no bytes). Delivery may lag
// behind feeding: in a solid run several small entries are coded together.
typedef void (*PackedOutputFn)(void* user, const uint8_t* data, size_t size, bool entryDone);

struct LzEncoder;

// level 1..5. inputBytes: what will be fed in all, as far as known; the
// match finder's tables are sized for it (more still codes correctly).
// Throws std::bad_alloc when memory runs out.
LzEncoder* CreateLzEncoder(int level, uint64_t inputBytes, PackedOutputFn output, void* user);
void DestroyLzEncoder(LzEncoder* encoder);

// solid: the entry goes on from the one before (never for the first entry).
void BeginLzEntry(LzEncoder* encoder, bool solid);
void FeedLzEntry(LzEncoder* encoder, const uint8_t* data, size_t size);
void EndLzEntry(LzEncoder* encoder);
// Codes everything still held back; every entry has been delivered after it.
// Between entries too: the entry after it must not be solid then.
void FinishLzEncoder(LzEncoder* encoder);
