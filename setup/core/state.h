// The one application state record of the setup program.
#pragma once
#include <cstdint>

#include "engine/stream.h"
#include "setup/core/command_line.h"
#include "text/strings.h"

struct StringTable;

constexpr uint32_t COMPANY_CAPACITY = 128;

struct ArchiveSeal;

struct SetupState {
    char caption[4];                        // never written: stays empty
    void* icon;                             // HICON of icon resource 1
    char language[4];                       // "US", "DE" or "IT"
    const StringTable* stringTable;         // the active texts
    char productId[PRODUCT_ID_CAPACITY];    // INF key "ID"
    char groupName[FIELD_CAPACITY];         // INF "Group", else the product name
    char windowClass[FIELD_CAPACITY];       // INF "Class", else groupName
    char languageBaseName[FIELD_CAPACITY];  // from the first language file
    char productVersion[FIELD_CAPACITY];    // FILE_ID.DIZ's version, for the uninstall entry
    // INF keys for the uninstall entry: "Company" (its Publisher, as the
    // packer puts it in the version resources), "AboutURL" (URLInfoAbout)
    // and "HelpURL" (HelpLink).
    char company[COMPANY_CAPACITY];
    char aboutUrl[PATH_CAPACITY];
    char helpUrl[PATH_CAPACITY];
    // INF "Vendor": the key below HKEY_CURRENT_USER\Software that keeps the
    // install location, empty for the setup's own. One byte more than a
    // vendor may have, so that a longer one is seen and dropped, not cut.
    char vendor[FIELD_CAPACITY + 1];
    char archivePath[PATH_CAPACITY];  // the program's own file, for messages
    // What the command line asks for (nothing: the dialog alone).
    SetupCommandLine commandLine;
    // The program's own file, opened once at start and read by the pre-scan
    // and every install run: what was scanned is what is installed, however
    // the file's name is used meanwhile. Null when it could not be opened.
    Stream archive;
    // The stub's own seal (archive_seal.h), which an install checks the
    // archive against first; null: none, and nothing is installed.
    const ArchiveSeal* seal;
};

// The single instance, allocated zero-filled by WinMain (AllocZeroed) and
// released with FreeAndClear (&g_state).
extern SetupState* g_state;
// Message-box caption when a caller gives none: the empty state caption.
extern const char* DefaultCaption;

// Clears every field and points DefaultCaption at state->caption.
// InitSetupState: InitCommonControls, ResetSetupState, icon, SelectLanguage
// (language.h), module path and the open archive; ReleaseSetupState closes
// the archive and frees the record.
void ResetSetupState(SetupState* state);
