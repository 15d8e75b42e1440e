// CCITT decompressors: Modified Huffman (Compression 2), ITU-T T.4 one- and two-dimensional
// (Compression 3, Group 3) and ITU-T T.6 (Compression 4, Group 4), with T.4 uncompressed mode.
// Rows are 1 bit per pixel, MSB first; black is a 1 bit. The buffer starts zero-filled, so
// white runs only move the position and black runs are byte fills with masked ends.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "formats/tiff/decompressor.h"
#include "formats/tiff/fax_bits.h"
#include "formats/tiff/tiff_result.h"

namespace wk::qzic::tiff {
namespace {

using namespace fax;

constexpr std::uint32_t kWhite = 0;
constexpr std::uint32_t kBlack = 1;
constexpr std::uint32_t kToRowEnd = std::numeric_limits<std::uint32_t>::max();

enum class Coding { ModifiedHuffman, Group3OneD, Group3TwoD, Group4 };

// Sets pixels [start, start + n) of a 1-bit row.
[[gnu::always_inline]] inline void SetBlack(std::uint8_t* row, std::uint32_t start, std::uint32_t n) {
    if (n == 0) return;
    const std::uint32_t last = start + n - 1;
    std::uint8_t* first = row + (start >> 3);
    std::uint8_t* end = row + (last >> 3);
    const auto head = static_cast<std::uint8_t>(0xFFu >> (start & 7));
    const auto tail = static_cast<std::uint8_t>(0xFFu << (7 - (last & 7)));
    if (first == end) {
        *first |= head & tail;
        return;
    }
    *first |= head;
    // Text runs are short: a call to memset costs more than the bytes.
    if (end - first <= 8) {
        for (std::uint8_t* p = first + 1; p < end; ++p) *p = 0xFF;
    } else {
        std::memset(first + 1, 0xFF, static_cast<std::size_t>(end - first - 1));
    }
    *end |= tail;
}

struct Run {
    enum Kind { Length, Eol, EndOfData, Invalid } kind;
    std::uint32_t length = 0;
};

// Where a row attempt left the strip.
enum class RowEnd {
    Complete,  // the row is done; the caller finishes it
    DataEnd,   // the data ended (or a mode code was invalid) inside the row
    StripDone, // uncompressed mode used up the strip's rows
};

struct Change {
    std::uint32_t position;
    std::uint32_t colour; // colour that starts at position
};

// The hot state of the row being decoded. It lives in a local of Strip() and is handed down by
// reference to inlined code only, so the compiler keeps it in registers: the row bytes are
// written through a byte pointer, which would otherwise force every member to be reloaded.
struct Cursor {
    BitReader bits;
    std::uint8_t* row = nullptr;
    std::uint32_t a0 = 0;
    Change* line = nullptr; // the coding line's changing elements
    std::size_t count = 0;
    const Change* reference = nullptr; // ends with markers at the row end (MarkEnd)
};

#define QZIC_HOT [[gnu::always_inline]] inline

class FaxDecompressor final : public Decompressor {
public:
    FaxDecompressor(const TiffImage& image, TiffBytes& bytes, std::uint64_t maxBytes)
        : bytes_(bytes), width_(image.width), lsbFirst_(image.fillOrder == 2), t4Entry_(image.t4Entry) {
        if (image.bitsPerPixel != 1) Fail(Result::Malformed);
        switch (image.compression) {
        case 2: coding_ = Coding::ModifiedHuffman; break;
        case 4: coding_ = Coding::Group4; break;
        default:
            t4Options_ = image.t4Options;
            coding_ = (t4Options_ & 1) ? Coding::Group3TwoD : Coding::Group3OneD;
            eolDelimited_ = true;
            alignedEols_ = (t4Options_ & 4) != 0;
            break;
        }
        if (TwoDimensional()) {
            if ((std::uint64_t{width_} + 2) * sizeof(Change) > maxBytes / 2) Fail(Result::NoMemory);
            // width + 2 changing elements at most, then the end markers; an empty line is all white.
            for (auto& line : lines_) {
                line.resize(std::uint64_t{width_} + 2 + kEndMarkers);
                MarkEnd(line.data(), 0);
            }
        }
    }

    void Strip(const StripInput& input, RawRows& raw) override {
        raw_ = &raw;
        eolConsumed_ = false;
        rowsLeft_ = input.rows;
        Cursor c;
        c.bits.Reset(input.bytes, lsbFirst_);
        if (TwoDimensional()) {
            c.line = lines_[current_].data();
            c.reference = lines_[current_ ^ 1].data(); // Group 3 2D carries the reference line on
        }
        if (coding_ == Coding::Group4) {
            Change* ref = lines_[current_ ^ 1].data();
            ref[0] = {0, kWhite};
            ref[1] = {width_, kBlack};
            MarkEnd(ref, 2);
        }
        for (;;) {
            if (!BeginRow(c)) break;
            const RowEnd end = DecodeRow(c);
            if (end == RowEnd::StripDone) break;
            if (end == RowEnd::DataEnd) {
                if (c.a0 < 8) --raw.rowsDecoded; // the write position never left the row start
                break;
            }
            if (EndRow()) break;
        }
    }

private:
    bool TwoDimensional() const { return coding_ == Coding::Group3TwoD || coding_ == Coding::Group4; }

    QZIC_HOT bool BeginRow(Cursor& c) {
        ++raw_->rowsDecoded;
        if (!raw_->ReserveCurrentRow()) {
            --raw_->rowsDecoded;
            return false;
        }
        c.row = raw_->At(raw_->rowStart);
        c.a0 = 0;
        c.count = 0;
        return true;
    }

    // True when the strip's rows are used up. A strip of 0 rows (height being discovered) never is.
    QZIC_HOT bool EndRow() {
        raw_->rowStart += raw_->rowAdvance();
        raw_->writePos = raw_->rowStart;
        return --rowsLeft_ == 0;
    }

    QZIC_HOT RowEnd DecodeRow(Cursor& c) {
        switch (coding_) {
        case Coding::ModifiedHuffman:
            c.bits.AlignToByte();
            return DecodeOneD(c, false, false);
        case Coding::Group3OneD: return DecodeOneD(c, false, true);
        case Coding::Group3TwoD: return DecodeGroup3TwoDRow(c);
        case Coding::Group4: return DecodeTwoD(c);
        }
        return RowEnd::DataEnd;
    }

    QZIC_HOT RowEnd DecodeGroup3TwoDRow(Cursor& c) {
        if (!eolConsumed_) {
            const Run eol = ReadRun(c.bits, kWhite);
            if (eol.kind == Run::EndOfData) return RowEnd::DataEnd;
            if (eol.kind != Run::Eol) Fail(Result::BadFaxCode);
        }
        const int tag = c.bits.ReadBit();
        if (tag < 0) return RowEnd::DataEnd;
        eolConsumed_ = false;
        return tag == 1 ? DecodeOneD(c, true, false) : DecodeTwoD(c);
    }

    // --- runs ---------------------------------------------------------------------------------

    QZIC_HOT Run ReadRun(BitReader& bits, std::uint32_t colour) {
        std::uint64_t sum = 0;
        for (;;) {
            const RunCode& code = colour == kWhite ? kWhiteRuns[bits.Peek(kWhiteBits)] : kBlackRuns[bits.Peek(kBlackBits)];
            if (code.length > bits.Available()) return {Run::EndOfData};
            bits.Skip(code.length);
            switch (code.kind) {
            case RunKind::Terminating:
                sum += code.run;
                return {Run::Length, static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, kToRowEnd))};
            case RunKind::MakeUp: sum += code.run; break;
            case RunKind::Eol: return Eol();
            case RunKind::TwelveZeros:
                // Fill bits in front of an EOL. A whole zero byte of fill is not accepted.
                if (bits.AtByteBoundary()) return {Run::Invalid};
                if (!bits.SkipPastNextOne()) return {Run::EndOfData};
                if (bits.AtByteBoundary() && !alignedEols_) NoteAlignedEols();
                return Eol();
            case RunKind::Invalid: return {Run::Invalid};
            }
        }
    }

    Run Eol() {
        eolConsumed_ = true;
        return eolDelimited_ ? Run{Run::Eol} : Run{Run::Length, kToRowEnd};
    }

    // EOLs that end on byte boundaries although T4Options does not say so: record it in the file.
    void NoteAlignedEols() {
        alignedEols_ = true;
        t4Options_ |= 4;
        PatchEntryAsLong(bytes_, t4Entry_, 292, t4Options_);
    }

    // Places a run of the colour from a0; true when it reaches the end of the row.
    QZIC_HOT bool Apply(Cursor& c, std::uint32_t colour, std::uint32_t run, bool track) {
        const std::uint32_t left = width_ - c.a0;
        const std::uint32_t n = std::min(run, left);
        if (n > 0) {
            if (track) Append(c, colour);
            if (colour == kBlack) SetBlack(c.row, c.a0, n);
            c.a0 += n;
        }
        return run >= left;
    }

    // --- changing elements ------------------------------------------------------------------

    // Records that the colour starts at a0, unless it is already the running colour.
    QZIC_HOT void Append(Cursor& c, std::uint32_t colour) {
        if (c.count > 0 && c.line[c.count - 1].colour == colour) return;
        if (c.count < width_ + 2u) c.line[c.count++] = {c.a0, colour};
    }

    // Closes the coding line and makes it the reference line of the next row; the old
    // reference array takes the next coding line.
    QZIC_HOT void FinishLine(Cursor& c) {
        if (c.count == 0) {
            c.line[c.count++] = {width_, kBlack};
        } else if (c.line[c.count - 1].position < width_ && c.count < width_ + 2u) {
            c.line[c.count] = {width_, c.line[c.count - 1].colour ^ 1};
            ++c.count;
        }
        MarkEnd(c.line, c.count);
        current_ ^= 1;
        c.reference = c.line;
        c.line = lines_[current_].data();
        c.count = 0;
    }

    // Entries at the row end after the last changing element, so that the b1 and b2 lookups
    // need no bounds checks: a missing b1 or b2 is the row end.
    static constexpr std::size_t kEndMarkers = 3;
    void MarkEnd(Change* line, std::size_t count) const {
        for (std::size_t i = 0; i < kEndMarkers; ++i) line[count + i] = {width_, kWhite};
    }

    // --- one-dimensional rows (MH, Group 3 1D, Group 3 2D rows with tag bit 1) ---------------

    QZIC_HOT RowEnd DecodeOneD(Cursor& c, bool track, bool skipLeadingEol) {
        std::uint32_t colour = kWhite;
        bool skipped = false;
        for (;;) {
            const Run run = ReadRun(c.bits, colour);
            switch (run.kind) {
            case Run::EndOfData: return RowEnd::DataEnd;
            case Run::Invalid: Fail(Result::BadFaxCode);
            case Run::Eol:
                // The EOL in front of each Group 3 row.
                if (skipLeadingEol && c.a0 == 0 && !skipped) {
                    skipped = true;
                    colour = kWhite;
                    continue;
                }
                return CompleteOneD(c, track, colour);
            case Run::Length:
                if (Apply(c, colour, run.length, track)) return CompleteOneD(c, track, colour ^ 1);
                colour ^= 1;
                break;
            }
        }
    }

    QZIC_HOT RowEnd CompleteOneD(Cursor& c, bool track, std::uint32_t pendingColour) {
        if (track) {
            Append(c, pendingColour);
            FinishLine(c);
        }
        return RowEnd::Complete;
    }

    // --- two-dimensional rows (T.4 section 4.2, T.6) -----------------------------------------

    QZIC_HOT RowEnd DecodeTwoD(Cursor& c) {
        std::uint32_t colour = kWhite;
        bool lineStart = true; // a0 is the imaginary element before the first pixel
        std::size_t next = 0;  // first reference entry right of a0
        while (c.a0 < width_) {
            // The reference line ends at or beyond the width, and a0 is below it.
            if (!lineStart)
                while (c.reference[next].position <= c.a0) ++next;
            lineStart = false;
            // Reference colours alternate, so b1 is the first entry right of a0 or the one after.
            std::size_t k = next;
            if (c.reference[k].colour == colour) ++k;
            const std::uint32_t b1 = c.reference[k].position;

            const ModeCode& mode = kModes[c.bits.Peek(kModeBits)];
            if (mode.length > c.bits.Available()) return RowEnd::DataEnd;
            c.bits.Skip(mode.length);
            if (mode.mode == Mode::Vertical) { // the most frequent mode, tested before the others
                const std::int64_t a1 = std::clamp<std::int64_t>(std::int64_t{b1} + mode.delta, 0, width_);
                PlaceTo(c, static_cast<std::uint32_t>(a1), colour);
                colour ^= 1;
                continue;
            }
            switch (mode.mode) {
            case Mode::Vertical: break;
            case Mode::Pass:
                PlaceTo(c, c.reference[k + 1].position, colour);
                break;
            case Mode::Horizontal:
                if (const auto end = Horizontal(c, colour); end != RowEnd::Complete) return end;
                break;
            case Mode::Uncompressed: {
                bool crossed = false;
                if (const auto end = Uncompressed(c, colour, crossed); end != RowEnd::Complete) return end;
                if (crossed) {
                    next = 0;
                    lineStart = c.a0 == 0;
                }
                break;
            }
            case Mode::Invalid: return RowEnd::DataEnd; // EOFB among them
            }
        }
        FinishLine(c);
        return RowEnd::Complete;
    }

    QZIC_HOT void PlaceTo(Cursor& c, std::uint32_t a1, std::uint32_t colour) {
        if (a1 <= c.a0) return;
        Append(c, colour);
        if (colour == kBlack) SetBlack(c.row, c.a0, a1 - c.a0);
        c.a0 = a1;
    }

    // Two runs, of the current colour and then of the other. Complete means: go on in the row
    // (which may now be full).
    QZIC_HOT RowEnd Horizontal(Cursor& c, std::uint32_t colour) {
        for (std::uint32_t runColour : {colour, colour ^ 1}) {
            const Run run = ReadRun(c.bits, runColour);
            switch (run.kind) {
            case Run::EndOfData: return RowEnd::DataEnd;
            case Run::Invalid: Fail(Result::BadFaxCode);
            case Run::Eol:
                Apply(c, runColour, kToRowEnd, true);
                return RowEnd::Complete;
            case Run::Length:
                if (Apply(c, runColour, run.length, true)) {
                    if (runColour == colour) ReadRun(c.bits, colour ^ 1); // the second run is still coded, and skipped
                    return RowEnd::Complete;
                }
                break;
            }
        }
        return RowEnd::Complete;
    }

    // T.4 uncompressed mode. White pixels and black pixels may run over into following rows.
    RowEnd Uncompressed(Cursor& c, std::uint32_t& colour, bool& crossed) {
        for (;;) {
            const RawCode& code = kRawCodes[c.bits.Peek(kRawBits)];
            if (code.kind == RawKind::Invalid || code.length > c.bits.Available()) return RowEnd::DataEnd;
            c.bits.Skip(code.length);
            for (std::uint32_t whites = code.whites; whites > 0;) {
                if (c.a0 == width_ && !NextRowInUncompressed(c, crossed)) return RowEnd::StripDone;
                const std::uint32_t n = std::min(whites, width_ - c.a0);
                c.a0 += n;
                whites -= n;
            }
            if (code.kind == RawKind::WhitesThenBlack) {
                if (c.a0 == width_ && !NextRowInUncompressed(c, crossed)) return RowEnd::StripDone;
                SetBlack(c.row, c.a0, 1);
                Append(c, kBlack);
                ++c.a0;
            } else if (code.kind == RawKind::Exit) {
                colour = code.exitColour;
                return RowEnd::Complete;
            }
        }
    }

    bool NextRowInUncompressed(Cursor& c, bool& crossed) {
        FinishLine(c);
        if (EndRow() || !BeginRow(c)) return false;
        crossed = true;
        return true;
    }

    TiffBytes& bytes_;
    const std::uint32_t width_;
    const bool lsbFirst_;
    const std::uint64_t t4Entry_;
    Coding coding_ = Coding::ModifiedHuffman;
    std::uint32_t t4Options_ = 0;
    bool eolDelimited_ = false; // Group 3
    bool alignedEols_ = false;  // EOLs end on byte boundaries (fill bits)
    bool eolConsumed_ = false;  // an EOL was read in place of the next run

    RawRows* raw_ = nullptr;
    std::uint32_t rowsLeft_ = 0;

    // The two changing-element arrays, swapped at the end of each row: lines_[current_] takes
    // the coding line, the other one holds the reference line.
    std::vector<Change> lines_[2];
    unsigned current_ = 0;
};

#undef QZIC_HOT

} // namespace

std::unique_ptr<Decompressor> MakeFaxDecompressor(const TiffImage& image, TiffBytes& bytes, std::uint64_t maxBytes) {
    return std::make_unique<FaxDecompressor>(image, bytes, maxBytes);
}

} // namespace wk::qzic::tiff
