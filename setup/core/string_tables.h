// The built-in interface texts in English (US), German (DE) and Italian
// (IT), looked up by id. Texts are Windows-1252 bytes, passed unchanged to
// the ANSI window and message functions.
#pragma once
#include <cstdint>

#include "resources/resource_ids.h"

// Packed to the id's alignment: padded, each entry would carry 6 bytes of
// nothing on x86_64 (2 on i686), 400 bytes of the 64 KiB setup. x86 loads
// an unaligned pointer as fast as an aligned one.
#pragma pack(push, 2)
struct StringEntry {
    uint16_t id;       // 0 marks the header and the end entry
    const char* text;  // null in the end entry
};
#pragma pack(pop)

// Header (id 0, text = language code), the texts, end entry (0, null).
constexpr int STRING_TEXT_COUNT = 22;
struct StringTable {
    StringEntry entries[STRING_TEXT_COUNT + 2];
};

// Text ids. Those of the dialog and its controls, and of the language list's
// context menu, are the resource ids they label.
constexpr uint16_t TEXT_CAPTION = IDD_SETUP;              // dialog caption
constexpr uint16_t TEXT_OK = IDC_INSTALL;                 // OK button
constexpr uint16_t TEXT_CANCEL = 2;                       // Cancel button: the system's IDCANCEL
constexpr uint16_t TEXT_LANGUAGE_COLUMN = IDC_LANGUAGES;  // header of the language list's column
constexpr uint16_t TEXT_DESTINATION_LABEL = IDC_DESTINATION_LABEL;
constexpr uint16_t TEXT_START_MENU_BOX = IDC_START_MENU;
constexpr uint16_t TEXT_DESKTOP_BOX = IDC_DESKTOP_ICON;
constexpr uint16_t TEXT_QUICK_LAUNCH_BOX = IDC_QUICK_LAUNCH_ICON;
constexpr uint16_t TEXT_ENGLISH = 2001;               // fixed language item English
constexpr uint16_t TEXT_GERMAN = 2002;                // fixed language item German
constexpr uint16_t TEXT_BROKEN_FILE = 3001;           // the archive is damaged
constexpr uint16_t TEXT_INSTALLED_SUFFIX = 3000;      // appended to the group name on success
constexpr uint16_t TEXT_RELATIVE_DESTINATION = 3002;  // the destination is no full path
constexpr uint16_t TEXT_DESTINATION_LINK = 3003;      // the destination is a junction or link
constexpr uint16_t TEXT_CLOSE_PROGRAM = 3004;         // a running copy stays; %s: the product's name
// A newer version is installed; %s: the product's name, the installed
// version, this setup's version.
constexpr uint16_t TEXT_OLDER_VERSION = 3005;
constexpr uint16_t TEXT_ANOTHER_SETUP = 3006;  // another setup of the product runs; %s: its name
// Behind the success text, as a paragraph of its own: an old file still in
// use goes at the next restart.
constexpr uint16_t TEXT_RESTART_NEEDED = 3007;
constexpr uint16_t TEXT_OTHER_PRODUCT = 3008;        // the destination holds another product's uninstaller
constexpr uint16_t TEXT_SELECT_ALL = IDM_CHECK_ALL;  // context menu of the language list
constexpr uint16_t TEXT_DESELECT_ALL = IDM_UNCHECK_ALL;
constexpr uint16_t TEXT_INVERT_SELECTION = IDM_INVERT_CHECKS;

extern const StringTable StringTableUS;
extern const StringTable StringTableDE;
extern const StringTable StringTableIT;
// US (the default), DE, IT, then null.
extern const StringTable* const StringTables[4];

// Caption id, then the ids that are both text and control ids; ends with 0.
extern const uint16_t DialogTextIds[8];

// Capacities the callers use (terminator not included: at most this many
// characters are copied).
constexpr uint32_t DIALOG_TEXT_CAPACITY = 259;   // ApplyDialogTexts, 260-byte buffer
constexpr uint32_t MESSAGE_TEXT_CAPACITY = 510;  // ShowStringMessage, 512-byte buffer

// The table's language code ("US", "DE", "IT").
const char* TableLanguageCode(const StringTable* table);

// Copies text id into buffer, at most capacity - 1 characters, then expands
// tab escapes. A null table leaves the buffer untouched; an id the table
// lacks (0 included) gives the empty text. With capacity 0 the first byte
// is still cleared, so the buffer must hold at least one byte.
void LookupString(const StringTable* table, uint16_t id, char* buffer, uint32_t capacity);

// Replaces each backslash-t pair by a tab character, in place.
void ExpandTabEscapes(char* text);
