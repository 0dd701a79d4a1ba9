#include "packer/uninstaller_entry.h"

#include <chrono>
#include <fstream>
#include <set>

#include "packer/exclusive_file.h"
#include "packer/pe_image.h"
#include "packer/setup_play.h"
#include "setup/dialog_rules.h"
#include "setup/install_rules.h"
#include "setup/state.h"
#include "setup/strings.h"
#include "uninstall/uninstall_data.h"

namespace fs = std::filesystem;

namespace {

std::string Shown(const fs::path& p) { return p.u8string(); }

void Append(std::vector<uint8_t>* out, const std::string& text) {
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
}

fs::path TemporaryPath() {
    static unsigned counter = 0;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return fs::temp_directory_path() /
           ("setupkit-UnInst-" + std::to_string(ticks) + "-" + std::to_string(++counter) + ".exe");
}

// Our uninstaller as built: a Windows program without product data yet.
PackResult ReadOurUninstaller(const PackOptions& options, std::vector<uint8_t>* image, uint16_t* machine,
                              PackReport* report) {
    const std::string shown = Shown(options.uninstaller);
    if (!ReadWholeFile(options.uninstaller, image)) {
        report->errors.push_back(shown + ": cannot read the uninstaller");
        return PACK_INPUT_FAILED;
    }
    *machine = PeMachine(image->data(), image->size());
    if (*machine == 0) {
        report->errors.push_back(shown + ": not a Windows program; the uninstaller is uninst-x64.exe or uninst-x86.exe");
        return PACK_REFUSED;
    }
    if (image->size() >= UNINSTALL_FOOTER_SIZE &&
        UninstallPayloadSize(image->data() + image->size() - UNINSTALL_FOOTER_SIZE, image->size())) {
        report->errors.push_back(shown + ": already carries a product's data; give the uninstaller as built");
        return PACK_REFUSED;
    }
    const uint16_t stubMachine = options.stub.empty() ? 0 : PeMachineOfFile(options.stub);
    if (stubMachine && stubMachine != *machine)
        report->warnings.push_back(shown + " is built for " + PeMachineName(*machine) + ", the stub for " +
                                   PeMachineName(stubMachine) + ": the uninstaller may not run where the setup runs");
    return PACK_OK;
}

// The uninstaller with its data, in the temporary folder while the archive
// is written: the writer reads every entry from a file. The file is a new
// one of this run (*temporary names it only then); the caller removes it.
PackResult WriteTemporary(const std::vector<uint8_t>& bytes, fs::path* temporary, PackReport* report) {
    const fs::path path = TemporaryPath();
    std::error_code ec;
    FILE* out = CreateExclusiveFile(path, &ec);
    if (!out) {
        report->errors.push_back(Shown(path) + ": cannot create it: " + ec.message());
        return PACK_WRITE_FAILED;
    }
    *temporary = path;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && FlushToDisk(out);
    if (fclose(out) != 0 || !written) {
        report->errors.push_back(Shown(path) + ": cannot write the uninstaller with its data");
        return PACK_WRITE_FAILED;
    }
    return PACK_OK;
}

}  // namespace

const char* OurUninstallerNameFor(const fs::path& stub) {
    return !stub.empty() && PeMachineOfFile(stub) == PE_MACHINE_I386 ? "uninst-x86.exe" : "uninst-x64.exe";
}

bool ProductHasUninstaller(const std::vector<ProductFile>& files) {
    std::set<std::string> places = {FoldedName(UNINSTALLER_NAME)};
    for (const EditionFolder& e : kEditions) places.insert(FoldedName(std::string(e.code) + "\\" + UNINSTALLER_NAME));
    for (const ProductFile& file : files)
        if (places.count(FoldedName(file.storedName))) return true;
    return false;
}

UninstallFacts UninstallFactsOf(const std::vector<ProductFile>& files) {
    // The fields the setup's pre-scan fills from the descriptors, with the
    // window class defaulting to the group name as at dialog start.
    PreScanPlay play;
    PlayPreScan(files, &play);
    SetupState& state = play.state;
    if (!state.windowClass[0]) CopyBounded(state.windowClass, state.groupName, FIELD_CAPACITY);
    UninstallFacts facts;
    facts.productId = state.productId;
    facts.groupName = state.groupName;
    facts.windowClass = state.windowClass;
    facts.installLocationKey = INSTALL_LOCATION_KEY;
    char keyPath[LONG_PATH_CAPACITY];
    if (BuildUninstallKeyPath(state.groupName, keyPath, LONG_PATH_CAPACITY)) facts.uninstallKey = keyPath;

    // Every file that some edition installs with every language chosen.
    std::set<std::string> seen;
    for (const ProductFile& file : files) {
        for (const EditionFolder& e : kEditions) {
            InstallJob job{};
            SetEditionCode(&job, PackCode(e.code, 3));
            CopyBounded(job.destination, "C:\\", PATH_CAPACITY);
            char name[PATH_CAPACITY] = {};
            CopyBounded(name, file.storedName.c_str(), PATH_CAPACITY);
            char target[PATH_CAPACITY];
            if (!PlanInstallEntry(&state, &job, name, target, nullptr, nullptr)) continue;
            const std::string part = NamePartOf(file.storedName);
            if (seen.insert(FoldedName(part)).second) facts.names.push_back(part);
            break;
        }
    }
    return facts;
}

std::vector<uint8_t> UninstallTrailer(const UninstallFacts& facts) {
    std::vector<uint8_t> out;
    for (const std::string* text : {&facts.productId, &facts.groupName, &facts.windowClass,
                                    &facts.installLocationKey, &facts.uninstallKey})
        Append(&out, *text);
    for (const std::string& name : facts.names) Append(&out, name);
    out.push_back(0);
    const uint32_t size = static_cast<uint32_t>(out.size());
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(size >> shift));
    out.insert(out.end(), UNINSTALL_SIGNATURE, UNINSTALL_SIGNATURE + UNINSTALL_SIGNATURE_SIZE);
    return out;
}

namespace {

// Ours as the archive holds it: UnInst.exe at the top, with the time the
// product's files get.
ProductFile UninstallerFile(const PackOptions& options) {
    ProductFile file;
    file.storedName = UNINSTALLER_NAME;
    file.attributes = kAttributeArchive;
    int64_t seconds = options.times.epochSeconds;
    if (!options.times.fixed && !FileModificationTime(options.uninstaller, &seconds)) seconds = 0;
    file.dosDateTime = DosDateTimeOf(seconds, options.times.fixed);
    return file;
}

std::string AddedNote(const PackOptions& options, const std::string& machine) {
    return "the product has no " + std::string(UNINSTALLER_NAME) + ": ours (" +
           Shown(options.uninstaller.filename()) + machine +
           ") is added at the top for every edition (--no-uninstaller leaves it out)";
}

// Whether ours is to be added; the warning when it cannot be.
bool WantsOurs(const PackOptions& options, const ProductScan& scan, PackReport* report) {
    if (ProductHasUninstaller(scan.files)) return false;
    if (!options.uninstaller.empty()) return true;
    if (!options.uninstallerMissing.empty()) report->warnings.push_back(options.uninstallerMissing);
    return false;
}

}  // namespace

PackResult AddUninstaller(const PackOptions& options, const ProductIdentity& identity, ProductScan* scan,
                          fs::path* temporary, PackReport* report) {
    if (!WantsOurs(options, *scan, report)) return PACK_OK;
    std::vector<uint8_t> image;
    uint16_t machine = 0;
    PackResult result = ReadOurUninstaller(options, &image, &machine, report);
    if (result != PACK_OK) return result;
    // The identity goes into the image; the product's data follows it.
    std::string problem;
    if (!GiveIdentity(identity, kUninstallerRole, &image, &problem)) {
        report->errors.push_back(Shown(options.uninstaller) + ": " + problem);
        return PACK_REFUSED;
    }

    ProductFile file = UninstallerFile(options);
    std::vector<ProductFile> files = scan->files;
    files.push_back(file);
    OrderEntries(&files);
    const std::vector<uint8_t> trailer = UninstallTrailer(UninstallFactsOf(files));
    image.insert(image.end(), trailer.begin(), trailer.end());
    if ((result = WriteTemporary(image, temporary, report)) != PACK_OK) return result;

    file.source = *temporary;
    file.size = image.size();
    scan->files.push_back(file);
    scan->totalBytes += file.size;
    OrderEntries(&scan->files);
    if (scan->totalBytes > kMaxEntryBytes) {
        report->errors.push_back("the files and the uninstaller add up to 2 GiB or more; the setup cannot read "
                                 "such an archive");
        return PACK_REFUSED;
    }
    report->notes.push_back(AddedNote(options, std::string(", ") + PeMachineName(machine)));
    report->uninstallerAdded = true;
    return PACK_OK;
}

void PlanUninstaller(const PackOptions& options, ProductScan* scan, PackReport* report) {
    if (!WantsOurs(options, *scan, report)) return;
    ProductFile file = UninstallerFile(options);
    file.source = options.uninstaller;
    scan->files.push_back(file);
    OrderEntries(&scan->files);
    report->notes.push_back(AddedNote(options, ""));
    report->uninstallerAdded = true;
}
