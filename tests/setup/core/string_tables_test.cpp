// The three string tables by id, the lookup's bounds and the tab escapes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setup/core/string_tables.h"

namespace {

// Holds the expected wording of the string tables and checks the real ones against it, by lookup
// and by raw entry position. The rows of kTexts serve both ways: their texts are what LookupString
// must return, and their order is the order the entries must have. The remaining tests pin down
// the non-ASCII bytes, the dialog's id list, what a lookup does with small capacities, unknown ids
// and a null table, and the in-place tab expansion.
struct TextRow {
    uint16_t id;
    const char* us;
    // A hex escape takes in every hex digit that follows it, so "\xE4digt" would swallow the d.
    // That is why literals in the rows are broken after such bytes.
    const char* de;
    const char* it;
};

// Every text in every language, in table order (Windows-1252 bytes).
const TextRow kTexts[] = {
    {1000, "Setup", "Installation", "Installazione"},
    {99, "&OK", "&OK", "&OK"},
    {2, "Cancel", "Abbruch", "Annulla"},
    {1010, "Language", "Sprache", "Lingua"},
    {1031, "Destination folder", "Zielpfad:", "Destinazione"},
    {1041, "Put entry to Start Menu", "Programmgruppe erstellen", "Crea collegamento nel menu Programmi"},
    {1042, "Create a Desktop icon", "Desktop-Symbol anlegen", "Crea un collegamento sul desktop"},
    {1043, "Create a Quick Launch icon", "Symbol in der Schnellstartleiste anlegen",
     "Crea un collegamento nel Quick Launch"},
    {2001, "English", "Englisch", "English"},
    {2002, "German", "Deutsch", "German"},
    {3001, "Broken file, please download again.",
     "Datei besch\xE4"
     "digt, bitte neu downloaden.",
     "File danneggiato, esegui di nuovo il download."},
    {3000, " has been successfully installed.", " wurde erfolgreich installiert.",
     " \xE8 stato installato correttamente."},
    {3002, "Please enter the full path of the destination folder (C:\\... or \\\\server\\share\\...).",
     "Bitte geben Sie den vollst\xE4"
     "ndigen Pfad des Zielordners an (C:\\... oder \\\\Server\\Freigabe\\...).",
     "Indicare il percorso completo della cartella di destinazione (C:\\... o \\\\server\\condivisione\\...)."},
    {3003,
     "The destination folder (or a folder above it) is a junction or symbolic link. Please choose another folder.",
     "Der Zielordner (oder ein Ordner dar\xFC"
     "ber) ist eine Verzeichnisverbindung oder symbolische Verkn\xFC"
     "pfung. Bitte w\xE4"
     "hlen Sie einen anderen Ordner.",
     "La cartella di destinazione (o una cartella superiore) \xE8 una giunzione o un collegamento simbolico. "
     "Scegliere un'altra cartella."},
    {3004, "Please close %s, then press Retry.",
     "Bitte schlie\xDF"
     "en Sie %s und klicken Sie dann auf \x84"
     "Wiederholen\x93"
     ".",
     "Chiudere %s, quindi fare clic su Riprova."},
    {3005, "%s %s is installed. Replace it with the older version %s?",
     "%s %s ist installiert. Soll es durch die \xE4"
     "ltere Version %s ersetzt werden?",
     "%s %s \xE8 installato. Sostituirlo con la versione precedente %s?"},
    {3006, "Another setup of %s is running.",
     "Eine andere Installation von %s l\xE4"
     "uft bereits.",
     "\xC8 gi\xE0 in corso un'altra installazione di %s."},
    {3007, "Some files are still in use: the installation is finished when Windows restarts.",
     "Einige Dateien werden noch verwendet: Die Installation wird beim n\xE4"
     "chsten Neustart von Windows abgeschlossen.",
     "Alcuni file sono ancora in uso: l'installazione verr\xE0 completata al prossimo riavvio di Windows."},
    {3008, "Another product is installed in this folder.", "In diesem Ordner ist ein anderes Produkt installiert.",
     "In questa cartella \xE8 installato un altro prodotto."},
    {136, "Select &all", "Alles &markieren", "Seleziona tutto"},
    {137, "&Deselect all", "Markierung &aufheben", "Deseleziona tutto"},
    {138, "&Invert selection", "Markierung &umkehren", "Inverti selezione"},
};
// The layout test indexes kTexts up to STRING_TEXT_COUNT, so a missing row would make it read past
// the array, and a surplus one would never be compared there.
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == STRING_TEXT_COUNT, "one row per text");

// Looks a text up in a buffer full of 'Z', so a missing terminator or an unwritten result can't
// pass for an empty string. The table must not be null: LookupString would then write nothing, and
// the return would read on past the buffer. Capacity may be at most the buffer's 512 bytes.
std::string Lookup(const StringTable* table, uint16_t id, uint32_t capacity = 259) {
    char buffer[512];
    memset(buffer, 'Z', sizeof(buffer));
    LookupString(table, id, buffer, capacity);
    return buffer;
}

TEST(StringTables, EveryTextInAllThreeLanguages) {
    for (const TextRow& row : kTexts) {
        EXPECT_EQ(Lookup(&StringTableUS, row.id), row.us) << "US " << row.id;
        EXPECT_EQ(Lookup(&StringTableDE, row.id), row.de) << "DE " << row.id;
        EXPECT_EQ(Lookup(&StringTableIT, row.id), row.it) << "IT " << row.id;
    }
}

// Each table is a header entry with id 0 and the language code as its text, then the texts, then
// an end entry with id 0 and a null text. Text i of kTexts therefore sits at entry i + 1.
TEST(StringTables, LayoutHeaderOrderAndEnd) {
    const StringTable* expected[] = {&StringTableUS, &StringTableDE, &StringTableIT};
    const char* codes[] = {"US", "DE", "IT"};
    for (int t = 0; t < 3; ++t) {
        const StringTable* table = StringTables[t];
        // Stops here on a mismatch, because the next lines dereference the table.
        ASSERT_EQ(table, expected[t]);
        EXPECT_EQ(table->entries[0].id, 0);
        EXPECT_STREQ(table->entries[0].text, codes[t]);
        EXPECT_STREQ(TableLanguageCode(table), codes[t]);
        for (int i = 0; i < STRING_TEXT_COUNT; ++i)
            EXPECT_EQ(table->entries[i + 1].id, kTexts[i].id) << codes[t] << " entry " << i;
        EXPECT_EQ(table->entries[STRING_TEXT_COUNT + 1].id, 0);
        const char* end = table->entries[STRING_TEXT_COUNT + 1].text;  // by value: the entries are packed
        EXPECT_EQ(end, nullptr);
    }
    // The list of tables ends with a null pointer, which the loop in the Windows1252Bytes test
    // relies on to stop.
    EXPECT_EQ(StringTables[3], nullptr);
}

TEST(StringTables, Windows1252Bytes) {
    // The only non-ASCII bytes are a and u umlaut (E4, FC), e grave (E8, C8
    // capital), a grave (E0), sharp s (DF) and the German quotation marks
    // (84, 93), one byte each.
    int umlauts = 0, graves = 0, aGraves = 0;
    for (int t = 0; StringTables[t]; ++t) {
        // Starts at 1 to leave out the header, whose text is the language code.
        for (int i = 1; i <= STRING_TEXT_COUNT; ++i) {
            for (const char* p = StringTables[t]->entries[i].text; *p; ++p) {
                // Where char is signed, 0xE4 would be negative and the test below would skip it as
                // ASCII.
                const uint8_t byte = uint8_t(*p);
                if (byte < 0x80) continue;
                const bool known = byte == 0xE4 || byte == 0xFC || byte == 0xE8 || byte == 0xC8 || byte == 0xE0 ||
                                   byte == 0xDF || byte == 0x84 || byte == 0x93;
                EXPECT_TRUE(known) << std::hex << int(byte);
                // Each comparison adds 1 or 0. The totals run over all the tables together, so
                // rewording a text with one of these letters means changing the expected counts
                // too. Sharp s and the quotation marks are accepted but not counted.
                umlauts += byte == 0xE4 || byte == 0xFC;
                graves += byte == 0xE8 || byte == 0xC8;
                aGraves += byte == 0xE0;
            }
        }
    }
    // "beschädigt", "vollständigen", "darüber", "Verknüpfung", "wählen",
    // "ältere", "läuft", "nächsten"
    EXPECT_EQ(umlauts, 8);
    // "è stato", "è una giunzione", "è installato" twice, "È già"
    EXPECT_EQ(graves, 5);
    EXPECT_EQ(aGraves, 2);  // "già", "verrà"
}

TEST(StringTables, DialogTextIds) {
    // The first id is the dialog's caption; each later one names both a text and the control that
    // receives it. The closing 0 ends the list, so it is compared as well.
    const uint16_t expected[] = {1000, 99, 2, 1031, 1041, 1042, 1043, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(DialogTextIds[i], expected[i]) << i;
}

TEST(LookupString, BoundsAndMissingIds) {
    const struct {
        uint16_t id;
        // Capacity counts the terminator: 10 gives nine characters of the text, and "Setup" needs
        // 6. Even at 0 the buffer must have room for one byte.
        uint32_t capacity;
        const char* expected;
    } cases[] = {
        {3000, 10, " has been"},  // nine characters
        {3000, 1, ""},
        {3000, 0, ""},  // the first byte is still written
        {0, 259, ""},   // the header is never returned
        {5, 259, ""},
        {1000, 6, "Setup"},  // exactly fits
        {1000, 5, "Setu"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lookup(&StringTableUS, c.id, c.capacity), c.expected) << c.id << " cap " << c.capacity;
}

TEST(LookupString, WritesNothingPastTheText) {
    char buffer[32];
    memset(buffer, 'Z', sizeof(buffer));
    LookupString(&StringTableUS, 3000, buffer, 10);
    // The terminator takes the last byte that capacity 10 allows, index 9; everything from index
    // 10 on must keep its fill.
    EXPECT_EQ(buffer[9], 0);
    for (int i = 10; i < 32; ++i) ASSERT_EQ(buffer[i], 'Z');
}

// Unlike an unknown id, which empties the buffer, a null table leaves the old contents, so a
// caller who may pass one has to initialise the buffer first.
TEST(LookupString, NullTableLeavesBufferUntouched) {
    char buffer[8] = "keep";
    LookupString(nullptr, 1000, buffer, 8);
    EXPECT_STREQ(buffer, "keep");
}

// A backslash has no escape of its own: in two backslashes and a t, the first stays and the second
// joins the t to make a tab. A backslash before another character, or at the end, is kept.
TEST(ExpandTabEscapes, BackslashTBecomesTab) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\\tb", "a\tb"},          {"\\t\\t", "\t\t"}, {"\\\\t", "\\\t"},
        {"no escape", "no escape"}, {"\\", "\\"},       {"t\\", "t\\"},
        {"\\x\\t", "\\x\t"},        {"", ""},           {"\\tt", "\tt"},
    };
    for (const auto& c : cases) {
        char buffer[32];
        // The expansion edits its argument in place, so it needs a writable copy instead of the
        // literal. The text can only shrink, as two characters become one.
        strcpy(buffer, c.in);
        ExpandTabEscapes(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

}  // namespace
