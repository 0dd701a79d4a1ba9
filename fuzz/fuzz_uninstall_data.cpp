// Uninstaller-data fuzz target: the data behind an UnInst.exe, which the
// elevated setup reads from the destination (a folder a user may write
// to) and the uninstaller from itself, through every function that reads
// it: the footer over the input taken as the file's last bytes, then the
// payload it announces (or, when it announces none, the whole input as a
// payload) parsed, checked, matched to a product and walked name by name
// with each name's versions, as the setup's upgrade and the uninstaller's
// removal walk it. Each payload lies in a block of exactly its size, so
// that a read past it is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "setup/core/uninstall_data.h"

namespace {

void Walk(const char* bytes, uint32_t size) {
    char* payload = static_cast<char*>(malloc(size ? size : 1));
    memcpy(payload, bytes, size);
    UninstallData data;
    if (ParseUninstallPayload(payload, size, &data)) {
        if (strnlen(data.groupName, sizeof data.groupName) == sizeof data.groupName) abort();
        CheckUninstallData(&data);
        DescribesProduct(&data, data.groupName);
        DescribesProduct(&data, "Kelmora Notes");
        uint32_t count = 0;
        for (const char* name = data.names; *name; name = NextUninstallName(name), ++count) {
            if (name < payload || name >= payload + size) abort();
            // No file has this size: every version is read.
            const uint32_t crc = UninstallVersionCount(name);
            IsUninstallVersion(name, UINT64_MAX, nullptr);
            IsUninstallVersion(name, UINT64_MAX, &crc);
        }
        if (count != data.nameCount) abort();
    }
    free(payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size > UNINSTALL_MAX_PAYLOAD + UNINSTALL_FOOTER_SIZE) return 0;
    const char* bytes = reinterpret_cast<const char*>(input);
    uint32_t payloadSize = 0;
    if (size >= UNINSTALL_FOOTER_SIZE) {
        const uint8_t* footer = input + size - UNINSTALL_FOOTER_SIZE;
        CarriesUninstallData(footer, size);
        payloadSize = UninstallPayloadSize(footer, size);
    }
    if (payloadSize) {
        Walk(bytes + size - UNINSTALL_FOOTER_SIZE - payloadSize, payloadSize);
    } else {
        Walk(bytes, static_cast<uint32_t>(size));
    }
    return 0;
}
