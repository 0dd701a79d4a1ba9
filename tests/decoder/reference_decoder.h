// A second reading of the version-2.0 LZ format, written for clarity in the
// manner of zlib's puff: the packed bytes as one buffer read a bit at a time,
// Huffman codes walked a bit at a time, the output a plain vector. It shares
// nothing with engine/ (no header, no table, no state) so that comparing the
// two catches a misreading of the format in either.
//
// Where the format leaves a choice, this reads it as the engine documents
// its own: a repeat of the previous length at the very first position repeats
// 0; lengths past a table header's total are kept as 0; bits that lead to no
// code end after 15 bits at the index the code lengths give, or at the first
// entry of the symbol list when that index is past the alphabet, and symbol
// lists keep what an earlier build left past their coded symbols; an entry
// whose packed data runs out stops there; an audio block ends its entry (it
// is detected, not decoded).
//
// What the format leaves undefined is the state after an entry's packed data
// ran out: the engine then reads on from stale buffer bytes. Each entry is
// answered on its own: a non-solid entry after such an entry starts from a
// cleared history again, and only what rests on the lost state is left
// undefined: a solid entry that goes on from it, and a symbol-list entry a
// build from stale bits may have written (reached through bits that lead to
// no code).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

// How one entry ended.
enum class RefStop {
    Complete,    // its size was reached (the last match may pass it)
    InputEnded,  // a step needed bits past the packed data; nothing of that step was output
    Audio,       // a table header announced an audio block, which is not decoded
    // A solid entry after an entry whose packed data ran out, or whose
    // trailing table header did (or that stopped at UndefinedCode): what it
    // goes on from is not defined by the format. Nothing is output.
    UndefinedHistory,
    // Bits that lead to no code reached a symbol-list entry that a build may
    // have written after packed data ran out: everything before is output.
    UndefinedCode,
};

struct RefEntry {
    std::vector<uint8_t> output;  // every byte the entry produced, in order
    RefStop stop;
};

// The decoder's state lives as long as the object: a solid entry goes on from
// the window, the distances and the tables of the entry decoded before it.
class ReferenceDecoder {
public:
    ReferenceDecoder() { Restart(); }
    RefEntry Decode(const std::vector<uint8_t>& packed, uint32_t unpackedSize, bool solid);
    // Back to the state of a new run: no tables, no history, a cleared window.
    void Restart();

    // One canonical Huffman code, as the latest table header gave it.
    struct Code {
        uint32_t alphabet = 0;          // symbols of the latest build; 0 before any
        uint32_t count[16] = {};        // codes of each length, 1..15
        std::vector<uint16_t> symbols;  // coded symbols by length, then value
        uint32_t defined = UINT32_MAX;  // list entries below this are what the format defines
    };

private:
    class Bits;
    uint32_t DecodeSymbol(Bits& in, const Code& code);
    void ReadTables(Bits& in);
    void Copy(uint32_t length, uint32_t distance, std::vector<uint8_t>& out);
    void ClearHistory();
    // The engine now rests on stale bytes: its history, and every list entry
    // past what a later build codes, are no longer known.
    void LoseState();

    std::vector<uint8_t> window_;
    uint32_t writePos_ = 0;
    std::array<uint32_t, 4> oldDistances_{};
    uint32_t matches_ = 0;  // since the last non-solid start; picks the ring's slot
    uint32_t lastLength_ = 0, lastDistance_ = 0;
    std::array<uint8_t, 1028> savedLengths_{};
    Code pre_, main_, distance_, length_;
    bool audio_ = false;          // the latest table header announced an audio block
    bool historyDefined_ = true;  // false once the state rests on bits past an entry's packed data
};
