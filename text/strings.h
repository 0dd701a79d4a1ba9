// Bounded text building and path taking-apart over fixed byte buffers: the
// lowest layer under the setup, the uninstaller, the packer and the tools
// (it includes nothing of theirs, nor of the engine).
// Every capacity counts the terminator; texts that do not fit are cut.
// Both '\' and '/' separate path components; paths we build use '\'.
// Case folding touches the ASCII letters only.
#pragma once
#include <cstdint>

// Buffer capacities used throughout the Win32 programs (terminator included).
constexpr uint32_t PATH_CAPACITY = 260;       // paths, window texts
constexpr uint32_t LONG_PATH_CAPACITY = 512;  // shortcut paths, uninstall key
constexpr uint32_t FIELD_CAPACITY = 32;       // groupName, windowClass, ...
constexpr uint32_t PRODUCT_ID_CAPACITY = 4;   // productId: at most 3 characters

// Results of AppendBounded, CopyBounded and AppendPathPart.
enum AppendResult : int {
    APPEND_OK = 0,           // appended whole, or capacity 0
    APPEND_TRUNCATED = 111,  // only the part that fits was appended
    APPEND_NO_ROOM = 123,    // nothing appended; dst unchanged
};

constexpr char PATH_SEPARATOR = '\\';
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

uint32_t TextLength(const char* text);

// Appends src to the text in dst, whose buffer holds capacity bytes.
AppendResult AppendBounded(char* dst, const char* src, uint32_t capacity);
// Empties dst (even with capacity 0), then AppendBounded.
AppendResult CopyBounded(char* dst, const char* src, uint32_t capacity);
// Appends one component with exactly one separator in between; an empty dst
// takes the component alone. Missing or empty part: APPEND_OK, no change.
AppendResult AppendPathPart(char* dst, const char* part, uint32_t capacity);
// Appends '\' unless the path is empty, already ends in a separator, or
// fills its buffer (then the path stays unchanged).
void AddTrailingSeparator(char* path, uint32_t capacity);
// Cuts the path at its last separator, keeping a drive root ("C:\").
// A path without separator, or whose only separator is its first
// character, becomes empty.
void StripLastComponent(char* path);
// Offset of the character after the last separator; 0 without separator.
uint16_t NamePartOffset(const char* path);

// ---- Double-byte ANSI code pages
// In a double-byte code page (932 Japanese, 936 Chinese, ...) a lead byte
// starts a character of two bytes whose second byte may be 0x5C, the
// backslash (second bytes are 0x40 and above, so never a slash). Every
// helper here that looks for separators steps over such characters whole.
// The Win32 programs hand over the system's ANSI code page's lead-byte
// ranges (GetCPInfo's CPINFO.LeadByte) before anything takes a path apart;
// until then, and natively unless a test sets them, no byte is a lead byte.
constexpr uint32_t LEAD_BYTE_RANGE_BYTES = 12;  // CPINFO.LeadByte: first, last, ..., 0, 0
void SetLeadByteRanges(const uint8_t* ranges);
bool IsLeadByte(char c);
// Bytes of the character that starts at text: 2 for a lead byte followed
// by a byte that can be a second byte (0x40 and up, but 0x7F), else 1.
uint32_t CharacterBytes(const char* text);
// The first separator in text that is a character of its own, or null.
const char* FindSeparator(const char* text);

// True when both paths name the same folder: ASCII letters folded, '/' and '\'
// alike, trailing separators ignored ("C:\" stays a root). Empty paths
// never match.
bool SameFolder(const char* a, const char* b);
// True when path is folder or lies below it, compared as SameFolder does.
bool LiesInside(const char* path, const char* folder);

// ASCII-only case-insensitive comparisons.
bool EqualsIgnoreCase(const char* a, const char* b);
bool EndsWithIgnoreCase(const char* text, const char* suffix);
// Upper-cases a-z in place.
void UpperCaseAscii(char* text);

// The title a message box shows for a caption: the part behind the last
// separator, or the whole caption when that part is empty (a caption ending
// in a separator, or an empty one). A full path shows as its file name.
const char* MessageCaptionPart(const char* caption);
