// The setup program's own rules (setupcore's ScanEntry and PlanInstallEntry)
// played over a product's files in archive order: what its dialog would
// offer at start, and what an install of one edition with a choice of
// languages would write. The product checks and the install plan stand on
// it, so that both say what the setup would really do.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "packer/product.h"
#include "setup/core/dialog_rules.h"
#include "setup/core/packed_codes.h"
#include "setup/core/prescan.h"
#include "setup/core/state.h"

struct EditionFolder {
    const char* code;   // the folder in the product, and the EditionCode
    const char* label;  // as the setup's combo box shows it
    const char* shortName;
    const char* preselectedOn;
};
// The editions the setup's combo box offers, in its order.
constexpr EditionFolder kEditions[] = {
    {"9x", "Classic-Edition (Windows 9x/ME)", "Classic (9x)", "Windows 9x/ME"},
    {"xp", "XP-Edition", "XP", "Windows NT, 2000, XP and later"},
};

// Whether source is code "/" label: the setup's edition sources are the
// editions' one home, which the table above must follow.
constexpr bool IsEditionSource(const char* source, const char* code, const char* label) {
    for (; *code; ++code, ++source)
        if (*source != *code) return false;
    if (*source++ != '/') return false;
    for (; *label; ++label, ++source)
        if (*source != *label) return false;
    return *source == '\0';
}
static_assert(sizeof kEditions / sizeof kEditions[0] == EDITION_COUNT, "one entry an edition");
static_assert(IsEditionSource(EditionSources[0], kEditions[0].code, kEditions[0].label) &&
                  IsEditionSource(EditionSources[1], kEditions[1].code, kEditions[1].label),
              "the editions as the setup offers them (setup/dialog_rules.h)");

// A descriptor entry the pre-scan collects (INF or language file).
struct DescriptorPlay {
    const ProductFile* file;
    uint8_t tag;                // SCAN_INF or SCAN_LANGUAGE
    std::string text;           // the file's bytes (its start for large files)
    bool offered;               // a language file that offers a language item
    LanguageFileInfo language;  // what it offers, when offered
};

struct PreScanPlay {
    SetupState state;
    bool descriptionSeen = false;
    ProductDescription description{};
    std::vector<DescriptorPlay> descriptors;    // in archive order
    std::vector<std::string> unreadable;        // descriptor files that could not be read
    std::vector<std::string> deepDescriptions;  // FILE_ID.DIZ inside a folder: never read
    std::vector<std::string> oversized;         // descriptors past DESCRIPTOR_CAPACITY: cut there
};
void PlayPreScan(const std::vector<ProductFile>& files, PreScanPlay* play);

// An item of the dialog's language list.
struct LanguageItemPlay {
    std::string name;  // display name (the fixed ones in English)
    LanguageCode code;
    std::string file;  // the language file that added it; empty for the fixed two
};
// The items as the list holds them after the pre-scan: English and German,
// then each language file's code that is not listed yet (the first file of a
// code names it).
std::vector<LanguageItemPlay> LanguageItems(const PreScanPlay& play);

struct InstalledEntryPlay {
    size_t file;            // index into the product's files
    std::string target;     // destination + name part
    LanguageCode language;  // the listed language it goes with; 0: every choice
};
struct InstallPlay {
    std::vector<InstalledEntryPlay> entries;  // in archive order
    std::string mainProgram;                  // empty: none (no shortcuts)
};
// The install run of one edition into destination with the listed
// languages, those in unchecked unticked.
void PlayInstall(const std::vector<ProductFile>& files, const SetupState& state, const char* editionCode,
                 const std::vector<LanguageItemPlay>& items, const std::vector<LanguageCode>& unchecked,
                 const char* destination, InstallPlay* play);

// Helpers on stored names (backslash-separated, Windows-1252).
std::string FoldedName(const std::string& name);  // ASCII letters upper-cased
std::string NamePartOf(const std::string& name);
std::string CodeText(LanguageCode code);
