#define NOTESED_BUILD
#include "samples/knotes/notes_library.h"

#include <shlobj.h>

#include <cstddef>

namespace {

// Language files are a few hundred bytes; anything past this is not read.
constexpr DWORD MAX_LANGUAGE_FILE = 64 * 1024;
// More than an edit control is made to hold; a larger file is not opened.
constexpr DWORD MAX_NOTES_FILE = 16 * 1024 * 1024;

// Ties a key in the language file to the byte offset of its field in NotesTexts, so that one loop
// can fill every field. This relies on each field being a char array of NOTES_TEXT_CAPACITY.
struct TextKey {
    const char* key;
    size_t offset;
    const char* english;
};
const TextKey kTextKeys[] = {
    {"Title", offsetof(NotesTexts, title), "Kelmora Notes"},
    {"File", offsetof(NotesTexts, fileMenu), "&File"},
    {"Save", offsetof(NotesTexts, save), "&Save"},
    {"Exit", offsetof(NotesTexts, exit), "E&xit"},
    {"AskSave", offsetof(NotesTexts, askSave), "Save the changes to your notes?"},
    {"OpenFailed", offsetof(NotesTexts, openFailed), "The notes could not be read:"},
    {"SaveFailed", offsetof(NotesTexts, saveFailed), "The notes could not be saved:"},
};

// Cuts the text to capacity - 1 characters and terminates it: with 128, a 200-character value
// keeps 127. The capacity must be at least 1, as 0 - 1 would wrap around.
void CopyText(char* dst, const char* src, size_t length, DWORD capacity) {
    if (length > capacity - 1) length = capacity - 1;
    CopyMemory(dst, src, length);
    dst[length] = 0;
}

// Owns a block of the process heap.
struct HeapText {
    char* text = nullptr;
    HeapText() = default;
    explicit HeapText(SIZE_T bytes) { text = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes)); }
    ~HeapText() {
        if (text) HeapFree(GetProcessHeap(), 0, text);
    }
    HeapText(const HeapText&) = delete;
    HeapText& operator=(const HeapText&) = delete;
};

struct FileHandle {
    HANDLE handle;
    explicit FileHandle(HANDLE h) : handle(h) {}
    ~FileHandle() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

// The whole file as text in the ANSI code page; a UTF-16 LE file (byte-order
// mark FF FE) is converted. Null when it cannot be read or is too large.
char* ReadText(const char* path, DWORD limit, HeapText* owner, BOOL* missing) {
    *missing = FALSE;
    FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE) {
        // Tells a file that is not there, which NotesLoad takes as an empty note, from one that
        // cannot be opened.
        const DWORD error = GetLastError();
        *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return nullptr;
    }
    const DWORD size = GetFileSize(file.handle, nullptr);
    if (size == INVALID_FILE_SIZE || size > limit) return nullptr;
    // The two extra zero bytes terminate the text, be it bytes or UTF-16.
    HeapText raw(size + 2);
    DWORD got = 0;
    if (!raw.text || (size && !ReadFile(file.handle, raw.text, size, &got, nullptr)) || got != size) return nullptr;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(raw.text);
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        const wchar_t* wide = reinterpret_cast<const wchar_t*>(raw.text + 2);
        // An odd last byte is dropped: 13 bytes give (13 - 2) / 2 = 5 units. The mark alone gives
        // 0 and ends as an empty text.
        const int units = static_cast<int>((size - 2) / 2);
        const int needed = WideCharToMultiByte(CP_ACP, 0, wide, units, nullptr, 0, nullptr, nullptr);
        HeapText converted(static_cast<SIZE_T>(needed) + 1);
        if (!converted.text) return nullptr;
        WideCharToMultiByte(CP_ACP, 0, wide, units, converted.text, needed, nullptr, nullptr);
        // The block passes to the caller's owner, and clearing the local pointer keeps the
        // destructor from freeing it. The owner must come in empty, since its pointer is
        // overwritten.
        owner->text = converted.text;
        converted.text = nullptr;
        return owner->text;
    }
    owner->text = raw.text;
    raw.text = nullptr;
    return owner->text;
}

bool StartsWith(const char* text, const char* prefix) {
    while (*prefix)
        if (*text++ != *prefix++) return false;
    return true;
}

void ApplyTextLine(const char* line, size_t length, NotesTexts* texts) {
    for (const TextKey& k : kTextKeys) {
        const size_t keyLength = lstrlenA(k.key);
        if (length <= keyLength || line[keyLength] != '=' ||
            CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, line, static_cast<int>(keyLength), k.key,
                           static_cast<int>(keyLength)) != CSTR_EQUAL)
            continue;
        char* field = reinterpret_cast<char*>(texts) + k.offset;
        CopyText(field, line + keyLength + 1, length - keyLength - 1, NOTES_TEXT_CAPACITY);
        return;
    }
}

}  // namespace

BOOL NotesLoadTexts(const char* languageFile, NotesTexts* texts) {
    for (const TextKey& k : kTextKeys)
        CopyText(reinterpret_cast<char*>(texts) + k.offset, k.english, lstrlenA(k.english), NOTES_TEXT_CAPACITY);
    HeapText owner;
    BOOL missing = FALSE;
    const char* text = ReadText(languageFile, MAX_LANGUAGE_FILE, &owner, &missing);
    if (!text) return FALSE;
    // key=value lines of the [Texts] section; the setup reads [Names] itself.
    bool inTexts = false;
    for (const char* line = text; *line;) {
        size_t length = 0;
        while (line[length] && line[length] != '\r' && line[length] != '\n') ++length;
        if (line[0] == '[')
            inTexts = StartsWith(line, "[Texts]");
        else if (inTexts)
            ApplyTextLine(line, length, texts);
        line += length;
        while (*line == '\r' || *line == '\n') ++line;
    }
    return TRUE;
}

void NotesDefaultFile(char* path, DWORD capacity) {
    char folder[MAX_PATH] = "";
    LPITEMIDLIST items = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &items) == S_OK && items) {
        if (!SHGetPathFromIDListA(items, folder)) folder[0] = 0;
        CoTaskMemFree(items);
    }
    // The 32 leaves room for "\Kelmora Notes" (14), "\Notes.txt" (10) and the terminator.
    if (folder[0] && lstrlenA(folder) + 32 < MAX_PATH) {
        lstrcatA(folder, "\\Kelmora Notes");
        CreateDirectoryA(folder, nullptr);  // may exist already
        // Creation also fails when the folder exists, so its presence decides, not that call's
        // result.
        if (GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES) folder[0] = 0;
    } else {
        folder[0] = 0;
    }
    if (!folder[0]) {
        // No profile folder (an old system): beside the program.
        GetModuleFileNameA(nullptr, folder, MAX_PATH);
        char* cut = folder;
        // CharNextA steps over a double-byte character whole, as its second byte can equal a
        // backslash.
        for (char* p = folder; *p; p = CharNextA(p))
            if (*p == '\\') cut = p;
        *cut = 0;
    }
    CopyText(path, folder, lstrlenA(folder), capacity);
    if (static_cast<DWORD>(lstrlenA(path)) + 11 < capacity) lstrcatA(path, "\\Notes.txt");
}

BOOL NotesLoad(HWND edit, const char* path) {
    HeapText owner;
    BOOL missing = FALSE;
    const char* text = ReadText(path, MAX_NOTES_FILE, &owner, &missing);
    if (!text && !missing) return FALSE;
    SetWindowTextA(edit, text ? text : "");
    SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    return TRUE;
}

BOOL NotesSave(HWND edit, const char* path) {
    const int length = GetWindowTextLengthA(edit);
    HeapText text(static_cast<SIZE_T>(length) + 1);
    if (!text.text) return FALSE;
    const int got = GetWindowTextA(edit, text.text, length + 1);
    // CREATE_ALWAYS empties an existing file, so the text is fetched first: if its buffer cannot
    // be allocated, the old notes stay untouched.
    FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE) return FALSE;
    DWORD written = 0;
    if (got > 0 && (!WriteFile(file.handle, text.text, static_cast<DWORD>(got), &written, nullptr) ||
                    written != static_cast<DWORD>(got)))
        return FALSE;
    // Reached only after a full write; on failure the flag stays as it was, so closing still asks
    // about unsaved changes.
    SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    return TRUE;
}
