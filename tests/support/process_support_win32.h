// Other programs run from a test: started, waited for while this thread
// keeps handling its own windows' messages, and their message boxes found
// and answered through the buttons' ids, as a user would click them.
#pragma once
#include <windows.h>

#include <string>

// A running program; the handles are closed (the program is not ended)
// when the object goes.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // Starts program with the arguments behind its quoted name; with
    // inheritHandles, it inherits this process's inheritable handles.
    bool Start(const std::string& program, const std::string& arguments, bool inheritHandles = false);
    // The exit code, or -1 when it has not ended within the time.
    int Wait(DWORD milliseconds);
    DWORD id() const { return info_.dwProcessId; }

private:
    PROCESS_INFORMATION info_ = {};
};

// A visible top-level window of the process with that class ("#32770":
// a message box or dialog), waited for up to the time; null when none came.
HWND WaitForWindowOf(DWORD processId, const char* windowClass, DWORD milliseconds);
// The texts of a message box's static controls, joined by newlines.
std::string MessageBoxText(HWND box);
// Presses the box's button with that id (IDYES, IDNO, IDOK, ...).
void PressButton(HWND box, int id);

// Polls until nothing exists at the path; false when it is still there.
bool WaitUntilGone(const std::string& path, DWORD milliseconds);

// Forward slashes of a path from the build into backslashes.
std::string WindowsPath(std::string path);

// Under Xvfb without a window manager Wine waits for every managed window
// to go away; these programs' windows are made unmanaged.
void PreferUnmanagedWindows(const char* programName);
