/*
 * Writes small metafiles into fixed-size arrays and puts placeable headers in front of existing
 * bits. Both fixed pictures go through a WordWriter, which keeps a running byte position: first
 * the header, then the records in playing order, ending with the end-of-file record. The array
 * sizes are worked out by hand, so changing a record means changing the size constant and perhaps
 * the largest-record count.
 */
#include "formats/metafile/wmf_builders.h"

#include <algorithm>
#include <initializer_list>

#include "formats/metafile/wmf_header.h"
#include "formats/metafile/wmf_records.h"

namespace wk::qzic {

namespace {

// Appends little-endian words; a metafile is a sequence of 16-bit words.
template <std::size_t N>
class WordWriter {
public:
    explicit WordWriter(std::array<std::uint8_t, N>& out) noexcept : out_(out) {}

    // Does not check the end of the array; the records written must add up to N bytes.
    void Word(std::uint16_t value) noexcept {
        le::Store16(out_.data() + at_, value);
        at_ += 2;
    }
    void Dword(std::uint32_t value) noexcept {
        le::Store32(out_.data() + at_, value);
        at_ += 4;
    }
    void Header(std::uint16_t words, std::uint16_t objects, std::uint16_t largestRecord) noexcept {
        for (std::uint16_t w : {std::uint16_t{1}, std::uint16_t{9}, std::uint16_t{0x0300}}) Word(w);
        Dword(words);
        Word(objects);
        Dword(largestRecord);
        Word(0);
    }
    // A record of 16-bit parameters, given in record order.
    void Record(std::uint16_t function, std::initializer_list<std::uint16_t> params) noexcept {
        // The size counts words and includes its own two and the function code.
        Dword(static_cast<std::uint32_t>(3 + params.size()));
        Word(function);
        for (std::uint16_t p : params) Word(p);
    }

private:
    std::array<std::uint8_t, N>& out_;
    std::size_t at_ = 0;
};

std::uint16_t Lo(std::uint32_t v) noexcept { return static_cast<std::uint16_t>(v); }
std::uint16_t Hi(std::uint32_t v) noexcept { return static_cast<std::uint16_t>(v >> 16); }
std::uint16_t W(std::int16_t v) noexcept { return static_cast<std::uint16_t>(v); }

constexpr std::uint16_t EtoOpaque = 2;

} // namespace

std::array<std::uint8_t, BlankWmfTemplateSize> BlankWmfTemplate(std::int16_t cx, std::int16_t cy,
                                                                 std::uint32_t colour) noexcept {
    std::array<std::uint8_t, BlankWmfTemplateSize> out{};
    WordWriter writer(out);
    // 18 header bytes and records of 10, 10, 10, 22 and 6 make 76. The largest is the text-out
    // with 11 words. MatchBlankTemplate reads the extents and colour back from fixed offsets, so
    // the record order must stay.
    writer.Header(BlankWmfTemplateSize / 2, 0, 11);
    writer.Record(wmf::SetWindowOrg, {0, 0});
    writer.Record(wmf::SetWindowExt, {W(cy), W(cx)});
    writer.Record(wmf::SetBkColor, {Lo(colour), Hi(colour)});
    // y, x, character count and options, then the rectangle as left, top, right, bottom, unlike
    // the reversed order of Rectangle.
    writer.Record(wmf::ExtTextOut, {0, 0, 0, EtoOpaque, 0, 0, W(cx), W(cy)});
    writer.Record(wmf::Eof, {});
    return out;
}

std::array<std::uint8_t, PlaceholderWmfSize> PlaceholderWmf(std::int16_t width, std::int16_t height,
                                                             std::uint32_t colour) noexcept {
    std::array<std::uint8_t, PlaceholderWmfSize> out{};
    WordWriter writer(out);
    // Two objects, and the pen record is the largest with 8 words.
    writer.Header(PlaceholderWmfSize / 2, 2, 8);
    writer.Record(wmf::SetWindowOrg, {0, 0});
    writer.Record(wmf::SetWindowExt, {W(height), W(width)});
    writer.Record(wmf::CreateBrushIndirect, {0, Lo(colour), Hi(colour), 0}); // solid, colour, no hatch
    // Objects are numbered in order of creation: the brush is 0, the pen 1.
    writer.Record(wmf::SelectObject, {0});
    writer.Record(wmf::CreatePenIndirect, {0, 0, 0, 0, 0}); // solid, width 0, black
    writer.Record(wmf::SelectObject, {1});
    writer.Record(wmf::Rectangle, {W(height), W(width), 0, 0}); // bottom, right, top, left
    writer.Record(wmf::Eof, {});
    return out;
}

std::vector<std::uint8_t> PlaceableWmfBytes(ByteSpan bits, const MetafileRect& box, std::uint16_t unitsPerInch) {
    std::vector<std::uint8_t> out(PlaceableHeaderSize + bits.size());
    WritePlaceableHeader(out.data(), box, unitsPerInch);
    std::copy(bits.begin(), bits.end(), out.begin() + PlaceableHeaderSize);
    return out;
}

} // namespace wk::qzic
