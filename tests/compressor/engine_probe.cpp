#include "engine_probe.h"

#include <cstring>
#include <memory>

#include "engine/decoder.h"

namespace {

// A fresh decoder whose input buffer holds the bytes, as after a first fill
// (the probes read less than a buffer, so it never refills).
std::unique_ptr<LzDecoder> DecoderOver(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<LzDecoder> d(new LzDecoder());
    // Longer input is cut to the buffer size without notice, so a probe must be given less than
    // that.
    const size_t n = bytes.size() < kInputBufferSize ? bytes.size() : kInputBufferSize;
    memcpy(d->inputBuffer, bytes.data(), n);
    d->inputEnd = static_cast<int32_t>(n);
    return d;
}

}  // namespace

std::vector<uint8_t> ReadHeaderWithEngine(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& saved,
                                          uint32_t* bitsRead) {
    std::unique_ptr<LzDecoder> d = DecoderOver(bytes);
    memcpy(d->savedLengths, saved.data(), saved.size() < kLzTotal ? saved.size() : kLzTotal);
    ReadTables(d.get());
    *bitsRead = d->inputPos * 8 + d->inputBit;
    return std::vector<uint8_t>(d->savedLengths, d->savedLengths + kLzTotal);
}

std::vector<uint32_t> DecodeSymbolsWithEngine(const std::vector<uint8_t>& lengths, const std::vector<uint8_t>& bytes,
                                              uint32_t count) {
    std::unique_ptr<LzDecoder> d = DecoderOver(bytes);
    CodeTable table{};
    BuildCodeTable(lengths.data(), &table, static_cast<uint32_t>(lengths.size()));
    std::vector<uint32_t> symbols;
    for (uint32_t i = 0; i < count; ++i) symbols.push_back(DecodeSymbol(d.get(), &table));
    return symbols;
}
