#include "setup/prescan_win32.h"

#include "resources/resource_ids.h"
#include "setup/core/state.h"
#include "setup/dialog_header_win32.h"
#include "setup/display_scale_win32.h"
#include "setup/language_list_win32.h"
#include "text/strings.h"

namespace {

void ShowDescription(void* context, const ProductDescription* description) {
    HWND dialog = static_cast<HWND>(context);
    char caption[PATH_CAPACITY];
    caption[0] = 0;
    GetWindowTextA(dialog, caption, PATH_CAPACITY);
    AppendDescriptionToCaption(caption, PATH_CAPACITY, description);
    SetWindowTextA(dialog, caption);

    char header[PATH_CAPACITY];
    BuildDescriptionHeader(description, header, PATH_CAPACITY);
    SetHeaderFont(dialog, WindowDpi(dialog));
    SetDlgItemTextA(dialog, IDC_HEADER, header);
}

void OfferLanguage(void* context, const LanguageFileInfo* language) {
    HWND list = GetDlgItem(static_cast<HWND>(context), IDC_LANGUAGES);
    if (FindLanguageItem(list, language->code) < 0) AddLanguageItem(list, language->displayName, language->code);
}

// WideCharToMultiByte writes nothing when the output does not fit, so it
// converts into room for any result and the bounded copy cuts.
uint32_t WideToAnsi(const uint16_t* wide, uint32_t wideCount, char* out, uint32_t capacity) {
    if (capacity == 0) return 0;
    char converted[LANGUAGE_TEXT_CAPACITY * 4];
    if (wideCount > LANGUAGE_TEXT_CAPACITY) wideCount = LANGUAGE_TEXT_CAPACITY;
    int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(wide), static_cast<int>(wideCount),
                                converted, static_cast<int>(sizeof converted - 1), nullptr, nullptr);
    if (n < 0) n = 0;
    converted[n] = 0;
    CopyBounded(out, converted, capacity);
    return TextLength(out);
}

ScanSink DialogSink(HWND dialog) {
    ScanSink sink = {ShowDescription, OfferLanguage, WideToAnsi, dialog};
    return sink;
}

}  // namespace

int ScanCallback(char* name, const uint8_t* data, uint32_t size, void* userValue) {
    ScanSink sink = DialogSink(static_cast<HWND>(userValue));
    return ScanEntry(g_state, &sink, name, data, size);
}
