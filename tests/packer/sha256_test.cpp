// SHA-256: the test vectors of FIPS 180-4's examples, messages whose
// padding falls on each side of a block's end, and the same digest however
// the message is fed in pieces. The setup's hash in the package manager's
// manifests stands on it: a wrong one, and the package manager refuses to
// run the setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "packer/sha256.h"
#include "support/testutil.h"

namespace {

std::string Repeated(char c, size_t n) { return std::string(n, c); }

std::string DigestInPieces(const std::string& message, size_t piece) {
    Sha256 hash;
    Sha256Begin(&hash);
    for (size_t at = 0; at < message.size(); at += piece)
        Sha256Update(&hash, message.data() + at, std::min(piece, message.size() - at));
    uint8_t digest[kSha256Bytes];
    Sha256End(&hash, digest);
    return Sha256Hex(digest);
}

}  // namespace

TEST(Sha256, TestVectors) {
    const struct {
        const char* what;
        std::string message;
        const char* digest;
    } cases[] = {
        {"\"abc\"", "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {"the empty message", "", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1"},
        {"a million 'a'", Repeated('a', 1000000), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
        // The length goes into the same block up to 55 bytes, into one more
        // from 56 on; 64 and 120 fill a block exactly before the padding.
        {"55 'a'", Repeated('a', 55), "9F4390F8D30C2DD92EC9F095B65E2B9AE9B0A925A5258E241C9F1E910F734318"},
        {"56 'a'", Repeated('a', 56), "B35439A4AC6F0948B6D6F9E3C6AF0F5F590CE20F1BDE7090EF7970686EC6738A"},
        {"63 'a'", Repeated('a', 63), "7D3E74A05D7DB15BCE4AD9EC0658EA98E3F06EEECF16B4C6FFF2DA457DDC2F34"},
        {"64 'a'", Repeated('a', 64), "FFE054FE7AE0CB6DC65C3AF9B61D5209F439851DB43D0BA5997337DF154668EB"},
        {"65 'a'", Repeated('a', 65), "635361C48BB9EAB14198E76EA8AB7F1A41685D6AD62AA9146D301D4F17EB0AE0"},
        {"119 'a'", Repeated('a', 119), "31EBA51C313A5C08226ADF18D4A359CFDFD8D2E816B13F4AF952F7EA6584DCFB"},
        {"120 'a'", Repeated('a', 120), "2F3D335432C70B580AF0E8E1B3674A7C020D683AA5F73AAAEDFDC55AF904C21C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Sha256HexOf(c.message.data(), c.message.size()), c.digest);
        // Pieces that end inside a block, at its end, and across several.
        for (size_t piece : {size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{65}, size_t{1000}})
            EXPECT_EQ(DigestInPieces(c.message, piece), c.digest) << "in pieces of " << piece;
    }
}

TEST(Sha256, OfAFile) {
    TempDir dir;
    const std::string path = dir.File("million.bin");
    WriteFileBytes(path, BytesOf(Repeated('a', 1000000)));
    std::string hex;
    ASSERT_TRUE(FileSha256(path, &hex));
    EXPECT_EQ(hex, "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0");
    WriteFileBytes(path, Bytes());
    ASSERT_TRUE(FileSha256(path, &hex));
    EXPECT_EQ(hex, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_FALSE(FileSha256(dir.File("missing.bin"), &hex));
}
