#include "engine_probe.h"

#include <cstring>
#include <memory>

#include "engine/context.h"
#include "engine/decoder.h"

namespace {

std::unique_ptr<ExtractContext> ContextOver(const std::vector<uint8_t>& bytes) {
    std::unique_ptr<ExtractContext> ctx(new ExtractContext());
    const size_t n = bytes.size() < kInputBufferSize ? bytes.size() : kInputBufferSize;
    memcpy(ctx->inputBuffer, bytes.data(), n);
    ctx->inputTop = static_cast<uint32_t>(n);
    return ctx;
}

}  // namespace

std::vector<uint8_t> ReadHeaderWithEngine(const std::vector<uint8_t>& bytes,
                                          const std::vector<uint8_t>& saved, uint32_t* bitsRead) {
    std::unique_ptr<ExtractContext> ctx = ContextOver(bytes);
    memcpy(ctx->savedLengths, saved.data(), saved.size() < kLzTotal ? saved.size() : kLzTotal);
    ReadTables(ctx.get());
    *bitsRead = ctx->inputPos * 8 + ctx->inputBit;
    return std::vector<uint8_t>(ctx->savedLengths, ctx->savedLengths + kLzTotal);
}

std::vector<uint32_t> DecodeSymbolsWithEngine(const std::vector<uint8_t>& lengths,
                                              const std::vector<uint8_t>& bytes, uint32_t count) {
    std::unique_ptr<ExtractContext> ctx = ContextOver(bytes);
    CodeTable table{};
    BuildCodeTable(lengths.data(), &table, static_cast<uint32_t>(lengths.size()));
    std::vector<uint32_t> symbols;
    for (uint32_t i = 0; i < count; ++i) symbols.push_back(DecodeSymbol(ctx.get(), &table));
    return symbols;
}
