#include "setup/core/dialog_rules.h"

#include "setup/core/string_tables.h"
#include "text/strings.h"

// A single left-aligned column that fills the list.
const ListColumn LanguageColumns[2] = {
    {TEXT_LANGUAGE_COLUMN, -1, 0},
    {0, 0, 0},
};

int32_t ListColumnWidth(const ListColumn* columns, int index, int32_t clientWidth, int32_t scrollBarWidth,
                        uint32_t dpi) {
    int32_t width = columns[index].width;
    if (width >= 0) return ScaledPixels(width, dpi);
    int32_t taken = 0;
    for (int i = 0; columns[i].textId != 0; ++i)
        if (columns[i].width > 0) taken += columns[i].width;
    // The scroll bar's room is always kept, whether or not one shows.
    width = clientWidth - ScaledPixels(taken + 4, dpi) - scrollBarWidth;
    const int32_t least = ScaledPixels(MIN_FILL_COLUMN_WIDTH, dpi);
    return width < least ? least : width;
}

const uint16_t ContextMenuIds[4] = {TEXT_SELECT_ALL, TEXT_DESELECT_ALL, TEXT_INVERT_SELECTION, 0};

bool ParseEditionSource(const char* source, char* label, EditionCode* code) {
    char text[EDITION_SOURCE_CAPACITY];
    CopyBounded(text, source, EDITION_SOURCE_CAPACITY);
    uint32_t slash = 0;
    while (text[slash] && text[slash] != '/') ++slash;
    if (!text[slash]) return false;
    if (slash >= 4) return false;  // an edition folder has at most three characters
    *code = PackCode(text, slash);
    CopyBounded(label, text + slash + 1, EDITION_SOURCE_CAPACITY);
    return true;
}

const FixedLanguage FixedLanguages[FIXED_LANGUAGE_COUNT] = {
    {TEXT_ENGLISH, LANGUAGE_US},
    {TEXT_GERMAN, LANGUAGE_DE},
};
