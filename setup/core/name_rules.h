// Names Windows treats specially, and the rules built on them for the names
// the setup turns into files, folders and registry entries: the name parts
// of archive entries, the group name and the product id.
#pragma once
#include <cstdint>

// What is wrong with one name (a single path component).
enum NamePartCheck : int {
    NAMEPART_OK = 0,
    NAMEPART_EMPTY = 1,         // "", "." or "..": no name of a file
    NAMEPART_DEVICE = 2,        // CON, NUL.txt, COM1, LPT3.log, ...: Windows opens the device
    NAMEPART_TRAILING_DOT = 3,  // ends in a dot or a blank, which Windows drops
    NAMEPART_FORBIDDEN = 4,     // a separator, a control character or one of < > : " | ? *
    NAMEPART_TOO_LONG = 5,      // longer than the field that keeps it
};

// The first length bytes of part as one file or folder name.
[[nodiscard]] NamePartCheck CheckNamePart(const char* part, uint32_t length);
// The text before the first dot, blanks at its end ignored, is a device
// name (ASCII case ignored): "nul.txt" and "Com1 .log" are devices too.
bool IsDeviceName(const char* part, uint32_t length);

// The group name names a folder below the programs folder, a Start-menu
// folder, a desktop shortcut and an uninstall key: it must be a relative
// path whose every component is a usable name, so that none of them can
// lead outside (no "..", no drive, no leading separator). Empty is no
// group, which is allowed. NAMEPART_OK, or the problem of the first bad
// component ("\Sample" and "A\\B" have an empty one).
[[nodiscard]] NamePartCheck CheckGroupName(const char* group);
// The product id names the value that keeps the install location: a single
// usable name, or empty.
[[nodiscard]] NamePartCheck CheckProductId(const char* id);
// The vendor names the key below HKEY_CURRENT_USER\Software that keeps the
// install location: a single usable name shorter than FIELD_CAPACITY, or
// empty (the setup's own key then).
[[nodiscard]] NamePartCheck CheckVendorName(const char* vendor);
// One of Windows' own keys below Software (Microsoft, Classes, Policies,
// Wow6432Node; any case): the packer refuses such a vendor and the
// uninstaller's data may not name it. (A setup that meets one anyway only
// keeps its value there.)
bool IsWindowsSoftwareKey(const char* vendor);
