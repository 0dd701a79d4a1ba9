#include "setup/win32/log_win32.h"

#include <windows.h>

#include <cstdarg>

#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"

namespace {

constexpr uint32_t LINE_CAPACITY = 1024;

// The log's file; null without one. Closed by the system as the process
// ends: every line is written through at once, nothing waits for a close.
HANDLE logFile;

// A line is at most LINE_CAPACITY characters and its stamp and line break.
constexpr uint32_t WIDE_CAPACITY = LINE_CAPACITY + 32;

void WriteUtf8(const char* text) {
    wchar_t wide[WIDE_CAPACITY];
    ToWide(wide, text, WIDE_CAPACITY);
    char utf8[WIDE_CAPACITY * 3];
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr);
    DWORD written = 0;
    if (n > 1) WriteFile(logFile, utf8, static_cast<DWORD>(n - 1), &written, nullptr);
}

}  // namespace

bool OpenLog(const char* path) {
    wchar_t wide[PATH_CAPACITY];
    ToWide(wide, path, PATH_CAPACITY);
    // The name itself is opened, link or not: a link is refused below, so
    // nothing it points to is ever written.
    HANDLE file = CreateFileW(wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) || !SetEndOfFile(file)) {
        CloseHandle(file);
        return false;
    }
    logFile = file;
    return true;
}

void LogLine(const char* text) {
    if (!logFile) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char line[LINE_CAPACITY + 32];
    const int stamp = wsprintfA(line, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour,
                                now.wMinute, now.wSecond);
    CopyBounded(line + stamp, text, LINE_CAPACITY);
    AppendBounded(line, "\r\n", sizeof line);
    WriteUtf8(line);
}

void LogFormat(const char* format, ...) {
    if (!logFile) return;
    char line[LINE_CAPACITY + 1];  // wvsprintfA writes at most 1024 characters and the NUL
    va_list arguments;
    va_start(arguments, format);
    wvsprintfA(line, format, arguments);
    va_end(arguments);
    LogLine(line);
}

int LogExitCode(int code) {
    LogFormat("Exit code %d", code);
    return code;
}

void LogSystemError(const char* prefix, uint32_t code) {
    if (!logFile) return;
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    char line[LINE_CAPACITY];
    CopyBounded(line, text ? text : "", LINE_CAPACITY);
    LocalFree(text);
    // The system's text ends in a line break.
    uint32_t n = TextLength(line);
    while (n && (line[n - 1] == '\r' || line[n - 1] == '\n' || line[n - 1] == ' ')) line[--n] = 0;
    LogFormat("%s: %s (%lu)", prefix, line, static_cast<unsigned long>(code));
}
