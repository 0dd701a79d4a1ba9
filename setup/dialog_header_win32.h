// The dialog's header: the product's name and version in a large font
// beside the icon, both made for the display's scale.
#pragma once
#include <windows.h>

// The header label's font, 18 points at dpi: made anew, given to the label
// (and drawn), and the one made before released. A font that cannot be
// made leaves the label with the one it has.
void SetHeaderFont(HWND dialog, UINT dpi);
// The header icon (control IDC_HEADER_ICON) at the size dpi asks for,
// taken from the icon resource's images, a larger one scaled down where
// none has that size; on systems before Vista the template's stays.
void ShowHeaderIcon(HWND dialog, UINT dpi);
