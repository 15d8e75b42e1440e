/*
 * Builds, at compile time, the lookup tables for decoding CCITT fax data: the next bits of the
 * stream, taken as an index, give the code word they start with, its meaning and its length. Code
 * words are written as strings of 0 and 1, and the Build functions hand them to Place, which
 * spreads each over all the indexes it begins. Bit patterns that are not codes get Invalid
 * entries, so that no index stays empty, and a static_assert at the end checks this. A separate
 * table reverses the bits of a byte.
 */
#include "formats/tiff/fax_codes.h"

#include <string_view>

namespace wk::qzic::tiff::fax {
namespace {

// The code is kept as text because its leading zeros count: "0111" and "00111" are the same number
// but different codes. The value is a run length in pixels.
struct Word {
    std::string_view bits;
    std::uint16_t value;
};

// Fills every index whose leading bits are the code word.
template <typename T, std::size_t N>
constexpr void Place(std::array<T, N>& table, unsigned indexBits, std::string_view bits, const T& entry) {
    // Words longer than indexBits are not allowed, as free is unsigned and would wrap. In a 12-bit
    // table "0111" leaves 8 free bits and fills the 256 entries 0x700 to 0x7FF. A later word
    // overwrites an earlier one, so no word may be the beginning of another.
    std::size_t code = 0;
    for (char c : bits) code = code << 1 | (c == '1');
    const unsigned free = indexBits - static_cast<unsigned>(bits.size());
    for (std::size_t i = 0; i < (std::size_t{1} << free); ++i) table[(code << free) | i] = entry;
}

// T.4 tables 1 and 2: terminating codes.
constexpr Word kWhiteTerminating[] = {
    {"00110101", 0}, {"000111", 1}, {"0111", 2}, {"1000", 3}, {"1011", 4}, {"1100", 5}, {"1110", 6},
    {"1111", 7}, {"10011", 8}, {"10100", 9}, {"00111", 10}, {"01000", 11}, {"001000", 12},
    {"000011", 13}, {"110100", 14}, {"110101", 15}, {"101010", 16}, {"101011", 17}, {"0100111", 18},
    {"0001100", 19}, {"0001000", 20}, {"0010111", 21}, {"0000011", 22}, {"0000100", 23},
    {"0101000", 24}, {"0101011", 25}, {"0010011", 26}, {"0100100", 27}, {"0011000", 28},
    {"00000010", 29}, {"00000011", 30}, {"00011010", 31}, {"00011011", 32}, {"00010010", 33},
    {"00010011", 34}, {"00010100", 35}, {"00010101", 36}, {"00010110", 37}, {"00010111", 38},
    {"00101000", 39}, {"00101001", 40}, {"00101010", 41}, {"00101011", 42}, {"00101100", 43},
    {"00101101", 44}, {"00000100", 45}, {"00000101", 46}, {"00001010", 47}, {"00001011", 48},
    {"01010010", 49}, {"01010011", 50}, {"01010100", 51}, {"01010101", 52}, {"00100100", 53},
    {"00100101", 54}, {"01011000", 55}, {"01011001", 56}, {"01011010", 57}, {"01011011", 58},
    {"01001010", 59}, {"01001011", 60}, {"00110010", 61}, {"00110011", 62}, {"00110100", 63},
};
// The same bits mean different runs in each colour: "11" is a complete black run of 2 but only the
// start of white codes such as "1100". That is why the colours need separate tables.
constexpr Word kBlackTerminating[] = {
    {"0000110111", 0}, {"010", 1}, {"11", 2}, {"10", 3}, {"011", 4}, {"0011", 5}, {"0010", 6},
    {"00011", 7}, {"000101", 8}, {"000100", 9}, {"0000100", 10}, {"0000101", 11}, {"0000111", 12},
    {"00000100", 13}, {"00000111", 14}, {"000011000", 15}, {"0000010111", 16}, {"0000011000", 17},
    {"0000001000", 18}, {"00001100111", 19}, {"00001101000", 20}, {"00001101100", 21},
    {"00000110111", 22}, {"00000101000", 23}, {"00000010111", 24}, {"00000011000", 25},
    {"000011001010", 26}, {"000011001011", 27}, {"000011001100", 28}, {"000011001101", 29},
    {"000001101000", 30}, {"000001101001", 31}, {"000001101010", 32}, {"000001101011", 33},
    {"000011010010", 34}, {"000011010011", 35}, {"000011010100", 36}, {"000011010101", 37},
    {"000011010110", 38}, {"000011010111", 39}, {"000001101100", 40}, {"000001101101", 41},
    {"000011011010", 42}, {"000011011011", 43}, {"000001010100", 44}, {"000001010101", 45},
    {"000001010110", 46}, {"000001010111", 47}, {"000001100100", 48}, {"000001100101", 49},
    {"000001010010", 50}, {"000001010011", 51}, {"000000100100", 52}, {"000000110111", 53},
    {"000000111000", 54}, {"000000100111", 55}, {"000000101000", 56}, {"000001011000", 57},
    {"000001011001", 58}, {"000000101011", 59}, {"000000101100", 60}, {"000001011010", 61},
    {"000001100110", 62}, {"000001100111", 63},
};
// T.4 tables 1 and 2: make-up codes.
constexpr Word kWhiteMakeUp[] = {
    {"11011", 64}, {"10010", 128}, {"010111", 192}, {"0110111", 256}, {"00110110", 320},
    {"00110111", 384}, {"01100100", 448}, {"01100101", 512}, {"01101000", 576}, {"01100111", 640},
    {"011001100", 704}, {"011001101", 768}, {"011010010", 832}, {"011010011", 896},
    {"011010100", 960}, {"011010101", 1024}, {"011010110", 1088}, {"011010111", 1152},
    {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344}, {"011011011", 1408},
    {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};
// Make-up codes stand for multiples of 64 and are followed by a terminating code for the rest. A
// black run of 200 is "000011001001" (192) and then "000101" (8). The longest words here have 13
// bits, so kBlackBits cannot be smaller than that.
constexpr Word kBlackMakeUp[] = {
    {"0000001111", 64}, {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216},
    {"0000001010010", 1280}, {"0000001010011", 1344}, {"0000001010100", 1408},
    {"0000001010101", 1472}, {"0000001011010", 1536}, {"0000001011011", 1600},
    {"0000001100100", 1664}, {"0000001100101", 1728},
};
// T.4 table 3: extended make-up codes, common to both colours.
constexpr Word kExtendedMakeUp[] = {
    {"00000001000", 1792}, {"00000001100", 1856}, {"00000001101", 1920}, {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// N has to be 1 << bits. A larger table would keep empty entries, and a smaller one would be
// indexed out of bounds, which stops the compile-time evaluation. Because of the 12-bit words
// added below, bits must be at least 12 for either colour.
template <std::size_t N, std::size_t T, std::size_t M>
constexpr std::array<RunCode, N> BuildRuns(unsigned bits, const Word (&terminating)[T], const Word (&makeUp)[M]) {
    std::array<RunCode, N> table{};
    auto put = [&](std::string_view w, std::uint16_t run, RunKind kind) {
        Place(table, bits, w, RunCode{run, static_cast<std::uint8_t>(w.size()), kind});
    };
    for (const Word& w : terminating) put(w.bits, w.value, RunKind::Terminating);
    for (const Word& w : makeUp) put(w.bits, w.value, RunKind::MakeUp);
    for (const Word& w : kExtendedMakeUp) put(w.bits, w.value, RunKind::MakeUp);
    put("000000000001", 0, RunKind::Eol);
    // Fill can lengthen the zeros in front of an end-of-line code, so twelve zeros with no 1 yet
    // have their own kind. BitReader also supplies zeros past the end of the data, so a lookup
    // there can land on this entry.
    put("000000000000", 0, RunKind::TwelveZeros);
    // These three cover eight, nine and ten zeros before the first 1. The extended make-up codes
    // have seven and the end-of-line code eleven, so together they close the gap between them.
    put("000000001", 0, RunKind::Invalid); // one-dimensional extension: not supported
    put("0000000001", 0, RunKind::Invalid);
    put("00000000001", 0, RunKind::Invalid);
    return table;
}

// Two-dimensional mode codes. For Vertical, delta is the distance in pixels from the changing
// element on the reference line, positive to the right, so "011" is one to the right and "010" one
// to the left.
constexpr std::array<ModeCode, 1u << kModeBits> BuildModes() {
    std::array<ModeCode, 1u << kModeBits> table{};
    auto put = [&](std::string_view w, Mode mode, int delta) {
        Place(table, kModeBits, w, ModeCode{mode, static_cast<std::int8_t>(delta), static_cast<std::uint8_t>(w.size())});
    };
    put("0001", Mode::Pass, 0);
    put("001", Mode::Horizontal, 0);
    put("1", Mode::Vertical, 0);
    put("011", Mode::Vertical, 1);
    put("000011", Mode::Vertical, 2);
    put("0000011", Mode::Vertical, 3);
    put("010", Mode::Vertical, -1);
    put("000010", Mode::Vertical, -2);
    put("0000010", Mode::Vertical, -3);
    // The longest mode word, so kModeBits must be at least 10.
    put("0000001111", Mode::Uncompressed, 0);
    // Seven zeros begin no mode. The entry still gets a length, because a length of 0 means an
    // unfilled index.
    put("0000000", Mode::Invalid, 0);
    // Together with the Uncompressed word, these three use up everything that starts with
    // "0000001".
    put("00000010", Mode::Invalid, 0);
    put("000000110", Mode::Invalid, 0);
    put("0000001110", Mode::Invalid, 0);
    return table;
}

// T.4 table 5 (uncompressed mode code words).
constexpr std::array<RawCode, 1u << kRawBits> BuildRawCodes() {
    std::array<RawCode, 1u << kRawBits> table{};
    auto put = [&](std::string_view w, RawKind kind, int whites, int colour) {
        Place(table, kRawBits, w, RawCode{kind, static_cast<std::uint8_t>(whites), static_cast<std::uint8_t>(colour),
                                          static_cast<std::uint8_t>(w.size())});
    };
    constexpr std::string_view kImage[] = {"1", "01", "001", "0001", "00001"};
    // n zeros and a 1 stand for n white pixels followed by a black one, so "001" is two whites and
    // a black.
    for (int n = 0; n < 5; ++n) put(kImage[n], RawKind::WhitesThenBlack, n, 0);
    // Five whites with no black after them, which lets longer white stretches be built from
    // repeated words.
    put("000001", RawKind::Whites, 5, 0);
    // Each word is six zeros, n more zeros, a 1 and a final colour bit. "0000000011" therefore
    // leaves uncompressed mode after 2 white pixels with colour 1. The longest has 12 bits, the
    // least kRawBits can be.
    constexpr std::string_view kExit[2][5] = {
        {"00000010", "000000010", "0000000010", "00000000010", "000000000010"},
        {"00000011", "000000011", "0000000011", "00000000011", "000000000011"},
    };
    for (int colour = 0; colour < 2; ++colour)
        for (int n = 0; n < 5; ++n) put(kExit[colour][n], RawKind::Exit, n, colour);
    // One zero more than the longest exit word has before its 1, so this covers all that remains.
    put("00000000000", RawKind::Invalid, 0, 0);
    return table;
}

// Bit b moves to bit 7 - b, so 0x01 becomes 0x80 and 0x0D becomes 0xB0. BitReader uses the table
// for strips whose bytes are filled from the lowest bit.
constexpr std::array<std::uint8_t, 256> BuildReversed() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b) r |= ((i >> b) & 1u) << (7 - b);
        table[i] = static_cast<std::uint8_t>(r);
    }
    return table;
}

} // namespace

// The size is passed as a template argument and the bit count as a normal one; both come from the
// same constant and have to stay that way.
constexpr std::array<RunCode, 1u << kWhiteBits> kWhiteRuns =
    BuildRuns<1u << kWhiteBits>(kWhiteBits, kWhiteTerminating, kWhiteMakeUp);
constexpr std::array<RunCode, 1u << kBlackBits> kBlackRuns =
    BuildRuns<1u << kBlackBits>(kBlackBits, kBlackTerminating, kBlackMakeUp);
// Indexed by the next kModeBits bits of the stream, first bit highest, as Place puts the code word
// at the top of the index.
constexpr std::array<ModeCode, 1u << kModeBits> kModes = BuildModes();
constexpr std::array<RawCode, 1u << kRawBits> kRawCodes = BuildRawCodes();
constexpr std::array<std::uint8_t, 256> kReversedBits = BuildReversed();

} // namespace wk::qzic::tiff::fax

namespace wk::qzic::tiff::fax {
namespace {
// Every index must decode to some code word: a gap would mean a mistyped code above.
template <typename T, std::size_t N>
constexpr bool Complete(const std::array<T, N>& table) {
    // Every word placed above has a length of at least 1, so 0 can only be an index that no word
    // reached.
    for (const T& e : table)
        if (e.length == 0) return false;
    return true;
}
// Breaks the build if a changed code word or table width leaves a gap. kReversedBits is not
// included, since its entries are plain bytes without a length.
static_assert(Complete(kWhiteRuns) && Complete(kBlackRuns) && Complete(kModes) && Complete(kRawCodes));
} // namespace
} // namespace wk::qzic::tiff::fax
