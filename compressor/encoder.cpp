// The encoder's front, on the feeding thread: it gathers a run's input into
// segments, hands each with the window before it to a thread of its own
// (or codes it at once with one thread), and joins the coded segments in
// order: the header of each segment's first tables, which depends on the
// tables the decoder saved from the segment before, and then its bits,
// appended at whatever bit the entry's stream has reached.
#include "compressor/encoder.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "compressor/bit_writer.h"
#include "compressor/blocks.h"
#include "compressor/lz_format.h"
#include "compressor/segment_coder.h"
#include "compressor/table_header.h"

namespace {

struct PendingEntry {
    uint64_t serial;
    uint64_t start;  // stream offsets: bytes fed before the entry, in all runs
    uint64_t end;
    bool closed;
    bool startsRun;  // the decoder starts afresh here (cleared once the emitter did)
    BitWriter bits;
};

// A segment on its way: queued, coded, then emitted by the front.
struct InFlight {
    SegmentJob job;
    uint64_t streamEnd;  // stream offset after its last byte
    bool done = false;   // guarded by the workers' mutex
    std::exception_ptr failure;
};

struct SegmentCoderDeleter {
    void operator()(SegmentCoder* c) const { DestroySegmentCoder(c); }
};
using SegmentCoderPtr = std::unique_ptr<SegmentCoder, SegmentCoderDeleter>;

struct Workers {
    std::mutex mutex;
    std::condition_variable queued;    // work to do, or stopping
    std::condition_variable finished;  // a segment is done
    std::deque<InFlight*> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace

struct LzEncoder {
    int level;
    uint64_t inputBytes;
    uint32_t segmentBytes;
    uint32_t threads;
    PackedOutputFn output;
    void* user;

    // The segment being gathered: position 0 unused, the run's history (up
    // to a window), then the segment's bytes so far.
    std::vector<uint8_t> buffer;
    uint32_t historyBytes = 0;
    uint64_t fed = 0;       // stream offset of the next byte
    uint64_t runStart = 0;  // stream offset where the run began
    uint64_t segmentStart = 0;

    std::deque<PendingEntry> entries;
    uint64_t nextSerial = 0;

    // Segments handed out and not yet emitted, in stream order.
    std::deque<std::unique_ptr<InFlight>> inFlight;
    SegmentCoderPtr coder;  // with one thread, the segments are coded here
    Workers workers;

    // What the decoder holds after the emitted bits of the current run.
    uint64_t emitted = 0;  // stream offset up to which every byte is coded and emitted
    bool haveTables = false;
    TableLengths saved{};
    uint32_t newTablesCode = 0;  // symbol 269 in the tables in force
    uint32_t newTablesLength = 0;

    ~LzEncoder() {
        {
            std::lock_guard<std::mutex> lock(workers.mutex);
            workers.stopping = true;
        }
        workers.queued.notify_all();
        for (std::thread& t : workers.threads) t.join();
    }
};

namespace {

void WorkerLoop(Workers* w, int level, uint64_t inputBytes) {
    SegmentCoderPtr coder(CreateSegmentCoder(level, inputBytes));
    for (;;) {
        InFlight* segment;
        {
            std::unique_lock<std::mutex> lock(w->mutex);
            w->queued.wait(lock, [w] { return w->stopping || !w->queue.empty(); });
            if (w->stopping) return;
            segment = w->queue.front();
            w->queue.pop_front();
        }
        try {
            CodeSegment(coder.get(), &segment->job);
        } catch (...) {
            segment->failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(w->mutex);
            segment->done = true;
        }
        w->finished.notify_all();
    }
}

void StartBuffer(LzEncoder* e) {
    e->buffer.clear();
    e->buffer.reserve(1 + size_t{kWindowSize} + e->segmentBytes + kSegmentPadding);
    e->buffer.push_back(0);
    e->historyBytes = 0;
}

// The run's state on the decoder side at its start.
void ResetRun(LzEncoder* e) {
    e->haveTables = false;
    e->saved = TableLengths{};
}

void WriteBootstrapTables(LzEncoder* e, BitWriter* w) {
    // Only symbol 269 has a code: enough for the next entry to announce its
    // own tables with one bit.
    TableLengths boot{};
    boot.lengths[kSymbolNewTables] = 1;
    WriteTableHeader(w, boot, &e->saved);
    e->haveTables = true;
    e->newTablesCode = 0;
    e->newTablesLength = 1;
}

void OpenEntry(LzEncoder* e, PendingEntry* entry) {
    if (!entry->startsRun) return;
    ResetRun(e);
    entry->startsRun = false;
}

void FinishEntry(LzEncoder* e, PendingEntry* entry) {
    OpenEntry(e, entry);
    // The first entry of a run must leave tables behind even when it is
    // empty: the entries after it read no header of their own.
    if (entry->start == entry->end && !e->haveTables) WriteBootstrapTables(e, &entry->bits);
    PadToByte(&entry->bits);
    e->output(e->user, entry->bits.bytes.data(), entry->bits.bytes.size(), true);
}

// Delivers the entries before serial that are closed and coded up to their
// end.
void FinishEntriesBefore(LzEncoder* e, uint64_t serial) {
    while (!e->entries.empty() && e->entries.front().serial < serial && e->entries.front().closed &&
           e->entries.front().end <= e->emitted) {
        FinishEntry(e, &e->entries.front());
        e->entries.pop_front();
    }
}

// Appends a coded segment to its entries' streams.
void EmitSegment(LzEncoder* e, InFlight* segment) {
    if (segment->failure) std::rethrow_exception(segment->failure);
    SegmentJob& job = segment->job;
    for (size_t k = 0; k < job.pieces.size(); ++k) {
        SegmentPiece& piece = job.pieces[k];
        FinishEntriesBefore(e, piece.serial);
        PendingEntry& entry = e->entries.front();
        assert(entry.serial == piece.serial);
        OpenEntry(e, &entry);
        if (k == 0) {
            if (e->haveTables) PutBits(&entry.bits, e->newTablesCode, e->newTablesLength);
            WriteTableHeader(&entry.bits, job.openingTables, &e->saved);
        }
        AppendBits(&entry.bits, piece.bits);
        e->emitted = segment->streamEnd - (job.end - piece.end);
    }
    e->saved = job.closingTables;
    CodeSet tables;
    MakeCodeSet(job.closingTables, &tables);
    e->haveTables = true;
    e->newTablesCode = tables.codes[kSymbolNewTables];
    e->newTablesLength = tables.lengths.lengths[kSymbolNewTables];
    FinishEntriesBefore(e, e->nextSerial);
    if (!e->entries.empty() && !e->entries.front().bits.bytes.empty()) {
        PendingEntry& front = e->entries.front();
        e->output(e->user, front.bits.bytes.data(), front.bits.bytes.size(), false);
        front.bits.bytes.clear();
    }
}

bool Done(LzEncoder* e, InFlight* segment) {
    std::lock_guard<std::mutex> lock(e->workers.mutex);
    return segment->done;
}

void WaitUntilDone(LzEncoder* e, InFlight* segment) {
    std::unique_lock<std::mutex> lock(e->workers.mutex);
    e->workers.finished.wait(lock, [segment] { return segment->done; });
}

// Emits the coded segments at the front; with wait, every one handed out.
void EmitCoded(LzEncoder* e, bool wait) {
    while (!e->inFlight.empty()) {
        InFlight* front = e->inFlight.front().get();
        if (wait)
            WaitUntilDone(e, front);
        else if (!Done(e, front))
            return;
        EmitSegment(e, front);
        e->inFlight.pop_front();
    }
}

// Hands the gathered segment out; the buffer keeps its last window as the
// next segment's history.
void DispatchSegment(LzEncoder* e) {
    if (e->fed == e->segmentStart) return;
    auto segment = std::make_unique<InFlight>();
    SegmentJob& job = segment->job;
    segment->streamEnd = e->fed;
    job.begin = 1 + e->historyBytes;
    job.end = static_cast<uint32_t>(e->buffer.size());
    for (const PendingEntry& entry : e->entries) {
        const uint64_t begin = std::max(entry.start, e->segmentStart);
        const uint64_t end = entry.closed ? std::min(entry.end, e->fed) : e->fed;
        if (begin < end)
            job.pieces.push_back({entry.serial, job.begin + static_cast<uint32_t>(begin - e->segmentStart),
                                  job.begin + static_cast<uint32_t>(end - e->segmentStart), BitWriter{}});
    }
    const uint32_t keep = static_cast<uint32_t>(std::min<uint64_t>(kWindowSize, e->fed - e->runStart));
    job.data = std::move(e->buffer);
    StartBuffer(e);
    e->buffer.insert(e->buffer.end(), job.data.end() - keep, job.data.end());
    e->historyBytes = keep;
    job.data.resize(job.data.size() + kSegmentPadding, 0);
    e->segmentStart = e->fed;

    InFlight* handed = segment.get();
    e->inFlight.push_back(std::move(segment));
    if (e->threads == 1) {
        CodeSegment(e->coder.get(), &handed->job);
        handed->done = true;
        EmitCoded(e, false);
        return;
    }
    if (e->workers.threads.size() < e->threads) {
        // Threads start as segments come: a small run needs only one. When
        // the system gives no more, those there are do the work.
        try {
            e->workers.threads.emplace_back(WorkerLoop, &e->workers, e->level, e->inputBytes);
        } catch (const std::system_error&) {
            if (e->workers.threads.empty()) throw;
            e->threads = static_cast<uint32_t>(e->workers.threads.size());
        }
    }
    {
        std::lock_guard<std::mutex> lock(e->workers.mutex);
        e->workers.queue.push_back(handed);
    }
    e->workers.queued.notify_one();
    EmitCoded(e, false);
    // One segment waits beside those being coded, so that no thread idles
    // while the next is read; beyond that the front waits.
    while (e->inFlight.size() > e->threads + 1) {
        WaitUntilDone(e, e->inFlight.front().get());
        EmitCoded(e, false);
    }
}

}  // namespace

LzEncoder* CreateLzEncoder(int level, uint64_t inputBytes, PackedOutputFn output, void* user,
                           const LzEncoderSettings& settings) {
    LzEncoder* e = new LzEncoder;
    e->level = std::clamp(level, kLowestLzLevel, kHighestLzLevel);
    e->inputBytes = inputBytes;
    e->segmentBytes = settings.segmentBytes ? settings.segmentBytes : kSegmentBytes;
    e->threads = settings.threads ? settings.threads : std::max(1u, std::thread::hardware_concurrency());
    e->output = output;
    e->user = user;
    if (e->threads == 1) e->coder.reset(CreateSegmentCoder(e->level, inputBytes));
    StartBuffer(e);
    return e;
}

void DestroyLzEncoder(LzEncoder* encoder) { delete encoder; }

void BeginLzEntry(LzEncoder* e, bool solid) {
    const bool startsRun = !solid || e->nextSerial == 0;
    if (startsRun) {
        // The entries before share nothing with this one: their last segment
        // goes out as it is, and the history is dropped.
        DispatchSegment(e);
        StartBuffer(e);
        e->runStart = e->fed;
    }
    PendingEntry entry{};
    entry.serial = e->nextSerial++;
    entry.start = e->fed;
    entry.end = e->fed;
    entry.closed = false;
    entry.startsRun = startsRun;
    e->entries.push_back(std::move(entry));
}

void FeedLzEntry(LzEncoder* e, const uint8_t* data, size_t size) {
    while (size > 0) {
        const uint64_t room = e->segmentBytes - (e->fed - e->segmentStart);
        const size_t take = size < room ? size : static_cast<size_t>(room);
        e->buffer.insert(e->buffer.end(), data, data + take);
        e->fed += take;
        data += take;
        size -= take;
        if (e->fed - e->segmentStart == e->segmentBytes) DispatchSegment(e);
    }
}

void EndLzEntry(LzEncoder* e) {
    PendingEntry& entry = e->entries.back();
    entry.end = e->fed;
    entry.closed = true;
    FinishEntriesBefore(e, e->nextSerial);
}

void FinishLzEncoder(LzEncoder* e) {
    DispatchSegment(e);
    EmitCoded(e, true);
    FinishEntriesBefore(e, e->nextSerial);
}
