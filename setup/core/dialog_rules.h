// The setup dialog's rules that need no window: the edition items, the
// language list's column, check boxes and context menu, the fixed languages,
// the centring and scaling arithmetic. The Win32 dialog code applies them
// to its controls.
#pragma once
#include <cstdint>

#include "setup/core/packed_codes.h"

// One column description of a list view; text id 0 ends a list.
struct ListColumn {
    uint16_t textId;
    int32_t width;    // pixels at 96 DPI; negative: fill the room the others leave
    uint32_t format;  // LVCFMT_LEFT 0, RIGHT 1, CENTER 2 (two lowest bits)
};
extern const ListColumn LanguageColumns[2];

// Smallest width of a filling column, in pixels at 96 DPI.
constexpr int32_t MIN_FILL_COLUMN_WIDTH = 100;
// The display scale the template's pixel figures are given for.
constexpr uint32_t BASE_DPI = 96;
// pixels at 96 DPI, scaled to dpi (rounded to the nearest pixel). In 32
// bits: a dialog's pixels times any display's DPI stay far below 2^31, and
// 64-bit division would pull a runtime helper into the 32-bit stub.
inline int32_t ScaledPixels(int32_t pixels, uint32_t dpi) {
    constexpr int32_t base = static_cast<int32_t>(BASE_DPI);
    return (pixels * static_cast<int32_t>(dpi) + base / 2) / base;
}
// Width of column index in columns at dpi (clientWidth and scrollBarWidth,
// SM_CXVSCROLL, are pixels at that DPI): a positive width scaled; a
// negative one gets clientWidth - (sum of all positive widths + 4) scaled -
// scrollBarWidth, at least MIN_FILL_COLUMN_WIDTH scaled.
int32_t ListColumnWidth(const ListColumn* columns, int index, int32_t clientWidth, int32_t scrollBarWidth,
                        uint32_t dpi);

// Commands of the language list's context menu, in menu order, ended by 0.
extern const uint16_t ContextMenuIds[4];

// The edition items' source texts: folder prefix, "/", label.
constexpr int EDITION_COUNT = 2;
inline constexpr const char* EditionSources[EDITION_COUNT] = {
    "9x/Classic-Edition (Windows 9x/ME)",
    "xp/XP-Edition",
};
constexpr uint32_t EDITION_SOURCE_CAPACITY = 128;

// AddEditionItem's rule: the source is copied into a 128-byte buffer; the
// text in front of its first "/" (0 to 3 characters) packed as the code,
// the text behind it is the label (label holds EDITION_SOURCE_CAPACITY
// bytes). Returns true when an item is to be added, false when not (no "/", or a
// prefix of four or more characters).
bool ParseEditionSource(const char* source, char* label, EditionCode* code);

// Every NT-family system preselects the second edition ("xp").
inline int DefaultEditionIndex(bool isNtPlatform) { return isNtPlatform ? 1 : 0; }

// Position that centres a window of the given size on the desktop; halved by
// an arithmetic shift, so odd negative differences round towards minus
// infinity.
inline int32_t CenteredOrigin(int32_t desktopSize, int32_t windowSize) { return (desktopSize - windowSize) >> 1; }

// The two language items that always exist, added before the pre-scan.
struct FixedLanguage {
    uint16_t textId;
    LanguageCode code;
};
constexpr int FIXED_LANGUAGE_COUNT = 2;
extern const FixedLanguage FixedLanguages[FIXED_LANGUAGE_COUNT];
// Capacity of a fixed language's name buffer (32 bytes, 31 characters).
constexpr uint32_t FIXED_LANGUAGE_NAME_CAPACITY = 31;
// Capacity used for the column header and the context-menu texts.
constexpr uint32_t SHORT_TEXT_CAPACITY = 63;

// Check boxes of the language list: the state image in bits 12..15 of the
// item state. Image 1 is unchecked, 2 checked.
constexpr uint32_t LANGUAGE_STATE_IMAGE_MASK = 0xF000;  // LVIS_STATEIMAGEMASK
constexpr uint32_t LANGUAGE_UNCHECKED_STATE = 0x1000;
constexpr uint32_t LANGUAGE_CHECKED_STATE = 0x2000;
constexpr uint32_t STATE_IMAGE_UNCHECKED = 1;
constexpr uint32_t STATE_IMAGE_CHECKED = 2;

inline uint32_t StateImageOf(uint32_t itemState) { return (itemState & LANGUAGE_STATE_IMAGE_MASK) >> 12; }
// A language counts as chosen unless its state image is 1 (unchecked).
inline bool IsLanguageChosen(uint32_t itemState) { return StateImageOf(itemState) != STATE_IMAGE_UNCHECKED; }
// Item state after InvertLanguageChecks: unchecked becomes checked, every
// other image (checked included) becomes unchecked.
inline uint32_t InvertedLanguageState(uint32_t itemState) {
    return StateImageOf(itemState) == STATE_IMAGE_UNCHECKED ? LANGUAGE_CHECKED_STATE : LANGUAGE_UNCHECKED_STATE;
}
