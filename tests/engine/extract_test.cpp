// The extraction driver and its callback protocol, over stored entries.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "engine/extract.h"
#include "engine_run.h"

namespace fs = std::filesystem;

namespace {

const Bytes kAlpha = BytesOf("alpha bytes\n");
const Bytes kBeta = BytesOf("the second entry\n");

std::string ArchiveIn(const TempDir& dir, const ArchiveWriter& writer) {
    const std::string path = dir.File("archive.rar");
    writer.WriteTo(path);
    return path;
}

// First-call policy: write every entry to dir/<index>.out.
std::function<int(std::string&, uint32_t)> WriteAll(const TempDir& dir) {
    auto counter = std::make_shared<int>(0);
    return [&dir, counter](std::string& name, uint32_t) {
        name = dir.File(std::to_string((*counter)++) + ".out");
        return 0;
    };
}

}  // namespace

TEST(Extract, WritesFilesAndCollectsMemoryEntries) {
    TempDir dir;
    const std::string path =
        ArchiveIn(dir, ArchiveWriter().AddStored("a.txt", kAlpha).AddStored("empty", {}).AddStored("b.txt", kBeta));
    EngineRun run;
    run.firstCall = [&](std::string& name, uint32_t) {
        if (name == "a.txt")
            name = dir.File("a.out");
        else
            name = "\x01";  // memory
        return 0;
    };
    ASSERT_EQ(run.Run(path), EXTRACT_OK);
    EXPECT_EQ(ReadFileBytes(dir.File("a.out")), kAlpha);
    ASSERT_EQ(run.calls.size(), 5u);  // a, empty (x2), b (x2)
    // A zero-length memory entry still arrives with a buffer holding the NUL.
    EXPECT_TRUE(run.calls[2].second);
    EXPECT_EQ(run.calls[2].size, 0u);
    EXPECT_TRUE(run.calls[2].nulAfterData);
    // The second call gets the header's size and the bytes plus one NUL.
    EXPECT_EQ(run.calls[4].size, kBeta.size());
    EXPECT_EQ(run.calls[4].data, kBeta);
    EXPECT_TRUE(run.calls[4].nulAfterData);
    EXPECT_EQ(run.calls[4].name, "\x01");
}

TEST(Extract, SkippedEntriesAndStopRequests) {
    TempDir dir;
    const std::string path = ArchiveIn(dir, ArchiveWriter().AddStored("a", kAlpha).AddStored("b", kBeta));
    {
        EngineRun run;  // every name emptied: nothing written, still OK
        run.firstCall = [](std::string& name, uint32_t) {
            name.clear();
            return 0;
        };
        EXPECT_EQ(run.Run(path), EXTRACT_OK);
        EXPECT_EQ(run.calls.size(), 2u);
        EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), "archive.rar");
    }
    {
        EngineRun run;  // stop on the second entry's first call: first stays, result OK
        run.firstCall = [&](std::string& name, uint32_t) {
            const bool stop = name == "b";
            name = dir.File(name + ".out");
            return stop ? 1 : 0;
        };
        EXPECT_EQ(run.Run(path), EXTRACT_OK);
        EXPECT_TRUE(FileExists(dir.File("a.out")));
        EXPECT_FALSE(FileExists(dir.File("b.out")));
    }
}

TEST(Extract, ChecksumFailureDeletesTheFileAndEndsTheRun) {
    TempDir dir;
    TestEntry bad;
    bad.name = "bad";
    bad.data = kAlpha;
    bad.overrideCrc = true;
    bad.crc = 0x12345678;
    const std::string path =
        ArchiveIn(dir, ArchiveWriter().AddStored("good", kBeta).Add(bad).AddStored("after", kBeta));
    EngineRun run;
    run.firstCall = WriteAll(dir);
    EXPECT_EQ(run.Run(path), EXTRACT_BAD_CRC);
    EXPECT_EQ(ReadFileBytes(dir.File("0.out")), kBeta);
    EXPECT_FALSE(FileExists(dir.File("1.out")));
    EXPECT_EQ(run.calls.size(), 2u);  // "after" is never offered
    // A memory entry that fails is not handed over a second time.
    EngineRun memory;
    memory.firstCall = [](std::string& name, uint32_t) {
        name = "\x02";
        return 0;
    };
    EXPECT_EQ(memory.Run(path), EXTRACT_BAD_CRC);
    EXPECT_EQ(memory.calls.size(), 3u);  // good x2, bad x1
}

TEST(Extract, StoredDataShorterOrLongerThanTheEntry) {
    TempDir dir;
    TestEntry longer;  // data area holds more than the unpacked size: the rest is dropped
    longer.name = "longer";
    longer.data = BytesOf("12345");
    longer.overrideUnpackedSize = true;
    longer.unpackedSize = 3;
    longer.overrideCrc = true;
    longer.crc = Crc32(BytesOf("123"));
    // Data area ends before the unpacked size. Before the fix its file was
    // kept as complete, three bytes of ten, because their checksum matched.
    TestEntry shorter;
    shorter.name = "shorter";
    shorter.data = BytesOf("abc");
    shorter.overrideUnpackedSize = true;
    shorter.unpackedSize = 10;
    const std::string path = ArchiveIn(dir, ArchiveWriter().Add(longer).Add(shorter));
    EngineRun run;
    run.firstCall = WriteAll(dir);
    EXPECT_EQ(run.Run(path), EXTRACT_BAD_CRC);
    EXPECT_EQ(ReadFileBytes(dir.File("0.out")), BytesOf("123"));
    EXPECT_FALSE(FileExists(dir.File("1.out")));
    EXPECT_EQ(run.statuses.back().second, ENTRY_TRUNCATED);
}

TEST(Extract, MemoryEntryShorterThanItsSizeIsNeverHandedOver) {
    // Before the fix, the second call promised 100,000 bytes over a 4 KiB
    // buffer holding three: the callback read past the block.
    TempDir dir;
    TestEntry shorter;
    shorter.name = "shorter";
    shorter.data = BytesOf("abc");  // the checksum is that of these three bytes
    shorter.overrideUnpackedSize = true;
    shorter.unpackedSize = 100000;
    const std::string path = ArchiveIn(dir, ArchiveWriter().Add(shorter));
    EngineRun run;
    run.firstCall = [](std::string& name, uint32_t) {
        name = "\x03";
        return 0;
    };
    EXPECT_EQ(run.Run(path), EXTRACT_BAD_CRC);
    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.statuses.back().second, ENTRY_TRUNCATED);
}

TEST(Extract, DirectoriesLabelsAndNameBytes) {
    TempDir dir;
    TestEntry label;
    label.name = "VOLUME";
    label.attributes = 0x08;
    label.flags = 0;
    const std::string umlaut = "\xE4pfel.txt";  // first byte 0xE4: a path, not a memory code
    const std::string path =
        ArchiveIn(dir, ArchiveWriter().AddDirectory("folder").Add(label).AddStored(umlaut, kAlpha));
    EngineRun run;
    run.firstCall = [&](std::string& name, uint32_t) {
        name = name == umlaut ? dir.File("\xE4.out") : dir.File("label.out");
        return 0;
    };
    EXPECT_EQ(run.Run(path), EXTRACT_OK);
    ASSERT_EQ(run.calls.size(), 2u);  // no callback for the folder
    EXPECT_EQ(run.calls[0].name, "VOLUME");
    EXPECT_FALSE(FileExists(dir.File("label.out")));  // a label is never written
    EXPECT_EQ(ReadFileBytes(dir.File("\xE4.out")), kAlpha);
}

TEST(Extract, BlockWalkPassesOverOtherBlocks) {
    TempDir dir;
    const std::string path = ArchiveIn(dir, ArchiveWriter(0, 20)  // main header with 7 extra bytes
                                                .AddBlock(0x7A, 0x8000, {}, BytesOf("comment"))
                                                .AddStored("a", kAlpha)
                                                .AddBlock(0x77, 0x8000, BytesOf("sub"), BytesOf("subdata"))
                                                .AddBlock(0x78, 0xC000, Bytes(15, 0), Bytes(514, 7))
                                                .AddStored("b", kBeta)
                                                .AddBlock(0x7B, 0x4000, {}, {}));
    EngineRun run;
    run.firstCall = WriteAll(dir);
    EXPECT_EQ(run.Run(path), EXTRACT_OK);
    EXPECT_EQ(ReadFileBytes(dir.File("0.out")), kAlpha);
    EXPECT_EQ(ReadFileBytes(dir.File("1.out")), kBeta);
}

TEST(Extract, HeaderFieldsAsTheCallerSeesThem) {
    TempDir dir;
    TestEntry unixDir;
    unixDir.name = "udir";
    unixDir.hostSystem = 3;
    unixDir.flags = 0x80E0;
    unixDir.attributes = 0x41ED;  // Unix mode bits, dropped
    TestEntry unixFile;
    unixFile.name = "mixed/slashes\\here";
    unixFile.hostSystem = 5;
    unixFile.attributes = 0x81A4;
    unixFile.data = kAlpha;
    TestEntry winFile;
    winFile.name = std::string(300, 'n');
    winFile.attributes = 0x21;
    winFile.data = kBeta;
    const std::string path = ArchiveIn(dir, ArchiveWriter().Add(unixDir).Add(unixFile).Add(winFile));
    EngineRun run;
    run.firstCall = [](std::string& name, uint32_t) {
        name.clear();
        return 0;
    };
    EXPECT_EQ(run.Run(path), EXTRACT_OK);
    ASSERT_EQ(run.headers.size(), 3u);
    EXPECT_EQ(run.headers[0].attributes, 0x10u);
    EXPECT_EQ(run.headers[1].attributes, 0x20u);
    EXPECT_EQ(run.headers[2].attributes, 0x21u);
    ASSERT_EQ(run.calls.size(), 2u);
    EXPECT_EQ(run.calls[0].name, "mixed\\slashes\\here");
    EXPECT_EQ(run.calls[1].name, std::string(259, 'n'));
}

TEST(Extract, BadArchives) {
    TempDir dir;
    TestEntry continued;
    continued.name = "continued";
    continued.flags = 0x8001;
    continued.data = kAlpha;
    TestEntry split = continued;
    split.flags = 0x8002;
    TestEntry huge;
    huge.name = "huge";
    huge.overrideUnpackedSize = true;
    huge.unpackedSize = 0x80000000u;
    struct Case {
        const char* what;
        Bytes file;
        int result;
        size_t callbacks;
    };
    const Case cases[] = {
        {"first entry continues from a previous volume", ArchiveWriter().Add(continued).bytes(), EXTRACT_BAD_ARCHIVE,
         0},
        {"a later entry may carry that flag", ArchiveWriter().AddStored("a", kAlpha).Add(continued).bytes(), EXTRACT_OK,
         2},
        {"last entry continues in a next volume", ArchiveWriter().Add(split).bytes(), EXTRACT_BAD_ARCHIVE, 1},
        {"entry of 2 GiB", ArchiveWriter().Add(huge).bytes(), EXTRACT_BAD_ARCHIVE, 0},
        {"no archive", BytesOf("just some text, no marker"), EXTRACT_BAD_ARCHIVE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("bad.rar");
        WriteFileBytes(path, c.file);
        EngineRun run;
        run.firstCall = [](std::string& name, uint32_t) {
            name.clear();
            return 0;
        };
        EXPECT_EQ(run.Run(path), c.result);
        EXPECT_EQ(run.calls.size(), c.callbacks);
    }
    EngineRun missing;
    EXPECT_EQ(missing.Run(dir.File("does-not-exist.rar")), EXTRACT_BAD_ARCHIVE);
    EXPECT_EQ(missing.report.badArchiveReason, BAD_ARCHIVE_OPEN_FAILED);
}

TEST(Extract, CreateFailureEndsTheRun) {
    TempDir dir;
    const std::string path = ArchiveIn(dir, ArchiveWriter().AddStored("a", kAlpha).AddStored("b", kBeta));
    EngineRun run;
    run.firstCall = [&](std::string& name, uint32_t) {
        name = dir.File("no-such-folder/x.out");
        return 0;
    };
    EXPECT_EQ(run.Run(path), EXTRACT_CREATE_FAILED);
    EXPECT_EQ(run.calls.size(), 1u);
    // The system's own code, for the setup program to put in words.
#ifdef _WIN32
    EXPECT_EQ(run.report.systemError, 3u);  // ERROR_PATH_NOT_FOUND
#else
    EXPECT_EQ(run.report.systemError, static_cast<uint32_t>(ENOENT));
#endif
}

#ifndef _WIN32
namespace {

struct LimitedRun {
    int result;
    EntryStatus firstStatus;
    size_t statuses;
    uint32_t systemError;
    bool fileLeft;
};

// Extracts every entry to dir/<index>.out in a child process whose files may
// not grow past `limit` bytes (SIGXFSZ ignored, so writes past it fail with
// EFBIG as on a full disk).
LimitedRun ExtractUnderFileSizeLimit(const TempDir& dir, const std::string& archive, rlim_t limit, bool keepGoing) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit r = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        EngineRun run;
        run.firstCall = WriteAll(dir);
        ExtractObserver observer = {};
        observer.keepGoing = keepGoing;
        LimitedRun out = {};
        out.result = run.Run(archive, &observer);
        out.firstStatus = run.statuses.empty() ? ENTRY_NOT_CHECKED : run.statuses[0].second;
        out.statuses = run.statuses.size();
        out.systemError = run.report.systemError;
        out.fileLeft = FileExists(dir.File("0.out"));
        const bool sent = write(pipeEnds[1], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
        _exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    LimitedRun out = {};
    out.result = -100;
    if (read(pipeEnds[0], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) out.result = -100;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return out;
}

}  // namespace

TEST(Extract, OutputThatCannotBeWrittenWholeFailsAndIsDeleted) {
    const struct {
        const char* what;
        size_t size;
        rlim_t limit;
    } cases[] = {
        {"a write fails", 100000, 16384},
        // The chunks before the last are written through; the last 100 bytes
        // wait in the stream's buffer until the flush. Before the fix the
        // close that wrote them failed unnoticed and the cut file was kept.
        {"only the flush fails", 65536 + 100, 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path =
            ArchiveIn(dir, ArchiveWriter().AddStored("big", RandomBytes(c.size, 3)).AddStored("small", kAlpha));
        LimitedRun run = ExtractUnderFileSizeLimit(dir, path, c.limit, false);
        EXPECT_EQ(run.result, EXTRACT_WRITE_FAILED);
        EXPECT_EQ(run.firstStatus, ENTRY_WRITE_FAILED);
        EXPECT_EQ(run.systemError, static_cast<uint32_t>(EFBIG));
        EXPECT_FALSE(run.fileLeft);
        EXPECT_EQ(run.statuses, 1u);  // the run ends there
        // Going on past failures, the next entry is still written.
        run = ExtractUnderFileSizeLimit(dir, path, c.limit, true);
        EXPECT_EQ(run.result, EXTRACT_OK);
        EXPECT_EQ(run.firstStatus, ENTRY_WRITE_FAILED);
        EXPECT_EQ(run.statuses, 2u);
        EXPECT_FALSE(run.fileLeft);
        EXPECT_EQ(ReadFileBytes(dir.File("1.out")), kAlpha);
    }
}
#endif

TEST(Extract, WrittenFilesGetTheirTimeAndAttributes) {
    TempDir dir;
    TestEntry readOnly;
    readOnly.name = "ro";
    readOnly.data = kAlpha;
    readOnly.attributes = 0x21;
    readOnly.dosDateTime =
        (uint32_t(45) << 25) | (3u << 21) | (9u << 16) | (14u << 11) | (30u << 5) | 10u;  // 2025-03-09 14:30:20
    TestEntry badDate;
    badDate.name = "baddate";
    badDate.data = kBeta;
    badDate.dosDateTime = (uint32_t(45) << 25) | (13u << 21) | (40u << 16);  // month 13, day 40
    const std::string path = ArchiveIn(dir, ArchiveWriter().Add(readOnly).Add(badDate));
    const auto before = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    EngineRun run;
    run.firstCall = WriteAll(dir);
    ASSERT_EQ(run.Run(path), EXTRACT_OK);

    // The stored time is local time: compare with the same moment made by mktime.
    struct tm t = {};
    t.tm_year = 125;
    t.tm_mon = 2;
    t.tm_mday = 9;
    t.tm_hour = 14;
    t.tm_min = 30;
    t.tm_sec = 20;
    t.tm_isdst = -1;
    const time_t expected = mktime(&t);
    const auto written = fs::last_write_time(dir.File("0.out"));
    const auto writtenSys = std::chrono::time_point_cast<std::chrono::seconds>(
        written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    EXPECT_NEAR(double(std::chrono::system_clock::to_time_t(writtenSys)), double(expected), 2.0);
    const fs::perms perms = fs::status(dir.File("0.out")).permissions();
    EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none);
    // An invalid stored date leaves the time the file system gave the file.
    EXPECT_GT(fs::last_write_time(dir.File("1.out")), before);
    EXPECT_NE(fs::status(dir.File("1.out")).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST(Extract, ObserverCanTestEverythingAndKeepGoing) {
    TempDir dir;
    TestEntry bad;
    bad.name = "bad";
    bad.data = kAlpha;
    bad.overrideCrc = true;
    bad.crc = 1;
    TestEntry old;
    old.name = "old";
    old.data = kAlpha;
    old.method = 0x33;
    old.unpackVersion = 15;
    old.usePacked = true;
    old.packed = BytesOf("whatever");
    const std::string path =
        ArchiveIn(dir, ArchiveWriter().Add(bad).Add(old).AddDirectory("d").AddStored("good", kBeta));
    EngineRun run;
    run.firstCall = [](std::string& name, uint32_t) {
        name.clear();
        return 0;
    };
    ExtractObserver observer = {};
    observer.verifySkipped = true;
    observer.keepGoing = true;
    EXPECT_EQ(run.Run(path, &observer), EXTRACT_OK);
    ASSERT_EQ(run.statuses.size(), 4u);
    EXPECT_EQ(run.statuses[0].second, ENTRY_BAD_CRC);
    EXPECT_EQ(run.statuses[1].second, ENTRY_UNSUPPORTED_METHOD);
    EXPECT_EQ(run.statuses[2].second, ENTRY_NOT_CHECKED);
    EXPECT_EQ(run.statuses[3].second, ENTRY_OK);
    EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), "archive.rar");
}

#ifdef _WIN32
TEST(Extract, OthersMayReadButNotWriteTheOpenArchive) {
    TempDir dir;
    const std::string path = ArchiveIn(dir, ArchiveWriter().AddStored("a", kAlpha));
    EngineRun run;
    bool canRead = false, canWrite = true;
    run.firstCall = [&](std::string& name, uint32_t) {
        FILE* reader = fopen(path.c_str(), "rb");
        canRead = reader != nullptr;
        if (reader) fclose(reader);
        FILE* writer = fopen(path.c_str(), "r+b");
        canWrite = writer != nullptr;
        if (writer) fclose(writer);
        name.clear();
        return 0;
    };
    EXPECT_EQ(run.Run(path), EXTRACT_OK);
    EXPECT_TRUE(canRead);
    EXPECT_FALSE(canWrite);
}
#endif

namespace {

// Outputs the caller makes itself (ExtractObserver::openOutput): each entry
// goes into memory under the path its first call left, and opening or
// writing can be made to fail with a system code.
struct CallerOutputs {
    const TempDir* folder;
    std::map<std::string, Bytes> written;
    std::vector<EntryStatus> statuses;
    uint32_t openFailure = 0;
    uint32_t writeFailure = 0;
    std::string current;
};

int NameInFolder(char* name, const uint8_t* data, uint32_t, void* user) {
    if (data) return 0;
    const std::string path = static_cast<CallerOutputs*>(user)->folder->File(name);
    snprintf(name, kNameBufferSize, "%s", path.c_str());
    return 0;
}

uint32_t WriteToMemory(void* context, const uint8_t* data, uint32_t n, uint32_t* systemError) {
    CallerOutputs* outputs = static_cast<CallerOutputs*>(context);
    if (outputs->writeFailure) {
        *systemError = outputs->writeFailure;
        return 0;
    }
    outputs->written[outputs->current].insert(outputs->written[outputs->current].end(), data, data + n);
    return n;
}

bool OpenInMemory(const char* name, const FileHeader*, void* user, OutputSink* sink, uint32_t* systemError) {
    CallerOutputs* outputs = static_cast<CallerOutputs*>(user);
    if (outputs->openFailure) {
        *systemError = outputs->openFailure;
        return false;
    }
    outputs->current = name;
    outputs->written[name];
    *sink = OutputSink{WriteToMemory, outputs};
    return true;
}

void NoteStatus(const FileHeader*, const char*, EntryStatus status, void* user) {
    static_cast<CallerOutputs*>(user)->statuses.push_back(status);
}

int ExtractToCaller(const std::string& archive, CallerOutputs* outputs, ExtractReport* report) {
    ExtractObserver observer = {};
    observer.onEntryDone = NoteStatus;
    observer.openOutput = OpenInMemory;
    return ExtractArchiveObserved(archive.c_str(), NameInFolder, outputs, &observer, report);
}

}  // namespace

// The caller's outputs get every byte, and the engine makes, removes and
// touches no file by name: not for a good entry, nor for one that fails.
TEST(Extract, CallerMadeOutputsAreLeftToTheCaller) {
    TempDir dir;
    TestEntry bad;
    bad.name = "bad";
    bad.data = kAlpha;
    bad.overrideCrc = true;
    bad.crc = 0x12345678;
    const std::string path = ArchiveIn(dir, ArchiveWriter().AddStored("good", kBeta).Add(bad));
    WriteFileBytes(dir.File("bad"), kBeta);  // a file of the failing entry's name stays as it was
    CallerOutputs outputs;
    outputs.folder = &dir;
    ExtractReport report = {};
    EXPECT_EQ(ExtractToCaller(path, &outputs, &report), EXTRACT_BAD_CRC);
    EXPECT_EQ(outputs.written[dir.File("good")], kBeta);
    EXPECT_EQ(outputs.written[dir.File("bad")], kAlpha);
    EXPECT_EQ(outputs.statuses, (std::vector<EntryStatus>{ENTRY_OK, ENTRY_BAD_CRC}));
    EXPECT_FALSE(FileExists(dir.File("good")));
    EXPECT_EQ(ReadFileBytes(dir.File("bad")), kBeta);
}

TEST(Extract, CallerOutputFailuresCarryTheSystemsCode) {
    const struct {
        const char* what;
        uint32_t openFailure, writeFailure;
        int result;
        EntryStatus status;
    } cases[] = {
        {"the output cannot be made", 5, 0, EXTRACT_CREATE_FAILED, ENTRY_CREATE_FAILED},
        {"a write fails", 0, 112, EXTRACT_WRITE_FAILED, ENTRY_WRITE_FAILED},
    };
    TempDir dir;
    const std::string path = ArchiveIn(dir, ArchiveWriter().AddStored("a", kAlpha).AddStored("b", kBeta));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CallerOutputs outputs;
        outputs.folder = &dir;
        outputs.openFailure = c.openFailure;
        outputs.writeFailure = c.writeFailure;
        ExtractReport report = {};
        EXPECT_EQ(ExtractToCaller(path, &outputs, &report), c.result);
        EXPECT_EQ(outputs.statuses, std::vector<EntryStatus>{c.status});
        EXPECT_EQ(report.systemError, c.openFailure + c.writeFailure);
    }
}

// A run over a stream the caller holds reads the file that stream opened,
// from its start, whatever has become of the file's name since; the stream
// stays open for the next run.
TEST(Extract, RunsOverAStreamTheCallerHolds) {
    TempDir dir;
    const std::string path = ArchiveIn(dir, ArchiveWriter().AddStored("first", kAlpha));
    Stream held = OpenArchiveShared(path.c_str());
    ASSERT_NE(held, nullptr);
#ifndef _WIN32
    // Renamed and another archive put under its name while it is held.
    fs::rename(path, dir.File("renamed.rar"));
    ArchiveWriter().AddStored("other", kBeta).WriteTo(path);
#endif
    for (int pass = 0; pass < 2; ++pass) {
        SeekStream(held, 5, SEEK_FROM_START);  // wherever the caller left it
        std::vector<std::string> names;
        auto record = [](char* name, const uint8_t* data, uint32_t, void* user) {
            if (!data) static_cast<std::vector<std::string>*>(user)->push_back(name);
            SkipEntry(name);
            return 0;
        };
        EXPECT_EQ(ExtractArchiveFromStream(held, record, &names, nullptr, nullptr), EXTRACT_OK);
        EXPECT_EQ(names, std::vector<std::string>{"first"});
    }
    CloseStream(held);
    ExtractReport report = {};
    EXPECT_EQ(ExtractArchiveFromStream(nullptr, NameInFolder, nullptr, nullptr, &report), EXTRACT_BAD_ARCHIVE);
    EXPECT_EQ(report.badArchiveReason, BAD_ARCHIVE_OPEN_FAILED);
}

// A memory entry past the limit: the caller gets the first bytes, and the
// bytes behind them still count for the checksum.
TEST(Extract, MemoryLimitKeepsTheFirstBytesAndChecksEverything) {
    TempDir dir;
    TestEntry damaged;
    damaged.name = "damaged";
    damaged.data = kBeta;
    damaged.overrideCrc = true;
    damaged.crc = 0x12345678;
    const std::string path = ArchiveIn(dir, ArchiveWriter().AddStored("long", kBeta).Add(damaged));
    ExtractObserver limited = {};
    limited.memoryLimit = 5;
    EngineRun run;
    run.firstCall = [](std::string& name, uint32_t) {
        name = "\x01";
        return 0;
    };
    EXPECT_EQ(run.Run(path, &limited), EXTRACT_BAD_CRC);
    ASSERT_EQ(run.calls.size(), 3u);             // long x2, damaged x1
    EXPECT_EQ(run.calls[0].size, kBeta.size());  // the first call still tells the whole size
    EXPECT_EQ(run.calls[1].size, 5u);
    EXPECT_EQ(run.calls[1].data, Bytes(kBeta.begin(), kBeta.begin() + 5));
    EXPECT_TRUE(run.calls[1].nulAfterData);
}
