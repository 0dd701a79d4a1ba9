// The pre-scan: classification, base name, the three parsers and the whole
// callback protocol over a real (stored) archive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/extract.h"
#include "setup/core/prescan.h"
#include "setup/core/state.h"
#include "support/archive_writer.h"

namespace {

SetupState FreshState() {
    SetupState state;
    ResetSetupState(&state);
    return state;
}

TEST(ClassifyScanEntry, TestsInOrder) {
    const struct {
        const char* name;
        uint8_t tag;
    } cases[] = {
        {"ab", SCAN_SKIP},
        {"abcd", SCAN_SKIP},
        {".INF", SCAN_SKIP},
        {"a.INF", SCAN_INF},
        {"xp\\SETUP.inf", SCAN_INF},
        {"9x/a.Inf", SCAN_INF},
        {"file_id.diz", SCAN_DESCRIPTION},
        {"FILE_ID.DIZ", SCAN_DESCRIPTION},
        {"docs\\FILE_ID.DIZ", SCAN_SKIP},
        {"FILE_ID.DIZ.txt", SCAN_SKIP},
        {"Prog_de.LNG", SCAN_LANGUAGE},
        {"xp\\prog_fr.lng", SCAN_LANGUAGE},
        {"x.LNG", SCAN_LANGUAGE},
        {".LNG", SCAN_SKIP},
        {"readme.txt", SCAN_SKIP},
        {"setup.inf.bak", SCAN_SKIP},
        {"", SCAN_SKIP},
    };
    for (const auto& c : cases) {
        SetupState state = FreshState();
        char name[260];
        strcpy(name, c.name);
        EXPECT_EQ(ClassifyScanEntry(&state, name), c.tag) << c.name;
        EXPECT_EQ(uint8_t(name[0]), c.tag) << c.name;
        if (c.tag == SCAN_LANGUAGE) {
            EXPECT_STRNE(state.languageBaseName, "") << c.name;
        } else {
            EXPECT_STREQ(state.languageBaseName, "") << c.name;
        }
    }
}

TEST(LanguageBaseName, FirstLanguageFileDecides) {
    const struct {
        std::vector<std::string> names;
        std::string base;
    } cases[] = {
        {{"xp\\Prog_fr.lng", "Other_de.LNG"}, "Prog"},
        {{"Ab_de.LNG"}, "Ab"},
        {{"_de.LNG"}, "_de.LNG"},  // seven characters stay whole
        {{"x.LNG"}, "x.LNG"},
        {{"ab_de.LNG"}, "ab"},
        {{"readme.txt", "a.inf", "P_de.LNG"}, "P"},
        // 40 characters: cut to 31 first, then 7 off the cut text.
        {{"dir/" + std::string(33, 'N') + "_de.LNG"}, std::string(24, 'N')},
    };
    for (const auto& c : cases) {
        SetupState state = FreshState();
        for (const std::string& entry : c.names) {
            char name[260];
            strcpy(name, entry.c_str());
            ClassifyScanEntry(&state, name);
        }
        EXPECT_EQ(state.languageBaseName, c.base) << c.names[0];
    }
}

TEST(ScanHandlerFor, TagAndLanguageSize) {
    const struct {
        char tag;
        uint32_t size;
        uint8_t handler;
    } cases[] = {
        {1, 0, SCAN_DESCRIPTION},       {2, 0, SCAN_INF},    {3, 7, SCAN_SKIP},    {3, 8, SCAN_LANGUAGE},
        {3, 0xFFFFFFFF, SCAN_LANGUAGE}, {4, 100, SCAN_SKIP}, {31, 100, SCAN_SKIP},
    };
    for (const auto& c : cases) {
        char name[8] = {c.tag, 'a', 0};
        EXPECT_EQ(ScanHandlerFor(name, c.size), c.handler) << int(c.tag) << " " << c.size;
    }
}

TEST(ParseDescription, NameVersionCaptionHeader) {
    const struct {
        std::string text;
        std::string name;
        std::string version;
        std::string caption;  // after "Setup"
        std::string header;
    } cases[] = {
        {"Sample Editor Version 3.0 (build 7)", "Sample Editor", "3.0", "Setup Sample Editor 3.0", "Sample Editor 3.0"},
        {"Sample Editor  [x]", "Sample Editor ", "", "Setup Sample Editor  ", "Sample Editor  "},
        {"\rSample", "", "", "Setup  ", " "},
        {"Tool Version 1.0\r\nmore", "Tool", "1.0", "Setup Tool 1.0", "Tool 1.0"},
        {"Tool\nVersion 2", "Tool", "", "Setup Tool ", "Tool "},
        {"Tool version 1", "Tool version 1", "", "Setup Tool version 1 ", "Tool version 1 "},
        {"Caf\xE9 Version 1", "Caf\xE9", "1", "Setup Caf\xE9 1", "Caf\xE9 1"},
        {"A Version B Version C", "A", "B Version C", "Setup A B Version C", "A B Version C"},
        {" (x)", "", "", "Setup  ", " "},
        {"", "", "", "Setup  ", " "},
    };
    for (const auto& c : cases) {
        ProductDescription d;
        memset(&d, 'Z', sizeof(d));
        ParseDescription(c.text.c_str(), &d);
        EXPECT_EQ(d.name, c.name) << c.text;
        EXPECT_EQ(d.version, c.version) << c.text;
        char caption[260] = "Setup";
        AppendDescriptionToCaption(caption, sizeof(caption), &d);
        EXPECT_EQ(caption, c.caption) << c.text;
        char header[260];
        BuildDescriptionHeader(&d, header, sizeof(header));
        EXPECT_EQ(header, c.header) << c.text;
    }
}

TEST(ParseDescription, LongLinesAreCut) {
    ProductDescription d;
    ParseDescription(("P Version " + std::string(40, 'v')).c_str(), &d);
    EXPECT_EQ(d.version, std::string(31, 'v'));

    SetupState state = FreshState();
    ParseDescription(std::string(200, 'n').c_str(), &d);
    EXPECT_EQ(d.name, std::string(127, 'n'));
    ApplyDescription(&state, &d);
    EXPECT_EQ(state.groupName, std::string(31, 'n'));

    // A line past 259 characters: only the first 259 are looked at.
    ParseDescription((std::string(255, 'a') + " Version 9").c_str(), &d);
    EXPECT_STREQ(d.version, "");

    char caption[260];
    memset(caption, 'c', 250);
    caption[250] = 0;
    ParseDescription("Name Version 1.0", &d);
    AppendDescriptionToCaption(caption, sizeof(caption), &d);
    EXPECT_EQ(strlen(caption), 259u);
}

TEST(ApplyDescription, GroupOnlyWhenEmptyVersionAlways) {
    ProductDescription d;
    ParseDescription("Product Version 2.5 (beta)", &d);
    SetupState state = FreshState();
    strcpy(state.groupName, "Kept");
    ApplyDescription(&state, &d);
    EXPECT_STREQ(state.groupName, "Kept");
    EXPECT_STREQ(state.productVersion, "2.5");
    ParseDescription("\r", &d);
    state = FreshState();
    ApplyDescription(&state, &d);
    EXPECT_STREQ(state.groupName, "");
    EXPECT_STREQ(state.productVersion, "");
}

TEST(SettleProductNames, WindowClassDefaultAndUnusableNames) {
    const struct {
        const char* id;
        const char* group;
        const char* windowClass;
        int usable;
        const char* idAfter;
        const char* classAfter;
    } cases[] = {
        {"SE", "Sample", "", 1, "SE", "Sample"},
        {"SE", "Vendor\\Sample", "Wnd", 1, "SE", "Wnd"},
        {"", "", "", 1, "", ""},                 // no group: allowed, nothing to close
        {"a:b", "Sample", "", 1, "", "Sample"},  // an id that is no name is dropped
        {"..", "Sample", "", 1, "", "Sample"},
        {"NUL", "Sample", "", 1, "", "Sample"},
        {"SE", "..\\..\\Windows", "", 0, "SE", "..\\..\\Windows"},
        {"SE", "C:\\Evil", "", 0, "SE", "C:\\Evil"},
    };
    for (const auto& c : cases) {
        SetupState state = FreshState();
        strcpy(state.productId, c.id);
        strcpy(state.groupName, c.group);
        strcpy(state.windowClass, c.windowClass);
        EXPECT_EQ(SettleProductNames(&state), c.usable) << c.group;
        EXPECT_STREQ(state.productId, c.idAfter) << c.id;
        EXPECT_STREQ(state.windowClass, c.classAfter) << c.group;
    }
}

TEST(ReadInfValue, FirstOccurrenceDecides) {
    const struct {
        const char* text;
        const char* key;
        uint32_t capacity;
        const char* before;
        const char* after;
    } cases[] = {
        {"GUID=7\r\nID=AB", "ID", 4, "", "7"},  // found inside 'GUID'
        {"ID =AB", "ID", 4, "", ""},            // no "=" right behind: nothing
        {"ID =AB\r\nID=CD", "ID", 4, "", ""},   // later occurrences are not tried
        {"ID=ABCDE", "ID", 4, "", "ABC"},
        {"ID=AB\nGroup=G", "ID", 4, "", "AB"},
        {"ID=A\rB", "ID", 4, "", "A"},
        {"ID=", "ID", 4, "", ""},
        {"ID=c", "ID", 4, "ab", "abc"},  // appended behind the old content
        {"ID=cd", "ID", 4, "abc", "abc"},
        {"", "ID", 4, "", ""},
        {"Group=Sample\r\nClass=SampleWnd\r\n", "Class", 32, "", "SampleWnd"},
        {"id=AB", "ID", 4, "", ""},  // case-sensitive
    };
    for (const auto& c : cases) {
        char field[32];
        strcpy(field, c.before);
        ReadInfValue(c.text, c.key, field, c.capacity);
        EXPECT_STREQ(field, c.after) << c.text;
    }
}

TEST(ReadInfFile, ThreeKeys) {
    SetupState state = FreshState();
    ReadInfFile(&state, "[Setup]\r\nID=SE\r\nGroup=Sample\r\nClass=SampleMainWindow\r\n");
    EXPECT_STREQ(state.productId, "SE");
    EXPECT_STREQ(state.groupName, "Sample");
    EXPECT_STREQ(state.windowClass, "SampleMainWindow");

    state = FreshState();
    ReadInfFile(&state, ("Group=" + std::string(40, 'g')).c_str());
    EXPECT_EQ(state.groupName, std::string(31, 'g'));
    EXPECT_STREQ(state.productId, "");
}

TEST(DescriptionAndInf, ArchiveOrderDecidesTheGroupName) {
    ProductDescription d;
    ParseDescription("Sample Editor Version 3.0", &d);
    SetupState state = FreshState();
    ApplyDescription(&state, &d);
    ReadInfFile(&state, "Group=Sample");
    EXPECT_STREQ(state.groupName, "Sample EditorSample");

    state = FreshState();
    ReadInfFile(&state, "Group=Sample");
    ApplyDescription(&state, &d);
    EXPECT_STREQ(state.groupName, "Sample");
}

// Tag byte in front, as the name comes back on the second call.
std::string Tagged(const std::string& name) { return "\x03" + name.substr(1); }

TEST(ParseLanguageText, DisplayNameAndCode) {
    const struct {
        std::string text;
        std::string name;
        int offered;
        std::string display;
        LanguageCode code;
    } cases[] = {
        {"[Language]\r\nLanguage=Francais", "Prog_fr.LNG", 0, "", 0},  // match in the header
        {"[Names]\r\nLanguage=Francais (France)", "Prog_fr.LNG", 1, "Francais ", 0x5246},
        {"[N]\nLanguage=Deutsch=x", "Prog_de.LNG", 1, "Deutsch", 0x4544},
        {"[N]\nLanguage:Italiano\r\nX=1", "xp\\Prog_it.lng", 1, "Italiano", 0x5449},
        {"[N]\nLanguage= Espa\xF1ol\n", "a_es.LNG", 1, " Espa\xF1ol", 0x5345},
        {"\xEF\xBB\xBF[N]\nLanguage=Francais", "Prog_fr.LNG", 0, "", 0},  // UTF-8 mark
        {" [N]\nLanguage=Francais", "Prog_fr.LNG", 0, "", 0},
        {"\xFE\xFF[N]Language=Francais", "Prog_fr.LNG", 0, "", 0},
        {"[N]\nNo key here", "Prog_fr.LNG", 0, "", 0},
        {"[N]Language", "Prog_fr.LNG", 0, "", 0},  // text ends before the name
        {"[N]Language=", "Prog_fr.LNG", 0, "", 0},
        {"[N]Language=(x)", "Prog_fr.LNG", 0, "", 0},  // empty display name
        {"[N]language=Francais", "Prog_fr.LNG", 0, "", 0},
        {"[N]Language=Francais", "x.LNG", 0, "", 0},      // no room for a code
        {"[N]Language=Bee", "ab.LNG", 1, "Bee", 0x4203},  // six: the tag is read
    };
    for (const auto& c : cases) {
        LanguageFileInfo info;
        std::string name = Tagged(c.name);
        EXPECT_EQ(ParseLanguageText(c.text.c_str(), name.c_str(), &info), c.offered) << c.text;
        if (!c.offered) continue;
        EXPECT_EQ(std::string(info.displayName), c.display) << c.text;
        EXPECT_EQ(info.code, c.code) << c.text;
    }
}

// Narrows ASCII units; everything else becomes '?'.
uint32_t NarrowAscii(const uint16_t* wide, uint32_t count, char* out, uint32_t capacity) {
    uint32_t n = 0;
    for (; n < count && n + 1 < capacity; ++n) out[n] = wide[n] < 0x80 ? char(wide[n]) : '?';
    out[n] = 0;
    return n;
}

Bytes Utf16(const std::string& ascii, bool mark = true) {
    Bytes out;
    if (mark) out = {0xFF, 0xFE};
    for (char c : ascii) {
        out.push_back(uint8_t(c));
        out.push_back(0);
    }
    return out;
}

std::string ReadText(const Bytes& data, WideToAnsiFn toAnsi = NarrowAscii) {
    Bytes terminated = data;
    terminated.push_back(0);  // as the engine hands collected bytes over
    char text[LANGUAGE_TEXT_CAPACITY];
    memset(text, 'Z', sizeof(text));
    ReadLanguageText(terminated.data(), uint32_t(data.size()), text, toAnsi);
    EXPECT_EQ(text[LANGUAGE_TEXT_CAPACITY - 1], 0);
    return text;
}

TEST(ReadLanguageText, AnsiOrUtf16) {
    EXPECT_EQ(ReadText(BytesOf("[N]\r\nLanguage=Francais")), "[N]\r\nLanguage=Francais");
    EXPECT_EQ(ReadText(Utf16("[N]\r\nLanguage=Espanol")), "[N]\r\nLanguage=Espanol");
    // Up to the first NUL unit.
    Bytes stopped = Utf16("[N]");
    stopped.insert(stopped.end(), {0, 0});
    Bytes tail = Utf16("more", false);
    stopped.insert(stopped.end(), tail.begin(), tail.end());
    EXPECT_EQ(ReadText(stopped), "[N]");
    // An odd trailing byte is no unit.
    Bytes odd = Utf16("[N]");
    odd.push_back('x');
    EXPECT_EQ(ReadText(odd), "[N]");
    EXPECT_EQ(ReadText(Bytes{0xFF, 0xFE}), "");
    EXPECT_EQ(ReadText(Utf16("[N]"), nullptr), "");  // no converter: nothing read
    // Long texts: at most 259 bytes either way.
    EXPECT_EQ(ReadText(BytesOf(std::string(400, 'a'))), std::string(259, 'a'));
    EXPECT_EQ(ReadText(Utf16(std::string(400, 'w'))), std::string(259, 'w'));
}

uint32_t CountingConverter(const uint16_t*, uint32_t count, char* out, uint32_t) {
    out[0] = 0;
    return count;  // reports how many units it was handed
}

TEST(ReadLanguageText, ConverterGetsAtMost259Units) {
    static uint32_t seen;
    seen = 0;
    WideToAnsiFn spy = [](const uint16_t* w, uint32_t count, char* out, uint32_t cap) {
        seen = count;
        return CountingConverter(w, count, out, cap);
    };
    ReadText(Utf16(std::string(1000, 'w')), spy);
    EXPECT_EQ(seen, 259u);
}

// ---- The whole protocol through the engine.

struct Recorded {
    std::vector<std::string> descriptions;  // header texts
    std::vector<std::pair<std::string, LanguageCode>> languages;
};

void RecordDescription(void* context, const ProductDescription* d) {
    char header[260];
    BuildDescriptionHeader(d, header, sizeof(header));
    static_cast<Recorded*>(context)->descriptions.push_back(header);
}

void RecordLanguage(void* context, const LanguageFileInfo* language) {
    static_cast<Recorded*>(context)->languages.push_back({language->displayName, language->code});
}

struct ScanRun {
    SetupState state;
    Recorded recorded;
    ScanSink sink;
};

int TestScanCallback(char* name, const uint8_t* data, uint32_t size, void* user) {
    ScanRun* run = static_cast<ScanRun*>(user);
    return ScanEntry(&run->state, &run->sink, name, data, size);
}

TEST(ScanEntry, ThroughTheEngine) {
    TempDir dir;
    const std::string path = dir.File("setup.rar");
    ArchiveWriter()
        .AddStored("FILE_ID.DIZ", BytesOf("Sample Editor Version 3.0 (build 7)\r\nText\r\n"))
        .AddStored("docs\\FILE_ID.DIZ", BytesOf("Other Version 9"))
        .AddStored("xp\\Setup.inf", BytesOf("[Setup]\r\nID=SE\r\nGroup=Sample\r\n"))
        .AddStored("xp\\Prog_fr.LNG", BytesOf("[Names]\r\nLanguage=Francais (France)\r\n"))
        .AddStored("xp\\Prog_de.LNG", BytesOf("[Names]\r\nLanguage=Deutsch\r\n"))
        .AddStored("9x\\Other_it.lng", Utf16("[N]\r\nLanguage=Italiano\r\n"))
        .AddStored("xp\\Tiny_ru.LNG", BytesOf("[Lang"))  // 5 bytes: not read
        .AddStored("xp\\Prog.exe", RandomBytes(3000, 7))
        .WriteTo(path);

    ScanRun run;
    ResetSetupState(&run.state);
    run.sink = {RecordDescription, RecordLanguage, NarrowAscii, &run.recorded};
    EXPECT_EQ(ExtractArchive(path.c_str(), TestScanCallback, &run), EXTRACT_OK);

    EXPECT_STREQ(run.state.productId, "SE");
    EXPECT_STREQ(run.state.groupName, "Sample EditorSample");  // description came first
    EXPECT_STREQ(run.state.windowClass, "");
    EXPECT_STREQ(run.state.languageBaseName, "Prog");
    ASSERT_EQ(run.recorded.descriptions.size(), 1u);
    EXPECT_EQ(run.recorded.descriptions[0], "Sample Editor 3.0");
    const std::vector<std::pair<std::string, LanguageCode>> languages = {
        {"Francais ", 0x5246}, {"Deutsch", 0x4544}, {"Italiano", 0x5449}};
    EXPECT_EQ(run.recorded.languages, languages);
}

TEST(ScanEntry, NullSinkStillFillsTheState) {
    SetupState state = FreshState();
    char name[260] = "FILE_ID.DIZ";
    EXPECT_EQ(ScanEntry(&state, nullptr, name, nullptr, 10), 0);
    const char text[] = "Product Version 1";
    EXPECT_EQ(ScanEntry(&state, nullptr, name, reinterpret_cast<const uint8_t*>(text), sizeof(text) - 1), 0);
    EXPECT_STREQ(state.groupName, "Product");
    char lng[260] = "P_fr.LNG";
    const char body[] = "[N]Language=Fr";
    EXPECT_EQ(ScanEntry(&state, nullptr, lng, nullptr, 14), 0);
    EXPECT_EQ(ScanEntry(&state, nullptr, lng, reinterpret_cast<const uint8_t*>(body), 14), 0);
}

}  // namespace
