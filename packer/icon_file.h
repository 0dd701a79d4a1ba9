// Icon files (.ico): a directory of images, each a bitmap (a BITMAPINFOHEADER
// with colour and mask bits) or a PNG file. The packer puts a product's
// icon into its setup and uninstaller as the resources Windows loads icons
// from: an icon group (the directory, each image named by a resource
// number) and one icon resource an image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One image with its directory fields as the icon group needs them.
struct IconImage {
    uint8_t width, height;  // 0 stands for 256
    uint8_t colorCount;     // 0 for 256 colours or more
    uint16_t planes, bitCount;
    std::vector<uint8_t> data;  // the bitmap or PNG as the file holds it
};

enum IconProblem {
    ICON_OK = 0,
    ICON_NOT_AN_ICON,        // no icon file header (reserved 0, type 1)
    ICON_NO_IMAGES,          // a directory of no images
    ICON_CUT_SHORT,          // the directory or an image lies beyond the file's end
    ICON_SIZE_CONTRADICTED,  // an image's own header, or its size, contradicts its directory entry
    ICON_BAD_IMAGE,          // an image that is neither a bitmap nor a PNG file
};

// The images in directory order; *why says which image and how when the
// file is refused (starting with the problem, for "FILE: why").
IconProblem ReadIconFile(const std::vector<uint8_t>& file, std::vector<IconImage>* images, std::string* why);

// "16x16 4-bit", "256x256 32-bit PNG", for messages and the plan.
std::string IconImageText(const IconImage& image);

// The icon group's resource data: the images' directory, each entry naming
// its image's icon resource by number (ids, one an image).
std::vector<uint8_t> IconGroupData(const std::vector<IconImage>& images, const std::vector<uint16_t>& ids);
// The icon resources an icon group's data names (as far as the data goes).
std::vector<uint16_t> IconGroupImageIds(const std::vector<uint8_t>& group);
