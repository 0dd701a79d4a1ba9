// Whether bytes are worth handing to the LZ coder at all. Already packed
// data (JPEG, zip, another archive) and random bytes come out of it a little
// larger than they went in, slowly; such files are better copied as they are.
#pragma once
#include <cstddef>
#include <cstdint>

// An estimate of the coded size from one quick pass: a greedy match search
// over a small hash table, and the literals it leaves priced by an adaptive
// order-0 model (which also charges for learning its code, so that a few
// random bytes are not taken for text). True when the estimate saves
// less than kIncompressibleMargin of the bits.
bool LooksIncompressible(const uint8_t* data, size_t size);

// Saving below this share (in percent) is not worth coding for: the LZ coder
// gains no more than that on JPEG photos and deflate streams.
constexpr uint32_t kIncompressibleMargin = 3;
