// Writes seed inputs at test time, from files that are never copied into the
// project:
//   fuzz_seeds ARCHIVE_FOLDER OUTPUT_FOLDER
// for fuzz_decode: the packed data of every compressed entry of the
// archives in a folder, behind fuzz_decode's prefix;
//   fuzz_seeds --pack CORPUS_FOLDER OUTPUT_FOLDER
// for fuzz_pack: slices of the larger files of a corpus, four files of
// kPackSliceBytes each, one seed for every level on 1, 2 and 3 threads.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/extract.h"

namespace fs = std::filesystem;

namespace {

struct Seed {
    int32_t dataOffset;
    uint32_t packedSize;
    uint32_t unpackedSize;
    int solid;
};

void NoteEntry(const FileHeader* h, const char*, int32_t headerOffset, void* user) {
    if (h->method == 0x30 || h->unpackVersion <= 15 || (h->attributes & 0x10)) return;
    // The data begins right behind its header: a header at offset 20 that is 45 bytes long puts it
    // at 65. Bit 0x10 of the flags is kept so that main can drop solid entries.
    static_cast<std::vector<Seed>*>(user)->push_back(
        {headerOffset + h->headerSize, h->packedSize, h->unpackedSize, (h->blockFlags & 0x10) != 0});
}

int NoCallback(char* name, const uint8_t*, uint32_t, void*) {
    SkipEntry(name);
    return 0;
}

// fuzz_pack's input: the flags byte, then files as a 2-byte length and bytes.
constexpr size_t kPackSliceBytes = 25000;
constexpr int kPackFiles = 4;
constexpr int kPackLevels = 6;
constexpr int kPackThreadCounts = 3;

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

int PackSeeds(const fs::path& corpus, const fs::path& out) {
    std::error_code ec;
    fs::create_directories(out, ec);
    std::vector<fs::path> sources;
    for (const auto& item : fs::directory_iterator(corpus, ec))
        if (item.is_regular_file() && item.file_size() >= kPackFiles * kPackSliceBytes) sources.push_back(item.path());
    std::sort(sources.begin(), sources.end());
    if (sources.empty()) {
        // Without the shared folder the target runs from its own small seeds.
        printf("no file of %zu bytes or more in %s: no seeds written\n", kPackFiles * kPackSliceBytes,
               corpus.string().c_str());
        return 0;
    }
    int written = 0;
    for (int k = 0; k < kPackLevels * kPackThreadCounts; ++k) {
        const int level = k % kPackLevels, threads = k / kPackLevels;
        const bool solid = (level + threads) % 2 == 0;  // each level solid and not
        const fs::path& source = sources[k % sources.size()];
        const uint64_t sourceBytes = fs::file_size(source);
        FILE* in = fopen(source.string().c_str(), "rb");
        if (!in) continue;
        std::vector<uint8_t> seed = {static_cast<uint8_t>(((level + kPackLevels * threads) << 1) | (solid ? 1 : 0))};
        for (int i = 0; i < kPackFiles; ++i) {
            // Spread over the file, so that the slices differ in kind.
            const uint64_t at = (sourceBytes - kPackSliceBytes) * i / (kPackFiles - 1);
            std::vector<uint8_t> slice(kPackSliceBytes);
            if (fseek(in, static_cast<long>(at), SEEK_SET) != 0 ||
                fread(slice.data(), 1, slice.size(), in) != slice.size())
                break;
            seed.push_back(static_cast<uint8_t>(kPackSliceBytes));
            seed.push_back(static_cast<uint8_t>(kPackSliceBytes >> 8));
            seed.insert(seed.end(), slice.begin(), slice.end());
        }
        fclose(in);
        const std::string name = "level" + std::to_string(level) + "-threads" + std::to_string(threads + 1) +
                                 (solid ? "-solid-" : "-nonsolid-") + source.filename().string();
        if (WriteBytes((out / name).string(), seed)) written++;
    }
    printf("%d seeds written to %s\n", written, out.string().c_str());
    return 0;
}

int DecodeSeeds(const fs::path& archives, const fs::path& outFolder) {
    std::error_code ec;
    fs::create_directories(outFolder, ec);
    int written = 0;
    for (const auto& item : fs::directory_iterator(archives, ec)) {
        std::vector<Seed> seeds;
        ExtractObserver observer{};
        observer.onEntry = NoteEntry;
        observer.headersOnly = true;
        const std::string path = item.path().string();
        ExtractArchiveObserved(path.c_str(), NoCallback, &seeds, &observer, nullptr);
        FILE* in = fopen(path.c_str(), "rb");
        if (!in) continue;
        for (const Seed& s : seeds) {
            if (s.packedSize > 65536 || s.solid) continue;  // small, self-contained seeds
            std::vector<uint8_t> bytes(4 + s.packedSize);
            bytes[0] = static_cast<uint8_t>(s.unpackedSize);
            bytes[1] = static_cast<uint8_t>(s.unpackedSize >> 8);
            bytes[2] = static_cast<uint8_t>(s.unpackedSize >> 16);
            bytes[3] = 0;
            if (fseek(in, s.dataOffset, SEEK_SET) != 0 || fread(bytes.data() + 4, 1, s.packedSize, in) != s.packedSize)
                continue;
            WriteBytes((outFolder / (item.path().filename().string() + "." + std::to_string(written++))).string(),
                       bytes);
        }
        fclose(in);
    }
    printf("%d seeds written to %s\n", written, outFolder.string().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--pack") return PackSeeds(argv[2], argv[3]);
    if (argc == 3) return DecodeSeeds(argv[1], argv[2]);
    fprintf(stderr,
            "usage: fuzz_seeds ARCHIVE_FOLDER OUTPUT_FOLDER\n       fuzz_seeds --pack CORPUS_FOLDER OUTPUT_FOLDER\n");
    return 2;
}
