/*
 * Builds the plan by playing the setup's own scan and install rules over the file list, with
 * placeholders where a real system would supply folders. One pre-scan gives the state and the
 * language items, and each edition is then played from them. Its entries give the listing, the
 * marks of installed files, the main programs and the size. The registry values and shortcuts come
 * last because they need the main programs and sizes gathered from the editions. Names are
 * Windows-1252 inside the setup's rules and pass through Shown on their way into the UTF-8 text.
 */
#include "packer/install_plan.h"

#include <algorithm>
#include <functional>
#include <set>

#include "packer/setup_play.h"
#include "packer/stored_names.h"
#include "setup/core/destination.h"
#include "setup/core/install_records.h"
#include "setup/core/name_rules.h"
#include "setup/core/shortcut_paths.h"
#include "setup/core/string_tables.h"
#include "text/strings.h"

namespace {

// Placeholders for what only the user's system knows.
constexpr char kDestination[] = "DEST";
constexpr char kProgramFiles[] = "{Program Files}";
constexpr char kPrograms[] = "{Programs}";
constexpr char kDesktop[] = "{Desktop}";
constexpr char kQuickLaunch[] = "{Quick Launch}";

std::string Shown(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

std::string Padded(const std::string& text, size_t width) {
    // Widths count characters, not UTF-8 bytes.
    size_t characters = 0;
    // UTF-8 continuation bytes have the top bits 10 and are not counted, so a two-byte umlaut adds
    // one.
    for (char c : text) characters += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    // Text as wide as the column or wider still gets one space, so that columns never run
    // together: a name of 20 characters in a column of 18 is followed by one blank.
    return text + std::string(characters < width ? width - characters : 1, ' ');
}

// Answers the setup's query for the program files folder with the placeholder, so that the plan
// does not depend on the machine it is made on.
bool ReadProgramFiles(void*, char* out, uint32_t capacity) {
    CopyBounded(out, kProgramFiles, capacity);
    return true;
}

std::string DialogPart(const PreScanPlay& play, const std::vector<LanguageItemPlay>& items) {
    const SetupState& state = play.state;
    char caption[PATH_CAPACITY], header[PATH_CAPACITY] = {};
    LookupString(&StringTableUS, TEXT_CAPTION, caption, PATH_CAPACITY - 1);
    // Without a description the caption keeps the string table's text, and the header stays empty
    // and is shown as a bare pair of quotes.
    if (play.descriptionSeen) {
        AppendDescriptionToCaption(caption, PATH_CAPACITY, &play.description);
        BuildDescriptionHeader(&play.description, header, PATH_CAPACITY);
    }
    // The program files query is the only member supplied and the rest are null; a destination
    // rule that comes to need another one must have it filled in here.
    const DestinationSystem system{nullptr, nullptr, ReadProgramFiles, nullptr, nullptr, nullptr, nullptr};
    char destination[PATH_CAPACITY];
    GetDefaultDestination(&state, &system, destination, PATH_CAPACITY);

    std::string text = "The setup's dialog (its own texts in English, German or Italian, after the system):\n";
    text += "  caption       \"" + Shown(caption) + "\"\n";
    text += "  header        \"" + Shown(header) + "\" (FILE_ID.DIZ, first line)\n";
    text += "  product ID    \"" + Shown(state.productId) +
            "\" (INF \"ID\"; names the install location recorded for the next setup)\n";
    text += "  group         \"" + Shown(state.groupName) +
            "\" (INF \"Group\", else the product name; folder, Start-menu group, shortcuts, uninstall entry)\n";
    char windowClass[FIELD_CAPACITY];
    CopyBounded(windowClass, state.windowClass[0] ? state.windowClass : state.groupName, FIELD_CAPACITY);
    text += "  window class  \"" + Shown(windowClass) +
            "\" (INF \"Class\", else the group; running copies of the product are closed)\n";
    text += "  languages    ";
    for (size_t i = 0; i < items.size(); ++i) {
        text += (i ? ", " : " ") + Shown(items[i].name) + " (" + CodeText(items[i].code) +
                (items[i].file.empty() ? "" : ", " + Shown(items[i].file)) + ")";
    }
    text += "; all ticked\n";
    if (state.languageBaseName[0])
        text += "                files named " + Shown(state.languageBaseName) +
                "_XX.* go with language XX (the base name comes from the first language file)\n";
    text += "  destination   " + Shown(destination) + ", or the folder of the previous installation\n";
    text += "  editions     ";
    // The first edition shares the heading's line; each further one starts a new line, indented to
    // the same column.
    for (const EditionFolder& e : kEditions)
        text += std::string(e.code == kEditions[0].code ? " " : "\n                ") + e.label + " (folder " + e.code +
                ", preselected on " + e.preselectedOn + ")";
    return text + "\n";
}

std::string EditionPart(const std::vector<ProductFile>& files, const InstallPlay& install,
                        const std::vector<LanguageItemPlay>& items) {
    std::string text;
    for (const InstalledEntryPlay& entry : install.entries) {
        // Targets begin with the destination and a separator. sizeof also counts the array's
        // closing zero, which makes up for the separator: "DEST\a.exe" loses 5 characters and
        // leaves "a.exe". A target shorter than 5 characters would make substr throw.
        const std::string name = Shown(entry.target.substr(sizeof kDestination));
        std::string note;
        if (entry.target == install.mainProgram) note = "main program";
        // An entry whose language is 0 gets no language note. Notes are joined by commas, so a
        // main program tied to a language shows both facts.
        for (const LanguageItemPlay& item : items)
            if (entry.language && item.code == entry.language)
                note += (note.empty() ? "" : ", ") + std::string("only with ") + Shown(item.name) + " (" +
                        CodeText(item.code) + ")";
        // Without a note the line ends in padding, which the loop below trims.
        std::string line = "  " + Padded(name, 18) + Padded(Shown(files[entry.file].storedName), 24) + note;
        while (line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    if (install.entries.empty()) text += "  (nothing)\n";
    text += install.mainProgram.empty() ? "  no main program (K*.exe): no shortcuts\n"
                                        : "  main program: " + Shown(install.mainProgram) + "\n";
    return text;
}

// One uninstall-entry value for the plan, with where it comes from.
std::string EntryValue(const char* name, const std::string& value, const std::string& note = "") {
    return "    " + std::string(name) + " = " + value + (note.empty() ? "" : " (" + note + ")") + "\n";
}

std::string RecordsPart(const SetupState& state, const std::vector<std::string>& mainPrograms,
                        const std::string& estimatedSize) {
    std::string text = "After a successful install the setup records:\n";
    // A vendor the setup refuses is an error of the packer's checks; the
    // setup would use its own key then.
    const bool vendorUsable = CheckVendorName(state.vendor) == NAMEPART_OK;
    char locationKey[PATH_CAPACITY];
    // A refused vendor is passed on as an empty one, and the remark in the text below then says
    // that there is no vendor, so key and remark agree.
    BuildInstallLocationKey(vendorUsable ? state.vendor : "", locationKey, PATH_CAPACITY);
    // The product ID is the name of the value, so without one there is no location to show.
    if (state.productId[0])
        text += "  HKEY_CURRENT_USER\\" + Shown(locationKey) + ", value \"" + Shown(state.productId) +
                "\" = " + kDestination +
                (state.vendor[0] && vendorUsable ? " (INF \"Vendor\")" : " (no INF \"Vendor\")") + "\n";
    else
        text += "  no install location (no product ID)\n";
    char keyPath[LONG_PATH_CAPACITY], uninstall[PATH_CAPACITY], quiet[PATH_CAPACITY];
    BuildUninstallString(kDestination, uninstall, PATH_CAPACITY);
    // The quiet command is the normal one plus a switch. It is copied before the switch goes in,
    // because both forms are listed below.
    CopyBounded(quiet, uninstall, PATH_CAPACITY);
    AddQuietSwitch(quiet, PATH_CAPACITY);
    // The key path is made from the group name; when it cannot be built, none of the entry's
    // values are listed.
    if (BuildUninstallKeyPath(state.groupName, keyPath, LONG_PATH_CAPACITY)) {
        text += "  HKEY_LOCAL_MACHINE\\" + Shown(keyPath) + "\n";
        text += EntryValue(UNINSTALL_DISPLAY_NAME_VALUE, Shown(state.groupName));
        text += EntryValue(UNINSTALL_STRING_VALUE, Shown(uninstall));
        text += EntryValue(UNINSTALL_QUIET_STRING_VALUE, Shown(quiet));
        text += EntryValue(UNINSTALL_LOCATION_VALUE, kDestination);
        // The version here, and the publisher and the two web addresses below, are listed only
        // when the product gives them.
        if (state.productVersion[0])
            text += EntryValue(UNINSTALL_DISPLAY_VERSION_VALUE, Shown(state.productVersion), "FILE_ID.DIZ");
        // Two different main programs give two lines for the same value. They are alternatives,
        // one for each edition's program, not two values of one install.
        for (const std::string& mainProgram : mainPrograms)
            text += EntryValue(UNINSTALL_DISPLAY_ICON_VALUE, Shown(mainProgram),
                               mainPrograms.size() > 1 ? "as the edition's main program" : "the main program");
        if (state.company[0]) text += EntryValue(UNINSTALL_PUBLISHER_VALUE, Shown(state.company), "INF \"Company\"");
        if (state.aboutUrl[0]) text += EntryValue(UNINSTALL_ABOUT_URL_VALUE, Shown(state.aboutUrl), "INF \"AboutURL\"");
        if (state.helpUrl[0]) text += EntryValue(UNINSTALL_HELP_LINK_VALUE, Shown(state.helpUrl), "INF \"HelpURL\"");
        // estimatedSize is ready-made text: one number when the editions agree, otherwise a number
        // with each edition's name.
        text += EntryValue(UNINSTALL_ESTIMATED_SIZE_VALUE, estimatedSize,
                           "DWORD: KiB of the files the run installs, every language ticked");
        text += EntryValue(UNINSTALL_NO_MODIFY_VALUE, "1", "DWORD");
        text += EntryValue(UNINSTALL_NO_REPAIR_VALUE, "1", "DWORD");
    } else {
        text += "  no uninstall entry (no group name)\n";
    }
    text += "and makes the shortcuts whose boxes are ticked, each with " + std::string(kDestination) +
            " as its working folder (only when the edition has a main program):\n";
    for (const std::string& mainProgram : mainPrograms) {
        char folder[PATH_CAPACITY], link[LONG_PATH_CAPACITY], uninstaller[PATH_CAPACITY];
        BuildGroupFolder(kPrograms, state.groupName, folder, PATH_CAPACITY);
        // Added once here, since both group links below are built from this folder.
        AddTrailingSeparator(folder, PATH_CAPACITY);
        const std::string program = " -> " + Shown(mainProgram) + "\n";
        // link is one buffer used for each path in turn, so its text must be added before the next
        // path is built.
        BuildGroupLinkPath(folder, state.groupName, link, LONG_PATH_CAPACITY);
        text += "  " + Shown(link) + program;
        BuildGroupLinkPath(folder, UNINSTALL_LINK_NAME, link, LONG_PATH_CAPACITY);
        // The uninstaller's path is derived from the main program's, so it too varies with the
        // edition.
        BuildUninstallerTarget(mainProgram.c_str(), uninstaller, PATH_CAPACITY);
        text += "  " + Shown(link) + " -> " + Shown(uninstaller) + "\n";
        BuildFolderLinkPath(kDesktop, state.groupName, link, LONG_PATH_CAPACITY);
        text += "  " + Shown(link) + program;
        BuildFolderLinkPath(kQuickLaunch, state.groupName, link, LONG_PATH_CAPACITY);
        text += "  " + Shown(link) + program;
    }
    if (mainPrograms.empty()) text += "  none: no edition has a main program\n";
    return text;
}

}  // namespace

std::string InstallPlanText(const std::vector<ProductFile>& files) {
    PreScanPlay play;
    // Must come first: LanguageItems and each PlayInstall below work from what it fills in.
    PlayPreScan(files, &play);
    const std::vector<LanguageItemPlay> items = LanguageItems(play);
    std::string text = DialogPart(play, items) + "\n";

    bool editionFolders = false;
    // Searching backwards from position 0 can match only at the start of the name. The backslash
    // belongs to the prefix: with a folder XY, "XY\a.txt" counts and "XYZ.txt" does not. Both
    // sides are folded so that they compare in the same form.
    for (const ProductFile& file : files)
        for (const EditionFolder& e : kEditions)
            editionFolders |= FoldedName(file.storedName).rfind(FoldedName(e.code) + "\\", 0) == 0;
    // Indexed like files and shared by all editions; what is still false after the loop was
    // installed by none.
    std::vector<bool> installed(files.size(), false);
    // A set, so that a program the editions share gives its icon line and shortcuts once.
    std::set<std::string> mainPrograms;
    std::vector<uint32_t> kib;  // per edition shown
    std::string editionSizes;
    // Each edition is played even when its listing is then skipped, because its entries and main
    // program still count in the parts after the loop.
    for (const EditionFolder& edition : kEditions) {
        InstallPlay install;
        PlayInstall(files, play.state, edition.code, items, {}, kDestination, &install);
        for (const InstalledEntryPlay& entry : install.entries) installed[entry.file] = true;
        if (!install.mainProgram.empty()) mainPrograms.insert(install.mainProgram);
        // Without edition folders both editions install the same files.
        if (!editionFolders && edition.code != kEditions[0].code) continue;
        // Summed over entries, not files: a file installed under two names counts twice.
        uint64_t bytes = 0;
        for (const InstalledEntryPlay& entry : install.entries) bytes += files[entry.file].size;
        kib.push_back(EstimatedSizeKiB(bytes));
        // Gathers text such as "300 for A, 280 for B", which is used only when the sizes differ.
        editionSizes += (editionSizes.empty() ? "" : ", ") + std::to_string(kib.back()) + " for " + edition.shortName;
        text += (editionFolders ? std::string(edition.label) : std::string("Either edition")) +
                " installs, every file directly into the destination folder " + kDestination + ":\n" +
                EditionPart(files, install, items) + "\n";
    }
    std::string never;
    for (size_t i = 0; i < files.size(); ++i)
        if (!installed[i]) never += "  " + Shown(files[i].storedName) + "\n";
    if (!never.empty())
        text += "Never installed (INF files, and files outside the top and the edition folders):\n" + never + "\n";
    // Finding no unequal neighbours means that all sizes are the same. Sizes of 300 and 300 are
    // then shown as "300", while 300 and 280 are shown with their editions. An empty list would
    // pass this test as well, so it is ruled out before front() is called.
    const bool oneSize = std::adjacent_find(kib.begin(), kib.end(), std::not_equal_to<uint32_t>()) == kib.end();
    return text + RecordsPart(play.state, std::vector<std::string>(mainPrograms.begin(), mainPrograms.end()),
                              oneSize && !kib.empty() ? std::to_string(kib.front()) : editionSizes);
}
