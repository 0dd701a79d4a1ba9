// What the packer tells our uninstaller about the product it removes,
// appended behind the uninstaller's image (Windows loads only the image, so
// the trailer costs the program nothing):
//
//   payload   NUL-terminated Windows-1252 texts, in this order:
//               product ID (the value name under the install-location key)
//               group name (Start-menu group, shortcut names)
//               window class of the running product
//               install-location key below HKEY_CURRENT_USER (the
//                 vendor's, or Software\Kelmora)
//               uninstall key below HKEY_LOCAL_MACHINE (empty: none)
//             then each name part the setup may install, over every
//             edition and language: the name (a text), a count byte, and
//             that many versions of the file as the setup holds them, each
//             its size and CRC-32 (32 bits each, little-endian); then an
//             empty text. The uninstaller deletes a file only when it is one
//             of its name's versions; the uninstaller's own name has none
//             (its data cannot hold its own checksum; it removes itself).
//   footer    payload size (32 bits, little-endian), then the 8 signature
//             bytes "SKUNINS2": "SKUNINS" and the format's version.
//
// The packer writes it (packer/uninstaller_entry.cpp); the uninstaller reads
// its own file's last bytes, and a setup those of the UnInst.exe a previous
// version left in the destination (what that version installed, so that
// an upgrade can remove what it no longer ships). An uninstaller and its
// data are written by the same packer into the same file, so an
// uninstaller never meets data of another version: one of version 1
// (before the versions of the files) is no data this one reads, and a
// setup takes it for no data.
#pragma once
#include <cstdint>

#include "text/strings.h"

inline constexpr char UNINSTALL_SIGNATURE[] = "SKUNINS2";
constexpr uint32_t UNINSTALL_SIGNATURE_SIZE = 8;
// The signature without its version byte.
constexpr uint32_t UNINSTALL_SIGNATURE_STEM_SIZE = 7;
// One version of a listed file: its size and CRC-32.
constexpr uint32_t UNINSTALL_VERSION_SIZE = 8;
// A name part comes from the top of the product or one of its two edition
// folders; the count byte can say more, should another layout come.
constexpr uint32_t UNINSTALL_MAX_VERSIONS = 255;
constexpr uint32_t UNINSTALL_FOOTER_SIZE = 4 + UNINSTALL_SIGNATURE_SIZE;
// A name list of thousands of long names still fits; larger is damage.
constexpr uint32_t UNINSTALL_MAX_PAYLOAD = 1u << 20;

struct UninstallData {
    char productId[PRODUCT_ID_CAPACITY];
    char groupName[FIELD_CAPACITY];
    char windowClass[FIELD_CAPACITY];
    char installLocationKey[PATH_CAPACITY];
    char uninstallKey[LONG_PATH_CAPACITY];
    const char* names;  // the first name part, inside the payload (NextUninstallName walks it)
    uint32_t nameCount;
};

// The payload size a footer announces for a file of fileSize bytes, or 0
// when the footer is not ours, of another version, or announces more than
// the file holds.
uint32_t UninstallPayloadSize(const uint8_t* footer, uint64_t fileSize);
// Whether the footer is ours of any version: an uninstaller packed before.
bool CarriesUninstallData(const uint8_t* footer, uint64_t fileSize);

// Splits the payload (size bytes, as announced) into data; names points into
// the payload, which must outlive it. False when the payload is malformed: a
// text or a name's versions run past the end, a text is longer than its
// field, or bytes follow the list's end.
bool ParseUninstallPayload(const char* payload, uint32_t size, UninstallData* data);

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
// Whether data read from the UnInst.exe in a destination describes an
// earlier installation of the product with this group name (ASCII case
// ignored: it names the same uninstall entry) and passes the checks above.
// Another product's files in the same folder are never its to remove.
bool DescribesProduct(const UninstallData* data, const char* groupName);

// The name after name in the list, past its versions. A walk stops at the
// empty text:
//   for (const char* n = data.names; *n; n = NextUninstallName(n))
const char* NextUninstallName(const char* name);
// How many versions of the file the name has.
uint32_t UninstallVersionCount(const char* name);
// Whether one of the name's versions has this size and CRC-32: a file is
// the setup's when it is one. A null crc asks for the size alone (a file
// of no listed size need not be read).
bool IsUninstallVersion(const char* name, uint64_t size, const uint32_t* crc);
