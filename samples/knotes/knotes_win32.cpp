// KNotes.exe, the sample product's main program: one window with an edit
// control for plain-text notes, kept in one file. Usage:
// KNotes.exe [/ignore-close] [FILE]; without a file the notes live in the
// user's profile (NotesDefaultFile). Its window class is NOTES.INF's
// "Class", by which the setup and the uninstaller find running copies and
// ask them to close (WM_CLOSE), so an unsaved note is offered for saving
// first. /ignore-close is for the setup's tests: the copy then ignores
// WM_CLOSE, as a program that hangs on to its window does; File > Exit
// still ends it.
#include <windows.h>

#include "samples/knotes/knotes_ids.h"
#include "samples/knotes/notes_library.h"

namespace {

constexpr char kWindowClass[] = KNOTES_WINDOW_CLASS;
constexpr int ID_EDIT = 100;

struct Notes {
    HWND edit;
    char path[MAX_PATH];
    NotesTexts texts;
    bool ignoreClose;  // /ignore-close
};
Notes g_notes;

// Notes_XX.LNG beside the program for the user's language, else English.
void LoadTexts() {
    char file[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, file, MAX_PATH);
    char* cut = file;
    for (char* p = file; p < file + length; p = CharNextA(p))
        if (*p == '\\') cut = p + 1;
    *cut = 0;
    const char* code = "US";
    switch (PRIMARYLANGID(GetUserDefaultLangID())) {
    case LANG_GERMAN: code = "DE"; break;
    case LANG_ITALIAN: code = "IT"; break;
    case LANG_FRENCH: code = "FR"; break;
    }
    if (lstrlenA(file) + 16 >= MAX_PATH) {
        NotesLoadTexts("", &g_notes.texts);
        return;
    }
    char* name = file + lstrlenA(file);
    wsprintfA(name, "Notes_%s.LNG", code);
    if (!NotesLoadTexts(file, &g_notes.texts)) {
        wsprintfA(name, "Notes_US.LNG");
        NotesLoadTexts(file, &g_notes.texts);
    }
}

void ShowTitle(HWND window) {
    const char* name = g_notes.path;
    for (const char* p = g_notes.path; *p; p = CharNextA(p))
        if (*p == '\\' || *p == '/') name = p + 1;
    char title[NOTES_TEXT_CAPACITY + MAX_PATH + 4];
    wsprintfA(title, "%s - %s", g_notes.texts.title, name);
    SetWindowTextA(window, title);
}

// The text, the notes file and the system's reason for the last error.
void ShowFileError(HWND window, const char* what) {
    char reason[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, reason,
                   sizeof reason, nullptr);
    char text[NOTES_TEXT_CAPACITY + MAX_PATH + sizeof reason + 4];
    wsprintfA(text, "%s\n%s\n%s", what, g_notes.path, reason);
    MessageBoxA(window, text, g_notes.texts.title, MB_ICONERROR);
}

bool Save(HWND window) {
    if (NotesSave(g_notes.edit, g_notes.path)) return true;
    ShowFileError(window, g_notes.texts.saveFailed);
    return false;
}

// True when the window may close: nothing unsaved, or the user chose.
bool MayClose(HWND window) {
    if (!SendMessageA(g_notes.edit, EM_GETMODIFY, 0, 0)) return true;
    switch (MessageBoxA(window, g_notes.texts.askSave, g_notes.texts.title, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return Save(window);
    case IDNO: return true;
    default: return false;
    }
}

HMENU CreateMainMenu() {
    char save[NOTES_TEXT_CAPACITY + 8];
    wsprintfA(save, "%s\tCtrl+S", g_notes.texts.save);
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, IDM_SAVE, save);
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, IDM_EXIT, g_notes.texts.exit);
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), g_notes.texts.fileMenu);
    return bar;
}

LRESULT OnCreate(HWND window) {
    g_notes.edit = CreateWindowExA(
        WS_EX_CLIENTEDGE, "EDIT", "",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL, 0, 0, 0, 0,
        window, reinterpret_cast<HMENU>(ID_EDIT), GetModuleHandleA(nullptr), nullptr);
    if (!g_notes.edit) return -1;
    SendMessageA(g_notes.edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    SendMessageA(g_notes.edit, EM_SETLIMITTEXT, 0, 0);  // as much as the system allows
    if (!NotesLoad(g_notes.edit, g_notes.path)) ShowFileError(window, g_notes.texts.openFailed);
    ShowTitle(window);
    return 0;
}

LRESULT CALLBACK NotesWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: return OnCreate(window);
    case WM_SIZE: MoveWindow(g_notes.edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE); return 0;
    case WM_SETFOCUS: SetFocus(g_notes.edit); return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDM_SAVE) Save(window);
        if (LOWORD(wParam) == IDM_EXIT && MayClose(window)) DestroyWindow(window);
        return 0;
    case WM_CLOSE:
        if (!g_notes.ignoreClose && MayClose(window)) DestroyWindow(window);
        return 0;
    case WM_QUERYENDSESSION: return MayClose(window);
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The sample stands for a vendor's own program: it shares no code with
// setupkit's programs (the uninstaller skips its name the same way).
void ReadCommandLine(const char* line) {
    // Past the program's own name, quoted or not.
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
    constexpr char kIgnoreClose[] = "/ignore-close";
    constexpr int kIgnoreCloseLength = sizeof kIgnoreClose - 1;
    int same = 0;
    while (same < kIgnoreCloseLength && line[same] == kIgnoreClose[same]) ++same;
    if (same == kIgnoreCloseLength && (!line[same] || line[same] == ' ')) {
        g_notes.ignoreClose = true;
        for (line += kIgnoreCloseLength; *line == ' ' || *line == '\t';) ++line;
    }
    char file[MAX_PATH];
    lstrcpynA(file, *line == '"' ? line + 1 : line, MAX_PATH);
    const int length = lstrlenA(file);
    if (length && file[length - 1] == '"') file[length - 1] = 0;
    if (file[0]) {
        if (!GetFullPathNameA(file, MAX_PATH, g_notes.path, nullptr)) lstrcpynA(g_notes.path, file, MAX_PATH);
    } else {
        NotesDefaultFile(g_notes.path, MAX_PATH);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    LoadTexts();
    ReadCommandLine(GetCommandLineA());
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = NotesWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_KNOTES));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassA(&windowClass)) return 1;
    HWND window = CreateWindowExA(0, kWindowClass, g_notes.texts.title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 480, 360, nullptr, CreateMainMenu(), instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, show);
    UpdateWindow(window);
    ACCEL save = {FVIRTKEY | FCONTROL, 'S', IDM_SAVE};
    HACCEL accelerators = CreateAcceleratorTableA(&save, 1);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (TranslateAcceleratorA(window, accelerators, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    DestroyAcceleratorTable(accelerators);
    return 0;
}
