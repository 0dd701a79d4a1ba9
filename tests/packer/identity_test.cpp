// The product's identity on its setup and on our uninstaller: the resource
// section read and rewritten, icon files good and broken, and setups packed
// with the stubs and uninstallers the build makes (x86_64 and i686), read
// back: the version resource's texts and numbers, the icon group and its
// images, every other resource as it was, a well-formed image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "pack_support.h"
#include "packer/byte_order.h"
#include "packer/icon_file.h"
#include "packer/pe_image.h"
#include "packer/pe_resources.h"
#include "packer/product_identity.h"
#include "packer/stub_check.h"
#include "setup/core/uninstall_data.h"
#include "tools/commands.h"

namespace fs = std::filesystem;

namespace {

// ---- Icon files, made here image by image

struct TestImage {
    // Kept as 32-bit numbers so that 256 fits. In the icon directory a size has one byte, where
    // 256 turns into 0.
    uint32_t width, height, bits;
    bool png;
};

// A bitmap as icons hold it (header, palette, colour rows, mask rows,
// bottom-up; the height counts both), or the start of a PNG file: its
// signature and header chunk, then filler.
Bytes ImageBytes(const TestImage& t, uint8_t fill) {
    // Each byte not set by a header gets the fill value, so images with different fills can be
    // told apart after packing.
    Bytes b;
    if (t.png) {
        // 8 bytes of signature, the chunk length 13 and the chunk name: 16 bytes, which puts the
        // width at offset 16 and the height at 20.
        b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        Append32(&b, 0);
        Append32(&b, 0);
        // PNG numbers are big-endian, unlike the rest of an icon file: 256 is written as 00 00 01
        // 00.
        for (int shift = 24, k = 0; k < 4; ++k, shift -= 8) b[16 + k] = static_cast<uint8_t>(t.width >> shift);
        for (int shift = 24, k = 0; k < 4; ++k, shift -= 8) b[20 + k] = static_cast<uint8_t>(t.height >> shift);
        // A fixed length of 200 whatever the size; the tests of broken files count back from the
        // end by it.
        b.resize(200, fill);
        return b;
    }
    Append32(&b, 40);
    Append32(&b, t.width);
    Append32(&b, 2 * t.height);
    Append16(&b, 1);
    Append16(&b, t.bits);
    // The header fields after the bit count stay zero up to its 40 bytes.
    b.resize(40, 0);
    // Four bytes a colour: 64 for 4 bits, 1024 for 8 bits, and no palette above that.
    const size_t palette = t.bits <= 8 ? 4u << t.bits : 0;
    // Rows are padded to 4 bytes. 16 pixels of 4 bits take 8 bytes and their mask row 4, so a
    // 16x16 image has 40 + 64 + 16 * 12 = 296 bytes.
    const size_t colourRow = (t.width * t.bits + 31) / 32 * 4, maskRow = (t.width + 31) / 32 * 4;
    b.resize(40 + palette + t.height * (colourRow + maskRow), fill);
    return b;
}

// An icon file with a directory entry an image, the images behind it.
Bytes IconFile(const std::vector<TestImage>& images) {
    // The directory has to name sizes and offsets of images that come after it, so the images are
    // made in the loop, kept in data and appended at the end.
    Bytes file;
    Append16(&file, 0);
    Append16(&file, 1);
    Append16(&file, static_cast<uint32_t>(images.size()));
    // The first image starts right behind the directory. For the three of kVendorIcon the offsets
    // are 54, 54 + 296 = 350 and 350 + 4264 = 4614.
    size_t offset = 6 + 16 * images.size();
    std::vector<Bytes> data;
    for (size_t i = 0; i < images.size(); ++i) {
        const TestImage& t = images[i];
        // Image i is filled with 0x40 + i. ExpectIcon builds the expected bytes by the same rule,
        // so the two must change together.
        data.push_back(ImageBytes(t, static_cast<uint8_t>(0x40 + i)));
        file.insert(file.end(), {static_cast<uint8_t>(t.width), static_cast<uint8_t>(t.height),
                                 static_cast<uint8_t>(t.bits == 4 ? 16 : 0), 0});
        Append16(&file, 1);
        Append16(&file, t.bits);
        Append32(&file, static_cast<uint32_t>(data.back().size()));
        Append32(&file, static_cast<uint32_t>(offset));
        offset += data.back().size();
    }
    for (const Bytes& d : data) file.insert(file.end(), d.begin(), d.end());
    return file;
}

// Covers the three shapes an image can take here: a bitmap with a palette, one without, and a PNG
// whose size of 256 is written as 0.
const std::vector<TestImage> kVendorIcon = {{16, 16, 4, false}, {32, 32, 32, false}, {256, 256, 32, true}};

// A directory entry's field of image i.
size_t EntryField(size_t image, size_t field) { return 6 + 16 * image + field; }
// Takes the bytes by value and returns the changed copy, so that a table of cases can derive many
// damaged files from one good one. The two helpers below work the same way.
Bytes With32(Bytes b, size_t at, uint32_t v) {
    Set32(&b, at, v);
    return b;
}
Bytes WithByte(Bytes b, size_t at, uint8_t v) {
    b.at(at) = v;
    return b;
}
Bytes Cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// ---- The version resource, read node by node

struct VersionNode {
    // type 1 means the value is text, and its length is then counted in 16-bit units; otherwise
    // value holds plain bytes.
    std::u16string key;
    uint16_t type = 0;
    Bytes value;
    std::vector<VersionNode> children;
};

// Rounds up to a multiple of 4: 38 gives 40, and 40 stays. ReadNode applies it to offsets from the
// resource's start, not from the node's.
size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// Each node: length, value length (text: in UTF-16 units), type, key, padding,
// value, padding, children.
bool ReadNode(const Bytes& b, size_t at, VersionNode* node) {
    // The three 16-bit fields in front of the key must be there before they are read.
    if (at + 6 > b.size()) return false;
    const size_t length = Get16(&b[at]), valueLength = Get16(&b[at + 2]);
    node->type = Get16(&b[at + 4]);
    const size_t end = at + length;
    // The lower limit also keeps the loop over the children moving: a child of length 0 is refused
    // here instead of being read again and again.
    if (length < 6 || end > b.size()) return false;
    size_t p = at + 6;
    // Stops at the terminating zero, or at the node's end if there is none.
    for (; p + 1 < end && Get16(&b[p]); p += 2) node->key.push_back(static_cast<char16_t>(Get16(&b[p])));
    // Skips the zero and the padding. The root's key has 15 characters, so it ends at 6 + 30 = 36,
    // the zero at 38, and the value starts at 40.
    p = Align4(p + 2);
    const size_t valueBytes = node->type == 1 ? 2 * valueLength : valueLength;
    if (p + valueBytes > end) return false;
    node->value.assign(b.begin() + p, b.begin() + p + valueBytes);
    // Whatever is left of the node after its value is children, each starting on a multiple of 4.
    // One bad child makes the whole tree fail.
    for (p = Align4(p + valueBytes); p < end; p = Align4(p)) {
        VersionNode child;
        if (!ReadNode(b, p, &child)) return false;
        // Moves by the length the child itself states, which the call above has found to be at
        // least 6 and inside the buffer.
        p += Get16(&b[p]);
        node->children.push_back(child);
    }
    return true;
}

// Returns the first child with that key, or null. The pointer leads into node and is good only as
// long as node lives and its children are not changed.
const VersionNode* Child(const VersionNode& node, const std::u16string& key) {
    for (const VersionNode& c : node.children)
        if (c.key == key) return &c;
    return nullptr;
}

// The text ends at the first zero unit or at the end of the value, so it does not matter whether
// the stored length counts the terminator.
std::u16string Text(const Bytes& value) {
    std::u16string text;
    for (size_t i = 0; i + 1 < value.size() && Get16(&value[i]); i += 2)
        text.push_back(static_cast<char16_t>(Get16(&value[i])));
    return text;
}

// What the tests look at in a version resource. found false means there was none or its root could
// not be read; missing string or translation blocks just leave their fields empty.
struct VersionRead {
    bool found = false;
    uint32_t fixed[13] = {};
    std::vector<std::pair<std::u16string, std::u16string>> texts;
    uint32_t translation = 0;
};

VersionRead ReadVersion(const std::vector<Resource>& resources) {
    VersionRead read;
    const Resource* r = LookUpResource(resources, ResourceNumber(RESOURCE_TYPE_VERSION), ResourceNumber(1));
    VersionNode root;
    // The fixed part is 13 numbers of 4 bytes, so a root value of another length than 52 counts as
    // no version resource.
    if (!r || !ReadNode(r->data, 0, &root) || root.key != u"VS_VERSION_INFO" || root.value.size() != 52) return read;
    read.found = true;
    for (int i = 0; i < 13; ++i) read.fixed[i] = Get32(&root.value[4 * i]);
    // The key is the language 0409 (US English) and the code page 04B0 (1200, Unicode) in hex. A
    // table under another key would leave texts empty.
    if (const VersionNode* strings = Child(root, u"StringFileInfo"))
        if (const VersionNode* table = Child(*strings, u"040904B0"))
            for (const VersionNode& s : table->children) read.texts.push_back({s.key, Text(s.value)});
    // Read as one little-endian number, the language ends up in the low half and the code page in
    // the high half: 0x04B00409.
    if (const VersionNode* vars = Child(root, u"VarFileInfo"))
        if (const VersionNode* t = Child(*vars, u"Translation"))
            if (t->value.size() == 4) read.translation = Get32(t->value.data());
    return read;
}

// ---- Resources compared

bool IsIdentityType(const Resource& r) {
    // A type given by name is not one of the three, whatever its number field holds.
    return r.type.name.empty() && (r.type.number == RESOURCE_TYPE_ICON || r.type.number == RESOURCE_TYPE_GROUP_ICON ||
                                   r.type.number == RESOURCE_TYPE_VERSION);
}

using ResourceKey = std::tuple<std::u16string, uint16_t, std::u16string, uint16_t, uint16_t, uint32_t, Bytes>;
// Every resource, or those the identity leaves alone, in one order.
std::vector<ResourceKey> Keys(const std::vector<Resource>& resources, bool identityToo) {
    // Puts each resource into a tuple with all its fields, the data included, so that two lists
    // can be compared and sorted as wholes.
    std::vector<ResourceKey> out;
    for (const Resource& r : resources)
        if (identityToo || !IsIdentityType(r))
            out.emplace_back(r.type.name, r.type.number, r.name.name, r.name.number, r.language, r.codePage, r.data);
    // Sorting takes the order in the file out of the comparison; a test that cares about directory
    // order has to look at the list itself.
    std::sort(out.begin(), out.end());
    return out;
}
std::vector<ResourceKey> Others(const std::vector<Resource>& resources) { return Keys(resources, false); }

// Uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value. After
// a failure the caller goes on with whatever the list holds.
std::vector<Resource> ResourcesOf(const Bytes& image) {
    std::vector<Resource> resources;
    EXPECT_EQ(ReadResources(image.data(), image.size(), &resources), RESOURCES_OK);
    return resources;
}

// Icon group 1 lists exactly the images, each an icon resource with the
// image's bytes, and no icon resource is left that no group names.
void ExpectIcon(const std::vector<Resource>& resources, const std::vector<TestImage>& images) {
    // Works from the group to its images by number and then back from all icon resources to the
    // group, so both a missing and a leftover image are found.
    const Resource* group = LookUpResource(resources, ResourceNumber(RESOURCE_TYPE_GROUP_ICON), ResourceNumber(1));
    ASSERT_NE(group, nullptr);
    const Bytes& g = group->data;
    // A group entry has 14 bytes where the file's has 16: the 4-byte offset is replaced by the
    // 2-byte number of the icon resource.
    ASSERT_EQ(g.size(), 6 + 14 * images.size());
    EXPECT_EQ(Get16(&g[2]), 1);
    ASSERT_EQ(Get16(&g[4]), images.size());
    std::vector<uint16_t> named;
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        const uint8_t* e = &g[6 + 14 * i];
        const Bytes expected = ImageBytes(images[i], static_cast<uint8_t>(0x40 + i));
        // The cast turns 256 into 0, as the directory byte holds it.
        EXPECT_EQ(e[0], static_cast<uint8_t>(images[i].width));
        EXPECT_EQ(e[1], static_cast<uint8_t>(images[i].height));
        EXPECT_EQ(Get16(e + 4), 1);
        EXPECT_EQ(Get16(e + 6), images[i].bits);
        EXPECT_EQ(Get32(e + 8), expected.size());
        const Resource* image =
            LookUpResource(resources, ResourceNumber(RESOURCE_TYPE_ICON), ResourceNumber(Get16(e + 12)));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->data, expected);
        // Group and images must agree in language, so that the group's images are found under the
        // same one.
        EXPECT_EQ(image->language, group->language);
        named.push_back(Get16(e + 12));
    }
    for (const Resource& r : resources) {
        // Named types are passed over first, since their number means nothing.
        if (!r.type.name.empty() || r.type.number != RESOURCE_TYPE_ICON) continue;
        EXPECT_NE(std::find(named.begin(), named.end(), r.name.number), named.end()) << "icon " << r.name.number;
    }
}

// Rounds up to a multiple of a, which must not be 0: 0x1234 with 0x1000 gives 0x2000. The sum is
// 32-bit, so n has to stay clear of the top of the range.
uint32_t AlignUp(uint32_t n, uint32_t a) { return (n + a - 1) / a * a; }

// Sections in order without overlaps, aligned, their data within the file,
// the size of the image covering the last, the checksum cleared; the
// relocations hold what they held before.
void ExpectWellFormed(const Bytes& image, const Bytes& built) {
    // image is the rewritten program and built the one it came from; built is needed for the
    // relocations at the end, the rest is checked on image alone.
    PeLayout layout;
    ASSERT_TRUE(ReadPeLayout(image.data(), image.size(), &layout));
    const uint8_t* optional = &image[layout.optionalHeader];
    const uint32_t sectionAlignment = Get32(optional + PE_OPTIONAL_SECTION_ALIGNMENT);
    const uint32_t fileAlignment = Get32(optional + PE_OPTIONAL_FILE_ALIGNMENT);
    // end is the first free address after the sections seen so far, rawEnd the same for the file.
    // Each section must start at or behind them.
    uint32_t end = 0;
    size_t rawEnd = 0;
    for (uint32_t i = 0; i < layout.sectionCount; ++i) {
        const PeSection s = PeSectionAt(image.data(), layout, i);
        EXPECT_EQ(s.address % sectionAlignment, 0u) << i;
        EXPECT_GE(s.address, end) << i;
        // The larger of the two sizes counts, since the raw size is rounded up to the file
        // alignment and can exceed the virtual one.
        end = AlignUp(s.address + std::max(s.virtualSize, s.rawSize), sectionAlignment);
        // A section without bytes in the file, such as one for zeroed data, has no file position
        // to check.
        if (!s.rawSize) continue;
        EXPECT_EQ(s.rawOffset % fileAlignment, 0u) << i;
        EXPECT_EQ(s.rawSize % fileAlignment, 0u) << i;
        EXPECT_GE(s.rawOffset, rawEnd) << i;
        // Added as size_t so that the sum cannot wrap at 32 bits.
        rawEnd = size_t{s.rawOffset} + s.rawSize;
    }
    // Equality and not a limit: the last section's data must end exactly with the file, with
    // nothing behind it.
    EXPECT_EQ(rawEnd, image.size());
    EXPECT_EQ(Get32(optional + PE_OPTIONAL_SIZE_OF_IMAGE), end);
    EXPECT_EQ(Get32(optional + PE_OPTIONAL_CHECKSUM), 0u);

    PeLayout builtLayout;
    ASSERT_TRUE(ReadPeLayout(built.data(), built.size(), &builtLayout));
    uint32_t address = 0, size = 0, builtAddress = 0, builtSize = 0;
    // The address may differ between the two programs, as a grown resource section can push the
    // relocations along. Size and content must not.
    PeDataDirectory(image.data(), layout, PE_DIRECTORY_RELOCATION, &address, &size);
    PeDataDirectory(built.data(), builtLayout, PE_DIRECTORY_RELOCATION, &builtAddress, &builtSize);
    EXPECT_EQ(size, builtSize);
    // A program without relocations has nothing more to compare.
    if (!size) return;
    size_t at = 0, builtAt = 0;
    ASSERT_TRUE(PeAddressToOffset(image.data(), image.size(), layout, address, size, &at));
    ASSERT_TRUE(PeAddressToOffset(built.data(), built.size(), builtLayout, builtAddress, builtSize, &builtAt));
    EXPECT_TRUE(std::equal(image.begin() + at, image.begin() + at + size, built.begin() + builtAt));
}

// ---- The programs the build makes

// In the Windows tree beside this one, or in dist/.
std::string BuiltProgram(const char* tree, const char* folder, const char* name) {
    // The build tree goes before dist/, so a program just built wins over an older one set aside
    // there.
    for (const std::string& path : {std::string(SETUPKIT_BUILD_ROOT) + "/" + tree + "/" + folder + "/" + name,
                                    std::string(SETUPKIT_DIST_DIR) + "/" + name})
        if (FileExists(path)) return path;
    // Empty means not built; the caller then leaves that build out.
    return std::string();
}

// A product folder in a temporary directory with options ready to pack it. The order of members
// matters: folder is made from dir, so dir has to be declared first, and it also goes last, after
// the others are destroyed.
struct Product {
    TempDir dir;
    fs::path folder = dir.path() / "product";
    PackOptions options;
    PackReport report;
    Product(const std::string& inf, const Bytes& icon) {
        // The name "Kelmora Notes" and the version 2.1 that the tests expect come from this line.
        // Tests without a version resource delete the file after construction and before Pack.
        std::vector<TestFile> files = {{"FILE_ID.DIZ", BytesOf("Kelmora Notes Version 2.1 (build 140)\r\n")},
                                       {"ReadMe.txt", BytesOf("read me")}};
        // An empty text or icon leaves the file out altogether, which is how the tests make
        // products lacking one.
        if (!inf.empty()) files.push_back({"NOTES.INF", BytesOf(inf)});
        if (!icon.empty()) files.push_back({"SETUP.ICO", icon});
        WriteProduct(folder, files);
        options.productDir = folder;
        options.output = dir.path() / "Setup.exe";
        // Asks for the identity to be put on the programs, which is what this file tests.
        options.identity.give = true;
    }
    // The report is a member and is not cleared here. A test that packs twice resets it first if
    // it wants to look at the second run's errors.
    PackResult Pack() { return PackProduct(options, &report); }
    // The stub as it went into the output.
    Bytes WrittenStub() const {
        // The archive's offset in the output is the length of what stands before it. An offset of
        // 0 or one left at -1 means there is no stub, and the result is empty.
        int32_t offset = -1;
        ReadHeaders(options.output.string(), &offset);
        const Bytes out = ReadFileBytes(options.output.string());
        return offset > 0 ? Bytes(out.begin(), out.begin() + offset) : Bytes();
    }
    // The UnInst.exe the packer added, without the product's data behind it.
    Bytes UninstallerImage() const {
        for (const TestFile& f : UnpackToMemory(options.output.string()).entries) {
            // The size test comes before the footer is touched: a shorter file would make the
            // pointer below start ahead of the data.
            if (f.name != "UnInst.exe" || f.data.size() < UNINSTALL_FOOTER_SIZE) continue;
            const uint32_t payload =
                UninstallPayloadSize(f.data.data() + f.data.size() - UNINSTALL_FOOTER_SIZE, f.data.size());
            // No valid payload size means the parts cannot be told apart, so the result is empty
            // and the caller's check fails.
            if (!payload) return Bytes();
            // The file is made of program, payload and footer in that order; cutting the last two
            // off leaves the program with its identity.
            return Bytes(f.data.begin(), f.data.end() - payload - UNINSTALL_FOOTER_SIZE);
        }
        return Bytes();
    }
};

// Company is the one line here that the version resource takes over, as CompanyName. Group equals
// the product name in FILE_ID.DIZ.
constexpr char kInf[] = "ID=KNO\r\nGroup=Kelmora Notes\r\nClass=KelmoraNotesMain\r\nCompany=Kelmora Software\r\n";

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

// args is a copy that owns the text, and argv points into it, so the pointers hold for the whole
// call. The first argument is already the product folder, with no program name in front.
int RunPackCommand(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    return RunPack(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

// ---- Icon files

TEST(IconFile, ReadsEveryImageWithItsDirectoryFields) {
    // Reads the good file and compares each image with the bytes it was made from, then the fields
    // that the directory writes in a special way.
    std::vector<IconImage> images;
    std::string why;
    Bytes file = IconFile(kVendorIcon);
    Set16(&file, EntryField(2, 6), 0);  // a bit count left 0, as many tools write it: the PNG gives 32
    ASSERT_EQ(ReadIconFile(file, &images, &why), ICON_OK) << why;
    ASSERT_EQ(images.size(), 3u);
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].data, ImageBytes(kVendorIcon[i], static_cast<uint8_t>(0x40 + i))) << i;
        EXPECT_EQ(images[i].bitCount, kVendorIcon[i].bits) << i;
    }
    // The directory gives a colour count for the 4-bit image, and the reader must hand it on
    // unchanged.
    EXPECT_EQ(images[0].colorCount, 16);
    EXPECT_EQ(images[2].width, 0);  // 256
    EXPECT_EQ(IconImageText(images[2]), "256x256 32-bit PNG");
    EXPECT_EQ(IconImageText(images[0]), "16x16 4-bit");
}

TEST(IconFile, RefusesBrokenFilesWithAReason) {
    // The directory of two images ends at 6 + 32 = 38, where the first bitmap starts. It takes 40
    // + 1024 + 16 * 20 = 1384 bytes, so the PNG starts at 1422.
    const Bytes good = IconFile({{16, 16, 8, false}, {48, 48, 32, true}});
    const size_t second = good.size() - 200;  // where the PNG starts
    // Damages one field at a time. 6 + 32 + 8 is the height in the first bitmap's header and 6 +
    // 32 + 14 its bit count; EntryField addresses the directory, with 0 for the width, 8 for the
    // size and 12 for the offset.
    const struct {
        const char* what;
        Bytes file;
        IconProblem problem;
        const char* says;
    } cases[] = {
        {"empty", {}, ICON_NOT_AN_ICON, "not an icon file"},
        {"text", BytesOf("Kelmora Notes icon"), ICON_NOT_AN_ICON, "not an icon file"},
        {"a bitmap file", BytesOf("BM6\x10\0\0\0\0\0\0"), ICON_NOT_AN_ICON, "not an icon file"},
        {"a cursor", WithByte(good, 2, 2), ICON_NOT_AN_ICON, "a cursor file"},
        {"no images", Cut(WithByte(good, 4, 0), 6), ICON_NO_IMAGES, "no images"},
        {"header cut", Cut(good, 5), ICON_CUT_SHORT, "inside its header"},
        {"directory cut", Cut(good, 6 + 16 + 8), ICON_CUT_SHORT, "inside its directory of 2 images"},
        {"last image cut", Cut(good, good.size() - 1), ICON_CUT_SHORT, "image 2 (48x48) ends at byte"},
        {"an image of no bytes", With32(good, EntryField(0, 8), 0), ICON_SIZE_CONTRADICTED,
         "image 1 (16x16) has no bytes"},
        {"an image inside the directory", With32(good, EntryField(1, 12), 10), ICON_SIZE_CONTRADICTED,
         "inside the directory"},
        {"bitmap wider than its entry", WithByte(good, EntryField(0, 0), 32), ICON_SIZE_CONTRADICTED,
         "image 1 (32x16)'s bitmap header gives 16x32"},
        {"bitmap height not doubled", With32(good, 6 + 32 + 8, 16), ICON_SIZE_CONTRADICTED, "header gives 16x16"},
        {"bitmap rows beyond its bytes", With32(good, EntryField(0, 8), 40 + 1024 + 100), ICON_SIZE_CONTRADICTED,
         "needs 1384 bytes for its 8-bit bitmap"},
        {"bitmap of 3 bits a pixel", WithByte(good, 6 + 32 + 14, 3), ICON_BAD_IMAGE, "3 bits a pixel"},
        {"neither bitmap nor PNG", With32(good, 6 + 32, 12), ICON_BAD_IMAGE, "neither a bitmap nor a PNG"},
        {"PNG of another size", WithByte(good, EntryField(1, 0), 32), ICON_SIZE_CONTRADICTED,
         "holds a PNG image of 48x48"},
        {"PNG cut before its size", With32(good, EntryField(1, 8), 12), ICON_CUT_SHORT, "cut before its size"},
    };
    // Checks the layout the cases count on: the directory must place the second image exactly
    // where the 200 bytes of PNG begin.
    ASSERT_EQ(Get32(&good[EntryField(1, 12)]), second);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<IconImage> images;
        std::string why;
        EXPECT_EQ(ReadIconFile(c.file, &images, &why), c.problem);
        // The reason is part of the contract, as the packer shows it to the user. It is searched
        // for a part and not compared whole.
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        // A refusal must leave no images behind, not even those read before the broken one.
        EXPECT_TRUE(images.empty());
    }
}

// ---- The resource section

TEST(PeResources, WrittenResourcesReadBackAsTheyWere) {
    // Given out of directory order on purpose, with a named type, a named and a numbered resource
    // of one type, two languages of one manifest, a length that is not a multiple of 4, and an
    // empty one.
    std::vector<Resource> resources = {
        {ResourceNumber(RESOURCE_TYPE_RCDATA), ResourceName(kStubResourceName), 1031, 0,
         BytesOf("setupkit setup stub")},
        {ResourceName("KELMORA"), ResourceName("NOTES"), 0, 1252, BytesOf("a named type")},
        {ResourceNumber(RESOURCE_TYPE_MANIFEST), ResourceNumber(1), 1031, 0, BytesOf("<assembly/>")},
        {ResourceNumber(RESOURCE_TYPE_MANIFEST), ResourceNumber(1), 1033, 0, BytesOf("<assembly />")},
        {ResourceNumber(RESOURCE_TYPE_VERSION), ResourceNumber(1), 1031, 0, Bytes(333, 0x5A)},
        {ResourceNumber(RESOURCE_TYPE_RCDATA), ResourceNumber(7), 0, 0, {}},
    };
    // Both header forms, because the data directories stand at different offsets in PE32 and
    // PE32+.
    for (const bool pe32Plus : {false, true}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        const Bytes built = MinimalProgram(pe32Plus, kStubResourceName, kStubResourceText);
        Bytes image = built;
        ASSERT_EQ(WriteResources(&image, resources), RESOURCES_OK);
        ExpectWellFormed(image, built);
        const std::vector<Resource> read = ResourcesOf(image);
        // Compared without regard to order; the order is checked separately below.
        EXPECT_EQ(Keys(read, true), Keys(resources, true));
        // Directory order: names before numbers, each ascending.
        ASSERT_EQ(read.size(), resources.size());
        // Named types come first, so KELMORA leads. Then RCDATA (10) comes before the version (16)
        // and the manifests (24), and inside it the named stub resource before number 7.
        EXPECT_EQ(read[0].type.name, u"KELMORA");
        EXPECT_EQ(read[1].name.name, std::u16string(u"SETUPKIT_STUB"));
        EXPECT_EQ(read[2].name.number, 7);
        // The rewritten program must still be recognised as our stub, since the packer makes the
        // same check on its output.
        EXPECT_EQ(IdentifyStub(image.data(), image.size()), STUB_OURS);
        // Written again, the same bytes.
        Bytes again = image;
        // Writes what was read, which is in directory order, onto the already rewritten image.
        // Equal bytes show that neither the order given nor a second pass leaves a trace.
        ASSERT_EQ(WriteResources(&again, read), RESOURCES_OK);
        EXPECT_EQ(again, image);
    }
}

TEST(PeResources, RefusesWhatItCannotRewrite) {
    // The PE32+ form, on which the fixed offsets below rest.
    const Bytes ours = MinimalProgram(true, kStubResourceName, kStubResourceText);
    Bytes signedProgram = ours;
    // The PE header is at 0x40, the optional header 24 bytes behind it, and the data directories
    // 112 bytes into that for PE32+, 8 bytes each. A certificate entry that is not empty makes the
    // program count as signed.
    Set32(&signedProgram, 0x40 + 24 + 112 + 8 * PE_DIRECTORY_CERTIFICATE, 0x400);
    Set32(&signedProgram, 0x40 + 24 + 112 + 8 * PE_DIRECTORY_CERTIFICATE + 4, 0x100);
    // A second section behind the resources, holding data.
    Bytes sectionBehind = ours;
    // The section count in the file header. Without raising it the section added below would not
    // be seen.
    Set16(&sectionBehind, 0x40 + 6, 2);
    // The optional header of 240 bytes ends the headers, and the first section's entry takes 40
    // more; the new entry goes right behind that.
    const size_t second = 0x40 + 24 + 240 + 40;
    memcpy(&sectionBehind[second], ".data", 5);
    // Virtual size, address, raw size and raw offset in turn. The section lies behind the
    // resources both in memory, at 0x2000, and in the file, at 0x400.
    Set32(&sectionBehind, second + 8, 0x200);
    Set32(&sectionBehind, second + 12, 0x2000);
    Set32(&sectionBehind, second + 16, 0x200);
    Set32(&sectionBehind, second + 20, 0x400);
    // Raw offset 0x400 plus raw size 0x200, so that the new section's data really lies in the file
    // and the refusal is for its place alone.
    sectionBehind.resize(0x600, 0);
    const struct {
        const char* what;
        Bytes image;
        ResourceResult result;
    } cases[] = {
        {"no program", FakeStub(5000), RESOURCES_NOT_A_PROGRAM},
        {"signed", signedProgram, RESOURCES_SIGNED},
        {"no resources", MinimalProgram(true), RESOURCES_NO_SECTION},
        {"a section behind the resources", sectionBehind, RESOURCES_NOT_LAST},
    };
    const std::vector<Resource> resources = {
        {ResourceNumber(RESOURCE_TYPE_RCDATA), ResourceNumber(1), 0, 0, BytesOf("data")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a copy so that the image can be compared with the original afterwards: a
        // refusal has to come before the first byte is changed.
        Bytes image = c.image;
        EXPECT_EQ(WriteResources(&image, resources), c.result);
        EXPECT_EQ(image, c.image);  // untouched
    }
}

TEST(PeResources, DamagedTreesAreRefusedNotFollowed) {
    // The tree of MinimalProgram at file offset 0x200: root (one type entry
    // at 0x210), type directory at 0x218 (one named entry at 0x228), name
    // directory at 0x230 (entry at 0x240), data entry at 0x248, the name at
    // 0x258, the data at 0x300.
    const Bytes ours = MinimalProgram(false, kStubResourceName, kStubResourceText);
    // The high bit marks a subdirectory in an entry's second word and a name in its first; the
    // rest is an offset from the section's start. So 0x80000000 | 0x30 leads to file offset 0x230,
    // the name directory, and 0x80000000 alone back to the root.
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"root entry pointing beyond the section", 0x214, 0x80000000u | 0x1F8},
        {"type level points back at the root: a name directory of types", 0x22C, 0x80000000u},
        {"language level holds a subdirectory", 0x244, 0x80000000u | 0x30},
        {"data beyond the file", 0x248, 0x1000 + 0x1F8},
        {"data larger than the file", 0x24C, 0x7FFFFFFF},
        {"name beyond the section", 0x228, 0x80000000u | 0x1FF},
        {"entry count beyond the section", 0x20E, 0x4000},
    };
    std::vector<Resource> resources;
    // The tree must read well before it is damaged, or the refusals below would prove nothing. It
    // also leaves one resource in the list, which the first case must then clear.
    ASSERT_EQ(ReadResources(ours.data(), ours.size(), &resources), RESOURCES_OK);
    ASSERT_EQ(resources.size(), 1u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = ours;
        // The entry count has 16 bits; a 32-bit write at 0x20E would also overwrite the start of
        // the first entry at 0x210.
        if (c.at == 0x20E)
            Set16(&image, c.at, c.value);
        else
            Set32(&image, c.at, c.value);
        EXPECT_EQ(ReadResources(image.data(), image.size(), &resources), RESOURCES_DAMAGED);
        EXPECT_TRUE(resources.empty());
        // A program whose resources cannot be read is not taken for our stub, even though the
        // stub's text is still in its bytes.
        EXPECT_EQ(IdentifyStub(image.data(), image.size()), STUB_OTHER_PROGRAM);
    }
}

// ---- Identity through the packer

TEST(ProductIdentity, PackedSetupsAndUninstallersCarryIt) {
    // Uses real programs from the build, where the other tests use small made ones. A build
    // missing its stub or its uninstaller is passed over as a whole.
    const struct {
        const char* name;
        std::string stub, uninstaller;
    } builds[] = {
        {"x86_64", BuiltProgram("win64", "setup", "setup-x64.exe"),
         BuiltProgram("win64", "uninstall", "uninst-x64.exe")},
        {"i686", BuiltProgram("win32", "setup", "setup-x86.exe"), BuiltProgram("win32", "uninstall", "uninst-x86.exe")},
    };
    // Counts the builds really tested, so that a run without any is reported as skipped and does
    // not look like a success.
    int packed = 0;
    for (const auto& build : builds) {
        SCOPED_TRACE(build.name);
        if (build.stub.empty() || build.uninstaller.empty()) continue;
        Product p(kInf, IconFile(kVendorIcon));
        p.options.stub = build.stub;
        p.options.uninstaller = build.uninstaller;
        ASSERT_EQ(p.Pack(), PACK_OK) << (p.report.errors.empty() ? "" : p.report.errors[0]);
        ++packed;
        EXPECT_TRUE(AnyContains(p.report.notes,
                                "the product's identity on the setup and our UnInst.exe: the version "
                                "resource of \"Kelmora Notes\" 2.1 and the icon of SETUP.ICO (3 images)"));
        // Pairs each program taken out of the packed setup with the file it was made from. The
        // setup must stay the first element, as it is used by index below.
        const struct {
            const char* what;
            Bytes image, built;
            std::u16string description;
        } programs[] = {
            {"setup", p.WrittenStub(), ReadFileBytes(build.stub), u"Kelmora Notes Setup"},
            {"uninstaller", p.UninstallerImage(), ReadFileBytes(build.uninstaller), u"Kelmora Notes Uninstall"},
        };
        for (const auto& program : programs) {
            SCOPED_TRACE(program.what);
            // Both readers return an empty image when they cannot find their program, so this has
            // to come before anything is read from it.
            ASSERT_FALSE(program.image.empty());
            const std::vector<Resource> resources = ResourcesOf(program.image);
            const VersionRead version = ReadVersion(resources);
            ASSERT_TRUE(version.found);
            // The signature every fixed version block starts with.
            EXPECT_EQ(version.fixed[0], 0xFEEF04BDu);
            // Two 16-bit parts in each number, the major one high: 2 and 1 here, with the
            // remaining two parts in the next number.
            EXPECT_EQ(version.fixed[2], 0x00020001u);  // file version 2.1.0.0
            EXPECT_EQ(version.fixed[3], 0u);
            EXPECT_EQ(version.fixed[4], 0x00020001u);  // product version
            EXPECT_EQ(version.fixed[9], 1u);           // an application
            EXPECT_EQ(version.translation, 0x04B00409u);
            // The whole list is compared, so an extra text or another order fails as well as a
            // wrong value. The description is the one text that differs between the two programs.
            EXPECT_EQ(version.texts,
                      (std::vector<std::pair<std::u16string, std::u16string>>{{u"CompanyName", u"Kelmora Software"},
                                                                              {u"FileDescription", program.description},
                                                                              {u"FileVersion", u"2.1"},
                                                                              {u"ProductName", u"Kelmora Notes"},
                                                                              {u"ProductVersion", u"2.1"}}));
            ExpectIcon(resources, kVendorIcon);
            // The resources as built, before the identity was put on. Apart from icon, icon group
            // and version they must all still be there, byte for byte.
            const std::vector<Resource> before = ResourcesOf(program.built);
            EXPECT_EQ(Others(resources), Others(before));
            // The new resources take the language ours had.
            const Resource* group =
                LookUpResource(resources, ResourceNumber(RESOURCE_TYPE_GROUP_ICON), ResourceNumber(1));
            const Resource* ourGroup =
                LookUpResource(before, ResourceNumber(RESOURCE_TYPE_GROUP_ICON), ResourceNumber(1));
            // Both pointers are used right below, and a missing group must end the test instead of
            // crashing it.
            ASSERT_TRUE(group && ourGroup);
            EXPECT_EQ(group->language, ourGroup->language);
            ExpectWellFormed(program.image, program.built);
            EXPECT_EQ(PeMachine(program.image.data(), program.image.size()),
                      PeMachine(program.built.data(), program.built.size()));
        }
        const Bytes stub = programs[0].image;
        // Putting the identity on must not remove the mark by which the packer knows its own stub.
        EXPECT_EQ(IdentifyStub(stub.data(), stub.size()), STUB_OURS);
    }
    if (!packed) SKIP_UNLESS_CI("no Windows build of the stubs and uninstallers (make win64 win32, or make dist)");
}

TEST(ProductIdentity, WhatTheProductLacksStaysOurs) {
    // This program has neither icon nor version resource of its own, so whatever the tests find of
    // them was put there by the packer.
    const Bytes stub = MinimalProgram(true, kStubResourceName, kStubResourceText);
    // No icon: a version resource, our resources otherwise.
    {
        Product p(kInf, {});
        WriteFileBytes(p.dir.File("stub.exe"), stub);
        p.options.stub = p.dir.path() / "stub.exe";
        ASSERT_EQ(p.Pack(), PACK_OK);
        const std::vector<Resource> resources = ResourcesOf(p.WrittenStub());
        EXPECT_TRUE(ReadVersion(resources).found);
        // With the identity types left out, the lists must be equal: adding a version resource
        // changes nothing else.
        EXPECT_EQ(Others(resources), Others(ResourcesOf(stub)));
    }
    // No FILE_ID.DIZ: no version resource, and the company has nowhere to go.
    {
        Product p(kInf, IconFile(kVendorIcon));
        // The constructor has already written the file, so it is taken away before the pack.
        fs::remove(p.folder / "FILE_ID.DIZ");
        WriteFileBytes(p.dir.File("stub.exe"), stub);
        p.options.stub = p.dir.path() / "stub.exe";
        ASSERT_EQ(p.Pack(), PACK_OK);
        const std::vector<Resource> resources = ResourcesOf(p.WrittenStub());
        EXPECT_FALSE(ReadVersion(resources).found);
        ExpectIcon(resources, kVendorIcon);
        EXPECT_TRUE(AnyContains(p.report.warnings, "the company (INF \"Company\") goes nowhere"));
    }
    // Neither: the stub goes in byte for byte.
    {
        Product p("", {});
        fs::remove(p.folder / "FILE_ID.DIZ");
        WriteFileBytes(p.dir.File("stub.exe"), stub);
        p.options.stub = p.dir.path() / "stub.exe";
        ASSERT_EQ(p.Pack(), PACK_OK);
        // With nothing to add the stub must not be rewritten at all, not even into an equivalent
        // form.
        EXPECT_EQ(p.WrittenStub(), stub);
        EXPECT_TRUE(p.report.notes.empty());
    }
}

TEST(ProductIdentity, TheCompanyOptionAndTheIconOptionWin) {
    Product p(kInf, IconFile(kVendorIcon));
    // The PE32 form here, so that the identity is also put on a 32-bit program when no Windows
    // build is at hand.
    WriteFileBytes(p.dir.File("stub.exe"), MinimalProgram(false, kStubResourceName, kStubResourceText));
    p.options.stub = p.dir.path() / "stub.exe";
    // The ANSI command line of setupkit.exe: Windows-1252, not UTF-8.
    p.options.identity.company = "M\xFCller & S\xF6hne";
    // Differs from kVendorIcon in the number of images as well as in their size, so the product's
    // own icon cannot pass for it.
    const std::vector<TestImage> other = {{48, 48, 8, false}};
    WriteFileBytes(p.dir.File("other.ico"), IconFile(other));
    p.options.identity.icon = p.dir.path() / "other.ico";
    ASSERT_EQ(p.Pack(), PACK_OK);
    const std::vector<Resource> resources = ResourcesOf(p.WrittenStub());
    // CompanyName is the first text, as the list in the test above shows. The bytes FC and F6 must
    // come out as U+00FC and U+00F6; at() throws if no text was read.
    EXPECT_EQ(ReadVersion(resources).texts.at(0),
              (std::pair<std::u16string, std::u16string>{u"CompanyName", u"M\u00FCller & S\u00F6hne"}));
    ExpectIcon(resources, other);
    // UTF-8 is taken as it is.
    ProductIdentity identity;
    std::string error;
    std::vector<std::string> warnings;
    IdentityOptions options;
    // C3 BC is valid UTF-8 and must pass unchanged. Taken as Windows-1252 it would turn into two
    // characters.
    options.company = "M\xC3\xBCller";
    // Called directly and without any files, so the company can come from the option alone.
    ASSERT_EQ(ReadProductIdentity(options, {}, &identity, &error, &warnings), PRODUCT_IDENTITY_OK);
    EXPECT_EQ(identity.company, "M\xC3\xBCller");
    EXPECT_EQ(identity.companySource, "--company");
}

TEST(ProductIdentity, ABrokenIconIsRefusedAndNothingWritten) {
    // Image 1 lies at 54 to 350 and image 2 would run from 350 to 4614. Cut at 400, the file
    // breaks off inside image 2, which is what the message has to name.
    Product p(kInf, Cut(IconFile(kVendorIcon), 400));
    WriteFileBytes(p.dir.File("stub.exe"), MinimalProgram(true, kStubResourceName, kStubResourceText));
    p.options.stub = p.dir.path() / "stub.exe";
    EXPECT_EQ(p.Pack(), PACK_REFUSED);
    ASSERT_EQ(p.report.errors.size(), 1u);
    EXPECT_NE(p.report.errors[0].find("SETUP.ICO: image 2 (32x32) ends at byte"), std::string::npos)
        << p.report.errors[0];
    // The icon is checked before the output is created, so a refusal leaves no half-written setup.
    EXPECT_FALSE(fs::exists(p.options.output));
    // A missing --icon file cannot be read.
    p.options.identity.icon = p.dir.path() / "missing.ico";
    // Clears the first run's error; otherwise at(0) below would still find that one.
    p.report = PackReport{};
    // An unreadable file is a failed input, a broken one a refusal. SETUP.ICO is still broken
    // here, but the option takes its place and decides the result.
    EXPECT_EQ(p.Pack(), PACK_INPUT_FAILED);
    EXPECT_NE(p.report.errors.at(0).find("missing.ico: cannot read the icon file"), std::string::npos);

    // Through the command: refused with the reason, as other refusals are.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunPackCommand({p.folder.string(), "-o", p.options.output.string(), "--stub", p.options.stub.string(),
                              "--no-uninstaller"}),
              EXIT_ENTRY_FAILED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SETUP.ICO: image 2"), std::string::npos);
    testing::internal::CaptureStderr();
    // The plan must refuse the same icon, so that it does not promise a pack that would fail.
    EXPECT_EQ(RunPackCommand({p.folder.string(), "--plan"}), EXIT_ENTRY_FAILED);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("SETUP.ICO: image 2"), std::string::npos);
    EXPECT_FALSE(fs::exists(p.options.output));
}

TEST(ProductIdentity, TheStubCheckRunsOnTheStubWithItsIcon) {
    const Bytes stub = MinimalProgram(true, kStubResourceName, kStubResourceText);
    // A 256x256 bitmap of 32 bits: more than the engine's search can pass.
    {
        // 40 + 256 * (1024 + 32) = 270376 bytes for the image alone, which pushes the archive
        // behind the 250,006 bytes the engine searches.
        Product p(kInf, IconFile({{256, 256, 32, false}}));
        WriteFileBytes(p.dir.File("stub.exe"), stub);
        p.options.stub = p.dir.path() / "stub.exe";
        EXPECT_EQ(p.Pack(), PACK_REFUSED);
        ASSERT_EQ(p.report.errors.size(), 1u);
        const std::string& e = p.report.errors[0];
        // The message has to say that the stub was measured with the additions, and to give the
        // stub's own size, so that the icon can be seen as the cause.
        EXPECT_NE(e.find("stub.exe with the product's version resource and icon: "), std::string::npos) << e;
        EXPECT_NE(e.find("the engine searches only the first 250,006 bytes"), std::string::npos) << e;
        EXPECT_NE(e.find("(the stub alone has " + std::to_string(stub.size())), std::string::npos) << e;
        EXPECT_FALSE(fs::exists(p.options.output));
    }
    // An image holding what the engine takes for an archive's start.
    {
        // The icon file has 6 + 16 + 200 = 222 bytes. The marker goes to offset 172, far behind
        // the PNG's size fields, so the icon itself still reads as good and the stub check is what
        // refuses it.
        Bytes icon = IconFile({{32, 32, 32, true}});
        // The 7 marker bytes, two bytes for the check value and 0x73, the main header's type at
        // byte 9. An embedded marker is passed over without that type, so all ten are needed.
        const uint8_t marker[] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00, 0, 0, 0x73};
        std::copy(marker, marker + sizeof marker, icon.end() - 50);
        Product p(kInf, icon);
        WriteFileBytes(p.dir.File("stub.exe"), stub);
        p.options.stub = p.dir.path() / "stub.exe";
        EXPECT_EQ(p.Pack(), PACK_REFUSED);
        ASSERT_EQ(p.report.errors.size(), 1u);
        EXPECT_NE(p.report.errors[0].find("for the archive marker"), std::string::npos) << p.report.errors[0];
    }
}

TEST(ProductIdentity, ThePlanShowsIt) {
    Product p(kInf, IconFile(kVendorIcon));
    // Our uninstaller, read and given the identity as the pack would (not written).
    WriteFileBytes(p.dir.File("uninst-x64.exe"), MinimalProgram(true, "OURS", "our uninstaller"));
    // Starts before the command and ends with GetCapturedStdout, which also hands the output back;
    // each further command needs its own pair.
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunPackCommand({p.folder.string(), "--plan", "--uninstaller", p.dir.File("uninst-x64.exe"), "--quiet"}),
              EXIT_SUCCESS_ALL);
    std::string plan = testing::internal::GetCapturedStdout();
    // Compared as pieces of the output, with their columns and line ends, so a change in the
    // plan's layout has to be made here too.
    for (const char* line : {
             "The identity of the setup and of the UnInst.exe the packer adds:\n",
             "  product       \"Kelmora Notes\" (FILE_ID.DIZ)\n",
             "  version       \"2.1\", as numbers 2.1.0.0\n",
             "  description   \"Kelmora Notes Setup\", \"Kelmora Notes Uninstall\"",
             "  company       \"Kelmora Software\" (INF \"Company\")\n",
             "SETUP.ICO: 16x16 4-bit, 32x32 32-bit, 256x256 32-bit PNG\n",
         })
        EXPECT_NE(plan.find(line), std::string::npos) << line << "\nin:\n" << plan;
    testing::internal::CaptureStdout();
    // Without an uninstaller the heading speaks of the setup alone and its description is dropped,
    // and the company's source changes from the INF to the option.
    EXPECT_EQ(RunPackCommand({p.folder.string(), "--plan", "--no-uninstaller", "--quiet", "--company", "Kelmora GmbH"}),
              EXIT_SUCCESS_ALL);
    plan = testing::internal::GetCapturedStdout();
    EXPECT_NE(plan.find("  company       \"Kelmora GmbH\" (--company)\n"), std::string::npos) << plan;
    EXPECT_NE(plan.find("The setup's identity:\n"), std::string::npos) << plan;
    EXPECT_NE(plan.find("  description   \"Kelmora Notes Setup\" (the program's"), std::string::npos) << plan;
    // From here on the product has no icon, and the plan must say whose icon stays and where it
    // looked.
    fs::remove(p.folder / "SETUP.ICO");
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunPackCommand({p.folder.string(), "--plan", "--no-uninstaller", "--quiet"}), EXIT_SUCCESS_ALL);
    plan = testing::internal::GetCapturedStdout();
    EXPECT_NE(plan.find("  icon          ours (no SETUP.ICO in the product, no --icon)\n"), std::string::npos) << plan;
    testing::internal::CaptureStderr();
    // The option stands last, so its value is missing. That is a usage error and ends with another
    // exit code than a refused product.
    EXPECT_EQ(RunPackCommand({p.folder.string(), "--plan", "--company"}), EXIT_USAGE);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--company needs a name"), std::string::npos);
}
