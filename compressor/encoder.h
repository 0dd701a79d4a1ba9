// The LZ encoder: entries in, each entry's packed bit stream out.
//
// Entries are fed in archive order. An entry fed as solid shares the
// window, the distance history and the tables of the entries before it,
// exactly as the decoder carries them from entry to entry; any other entry
// starts a run afresh. Each entry's packed data is a byte-aligned stream of
// its own that ends right after its last symbol, so the decoder never finds
// a table header behind it.
//
// A run is cut into segments of a fixed size, each coded on its own against
// the window of input before it (compressor/segment_coder.h), on as many
// threads as asked for; their bits are joined in order. The output is the
// same, byte for byte, for any number of threads.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kLowestLzLevel = 1;
constexpr int kHighestLzLevel = 5;

// The segment size: four windows. Every segment starts without the tables,
// prices and distances of the one before, and its thread first indexes the
// window before it; larger segments waste less on that, smaller ones share
// a run better among threads. The corpus at level 5 (two parses then)
// came out as 18,026,231 bytes with segments of 2 MiB, 18,015,515 with 4
// and 18,022,586 with 8 (one run before segments: 18,022,394), 2 MiB taking
// a fifth more time; the default level gained a little from smaller ones
// (19,701,147, 19,719,229, 19,732,048; before: 19,747,520).
constexpr uint32_t kSegmentBytes = 4u << 20;

// Receives packed bytes, entry after entry in feeding order; entryDone marks
// the last call for an entry (possibly with no bytes). Delivery may lag
// behind feeding: several segments are coded at once, and in a solid run
// several small entries are coded together. Always called on the thread
// that feeds.
typedef void (*PackedOutputFn)(void* user, const uint8_t* data, size_t size, bool entryDone);

struct LzEncoderSettings {
    uint32_t threads = 1;                   // 0: one per core
    uint32_t segmentBytes = kSegmentBytes;  // tests take smaller ones to span many with little data
};

struct LzEncoder;

// level 1..5. inputBytes: what will be fed in all, as far as known; the
// match finder's tables are sized for at most that much (more still codes
// correctly). Throws std::bad_alloc when memory runs out, here or in the
// calls below, and std::system_error when no thread can be started.
LzEncoder* CreateLzEncoder(int level, uint64_t inputBytes, PackedOutputFn output, void* user,
                           const LzEncoderSettings& settings = LzEncoderSettings{});
// Waits for the threads; entries not yet delivered are dropped.
void DestroyLzEncoder(LzEncoder* encoder);

// solid: the entry goes on from the one before (never for the first entry).
void BeginLzEntry(LzEncoder* encoder, bool solid);
void FeedLzEntry(LzEncoder* encoder, const uint8_t* data, size_t size);
void EndLzEntry(LzEncoder* encoder);
// Codes everything still held back; every entry has been delivered after it.
// Between entries too: the entry after it must not be solid then.
void FinishLzEncoder(LzEncoder* encoder);
