// The engine's decoder against the plain reference decoder, on valid streams
// (our compressor's output at every level, the third-party archives) and on
// invalid ones (random, cut short, damaged): both must flush the same bytes in
// the same number of pieces and leave the same state and window behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "compressor/encoder.h"
#include "decoder_compare.h"
#include "decoder_harness.h"
#include "reference_decoder.h"

namespace {

// The two decoders side by side over the same entries.
class Twin {
public:
    // Decodes one entry with both; returns the engine's output.
    Bytes Entry(const Bytes& packed, uint32_t unpackedSize, bool solid, const std::string& label) {
        const Bytes out = fast_.Decode(packed, unpackedSize, solid);
        const Bytes expected = reference_.Decode(packed, unpackedSize, solid);
        EXPECT_TRUE(out == expected) << label << ": output differs";
        EXPECT_EQ(fast_.WriteCalls(), reference_.WriteCalls()) << label;
        EXPECT_EQ(DecoderStateDifference(fast_.ctx(), reference_.ctx()), "") << label;
        EXPECT_EQ(memcmp(fast_.window(), reference_.window(), kWindowSize), 0)
            << label << ": window differs";
        return out;
    }

private:
    DirectDecoder fast_{DecodeEntry};
    DirectDecoder reference_{RefDecodeEntry};
};

struct Collector {
    std::vector<Bytes> entries{Bytes()};
};

void CollectPacked(void* user, const uint8_t* data, size_t size, bool entryDone) {
    Collector* c = static_cast<Collector*>(user);
    c->entries.back().insert(c->entries.back().end(), data, data + size);
    if (entryDone) c->entries.emplace_back();
}

// Our compressor's packed data for each entry.
std::vector<Bytes> Compress(const std::vector<Bytes>& entries, int level, bool solid) {
    Collector c;
    uint64_t total = 0;
    for (const Bytes& e : entries) total += e.size();
    LzEncoder* encoder = CreateLzEncoder(level, total, CollectPacked, &c);
    bool first = true;
    for (const Bytes& e : entries) {
        BeginLzEntry(encoder, solid && !first);
        first = false;
        FeedLzEntry(encoder, e.data(), e.size());
        EndLzEntry(encoder);
    }
    FinishLzEncoder(encoder);
    DestroyLzEncoder(encoder);
    c.entries.pop_back();
    return c.entries;
}

// Text from a small vocabulary: short and long matches at every distance.
Bytes WordText(size_t n, uint32_t seed) {
    static const char* const kWords[] = {"the ",   "window ", "of ",     "setup ", "archive ",
                                         "entry ", "match ",  "length ", "and ",   "distance ",
                                         "a ",     "table ",  "header ", ".\n",    "symbol "};
    const Bytes noise = RandomBytes(n, seed);
    Bytes out;
    for (size_t i = 0; out.size() < n; i++) {
        const char* w = kWords[noise[i % n] % 15];
        out.insert(out.end(), w, w + strlen(w));
        if (noise[(i * 7) % n] < 3) out.push_back(noise[(i * 13) % n]);  // a rare odd byte
    }
    out.resize(n);
    return out;
}

// Records that repeat with small changes, runs of one byte, short periods,
// and random stretches that stay literals.
Bytes MixedBinary(size_t n, uint32_t seed) {
    const Bytes noise = RandomBytes(n, seed);
    Bytes out;
    while (out.size() < n) {
        const size_t at = out.size();
        switch (noise[at % n] % 4) {
            case 0:
                for (int i = 0; i < 64; i++)
                    out.push_back(static_cast<uint8_t>(i * 3 + (noise[(at + i) % n] & 1)));
                break;
            case 1:
                out.insert(out.end(), 20 + noise[(at + 1) % n], noise[(at + 2) % n]);
                break;
            case 2:
                for (int i = 0; i < 100; i++)
                    out.push_back(static_cast<uint8_t>("xyz12"[i % (2 + at % 4)]));
                break;
            default:
                out.insert(out.end(), noise.begin() + static_cast<long>(at % (n / 2)),
                           noise.begin() + static_cast<long>(at % (n / 2) + 50));
        }
    }
    out.resize(n);
    return out;
}

// Valid streams: a solid run over 1 MiB (window wrap, flushes, matches whose
// source wraps) and smaller runs at every level, solid and not.
TEST(Differential, OurCompressorsOutputAtEveryLevel) {
    const std::vector<Bytes> large = {WordText(700000, 1), MixedBinary(500000, 2),
                                      WordText(300000, 3)};
    const std::vector<Bytes> small = {WordText(60000, 4), MixedBinary(50000, 5),
                                      RandomBytes(3000, 6), Bytes(), WordText(20000, 7)};
    const struct {
        int level;
        bool solid;
        const std::vector<Bytes>* entries;
    } runs[] = {{3, true, &large}, {1, true, &small}, {2, false, &small},
                {3, true, &small}, {4, true, &small}, {5, false, &small}};
    for (const auto& run : runs) {
        const std::vector<Bytes> packed = Compress(*run.entries, run.level, run.solid);
        ASSERT_EQ(packed.size(), run.entries->size());
        Twin twin;
        for (size_t i = 0; i < packed.size(); i++) {
            const std::string label =
                "level " + std::to_string(run.level) + " entry " + std::to_string(i);
            const Bytes& data = (*run.entries)[i];
            const Bytes out = twin.Entry(packed[i], static_cast<uint32_t>(data.size()),
                                         run.solid && i > 0, label);
            EXPECT_TRUE(out == data) << label;
        }
    }
}

struct FixtureEntry {
    int32_t dataOffset;
    FileHeader header;
};

void NoteEntry(const FileHeader* h, const char*, int32_t offset, void* user) {
    if (h->method != 0x30 && h->unpackVersion > 15 && !(h->attributes & 0x10))
        static_cast<std::vector<FixtureEntry>*>(user)->push_back({offset + h->headerSize, *h});
}

int SkipAll(char* name, const uint8_t*, uint32_t, void*) {
    name[0] = '\0';
    return 0;
}

// Every compressed entry of the third-party archives, in archive order, solid
// runs included (audio entries among them).
TEST(Differential, ThirdPartyArchives) {
    REQUIRE_SHARED(folder, "fixtures/real");
    const char* const archives[] = {"Rar2.rar",       "BoatModernEnglish-regular-unpack20.rar",
                                    "test_v2.rar",    "test_v2solid5.rar",
                                    "AY.RAR",         "rar2_lz.rar",
                                    "rar2_audio.rar", "AUDIO.RAR",
                                    "AUTOREJ.RAR",    "BIGLZ.RAR",
                                    "SOLID.RAR"};
    for (const char* name : archives) {
        const std::string path = folder + "/" + name;
        std::vector<FixtureEntry> entries;
        ExtractObserver observer{};
        observer.onEntry = NoteEntry;
        observer.headersOnly = 1;
        ExtractArchiveObserved(path.c_str(), SkipAll, &entries, &observer, nullptr);
        ASSERT_FALSE(entries.empty()) << name;
        const Bytes file = ReadFileBytes(path);
        Twin twin;
        for (const FixtureEntry& e : entries) {
            ASSERT_LE(e.dataOffset + static_cast<size_t>(e.header.packedSize), file.size());
            const Bytes packed(file.begin() + e.dataOffset,
                               file.begin() + e.dataOffset + e.header.packedSize);
            twin.Entry(packed, e.header.unpackedSize, (e.header.blockFlags & 0x10) != 0, name);
        }
    }
}

// A valid stream of several buffers' worth, to cut and to damage.
Bytes ValidStream(Bytes* data) {
    *data = WordText(120000, 11);
    return Compress({*data}, 3, false)[0];
}

TEST(Differential, StreamsCutShort) {
    Bytes data;
    const Bytes packed = ValidStream(&data);
    std::vector<size_t> cuts = {0, 1, 2, 5, 31, 32, 33, 100};
    for (size_t at = 8150; at < 8220; at++) cuts.push_back(at);  // around the first refill
    for (size_t at = 16300; at < 16360; at += 3) cuts.push_back(at);
    for (size_t at = 300; at < packed.size(); at += 1777) cuts.push_back(at);
    for (const size_t cut : cuts) {
        if (cut >= packed.size()) continue;
        Twin twin;
        const Bytes part(packed.begin(), packed.begin() + static_cast<long>(cut));
        twin.Entry(part, static_cast<uint32_t>(data.size()), false,
                   "cut at " + std::to_string(cut));
        // The same bytes again as a solid continuation of what was left.
        twin.Entry(part, 5000, true, "solid after cut at " + std::to_string(cut));
    }
}

TEST(Differential, DamagedStreams) {
    Bytes data;
    const Bytes packed = ValidStream(&data);
    for (uint32_t seed = 1; seed <= 60; seed++) {
        Bytes damaged = packed;
        const Bytes noise = RandomBytes(12, seed);
        for (int k = 0; k < 3; k++) {
            const size_t at =
                (noise[4 * k] | noise[4 * k + 1] << 8 | noise[4 * k + 2] << 16) % damaged.size();
            damaged[at] ^= static_cast<uint8_t>(1u << (noise[4 * k + 3] % 8));
        }
        Twin twin;
        twin.Entry(damaged, static_cast<uint32_t>(data.size()), false,
                   "seed " + std::to_string(seed));
    }
}

// Matches that reach back almost a whole window read their source just ahead
// of the write position. Before, the 16-byte pieces of such a copy overlapped
// their own source when it lay fewer than 16 bytes ahead (a memcpy of
// overlapping bytes, reported by AddressSanitizer in the fuzz target).
TEST(Differential, SourcesJustAheadOfTheWritePosition) {
    BitWriter w;
    PutUniformHeader(w);
    uint32_t total = 0;
    auto literals = [&](uint32_t n) {
        for (uint32_t i = 0; i < n; i++, total++) w.Put((total * 7) & 0xFF, kMainCodeBits);
    };
    literals(3000);
    for (uint32_t ahead = 1; ahead <= 40; ahead++) {
        for (const uint32_t length : {3u, 6u, 14u, 30u}) {
            PutMatch(w, length, kWindowSize - ahead);
            total += length + 2;  // two bonuses for the distance
            literals(1);
        }
    }
    literals(500);
    Twin twin;
    twin.Entry(w.Finish(), total, false, "sources ahead");
}

// Random bits behind a table header: every kind of symbol, table headers
// among them, matches that reach back past the window's start and wrap.
TEST(Differential, RandomSymbolsBehindAHeader) {
    Bytes data;
    const Bytes valid = ValidStream(&data);
    for (uint32_t seed = 1; seed <= 8; seed++) {
        BitWriter w;
        PutUniformHeader(w);  // all main symbols alike
        Bytes packed = seed % 2 ? w.Finish() : Bytes(valid.begin(), valid.begin() + 150);
        const Bytes noise = RandomBytes(40000, seed);
        packed.insert(packed.end(), noise.begin(), noise.end());
        Twin twin;
        twin.Entry(packed, 3000000, false, "seed " + std::to_string(seed));
        twin.Entry(packed, 3000000, true, "solid, seed " + std::to_string(seed));
    }
}

TEST(Differential, RandomStreams) {
    const uint32_t packedSizes[] = {0, 3, 17, 300, 8191, 8192, 8193, 20000};
    const uint32_t unpackedSizes[] = {0, 1, 1000, 300000, 0x7FFFFFFF};
    uint32_t seed = 1000;
    for (const uint32_t packed : packedSizes) {
        for (const uint32_t unpacked : unpackedSizes) {
            const Bytes data = RandomBytes(packed, seed++);
            const std::string label = std::to_string(packed) + " " + std::to_string(unpacked);
            Twin twin;
            twin.Entry(data, unpacked, false, label);
            twin.Entry(data, unpacked, true, label + " solid");
        }
    }
}

}  // namespace
