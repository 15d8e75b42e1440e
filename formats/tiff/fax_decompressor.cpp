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

// The hot state of the row being decoded. It lives in a local of Strip() and is handed down by
// reference to inlined code only, so the compiler keeps it in registers: the row bytes are
// written through a byte pointer, which would otherwise force every member to be reloaded.
struct Cursor {
    BitReader bits;
    std::uint8_t* row = nullptr;
    std::uint32_t a0 = 0;
    // The coding line's changing elements: where each run ends and the next begins, runs
    // alternating white, black, white, ... from the row start, so element i starts a black run
    // when i is even. A run of no pixels gives two elements at one place; the reference line
    // keeps them, as libtiff does, and the b1 search below counts them.
    std::uint32_t* line = nullptr;
    std::size_t count = 0;
    // Element -1 is the row start (0); the elements end with markers at the row end (MarkEnd).
    const std::uint32_t* reference = nullptr;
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
            const std::uint64_t entries = 1 + Capacity() + kEndMarkers;
            if (entries * sizeof(std::uint32_t) > maxBytes / 2) Fail(Result::NoMemory);
            // The row start, the elements, the end markers; an empty line is all white.
            for (auto& line : lines_) {
                line.assign(entries, 0);
                MarkEnd(line.data() + 1, 0);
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
            c.line = lines_[current_].data() + 1;
            c.reference = lines_[current_ ^ 1].data() + 1; // Group 3 2D carries the reference line on
        }
        if (coding_ == Coding::Group4) {
            MarkEnd(lines_[current_ ^ 1].data() + 1, 0);
            referenceCount_ = 0;
        }
        aboveDrawn_ = false;
        for (;;) {
            if (!BeginRow(c)) break;
            const RowEnd end = DecodeRow(c);
            if (end == RowEnd::StripDone) break;
            if (end == RowEnd::DataEnd) {
                if (c.a0 < 8) --raw.rowsDecoded; // the write position never left the row start
                break;
            }
            aboveDrawn_ = true;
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

    // Places a run of the colour from a0, drawing it and/or ending it with a changing element;
    // true when it reaches the end of the row. A run past the end (other than the rest of the
    // row an EOL stands for) does not describe this row: an error, not a guess.
    QZIC_HOT bool Apply(Cursor& c, std::uint32_t colour, std::uint32_t run, bool draw, bool track) {
        const std::uint32_t left = width_ - c.a0;
        if (run > left && run != kToRowEnd) [[unlikely]]
            Fail(Result::BadFaxCode);
        const std::uint32_t n = std::min(run, left);
        if (draw && colour == kBlack) SetBlack(c.row, c.a0, n);
        c.a0 += n;
        if (track) EndRun(c);
        return run >= left;
    }

    // --- changing elements ------------------------------------------------------------------

    // Runs, empty ones included, end one after the other; a row holds at most Capacity().
    std::uint64_t Capacity() const { return 2 * (std::uint64_t{width_} + 2); }

    // The run in progress ends at a0.
    QZIC_HOT void EndRun(Cursor& c) {
        if (c.count == Capacity()) Fail(Result::BadFaxCode);
        c.line[c.count++] = c.a0;
    }
    static std::uint32_t RunColour(const Cursor& c) { return static_cast<std::uint32_t>(c.count & 1); }
    // Makes the run in progress one of the colour, ending the other one at a0.
    void StartRun(Cursor& c, std::uint32_t colour) {
        if (RunColour(c) != colour) EndRun(c);
    }

    // Closes the coding line and makes it the reference line of the next row; the old
    // reference array takes the next coding line.
    QZIC_HOT void FinishLine(Cursor& c) {
        MarkEnd(c.line, c.count);
        current_ ^= 1;
        c.reference = c.line;
        referenceCount_ = c.count;
        c.line = lines_[current_].data() + 1;
        c.count = 0;
    }

    // Elements at the row end after the last one, so that the b1 and b2 lookups need no bounds
    // checks: a missing b1 or b2 is the row end.
    static constexpr std::size_t kEndMarkers = 4;
    void MarkEnd(std::uint32_t* line, std::size_t count) const {
        for (std::size_t i = 0; i < kEndMarkers; ++i) line[count + i] = width_;
    }

    // --- one-dimensional rows (MH, Group 3 1D, Group 3 2D rows with tag bit 1) ---------------

    // Runs alternate white, black: the loop takes them in pairs, so that each knows its colour.
    // Rows whose changing elements are tracked (those of a two-dimensional page) are drawn once
    // decoded (DrawOneD).
    QZIC_HOT RowEnd DecodeOneD(Cursor& c, bool track, bool skipLeadingEol) {
        bool skipped = false;
        for (;;) {
            OneD step = OneDRun<kWhite>(c, track, skipLeadingEol, skipped);
            if (step == OneD::Next) step = OneDRun<kBlack>(c, track, skipLeadingEol, skipped);
            switch (step) {
            case OneD::Next: case OneD::Again: break;
            case OneD::Complete: return CompleteOneD(c, track);
            case OneD::DataEnd:
                if (track) DrawElements(c.row, c.line, c.count);
                return RowEnd::DataEnd;
            }
        }
    }

    enum class OneD { Next, Again, Complete, DataEnd }; // Again: start over with a white run

    template <std::uint32_t Colour>
    QZIC_HOT OneD OneDRun(Cursor& c, bool track, bool skipLeadingEol, bool& skipped) {
        const Run run = ReadRun(c.bits, Colour);
        switch (run.kind) {
        case Run::EndOfData: return OneD::DataEnd;
        case Run::Invalid: Fail(Result::BadFaxCode);
        case Run::Eol:
            // The EOL in front of each Group 3 row.
            if (skipLeadingEol && c.a0 == 0 && !skipped) {
                skipped = true;
                return OneD::Again;
            }
            return OneD::Complete;
        case Run::Length: break;
        }
        return Apply(c, Colour, run.length, !track, track) ? OneD::Complete : OneD::Next;
    }

    QZIC_HOT RowEnd CompleteOneD(Cursor& c, bool track) {
        if (track) {
            DrawOneD(c);
            FinishLine(c);
        }
        return RowEnd::Complete;
    }

    // A row that repeats the one above, as most rows of a stroke do, is a copy of it.
    QZIC_HOT void DrawOneD(Cursor& c) {
        if (c.count == referenceCount_ &&
            std::memcmp(c.line, c.reference, c.count * sizeof(std::uint32_t)) == 0 && CopyRowAbove(c, c.count))
            return;
        DrawElements(c.row, c.line, c.count);
    }

    // Copies the row above, of `elements` changing elements, when it is in the buffer (drawn
    // from the reference line) and has enough runs that copying costs less than drawing them.
    QZIC_HOT bool CopyRowAbove(Cursor& c, std::size_t elements) {
        if (!aboveDrawn_ || raw_->rowAdvance() == 0 || elements * 16 <= raw_->rowBytes()) return false;
        std::memcpy(c.row, c.row - raw_->rowAdvance(), static_cast<std::size_t>(raw_->rowBytes()));
        return true;
    }

    // The black runs of changing elements: from each even element to the next.
    static void DrawElements(std::uint8_t* row, const std::uint32_t* line, std::size_t count) {
        for (std::size_t i = 0; i + 1 < count; i += 2) SetBlack(row, line[i], line[i + 1] - line[i]);
    }

    // --- two-dimensional rows (T.4 section 4.2, T.6) -----------------------------------------
    //
    // b1 is tracked through the reference elements the way libtiff does it, which is the reading
    // every libtiff-based program shows: b1 starts at the first element (position 0 included,
    // a0 being the imaginary white element before the row) and is checked against a0 only once
    // a run has ended on the coding line; it then moves on by two elements while it lies at or
    // left of a0 (so its colour stays opposite to a0's); V0 and VR move it one on, VL one back,
    // pass two on. Empty runs on the reference line count as elements here. A row that cannot
    // be decoded (a1 left of a0 or past the row end, a mode code that is not one) is an error:
    // it never ends the page early, or clipped, as though the page were right.

    QZIC_HOT RowEnd DecodeTwoD(Cursor& c) {
        if (RepeatsReference(c)) return RowEnd::Complete;
        std::ptrdiff_t k = 0;  // b1 = reference[k]
        bool passed = false;   // a pass run is in progress (it ends with the next run)
        bool started = false;  // a mode code was read in this row
        while (c.a0 < width_) {
            const ModeCode& mode = kModes[c.bits.Peek(kModeBits)];
            if (mode.length > c.bits.Available()) return RowEnd::DataEnd;
            if (mode.mode == Mode::Invalid) {
                // EOFB, or the zero fill behind the last row: the data ends between rows.
                if (!started) return RowEnd::DataEnd;
                Fail(Result::BadFaxCode);
            }
            started = true;
            c.bits.Skip(mode.length);
            const std::uint32_t colour = RunColour(c);
            // a0 is left of the row end here, so the end markers stop the search.
            if (c.count != 0)
                while (c.reference[k] <= c.a0) k += 2;
            if (mode.mode == Mode::Vertical) { // the most frequent mode, tested before the others
                const std::int64_t a1 = std::int64_t{c.reference[k]} + mode.delta;
                if (a1 < c.a0 || a1 > width_) [[unlikely]]
                    Fail(Result::BadFaxCode);
                PlaceTo(c, static_cast<std::uint32_t>(a1), colour);
                EndRun(c);
                passed = false;
                k += mode.delta >= 0 ? 1 : -1;
                continue;
            }
            switch (mode.mode) {
            case Mode::Vertical: case Mode::Invalid: break;
            case Mode::Pass:
                passed |= c.reference[k + 1] > c.a0;
                PlaceTo(c, c.reference[k + 1], colour);
                k += 2;
                break;
            case Mode::Horizontal:
                passed = false;
                if (const auto end = Horizontal(c, colour); end != RowEnd::Complete) return end;
                break;
            case Mode::Uncompressed: {
                passed = false;
                bool crossed = false;
                // The out-of-line code works on a copy: were c's address to escape, every store
                // to the row could change it, and the hot loop would keep it in memory.
                Cursor u = c;
                const RowEnd end = Uncompressed(u, crossed);
                c = u;
                if (end != RowEnd::Complete) return end;
                // Find b1 afresh: the first element of the colour opposite to a0's right of a0,
                // at the row start on a new row.
                k = RunColour(c) == kWhite ? 0 : 1;
                if (c.count != 0 || c.a0 != 0)
                    while (c.reference[k] <= c.a0 && c.reference[k] < width_) k += 2;
                break;
            }
            }
        }
        if (passed) EndRun(c);
        FinishLine(c);
        return RowEnd::Complete;
    }

    // A row that repeats its reference line is one V0 code per reference element, each a1 on
    // its b1: as many 1 bits. Strokes are several rows tall, so such rows are common; they are
    // taken whole here. The coding line is then the reference line, which stays, and the row's
    // bits are those of the row above, or drawn from the elements at the start of a strip.
    QZIC_HOT bool RepeatsReference(Cursor& c) {
        const std::uint32_t* ref = c.reference;
        const std::size_t count = referenceCount_;
        // The elements through the first one at the row end (an end marker if none is).
        const std::size_t n = count != 0 && ref[count - 1] == width_ ? count : count + 1;
        BitReader bits = c.bits;
        if (!bits.SkipOnes(n)) return false;
        // Each element right of the one before: b1 then never moves past one, and no run is empty.
        for (std::size_t i = 1; i < n; ++i)
            if (ref[i] <= ref[i - 1]) return false;
        c.bits = bits;
        if (!CopyRowAbove(c, n)) DrawElements(c.row, ref, n);
        c.a0 = width_;
        return true;
    }

    QZIC_HOT void PlaceTo(Cursor& c, std::uint32_t a1, std::uint32_t colour) {
        if (a1 <= c.a0) return;
        if (colour == kBlack) SetBlack(c.row, c.a0, a1 - c.a0);
        c.a0 = a1;
    }

    // Two runs, of the current colour and then of the other. Complete means: go on in the row
    // (which may now be full).
    QZIC_HOT RowEnd Horizontal(Cursor& c, std::uint32_t colour) {
        for (std::uint32_t runColour : {colour, colour ^ 1}) {
            const Run run = ReadRun(c.bits, runColour);
            // Group 4 has no EOL where a run is due.
            if (coding_ == Coding::Group4 && eolConsumed_) [[unlikely]]
                Fail(Result::BadFaxCode);
            switch (run.kind) {
            case Run::EndOfData: return RowEnd::DataEnd;
            case Run::Invalid: Fail(Result::BadFaxCode);
            case Run::Eol:
                Apply(c, runColour, kToRowEnd, true, true);
                return RowEnd::Complete;
            case Run::Length:
                if (Apply(c, runColour, run.length, true, true)) {
                    if (runColour == colour) {
                        // The second run is still coded, and is empty.
                        const Run second = ReadRun(c.bits, colour ^ 1);
                        if (second.kind == Run::Invalid || (second.kind == Run::Length && second.length != 0))
                            Fail(Result::BadFaxCode);
                        EndRun(c);
                    }
                    return RowEnd::Complete;
                }
                break;
            }
        }
        return RowEnd::Complete;
    }

    // T.4 uncompressed mode. White pixels and black pixels may run over into following rows.
    RowEnd Uncompressed(Cursor& c, bool& crossed) {
        for (;;) {
            const RawCode& code = kRawCodes[c.bits.Peek(kRawBits)];
            if (code.kind == RawKind::Invalid || code.length > c.bits.Available()) return RowEnd::DataEnd;
            c.bits.Skip(code.length);
            for (std::uint32_t whites = code.whites; whites > 0;) {
                if (c.a0 == width_ && !NextRowInUncompressed(c, crossed)) return RowEnd::StripDone;
                const std::uint32_t n = std::min(whites, width_ - c.a0);
                StartRun(c, kWhite);
                c.a0 += n;
                whites -= n;
            }
            if (code.kind == RawKind::WhitesThenBlack) {
                if (c.a0 == width_ && !NextRowInUncompressed(c, crossed)) return RowEnd::StripDone;
                StartRun(c, kBlack);
                SetBlack(c.row, c.a0, 1);
                ++c.a0;
            } else if (code.kind == RawKind::Exit) {
                StartRun(c, code.exitColour);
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
    std::vector<std::uint32_t> lines_[2];
    unsigned current_ = 0;
    // Read once a row, so kept out of the Cursor: more state there spills its hot members.
    std::size_t referenceCount_ = 0; // elements of the reference line
    bool aboveDrawn_ = false;        // the row above is in the buffer, drawn from the reference line
};

#undef QZIC_HOT

} // namespace

std::unique_ptr<Decompressor> MakeFaxDecompressor(const TiffImage& image, TiffBytes& bytes, std::uint64_t maxBytes) {
    return std::make_unique<FaxDecompressor>(image, bytes, maxBytes);
}

} // namespace wk::qzic::tiff
