#include "setup/language_list_win32.h"

#include <commctrl.h>

#include "engine/memory.h"
#include "setup/core/dialog_rules.h"
#include "text/strings.h"

static void SetLanguageState(HWND list, int index, UINT state) {
    LVITEMA item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = state;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
}

void AddLanguageItem(HWND list, const char* text, LanguageCode code) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<char*>(text);
    item.lParam = static_cast<LPARAM>(code);
    int index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0,
                                              reinterpret_cast<LPARAM>(&item)));
    SetLanguageState(list, index, LANGUAGE_CHECKED_STATE);
}

int FindLanguageItem(HWND list, LanguageCode code) {
    LVFINDINFOA find = {};
    find.flags = LVFI_PARAM;
    find.lParam = static_cast<LPARAM>(code);
    return static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(&find)));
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
    return static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index),
                                          LVIS_STATEIMAGEMASK));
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
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, 0);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    for (int i = 0; i < count; ++i) SetLanguageState(list, i, static_cast<UINT>(images[i]) << 12);
    FreeBlock(images);
}
