#include <windows.h>
#include <commctrl.h>

#include "setup/dialog_win32.h"
#include "setup/display_scale_win32.h"
#include "setup/language_list_win32.h"
#include "setup/core/state.h"
#include "setup/core/string_tables.h"

void InsertListColumns(HWND list, const ListColumn* columns) {
    for (int i = 0; columns[i].textId != 0; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        // The low two bits are the list view's alignment: left 0, right 1, center 2.
        column.fmt = static_cast<int>(columns[i].format & 3);
        // Headings start empty; SetListColumnTexts fills them in.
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
        // If the lookup writes nothing, the heading is empty instead of leftover stack bytes.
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
        // An id without a text in the active table gets no menu line.
        if (text[0]) AppendMenuA(menu, MF_STRING, *id, text);
    }
    // The call returns once the menu has closed, so the menu can be destroyed right after it. The
    // choice reaches the dialog as a WM_COMMAND carrying the id.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, dialog, nullptr);
    DestroyMenu(menu);
}
