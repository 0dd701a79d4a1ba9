#include "setup/core/interface_language.h"
#include "setup/core/string_tables.h"
#include "uninstall/uninstall_rules.h"

// Windows-1252 escapes as in the setup's tables: "\xFC" u umlaut, "\xE4" a
// umlaut, "\xDF" sharp s, "\xE8" e grave, "\xC8" capital E grave, "\xE0" a grave,
// "\xF2" o grave; a string break follows each escape.

const StringTable UninstallTableUS = {{
    {0, "US"},
    {UNINSTALL_TEXT_CAPTION, "Uninstall"},
    {UNINSTALL_TEXT_CONFIRM, "Remove %s and its shortcuts from this computer?"},
    {UNINSTALL_TEXT_REMOVED, "%s has been removed."},
    {UNINSTALL_TEXT_KEPT, "Files that the setup did not install remain in %s."},
    {UNINSTALL_TEXT_LEFT,
     "Some files are in use and could not be removed. Close the program and run the "
     "uninstaller again."},
    {UNINSTALL_TEXT_NO_DATA, "This uninstaller knows no product: setupkit pack adds what it removes."},
    {UNINSTALL_TEXT_BAD_DATA,
     "The uninstaller's product data is damaged or has been altered. Nothing has been "
     "removed."},
    {UNINSTALL_TEXT_KEPT_FILE, "Kept %s: it differs from the file the setup installed."},
    {UNINSTALL_TEXT_ANOTHER_SETUP, "Another setup of %s is running."},
    {UNINSTALL_TEXT_RESTART, "Some files are still in use: they are removed when Windows restarts."},
    {0, nullptr},
}};

const StringTable UninstallTableDE = {{
    {0, "DE"},
    {UNINSTALL_TEXT_CAPTION, "Deinstallation"},
    {UNINSTALL_TEXT_CONFIRM,
     "%s und seine Verkn\xFC"
     "pfungen von diesem Computer entfernen?"},
    {UNINSTALL_TEXT_REMOVED, "%s wurde entfernt."},
    {UNINSTALL_TEXT_KEPT, "Dateien, die nicht von der Installation stammen, bleiben in %s."},
    {UNINSTALL_TEXT_LEFT,
     "Einige Dateien sind in Gebrauch und konnten nicht entfernt werden. Schlie\xDF"
     "en "
     "Sie das Programm und starten Sie die Deinstallation erneut."},
    {UNINSTALL_TEXT_NO_DATA,
     "Dieses Deinstallationsprogramm kennt kein Produkt: setupkit pack f\xFC"
     "gt hinzu, "
     "was es entfernt."},
    {UNINSTALL_TEXT_BAD_DATA,
     "Die Produktdaten des Deinstallationsprogramms sind besch\xE4"
     "digt oder wurden "
     "ver\xE4"
     "ndert. Es wurde nichts entfernt."},
    {UNINSTALL_TEXT_KEPT_FILE, "%s wurde behalten: Die Datei unterscheidet sich von der installierten."},
    {UNINSTALL_TEXT_ANOTHER_SETUP,
     "Eine andere Installation von %s l\xE4"
     "uft bereits."},
    {UNINSTALL_TEXT_RESTART,
     "Einige Dateien werden noch verwendet: Sie werden beim n\xE4"
     "chsten Neustart von Windows entfernt."},
    {0, nullptr},
}};

const StringTable UninstallTableIT = {{
    {0, "IT"},
    {UNINSTALL_TEXT_CAPTION, "Disinstallazione"},
    {UNINSTALL_TEXT_CONFIRM, "Rimuovere %s e i suoi collegamenti da questo computer?"},
    {UNINSTALL_TEXT_REMOVED,
     "%s \xE8"
     " stato rimosso."},
    {UNINSTALL_TEXT_KEPT, "I file non installati dal setup restano in %s."},
    {UNINSTALL_TEXT_LEFT,
     "Alcuni file sono in uso e non sono stati rimossi. Chiudere il programma ed eseguire "
     "di nuovo la disinstallazione."},
    {UNINSTALL_TEXT_NO_DATA,
     "Questo programma di disinstallazione non conosce alcun prodotto: setupkit pack "
     "aggiunge ci\xF2"
     " che rimuove."},
    {UNINSTALL_TEXT_BAD_DATA,
     "I dati del prodotto del programma di disinstallazione sono danneggiati o sono stati "
     "modificati. Non \xE8"
     " stato rimosso nulla."},
    {UNINSTALL_TEXT_KEPT_FILE,
     "%s \xE8"
     " stato mantenuto: \xE8"
     " diverso dal file installato dal setup."},
    {UNINSTALL_TEXT_ANOTHER_SETUP,
     "\xC8"
     " gi\xE0"
     " in corso un'altra installazione di %s."},
    {UNINSTALL_TEXT_RESTART, "Alcuni file sono ancora in uso: verranno rimossi al prossimo riavvio di Windows."},
    {0, nullptr},
}};

const StringTable* const UninstallTables[4] = {&UninstallTableUS, &UninstallTableDE, &UninstallTableIT, nullptr};

const StringTable* UninstallTableFor(uint16_t systemLanguageId) {
    char code[3];
    LanguageCodeForId(systemLanguageId, code);
    const StringTable* table = FindStringTableIn(UninstallTables, code);
    // A code that matches no table gives null, which becomes US, so the caller can use the result
    // unchecked.
    return table ? table : UninstallTables[0];
}
