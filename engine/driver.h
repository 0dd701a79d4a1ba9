// The extraction driver's internal steps, shared with the decompressor.
#pragma once
#include <cstdint>

#include "engine/stream.h"

struct ExtractContext;

// A zero-filled context ready for a run (the audio table references in
// place, the CRC table built), or null. Released with FreeAndClear.
ExtractContext* CreateExtractContext();
// Resets what an entry's unpacking keeps: the counters of packed and
// unpacked bytes, the checksum and the findings about the entry.
void PrepareEntry(ExtractContext* ctx, uint32_t packedSize, uint32_t unpackedSize);
int RunExtraction(ExtractContext* ctx);
// Packed bytes of the current entry, never past its data area; 0 when none.
uint32_t ReadPacked(ExtractContext* ctx, uint8_t* buffer, uint32_t n);
// Unpacked bytes to the entry's destination; keeps the checksum.
uint32_t WriteUnpacked(ExtractContext* ctx, const uint8_t* data, uint32_t n);
uint32_t WriteToSink(ExtractContext* ctx, Stream output, const uint8_t* data, uint32_t n);
int CopyStored(ExtractContext* ctx);
// Gives a written file its stored MS-DOS time (read as local time) and its
// attributes; failures are ignored.
void SetEntryTimeAndAttributes(const char* path, uint32_t dosDateTime, uint32_t attributes);
