#pragma once
// Result codes of the TIFF engine. 0 is success; every failure is one of the values below.
// Inside the engine failures are thrown as wk::exception carrying the code; the two entry
// points (tiff_decoder.h) catch them and return the code.
#include <cstdint>

#include "base/exception.h"

namespace wk::qzic::tiff {

enum class Result : std::uint32_t {
    Ok = 0,
    NotTiff = 5301,       // not a TIFF, or bad arguments
    Malformed = 5309,     // malformed or unsupported structure, decompressor faults
    NoMemory = 5311,      // allocation failed, or no pixel memory for the output
    BadFaxCode = 5319,    // invalid code word in CCITT data
    Unsupported = 5341,   // Compression, Predictor or SampleFormat value not handled
    NoConverter = 5381,   // no pixel converter or decompressor, unexpected failure
};

[[noreturn]] inline void Fail(Result result) { ThrowError(static_cast<std::uint32_t>(result)); }

} // namespace wk::qzic::tiff
