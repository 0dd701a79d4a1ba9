// setupkit winget: the package manager's manifests brought up to date with
// a setup changed after the pack. Signing appends a signature, which
// changes the setup's SHA-256: the installer manifest must then carry the
// new one, or the package manager refuses the download.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "packer/winget_manifest.h"
#include "tools/commands.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: setupkit winget DIR SETUP.exe\n"
    "\n"
    "Writes SETUP.exe's SHA-256 into the installer manifest (*.installer.yaml) that\n"
    "setupkit pack --winget DIR wrote: run it after signing the setup, which changes\n"
    "its hash. Nothing else in the manifests changes.\n";

int Winget(int argc, char** argv) {
    if (argc == 1 && (!strcmp(argv[0], "-h") || !strcmp(argv[0], "--help"))) {
        fputs(kUsage, stdout);
        return EXIT_SUCCESS_ALL;
    }
    if (argc != 2) {
        fprintf(stderr, "setupkit winget: a manifests' folder and a setup, nothing else\n%s", kUsage);
        return EXIT_USAGE;
    }
    fs::path manifest;
    std::string sha256, error;
    switch (RehashWingetManifest(fs::u8path(argv[0]), fs::u8path(argv[1]), &manifest, &sha256, &error)) {
    case PACK_OK:
        fprintf(stderr, "%s: InstallerSha256 %s (%s)\n", manifest.u8string().c_str(), sha256.c_str(), argv[1]);
        return EXIT_SUCCESS_ALL;
    case PACK_INPUT_FAILED: fprintf(stderr, "setupkit winget: %s\n", error.c_str()); return EXIT_BAD_INPUT;
    default: fprintf(stderr, "setupkit winget: %s\n", error.c_str()); return EXIT_ENTRY_FAILED;
    }
}

}  // namespace

int RunWinget(int argc, char** argv) {
    try {
        return Winget(argc, argv);
    } catch (const std::exception& e) {
        fprintf(stderr, "setupkit winget: %s\n", e.what());
        return EXIT_ENTRY_FAILED;
    }
}
