#include "packer/incompressible_files.h"

#include <fstream>

#include "compressor/incompressible.h"

namespace {

// Files up to the sample size are read whole; larger ones by slices spread
// evenly from the start to the end, so that a file that is compressed only
// in part (an installer with a text head, a PDF with packed streams) is
// judged by all of it.
constexpr size_t kSampleBytes = 64u << 10;
constexpr size_t kSlices = 8;
constexpr size_t kSliceBytes = kSampleBytes / kSlices;

bool ReadSample(const ProductFile& file, std::vector<uint8_t>* sample) {
    std::ifstream in(file.source, std::ios::binary);
    if (!in) return false;
    if (file.size <= kSampleBytes) {
        sample->resize(static_cast<size_t>(file.size));
        in.read(reinterpret_cast<char*>(sample->data()), static_cast<std::streamsize>(sample->size()));
        return static_cast<bool>(in) || sample->empty();
    }
    sample->resize(kSampleBytes);
    for (size_t k = 0; k < kSlices; ++k) {
        const uint64_t at = (file.size - kSliceBytes) * k / (kSlices - 1);
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(sample->data() + k * kSliceBytes), kSliceBytes);
        if (!in) return false;
    }
    return true;
}

}  // namespace

void MarkIncompressibleFiles(std::vector<ProductFile>* files) {
    std::vector<uint8_t> sample;
    for (ProductFile& file : *files) {
        // The setup reads descriptor files as text; they stay with the coder,
        // at the head of the solid run, in their order.
        file.incompressible = !IsDescriptor(file.storedName) && ReadSample(file, &sample) &&
                              LooksIncompressible(sample.data(), sample.size());
    }
}
