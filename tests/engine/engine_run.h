// Runs the engine over an archive in a scratch folder and records what the
// callback and the observer saw.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/extract.h"
#include "support/archive_writer.h"

struct SeenCall {
    std::string name;
    bool second;  // data was given
    Bytes data;   // second call: the bytes, without the trailing NUL
    uint32_t size;
    bool nulAfterData;
};

struct EngineRun {
    // Decides what the callback leaves in the name on a first call; may also
    // return nonzero to stop. Default: keep the stored name as a path in dir.
    std::function<int(std::string& name, uint32_t size)> firstCall;
    std::function<int(const std::string& name)> secondCall;
    std::vector<SeenCall> calls;
    std::vector<std::pair<std::string, EntryStatus>> statuses;
    std::vector<FileHeader> headers;
    ExtractReport report = {};
    int result = 0;

    int Run(const std::string& archivePath, const ExtractObserver* observer = nullptr);
};
