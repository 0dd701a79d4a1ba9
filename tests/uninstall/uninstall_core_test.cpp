// The data appended to the uninstaller as it reads it back, the decisions
// on registry values and shortcuts, and its texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "setup/core/string_tables.h"
#include "setup/core/uninstall_data.h"
#include "uninstall/uninstall_rules.h"

namespace {

// Texts below this index are written by Payload without a version count; the name at text i takes
// its versions from versions[i - 5].
constexpr size_t FIELD_COUNT = 5;  // product ID, group, class, the two keys; then the names

// Payload writes size before crc, so one version takes 8 bytes behind its name.
struct Version {
    uint32_t size, crc;
};

// Writes the low byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11. The
// cast keeps the low eight bits of each shifted value.
std::string Little32(uint32_t value) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift);
    return out;
}

// The fields, then each name with its versions (none unless given), as
// the packer writes them; an empty name ends the list.
std::string Payload(const std::vector<std::string>& texts, const std::vector<std::vector<Version>>& versions = {}) {
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The zero byte is added as a string of length one, because appending the literal "\0"
        // would add nothing.
        out += texts[i] + std::string(1, '\0');
        // Neither a field nor the empty name that ends the list is followed by a count, so a
        // complete payload ends with the zero byte of that empty name.
        if (i < FIELD_COUNT || texts[i].empty()) continue;
        const size_t n = i - FIELD_COUNT;
        const std::vector<Version> none;
        // Names past the end of versions get a count of 0. Payload(kGood) relies on this and
        // passes no versions at all.
        const std::vector<Version>& of = n < versions.size() ? versions[n] : none;
        // The count is one byte, so a name can carry at most 255 versions here.
        out += static_cast<char>(of.size());
        for (const Version& v : of) out += Little32(v.size) + Little32(v.crc);
    }
    return out;
}

// Lays out the size in four bytes, low byte first, then the signature. The signature is copied by
// length, not as text, because the image bytes passed below contain zeros; a caller must hand over
// at least UNINSTALL_SIGNATURE_SIZE bytes.
std::vector<uint8_t> Footer(uint32_t size, const char* signature = UNINSTALL_SIGNATURE) {
    std::vector<uint8_t> out(UNINSTALL_FOOTER_SIZE);
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(size >> (8 * i));
    memcpy(&out[4], signature, UNINSTALL_SIGNATURE_SIZE);
    return out;
}

const std::vector<std::string> kGood = {"KNO",
                                        "Kelmora Notes",
                                        "KelmoraNotesMain",
                                        "Software\\Kelmora",
                                        "SOFTWARE\\Uninstall\\Kelmora Notes",
                                        "KNotes.exe",
                                        "NotesEd.dll",
                                        "UnInst.exe",
                                        ""};

}  // namespace

TEST(UninstallData, TheFooterAnnouncesAPayloadThatFitsTheFile) {
    struct Case {
        std::vector<uint8_t> footer;
        uint64_t fileSize;
        uint32_t want;
    };
    const Case cases[] = {
        {Footer(100), 1000, 100},
        {Footer(988), 1000, 988},  // the payload right behind offset 0
        {Footer(989), 1000, 0},    // more than the file holds before the footer
        {Footer(100), 11, 0},      // a file shorter than a footer
        {Footer(0), 1000, 0},
        {Footer(UNINSTALL_MAX_PAYLOAD + 1), 1u << 24, 0},
        {Footer(100, "SKUNINS1"), 1000, 0},  // another format version: no versions of the files
        {Footer(100, "SKUNINS3"), 1000, 0},
        {Footer(100, "MZ\x90\0\3\0\0\0"), 1000, 0},  // the image's own last bytes
    };
    for (const Case& c : cases) EXPECT_EQ(UninstallPayloadSize(c.footer.data(), c.fileSize), c.want) << c.fileSize;
    // The packer refuses an uninstaller that carries data of any version.
    EXPECT_TRUE(CarriesUninstallData(Footer(100, "SKUNINS1").data(), 1000));
    EXPECT_TRUE(CarriesUninstallData(Footer(100).data(), 1000));
    EXPECT_FALSE(CarriesUninstallData(Footer(100, "MZ\x90\0\3\0\0\0").data(), 1000));
    EXPECT_FALSE(CarriesUninstallData(Footer(100).data(), 11));
}

// A file is the setup's when its size and CRC-32 are one of its name's
// versions; the size alone says whether it is worth reading.
TEST(UninstallData, VersionsOfEachName) {
    const std::vector<std::string> texts = {"KNO",        "Kelmora Notes", "",           "", "",
                                            "KNotes.exe", "ReadMe.txt",    "UnInst.exe", ""};
    const std::string payload = Payload(texts, {{{28160, 0x11111111}, {27648, 0x22222222}}, {{680, 0xCAFEF00D}}, {}});
    UninstallData data;
    ASSERT_EQ(ParseUninstallPayload(payload.data(), static_cast<uint32_t>(payload.size()), &data), 1);
    const char* program = data.names;
    const char* readMe = NextUninstallName(program);
    const char* own = NextUninstallName(readMe);
    EXPECT_STREQ(readMe, "ReadMe.txt");
    EXPECT_STREQ(own, "UnInst.exe");
    EXPECT_EQ(*NextUninstallName(own), '\0');
    EXPECT_EQ(UninstallVersionCount(program), 2u);
    EXPECT_EQ(UninstallVersionCount(own), 0u);
    const struct {
        const char* name;
        uint64_t size;
        uint32_t crc;
        bool sizeMatches, matches;
    } cases[] = {
        {program, 28160, 0x11111111, true, true},   // the XP edition's
        {program, 27648, 0x22222222, true, true},   // the other edition's
        {program, 28160, 0x22222222, true, false},  // a size of one, the CRC of the other
        {program, 28161, 0x11111111, false, false},
        {readMe, 680, 0xCAFEF00D, true, true},
        {readMe, 680, 0xCAFEF00E, true, false},  // changed by its user
        {readMe, 680 + (uint64_t{1} << 32), 0xCAFEF00D, false, false},
        {own, 0, 0, false, false},  // no version: never the setup's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        EXPECT_EQ(IsUninstallVersion(c.name, c.size, nullptr), c.sizeMatches);
        EXPECT_EQ(IsUninstallVersion(c.name, c.size, &c.crc), c.matches);
    }
}

TEST(UninstallData, PayloadGivesTheFieldsAndTheNames) {
    const std::string payload = Payload(kGood);
    UninstallData data;
    ASSERT_EQ(ParseUninstallPayload(payload.data(), static_cast<uint32_t>(payload.size()), &data), 1);
    EXPECT_STREQ(data.productId, "KNO");
    EXPECT_STREQ(data.groupName, "Kelmora Notes");
    EXPECT_STREQ(data.windowClass, "KelmoraNotesMain");
    EXPECT_STREQ(data.installLocationKey, "Software\\Kelmora");
    EXPECT_STREQ(data.uninstallKey, "SOFTWARE\\Uninstall\\Kelmora Notes");
    std::vector<std::string> names;
    // The usual walk over the names: it ends at the empty name, which is neither collected here
    // nor included in nameCount.
    for (const char* n = data.names; *n; n = NextUninstallName(n)) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"KNotes.exe", "NotesEd.dll", "UnInst.exe"}));
    EXPECT_EQ(data.nameCount, 3u);

    // No product ID, no group, no names: nothing to walk, still valid.
    const std::string empty = Payload({"", "", "", "", "", ""});
    // The payload is six zero bytes: five empty fields and the empty name. It is parsed into the
    // same data as before, so nameCount has to drop from 3 to 0 instead of keeping its old value.
    ASSERT_EQ(ParseUninstallPayload(empty.data(), static_cast<uint32_t>(empty.size()), &data), 1);
    EXPECT_EQ(data.nameCount, 0u);
    EXPECT_EQ(data.names[0], '\0');
}

TEST(UninstallData, MalformedPayloadsAreRefused) {
    std::vector<std::pair<std::string, std::string>> cases;
    const std::string good = Payload(kGood);
    cases.push_back({"list end missing", good.substr(0, good.size() - 1)});
    cases.push_back({"cut inside a name", good.substr(0, good.size() - 4)});
    cases.push_back({"cut inside the fields", good.substr(0, 10)});
    cases.push_back({"bytes behind the list", good + "x"});
    std::vector<std::string> texts = kGood;
    texts[0] = "KNOT";  // a product ID of 4 characters
    cases.push_back({"product ID too long", Payload(texts)});
    texts = kGood;
    texts[1] = std::string(32, 'g');
    cases.push_back({"group name too long", Payload(texts)});
    texts = kGood;
    texts[5] = std::string(260, 'n');
    cases.push_back({"name longer than a path", Payload(texts)});
    texts = kGood;
    const std::string versioned = Payload(texts, {{{1, 2}, {3, 4}}});
    const size_t versionsEnd = versioned.find("NotesEd.dll");
    cases.push_back({"cut inside a name's versions", versioned.substr(0, versionsEnd - 3)});
    cases.push_back({"a count of more versions than follow", Payload({"", "", "", "", ""}) +
                                                                 std::string("a.txt\0\2", 7) + Little32(1) +
                                                                 Little32(2) + std::string(1, '\0')});
    for (const auto& c : cases) {
        UninstallData data;
        EXPECT_EQ(ParseUninstallPayload(c.second.data(), static_cast<uint32_t>(c.second.size()), &data), 0) << c.first;
    }
}

// Data that parses is still checked before anything is removed: a name
// that is no single file name, or keys other than the setup's own, could
// point the uninstaller at anything on the machine.
TEST(UninstallData, EveryNameGroupIdAndKeyIsChecked) {
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelmora Notes";
    const std::vector<std::string> good = {"KNO", "Kelmora Notes", "KelmoraNotesMain", "Software\\Kelmora",
                                           key,   "KNotes.exe",    "UnInst.exe",       ""};
    const struct {
        const char* what;
        size_t field;  // index into good
        std::string value;
        UninstallDataCheck want;
    } cases[] = {
        {"as the packer writes it", 0, "KNO", UNINSTALL_DATA_OK},
        {"no product ID", 0, "", UNINSTALL_DATA_OK},
        {"no install-location key", 3, "", UNINSTALL_DATA_OK},
        {"the vendor's own key", 3, "Software\\Harbor Works", UNINSTALL_DATA_OK},
        {"parent folder", 5, "..", UNINSTALL_DATA_BAD_NAME},
        {"this folder", 5, ".", UNINSTALL_DATA_BAD_NAME},
        {"relative path", 5, "..\\boot.ini", UNINSTALL_DATA_BAD_NAME},
        {"absolute path", 5, "\\Windows\\win.ini", UNINSTALL_DATA_BAD_NAME},
        {"drive letter", 5, "C:\\Windows\\win.ini", UNINSTALL_DATA_BAD_NAME},
        {"drive-relative", 5, "C:win.ini", UNINSTALL_DATA_BAD_NAME},
        {"slash inside", 6, "sub/KNotes.exe", UNINSTALL_DATA_BAD_NAME},
        {"backslash inside", 6, "sub\\KNotes.exe", UNINSTALL_DATA_BAD_NAME},
        {"device name", 6, "NUL.txt", UNINSTALL_DATA_BAD_NAME},
        {"port with a superscript", 6, "COM\xB9", UNINSTALL_DATA_BAD_NAME},
        {"trailing dot", 6, "KNotes.exe.", UNINSTALL_DATA_BAD_NAME},
        {"wildcard", 6, "*.exe", UNINSTALL_DATA_BAD_NAME},
        {"stream", 6, "KNotes.exe::$DATA", UNINSTALL_DATA_BAD_NAME},
        {"group leading out", 1, "..\\Startup", UNINSTALL_DATA_BAD_GROUP},
        {"group with a drive", 1, "C:\\Notes", UNINSTALL_DATA_BAD_GROUP},
        {"rooted group", 1, "\\Notes", UNINSTALL_DATA_BAD_GROUP},
        {"product ID with a separator", 0, "K\\O", UNINSTALL_DATA_BAD_ID},
        {"product ID as a device", 0, "AUX", UNINSTALL_DATA_BAD_ID},
        {"another install-location key", 3, "Software\\Microsoft", UNINSTALL_DATA_BAD_KEY},
        {"a key below a vendor's", 3, "Software\\Harbor\\Notes", UNINSTALL_DATA_BAD_KEY},
        {"another uninstall key", 4, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other",
         UNINSTALL_DATA_BAD_KEY},
        {"uninstall key of the whole list", 4, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\",
         UNINSTALL_DATA_BAD_KEY},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts = good;
        texts[c.field] = c.value;
        const std::string payload = Payload(texts);
        UninstallData data;
        ASSERT_EQ(ParseUninstallPayload(payload.data(), static_cast<uint32_t>(payload.size()), &data), 1) << c.what;
        EXPECT_EQ(CheckUninstallData(&data), c.want) << c.what;
    }
    // Without a group there is no uninstall key to name.
    std::vector<std::string> texts = good;
    texts[1] = "";
    const std::string payload = Payload(texts);
    UninstallData data;
    ASSERT_EQ(ParseUninstallPayload(payload.data(), static_cast<uint32_t>(payload.size()), &data), 1);
    EXPECT_EQ(CheckUninstallData(&data), UNINSTALL_DATA_BAD_KEY);
}

// A setup reads the data of the UnInst.exe in its destination to clean up
// after the previous version: only data of its own product (the same
// uninstall entry) that passes the checks counts.
TEST(UninstallData, APreviousVersionIsTheSameProductsAndSound) {
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelmora Notes";
    const struct {
        const char* what;
        std::string dataGroup, setupGroup, name;
        bool want;
    } cases[] = {
        {"the same group", "Kelmora Notes", "Kelmora Notes", "Ports.dat", true},
        {"the group in another case", "Kelmora Notes", "KELMORA NOTES", "Ports.dat", true},
        {"another product", "Kelmora Notes", "Harbor Charts", "Ports.dat", false},
        {"a setup without a group", "Kelmora Notes", "", "Ports.dat", false},
        {"data that fails the checks", "Kelmora Notes", "Kelmora Notes", "..\\Ports.dat", false},
    };
    for (const auto& c : cases) {
        const std::string payload =
            Payload({"KNO", c.dataGroup, "KelmoraNotesMain", "Software\\Kelmora", key, c.name, "UnInst.exe", ""});
        UninstallData data;
        ASSERT_EQ(ParseUninstallPayload(payload.data(), static_cast<uint32_t>(payload.size()), &data), 1) << c.what;
        EXPECT_EQ(DescribesProduct(&data, c.setupGroup.c_str()), c.want) << c.what;
    }
}

TEST(UninstallRules, SameFolderFoldsCaseSeparatorsAndTrailingSeparators) {
    struct Case {
        const char* a;
        const char* b;
        int same;
    };
    // SameFolder compares lengths without trailing separators first. "C:\" keeps its root
    // separator and counts 3 against 2 for "C:", so they differ, while "c:\\" with two separators
    // is also cut to 3 and matches. A lone separator counts 1, an empty path 0, which never
    // matches.
    const Case cases[] = {
        {"C:\\Program Files\\Kelmora Notes", "C:\\Program Files\\Kelmora Notes", 1},
        {"c:\\program files\\KELMORA NOTES\\", "C:\\Program Files\\Kelmora Notes", 1},
        {"C:/Program Files/Kelmora Notes/", "C:\\Program Files\\Kelmora Notes", 1},
        {"C:\\", "C:", 0},
        {"C:\\", "c:\\\\", 1},
        {"C:\\Program Files\\Kelmora Notes 2", "C:\\Program Files\\Kelmora Notes", 0},
        {"D:\\Program Files\\Kelmora Notes", "C:\\Program Files\\Kelmora Notes", 0},
        {"C:\\Programme\\Kelmora Notizen", "C:\\PROGRAMME\\KELMORA NOTIZEN", 1},
        {"C:\\Caf\xE9", "C:\\CAF\xC9", 0},  // only ASCII letters are folded
        {"", "", 0},
        {"\\", "/", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(SameFolder(c.a, c.b), c.same) << c.a << " | " << c.b;
}

TEST(UninstallRules, TheUninstallCommandNamesTheFolderQuotedOrNot) {
    // Quotes and arguments are left out of the folder, and the space in an unquoted "Program
    // Files" does not end the path. A program in a drive root gives "C:\" with its separator; a
    // bare file name gives an empty folder.
    const struct {
        const char* command;
        const char* folder;
    } cases[] = {
        {"C:\\Program Files\\Kelmora Notes\\UnInst.exe", "C:\\Program Files\\Kelmora Notes"},
        {"\"C:\\Program Files\\Kelmora Notes\\UnInst.exe\"", "C:\\Program Files\\Kelmora Notes"},
        {"\"C:\\Program Files\\Kelmora Notes\\UnInst.exe\" /S", "C:\\Program Files\\Kelmora Notes"},
        {"C:\\UnInst.exe", "C:\\"},
        {"UnInst.exe", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        char folder[260];
        UninstallCommandFolder(c.command, folder, sizeof folder);
        EXPECT_STREQ(folder, c.folder) << c.command;
    }
    EXPECT_EQ(LiesDirectlyIn("C:\\Dest\\KNotes.exe", "c:\\dest\\"), 1);
    // Unlike LiesInside, a file in a subfolder does not count.
    EXPECT_EQ(LiesDirectlyIn("C:\\Dest\\sub\\KNotes.exe", "C:\\Dest"), 0);
    EXPECT_EQ(LiesDirectlyIn("C:\\Other\\KNotes.exe", "C:\\Dest"), 0);
    EXPECT_EQ(LiesDirectlyIn("", "C:\\Dest"), 0);
}

TEST(UninstallTexts, EveryTextInEveryLanguageWithItsPlaceholders) {
    // The texts go through wsprintfA with one value: a text must hold
    // exactly the placeholders it is given.
    const struct {
        uint16_t id;
        int placeholders;
    } ids[] = {
        {UNINSTALL_TEXT_CAPTION, 0},  {UNINSTALL_TEXT_CONFIRM, 1},   {UNINSTALL_TEXT_REMOVED, 1},
        {UNINSTALL_TEXT_KEPT, 1},     {UNINSTALL_TEXT_LEFT, 0},      {UNINSTALL_TEXT_NO_DATA, 0},
        {UNINSTALL_TEXT_BAD_DATA, 0}, {UNINSTALL_TEXT_KEPT_FILE, 1}, {UNINSTALL_TEXT_ANOTHER_SETUP, 1},
        {UNINSTALL_TEXT_RESTART, 0},
    };
    static_assert(sizeof(ids) / sizeof(ids[0]) == UNINSTALL_TEXT_COUNT, "one row per text");
    for (int t = 0; UninstallTables[t]; ++t) {
        for (const auto& row : ids) {
            char text[1024];
            LookupString(UninstallTables[t], row.id, text, sizeof text);
            SCOPED_TRACE(std::string(TableLanguageCode(UninstallTables[t])) + " " + std::to_string(row.id));
            EXPECT_NE(text[0], '\0');
            int percents = 0;
            for (const char* p = text; (p = strchr(p, '%')) != nullptr; ++p) {
                EXPECT_EQ(p[1], 's');
                percents++;
            }
            EXPECT_EQ(percents, row.placeholders);
        }
    }
    EXPECT_EQ(UninstallTables[3], nullptr);
}

// The uninstaller's two switches, read by the setup's rules; the setup's
// other switches are refused by name.
TEST(UninstallCommandLine, SilentAndTheLogOnly) {
    const struct {
        const char* arguments;
        bool understood, silent;
        const char* log;
        const char* offending;
    } cases[] = {
        {"", true, false, "", ""},
        {"/S", true, true, "", ""},
        {"/s \"/LOG=C:\\un log.txt\"", true, true, "C:\\un log.txt", ""},
        {"/LOG=\"C:\\un.txt\" /S", true, true, "C:\\un.txt", ""},
        {"/S /S", false, true, "", "/S"},
        {"/quiet", false, false, "", "/quiet"},
        {"/S /PASSIVE", false, true, "", "/PASSIVE"},
        {"/S /D=C:\\x", false, true, "", "/D="},
        {"/LANG=DE", false, false, "", "/LANG="},
        {"/?", false, false, "", "/?"},
    };
    for (const auto& c : cases) {
        UninstallCommandLine line;
        EXPECT_EQ(ParseUninstallCommandLine(c.arguments, &line), c.understood) << c.arguments;
        EXPECT_EQ(line.silent, c.silent) << c.arguments;
        EXPECT_STREQ(line.logPath, c.log) << c.arguments;
        EXPECT_STREQ(line.offending, c.offending) << c.arguments;
    }
}

TEST(UninstallTexts, ChosenByTheSystemLanguageAsTheSetupChooses) {
    // The low ten bits of a Windows language ID give the language, the rest the region: 0x0C07 and
    // 0x1407 both reduce to 0x07, German, and 0x0810 to 0x10, Italian. Other languages, such as
    // French 0x040C, and the ID 0 fall back to US.
    const struct {
        uint16_t languageId;
        const char* code;
    } cases[] = {{0x0407, "DE"}, {0x0C07, "DE"}, {0x1407, "DE"}, {0x0410, "IT"},
                 {0x0810, "IT"}, {0x0409, "US"}, {0x040C, "US"}, {0x0000, "US"}};
    for (const auto& c : cases)
        EXPECT_STREQ(TableLanguageCode(UninstallTableFor(c.languageId)), c.code) << std::hex << c.languageId;
}
