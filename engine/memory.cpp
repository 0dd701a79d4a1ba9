/*
 * Hands out zero-filled blocks and builds on them a byte buffer that grows by copying into a
 * larger block. GrowBufferInit must come before the first append, which allocates on finding data
 * null.
 */
#include "engine/memory.h"

#include <cstdlib>
#include <cstring>

void* AllocZeroed(size_t size) {
    if (size == 0) return nullptr;
    return calloc(1, size);
}

void FreeBlock(void* block) { free(block); }

void GrowBufferInit(GrowBuffer* buffer) { memset(buffer, 0, sizeof *buffer); }

void GrowBufferRelease(GrowBuffer* buffer) {
    FreeAndClear(&buffer->data);
    GrowBufferInit(buffer);
}

void GrowBufferReset(GrowBuffer* buffer) {
    buffer->appendCount = 0;
    buffer->length = 0;
}

int GrowBufferAppend(GrowBuffer* buffer, const void* bytes, uint32_t n) {
    enum : uint32_t { kGrowStep = 4096 };
    if (!buffer->data) {
        buffer->capacity = n > kGrowStep ? n : kGrowStep;
        buffer->data = static_cast<uint8_t*>(AllocZeroed(buffer->capacity));
        if (!buffer->data) buffer->capacity = 0;
        buffer->length = 0;
        buffer->appendCount = 0;
    } else if (buffer->length + n > buffer->capacity) {
        // Adds the larger of n and 4096: a full 4096-byte block given 10 more bytes becomes 8192.
        buffer->capacity += n < kGrowStep ? kGrowStep : n;
        uint8_t* grown = static_cast<uint8_t*>(AllocZeroed(buffer->capacity));
        if (grown) memcpy(grown, buffer->data, buffer->length);
        // The old block goes even when growth failed; the next append then starts afresh at length
        // 0.
        FreeAndClear(&buffer->data);
        buffer->data = grown;
    }
    if (!buffer->data) return 1;
    if (n) memcpy(buffer->data + buffer->length, bytes, n);
    buffer->length += n;
    buffer->appendCount += 1;
    return 0;
}
