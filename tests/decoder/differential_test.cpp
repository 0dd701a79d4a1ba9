// The engine's decoder against the independent reference decoder
// (reference_decoder.h), entry by entry: on valid streams (our compressor's
// output at every level, the third-party archives, the shared corpus packed
// at every level) they must write the same bytes and end the same way; on
// invalid ones (random, cut short, damaged) they must agree as
// decoder_agreement.h defines it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "compressor/encoder.h"
#include "decoder_agreement.h"
#include "direct_decoder.h"
#include "engine/extract.h"
#include "packer/pack_product.h"
#include "reference_decoder.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

// One entry through both decoders.
struct Decoded {
    Bytes output;     // the engine's
    RefStop stop;     // how the reference ended
    size_t compared;  // bytes the comparison looked at
};

// The two decoders side by side over the entries of one run.
class Twin {
public:
    Decoded Entry(const Bytes& packed, uint32_t unpackedSize, bool solid, const std::string& label) {
        Decoded d{engine_.Decode(packed, unpackedSize, solid), RefStop::Complete, 0};
        const RefEntry expected = reference_.Decode(packed, unpackedSize, solid);
        EXPECT_EQ(Disagreement(expected, d.output, engine_.outcome(), unpackedSize), "") << label;
        d.stop = expected.stop;
        d.compared = BytesCompared(expected, d.output);
        return d;
    }

private:
    DirectDecoder engine_;
    ReferenceDecoder reference_;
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

Bytes Join(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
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
            for (int i = 0; i < 64; i++) out.push_back(static_cast<uint8_t>(i * 3 + (noise[(at + i) % n] & 1)));
            break;
        case 1: out.insert(out.end(), 20 + noise[(at + 1) % n], noise[(at + 2) % n]); break;
        case 2:
            for (int i = 0; i < 100; i++) out.push_back(static_cast<uint8_t>("xyz12"[i % (2 + at % 4)]));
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
    const std::vector<Bytes> large = {WordText(700000, 1), MixedBinary(500000, 2), WordText(300000, 3)};
    const std::vector<Bytes> small = {WordText(60000, 4), MixedBinary(50000, 5), RandomBytes(3000, 6), Bytes(),
                                      WordText(20000, 7)};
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
            const std::string label = "level " + std::to_string(run.level) + " entry " + std::to_string(i);
            const Bytes& data = (*run.entries)[i];
            const Decoded d = twin.Entry(packed[i], static_cast<uint32_t>(data.size()), run.solid && i > 0, label);
            EXPECT_TRUE(d.output == data) << label;
            EXPECT_EQ(d.compared, data.size()) << label;
        }
    }
}

// ---- Whole archives ----------------------------------------------------------

// What the engine made of each file entry of an archive (directories left
// out), every entry collected in memory and tested, going on past failures.
struct EngineEntry {
    FileHeader header;
    int32_t headerOffset;
    EntryStatus status;
    Bytes output;  // what the second call handed over (entries that passed)
};
struct EngineRun {
    ExtractResult result;
    std::vector<EngineEntry> entries;
};

void NoteHeader(const FileHeader* h, const char*, int32_t offset, void* user) {
    if (h->attributes & ATTRIBUTE_DIRECTORY) return;
    static_cast<EngineRun*>(user)->entries.push_back({*h, offset, ENTRY_NOT_CHECKED, {}});
}

void NoteStatus(const FileHeader* h, const char*, EntryStatus status, void* user) {
    if (h->attributes & ATTRIBUTE_DIRECTORY) return;
    static_cast<EngineRun*>(user)->entries.back().status = status;
}

int CollectEverything(char* name, const uint8_t* data, uint32_t size, void* user) {
    if (!data)
        CollectEntry(name, FIRST_COLLECT_TAG);
    else
        static_cast<EngineRun*>(user)->entries.back().output.assign(data, data + size);
    return 0;
}

EngineRun RunEngine(const std::string& path) {
    EngineRun run;
    ExtractObserver observer{};
    observer.onEntry = NoteHeader;
    observer.onEntryDone = NoteStatus;
    observer.keepGoing = true;
    run.result = ExtractArchiveObserved(path.c_str(), CollectEverything, &run, &observer, nullptr);
    return run;
}

// The reference over the compressed entries of the engine's run, in order
// (stored entries and those of the 1.5 method leave the window alone): each
// must end as the engine's ended, an entry that passed with the very bytes
// the engine handed over and its stored CRC-32. Returns the entries compared.
int ExpectSameAsReference(const std::string& path, const EngineRun& run) {
    const Bytes file = ReadFileBytes(path);
    ReferenceDecoder reference;
    int compared = 0;
    for (const EngineEntry& e : run.entries) {
        const FileHeader& h = e.header;
        if (h.method == METHOD_STORED || h.unpackVersion <= kLastOldVersion || (h.attributes & ATTRIBUTE_LABEL))
            continue;
        const size_t at = static_cast<size_t>(e.headerOffset) + h.headerSize;
        if (at + h.packedSize > file.size()) {
            ADD_FAILURE() << path << ": a data area past the file's end";
            break;
        }
        const Bytes packed(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + h.packedSize));
        const RefEntry ref = reference.Decode(packed, h.unpackedSize, (h.blockFlags & FLAG_SOLID) != 0);
        const bool crcMatches = Crc32(ref.output) == h.fileCrc;
        SCOPED_TRACE(path + ", entry at " + std::to_string(e.headerOffset));
        switch (e.status) {
        case ENTRY_OK:
            EXPECT_EQ(ref.stop, RefStop::Complete);
            EXPECT_TRUE(crcMatches);
            EXPECT_TRUE(ref.output.size() >= e.output.size() &&
                        std::equal(e.output.begin(), e.output.end(), ref.output.begin()));
            break;
        case ENTRY_UNSUPPORTED_AUDIO: EXPECT_EQ(ref.stop, RefStop::Audio); break;
        case ENTRY_TRUNCATED:
            EXPECT_TRUE(ref.stop == RefStop::InputEnded || ref.stop == RefStop::UndefinedHistory);
            break;
        case ENTRY_BAD_CRC:
            EXPECT_FALSE(ref.stop == RefStop::Complete && crcMatches);
            EXPECT_NE(ref.stop, RefStop::Audio);
            break;
        default: ADD_FAILURE() << "unexpected status " << e.status;
        }
        compared++;
    }
    return compared;
}

// Every archive of the third-party fixtures that the engine reads through,
// solid runs and audio entries among them.
TEST(Differential, ThirdPartyArchives) {
    REQUIRE_SHARED(folder, "fixtures/real");
    int compared = 0;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string path = item.path().string();
        const std::string ext = item.path().extension().string();
        if (ext != ".rar" && ext != ".RAR" && ext != ".EXE") continue;
        const EngineRun run = RunEngine(path);
        if (run.result != EXTRACT_OK) continue;  // not an archive the engine reads
        compared += ExpectSameAsReference(path, run);
    }
    EXPECT_GE(compared, 100);  // AY.RAR alone has 87 compressed entries
}

#ifndef _WIN32  // CorpusAtEveryLevel below, not in the Windows tree
// The folder the corpus test packs: the shared corpus, or in the sanitizer
// tree (SETUPKIT_SANITIZE) a copy of its small files, to keep that run short.
fs::path CorpusProduct(const std::string& corpus, const TempDir& dir) {
#ifdef SETUPKIT_SANITIZE
    const fs::path small = dir.path() / "small";
    fs::create_directories(small);
    for (const auto& item : fs::directory_iterator(corpus))
        if (item.is_regular_file() && item.file_size() <= 200000)
            fs::copy_file(item.path(), small / item.path().filename());
    return small;
#else
    static_cast<void>(dir);
    return corpus;
#endif
}

// The shared corpus packed by our packer at every compressing level (level 0
// stores everything and leaves the decoders nothing to compare). About a
// minute of CPU natively; the Windows tree leaves it to the native and
// sanitizer trees (under Wine it takes longer than the tree's test limit).
TEST(Differential, CorpusAtEveryLevel) {
    REQUIRE_SHARED(corpus, "corpus");
    TempDir dir;
    const fs::path product = CorpusProduct(corpus, dir);
    for (int level = 1; level <= 5; level++) {
        SCOPED_TRACE("level " + std::to_string(level));
        PackOptions options;
        options.productDir = product;
        options.output = dir.File("corpus" + std::to_string(level) + ".rar");
        options.level = level;
        options.verify = false;  // the engine's run below tests it
        PackReport report;
        ASSERT_EQ(PackProduct(options, &report), PACK_OK);
        const std::string path = options.output.string();
        const EngineRun run = RunEngine(path);
        ASSERT_EQ(run.result, EXTRACT_OK);
        for (const EngineEntry& e : run.entries) EXPECT_EQ(e.status, ENTRY_OK);
        EXPECT_GT(ExpectSameAsReference(path, run), 0);
        fs::remove(path);
    }
}
#endif

// ---- Invalid streams ---------------------------------------------------------

// The comparison itself: what it lets pass on a stream that ran out, and what
// it must catch.
TEST(Differential, AgreementCatchesEveryKindOfDifference) {
    const Bytes abc = BytesOf("abc");
    const Bytes abcd = BytesOf("abcd");
    const Bytes longer = Join(abc, Bytes(kLargestMatch + 1, 'x'));
    const struct {
        const char* what;
        RefStop stop;  // the reference's, after writing "abc"
        Bytes engine;
        DecodeOutcome outcome;
        uint32_t size;  // of the entry
        bool agree;
    } cases[] = {
        {"same bytes, complete", RefStop::Complete, abc, DECODE_COMPLETE, 3, true},
        {"one byte differs", RefStop::Complete, BytesOf("abd"), DECODE_COMPLETE, 3, false},
        {"one byte more", RefStop::Complete, abcd, DECODE_COMPLETE, 3, false},
        {"complete against audio", RefStop::Complete, abc, DECODE_AUDIO, 3, false},
        {"audio on both", RefStop::Audio, abc, DECODE_AUDIO, 9, true},
        {"ran out on both, one step more", RefStop::InputEnded, abcd, DECODE_INPUT_ENDED, 9, true},
        {"ran out, more than a step more", RefStop::InputEnded, longer, DECODE_INPUT_ENDED, 999, false},
        {"ran out, the engine's shorter", RefStop::InputEnded, BytesOf("ab"), DECODE_INPUT_ENDED, 9, false},
        {"ran out, the engine's last step made up the size", RefStop::InputEnded, abcd, DECODE_COMPLETE, 4, true},
        {"ran out, the engine complete short of the size", RefStop::InputEnded, abcd, DECODE_COMPLETE, 9, false},
        {"ran out against audio", RefStop::InputEnded, abc, DECODE_AUDIO, 9, false},
        {"solid on undefined history: nothing compared", RefStop::UndefinedHistory, BytesOf("zz"), DECODE_AUDIO, 3,
         true},
        {"undefined code, the engine went on", RefStop::UndefinedCode, longer, DECODE_COMPLETE, 999, true},
        {"undefined code, the engine stopped there", RefStop::UndefinedCode, abc, DECODE_INPUT_ENDED, 9, true},
        {"undefined code, a byte before it differs", RefStop::UndefinedCode, BytesOf("abd"), DECODE_COMPLETE, 9, false},
        {"undefined code, the engine stopped first", RefStop::UndefinedCode, BytesOf("ab"), DECODE_INPUT_ENDED, 9,
         false},
    };
    for (const auto& c : cases) {
        const RefEntry reference{abc, c.stop};
        EXPECT_EQ(Disagreement(reference, c.engine, c.outcome, c.size).empty(), c.agree) << c.what;
    }
}

// A valid stream of several buffers' worth, to cut and to damage.
Bytes ValidStream(Bytes* data) {
    *data = WordText(120000, 11);
    return Compress({*data}, 3, false)[0];
}

// A valid stream cut short, then the entries that follow it in its run: a
// solid one goes on from the state the cut left, which the format does not
// define; a new non-solid entry and a solid one after it are answered on
// their own and must come out whole.
TEST(Differential, StreamsCutShort) {
    Bytes data;
    const Bytes packed = ValidStream(&data);
    const std::vector<Bytes> next = {WordText(30000, 12), MixedBinary(20000, 13)};
    const std::vector<Bytes> nextPacked = Compress(next, 3, true);
    std::vector<size_t> cuts = {0, 1, 2, 5, 31, 32, 33, 100};
    for (size_t at = 8150; at < 8220; at++) cuts.push_back(at);  // around the first refill
    for (size_t at = 16300; at < 16360; at += 3) cuts.push_back(at);
    for (size_t at = 300; at < packed.size(); at += 1777) cuts.push_back(at);
    for (const size_t cut : cuts) {
        if (cut >= packed.size()) continue;
        Twin twin;
        const Bytes part(packed.begin(), packed.begin() + static_cast<long>(cut));
        const std::string label = "cut at " + std::to_string(cut);
        const Decoded cutShort = twin.Entry(part, static_cast<uint32_t>(data.size()), false, label);
        EXPECT_EQ(cutShort.stop, RefStop::InputEnded) << label;
        // The table header ends before byte 300: every cut past it compares
        // the symbols before the cut.
        if (cut >= 300) {
            EXPECT_GT(cutShort.compared, 0u) << label;
        }
        const Decoded solid = twin.Entry(part, 5000, true, label + ", solid after it");
        EXPECT_EQ(solid.stop, RefStop::UndefinedHistory) << label;
        for (size_t i = 0; i < next.size(); i++) {
            const std::string which = label + ", entry " + std::to_string(i + 1) + " after it";
            const Decoded d = twin.Entry(nextPacked[i], static_cast<uint32_t>(next[i].size()), i > 0, which);
            EXPECT_TRUE(d.output == next[i]) << which;
            EXPECT_EQ(d.compared, next[i].size()) << which;
        }
    }
}

TEST(Differential, DamagedStreams) {
    Bytes data;
    const Bytes packed = ValidStream(&data);
    for (uint32_t seed = 1; seed <= 60; seed++) {
        Bytes damaged = packed;
        const Bytes noise = RandomBytes(12, seed);
        for (int k = 0; k < 3; k++) {
            const size_t at = (noise[4 * k] | noise[4 * k + 1] << 8 | noise[4 * k + 2] << 16) % damaged.size();
            damaged[at] ^= static_cast<uint8_t>(1u << (noise[4 * k + 3] % 8));
        }
        Twin twin;
        twin.Entry(damaged, static_cast<uint32_t>(data.size()), false, "seed " + std::to_string(seed));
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

// Random symbols of every kind under the uniform code (PutUniformHeader),
// each with random fields: literals, repeated distances, short matches,
// matches at any distance (most reach back farther than anything written),
// and table headers (the uniform one again). Adds symbols until they make at
// least `bytes` bytes.
void PutRandomSymbols(BitWriter& w, uint32_t seed, uint64_t bytes) {
    std::mt19937 random(seed);
    const auto bitsOf = [&](uint32_t n) { return static_cast<uint32_t>(random() & ((1u << n) - 1)); };
    uint64_t made = 0;  // at least: without the distance bonuses and the repeats of the last match
    while (made < bytes) {
        const uint32_t s = random() % kMainSymbols;
        w.Put(s, kMainCodeBits);
        if (s < kSymbolRepeatLast) {
            made++;
        } else if (s >= kSymbolOldDistance && s < kSymbolShortMatch) {
            const uint32_t slot = random() % kLengthSymbols;
            const uint32_t extra = bitsOf(kLengthBits[slot]);
            w.Put(slot, kLengthCodeBits).Put(extra, kLengthBits[slot]);
            made += kLengthBase[slot] + 2 + extra;
        } else if (s >= kSymbolShortMatch && s < kSymbolNewTables) {
            const uint32_t bits = kShortBits[s - kSymbolShortMatch];
            w.Put(bitsOf(bits), bits);
            made += 2;
        } else if (s == kSymbolNewTables) {
            PutUniformHeader(w);
        } else if (s >= kSymbolMatch) {
            const uint32_t slot = s - kSymbolMatch;
            const uint32_t extra = bitsOf(kLengthBits[slot]);
            const uint32_t d = random() % kDistanceSymbols;
            w.Put(extra, kLengthBits[slot]).Put(d, kDistanceCodeBits).Put(bitsOf(kDistanceBits[d]), kDistanceBits[d]);
            made += kLengthBase[slot] + 3 + extra;
        }
    }
}

// Random symbols behind a table header, more than a window's worth: the
// write position and the matches' sources wrap, and matches reach back past
// the window's start. Then a solid entry of random symbols with random bits
// behind them, which end it wherever they lead (junk table headers among
// them).
TEST(Differential, RandomSymbolsBehindAHeader) {
    const uint32_t size = kWindowSize + 300000;
    for (uint32_t seed = 1; seed <= 8; seed++) {
        const std::string label = "seed " + std::to_string(seed);
        BitWriter first;
        PutUniformHeader(first);
        PutRandomSymbols(first, seed, size);
        Twin twin;
        const Decoded wrapped = twin.Entry(first.Finish(), size, false, label);
        EXPECT_EQ(wrapped.stop, RefStop::Complete) << label;
        EXPECT_GE(wrapped.compared, size) << label;
        BitWriter second;
        PutRandomSymbols(second, seed + 100, 200000);
        Bytes packed = second.Finish();
        const Bytes noise = RandomBytes(40000, seed);
        packed.insert(packed.end(), noise.begin(), noise.end());
        const Decoded tail = twin.Entry(packed, 3000000, true, "solid, " + label);
        EXPECT_GE(tail.compared, 200000u) << label;
    }
}

// Random bytes as one entry of every size, then as a solid entry after it,
// and as a new non-solid one after those, whose codes may lead to
// symbol-list entries that the engine built from stale bytes.
TEST(Differential, RandomStreams) {
    const uint32_t packedSizes[] = {0, 3, 17, 300, 8191, 8192, 8193, 20000};
    const uint32_t unpackedSizes[] = {0, 1, 1000, 300000, 0x7FFFFFFF};
    uint32_t seed = 1000;
    int withRoom = 0, compared = 0, comparedAgain = 0;
    for (const uint32_t packed : packedSizes) {
        for (const uint32_t unpacked : unpackedSizes) {
            const Bytes data = RandomBytes(packed, seed++);
            const std::string label = std::to_string(packed) + " " + std::to_string(unpacked);
            Twin twin;
            const Decoded first = twin.Entry(data, unpacked, false, label);
            twin.Entry(data, unpacked, true, label + " solid");
            const Decoded again = twin.Entry(data, unpacked, false, label + " again");
            if (packed >= 300 && unpacked > 0) {
                withRoom++;
                compared += first.compared > 0;
                comparedAgain += again.compared > 0;
            }
        }
    }
    // Most streams with room for a table header and symbols, and a size to
    // fill, compare bytes; as a new entry after the others too.
    EXPECT_GT(compared, withRoom * 3 / 4);
    EXPECT_GT(comparedAgain, withRoom * 3 / 4);
}

}  // namespace
