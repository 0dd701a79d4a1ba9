#include "setup/language_list_win32.h"

#include <commctrl.h>

#include "engine/memory.h"
#include "setup/core/dialog_rules.h"
#include "setup/core/presets.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"
#include "setup/display_scale_win32.h"
#include "text/strings.h"

static void SetLanguageState(HWND list, int index, UINT state) {
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = state;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void AddLanguageItem(HWND list, const char* text, LanguageCode code) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<char*>(text);
    item.lParam = static_cast<LPARAM>(code);
    int index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    SetLanguageState(list, index, LANGUAGE_CHECKED_STATE);
}

int FindLanguageItem(HWND list, LanguageCode code) {
    LVFINDINFOA find = {};
    find.flags = LVFI_PARAM;
    find.lParam = static_cast<LPARAM>(code);
    return static_cast<int>(
        SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

LanguageCode GetLanguageCode(HWND list, int index) {
    char text[PATH_CAPACITY];
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = text;
    item.cchTextMax = PATH_CAPACITY;
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return 0;
    return static_cast<LanguageCode>(item.lParam);
}

UINT GetLanguageState(HWND list, int index) {
    return static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK));
}

void CheckAllLanguages(HWND list) {
    if (list) SetLanguageState(list, -1, LANGUAGE_CHECKED_STATE);
}

void UncheckAllLanguages(HWND list) {
    if (list) SetLanguageState(list, -1, LANGUAGE_UNCHECKED_STATE);
}

void InvertLanguageChecks(HWND list) {
    if (!list) return;
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        SetLanguageState(list, i, InvertedLanguageState(GetLanguageState(list, i)));
    }
    SetCursor(previous);
}

void RemakeLanguageCheckBoxes(HWND list) {
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    // Setting the style again ticks every item off: the ticks are kept aside.
    uint8_t* images = static_cast<uint8_t*>(AllocZeroed(static_cast<size_t>(count) + 1));
    if (!images) return;
    for (int i = 0; i < count; ++i) images[i] = static_cast<uint8_t>(StateImageOf(GetLanguageState(list, i)));
    // Taking the style off and setting it again makes the list build new images. The style given
    // in wParam is a mask that leaves the other extended styles alone.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, 0);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    // The saved numbers go back to bits 12 to 15: 2 << 12 = 0x2000, checked. Indexes still match,
    // as nothing in between inserts or moves items.
    for (int i = 0; i < count; ++i) SetLanguageState(list, i, static_cast<UINT>(images[i]) << 12);
    FreeBlock(images);
}

void InsertListColumns(HWND list, const ListColumn* columns) {
    for (int i = 0; columns[i].textId != 0; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = static_cast<int>(columns[i].format & 3);
        column.pszText = const_cast<char*>("");
        column.iSubItem = 0;
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    FitListColumns(list, columns, WindowDpi(list));
}

void FitListColumns(HWND list, const ListColumn* columns, UINT dpi) {
    RECT client = {};
    GetClientRect(list, &client);
    int32_t scrollBar = SystemMetricForDpi(SM_CXVSCROLL, dpi);
    for (int i = 0; columns[i].textId != 0; ++i)
        SendMessageA(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i),
                     ListColumnWidth(columns, i, client.right - client.left, scrollBar, dpi));
}

void SetListColumnTexts(HWND list, const ListColumn* columns) {
    for (int i = 0; columns[i].textId != 0; ++i) {
        char text[SHORT_TEXT_CAPACITY + 1];
        text[0] = 0;
        LookupString(g_state->stringTable, columns[i].textId, text, SHORT_TEXT_CAPACITY);
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        SendMessageA(list, LVM_SETCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
}

void AddFixedLanguages(HWND list) {
    for (const FixedLanguage& fixed : FixedLanguages) {
        char name[FIXED_LANGUAGE_NAME_CAPACITY + 1];
        name[0] = 0;
        LookupString(g_state->stringTable, fixed.textId, name, FIXED_LANGUAGE_NAME_CAPACITY);
        AddLanguageItem(list, name, fixed.code);
    }
}

void ShowLanguageMenu(HWND dialog) {
    // At the mouse, also when the menu was asked for from the keyboard.
    POINT at = {};
    GetCursorPos(&at);
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    for (const uint16_t* id = ContextMenuIds; *id != 0; ++id) {
        char text[SHORT_TEXT_CAPACITY + 1];
        text[0] = 0;
        LookupString(g_state->stringTable, *id, text, SHORT_TEXT_CAPACITY);
        if (text[0]) AppendMenuA(menu, MF_STRING, *id, text);
    }
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, dialog, nullptr);
    DestroyMenu(menu);
}

bool PresetLanguages(HWND list, char* offending) {
    const SetupCommandLine* line = &g_state->commandLine;
    offending[0] = 0;
    if (!line->hasLanguages) return true;
    constexpr int CAPACITY = 64;
    LanguageCode codes[CAPACITY];
    bool chosen[CAPACITY];
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    if (count > CAPACITY) count = CAPACITY;
    for (int i = 0; i < count; ++i) {
        codes[i] = GetLanguageCode(list, i);
        chosen[i] = IsLanguageChosen(GetLanguageState(list, i));
    }
    if (!ApplyLanguageChoice(line, codes, static_cast<uint32_t>(count), chosen, offending)) return false;
    for (int i = 0; i < count; ++i)
        SetLanguageState(list, i, chosen[i] ? LANGUAGE_CHECKED_STATE : LANGUAGE_UNCHECKED_STATE);
    return true;
}
