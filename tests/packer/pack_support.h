// Packing test products and reading them back with the engine.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/extract.h"
#include "packer/pack_product.h"
#include "support/testutil.h"

struct TestFile {
    std::string name;  // stored form: backslashes
    Bytes data;
};

// Writes a file by its path object, so that names outside the ANSI code page
// reach the file system as they are on Windows too.
void WritePath(const std::filesystem::path& path, const Bytes& data);

// Writes the files (stored names) into the product folder.
void WriteProduct(const std::filesystem::path& product, const std::vector<TestFile>& files);

// Writes files under dir/product and packs them into dir/out.rar (the
// archive alone). PackProduct itself has the engine test the output.
PackResult PackTestProduct(const TempDir& dir, const std::vector<TestFile>& files, int level, bool solid,
                           PackReport* report, std::string* archive);

// Packs an existing folder into dir/out.rar.
PackResult PackFolder(const TempDir& dir, const std::string& folder, int level, bool solid, PackReport* report,
                      std::string* archive);

// The head of a Windows program for that machine (PE_MACHINE_AMD64 or
// PE_MACHINE_I386) and filler bytes: enough for the packer's checks.
Bytes FakeProgram(uint16_t machine, uint8_t fill);

// Every file entry unpacked into memory, in archive order.
struct Unpacked {
    int result = -100;
    std::vector<TestFile> entries;
};
Unpacked UnpackToMemory(const std::string& archive);
// The unpacked entries are the files, by name, in any order (a test failure
// says which differ).
void ExpectSameFiles(const std::vector<TestFile>& files, const Unpacked& unpacked);

// Headers of every block the engine walks, in order.
std::vector<std::pair<std::string, FileHeader>> ReadHeaders(const std::string& archive, int32_t* archiveOffset);

// Bytes that stand in for a setup stub: "MZ" first, then pseudo-random bytes
// without an 'R', so nothing in it looks like an archive marker.
Bytes FakeStub(size_t size);

// Words, numbers and punctuation with repeats near and far: data that
// exercises every kind of match.
Bytes TextLike(size_t n, uint32_t seed);

// A minimal Windows executable image (PE32 or PE32+) with one section
// (address 0x1000, at file offset 0x200, 0x200 bytes; the alignments 0x1000
// and 0x200); with a resourceName, that section holds an RCDATA resource of
// that name carrying text, under language 1031.
Bytes MinimalProgram(bool pe32Plus, const std::string& resourceName = "", const std::string& text = "");

// Sets an environment variable (nullptr: removes it).
void SetEnvironment(const char* name, const char* value);

// Points the temporary folder (TMPDIR; TMP and TEMP on Windows) at `folder`
// while it lives, so that a test sees only the temporary files of its own
// run, not those of tests running beside it.
class ScopedTempFolder {
public:
    explicit ScopedTempFolder(const std::filesystem::path& folder);
    ~ScopedTempFolder();
    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

private:
    std::vector<std::pair<const char*, std::string>> saved_;
    std::vector<const char*> unset_;
};
