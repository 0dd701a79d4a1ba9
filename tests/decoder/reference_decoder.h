// The plain decompressor kept as the reference for the engine's fast one:
// given the same context and packed data, the two must write the same bytes
// and leave the same decoder state.
#pragma once
#include <cstdint>

#include "engine/context.h"

void RefDecodeEntry(ExtractContext* ctx, uint8_t* window, int solid);
