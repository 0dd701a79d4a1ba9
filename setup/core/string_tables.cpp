/*
 * Holds the interface texts, one table for each language, and finds a text by its id. The tables
 * share one layout: a header entry with the language code, the texts, and an end entry with id 0.
 * LookupString walks the chosen table from behind the header, copies the text into the caller's
 * buffer and lets ExpandTabEscapes rewrite it there. The tables are constant, so lookups share no
 * changing state.
 */
#include "setup/core/string_tables.h"

// Non-ASCII letters are written as Windows-1252 escapes ("\xE4" = a umlaut,
// "\xFC" = u umlaut, "\xE8" = e grave, "\xDF" = sharp s, "\x84" and "\x93" =
// German quotation marks); a string break follows each escape
// so that the next letter is not read as a hex digit.

const StringTable StringTableUS = {{
    {0, "US"},
    {TEXT_CAPTION, "Setup"},
    {TEXT_OK, "&OK"},
    {TEXT_CANCEL, "Cancel"},
    {TEXT_LANGUAGE_COLUMN, "Language"},
    {TEXT_DESTINATION_LABEL, "Destination folder"},
    {TEXT_START_MENU_BOX, "Put entry to Start Menu"},
    {TEXT_DESKTOP_BOX, "Create a Desktop icon"},
    {TEXT_QUICK_LAUNCH_BOX, "Create a Quick Launch icon"},
    {TEXT_ENGLISH, "English"},
    {TEXT_GERMAN, "German"},
    {TEXT_BROKEN_FILE, "Broken file, please download again."},
    {TEXT_INSTALLED_SUFFIX, " has been successfully installed."},
    {TEXT_RELATIVE_DESTINATION,
     "Please enter the full path of the destination folder (C:\\... or "
     "\\\\server\\share\\...)."},
    {TEXT_DESTINATION_LINK,
     "The destination folder (or a folder above it) is a junction or symbolic link. "
     "Please choose another folder."},
    {TEXT_CLOSE_PROGRAM, "Please close %s, then press Retry."},
    {TEXT_OLDER_VERSION, "%s %s is installed. Replace it with the older version %s?"},
    {TEXT_ANOTHER_SETUP, "Another setup of %s is running."},
    {TEXT_RESTART_NEEDED, "Some files are still in use: the installation is finished when Windows restarts."},
    {TEXT_OTHER_PRODUCT, "Another product is installed in this folder."},
    {TEXT_SELECT_ALL, "Select &all"},
    {TEXT_DESELECT_ALL, "&Deselect all"},
    {TEXT_INVERT_SELECTION, "&Invert selection"},
    {0, nullptr},
}};

// The ids are the same as in StringTableUS; an id left out here would show as an empty text, not
// as the English one. The & marks a label's access key, so the three menu texts at the end use
// different letters: M, A and U.
const StringTable StringTableDE = {{
    {0, "DE"},
    {TEXT_CAPTION, "Installation"},
    {TEXT_OK, "&OK"},
    {TEXT_CANCEL, "Abbruch"},
    {TEXT_LANGUAGE_COLUMN, "Sprache"},
    {TEXT_DESTINATION_LABEL, "Zielpfad:"},
    {TEXT_START_MENU_BOX, "Programmgruppe erstellen"},
    {TEXT_DESKTOP_BOX, "Desktop-Symbol anlegen"},
    {TEXT_QUICK_LAUNCH_BOX, "Symbol in der Schnellstartleiste anlegen"},
    {TEXT_ENGLISH, "Englisch"},
    {TEXT_GERMAN, "Deutsch"},
    {TEXT_BROKEN_FILE,
     "Datei besch\xE4"
     "digt, bitte neu downloaden."},
    {TEXT_INSTALLED_SUFFIX, " wurde erfolgreich installiert."},
    {TEXT_RELATIVE_DESTINATION,
     "Bitte geben Sie den vollst\xE4"
     "ndigen Pfad des Zielordners an (C:\\... "
     "oder \\\\Server\\Freigabe\\...)."},
    {TEXT_DESTINATION_LINK,
     "Der Zielordner (oder ein Ordner dar\xFC"
     "ber) ist eine Verzeichnisverbindung oder "
     "symbolische Verkn\xFC"
     "pfung. Bitte w\xE4"
     "hlen Sie einen anderen Ordner."},
    {TEXT_CLOSE_PROGRAM,
     "Bitte schlie\xDF"
     "en Sie %s und klicken Sie dann auf \x84"
     "Wiederholen\x93"
     "."},
    {TEXT_OLDER_VERSION,
     "%s %s ist installiert. Soll es durch die \xE4"
     "ltere Version %s ersetzt werden?"},
    {TEXT_ANOTHER_SETUP,
     "Eine andere Installation von %s l\xE4"
     "uft bereits."},
    {TEXT_RESTART_NEEDED,
     "Einige Dateien werden noch verwendet: Die Installation wird beim n\xE4"
     "chsten Neustart von Windows abgeschlossen."},
    {TEXT_OTHER_PRODUCT, "In diesem Ordner ist ein anderes Produkt installiert."},
    {TEXT_SELECT_ALL, "Alles &markieren"},
    {TEXT_DESELECT_ALL, "Markierung &aufheben"},
    {TEXT_INVERT_SELECTION, "Markierung &umkehren"},
    {0, nullptr},
}};

// Translations must keep the order of the %s places: in TEXT_OLDER_VERSION the product's name, the
// installed version, then this setup's version. TEXT_INSTALLED_SUFFIX must keep its leading blank,
// since it is put directly behind the group name.
const StringTable StringTableIT = {{
    {0, "IT"},
    {TEXT_CAPTION, "Installazione"},
    {TEXT_OK, "&OK"},
    {TEXT_CANCEL, "Annulla"},
    {TEXT_LANGUAGE_COLUMN, "Lingua"},
    {TEXT_DESTINATION_LABEL, "Destinazione"},
    {TEXT_START_MENU_BOX, "Crea collegamento nel menu Programmi"},
    {TEXT_DESKTOP_BOX, "Crea un collegamento sul desktop"},
    {TEXT_QUICK_LAUNCH_BOX, "Crea un collegamento nel Quick Launch"},
    {TEXT_ENGLISH, "English"},
    {TEXT_GERMAN, "German"},
    {TEXT_BROKEN_FILE, "File danneggiato, esegui di nuovo il download."},
    {TEXT_INSTALLED_SUFFIX,
     " \xE8"
     " stato installato correttamente."},
    {TEXT_RELATIVE_DESTINATION,
     "Indicare il percorso completo della cartella di destinazione (C:\\... o "
     "\\\\server\\condivisione\\...)."},
    {TEXT_DESTINATION_LINK,
     "La cartella di destinazione (o una cartella superiore) \xE8"
     " una giunzione o un "
     "collegamento simbolico. Scegliere un'altra cartella."},
    {TEXT_CLOSE_PROGRAM, "Chiudere %s, quindi fare clic su Riprova."},
    {TEXT_OLDER_VERSION,
     "%s %s \xE8"
     " installato. Sostituirlo con la versione precedente %s?"},
    {TEXT_ANOTHER_SETUP,
     "\xC8"
     " gi\xE0"
     " in corso un'altra installazione di %s."},
    {TEXT_RESTART_NEEDED,
     "Alcuni file sono ancora in uso: l'installazione verr\xE0"
     " completata al prossimo riavvio di Windows."},
    {TEXT_OTHER_PRODUCT, "In questa cartella \xE8 installato un altro prodotto."},
    {TEXT_SELECT_ALL, "Seleziona tutto"},
    {TEXT_DESELECT_ALL, "Deseleziona tutto"},
    {TEXT_INVERT_SELECTION, "Inverti selezione"},
    {0, nullptr},
}};

// Another language needs its table before the null and a larger array size, here and in the
// header.
const StringTable* const StringTables[4] = {&StringTableUS, &StringTableDE, &StringTableIT, nullptr};

// TEXT_LANGUAGE_COLUMN is missing although it is a control id too: its text belongs to the list's
// column, not to the control itself.
const uint16_t DialogTextIds[8] = {TEXT_CAPTION,        TEXT_OK,          TEXT_CANCEL,           TEXT_DESTINATION_LABEL,
                                   TEXT_START_MENU_BOX, TEXT_DESKTOP_BOX, TEXT_QUICK_LAUNCH_BOX, 0};

// Relies on entry 0 being the header. Unlike LookupString it takes no null table. The text
// returned belongs to the table and must not be freed.
const char* TableLanguageCode(const StringTable* table) { return table->entries[0].text; }

// A linear search that stops at the id or at the end entry, whichever comes first. For example,
// TEXT_CAPTION from the US table with capacity 4 gives maxChars 3 and so "Set" and its NUL.
void LookupString(const StringTable* table, uint16_t id, char* buffer, uint32_t capacity) {
    if (!table) return;
    // Done before the search, so that the early return for an unknown id leaves an empty text and
    // not the buffer's old content.
    buffer[0] = 0;
    // Capacity 0 is handled apart because 0 - 1 would wrap to 4294967295 and lift the limit.
    uint32_t maxChars = capacity ? capacity - 1 : 0;
    const StringEntry* entry = &table->entries[1];  // past the header
    while (entry->id != id && entry->id != 0) ++entry;
    if (!entry->text) return;  // the end entry: id 0 never yields the header
    uint32_t n = 0;
    while (entry->text[n] && n < maxChars) {
        buffer[n] = entry->text[n];
        ++n;
    }
    buffer[n] = 0;
    // Runs on the text already cut to the buffer. It can only shorten it, so no second bounds
    // check is needed.
    ExpandTabEscapes(buffer);
}

// Any backslash directly before a t counts as an escape, so a text naming a path such as C:\temp
// would lose its backslash and t to a tab.
void ExpandTabEscapes(char* text) {
    for (char* p = text; *p; ++p) {
        // Reading p[1] stays inside the text: p[0] is not the NUL, so at least the NUL follows.
        if (p[0] != '\\' || p[1] != 't') continue;
        *p = '\t';
        // Moves the rest, NUL included, one place left over the t: the four characters a,
        // backslash, t, b become a, tab, b. The outer loop goes on right behind the tab, so
        // adjacent pairs are both replaced.
        for (char* q = p + 1; (q[0] = q[1]) != 0; ++q) {}
    }
}
