#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

#include "packer/product.h"
#include "packer/stored_names.h"

namespace fs = std::filesystem;

namespace {

// Folds ASCII only and ignores the locale; bytes from 0x80 up stay as they are.
char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// -1, 0, 1 with ASCII letters folded, as the setup compares names.
int CompareFolded(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so that 0xE9 sorts after "Z"; as a signed char it would be
        // negative and sort before every ASCII letter.
        const unsigned char x = static_cast<unsigned char>(FoldCase(a[i]));
        const unsigned char y = static_cast<unsigned char>(FoldCase(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When one name is the start of the other, the shorter comes first: "AB" before "ABC".
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool EndsWithFolded(const std::string& name, const char* suffix) {
    const std::string s = suffix;
    // The length test must come first: without it the subtraction would wrap for a name shorter
    // than the suffix.
    return name.size() >= s.size() && CompareFolded(name.substr(name.size() - s.size()), s) == 0;
}

// Must stay above the descriptor classes 0 to 2, since ComesBefore sorts by ascending class and
// descriptors have to lead the archive.
constexpr int kOtherFiles = 3;

// The setup reads descriptors in archive order (the pre-scan's classes:
// names of four characters or fewer are never descriptors). INF files come
// first: a "Group" value is appended to whatever the group name already
// holds, and the description file fills it only while it is empty.
int OrderClass(const std::string& name) {
    if (name.size() <= 4) return kOtherFiles;
    // The whole stored name is compared, so a FILE_ID.DIZ in a subfolder is an ordinary file,
    // whereas .INF and .LNG files count in any folder.
    if (CompareFolded(name, "FILE_ID.DIZ") == 0) return 1;
    if (EndsWithFolded(name, ".INF")) return 0;
    if (EndsWithFolded(name, ".LNG")) return 2;
    return kOtherFiles;
}

struct OrderKey {
    int orderClass;
    std::string folder, extension, namePart;
};

// "DATA\MAPS\A.DAT" gives folder "DATA\MAPS", name part "A.DAT" and extension "DAT". The dot is
// searched in the name part only, so a dot in a folder name is never taken for an extension.
OrderKey KeyOf(const std::string& name) {
    OrderKey key;
    key.orderClass = OrderClass(name);
    const size_t slash = name.rfind('\\');
    key.folder = slash == std::string::npos ? "" : name.substr(0, slash);
    key.namePart = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = key.namePart.rfind('.');
    key.extension = dot == std::string::npos ? "" : key.namePart.substr(dot + 1);
    return key;
}

bool ComesBefore(const ProductFile& a, const ProductFile& b) {
    const OrderKey x = KeyOf(a.storedName), y = KeyOf(b.storedName);
    if (x.orderClass != y.orderClass) return x.orderClass < y.orderClass;
    // The order depends on the incompressible flag, so changing it on a sorted list calls for
    // another OrderEntries.
    if (x.orderClass == kOtherFiles) {
        // Files stored as they are go before the compressed ones, so that none
        // sits inside a solid run (see PlanEntries); descriptors keep their
        // own order, which the setup's pre-scan depends on.
        if (a.incompressible != b.incompressible) return a.incompressible;
        if (int c = CompareFolded(x.folder, y.folder)) return c < 0;
        if (int c = CompareFolded(x.extension, y.extension)) return c < 0;
        if (int c = CompareFolded(x.namePart, y.namePart)) return c < 0;
    } else if (int c = CompareFolded(a.storedName, b.storedName)) {
        return c < 0;
    }
    // Names that differ only in case are equal up to here; their exact bytes decide, so the result
    // does not depend on the order in which the file system lists them.
    return a.storedName < b.storedName;
}

std::string Shown(const fs::path& path) { return path.u8string(); }

}  // namespace

bool IsDescriptor(const std::string& storedName) { return OrderClass(storedName) != kOtherFiles; }

// An empty file gives an empty vector and true; when the file cannot be opened, *out keeps its old
// content.
bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool FileModificationTime(const fs::path& path, int64_t* seconds) {
#ifdef _WIN32
    struct _stat64 st;
    if (_wstat64(path.c_str(), &st) != 0) return false;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
#endif
    *seconds = static_cast<int64_t>(st.st_mtime);
    return true;
}

uint32_t DosDateTimeOf(int64_t epochSeconds, bool utc) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    const std::tm* tm = utc ? std::gmtime(&t) : std::localtime(&t);
    if (!tm) return (uint32_t{1} << 21 | uint32_t{1} << 16);  // 1980-01-01 00:00
    int year = tm->tm_year + 1900;
    if (year < 1980) return (uint32_t{1} << 21 | uint32_t{1} << 16);
    if (year > 2107)
        return (uint32_t{127} << 25) | (uint32_t{12} << 21) | (uint32_t{31} << 16) | (uint32_t{23} << 11) |
               (uint32_t{59} << 5) | 29;
    const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | ((tm->tm_mon + 1) << 5) | tm->tm_mday);
    const uint32_t time =
        static_cast<uint32_t>((tm->tm_hour << 11) | (tm->tm_min << 5) | (std::min(tm->tm_sec, 59) / 2));
    return (date << 16) | time;
}

void OrderEntries(std::vector<ProductFile>* files) { std::stable_sort(files->begin(), files->end(), ComesBefore); }

void ScanProduct(const fs::path& folder, const TimeSource& times, ProductScan* scan) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        scan->errors.push_back(Shown(folder) + ": not a folder");
        return;
    }
    fs::recursive_directory_iterator it(folder, ec), end;
    if (ec) {
        scan->errors.push_back(Shown(folder) + ": " + ec.message());
        return;
    }
    for (; it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const fs::path relative = path.lexically_relative(folder);
        std::error_code statusError;
        // A link is never followed: what it points to may lie anywhere and
        // change between the scan and the packing.
        if (it->is_symlink(statusError)) {
            scan->errors.push_back(Shown(relative) +
                                   ": a symbolic link; links are not followed (put the file or "
                                   "folder itself into the product folder)");
            continue;
        }
        const fs::file_status status = it->symlink_status(statusError);
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) {
            scan->errors.push_back(Shown(relative) + ": not a regular file");
            continue;
        }
        ProductFile file;
        file.source = path;
        std::string offending;
        const NameProblem problem = StoredNameFor(relative, &file.storedName, &offending);
        if (problem != NAME_FITS) {
            scan->errors.push_back(Shown(relative) + ": " + NameProblemText(problem) +
                                   (offending.empty() ? "" : " (" + offending + ")"));
            continue;
        }
        file.size = fs::file_size(path, statusError);
        if (statusError) {
            scan->errors.push_back(Shown(relative) + ": " + statusError.message());
            continue;
        }
        if (file.size > kMaxEntryBytes) {
            scan->errors.push_back(Shown(relative) + ": 2 GiB or larger; the setup cannot unpack such a file");
            continue;
        }
        int64_t seconds = times.epochSeconds;
        if (!times.fixed && !FileModificationTime(path, &seconds)) {
            scan->errors.push_back(Shown(relative) + ": cannot read its modification time");
            continue;
        }
        file.dosDateTime = DosDateTimeOf(seconds, times.fixed);
        const fs::perms perms = status.permissions();
        file.attributes = kAttributeArchive;
        if ((perms & fs::perms::owner_write) == fs::perms::none) file.attributes |= kAttributeReadOnly;
        scan->totalBytes += file.size;
        scan->files.push_back(file);
    }
    if (ec) scan->errors.push_back(Shown(folder) + ": " + ec.message());
    if (scan->errors.empty() && scan->files.empty()) scan->errors.push_back(Shown(folder) + ": no files to pack");
    if (scan->totalBytes > kMaxEntryBytes)
        scan->errors.push_back(Shown(folder) +
                               ": the files add up to 2 GiB or more; the setup cannot read such an archive");
    OrderEntries(&scan->files);
    if (scan->errors.empty()) CheckProductNames(scan->files, &scan->errors);
}
