// Our uninstaller as the product's UnInst.exe: the packer adds it when the
// product brings none, with the data it needs appended
// (setup/uninstall_data.h): what the setup may install, from the
// setup's own rules played over every edition with every language.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "packer/pack_options.h"
#include "packer/product.h"

// One version of a file the setup may install: its size and CRC-32.
struct FileVersion {
    uint32_t size, crc;
    bool operator==(const FileVersion& other) const { return size == other.size && crc == other.crc; }
};

// A name part the setup may install, with every version of the file the
// setup holds under it (top level and either edition).
struct UninstallName {
    std::string name;
    std::vector<FileVersion> versions;
};

// What the uninstaller is told about a product.
struct UninstallFacts {
    std::string productId, groupName, windowClass;
    std::string installLocationKey, uninstallKey;
    std::vector<UninstallName> names;  // each once (ASCII case folded), in archive order
};

// Our uninstaller's file name for the stub's processor: uninst-x86.exe for
// an i686 stub, else uninst-x64.exe. Without a stub (an archive alone)
// nothing says which setup will carry the archive; x86_64 is what the
// default stub is built for.
const char* OurUninstallerNameFor(const std::filesystem::path& stub);

// The product's own uninstaller: UnInst.exe at the top or directly in an
// edition folder. It always wins over ours.
bool ProductHasUninstaller(const std::vector<ProductFile>& files);

// The facts for a product whose files (in archive order) include UnInst.exe.
// Each file's version is read from its source; a file without one (ours,
// whose data cannot hold its own checksum) has none. False when a source
// cannot be read: *unreadable names it.
bool UninstallFactsOf(const std::vector<ProductFile>& files, UninstallFacts* facts, std::string* unreadable);

// Payload and footer, to be appended to the uninstaller's image.
std::vector<uint8_t> UninstallTrailer(const UninstallFacts& facts);

// When options.uninstaller is set, the product has no uninstaller of its own
// and a group name (nothing would register one without it): writes ours, given the product's identity, with its trailer
// to a temporary file (*temporary; the caller removes it once the archive is written), adds that to scan->files as
// UnInst.exe in archive order and says so in report->notes. Without options.uninstaller, options.uninstallerMissing
// becomes an error (PACK_REFUSED) when the setup would write an uninstall entry, or options.uninstallerLeftOut a note.
PackResult AddUninstaller(const PackOptions& options, const ProductIdentity& identity, ProductScan* scan,
                          std::filesystem::path* temporary, PackReport* report);
// What AddUninstaller would do, for a plan: ours joins scan->files as
// UnInst.exe at the size the setup installs it (its image with the identity
// and the data, built as AddUninstaller builds it, but not written; the
// source is options.uninstaller), with the same note or error.
void PlanUninstaller(const PackOptions& options, const ProductIdentity& identity, ProductScan* scan,
                     PackReport* report);
