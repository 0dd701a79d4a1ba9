// Drives the real setup program from outside, as a user would: starts it,
// finds its dialog and its message boxes, reads and operates the dialog
// through its control ids (resources/resource_ids.h), never through screen
// positions, and reads back what an installation left behind: files,
// registry values and shell links.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// ---- Programs

// A program started with CreateProcess; it is ended when the object goes
// and it is still running, so that a failed check leaves nothing behind.
class StartedProgram {
public:
    StartedProgram() = default;
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Starts path with its own folder as the current folder; arguments are
    // appended to the quoted path. False when CreateProcess fails.
    bool Start(const std::string& path, const std::string& arguments = "");
    // The same for a path the ANSI code page cannot spell.
    bool StartWide(const std::wstring& path);
    DWORD id() const { return info_.dwProcessId; }
    HANDLE handle() const { return info_.hProcess; }
    bool Running() const;
    // The exit code, or STILL_ACTIVE when the program did not end in time.
    DWORD WaitForExit(DWORD milliseconds) const;

private:
    PROCESS_INFORMATION info_ = {};
};

// A visible or hidden top-level window of the program with this class
// whose child childId exists (0: any), waited for until the program ends
// or the time is up; null then.
HWND WaitForWindow(const StartedProgram& program, const char* windowClass, int childId, DWORD milliseconds);

// Asks Wine to draw the program's windows itself instead of handing them
// to a window manager (Xvfb has none, and Wine would then wait for it on
// every window that closes). Takes effect for programs started afterwards.
void PreferUnmanagedWindows(const std::string& exeName);

// ---- The setup dialog

struct LanguageItem {
    std::string name;
    bool checked = false;
};

struct CheckBoxView {
    std::string text;
    bool checked = false;
    bool visible = false;
};

// Everything the dialog shows, read through its control ids.
struct DialogView {
    std::string caption, header, okText, cancelText, destinationLabel, destination, status;
    std::string languageColumn;
    std::vector<std::string> editions;
    int selectedEdition = -1;
    std::vector<LanguageItem> languages;  // in the list's (sorted) order
    CheckBoxView startMenu, desktop, quickLaunch;
};

// The setup dialog of the program: dialog 1000, found by its language list.
HWND WaitForSetupDialog(const StartedProgram& program, DWORD milliseconds = 60000);
DialogView ReadDialog(HWND dialog, const StartedProgram& program);
std::string Describe(const DialogView& view);

void SetDestination(HWND dialog, const std::string& path);
// Selects the edition with that label; false when there is none.
bool SelectEdition(HWND dialog, const std::string& label);
// Ticks or unticks the language item with that display name; false when
// there is none.
bool SetLanguageChecked(HWND dialog, const StartedProgram& program, const std::string& name, bool checked);
// Clicks the check box when its state differs.
void SetCheckBox(HWND dialog, int id, bool checked);
// Clicks a button of the dialog (posted: OK runs the installation, which
// may show a modal message box before the click returns).
void ClickButton(HWND dialog, int id);
// The window's close box (the system menu's Close).
void ClickCloseBox(HWND window);
// The Esc key, as the dialog's message loop gets it.
void PressEscape(HWND dialog);
// The status line, sampled from now until a message box of the program
// shows or the time is up: each text it showed, in order, empty ones left
// out.
std::vector<std::string> WatchStatusLine(HWND dialog, const StartedProgram& program, DWORD milliseconds);
// A window's text, asked across processes (WM_GETTEXT).
std::string TextOf(HWND window);

// ---- Layout, in the screen's pixels

// Makes this process per-monitor DPI aware, so that it reads other
// programs' windows, and copies them off the screen, in the screen's own
// pixels whatever their scale. Call it before making any window.
void ReadInScreenPixels();

struct ControlBox {
    int id = 0;
    std::string windowClass;
    RECT rect = {};  // screen coordinates
};
struct LanguageLabel {
    std::string name;
    int room = 0;       // the width the list gives the item's text (LVIR_LABEL)
    int textWidth = 0;  // the width of the text in the list's font
};
// What the dialog's scale made of it.
struct LayoutView {
    UINT dpi = 0;                      // the dialog's, as the system keeps it
    bool perMonitorAware = false;      // the dialog follows its monitor's scale
    RECT client = {};                  // the dialog's client area, screen coordinates
    std::vector<ControlBox> controls;  // the visible ones
    int languageColumnWidth = 0;
    std::vector<LanguageLabel> languages;
};
LayoutView ReadLayout(HWND dialog, const StartedProgram& program);

// ---- Message boxes

struct MessageBoxView {
    HWND window = nullptr;
    std::string caption, text;
};

// A message box of the program (a dialog of class #32770 other than the
// setup dialog), waited for; false when none came in time.
bool WaitForMessageBox(const StartedProgram& program, DWORD milliseconds, MessageBoxView* box);
// Presses the box's button (IDOK by default) and waits for the box to go.
bool AnswerMessageBox(const MessageBoxView& box, int buttonId = IDOK);

// ---- Screenshots

// Copies the window as the screen shows it into a 24-bit BMP file.
bool CaptureWindow(HWND window, const std::string& bmpPath);

// The uninstaller the setup registered for groupName, started as Windows'
// own list of programs starts it: its UninstallString, a quoted path and
// its arguments. False when there is none or it cannot be started.
bool StartUninstaller(StartedProgram* program, const std::string& groupName);
// Runs that uninstaller to its end, answering its questions with Yes and
// its messages with OK (noted in messages), and then waits until its
// UnInst.exe is gone from folder: a copy of it in the temporary folder
// finishes the work. False when it could not be started.
bool RunUninstaller(const std::string& groupName, const std::string& folder, std::vector<MessageBoxView>* messages,
                    DWORD milliseconds);

// ---- A program's identity, as Windows reads it

// The texts of a program's version resource (the US English table the
// packer writes) and its version numbers; found is false without one.
struct VersionView {
    bool found = false;
    std::string companyName, fileDescription, fileVersion, productName, productVersion;
    DWORD fileVersionMS = 0, fileVersionLS = 0;
};
VersionView ReadVersion(const std::string& program);
// The pixels (colours and mask) of the image Windows picks at size x size:
// from the program's icon 1, or from an icon file; empty when it cannot
// load one.
std::string ProgramIconPixels(const std::string& program, int size);
std::string IconFilePixels(const std::string& iconFile, int size);

// ---- What an installation left behind

struct InstalledFile {
    std::string name;
    DWORD attributes = 0;
    SYSTEMTIME localTime = {};  // last write time in local time
    ULONGLONG size = 0;
};
// The files directly in the folder (no folders), sorted by name.
std::vector<InstalledFile> ListFolder(const std::string& folder);

// A REG_SZ value; found is false when the key or value is missing.
std::string ReadRegistryText(HKEY root, const std::string& keyPath, const std::string& value, bool* found);
bool RegistryKeyExists(HKEY root, const std::string& keyPath);

struct LinkView {
    bool loaded = false;
    std::string target, workingDirectory;
};
// A shell link read back through IShellLink (COM must be initialised).
LinkView ReadLink(const std::string& linkPath);

std::string SpecialFolder(int csidl);
// Whether this process runs elevated, as the setup then does (Wine's
// processes are).
bool RunsElevated();
// The desktop the setup puts its shortcut on: the all-users one when
// elevated, else the user's.
std::string DesktopFolder();
// %APPDATA%\Microsoft\Internet Explorer\Quick Launch
std::string QuickLaunchFolder();
// The Programs folder the setup puts its group in: the all-users one when
// the system has it, else the user's own.
std::string ProgramsFolder();

// What the setup would have made for a product (group name, product ID)
// installed into destination, as read back now.
struct InstallationView {
    std::vector<InstalledFile> files;
    bool installLocationFound = false;
    std::string installLocation;  // HKCU\Software\Kelmora, value productId
    bool uninstallKeyFound = false;
    std::vector<std::pair<std::string, std::string>> uninstallValues;  // name, text ("dword:N" for a DWORD)
    struct Link {
        std::string path;
        LinkView link;
    };
    std::vector<Link> links;  // those that exist of the setup's links (the desktop one on either desktop)
};
InstallationView ReadInstallation(const std::string& destination, const std::string& groupName,
                                  const std::string& productId);
std::string Describe(const InstallationView& view);
std::string UninstallKeyPath(const std::string& groupName);

// ---- Files

std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& data);
// A Unix path as Wine's drive Z: shows it; other paths stay as they are.
std::string WindowsPath(const std::string& path);
// Text the programs give in the ANSI code page (Windows-1252 here), in
// UTF-8 for a terminal or a log.
std::string Utf8FromAnsi(const std::string& text);
