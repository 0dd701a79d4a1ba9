// Our uninstaller in the packed product: added as UnInst.exe when the
// product has none, with the data it removes by; the product's own always
// wins; setupkit pack finds the one that matches the stub.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/checksum.h"
#include "pack_support.h"
#include "packer/pe_image.h"
#include "packer/stub_check.h"
#include "packer/uninstaller_entry.h"
#include "samples/knotes/knotes_ids.h"
#include "setup/core/prescan.h"
#include "setup/core/state.h"
#include "setup/core/uninstall_data.h"
#include "tools/commands.h"
#include "tools/shipped_files.h"

namespace fs = std::filesystem;

namespace {

// A product with both editions, languages and files the setup never
// installs (INF, deeper folders).
const std::vector<TestFile> kProduct = {
    {"NOTES.INF", BytesOf("[Setup]\r\nID=KNO\r\nGroup=Kelmora Notes\r\n")},
    {"FILE_ID.DIZ", BytesOf("Kelmora Notes Version 2.1\r\n")},
    {"Notes_US.LNG", BytesOf("[Names]\r\nLanguage=English\r\n")},
    {"Notes_FR.LNG", BytesOf("[Names]\r\nLanguage=Francais\r\n")},
    {"ReadMe.txt", BytesOf("read me")},
    {"xp\\KNotes.exe", BytesOf("xp program")},
    {"xp\\NotesEd.dll", BytesOf("xp library")},
    {"9x\\KNotes.exe", BytesOf("9x program")},
    {"9x\\Notes9x.dll", BytesOf("9x only")},
    {"xp\\sub\\deep.txt", BytesOf("never installed")},
    {"docs\\UnInst.exe", BytesOf("never installed either")},
};

struct Packed {
    TempDir dir;
    PackResult result = PACK_OK;
    PackReport report;
    Unpacked unpacked;
};

// Without an uninstaller, the command's warning for a product that lacks one.
constexpr char kMissing[] = "our uninstaller is missing";

void Pack(const std::vector<TestFile>& files, const Bytes* uninstaller, Packed* p, const Bytes* stub = nullptr) {
    const fs::path product = p->dir.path() / "product";
    WriteProduct(product, files);
    PackOptions options;
    options.productDir = product;
    options.output = p->dir.path() / "out.exe";
    if (uninstaller) {
        options.uninstaller = p->dir.path() / "uninst-x64.exe";
        WritePath(options.uninstaller, *uninstaller);
    } else {
        options.uninstallerMissing = kMissing;
    }
    if (stub) {
        options.stub = p->dir.path() / "setup-x86.exe";
        WritePath(options.stub, *stub);
    }
    p->result = PackProduct(options, &p->report);
    if (p->result == PACK_OK) p->unpacked = UnpackToMemory(p->dir.File("out.exe"));
}

const Bytes* Entry(const Packed& p, const std::string& name) {
    for (const TestFile& f : p.unpacked.entries)
        if (f.name == name) return &f.data;
    return nullptr;
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

std::set<fs::path> TemporaryUninstallers() {
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().rfind("setupkit-UnInst-", 0) == 0) found.insert(entry.path());
    return found;
}

}  // namespace

TEST(Uninstaller, AddedWithWhatTheSetupMayInstall) {
    const Bytes program = FakeProgram(PE_MACHINE_AMD64, 0xCC);
    Packed p;
    {
        const TempDir temp;
        const ScopedTempFolder scoped(temp.path());
        Pack(kProduct, &program, &p);
        EXPECT_TRUE(TemporaryUninstallers().empty());  // the copy with the data is gone again
    }
    ASSERT_EQ(p.result, PACK_OK);
    EXPECT_TRUE(p.report.uninstallerAdded);
    ASSERT_EQ(p.report.notes.size(), 1u);
    EXPECT_NE(p.report.notes[0].find("UnInst.exe"), std::string::npos);
    EXPECT_FALSE(AnyContains(p.report.warnings, "installs no UnInst.exe"));

    const Bytes* added = Entry(p, "UnInst.exe");
    ASSERT_NE(added, nullptr);
    ASSERT_GT(added->size(), program.size() + UNINSTALL_FOOTER_SIZE);
    EXPECT_TRUE(std::equal(program.begin(), program.end(), added->begin()));  // the image unchanged
    const uint32_t size = UninstallPayloadSize(added->data() + added->size() - UNINSTALL_FOOTER_SIZE, added->size());
    ASSERT_EQ(size, added->size() - program.size() - UNINSTALL_FOOTER_SIZE);
    UninstallData data;
    ASSERT_EQ(ParseUninstallPayload(reinterpret_cast<const char*>(added->data()) + program.size(), size, &data), 1);
    EXPECT_STREQ(data.productId, "KNO");
    EXPECT_STREQ(data.groupName, "Kelmora Notes");
    EXPECT_STREQ(data.windowClass, "Kelmora Notes");  // no "Class": the setup closes windows of the group's name
    EXPECT_STREQ(data.installLocationKey, "Software\\Kelmora");
    EXPECT_STREQ(data.uninstallKey, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelmora Notes");
    std::vector<std::string> names;
    for (const char* n = data.names; *n; n = NextUninstallName(n)) {
        names.push_back(n);
        // Each name with the versions of its file in the setup, by size and
        // CRC-32: KNotes.exe of either edition; ours, which cannot hold its
        // own, with none.
        SCOPED_TRACE(n);
        std::vector<const TestFile*> sources;
        for (const TestFile& f : kProduct)
            if (f.name == n || f.name == std::string("xp\\") + n || f.name == std::string("9x\\") + n)
                sources.push_back(&f);
        EXPECT_EQ(UninstallVersionCount(n), sources.size());
        for (const TestFile* f : sources) {
            const uint32_t crc = Crc32(f->data.data(), f->data.size());
            EXPECT_TRUE(IsUninstallVersion(n, f->data.size(), &crc)) << f->name;
        }
    }
    // Both editions, every language, in archive order; KNotes.exe once.
    EXPECT_EQ(names, (std::vector<std::string>{"FILE_ID.DIZ", "Notes_FR.LNG", "Notes_US.LNG", "UnInst.exe",
                                               "ReadMe.txt", "Notes9x.dll", "KNotes.exe", "NotesEd.dll"}));
}

// Nothing would register an uninstaller for a product without a group
// name, nor for an archive alone (setupkit pack leaves it out then unless
// --uninstaller names one): none is added, and a note says why.
TEST(Uninstaller, NoneWhereNothingWouldRegisterIt) {
    const Bytes program = FakeProgram(PE_MACHINE_AMD64, 0xCC);
    std::vector<TestFile> files;
    for (const TestFile& f : kProduct)
        if (f.name != "NOTES.INF" && f.name != "FILE_ID.DIZ") files.push_back(f);
    files.push_back({"NOTES.INF", BytesOf("[Setup]\r\nID=KNO\r\n")});
    Packed p;
    Pack(files, &program, &p);
    ASSERT_EQ(p.result, PACK_OK);
    EXPECT_FALSE(p.report.uninstallerAdded);
    EXPECT_EQ(Entry(p, "UnInst.exe"), nullptr);
    EXPECT_TRUE(AnyContains(p.report.notes, "no group name")) << (p.report.notes.empty() ? "" : p.report.notes[0]);

    TempDir dir;
    const fs::path product = dir.path() / "product";
    WriteProduct(product, kProduct);
    const std::string archive = (dir.path() / "out.rar").string();
    std::vector<std::string> args = {product.string(), "-o", archive, "--archive-only"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunPack(static_cast<int>(argv.size()), argv.data()), EXIT_SUCCESS_ALL);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("note: an archive alone is no product a setup registers"), std::string::npos) << log;
    const Unpacked unpacked = UnpackToMemory(archive);
    for (const TestFile& f : unpacked.entries) EXPECT_NE(f.name, "UnInst.exe");
}

TEST(Uninstaller, TheProductsOwnAlwaysWins) {
    const Bytes program = FakeProgram(PE_MACHINE_AMD64, 0xCC);
    for (const char* own : {"UnInst.exe", "uninst.EXE", "xp\\UnInst.exe", "9x\\UNINST.EXE"}) {
        for (const Bytes* ours : {&program, static_cast<const Bytes*>(nullptr)}) {
            SCOPED_TRACE(std::string(own) + (ours ? " with ours" : " without ours"));
            std::vector<TestFile> files = kProduct;
            files.push_back({own, BytesOf("the vendor's own")});
            Packed p;
            Pack(files, ours, &p);
            ASSERT_EQ(p.result, PACK_OK);
            EXPECT_FALSE(p.report.uninstallerAdded);
            EXPECT_TRUE(p.report.notes.empty());
            EXPECT_FALSE(AnyContains(p.report.warnings, kMissing));
            EXPECT_EQ(p.unpacked.entries.size(), files.size());
            ASSERT_NE(Entry(p, own), nullptr);
            EXPECT_EQ(*Entry(p, own), BytesOf("the vendor's own"));
        }
    }
    // Without one of either, the setup's uninstall entry would point to a
    // missing UnInst.exe: refused, and nothing is written. Before, a warning
    // and a setup with that entry.
    Packed p;
    Pack(kProduct, nullptr, &p);
    EXPECT_EQ(p.result, PACK_REFUSED);
    EXPECT_TRUE(AnyContains(p.report.errors, kMissing));
    EXPECT_FALSE(fs::exists(p.dir.File("out.exe")));
    // A product without a group name gets no uninstall entry: nothing is missing.
    std::vector<TestFile> unnamed;
    for (const TestFile& f : kProduct)
        if (f.name != "FILE_ID.DIZ" && f.name.find(".INF") == std::string::npos) unnamed.push_back(f);
    Packed q;
    Pack(unnamed, nullptr, &q);
    EXPECT_EQ(q.result, PACK_OK);
    EXPECT_TRUE(q.report.errors.empty());
}

TEST(Uninstaller, RefusesWhatIsNoUninstallerAsBuilt) {
    const Bytes text = BytesOf("MZ but nothing behind it");
    Bytes packedBefore = FakeProgram(PE_MACHINE_AMD64, 0xCC);
    const Bytes trailer = UninstallTrailer(UninstallFacts{"KNO", "Group", "Class", "Key", "", {{"a.txt", {{1, 2}}}}});
    packedBefore.insert(packedBefore.end(), trailer.begin(), trailer.end());
    // One packed before the files had versions (format 1).
    Bytes packedLongBefore = FakeProgram(PE_MACHINE_AMD64, 0xCC);
    const std::string oldTrailer =
        std::string("KNO\0Group\0Class\0Key\0\0a.txt\0\0", 28) + std::string("\x1C\0\0\0SKUNINS1", 12);
    packedLongBefore.insert(packedLongBefore.end(), oldTrailer.begin(), oldTrailer.end());
    for (const Bytes* bad : std::vector<const Bytes*>{&text, &packedBefore, &packedLongBefore}) {
        Packed p;
        Pack(kProduct, bad, &p);
        EXPECT_EQ(p.result, PACK_REFUSED);
        ASSERT_EQ(p.report.errors.size(), 1u);
        EXPECT_NE(p.report.errors[0].find("uninst-x64.exe"), std::string::npos) << p.report.errors[0];
        EXPECT_FALSE(fs::exists(p.dir.path() / "out.exe"));
    }
    // An uninstaller for another processor than the stub's: packed, with a warning.
    const Bytes program = FakeProgram(PE_MACHINE_AMD64, 0xCC);
    const Bytes stub = FakeProgram(PE_MACHINE_I386, 0x11);
    Packed p;
    Pack(kProduct, &program, &p, &stub);
    ASSERT_EQ(p.result, PACK_OK);
    EXPECT_TRUE(AnyContains(p.report.warnings, "built for x86_64, the stub for i686"));
}

TEST(Uninstaller, PeMachineReadsTheFileHeader) {
    const Bytes amd64 = FakeProgram(PE_MACHINE_AMD64, 0);
    EXPECT_EQ(PeMachine(amd64.data(), amd64.size()), PE_MACHINE_AMD64);
    Bytes shortened(amd64.begin(), amd64.begin() + 0x85);  // ends inside the machine field
    EXPECT_EQ(PeMachine(shortened.data(), shortened.size()), 0);
    Bytes farOff = amd64;
    farOff[0x3D] = 0x7F;  // e_lfanew beyond the file
    EXPECT_EQ(PeMachine(farOff.data(), farOff.size()), 0);
    const Bytes text = BytesOf("plain text, no program at all, long enough for a DOS header's fields .....");
    EXPECT_EQ(PeMachine(text.data(), text.size()), 0);
}

namespace {

int RunPackCommand(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    return RunPack(static_cast<int>(argv.size()), argv.data());
}

// Runs in a folder whose dist/ holds both uninstallers, told apart by their
// machine field, as `make dist` leaves them: a folder the tool is run from,
// not the tool's own.
struct DistFolder {
    TempDir dir;
    fs::path previous = fs::current_path();
    DistFolder() {
        fs::create_directories(dir.path() / "dist");
        WritePath(dir.path() / "dist" / "uninst-x64.exe", FakeProgram(PE_MACHINE_AMD64, 0x64));
        WritePath(dir.path() / "dist" / "uninst-x86.exe", FakeProgram(PE_MACHINE_I386, 0x86));
        WritePath(dir.path() / "x86-stub.exe", MinimalProgram(false, kStubResourceName, kStubResourceText));
        // A group name: a product without one gets no uninstaller.
        WriteProduct(dir.path() / "product", {{"NOTES.INF", BytesOf("[Setup]\r\nGroup=Kelmora Notes\r\n")},
                                              {"KNotes.exe", BytesOf("program")}});
        fs::current_path(dir.path());
    }
    ~DistFolder() { fs::current_path(previous); }
    uint16_t AddedMachine(const std::string& out) const {
        for (const TestFile& f : UnpackToMemory(dir.File(out)).entries)
            if (f.name == "UnInst.exe") return PeMachine(f.data.data(), f.data.size());
        return 0;
    }
};

}  // namespace

TEST(Uninstaller, ChosenForTheStubsProcessor) {
    DistFolder d;
    EXPECT_STREQ(OurUninstallerNameFor(fs::path()), "uninst-x64.exe");
    EXPECT_STREQ(OurUninstallerNameFor("x86-stub.exe"), "uninst-x86.exe");
    EXPECT_STREQ(OurUninstallerNameFor("dist/uninst-x64.exe"), "uninst-x64.exe");
    EXPECT_EQ(
        RunPackCommand({"product", "-o", "c.rar", "--archive-only", "--uninstaller", "dist/uninst-x86.exe", "--quiet"}),
        EXIT_SUCCESS_ALL);
    EXPECT_EQ(d.AddedMachine("c.rar"), PE_MACHINE_I386);
    EXPECT_EQ(RunPackCommand({"product", "-o", "d.rar", "--archive-only", "--no-uninstaller", "--quiet"}),
              EXIT_SUCCESS_ALL);
    EXPECT_EQ(d.AddedMachine("d.rar"), 0);
    EXPECT_EQ(RunPackCommand({"product", "-o", "e.rar", "--archive-only", "--no-uninstaller", "--uninstaller",
                              "dist/uninst-x86.exe"}),
              EXIT_USAGE);
    EXPECT_EQ(RunPackCommand({"product", "-o", "e.rar", "--archive-only", "--uninstaller"}), EXIT_USAGE);
}

// Before, a dist/ of the current folder supplied the default stub and
// uninstaller: whoever could write there chose every customer's setup.
TEST(Uninstaller, TheDefaultNeverComesFromTheCurrentFolder) {
    DistFolder d;
    EXPECT_EQ(RunPackCommand({"product", "-o", "a.rar", "--archive-only", "--quiet"}), EXIT_SUCCESS_ALL);
    EXPECT_EQ(d.AddedMachine("a.rar"), 0) << "an uninstaller was taken from ./dist";
    WritePath(d.dir.path() / "dist" / "setup-x64.exe", MinimalProgram(true, kStubResourceName, kStubResourceText));
    EXPECT_EQ(RunPackCommand({"product", "-o", "b.exe", "--quiet"}), EXIT_USAGE) << "a stub was taken from ./dist";
    EXPECT_FALSE(fs::exists(d.dir.path() / "b.exe"));
}

// The plan counts ours at the size the setup installs it, built as the pack
// builds it (the image with the product's identity and data): its
// EstimatedSize is that of a product that brings that very file as its own.
// What the pack refuses as ours, the plan refuses too.
TEST(Uninstaller, ThePlanCountsOursAsThePackAddsIt) {
    TempDir dir;
    const fs::path ours = dir.path() / "uninst-x64.exe";
    WritePath(ours, MinimalProgram(true, "OURS", "our uninstaller"));  // a KiB, beside the product's few bytes
    const auto command = [&](const std::vector<TestFile>& files, const char* folder, std::vector<std::string> args,
                             int* status) {
        const fs::path product = dir.path() / folder;
        WriteProduct(product, files);
        args.insert(args.begin(), product.string());
        for (const std::string& a : {std::string("--uninstaller"), ours.string(), std::string("--quiet")})
            args.push_back(a);
        testing::internal::CaptureStdout();
        *status = RunPackCommand(args);
        return testing::internal::GetCapturedStdout();
    };
    const auto estimatedSize = [](const std::string& plan) {
        const size_t at = plan.find("EstimatedSize = ");
        return at == std::string::npos ? "no EstimatedSize in:\n" + plan : plan.substr(at, plan.find('\n', at) - at);
    };
    int status = 0;
    const std::string archive = dir.File("product.rar");
    command(kProduct, "packed", {"-o", archive, "--archive-only"}, &status);
    ASSERT_EQ(status, EXIT_SUCCESS_ALL);
    std::vector<TestFile> withItsOwn = kProduct;
    for (const TestFile& f : UnpackToMemory(archive).entries)
        if (f.name == "UnInst.exe") withItsOwn.push_back(f);
    ASSERT_EQ(withItsOwn.size(), kProduct.size() + 1);

    const std::string withOurs = command(kProduct, "with-ours", {"--plan"}, &status);
    EXPECT_EQ(status, EXIT_SUCCESS_ALL);
    const std::string own = command(withItsOwn, "with-its-own", {"--plan"}, &status);
    EXPECT_EQ(status, EXIT_SUCCESS_ALL);
    EXPECT_EQ(estimatedSize(withOurs), estimatedSize(own)) << withOurs;

    WritePath(ours, BytesOf("MZ but nothing behind it"));
    testing::internal::CaptureStderr();
    command(kProduct, "refused", {"--plan"}, &status);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, EXIT_ENTRY_FAILED);
    EXPECT_NE(log.find("uninst-x64.exe: not a Windows program"), std::string::npos) << log;
}

TEST(ShippedFiles, OnlyBesideTheProgram) {
    TempDir d;
    fs::create_directories(d.path() / "tool");
    fs::create_directories(d.path() / "dist");
    WritePath(d.path() / "dist" / "setup-x64.exe", BytesOf("in dist"));
    WritePath(d.path() / "setup-x64.exe", BytesOf("in the current folder"));
    const fs::path previous = fs::current_path();
    fs::current_path(d.path());
    EXPECT_EQ(LocateShippedFileFrom(d.path() / "tool", "setup-x64.exe"), fs::path());
    EXPECT_EQ(LocateShippedFileFrom(fs::path(), "setup-x64.exe"), fs::path());
    WritePath(d.path() / "tool" / "setup-x64.exe", BytesOf("beside"));
    EXPECT_EQ(LocateShippedFileFrom(d.path() / "tool", "setup-x64.exe"), d.path() / "tool" / "setup-x64.exe");
    EXPECT_EQ(LocateShippedFileFrom(d.path() / "tool", "uninst-x64.exe"), fs::path());
    fs::current_path(previous);
    // The running test program's own folder holds the test program.
    EXPECT_TRUE(fs::is_directory(RunningProgramFolder()));
    EXPECT_FALSE(RunningProgramFolder().empty());
}

TEST(SampleProduct, TheInfClassIsTheProgramsWindowClass) {
    const std::string inf = std::string(SETUPKIT_SOURCE_DIR) + "/samples/product/NOTES.INF";
    const Bytes bytes = ReadFileBytes(inf);
    ASSERT_FALSE(bytes.empty()) << inf;
    SetupState state;
    ResetSetupState(&state);
    ReadInfFile(&state, std::string(bytes.begin(), bytes.end()).c_str());
    EXPECT_STREQ(state.windowClass, KNOTES_WINDOW_CLASS);
}

TEST(SampleProduct, PacksWithoutAWarning) {
    const fs::path product = fs::u8path(SETUPKIT_SAMPLE_PRODUCT_DIR);
    if (!fs::is_directory(product)) SKIP_UNLESS_CI(product.u8string() + " is missing: 'make product' builds it");
    TempDir dir;
    PackOptions options;
    options.productDir = product;
    options.output = dir.path() / "Setup.rar";
    options.uninstaller = dir.path() / "uninst-x64.exe";
    WritePath(options.uninstaller, FakeProgram(PE_MACHINE_AMD64, 0xCC));
    PackReport report;
    ASSERT_EQ(PackProduct(options, &report), PACK_OK);
    EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
    EXPECT_TRUE(report.uninstallerAdded);
    std::set<std::string> names;
    for (const TestFile& f : UnpackToMemory(dir.File("Setup.rar")).entries) names.insert(f.name);
    for (const char* name : {"NOTES.INF", "FILE_ID.DIZ", "Notes_US.LNG", "Notes_DE.LNG", "Notes_IT.LNG", "Notes_FR.LNG",
                             "ReadMe.txt", "License.txt", "SETUP.ICO", "UnInst.exe", "xp\\KNotes.exe",
                             "xp\\NotesEd.dll", "9x\\KNotes.exe", "9x\\NotesEd.dll"})
        EXPECT_EQ(names.count(name), 1u) << name;
    EXPECT_EQ(names.size(), 14u);
}
