// What the packer tells our uninstaller about the product it removes,
// appended behind the uninstaller's image (Windows loads only the image, so
// the trailer costs the program nothing):
//
//   payload   NUL-terminated Windows-1252 texts, in this order:
//               product ID (the value name under the install-location key)
//               group name (Start-menu group, shortcut names)
//               window class of the running product
//               install-location key below HKEY_CURRENT_USER
//               uninstall key below HKEY_LOCAL_MACHINE (empty: none)
//               the name parts the setup may install, one text each, over
//               every edition and language, then an empty text
//   footer    payload size (32 bits, little-endian), then the 8 signature
//             bytes "SKUNINS1" (the last one is the format's version)
//
// The packer writes it (packer/uninstaller_entry.cpp); the uninstaller reads
// its own file's last bytes.
#pragma once
#include <cstdint>

#include "setup/strings.h"

constexpr char UNINSTALL_SIGNATURE[] = "SKUNINS1";
constexpr uint32_t UNINSTALL_SIGNATURE_SIZE = 8;
constexpr uint32_t UNINSTALL_FOOTER_SIZE = 4 + UNINSTALL_SIGNATURE_SIZE;
// A name list of thousands of long names still fits; larger is damage.
constexpr uint32_t UNINSTALL_MAX_PAYLOAD = 1u << 20;

struct UninstallData {
    char productId[PRODUCT_ID_CAPACITY];
    char groupName[FIELD_CAPACITY];
    char windowClass[FIELD_CAPACITY];
    char installLocationKey[PATH_CAPACITY];
    char uninstallKey[LONG_PATH_CAPACITY];
    const char* names;   // the first name part, inside the payload; the list ends with an empty text
    uint32_t nameCount;
};

// The payload size a footer announces for a file of fileSize bytes, or 0
// when the footer is not ours or announces more than the file holds.
uint32_t UninstallPayloadSize(const uint8_t* footer, uint64_t fileSize);

// Splits the payload (size bytes, as announced) into data; names points into
// the payload, which must outlive it. 0 when the payload is malformed: a
// text runs past the end, a text is longer than its field, or bytes follow
// the list's end.
int ParseUninstallPayload(const char* payload, uint32_t size, UninstallData* data);

// Whether parsed data may guide a removal: every name must be one file name
// by the setup's own rules, the group and the product id as the setup
// accepts them, and the registry keys the ones the setup writes (so that
// no data, however made, can name a file outside the uninstaller's folder or
// another key to delete).
enum UninstallDataCheck {
    UNINSTALL_DATA_OK = 0,
    UNINSTALL_DATA_BAD_NAME,   // a name part that is no single usable file name
    UNINSTALL_DATA_BAD_GROUP,  // a group name the setup would refuse
    UNINSTALL_DATA_BAD_ID,     // a product id that is no usable value name
    UNINSTALL_DATA_BAD_KEY,    // a registry key other than the setup's own
};
UninstallDataCheck CheckUninstallData(const UninstallData* data);

// The text after name in the list. A walk stops at the empty text:
//   for (const char* n = data.names; *n; n = NextUninstallName(n))
const char* NextUninstallName(const char* name);
