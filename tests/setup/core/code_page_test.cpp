// Paths in a double-byte ANSI code page: the second byte of a character may
// be 0x5C, the backslash, and is never a separator. Each row runs once with
// the lead-byte ranges of code page 932 (Japanese) and once with those of
// 936 (Chinese), as GetCPInfo gives them; a row holds one character whose
// second byte is 0x5C and a result that taking it for a separator would
// change.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "setup/core/install_plan.h"
#include "setup/core/name_rules.h"
#include "setup/core/state.h"
#include "text/strings.h"
#include "uninstall/uninstall_rules.h"

namespace {

struct CodePage {
    int number;
    uint8_t leadBytes[LEAD_BYTE_RANGE_BYTES];
    const char* character;  // two bytes, the second 0x5C
    const char* other;      // two bytes, the second 0x7C ('|'), a lead byte of this page only
};

// CPINFO.LeadByte of each code page.
const CodePage kPages[] = {
    {932, {0x81, 0x9F, 0xE0, 0xFC}, "\x95\x5C", "\xE0\x7C"},  // U+8868 (hyo), a kanji of 0xE0
    {936, {0x81, 0xFE}, "\x81\x5C", "\xFE\x7C"},              // two hanzi of GBK
};

void PrintTo(const CodePage& page, std::ostream* out) { *out << "code page " << page.number; }

class DoubleByte : public ::testing::TestWithParam<CodePage> {
protected:
    void SetUp() override { SetLeadByteRanges(GetParam().leadBytes); }
    void TearDown() override {
        const uint8_t none[LEAD_BYTE_RANGE_BYTES] = {};
        SetLeadByteRanges(none);
    }
    std::string C() const { return GetParam().character; }
};

std::string Stripped(std::string path) {
    char buffer[PATH_CAPACITY];
    strcpy(buffer, path.c_str());
    StripLastComponent(buffer);
    return buffer;
}

std::string WithSeparator(std::string path) {
    char buffer[PATH_CAPACITY];
    strcpy(buffer, path.c_str());
    AddTrailingSeparator(buffer, PATH_CAPACITY);
    return buffer;
}

TEST_P(DoubleByte, PathHelpersStepOverTheSecondByte) {
    const std::string c = C();
    EXPECT_EQ(Stripped("C:\\" + c + "\\" + c), "C:\\" + c);
    EXPECT_EQ(Stripped("C:\\A" + c), "C:\\");
    EXPECT_EQ(Stripped(c + "x"), "");
    EXPECT_EQ(NamePartOffset(("xp\\" + c + ".txt").c_str()), 3);
    EXPECT_EQ(NamePartOffset((c + ".txt").c_str()), 0);
    EXPECT_EQ(WithSeparator("C:\\" + c), "C:\\" + c + "\\");
    EXPECT_EQ(WithSeparator("C:\\" + c + "\\"), "C:\\" + c + "\\");
    EXPECT_EQ(FindSeparator((c + "x").c_str()), nullptr);
    const std::string both = c + "/x";
    EXPECT_EQ(FindSeparator(both.c_str()), both.c_str() + 2);
    // A lead byte as the last byte of a text has no second byte to take.
    EXPECT_EQ(CharacterBytes(c.substr(0, 1).c_str()), 1u);
}

TEST_P(DoubleByte, NameRulesSeeOneCharacter) {
    const std::string c = C();
    const std::string o = GetParam().other;
    EXPECT_EQ(CheckNamePart((c + ".txt").c_str(), 6), NAMEPART_OK);
    EXPECT_EQ(CheckNamePart((o + ".txt").c_str(), 6), NAMEPART_OK);  // its second byte is '|'
    EXPECT_EQ(CheckNamePart((c + "|.txt").c_str(), 7), NAMEPART_FORBIDDEN);
    // A lead byte before a byte that cannot be a second one stands alone:
    // the ':' behind it is one (a stream name), and so is the '/'.
    const std::string lead = c.substr(0, 1);
    for (const char* after : {":x", "/x", "?", "\x01"}) {
        SCOPED_TRACE(after);
        const std::string part = "a" + lead + after;
        EXPECT_EQ(CheckNamePart(part.c_str(), static_cast<uint32_t>(part.size())), NAMEPART_FORBIDDEN);
        EXPECT_EQ(CharacterBytes(part.c_str() + 1), 1u);
    }
    const std::string slash = lead + "/x";
    EXPECT_EQ(FindSeparator(slash.c_str()), slash.c_str() + 1);
    EXPECT_EQ(CheckGroupName(c.c_str()), NAMEPART_OK);
    EXPECT_EQ(CheckGroupName(("Vendor\\" + c).c_str()), NAMEPART_OK);
    EXPECT_EQ(CheckGroupName((c + "\\..").c_str()), NAMEPART_EMPTY);
}

TEST_P(DoubleByte, FolderComparisonsMatchWholeCharacters) {
    const std::string c = C();
    EXPECT_EQ(SameFolder(("C:\\" + c).c_str(), ("C:\\" + c + "\\").c_str()), 1);
    // Taken apart byte by byte, "X\" and "X/" would be the same folder.
    EXPECT_EQ(SameFolder(("C:\\" + c).c_str(), ("C:\\" + c.substr(0, 1) + "/").c_str()), 0);
    EXPECT_EQ(SameFolder(("C:\\" + c.substr(0, 1) + "/").c_str(), ("C:\\" + c).c_str()), 0);
    EXPECT_EQ(LiesDirectlyIn(("C:\\" + c + "\\UnInst.exe").c_str(), ("C:\\" + c).c_str()), 1);
}

TEST_P(DoubleByte, AnEntryNamedWithTheCharacterIsATopLevelEntry) {
    SetupState state;
    ResetSetupState(&state);
    InstallChoices choices = {};
    SetEditionCode(&choices, PackCode("xp", 2));
    strcpy(choices.destination, "C:\\Dest");
    const std::string name = C() + ".txt";
    char target[PATH_CAPACITY];
    EXPECT_EQ(PlanInstallEntry(&state, &choices, name.c_str(), target).decision, PLAN_INSTALL);
    EXPECT_EQ(std::string(target), "C:\\Dest\\" + name);
}

INSTANTIATE_TEST_SUITE_P(CodePages, DoubleByte, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<CodePage>& page) {
                             return "CP" + std::to_string(page.param.number);
                         });

// Without ranges (the setup before it asked the system, a single-byte code
// page) every byte is a character: 0x5C separates.
TEST(SingleByte, EveryByteIsACharacter) {
    char path[] = "C:\\\x95\\x";
    StripLastComponent(path);
    EXPECT_STREQ(path, "C:\\\x95");
    EXPECT_FALSE(IsLeadByte('\x95'));
}

}  // namespace
