// A library of the tests that records being loaded. The driver copies it
// under the names of libraries the system loads into the folders a setup,
// an uninstaller and the uninstaller's copy run from; loaded into any
// process, it creates an empty file named after itself in the folder that
// SETUPKIT_PLANTED_LOG names (C:\planted without it). Nothing else: a
// program that loaded it in place of a real library fails on its own.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return TRUE;
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') name = p + 1;
    wchar_t record[2 * MAX_PATH];
    const DWORD m = GetEnvironmentVariableW(L"SETUPKIT_PLANTED_LOG", record, MAX_PATH);
    if (m == 0 || m >= MAX_PATH) lstrcpyW(record, L"C:\\planted");
    CreateDirectoryW(record, nullptr);
    lstrcatW(record, L"\\");
    lstrcatW(record, name);
    HANDLE file = CreateFileW(record, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return TRUE;
}
