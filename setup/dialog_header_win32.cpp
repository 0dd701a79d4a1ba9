#include "setup/dialog_header_win32.h"

#include "resources/resource_ids.h"
#include "setup/core/dialog_rules.h"
#include "setup/display_scale_win32.h"
#include "text/strings.h"

namespace {

// The font object the label has; it goes once the label has its next one.
HFONT headerFont;
// The header icon made for the present scale.
HICON headerIcon;

}  // namespace

void SetHeaderFont(HWND dialog, UINT dpi) {
    // Set field by field: a constant LOGFONTA to copy would be placed among
    // the program's writable data, which it otherwise has none of.
    LOGFONTA description = {};
    description.lfHeight = MulDiv(-18, static_cast<int>(dpi), 72);  // 18 points
    description.lfWeight = FW_NORMAL;
    description.lfCharSet = ANSI_CHARSET;
    description.lfOutPrecision = OUT_STRING_PRECIS;
    description.lfClipPrecision = CLIP_STROKE_PRECIS;
    description.lfQuality = DRAFT_QUALITY;
    description.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    CopyBounded(description.lfFaceName, "MS Sans Serif", LF_FACESIZE);
    HFONT font = CreateFontIndirectA(&description);
    if (!font) return;  // the label keeps the font it has
    SendDlgItemMessageA(dialog, IDC_HEADER, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (headerFont) DeleteObject(headerFont);
    headerFont = font;
}

void ShowHeaderIcon(HWND dialog, UINT dpi) {
    // LoadIconWithScaleDown (comctl32 6, which the manifest asks for; Vista
    // on) scales a larger image down where LoadImage would stretch a
    // smaller one up. Systems before have no other scale than the system's,
    // at which the template's icon came.
    typedef HRESULT(WINAPI * ScaleDownLoader)(HINSTANCE, const wchar_t*, int, int, HICON*);
    auto load = LoadedFunction<ScaleDownLoader>("comctl32.dll", "LoadIconWithScaleDown");
    const int size = ScaledPixels(32, dpi);  // SM_CXICON at that scale
    HICON icon = nullptr;
    if (!load || load(GetModuleHandleA(nullptr), MAKEINTRESOURCEW(IDI_SETUP), size, size, &icon) != S_OK) return;
    // The control takes the icon's size. The template's icon is a shared
    // one, which stays; the one made here before goes.
    SendDlgItemMessageA(dialog, IDC_HEADER_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    if (headerIcon) DestroyIcon(headerIcon);
    headerIcon = icon;
}
