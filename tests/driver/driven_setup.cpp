/*
 * Reads back what a driver case needs to judge a run: text comparisons, environment settings, the
 * packed archive's layout, and the folders and registry where an uninstaller leaves traces.
 * Lookups mostly answer with an empty string, an empty list or 0 when nothing is found, so callers
 * must tell that from a real result. The final check combines the folder listing and the pending
 * renames to decide whether an uninstall finished.
 */
#include "driven_setup.h"

const Texts& ExpectedTexts() {
    const char* wanted = getenv("SETUPKIT_EXPECT_LANGUAGE");
    // An unset or unknown code falls through to the first row, US. The reference stays valid
    // because it points into the constant table.
    for (const Texts& t : kTexts)
        if (wanted && std::string(wanted) == t.code) return t;
    return kTexts[0];
}

std::string Environment(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

std::string Folded(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    // The size test comes first: the unsigned subtraction would wrap for a text shorter than the
    // suffix.
    return text.size() >= suffix.size() && Folded(text.substr(text.size() - suffix.size())) == Folded(suffix);
}

std::vector<std::string> Names(const std::vector<InstalledFile>& files) {
    std::vector<std::string> names;
    for (const InstalledFile& f : files) names.push_back(f.name);
    return names;
}

void Print(const std::string& text) {
    fputs(Utf8FromAnsi(text).c_str(), stdout);
    fflush(stdout);
}

size_t LastEntryData(const std::string& file) {
    const std::string marker("Rar!\x1A\x07\x00", 7);
    // The search starts at 1, so a marker at the very start of the file is not taken.
    size_t at = file.find(marker, 1);
    if (at == std::string::npos) return 0;
    auto u16 = [&](size_t p) { return static_cast<uint8_t>(file[p]) | static_cast<uint8_t>(file[p + 1]) << 8; };
    auto u32 = [&](size_t p) { return static_cast<uint32_t>(u16(p) | u16(p + 2) << 16); };
    size_t found = 0;
    // Eleven bytes must remain, since the packed size occupies bytes 7 to 10 of a block.
    for (at += marker.size(); at + 11 <= file.size();) {
        const uint8_t type = static_cast<uint8_t>(file[at + 2]);
        const size_t headerSize = u16(at + 5);
        const bool hasData = (u16(at + 3) & 0x8000) != 0;
        const size_t packed = hasData ? u32(at + 7) : 0;
        // A size below the fixed header could keep the walk from advancing; it gives 0 even if an
        // entry was found earlier.
        if (headerSize < 7) return 0;
        // A header of 50 bytes at 100 with 1000 packed bytes gives 650, and the walk goes on at
        // 1150.
        if (type == 0x74 && packed > 0) found = at + headerSize + packed / 2;
        at += headerSize + packed;
    }
    return found;
}

std::string SystemText(DWORD code) {
    char* text = nullptr;
    // The system allocates the buffer and stores its address in text, which stays null on failure;
    // the result is copied before the buffer is freed.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code, LANG_USER_DEFAULT,
                   reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = text ? text : "";
    LocalFree(text);
    return result;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string ProgramFilesDir() {
    bool found = false;
    return ReadRegistryText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                            &found);
}

std::string CopyBase() {
    char folder[MAX_PATH] = {};
    if (RunsElevated()) {
        GetWindowsDirectoryA(folder, MAX_PATH);
        return std::string(folder) + "\\Temp";
    }
    GetTempPathA(MAX_PATH, folder);
    std::string base = folder;
    // Callers append their own backslash, so the trailing one GetTempPathA supplies is dropped.
    if (!base.empty() && base.back() == '\\') base.pop_back();
    return base;
}

std::vector<std::string> CopiesIn(const std::string& base) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((base + "\\UnInst-*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        found.push_back(entry.cFileName);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> PendingRenames() {
    std::vector<std::string> paths;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return paths;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        size > 0) {
        std::string data(size, '\0');
        RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
        for (size_t at = 0; at < data.size();) {
            const size_t end = data.find('\0', at);
            const std::string text = data.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // Strings end in a null, and an empty one stands for a deletion's missing target:
            // "a\0\0b\0c\0\0" gives a, b, c.
            if (!text.empty()) paths.push_back(text);
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    RegCloseKey(key);
    return paths;
}

void ExpectTheCopyGoneWithoutARestart(const std::string& base, const std::vector<std::string>& before,
                                      DWORD milliseconds) {
    std::vector<std::string> left;
    // The folder is listed at least once, even with a limit of 0; a limit of 250 allows checks at
    // 0, 100, 200 and 300.
    for (DWORD waited = 0;; waited += 100) {
        left.clear();
        // Copies already present before the uninstall are not held against it.
        for (const std::string& name : CopiesIn(base))
            if (std::find(before.begin(), before.end(), name) == before.end()) left.push_back(name);
        if (left.empty() || waited >= milliseconds) break;
        Sleep(100);
    }
    for (const std::string& name : left) ADD_FAILURE() << "the uninstaller's copy left " << base << "\\" << name;
    for (const std::string& path : PendingRenames())
        EXPECT_EQ(Folded(path).find("UNINST"), std::string::npos) << "waits for a restart: " << path;
}
