#include "packer/stub_check.h"

#include <cstring>

#include "engine/container.h"
#include "packer/container_writer.h"

static_assert(kLastArchiveStart + 10 == kSearchLimit, "the marker and 3 header bytes within the search");

int64_t FindArchiveStart(const uint8_t* file, size_t size, bool* oldForm) {
    *oldForm = false;
    if (size < kMarkerSize) return -1;
    if (memcmp(file, kArchiveMarker, kMarkerSize) == 0) return 0;
    const uint8_t* buffer = file + kMarkerSize;
    size_t got = size - kMarkerSize;
    if (got > kSearchBufferSize - 1) got = kSearchBufferSize - 1;
    // The same tests in the same order as the engine's search.
    for (size_t i = 0; i < got; ++i) {
        if (buffer[i] != 0x52) continue;
        const size_t available = got - i;
        if (available >= 4 && memcmp(buffer + i, kOldArchiveMarker, 4) == 0 && got > 24 &&
            memcmp(buffer + 21, "RSFX", 4) == 0) {
            *oldForm = true;
            return static_cast<int64_t>(kMarkerSize + i);
        }
        if (available >= kMarkerSize && memcmp(buffer + i, kArchiveMarker, kMarkerSize) == 0 && available > 9 &&
            buffer[i + 9] == BLOCK_MAIN)
            return static_cast<int64_t>(kMarkerSize + i);
    }
    return -1;
}

StubProblem CheckStub(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& archiveHead,
                      int64_t* foundAt) {
    *foundAt = -1;
    if (stub.empty()) return STUB_FITS;
    if (stub.size() < kMarkerSize) return STUB_TOO_SMALL;
    if (stub.size() > kLastArchiveStart) return STUB_TOO_LARGE;
    std::vector<uint8_t> file = stub;
    file.insert(file.end(), archiveHead.begin(), archiveHead.end());
    file.resize(file.size() + 32, 0);  // the first file header's bytes do not matter here
    bool oldForm = false;
    *foundAt = FindArchiveStart(file.data(), file.size(), &oldForm);
    if (oldForm) return STUB_HAS_OLD_MARKER;
    if (*foundAt != static_cast<int64_t>(stub.size())) return STUB_HAS_MARKER;
    return STUB_FITS;
}
