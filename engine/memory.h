// The program's only allocation pair and the growable buffer that collects
// entries asked for in memory.
#pragma once
#include <cstddef>
#include <cstdint>

// A block of size bytes, all zero; null when size is 0 or the allocation
// fails. Never throws.
void* AllocZeroed(size_t size);
void FreeBlock(void* block);

// Releases *owner (when not null) and clears it, so a second call is harmless.
template <class T>
inline void FreeAndClear(T** owner) {
    if (*owner) FreeBlock(*owner);
    *owner = nullptr;
}

struct GrowBuffer {
    uint8_t* data;         // null before first use and after a failed growth
    uint32_t appendCount;  // successful appends since the last reset
    uint32_t capacity;     // size of the block
    uint32_t length;       // bytes in use
};

void GrowBufferInit(GrowBuffer* buffer);
void GrowBufferRelease(GrowBuffer* buffer);
void GrowBufferReset(GrowBuffer* buffer);
// 0 when the bytes were appended, 1 when nothing was (growth failed).
int GrowBufferAppend(GrowBuffer* buffer, const void* bytes, uint32_t n);
