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
void SetBlack(std::uint8_t* row, std::uint32_t start, std::uint32_t n) {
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
    std::memset(first + 1, 0xFF, static_cast<std::size_t>(end - first - 1));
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

class FaxDecompressor final : public Decompressor {
public:
    FaxDecompressor(const TiffImage& image, TiffBytes& bytes)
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
            current_.resize(std::uint64_t{width_} + 2);
            reference_.resize(std::uint64_t{width_} + 2);
        }
    }

    void Strip(const StripInput& input, RawRows& raw) override {
        raw_ = &raw;
        bits_.Reset(input.bytes, lsbFirst_);
        eolConsumed_ = false;
        rowsLeft_ = input.rows;
        if (coding_ == Coding::Group4) {
            reference_[0] = {0, kWhite};
            reference_[1] = {width_, kBlack};
            referenceCount_ = 2;
        }
        for (;;) {
            if (!BeginRow()) return;
            const RowEnd end = DecodeRow();
            if (end == RowEnd::StripDone) return;
            if (end == RowEnd::DataEnd) {
                if (a0_ < 8) --raw.rowsDecoded; // the write position never left the row start
                return;
            }
            if (EndRow()) return;
        }
    }

private:
    bool TwoDimensional() const { return coding_ == Coding::Group3TwoD || coding_ == Coding::Group4; }

    bool BeginRow() {
        ++raw_->rowsDecoded;
        if (!raw_->ReserveCurrentRow()) {
            --raw_->rowsDecoded;
            return false;
        }
        row_ = raw_->data() + raw_->rowStart;
        a0_ = 0;
        currentCount_ = 0;
        return true;
    }

    // True when the strip's rows are used up. A strip of 0 rows (height being discovered) never is.
    bool EndRow() {
        raw_->rowStart += raw_->rowAdvance();
        raw_->writePos = raw_->rowStart;
        return --rowsLeft_ == 0;
    }

    RowEnd DecodeRow() {
        switch (coding_) {
        case Coding::ModifiedHuffman:
            bits_.AlignToByte();
            return DecodeOneD(false, false);
        case Coding::Group3OneD: return DecodeOneD(false, true);
        case Coding::Group3TwoD: return DecodeGroup3TwoDRow();
        case Coding::Group4: return DecodeTwoD();
        }
        return RowEnd::DataEnd;
    }

    RowEnd DecodeGroup3TwoDRow() {
        if (!eolConsumed_) {
            const Run eol = ReadRun(kWhite);
            if (eol.kind == Run::EndOfData) return RowEnd::DataEnd;
            if (eol.kind != Run::Eol) Fail(Result::BadFaxCode);
        }
        const int tag = bits_.ReadBit();
        if (tag < 0) return RowEnd::DataEnd;
        eolConsumed_ = false;
        return tag == 1 ? DecodeOneD(true, false) : DecodeTwoD();
    }

    // --- runs ---------------------------------------------------------------------------------

    Run ReadRun(std::uint32_t colour) {
        std::uint64_t sum = 0;
        for (;;) {
            const RunCode& code = colour == kWhite ? kWhiteRuns[bits_.Peek(kWhiteBits)] : kBlackRuns[bits_.Peek(kBlackBits)];
            if (code.length > bits_.Available()) return {Run::EndOfData};
            bits_.Skip(code.length);
            switch (code.kind) {
            case RunKind::Terminating:
                sum += code.run;
                return {Run::Length, static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, kToRowEnd))};
            case RunKind::MakeUp: sum += code.run; break;
            case RunKind::Eol: return Eol();
            case RunKind::TwelveZeros:
                // Fill bits in front of an EOL. A whole zero byte of fill is not accepted.
                if (bits_.AtByteBoundary()) return {Run::Invalid};
                if (!bits_.SkipPastNextOne()) return {Run::EndOfData};
                if (bits_.AtByteBoundary() && !alignedEols_) NoteAlignedEols();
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
        bytes_.PatchEntryAsLong(t4Entry_, 292, t4Options_);
    }

    // Places a run of the colour from a0; true when it reaches the end of the row.
    bool Apply(std::uint32_t colour, std::uint32_t run, bool track) {
        const std::uint32_t left = width_ - a0_;
        const std::uint32_t n = std::min(run, left);
        if (n > 0) {
            if (track) Append(a0_, colour);
            if (colour == kBlack) SetBlack(row_, a0_, n);
            a0_ += n;
        }
        return run >= left;
    }

    // --- changing elements ------------------------------------------------------------------

    void Append(std::uint32_t position, std::uint32_t colour) {
        if (currentCount_ > 0 && current_[currentCount_ - 1].colour == colour) return;
        if (currentCount_ < current_.size()) current_[currentCount_++] = {position, colour};
    }

    // Closes the coding line and makes it the reference line of the next row.
    void FinishLine() {
        if (currentCount_ == 0) {
            current_[currentCount_++] = {width_, kBlack};
        } else if (current_[currentCount_ - 1].position < width_ && currentCount_ < current_.size()) {
            current_[currentCount_] = {width_, current_[currentCount_ - 1].colour ^ 1};
            ++currentCount_;
        }
        std::swap(current_, reference_);
        referenceCount_ = currentCount_;
        currentCount_ = 0;
    }

    // --- one-dimensional rows (MH, Group 3 1D, Group 3 2D rows with tag bit 1) ---------------

    RowEnd DecodeOneD(bool track, bool skipLeadingEol) {
        std::uint32_t colour = kWhite;
        bool skipped = false;
        for (;;) {
            const Run run = ReadRun(colour);
            switch (run.kind) {
            case Run::EndOfData: return RowEnd::DataEnd;
            case Run::Invalid: Fail(Result::BadFaxCode);
            case Run::Eol:
                // The EOL in front of each Group 3 row.
                if (skipLeadingEol && a0_ == 0 && !skipped) {
                    skipped = true;
                    colour = kWhite;
                    continue;
                }
                return CompleteOneD(track, colour);
            case Run::Length:
                if (Apply(colour, run.length, track)) return CompleteOneD(track, colour ^ 1);
                colour ^= 1;
                break;
            }
        }
    }

    RowEnd CompleteOneD(bool track, std::uint32_t pendingColour) {
        if (track) {
            Append(a0_, pendingColour);
            FinishLine();
        }
        return RowEnd::Complete;
    }

    // --- two-dimensional rows (T.4 section 4.2, T.6) -----------------------------------------

    RowEnd DecodeTwoD() {
        std::uint32_t colour = kWhite;
        bool lineStart = true; // a0 is the imaginary element before the first pixel
        std::size_t next = 0;  // first reference entry right of a0
        while (a0_ < width_) {
            if (!lineStart)
                while (next < referenceCount_ && reference_[next].position <= a0_) ++next;
            lineStart = false;
            // Reference colours alternate, so b1 is the first entry right of a0 or the one after.
            std::size_t k = next;
            if (k < referenceCount_ && reference_[k].colour == colour) ++k;
            const std::uint32_t b1 = k < referenceCount_ ? reference_[k].position : width_;
            const std::uint32_t b2 = k + 1 < referenceCount_ ? reference_[k + 1].position : width_;

            const ModeCode& mode = kModes[bits_.Peek(kModeBits)];
            if (mode.length > bits_.Available()) return RowEnd::DataEnd;
            bits_.Skip(mode.length);
            switch (mode.mode) {
            case Mode::Invalid: return RowEnd::DataEnd; // EOFB among them
            case Mode::Pass: PlaceTo(b2, colour); break;
            case Mode::Vertical: {
                const std::int64_t a1 = std::clamp<std::int64_t>(std::int64_t{b1} + mode.delta, 0, width_);
                PlaceTo(static_cast<std::uint32_t>(a1), colour);
                colour ^= 1;
                break;
            }
            case Mode::Horizontal:
                if (const auto end = Horizontal(colour); end != RowEnd::Complete) return end;
                break;
            case Mode::Uncompressed: {
                bool crossed = false;
                if (const auto end = Uncompressed(colour, crossed); end != RowEnd::Complete) return end;
                if (crossed) {
                    next = 0;
                    lineStart = a0_ == 0;
                }
                break;
            }
            }
        }
        FinishLine();
        return RowEnd::Complete;
    }

    void PlaceTo(std::uint32_t a1, std::uint32_t colour) {
        if (a1 <= a0_) return;
        Append(a0_, colour);
        if (colour == kBlack) SetBlack(row_, a0_, a1 - a0_);
        a0_ = a1;
    }

    // Two runs, of the current colour and then of the other. Complete means: go on in the row
    // (which may now be full).
    RowEnd Horizontal(std::uint32_t colour) {
        for (std::uint32_t c : {colour, colour ^ 1}) {
            const Run run = ReadRun(c);
            switch (run.kind) {
            case Run::EndOfData: return RowEnd::DataEnd;
            case Run::Invalid: Fail(Result::BadFaxCode);
            case Run::Eol:
                Apply(c, kToRowEnd, true);
                return RowEnd::Complete;
            case Run::Length:
                if (Apply(c, run.length, true)) {
                    if (c == colour) ReadRun(c ^ 1); // the second run is still coded, and skipped
                    return RowEnd::Complete;
                }
                break;
            }
        }
        return RowEnd::Complete;
    }

    // T.4 uncompressed mode. White pixels and black pixels may run over into following rows.
    RowEnd Uncompressed(std::uint32_t& colour, bool& crossed) {
        for (;;) {
            const RawCode& code = kRawCodes[bits_.Peek(kRawBits)];
            if (code.kind == RawKind::Invalid || code.length > bits_.Available()) return RowEnd::DataEnd;
            bits_.Skip(code.length);
            for (std::uint32_t whites = code.whites; whites > 0;) {
                if (a0_ == width_ && !NextRowInUncompressed(crossed)) return RowEnd::StripDone;
                const std::uint32_t n = std::min(whites, width_ - a0_);
                a0_ += n;
                whites -= n;
            }
            if (code.kind == RawKind::WhitesThenBlack) {
                if (a0_ == width_ && !NextRowInUncompressed(crossed)) return RowEnd::StripDone;
                SetBlack(row_, a0_, 1);
                Append(a0_, kBlack);
                ++a0_;
            } else if (code.kind == RawKind::Exit) {
                colour = code.exitColour;
                return RowEnd::Complete;
            }
        }
    }

    bool NextRowInUncompressed(bool& crossed) {
        FinishLine();
        if (EndRow() || !BeginRow()) return false;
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

    BitReader bits_;
    RawRows* raw_ = nullptr;
    std::uint8_t* row_ = nullptr;
    std::uint32_t a0_ = 0;
    std::uint32_t rowsLeft_ = 0;

    std::vector<Change> current_;
    std::vector<Change> reference_;
    std::size_t currentCount_ = 0;
    std::size_t referenceCount_ = 0; // an empty reference line reads as all white
};

} // namespace

std::unique_ptr<Decompressor> MakeFaxDecompressor(const TiffImage& image, TiffBytes& bytes) {
    return std::make_unique<FaxDecompressor>(image, bytes);
}

} // namespace wk::qzic::tiff
