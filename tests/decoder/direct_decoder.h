// The engine's decoder on its own, with no archive around it: packed bytes
// from memory, the output collected in memory. For the decoder's tests, its
// benchmark entry and the fuzz targets; it links no driver code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/decoder.h"

class DirectDecoder {
public:
    DirectDecoder();
    DirectDecoder(const DirectDecoder&) = delete;
    DirectDecoder& operator=(const DirectDecoder&) = delete;

    // One DecodeEntry over the packed bytes; returns exactly what it wrote
    // (valid until the next call).
    const std::vector<uint8_t>& Decode(const std::vector<uint8_t>& packed, uint32_t unpackedSize, bool solid);
    const std::vector<uint8_t>& Decode(const uint8_t* packed, size_t n, uint32_t unpackedSize, bool solid);
    DecodeOutcome outcome() const { return outcome_; }
    // Back to a fresh decoder, as a new extraction run has (the window is
    // cleared only as far as it was written).
    void Reset();

    LzDecoder* state() { return decoder_.get(); }
    uint8_t* window() { return window_.data(); }
    // Makes the packed bytes the source, for calling the bit input directly.
    void Feed(const std::vector<uint8_t>& packed);
    // Empties what was collected, for calling FlushWindow directly.
    void Collect();
    const std::vector<uint8_t>& Collected() const { return out_; }
    // Sink writes since the latest Decode or Collect began.
    uint32_t WriteCalls() const { return writes_; }
    // Source reads since the latest Decode or Feed began, and where the input
    // stood in the buffer (inputPos) at each.
    const std::vector<uint32_t>& ReadsAt() const { return readsAt_; }

private:
    static uint32_t Read(void* context, uint8_t* buffer, uint32_t n);
    static void Write(void* context, const uint8_t* data, uint32_t n);
    void Connect();

    std::unique_ptr<LzDecoder> decoder_;
    std::vector<uint8_t> window_;
    const uint8_t* input_ = nullptr;
    size_t inputLeft_ = 0;
    std::vector<uint8_t> out_;
    uint32_t writes_ = 0;
    std::vector<uint32_t> readsAt_;
    DecodeOutcome outcome_ = DECODE_COMPLETE;
};
