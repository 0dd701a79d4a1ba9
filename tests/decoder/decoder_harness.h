// Running hand-made packed data through the decompressor: through the whole
// engine (an archive built around the bytes), or straight into DecodeEntry on
// a zeroed context where a test needs the decoder's state.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/decoder.h"
#include "engine/extract.h"
#include "support/archive_writer.h"
#include "support/testutil.h"

// A version-2.0 compressed entry (method 0x33) whose data area is `packed`
// and whose header carries the size and CRC-32 of `expected`.
TestEntry PackedEntry(const std::string& name, const Bytes& packed, const Bytes& expected,
                      bool solid = false);

struct EntryOutcome {
    std::string name;
    EntryStatus status;
    bool kept;     // the output file passed its checksum and is still there
    Bytes output;  // its contents when kept
};
struct RunOutcome {
    int result;
    std::vector<EntryOutcome> entries;
};
// Extracts every entry to a file of its own, going on past failures.
RunOutcome RunArchive(const ArchiveWriter& archive);
// Extracts every entry of an archive file to a file of its own.
RunOutcome ExtractArchiveFile(const std::string& path);
// Tests the checksum of every entry of an archive file without writing any.
RunOutcome VerifyArchiveFile(const std::string& path);

// A context as the engine creates it for a run, released when it goes.
struct ContextRelease {
    void operator()(ExtractContext* ctx) const { FreeAndClear(&ctx); }
};
using ContextPtr = std::unique_ptr<ExtractContext, ContextRelease>;

// A zeroed context with a window, whose entries' output is collected in memory.
// It decodes with the engine's DecodeEntry, or with another decoder of the
// same signature (the reference).
using DecodeFunction = void (*)(ExtractContext* ctx, uint8_t* window, int solid);
class DirectDecoder {
public:
    explicit DirectDecoder(DecodeFunction decode = DecodeEntry);
    ~DirectDecoder();
    DirectDecoder(const DirectDecoder&) = delete;
    DirectDecoder& operator=(const DirectDecoder&) = delete;
    // One DecodeEntry call over `packed`; returns exactly what it flushed.
    Bytes Decode(const Bytes& packed, uint32_t unpackedSize, bool solid);
    ExtractContext* ctx() { return ctx_.get(); }
    uint8_t* window() { return window_.data(); }
    // WriteUnpacked calls made by the latest Decode (or since Collect).
    uint32_t WriteCalls() const { return collected_.appendCount; }
    // Points the output at an empty collection, for calling FlushWindow directly.
    void Collect();
    Bytes Collected() const;

private:
    TempDir dir_;
    ContextPtr ctx_;
    std::vector<uint8_t> window_;
    GrowBuffer collected_;
    DecodeFunction decode_;
    int calls_ = 0;
};

// A context whose packed input is `packed`, for the bit-input functions.
class InputFixture {
public:
    explicit InputFixture(const Bytes& packed);
    ~InputFixture();
    InputFixture(const InputFixture&) = delete;
    InputFixture& operator=(const InputFixture&) = delete;
    ExtractContext* ctx() { return ctx_.get(); }

private:
    TempDir dir_;
    ContextPtr ctx_;
};
