#include "support/setup_support_win32.h"

#include <objidl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "engine/memory.h"
#include "engine/walker.h"
#include "packer/exclusive_file.h"
#include "packer/setup_seal.h"
#include "resources/resource_ids.h"
#include "setup/core/interface_language.h"
#include "setup/core/state.h"
#include "setup/dialog_win32.h"
#include "setup/messages_win32.h"
#include "setup/registry_win32.h"
#include "setup/setup_state_win32.h"
#include "setup/win32/paths_win32.h"
#include "setup/win32/wide_text_win32.h"
#include "text/strings.h"

namespace {

// Shell links and the folder browser need COM on the test thread, as
// WinMain provides it in the program.
class OleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { OleInitialize(nullptr); }
    void TearDown() override { OleUninitialize(); }
};
const auto* const oleEnvironment = ::testing::AddGlobalTestEnvironment(new OleEnvironment);

// Under Xvfb there is no window manager, and Wine then waits up to two
// seconds for every managed top-level window to go away. Asking Wine not to
// hand these programs' windows to a window manager makes the modal dialog
// tests quick. Wine reads the per-program setting when the program starts,
// so each test program sets it for all three; the first to run (they run
// in this order) speeds up the others.
bool PreferUnmanagedWindowsUnderWine() {
    if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) return false;
    for (const char* program :
         {"setup_win_system_test.exe", "setup_win_dialog_test.exe", "setup_win_install_test.exe"}) {
        std::string key = std::string("Software\\Wine\\AppDefaults\\") + program + "\\X11 Driver";
        HKEY settings;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &settings, nullptr) !=
            ERROR_SUCCESS)
            continue;
        RegSetValueExA(settings, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
        RegCloseKey(settings);
    }
    return true;
}
[[maybe_unused]] const bool unmanagedWindows = PreferUnmanagedWindowsUnderWine();

std::vector<RecordedMessage> recorded;
std::function<int(const RecordedMessage&)> answer;

int WINAPI RecordMessage(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    recorded.push_back({owner, text ? text : "", caption ? caption : "", type});
    return answer ? answer(recorded.back()) : IDOK;
}

}  // namespace

SetupStateScope::SetupStateScope(const char* language) {
    g_state = static_cast<SetupState*>(AllocZeroed(sizeof(SetupState)));
    InitSetupState(GetModuleHandleA(nullptr));
    if (language && language[0]) {
        g_state->language[0] = 0;
        CopyBounded(g_state->language, language, sizeof g_state->language);
        SelectLanguage(g_state, GetSystemDefaultLangID());
    }
}

SetupStateScope::~SetupStateScope() { ReleaseSetupState(); }

SetupState* SetupStateScope::operator->() const { return g_state; }

MessageRecorder::MessageRecorder() {
    recorded.clear();
    answer = nullptr;
    ShowMessageBox = RecordMessage;
}

MessageRecorder::~MessageRecorder() {
    ShowMessageBox = MessageBoxA;
    answer = nullptr;
}

void MessageRecorder::AnswerWith(std::function<int(const RecordedMessage&)> answerer) { answer = std::move(answerer); }

const std::vector<RecordedMessage>& MessageRecorder::messages() const { return recorded; }

TestRegistry::TestRegistry() {
    base_ = "Software\\SetupkitTests\\run" + std::to_string(GetCurrentProcessId());
    RegCreateKeyExA(HKEY_CURRENT_USER, (base_ + "\\User").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user_,
                    nullptr);
    RegCreateKeyExA(HKEY_CURRENT_USER, (base_ + "\\Machine").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine_,
                    nullptr);
    SetupRegistryRoots.user = user_;
    SetupRegistryRoots.machine = machine_;
}

TestRegistry::~TestRegistry() {
    SetupRegistryRoots.user = HKEY_CURRENT_USER;
    SetupRegistryRoots.machine = HKEY_LOCAL_MACHINE;
    if (user_) RegCloseKey(user_);
    if (machine_) RegCloseKey(machine_);
    RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str());
    // The parent goes too when no other run holds keys below it.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\SetupkitTests");
}

std::string DesktopPath() {
    char path[PATH_CAPACITY];
    GetDesktopPath(path);
    return path;
}

void UseArchive(const std::string& path) {
    CloseStream(g_state->archive);
    CopyBounded(g_state->archivePath, path.c_str(), sizeof g_state->archivePath);
    // Shared for writing too: a test may write another archive there and
    // run again, which the next run then reads from its start.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    g_state->archive = file == INVALID_HANDLE_VALUE ? nullptr : static_cast<Stream>(file);
    SealArchive(path);
}

void SealArchive(const std::string& path) {
    // As the packer seals a setup: the archive where the engine finds it,
    // to the file's end.
    static ArchiveSeal seal;
    g_state->seal = nullptr;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return;
    BlockWalker walker = {};
    walker.stream = EngineStreamOf(file);  // the same file, read by the engine
    const int64_t size = StreamSize(walker.stream);
    if (LocateArchive(&walker) != ARCHIVE_CLASS_NONE && size > walker.archiveOffset) {
        const uint32_t offset = static_cast<uint32_t>(walker.archiveOffset);
        if (SealOfWritten(file, offset, static_cast<uint32_t>(size - offset), &seal)) g_state->seal = &seal;
    }
    fclose(file);
}

std::string ReadRegistryString(HKEY root, const std::string& keyPath, const std::string& value) {
    HKEY key;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
    char data[1024] = {};
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    LONG r = RegQueryValueExA(key, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return "<missing>";
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD number;
        memcpy(&number, data, sizeof number);
        return "dword:" + std::to_string(number);
    }
    if (type != REG_SZ) return "<not REG_SZ>";
    // A string value is stored with its terminator counted.
    if (size == 0 || data[size - 1] != 0) return "<not terminated>";
    return std::string(data);
}

void WriteRegistryString(HKEY root, const std::string& keyPath, const std::string& value, const std::string& data) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExA(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>(data.size() + 1));
    RegCloseKey(key);
}

bool RegistryKeyExists(HKEY root, const std::string& keyPath) {
    HKEY key;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

int RegistryValueCount(HKEY root, const std::string& keyPath) {
    HKEY key;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD values = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return static_cast<int>(values);
}

ShortcutInfo ReadShortcut(const std::string& linkPath) {
    ShortcutInfo info;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return info;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t wide[512];
        MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, 512);
        if (SUCCEEDED(file->Load(wide, STGM_READ))) {
            char text[MAX_PATH] = {};
            info.loaded = true;
            // SLGP_RAWPATH: the target as stored, whether or not it exists.
            link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
            info.target = text;
            text[0] = 0;
            link->GetWorkingDirectory(text, MAX_PATH);
            info.workingDirectory = text;
            int show = -1;
            link->GetShowCmd(&show);
            info.showCommand = show;
        }
        file->Release();
    }
    link->Release();
    // The header's ShowCommand field (offset 0x3C). The file format knows
    // only 1, 3 and 7 and loaders read anything else as 1, so SW_SHOW is
    // seen in the file alone.
    Bytes bytes = ReadFileBytes(linkPath);
    if (bytes.size() >= 0x40)
        info.storedShowCommand = bytes[0x3C] | bytes[0x3D] << 8 | bytes[0x3E] << 16 | bytes[0x3F] << 24;
    return info;
}

void RemovePath(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                if (name != "." && name != "..") RemovePath(path + "\\" + name);
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(path.c_str());
    } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
}

std::string WindowText(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ControlText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

ArchiveWriter SampleArchive() {
    ArchiveWriter archive;
    auto add = [&archive](const std::string& name, const std::string& text, uint32_t attributes) {
        TestEntry entry;
        entry.name = name;
        entry.data = BytesOf(text);
        entry.attributes = attributes;
        entry.dosDateTime = SAMPLE_TIME;
        archive.Add(entry);
    };
    // The INF first: a description read before it would put the product
    // name in front of the INF's group name.
    add("xp\\SETUP.INF",
        std::string("[Setup]\r\nID=") + SAMPLE_ID + "\r\nGroup=" + SAMPLE_GROUP + "\r\nClass=" + SAMPLE_CLASS + "\r\n",
        0x20);
    add("FILE_ID.DIZ", "Sample Editor Version 3.0 (build 7)\r\nA sample product.\r\n", 0x20);
    add("xp\\Prog_fr.LNG", "[Names]\r\nLanguage=Francais (France)\r\n", 0x20);
    add("xp\\Prog_it.LNG", "[Names]\r\nLanguage=Italiano\r\n", 0x20);
    add("xp\\Prog_de.LNG", "[Names]\r\nLanguage=Deutsch (Deutschland)\r\n", 0x20);
    // A language file in UTF-16LE with its byte-order mark; the display
    // name reaches the list in the ANSI code page.
    std::string spanish("\xFF\xFE", 2);
    for (char c : std::string("[Names]\r\nLanguage=Espa\xF1ol (Espa\xF1"
                              "a)\r\n")) {
        spanish += c;
        spanish += '\0';
    }
    add("xp\\Prog_es.LNG", spanish, 0x20);
    add("xp\\Kedit.exe", "xp main program", 0x21);  // read-only, archive
    add("xp\\UnInst.exe", "xp uninstaller", 0x20);
    add("xp\\kview.exe", "xp viewer", 0x20);
    add("9x\\Kedit.exe", "9x main program", 0x20);
    add("9x\\Prog_fr.LNG", "[Names]\r\nLanguage=Francais 9x\r\n", 0x20);
    add("xp\\sub\\deep.txt", "not installed: deeper folder", 0x20);
    add("ReadMe.txt", "top level, every edition", 0x20);
    add("Prog_fr.txt", "French notes", 0x20);
    add("Prog_it.txt", "Italian notes", 0x22);  // hidden, archive
    add("Prog_ru.txt", "Russian notes: no such item", 0x20);
    return archive;
}

HWND CreateSetupDialog() {
    return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETUP), nullptr, SetupDialogProc, 0);
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

RunningProduct::RunningProduct(bool closesWhenAsked, void (*onClose)(void*), void* onCloseArgument)
    : closesWhenAsked_(closesWhenAsked), onClose_(onClose), onCloseArgument_(onCloseArgument) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = SAMPLE_CLASS;
    RegisterClassA(&windowClass);  // once per program; later calls fail harmlessly
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    WaitForSingleObject(ready_, 60000);
}

RunningProduct::~RunningProduct() {
    if (Running()) PostMessageA(window_, WM_QUIT, 0, 0);
    WaitUntilGone();
    CloseHandle(thread_);
    CloseHandle(ready_);
}

bool RunningProduct::Running() const { return IsWindow(window_) != FALSE; }

void RunningProduct::WaitUntilGone() { WaitForSingleObject(thread_, 60000); }

void RunningProduct::Quit() {
    PostMessageA(window_, WM_QUIT, 0, 0);
    WaitUntilGone();
}

DWORD WINAPI RunningProduct::Run(LPVOID self) {
    RunningProduct* product = static_cast<RunningProduct*>(self);
    product->window_ = CreateWindowExA(0, SAMPLE_CLASS, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       GetModuleHandleA(nullptr), product);
    SetEvent(product->ready_);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    // Whatever ends the loop, the window goes; that is noted no more.
    SetWindowLongPtrA(product->window_, GWLP_USERDATA, 0);
    DestroyWindow(product->window_);
    return 0;
}

LRESULT CALLBACK RunningProduct::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    }
    RunningProduct* product = reinterpret_cast<RunningProduct*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!product) return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_CLOSE) {
        product->events_.push_back("close");
        if (product->onClose_) product->onClose_(product->onCloseArgument_);
        if (product->closesWhenAsked_) {
            // Gone before the sender hears back, as DefWindowProc would do it.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
            PostQuitMessage(0);
        }
        return 0;
    }
    if (message == WM_DESTROY) {
        product->events_.push_back("destroy");
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string ManifestText(const std::string& program) {
    HMODULE module =
        LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return "<not loaded>";
    std::string text = "<no manifest>";
    if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
        const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
        text.assign(bytes, SizeofResource(module, found));
    }
    FreeLibrary(module);
    // The element structure only: line breaks and the indentation behind them go.
    std::string compact;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\n')) ++i;
            continue;
        }
        compact += text[i];
    }
    return compact;
}

namespace {

// The system's reading of the program's manifest (resource 1).
HANDLE ManifestContext(const std::string& program) {
    ACTCTXA request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = program.c_str();
    request.lpResourceName = MAKEINTRESOURCEA(1);
    return CreateActCtxA(&request);
}

// The supportedOS ids the system finds in the program (none: no context or
// no answer).
std::vector<GUID> SupportedOsOf(const std::string& program) {
    HANDLE context = ManifestContext(program);
    if (context == INVALID_HANDLE_VALUE) return {};
    std::vector<BYTE> buffer(4096);
    SIZE_T written = 0;
    const BOOL ok = QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, buffer.data(),
                                 buffer.size(), &written);
    ReleaseActCtx(context);
    if (!ok || written < sizeof(DWORD)) return {};
    // Each element is a GUID and a type (20 bytes, behind the 4-byte
    // count); newer systems add the highest version tested (32 bytes,
    // 8-byte aligned).
    DWORD count = 0;
    memcpy(&count, buffer.data(), sizeof count);
    std::vector<GUID> found;
    size_t header = 4, stride = 20;
    if (written == 8 + 32 * size_t{count}) {
        header = 8;
        stride = 32;
    } else if (written != 4 + 20 * size_t{count}) {
        return found;
    }
    for (DWORD i = 0; i < count; ++i) {
        GUID id;
        memcpy(&id, buffer.data() + header + i * stride, sizeof id);
        found.push_back(id);
    }
    return found;
}

}  // namespace

int RunLevelOf(const std::string& program, DWORD* uiAccess) {
    HANDLE context = ManifestContext(program);
    if (context == INVALID_HANDLE_VALUE) return -1;
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = {};
    BOOL ok = QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level, sizeof level, nullptr);
    ReleaseActCtx(context);
    *uiAccess = level.UiAccess;
    return ok ? static_cast<int>(level.RunLevel) : -2;
}

const SupportedOs kSupportedOs[4] = {
    {"Windows 7", {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}},
    {"Windows 8", {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}},
    {"Windows 8.1", {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}},
    {"Windows 10 and 11", {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}},
};

void ExpectEverySupportedOs(const std::string& program) {
    const std::vector<GUID> found = SupportedOsOf(program);
    ASSERT_EQ(found.size(), sizeof kSupportedOs / sizeof kSupportedOs[0]);
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_TRUE(IsEqualGUID(found[i], kSupportedOs[i].guid)) << kSupportedOs[i].windows;
}

void ExpectPerMonitorAware(const std::string& program) {
    HANDLE context = ManifestContext(program);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << program;
    const struct {
        const char* what;
        const wchar_t* space;
        const wchar_t* name;
        const wchar_t* value;
    } settings[] = {
        {"dpiAware", L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true"},
        {"dpiAwareness", L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness", L"PerMonitorV2"},
    };
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.what);
        wchar_t value[64] = {};
        SIZE_T written = 0;
        EXPECT_TRUE(QueryActCtxSettingsW(0, context, setting.space, setting.name, value, 63, &written));
        EXPECT_TRUE(std::wstring(value) == setting.value);
    }
    ReleaseActCtx(context);
}

std::string OurManifest(const std::string& architecture, const std::string& version, const std::string& name) {
    std::string compatibility;
    for (const SupportedOs& os : kSupportedOs) {
        const GUID& g = os.guid;
        char id[40];
        snprintf(id, sizeof id, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                 static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                 g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
        compatibility += std::string("<supportedOS Id=\"") + id + "\"/>";
    }
    return "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
           "<assemblyIdentity processorArchitecture=\"" +
           architecture + "\" version=\"" + version + "\" type=\"win32\" name=\"" + name +
           "\"/>"
           "<dependency><dependentAssembly>"
           "<assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" "
           "version=\"6.0.0.0\" publicKeyToken=\"6595b64144ccf1df\" "
           "processorArchitecture=\"" +
           architecture +
           "\"/>"
           "</dependentAssembly></dependency>"
           "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>"
           "<requestedExecutionLevel level=\"requireAdministrator\"/>"
           "</requestedPrivileges></security></trustInfo>"
           "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>"
           "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>"
           "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>"
           "</windowsSettings></application>"
           "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\"><application>" +
           compatibility +
           "</application></compatibility>"
           "</assembly>";
}
