// The Windows package manager's manifests for a finished setup: the three
// files of its multi-file form (version, installer, default locale), in
// manifest version 1.28.0, which `setupkit pack --winget DIR` writes beside
// the setup. They tell the package manager how to run the setup without
// anybody at it, what its exit codes mean, and how to find the product in
// Apps & Features afterwards. Where each value comes from: docs/setupkit.md,
// "Package manager manifests".
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "packer/pack_options.h"
#include "packer/product.h"
#include "packer/product_identity.h"
#include "setup/core/install_outcome.h"

constexpr char kWingetManifestVersion[] = "1.28.0";
// The locale of the default locale manifest: the texts a product has (its
// name, FILE_ID.DIZ's description) are taken to be English.
constexpr char kWingetLocale[] = "en-US";

// ---- The setup as the package manager runs it

// A switch of the setup's command line (setup/core/command_line.h) and the
// InstallerSwitches key it goes under; <LOGPATH> and <INSTALLPATH> are the
// package manager's, which it replaces with a path. The package manager
// puts InstallLocation behind every other switch, which /D= needs: the
// setup takes the rest of the command line as the path, blanks and all.
// The log path is quoted: it lies in the user's temporary folder, whose
// path may hold blanks.
struct ManifestSwitch {
    const char* key;
    const char* value;
};
constexpr ManifestSwitch kManifestSwitches[] = {
    {"Silent", "/S"},
    {"SilentWithProgress", "/PASSIVE"},
    {"Log", "/LOG=\"<LOGPATH>\""},
    {"InstallLocation", "/D=<INSTALLPATH>"},
};

// An exit code of the setup (setup/core/install_outcome.h, SetupExitCode),
// what it means, and the ReturnResponse the installer manifest gives it;
// null: none (the package manager's own handling is right).
struct SetupExitCodeMeaning {
    SetupExitCode code;
    const char* meaning;
    const char* response;
};
constexpr SetupExitCodeMeaning kSetupExitCodes[] = {
    {SETUP_INSTALLED, "installed", nullptr},  // success, which a manifest may not list
    {SETUP_RESTART_NEEDED, "installed; a restart finishes it", "rebootRequiredToFinish"},
    {SETUP_CANCELLED, "cancelled by the user", "cancelledByUser"},
    // A failure of the install itself (a file that could not be written, a
    // damaged setup): no response. contactSupport would send the user to
    // the vendor for what the log names, and the package manager then says
    // less than its own "failed with exit code 1603" and the log's path.
    {SETUP_FAILED, "failed; the log says why", nullptr},
    {SETUP_ANOTHER_RUNNING, "another setup or uninstaller of this product is running", "installInProgress"},
    {SETUP_NEWER_INSTALLED, "a newer version is installed and no downgrade was allowed", "downgrade"},
    {SETUP_BAD_COMMAND_LINE, "a bad command line; nothing was written", "invalidParameter"},
    {SETUP_NO_ROOM, "not enough space on the disk; nothing was written", "diskFull"},
    {SETUP_COPY_RUNNING, "a running copy of the product did not close; nothing was written", "packageInUse"},
};

// ---- The package identifier: "Publisher.Product", 2 to 8 parts of 1 to 32
// characters, none of them blanks, dots, control characters or one of
// \ / : * ? " < > |, and at most 128 characters in all.

constexpr size_t kWingetIdPartCharacters = 32;

enum WingetIdProblem {
    WINGET_ID_OK = 0,
    WINGET_ID_NOT_UTF8,
    WINGET_ID_PART_COUNT,   // fewer than 2 parts, or more than 8
    WINGET_ID_EMPTY_PART,   // ".." or a dot at either end
    WINGET_ID_LONG_PART,    // a part of more than 32 characters
    WINGET_ID_FORBIDDEN,    // a blank, a control character or one of \ / : * ? " < > |
    WINGET_ID_TOO_LONG,     // more than 128 characters
    WINGET_ID_DEVICE_NAME,  // CON.Notes: its manifests' file names would open a device on Windows
};
WingetIdProblem CheckWingetId(const std::string& id);
const char* WingetIdProblemText(WingetIdProblem problem);

// What the identifier is made of, each UTF-8: the publisher part is the
// first of vendor (INF "Vendor"), company and group name that leaves a part,
// the product part the first of the product name (FILE_ID.DIZ) and the group
// name. A part is its text without the characters an identifier does not
// take, cut at 32 characters: "Kelmora Software" and "Kelmora Notes" give
// KelmoraSoftware.KelmoraNotes.
struct WingetIdSources {
    std::string vendor, company, groupName, productName;
};
// The identifier, and in *how where its parts came from ("INF \"Vendor\""
// ...); empty when a part is left without a character.
std::string DeriveWingetId(const WingetIdSources& sources, std::string* how);
std::string WingetIdPart(const std::string& text);

// ---- The manifests

// What the three files say. Texts are UTF-8; an empty one is left out.
struct WingetPackage {
    std::string id, idSource;  // idSource: "--winget-id" or how it was derived
    std::string version;       // FILE_ID.DIZ's
    // The default locale manifest.
    std::string publisher, packageName, license, shortDescription, packageUrl, supportUrl;
    // The installer manifest.
    const char* architecture = "x64";  // the stub's processor
    std::string url, sha256;
    // The setup's uninstall entry: its key's name (the group name), which
    // Apps & Features knows as the product code, and its values. Empty
    // without a group name: the setup writes no entry then.
    std::string productCode, displayName, displayPublisher, displayVersion;
};

// What is wrong with the options' own texts (--winget-id, --url,
// --winget-license, --winget-description), checked before anything is
// read; empty when nothing is.
std::string WingetOptionsProblem(const WingetOptions& options);

// The package for a product in archive order, its identity and the stub the
// setup is made with. False, with *error, when no manifest can be made:
// no version, one the package manager does not take, no usable identifier,
// an option WingetOptionsProblem refuses, no stub (an archive alone is no
// installer). A field the schema requires but the product does
// not give (licence, description, publisher, URL) is left out with a
// warning saying how to give it.
bool GatherWingetPackage(const WingetOptions& options, const std::vector<ProductFile>& files,
                         const ProductIdentity& identity, const std::filesystem::path& stub, WingetPackage* package,
                         std::vector<std::string>* warnings, std::string* error);

struct ManifestFile {
    std::string name;  // "ID.yaml", "ID.installer.yaml", "ID.locale.en-US.yaml"
    std::string text;
};
std::vector<ManifestFile> WingetManifests(const WingetPackage& package);

// What --plan shows: the files as they would be written into dir, the
// installer's SHA-256 still to come.
std::string WingetPlanText(const WingetPackage& package, const std::filesystem::path& dir);

// Writes the manifests for the finished setup into dir (made when missing),
// with the setup's SHA-256; each file is written anew beside its name and
// renamed over it. The note names the files; an error says what failed.
PackResult WriteWingetManifests(const std::filesystem::path& dir, const std::filesystem::path& setup,
                                WingetPackage* package, PackReport* report);

// After the setup was signed (or changed otherwise): the InstallerSha256 of
// the installer manifest in dir (the one *.installer.yaml) becomes the
// setup's. PACK_INPUT_FAILED when the setup or the manifest cannot be read,
// PACK_REFUSED when dir holds no such manifest of ours, with the error in
// *error; *manifest names the file rewritten.
PackResult RehashWingetManifest(const std::filesystem::path& dir, const std::filesystem::path& setup,
                                std::filesystem::path* manifest, std::string* sha256, std::string* error);

// http:// or https:// and something behind it, at most 2048 characters:
// what the manifests take as a URL.
bool IsManifestUrl(const std::string& url);

// A text as a YAML scalar: plain where no reader could take it for anything
// else (a number, a truth value, a key, a comment), else quoted.
std::string YamlScalar(const std::string& text);
