#include "support/process_support_win32.h"

#include <vector>

namespace {

constexpr DWORD POLL_MS = 50;

struct WindowSearch {
    DWORD processId;
    const char* windowClass;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (owner != search->processId || !IsWindowVisible(window) || lstrcmpA(name, search->windowClass) != 0) return TRUE;
    search->found = window;
    return FALSE;
}

BOOL CALLBACK CollectStatic(HWND child, LPARAM context) {
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Static") != 0) return TRUE;
    char text[2048] = {};
    GetWindowTextA(child, text, sizeof text);
    std::string* out = reinterpret_cast<std::string*>(context);
    if (text[0]) *out += (out->empty() ? "" : "\n") + std::string(text);
    return TRUE;
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

Process::~Process() {
    if (info_.hThread) CloseHandle(info_.hThread);
    if (info_.hProcess) CloseHandle(info_.hProcess);
}

bool Process::Start(const std::string& program, const std::string& arguments, bool inheritHandles) {
    std::string line = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back(0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, inheritHandles, 0, nullptr, nullptr,
                          &startup, &info_) != 0;
}

int Process::Wait(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        // This thread's windows keep answering (the uninstaller posts
        // WM_CLOSE to windows of the product's class, some of them ours).
        const DWORD r = MsgWaitForMultipleObjects(1, &info_.hProcess, FALSE, POLL_MS, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) break;
        PumpMessages();
        if (GetTickCount() - start > milliseconds) return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<int>(code);
}

HWND WaitForWindowOf(DWORD processId, const char* windowClass, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    do {
        WindowSearch search = {processId, windowClass, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        PumpMessages();
        Sleep(POLL_MS);
    } while (GetTickCount() - start < milliseconds);
    return nullptr;
}

std::string MessageBoxText(HWND box) {
    std::string text;
    EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&text));
    return text;
}

void PressButton(HWND box, int id) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

bool WaitUntilGone(const std::string& path, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > milliseconds) return false;
        Sleep(POLL_MS);
    }
    return true;
}

std::string WindowsPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

void PreferUnmanagedWindows(const char* programName) {
    if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) return;
    const std::string key = std::string("Software\\Wine\\AppDefaults\\") + programName + "\\X11 Driver";
    HKEY settings;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &settings, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExA(settings, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
    RegCloseKey(settings);
}
