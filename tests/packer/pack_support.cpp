#include "pack_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/extract.h"

namespace fs = std::filesystem;

namespace {

fs::path OnDisk(const std::string& stored) {
    std::string p = stored;
    for (char& c : p)
        if (c == '\\') c = '/';
    return fs::path(p);
}

struct Collector {
    std::vector<TestFile>* entries;
    std::string pending;
};

int Collect(char* name, const uint8_t* data, uint32_t size, void* user) {
    Collector* c = static_cast<Collector*>(user);
    if (!data) {
        c->pending = name;
        name[0] = 1;  // in memory
        return 0;
    }
    c->entries->push_back({c->pending, Bytes(data, data + size)});
    return 0;
}

struct HeaderList {
    std::vector<std::pair<std::string, FileHeader>>* headers;
};

void OnEntry(const FileHeader* h, const char* name, int32_t, void* user) {
    static_cast<HeaderList*>(user)->headers->emplace_back(name, *h);
}

int SkipEntry(char* name, const uint8_t*, uint32_t, void*) {
    name[0] = 0;
    return 0;
}

}  // namespace

void WritePath(const fs::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

PackResult PackFolder(const TempDir& dir, const std::string& folder, int level, bool solid,
                      PackReport* report, std::string* archive) {
    PackOptions options;
    options.productDir = folder;
    options.output = dir.path() / "out.rar";
    options.level = level;
    options.solid = solid;
    *archive = dir.File("out.rar");
    return PackProduct(options, report);
}

PackResult PackTestProduct(const TempDir& dir, const std::vector<TestFile>& files, int level, bool solid,
                           PackReport* report, std::string* archive) {
    const fs::path product = dir.path() / "product";
    fs::create_directories(product);
    for (const TestFile& f : files) {
        const fs::path path = product / OnDisk(f.name);
        fs::create_directories(path.parent_path());
        WritePath(path, f.data);
    }
    return PackFolder(dir, product.string(), level, solid, report, archive);
}

Unpacked UnpackToMemory(const std::string& archive) {
    Unpacked out;
    Collector c{&out.entries, ""};
    out.result = ExtractArchive(archive.c_str(), Collect, &c);
    return out;
}

std::vector<std::pair<std::string, FileHeader>> ReadHeaders(const std::string& archive, int32_t* archiveOffset) {
    std::vector<std::pair<std::string, FileHeader>> headers;
    HeaderList list{&headers};
    ExtractObserver observer{};
    observer.onEntry = OnEntry;
    observer.headersOnly = 1;
    ExtractReport report{};
    ExtractArchiveObserved(archive.c_str(), SkipEntry, &list, &observer, &report);
    if (archiveOffset) *archiveOffset = report.archiveOffset;
    return headers;
}

Bytes FakeStub(size_t size) {
    Bytes stub = RandomBytes(size, 5);
    for (uint8_t& b : stub)
        if (b == 'R') b = 'r';
    if (size >= 2) {
        stub[0] = 'M';
        stub[1] = 'Z';
    }
    return stub;
}

Bytes TextLike(size_t n, uint32_t seed) {
    static const char* const kWords[] = {"the ", "setup ", "archive ", "window ", "match ", "of ", "and ",
                                         "Huffman ", "entry ", "solid ", "table ", "K", "edit", ".exe ",
                                         "\r\n", ", ", "version ", "2.0 ", "language ", "_DE.LNG "};
    Bytes out;
    out.reserve(n);
    uint32_t x = seed ? seed : 1;
    auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    while (out.size() < n) {
        const uint32_t r = next();
        if (r % 16 == 0 && out.size() > 64) {
            // A copy from anywhere before: near, far, or beyond the window.
            const size_t back = 1 + next() % out.size();
            const size_t len = 2 + next() % 300;
            for (size_t k = 0; k < len && out.size() < n; ++k) out.push_back(out[out.size() - back]);
        } else if (r % 16 == 1) {
            for (int k = 0; k < 6 && out.size() < n; ++k) out.push_back(static_cast<uint8_t>(next()));
        } else if (r % 16 == 2) {
            const std::string number = std::to_string(next() % 100000) + " ";
            for (char ch : number)
                if (out.size() < n) out.push_back(static_cast<uint8_t>(ch));
        } else {
            for (const char* w = kWords[(r >> 8) % 20]; *w && out.size() < n; ++w) out.push_back(static_cast<uint8_t>(*w));
        }
    }
    return out;
}
