// What it means for the engine's decoder and the reference decoder to agree
// on one entry of a run, whatever the packed bytes:
// - the reference completed the entry, or stopped at an audio block: the
//   engine ends the same way and wrote the same bytes;
// - the reference ran out of packed data (a step needed a bit past it, and
//   nothing of that step was output): the engine wrote the same bytes and at
//   most one step's more, up to a largest match (260 bytes), from the step
//   it began within the packed data and read on past it (from stale buffer
//   bytes); then it stopped, saying the input ended, or saying the entry is
//   complete when that step made up its size (only the checksum can catch
//   that one);
// - the reference reached state that rests on bits past an earlier entry's
//   packed data, which the engine then took from stale buffer bytes, by
//   design: a solid entry that goes on from such state (UndefinedHistory)
//   compares nothing; an entry that reached a symbol-list entry built so
//   (UndefinedCode) compares what the reference wrote before it, which the
//   engine's output must begin with.
// A damaged stream thus never makes the two differ in the bytes both claim
// as the entry's, nor in whether the entry ran out of data or held audio.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/decoder.h"
#include "reference_decoder.h"

// "" when they agree, else what differs.
std::string Disagreement(const RefEntry& reference, const std::vector<uint8_t>& engineOutput,
                         DecodeOutcome engineOutcome, uint32_t unpackedSize);

// How many bytes of the entry Disagreement compared: a comparison of 0 bytes
// checked only how the entry ended, or nothing at all.
size_t BytesCompared(const RefEntry& reference, const std::vector<uint8_t>& engineOutput);
