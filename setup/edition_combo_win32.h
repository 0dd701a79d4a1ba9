// The edition combo box (control IDC_EDITION): one item per edition, its
// EditionCode as item data.
#pragma once
#include <windows.h>

#include <cstdint>

// All sends go through SendToControl: a null control gets nothing and
// answers 0.
LRESULT SendToControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
int ComboAddItem(HWND combo, const char* text, uint32_t data);
LRESULT ComboSetSelection(HWND combo, int index);
// source is "prefix/label": adds label with the prefix as EditionCode.
void AddEditionItem(HWND combo, const char* source);
// Every edition, the one /EDITION= names or the one for this system
// selected.
void FillEditionCombo(HWND dialog);
bool IsNtPlatform();
