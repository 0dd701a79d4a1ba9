#include "setup/prescan_win32.h"

#include "resources/resource_ids.h"
#include "setup/core/state.h"
#include "setup/dialog_header_win32.h"
#include "setup/display_scale_win32.h"
#include "setup/language_list_win32.h"
#include "setup/win32/log_win32.h"
#include "setup/win32/run_lock_win32.h"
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

// EntryCallback of the pass; the user value is the sink.
int ScanCallback(char* name, const uint8_t* data, uint32_t size, void* userValue) {
    return ScanEntry(g_state, static_cast<const ScanSink*>(userValue), name, data, size);
}

}  // namespace

RunStart StartRun(ScanSink sink) {
    const ExtractResult scan = RunPreScan(sink);
    const bool usable = SettleProductNames(g_state);
    LogFormat("Product: %s %s", g_state->groupName, g_state->productVersion);
    if (scan != EXTRACT_OK || !usable) {
        LogLine("The setup is damaged");
        return RUN_START_DAMAGED;
    }
    if (TakeRunLock(g_state->groupName) != RUN_LOCK_HELD) return RUN_START_READY;
    LogFormat("Another setup of %s runs", g_state->groupName);
    return RUN_START_BUSY;
}

ScanSink DialogScanSink(HWND dialog) { return {ShowDescription, OfferLanguage, nullptr, dialog}; }

ExtractResult RunPreScan(ScanSink sink) {
    sink.toAnsi = WideToAnsi;
    // A descriptor is kept only up to what the setup needs of it.
    ExtractObserver observer = {};
    observer.memoryLimit = DESCRIPTOR_CAPACITY;
    return ExtractArchiveFromStream(g_state->archive, ScanCallback, &sink, &observer, nullptr);
}
