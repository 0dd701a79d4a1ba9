// What a pack is asked to do and what it reports: the records that
// PackProduct and the steps it takes (adding our uninstaller among them)
// share with the command line.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "packer/product.h"
#include "packer/product_identity.h"

constexpr int kDefaultPackLevel = 3;

enum PackResult {
    PACK_OK = 0,
    PACK_REFUSED,        // the product or the stub cannot be packed as it is (errors say why)
    PACK_INPUT_FAILED,   // a file of the product or the stub could not be read
    PACK_WRITE_FAILED,   // the output could not be written
    PACK_VERIFY_FAILED,  // the engine does not read back what was written
};

struct PackProgress {
    uint64_t bytesIn;   // product bytes read so far
    uint64_t totalIn;   // product bytes in all
    uint64_t bytesOut;  // output bytes written so far
};
typedef void (*PackProgressFn)(void* user, const PackProgress& progress);

// The package manager's manifests for the setup (packer/winget_manifest.h).
// Texts are UTF-8, or Windows-1252 when they are no valid UTF-8 (the ANSI
// command line of setupkit.exe).
struct WingetOptions {
    std::filesystem::path dir;  // empty: none written
    std::string url;            // where the setup is downloaded; empty: none, with a warning
    std::string id;             // the package identifier; empty: derived from the product
    std::string license;        // the licence's short name ("Proprietary", "MIT"); empty: a warning
    std::string description;    // empty: FILE_ID.DIZ's second line
};

struct PackOptions {
    std::filesystem::path productDir;
    std::filesystem::path output;
    std::filesystem::path stub;  // empty: the archive alone
    // Our uninstaller (uninst-x64.exe or uninst-x86.exe), added as UnInst.exe
    // with the product's data when the product has none; empty: none added.
    std::filesystem::path uninstaller;
    // With no uninstaller: why ours is missing, a warning for a product
    // without one of its own; or why none is wanted, a note.
    std::string uninstallerMissing;
    std::string uninstallerLeftOut;
    // The product's version resource and icon on the stub and our
    // uninstaller (packer/product_identity.h).
    IdentityOptions identity;
    WingetOptions winget;
    int level = kDefaultPackLevel;  // 0 stores; 1..5
    bool solid = true;
    // Threads that code segments at once; 0: one per core. The archive is
    // the same for every number.
    uint32_t threads = 0;
    uint32_t segmentBytes = 0;  // 0: the encoder's kSegmentBytes; tests take smaller ones
    TimeSource times;
    bool verify = true;  // have the engine test the output before it is renamed
    PackProgressFn progress = nullptr;
    void* progressUser = nullptr;
};

struct PackReport {
    std::vector<std::string> notes;  // what the packer added on its own
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    uint32_t entries = 0;
    uint64_t unpackedBytes = 0;
    uint64_t stubBytes = 0;
    uint64_t outputBytes = 0;
    bool uninstallerAdded = false;
};
