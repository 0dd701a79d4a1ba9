// The packer's tables, in one run: first one table per goal, each with our
// figure, the anchors' and their ratio, all measured in this run; then on
// the shared corpus (each file, and all files as one solid archive) the
// size, ratio, speed and peak memory of every level beside gzip -9, xz -6
// and zstd -19 run on the same bytes; then the third-party fixtures'
// compressed entries packed again at their own level, our size against
// theirs. Every archive made here is tested with the engine, and every
// anchor's output decompressed by the anchor again and compared with its
// input; the run fails if one does not pass (an anchor that is not
// installed is left out of the tables, and says so). Speeds are MB (10^6 bytes) of input per second
// of CPU time; ours exclude the engine's test. Our packs run in a child
// process each, so that its peak memory (resident set) is the pack's own.
// Ours run on one thread, except where a table says otherwise: the whole
// corpus is packed at every level on two threads as well (the same bytes,
// checked here), for the speedup at the default level and level 5 (wall
// time, on an otherwise idle machine) and the memory threads take.
//
// Usage: pack_bench [LEVELS] [--goals] (levels e.g. 035 for 0, 3 and 5;
// default all). --goals leaves out the corpus' files one by one, which take
// as long again as the rest: `make bench` prints the goals' tables only.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
    double seconds = 0;      // CPU time, every thread's
    double wallSeconds = 0;  // ours only
    uint64_t peakKiB = 0;    // ours only
    bool ok = true;
    bool missing = false;  // an anchor that is not installed: left out, not a failure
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

bool SameFiles(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

// A shell command's exit status: true when it ran and exited with 0.
bool Succeeds(const std::string& command) {
    const int status = system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The size of what the anchor `tool` (a compressor's command line) makes
// of one file, and its CPU time; the output counts only once the tool
// exited with 0 and its own decompression (-d) gave the input back. A tool
// that is not installed is missing: left out of the tables.
Measure External(const std::string& tool, const fs::path& input) {
    Measure m;
    const std::string program = tool.substr(0, tool.find(' '));
    if (!Succeeds("command -v " + program + " >/dev/null 2>&1")) {
        fprintf(stderr, "pack_bench: %s is not installed: left out of the tables\n", program.c_str());
        m.missing = true;
        return m;
    }
    const fs::path packed = input.string() + ".anchor", back = input.string() + ".back";
    const double before = ChildSeconds();
    const bool ran = Succeeds(tool + " < '" + input.string() + "' > '" + packed.string() + "'");
    m.seconds = ChildSeconds() - before;
    const bool unpacked = ran && Succeeds(program + " -d -c < '" + packed.string() + "' > '" + back.string() + "'");
    m.ok = unpacked && SameFiles(input, back);
    if (!m.ok)
        fprintf(stderr, "pack_bench: %s %s\n", tool.c_str(),
                !ran        ? "failed"
                : !unpacked ? "made output that it cannot decompress"
                            : "did not give the input back");
    std::error_code ec;
    m.bytes = m.ok ? fs::file_size(packed, ec) : 0;
    fs::remove(packed, ec);
    fs::remove(back, ec);
    return m;
}

// The files one after another in a scratch file, as the anchors read them.
fs::path Concatenated(const std::vector<fs::path>& files, const fs::path& out) {
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    for (const fs::path& f : files) o << std::ifstream(f, std::ios::binary).rdbuf();
    return out;
}

int SkipEveryEntry(char* name, const uint8_t*, uint32_t, void*) {
    SkipEntry(name);
    return 0;
}

bool EngineTests(const fs::path& archive, uint32_t entries) {
    const EngineTest run = TestWithEngine(archive.string());
    return run.result == EXTRACT_OK && run.entries == entries && run.passed == entries;
}

// Peak resident set of this process since the last reset, in KiB.
uint64_t PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Packs a folder at a level in a child process; the size is the whole
// archive's, the memory the child's peak while it packed.
Measure Ours(const fs::path& product, int level, bool solid, const fs::path& out, uint32_t entries,
             uint32_t threads = 1) {
    Measure m;
    int fds[2];
    if (pipe(fds) != 0) {
        m.ok = false;
        return m;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts from here
        PackOptions options;
        options.productDir = product;
        options.output = out;
        options.level = level;
        options.solid = solid;
        options.threads = threads;
        options.verify = false;  // tested below, outside the timing
        options.times.fixed = true;
        PackReport report;
        const std::clock_t start = std::clock();  // the process's, every thread's
        const auto wallStart = std::chrono::steady_clock::now();
        const PackResult result = PackProduct(options, &report);
        Measure r;
        r.seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        r.bytes = report.outputBytes;
        r.peakKiB = PeakKiB();
        r.ok = result == PACK_OK;
        const bool written = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    const bool got = child > 0 && read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    close(fds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    m.ok = got && m.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 && EngineTests(out, entries);
    return m;
}

// A measure that is not a figure (a missing or failed anchor) shows as a word.
std::string Cell(const Measure& m, uint64_t input) {
    char text[64];
    if (m.missing || !m.ok)
        snprintf(text, sizeof text, "%18s", m.missing ? "missing" : "FAILED");
    else
        snprintf(text, sizeof text, "%11llu %6.2f%%", static_cast<unsigned long long>(m.bytes),
                 input ? 100.0 * m.bytes / input : 0.0);
    return text;
}

std::string Speed(const Measure& m, uint64_t input) {
    char text[32];
    if (m.missing || !m.ok || m.seconds <= 0)
        snprintf(text, sizeof text, "%8s", m.missing ? "missing" : !m.ok ? "FAILED" : "-");
    else
        snprintf(text, sizeof text, "%8.2f", input / 1e6 / m.seconds);
    return text;
}

// Whether an anchor's figures can be compared with; says why not.
bool Usable(const Measure& anchor, const char* name) {
    if (anchor.missing || !anchor.ok)
        printf("(%s %s: no comparison)\n", name, anchor.missing ? "is not installed" : "failed");
    return !anchor.missing && anchor.ok;
}

const char* const kAnchors[] = {"gzip -9", "xz -6", "zstd -19"};
constexpr size_t kAnchorCount = sizeof kAnchors / sizeof kAnchors[0];

struct Row {
    std::string name;
    uint64_t input = 0;
    std::vector<Measure> cells;             // levels..., then the anchors
    std::vector<Measure> twoThreads;        // levels..., when measured
    bool sameOnTwoThreads = true;           // the archives on one and two threads are the same bytes
    std::vector<std::string> archiveOrder;  // the files as the last level's archive holds them
};

// Copies files into a fresh product folder.
fs::path ProductOf(const std::vector<fs::path>& members, const Scratch& scratch) {
    const fs::path product = scratch.dir / "product";
    fs::remove_all(product);
    fs::create_directories(product);
    for (const fs::path& f : members) fs::copy_file(f, product / f.filename());
    return product;
}

void NoteName(const FileHeader*, const char* name, int32_t, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(name);
}

std::vector<std::string> EntryNames(const fs::path& archive) {
    std::vector<std::string> names;
    ExtractObserver walk{};
    walk.onEntry = NoteName;
    walk.headersOnly = 1;
    ExtractArchiveObserved(archive.string().c_str(), SkipEveryEntry, &names, &walk, nullptr);
    return names;
}

Row MeasureRow(const std::string& name, const std::vector<fs::path>& members, const std::vector<int>& levels,
               const Scratch& scratch, bool twoThreads) {
    Row row;
    row.name = name;
    for (const fs::path& f : members) row.input += fs::file_size(f);
    const fs::path product = ProductOf(members, scratch);
    const uint32_t entries = static_cast<uint32_t>(members.size());
    for (int level : levels) {
        row.cells.push_back(Ours(product, level, true, scratch.dir / "out.rar", entries));
        if (!twoThreads) continue;
        row.twoThreads.push_back(Ours(product, level, true, scratch.dir / "out2.rar", entries, 2));
        row.sameOnTwoThreads &= SameFiles(scratch.dir / "out.rar", scratch.dir / "out2.rar");
    }
    row.archiveOrder = EntryNames(scratch.dir / "out.rar");
    const fs::path input = Concatenated(members, scratch.dir / "input.bin");
    for (const char* tool : kAnchors) row.cells.push_back(External(tool, input));
    fprintf(stderr, "  %s done\n", name.c_str());
    return row;
}

bool RowOk(const Row& row) {
    bool ok = row.sameOnTwoThreads;
    for (const Measure& m : row.cells) ok &= m.ok;
    for (const Measure& m : row.twoThreads) ok &= m.ok;
    return ok;
}

void CorpusTables(const std::vector<Row>& rows, const std::vector<int>& levels) {
    printf("\nCorpus sizes (bytes and %% of the input); ours are whole archives (solid)\n%-20s %11s", "file", "input");
    for (int level : levels) printf("  %18s", ("level " + std::to_string(level)).c_str());
    for (const char* tool : kAnchors) printf("  %18s", tool);
    printf("\n");
    for (const Row& row : rows) {
        printf("%-20s %11llu", row.name.c_str(), static_cast<unsigned long long>(row.input));
        for (const Measure& m : row.cells) printf("  %s", Cell(m, row.input).c_str());
        printf("\n");
    }
    printf("\nCorpus speeds (MB of input per CPU second; ours without the engine's test)\n%-20s", "file");
    for (int level : levels) printf(" %8s", ("level " + std::to_string(level)).c_str());
    for (const char* tool : kAnchors) printf(" %8s", tool);
    printf("\n");
    for (const Row& row : rows) {
        printf("%-20s", row.name.c_str());
        for (const Measure& m : row.cells) printf(" %s", Speed(m, row.input).c_str());
        printf("\n");
    }
}

// ---- the goals

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

size_t LevelColumn(const std::vector<int>& levels, int level) {
    return static_cast<size_t>(std::find(levels.begin(), levels.end(), level) - levels.begin());
}

// The default level against gzip -9 on the whole corpus, solid.
void DefaultLevelGoal(const Row& all, const std::vector<int>& levels) {
    const size_t c = LevelColumn(levels, 3);
    if (c == levels.size()) return;
    const Measure& ours = all.cells[c];
    const Measure& gzip = all.cells[levels.size()];
    printf("\nGoal: the default level (3) at least as fast as gzip -9, at most 93%% of its size\n");
    if (!Usable(gzip, kAnchors[0])) return;
    const double time = ours.seconds / gzip.seconds, size = double(ours.bytes) / gzip.bytes;
    printf("(the corpus, all files, solid; CPU seconds)\n");
    printf("%-12s %12s %10s\n", "", "bytes", "seconds");
    printf("%-12s %12llu %10.2f\n", "level 3", static_cast<unsigned long long>(ours.bytes), ours.seconds);
    printf("%-12s %12llu %10.2f\n", "gzip -9", static_cast<unsigned long long>(gzip.bytes), gzip.seconds);
    printf("%-12s %11.2f%% %9.2fx   time: %s, size: %s\n", "ours/gzip", 100 * size, time, Verdict(time <= 1.0),
           Verdict(size <= 0.93));
}

// The archives of the whole corpus on one thread before the input was cut
// into segments (commit 3b15df2): what coding segments apart may cost.
struct RecordedSize {
    int level;
    uint64_t bytes;
};
constexpr RecordedSize kBeforeSegments[] = {{3, 19747520}, {5, 18022394}};

// Two threads against one at the default level and level 5: wall time (an
// idle machine shows the speedup; a loaded one only what it could get),
// and the CPU time of all threads, which says what the threads add.
void ThreadsGoal(const Row& all, const std::vector<int>& levels) {
    if (all.twoThreads.empty()) return;
    printf("\nGoal: 2 threads pack at least 1.8x as fast as 1 (wall time), at most 0.2%% larger than one\n");
    printf("thread before segments (recorded at commit 3b15df2); the corpus, all files, solid\n");
    printf("%-8s %7s %12s %12s %9s %9s %9s %8s\n", "level", "threads", "bytes", "before", "vs before", "wall s",
           "CPU s", "speedup");
    for (const RecordedSize& before : kBeforeSegments) {
        const size_t c = LevelColumn(levels, before.level);
        if (c == levels.size()) continue;
        const Measure& one = all.cells[c];
        const Measure& two = all.twoThreads[c];
        const double grown = 100.0 * (double(one.bytes) / before.bytes - 1);
        const double speedup = one.wallSeconds / two.wallSeconds;
        printf("%-8d %7d %12llu %12llu %8.3f%% %9.2f %9.2f %8s   size: %s\n", before.level, 1,
               static_cast<unsigned long long>(one.bytes), static_cast<unsigned long long>(before.bytes), grown,
               one.wallSeconds, one.seconds, "", Verdict(grown <= 0.2));
        printf("%-8d %7d %12llu %12s %9s %9.2f %9.2f %7.2fx   speedup: %s\n", before.level, 2,
               static_cast<unsigned long long>(two.bytes), "", "", two.wallSeconds, two.seconds, speedup,
               Verdict(speedup >= 1.8));
    }
    printf("the same bytes on one and two threads, every level: %s\n", all.sameOnTwoThreads ? "yes" : "NO");
}

// Level 5 against zstd -19 held to our window of 1 MiB (its default at -19
// is 8 MiB): what a strong parser with a better entropy coder gets from the
// same reach, in size and CPU time. zstd reads the files one after another
// by name, and again in the order our archive holds them (the packer puts
// files that would not shrink first and groups the rest by extension),
// which shows what the order alone is worth. xz -6 and zstd -19 with their
// own windows beside them, for what a larger window and a range coder add.
bool TopLevelGoal(const Row& all, const std::vector<int>& levels, const std::vector<fs::path>& files,
                  const Scratch& scratch) {
    const size_t c = LevelColumn(levels, 5);
    if (c == levels.size()) return true;
    const char* const kSameWindow = "zstd -19 --zstd=wlog=20";
    const Measure byName = External(kSameWindow, Concatenated(files, scratch.dir / "input.bin"));
    std::vector<fs::path> archiveOrder;
    for (const std::string& name : all.archiveOrder)
        for (const fs::path& f : files)
            if (f.filename().string() == name) archiveOrder.push_back(f);
    const bool haveOrder = archiveOrder.size() == files.size();
    const Measure inOurOrder =
        haveOrder ? External(kSameWindow, Concatenated(archiveOrder, scratch.dir / "input.bin")) : Measure{};
    const Measure& ours = all.cells[c];
    const double ratio = double(all.input) / ours.bytes;
    printf("\nGoal: level 5 at least the ratio (input / output) of zstd -19 with the same 1 MiB window,\n");
    printf("within 2x its CPU time (one thread; moonshot: a ratio of 3.2); the corpus, all files, solid\n");
    printf("%-22s %12s %8s %10s %12s\n", "", "bytes", "ratio", "CPU s", "ours/theirs");
    printf("%-22s %12llu %8.3f %10.2f %12s   3.2: %s\n", "level 5", static_cast<unsigned long long>(ours.bytes), ratio,
           ours.seconds, "", Verdict(ratio >= 3.2));
    const struct {
        const char* name;
        const Measure* m;
    } sameWindow[] = {{"zstd -19 1M, by name", &byName}, {"zstd -19 1M, our order", haveOrder ? &inOurOrder : nullptr}};
    for (const auto& anchor : sameWindow) {
        if (!anchor.m || !Usable(*anchor.m, anchor.name)) continue;
        const Measure& m = *anchor.m;
        const double theirs = double(all.input) / m.bytes, time = ours.seconds / m.seconds;
        printf("%-22s %12llu %8.3f %10.2f %11.2f%%   ratio: %s, time %.2fx: %s\n", anchor.name,
               static_cast<unsigned long long>(m.bytes), theirs, m.seconds, 100.0 * ours.bytes / m.bytes,
               Verdict(ratio >= theirs), time, Verdict(time <= 2.0));
    }
    for (size_t a = 1; a < kAnchorCount; ++a) {
        const Measure& m = all.cells[levels.size() + a];
        if (!Usable(m, kAnchors[a])) continue;
        printf("%-22s %12llu %8.3f %10.2f %11.2f%%   (its own window)\n", kAnchors[a],
               static_cast<unsigned long long>(m.bytes), double(all.input) / m.bytes, m.seconds,
               100.0 * ours.bytes / m.bytes);
    }
    return byName.ok && (!haveOrder || inOurOrder.ok);
}

void MemoryGoal(const Row& all, const std::vector<int>& levels) {
    printf("\nPeak memory of each level by threads (MiB, resident set of the packing process; the corpus, solid)\n");
    printf("%-8s %10s %10s %10s\n", "level", "1 thread", "2 threads", "added");
    for (size_t i = 0; i < levels.size(); ++i) {
        const double one = all.cells[i].peakKiB / 1024.0;
        printf("%-8d %10.1f", levels[i], one);
        if (i < all.twoThreads.size()) {
            const double two = all.twoThreads[i].peakKiB / 1024.0;
            printf(" %10.1f %10.1f", two, two - one);
        }
        printf("\n");
    }
}

// Incompressible files at the default level: stored, so that they pack many
// times faster than text, and grown by no more than their headers. Inputs
// of megabytes, so that the fixed costs of a run do not decide: 32 MiB of
// random bytes, the corpus' photo 64 times under as many names, its zip;
// the text is the corpus' largest, dickens.
bool IncompressibleGoal(const fs::path& corpus, const Scratch& scratch) {
    const fs::path random = scratch.dir / "random.bin";
    {
        std::ofstream out(random, std::ios::binary);
        uint64_t x = 0x9E3779B97F4A7C15ull;
        std::vector<uint64_t> block(1 << 16);
        for (int b = 0; b < 64; ++b) {  // 32 MiB
            for (uint64_t& v : block) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                v = x;
            }
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
    }
    const fs::path photos = scratch.dir / "photos";
    fs::create_directories(photos);
    for (int i = 0; i < 64; ++i)
        fs::copy_file(corpus / "fireworks.jpeg", photos / ("photo" + std::to_string(i) + ".jpeg"));
    struct Input {
        std::string name;
        std::vector<fs::path> files;
    };
    std::vector<fs::path> photoFiles;
    for (const auto& entry : fs::directory_iterator(photos)) photoFiles.push_back(entry.path());
    const Input inputs[] = {{"random, 32 MiB", {random}},
                            {"64 photos", photoFiles},
                            {"nci.zip", {corpus / "nci.zip"}},
                            {"dickens", {corpus / "dickens"}}};
    struct Result {
        std::string name;
        uint64_t input;
        Measure m;
        uint64_t headers;
    };
    std::vector<Result> results;
    bool ok = true;
    for (const Input& in : inputs) {
        Result r{in.name, 0, {}, 7 + 13 + 7};  // marker, main header, end block, a header per file
        for (const fs::path& f : in.files) {
            r.input += fs::file_size(f);
            r.headers += 32 + f.filename().string().size();
        }
        r.m = Ours(ProductOf(in.files, scratch), 3, true, scratch.dir / "out.rar",
                   static_cast<uint32_t>(in.files.size()));
        ok &= r.m.ok;
        results.push_back(r);
    }
    const Result& text = results.back();
    const double textSpeed = text.input / 1e6 / text.m.seconds;
    printf("\nGoal: incompressible files stored, at least 10x as fast as text, grown by their headers only\n");
    printf("(default level, each input alone; the text is dickens)\n");
    printf("%-16s %11s %11s %9s %9s %9s %8s\n", "file", "input", "output", "grown by", "headers", "MB/s", "vs text");
    for (const Result& r : results) {
        const double speed = r.input / 1e6 / r.m.seconds;
        const long long grown = static_cast<long long>(r.m.bytes) - static_cast<long long>(r.input);
        printf("%-16s %11llu %11llu %9lld %9llu %9.1f %7.1fx", r.name.c_str(), static_cast<unsigned long long>(r.input),
               static_cast<unsigned long long>(r.m.bytes), grown, static_cast<unsigned long long>(r.headers), speed,
               speed / textSpeed);
        if (&r != &text)
            printf("   %s", Verdict(grown <= static_cast<long long>(r.headers) && speed >= 10 * textSpeed));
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
        CollectEntry(name, FIRST_COLLECT_TAG);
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

const char* const kFixtureArchives[] = {"Rar2.rar",    "BoatModernEnglish-regular-unpack20.rar",
                                        "test_v2.rar", "test_v2solid5.rar",
                                        "AY.RAR",      "rar2_lz.rar",
                                        "AUTOREJ.RAR", "BIGLZ.RAR",
                                        "SOLID.RAR",   "rar2-unix-owner.rar"};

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
            if (solid && !groups.empty())
                groups.back().push_back(&e);
            else
                groups.push_back({&e});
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
            ExtractArchiveObserved(out.string().c_str(), SkipEveryEntry, &again, &walk, nullptr);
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
    printf("Goal: level 5 smaller than theirs on every entry above 4 KiB; not smaller: %zu   %s\n", notSmaller,
           Verdict(notSmaller == 0));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> levels;
    bool goalsOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--goals") == 0) goalsOnly = true;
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
    const fs::path corpus = shared / "corpus";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(corpus))
        if (entry.is_regular_file() && entry.path().filename() != "SOURCES.md") files.push_back(entry.path());
    std::sort(files.begin(), files.end());  // C-locale name order, as the corpus' whole-corpus case
    std::vector<Row> rows;
    if (!goalsOnly)
        for (const fs::path& f : files) rows.push_back(MeasureRow(f.filename().string(), {f}, levels, scratch, false));
    rows.push_back(MeasureRow("all files, solid", files, levels, scratch, true));
    bool ok = true;
    for (const Row& row : rows) ok &= RowOk(row);
    DefaultLevelGoal(rows.back(), levels);
    ThreadsGoal(rows.back(), levels);
    ok &= TopLevelGoal(rows.back(), levels, files, scratch);
    MemoryGoal(rows.back(), levels);
    ok &= IncompressibleGoal(corpus, scratch);
    CorpusTables(rows, levels);
    ok &= FixtureTable(shared / "fixtures" / "real", scratch);
    if (!ok) {
        fprintf(stderr,
                "pack_bench: an archive did not pass the engine's test or differed between thread counts, or an anchor "
                "failed\n");
        return 1;
    }
    return 0;
}
