// The packer's tables, in one run: on the shared corpus (each file, and all
// files as one solid archive) the size, ratio and speed of every level beside
// gzip -9 and xz -6 run on the same bytes; then the third-party fixtures'
// compressed entries packed again at their own level, our size against
// theirs. Every archive made here is tested with the engine, and the run
// fails if one does not pass. Speeds are MB (10^6 bytes) of input per second
// of CPU time; ours exclude the engine's test.
//
// Usage: pack_bench [LEVELS] (e.g. 035 for levels 0, 3 and 5; default all)
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/extract.h"
#include "packer/pack_product.h"

namespace fs = std::filesystem;

namespace {

struct Measure {
    uint64_t bytes = 0;
    double seconds = 0;
    bool ok = true;
};

struct Scratch {
    fs::path dir;
    Scratch() {
        dir = fs::temp_directory_path() / ("setupkit-pack-bench-" + std::to_string(time(nullptr)));
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

double ChildSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Size of `tool` run over the files (concatenated, in this order).
Measure External(const char* tool, const std::vector<fs::path>& files) {
    std::string command = "cat";
    for (const fs::path& f : files) command += " '" + f.string() + "'";
    command += std::string(" | ") + tool + " | wc -c";
    const double before = ChildSeconds();
    Measure m;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        m.ok = false;
        return m;
    }
    unsigned long long size = 0;
    m.ok = fscanf(pipe, "%llu", &size) == 1;
    m.ok &= pclose(pipe) == 0;
    m.bytes = size;
    m.seconds = ChildSeconds() - before;
    return m;
}

struct EngineTally {
    uint32_t entries = 0, passed = 0;
};

int SkipEntry(char* name, const uint8_t*, uint32_t, void*) {
    name[0] = '\0';
    return 0;
}

void CountEntry(const FileHeader*, const char*, EntryStatus status, void* user) {
    EngineTally* t = static_cast<EngineTally*>(user);
    t->entries++;
    if (status == ENTRY_OK) t->passed++;
}

bool EngineTests(const fs::path& archive, uint32_t entries) {
    EngineTally tally;
    ExtractObserver observer{};
    observer.onEntryDone = CountEntry;
    observer.verifySkipped = 1;
    const int result = ExtractArchiveObserved(archive.string().c_str(), SkipEntry, &tally, &observer, nullptr);
    return result == EXTRACT_OK && tally.entries == entries && tally.passed == entries;
}

// Packs a folder at a level; the size is the whole archive's.
Measure Ours(const fs::path& product, int level, bool solid, const fs::path& out, uint32_t entries) {
    PackOptions options;
    options.productDir = product;
    options.output = out;
    options.level = level;
    options.solid = solid;
    options.verify = false;  // tested below, outside the timing
    options.times.fixed = true;
    PackReport report;
    const std::clock_t start = std::clock();
    const PackResult result = PackProduct(options, &report);
    Measure m;
    m.seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    m.bytes = report.outputBytes;
    m.ok = result == PACK_OK && EngineTests(out, entries);
    return m;
}

std::string Cell(const Measure& m, uint64_t input) {
    char text[64];
    snprintf(text, sizeof text, "%11llu %6.2f%%", static_cast<unsigned long long>(m.bytes),
             input ? 100.0 * m.bytes / input : 0.0);
    return text;
}

std::string Speed(const Measure& m, uint64_t input) {
    char text[32];
    snprintf(text, sizeof text, "%8.2f", m.seconds > 0 ? input / 1e6 / m.seconds : 0.0);
    return text;
}

bool CorpusTables(const fs::path& corpus, const std::vector<int>& levels, const Scratch& scratch) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus))
        if (entry.is_regular_file() && entry.path().filename() != "SOURCES.md") files.push_back(entry.path());
    std::sort(files.begin(), files.end());  // C-locale name order, as the corpus' whole-corpus case
    struct Row {
        std::string name;
        uint64_t input = 0;
        std::vector<Measure> cells;  // levels..., gzip, xz
    };
    std::vector<Row> rows;
    bool ok = true;
    auto measureRow = [&](const std::string& name, const std::vector<fs::path>& members) {
        Row row;
        row.name = name;
        const fs::path product = scratch.dir / "product";
        fs::remove_all(product);
        fs::create_directories(product);
        for (const fs::path& f : members) {
            row.input += fs::file_size(f);
            fs::copy_file(f, product / f.filename());
        }
        for (int level : levels) {
            row.cells.push_back(Ours(product, level, true, scratch.dir / "out.rar", static_cast<uint32_t>(members.size())));
            ok &= row.cells.back().ok;
        }
        row.cells.push_back(External("gzip -9", members));
        row.cells.push_back(External("xz -6", members));
        ok &= row.cells[row.cells.size() - 1].ok && row.cells[row.cells.size() - 2].ok;
        rows.push_back(row);
        fprintf(stderr, "  %s done\n", name.c_str());
    };
    for (const fs::path& f : files) measureRow(f.filename().string(), {f});
    measureRow("all files, solid", files);

    printf("\nCorpus sizes (bytes and %% of the input); ours are whole archives (solid)\n%-20s %11s",
           "file", "input");
    for (int level : levels) printf("  %18s", ("level " + std::to_string(level)).c_str());
    printf("  %18s  %18s\n", "gzip -9", "xz -6");
    for (const Row& row : rows) {
        printf("%-20s %11llu", row.name.c_str(), static_cast<unsigned long long>(row.input));
        for (const Measure& m : row.cells) printf("  %s", Cell(m, row.input).c_str());
        printf("\n");
    }
    printf("\nCorpus speeds (MB of input per CPU second; ours without the engine's test)\n%-20s", "file");
    for (int level : levels) printf(" %8s", ("level " + std::to_string(level)).c_str());
    printf(" %8s %8s\n", "gzip -9", "xz -6");
    for (const Row& row : rows) {
        printf("%-20s", row.name.c_str());
        for (const Measure& m : row.cells) printf(" %s", Speed(m, row.input).c_str());
        printf("\n");
    }
    return ok;
}

// ---- fixtures

struct FixtureEntry {
    std::string name;
    FileHeader header;
    std::vector<uint8_t> data;
    bool ok;
};

int CollectFixture(char* name, const uint8_t* data, uint32_t size, void* user) {
    auto* entries = static_cast<std::vector<FixtureEntry>*>(user);
    if (!data) {
        name[0] = 1;
        return 0;
    }
    entries->back().data.assign(data, data + size);
    return 0;
}

void FixtureHeader(const FileHeader* h, const char* name, int32_t, void* user) {
    static_cast<std::vector<FixtureEntry>*>(user)->push_back({name, *h, {}, false});
}

void FixtureDone(const FileHeader*, const char*, EntryStatus status, void* user) {
    static_cast<std::vector<FixtureEntry>*>(user)->back().ok = status == ENTRY_OK;
}

const char* const kFixtureArchives[] = {
    "Rar2.rar", "BoatModernEnglish-regular-unpack20.rar", "test_v2.rar", "test_v2solid5.rar", "AY.RAR",
    "rar2_lz.rar", "AUTOREJ.RAR", "BIGLZ.RAR", "SOLID.RAR", "rar2-unix-owner.rar"};

bool FixtureTable(const fs::path& fixtures, const Scratch& scratch) {
    printf("\nThird-party fixtures: every compressed unpack-20 entry packed again at its level\n");
    printf("(solid where the source is solid); sizes of the entries' packed data\n");
    printf("%-40s %-22s %5s %9s %9s %9s\n", "archive", "entry", "level", "size", "theirs", "ours");
    uint64_t theirs[6] = {}, ours[6] = {};
    size_t notSmaller = 0;
    bool ok = true;
    for (const char* archive : kFixtureArchives) {
        std::vector<FixtureEntry> entries;
        ExtractObserver observer{};
        observer.onEntry = FixtureHeader;
        observer.onEntryDone = FixtureDone;
        observer.keepGoing = 1;
        ExtractArchiveObserved((fixtures / archive).string().c_str(), CollectFixture, &entries, &observer, nullptr);
        bool solid = false;
        for (const FixtureEntry& e : entries) solid |= (e.header.blockFlags & 0x0010) != 0;
        std::vector<std::vector<const FixtureEntry*>> groups;
        for (const FixtureEntry& e : entries) {
            if (!e.ok || e.header.unpackVersion != 20 || e.header.method < 0x31 || e.header.method > 0x35) continue;
            if (solid && !groups.empty()) groups.back().push_back(&e);
            else groups.push_back({&e});
        }
        for (const auto& group : groups) {
            const int level = group.front()->header.method - 0x30;
            const fs::path product = scratch.dir / "fixture";
            fs::remove_all(product);
            fs::create_directories(product);
            for (size_t i = 0; i < group.size(); ++i) {
                char name[32];
                snprintf(name, sizeof name, "e%03zu.bin", i);
                std::ofstream(product / name, std::ios::binary)
                    .write(reinterpret_cast<const char*>(group[i]->data.data()),
                           static_cast<std::streamsize>(group[i]->data.size()));
            }
            const fs::path out = scratch.dir / "fixture.rar";
            const Measure m = Ours(product, level, solid, out, static_cast<uint32_t>(group.size()));
            ok &= m.ok;
            std::vector<FileHeader> headers;
            std::vector<FixtureEntry> again;
            ExtractObserver walk{};
            walk.onEntry = FixtureHeader;
            walk.headersOnly = 1;
            ExtractArchiveObserved(out.string().c_str(), SkipEntry, &again, &walk, nullptr);
            for (size_t i = 0; i < group.size() && i < again.size(); ++i) {
                const FixtureEntry& e = *group[i];
                printf("%-40s %-22.22s %5d %9u %9u %9u\n", archive, e.name.c_str(), level, e.header.unpackedSize,
                       e.header.packedSize, again[i].header.packedSize);
                theirs[level] += e.header.packedSize;
                ours[level] += again[i].header.packedSize;
                if (level == 5 && e.header.unpackedSize > 4096 && again[i].header.packedSize >= e.header.packedSize)
                    notSmaller++;
            }
        }
    }
    printf("\n%-10s %12s %12s %8s\n", "level", "theirs", "ours", "ours/theirs");
    for (int level = 1; level <= 5; ++level)
        if (theirs[level])
            printf("%-10d %12llu %12llu %7.2f%%\n", level, static_cast<unsigned long long>(theirs[level]),
                   static_cast<unsigned long long>(ours[level]), 100.0 * ours[level] / theirs[level]);
    printf("level 5 entries above 4 KiB that did not get smaller: %zu\n", notSmaller);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> levels;
    for (int i = 1; i < argc; ++i) {
        if (strspn(argv[i], "012345") != strlen(argv[i])) continue;  // not a list of levels
        for (const char* c = argv[i]; *c; ++c) levels.push_back(*c - '0');
    }
    if (levels.empty()) levels = {0, 1, 2, 3, 4, 5};
    const fs::path shared = getenv("SETUPKIT_SHARED_DIR") ? getenv("SETUPKIT_SHARED_DIR") : SETUPKIT_SHARED_DIR;
    if (!fs::is_directory(shared / "corpus") || !fs::is_directory(shared / "fixtures" / "real")) {
        fprintf(stderr, "pack_bench: %s has no corpus or fixtures\n", shared.string().c_str());
        return 1;
    }
    Scratch scratch;
    bool ok = CorpusTables(shared / "corpus", levels, scratch);
    ok &= FixtureTable(shared / "fixtures" / "real", scratch);
    if (!ok) {
        fprintf(stderr, "pack_bench: an archive did not pass the engine's test, or gzip/xz failed\n");
        return 1;
    }
    return 0;
}
