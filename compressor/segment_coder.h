// Coding one segment of a run on its own: its matches are found and parsed
// against the window of input before it, its blocks planned and its symbols
// coded, on whichever thread takes it. Nothing a segment produces depends on
// the segments before it beyond that window of input, so any number of them
// can be coded at once and the bytes come out the same.
//
// What the decoder carries from the segment before is unknown here, so a
// segment starts from nothing: the distance ring and the latest match are
// taken as unset (the parsers use no repeated distance until the segment
// has made it), and its first block brings tables of its own, whose header
// the emitter writes (it alone knows the lengths the decoder saved).
#pragma once
#include <cstdint>
#include <vector>

#include "compressor/bit_writer.h"
#include "compressor/table_header.h"

// An entry's part of the segment and its coded symbols. The bits are raw:
// the emitter appends them to the entry's stream at whatever bit it is.
struct SegmentPiece {
    uint64_t serial;      // the entry's
    uint32_t begin, end;  // positions in SegmentJob::data
    BitWriter bits;
};

struct SegmentJob {
    // Position 0 is never data; from 1, up to a window of the run before the
    // segment (its history), then the segment's own bytes, begin..end.
    std::vector<uint8_t> data;
    uint32_t begin = 1;
    uint32_t end = 1;
    std::vector<SegmentPiece> pieces;  // in order, covering begin..end
    // Filled by CodeSegment: the tables of the first block (its header is
    // not in the bits) and the tables in force after the last symbol.
    TableLengths openingTables{};
    TableLengths closingTables{};
};

// Bytes a job holds behind its data, which nothing reads.
constexpr uint32_t kSegmentPadding = 16;

// A coder's tables are made at its first segment and reused for the next.
struct SegmentCoder;
// level 1..5; the hash rows are sized for at most inputBytes positions (and
// for what a segment holds).
SegmentCoder* CreateSegmentCoder(int level, uint64_t inputBytes);
void DestroySegmentCoder(SegmentCoder* coder);
// Throws std::bad_alloc when memory runs out.
void CodeSegment(SegmentCoder* coder, SegmentJob* job);
