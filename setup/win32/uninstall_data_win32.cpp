#include "setup/win32/uninstall_data_win32.h"

#include <cstring>

#include "engine/checksum.h"
#include "engine/memory.h"
#include "setup/win32/owners_win32.h"
#include "text/strings.h"

namespace {

// The piece a file is read in for its CRC-32.
constexpr uint32_t CRC_READ_CHUNK = 64 * 1024;

// Reads n bytes at offset into out; false when the file has fewer there.
bool ReadAt(HANDLE file, uint64_t offset, void* out, uint32_t n) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD got = 0;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, out, n, &got, nullptr) && got == n;
}

}  // namespace

char* ReadUninstallData(HANDLE file, UninstallData* data) {
    LARGE_INTEGER size;
    uint8_t footer[UNINSTALL_FOOTER_SIZE];
    if (!GetFileSizeEx(file, &size) || size.QuadPart < UNINSTALL_FOOTER_SIZE) return nullptr;
    const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
    if (!ReadAt(file, fileSize - UNINSTALL_FOOTER_SIZE, footer, sizeof footer)) return nullptr;
    const uint32_t payloadSize = UninstallPayloadSize(footer, fileSize);
    char* payload = static_cast<char*>(AllocZeroed(payloadSize));
    if (payload && ReadAt(file, fileSize - UNINSTALL_FOOTER_SIZE - payloadSize, payload, payloadSize) &&
        ParseUninstallPayload(payload, payloadSize, data))
        return payload;
    FreeAndClear(&payload);
    return nullptr;
}

bool IsListedVersion(HANDLE file, const char* listed) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || !IsUninstallVersion(listed, static_cast<uint64_t>(size.QuadPart), nullptr))
        return false;
    CrcTables* tables = static_cast<CrcTables*>(AllocZeroed(sizeof(CrcTables) + CRC_READ_CHUNK));
    if (!tables) return false;
    BuildCrcTables(tables);
    uint8_t* chunk = reinterpret_cast<uint8_t*>(tables + 1);
    uint32_t crc = 0xFFFFFFFFu;
    DWORD got = 0;
    bool read;
    while ((read = ReadFile(file, chunk, CRC_READ_CHUNK, &got, nullptr)) && got)
        crc = UpdateCrc32(tables, crc, chunk, got);
    FreeBlock(tables);
    crc = ~crc;
    return read && IsUninstallVersion(listed, static_cast<uint64_t>(size.QuadPart), &crc);
}
