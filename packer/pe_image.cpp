#include "packer/pe_image.h"

#include <fstream>
#include <vector>

namespace {

constexpr size_t kHeaderBytes = 4096;
constexpr size_t kLfanewOffset = 0x3C;

uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

}  // namespace

uint16_t PeMachine(const uint8_t* image, size_t size) {
    if (size < kLfanewOffset + 4 || image[0] != 'M' || image[1] != 'Z') return 0;
    const uint32_t pe = Read32(image + kLfanewOffset);
    if (pe > size || size - pe < 6) return 0;
    if (image[pe] != 'P' || image[pe + 1] != 'E' || image[pe + 2] != 0 || image[pe + 3] != 0) return 0;
    return static_cast<uint16_t>(image[pe + 4] | image[pe + 5] << 8);
}

uint16_t PeMachineOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::vector<uint8_t> head(kHeaderBytes);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    return PeMachine(head.data(), static_cast<size_t>(in.gcount()));
}

const char* PeMachineName(uint16_t machine) {
    switch (machine) {
        case PE_MACHINE_AMD64: return "x86_64";
        case PE_MACHINE_I386: return "i686";
        default: return "unknown";
    }
}
