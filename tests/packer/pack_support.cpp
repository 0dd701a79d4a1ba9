/*
 * Writes test products to disk, packs them with PackProduct and reads the archives back through
 * the extraction engine. PackTestProduct goes through WriteProduct and PackFolder; UnpackToMemory
 * then collects the entries by callback, and ExpectSameFiles compares them with the files that
 * went in. The generators depend on their arguments alone, so a failing case can be repeated.
 * MinimalProgram builds a small executable image field by field. SetEnvironment and
 * ScopedTempFolder change the environment of the whole process, which other tests in it share.
 */
#include "pack_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/extract.h"

namespace fs = std::filesystem;

namespace {

// Stored names use backslashes, which are ordinary name characters outside Windows; forward
// slashes separate folders on both. "xp\a.dll" becomes xp/a.dll.
fs::path OnDisk(const std::string& stored) {
    std::string p = stored;
    for (char& c : p)
        if (c == '\\') c = '/';
    return fs::path(p);
}

// State between the engine's calls for one entry: the name arrives first, the data in a later
// call, and pending carries the name across.
struct Collector {
    std::vector<TestFile>* entries;
    std::string pending;
};

// A call without data announces an entry: its name is kept and CollectEntry asks for the contents.
// The call with data then completes the entry. The bytes are copied, so the result does not depend
// on the engine's buffer.
int Collect(char* name, const uint8_t* data, uint32_t size, void* user) {
    Collector* c = static_cast<Collector*>(user);
    if (!data) {
        c->pending = name;
        CollectEntry(name, FIRST_COLLECT_TAG);
        return 0;
    }
    c->entries->push_back({c->pending, Bytes(data, data + size)});
    return 0;
}

struct HeaderList {
    std::vector<std::pair<std::string, FileHeader>>* headers;
};

// Copies the header as well as the name, since the list is used after the engine has returned.
void OnEntry(const FileHeader* h, const char* name, int32_t, void* user) {
    static_cast<HeaderList*>(user)->headers->emplace_back(name, *h);
}

int SkipEveryEntry(char* name, const uint8_t*, uint32_t, void*) {
    SkipEntry(name);
    return 0;
}

}  // namespace

void WritePath(const fs::path& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Sets *archive before packing, so the caller has the path even when the result is a failure. It
// names the same file as options.output; options not set here keep their defaults.
PackResult PackFolder(const TempDir& dir, const std::string& folder, int level, bool solid, PackReport* report,
                      std::string* archive) {
    PackOptions options;
    options.productDir = folder;
    options.output = dir.path() / "out.rar";
    options.level = level;
    options.solid = solid;
    *archive = dir.File("out.rar");
    return PackProduct(options, report);
}

// The product folder is created first and on its own, so an empty list still gives a folder, just
// one without files.
void WriteProduct(const fs::path& product, const std::vector<TestFile>& files) {
    fs::create_directories(product);
    for (const TestFile& f : files) {
        const fs::path path = product / OnDisk(f.name);
        fs::create_directories(path.parent_path());
        WritePath(path, f.data);
    }
}

PackResult PackTestProduct(const TempDir& dir, const std::vector<TestFile>& files, int level, bool solid,
                           PackReport* report, std::string* archive) {
    const fs::path product = dir.path() / "product";
    WriteProduct(product, files);
    return PackFolder(dir, product.string(), level, solid, report, archive);
}

Bytes FakeProgram(uint16_t machine, uint8_t fill) {
    Bytes image(1024, fill);
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3C] = 0x80;  // e_lfanew
    // The offset at 0x3C has four bytes. The upper three must be cleared, or the fill value would
    // make it point far outside the 1024 bytes.
    image[0x3D] = image[0x3E] = image[0x3F] = 0;
    // The machine number is stored low byte first: 0x8664 becomes 64 86.
    const uint8_t pe[] = {'P', 'E', 0, 0, uint8_t(machine), uint8_t(machine >> 8)};
    std::copy(pe, pe + sizeof pe, image.begin() + 0x80);
    return image;
}

Unpacked UnpackToMemory(const std::string& archive) {
    Unpacked out;
    Collector c{&out.entries, ""};
    out.result = ExtractArchive(archive.c_str(), Collect, &c);
    return out;
}

// Equal counts plus a match for each expected name mean that nothing is missing or extra, as long
// as the names are unique. The ASSERTs leave only this function; the calling test goes on.
void ExpectSameFiles(const std::vector<TestFile>& files, const Unpacked& unpacked) {
    ASSERT_EQ(unpacked.result, 0);
    ASSERT_EQ(unpacked.entries.size(), files.size());
    for (const TestFile& f : files) {
        bool found = false;
        for (const TestFile& u : unpacked.entries)
            if (u.name == f.name) {
                found = true;
                EXPECT_TRUE(u.data == f.data) << f.name;
            }
        EXPECT_TRUE(found) << f.name;
    }
}

std::vector<std::pair<std::string, FileHeader>> ReadHeaders(const std::string& archive, int32_t* archiveOffset) {
    std::vector<std::pair<std::string, FileHeader>> headers;
    HeaderList list{&headers};
    // The braces zero the members not set below, so onEntry is the only callback installed.
    // archiveOffset may be null when the caller does not need it.
    ExtractObserver observer{};
    observer.onEntry = OnEntry;
    observer.headersOnly = 1;
    ExtractReport report{};
    ExtractArchiveObserved(archive.c_str(), SkipEveryEntry, &list, &observer, &report);
    if (archiveOffset) *archiveOffset = report.archiveOffset;
    return headers;
}

Bytes FakeStub(size_t size) {
    Bytes stub = RandomBytes(size, 5);
    for (uint8_t& b : stub)
        if (b == 'R') b = 'r';
    // Comes after the replacement of 'R' and overwrites the first two bytes; a stub shorter than
    // that gets no "MZ".
    if (size >= 2) {
        stub[0] = 'M';
        stub[1] = 'Z';
    }
    return stub;
}

Bytes TextLike(size_t n, uint32_t seed) {
    static const char* const kWords[] = {"the ",     "setup ", "archive ", "window ", "match ",    "of ",     "and ",
                                         "Huffman ", "entry ", "solid ",   "table ",  "K",         "edit",    ".exe ",
                                         "\r\n",     ", ",     "version ", "2.0 ",    "language ", "_DE.LNG "};
    Bytes out;
    out.reserve(n);
    // This generator would stay at zero forever if it started there, so seed 0 is replaced and
    // gives the same data as seed 1.
    uint32_t x = seed ? seed : 1;
    auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    while (out.size() < n) {
        const uint32_t r = next();
        // Of 16 values one leads to a copy, one to raw bytes, one to a number and the rest to
        // words. Copies wait until more than 64 bytes exist.
        if (r % 16 == 0 && out.size() > 64) {
            // A copy from anywhere before: near, far, or beyond the window.
            const size_t back = 1 + next() % out.size();
            const size_t len = 2 + next() % 300;
            // Copying byte by byte lets source and target overlap: with back = 1 the last byte is
            // repeated len times. back never exceeds out.size(), so the index stays at 0 or above.
            for (size_t k = 0; k < len && out.size() < n; ++k) out.push_back(out[out.size() - back]);
        } else if (r % 16 == 1) {
            for (int k = 0; k < 6 && out.size() < n; ++k) out.push_back(static_cast<uint8_t>(next()));
        } else if (r % 16 == 2) {
            const std::string number = std::to_string(next() % 100000) + " ";
            for (char ch : number)
                if (out.size() < n) out.push_back(static_cast<uint8_t>(ch));
        } else {
            // Shifting by 8 picks the word from other bits than the ones that chose the branch.
            for (const char* w = kWords[(r >> 8) % 20]; *w && out.size() < n; ++w)
                out.push_back(static_cast<uint8_t>(*w));
        }
    }
    return out;
}

namespace {

void Put16(Bytes* b, size_t at, uint32_t v) {
    (*b)[at] = static_cast<uint8_t>(v);
    (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes* b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

}  // namespace

// The image has 0x400 bytes: headers up to 0x200, then the section. The resource name has room
// from 0x5A to 0x100 in the section, 83 characters, and the text the 256 bytes after that; callers
// must stay within both.
Bytes MinimalProgram(bool pe32Plus, const std::string& resourceName, const std::string& text) {
    constexpr size_t kPe = 0x40, kSectionFile = 0x200;
    constexpr uint32_t kSectionRva = 0x1000, kSubdirectory = 0x80000000u;
    // The signature takes 4 bytes and the file header 20, so the optional header starts at 0x58.
    // It ends in 16 directories of 8 bytes: 112 + 128 = 240 for PE32+, 96 + 128 = 224 for PE32.
    const size_t optional = kPe + 24;
    const uint32_t optionalSize = pe32Plus ? 240 : 224;
    const size_t directories = optional + (pe32Plus ? 112 : 96);
    const size_t section = optional + optionalSize;
    Bytes b(kSectionFile + 0x200, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(&b, 0x3C, kPe);
    Put32(&b, kPe, 0x00004550);  // "PE\0\0"
    Put16(&b, kPe + 4, pe32Plus ? 0x8664 : 0x14C);
    Put16(&b, kPe + 6, 1);  // one section
    Put16(&b, kPe + 20, optionalSize);
    Put16(&b, optional, pe32Plus ? 0x20B : 0x10B);
    Put32(&b, optional + 32, kSectionRva);      // SectionAlignment
    Put32(&b, optional + 36, kSectionFile);     // FileAlignment
    Put32(&b, optional + 56, 2 * kSectionRva);  // SizeOfImage
    Put32(&b, optional + 60, kSectionFile);     // SizeOfHeaders
    Put32(&b, directories - 4, 16);             // NumberOfRvaAndSizes
    memcpy(&b[section], ".rsrc", 5);
    Put32(&b, section + 8, 0x200);
    Put32(&b, section + 12, kSectionRva);
    Put32(&b, section + 16, 0x200);
    Put32(&b, section + 20, kSectionFile);
    if (resourceName.empty()) return b;

    // Resource tree at the section's start: type RCDATA -> name -> language
    // -> data entry; then the name string and the data.
    Put32(&b, directories + 16, kSectionRva);  // the resource data directory
    Put32(&b, directories + 20, 0x200);
    const size_t r = kSectionFile;
    Put16(&b, r + 14, 1);   // root: one id entry
    Put32(&b, r + 16, 10);  // RT_RCDATA
    // Offsets in the tree count from the section's start, and the high bit marks a subdirectory
    // or, in a name field, a string. The language entry's 0x48 lacks it because it leads to the
    // data entry.
    Put32(&b, r + 20, kSubdirectory | 0x18);
    Put16(&b, r + 0x18 + 12, 1);  // names: one named entry
    Put32(&b, r + 0x18 + 16, kSubdirectory | 0x58);
    Put32(&b, r + 0x18 + 20, kSubdirectory | 0x30);
    Put16(&b, r + 0x30 + 14, 1);  // languages: one id entry
    Put32(&b, r + 0x30 + 16, 1031);
    Put32(&b, r + 0x30 + 20, 0x48);
    // Unlike the offsets in the tree, this is an address in the loaded image: 0x1000 + 0x100 =
    // 0x1100.
    Put32(&b, r + 0x48, kSectionRva + 0x100);  // data entry
    Put32(&b, r + 0x48 + 4, static_cast<uint32_t>(text.size()));
    // The name is stored as a character count followed by 16-bit characters, without a terminator.
    Put16(&b, r + 0x58, static_cast<uint32_t>(resourceName.size()));
    for (size_t i = 0; i < resourceName.size(); ++i) Put16(&b, r + 0x5A + 2 * i, static_cast<uint8_t>(resourceName[i]));
    memcpy(&b[r + 0x100], text.data(), text.size());
    return b;
}

void SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    // Here an empty value removes the variable, so nullptr and "" do the same; on the other
    // platforms "" leaves it set but empty.
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

ScopedTempFolder::ScopedTempFolder(const std::filesystem::path& folder) {
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) {
        // The old value is copied into saved_ before SetEnvironment runs, because changing the
        // variable may invalidate the pointer. Names without a value go into unset_, so that the
        // destructor removes them instead of setting them to nothing.
        const char* old = getenv(name);
        if (old)
            saved_.emplace_back(name, old);
        else
            unset_.push_back(name);
        SetEnvironment(name, folder.string().c_str());
    }
}

ScopedTempFolder::~ScopedTempFolder() {
    for (const auto& s : saved_) SetEnvironment(s.first, s.second.c_str());
    for (const char* name : unset_) SetEnvironment(name, nullptr);
}
