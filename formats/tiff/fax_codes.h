#pragma once
// Code tables of ITU-T T.4 (one- and two-dimensional coding, uncompressed mode) as lookup tables
// indexed by the next bits of the input, MSB first. Built at compile time from the code lists.
#include <array>
#include <cstdint>

namespace wk::qzic::tiff::fax {

enum class RunKind : std::uint8_t { Terminating, MakeUp, Eol, TwelveZeros, Invalid };

struct RunCode {
    std::uint16_t run;
    std::uint8_t length;
    RunKind kind;
};

inline constexpr unsigned kWhiteBits = 12;
inline constexpr unsigned kBlackBits = 13;
extern const std::array<RunCode, 1u << kWhiteBits> kWhiteRuns;
extern const std::array<RunCode, 1u << kBlackBits> kBlackRuns;

enum class Mode : std::uint8_t { Pass, Horizontal, Vertical, Uncompressed, Invalid };

struct ModeCode {
    Mode mode;
    std::int8_t delta; // a1 - b1 for vertical modes
    std::uint8_t length;
};

inline constexpr unsigned kModeBits = 10;
extern const std::array<ModeCode, 1u << kModeBits> kModes;

enum class RawKind : std::uint8_t { WhitesThenBlack, Whites, Exit, Invalid };

// Uncompressed mode: n white pixels, then one black pixel, nothing more, or the exit with the
// colour of the following run.
struct RawCode {
    RawKind kind;
    std::uint8_t whites;
    std::uint8_t exitColour;
    std::uint8_t length; // exit codes include their colour bit
};

inline constexpr unsigned kRawBits = 12;
extern const std::array<RawCode, 1u << kRawBits> kRawCodes;

// Byte with its bit order reversed: FillOrder 2 data read MSB first.
extern const std::array<std::uint8_t, 256> kReversedBits;

} // namespace wk::qzic::tiff::fax
