// The product checks play the archive through the setup program's own
// rules (its pre-scan and its install filter, from setupcore), so that the
// warnings say what the setup would really do with the product.
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "packer/product.h"
#include "packer/stored_names.h"
#include "setup/install_rules.h"
#include "setup/name_rules.h"
#include "setup/prescan.h"
#include "setup/state.h"
#include "setup/strings.h"

namespace {

// Descriptor files are small; beyond this the checks look at the start only.
constexpr size_t kMaxDescriptorRead = 16u << 20;
constexpr size_t kListedNames = 5;

struct EditionFolder {
    const char* code;
    const char* label;
};
// The editions the setup's combo box offers, with their folders.
constexpr EditionFolder kEditions[] = {{"9x", "Classic (9x)"}, {"xp", "XP"}};

struct ScanWatch {
    bool descriptionSeen = false;
    ProductDescription description{};
    bool languageOffered = false;
};

void ShowDescription(void* context, const ProductDescription* d) {
    ScanWatch* watch = static_cast<ScanWatch*>(context);
    watch->descriptionSeen = true;
    watch->description = *d;
}

void OfferLanguage(void* context, const LanguageFileInfo*) {
    static_cast<ScanWatch*>(context)->languageOffered = true;
}

// WideCharToMultiByte into Windows-1252 with its default character '?'.
uint32_t WideToCp1252(const uint16_t* wide, uint32_t count, char* out, uint32_t capacity) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && n + 1 < capacity; ++i) {
        const int byte = Cp1252FromCodePoint(wide[i]);
        out[n++] = byte > 0 ? static_cast<char>(byte) : '?';
    }
    out[n] = 0;
    return n;
}

std::string ReadStart(const ProductFile& file, bool* ok) {
    std::ifstream in(file.source, std::ios::binary);
    std::string data(file.size < kMaxDescriptorRead ? file.size : kMaxDescriptorRead, '\0');
    in.read(&data[0], static_cast<std::streamsize>(data.size()));
    *ok = static_cast<bool>(in) || data.empty();
    return data;
}

std::string Quoted(const std::string& storedName) { return "'" + Cp1252ToUtf8(storedName) + "'"; }

std::string ListOf(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < kListedNames; ++i) text += (i ? ", " : "") + Quoted(names[i]);
    if (names.size() > kListedNames) text += " and " + std::to_string(names.size() - kListedNames) + " more";
    return text;
}

std::string Folded(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string NamePart(const std::string& name) {
    const size_t slash = name.rfind('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// INF files are never installed (the install run's name-part rule).
bool IsInfName(const std::string& namePart) {
    return namePart.size() > 4 && Folded(namePart.substr(namePart.size() - 4)) == ".INF";
}

// The base name a language file would give as the archive's first one.
std::string LanguageBaseOf(const std::string& name) {
    std::string base = NamePart(name).substr(0, FIELD_CAPACITY - 1);
    if (base.size() > 7) base.resize(base.size() - 7);
    return base;
}

void CheckInfKeys(const ProductFile& file, const std::string& text, std::vector<std::string>* warnings) {
    struct Key {
        const char* key;
        uint32_t capacity;
        const char* use;
    };
    static const Key kKeys[] = {
        {"ID", PRODUCT_ID_CAPACITY, "the install location is not recorded for the next setup"},
        {"Group", FIELD_CAPACITY, "the group name comes from FILE_ID.DIZ alone"},
    };
    for (const Key& k : kKeys) {
        char value[PATH_CAPACITY] = {};
        ReadInfValue(text.c_str(), k.key, value, PATH_CAPACITY);
        // The setup takes the first occurrence anywhere, even inside a word.
        const size_t at = strstr(text.c_str(), k.key) ? strstr(text.c_str(), k.key) - text.c_str() : 0;
        const char before = at > 0 ? text[at - 1] : '\n';
        if (isalnum(static_cast<unsigned char>(before)) || before == '_') {
            size_t start = at;
            while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') start--;
            size_t end = text.find_first_of("\r\n", at);
            if (end == std::string::npos) end = text.size();
            warnings->push_back(Quoted(file.storedName) + ": the setup reads \"" + k.key + "\" from '" +
                                Cp1252ToUtf8(text.substr(start, end - start)) + "' (the first \"" + k.key +
                                "\" anywhere in the file, even inside a word)");
        } else if (!value[0]) {
            warnings->push_back(Quoted(file.storedName) + " has no \"" + k.key +
                                "\" the setup can read (its first \"" + k.key +
                                "\" must be followed directly by '=' and a value): " + k.use);
        } else if (strlen(value) >= k.capacity) {
            warnings->push_back(Quoted(file.storedName) + ": \"" + k.key + "\" is cut to its first " +
                                std::to_string(k.capacity - 1) + " characters by the setup");
        }
    }
}

// What the pre-scan found, played entry by entry as the setup runs it at
// dialog start.
struct PreScanResult {
    SetupState state;
    ScanWatch watch;
    size_t infCount = 0;
    std::vector<std::string> languageFiles;
    std::vector<std::string> deepDescriptions;  // FILE_ID.DIZ inside a folder: never read
};

void PlayPreScan(const std::vector<ProductFile>& files, PreScanResult* scan, std::vector<std::string>* warnings) {
    ResetSetupState(&scan->state);
    const ScanSink sink{ShowDescription, OfferLanguage, WideToCp1252, &scan->watch};
    for (const ProductFile& file : files) {
        char name[PATH_CAPACITY] = {};
        CopyBounded(name, file.storedName.c_str(), PATH_CAPACITY);
        const uint32_t size = static_cast<uint32_t>(file.size);
        ScanEntry(&scan->state, &sink, name, nullptr, size);
        const uint8_t tag = static_cast<uint8_t>(name[0]);
        if (tag == SCAN_SKIP) {
            if (Folded(NamePart(file.storedName)) == "FILE_ID.DIZ") scan->deepDescriptions.push_back(file.storedName);
            continue;
        }
        bool ok = false;
        const std::string text = ReadStart(file, &ok);
        if (!ok) {
            warnings->push_back(Quoted(file.storedName) + ": cannot be read to check it");
            continue;
        }
        if (tag == SCAN_INF) {
            scan->infCount++;
            CheckInfKeys(file, text, warnings);
        }
        if (tag == SCAN_LANGUAGE) scan->languageFiles.push_back(file.storedName);
        scan->watch.languageOffered = false;
        ScanEntry(&scan->state, &sink, name, reinterpret_cast<const uint8_t*>(text.c_str()), size);
        if (tag == SCAN_LANGUAGE && !scan->watch.languageOffered) {
            warnings->push_back(Quoted(file.storedName) +
                                (size <= MIN_LANGUAGE_FILE_SIZE
                                     ? std::string(" is too small: the setup ignores it")
                                     : std::string(" offers no language: the setup wants '[' first and a "
                                                   "\"Language=\" line with the display name")));
        }
    }
}

// The product name, the INF files and the group name.
void CheckDescriptors(const PreScanResult& scan, std::vector<std::string>* warnings) {
    if (!scan.watch.descriptionSeen) {
        warnings->push_back(
            "no FILE_ID.DIZ at the top of the product folder: the setup shows no product name or version" +
            (scan.deepDescriptions.empty() ? std::string()
                                           : " (" + ListOf(scan.deepDescriptions) + " is not read there)"));
    } else if (!scan.watch.description.name[0]) {
        warnings->push_back("FILE_ID.DIZ: its first line gives no product name");
    }
    if (scan.infCount == 0)
        warnings->push_back("no INF file: the setup gets no product ID (the install location is not recorded) "
                            "and no window class");
    if (scan.infCount > 1)
        warnings->push_back("several INF files: the setup appends their values to one another, in archive order");
    if (!scan.state.groupName[0])
        warnings->push_back("no group name (INF \"Group\" or the product name in FILE_ID.DIZ): the setup "
                            "writes no uninstall entry and its folder has no name");
}

// Every language file should share the base name of the first one.
void CheckLanguageBases(const PreScanResult& scan, std::vector<std::string>* warnings) {
    std::vector<std::string> otherBases;
    const std::string base = scan.state.languageBaseName;
    for (const std::string& name : scan.languageFiles) {
        const std::string namePart = NamePart(name);
        if (LanguageBaseOf(name) != base || namePart.size() != base.size() + 7 || namePart[base.size()] != '_')
            otherBases.push_back(name);
    }
    if (!otherBases.empty())
        warnings->push_back("language files with another base name than '" + Cp1252ToUtf8(base) + "' (from " +
                            Quoted(scan.languageFiles.front()) + "): " + ListOf(otherBases) +
                            "; the setup expects BASE_XX.LNG for every language");
}

// The edition folders that hold files directly.
std::set<std::string> FindEditionFolders(const std::vector<ProductFile>& files) {
    std::set<std::string> editionFolders;
    for (const ProductFile& file : files) {
        const size_t slash = file.storedName.find('\\');
        if (slash == std::string::npos || file.storedName.find('\\', slash + 1) != std::string::npos) continue;
        for (const EditionFolder& e : kEditions)
            if (Folded(file.storedName.substr(0, slash)) == Folded(e.code)) editionFolders.insert(e.code);
    }
    return editionFolders;
}

// The install run of one edition with every language chosen; marks the
// files it installs.
void CheckEdition(const std::vector<ProductFile>& files, const SetupState& state, const EditionFolder& edition,
                  const std::set<std::string>& editionFolders, std::vector<bool>* installedSomewhere,
                  std::vector<std::string>* warnings) {
    InstallJob job{};
    SetEditionCode(&job, PackCode(edition.code, 3));
    CopyBounded(job.destination, "C:\\Product", PATH_CAPACITY);
    std::map<std::string, std::string> targets;
    std::vector<std::string> collisions;
    bool uninstaller = false;
    for (size_t i = 0; i < files.size(); ++i) {
        char name[PATH_CAPACITY] = {};
        CopyBounded(name, files[i].storedName.c_str(), PATH_CAPACITY);
        char target[PATH_CAPACITY] = {};
        if (!PlanInstallEntry(&state, &job, name, target, nullptr, nullptr)) continue;
        (*installedSomewhere)[i] = true;
        const std::string part = Folded(NamePart(files[i].storedName));
        uninstaller |= part == Folded(UNINSTALLER_NAME);
        auto found = targets.find(part);
        if (found != targets.end())
            collisions.push_back(Quoted(found->second) + " and " + Quoted(files[i].storedName));
        else
            targets[part] = files[i].storedName;
    }
    const std::string who = editionFolders.empty() ? std::string("the product")
                                                   : std::string("the ") + edition.label + " edition";
    if (!editionFolders.empty() && !editionFolders.count(edition.code)) {
        warnings->push_back(std::string("no folder '") + edition.code + "': " + who +
                            " installs only the files at the top of the product folder");
    }
    if (!job.mainProgram[0])
        warnings->push_back(who + " has no main program (a file directly in its folder or at the top, "
                                  "named K*.exe or k*.exe): the setup makes no shortcuts");
    if (!uninstaller)
        warnings->push_back(who + " installs no " + UNINSTALLER_NAME + ", which the uninstall entry points to");
    for (const std::string& c : collisions) warnings->push_back(who + ": " + c + " are installed to the same file");
}

void CheckNeverInstalled(const std::vector<ProductFile>& files, const std::vector<bool>& installedSomewhere,
                         std::vector<std::string>* warnings) {
    std::vector<std::string> never;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!installedSomewhere[i] && !IsInfName(NamePart(files[i].storedName))) never.push_back(files[i].storedName);
    }
    if (!never.empty())
        warnings->push_back("never installed (only files at the top and directly in an edition folder are): " +
                            ListOf(never));
}

void CheckCaseClashes(const std::vector<ProductFile>& files, std::vector<std::string>* warnings) {
    std::map<std::string, std::string> seen;
    for (const ProductFile& file : files) {
        auto found = seen.find(Folded(file.storedName));
        if (found != seen.end())
            warnings->push_back(Quoted(found->second) + " and " + Quoted(file.storedName) +
                                " differ only in case: Windows keeps one of them");
        else
            seen[Folded(file.storedName)] = file.storedName;
    }
}

const char* NameProblemOf(int problem) {
    switch (problem) {
        case NAMEPART_EMPTY: return "an empty, \".\" or \"..\" part (or a leading, doubled or trailing separator)";
        case NAMEPART_DEVICE: return "a part that is a Windows device name";
        case NAMEPART_TRAILING_DOT: return "a part that ends in a dot or a blank";
        default: return "a drive, a control character or one of < > : \" | ? *";
    }
}

}  // namespace

void CheckProductNames(const std::vector<ProductFile>& files, std::vector<std::string>* errors) {
    PreScanResult scan;
    std::vector<std::string> warnings;  // CheckProduct tells them
    PlayPreScan(files, &scan, &warnings);
    if (const int problem = CheckGroupName(scan.state.groupName))
        errors->push_back("the group name '" + Cp1252ToUtf8(scan.state.groupName) +
                          "' (INF \"Group\", else the product name in FILE_ID.DIZ) has " +
                          NameProblemOf(problem) + ": the setup would install nothing");
    if (const int problem = CheckProductId(scan.state.productId))
        errors->push_back("the product ID '" + Cp1252ToUtf8(scan.state.productId) + "' (INF \"ID\") has " +
                          NameProblemOf(problem) + ": the setup would not keep the install location");
}

std::vector<std::string> CheckProduct(const std::vector<ProductFile>& files) {
    std::vector<std::string> warnings;
    PreScanResult scan;
    PlayPreScan(files, &scan, &warnings);
    CheckDescriptors(scan, &warnings);
    CheckLanguageBases(scan, &warnings);

    const std::set<std::string> editionFolders = FindEditionFolders(files);
    std::vector<bool> installedSomewhere(files.size(), false);
    for (const EditionFolder& edition : kEditions) {
        // Without edition folders both editions install the same files: say it once.
        if (editionFolders.empty() && edition.code != kEditions[0].code) continue;
        CheckEdition(files, scan.state, edition, editionFolders, &installedSomewhere, &warnings);
    }
    CheckNeverInstalled(files, installedSomewhere, &warnings);
    CheckCaseClashes(files, &warnings);
    return warnings;
}
