/*
 * Gathers what the package manager needs to know about a setup and renders it as three YAML
 * manifests. GatherWingetPackage comes first: it checks the options, plays the setup's pre-scan
 * and fills a WingetPackage, with errors for what makes manifests impossible and warnings for what
 * leaves them incomplete. WingetPlanText shows the result, while WriteWingetManifests adds the
 * finished setup's SHA-256 and writes the files. RehashWingetManifest later replaces that hash in
 * a manifest already on disk, and relies on the exact line InstallerManifest writes.
 */
#include "packer/winget_manifest.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "packer/exclusive_file.h"
#include "packer/pe_image.h"
#include "packer/setup_play.h"
#include "packer/sha256.h"
#include "packer/stored_names.h"
#include "setup/core/name_rules.h"
#include "setup/core/prescan.h"

namespace fs = std::filesystem;

namespace {

// WingetIdProblemText spells out this limit and the next in its messages, so they have to change
// together.
constexpr size_t kWingetIdMaxParts = 8;
constexpr size_t kWingetIdMaxCharacters = 128;
constexpr size_t kVersionMaxCharacters = 128;
constexpr size_t kUrlMaxCharacters = 2048;
constexpr char kSchemaStem[] = "https://aka.ms/winget-manifest.";
// InstallerManifest writes this key and RehashWingetManifest searches for it. With another
// spelling or indent, manifests already written would no longer be recognised.
constexpr char kInstallerSha256Key[] = "InstallerSha256: ";
// How the installer manifest indents the fields of its one installer.
constexpr char kInstallerIndent[] = "    ";

// The length bounds the default locale manifest sets on its texts, in
// characters.
struct TextBounds {
    // Both ends are allowed values.
    size_t least, most;
};
constexpr TextBounds kPublisherBounds = {2, 256};
constexpr TextBounds kPackageNameBounds = {2, 256};
constexpr TextBounds kLicenseBounds = {3, 512};
constexpr TextBounds kShortDescriptionBounds = {3, 256};

std::string Shown(const fs::path& p) { return p.u8string(); }

// Counts code points, so an accented letter of two bytes is one character. Text that is not valid
// UTF-8 is counted in bytes instead.
size_t Characters(const std::string& utf8) {
    std::vector<uint32_t> codes;
    return Utf8CodePoints(utf8, &codes) ? codes.size() : utf8.size();
}

bool Within(const std::string& text, TextBounds bounds) {
    const size_t n = Characters(text);
    return n >= bounds.least && n <= bounds.most;
}

// The characters no part of an identifier may hold (blanks are any white
// space the package manager's pattern means by \s).
bool ForbiddenInId(uint32_t c) {
    if (c < 0x20 || c == 0x7F || c == ' ' || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
        c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000)
        return true;
    // strchr looks at the low byte alone, so without the range test U+012A would pass for an
    // asterisk (0x2A).
    return c < 0x80 && strchr("\\/:*?\"<>|", static_cast<int>(c));
}

// What YAML writes as it is in a quoted scalar: not the control
// characters, C1, the byte order mark or surrogates, nor the line breaks
// YAML 1.1 knows beside CR and LF (NEL, U+2028, U+2029), and no tab (a
// reader may fold it).
bool YamlPrintable(uint32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xD7FF && c != 0x2028 && c != 0x2029) ||
           (c >= 0xE000 && c <= 0xFFFD && c != 0xFEFF) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A version the package manager takes: no control character and none of
// \ / : * ? " < > |.
bool UsableVersion(const std::string& version) {
    std::vector<uint32_t> codes;
    if (version.empty() || !Utf8CodePoints(version, &codes) || codes.size() > kVersionMaxCharacters) return false;
    // A zero is refused as well, though the first range starts at 1: strchr finds it as the end of
    // the list.
    for (uint32_t c : codes)
        if ((c >= 1 && c < 0x20) || (c < 0x80 && strchr("\\/:*?\"<>|", static_cast<int>(c)))) return false;
    return true;
}

// The description: the first line behind FILE_ID.DIZ's name line that is
// not blank (the setup reads the first line alone). The last FILE_ID.DIZ at
// the top counts, as for the name.
std::string DescriptionLine(const std::vector<ProductFile>& files) {
    const ProductFile* description = nullptr;
    for (const ProductFile& file : files)
        if (FoldedName(file.storedName) == DESCRIPTION_FILE_NAME) description = &file;
    if (!description) return std::string();
    // A source that does not open needs no test of its own: the read then delivers 0 bytes and the
    // description is empty.
    std::ifstream in(description->source, std::ios::binary);
    std::string text(DESCRIPTOR_CAPACITY, '\0');
    // Reads DESCRIPTOR_CAPACITY bytes at most; a description line that starts beyond them is not
    // found.
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    text = text.substr(0, text.find('\0'));
    // Starting at the first line break skips the name line. With "Tool\r\n\r\n Fast \r\n" the
    // second line is only a CR and is passed over, and the third gives "Fast". A file of one line
    // has no break and gives nothing.
    size_t at = text.find('\n');
    while (at != std::string::npos) {
        const size_t next = text.find('\n', at + 1);
        std::string line = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos) {
            line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
            return Cp1252ToUtf8(line);
        }
        // Behind the last line this is npos, which ends the loop.
        at = next;
    }
    return std::string();
}

// A text the schema bounds: kept when it fits, else left out with a warning
// that says what to do.
void TakeText(const std::string& text, TextBounds bounds, const char* field, const std::string& remedy,
              std::string* out, std::vector<std::string>* warnings) {
    // When the text does not fit, *out is left alone. It is still empty from the reset in
    // GatherWingetPackage, and LocaleManifest leaves out empty fields.
    if (!text.empty() && Within(text, bounds)) {
        *out = text;
        return;
    }
    const std::string why = text.empty()
                                ? "none is given"
                                : "\"" + text + "\" has " + std::to_string(Characters(text)) + " characters, not " +
                                      std::to_string(bounds.least) + " to " + std::to_string(bounds.most);
    warnings->push_back(std::string("the package manager's default locale manifest needs a ") + field + ", but " + why +
                        ": it is left out, and the manifest is incomplete until " + remedy);
}

// A URL of the product's INF, kept when the manifests take it.
void TakeUrl(const char* infUrl, const char* key, std::string* out, std::vector<std::string>* warnings) {
    const std::string url = Cp1252ToUtf8(infUrl);
    // A URL the INF does not give is no problem and gets no warning, unlike one that is given but
    // unusable.
    if (url.empty()) return;
    if (IsManifestUrl(url)) {
        *out = url;
        return;
    }
    warnings->push_back(std::string("INF \"") + key + "\" (" + url +
                        ") is no http:// or https:// URL: the manifests leave it out");
}

// Null for any other machine, which GatherWingetPackage turns into an error. The names are
// literals, so the pointer kept in the package stays valid.
const char* ArchitectureOf(const fs::path& stub) {
    switch (PeMachineOfFile(stub)) {
    case PE_MACHINE_I386: return "x86";
    case PE_MACHINE_AMD64: return "x64";
    default: return nullptr;
    }
}

bool GatherIdentifier(const WingetOptions& options, const PreScanPlay& play, const ProductIdentity& identity,
                      WingetPackage* package, std::string* error) {
    // An identifier given by option is taken as it is and only checked; if it fails, none is
    // derived in its place.
    if (!options.id.empty()) {
        package->id = CommandLineText(options.id);
        package->idSource = "--winget-id";
    } else {
        WingetIdSources sources;
        // A vendor the setup drops is none.
        if (CheckVendorName(play.state.vendor) == NAMEPART_OK) sources.vendor = Cp1252ToUtf8(play.state.vendor);
        // The identity's texts are taken over directly, while those of the pre-scan state are
        // Windows-1252 and have to be converted.
        sources.company = identity.company;
        sources.groupName = Cp1252ToUtf8(play.state.groupName);
        sources.productName = identity.productName;
        package->id = DeriveWingetId(sources, &package->idSource);
        if (package->id.empty()) {
            *error =
                "no package identifier for the package manager can be made: neither INF \"Vendor\", the company "
                "nor the group name, or neither the product's name nor the group name, leaves a character an "
                "identifier takes; give one with --winget-id PUBLISHER.PRODUCT";
            return false;
        }
    }
    // A derived identifier is checked too: its parts hold only usable characters and have a
    // fitting length, but the first may still be a device name, as in CON.Tool.
    const WingetIdProblem problem = CheckWingetId(package->id);
    if (problem == WINGET_ID_OK) return true;
    *error = "the package identifier \"" + package->id + "\" (" + package->idSource + ") " +
             WingetIdProblemText(problem) + (options.id.empty() ? "; give one with --winget-id PUBLISHER.PRODUCT" : "");
    return false;
}

void GatherLocale(const WingetOptions& options, const std::vector<ProductFile>& files, const PreScanPlay& play,
                  const ProductIdentity& identity, WingetPackage* package, std::vector<std::string>* warnings) {
    // Nothing here stops the pack: a text or URL that cannot be used becomes a warning and its
    // field stays empty.
    const std::string license = CommandLineText(options.license);
    const std::string given = CommandLineText(options.description);
    const std::string groupName = Cp1252ToUtf8(play.state.groupName);
    TakeText(identity.company, kPublisherBounds, "Publisher", "INF \"Company\" or --company names the company",
             &package->publisher, warnings);
    TakeText(identity.productName.empty() ? groupName : identity.productName, kPackageNameBounds, "PackageName",
             "FILE_ID.DIZ names the product", &package->packageName, warnings);
    // A licence's name is nothing the product folder says: the vendor gives
    // it, or is told the manifest lacks it; no default would be true for
    // every product.
    TakeText(license, kLicenseBounds, "License",
             "--winget-license gives the licence's name (Proprietary, Freeware, MIT, ...)", &package->license,
             warnings);
    // A description given by option wins, and FILE_ID.DIZ is then not read for one.
    const std::string description = given.empty() ? DescriptionLine(files) : given;
    TakeText(description, kShortDescriptionBounds, "ShortDescription",
             "FILE_ID.DIZ has a line of description behind its first, or --winget-description gives one",
             &package->shortDescription, warnings);
    TakeUrl(play.state.aboutUrl, "AboutURL", &package->packageUrl, warnings);
    TakeUrl(play.state.helpUrl, "HelpURL", &package->supportUrl, warnings);
}

// ---- The texts

std::string Line(int indent, const char* key, const std::string& value) {
    // Puts the value through YamlScalar, so callers pass plain text; the key is written as it is.
    return std::string(static_cast<size_t>(indent), ' ') + key + ": " + YamlScalar(value) + "\n";
}

// Only the first line of the comment gets its mark here. A comment of several lines has to bring
// "# " for the others, as the installer manifest's does.
std::string Header(const char* type, const std::string& comment) {
    return std::string("# yaml-language-server: $schema=") + kSchemaStem + type + "." + kWingetManifestVersion +
           ".schema.json\n# " + comment + "\n\n";
}

std::string Footer(const char* type) {
    return std::string("ManifestType: ") + type + "\nManifestVersion: " + kWingetManifestVersion + "\n";
}

// DefaultLocale has to name the locale whose manifest LocaleManifest writes; both take it from
// kWingetLocale.
std::string VersionManifest(const WingetPackage& p) {
    return Header("version", "Written by setupkit pack.") + Line(0, "PackageIdentifier", p.id) +
           Line(0, "PackageVersion", p.version) + Line(0, "DefaultLocale", kWingetLocale) + Footer("version");
}

std::string LocaleManifest(const WingetPackage& p) {
    std::string text = Header("defaultLocale", "Written by setupkit pack.") + Line(0, "PackageIdentifier", p.id) +
                       Line(0, "PackageVersion", p.version) + Line(0, "PackageLocale", kWingetLocale);
    // Pairs of key and text in the order they are written; empty texts are left out instead of
    // appearing as empty values.
    const std::pair<const char*, const std::string*> fields[] = {
        {"Publisher", &p.publisher},   {"PackageName", &p.packageName},
        {"PackageUrl", &p.packageUrl}, {"PublisherSupportUrl", &p.supportUrl},
        {"License", &p.license},       {"ShortDescription", &p.shortDescription},
    };
    for (const auto& f : fields)
        if (!f.second->empty()) text += Line(0, f.first, *f.second);
    return text + Footer("defaultLocale");
}

std::string InstallerManifest(const WingetPackage& p) {
    std::string text = Header("installer",
                              "Written by setupkit pack. A setup signed afterwards has another SHA-256:\n"
                              "# setupkit winget DIR SETUP.EXE writes it here.") +
                       Line(0, "PackageIdentifier", p.id) + Line(0, "PackageVersion", p.version);
    text += "InstallerType: exe\nScope: machine\n";
    text += "InstallModes:\n  - interactive\n  - silent\n  - silentWithProgress\n";
    text += "InstallerSwitches:\n";
    for (const ManifestSwitch& s : kManifestSwitches) text += Line(2, s.key, s.value);
    text += "ExpectedReturnCodes:\n";
    // A code with a response becomes an entry. One without a response, other than 0, gets just a
    // comment line, and 0 leaves no trace.
    for (const SetupExitCodeMeaning& e : kSetupExitCodes) {
        if (e.response) {
            text += "  - InstallerReturnCode: " + std::to_string(e.code) + "  # " + e.meaning + "\n";
            text += std::string("    ReturnResponse: ") + e.response + "\n";
        } else if (e.code != 0) {
            text += "  # " + std::to_string(e.code) + " (" + e.meaning + "): the package manager reports it itself\n";
        }
    }
    // An upgrade installs over the earlier version; the setup raises itself
    // (it asks for administrator rights in its manifest).
    text += "UpgradeBehavior: install\nElevationRequirement: elevatesSelf\n";
    // The product code is empty when the product has no group name; the setup then writes no
    // uninstall entry that this block could describe.
    if (!p.productCode.empty()) {
        text += Line(0, "ProductCode", p.productCode);
        text += "AppsAndFeaturesEntries:\n";
        // The "  - " takes four columns, so this first field gets no indent of its own and the
        // following ones, indented by 4, line up with it.
        text += "  - " + Line(0, "DisplayName", p.displayName);
        if (!p.displayPublisher.empty()) text += Line(4, "Publisher", p.displayPublisher);
        if (!p.displayVersion.empty()) text += Line(4, "DisplayVersion", p.displayVersion);
        text += Line(4, "ProductCode", p.productCode);
    }
    text += "Installers:\n";
    text += std::string("  - Architecture: ") + p.architecture + "\n";
    if (!p.url.empty()) text += Line(4, "InstallerUrl", p.url);
    // Until the setup has been hashed, as in the plan, the value is ~, YAML's null. The line is
    // put together from the shared constants so that RehashWingetManifest can find it.
    text += kInstallerIndent + std::string(kInstallerSha256Key) + (p.sha256.empty() ? "~" : p.sha256) + "\n";
    return text + Footer("installer");
}

// Writes text to path: into a new file beside it, then renamed over it.
bool WriteManifestFile(const fs::path& path, const std::string& text, std::string* error) {
    fs::path part;
    std::error_code ec;
    FILE* out = CreatePartFile(path, &part, &ec);
    if (!out) {
        *error = Shown(part) + ": cannot create it: " + ec.message();
        return false;
    }
    const bool written = fwrite(text.data(), 1, text.size(), out) == text.size() && FlushToDisk(out);
    // The file is closed whether or not the write succeeded, since it has to be closed before it
    // is removed or renamed. A failed close counts as a failed write.
    if (fclose(out) != 0 || !written) {
        fs::remove(part, ec);
        *error = Shown(part) + ": cannot write it";
        return false;
    }
    // Until this succeeds an earlier manifest at path is untouched, so a failure before it costs
    // only the part file.
    fs::rename(part, path, ec);
    if (ec) {
        *error = Shown(path) + ": " + ec.message();
        // Comes after the message is made, because remove overwrites ec.
        fs::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace

bool IsManifestUrl(const std::string& url) {
    const size_t separator = url.find("://");
    if (separator == std::string::npos || url.size() == separator + 3) return false;
    std::string scheme;
    for (char c : url.substr(0, separator)) scheme += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return (scheme == "http" || scheme == "https") && Characters(url) <= kUrlMaxCharacters &&
           url.find_first_of("\r\n") == std::string::npos;
}

WingetIdProblem CheckWingetId(const std::string& id) {
    std::vector<uint32_t> codes;
    if (!Utf8CodePoints(id, &codes)) return WINGET_ID_NOT_UTF8;
    // partLength counts the characters since the last dot. For Acme.Tool the dot finds 4, raises
    // parts to 2 and starts again from 0, and the end finds 4.
    size_t parts = 1, partLength = 0;
    for (uint32_t c : codes) {
        if (c == '.') {
            if (partLength == 0) return WINGET_ID_EMPTY_PART;
            ++parts;
            partLength = 0;
            continue;
        }
        if (ForbiddenInId(c)) return WINGET_ID_FORBIDDEN;
        // The limit is in characters, not bytes: 32 accented letters still fit.
        if (++partLength > kWingetIdPartCharacters) return WINGET_ID_LONG_PART;
    }
    // An empty last part means two things: with a single part the whole identifier is empty, which
    // is a wrong number of parts; with more, it ends in a dot.
    if (partLength == 0) return parts == 1 ? WINGET_ID_PART_COUNT : WINGET_ID_EMPTY_PART;
    if (parts < 2 || parts > kWingetIdMaxParts) return WINGET_ID_PART_COUNT;
    // Still needed after the limits on parts: eight parts of 32 characters with seven dots would
    // make 263.
    if (codes.size() > kWingetIdMaxCharacters) return WINGET_ID_TOO_LONG;
    if (IsDeviceName(id.c_str(), static_cast<uint32_t>(id.size()))) return WINGET_ID_DEVICE_NAME;
    return WINGET_ID_OK;
}

const char* WingetIdProblemText(WingetIdProblem problem) {
    switch (problem) {
    case WINGET_ID_OK: return "is usable";
    case WINGET_ID_NOT_UTF8: return "is no valid UTF-8";
    case WINGET_ID_PART_COUNT: return "must have 2 to 8 parts separated by dots (PUBLISHER.PRODUCT)";
    case WINGET_ID_EMPTY_PART: return "has an empty part (two dots together, or a dot at an end)";
    case WINGET_ID_LONG_PART: return "has a part longer than 32 characters";
    case WINGET_ID_FORBIDDEN: return "holds a blank, a control character or one of \\ / : * ? \" < > |";
    case WINGET_ID_TOO_LONG: return "is longer than 128 characters";
    case WINGET_ID_DEVICE_NAME:
        return "starts with a device name (CON, NUL, COM1, ...), which Windows opens in "
               "place of the manifests' files";
    }
    // Reached only with a value outside the enumeration.
    return "is unusable";
}

// Makes one part of an identifier from free text by leaving out dots and forbidden characters:
// "Acme Tools, Inc." becomes "AcmeTools,Inc". Because no dot remains, two such parts joined by one
// always make exactly two. Text that is not valid UTF-8, or of which nothing remains, gives an
// empty part.
std::string WingetIdPart(const std::string& text) {
    std::vector<uint32_t> codes;
    if (!Utf8CodePoints(text, &codes)) return std::string();
    std::string part;
    size_t kept = 0;
    for (uint32_t c : codes) {
        if (c == '.' || ForbiddenInId(c)) continue;
        // The 33rd usable character ends the part, so a long name is cut short and not refused.
        if (++kept > kWingetIdPartCharacters) break;
        AppendUtf8(&part, c);
    }
    return part;
}

std::string DeriveWingetId(const WingetIdSources& sources, std::string* how) {
    struct Source {
        const std::string* text;
        const char* name;
    };
    // In order of preference. The group name is the last resort in both lists, so a product with
    // nothing else gets it twice, as in AcmeTool.AcmeTool.
    const Source publishers[] = {
        {&sources.vendor, "INF \"Vendor\""}, {&sources.company, "the company"}, {&sources.groupName, "the group name"}};
    const Source products[] = {{&sources.productName, "the product's name"}, {&sources.groupName, "the group name"}};
    const Source* publisher = nullptr;
    const Source* product = nullptr;
    // A source is judged by what WingetIdPart leaves of it: a vendor of dots alone counts as none,
    // and the company is tried next.
    for (const Source& s : publishers)
        if (!publisher && !WingetIdPart(*s.text).empty()) publisher = &s;
    for (const Source& s : products)
        if (!product && !WingetIdPart(*s.text).empty()) product = &s;
    // *how is not set in this case; GatherIdentifier takes the empty result as the failure.
    if (!publisher || !product) return std::string();
    *how = std::string("from ") + publisher->name + " and " + product->name;
    return WingetIdPart(*publisher->text) + "." + WingetIdPart(*product->text);
}

// The first problem found with the options, or an empty string. It needs no product files.
std::string WingetOptionsProblem(const WingetOptions& options) {
    if (!options.id.empty()) {
        const WingetIdProblem problem = CheckWingetId(CommandLineText(options.id));
        if (problem != WINGET_ID_OK)
            return "--winget-id " + options.id + ": the identifier " + WingetIdProblemText(problem);
    }
    if (!options.url.empty() && !IsManifestUrl(CommandLineText(options.url)))
        return "--url " + options.url + ": the package manager downloads only http:// and https:// URLs";
    const struct {
        const char* option;
        const std::string& text;
        TextBounds bounds;
    } texts[] = {
        {"--winget-license", options.license, kLicenseBounds},
        {"--winget-description", options.description, kShortDescriptionBounds},
    };
    for (const auto& t : texts) {
        // Measured after CommandLineText, because the converted text is what goes into the
        // manifest. An option that is not given is no problem here; GatherLocale warns about the
        // gap.
        const size_t n = Characters(CommandLineText(t.text));
        if (!t.text.empty() && (n < t.bounds.least || n > t.bounds.most))
            return std::string(t.option) + " takes " + std::to_string(t.bounds.least) + " to " +
                   std::to_string(t.bounds.most) + " characters, not " + std::to_string(n);
    }
    return std::string();
}

bool GatherWingetPackage(const WingetOptions& options, const std::vector<ProductFile>& files,
                         const ProductIdentity& identity, const fs::path& stub, WingetPackage* package,
                         std::vector<std::string>* warnings, std::string* error) {
    *package = WingetPackage{};
    *error = WingetOptionsProblem(options);
    // WingetOptionsProblem's empty string means that all is well, so *error serves as the test.
    if (!error->empty()) return false;
    // Has to come before ArchitectureOf, which needs a stub to look at.
    if (stub.empty()) {
        *error = "an archive alone is no installer: the package manager's manifests need a setup (no --archive-only)";
        return false;
    }
    package->architecture = ArchitectureOf(stub);
    if (!package->architecture) {
        *error = Shown(stub) + ": the stub is built for " + PeMachineName(PeMachineOfFile(stub)) +
                 ", which the package manager's manifests cannot name";
        return false;
    }
    package->version = identity.version;
    if (!UsableVersion(package->version)) {
        *error = package->version.empty()
                     ? "the package manager needs the product's version, but FILE_ID.DIZ gives none (its first "
                       "line: NAME Version VERSION)"
                     : "the version \"" + package->version +
                           "\" holds a character the package manager does not take in a version (one of \\ / : * "
                           "? \" < > | or a control character)";
        return false;
    }
    PreScanPlay play;
    // The names, URLs and display texts below come from what the setup itself will read, so the
    // manifests agree with the uninstall entry it writes.
    PlayPreScan(files, &play);
    if (!GatherIdentifier(options, play, identity, package, error)) return false;
    if (!options.url.empty()) {
        package->url = CommandLineText(options.url);
    } else {
        warnings->push_back(
            "no --url: the installer manifest has no InstallerUrl, which the package manager requires; give "
            "the URL the setup is downloaded from");
    }
    GatherLocale(options, files, play, identity, package, warnings);
    // The path of the setup's uninstall key is built from the group name, so that name serves as
    // product code and as display name.
    if (play.state.groupName[0]) {
        package->productCode = package->displayName = Cp1252ToUtf8(play.state.groupName);
        package->displayPublisher = Cp1252ToUtf8(play.state.company);
        package->displayVersion = Cp1252ToUtf8(play.state.productVersion);
    } else {
        warnings->push_back(
            "the product has no group name, so the setup writes no uninstall entry: the package manager "
            "cannot tell that it is installed");
    }
    return true;
}

std::vector<ManifestFile> WingetManifests(const WingetPackage& package) {
    // The identifier forms the file names. CheckWingetId has refused slashes, backslashes and
    // colons in it, so each name is a plain one within the folder.
    return {
        {package.id + ".yaml", VersionManifest(package)},
        {package.id + ".installer.yaml", InstallerManifest(package)},
        {package.id + ".locale." + kWingetLocale + ".yaml", LocaleManifest(package)},
    };
}

std::string WingetPlanText(const WingetPackage& package, const fs::path& dir) {
    std::string text = "The package manager's manifests, package " + package.id + " (" + package.idSource +
                       "), written into " + Shown(dir) + " after the pack (InstallerSha256: the finished setup's):\n";
    for (const ManifestFile& file : WingetManifests(package)) {
        text += "  " + file.name + ":\n";
        size_t at = 0;
        while (at < file.text.size()) {
            // Each manifest ends with Footer's line break, so one is found every time. The loop
            // depends on that: npos + 1 is 0 and would start it over.
            const size_t end = file.text.find('\n', at);
            const std::string line = file.text.substr(at, end - at);
            // An empty line stays empty and gets no indent.
            text += line.empty() ? "\n" : "    " + line + "\n";
            at = end + 1;
        }
    }
    return text;
}

PackResult WriteWingetManifests(const fs::path& dir, const fs::path& setup, WingetPackage* package,
                                PackReport* report) {
    // The setup has to be finished by now. Hashing comes first, so if it cannot be read, the
    // folder and the manifests in it are left as they were.
    if (!FileSha256(setup, &package->sha256)) {
        report->errors.push_back(Shown(setup) + ": cannot read the setup back for its SHA-256");
        return PACK_INPUT_FAILED;
    }
    std::error_code ec;
    // ec is not looked at here: whatever keeps this from being a folder shows in
    // create_directories, which sets it anew.
    if (!fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            report->errors.push_back(Shown(dir) + ": cannot create the manifests' folder: " + ec.message());
            return PACK_WRITE_FAILED;
        }
    }
    std::string names;
    for (const ManifestFile& file : WingetManifests(*package)) {
        std::string error;
        // The name is UTF-8 and has to go through u8path, since a plain string would be read in
        // the system's code page on Windows. If one file fails, those written before it stay.
        if (!WriteManifestFile(dir / fs::u8path(file.name), file.text, &error)) {
            report->errors.push_back(error);
            return PACK_WRITE_FAILED;
        }
        names += (names.empty() ? "" : ", ") + file.name;
    }
    report->notes.push_back("the package manager's manifests of " + package->id + " " + package->version + " (" +
                            package->idSource + ") in " + Shown(dir) + ": " + names + "; the setup's SHA-256 is " +
                            package->sha256);
    return PACK_OK;
}

PackResult RehashWingetManifest(const fs::path& dir, const fs::path& setup, fs::path* manifest, std::string* sha256,
                                std::string* error) {
    std::error_code ec;
    std::vector<fs::path> found;
    // The overload with ec throws nothing; an error ends the loop and is told apart from the end
    // of the folder below.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().u8string();
        const std::string suffix = ".installer.yaml";
        // Longer than the suffix, not just as long: a file called only ".installer.yaml" has no
        // identifier and does not count.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(it->path());
    }
    if (ec) {
        *error = Shown(dir) + ": cannot read the folder: " + ec.message();
        return PACK_INPUT_FAILED;
    }
    // With several manifests nothing tells which one belongs to this setup, so none is changed.
    if (found.size() != 1) {
        *error = Shown(dir) + (found.empty() ? ": no installer manifest (*.installer.yaml) in it"
                                             : ": more than one installer manifest (*.installer.yaml) in it");
        return PACK_REFUSED;
    }
    *manifest = found.front();
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(*manifest, &bytes)) {
        *error = Shown(*manifest) + ": cannot read it";
        return PACK_INPUT_FAILED;
    }
    std::string text(bytes.begin(), bytes.end());
    // Our layout: one installer, its hash on a line of its own.
    const std::string key = std::string("\n") + kInstallerIndent + kInstallerSha256Key;
    // The key starts with a line break and the exact indent, so the same words in a comment or
    // deeper in the file do not match.
    const size_t at = text.find(key);
    if (at == std::string::npos || text.find(key, at + 1) != std::string::npos) {
        *error = Shown(*manifest) + ": not an installer manifest setupkit pack wrote (one installer, one " +
                 kInstallerSha256Key + "line)";
        return PACK_REFUSED;
    }
    // Comes after the checks on the manifest, and that file is not touched until the hash is
    // known.
    if (!FileSha256(setup, sha256)) {
        *error = Shown(setup) + ": cannot read it";
        return PACK_INPUT_FAILED;
    }
    const size_t value = at + key.size();
    // Replaces all up to the line break, be it ~ or an earlier hash, so this can be repeated after
    // each signing. Without a line break the rest of the text is replaced.
    text.replace(value, text.find('\n', value) - value, *sha256);
    if (!WriteManifestFile(*manifest, text, error)) return PACK_WRITE_FAILED;
    return PACK_OK;
}

std::string YamlScalar(const std::string& text) {
    // Plain: a letter first, then letters, digits, blanks and a few marks
    // that mean nothing in YAML there; never a word YAML 1.1 reads as a
    // truth value or null.
    bool plain = !text.empty() && isalpha(static_cast<unsigned char>(text[0])) && text.back() != ' ';
    // A text that starts with a digit is already out, so a version like 2.1 is quoted and stays
    // text and is not read as a number. "Acme Tool 2.1" passes; a colon or # anywhere rules the
    // text out.
    for (char c : text) plain = plain && (isalnum(static_cast<unsigned char>(c)) || strchr(" .,-_+()", c));
    static const char* const kWords[] = {"y", "n", "yes", "no", "on", "off", "true", "false", "null"};
    std::string lower;
    for (char c : text) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    // Compares the whole text in lower case: "No" gets quotes, "Note" does not.
    for (const char* word : kWords) plain = plain && lower != word;
    if (plain) return text;
    std::vector<uint32_t> codes;
    Utf8CodePoints(text, &codes);
    bool printable = true;
    for (uint32_t c : codes) printable = printable && YamlPrintable(c);
    // Single-quoted holds any printable character, a quote doubled; the
    // rest only double-quoted, escaped.
    if (printable) {
        std::string out = "'";
        // "It's" becomes 'It''s'. An empty text also comes this way and gives '', which YAML reads
        // as an empty string and not as null.
        for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    }
    std::string out = "\"";
    for (uint32_t c : codes) {
        // In double quotes the backslash starts an escape, so it and the quote itself each need
        // one in front.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (YamlPrintable(c)) {
            AppendUtf8(&out, c);
        } else {
            char escape[12];
            snprintf(escape, sizeof escape, c <= 0xFF ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out + "\"";
}
