// Folder chains over a fake file system that knows which folders exist.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "setup/core/folder_chain.h"
#include "text/strings.h"

namespace {

// Folders exist as strings; a folder can be made when its parent exists.
// Drive roots in roots exist; paths in refused fail for other reasons.
struct FakeFolders {
    std::set<std::string> existing;
    std::set<std::string> refused;
    std::vector<std::string> attempts;
};

std::string ParentOf(const std::string& path) {
    char buffer[PATH_CAPACITY];
    CopyBounded(buffer, path.c_str(), PATH_CAPACITY);
    StripLastComponent(buffer);
    return buffer;
}

DirChainResult FakeMakeFolder(void* context, const char* path) {
    FakeFolders* fs = static_cast<FakeFolders*>(context);
    fs->attempts.push_back(path);
    if (fs->existing.count(path) || fs->refused.count(path)) return DIRCHAIN_FAILED;
    if (!fs->existing.count(ParentOf(path))) return DIRCHAIN_PARENT_MISSING;
    fs->existing.insert(path);
    return DIRCHAIN_OK;
}

TEST(CreateDirectoryChain, CreatesMissingParents) {
    FakeFolders fs;
    fs.existing = {"C:\\"};
    EXPECT_EQ(CreateDirectoryChain("C:\\A\\B\\C", FakeMakeFolder, &fs), DIRCHAIN_OK);
    EXPECT_TRUE(fs.existing.count("C:\\A"));
    EXPECT_TRUE(fs.existing.count("C:\\A\\B"));
    EXPECT_TRUE(fs.existing.count("C:\\A\\B\\C"));
    const std::vector<std::string> order = {"C:\\A\\B\\C", "C:\\A\\B", "C:\\A", "C:\\A\\B", "C:\\A\\B\\C"};
    EXPECT_EQ(fs.attempts, order);
}

TEST(CreateDirectoryChain, FailureCases) {
    const struct {
        const char* path;
        std::set<std::string> existing;
        std::set<std::string> refused;
        int result;
    } cases[] = {
        {"C:\\A", {"C:\\", "C:\\A"}, {}, DIRCHAIN_FAILED},  // exists already
        {"X:\\A", {"C:\\"}, {}, DIRCHAIN_FAILED},           // missing drive root
        {"X:\\A\\B", {"C:\\"}, {}, DIRCHAIN_FAILED},
        {"C:\\A\\B", {"C:\\"}, {"C:\\A"}, DIRCHAIN_FAILED},  // parent refused
        {"A\\B", {}, {}, DIRCHAIN_FAILED},                   // parent shorter than 4
    };
    for (const auto& c : cases) {
        FakeFolders fs;
        fs.existing = c.existing;
        fs.refused = c.refused;
        EXPECT_EQ(CreateDirectoryChain(c.path, FakeMakeFolder, &fs), c.result) << c.path;
    }
}

// The parents can be made, the folder itself then fails.
DirChainResult FailsLastTime(void* context, const char* path) {
    int* calls = static_cast<int*>(context);
    ++*calls;
    if (std::string(path) == "C:\\A\\B") return *calls == 1 ? DIRCHAIN_PARENT_MISSING : DIRCHAIN_FAILED;
    return DIRCHAIN_OK;
}

TEST(CreateDirectoryChain, LastStepFailing) {
    int calls = 0;
    EXPECT_EQ(CreateDirectoryChain("C:\\A\\B", FailsLastTime, &calls), DIRCHAIN_LAST_FAILED);
    EXPECT_EQ(calls, 3);
}

// A file system where every parent is always missing ends at the root.
DirChainResult AlwaysParentMissing(void*, const char*) { return DIRCHAIN_PARENT_MISSING; }

TEST(CreateDirectoryChain, EndsOnDeepAndOverlongPaths) {
    std::string deep = "C:";
    while (deep.size() < 600) deep += "\\d";
    EXPECT_EQ(CreateDirectoryChain(deep.c_str(), AlwaysParentMissing, nullptr), DIRCHAIN_FAILED);
    EXPECT_EQ(CreateDirectoryChain("\\\\\\\\\\\\", AlwaysParentMissing, nullptr), DIRCHAIN_FAILED);
}

}  // namespace
