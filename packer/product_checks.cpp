// The product checks play the archive through the setup program's own
// rules (its pre-scan and its install filter, from setupcore), so that the
// warnings say what the setup would really do with the product.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "packer/product.h"
#include "packer/setup_play.h"
#include "packer/stored_names.h"
#include "setup/core/install_plan.h"
#include "setup/core/install_records.h"
#include "setup/core/name_rules.h"
#include "setup/core/prescan.h"
#include "setup/core/string_tables.h"
#include "text/strings.h"

namespace {

// Limits both the names ListOf spells out and the characters EncodingProblem quotes, so one bad
// product cannot flood a warning.
constexpr size_t kListedNames = 5;

// Stored names are Windows-1252 while the messages are UTF-8, so a name is converted before it
// joins a message.
std::string Quoted(const std::string& storedName) { return "'" + Cp1252ToUtf8(storedName) + "'"; }

// Names past the limit are only counted: seven names give five quoted ones and " and 2 more". An
// empty list gives an empty string, so callers test for that before they build a sentence around
// it.
std::string ListOf(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < kListedNames; ++i) text += (i ? ", " : "") + Quoted(names[i]);
    if (names.size() > kListedNames) text += " and " + std::to_string(names.size() - kListedNames) + " more";
    return text;
}

// INF files are never installed (the install run's name-part rule).
bool IsInfName(const std::string& namePart) {
    // The length test keeps substr in range and also means that a name consisting of nothing but
    // ".INF" does not count. Folding makes "setup.inf" match as well.
    return namePart.size() > 4 && FoldedName(namePart.substr(namePart.size() - 4)) == ".INF";
}

// The base name a language file would give as the archive's first one.
std::string LanguageBaseOf(const std::string& name) {
    // The cut to the field's capacity comes before the ending is taken off, so a very long name
    // loses its last seven characters from the shortened text and its real ending is already gone.
    std::string base = NamePartOf(name).substr(0, FIELD_CAPACITY - 1);
    // Seven characters are the length of "_XX.LNG": "PRODUCT_US.LNG" has 14 and leaves "PRODUCT".
    // A name of seven characters or fewer stays whole, and CheckLanguageBases then rejects it by
    // its length.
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
            warnings->push_back(Quoted(file.storedName) + " has no \"" + k.key + "\" the setup can read (its first \"" +
                                k.key + "\" must be followed directly by '=' and a value): " + k.use);
        } else if (strlen(value) >= k.capacity) {
            warnings->push_back(Quoted(file.storedName) + ": \"" + k.key + "\" is cut to its first " +
                                std::to_string(k.capacity - 1) + " characters by the setup");
        }
    }
}

// Language files are read as Windows-1252, or as UTF-16LE after FF FE;
// the product shows their texts the same way on a Windows-1252 system.
// Sets *unreadable when the setup cannot read the file at all.
std::string EncodingProblem(const DescriptorPlay& d, bool* unreadable) {
    // An empty result means nothing to report. The byte-order marks are tested before the UTF-8
    // guess at the end, which is only for text without a mark.
    const std::string& text = d.text;
    const char* advice = "; save it in Windows-1252, or in UTF-16 with its byte-order mark";
    *unreadable = text.compare(0, 3, "\xEF\xBB\xBF") == 0 || text.compare(0, 2, "\xFE\xFF") == 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return std::string("is UTF-8 with a byte-order mark: the setup does not read it") + advice;
    if (text.compare(0, 2, "\xFE\xFF") == 0)
        return std::string("is UTF-16 big-endian: the setup does not read it") + advice + " (FF FE)";
    if (text.compare(0, 2, "\xFF\xFE") == 0) {
        std::string outside;
        size_t shown = 0;
        // Starts behind the two bytes of the mark and goes unit by unit; a single odd byte at the
        // end is ignored. The search stops once enough characters are collected for the message.
        for (size_t i = 2; i + 1 < text.size() && shown < kListedNames; i += 2) {
            // The low byte comes first: the bytes 41 01 give 0x0141, which has no place in
            // Windows-1252 and is therefore listed.
            const uint32_t unit = static_cast<uint8_t>(text[i]) | static_cast<uint8_t>(text[i + 1]) << 8;
            if (Cp1252FromCodePoint(unit) >= 0) continue;
            // A surrogate half stands for a character beyond the code page too.
            const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 3 < text.size();
            uint32_t code = unit;
            if (pair) {
                // Joins the two halves into one code point: D83D and DE00 give 10000 + F400 + 200
                // = 1F600 (hex). The extra step of i passes over the second half, which would
                // otherwise be listed as a character of its own.
                const uint32_t low = static_cast<uint8_t>(text[i + 2]) | static_cast<uint8_t>(text[i + 3]) << 8;
                code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            outside += shown++ ? ", '" : "'";
            AppendUtf8(&outside, code);
            outside += "'";
        }
        if (outside.empty()) return std::string();
        return "holds characters outside Windows-1252 (" + outside +
               "): the setup and the product show them as '?'; keep to the characters of Windows-1252";
    }
    // Pure ASCII reads the same in both encodings, so only text with a byte of 0x80 or above can
    // be wrong. If such text does not decode as UTF-8, it is taken for Windows-1252 and passes.
    bool nonAscii = false;
    for (char c : text) nonAscii |= static_cast<uint8_t>(c) >= 0x80;
    std::vector<uint32_t> codes;
    if (!nonAscii || !Utf8CodePoints(text, &codes)) return std::string();
    // The display name is used only when the file offered a language. If it holds non-ASCII bytes,
    // the warning shows it both ways: the bytes C3 A9 are 'é' as UTF-8, but converted from
    // Windows-1252 they come out as 'Ã©', as in the setup's list.
    const std::string name = d.offered ? d.language.displayName : std::string();
    bool nameNonAscii = false;
    for (char c : name) nameNonAscii |= static_cast<uint8_t>(c) >= 0x80;
    return std::string("is UTF-8: the setup reads language files as Windows-1252") +
           (nameNonAscii ? ", so its list shows '" + Cp1252ToUtf8(name) + "' for '" + name + "'"
                         : std::string(", so its non-ASCII characters come out wrong")) +
           advice;
}

// The INF keys and the language files, one descriptor at a time.
void CheckDescriptorTexts(const PreScanPlay& play, std::vector<std::string>* warnings) {
    for (const std::string& name : play.unreadable) warnings->push_back(Quoted(name) + ": cannot be read to check it");
    for (const std::string& name : play.oversized)
        warnings->push_back(Quoted(name) + " is larger than " + std::to_string(DESCRIPTOR_CAPACITY) +
                            " bytes: the setup reads only that much of it");
    for (const DescriptorPlay& d : play.descriptors) {
        // FILE_ID.DIZ is left out here, as CheckDescriptors judges it from the values the pre-scan
        // took from it.
        if (d.tag == SCAN_INF) CheckInfKeys(*d.file, d.text, warnings);
        if (d.tag != SCAN_LANGUAGE) continue;
        bool unreadable = false;
        const std::string problem = EncodingProblem(d, &unreadable);
        if (!problem.empty()) warnings->push_back(Quoted(d.file->storedName) + " " + problem);
        // A file in an encoding the setup cannot read has just been reported, and a second warning
        // about its missing language would point to the wrong cause. Other encoding problems do
        // not suppress it.
        if (d.offered || unreadable) continue;
        warnings->push_back(Quoted(d.file->storedName) +
                            (d.file->size <= MIN_LANGUAGE_FILE_SIZE
                                 ? std::string(" is too small: the setup ignores it")
                                 : std::string(" offers no language: the setup wants '[' first and a "
                                               "\"Language=\" line with the display name")));
    }
}

// The product name, the INF files and the group name.
void CheckDescriptors(const PreScanPlay& play, std::vector<std::string>* warnings) {
    if (!play.descriptionSeen) {
        warnings->push_back(
            "no FILE_ID.DIZ at the top of the product folder: the setup shows no product name or version" +
            (play.deepDescriptions.empty() ? std::string()
                                           : " (" + ListOf(play.deepDescriptions) + " is not read there)"));
    } else if (!play.description.name[0]) {
        warnings->push_back("FILE_ID.DIZ: its first line gives no product name");
    } else if (!play.description.version[0]) {
        char caption[PATH_CAPACITY];
        LookupString(&StringTableUS, TEXT_CAPTION, caption, PATH_CAPACITY - 1);
        AppendDescriptionToCaption(caption, PATH_CAPACITY, &play.description);
        warnings->push_back("FILE_ID.DIZ: its first line has no \" Version \": the setup's caption reads \"" +
                            Cp1252ToUtf8(caption) +
                            "\" and the uninstall entry shows no version (write it as "
                            "\"NAME Version 1.0\")");
    }
    size_t infCount = 0;
    for (const DescriptorPlay& d : play.descriptors) infCount += d.tag == SCAN_INF;
    if (infCount == 0)
        warnings->push_back(
            "no INF file: the setup gets no product ID (the install location is not recorded) "
            "and no window class");
    if (infCount > 1)
        warnings->push_back("several INF files: the setup appends their values to one another, in archive order");
    if (!play.state.groupName[0])
        warnings->push_back(
            "no group name (INF \"Group\" or the product name in FILE_ID.DIZ): the setup "
            "writes no uninstall entry and its folder has no name");
}

// Every language file should share the base name of the first one.
void CheckLanguageBases(const PreScanPlay& play, std::vector<std::string>* warnings) {
    std::vector<std::string> languageFiles, otherBases;
    // The base comes from the pre-scan's state and not from this loop, so the files are compared
    // with what the setup itself would use.
    const std::string base = play.state.languageBaseName;
    for (const DescriptorPlay& d : play.descriptors) {
        if (d.tag != SCAN_LANGUAGE) continue;
        const std::string& name = d.file->storedName;
        languageFiles.push_back(name);
        const std::string namePart = NamePartOf(name);
        // For the base "PRODUCT", "PRODUCT_US.LNG" passes: same base, 7 + 7 characters and '_' at
        // index 7. "PRODUCT-US.LNG" fails only the last test. The length test must stand before
        // the index, which it keeps inside the name.
        if (LanguageBaseOf(name) != base || namePart.size() != base.size() + 7 || namePart[base.size()] != '_')
            otherBases.push_back(name);
    }
    if (!otherBases.empty())
        warnings->push_back("language files with another base name than '" + Cp1252ToUtf8(base) + "' (from " +
                            Quoted(languageFiles.front()) + "): " + ListOf(otherBases) +
                            "; the setup expects BASE_XX.LNG for every language");
}

// The edition folders that hold files directly.
std::set<std::string> FindEditionFolders(const std::vector<ProductFile>& files) {
    std::set<std::string> editionFolders;
    for (const ProductFile& file : files) {
        const size_t slash = file.storedName.find('\\');
        // Exactly one backslash is wanted: a file at the top has none, and one in a deeper folder
        // has a second, so neither makes its top folder count as an edition folder.
        if (slash == std::string::npos || file.storedName.find('\\', slash + 1) != std::string::npos) continue;
        // The set receives the code as kEditions spells it, not the product's spelling, so
        // CheckEdition can look up edition.code directly whatever the case of the folder's name.
        for (const EditionFolder& e : kEditions)
            if (FoldedName(file.storedName.substr(0, slash)) == FoldedName(e.code)) editionFolders.insert(e.code);
    }
    return editionFolders;
}

// The install run of one edition with every language chosen; marks the
// files it installs.
void CheckEdition(const std::vector<ProductFile>& files, const SetupState& state, const EditionFolder& edition,
                  const std::set<std::string>& editionFolders, std::vector<bool>* installedSomewhere,
                  std::vector<std::string>* warnings) {
    InstallPlay install;
    PlayInstall(files, state, edition.code, {}, {}, "C:\\Product", &install);
    std::map<std::string, std::string> targets;
    std::vector<std::string> collisions;
    bool uninstaller = false;
    for (const InstalledEntryPlay& entry : install.entries) {
        (*installedSomewhere)[entry.file] = true;
        const std::string& storedName = files[entry.file].storedName;
        const std::string part = FoldedName(NamePartOf(storedName));
        uninstaller |= part == FoldedName(UNINSTALLER_NAME);
        auto found = targets.find(part);
        if (found != targets.end())
            collisions.push_back(Quoted(found->second) + " and " + Quoted(storedName));
        else
            targets[part] = storedName;
    }
    const std::string who =
        editionFolders.empty() ? std::string("the product") : std::string("the ") + edition.shortName + " edition";
    if (!editionFolders.empty() && !editionFolders.count(edition.code)) {
        warnings->push_back(std::string("no folder '") + edition.code + "': " + who +
                            " installs only the files at the top of the product folder");
    }
    if (install.mainProgram.empty())
        warnings->push_back(who +
                            " has no main program (a file directly in its folder or at the top, "
                            "named K*.exe or k*.exe): the setup makes no shortcuts");
    if (!uninstaller)
        warnings->push_back(who + " installs no " + UNINSTALLER_NAME + ", which the uninstall entry points to");
    for (const std::string& c : collisions) warnings->push_back(who + ": " + c + " are installed to the same file");
}

// Files no edition installs; folders at the top that are no edition
// folders are named with the two the setup knows.
void CheckNeverInstalled(const std::vector<ProductFile>& files, const std::vector<bool>& installedSomewhere,
                         std::vector<std::string>* warnings) {
    std::vector<std::string> never, otherFolders;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& name = files[i].storedName;
        if (installedSomewhere[i] || IsInfName(NamePartOf(name))) continue;
        never.push_back(name);
        const size_t slash = name.find('\\');
        if (slash == std::string::npos) continue;
        const std::string folder = name.substr(0, slash);
        bool edition = false;
        for (const EditionFolder& e : kEditions) edition |= FoldedName(folder) == FoldedName(e.code);
        if (!edition && std::find(otherFolders.begin(), otherFolders.end(), folder) == otherFolders.end())
            otherFolders.push_back(folder);
    }
    if (never.empty()) return;
    std::string text =
        "never installed (only files at the top and directly in an edition folder are): " + ListOf(never);
    if (!otherFolders.empty()) {
        text += "; " + ListOf(otherFolders) +
                (otherFolders.size() == 1 ? " is no edition folder" : " are no edition folders") +
                ": the setup knows only";
        for (const EditionFolder& e : kEditions)
            text += std::string(e.code == kEditions[0].code ? " '" : " and '") + e.code + "' (" + e.label + ")";
    }
    warnings->push_back(text);
}

// Compares whole stored names, folders included, unlike the collision test in CheckEdition: equal
// name parts in different folders are no clash here. Each later match is reported against the
// first file with that folded name.
void CheckCaseClashes(const std::vector<ProductFile>& files, std::vector<std::string>* warnings) {
    std::map<std::string, std::string> seen;
    for (const ProductFile& file : files) {
        auto found = seen.find(FoldedName(file.storedName));
        if (found != seen.end())
            warnings->push_back(Quoted(found->second) + " and " + Quoted(file.storedName) +
                                " differ only in case: Windows keeps one of them");
        else
            seen[FoldedName(file.storedName)] = file.storedName;
    }
}

const char* NameProblemOf(int problem) {
    switch (problem) {
    case NAMEPART_EMPTY: return "an empty, \".\" or \"..\" part (or a leading, doubled or trailing separator)";
    case NAMEPART_DEVICE: return "a part that is a Windows device name";
    case NAMEPART_TRAILING_DOT: return "a part that ends in a dot or a blank";
    case NAMEPART_TOO_LONG: return "more than 31 characters";
    default: return "a drive, a control character or one of < > : \" | ? *";
    }
}

// Several programs in one edition that the setup could take as its main
// one: it takes the last "K" one it meets (or the first "k" one), so the
// shortcuts of every user would start whichever the archive order puts
// there, a helper as readily as the product.
void CheckMainPrograms(const std::vector<ProductFile>& files, const SetupState& state,
                       std::vector<std::string>* errors) {
    const std::set<std::string> editionFolders = FindEditionFolders(files);
    for (const EditionFolder& edition : kEditions) {
        if (editionFolders.empty() && edition.code != kEditions[0].code) continue;
        InstallPlay install;
        PlayInstall(files, state, edition.code, {}, {}, "C:\\Product", &install);
        std::vector<std::string> candidates;
        for (const InstalledEntryPlay& entry : install.entries) {
            const std::string& storedName = files[entry.file].storedName;
            if (IsMainProgramCandidate(NamePartOf(storedName).c_str())) candidates.push_back(storedName);
        }
        if (candidates.size() < 2) continue;
        const std::string who =
            editionFolders.empty() ? std::string("the product") : std::string("the ") + edition.shortName + " edition";
        errors->push_back(
            who +
            " has several programs the setup could take as its main one (named K*.exe or "
            "k*.exe): " +
            ListOf(candidates) +
            "; its shortcuts would start just one of them, chosen by the archive's order: rename all but the product's "
            "own program");
    }
}

}  // namespace

void CheckProductNames(const std::vector<ProductFile>& files, std::vector<std::string>* errors) {
    PreScanPlay scan;
    PlayPreScan(files, &scan);
    const std::string group = "the group name '" + Cp1252ToUtf8(scan.state.groupName) +
                              "' (INF \"Group\", else the product name in FILE_ID.DIZ)";
    if (const int problem = CheckGroupName(scan.state.groupName)) {
        errors->push_back(group + " has " + NameProblemOf(problem) + ": the setup would install nothing");
    } else if (FindSeparator(scan.state.groupName)) {
        // The setup takes it as a path of folders, and names keys and links
        // after it as well.
        errors->push_back(group +
                          " has a separator: Windows lists no uninstall entry whose key name holds "
                          "one, and the setup's shortcuts named after it could not be made");
    }
    if (!CheckGroupName(scan.state.groupName)) CheckMainPrograms(files, scan.state, errors);
    if (const int problem = CheckProductId(scan.state.productId))
        errors->push_back("the product ID '" + Cp1252ToUtf8(scan.state.productId) + "' (INF \"ID\") has " +
                          NameProblemOf(problem) + ": the setup would not keep the install location");
    const std::string vendor = "the vendor '" + Cp1252ToUtf8(scan.state.vendor) +
                               "' (INF \"Vendor\", one key below HKEY_CURRENT_USER\\Software)";
    if (const int problem = CheckVendorName(scan.state.vendor))
        errors->push_back(vendor + " has " + NameProblemOf(problem) +
                          ": the setup would keep the install location under " + INSTALL_LOCATION_KEY + " instead");
    else if (IsWindowsSoftwareKey(scan.state.vendor))
        errors->push_back(vendor + " is a key of Windows' own: name the vendor's own key");
}

std::vector<std::string> CheckProduct(const std::vector<ProductFile>& files) {
    std::vector<std::string> warnings;
    PreScanPlay play;
    // One pre-scan serves the three descriptor checks and gives the state for the install runs.
    // The files must already be in archive order, because the setup's choices depend on which file
    // it meets first or last.
    PlayPreScan(files, &play);
    CheckDescriptorTexts(play, &warnings);
    CheckDescriptors(play, &warnings);
    CheckLanguageBases(play, &warnings);

    const std::set<std::string> editionFolders = FindEditionFolders(files);
    // One flag per file, at the same index as in files; the flags add up over the editions and are
    // read only once the loop is done.
    std::vector<bool> installedSomewhere(files.size(), false);
    for (const EditionFolder& edition : kEditions) {
        // Without edition folders both editions install the same files: say it once.
        if (editionFolders.empty() && edition.code != kEditions[0].code) continue;
        CheckEdition(files, play.state, edition, editionFolders, &installedSomewhere, &warnings);
    }
    CheckNeverInstalled(files, installedSomewhere, &warnings);
    CheckCaseClashes(files, &warnings);
    return warnings;
}
