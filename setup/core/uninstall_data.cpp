/*
 * Reads the uninstall data a file carries at its end and checks it before use. The footer gives
 * the payload's size, ParseUninstallPayload splits the payload into fields and a list of names,
 * and CheckUninstallData judges their content. The list stays in the payload's memory and is
 * walked in place, so the payload must outlive the UninstallData. The functions that walk it check
 * no bounds and rely on a successful parse.
 */
#include "setup/core/uninstall_data.h"

#include <cstddef>
#include <cstring>

#include "setup/core/install_records.h"
#include "setup/core/name_rules.h"

namespace {

// Copies the text at *at into field; moves *at past its terminator.
// 0 when the text has no terminator before end or does not fit the field.
int TakeText(const char** at, const char* end, char* field, uint32_t capacity) {
    const char* text = *at;
    const void* nul = memchr(text, 0, static_cast<size_t>(end - text));
    if (!nul) return 0;
    const uint32_t length = static_cast<uint32_t>(static_cast<const char*>(nul) - text);
    // A text that is too long is refused, not cut, since a cut key or group would name something
    // else.
    if (length >= capacity) return 0;
    memcpy(field, text, length + 1);
    *at = text + length + 1;
    return 1;
}

// Built byte by byte, so the address needs no alignment: 01 02 00 00 gives 513.
uint32_t ReadLittle32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

uint32_t UninstallPayloadSize(const uint8_t* footer, uint64_t fileSize) {
    if (fileSize < UNINSTALL_FOOTER_SIZE) return 0;
    if (memcmp(footer + 4, UNINSTALL_SIGNATURE, UNINSTALL_SIGNATURE_SIZE) != 0) return 0;
    const uint32_t size = ReadLittle32(footer);
    // The subtraction cannot wrap, because smaller files were turned away above.
    if (size == 0 || size > UNINSTALL_MAX_PAYLOAD || size > fileSize - UNINSTALL_FOOTER_SIZE) return 0;
    return size;
}

// Compares just the signature's first bytes and ignores the size, so it can be true where
// UninstallPayloadSize returns 0.
bool CarriesUninstallData(const uint8_t* footer, uint64_t fileSize) {
    return fileSize >= UNINSTALL_FOOTER_SIZE &&
           memcmp(footer + 4, UNINSTALL_SIGNATURE, UNINSTALL_SIGNATURE_STEM_SIZE) == 0;
}

// On false, data may be partly filled and must not be used.
bool ParseUninstallPayload(const char* payload, uint32_t size, UninstallData* data) {
    memset(data, 0, sizeof(*data));
    const char* at = payload;
    const char* end = payload + size;
    if (!TakeText(&at, end, data->productId, PRODUCT_ID_CAPACITY) ||
        !TakeText(&at, end, data->groupName, FIELD_CAPACITY) ||
        !TakeText(&at, end, data->windowClass, FIELD_CAPACITY) ||
        !TakeText(&at, end, data->installLocationKey, PATH_CAPACITY) ||
        !TakeText(&at, end, data->uninstallKey, LONG_PATH_CAPACITY))
        return false;
    data->names = at;
    for (;;) {
        const void* nul = memchr(at, 0, static_cast<size_t>(end - at));
        if (!nul) return false;
        if (nul == at) break;  // the empty text ends the list
        // A name part longer than a path could never have been installed.
        if (static_cast<const char*>(nul) - at >= static_cast<std::ptrdiff_t>(PATH_CAPACITY)) return false;
        const char* count = static_cast<const char*>(nul) + 1;
        // The count byte must be inside the payload before UninstallVersionCount reads it, and the
        // versions it announces must fit behind it.
        if (count >= end || static_cast<uint32_t>(end - count - 1) < UninstallVersionCount(at) * UNINSTALL_VERSION_SIZE)
            return false;
        at = NextUninstallName(at);
        data->nameCount++;
    }
    // The list's closing NUL must be the payload's last byte; anything behind it makes the payload
    // invalid. A list without names is accepted.
    return at + 1 == end ? 1 : 0;
}

// The 2 stands for the name's NUL and the count byte: from "a.exe" with one version the step is 5
// + 2 + UNINSTALL_VERSION_SIZE. Must not be called on the empty text that ends the list, which has
// no count byte.
const char* NextUninstallName(const char* name) {
    return name + strlen(name) + 2 + UninstallVersionCount(name) * UNINSTALL_VERSION_SIZE;
}

uint32_t UninstallVersionCount(const char* name) { return static_cast<uint8_t>(name[strlen(name) + 1]); }

// A version starts with the file's size and its CRC, 4 bytes each. A null crc compares sizes
// alone. A size of 4 GiB or more matches none, and a name without versions gives false.
bool IsUninstallVersion(const char* name, uint64_t size, const uint32_t* crc) {
    const uint8_t* version = reinterpret_cast<const uint8_t*>(name + strlen(name) + 2);
    for (uint32_t i = UninstallVersionCount(name); i > 0; --i, version += UNINSTALL_VERSION_SIZE)
        if (ReadLittle32(version) == size && (!crc || ReadLittle32(version + 4) == *crc)) return true;
    return false;
}

// Returns the first fault found. The group name is checked before a key path is built from it.
UninstallDataCheck CheckUninstallData(const UninstallData* data) {
    if (CheckGroupName(data->groupName) != NAMEPART_OK) return UNINSTALL_DATA_BAD_GROUP;
    if (CheckProductId(data->productId) != NAMEPART_OK) return UNINSTALL_DATA_BAD_ID;
    char keyPath[LONG_PATH_CAPACITY];
    BuildUninstallKeyPath(data->groupName, keyPath, LONG_PATH_CAPACITY);
    // Either key may be empty, but a stored uninstall key must be exactly the one the group name
    // leads to, so the data cannot point at another key.
    if ((data->installLocationKey[0] && !IsInstallLocationKey(data->installLocationKey)) ||
        (data->uninstallKey[0] && strcmp(data->uninstallKey, keyPath) != 0))
        return UNINSTALL_DATA_BAD_KEY;
    for (const char* name = data->names; *name; name = NextUninstallName(name))
        if (CheckNamePart(name, TextLength(name)) != NAMEPART_OK) return UNINSTALL_DATA_BAD_NAME;
    return UNINSTALL_DATA_OK;
}

// An empty group name matches nothing, and data of the right name still has to pass the full
// check.
bool DescribesProduct(const UninstallData* data, const char* groupName) {
    return groupName[0] && EqualsIgnoreCase(data->groupName, groupName) &&
           CheckUninstallData(data) == UNINSTALL_DATA_OK;
}
