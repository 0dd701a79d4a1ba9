// Comparing the engine's decoder with the reference after the same input.
#pragma once
#include <string>

#include "engine/context.h"

// The decoder state that two contexts must share after decoding the same
// entries: every field the decoding loop, the bit input and the table headers
// keep, and the run's counters they change. Not compared: lzWindow and
// audioTableRefs (each context has its own) and the lookup tables (the
// reference has none). Returns the first field that
// differs, or "" when none does; the windows are compared by the caller.
std::string DecoderStateDifference(const ExtractContext* a, const ExtractContext* b);
