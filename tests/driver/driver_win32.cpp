/*
 * Drives a program running in another process through its windows and reads back what it shows and
 * what it left on disk, in the registry and in shortcuts. StartedProgram owns the process; the
 * window searches filter on its process ID, and RemoteMemory lends list-view messages a buffer
 * inside it. Clicks are posted and then followed by polling for the window that should appear or
 * go, while reads are sent and wait for their answer. The read functions fill plain view structs,
 * which the Describe overloads turn into text without touching a window again. ReadInstallation
 * needs COM initialised by its caller, because it loads shortcuts.
 */
#include "driver_win32.h"

#include <commctrl.h>
#include <objidl.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>

#include "resources/resource_ids.h"

namespace {

// Both the sleep between two looks and the step added to the waited time. Limits therefore count
// sleeps, not the time the looks take: a limit of 120000 ms allows 2400 sleeps.
constexpr DWORD POLL_MS = 50;
constexpr char DIALOG_CLASS[] = "#32770";  // dialogs and message boxes alike

// The buffer starts zeroed, so a window that has gone by now gives an empty name, which matches no
// class searched for.
std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The criteria and the result travel together because EnumWindows hands its callback a single
// LPARAM. A childId or excludeChildId of 0 switches that test off. The two exist because the setup
// dialog and message boxes share a window class: having the language list or not tells them apart.
struct WindowSearch {
    DWORD processId;
    const char* windowClass;
    int childId;
    int excludeChildId;
    bool visibleOnly;
    HWND found;
};

// TRUE means "go on to the next window", so each failed test returns it; FALSE ends the
// enumeration at the first window that passes them all.
BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || ClassOf(window) != search->windowClass) return TRUE;
    if (search->childId && !GetDlgItem(window, search->childId)) return TRUE;
    if (search->excludeChildId && GetDlgItem(window, search->excludeChildId)) return TRUE;
    if (search->visibleOnly && !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// The search is taken by value and its processId and found are set here, so callers can put 0 and
// nullptr in those places. EnumWindows also returns FALSE when the callback stops it, so found is
// what tells success.
HWND FindProgramWindow(const StartedProgram& program, WindowSearch search) {
    search.processId = program.id();
    search.found = nullptr;
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Polls find() until it gives a window, the program ends or the time is up.
template <typename Find>
HWND WaitFor(const StartedProgram& program, DWORD milliseconds, Find find) {
    // Starts with a look before any sleep, so a window already there is returned at once. With a
    // limit of 120 ms it sleeps at 0, 50 and 100 and gives up at 150.
    for (DWORD waited = 0;; waited += POLL_MS) {
        if (HWND window = find()) return window;
        // The last find() catches a window that appeared between the look above and this test.
        if (!program.Running() || waited >= milliseconds) return find();
        Sleep(POLL_MS);
    }
}

// Memory in the setup's process: list-view messages carry pointers that
// the system does not copy across processes.
class RemoteMemory {
public:
    // A failed allocation leaves address_ null, and Write and Read then return false. The process
    // handle is borrowed: it must stay open until the destructor has freed the block.
    RemoteMemory(HANDLE process, size_t size)
        : process_(process),
          address_(
              static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))) {}
    ~RemoteMemory() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    // A copy would free the same block a second time.
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;
    char* address() const { return address_; }
    // Offsets count from the start of the block; the caller keeps offset + n within the size given
    // to the constructor.
    bool Write(size_t offset, const void* data, size_t n) {
        return address_ && WriteProcessMemory(process_, address_ + offset, data, n, nullptr);
    }
    bool Read(size_t offset, void* data, size_t n) const {
        return address_ && ReadProcessMemory(process_, address_ + offset, data, n, nullptr);
    }

private:
    HANDLE process_;
    char* address_;
};

constexpr size_t ITEM_TEXT_CAPACITY = 260;

// One block holds the LVITEMA and, right behind it, the buffer the list writes the text into.
// LVITEMA contains a pointer, so its layout fits only if the driver and the setup have the same
// pointer size.
std::string ListItemText(HWND list, HANDLE process, int index) {
    RemoteMemory memory(process, sizeof(LVITEMA) + ITEM_TEXT_CAPACITY);
    LVITEMA item = {};
    item.iSubItem = 0;
    // An address in the setup's process: it means nothing here and is reached only through
    // memory.Read.
    item.pszText = memory.address() + sizeof(LVITEMA);
    item.cchTextMax = ITEM_TEXT_CAPACITY;
    // A failed allocation ends here too, with an empty text.
    if (!memory.Write(0, &item, sizeof item)) return std::string();
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(memory.address()));
    char text[ITEM_TEXT_CAPACITY] = {};
    // Reading one byte less than the buffer holds keeps the last zero in place, so the text is
    // terminated whatever came back.
    memory.Read(sizeof(LVITEMA), text, sizeof text - 1);
    return text;
}

// Needs no remote memory, as LVM_GETITEMSTATE takes and returns plain numbers.
bool ListItemChecked(HWND list, int index) {
    // State image 1 is unchecked, 2 checked.
    LRESULT state = SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK);
    // The state image index sits in bits 12 to 15: a checked item gives 0x2000, and 0x2000 >> 12
    // is 2.
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

CheckBoxView ReadCheckBox(HWND dialog, int id) {
    CheckBoxView box;
    HWND control = GetDlgItem(dialog, id);
    box.text = TextOf(control);
    // Compared with BST_CHECKED exactly, so the third, indeterminate state counts as unchecked.
    box.checked = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // IsWindowVisible is also false when the dialog around the control is hidden.
    box.visible = IsWindowVisible(control) != FALSE;
    return box;
}

// The combo box's item texts. CB_GETLBTEXT from another process makes
// Wine fault, while WM_GETTEXT is copied across processes, and a drop-down
// list's text is its selected item's: each item is selected in turn, and
// the user's selection is put back.
std::vector<std::string> ComboTexts(HWND combo) {
    std::vector<std::string> texts;
    // With nothing selected this is -1, and CB_SETCURSEL with -1 clears the selection, so that
    // state is restored as well. CB_SETCURSEL sends no CBN_SELCHANGE, so the dialog is not
    // notified of the passing selections.
    const LRESULT selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        texts.push_back(TextOf(combo));
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return texts;
}

// A ticked box that is not shown comes out as "  desktop: [x] label (hidden)".
std::string BoxLine(const char* what, const CheckBoxView& box) {
    return std::string("  ") + what + ": [" + (box.checked ? "x" : " ") + "] " + box.text +
           (box.visible ? "" : " (hidden)") + "\n";
}

// Takes the first static control that has a text. Empty ones are passed over, since a message
// box's icon sits in a static control too. If none has a text the string is left alone, so the
// caller clears it first.
BOOL CALLBACK FirstStaticText(HWND child, LPARAM data) {
    std::string* text = reinterpret_cast<std::string*>(data);
    if (ClassOf(child) == "Static") {
        std::string t = TextOf(child);
        if (!t.empty()) {
            *text = t;
            return FALSE;
        }
    }
    return TRUE;
}

// Fixed-width fields with leading zeros, such as "2001-02-03 04:05:06": 19 characters.
std::string TimeText(const SYSTEMTIME& t) {
    char text[32];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    return text;
}

// Each attribute keeps its own position, with a dot where it is not set: a read-only file with the
// archive bit gives "R..A".
std::string AttributeText(DWORD attributes) {
    std::string text;
    text += attributes & FILE_ATTRIBUTE_READONLY ? 'R' : '.';
    text += attributes & FILE_ATTRIBUTE_HIDDEN ? 'H' : '.';
    text += attributes & FILE_ATTRIBUTE_SYSTEM ? 'S' : '.';
    text += attributes & FILE_ATTRIBUTE_ARCHIVE ? 'A' : '.';
    return text;
}

// An owned registry key.
struct Key {
    HKEY handle = nullptr;
    Key(HKEY root, const std::string& path) {
        // A key that cannot be opened leaves handle null, which is how users of Key tell that it
        // is missing; the destructor then closes nothing.
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) handle = nullptr;
    }
    ~Key() {
        if (handle) RegCloseKey(handle);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
};

// A REG_SZ value's text, or false.
bool ReadText(HKEY key, const char* value, std::string* text) {
    char data[1024] = {};
    // One byte is held back, so a string stored without its terminator still ends in a zero. A
    // value of more than 1023 bytes makes the query fail, and the function returns false.
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS)
        return false;
    // Numbers are accepted as well and written in decimal after a prefix: 1200 becomes
    // "dword:1200".
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number;
        // Copied rather than read through a cast pointer, since a char array need not be aligned
        // for a DWORD.
        memcpy(&number, data, sizeof number);
        *text = "dword:" + std::to_string(number);
        return true;
    }
    // Other types, REG_EXPAND_SZ among them, return false and leave *text as it was.
    if (type != REG_SZ) return false;
    *text = data;
    return true;
}

}  // namespace

// A null window gives an empty text, so the result of GetDlgItem can be passed in unchecked. Texts
// are cut at 1023 bytes.
std::string TextOf(HWND window) {
    if (!window) return std::string();
    char text[1024] = {};
    // GetWindowText does not ask a window of another process, which an
    // edit box or a combo box would need; WM_GETTEXT is copied across
    // processes by the system.
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// ---- Programs

StartedProgram::~StartedProgram() {
    // No process handle means that nothing was started, and there is nothing to close.
    if (!info_.hProcess) return;
    // A program still running is ended with its owner, so a caller that returns early leaves no
    // setup behind. TerminateProcess returns before the process has gone, hence the wait of up to
    // five seconds.
    if (Running()) {
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, 5000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

// Call it once per object: another start would overwrite the handles in info_, and the destructor
// closes just the ones it finds there.
bool StartedProgram::Start(const std::string& path, const std::string& arguments) {
    // The quotes keep a path with spaces together as the first argument.
    std::string commandLine = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
    // The program runs in its own folder: C:\Temp\SETUP.exe starts in C:\Temp. A bare file name
    // has no folder, and the null passed below lets it inherit the driver's current directory.
    std::string folder = path.substr(0, path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/"));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &info_) != FALSE;
}

// The wide counterpart of Start, for a path that the ANSI code page cannot express. It takes no
// arguments.
bool StartedProgram::StartWide(const std::wstring& path) {
    std::wstring commandLine = L"\"" + path + L"\"";
    // Expects a path with a folder in it: without a separator substr would keep the whole path.
    const std::wstring folder = path.substr(0, path.find_last_of(L"\\/"));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // CreateProcessW may write into the command line, so it gets a modifiable string of its own
    // and not the path.
    return CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &info_) != FALSE;
}

// A wait of 0 ms just asks: time-out means still running. The exit code is not used for this,
// since a program may end with 259, the value of STILL_ACTIVE. Nothing started counts as not
// running.
bool StartedProgram::Running() const {
    return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

// STILL_ACTIVE stands for "not started" and "time is up" alike. It is not 0, so a caller testing
// for exit code 0 treats both as failure.
DWORD StartedProgram::WaitForExit(DWORD milliseconds) const {
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, milliseconds) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

// A childId of 0 accepts any window of the class. Hidden windows are found too, as visibleOnly is
// false here.
HWND WaitForWindow(const StartedProgram& program, const char* windowClass, int childId, DWORD milliseconds) {
    return WaitFor(program, milliseconds, [&] {
        return FindProgramWindow(program, {0, windowClass, childId, 0, false, nullptr});
    });
}

// Has to run before the program starts, as Wine's X11 driver reads the setting in the starting
// process. exeName is the bare file name, without a folder, because AppDefaults keys are named
// after it.
void PreferUnmanagedWindows(const std::string& exeName) {
    // Wine's ntdll exports this function and that of Windows does not, so on Windows nothing is
    // written to the registry.
    if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) return;
    const std::string path = "Software\\Wine\\AppDefaults\\" + exeName + "\\X11 Driver";
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // The size of 2 counts the letter and its terminating zero.
    RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
    RegCloseKey(key);
}

// ---- The setup dialog

HWND WaitForSetupDialog(const StartedProgram& program, DWORD milliseconds) {
    // The language list is the child that marks the setup's own dialog: a message box has the same
    // class but not that control.
    HWND dialog = WaitForWindow(program, DIALOG_CLASS, IDC_LANGUAGES, milliseconds);
    // Its start-up (the pre-scan) runs before it takes input.
    if (dialog) WaitForInputIdle(program.handle(), milliseconds);
    return dialog;
}

// Labels, fields and boxes are read with messages the system carries across by itself; the
// language list needs the process handle from program for its remote buffers.
DialogView ReadDialog(HWND dialog, const StartedProgram& program) {
    DialogView view;
    view.caption = TextOf(dialog);
    view.header = TextOf(GetDlgItem(dialog, IDC_HEADER));
    view.okText = TextOf(GetDlgItem(dialog, IDC_INSTALL));
    view.cancelText = TextOf(GetDlgItem(dialog, IDCANCEL));
    view.destinationLabel = TextOf(GetDlgItem(dialog, IDC_DESTINATION_LABEL));
    view.destination = TextOf(GetDlgItem(dialog, IDC_DESTINATION));
    view.status = TextOf(GetDlgItem(dialog, IDC_STATUS));

    HWND combo = GetDlgItem(dialog, IDC_EDITION);
    view.editions = ComboTexts(combo);
    // Right only because ComboTexts has put the selection back. It is -1 when nothing is selected,
    // and Describe then marks no edition.
    view.selectedEdition = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));

    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    const LRESULT count = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i)
        view.languages.push_back({ListItemText(list, program.handle(), i), ListItemChecked(list, i)});
    {
        // Same arrangement as in ListItemText: the structure first, its text buffer behind it. The
        // braces free the remote block before the check boxes are read.
        RemoteMemory memory(program.handle(), sizeof(LVCOLUMNA) + ITEM_TEXT_CAPACITY);
        LVCOLUMNA column = {};
        // The list fills in just the fields named in the mask; without LVCF_TEXT no heading would
        // come back.
        column.mask = LVCF_TEXT;
        column.pszText = memory.address() + sizeof(LVCOLUMNA);
        column.cchTextMax = ITEM_TEXT_CAPACITY;
        char text[ITEM_TEXT_CAPACITY] = {};
        if (memory.Write(0, &column, sizeof column) &&
            SendMessageA(list, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(memory.address())))
            memory.Read(sizeof(LVCOLUMNA), text, sizeof text - 1);
        view.languageColumn = text;
    }
    view.startMenu = ReadCheckBox(dialog, IDC_START_MENU);
    view.desktop = ReadCheckBox(dialog, IDC_DESKTOP_ICON);
    view.quickLaunch = ReadCheckBox(dialog, IDC_QUICK_LAUNCH_ICON);
    return view;
}

// Editions and languages each go on one line, the chosen edition with a star: "  edition: (*) A (
// ) B". Ticked languages show as "[x]".
std::string Describe(const DialogView& view) {
    std::string text = "Dialog \"" + view.caption + "\"\n";
    text += "  header: " + view.header + "\n";
    text += "  edition:";
    for (size_t i = 0; i < view.editions.size(); ++i)
        text += std::string(" ") + (static_cast<int>(i) == view.selectedEdition ? "(*) " : "( ) ") + view.editions[i];
    text += "\n  " + view.languageColumn + ":";
    for (const LanguageItem& item : view.languages)
        text += std::string(" [") + (item.checked ? "x" : " ") + "] " + item.name;
    text += "\n  " + view.destinationLabel + " " + view.destination + "\n";
    text += BoxLine("start menu", view.startMenu) + BoxLine("desktop", view.desktop) +
            BoxLine("quick launch", view.quickLaunch);
    text += "  buttons: " + view.okText + " | " + view.cancelText + "\n";
    return text;
}

// The system copies the string of WM_SETTEXT into the other process, so no remote memory is
// needed.
void SetDestination(HWND dialog, const std::string& path) {
    SendMessageA(GetDlgItem(dialog, IDC_DESTINATION), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

// The label must match exactly, and the first of several equal ones is taken. If none matches, the
// selection stays as it was and the result is false.
bool SelectEdition(HWND dialog, const std::string& label) {
    HWND combo = GetDlgItem(dialog, IDC_EDITION);
    const std::vector<std::string> texts = ComboTexts(combo);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] != label) continue;
        SendMessageA(combo, CB_SETCURSEL, i, 0);
        return true;
    }
    return false;
}

// Finds the item by its exact name. Unlike reading the state, setting it passes a structure by
// pointer, so that structure has to lie in the setup's process.
bool SetLanguageChecked(HWND dialog, const StartedProgram& program, const std::string& name, bool checked) {
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    const LRESULT count = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        if (ListItemText(list, program.handle(), i) != name) continue;
        RemoteMemory memory(program.handle(), sizeof(LVITEMA));
        LVITEMA item = {};
        // The mask confines the change to the check mark; selection and focus stay as they are.
        // Index 2 becomes 0x2000 (checked) and 1 becomes 0x1000.
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
        if (!memory.Write(0, &item, sizeof item)) return false;
        SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(memory.address()));
        // Reads the state back, so the result is false if the list did not take the change.
        return ListItemChecked(list, i) == checked;
    }
    return false;
}

// A click toggles the box, so it is sent only when the state differs from the one wanted. BM_CLICK
// rather than BM_SETCHECK, because a click also notifies the dialog.
void SetCheckBox(HWND dialog, int id, bool checked) {
    HWND box = GetDlgItem(dialog, id);
    if ((SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked) SendMessageA(box, BM_CLICK, 0, 0);
}

// Posted, not sent: if the click opens a modal message box, a sent message would not return until
// that box was closed, and the driver is the one that has to close it.
void ClickButton(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void ClickCloseBox(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

// Posted so that it passes through the dialog's message loop, where Escape is turned into
// IDCANCEL. A sent message would go straight to the window procedure and miss that step.
void PressEscape(HWND dialog) { PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0); }

// Samples the status text until the program ends, the time is up or a message box shows. A text
// that comes and goes between two samples is not recorded.
std::vector<std::string> WatchStatusLine(HWND dialog, const StartedProgram& program, DWORD milliseconds) {
    std::vector<std::string> seen;
    HWND status = GetDlgItem(dialog, IDC_STATUS);
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // is 32 ms.
    const DWORD start = GetTickCount();
    // No pause between samples: a small product's files go by in moments.
    while (program.Running() && GetTickCount() - start < milliseconds &&
           !FindProgramWindow(program, {0, DIALOG_CLASS, 0, IDC_LANGUAGES, true, nullptr})) {
        const std::string text = TextOf(status);
        // Drops direct repeats only: A, A, B, A is kept as A, B, A.
        if (!text.empty() && (seen.empty() || seen.back() != text)) seen.push_back(text);
    }
    return seen;
}

// ---- Layout, in the screen's pixels

void ReadInScreenPixels() { SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2); }

// Call ReadInScreenPixels first, or the system may scale the rectangles to the driver's own DPI
// awareness.
LayoutView ReadLayout(HWND dialog, const StartedProgram& program) {
    LayoutView view;
    view.dpi = GetDpiForWindow(dialog);
    // The awareness alone: Wine keeps no version of it for another
    // process's window (the manifest tests read "PerMonitorV2" itself).
    view.perMonitorAware =
        GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(dialog)) == DPI_AWARENESS_PER_MONITOR_AWARE;
    GetClientRect(dialog, &view.client);
    // Treats the rectangle as two points and moves it from client to screen coordinates, so it can
    // be compared with the control rectangles from GetWindowRect below.
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&view.client), 2);
    // Visits the dialog's direct children; windows inside a control, such as the list's header,
    // are not among them.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        ControlBox box;
        box.id = GetDlgCtrlID(child);
        box.windowClass = ClassOf(child);
        GetWindowRect(child, &box.rect);
        view.controls.push_back(box);
    }
    HWND list = GetDlgItem(dialog, IDC_LANGUAGES);
    view.languageColumnWidth = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
    const LRESULT count = SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        LanguageLabel label;
        label.name = ListItemText(list, program.handle(), i);
        // The rectangle lies at the start and the label behind it. A name read by ListItemText has
        // at most 259 bytes, so with its zero it just fits the 260.
        RemoteMemory memory(program.handle(), sizeof(RECT) + ITEM_TEXT_CAPACITY);
        // LVM_GETITEMRECT takes the part that is wanted from the left field and then overwrites
        // the rectangle, so the structure is written before the message and read after it.
        RECT room = {LVIR_LABEL, 0, 0, 0};
        if (memory.Write(0, &room, sizeof room) &&
            SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(memory.address())) &&
            memory.Read(0, &room, sizeof room))
            label.room = room.right - room.left;
        if (memory.Write(sizeof(RECT), label.name.c_str(), label.name.size() + 1))
            label.textWidth = static_cast<int>(
                SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(memory.address() + sizeof(RECT))));
        view.languages.push_back(label);
    }
    return view;
}

// ---- Message boxes

bool WaitForMessageBox(const StartedProgram& program, DWORD milliseconds, MessageBoxView* box) {
    // A message box is taken to be any visible window of the dialog class without the language
    // list. On false, *box is left unchanged.
    HWND window = WaitFor(program, milliseconds, [&] {
        return FindProgramWindow(program, {0, DIALOG_CLASS, 0, IDC_LANGUAGES, true, nullptr});
    });
    if (!window) return false;
    box->window = window;
    box->caption = TextOf(window);
    // FirstStaticText writes only when it finds something; without this, a reused box would keep
    // the previous message's text.
    box->text.clear();
    EnumChildWindows(window, FirstStaticText, reinterpret_cast<LPARAM>(&box->text));
    return true;
}

// Clicks the button if the box has one with that ID, and otherwise posts the command such a button
// would send. Either way it returns true only once the box has gone.
bool AnswerMessageBox(const MessageBoxView& box, int buttonId) {
    if (HWND button = GetDlgItem(box.window, buttonId))
        PostMessageA(button, BM_CLICK, 0, 0);
    else
        PostMessageA(box.window, WM_COMMAND, static_cast<WPARAM>(buttonId), 0);
    // Waiting up to 10 seconds for the box to be destroyed keeps the next WaitForMessageBox from
    // finding the same one again.
    for (DWORD waited = 0; waited < 10000; waited += POLL_MS) {
        if (!IsWindow(box.window)) return true;
        Sleep(POLL_MS);
    }
    return false;
}

// ---- Screenshots

bool CaptureWindow(HWND window, const std::string& bmpPath) {
    RECT r;
    if (!GetWindowRect(window, &r)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    // The pixels come from the screen, not from the window itself, so anything lying over the
    // window is in the picture too.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != FALSE;
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // first.
    SelectObject(memory, previous);

    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;  // bottom-up rows, as BMP files keep them
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    // BMP rows are padded to a multiple of 4 bytes: 101 pixels take 303 bytes, and (303 + 3) & ~3
    // gives 304.
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    std::string pixels(stride * static_cast<DWORD>(height), '\0');
    const int rows = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), &pixels[0],
                               reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // Tested after the clean-up above, so the GDI objects are released on failure as well.
    if (!copied || rows != height) return false;

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;  // "BM"
    // The pixels follow both headers directly, at 14 + 40 = 54: a 24-bit bitmap has no colour
    // table.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
    bytes += pixels;
    return WriteWholeFile(bmpPath, bytes);
}

// ---- A program's identity, as Windows reads it

VersionView ReadVersion(const std::string& program) {
    VersionView view;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(program.c_str(), &ignored);
    // Without a version resource the view goes back as it was created, and found is not set.
    if (!size) return view;
    std::string data(size, '\0');
    if (!GetFileVersionInfoA(program.c_str(), 0, size, &data[0])) return view;
    view.found = true;
    const std::pair<const char*, std::string*> texts[] = {
        {"CompanyName", &view.companyName},       {"FileDescription", &view.fileDescription},
        {"FileVersion", &view.fileVersion},       {"ProductName", &view.productName},
        {"ProductVersion", &view.productVersion},
    };
    for (const auto& t : texts) {
        void* value = nullptr;
        UINT length = 0;
        // Looks in this one string table. A program that keeps its texts under another still gets
        // found set, but the text fields stay unfilled.
        const std::string path = std::string("\\StringFileInfo\\040904B0\\") + t.first;
        // The value points into data, which goes away on return, so the text is copied into the
        // view.
        if (VerQueryValueA(&data[0], path.c_str(), &value, &length) && value)
            *t.second = static_cast<const char*>(value);
    }
    void* fixed = nullptr;
    UINT length = 0;
    // The path "\" gives the fixed part, whose numbers are independent of the texts. Each half
    // packs two 16-bit numbers: 1.2 is 0x00010002.
    if (VerQueryValueA(&data[0], "\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        view.fileVersionMS = static_cast<VS_FIXEDFILEINFO*>(fixed)->dwFileVersionMS;
        view.fileVersionLS = static_cast<VS_FIXEDFILEINFO*>(fixed)->dwFileVersionLS;
    }
    return view;
}

namespace {

// At 32 bits a row needs no padding, so the size is simply 4 * width * height: 4096 bytes for 32 x
// 32. A null bitmap or an incomplete read gives an empty string.
std::string BitmapPixels(HBITMAP bitmap) {
    BITMAP b = {};
    if (!bitmap || !GetObjectA(bitmap, sizeof b, &b)) return std::string();
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = b.bmWidth;
    info.biHeight = b.bmHeight;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    std::string pixels(4 * static_cast<size_t>(b.bmWidth) * static_cast<size_t>(b.bmHeight), '\0');
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(b.bmHeight), &pixels[0],
                               reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return rows == b.bmHeight ? pixels : std::string();
}

// Uses up the icon: the handle is destroyed once its pixels are read, so pass one that is not
// shared. An empty result means failure; a caller comparing two results has to rule that out
// first, as two failures compare equal.
std::string IconPixels(HICON icon) {
    ICONINFO info = {};
    if (!icon || !GetIconInfo(icon, &info)) return std::string();
    // An icon without colours has no hbmColor, and its part before the bar stays empty.
    const std::string pixels = BitmapPixels(info.hbmColor) + "|" + BitmapPixels(info.hbmMask);
    // GetIconInfo hands out new bitmaps that belong to the caller.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return pixels;
}

}  // namespace

std::string ProgramIconPixels(const std::string& program, int size) {
    // Loaded as data, so none of the program's code runs and its imports are not resolved.
    HMODULE module =
        LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return std::string();
    // Takes the icon with resource ID 1, brought to size x size by LoadImage.
    const std::string pixels =
        IconPixels(static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(1), IMAGE_ICON, size, size, 0)));
    FreeLibrary(module);
    return pixels;
}

// Gives the same form as ProgramIconPixels, so with equal sizes the two strings can be compared
// directly.
std::string IconFilePixels(const std::string& iconFile, int size) {
    return IconPixels(
        static_cast<HICON>(LoadImageA(nullptr, iconFile.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE)));
}

// ---- What an installation left behind

std::vector<InstalledFile> ListFolder(const std::string& folder) {
    std::vector<InstalledFile> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    // A missing folder gives an empty list, just as an empty one does; a caller who must know the
    // difference has to test the folder itself.
    if (search == INVALID_HANDLE_VALUE) return files;
    do {
        // Skips subfolders along with "." and ".."; their contents are not listed.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        InstalledFile file;
        file.name = found.cFileName;
        file.attributes = found.dwFileAttributes;
        // Widened before the shift, as a 32-bit value cannot be shifted by 32. A high part of 1
        // and a low part of 0 make 4294967296.
        file.size = static_cast<ULONGLONG>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
        FILETIME local;
        // Uses the time-zone offset in force now, not the one at the file's date.
        FileTimeToLocalFileTime(&found.ftLastWriteTime, &local);
        FileTimeToSystemTime(&local, &file.localTime);
        files.push_back(file);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search returns names in the file system's order; sorting makes the output repeatable.
    // The comparison is by bytes, so capitals come before small letters.
    std::sort(files.begin(), files.end(),
              [](const InstalledFile& a, const InstalledFile& b) { return a.name < b.name; });
    return files;
}

// *found separates an empty value from a missing one, as both return an empty text.
std::string ReadRegistryText(HKEY root, const std::string& keyPath, const std::string& value, bool* found) {
    Key key(root, keyPath);
    std::string text;
    *found = key.handle && ReadText(key.handle, value.c_str(), &text);
    return text;
}

// The temporary Key lives until the comparison is done and then closes the handle.
bool RegistryKeyExists(HKEY root, const std::string& keyPath) { return Key(root, keyPath).handle != nullptr; }

// The calling thread must have initialised COM; otherwise CoCreateInstance fails and the view
// comes back without loaded set.
LinkView ReadLink(const std::string& linkPath) {
    LinkView view;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return view;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        // IPersistFile takes wide paths only. Load reads the shortcut file and does not look for
        // its target.
        wchar_t wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH);
        if (SUCCEEDED(file->Load(wide, STGM_READ))) {
            char text[MAX_PATH] = {};
            view.loaded = true;
            // SLGP_RAWPATH: the target as stored.
            link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
            view.target = text;
            // Cleared so that a failing GetWorkingDirectory cannot leave the target standing in as
            // the folder.
            text[0] = 0;
            link->GetWorkingDirectory(text, MAX_PATH);
            view.workingDirectory = text;
        }
        // Both interfaces hold a reference of their own, so each is released.
        file->Release();
    }
    link->Release();
    return view;
}

std::string SpecialFolder(int csidl) {
    char path[MAX_PATH] = {};
    // FALSE: a folder that does not exist is not created by asking for it.
    if (!SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE)) return std::string();
    return path;
}

// Looks at the driver's own token. A failed query counts as not elevated.
bool RunsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    const bool elevated =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated;
    CloseHandle(token);
    return elevated;
}

// The shared desktop when elevated, the user's own otherwise.
std::string DesktopFolder() {
    return SpecialFolder(RunsElevated() ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY);
}

std::string QuickLaunchFolder() {
    const std::string appData = SpecialFolder(CSIDL_APPDATA);
    // An unknown base folder stays empty instead of turning into a path at the drive's root.
    return appData.empty() ? appData : appData + "\\Microsoft\\Internet Explorer\\Quick Launch";
}

// Prefers the shared start menu, elevated or not; the user's own serves only where there is no
// shared one.
std::string ProgramsFolder() {
    const std::string common = SpecialFolder(CSIDL_COMMON_PROGRAMS);
    return common.empty() ? SpecialFolder(CSIDL_PROGRAMS) : common;
}

std::string UninstallKeyPath(const std::string& groupName) {
    return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + groupName;
}

bool StartUninstaller(StartedProgram* program, const std::string& groupName) {
    bool found = false;
    const std::string command =
        ReadRegistryText(HKEY_LOCAL_MACHINE, UninstallKeyPath(groupName), "UninstallString", &found);
    // The setup writes the path quoted; arguments may follow it.
    const size_t end = command.find('"', 1);
    // The search for the closing quote began after the opening one. In "C:\App\UnInst.exe" /x the
    // quotes are at 0 and 18, so the path is the 17 characters from 1 and the arguments start at
    // 20.
    if (!found || command.empty() || command[0] != '"' || end == std::string::npos) return false;
    const size_t arguments = command.find_first_not_of(' ', end + 1);
    return program->Start(command.substr(1, end - 1), arguments == std::string::npos ? "" : command.substr(arguments));
}

// Answers each box until the program ends. The time limit applies to each single wait, not to the
// whole run. Messages are appended to the vector, and false means that nothing was started.
bool RunUninstaller(const std::string& groupName, const std::string& folder, std::vector<MessageBoxView>* messages,
                    DWORD milliseconds) {
    StartedProgram program;
    if (!StartUninstaller(&program, groupName)) return false;
    MessageBoxView box;
    while (program.Running()) {
        // A wait without a box leads back to the Running test, which ends the loop once the
        // program has gone.
        if (!WaitForMessageBox(program, milliseconds, &box)) continue;
        messages->push_back(box);
        AnswerMessageBox(box, GetDlgItem(box.window, IDYES) ? IDYES : IDOK);
    }
    // The process may end before its own file is deleted, so the disappearance of the file is
    // awaited too. The result is true even if it stays: what is left is for the caller to check.
    const std::string self = folder + "\\UnInst.exe";
    for (DWORD waited = 0; waited < milliseconds && GetFileAttributesA(self.c_str()) != INVALID_FILE_ATTRIBUTES;
         waited += POLL_MS)
        Sleep(POLL_MS);
    return true;
}

InstallationView ReadInstallation(const std::string& destination, const std::string& groupName,
                                  const std::string& productId) {
    InstallationView view;
    view.files = ListFolder(destination);
    view.installLocation =
        ReadRegistryText(HKEY_CURRENT_USER, "Software\\Kelmora", productId, &view.installLocationFound);
    // The uninstall entry is named after the group and lies under the local machine, while the
    // install location is a user value named after the product.
    Key uninstall(HKEY_LOCAL_MACHINE, UninstallKeyPath(groupName));
    view.uninstallKeyFound = uninstall.handle != nullptr;
    for (DWORD i = 0; uninstall.handle; ++i) {
        char name[256];
        // Set anew for each value, because RegEnumValueA replaces it with the length of the name
        // it returned.
        DWORD nameSize = sizeof name;
        if (RegEnumValueA(uninstall.handle, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::string text;
        // Values of other types are still listed, with a placeholder, so that none goes unnoticed.
        if (!ReadText(uninstall.handle, name, &text)) text = "<not a text>";
        view.uninstallValues.push_back({name, text});
    }
    const std::string programs = ProgramsFolder() + "\\" + groupName;
    // Both desktops: a link on the wrong one is a link left behind as well.
    for (const std::string& path : {programs + "\\" + groupName + ".lnk", programs + "\\Uninstall.lnk",
                                    SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\" + groupName + ".lnk",
                                    SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\" + groupName + ".lnk",
                                    QuickLaunchFolder() + "\\" + groupName + ".lnk"}) {
        // Existence is tested on the file itself, so a shortcut that cannot be loaded is still
        // listed, with an empty target.
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) view.links.push_back({path, ReadLink(path)});
    }
    return view;
}

std::string Describe(const InstallationView& view) {
    std::string text = "Files:\n";
    for (const InstalledFile& f : view.files) {
        // File names have at most 259 bytes here, so a full line with size, time and attributes
        // stays below 400 and keeps its line break.
        char line[400];
        snprintf(line, sizeof line, "  %-20s %8llu  %s  %s\n", f.name.c_str(), f.size, TimeText(f.localTime).c_str(),
                 AttributeText(f.attributes).c_str());
        text += line;
    }
    if (view.files.empty()) text += "  (none)\n";
    text += "Registry:\n";
    text += view.installLocationFound ? "  HKEY_CURRENT_USER\\Software\\Kelmora: " + view.installLocation + "\n"
                                      : "  HKEY_CURRENT_USER\\Software\\Kelmora: (no value)\n";
    text += view.uninstallKeyFound ? std::string("  uninstall entry:\n") : std::string("  uninstall entry: (none)\n");
    for (const auto& value : view.uninstallValues) text += "    " + value.first + " = " + value.second + "\n";
    text += "Shortcuts:\n";
    for (const auto& link : view.links)
        text += "  " + link.path + "\n    -> " + link.link.target + " (in " + link.link.workingDirectory + ")\n";
    if (view.links.empty()) text += "  (none)\n";
    return text;
}

// ---- Files

std::string ReadWholeFile(const std::string& path) {
    // A file that cannot be opened gives the same empty string as an empty file.
    std::string data;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return data;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got) data.append(chunk, got);
    CloseHandle(file);
    return data;
}

bool WriteWholeFile(const std::string& path, const std::string& data) {
    // CREATE_ALWAYS replaces a file that is already there.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as failure, though the part written stays on disk.
    const bool ok =
        WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) && written == data.size();
    CloseHandle(file);
    return ok;
}

std::string WindowsPath(const std::string& path) {
    // Only paths starting with a slash are changed: /tmp/a.exe becomes Z:\tmp\a.exe, Z: being the
    // drive that Wine maps to the root by default. Windows paths and relative ones pass through.
    if (path.empty() || path[0] != '/') return path;
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

std::string Utf8FromAnsi(const std::string& text) {
    // Both conversion functions report an error for a length of 0, so an empty text returns early.
    if (text.empty()) return text;
    const int n = static_cast<int>(text.size());
    // Each conversion is called twice, first without a buffer to learn the size. The lengths are
    // passed explicitly, so no terminator is counted. In Windows-1252 the byte E4 becomes U+00E4
    // here and then C3 A4 in UTF-8.
    std::wstring wide(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), n, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), n, &wide[0], static_cast<int>(wide.size()));
    const int wn = static_cast<int>(wide.size());
    std::string utf8(
        static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), wn, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wn, &utf8[0], static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}
