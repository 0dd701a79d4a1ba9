/*
 * Builds the bytes of a version resource as a tree of nodes in one growing buffer. BeginNode
 * writes a node's header with a length of 0 and returns where it starts; EndNode sets the length
 * once the value and children are in. Calls must therefore nest, with children ended before their
 * parent. VersionNumbers supplies the four numbers the fixed information packs in pairs.
 */
#include "packer/version_resource.h"

#include <algorithm>

#include "packer/byte_order.h"
#include "packer/stored_names.h"

namespace {

// VS_FIXEDFILEINFO's fields.
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr uint32_t kFixedStructVersion = 0x00010000;
constexpr uint32_t kFileFlagsMask = 0x3F;            // VS_FFI_FILEFLAGSMASK
constexpr uint32_t kFileOsNtWindows32 = 0x00040004;  // VOS_NT_WINDOWS32
constexpr uint32_t kFileTypeApplication = 1;         // VFT_APP
constexpr uint16_t kFixedInfoBytes = 13 * 4;
// A node's value is binary (0) or text (1).
constexpr uint16_t kBinary = 0, kText = 1;

// Text that is not valid UTF-8 gives an empty string. Code points from 0x10000 on become a
// surrogate pair: U+1F600 leaves 0xF600, which gives D83D DE00.
std::u16string Utf16(const std::string& utf8) {
    std::vector<uint32_t> codes;
    std::u16string out;
    if (!Utf8CodePoints(utf8, &codes)) return out;
    for (uint32_t c : codes) {
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out;
}

void AppendText(std::vector<uint8_t>* b, const std::u16string& text) {
    for (char16_t c : text) Append16(b, c);
    Append16(b, 0);
}

// Every node: its length, its value's length, its type, its key, then its
// value and its children, each starting on a 4-byte boundary. The length
// is set once the node is complete (EndNode).
size_t BeginNode(std::vector<uint8_t>* b, const std::string& key, uint16_t valueLength, uint16_t type) {
    // Pads before start is taken, so these bytes count towards the parent's length and not this
    // node's.
    PadTo(b, 4);
    const size_t start = b->size();
    Append16(b, 0);
    Append16(b, valueLength);
    Append16(b, type);
    AppendText(b, Utf16(key));
    PadTo(b, 4);
    return start;
}

void EndNode(std::vector<uint8_t>* b, size_t start) { Set16(b, start, static_cast<uint32_t>(b->size() - start)); }

}  // namespace

void VersionNumbers(const std::string& text, uint16_t numbers[4]) {
    for (int i = 0; i < 4; ++i) numbers[i] = 0;
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9') return;
        uint32_t value = 0;
        // Capping at each digit keeps the value from overflowing however many digits follow: 70000
        // reaches 7000, then 65535, and stays there.
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
            value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(text[at] - '0'), 0xFFFF);
        numbers[i] = static_cast<uint16_t>(value);
        if (at >= text.size() || text[at] != '.') return;
        ++at;
    }
}

std::vector<uint8_t> VersionResourceData(const VersionFacts& facts) {
    std::vector<uint8_t> b;
    const size_t root = BeginNode(&b, "VS_VERSION_INFO", kFixedInfoBytes, kBinary);
    // Two numbers to a field, the first in the upper half: 2.1 gives 0x00020001.
    const uint32_t high = uint32_t{facts.numbers[0]} << 16 | facts.numbers[1];
    const uint32_t low = uint32_t{facts.numbers[2]} << 16 | facts.numbers[3];
    for (uint32_t field : {kFixedSignature, kFixedStructVersion, high, low, high, low, kFileFlagsMask, 0u,
                           kFileOsNtWindows32, kFileTypeApplication, 0u, 0u, 0u})
        Append32(&b, field);

    const size_t stringInfo = BeginNode(&b, "StringFileInfo", 0, kText);
    const size_t table = BeginNode(&b, kVersionTableKey, 0, kText);
    for (const auto& [key, value] : facts.texts) {
        const std::u16string text = Utf16(value);
        // A text's value length counts UTF-16 units with the closing zero, so "Setup" gives 6; the
        // binary nodes give theirs in bytes.
        const size_t node = BeginNode(&b, key, static_cast<uint16_t>(text.size() + 1), kText);
        AppendText(&b, text);
        EndNode(&b, node);
    }
    EndNode(&b, table);
    EndNode(&b, stringInfo);

    const size_t varInfo = BeginNode(&b, "VarFileInfo", 0, kText);
    const size_t translation = BeginNode(&b, "Translation", 4, kBinary);
    Append16(&b, kVersionLanguage);
    Append16(&b, kVersionCodePage);
    EndNode(&b, translation);
    EndNode(&b, varInfo);
    EndNode(&b, root);
    return b;
}
