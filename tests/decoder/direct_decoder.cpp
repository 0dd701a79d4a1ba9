/*
 * Runs the engine's decoder from memory to memory. The decoder pulls packed bytes through Read and
 * pushes output through Write, both finding their object by the context pointer that Connect
 * stores. Decode keeps the decoder state and window from the call before, so a solid entry can
 * follow on.
 */
#include "direct_decoder.h"

#include <cstring>

DirectDecoder::DirectDecoder() : decoder_(new LzDecoder()), window_(kWindowSize, 0) { Connect(); }

void DirectDecoder::Connect() {
    decoder_->source = {Read, this};
    decoder_->sink = {Write, this};
    decoder_->window = window_.data();
}

void DirectDecoder::Reset() {
    // Taken before the state is replaced below, which would lose the count.
    const uint32_t used = decoder_->windowUsed;
    memset(window_.data(), 0, used < kWindowSize ? used : kWindowSize);
    *decoder_ = LzDecoder();
    // The assignment also overwrote the callbacks and the window pointer.
    Connect();
}

uint32_t DirectDecoder::Read(void* context, uint8_t* buffer, uint32_t n) {
    DirectDecoder* self = static_cast<DirectDecoder*>(context);
    self->readsAt_.push_back(self->decoder_->inputPos);
    // With 5 bytes left and n = 32 this gives 5, then 0 on the next call.
    const uint32_t got = n < self->inputLeft_ ? n : static_cast<uint32_t>(self->inputLeft_);
    if (got) memcpy(buffer, self->input_, got);
    self->input_ += got;
    self->inputLeft_ -= got;
    return got;
}

void DirectDecoder::Write(void* context, const uint8_t* data, uint32_t n) {
    DirectDecoder* self = static_cast<DirectDecoder*>(context);
    self->out_.insert(self->out_.end(), data, data + n);
    self->writes_++;
}

void DirectDecoder::Feed(const std::vector<uint8_t>& packed) {
    // Keeps a pointer, not a copy: the vector must stay alive and unchanged while the decoder
    // reads.
    input_ = packed.data();
    inputLeft_ = packed.size();
    readsAt_.clear();
}

void DirectDecoder::Collect() {
    out_.clear();
    writes_ = 0;
}

const std::vector<uint8_t>& DirectDecoder::Decode(const uint8_t* packed, size_t n, uint32_t unpackedSize, bool solid) {
    input_ = packed;
    inputLeft_ = n;
    readsAt_.clear();
    Collect();
    outcome_ = DecodeEntry(decoder_.get(), unpackedSize, solid);
    // The caller's bytes may go away now; a later read gets 0.
    input_ = nullptr;
    inputLeft_ = 0;
    return out_;
}

const std::vector<uint8_t>& DirectDecoder::Decode(const std::vector<uint8_t>& packed, uint32_t unpackedSize,
                                                  bool solid) {
    return Decode(packed.data(), packed.size(), unpackedSize, solid);
}
