// The default destination and the installed-language check over a fake
// registry, environment and file system.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "setup/core/destination.h"
#include "setup/core/state.h"

namespace {

// Feeds the destination and installed-language functions from maps and strings held in one fake,
// through a DestinationSystem of callbacks. Each callback logs a tagged entry in calls before it
// answers, so a test can check the result and also which sources were asked, and in what order.
// SystemOf ties the callbacks to a fake by pointer, StateWith prepares the setup state, and
// Destination runs one lookup and returns its text. The language tests use the same fake for file
// existence and add a second fake for the list, which records the unticked positions.
struct FakeSystem {
    std::map<std::string, std::string> uninstallLocations;  // HKLM uninstall key -> InstallLocation
    std::map<std::string, std::string> installLocations;    // productId -> stored text
    // Empty stands for an absent value, since Put fails on an empty string; the same holds for
    // windowsDirectory.
    std::string programFilesDir;
    std::map<std::string, std::string> environment;
    std::string windowsDirectory;
    // Compared by exact spelling and case, unlike paths on Windows, so a test must list a path
    // just as the code under test builds it.
    std::set<std::string> existing;
    std::vector<std::string> calls;
    // Reaches Put only from the two InstallLocation readers; the other readers pass false.
    bool forgetTerminator = false;
};

// Returns false and leaves out untouched when the value is empty or does not fit; true means the
// buffer was filled, though not that it is terminated.
bool Put(const std::string& value, char* out, uint32_t capacity, bool forgetTerminator) {
    if (value.empty()) return false;
    // Checked before the size, because the value is then only a trigger: the buffer gets capacity
    // bytes of 'R' whatever the value's length.
    if (forgetTerminator) {
        // A registry value stored without its terminator, filling the buffer.
        memset(out, 'R', capacity);
        return true;
    }
    // The terminator needs a byte too: with a capacity of 260, a value of 259 characters fits and
    // one of 260 fails.
    if (value.size() + 1 > capacity) return false;
    strcpy(out, value.c_str());
    return true;
}

bool ReadUninstallLocation(void* context, const char* keyPath, char* out, uint32_t capacity) {
    FakeSystem* s = static_cast<FakeSystem*>(context);
    s->calls.push_back(std::string("machine:") + keyPath);
    auto it = s->uninstallLocations.find(keyPath);
    return it == s->uninstallLocations.end() ? false : Put(it->second, out, capacity, s->forgetTerminator);
}

bool ReadInstallLocation(void* context, const char* valueName, char* out, uint32_t capacity) {
    FakeSystem* s = static_cast<FakeSystem*>(context);
    s->calls.push_back(std::string("location:") + valueName);
    auto it = s->installLocations.find(valueName);
    if (it == s->installLocations.end()) {
        // Exposes a caller that looks at the buffer instead of the return value, as this text
        // would then turn up in its result.
        strcpy(out, "garbage");  // a failed reader may leave anything
        return false;
    }
    return Put(it->second, out, capacity, s->forgetTerminator);
}

bool ReadProgramFiles(void* context, char* out, uint32_t capacity) {
    FakeSystem* s = static_cast<FakeSystem*>(context);
    s->calls.push_back("ProgramFilesDir");
    return Put(s->programFilesDir, out, capacity, false);
}

bool ReadEnvironment(void* context, const char* name, char* out, uint32_t capacity) {
    FakeSystem* s = static_cast<FakeSystem*>(context);
    s->calls.push_back(std::string("env:") + name);
    auto it = s->environment.find(name);
    return it == s->environment.end() ? false : Put(it->second, out, capacity, false);
}

bool ReadWindows(void* context, char* out, uint32_t capacity) {
    FakeSystem* s = static_cast<FakeSystem*>(context);
    s->calls.push_back("windows");
    return Put(s->windowsDirectory, out, capacity, false);
}

// Answers the reverse of existence: true when the path is not in existing. An empty set therefore
// makes every path missing.
bool Missing(void* context, const char* path) {
    FakeSystem* s = static_cast<FakeSystem*>(context);
    s->calls.push_back(std::string("missing:") + path);
    return !s->existing.count(path);
}

// Ends in the group name, so a lookup finds an entry stored here only when the state's groupName
// is "Sample".
const std::string kSampleKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sample";

DestinationSystem SystemOf(FakeSystem* fake) {
    // Filled by position. ReadUninstallLocation, ReadInstallLocation and ReadEnvironment share one
    // signature, so swapping them would still compile but answer from the wrong source. The fake
    // must outlive the result, which keeps only its address.
    return {ReadUninstallLocation, ReadInstallLocation, ReadProgramFiles, ReadEnvironment, ReadWindows, Missing, fake};
}

SetupState StateWith(const char* productId, const char* groupName, const char* base = "") {
    SetupState state;
    // Must come before the copies: state starts uninitialised, and the reset would wipe fields set
    // earlier. The copies are unchecked, so the texts passed in must fit their fields.
    ResetSetupState(&state);
    strcpy(state.productId, productId);
    strcpy(state.groupName, groupName);
    strcpy(state.languageBaseName, base);
    return state;
}

// A smaller capacity may be passed, but none above PATH_CAPACITY, the size of the local buffer.
std::string Destination(const SetupState& state, FakeSystem& fake, uint32_t capacity = PATH_CAPACITY) {
    DestinationSystem system = SystemOf(&fake);
    char out[PATH_CAPACITY];
    // Filled with non-zero bytes so that an empty result proves the function wrote a terminator
    // itself.
    memset(out, 'Z', sizeof(out));
    GetDefaultDestination(&state, &system, out, capacity);
    return out;
}

// Every row leaves the uninstall entry empty, so the search starts in effect at the stored
// location, which is returned without the group added. Later sources get the group appended, with
// one separator even if the folder already ends in one. From the Windows directory the last
// component is replaced: "D:\OS\WINNT" gives "D:\OS\Programme" if that exists, so the folder is
// sought beside Windows and not at the drive root.
TEST(GetDefaultDestination, SourcesInOrder) {
    const struct {
        const char* what;
        const char* productId;
        std::map<std::string, std::string> locations;
        std::string programFiles;
        std::map<std::string, std::string> environment;
        std::string windows;
        std::set<std::string> existing;
        std::string expected;
    } cases[] = {
        {"stored location, as stored",
         "SE",
         {{"SE", "D:\\Old\\Place"}},
         "C:\\Program Files",
         {},
         "C:\\WINDOWS",
         {},
         "D:\\Old\\Place"},
        {"empty stored value", "SE", {{"SE", ""}}, "C:\\Program Files", {}, "", {}, "C:\\Program Files\\Sample"},
        {"no productId", "", {{"", "D:\\Never"}}, "C:\\Program Files", {}, "", {}, "C:\\Program Files\\Sample"},
        {"ProgramFilesDir", "SE", {}, "C:\\Program Files", {}, "", {}, "C:\\Program Files\\Sample"},
        {"ProgramFilesDir with separator", "SE", {}, "C:\\Programs\\", {}, "", {}, "C:\\Programs\\Sample"},
        {"environment", "SE", {}, "", {{"ProgramFiles", "E:\\Apps"}}, "", {}, "E:\\Apps\\Sample"},
        {"German Windows", "SE", {}, "", {}, "C:\\WINDOWS", {"C:\\Programme"}, "C:\\Programme\\Sample"},
        {"English Windows", "SE", {}, "", {}, "C:\\WINDOWS", {}, "C:\\Program Files\\Sample"},
        {"Windows in a sub-folder",
         "SE",
         {},
         "",
         {},
         "D:\\OS\\WINNT",
         {"D:\\OS\\Programme"},
         "D:\\OS\\Programme\\Sample"},
        {"nothing known", "SE", {}, "", {}, "", {}, ""},
    };
    for (const auto& c : cases) {
        FakeSystem fake;
        fake.installLocations = c.locations;
        fake.programFilesDir = c.programFiles;
        fake.environment = c.environment;
        fake.windowsDirectory = c.windows;
        fake.existing = c.existing;
        EXPECT_EQ(Destination(StateWith(c.productId, "Sample"), fake), c.expected) << c.what;
    }
}

// Where the destination came from, for the log: each source once.
TEST(FindDefaultDestination, SaysWhereItFoundIt) {
    const struct {
        std::string machine, user, programFiles;
        DestinationSource source;
        const char* destination;
    } cases[] = {
        {"D:\\Entry", "D:\\User", "C:\\Program Files", DESTINATION_UNINSTALL_ENTRY, "D:\\Entry"},
        {"", "D:\\User", "C:\\Program Files", DESTINATION_INSTALL_LOCATION, "D:\\User"},
        {"relative", "", "C:\\Program Files", DESTINATION_PROGRAMS_FOLDER, "C:\\Program Files\\Sample"},
        {"", "", "", DESTINATION_NONE, ""},
    };
    for (const auto& c : cases) {
        FakeSystem fake;
        // An empty cell adds no entry, so the reader fails at the lookup and not in Put.
        if (!c.machine.empty()) fake.uninstallLocations[kSampleKey] = c.machine;
        if (!c.user.empty()) fake.installLocations["SE"] = c.user;
        fake.programFilesDir = c.programFiles;
        const SetupState state = StateWith("SE", "Sample");
        const DestinationSystem system = SystemOf(&fake);
        // Left uninitialised on purpose of the check below: even the DESTINATION_NONE row must
        // leave a terminated, empty text.
        char out[PATH_CAPACITY];
        // In the third row "relative" is found but refused as no absolute path, so the reported
        // source is the programs folder and not the uninstall entry.
        EXPECT_EQ(FindDefaultDestination(&state, &system, out, PATH_CAPACITY), c.source) << c.destination;
        EXPECT_STREQ(out, c.destination);
    }
}

// The machine-wide uninstall entry, which only an administrator can change,
// comes before the per-user value, which any program of the user can; and
// a previous location is taken only as an absolute path, never one that
// would be resolved against the setup's working folder.
TEST(GetDefaultDestination, PreviousLocationMachineFirstAndAbsoluteOnly) {
    const struct {
        const char* what;
        std::string machine;  // InstallLocation under the uninstall key; empty: none
        std::string user;     // the per-user value; empty: none
        std::string expected;
    } cases[] = {
        {"machine before user", "D:\\Machine", "E:\\User", "D:\\Machine"},
        {"user when the machine has none", "", "E:\\User", "E:\\User"},
        {"network share", "\\\\server\\share\\Notes", "E:\\User", "\\\\server\\share\\Notes"},
        {"relative machine value", "Notes", "E:\\User", "E:\\User"},
        {"drive-relative user value", "", "C:Notes", "C:\\Program Files\\Sample"},
        {"rooted without drive", "\\Notes", "..\\Notes", "C:\\Program Files\\Sample"},
        {"share without its name", "\\\\server", "\\\\server\\", "C:\\Program Files\\Sample"},
        {"device path", "\\\\.\\C:\\Notes", "\\\\?\\C:\\Notes", "C:\\Program Files\\Sample"},
    };
    // A refused value counts as absent and the search goes on. For "rooted without drive",
    // "\Notes" from the machine and "..\Notes" from the user both fail, which leaves the programs
    // folder with the group.
    for (const auto& c : cases) {
        FakeSystem fake;
        if (!c.machine.empty()) fake.uninstallLocations[kSampleKey] = c.machine;
        if (!c.user.empty()) fake.installLocations["SE"] = c.user;
        fake.programFilesDir = "C:\\Program Files";
        EXPECT_EQ(Destination(StateWith("SE", "Sample"), fake), c.expected) << c.what;
    }
    // A group the setup refuses names no key to read.
    FakeSystem fake;
    fake.programFilesDir = "C:\\Program Files";
    // The text returned is ignored; only the log of calls matters here.
    Destination(StateWith("SE", "..\\Other"), fake);
    // With an accepted group the first entry would begin with "machine:". Starting at the per-user
    // value shows that ".." never became part of a registry key path.
    EXPECT_EQ(fake.calls.front(), "location:SE");
}

// A drive needs a letter, a colon and a separator, so "C:" and "1:\x" fail. A share needs a server
// and a non-empty share name, so "\\server\" fails. Either slash counts as a separator, and "\\.\"
// and "\\?\" are refused although they have the shape of a share.
TEST(IsAbsolutePath, DriveOrShareFromTheTop) {
    const struct {
        const char* path;
        int absolute;
    } cases[] = {
        {"C:\\", 1},         {"c:/Notes", 1},    {"\\\\server\\share", 1}, {"//server/share/x", 1}, {"", 0},
        {"Notes", 0},        {"C:", 0},          {"C:Notes", 0},           {"\\Notes", 0},          {"\\\\server", 0},
        {"\\\\server\\", 0}, {"\\\\\\share", 0}, {"\\\\.\\pipe\\x", 0},    {"\\\\?\\C:\\x", 0},     {"1:\\x", 0},
        {"..\\x", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(GetDefaultDestination, EmptyProductIdSkipsTheUserKey) {
    FakeSystem fake;
    fake.programFilesDir = "C:\\Program Files";
    Destination(StateWith("", "Sample"), fake);
    // No "location:" entry may appear. The list also ends at ProgramFilesDir, since the search
    // stops at the first source that answers.
    const std::vector<std::string> calls = {"machine:" + kSampleKey, "ProgramFilesDir"};
    EXPECT_EQ(fake.calls, calls);
}

TEST(GetDefaultDestination, ProgramFilesIsNotTestedForExistence) {
    FakeSystem fake;
    fake.windowsDirectory = "C:\\WINDOWS";
    Destination(StateWith("SE", "Sample"), fake);
    // The full order when nothing is stored. Only "C:\Programme" is tested; once it is missing,
    // "C:\Program Files" is taken without a test, so no second "missing:" entry follows.
    const std::vector<std::string> calls = {"machine:" + kSampleKey, "location:SE", "ProgramFilesDir",
                                            "env:ProgramFiles",      "windows",     "missing:C:\\Programme"};
    EXPECT_EQ(fake.calls, calls);
}

TEST(GetDefaultDestination, OverlongAndUnterminatedValues) {
    // A stored value without terminator is cut to the buffer, not overrun;
    // as no absolute path, it is not offered either.
    FakeSystem fake;
    // Any non-empty text would do, as Put replaces it with a buffer full of 'R'.
    fake.installLocations = {{"SE", "x"}};
    fake.forgetTerminator = true;
    EXPECT_EQ(Destination(StateWith("SE", "Sample"), fake), "");

    // A programs folder that fills the buffer gets neither separator nor group.
    FakeSystem full;
    // 259 characters and the terminator take up all 260 bytes, so nothing can be appended.
    full.programFilesDir = std::string(259, 'p');
    EXPECT_EQ(Destination(StateWith("SE", "Sample"), full), std::string(259, 'p'));

    FakeSystem nearly;
    // 255 characters leave room for four more: the separator and "Sam", the start of "Sample".
    nearly.programFilesDir = std::string(255, 'p');
    EXPECT_EQ(Destination(StateWith("SE", "Sample"), nearly), std::string(255, 'p') + "\\Sam");
}

TEST(GetDefaultDestination, MissingReadersAreAbsentSources) {
    // Zeroed, so all callbacks and the context are null; the function has to test each callback
    // before calling it.
    DestinationSystem none = {};
    SetupState state = StateWith("SE", "Sample");
    // Starts non-empty to show that the buffer is cleared when no source answers.
    char out[PATH_CAPACITY] = "junk";
    GetDefaultDestination(&state, &none, out, PATH_CAPACITY);
    EXPECT_STREQ(out, "");
}

TEST(BuildLanguageFilePath, DestinationBaseCode) {
    SetupState state = StateWith("SE", "Sample", "Prog");
    char out[PATH_CAPACITY];
    BuildLanguageFilePath(&state, "C:\\Dest", "FR", out, PATH_CAPACITY);
    EXPECT_STREQ(out, "C:\\Dest\\Prog_FR.LNG");
    // A destination that already ends in a separator must not get a second one.
    BuildLanguageFilePath(&state, "C:\\Dest\\", "FR", out, PATH_CAPACITY);
    EXPECT_STREQ(out, "C:\\Dest\\Prog_FR.LNG");
    // A capacity of 12 leaves 11 characters, and "C:\Dest\Pro" is exactly 11: the path is cut but
    // still terminated.
    BuildLanguageFilePath(&state, "C:\\Dest", "FR", out, 12);
    EXPECT_STREQ(out, "C:\\Dest\\Pro");
}

// Position i in codes is item i of the list; unchecked keeps the positions passed to ListUncheck
// in call order.
struct FakeLanguageList {
    std::vector<LanguageCode> codes;
    std::vector<int> unchecked;
};

int ListCount(void* context) { return int(static_cast<FakeLanguageList*>(context)->codes.size()); }
// The index must lie between 0 and ListCount minus 1, as the vector access is not checked.
LanguageCode ListCode(void* context, int index) {
    return static_cast<FakeLanguageList*>(context)->codes[size_t(index)];
}
void ListUncheck(void* context, int index) { static_cast<FakeLanguageList*>(context)->unchecked.push_back(index); }

TEST(MarkInstalledLanguages, UnchecksMissingLanguageFiles) {
    FakeSystem fake;
    fake.existing = {"C:\\Dest\\Prog_FR.LNG", "C:\\Dest\\Prog_ABCD.LNG"};
    DestinationSystem system = SystemOf(&fake);
    FakeLanguageList items;
    // Sorted as the list holds them: Deutsch, English, Francais, Italiano, ...
    items.codes = {LANGUAGE_DE, LANGUAGE_US, PackCode("FR", 2), PackCode("IT", 2), PackCode("ABCD", 4), 0};
    LanguageListAccess list = {ListCount, ListCode, ListUncheck, &items};
    SetupState state = StateWith("SE", "Sample", "Prog");
    MarkInstalledLanguages(&state, &system, &list, "C:\\Dest");
    // Positions 0 and 1 are the fixed languages, 2 and 4 have their files in existing, 3 has none,
    // and 5 holds code 0.
    const std::vector<int> unchecked = {3, 5};  // IT missing; an unreadable item too
    EXPECT_EQ(items.unchecked, unchecked);
    // US and DE are never looked up.
    for (const std::string& call : fake.calls) {
        // A lookup would be logged as "missing:C:\Dest\Prog_US.LNG", so the code with its
        // underscore is enough to find it.
        EXPECT_EQ(call.find("_US"), std::string::npos);
        EXPECT_EQ(call.find("_DE"), std::string::npos);
    }
}

TEST(MarkInstalledLanguages, NoListDoesNothing) {
    FakeSystem fake;
    DestinationSystem system = SystemOf(&fake);
    SetupState state = StateWith("SE", "Sample", "Prog");
    MarkInstalledLanguages(&state, &system, nullptr, "C:\\Dest");
    // A list without callbacks must be treated like a null list, not called through.
    LanguageListAccess empty = {};
    MarkInstalledLanguages(&state, &system, &empty, "C:\\Dest");
    EXPECT_TRUE(fake.calls.empty());
}

}  // namespace
