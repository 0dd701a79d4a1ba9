// What a successful install records, as texts: the registry keys and value
// names of the install location and the uninstall entry, and the values
// built for them. The Win32 run writes them (setup/install_records_win32.h);
// the uninstaller checks and removes them; the packer's plan shows them.
#pragma once
#include <cstdint>

// HKCU; value named productId. The vendor's own key below "Software\" when
// the product names one (INF "Vendor"), else the setup's own.
inline constexpr char INSTALL_LOCATION_KEY_STEM[] = "Software\\";
inline constexpr char INSTALL_LOCATION_DEFAULT_VENDOR[] = "Kelmora";
inline constexpr char INSTALL_LOCATION_KEY[] = "Software\\Kelmora";  // the stem and the default vendor
inline constexpr char UNINSTALL_KEY_PREFIX[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";  // HKLM
inline constexpr char UNINSTALL_DISPLAY_NAME_VALUE[] = "DisplayName";
inline constexpr char UNINSTALL_STRING_VALUE[] = "UninstallString";
inline constexpr char UNINSTALL_DISPLAY_VERSION_VALUE[] = "DisplayVersion";
inline constexpr char UNINSTALL_DISPLAY_ICON_VALUE[] = "DisplayIcon";
inline constexpr char UNINSTALL_LOCATION_VALUE[] = "InstallLocation";
inline constexpr char UNINSTALL_PUBLISHER_VALUE[] = "Publisher";
inline constexpr char UNINSTALL_ESTIMATED_SIZE_VALUE[] = "EstimatedSize";  // DWORD, KiB
inline constexpr char UNINSTALL_QUIET_STRING_VALUE[] = "QuietUninstallString";
inline constexpr char UNINSTALL_NO_MODIFY_VALUE[] = "NoModify";  // DWORD 1: no "Modify"
inline constexpr char UNINSTALL_NO_REPAIR_VALUE[] = "NoRepair";  // DWORD 1: no "Repair"
inline constexpr char UNINSTALL_ABOUT_URL_VALUE[] = "URLInfoAbout";
inline constexpr char UNINSTALL_HELP_LINK_VALUE[] = "HelpLink";
// The uninstaller's switch for a run without questions.
inline constexpr char UNINSTALL_QUIET_SWITCH[] = " /S";
inline constexpr char UNINSTALLER_NAME[] = "UnInst.exe";

// keyPath (512 bytes) := the uninstall prefix + groupName. False, and
// leaves keyPath empty, when groupName is empty: the path would name the
// Uninstall key itself, and nothing may be written there.
bool BuildUninstallKeyPath(const char* groupName, char* keyPath, uint32_t capacity);
// out (512 bytes) := destination + "\UnInst.exe" in double quotes: unquoted,
// Windows would try "C:\Program.exe" first for a path with blanks.
void BuildUninstallString(const char* destination, char* out, uint32_t capacity);
// QuietUninstallString: an UninstallString with UNINSTALL_QUIET_SWITCH
// added behind it.
void AddQuietSwitch(char* uninstallString, uint32_t capacity);
// EstimatedSize for files of bytes in all: KiB, rounded up, at most what
// a DWORD holds.
uint32_t EstimatedSizeKiB(uint64_t bytes);
// keyPath := "Software\" + vendor, or INSTALL_LOCATION_KEY for an empty
// vendor (which must have passed CheckVendorName).
void BuildInstallLocationKey(const char* vendor, char* keyPath, uint32_t capacity);
// Whether keyPath is one BuildInstallLocationKey makes.
bool IsInstallLocationKey(const char* keyPath);
