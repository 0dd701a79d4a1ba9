// The language list: list view 1010 with check boxes, one item per
// language, its LanguageCode as item data, one column and a context menu.
// The list sorts by text, so items are always found by index or code,
// never by an assumed order.
#pragma once
#include <windows.h>

#include "setup/core/dialog_rules.h"
#include "setup/core/packed_codes.h"

// Inserts a checked item; its sorted index is wherever the list puts it.
void AddLanguageItem(HWND list, const char* text, LanguageCode code);
// Index of the item with that code, or -1.
int FindLanguageItem(HWND list, LanguageCode code);
// The item's code, or 0 when the item cannot be read.
LanguageCode GetLanguageCode(HWND list, int index);
// The item's check-box state bits (LVIS_STATEIMAGEMASK).
UINT GetLanguageState(HWND list, int index);
// All items checked / unchecked / each one flipped. A null list: nothing.
void CheckAllLanguages(HWND list);
void UncheckAllLanguages(HWND list);
void InvertLanguageChecks(HWND list);
// The check boxes are images the list makes when it gets its check-box
// style, at the scale of that moment: made again (after a change of the
// display's scale), each item keeping its state image.
void RemakeLanguageCheckBoxes(HWND list);

// ---- Set-up
// Inserts the columns, a filling one as wide as the list leaves at its DPI.
void InsertListColumns(HWND list, const ListColumn* columns);
// The columns' widths again, after the list changed its size or DPI.
void FitListColumns(HWND list, const ListColumn* columns, UINT dpi);
void SetListColumnTexts(HWND list, const ListColumn* columns);
// English and German, which every setup offers.
void AddFixedLanguages(HWND list);
// The context menu at the mouse: check all, uncheck all, invert.
void ShowLanguageMenu(HWND dialog);
// The ticks /LANG= asks for (setup/core/presets.h), over those the list
// has. False when it names a code the list does not hold: offending (5
// bytes) names it, and nothing changed.
bool PresetLanguages(HWND list, char* offending);
