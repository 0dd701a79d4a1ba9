/*
 * Checks that the engine would find an archive placed behind a given stub, and tells our own stub
 * from other programs. CheckStub rules out impossible sizes, then runs the search of
 * FindArchiveStart over the stub joined to the archive's first bytes. StubProblemText words the
 * result from the same size and offset. IdentifyStub works separately, from the program's
 * resources.
 */
#include "packer/stub_check.h"

#include <cstring>
#include <string>

#include "engine/format.h"
#include "packer/pe_resources.h"

static_assert(kLastArchiveStart + 10 == kSearchLimit, "the marker and 3 header bytes within the search");

int64_t FindArchiveStart(const uint8_t* file, size_t size, bool* oldForm) {
    *oldForm = false;
    if (size < kMarkerSize) return -1;
    // A marker at the very start is tested separately, because the search below begins only after
    // kMarkerSize bytes.
    if (StartsWithArchiveMarker(file, kMarkerSize)) return 0;
    // Past the searched range nothing counts: the count only has to cover it.
    const size_t rest = size - kMarkerSize;
    const uint32_t count = rest < kSearchLimit ? static_cast<uint32_t>(rest) : kSearchLimit;
    return FindEmbeddedMarker(file + kMarkerSize, count, oldForm);
}

StubProblem CheckStub(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& archiveHead, int64_t* foundAt) {
    *foundAt = -1;
    // With no stub the archive stands alone and starts at offset 0, so there is nothing to search.
    if (stub.empty()) return STUB_FITS;
    if (stub.size() < kMarkerSize) return STUB_TOO_SMALL;
    if (stub.size() > kLastArchiveStart) return STUB_TOO_LARGE;
    std::vector<uint8_t> file = stub;
    // Searching the joined bytes also finds a false marker that straddles the seam. The head has
    // to begin with the archive's marker.
    file.insert(file.end(), archiveHead.begin(), archiveHead.end());
    file.resize(file.size() + 32, 0);  // the first file header's bytes do not matter here
    bool oldForm = false;
    *foundAt = FindArchiveStart(file.data(), file.size(), &oldForm);
    if (oldForm) return STUB_HAS_OLD_MARKER;
    // The first marker found must be the archive's own: behind a stub of 1000 bytes, 1000 fits,
    // while 400 means the stub holds one itself.
    if (*foundAt != static_cast<int64_t>(stub.size())) return STUB_HAS_MARKER;
    return STUB_FITS;
}

std::string StubProblemText(StubProblem problem, const std::string& name, size_t size, int64_t foundAt) {
    switch (problem) {
    case STUB_TOO_SMALL:
        return name + ": a stub of " + std::to_string(size) +
               " bytes puts the archive where the engine does not look (offsets 1 to 6)";
    case STUB_TOO_LARGE:
        return name + ": " + std::to_string(size) + " bytes; the archive must start by offset " +
               std::to_string(kLastArchiveStart) + ", the engine searches only the first 250,006 bytes";
    case STUB_HAS_MARKER:
        return name + ": the engine would take the bytes at offset " + std::to_string(foundAt) +
               " of the stub for the archive marker";
    case STUB_HAS_OLD_MARKER:
        return name + ": holds an old-form (1.x) archive marker at offset " + std::to_string(foundAt) +
               " with \"RSFX\" at offset 28; the engine would stop there";
    default: return name;
    }
}

StubKind IdentifyStub(const uint8_t* file, size_t size) {
    std::vector<Resource> resources;
    const ResourceResult read = ReadResources(file, size, &resources);
    if (read == RESOURCES_NOT_A_PROGRAM) return STUB_NOT_A_PROGRAM;
    const Resource* mark =
        LookUpResource(resources, ResourceNumber(RESOURCE_TYPE_RCDATA), ResourceName(kStubResourceName));
    const size_t textLength = strlen(kStubResourceText);
    // Only the beginning has to match, so the resource may carry more after the text. The size is
    // compared first to keep memcmp within the data.
    if (!mark || mark->data.size() < textLength || memcmp(mark->data.data(), kStubResourceText, textLength) != 0)
        return STUB_OTHER_PROGRAM;
    return STUB_OURS;
}
