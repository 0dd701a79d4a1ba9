// The engine's parts on their own, as a caller of each sees it: the block
// walker and the decoder link here without the driver (decode_bench
// measures the whole engine against zlib). Over one archive, runs
// interleaved, medians of CPU time:
//  - Block walk: finding the archive, its checks and every header, walked
//    from the file; headers per CPU second.
//  - Decoder: every compressed entry's packed data, read into memory first,
//    decoded in archive order (solid runs as they are) into a sink that
//    keeps the CRC-32; MB (10^6 bytes) of output per CPU second. Every entry
//    must come out whole with its stored CRC-32, or the benchmark fails.
//
// Usage: parts_bench ARCHIVE [RUNS] (default 7; bench/run.sh packs the shared
// corpus at the default level for it)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/cpu_time.h"
#include "engine/checksum.h"
#include "engine/decoder.h"
#include "engine/walker.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Entry {
    FileHeader header;
    std::vector<uint8_t> packed;
};

// One walk over every header; the file headers it stopped at, or -1 when the
// archive cannot be walked. With entries, their packed data is read too.
long Walk(const char* path, const uint32_t* crcTable, std::vector<Entry>* entries) {
    BlockWalker w = {};
    w.stream = OpenArchiveShared(path);
    w.crcTable = crcTable;
    long headers = -1;
    if (w.stream && LocateArchive(&w) != ARCHIVE_CLASS_NONE && BeginBlockWalk(&w)) {
        headers = 0;
        while (ReadNextBlock(&w, SELECT_FILE) != 0) {
            headers++;
            const FileHeader& h = w.fileHeader;
            if (!entries || h.method == METHOD_STORED || h.unpackVersion <= kLastOldVersion ||
                (h.attributes & ATTRIBUTE_DIRECTORY))
                continue;
            Entry e{h, std::vector<uint8_t>(h.packedSize)};
            SeekStream(w.stream, w.blockPosition + h.headerSize, SEEK_FROM_START);
            if (ReadStream(w.stream, e.packed.data(), h.packedSize) != h.packedSize) headers = -1;
            entries->push_back(std::move(e));
        }
        if (w.fault != BAD_ARCHIVE_NONE) headers = -1;
    }
    CloseStream(w.stream);
    return headers;
}

// The decoder's source and sink over memory.
struct Memory {
    const uint8_t* next;
    uint32_t left;
    const CrcTables* crc;
    uint32_t crcRegister;
    uint64_t written;
};

uint32_t ReadMemory(void* context, uint8_t* buffer, uint32_t n) {
    Memory* m = static_cast<Memory*>(context);
    const uint32_t got = n < m->left ? n : m->left;
    std::copy(m->next, m->next + got, buffer);
    m->next += got;
    m->left -= got;
    return got;
}

void WriteMemory(void* context, const uint8_t* data, uint32_t n) {
    Memory* m = static_cast<Memory*>(context);
    m->crcRegister = UpdateCrc32(m->crc, m->crcRegister, data, n);
    m->written += n;
}

// Decodes every entry on a fresh decoder; the bytes written, or 0 when an
// entry does not come out whole with its CRC-32.
uint64_t DecodeAll(const std::vector<Entry>& entries, const CrcTables* crc) {
    std::unique_ptr<LzDecoder> d(new LzDecoder());
    std::vector<uint8_t> window(kWindowSize);
    Memory m{};
    m.crc = crc;
    d->window = window.data();
    d->source = {ReadMemory, &m};
    d->sink = {WriteMemory, &m};
    uint64_t total = 0;
    for (const Entry& e : entries) {
        m.next = e.packed.data();
        m.left = static_cast<uint32_t>(e.packed.size());
        m.crcRegister = 0xFFFFFFFFu;
        m.written = 0;
        const DecodeOutcome outcome =
            DecodeEntry(d.get(), e.header.unpackedSize, (e.header.blockFlags & FLAG_SOLID) != 0);
        if (outcome != DECODE_COMPLETE || m.written != e.header.unpackedSize || ~m.crcRegister != e.header.fileCrc)
            return 0;
        total += m.written;
    }
    return total;
}

void PrintFigure(const char* title, const char* unit, const char* what, double figure) {
    printf("\n%s\n%-40s %10s\n%-40s %10.2f\n", title, "", unit, what, figure);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: parts_bench ARCHIVE [RUNS]\n");
        return 2;
    }
    const char* archive = argv[1];
    const int runs = argc > 2 && atoi(argv[2]) > 0 ? atoi(argv[2]) : 7;
    std::unique_ptr<CrcTables> crc(new CrcTables());
    BuildCrcTables(crc.get());
    std::vector<Entry> entries;
    const long headers = Walk(archive, crc->table, &entries);
    if (headers <= 0 || entries.empty()) {
        fprintf(stderr, "parts_bench: %s holds no compressed entries the walker reads\n", archive);
        return 1;
    }
    // Enough walks per run to take a measurable time.
    const int walks = static_cast<int>(200000 / headers) + 1;
    std::vector<double> walked, decoded;
    uint64_t bytes = 0;
    for (int i = 0; i < runs; i++) {
        double start = ProcessCpuSeconds();
        for (int k = 0; k < walks; k++) {
            if (Walk(archive, crc->table, nullptr) != headers) {
                fprintf(stderr, "parts_bench: a walk differs from the first\n");
                return 1;
            }
        }
        walked.push_back(static_cast<double>(headers) * walks / (ProcessCpuSeconds() - start));
        start = ProcessCpuSeconds();
        bytes = DecodeAll(entries, crc.get());
        if (bytes == 0) {
            fprintf(stderr, "parts_bench: an entry failed its CRC-32\n");
            return 1;
        }
        decoded.push_back(bytes / 1e6 / (ProcessCpuSeconds() - start));
    }
    char title[200];
    snprintf(title, sizeof title, "Block walk: %ld file headers, %d walks a run, median of %d runs", headers, walks,
             runs);
    PrintFigure(title, "headers/s", "ours (engine_walk)", Median(walked));
    snprintf(title, sizeof title, "Decoder alone: %zu entries, %.1f MB from memory, CRC-32 included, median of %d runs",
             entries.size(), bytes / 1e6, runs);
    PrintFigure(title, "MB/s", "ours (engine_decode)", Median(decoded));
    return 0;
}
