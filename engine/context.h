// ExtractContext: the engine's per-run working record, with the decoded
// archive headers and the decompressor's state.
#pragma once
#include <cstdint>

#include "engine/extract.h"
#include "engine/lz_tables.h"
#include "engine/memory.h"
#include "engine/stream.h"

struct MainHeader {
    uint16_t headerCrc;
    uint8_t blockType;
    uint16_t archiveFlags;
    uint16_t headerSize;
    uint16_t reserved1;
    uint32_t reserved2;
};

// Canonical Huffman decoding table; symbolCount is the alphabet size of the
// latest build. The symbol list is sized for the largest alphabet.
constexpr uint32_t kMaxTableSymbols = 298;
struct CodeTable {
    uint32_t symbolCount;
    uint32_t limit[16];
    uint32_t firstPosition[16];
    uint32_t symbol[kMaxTableSymbols];
};

constexpr uint32_t kInputBufferSize = 8192;
constexpr uint32_t kSavedLengthCount = 1028;  // largest table-header total, 4 x 257
// Index bits of the direct lookup tables beside the LZ block's code tables.
constexpr uint32_t kMainLookupBits = 11;
constexpr uint32_t kDistanceLookupBits = 10;
constexpr uint32_t kLengthLookupBits = 8;

struct ExtractContext {
    uint8_t marker[7];
    MainHeader mainHeader;
    FileHeader fileHeader;
    uint8_t stopBlockType;
    EntryCallback callback;
    void* userValue;
    GrowBuffer* memoryOutput;
    const char* archivePath;
    uint8_t* window;
    char entryName[kNameBufferSize];
    Stream archive;
    int splitAfter;
    int archiveClass;
    int32_t archiveOffset;
    int discardOutput;
    int32_t blockPosition;
    int32_t nextBlockPosition;
    Stream output;
    uint32_t remainingPacked;
    int32_t remainingUnpacked;
    uint32_t dataChecksum;
    int archiveFormat;
    uint32_t crcTable[256];
    // Filled beside crcTable by BuildCrcTable, for UpdateCrc32's fast paths:
    // crcSlices[k - 1][b] is the register after byte b and k zero bytes
    // (slicing by eight), and crcCarryless is set when the CPU's carry-less
    // multiply folds the data instead.
    uint32_t crcSlices[7][256];
    int crcCarryless;

    // Decoder group.
    uint8_t* lzWindow;
    uint32_t writePos;
    uint32_t flushPos;
    uint8_t inputBuffer[kInputBufferSize];
    uint8_t savedLengths[kSavedLengthCount];
    uint32_t inputPos;
    uint32_t inputBit;
    uint32_t inputTop;
    uint32_t lastDistance;
    uint32_t lastLength;
    int32_t matchLength;
    uint32_t matchDistance;
    uint32_t oldDistances[4];
    uint32_t oldDistanceCount;
    CodeTable* audioTableRefs[4];
    uint32_t audioBlock;
    int32_t channelCount;
    int32_t currentChannel;
    CodeTable preTable;
    CodeTable mainTable;
    CodeTable distanceTable;
    CodeTable lengthTable;
    CodeTable audioTables[4];
    // Direct lookup tables built from mainTable, distanceTable and
    // lengthTable whenever the decoder reads new ones (BuildLookupTable).
    uint32_t mainLookup[1u << kMainLookupBits];
    uint32_t distanceLookup[1u << kDistanceLookupBits];
    uint32_t lengthLookup[1u << kLengthLookupBits];

    // Beyond the extraction protocol. The archive's extent: archiveEnd is
    // where its bytes end (the length a marked archive declares, else the
    // file's size); the walk never reads at or past it.
    int64_t archiveEnd;
    int marked;               // the archive carries our marking (container.h)
    BadArchiveReason badArchiveReason;
    // What inspection tools are told and ask for.
    const ExtractObserver* observer;
    int verifyOnly;           // checksum a skipped entry without writing it anywhere
    // What became of the current entry beside its checksum.
    int audioSeen;            // it announced an audio block
    int inputExhausted;       // its packed data ran out early
    int memoryLost;           // collecting it in memory ran out of memory
    int writeFailed;          // its output file could not be written whole
    // The caller's destination of the current entry (observer->openOutput);
    // write is null when the entry goes elsewhere.
    OutputSink callerOutput;
    uint32_t systemError;     // the system's code of the first output failure
    // Decoder bookkeeping beside the decoder group: inputEnd is one past the
    // entry's last real packed byte in inputBuffer (it stays right after a
    // refill that delivered nothing, when inputTop no longer does, and may then
    // fall below 0); windowUsed bounds the window bytes written since it was
    // last cleared, so a non-solid start clears only those.
    int32_t inputEnd;
    uint32_t windowUsed;
    // Block position of the first entry, skipped by the callback, whose
    // decoding has been put off (0: none; a file block never starts at 0,
    // where the marker is). Every compressed entry from there to the current
    // one was skipped; they are decoded when a later entry of the same solid
    // run is wanted, and never when none is.
    int32_t deferredFrom;
};
