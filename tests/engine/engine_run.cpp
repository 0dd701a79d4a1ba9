/*
 * Hands the run itself to the engine as the user pointer, through which the callback and both
 * observer hooks append to its vectors; nothing is cleared between runs.
 */
#include "engine_run.h"

#include <cstring>

namespace {

int Callback(char* name, const uint8_t* data, uint32_t size, void* user) {
    EngineRun* run = static_cast<EngineRun*>(user);
    SeenCall call;
    call.name = name;
    call.second = data != nullptr;
    call.size = size;
    call.nulAfterData = false;
    if (data) {
        call.data.assign(data, data + size);
        // Reads one byte past size, so even an empty entry needs a one-byte buffer.
        call.nulAfterData = data[size] == 0;
        run->calls.push_back(call);
        return run->secondCall ? run->secondCall(call.name) : 0;
    }
    run->calls.push_back(call);
    std::string chosen = name;
    int stop = run->firstCall ? run->firstCall(chosen, size) : 0;
    // The buffer must hold 260 bytes: strncpy zero-fills up to 259, and a longer choice is cut
    // there.
    strncpy(name, chosen.c_str(), 259);
    name[259] = '\0';
    return stop;
}

void OnEntry(const FileHeader* h, const char*, int32_t, void* user) {
    static_cast<EngineRun*>(user)->headers.push_back(*h);
}

void OnDone(const FileHeader*, const char* name, EntryStatus status, void* user) {
    static_cast<EngineRun*>(user)->statuses.emplace_back(name, status);
}

}  // namespace

int EngineRun::Run(const std::string& archivePath, const ExtractObserver* observer) {
    ExtractObserver recording = {};
    // Options such as keepGoing carry over, but the caller's own onEntry and onEntryDone are
    // replaced.
    if (observer) recording = *observer;
    recording.onEntry = OnEntry;
    recording.onEntryDone = OnDone;
    result = ExtractArchiveObserved(archivePath.c_str(), Callback, this, &recording, &report);
    return result;
}
