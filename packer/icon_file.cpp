/*
 * Parses an icon file held in memory into images, builds the matching icon group data, and reads
 * the image numbers back out of such data. Reading goes from the header to the directory and then
 * to each image, whose byte range is checked before its own PNG or bitmap header, so that each
 * step indexes only bytes an earlier test has found present. The first refused image ends the read
 * with an empty list and a reason in *why. Plane and bit counts left 0 in the directory are filled
 * in on the way, because the group data is written from the same fields.
 */
#include "packer/icon_file.h"

#include <cstring>

#include "packer/byte_order.h"

namespace {

// The file: a 6-byte header (the image count at 4), then 16 bytes an image.
// An icon group resource: the same header, then 14 bytes an image, the
// image's icon resource number last.
constexpr size_t kHeaderSize = 6, kEntrySize = 16, kGroupEntrySize = 14, kGroupEntryId = 12;
constexpr uint16_t kTypeIcon = 1, kTypeCursor = 2;

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, the IHDR chunk's length and type, then its width and height.
constexpr size_t kPngWidth = 16, kPngHeight = 20, kPngHeaderBytes = 24;
constexpr size_t kBitmapHeaderSize = 40;     // BITMAPINFOHEADER; later versions are larger
constexpr uint32_t kBitmapUncompressed = 0;  // BI_RGB

bool IsPng(const std::vector<uint8_t>& data) {
    return data.size() >= sizeof kPngSignature && memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// PNG stores its numbers high byte first, unlike the directory and bitmap fields.
uint32_t BigEndian32(const uint8_t* p) { return uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

uint32_t Dimension(uint8_t field) { return field ? field : 256; }

std::string Size(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// Counts from 1 for the reader: index 0 with a width and height of 0 reads "image 1 (256x256)".
std::string ImageName(size_t index, const IconImage& image) {
    return "image " + std::to_string(index + 1) + " (" + Size(Dimension(image.width), Dimension(image.height)) + ")";
}

// A PNG image: its header's size must be the directory's.
IconProblem CheckPng(const std::string& name, IconImage* image, std::string* why) {
    // The size test comes first so that the comparison and the two reads below stay inside the
    // data. The chunk type lies at 12, behind the 8-byte signature and the 4-byte length.
    if (image->data.size() < kPngHeaderBytes || memcmp(image->data.data() + 12, "IHDR", 4) != 0) {
        *why = name + " is a PNG file cut before its size";
        return ICON_CUT_SHORT;
    }
    const uint32_t width = BigEndian32(&image->data[kPngWidth]), height = BigEndian32(&image->data[kPngHeight]);
    if (width != Dimension(image->width) || height != Dimension(image->height)) {
        *why = name + " holds a PNG image of " + Size(width, height);
        return ICON_SIZE_CONTRADICTED;
    }
    // A bit count of 0 becomes 32 here; any other stays as the directory gave it.
    if (!image->bitCount) image->bitCount = 32;
    return ICON_OK;
}

// A bitmap: its header (the height covers the colour and the mask bits)
// must give the directory's size, and the data must hold every row.
IconProblem CheckBitmap(const std::string& name, IconImage* image, std::string* why) {
    const std::vector<uint8_t>& d = image->data;
    // Fewer than 4 bytes count as header size 0 and are refused by the next test. That test needs
    // both sizes: the stated one tells where the palette begins, the real one allows the fixed
    // fields below to be read.
    const uint32_t headerSize = d.size() >= 4 ? Get32(d.data()) : 0;
    if (headerSize < kBitmapHeaderSize || d.size() < kBitmapHeaderSize) {
        *why = name + " holds neither a bitmap nor a PNG image";
        return ICON_BAD_IMAGE;
    }
    const uint32_t width = Get32(&d[4]), height = Get32(&d[8]), bits = Get16(&d[14]);
    const uint32_t compression = Get32(&d[16]), colorsUsed = Get32(&d[32]);
    // A 32x32 icon has a bitmap height of 64, 32 colour rows and 32 mask rows. A negative height,
    // which marks a top-down bitmap, reads as a huge unsigned number and is refused here too.
    if (width != Dimension(image->width) || height != 2 * Dimension(image->height)) {
        *why = name + "'s bitmap header gives " + Size(width, height) + ", where its colour and mask rows make " +
               Size(Dimension(image->width), 2 * Dimension(image->height));
        return ICON_SIZE_CONTRADICTED;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        *why = name + "'s bitmap has " + std::to_string(bits) + " bits a pixel";
        return ICON_BAD_IMAGE;
    }
    // Only uncompressed rows have a length that follows from width and bits.
    if (compression == kBitmapUncompressed) {
        const uint64_t rows = Dimension(image->height);
        // Up to 8 bits a pixel a palette of 4-byte colours follows the header, full-sized when
        // colorsUsed is 0: 4 bits give 16 colours, 64 bytes. The 64-bit product keeps a huge
        // colorsUsed from wrapping to a small need.
        const uint64_t palette = bits <= 8 ? 4 * uint64_t{colorsUsed ? colorsUsed : 1u << bits} : 0;
        // Rows are padded to 4 bytes. At 32x32 and 4 bits a colour row takes 16 bytes and a mask
        // row 4, so with a 40-byte header 40 + 64 + 32 * 20 = 744 bytes are needed.
        const uint64_t colourRow = (uint64_t{width} * bits + 31) / 32 * 4, maskRow = (uint64_t{width} + 31) / 32 * 4;
        const uint64_t needed = headerSize + palette + rows * (colourRow + maskRow);
        if (d.size() < needed) {
            *why = name + " needs " + std::to_string(needed) + " bytes for its " + std::to_string(bits) +
                   "-bit bitmap; its directory entry gives " + std::to_string(d.size());
            return ICON_SIZE_CONTRADICTED;
        }
    }
    if (!image->bitCount) image->bitCount = static_cast<uint16_t>(bits);
    return ICON_OK;
}

// Image index: its directory entry, its bytes, and its own header checked
// against the entry.
IconProblem ReadImage(const std::vector<uint8_t>& file, size_t index, size_t directoryEnd, IconImage* image,
                      std::string* why) {
    // In bounds because ReadIconFile has already found the whole directory present.
    const uint8_t* e = &file[kHeaderSize + kEntrySize * index];
    *image = IconImage{e[0], e[1], e[2], Get16(e + 4), Get16(e + 6), {}};
    const uint32_t bytes = Get32(e + 8), offset = Get32(e + 12);
    const std::string name = ImageName(index, *image);
    // Image data may start right behind the directory at the earliest, with two images at byte 6 +
    // 32 = 38.
    if (bytes == 0 || offset < directoryEnd) {
        *why = name + (bytes == 0 ? " has no bytes" : " would lie inside the directory");
        return ICON_SIZE_CONTRADICTED;
    }
    // Compared by subtraction because offset + bytes could wrap in 32 bits; the first half keeps
    // the subtraction from going below zero.
    if (offset > file.size() || bytes > file.size() - offset) {
        *why = name + " ends at byte " + std::to_string(uint64_t{offset} + bytes) + ", the file at " +
               std::to_string(file.size());
        return ICON_CUT_SHORT;
    }
    image->data.assign(file.begin() + offset, file.begin() + offset + bytes);
    if (!image->planes) image->planes = 1;
    return IsPng(image->data) ? CheckPng(name, image, why) : CheckBitmap(name, image, why);
}

}  // namespace

IconProblem ReadIconFile(const std::vector<uint8_t>& file, std::vector<IconImage>* images, std::string* why) {
    images->clear();
    why->clear();
    const uint8_t header[4] = {0, 0, kTypeIcon, 0};
    if (file.size() < kHeaderSize) {
        // A file of 4 or 5 bytes that begins like an icon is called cut short; any other of fewer
        // than 6 bytes is no icon file.
        const bool start = file.size() >= 4 && memcmp(file.data(), header, 4) == 0;
        *why = start ? "the file ends inside its header" : "not an icon file (.ico)";
        return start ? ICON_CUT_SHORT : ICON_NOT_AN_ICON;
    }
    const uint16_t type = Get16(&file[2]), count = Get16(&file[4]);
    if (Get16(file.data()) != 0 || type != kTypeIcon) {
        *why = type == kTypeCursor && !Get16(file.data()) ? "a cursor file (.cur), not an icon file (.ico)"
                                                          : "not an icon file (.ico)";
        return ICON_NOT_AN_ICON;
    }
    if (count == 0) {
        *why = "an icon file of no images";
        return ICON_NO_IMAGES;
    }
    const size_t directoryEnd = kHeaderSize + kEntrySize * count;
    if (file.size() < directoryEnd) {
        *why = "the file ends inside its directory of " + std::to_string(count) + " images";
        return ICON_CUT_SHORT;
    }
    for (size_t i = 0; i < count; ++i) {
        IconImage image;
        const IconProblem problem = ReadImage(file, i, directoryEnd, &image, why);
        if (problem != ICON_OK) {
            images->clear();
            return problem;
        }
        images->push_back(std::move(image));
    }
    return ICON_OK;
}

std::string IconImageText(const IconImage& image) {
    return Size(Dimension(image.width), Dimension(image.height)) + " " + std::to_string(image.bitCount) + "-bit" +
           (IsPng(image.data) ? " PNG" : "");
}

// ids must be at least as long as images and in the same order. Width and height go out as the raw
// bytes, so 256 stays 0.
std::vector<uint8_t> IconGroupData(const std::vector<IconImage>& images, const std::vector<uint16_t>& ids) {
    std::vector<uint8_t> group;
    Append16(&group, 0);
    Append16(&group, kTypeIcon);
    Append16(&group, static_cast<uint32_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImage& image = images[i];
        group.insert(group.end(), {image.width, image.height, image.colorCount, 0});
        Append16(&group, image.planes);
        Append16(&group, image.bitCount);
        Append32(&group, static_cast<uint32_t>(image.data.size()));
        Append16(&group, ids[i]);
    }
    return group;
}

std::vector<uint16_t> IconGroupImageIds(const std::vector<uint8_t>& group) {
    std::vector<uint16_t> ids;
    const size_t count = group.size() >= kHeaderSize ? Get16(&group[4]) : 0;
    // Stops at the last whole entry: data of 40 bytes that claims 3 images yields 2 numbers, since
    // the third would end at 6 + 14 * 3 = 48.
    for (size_t i = 0; i < count && kHeaderSize + kGroupEntrySize * (i + 1) <= group.size(); ++i)
        ids.push_back(Get16(&group[kHeaderSize + kGroupEntrySize * i + kGroupEntryId]));
    return ids;
}
