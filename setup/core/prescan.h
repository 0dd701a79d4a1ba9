// The pre-scan's rules: which archive entries are descriptors, the language
// base name, and the parsers of the description, INF and language files.
// ScanEntry composes them into the entry-callback protocol; the Win32
// ScanCallback supplies the dialog updates through ScanSink.
#pragma once
#include <cstdint>

#include "engine/extract.h"
#include "setup/core/packed_codes.h"

struct SetupState;

// What the pre-scan makes of an entry on the first call: skipped, or
// collected in memory under one of these tags (CollectEntry, engine/extract.h),
// with which the engine calls again.
enum ScanTag : uint8_t {
    SCAN_SKIP = 0,
    SCAN_DESCRIPTION = FIRST_COLLECT_TAG,
    SCAN_INF,
    SCAN_LANGUAGE,
};
static_assert(SCAN_LANGUAGE <= LAST_COLLECT_TAG, "the pre-scan's tags are collect tags");

inline constexpr char DESCRIPTION_FILE_NAME[] = "FILE_ID.DIZ";
// The most of a descriptor entry the pre-scan keeps (the engine's
// memoryLimit): the rest of a larger one is still unpacked and checked, but
// never held. What the setup reads is far less (the first line of the
// description, 259 bytes of a language file); an INF file's keys may stand
// anywhere, and 64 KiB leaves room for any INF file a product needs. The
// packer warns about a larger descriptor.
constexpr uint32_t DESCRIPTOR_CAPACITY = 64 * 1024;
// A language file must be larger than this to be read.
constexpr uint32_t MIN_LANGUAGE_FILE_SIZE = 7;

// First call: classifies the entry name (tests in this order: 4 characters
// or fewer skip, "FILE_ID.DIZ" exactly, ends ".INF", ends ".LNG", else
// skip), applies the base-name rule for language files, and answers the
// engine: SkipEntry, or CollectEntry with the tag. Returns the tag.
ScanTag ClassifyScanEntry(SetupState* state, char* name);

// While state->languageBaseName is empty: it takes the entry's name part
// (at most 31 characters) without its last 7 characters ('_de.LNG') when it
// is longer than 7.
void ApplyLanguageBaseName(SetupState* state, const char* entryName);

// Second call: the handler for the entry's tag (EntryTag; SCAN_LANGUAGE
// only when size > MIN_LANGUAGE_FILE_SIZE), else SCAN_SKIP.
ScanTag ScanHandlerFor(const char* name, uint32_t size);

// ---- Description file ("FILE_ID.DIZ")
constexpr uint32_t PRODUCT_NAME_CAPACITY = 128;
constexpr uint32_t PRODUCT_VERSION_CAPACITY = 32;
struct ProductDescription {
    char name[PRODUCT_NAME_CAPACITY];
    char version[PRODUCT_VERSION_CAPACITY];
};
// Name and version from the first line: up to NUL, LF, CR, "(" or "[",
// one trailing blank dropped, split at the first " Version ".
void ParseDescription(const char* text, ProductDescription* out);
// caption (capacity bytes, the dialog's current caption) += " " name " " version.
void AppendDescriptionToCaption(char* caption, uint32_t capacity, const ProductDescription* d);
// header := name " " version (capacity 260).
void BuildDescriptionHeader(const ProductDescription* d, char* header, uint32_t capacity);
// groupName := the product name when it is still empty; productVersion :=
// the version.
void ApplyDescription(SetupState* state, const ProductDescription* d);

// ---- INF file
// Keys "ID" -> productId (4), "Group" -> groupName (32), "Class" ->
// windowClass (32), "Company", "AboutURL", "HelpURL" and "Vendor" to the
// fields of the same names, searched in the text up to its first NUL.
void ReadInfFile(SetupState* state, const char* text);
// The first occurrence of key anywhere in text must be followed by "=";
// then everything behind it is appended to field, which is then cut at its
// first CR and at its first LF. Otherwise nothing changes.
void ReadInfValue(const char* text, const char* key, char* field, uint32_t capacity);

// ---- Language file ("*.LNG")
constexpr uint32_t LANGUAGE_TEXT_CAPACITY = 260;

// Converts wideCount UTF-16 units to the ANSI code page into out (capacity
// bytes, always terminated, cut without notice); returns the bytes written.
// The Win32 program uses WideCharToMultiByte (CP_ACP, 0, ...,
// no default character) into a buffer large enough for any result, then a
// bounded copy, because WideCharToMultiByte writes nothing when its output
// buffer is too small.
typedef uint32_t (*WideToAnsiFn)(const uint16_t* wide, uint32_t wideCount, char* out, uint32_t capacity);

// The first 259 bytes of the file as text (text holds 260 bytes, zero-filled
// first). A file starting FF FE is UTF-16LE: its units up to the first NUL
// unit or the end of the data (at most 259) are converted with toAnsi.
// Reads no more than size bytes of data, and at most 520 of them; an ANSI
// text ends at the NUL that the engine puts behind collected bytes.
void ReadLanguageText(const uint8_t* data, uint32_t size, char* text, WideToAnsiFn toAnsi);

struct LanguageFileInfo {
    char displayName[LANGUAGE_TEXT_CAPACITY];
    LanguageCode code;
};
// From the text (starting "[") the display name after the first "Language"
// plus one character, cut at "(", "=", CR, LF; the code from the 6th- and
// 5th-last characters of name (upper-cased). True when a language item is
// offered, false when the file is ignored (not "[" first, no "Language",
// empty name, or a name of 5 characters or fewer, which has no room for a
// code).
bool ParseLanguageText(const char* text, const char* name, LanguageFileInfo* out);

// After the pass: windowClass defaults to groupName; a product id that is
// no usable name is dropped (the install location is then not kept), and
// so is a vendor that is none (the setup's own key is used then).
// True, or false when the group name would lead outside the folders and
// keys it names (CheckGroupName): such a setup is treated as broken and
// installs nothing.
bool SettleProductNames(SetupState* state);

// ---- The callback protocol
// What the pre-scan does to the dialog. Any member may be null.
struct ScanSink {
    // A description file was read: caption and header label (and the font).
    void (*showDescription)(void* context, const ProductDescription* description);
    // A language file offers a language: add it unless its code is listed.
    void (*offerLanguage)(void* context, const LanguageFileInfo* language);
    WideToAnsiFn toAnsi;  // null: UTF-16 language files are read as empty
    void* context;
};
// The whole ScanCallback: classification on the first call (data null),
// the handlers on the second. Always returns 0.
int ScanEntry(SetupState* state, const ScanSink* sink, char* name, const uint8_t* data, uint32_t size);
