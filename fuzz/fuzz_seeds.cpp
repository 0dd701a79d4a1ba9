// Writes seed inputs for fuzz_decode: the packed data of every compressed
// entry of the archives in a folder, behind fuzz_decode's prefix.
// Usage: fuzz_seeds ARCHIVE_FOLDER OUTPUT_FOLDER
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

// An empty name asks for no copy of the entry.
int NoCallback(char* name, const uint8_t*, uint32_t, void*) {
    name[0] = '\0';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: fuzz_seeds ARCHIVE_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    std::error_code ec;
    fs::create_directories(argv[2], ec);
    int written = 0;
    // Because ec is passed, a folder that cannot be opened gives no items rather than an
    // exception, and the run ends reporting 0 seeds.
    for (const auto& item : fs::directory_iterator(argv[1], ec)) {
        std::vector<Seed> seeds;
        ExtractObserver observer{};
        observer.onEntry = NoteEntry;
        observer.headersOnly = true;
        const std::string path = item.path().string();
        // The result is ignored: headers noted before a failure still give seeds.
        ExtractArchiveObserved(path.c_str(), NoCallback, &seeds, &observer, nullptr);
        FILE* in = fopen(path.c_str(), "rb");
        if (!in) continue;
        for (const Seed& s : seeds) {
            // A solid entry needs the window its predecessors left, which the target's fresh
            // decoder lacks.
            if (s.packedSize > 65536 || s.solid) continue;  // small, self-contained seeds
            std::vector<uint8_t> bytes(4 + s.packedSize);
            // Three bytes hold the size, of which fuzz_decode uses 22 bits: 0x500000 is decoded as
            // 0x100000. Flags of 0 mean one round, not solid.
            bytes[0] = static_cast<uint8_t>(s.unpackedSize);
            bytes[1] = static_cast<uint8_t>(s.unpackedSize >> 8);
            bytes[2] = static_cast<uint8_t>(s.unpackedSize >> 16);
            bytes[3] = 0;
            if (fseek(in, s.dataOffset, SEEK_SET) != 0 ||
                fread(bytes.data() + 4, 1, s.packedSize, in) != s.packedSize)
                continue;
            // The counter runs on across archives, so two entries never share a name.
            const std::string out = (fs::path(argv[2]) / (item.path().filename().string() + "." +
                                                         std::to_string(written++)))
                                        .string();
            FILE* f = fopen(out.c_str(), "wb");
            if (!f) continue;
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        fclose(in);
    }
    printf("%d seeds written to %s\n", written, argv[2]);
    return 0;
}
