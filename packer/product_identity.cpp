#include "packer/product_identity.h"

#include <algorithm>
#include <set>

#include "packer/pe_resources.h"
#include "packer/setup_play.h"
#include "packer/stored_names.h"
#include "packer/version_resource.h"
#include "setup/core/prescan.h"

namespace fs = std::filesystem;

// Only the verdict of the decoding counts; the code points are thrown away. A lone byte E9, for
// example, is no valid UTF-8, so it is taken as Windows-1252 and becomes C3 A9.
std::string CommandLineText(const std::string& text) {
    std::vector<uint32_t> codes;
    return Utf8CodePoints(text, &codes) ? text : Cp1252ToUtf8(text);
}

namespace {

// The company: the option, else the INF files' "Company" as the setup reads
// it (each INF file in archive order adds to the value).
void ReadCompany(const IdentityOptions& options, const PreScanPlay& play, ProductIdentity* identity) {
    if (!options.company.empty()) {
        identity->company = CommandLineText(options.company);
        identity->companySource = "--company";
        return;
    }
    // The source is named only when the INF files gave a value, so a missing company leaves both
    // fields empty.
    identity->company = Cp1252ToUtf8(play.state.company);
    if (play.state.company[0]) identity->companySource = std::string("INF \"") + kCompanyKey + "\"";
}

// The option's file, else SETUP.ICO at the product's top.
fs::path IconFileOf(const IdentityOptions& options, const std::vector<ProductFile>& files) {
    // The option wins without a look at the disk: a wrong path shows up later, when
    // ReadProductIdentity cannot read the file.
    if (!options.icon.empty()) return options.icon;
    // The whole stored name is compared, not just its last part, so "DOCS\SETUP.ICO" is no match
    // while "setup.ico" at the top is.
    for (const ProductFile& file : files)
        if (FoldedName(file.storedName) == kProductIconName) return file.source;
    return fs::path();
}

// The language new resources take: that of our icon group, else that of
// the first resource.
uint16_t LanguageOf(const std::vector<Resource>& resources) {
    const Resource* icon =
        LookUpResource(resources, ResourceNumber(RESOURCE_TYPE_GROUP_ICON), ResourceNumber(kProgramIconGroup));
    if (icon) return icon->language;
    return resources.empty() ? 0 : resources.front().language;
}

// A type can be a name or a number; a named one never matches here, whatever its number field
// holds.
bool IsType(const Resource& r, ResourceType type) { return r.type.name.empty() && r.type.number == type; }

// Icon group 1 and the images only it names make way for the product's
// icon, whose images take the lowest numbers no icon resource kept has;
// false when there are not enough of them.
bool ReplaceIcon(const std::vector<IconImage>& icon, std::vector<Resource>* resources) {
    const ResourceId group = ResourceNumber(kProgramIconGroup);
    // Read before the erase below, which removes the very group that decides the language.
    const uint16_t language = LanguageOf(*resources);
    // Image numbers named by group 1 and by all other groups. If group 1 names 1, 2 and 3 and
    // group 2 names 3 and 4, images 1 and 2 go, but 3 stays because group 2 still needs it.
    std::set<uint16_t> dropped, kept;
    for (const Resource& r : *resources) {
        if (!IsType(r, RESOURCE_TYPE_GROUP_ICON)) continue;
        const std::vector<uint16_t> ids = IconGroupImageIds(r.data);
        (r.name == group ? dropped : kept).insert(ids.begin(), ids.end());
    }
    resources->erase(std::remove_if(resources->begin(), resources->end(),
                                    [&](const Resource& r) {
                                        // Group 1 goes in every language it exists in, since only
                                        // type and name are compared.
                                        if (IsType(r, RESOURCE_TYPE_GROUP_ICON)) return r.name == group;
                                        return IsType(r, RESOURCE_TYPE_ICON) && r.name.name.empty() &&
                                               dropped.count(r.name.number) && !kept.count(r.name.number);
                                    }),
                     resources->end());
    // Gathered after the erase, so that freed numbers can be taken again. In the example above 3
    // and 4 are still used, and a new icon of three images gets 1, 2 and 5.
    std::set<uint16_t> used;
    for (const Resource& r : *resources)
        if (IsType(r, RESOURCE_TYPE_ICON) && r.name.name.empty()) used.insert(r.name.number);
    std::vector<uint16_t> ids;
    // The counter is wider than the 16-bit resource number so that the loop can end after 0xFFFF;
    // a uint16_t would wrap to 0 and go on.
    for (uint32_t id = 1; id <= 0xFFFF && ids.size() < icon.size(); ++id)
        if (!used.count(static_cast<uint16_t>(id))) ids.push_back(static_cast<uint16_t>(id));
    // The old icon is already gone from the list at this point, so after false the caller must not
    // write the list back.
    if (ids.size() < icon.size()) return false;
    // Image i gets ids[i], and the group data below is built from the same two lists in the same
    // order; this is what ties each group entry to its image.
    for (size_t i = 0; i < icon.size(); ++i)
        resources->push_back({ResourceNumber(RESOURCE_TYPE_ICON), ResourceNumber(ids[i]), language, 0, icon[i].data});
    resources->push_back({ResourceNumber(RESOURCE_TYPE_GROUP_ICON), group, language, 0, IconGroupData(icon, ids)});
    return true;
}

void ReplaceVersion(const ProductIdentity& identity, const char* role, std::vector<Resource>* resources) {
    const uint16_t language = LanguageOf(*resources);
    resources->erase(std::remove_if(resources->begin(), resources->end(),
                                    [](const Resource& r) { return IsType(r, RESOURCE_TYPE_VERSION); }),
                     resources->end());
    VersionFacts facts;
    VersionNumbers(identity.version, facts.numbers);
    const std::pair<const char*, std::string> texts[] = {
        {"CompanyName", identity.company},    {"FileDescription", identity.productName + " " + role},
        {"FileVersion", identity.version},    {"ProductName", identity.productName},
        {"ProductVersion", identity.version},
    };
    for (const auto& t : texts)
        if (!t.second.empty()) facts.texts.push_back({t.first, t.second});
    resources->push_back({ResourceNumber(RESOURCE_TYPE_VERSION), ResourceNumber(kVersionResourceNumber), language, 0,
                          VersionResourceData(facts)});
}

// Uses the same VersionNumbers call as ReplaceVersion, so the plan shows the numbers the resource
// will hold.
std::string NumbersText(const std::string& version) {
    uint16_t n[4];
    VersionNumbers(version, n);
    return std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." + std::to_string(n[3]);
}

std::string ImagesText(const std::vector<IconImage>& icon) {
    std::string text;
    for (const IconImage& image : icon) text += (text.empty() ? "" : ", ") + IconImageText(image);
    return text;
}

}  // namespace

IdentityResult ReadProductIdentity(const IdentityOptions& options, const std::vector<ProductFile>& files,
                                   ProductIdentity* identity, std::string* error, std::vector<std::string>* warnings) {
    *identity = ProductIdentity{};
    PreScanPlay play;
    PlayPreScan(files, &play);
    if (play.descriptionSeen) {
        identity->productName = Cp1252ToUtf8(play.description.name);
        identity->version = Cp1252ToUtf8(play.description.version);
    }
    ReadCompany(options, play, identity);
    // The setup reads the uninstall entry's Publisher from the INF files:
    // the option cannot reach it.
    if (!options.company.empty() && identity->company != Cp1252ToUtf8(play.state.company))
        warnings->push_back(
            "--company goes into the version resources only: the uninstall entry's Publisher is "
            "INF \"" +
            std::string(kCompanyKey) + "\" (" +
            (play.state.company[0] ? "\"" + Cp1252ToUtf8(play.state.company) + "\"" : "none") + ")");
    if (identity->productName.empty() && !identity->company.empty())
        warnings->push_back("the company (" + identity->companySource +
                            ") goes nowhere: without a product name from FILE_ID.DIZ the setup gets no version "
                            "resource");

    const fs::path iconFile = IconFileOf(options, files);
    if (iconFile.empty()) return PRODUCT_IDENTITY_OK;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(iconFile, &bytes)) {
        *error = iconFile.u8string() + ": cannot read the icon file";
        return PRODUCT_IDENTITY_UNREADABLE;
    }
    std::string why;
    if (ReadIconFile(bytes, &identity->icon, &why) != ICON_OK) {
        *error = iconFile.u8string() + ": " + why + "; the setup's icon must be a whole icon file (.ico)";
        identity->icon.clear();
        return PRODUCT_IDENTITY_BAD_ICON;
    }
    identity->iconFile = iconFile;
    return PRODUCT_IDENTITY_OK;
}

bool HasIdentity(const ProductIdentity& identity) { return !identity.productName.empty() || !identity.icon.empty(); }

// All edits are made on the list in memory, and the image is handed over for writing only as the
// last step. When reading fails or the icon numbers run out, the image is therefore unchanged.
bool GiveIdentity(const ProductIdentity& identity, const char* role, std::vector<uint8_t>* image,
                  std::string* problem) {
    if (!HasIdentity(identity)) return true;
    std::vector<Resource> resources;
    ResourceResult result = ReadResources(image->data(), image->size(), &resources);
    if (result == RESOURCES_OK) {
        if (!identity.productName.empty()) ReplaceVersion(identity, role, &resources);
        if (!identity.icon.empty() && !ReplaceIcon(identity.icon, &resources)) {
            *problem = "cannot take the product's icon: it has no icon resource numbers left for its images";
            return false;
        }
        // Reuses result, so that a failed read and a failed write end in the same message below.
        result = WriteResources(image, resources);
    }
    if (result == RESOURCES_OK) return true;
    *problem = std::string("cannot take the product's version resource and icon: ") + ResourceResultText(result);
    return false;
}

std::string IdentityPlanText(const ProductIdentity& identity, bool uninstallerToo) {
    std::string text = uninstallerToo ? "The identity of the setup and of the UnInst.exe the packer adds:\n"
                                      : "The setup's identity:\n";
    // The company is listed only in the branch with a product name, since without one it is not
    // stored anywhere.
    if (identity.productName.empty()) {
        text += "  version       none: no FILE_ID.DIZ names the product\n";
    } else {
        text += "  product       \"" + identity.productName + "\" (FILE_ID.DIZ)\n";
        text += "  version       \"" + identity.version + "\", as numbers " + NumbersText(identity.version) + "\n";
        // Joins name and role as ReplaceVersion does for FileDescription: product "Chess" gives
        // "Chess Setup".
        text += "  description   \"" + identity.productName + " " + kSetupRole + "\"" +
                (uninstallerToo ? ", \"" + identity.productName + " " + kUninstallerRole + "\"" : std::string()) +
                " (the program's name in the consent prompt)\n";
        text += "  company       " +
                (identity.company.empty() ? std::string("none (INF \"Company\" or --company)")
                                          : "\"" + identity.company + "\" (" + identity.companySource + ")") +
                "\n";
    }
    text += "  icon          " +
            (identity.icon.empty() ? std::string("ours (no SETUP.ICO in the product, no --icon)")
                                   : identity.iconFile.u8string() + ": " + ImagesText(identity.icon)) +
            "\n";
    return text;
}

std::string IdentityNote(const ProductIdentity& identity, const std::string& programs) {
    if (!HasIdentity(identity)) return std::string();
    std::string parts;
    if (!identity.productName.empty())
        parts = "the version resource of \"" + identity.productName + "\" " + identity.version;
    if (!identity.icon.empty())
        parts += (parts.empty() ? "" : " and ") + std::string("the icon of ") +
                 identity.iconFile.filename().u8string() + " (" + std::to_string(identity.icon.size()) + " images)";
    return "the product's identity on " + programs + ": " + parts;
}
