/*
 * Decides whether a product needs the packer's own uninstaller and, if so, builds it and puts it
 * among the product's files. WantsOurs decides; BuildOurs then checks the image, gives it the
 * product's identity and appends the trailer made from UninstallFactsOf. AddUninstaller and
 * PlanUninstaller share these two steps: the first then writes the result to a temporary file that
 * becomes the entry's source, the second uses it for its size alone. The order inside BuildOurs
 * matters, because the trailer's footer has to be the last bytes of the image. Failures end up as
 * errors in the report.
 */
#include "packer/uninstaller_entry.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>

#include "engine/checksum.h"
#include "packer/exclusive_file.h"
#include "packer/pe_image.h"
#include "packer/setup_play.h"
#include "setup/core/dialog_rules.h"
#include "setup/core/install_plan.h"
#include "setup/core/install_records.h"
#include "setup/core/state.h"
#include "setup/core/uninstall_data.h"
#include "text/strings.h"

namespace fs = std::filesystem;

namespace {

std::string Shown(const fs::path& p) { return p.u8string(); }

// The text and a closing zero. An empty text is a single zero byte, so a field without a value
// still holds its place in the trailer.
void Append(std::vector<uint8_t>* out, const std::string& text) {
    out->insert(out->end(), text.begin(), text.end());
    out->push_back(0);
}

// Least significant byte first, whatever the host's order: 0x00000102 becomes 02 01 00 00.
void AppendLittle32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

// The CRC-32 of a file's bytes.
bool FileCrc(const fs::path& path, uint32_t* crc) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> chunk(1u << 20);
    uint32_t value = 0xFFFFFFFFu;
    // The last read usually comes up short and fails, yet gcount still tells how many bytes
    // arrived, so the second half of the condition lets them count. A file of 1.5 MiB takes one
    // full chunk, one of half a MiB, and a third read of 0 bytes that ends the loop. An empty file
    // leaves the start value, whose complement is 0.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        value = UpdateCrc32(value, chunk.data(), static_cast<size_t>(in.gcount()));
    *crc = ~value;
    // Reaching the end sets the fail and end bits but not the bad bit, so only a real read error
    // makes this false.
    return !in.bad();
}

// Whether some edition installs the file, with every language chosen.
bool InstalledBySomeEdition(const SetupState& state, const ProductFile& file) {
    // Plays the setup's own decision for one edition after the other; the first answer other than
    // PLAN_SKIP is enough. The target path the plan fills in is not used, only the decision.
    for (const EditionFolder& e : kEditions) {
        InstallChoices choices{};
        SetEditionCode(&choices, PackCode(e.code, 3));
        CopyBounded(choices.destination, "C:\\", PATH_CAPACITY);
        char name[PATH_CAPACITY] = {};
        CopyBounded(name, file.storedName.c_str(), PATH_CAPACITY);
        char target[PATH_CAPACITY];
        if (PlanInstallEntry(&state, &choices, name, target).decision != PLAN_SKIP) return true;
    }
    return false;
}

// The counter keeps two calls within one clock tick apart. The name reserves nothing by itself:
// WriteTemporary creates the file exclusively and fails if it is already there.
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
        report->errors.push_back(shown +
                                 ": not a Windows program; the uninstaller is uninst-x64.exe or uninst-x86.exe");
        return PACK_REFUSED;
    }
    // The size comes first: an image shorter than the footer would put the pointer before the
    // start of the data.
    if (image->size() >= UNINSTALL_FOOTER_SIZE &&
        CarriesUninstallData(image->data() + image->size() - UNINSTALL_FOOTER_SIZE, image->size())) {
        report->errors.push_back(shown + ": already carries a product's data; give the uninstaller as built");
        return PACK_REFUSED;
    }
    // 0 stands for no stub or one without a known machine, and then nothing is compared. A
    // mismatch is only a warning, and the pack goes on.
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
    // fclose stands first so that the file is closed even after a failed write; a close that fails
    // counts as a failed write too. *temporary is already set here, so the caller can remove the
    // partial file.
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
    // Both sides are folded, so the case of a stored name does not matter. A UnInst.exe deeper
    // down, as in docs\UnInst.exe, matches none of these places and does not count.
    std::set<std::string> places = {FoldedName(UNINSTALLER_NAME)};
    for (const EditionFolder& e : kEditions) places.insert(FoldedName(std::string(e.code) + "\\" + UNINSTALLER_NAME));
    for (const ProductFile& file : files)
        if (places.count(FoldedName(file.storedName))) return true;
    return false;
}

bool UninstallFactsOf(const std::vector<ProductFile>& files, UninstallFacts* facts, std::string* unreadable) {
    // The fields the setup's pre-scan fills from the descriptors, with the
    // window class defaulting to the group name as at dialog start.
    PreScanPlay play;
    // Has to run before anything below, since the identifiers, the registry key paths and the
    // edition plans are all taken from the state it fills.
    PlayPreScan(files, &play);
    SetupState& state = play.state;
    if (!state.windowClass[0]) CopyBounded(state.windowClass, state.groupName, FIELD_CAPACITY);
    *facts = UninstallFacts{};
    facts->productId = state.productId;
    facts->groupName = state.groupName;
    facts->windowClass = state.windowClass;
    char locationKey[PATH_CAPACITY];
    BuildInstallLocationKey(state.vendor, locationKey, PATH_CAPACITY);
    facts->installLocationKey = locationKey;
    char keyPath[LONG_PATH_CAPACITY];
    // When the path cannot be built, uninstallKey stays empty and the trailer carries an empty
    // text in its place.
    if (BuildUninstallKeyPath(state.groupName, keyPath, LONG_PATH_CAPACITY)) facts->uninstallKey = keyPath;

    // Every file that some edition installs with every language chosen,
    // with its version under its name.
    std::map<std::string, size_t> seen;  // folded name part -> index in facts->names
    for (const ProductFile& file : files) {
        if (!InstalledBySomeEdition(state, file)) continue;
        const std::string part = NamePartOf(file.storedName);
        // The index stored is the one the next line's push_back will give. If the folded name is
        // known, nothing is inserted and at.first leads to the earlier entry: after Readme.txt at
        // index 0, README.TXT from an edition folder adds its version to index 0, and the first
        // spelling stays.
        const auto at = seen.emplace(FoldedName(part), facts->names.size());
        if (at.second) facts->names.push_back(UninstallName{part, {}});
        // The name is already listed at this point, so our own entry, which has no source yet, is
        // among the names but without a version.
        if (file.source.empty()) continue;
        FileVersion version{static_cast<uint32_t>(file.size), 0};
        if (!FileCrc(file.source, &version.crc)) {
            *unreadable = Shown(file.source);
            return false;
        }
        std::vector<FileVersion>& versions = facts->names[at.first->second].versions;
        // The same size and CRC-32 under one name is kept once. Versions beyond
        // UNINSTALL_MAX_VERSIONS are dropped without a message; UninstallTrailer writes their
        // number as a single byte.
        if (std::find(versions.begin(), versions.end(), version) == versions.end() &&
            versions.size() < UNINSTALL_MAX_VERSIONS)
            versions.push_back(version);
    }
    return true;
}

std::vector<uint8_t> UninstallTrailer(const UninstallFacts& facts) {
    std::vector<uint8_t> out;
    // These five texts carry no tags, so a reader can tell them apart by their order alone.
    for (const std::string* text :
         {&facts.productId, &facts.groupName, &facts.windowClass, &facts.installLocationKey, &facts.uninstallKey})
        Append(&out, *text);
    for (const UninstallName& name : facts.names) {
        Append(&out, name.name);
        // The count tells how many pairs of size and CRC-32 follow, 8 bytes for each, before the
        // next name starts.
        out.push_back(static_cast<uint8_t>(name.versions.size()));
        for (const FileVersion& version : name.versions) {
            AppendLittle32(&out, version.size);
            AppendLittle32(&out, version.crc);
        }
    }
    // A zero where the next name would begin ends the list.
    out.push_back(0);
    // The size is taken before these four bytes are added, so it covers the payload without the
    // footer. With five empty texts and no names that is 5 + 1 = 6.
    AppendLittle32(&out, static_cast<uint32_t>(out.size()));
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
    // A fixed time wins; otherwise the uninstaller's own modification time is used, and 0 if that
    // cannot be read.
    int64_t seconds = options.times.epochSeconds;
    if (!options.times.fixed && !FileModificationTime(options.uninstaller, &seconds)) seconds = 0;
    file.dosDateTime = DosDateTimeOf(seconds, options.times.fixed);
    return file;
}

std::string AddedNote(const PackOptions& options, const std::string& machine) {
    return "the product has no " + std::string(UNINSTALLER_NAME) + ": ours (" + Shown(options.uninstaller.filename()) +
           machine + ") is added at the top for every edition (--no-uninstaller leaves it out)";
}

enum OursWanted {
    OURS_WANTED,
    OURS_NOT_WANTED,  // the product has its own, or nothing would register ours (a note says why)
    OURS_MISSING,     // wanted, but not found: an error in the report
};

// Whether ours is to be added; the note or error when it is not.
OursWanted WantsOurs(const PackOptions& options, const ProductScan& scan, PackReport* report) {
    // Asked first, so a product with its own uninstaller gets neither a note nor an error about
    // ours.
    if (ProductHasUninstaller(scan.files)) return OURS_NOT_WANTED;
    if (!options.uninstallerLeftOut.empty()) report->notes.push_back(options.uninstallerLeftOut);
    if (options.uninstaller.empty() && options.uninstallerMissing.empty()) return OURS_NOT_WANTED;
    PreScanPlay play;
    PlayPreScan(scan.files, &play);
    // This comes before the test for a missing uninstaller: a product without a group name gets a
    // note and is not refused for lack of a file it would not use.
    if (!play.state.groupName[0]) {
        report->notes.push_back(
            "the product has no group name, so nothing would register an uninstaller: "
            "none is added");
        return OURS_NOT_WANTED;
    }
    // The setup writes an uninstall entry that points to UnInst.exe: a setup
    // without one would leave an entry Windows cannot carry out.
    if (options.uninstaller.empty()) {
        report->errors.push_back(options.uninstallerMissing);
        return OURS_MISSING;
    }
    return OURS_WANTED;
}

// Ours as the setup installs it: the image with the product's identity, the
// product's data behind it; *file is its entry, without a source yet.
PackResult BuildOurs(const PackOptions& options, const ProductIdentity& identity, const ProductScan& scan,
                     std::vector<uint8_t>* image, ProductFile* file, uint16_t* machine, PackReport* report) {
    const PackResult result = ReadOurUninstaller(options, image, machine, report);
    if (result != PACK_OK) return result;
    std::string problem;
    // Done before the trailer is appended, so that whatever this changes in the image, the footer
    // still comes last, where CarriesUninstallData is given it.
    if (!GiveIdentity(identity, kUninstallerRole, image, &problem)) {
        report->errors.push_back(Shown(options.uninstaller) + ": " + problem);
        return PACK_REFUSED;
    }
    *file = UninstallerFile(options);
    // Works on a copy, so the scan is unchanged if a later step fails. Ours has to be in the list,
    // in archive order, because UninstallFactsOf takes the names from it in that order.
    std::vector<ProductFile> files = scan.files;
    files.push_back(*file);
    OrderEntries(&files);
    UninstallFacts facts;
    std::string unreadable;
    if (!UninstallFactsOf(files, &facts, &unreadable)) {
        report->errors.push_back(unreadable + ": cannot read it");
        return PACK_INPUT_FAILED;
    }
    const std::vector<uint8_t> trailer = UninstallTrailer(facts);
    image->insert(image->end(), trailer.begin(), trailer.end());
    // Set only now, so that the size includes the trailer.
    file->size = image->size();
    return PACK_OK;
}

}  // namespace

PackResult AddUninstaller(const PackOptions& options, const ProductIdentity& identity, ProductScan* scan,
                          fs::path* temporary, PackReport* report) {
    const OursWanted wanted = WantsOurs(options, *scan, report);
    if (wanted != OURS_WANTED) return wanted == OURS_MISSING ? PACK_REFUSED : PACK_OK;
    std::vector<uint8_t> image;
    ProductFile file;
    uint16_t machine = 0;
    PackResult result = BuildOurs(options, identity, *scan, &image, &file, &machine, report);
    if (result != PACK_OK) return result;
    if ((result = WriteTemporary(image, temporary, report)) != PACK_OK) return result;

    // Has to precede push_back, which copies the entry into the scan.
    file.source = *temporary;
    scan->files.push_back(file);
    scan->totalBytes += file.size;
    OrderEntries(&scan->files);
    // Tested with ours included. On refusal the temporary file exists and the scan already holds
    // the entry; removing the file is left to the caller.
    if (scan->totalBytes > kMaxEntryBytes) {
        report->errors.push_back(
            "the files and the uninstaller add up to 2 GiB or more; the setup cannot read "
            "such an archive");
        return PACK_REFUSED;
    }
    report->notes.push_back(AddedNote(options, std::string(", ") + PeMachineName(machine)));
    report->uninstallerAdded = true;
    return PACK_OK;
}

void PlanUninstaller(const PackOptions& options, const ProductIdentity& identity, ProductScan* scan,
                     PackReport* report) {
    if (WantsOurs(options, *scan, report) != OURS_WANTED) return;
    std::vector<uint8_t> image;
    ProductFile file;
    uint16_t machine = 0;
    // There is no result to return: BuildOurs has put the reason into the report's errors, and the
    // scan stays as it was.
    if (BuildOurs(options, identity, *scan, &image, &file, &machine, report) != PACK_OK) return;
    file.source = options.uninstaller;
    scan->files.push_back(file);
    OrderEntries(&scan->files);
    report->notes.push_back(AddedNote(options, ""));
    report->uninstallerAdded = true;
}
