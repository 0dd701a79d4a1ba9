#include "packer/pack_product.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>

#include "compressor/encoder.h"
#include "engine/checksum.h"
#include "engine/extract.h"
#include "packer/container_writer.h"
#include "packer/exclusive_file.h"
#include "packer/incompressible_files.h"
#include "packer/setup_seal.h"
#include "packer/stored_names.h"
#include "packer/stub_check.h"
#include "packer/uninstaller_entry.h"
#include "packer/winget_manifest.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kReadChunk = 1u << 20;
// Archive positions are signed 32-bit in the engine.
constexpr uint64_t kMaxOutputBytes = (uint64_t{1} << 31) - 1;

std::string Shown(const fs::path& p) { return p.u8string(); }

// A file this run created (path is set only once it has been): removed
// unless the run got through.
struct PartFile {
    fs::path path;
    FILE* file = nullptr;
    bool keep = false;
    PartFile() = default;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile() {
        if (file) fclose(file);
        if (keep || path.empty()) return;
        std::error_code ec;
        fs::remove(path, ec);
    }
};

struct EntryState {
    const ProductFile* file;
    EntryHeader header;
    uint64_t headerOffset = 0;
    bool headerWritten = false;
    bool fed = false;  // all its bytes went to the encoder; crc and size are final
};

struct ArchiveWriter {
    FILE* out = nullptr;  // the part file's, which owns it
    uint64_t next = 0;    // where out's next write lands
    uint64_t position = 0;
    std::vector<EntryState> entries;
    size_t delivering = 0;  // the entry the encoder's next bytes belong to
    bool solid = false;
    bool failed = false;
    bool inputFailed = false;
    std::string error;

    void Fail(const std::string& message) {
        if (!failed) error = message;
        failed = true;
    }

    // Offsets stay below 2 GiB (Append refuses more), which fseek reaches.
    // Appends go on where the last write ended without a seek, which would
    // hand the buffer to the system each time.
    void WriteAt(uint64_t offset, const uint8_t* data, size_t n) {
        if (failed) return;
        const bool placed = offset == next || fseek(out, static_cast<long>(offset), SEEK_SET) == 0;
        if (!placed || fwrite(data, 1, n, out) != n) Fail("cannot write the output");
        next = offset + n;
    }

    void Append(const uint8_t* data, size_t n) {
        if (position + n > kMaxOutputBytes) Fail("the output would pass 2 GiB, which the engine cannot read");
        WriteAt(position, data, n);
        position += n;
    }

    void BeginEntry(EntryState* e) {
        e->headerOffset = position;
        e->headerWritten = true;
        const std::vector<uint8_t> bytes = FileHeaderBytes(e->header);
        Append(bytes.data(), bytes.size());
    }

    void PatchHeader(const EntryState& e) {
        const std::vector<uint8_t> bytes = FileHeaderBytes(e.header);
        WriteAt(e.headerOffset, bytes.data(), bytes.size());
    }

    // Copies a file's bytes to the output; computes its CRC and size.
    bool CopyFile(const ProductFile& file, uint32_t* crc, uint64_t* size) {
        std::ifstream in(file.source, std::ios::binary);
        if (!in) return false;
        std::vector<uint8_t> chunk(kReadChunk);
        uint32_t c = 0xFFFFFFFFu;
        *size = 0;
        for (;;) {
            in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
            const size_t got = static_cast<size_t>(in.gcount());
            if (got == 0) break;
            c = UpdateCrc32(c, chunk.data(), got);
            Append(chunk.data(), got);
            *size += got;
        }
        *crc = ~c;
        return !in.bad();
    }

    // An entry that did not get smaller is stored, unless the next entry
    // depends on it.
    void StoreInstead(EntryState* e) {
        const uint32_t crc = e->header.crc;
        position = e->headerOffset + kFileHeaderFixedSize + e->header.name.size();
        uint64_t size = 0;
        uint32_t again = 0;
        if (!CopyFile(*e->file, &again, &size) || again != crc || size != e->header.unpackedSize) {
            Fail(Shown(e->file->source) + ": changed while it was packed");
            return;
        }
        e->header.method = METHOD_STORED;
        e->header.flags = FLAG_HAS_DATA;
        e->header.packedSize = e->header.unpackedSize;
        PatchHeader(*e);
    }

    void Packed(const uint8_t* data, size_t n, bool done) {
        if (delivering >= entries.size()) return Fail("internal error: packed data without an entry");
        EntryState* e = &entries[delivering];
        if (!e->headerWritten) BeginEntry(e);
        Append(data, n);
        e->header.packedSize += static_cast<uint32_t>(n);
        if (!done) return;
        if (!e->fed) return Fail("internal error: an entry ended before its data");
        if (!ContinuedByNext(delivering) && e->header.packedSize >= e->header.unpackedSize)
            StoreInstead(e);
        else
            PatchHeader(*e);
        delivering++;
    }

    // Whether the entry after index goes on from its window and tables.
    bool ContinuedByNext(size_t index) const {
        return index + 1 < entries.size() && (entries[index + 1].header.flags & FLAG_SOLID) != 0;
    }
};

void OnPacked(void* user, const uint8_t* data, size_t n, bool done) {
    static_cast<ArchiveWriter*>(user)->Packed(data, n, done);
}

// Feeds one file to the encoder, keeping its CRC and size.
bool FeedFile(LzEncoder* encoder, EntryState* e, const PackOptions& options, PackProgress* progress,
              ArchiveWriter* writer) {
    std::ifstream in(e->file->source, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> chunk(kReadChunk);
    uint32_t crc = 0xFFFFFFFFu;
    uint64_t size = 0;
    for (;;) {
        in.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        const size_t got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        size += got;
        if (size > kMaxEntryBytes) return false;
        crc = UpdateCrc32(crc, chunk.data(), got);
        FeedLzEntry(encoder, chunk.data(), got);
        progress->bytesIn += got;
        progress->bytesOut = writer->position;
        if (options.progress) options.progress(options.progressUser, *progress);
    }
    if (in.bad()) return false;
    e->header.crc = ~crc;
    e->header.unpackedSize = static_cast<uint32_t>(size);
    e->fed = true;
    return true;
}

// The engine finds the archive right behind the stub, walks every entry and
// unpacks each with the right checksum: read through the handle the output
// is written with, so what is tested is what is renamed into place.
bool VerifyWithEngine(FILE* output, uint64_t stubBytes, uint32_t entries, std::string* problem) {
    if (fflush(output) != 0) {
        *problem = "cannot write the output";
        return false;
    }
    const EngineTest run = TestWithEngine(EngineStreamOf(output));
    if (run.result != EXTRACT_OK) {
        *problem = "the engine cannot read the archive back (result " + std::to_string(run.result) + ")";
    } else if (static_cast<uint64_t>(run.archiveOffset) != stubBytes) {
        *problem =
            "the engine finds the archive at offset " + std::to_string(run.archiveOffset) + ", not behind the stub";
    } else if (run.entries != entries || run.passed != entries) {
        *problem = "the engine unpacks " + std::to_string(run.passed) + " of " + std::to_string(entries) +
                   " entries correctly";
    } else {
        return true;
    }
    return false;
}

bool Inside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    if (ec) return false;
    const fs::path b = fs::weakly_canonical(outer, ec);
    if (ec) return false;
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // a trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return true;
}

// The output as it is written: OUT.part (or, when that name is taken,
// OUT.part2 and on), removed unless the run gets through.
struct Output {
    PartFile part;
    ArchiveWriter writer;
    bool compress = false;
};

// What can be refused before anything is read.
PackResult CheckOptions(const PackOptions& options, PackReport* report) {
    if (options.level < 0 || options.level > kHighestLzLevel) {
        report->errors.push_back("level must be 0 to 5");
        return PACK_REFUSED;
    }
    if (Inside(options.output, options.productDir)) {
        report->errors.push_back(Shown(options.output) + ": the output may not lie inside the product folder");
        return PACK_REFUSED;
    }
    std::error_code ec;
    if (!fs::is_directory(options.productDir, ec)) {
        report->errors.push_back(Shown(options.productDir) + ": no such folder");
        return PACK_INPUT_FAILED;
    }
    return PACK_OK;
}

// The product's files in archive order (our uninstaller among them, written
// to *uninstallerCopy, with the product's identity), and what the setup
// would make of them.
PackResult ScanAndCheckProduct(const PackOptions& options, ProductScan* scan, ProductIdentity* identity,
                               fs::path* uninstallerCopy, PackReport* report) {
    ScanProduct(options.productDir, options.times, scan);
    if (!scan->errors.empty()) {
        report->errors = scan->errors;
        return PACK_REFUSED;
    }
    if (options.identity.give) {
        std::string error;
        const IdentityResult read =
            ReadProductIdentity(options.identity, scan->files, identity, &error, &report->warnings);
        if (read != PRODUCT_IDENTITY_OK) {
            report->errors.push_back(error);
            return read == PRODUCT_IDENTITY_UNREADABLE ? PACK_INPUT_FAILED : PACK_REFUSED;
        }
    }
    const PackResult result = AddUninstaller(options, *identity, scan, uninstallerCopy, report);
    if (result != PACK_OK) return result;
    if (options.level > 0) {
        MarkIncompressibleFiles(&scan->files);
        // In a solid archive they go ahead of the compressed files (see
        // PlanEntries); the checks see the order the archive will have.
        if (options.solid) OrderEntries(&scan->files);
    }
    const std::vector<std::string> warnings = CheckProduct(scan->files);
    report->warnings.insert(report->warnings.end(), warnings.begin(), warnings.end());
    return PACK_OK;
}

// The stub, read, given the product's identity and checked against the
// archive head that will follow it. The check runs on the stub as it is
// written: the resources the identity adds may push the archive beyond the
// engine's search.
PackResult ReadStub(const PackOptions& options, const ProductIdentity& identity, const std::vector<uint8_t>& head,
                    std::vector<uint8_t>* stub, int64_t* sealAt, PackReport* report) {
    if (options.stub.empty()) return PACK_OK;
    const std::string shown = Shown(options.stub);
    if (!ReadWholeFile(options.stub, stub)) {
        report->errors.push_back(shown + ": cannot read the stub");
        return PACK_INPUT_FAILED;
    }
    const size_t builtSize = stub->size();
    std::string problem;
    if (!GiveIdentity(identity, kSetupRole, stub, &problem)) {
        report->errors.push_back(shown + ": " + problem);
        return PACK_REFUSED;
    }
    int64_t foundAt = -1;
    const StubProblem checked = CheckStub(*stub, head, &foundAt);
    if (checked == STUB_FITS) {
        *sealAt = FindStubSeal(*stub);
        if (*sealAt == -2) {
            report->errors.push_back(shown + ": the stub carries its seal's mark more than once");
            return PACK_REFUSED;
        }
        if (*sealAt < 0)
            report->warnings.push_back(shown +
                                       ": the stub has no seal (a stub of an older setupkit): a setup made from "
                                       "it cannot tell that its archive is the one it was made with");
        return PACK_OK;
    }
    const bool given = HasIdentity(identity);
    std::string text = StubProblemText(checked, shown + (given ? " with the product's version resource and icon" : ""),
                                       stub->size(), foundAt);
    if (given && checked == STUB_TOO_LARGE)
        text += " (the stub alone has " + std::to_string(builtSize) +
                "; an icon file with fewer or smaller images, or with PNG images, takes less)";
    report->errors.push_back(text);
    return PACK_REFUSED;
}

// A stored archive's size is known before anything is written.
PackResult CheckStoredSize(const ProductScan& scan, size_t fixedBytes, PackReport* report) {
    uint64_t headerBytes = 0;
    for (const ProductFile& f : scan.files) headerBytes += kFileHeaderFixedSize + f.storedName.size();
    if (fixedBytes + headerBytes + scan.totalBytes > kMaxOutputBytes) {
        report->errors.push_back("the output would pass 2 GiB, which the engine cannot read");
        return PACK_REFUSED;
    }
    return PACK_OK;
}

// Creates OUT.part with the stub and the archive head in it.
PackResult OpenOutput(const PackOptions& options, const std::vector<uint8_t>& stub, const std::vector<uint8_t>& head,
                      Output* output, PackReport* report) {
    // A missing output folder is made; when it cannot be, the system says why.
    const fs::path folder = options.output.parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            report->errors.push_back(Shown(folder) + ": cannot create the output's folder: " + ec.message());
            return PACK_WRITE_FAILED;
        }
    }
    ArchiveWriter& writer = output->writer;
    fs::path part;
    writer.out = CreatePartFile(options.output, &part, &ec);
    if (!writer.out) {
        report->errors.push_back(Shown(part) + ": cannot create it: " + ec.message());
        return PACK_WRITE_FAILED;
    }
    output->part.path = part;
    output->part.file = writer.out;
    writer.Append(stub.data(), stub.size());
    writer.Append(head.data(), head.size());
    return PACK_OK;
}

// Every entry's header as far as it is known before its data is written.
//
// Stored entries never sit inside a solid run: an entry that follows a
// stored one starts a run of its own (no solid flag: a fresh window and its
// own tables). Our engine copies a stored entry without touching the
// decoder's window, but another reader may put the stored bytes into its
// window, or drop them from it, and would then read the solid entries after
// it against other history than the packer matched against. At a run start
// every reader clears the window, so there is nothing to disagree about.
// The product order puts the incompressible files between the descriptor
// files and the other compressed ones (OrderEntries), so a product with
// stored files has two runs: the descriptor files, which the setup's
// pre-scan reads, and after the stored entries the rest.
void PlanEntries(const ProductScan& scan, int level, ArchiveWriter* writer) {
    writer->entries.resize(scan.files.size());
    bool previousPacked = false;
    for (size_t i = 0; i < scan.files.size(); ++i) {
        EntryState& e = writer->entries[i];
        const ProductFile& file = scan.files[i];
        e.file = &file;
        e.header =
            EntryHeader{file.storedName, FLAG_HAS_DATA, 0, 0, 0, file.dosDateTime, METHOD_STORED, file.attributes};
        // An empty file needs no tables unless a solid run depends on it.
        const bool stored = level == 0 || file.incompressible || (!writer->solid && file.size == 0);
        if (!stored) {
            e.header.method = static_cast<uint8_t>(METHOD_FASTEST + level - 1);
            e.header.flags |= FLAG_WINDOW_1024K;
            if (writer->solid && previousPacked) e.header.flags |= FLAG_SOLID;
        }
        previousPacked = !stored;
    }
}

// An entry copied as it is, header first.
bool WriteStoredEntry(size_t index, const PackOptions& options, PackProgress* progress, ArchiveWriter* writer) {
    EntryState& e = writer->entries[index];
    writer->BeginEntry(&e);
    uint64_t size = 0;
    if (!writer->CopyFile(*e.file, &e.header.crc, &size) || size > kMaxEntryBytes) return false;
    e.header.unpackedSize = e.header.packedSize = static_cast<uint32_t>(size);
    e.fed = true;
    writer->PatchHeader(e);
    writer->delivering = index + 1;
    progress->bytesIn += size;
    progress->bytesOut = writer->position;
    if (options.progress) options.progress(options.progressUser, *progress);
    return true;
}

// Every entry, stored or through the encoder, in archive order.
PackResult WriteEntries(const PackOptions& options, PackProgress* progress, Output* output, PackReport* report) {
    ArchiveWriter& writer = output->writer;
    // Made at the first compressed entry: its tables take tens of MiB, which
    // a product of stored files alone should not have to fill.
    std::unique_ptr<LzEncoder, void (*)(LzEncoder*)> encoder(nullptr, DestroyLzEncoder);
    for (size_t i = 0; i < writer.entries.size() && !writer.failed; ++i) {
        EntryState& e = writer.entries[i];
        bool read = true;
        if (e.header.method == METHOD_STORED) {
            // The entries before it come out of the encoder first.
            if (encoder) FinishLzEncoder(encoder.get());
            read = WriteStoredEntry(i, options, progress, &writer);
        } else {
            if (!encoder) {
                LzEncoderSettings settings;
                settings.threads = options.threads;
                settings.segmentBytes = options.segmentBytes;
                encoder.reset(CreateLzEncoder(options.level, progress->totalIn, OnPacked, &writer, settings));
            }
            BeginLzEntry(encoder.get(), (e.header.flags & FLAG_SOLID) != 0);
            read = FeedFile(encoder.get(), &e, options, progress, &writer);
            if (read) EndLzEntry(encoder.get());
        }
        if (!read) {
            report->errors.push_back(Shown(e.file->source) + ": cannot read it");
            return PACK_INPUT_FAILED;
        }
    }
    if (encoder) FinishLzEncoder(encoder.get());
    if (!writer.failed && writer.delivering != writer.entries.size())
        writer.Fail("internal error: not every entry was written");
    if (writer.failed) {
        report->errors.push_back(Shown(options.output) + ": " + writer.error);
        return PACK_WRITE_FAILED;
    }
    return PACK_OK;
}

// Closes the archive: the end block behind the last entry, then the head
// again with the archive's length, which only now is known.
PackResult EndArchive(const PackOptions& options, size_t stubBytes, Output* output, PackReport* report) {
    ArchiveWriter& writer = output->writer;
    const std::vector<uint8_t> end = EndBlockBytes();
    writer.Append(end.data(), end.size());
    const std::vector<uint8_t> head = ArchiveHead(writer.solid, static_cast<uint32_t>(writer.position - stubBytes));
    writer.WriteAt(stubBytes, head.data(), head.size());
    if (writer.failed) {
        report->errors.push_back(Shown(options.output) + ": " + writer.error);
        return PACK_WRITE_FAILED;
    }
    return PACK_OK;
}

// The stub's seal filled in with the archive's place, length and SHA-256,
// read back from the file as it is written.
PackResult SealArchive(const PackOptions& options, int64_t sealAt, size_t stubBytes, Output* output,
                       PackReport* report) {
    if (sealAt < 0) return PACK_OK;
    ArchiveWriter& writer = output->writer;
    ArchiveSeal seal;
    if (writer.failed || !SealOfWritten(writer.out, static_cast<uint32_t>(stubBytes),
                                        static_cast<uint32_t>(writer.position - stubBytes), &seal)) {
        report->errors.push_back(Shown(options.output) + ": cannot read the output back to seal it");
        return PACK_WRITE_FAILED;
    }
    writer.next = UINT64_MAX;  // the reading moved the file's position
    writer.WriteAt(static_cast<uint64_t>(sealAt), reinterpret_cast<const uint8_t*>(&seal), sizeof seal);
    if (writer.failed) {
        report->errors.push_back(Shown(options.output) + ": " + writer.error);
        return PACK_WRITE_FAILED;
    }
    return PACK_OK;
}

// Cuts OUT.part to what was written, has the engine test it, puts it on the
// disk and renames it.
PackResult FinishOutput(const PackOptions& options, size_t stubBytes, Output* output, PackReport* report) {
    const fs::path& part = output->part.path;
    // Drops what a stored entry left behind.
    if (!ResizeOpenFile(output->part.file, output->writer.position)) {
        report->errors.push_back(Shown(part) + ": cannot write the output");
        return PACK_WRITE_FAILED;
    }
    std::string problem;
    if (options.verify && !VerifyWithEngine(output->part.file, stubBytes,
                                            static_cast<uint32_t>(output->writer.entries.size()), &problem)) {
        report->errors.push_back(Shown(options.output) + ": not written: " + problem);
        return PACK_VERIFY_FAILED;
    }
    // A full disk shows here at the latest.
    const bool flushed = FlushToDisk(output->part.file);
    const bool closed = fclose(output->part.file) == 0;
    output->part.file = nullptr;
    if (!flushed || !closed) {
        report->errors.push_back(Shown(part) + ": cannot write the output");
        return PACK_WRITE_FAILED;
    }
    std::error_code ec;
    fs::rename(part, options.output, ec);
    if (ec) {
        report->errors.push_back(Shown(options.output) + ": " + ec.message());
        return PACK_WRITE_FAILED;
    }
    output->part.keep = true;
    return PACK_OK;
}

void NoteIdentity(const PackOptions& options, const ProductIdentity& identity, PackReport* report) {
    const bool setup = !options.stub.empty();
    if (!setup && !report->uninstallerAdded) return;
    const std::string programs = setup && report->uninstallerAdded ? "the setup and our UnInst.exe"
                                 : setup                           ? "the setup"
                                                                   : "our UnInst.exe";
    const std::string note = IdentityNote(identity, programs);
    if (!note.empty()) report->notes.push_back(note);
}

int SkipAll(char* name, const uint8_t*, uint32_t, void*) {
    SkipEntry(name);  // tested through the observer, written nowhere
    return 0;
}

void CountOutcome(const FileHeader*, const char*, EntryStatus status, void* user) {
    EngineTest* run = static_cast<EngineTest*>(user);
    run->entries++;
    if (status == ENTRY_OK) run->passed++;
}

}  // namespace

EngineTest TestWithEngine(const std::string& path) {
    Stream archive = OpenArchiveShared(path.c_str());
    EngineTest run = TestWithEngine(archive);
    CloseStream(archive);
    return run;
}

EngineTest TestWithEngine(Stream archive) {
    EngineTest run;
    ExtractObserver observer{};
    observer.onEntryDone = CountOutcome;
    observer.verifySkipped = 1;
    ExtractReport report{};
    run.result = ExtractArchiveFromStream(archive, SkipAll, &run, &observer, &report);
    run.archiveOffset = report.archiveOffset;
    return run;
}

PackResult PackProduct(const PackOptions& options, PackReport* report) {
    PackResult result = CheckOptions(options, report);
    if (result != PACK_OK) return result;
    ProductScan scan;
    ProductIdentity identity;
    PartFile uninstallerCopy;  // our uninstaller with its data, until the archive is written
    if ((result = ScanAndCheckProduct(options, &scan, &identity, &uninstallerCopy.path, report)) != PACK_OK)
        return result;

    Output output;
    output.compress = options.level > 0;
    // Stored entries share nothing, so a stored archive is never solid.
    output.writer.solid = options.solid && output.compress;
    const std::vector<uint8_t> head = ArchiveHead(output.writer.solid, 0);  // length set at the end
    std::vector<uint8_t> stub;
    int64_t sealAt = -1;
    if ((result = ReadStub(options, identity, head, &stub, &sealAt, report)) != PACK_OK) return result;
    NoteIdentity(options, identity, report);
    // Whatever would leave the setup without its manifests refuses the pack
    // before anything is written.
    const bool wantsManifests = !options.winget.dir.empty();
    WingetPackage package;
    std::string refused;
    if (wantsManifests && !GatherWingetPackage(options.winget, scan.files, identity, options.stub, &package,
                                               &report->warnings, &refused)) {
        report->errors.push_back(refused);
        return PACK_REFUSED;
    }
    if (!output.compress &&
        (result = CheckStoredSize(scan, stub.size() + head.size() + kEndBlockSize, report)) != PACK_OK)
        return result;

    if ((result = OpenOutput(options, stub, head, &output, report)) != PACK_OK) return result;
    PlanEntries(scan, options.level, &output.writer);
    PackProgress progress{0, scan.totalBytes, 0};
    if ((result = WriteEntries(options, &progress, &output, report)) != PACK_OK) return result;
    if ((result = EndArchive(options, stub.size(), &output, report)) != PACK_OK) return result;
    if ((result = SealArchive(options, sealAt, stub.size(), &output, report)) != PACK_OK) return result;
    if ((result = FinishOutput(options, stub.size(), &output, report)) != PACK_OK) return result;

    report->entries = static_cast<uint32_t>(output.writer.entries.size());
    report->unpackedBytes = progress.bytesIn;
    report->stubBytes = stub.size();
    report->outputBytes = output.writer.position;
    if (options.progress) {
        progress.bytesOut = output.writer.position;
        options.progress(options.progressUser, progress);
    }
    // The hash is the finished file's, read back under its name.
    if (wantsManifests &&
        (result = WriteWingetManifests(options.winget.dir, options.output, &package, report)) != PACK_OK)
        report->errors.push_back(Shown(options.output) + " is written, but not the package manager's manifests for it");
    return result;
}
