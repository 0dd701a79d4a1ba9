#include "setup/messages_win32.h"

#include "setup/core/state.h"
#include "setup/core/string_tables.h"
#include "text/strings.h"

MessageBoxFn ShowMessageBox;

void ApplyDialogTexts(HWND window, const uint16_t* ids) {
    if (!ids || !g_state->stringTable) return;
    char text[PATH_CAPACITY];
    if (ids[0] != 0) {
        LookupString(g_state->stringTable, ids[0], text, DIALOG_TEXT_CAPACITY);
        SetWindowTextA(window, text);
    }
    // Only from the second id on does a 0 end the list. In the first place it just means that the
    // caption stays.
    for (const uint16_t* id = ids + 1; *id != 0; ++id) {
        LookupString(g_state->stringTable, *id, text, DIALOG_TEXT_CAPACITY);
        SetDlgItemTextA(window, *id, text);
    }
}

int ShowMessage(HWND owner, const char* text, const char* caption, UINT type) {
    if (!text || !text[0]) return IDCANCEL;
    if (!owner) owner = GetActiveWindow();
    return (ShowMessageBox ? ShowMessageBox : MessageBoxA)(owner, text, MessageCaptionPart(caption), type);
}

int ShowStringMessage(HWND owner, uint16_t id, const char* caption, UINT type) {
    char text[LONG_PATH_CAPACITY];
    text[0] = 0;  // a null table leaves the buffer as it was
    LookupString(g_state->stringTable, id, text, MESSAGE_TEXT_CAPACITY);
    return ShowMessage(owner, text, caption, type);
}

int ShowSystemError(HWND owner, DWORD code, const char* caption) {
    char text[LONG_PATH_CAPACITY] = {};
    if (code == 0) code = GetLastError();
    if (code == 0) return 0;
    char* systemText = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
                                  LANG_USER_DEFAULT, reinterpret_cast<char*>(&systemText), 0, nullptr);
    if (systemText) {
        if (length) CopyBounded(text, systemText, LONG_PATH_CAPACITY);
        LocalFree(systemText);
    }
    if (!text[0]) return IDCANCEL;
    return ShowMessage(owner, text, caption ? caption : DefaultCaption, MB_ICONERROR);
}

int ShowFormattedMessage(HWND window, uint16_t id, UINT type, const char* first, const char* second,
                         const char* third) {
    char format[MESSAGE_TEXT_CAPACITY + 1];
    LookupString(g_state->stringTable, id, format, sizeof format);
    char message[MESSAGE_TEXT_CAPACITY + 1 + 3 * FIELD_CAPACITY];
    wsprintfA(message, format, first, second, third);
    char caption[PATH_CAPACITY];
    caption[0] = 0;
    GetWindowTextA(window, caption, PATH_CAPACITY);
    return ShowMessage(window, message, caption, type);
}
