// Pre-scan fuzz target: the setup's descriptor parsers (classification and
// base name, description, INF values, language files in ANSI and UTF-16)
// driven through ScanEntry as the engine drives them, with a sink that reads
// everything they hand out. The input is a run of entries, each
//   name length (1 byte; 0xFF and 0xFE stand for 259 and 258 bytes), name,
//   data length (2 bytes, little-endian), data;
// so one input carries a whole archive's worth of descriptors over one state.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/memory.h"
#include "setup/core/prescan.h"
#include "setup/core/state.h"

namespace {

// Every byte handed out must be readable and terminated within its buffer.
void Touch(const char* text, size_t capacity) {
    if (strnlen(text, capacity) == capacity) abort();
}

void ShowDescription(void* context, const ProductDescription* d) {
    Touch(d->name, sizeof d->name);
    Touch(d->version, sizeof d->version);
    char caption[PATH_CAPACITY] = "Setup";
    AppendDescriptionToCaption(caption, sizeof caption, d);
    char header[PATH_CAPACITY];
    BuildDescriptionHeader(d, header, sizeof header);
    Touch(caption, sizeof caption);
    Touch(header, sizeof header);
    ++*static_cast<int*>(context);
}

void OfferLanguage(void* context, const LanguageFileInfo* language) {
    Touch(language->displayName, sizeof language->displayName);
    ++*static_cast<int*>(context);
}

// A stand-in for the system's conversion: Latin-1 units as they are, others '?'.
uint32_t WideToLatin1(const uint16_t* wide, uint32_t count, char* out, uint32_t capacity) {
    if (capacity == 0) return 0;
    uint32_t n = 0;
    for (; n < count && n + 1 < capacity; n++) out[n] = wide[n] < 256 ? static_cast<char>(wide[n]) : '?';
    out[n] = '\0';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetupState* state = static_cast<SetupState*>(AllocZeroed(sizeof(SetupState)));
    if (!state) return 0;
    ResetSetupState(state);
    int calls = 0;
    const ScanSink sink = {ShowDescription, OfferLanguage, WideToLatin1, &calls};
    size_t at = 0;
    while (at < size) {
        const uint32_t code = data[at++];
        const uint32_t nameLength = code == 0xFF ? 259 : code == 0xFE ? 258 : code;
        if (size - at < nameLength + 2) break;
        char name[PATH_CAPACITY] = {};
        memcpy(name, data + at, nameLength);
        at += nameLength;
        const uint32_t dataLength = data[at] | (data[at + 1] << 8);
        at += 2;
        const uint32_t entrySize = dataLength < size - at ? dataLength : static_cast<uint32_t>(size - at);
        ScanEntry(state, &sink, name, nullptr, entrySize);
        // The engine collects the entry when the first call left a tag of
        // 1..31, and hands it over with one NUL behind its bytes.
        if (EntryTag(name)) {
            uint8_t* collected = static_cast<uint8_t*>(malloc(entrySize + 1));
            if (!collected) break;
            memcpy(collected, data + at, entrySize);
            collected[entrySize] = 0;
            ScanEntry(state, &sink, name, collected, entrySize);
            free(collected);
        }
        at += entrySize;
    }
    Touch(state->productId, sizeof state->productId);
    Touch(state->groupName, sizeof state->groupName);
    Touch(state->windowClass, sizeof state->windowClass);
    Touch(state->languageBaseName, sizeof state->languageBaseName);
    FreeAndClear(&state);
    return 0;
}
