#include "reference_decoder.h"

#include <algorithm>

namespace {

constexpr uint32_t kWindowSize = 0x100000;  // 1 MiB: matches reach back at most this far
constexpr uint32_t kLzLengths = 298 + 48 + 28;

// The slot tables as the format lists them: a slot's base, and how many extra
// bits follow its symbol.
const uint32_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                  24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
const uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
const uint32_t kDistanceBase[48] = {0,      1,      2,      3,      4,      6,      8,      12,     16,     24,
                                    32,     48,     64,     96,     128,    192,    256,    384,    512,    768,
                                    1024,   1536,   2048,   3072,   4096,   6144,   8192,   12288,  16384,  24576,
                                    32768,  49152,  65536,  98304,  131072, 196608, 262144, 327680, 393216, 458752,
                                    524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
const uint8_t kDistanceBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                   7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                   15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
const uint32_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
const uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Thrown when a bit past the packed data is needed.
struct OutOfInput {};
// Thrown when a symbol-list entry the format does not define is needed.
struct UndefinedListEntry {};

void Build(ReferenceDecoder::Code& code, const uint8_t* lengths, uint32_t n) {
    code.alphabet = n;
    std::fill(std::begin(code.count), std::end(code.count), 0);
    for (uint32_t s = 0; s < n; s++) code.count[lengths[s] & 15]++;
    code.count[0] = 0;
    if (code.symbols.size() < n) code.symbols.resize(n, 0);
    uint32_t next = 0;
    for (uint32_t len = 1; len <= 15; len++)
        for (uint32_t s = 0; s < n; s++)
            if ((lengths[s] & 15) == len) code.symbols[next++] = static_cast<uint16_t>(s);
    // The entries past the coded ones are still what they were.
    code.defined = std::max(code.defined, next);
}

}  // namespace

// The packed data, most significant bit of each byte first.
class ReferenceDecoder::Bits {
public:
    explicit Bits(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint32_t Get(uint32_t n) {
        uint32_t v = 0;
        for (; n > 0; n--) {
            if (at_ >= bytes_.size() * 8) throw OutOfInput();
            v = v << 1 | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1);
            at_++;
        }
        return v;
    }
    // Whole bytes left, the one holding the next bit included.
    size_t BytesLeft() const { return bytes_.size() - at_ / 8; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

// What a non-solid entry starts from: the window cleared, no distances, no
// saved lengths. The tables stay: only their symbol lists matter then, for
// codes that leave some bits unassigned.
void ReferenceDecoder::ClearHistory() {
    window_.assign(kWindowSize, 0);
    writePos_ = 0;
    oldDistances_.fill(0);
    matches_ = 0;
    lastLength_ = lastDistance_ = 0;
    savedLengths_.fill(0);
    historyDefined_ = true;
}

void ReferenceDecoder::Restart() {
    ClearHistory();
    pre_ = main_ = distance_ = length_ = Code();
    audio_ = false;
}

void ReferenceDecoder::LoseState() {
    historyDefined_ = false;
    for (Code* code : {&pre_, &main_, &distance_, &length_}) code->defined = 0;
}

// A bit at a time: `bits` holds the bits read, `first` is the first code of
// the current length and `index` the place of that length's first symbol in
// the list. Bits that start no code of 1 to 14 bits are taken as 15, at the
// place the code lengths give; past the alphabet, the list's first entry.
uint32_t ReferenceDecoder::DecodeSymbol(Bits& in, const Code& code) {
    uint32_t bits = 0, first = 0, index = 0;
    for (uint32_t len = 1;; len++) {
        bits = bits << 1 | in.Get(1);
        if (len == 15 || bits < first + code.count[len]) {
            const uint32_t at = index + (bits - first);
            const uint32_t entry = at < code.alphabet ? at : 0;
            if (entry >= code.defined) throw UndefinedListEntry();
            return entry < code.symbols.size() ? code.symbols[entry] : 0;
        }
        index += code.count[len];
        first = (first + code.count[len]) << 1;
    }
}

// A table header: the flags, a pre-code of 19 lengths, then the new lengths
// coded with it (each as a change of the saved length, or as a run).
void ReferenceDecoder::ReadTables(Bits& in) {
    audio_ = in.Get(1) == 1;
    if (in.Get(1) == 0) savedLengths_.fill(0);
    const uint32_t total = audio_ ? (in.Get(2) + 1) * 257 : kLzLengths;
    uint8_t pre[19];
    for (uint8_t& length : pre) length = static_cast<uint8_t>(in.Get(4));
    Build(pre_, pre, 19);
    std::array<uint8_t, 1028> lengths{};
    for (uint32_t i = 0; i < total;) {
        const uint32_t s = DecodeSymbol(in, pre_);
        if (s < 16) {
            lengths[i] = static_cast<uint8_t>((savedLengths_[i] + s) & 15);
            i++;
            continue;
        }
        uint32_t run;
        uint8_t value = 0;
        if (s == 16) {
            run = in.Get(2) + 3;
            value = i > 0 ? lengths[i - 1] : 0;
        } else if (s == 17) {
            run = in.Get(3) + 3;
        } else {
            run = in.Get(7) + 11;
        }
        for (; run > 0 && i < total; run--) lengths[i++] = value;
    }
    if (!audio_) {
        Build(main_, lengths.data(), 298);
        Build(distance_, lengths.data() + 298, 48);
        Build(length_, lengths.data() + 346, 28);
    }
    savedLengths_ = lengths;
}

// Byte by byte through the window, so a distance shorter than the length
// repeats its bytes.
void ReferenceDecoder::Copy(uint32_t length, uint32_t distance, std::vector<uint8_t>& out) {
    oldDistances_[matches_ % 4] = distance;
    matches_++;
    lastLength_ = length;
    lastDistance_ = distance;
    for (uint32_t i = 0; i < length; i++) {
        const uint8_t b = window_[(writePos_ - distance) % kWindowSize];
        window_[writePos_] = b;
        writePos_ = (writePos_ + 1) % kWindowSize;
        out.push_back(b);
    }
}

RefEntry ReferenceDecoder::Decode(const std::vector<uint8_t>& packed, uint32_t unpackedSize, bool solid) {
    RefEntry entry{{}, RefStop::Complete};
    if (!solid) ClearHistory();
    if (!historyDefined_) {
        entry.stop = RefStop::UndefinedHistory;
        return entry;
    }
    Bits in(packed);
    std::vector<uint8_t>& out = entry.output;
    try {
        if (!solid) ReadTables(in);
        int64_t due = unpackedSize;
        while (due > 0 && !audio_) {
            const size_t before = out.size();
            const uint32_t s = DecodeSymbol(in, main_);
            if (s < 256) {
                window_[writePos_] = static_cast<uint8_t>(s);
                writePos_ = (writePos_ + 1) % kWindowSize;
                out.push_back(static_cast<uint8_t>(s));
            } else if (s == 256) {  // the latest match again
                Copy(lastLength_, lastDistance_, out);
            } else if (s <= 260) {  // one of the four latest distances, a new length
                const uint32_t distance = oldDistances_[(matches_ - (s - 256)) % 4];
                const uint32_t slot = DecodeSymbol(in, length_);
                uint32_t length = kLengthBase[slot] + 2 + in.Get(kLengthBits[slot]);
                length += (distance > 0x100) + (distance >= 0x2000) + (distance >= 0x40000);
                Copy(length, distance, out);
            } else if (s <= 268) {  // two bytes from at most 256 back
                const uint32_t k = s - 261;
                Copy(2, kShortBase[k] + 1 + in.Get(kShortBits[k]), out);
            } else if (s == 269) {
                ReadTables(in);
            } else {  // a length slot, then a distance slot
                const uint32_t k = s - 270;
                uint32_t length = kLengthBase[k] + 3 + in.Get(kLengthBits[k]);
                const uint32_t slot = DecodeSymbol(in, distance_);
                const uint32_t distance = kDistanceBase[slot] + 1 + in.Get(kDistanceBits[slot]);
                length += (distance >= 0x2000) + (distance >= 0x40000);
                Copy(length, distance, out);
            }
            due -= static_cast<int64_t>(out.size() - before);
        }
        if (audio_) {
            entry.stop = RefStop::Audio;
            return entry;
        }
    } catch (const OutOfInput&) {
        entry.stop = RefStop::InputEnded;
        LoseState();
        return entry;
    } catch (const UndefinedListEntry&) {
        // The engine goes on with a symbol of its own.
        entry.stop = RefStop::UndefinedCode;
        LoseState();
        return entry;
    }
    // A table header for the next entry may follow the last symbol; with
    // fewer than five bytes left there is none.
    try {
        if (in.BytesLeft() >= 5 && DecodeSymbol(in, main_) == 269) ReadTables(in);
    } catch (const OutOfInput&) {
        LoseState();
    } catch (const UndefinedListEntry&) {
        LoseState();
    }
    return entry;
}
