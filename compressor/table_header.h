// The table header: the code lengths of the main, distance and length
// tables, run-length coded with the 19-symbol pre-code.
#pragma once
#include <cstdint>

#include "compressor/bit_writer.h"
#include "compressor/lz_format.h"

// The lengths a header gives, in stream order: 298 main, 48 distance, 28
// length-table lengths.
struct TableLengths {
    uint8_t lengths[kLzTotal];
};

// Bits the best header for next would take, given the lengths the decoder
// saved from the previous header (all zero at a non-solid start).
uint32_t TableHeaderBits(const TableLengths& next, const TableLengths& saved);

// Writes that header (audio flag 0, the add flag when it is the shorter
// choice) and updates saved to next, as the decoder does.
void WriteTableHeader(BitWriter* w, const TableLengths& next, TableLengths* saved);
