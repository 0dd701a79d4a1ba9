// The third-party archives: every entry of unpack version 20 must come out
// with its stored CRC-32, solid runs included; the three entries that begin
// with an audio block must be reported as such, never as good data.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "decoder_harness.h"
#include "engine/checksum.h"

namespace {

struct FixtureCase {
    const char* archive;
    int entries;             // file entries, directories left out
    const char* audioEntry;  // the entry that begins with an audio block, if any
};

// Every archive with unpack-version-20 entries.
const FixtureCase kCases[] = {
    {"Rar2.rar", 3, nullptr},
    {"Rar.none.rar", 3, nullptr},
    {"BoatModernEnglish-regular-unpack20.rar", 2, nullptr},
    {"test_v2.rar", 7, "pMM.bin"},
    {"test_v2solid5.rar", 2, nullptr},
    {"AY.RAR", 87, nullptr},
    {"rar2_lz.rar", 1, nullptr},
    {"rar2_audio.rar", 1, "AUDS.RAW"},
    {"AUDIO.RAR", 1, "PCM_LR.WAV"},
    {"AUTOREJ.RAR", 1, nullptr},
    {"BIGLZ.RAR", 1, nullptr},
    {"SOLID.RAR", 2, nullptr},
    {"rar250_protect_head_rr1.rar", 1, nullptr},
    {"rar2-unix-owner.rar", 1, nullptr},
    {"rar202-comment-nopsw.rar", 2, nullptr},
};

class FixtureTest : public testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, EveryEntryPassesItsChecksumOrIsReportedAsAudio) {
    const FixtureCase& c = GetParam();
    REQUIRE_SHARED(path, std::string("fixtures/real/") + c.archive);
    const RunOutcome run = VerifyArchiveFile(path);
    EXPECT_EQ(run.result, EXTRACT_OK);
    ASSERT_EQ(static_cast<int>(run.entries.size()), c.entries);
    for (const EntryOutcome& e : run.entries) {
        const bool audio = c.audioEntry && e.name == c.audioEntry;
        EXPECT_EQ(e.status, audio ? ENTRY_UNSUPPORTED_AUDIO : ENTRY_OK) << e.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Real, FixtureTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FixtureCase>& param) {
                             std::string name;
                             for (const char* p = param.param.archive; *p; p++)
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The written files, not only the checksums: solid runs extracted to disk.
TEST(FixtureFiles, SolidRunsWriteFilesWithTheirStoredCrc) {
    REQUIRE_SHARED(dir, "fixtures/real");
    const struct {
        const char* archive;
        uint32_t crc[2];
    } runs[] = {{"test_v2solid5.rar", {0x10751aba, 0x10751aba}}, {"SOLID.RAR", {0x97668cf2, 0x28833332}}};
    for (const auto& r : runs) {
        const RunOutcome run = ExtractArchiveFile(dir + "/" + r.archive);
        EXPECT_EQ(run.result, EXTRACT_OK) << r.archive;
        ASSERT_EQ(run.entries.size(), 2u) << r.archive;
        for (int i = 0; i < 2; i++) {
            ASSERT_TRUE(run.entries[i].kept) << r.archive << " " << i;
            EXPECT_EQ(Crc32(run.entries[i].output), r.crc[i]) << r.archive << " " << i;
        }
    }
}

}  // namespace
