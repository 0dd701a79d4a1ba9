/*
 * Compares an entry as two decoders left it, by checks whose order matters. Undefined history is
 * let through before a byte is looked at; then the bytes both wrote must match; only after that
 * does the reference's stop reason decide which lengths and endings are allowed. An empty string
 * means agreement, and other results carry both sizes.
 */
#include "decoder_agreement.h"

#include <algorithm>

namespace {

const char* Name(DecodeOutcome outcome) {
    switch (outcome) {
    case DECODE_COMPLETE: return "complete";
    case DECODE_INPUT_ENDED: return "input ended";
    case DECODE_AUDIO: return "audio";
    }
    return "?";
}

// Where two byte strings first differ, within the shorter's length; npos when
// one begins with the other.
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    // This form of mismatch is given no end for b, so a's range is cut to the shorter length to
    // keep it within both.
    const auto at = std::mismatch(a.begin(), a.begin() + static_cast<long>(n), b.begin());
    return at.first == a.begin() + static_cast<long>(n) ? std::string::npos : static_cast<size_t>(at.first - a.begin());
}

}  // namespace

std::string Disagreement(const RefEntry& reference, const std::vector<uint8_t>& engineOutput,
                         DecodeOutcome engineOutcome, uint32_t unpackedSize) {
    const std::vector<uint8_t>& expected = reference.output;
    const std::string sizes = ": the engine wrote " + std::to_string(engineOutput.size()) + " bytes (" +
                              Name(engineOutcome) + "), the reference " + std::to_string(expected.size());
    if (reference.stop == RefStop::UndefinedHistory) return "";
    const size_t differs = FirstDifference(engineOutput, expected);
    if (differs != std::string::npos) return "the bytes differ at " + std::to_string(differs) + sizes;
    if (reference.stop == RefStop::UndefinedCode) {
        // The engine went on with a symbol of its own.
        if (engineOutput.size() < expected.size())
            return "the engine stopped before the reference reached undefined state" + sizes;
        return "";
    }
    if (reference.stop == RefStop::InputEnded) {
        // With 1000 reference bytes, 1000 to 1260 engine bytes pass; 999 and 1261 do not.
        if (engineOutput.size() < expected.size() || engineOutput.size() - expected.size() > kLargestMatch)
            return "the engine's output is not the reference's and at most one step more" + sizes;
        if (engineOutcome == DECODE_INPUT_ENDED) return "";
        // For an entry of 1200 bytes where the reference stopped at 1000, the engine may say
        // complete at 1200 or more, but not at 1100.
        if (engineOutcome == DECODE_COMPLETE && engineOutput.size() >= unpackedSize) return "";
        return "the packed data ran out for the reference only" + sizes;
    }
    const DecodeOutcome same = reference.stop == RefStop::Audio ? DECODE_AUDIO : DECODE_COMPLETE;
    if (engineOutcome != same) return "the entries end differently" + sizes;
    // Still needed here: when one output is only the beginning of the other, FirstDifference finds
    // nothing.
    if (engineOutput.size() != expected.size()) return "the outputs differ in length" + sizes;
    return "";
}

size_t BytesCompared(const RefEntry& reference, const std::vector<uint8_t>& engineOutput) {
    return std::min(reference.output.size(), engineOutput.size());
}
