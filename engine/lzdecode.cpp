// Placeholder until the decompressor lands: compressed entries produce nothing.
#include "engine/context.h"
#include "engine/decoder.h"

void DecodeEntry(ExtractContext*, uint8_t*, int) {}
