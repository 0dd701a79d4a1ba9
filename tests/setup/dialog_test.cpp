// The setup dialog on the real dialog template and common controls (run
// under Wine): the language list, the texts, the message boxes, the edition
// combo box, and the whole start sequence over a real archive.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "setup/closer_win32.h"
#include "setup/core/interface_language.h"
#include "setup/core/prescan.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"
#include "setup/dialog_win32.h"
#include "setup/edition_combo_win32.h"
#include "setup/folder_browser_win32.h"
#include "setup/language_list_win32.h"
#include "setup/messages_win32.h"
#include "setup/win32/paths_win32.h"
#include "support/setup_support_win32.h"
#include "text/strings.h"

namespace {

constexpr LanguageCode CODE_FR = 0x5246;
constexpr LanguageCode CODE_IT = 0x5449;

// A bare report list with check boxes, sorted as the template's is.
class ListWindow {
public:
    ListWindow() {
        list_ = CreateWindowExA(0, WC_LISTVIEWA, "", WS_POPUP | LVS_REPORT | LVS_SORTASCENDING, 0, 0, 200, 200, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        SendMessageA(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES);
        LVCOLUMNA column = {};
        column.mask = LVCF_WIDTH;
        column.cx = 150;
        SendMessageA(list_, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    }
    ~ListWindow() { DestroyWindow(list_); }
    HWND get() const { return list_; }

private:
    HWND list_;
};

std::string ItemText(HWND list, int index) {
    char text[260] = {};
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

int StateImage(HWND list, int index) { return static_cast<int>(GetLanguageState(list, index) >> 12); }

// "text:image" for every item in list order.
std::vector<std::string> Items(HWND list) {
    std::vector<std::string> items;
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) items.push_back(ItemText(list, i) + ":" + std::to_string(StateImage(list, i)));
    return items;
}

using Strings = std::vector<std::string>;

int ComboGetSelection(HWND combo) { return static_cast<int>(SendToControl(combo, CB_GETCURSEL, 0, 0)); }

uint32_t ComboGetItemData(HWND combo, int index) {
    return static_cast<uint32_t>(SendToControl(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

INT_PTR CALLBACK BareDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Dialog 1000 as the template makes it, without the start sequence.
HWND CreateBareDialog() {
    return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SETUP), nullptr, BareDialogProc, 0);
}

}  // namespace

// ---- The language list

TEST(LanguageList, SortsByTextAndChecksEveryNewItem) {
    SetupStateScope state;
    for (bool germanFirst : {true, false}) {
        ListWindow list;
        if (germanFirst) {
            AddLanguageItem(list.get(), "Deutsch", LANGUAGE_DE);
            AddLanguageItem(list.get(), "Englisch", LANGUAGE_US);
        } else {
            AddLanguageItem(list.get(), "Englisch", LANGUAGE_US);
            AddLanguageItem(list.get(), "Deutsch", LANGUAGE_DE);
        }
        EXPECT_EQ(Items(list.get()), (Strings{"Deutsch:2", "Englisch:2"}));
        EXPECT_EQ(FindLanguageItem(list.get(), LANGUAGE_DE), 0);
        EXPECT_EQ(FindLanguageItem(list.get(), LANGUAGE_US), 1);
        EXPECT_EQ(FindLanguageItem(list.get(), CODE_FR), -1);
        EXPECT_EQ(GetLanguageCode(list.get(), 0), LANGUAGE_DE);
        EXPECT_EQ(GetLanguageCode(list.get(), 1), LANGUAGE_US);
        EXPECT_EQ(GetLanguageCode(list.get(), 7), 0u);  // no such item
    }
}

TEST(LanguageList, CheckUncheckAndInvert) {
    SetupStateScope state;
    ListWindow list;
    AddLanguageItem(list.get(), "English", LANGUAGE_US);
    AddLanguageItem(list.get(), "German", LANGUAGE_DE);
    AddLanguageItem(list.get(), "Francais", CODE_FR);

    UncheckAllLanguages(list.get());
    EXPECT_EQ(Items(list.get()), (Strings{"English:1", "Francais:1", "German:1"}));
    CheckAllLanguages(list.get());
    EXPECT_EQ(Items(list.get()), (Strings{"English:2", "Francais:2", "German:2"}));

    // English checked, German unchecked: inverted, English is unchecked and
    // German checked.
    UncheckAllLanguages(list.get());
    CheckAllLanguages(nullptr);  // a null list: nothing happens, nothing breaks
    UncheckAllLanguages(nullptr);
    InvertLanguageChecks(nullptr);
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = 0x2000;
    SendMessageA(list.get(), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));  // English
    InvertLanguageChecks(list.get());
    EXPECT_EQ(Items(list.get()), (Strings{"English:1", "Francais:2", "German:2"}));
}

// ---- Texts and message boxes

class DialogTexts : public ::testing::TestWithParam<std::pair<const char*, Strings>> {};

TEST_P(DialogTexts, ComeFromTheActiveTable) {
    SetupStateScope state(GetParam().first);
    MessageRecorder recorder;
    HWND dialog = CreateBareDialog();
    ASSERT_NE(dialog, nullptr);
    ApplyDialogTexts(dialog, DialogTextIds);
    Strings texts{WindowText(dialog)};
    for (int id :
         {IDC_INSTALL, IDCANCEL, IDC_DESTINATION_LABEL, IDC_START_MENU, IDC_DESKTOP_ICON, IDC_QUICK_LAUNCH_ICON})
        texts.push_back(ControlText(dialog, id));
    EXPECT_EQ(texts, GetParam().second);

    // A list whose first id is 0 leaves the caption and still sets the rest.
    const uint16_t noCaption[] = {0, IDCANCEL, 1041, 0};
    SetWindowTextA(dialog, "kept");
    SetDlgItemTextA(dialog, IDCANCEL, "x");
    SetDlgItemTextA(dialog, IDC_START_MENU, "x");
    ApplyDialogTexts(dialog, noCaption);
    EXPECT_EQ(WindowText(dialog), "kept");
    EXPECT_EQ(ControlText(dialog, IDCANCEL), GetParam().second[2]);
    // An id the table lacks gives its control an empty text.
    const uint16_t unknown[] = {0, IDC_STATUS, 0};
    SetDlgItemTextA(dialog, IDC_STATUS, "x");
    ApplyDialogTexts(dialog, unknown);
    EXPECT_EQ(ControlText(dialog, IDC_STATUS), "");
    DestroyWindow(dialog);
}

INSTANTIATE_TEST_SUITE_P(
    AllLanguages, DialogTexts,
    ::testing::Values(
        std::make_pair("US", Strings{"Setup", "&OK", "Cancel", "Destination folder", "Put entry to Start Menu",
                                     "Create a Desktop icon", "Create a Quick Launch icon"}),
        std::make_pair("DE", Strings{"Installation", "&OK", "Abbruch", "Zielpfad:", "Programmgruppe erstellen",
                                     "Desktop-Symbol anlegen", "Symbol in der Schnellstartleiste anlegen"}),
        std::make_pair("IT", Strings{"Installazione", "&OK", "Annulla", "Destinazione",
                                     "Crea collegamento nel menu Programmi", "Crea un collegamento sul desktop",
                                     "Crea un collegamento nel Quick Launch"})));

TEST(Messages, CaptionShowsTheNamePartAndEmptyTextShowsNothing) {
    SetupStateScope state;
    MessageRecorder recorder;
    EXPECT_EQ(ShowMessage(nullptr, "text", "C:\\Setup\\Disk1\\Setup.exe", MB_OK), IDOK);
    EXPECT_EQ(ShowMessage(nullptr, "text", "C:\\Setup\\", MB_OK), IDOK);
    EXPECT_EQ(ShowMessage(nullptr, "text", "a/b", MB_OK), IDOK);
    EXPECT_EQ(ShowMessage(nullptr, "", "C:\\Setup.exe", MB_OK), IDCANCEL);
    EXPECT_EQ(ShowMessage(nullptr, nullptr, "C:\\Setup.exe", MB_OK), IDCANCEL);
    ASSERT_EQ(recorder.messages().size(), 3u);
    EXPECT_EQ(recorder.messages()[0].caption, "Setup.exe");
    EXPECT_EQ(recorder.messages()[1].caption, "C:\\Setup\\");
    EXPECT_EQ(recorder.messages()[2].caption, "b");
}

TEST(Messages, StringMessageUsesTheActiveTable) {
    SetupStateScope state("DE");
    MessageRecorder recorder;
    EXPECT_EQ(ShowStringMessage(nullptr, TEXT_BROKEN_FILE, "C:\\x\\Setup.exe", MB_ICONERROR), IDOK);
    EXPECT_EQ(ShowStringMessage(nullptr, 5, "C:\\x\\Setup.exe", MB_ICONERROR), IDCANCEL);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text,
              "Datei besch\xE4"
              "digt, bitte neu downloaden.");
    EXPECT_EQ(recorder.messages()[0].caption, "Setup.exe");
    EXPECT_EQ(recorder.messages()[0].type, static_cast<UINT>(MB_ICONERROR));
}

TEST(Messages, SystemErrorShowsTheSystemsText) {
    SetupStateScope state;
    MessageRecorder recorder;
    EXPECT_EQ(ShowSystemError(nullptr, ERROR_CANNOT_MAKE, nullptr), IDOK);
    ASSERT_EQ(recorder.messages().size(), 1u);
    char expected[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_CANNOT_MAKE, LANG_USER_DEFAULT, expected, sizeof expected,
                   nullptr);
    EXPECT_EQ(recorder.messages()[0].text, expected);
    EXPECT_FALSE(recorder.messages()[0].text.empty());
    EXPECT_EQ(recorder.messages()[0].caption, "");  // DefaultCaption
    EXPECT_EQ(recorder.messages()[0].type, static_cast<UINT>(MB_ICONERROR));

    SetLastError(0);
    EXPECT_EQ(ShowSystemError(nullptr, 0, nullptr), 0);
    // The last error stands in for a code of 0.
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ShowSystemError(nullptr, 0, "C:\\x\\title.exe"), IDOK);
    ASSERT_EQ(recorder.messages().size(), 2u);
    EXPECT_EQ(recorder.messages()[1].caption, "title.exe");
}

// ---- The edition combo box

TEST(EditionCombo, OffersBothEditionsAndPreselectsByPlatform) {
    SetupStateScope state;
    HWND dialog = CreateBareDialog();
    ASSERT_NE(dialog, nullptr);
    HWND combo = GetDlgItem(dialog, IDC_EDITION);
    FillEditionCombo(dialog);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    char text[128];
    SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Classic-Edition (Windows 9x/ME)");
    SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "XP-Edition");
    EXPECT_EQ(ComboGetItemData(combo, 0), 0x7839u);  // "9x"
    EXPECT_EQ(ComboGetItemData(combo, 1), 0x7078u);  // "xp"
    EXPECT_EQ(ComboGetSelection(combo), IsNtPlatform() ? 1 : 0);
    EXPECT_NE(IsNtPlatform(), 0);  // Wine reports an NT-family system

    AddEditionItem(combo, "no separator");
    AddEditionItem(combo, "long/four-character prefix");
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    AddEditionItem(combo, "/empty prefix");
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ComboGetItemData(combo, 2), 0u);

    EXPECT_EQ(SendToControl(nullptr, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(ComboGetSelection(nullptr), 0);
    DestroyWindow(dialog);
}

// ---- The start sequence over a real archive

class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override {
        SampleArchive().WriteTo(archive);
        SealArchive(archive);
        UseArchive(archive);
        // The system's programs folder, as the destination search reads it.
        WriteRegistryString(registry.machine(), "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                            programs.path().string());
    }
    void TearDown() override {
        if (dialog) DestroyWindow(dialog);
    }
    void Open() {
        dialog = CreateSetupDialog();
        ASSERT_NE(dialog, nullptr);
        list = GetDlgItem(dialog, IDC_LANGUAGES);
    }
    bool Checked(int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
    bool Visible(int id) { return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }

    SetupStateScope state;
    MessageRecorder recorder;
    TestRegistry registry;
    TempDir files, programs;
    const std::string archive = files.File("Setup.exe");
    HWND dialog = nullptr;
    HWND list = nullptr;
};

TEST_F(SetupDialog, ShowsTheProductAndAFreshDestination) {
    Open();
    EXPECT_EQ(WindowText(dialog), "Setup Sample Editor 3.0");
    EXPECT_EQ(ControlText(dialog, IDC_HEADER), "Sample Editor 3.0");
    EXPECT_STREQ(state->productId, SAMPLE_ID);
    EXPECT_STREQ(state->groupName, SAMPLE_GROUP);
    EXPECT_STREQ(state->windowClass, SAMPLE_CLASS);
    EXPECT_STREQ(state->languageBaseName, "Prog");

    // The header label has its own, larger font.
    HFONT header = reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, IDC_HEADER, WM_GETFONT, 0, 0));
    HFONT label = reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, IDC_DESTINATION_LABEL, WM_GETFONT, 0, 0));
    EXPECT_NE(header, label);

    HWND combo = GetDlgItem(dialog, IDC_EDITION);
    EXPECT_EQ(ComboGetSelection(combo), 1);  // XP-Edition on an NT-family system

    // The fixed languages first; the archive's German file adds nothing,
    // French and Italian come from their files (the 9x French file has a
    // code that is listed already).
    EXPECT_EQ(Items(list), (Strings{"English:2", "Espa\xF1ol :2", "Francais :2", "German:2", "Italiano:2"}));
    char header0[64] = {};
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT;
    column.pszText = header0;
    column.cchTextMax = sizeof header0;
    SendMessageA(list, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    EXPECT_STREQ(header0, "Language");
    RECT client;
    GetClientRect(list, &client);
    int expectedWidth = client.right - (GetSystemMetrics(SM_CXVSCROLL) + 4);
    if (expectedWidth < 100) expectedWidth = 100;
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), expectedWidth);
    EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0),
              LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);

    EXPECT_EQ(ControlText(dialog, IDC_DESTINATION), programs.path().string() + "\\" + SAMPLE_GROUP);
    EXPECT_TRUE(Checked(IDC_START_MENU));
    EXPECT_TRUE(Checked(IDC_DESKTOP_ICON));
    if (QuickLaunchExists()) {
        EXPECT_TRUE(Checked(IDC_QUICK_LAUNCH_ICON));
        EXPECT_TRUE(Visible(IDC_QUICK_LAUNCH_ICON));
    } else {
        EXPECT_FALSE(Checked(IDC_QUICK_LAUNCH_ICON));
        EXPECT_FALSE(Visible(IDC_QUICK_LAUNCH_ICON));
    }
    EXPECT_TRUE(recorder.messages().empty());

    // Centred on the desktop.
    RECT desktop, own;
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(dialog, &own);
    EXPECT_EQ(own.left, (desktop.right - desktop.left - (own.right - own.left)) >> 1);
    EXPECT_EQ(own.top, (desktop.bottom - desktop.top - (own.bottom - own.top)) >> 1);
    EXPECT_EQ(GetClassLongPtrA(dialog, GCLP_HICON), reinterpret_cast<ULONG_PTR>(state->icon));
}

TEST_F(SetupDialog, GermanInterfaceListsDeutschFirst) {
    CopyBounded(state->language, "DE", sizeof state->language);
    SelectLanguage(state.operator->(), 0x0409);
    Open();
    EXPECT_EQ(WindowText(dialog), "Installation Sample Editor 3.0");
    EXPECT_EQ(Items(list), (Strings{"Deutsch:2", "Englisch:2", "Espa\xF1ol :2", "Francais :2", "Italiano:2"}));
}

TEST_F(SetupDialog, AnEarlierInstallationPresetsLanguagesAndLeavesTheBoxes) {
    TempDir earlier;
    WriteFileBytes(earlier.File("Prog_FR.LNG"), BytesOf("[Names]\r\nLanguage=Francais\r\n"));
    WriteRegistryString(registry.user(), "Software\\Kelmora", SAMPLE_ID, earlier.path().string());
    Open();
    EXPECT_EQ(ControlText(dialog, IDC_DESTINATION), earlier.path().string());
    // Italian was not installed there; English and German keep their marks.
    EXPECT_EQ(Items(list), (Strings{"English:2", "Espa\xF1ol :1", "Francais :2", "German:2", "Italiano:1"}));
    for (int id : {IDC_START_MENU, IDC_DESKTOP_ICON, IDC_QUICK_LAUNCH_ICON}) {
        EXPECT_FALSE(Checked(id)) << id;
        EXPECT_TRUE(Visible(id)) << id;
    }
}

TEST_F(SetupDialog, ABrokenArchiveIsReportedOnceAndTheDialogStays) {
    // Damage a language file, which the scan collects and checks (skipped
    // entries are not checked).
    Bytes bytes = SampleArchive().bytes();
    const std::string italian = "Language=Italiano";
    auto at = std::search(bytes.begin(), bytes.end(), italian.begin(), italian.end());
    ASSERT_NE(at, bytes.end());
    at[9] ^= 0x20;
    WriteFileBytes(archive, bytes);
    SealArchive(archive);
    Open();
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, "Broken file, please download again.");
    EXPECT_EQ(recorder.messages()[0].caption, "Setup.exe");
    EXPECT_EQ(recorder.messages()[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(recorder.messages()[0].owner, dialog);
    // What the scan found before the damage stays in use.
    EXPECT_EQ(WindowText(dialog), "Setup Sample Editor 3.0");
    EXPECT_TRUE(IsWindow(dialog));
}

// A descriptor is kept only up to 64 KiB (the rest is still unpacked and
// checked): an INF's key behind that is not seen, as the packer warns.
// Before, any descriptor up to 2 GiB was collected whole.
TEST_F(SetupDialog, ADescriptorIsKeptOnlyUpToWhatTheSetupNeeds) {
    ArchiveWriter large;
    TestEntry inf;
    inf.name = "SETUP.INF";
    inf.data =
        BytesOf("ID=" + std::string(SAMPLE_ID) + "\r\n" + std::string(DESCRIPTOR_CAPACITY, ';') + "\r\nClass=Late\r\n");
    large.Add(inf);
    TestEntry description;
    description.name = "FILE_ID.DIZ";
    description.data = BytesOf("Sample Editor Version 3.0\r\n" + std::string(3 * DESCRIPTOR_CAPACITY, '.'));
    large.Add(description);
    large.WriteTo(archive);
    SealArchive(archive);
    Open();
    EXPECT_TRUE(recorder.messages().empty()) << recorder.messages()[0].text;
    EXPECT_STREQ(state->productId, SAMPLE_ID);
    EXPECT_STREQ(state->windowClass, "Sample Editor") << "the class came from behind the kept part";
    EXPECT_EQ(WindowText(dialog), "Setup Sample Editor 3.0");
}

TEST_F(SetupDialog, NoArchiveAtAllStillGivesAUsableDialog) {
    UseArchive(files.File("absent.exe"));
    Open();
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].caption, "absent.exe");
    EXPECT_EQ(WindowText(dialog), "Setup");
    EXPECT_EQ(Items(list), (Strings{"English:2", "German:2"}));
    // No group name: the destination is the programs folder's own path
    // followed by a separator.
    EXPECT_EQ(ControlText(dialog, IDC_DESTINATION), programs.path().string() + "\\");
}

TEST_F(SetupDialog, ContextMenuCommandsReachTheList) {
    Open();
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDM_UNCHECK_ALL, 0), 0);
    EXPECT_EQ(Items(list), (Strings{"English:1", "Espa\xF1ol :1", "Francais :1", "German:1", "Italiano:1"}));
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDM_CHECK_ALL, 0), 0);
    EXPECT_EQ(Items(list), (Strings{"English:2", "Espa\xF1ol :2", "Francais :2", "German:2", "Italiano:2"}));
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = 0x1000;
    SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDM_INVERT_CHECKS, 0), 0);
    EXPECT_EQ(Items(list), (Strings{"English:2", "Espa\xF1ol :1", "Francais :1", "German:1", "Italiano:1"}));
}

// ---- The display's scale

namespace {

// What follows the scale by hand: the header's font height and icon size,
// the language column's width.
struct Scaled {
    LONG fontHeight;
    SIZE icon;
    int column;
};

Scaled ScaledParts(HWND dialog) {
    Scaled parts = {};
    LOGFONTA font = {};
    GetObjectA(reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, IDC_HEADER, WM_GETFONT, 0, 0)), sizeof font, &font);
    parts.fontHeight = font.lfHeight;
    RECT icon = {};
    GetWindowRect(GetDlgItem(dialog, IDC_HEADER_ICON), &icon);
    parts.icon = {icon.right - icon.left, icon.bottom - icon.top};
    parts.column = static_cast<int>(SendDlgItemMessageA(dialog, IDC_LANGUAGES, LVM_GETCOLUMNWIDTH, 0, 0));
    return parts;
}

// The width the language column must have at dpi: the list's client area
// less the scroll bar's room at that scale.
int ExpectedColumn(HWND list, UINT dpi) {
    RECT client = {};
    GetClientRect(list, &client);
    return std::max<int>(client.right - GetSystemMetricsForDpi(SM_CXVSCROLL, dpi) - MulDiv(4, dpi, 96),
                         MulDiv(100, dpi, 96));
}

}  // namespace

TEST_F(SetupDialog, StartsAtItsMonitorsScale) {
    Open();
    const UINT dpi = GetDpiForWindow(dialog);
    const Scaled parts = ScaledParts(dialog);
    EXPECT_EQ(parts.fontHeight, -MulDiv(18, dpi, 72));
    EXPECT_EQ(parts.icon.cx, MulDiv(32, dpi, 96));
    EXPECT_EQ(parts.icon.cy, MulDiv(32, dpi, 96));
    EXPECT_EQ(parts.column, ExpectedColumn(list, dpi));
}

// Moved to a monitor of another scale, the dialog takes the place the
// system suggests; once the system has scaled the template's controls (a
// message later), the header's font and icon and the language column follow,
// and the check boxes are made again with every item's tick kept.
TEST_F(SetupDialog, FollowsItsMonitorToAnotherScale) {
    Open();
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = 0x1000;
    SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
    const Strings ticks = Items(list);
    for (UINT dpi : {144u, 192u, 120u, 96u}) {
        SCOPED_TRACE(dpi);
        RECT suggested = {40, 30, 40 + MulDiv(500, dpi, 96), 30 + MulDiv(360, dpi, 96)};
        SendMessageA(dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        PumpMessages();
        RECT now = {};
        GetWindowRect(dialog, &now);
        EXPECT_TRUE(EqualRect(&now, &suggested));
        const Scaled parts = ScaledParts(dialog);
        EXPECT_EQ(parts.fontHeight, -MulDiv(18, dpi, 72));
        EXPECT_EQ(parts.icon.cx, MulDiv(32, dpi, 96));
        EXPECT_EQ(parts.icon.cy, MulDiv(32, dpi, 96));
        EXPECT_EQ(parts.column, ExpectedColumn(list, dpi));
        EXPECT_EQ(Items(list), ticks);
        EXPECT_NE(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_STATE, 0), 0) << "no check boxes";
    }
}

// ---- Closing running copies

namespace {

// A window of the product's class whose thread stops taking messages until
// released: hung for the system once five seconds pass.
struct HungProduct {
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    HWND window = nullptr;

    HungProduct() {
        thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        WaitForSingleObject(ready, 60000);
    }
    ~HungProduct() {
        SetEvent(release);
        WaitForSingleObject(thread, 60000);
        for (HANDLE h : {thread, ready, release}) CloseHandle(h);
    }
    static DWORD WINAPI Run(LPVOID self) {
        HungProduct* p = static_cast<HungProduct*>(self);
        p->window = CreateWindowExA(0, SAMPLE_CLASS, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        SetEvent(p->ready);
        WaitForSingleObject(p->release, INFINITE);
        DestroyWindow(p->window);
        return 0;
    }
};

}  // namespace

TEST(CloseRunningInstances, AsksEachWindowAndCountsTheCopiesThatStay) {
    SetupStateScope state;
    CopyBounded(state->windowClass, SAMPLE_CLASS, sizeof state->windowClass);
    RunningProduct saves(true), keepsWorking(false);  // registers the class first
    HungProduct hung;
    Sleep(5500);  // the system calls a window hung after five seconds without a look at its queue
    // The one whose user chose to keep working, and the hung one.
    EXPECT_EQ(CloseRunningInstances(), 2);
    saves.WaitUntilGone();
    EXPECT_EQ(saves.events(), (Strings{"close"}));
    // Before, a window still there after WM_CLOSE (its user chose Cancel in
    // its own save prompt) was sent WM_DESTROY and ended without saving.
    EXPECT_TRUE(keepsWorking.Running());
    EXPECT_EQ(keepsWorking.events(), (Strings{"close"}));

    // No class: nothing is asked.
    state->windowClass[0] = 0;
    EXPECT_EQ(CloseRunningInstances(), 0);
}

// ---- The context menu and the folder browser, both modal: a helper thread
// waits for their window, looks at it and answers as a user would.

namespace {

struct WindowSearch {
    const char* className;
    HWND exclude;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (window == search->exclude || std::string(name) != search->className || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

HWND WaitForThreadWindow(DWORD thread, const char* className, HWND exclude) {
    WindowSearch search = {className, exclude, nullptr};
    for (;;) {
        EnumThreadWindows(thread, MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(10);
    }
}

struct MenuVisit {
    DWORD thread;
    Strings items;
};

DWORD WINAPI ReadAndCloseMenu(LPVOID parameter) {
    MenuVisit* visit = static_cast<MenuVisit*>(parameter);
    HWND popup = WaitForThreadWindow(visit->thread, "#32768", nullptr);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        visit->items.push_back(std::to_string(GetMenuItemID(menu, i)) + " " + text);
    }
    PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    return 0;
}

struct BrowseVisit {
    DWORD thread;
    HWND setupDialog;
    WORD button;
};

DWORD WINAPI AnswerBrowser(LPVOID parameter) {
    BrowseVisit* visit = static_cast<BrowseVisit*>(parameter);
    HWND browser = WaitForThreadWindow(visit->thread, "#32770", visit->setupDialog);
    // Give the browser its first round of messages (the preselection)
    // before answering.
    SendMessageA(browser, WM_NULL, 0, 0);
    PostMessageA(browser, WM_COMMAND, MAKEWPARAM(visit->button, BN_CLICKED), 0);
    return 0;
}

}  // namespace

TEST_F(SetupDialog, ContextMenuOfTheListOffersTheThreeCommands) {
    CopyBounded(state->language, "DE", sizeof state->language);
    SelectLanguage(state.operator->(), 0x0409);
    Open();
    MenuVisit visit = {GetCurrentThreadId(), {}};
    HANDLE helper = CreateThread(nullptr, 0, ReadAndCloseMenu, &visit, 0, nullptr);
    SendMessageA(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(10, 10));
    WaitForSingleObject(helper, INFINITE);
    CloseHandle(helper);
    EXPECT_EQ(visit.items, (Strings{"136 Alles &markieren", "137 Markierung &aufheben", "138 Markierung &umkehren"}));
}

TEST_F(SetupDialog, FolderBrowserStartsAtTheDestinationOrItsParent) {
    Open();
    TempDir root;
    const std::string existing = root.path().string();
    struct Case {
        std::string start;
        WORD button;
        std::string expected;
    } cases[] = {
        {existing, IDOK, existing},
        {existing + "\\not yet there", IDOK, existing},
        {existing + "\\not yet there", IDCANCEL, existing + "\\not yet there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + (c.button == IDOK ? " OK" : " Cancel"));
        SetDlgItemTextA(dialog, IDC_DESTINATION, c.start.c_str());
        BrowseVisit visit = {GetCurrentThreadId(), dialog, c.button};
        HANDLE helper = CreateThread(nullptr, 0, AnswerBrowser, &visit, 0, nullptr);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_BROWSE, BN_CLICKED), 0);
        WaitForSingleObject(helper, INFINITE);
        CloseHandle(helper);
        EXPECT_EQ(ControlText(dialog, IDC_DESTINATION), c.expected);
    }
}

TEST(MakeFullPath, CompletesARelativePath) {
    char current[260] = {};
    GetCurrentDirectoryA(sizeof current, current);
    char path[260] = "sub\\file.txt";
    MakeFullPath(path);
    std::string expected = current;
    if (expected.back() != '\\') expected += '\\';
    EXPECT_EQ(std::string(path), expected + "sub\\file.txt");
    char full[260] = "C:\\a\\..\\b";
    MakeFullPath(full);
    EXPECT_STREQ(full, "C:\\b");
}
