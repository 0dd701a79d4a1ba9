// Support for the Wine tests of the setup program: the application state,
// recorded message boxes, private registry roots, shell links read back,
// and the sample product archive.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/archive_writer.h"
#include "support/testutil.h"

struct SetupState;

// Allocates g_state and runs InitSetupState as WinMain does; then selects
// the interface language given (empty: keep the system's choice). Released
// at the end of the scope.
class SetupStateScope {
public:
    explicit SetupStateScope(const char* language = "US");
    ~SetupStateScope();
    SetupStateScope(const SetupStateScope&) = delete;
    SetupStateScope& operator=(const SetupStateScope&) = delete;
    SetupState* operator->() const;
};

struct RecordedMessage {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Replaces the message-box function with a recorder for its lifetime.
// Each box is answered IDOK, or as the answerer says.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    const std::vector<RecordedMessage>& messages() const;
    void AnswerWith(std::function<int(const RecordedMessage&)> answerer);
};

// Points the program's registry roots at fresh keys below
// HKEY_CURRENT_USER\Software\SetupkitTests and removes them at the end.
class TestRegistry {
public:
    TestRegistry();
    ~TestRegistry();
    TestRegistry(const TestRegistry&) = delete;
    TestRegistry& operator=(const TestRegistry&) = delete;
    HKEY user() const { return user_; }
    HKEY machine() const { return machine_; }

private:
    std::string base_;
    HKEY user_ = nullptr;
    HKEY machine_ = nullptr;
};

// The folder the setup puts its desktop shortcut in (GetDesktopPath: the
// all-users desktop when elevated, as tests under Wine are).
std::string DesktopPath();
// Points g_state->archive at the archive (or program) at path, closing the
// one open before, and seals it (SealArchive); the test may write the file
// anew while it is open.
void UseArchive(const std::string& path);
// g_state->seal: the seal the packer would give the archive at path as it
// is now (from where the engine finds it to the file's end), or none when
// no archive is found there.
void SealArchive(const std::string& path);

// A string value, "dword:N" for a DWORD, or "<missing>".
std::string ReadRegistryString(HKEY root, const std::string& keyPath, const std::string& value);
void WriteRegistryString(HKEY root, const std::string& keyPath, const std::string& value, const std::string& data);
bool RegistryKeyExists(HKEY root, const std::string& keyPath);
// Number of values directly in the key (-1 when it cannot be opened).
int RegistryValueCount(HKEY root, const std::string& keyPath);

struct ShortcutInfo {
    bool loaded = false;
    std::string target;
    std::string workingDirectory;
    int showCommand = -1;        // as IShellLink reports it after loading
    int storedShowCommand = -1;  // the link file's own ShowCommand field
};
ShortcutInfo ReadShortcut(const std::string& linkPath);

// Removes a file or a folder with everything in it; read-only files too.
void RemovePath(const std::string& path);

std::string WindowText(HWND window);
std::string ControlText(HWND dialog, int id);

// The product archive the tests install: descriptor entries, language
// files, two edition folders and files of several languages.
constexpr char SAMPLE_GROUP[] = "SetupkitTestSample";
constexpr char SAMPLE_CLASS[] = "SetupkitTestSampleWnd";
constexpr char SAMPLE_ID[] = "ZQ9";
constexpr uint32_t SAMPLE_TIME = 0x5A8C6000;  // 2025-04-12 12:00:00
ArchiveWriter SampleArchive();

// A running copy of the product: a top-level window of class SAMPLE_CLASS
// on a thread of its own that notes what the setup sends it ("close" for
// WM_CLOSE, "destroy" for WM_DESTROY). One that closes when asked ends at
// WM_CLOSE, as a program does once its user has saved; one that refuses
// (its user chose Cancel when asked to save) stays until the object goes.
class RunningProduct {
public:
    // onClose, when given, runs on the product's thread as WM_CLOSE comes.
    explicit RunningProduct(bool closesWhenAsked, void (*onClose)(void*) = nullptr, void* onCloseArgument = nullptr);
    ~RunningProduct();
    RunningProduct(const RunningProduct&) = delete;
    RunningProduct& operator=(const RunningProduct&) = delete;
    bool Running() const;
    // Waits until the window is gone; its events are complete then.
    void WaitUntilGone();
    // Ends it as its user would, other than by WM_CLOSE, and waits for that.
    void Quit();
    const std::vector<std::string>& events() const { return events_; }

private:
    static DWORD WINAPI Run(LPVOID self);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool closesWhenAsked_;
    void (*onClose_)(void*);
    void* onCloseArgument_;
    HWND window_ = nullptr;
    HANDLE thread_ = nullptr;
    HANDLE ready_ = nullptr;
    std::vector<std::string> events_;
};

// Test programs run under a console; a dialog and its list need the common
// controls registered and a live message queue. Creates dialog 1000 with
// SetupDialogProc as a modeless dialog.
HWND CreateSetupDialog();
// Handles pending messages of this thread.
void PumpMessages();

// The program's manifest resource (1, type 24) with its line breaks and
// the indentation behind them taken out; "<not loaded>" or "<no manifest>".
std::string ManifestText(const std::string& program);
// The manifest our programs carry, as ManifestText gives it: the
// assembly's identity, the common controls 6, administrator rights
// (requireAdministrator, no UI access), per-monitor (v2) DPI awareness
// with system awareness for systems that know no dpiAwareness, and the
// supported Windows versions (kSupportedOs).
std::string OurManifest(const std::string& architecture, const std::string& version, const std::string& name);
// The supportedOS ids our manifests list, Windows 7 to Windows 10/11.
struct SupportedOs {
    const char* windows;
    GUID guid;
};
extern const SupportedOs kSupportedOs[4];
// The system's own manifest reader finds every one of them in the program,
// in their order. Like RunLevelOf, it takes manifests of this process's
// architecture only.
void ExpectEverySupportedOs(const std::string& program);
// The system's own manifest reader finds the display-scaling settings in
// the program: dpiAwareness "PerMonitorV2" (Windows 10 1607 on), and
// dpiAware "true", which systems before read instead. Like RunLevelOf, it
// takes manifests of this process's architecture only.
void ExpectPerMonitorAware(const std::string& program);
// The run level the system's own manifest reader finds in the program, as
// Windows does when it starts it (-1: no context, -2: no answer). The
// reader takes manifests of this process's own architecture only.
int RunLevelOf(const std::string& program, DWORD* uiAccess);
