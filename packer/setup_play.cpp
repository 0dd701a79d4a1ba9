/*
 * Plays the setup's two passes over a product's files without writing anything. PlayPreScan feeds
 * each file to ScanEntry and gathers, through two callbacks sharing one context record, the
 * description and the language files. LanguageItems turns that result into the dialog's list.
 * PlayInstall then needs both the scanned state and that list to plan each entry. The order of
 * calls is therefore scan, list, install, and the product's file vector has to stay in place
 * meanwhile, because the results point or index into it.
 */
#include "packer/setup_play.h"

#include <fstream>

#include "packer/stored_names.h"
#include "setup/core/install_plan.h"
#include "setup/core/string_tables.h"
#include "text/strings.h"

namespace {

// The context behind both callbacks. OfferLanguage leaves its finding here rather than in the
// play, so that PlayPreScan can tie it to the file being scanned.
struct ScanWatch {
    PreScanPlay* play;
    bool offered = false;
    LanguageFileInfo language{};
};

void ShowDescription(void* context, const ProductDescription* d) {
    PreScanPlay* play = static_cast<ScanWatch*>(context)->play;
    play->descriptionSeen = true;
    play->description = *d;
}

void OfferLanguage(void* context, const LanguageFileInfo* language) {
    ScanWatch* watch = static_cast<ScanWatch*>(context);
    watch->offered = true;
    watch->language = *language;
}

// WideCharToMultiByte into Windows-1252 with its default character '?'.
uint32_t WideToCp1252(const uint16_t* wide, uint32_t count, char* out, uint32_t capacity) {
    uint32_t n = 0;
    // One place is kept for the terminator: a capacity of 5 takes at most four characters. Each
    // 16-bit unit is mapped alone, so a surrogate pair gives two question marks, and a zero unit
    // gives one too instead of ending the text early.
    for (uint32_t i = 0; i < count && n + 1 < capacity; ++i) {
        const int byte = Cp1252FromCodePoint(wide[i]);
        out[n++] = byte > 0 ? static_cast<char>(byte) : '?';
    }
    out[n] = 0;
    return n;
}

std::string ReadStart(const ProductFile& file, bool* ok) {
    std::ifstream in(file.source, std::ios::binary);
    // The setup keeps no more of a descriptor: neither does its play.
    std::string data(file.size < DESCRIPTOR_CAPACITY ? file.size : DESCRIPTOR_CAPACITY, '\0');
    // A file that has become shorter than its recorded size fails here, since read sets the fail
    // bit when it gets fewer bytes than asked. A recorded size of 0 counts as read whatever the
    // stream says.
    in.read(&data[0], static_cast<std::streamsize>(data.size()));
    *ok = static_cast<bool>(in) || data.empty();
    return data;
}

// The language list as the install run asks it; notes the code it asked.
// The language item an entry goes with; 0 when the list holds none of its
// code (the entry then goes with every choice).
LanguageCode ListedLanguage(const std::vector<LanguageItemPlay>& items, LanguageCode code) {
    for (const LanguageItemPlay& item : items)
        if (item.code == code) return code;
    return 0;
}

}  // namespace

// Only a to z change, whatever the locale; bytes from 0x80 up, such as Windows-1252 umlauts, stay
// as they are.
std::string FoldedName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string NamePartOf(const std::string& name) {
    const size_t slash = name.rfind('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string CodeText(LanguageCode code) {
    char text[5];
    UnpackCode(code, text);
    return text;
}

// Only the state is reset. The lists are appended to and descriptionSeen is not cleared, so each
// run needs a fresh play.
void PlayPreScan(const std::vector<ProductFile>& files, PreScanPlay* play) {
    ResetSetupState(&play->state);
    ScanWatch watch;
    watch.play = play;
    const ScanSink sink{ShowDescription, OfferLanguage, WideToCp1252, &watch};
    for (const ProductFile& file : files) {
        char name[PATH_CAPACITY] = {};
        CopyBounded(name, file.storedName.c_str(), PATH_CAPACITY);
        // The call without data comes first, and the tag read after it decides whether the file is
        // opened at all.
        ScanEntry(&play->state, &sink, name, nullptr, static_cast<uint32_t>(file.size));
        const uint8_t tag = EntryTag(name);
        if (tag == SCAN_SKIP) {
            if (FoldedName(NamePartOf(file.storedName)) == DESCRIPTION_FILE_NAME)
                play->deepDescriptions.push_back(file.storedName);
            continue;
        }
        bool ok = false;
        const std::string text = ReadStart(file, &ok);
        if (!ok) {
            play->unreadable.push_back(file.storedName);
            continue;
        }
        if (file.size > DESCRIPTOR_CAPACITY) play->oversized.push_back(file.storedName);
        // Cleared for each file, or an earlier offer would be credited to this one. The language
        // itself is not cleared, so it means something only while offered is true.
        watch.offered = false;
        // The second call gets the bytes kept and their count, as from the engine.
        ScanEntry(&play->state, &sink, name, reinterpret_cast<const uint8_t*>(text.c_str()),
                  static_cast<uint32_t>(text.size()));
        // Keeps a pointer into files, which must outlive the play and not be reallocated. A
        // description is left out here because ShowDescription has already stored it.
        if (tag != SCAN_DESCRIPTION) play->descriptors.push_back({&file, tag, text, watch.offered, watch.language});
    }
}

std::vector<LanguageItemPlay> LanguageItems(const PreScanPlay& play) {
    char english[FIELD_CAPACITY], german[FIELD_CAPACITY];
    LookupString(&StringTableUS, TEXT_ENGLISH, english, FIELD_CAPACITY - 1);
    LookupString(&StringTableUS, TEXT_GERMAN, german, FIELD_CAPACITY - 1);
    std::vector<LanguageItemPlay> items = {{english, LANGUAGE_US, ""}, {german, LANGUAGE_DE, ""}};
    for (const DescriptorPlay& d : play.descriptors) {
        if (!d.offered) continue;
        bool listed = false;
        // The fixed two take part in this check as well, so a language file with the code of
        // English or German adds no item.
        for (const LanguageItemPlay& item : items) listed |= item.code == d.language.code;
        if (!listed) items.push_back({d.language.displayName, d.language.code, d.file->storedName});
    }
    return items;
}

void PlayInstall(const std::vector<ProductFile>& files, const SetupState& state, const char* editionCode,
                 const std::vector<LanguageItemPlay>& items, const std::vector<LanguageCode>& unchecked,
                 const char* destination, InstallPlay* play) {
    InstallChoices choices{};
    SetEditionCode(&choices, PackCode(editionCode, 3));
    CopyBounded(choices.destination, destination, PATH_CAPACITY);
    // Only the listed items' codes can be unticked, as in the dialog.
    std::vector<LanguageCode> unticked;
    for (LanguageCode code : unchecked)
        if (ListedLanguage(items, code)) unticked.push_back(code);
    // The choices borrow this array, so unticked must stay alive and unchanged until the loop
    // below is done.
    choices.uncheckedLanguages = unticked.data();
    choices.uncheckedCount = static_cast<uint32_t>(unticked.size());
    char mainProgram[PATH_CAPACITY] = {};
    for (size_t i = 0; i < files.size(); ++i) {
        char name[PATH_CAPACITY] = {};
        CopyBounded(name, files[i].storedName.c_str(), PATH_CAPACITY);
        char target[PATH_CAPACITY] = {};
        const EntryPlan plan = PlanInstallEntry(&state, &choices, name, target);
        // Only a skipped entry is left out: one too long for the play's
        // destination still belongs to the edition.
        if (plan.decision == PLAN_SKIP) continue;
        // The same buffer goes through the whole loop, so the choice of main program can depend on
        // entries already planned; skipped ones never reach it.
        TakeMainProgram(mainProgram, plan.mainProgram, target);
        // The index counts files, not entries: with the second of three files skipped, the entries
        // hold 0 and 2.
        play->entries.push_back({i, target, ListedLanguage(items, plan.language)});
    }
    play->mainProgram = mainProgram;
}
