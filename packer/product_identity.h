// The product's identity on its setup and on our uninstaller: a version
// resource that names the product, its version and its company (Windows
// shows the file description as the program's name in the consent prompt
// and in the file's properties), and the product's icon in place of ours.
//
// The name and version come from FILE_ID.DIZ as the setup reads it; the
// company from --company, else from the INF key "Company" (read like the
// setup reads its keys: its first occurrence anywhere, so it belongs behind
// ID, Group and Class); the icon from --icon, else from SETUP.ICO at the top
// of the product folder, which is packed and installed like every file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "packer/icon_file.h"
#include "packer/product.h"

constexpr char kProductIconName[] = "SETUP.ICO";
constexpr char kCompanyKey[] = "Company";
// The icon the setup loads (its dialog's and its window class's) and the
// uninstaller's: icon group 1.
constexpr uint16_t kProgramIconGroup = 1;
constexpr uint16_t kVersionResourceNumber = 1;

struct IdentityOptions {
    // setupkit pack always gives it; off, the stub and the uninstaller go
    // in as they are built.
    bool give = false;
    // --company as the command line gives it: UTF-8, or Windows-1252 when
    // it is no valid UTF-8 (the ANSI command line of setupkit.exe).
    std::string company;
    std::filesystem::path icon;  // --icon
};

struct ProductIdentity {
    // UTF-8. Without a product name there is no version resource.
    std::string productName, version, company;
    std::string companySource;       // "--company" or "INF \"Company\"", for the plan
    std::filesystem::path iconFile;  // empty: our icon stays
    std::vector<IconImage> icon;
};

// A text of the command line as UTF-8: as it is when it is valid UTF-8,
// else read as Windows-1252 (the ANSI command line of setupkit.exe).
std::string CommandLineText(const std::string& text);

// What the product and the options say. An icon file that cannot be read
// is PRODUCT_IDENTITY_UNREADABLE, one that is no usable icon
// PRODUCT_IDENTITY_BAD_ICON, with the reason in *error.
enum IdentityResult {
    PRODUCT_IDENTITY_OK = 0,
    PRODUCT_IDENTITY_UNREADABLE,
    PRODUCT_IDENTITY_BAD_ICON,
};
IdentityResult ReadProductIdentity(const IdentityOptions& options, const std::vector<ProductFile>& files,
                                   ProductIdentity* identity, std::string* error, std::vector<std::string>* warnings);

// Whether there is anything to give.
bool HasIdentity(const ProductIdentity& identity);

// The programs that take it, with the word their file description adds to
// the product's name.
constexpr char kSetupRole[] = "Setup";
constexpr char kUninstallerRole[] = "Uninstall";

// Gives a program (its image, nothing appended yet) the identity: the
// version resource, replacing any, and the icon as icon group 1 in every
// size the icon file has, replacing ours and its images. Every other
// resource stays. Without anything to give the image stays as it is.
// False with a message in *problem ("cannot take ...: why") when the image
// cannot take it.
bool GiveIdentity(const ProductIdentity& identity, const char* role, std::vector<uint8_t>* image, std::string* problem);

// What the setup (and our uninstaller, when the packer adds it) would
// carry, for the plan.
std::string IdentityPlanText(const ProductIdentity& identity, bool uninstallerToo);
// The packer's note that programs ("the setup and our UnInst.exe") carry
// it, and what it is; empty without anything to give.
std::string IdentityNote(const ProductIdentity& identity, const std::string& programs);
