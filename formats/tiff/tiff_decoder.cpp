#include "formats/tiff/tiff_decoder.h"

#include <algorithm>
#include <new>
#include <vector>
#include <optional>

#include "formats/tiff/pixel_convert.h"
#include "formats/tiff/raw_rows.h"
#include "formats/tiff/strip_loop.h"
#include "formats/tiff/tiff_parser.h"

namespace wk::qzic::tiff {
namespace {

enum class Purpose { Measure, Decode };

// Bytes of output rows per band handed to a row sink: small enough that the band is still in the
// processor's cache when the sink reads it back (a megabyte was 2 to 5 % slower to load and paint
// the bench-paint pictures under Wine), large enough that a band is many rows.
constexpr std::uint64_t kSinkBandBytes = 1 << 18;

// One call's work: parse, then, when needed, run the strips into the raw buffer.
class TiffDecoder {
public:
    TiffDecoder(std::span<std::uint8_t> data, const Limits& limits)
        : header_(ReadHeader(data)), bytes_(data, header_.bigEndian), image_(SelectImage(bytes_, limits.ifdOffset != 0 ? limits.ifdOffset : header_.firstIfd)),
          limits_(limits) {
        if (!image_.discoverHeight) CheckDataCanFill(image_, bytes_);
    }

    const TiffImage& image() const { return image_; }
    bool bigEndian() const { return header_.bigEndian; }

    // With rowsDone the rows pass through a strip-sized window (the height must be known).
    RawRows DecodeRaw(Purpose purpose, const RowsDone& rowsDone = {}) {
        const bool discover = image_.discoverHeight;
        const bool counting = discover && purpose == Purpose::Measure;
        // Measuring decodes over the memory of a single row, as only the count matters. Decoding
        // an unknown height starts with room for 200 rows and grows.
        const std::uint64_t rows = !discover ? image_.height : counting ? 1 : RawRows::kGrowRows;
        const RawRows::Mode mode = counting ? RawRows::Mode::Counting
                                   : discover ? RawRows::Mode::Growing
                                   : rowsDone ? RawRows::Mode::Windowed
                                              : RawRows::Mode::Whole;
        RawRows raw(image_.RowBytes(), rows, mode, limits_.maxBufferBytes);
        DecodeStrips(image_, bytes_, raw, rowsDone);
        if (discover) {
            // The height is kept in 32 bits, so a larger count is refused, as is an image that
            // gave no row.
            if (raw.rowsDecoded == 0 || raw.rowsDecoded > 0xFFFFFFFFu) Fail(Result::Malformed);
            image_.height = static_cast<std::uint32_t>(raw.rowsDecoded);
            PatchEntryAsLong(bytes_, image_.heightEntry, 257, image_.height);
        }
        return raw;
    }

    ImageInfo Info() const { return {image_.width, image_.height, image_.xDpi}; }

private:
    // The order of these members matters: the byte order in bytes_ comes from header_, and image_
    // is read through bytes_.
    TiffHeader header_;
    TiffBytes bytes_;
    TiffImage image_;
    Limits limits_;
};

// A failed calloc in RawRows arrives here as bad_alloc and gives the same NoMemory as a refused
// size. Unknown exceptions, including those from the caller's allocator, become NoConverter.
template <typename Work>
Result GuardedDecode(Work&& work) {
    try {
        work();
        return Result::Ok;
    } catch (const wk::exception& e) {
        return static_cast<Result>(e.code);
    } catch (const std::bad_alloc&) {
        return Result::NoMemory;
    } catch (...) {
        return Result::NoConverter;
    }
}

} // namespace

Result ReadTiffInfo(std::span<std::uint8_t> data, ImageInfo& info, const Limits& limits) {
    // Cleared first and filled last, so a failed call leaves it empty.
    info = {};
    if (data.data() == nullptr || data.size() <= 8) return Result::NotTiff;
    return GuardedDecode([&] {
        TiffDecoder decoder(data, limits);
        // A known height needs no strip decoded; the parsed fields are enough.
        if (decoder.image().discoverHeight) decoder.DecodeRaw(Purpose::Measure);
        info = decoder.Info();
    });
}

// The common frame of a decode: the checks of the span, the parse, and the result of `work`
// (called with the decoder, its image and the output stride).
template <typename Work>
Result DecodeWith(std::span<std::uint8_t> data, ImageInfo& info, const Limits& limits, Work&& work) {
    info = {};
    if (data.data() == nullptr || data.size() <= 8) return Result::NotTiff;
    return GuardedDecode([&] {
        TiffDecoder decoder(data, limits);
        work(decoder, decoder.image(), BgrStride(decoder.image().width));
        info = decoder.Info();
    });
}

Result DecodeTiff(std::span<std::uint8_t> data, ImageInfo& info, const RasterAllocator& allocate, const Limits& limits) {
    return DecodeWith(data, info, limits, [&](TiffDecoder& decoder, const TiffImage& image, std::size_t stride) {
        // With the height known, the raster is taken first and each strip's rows are converted
        // as soon as they are final, so the raw rows pass through a small window. If no raster
        // can be had, decoding faults still come first.
        const bool streamed = limits.streamRows && !image.discoverHeight && image.model != PixelModel::None;
        std::uint8_t* out = streamed ? allocate(image.width, image.height, stride) : nullptr;
        std::optional<RowConverter> converter;
        if (out != nullptr) converter.emplace(image, decoder.bigEndian(), out, stride);
        const auto convert = [&](RawRows& rows, std::uint64_t n) { converter->Through(rows, n); };
        RawRows raw = decoder.DecodeRaw(Purpose::Decode, converter ? RowsDone(convert) : RowsDone{});

        if (image.model == PixelModel::None) Fail(Result::NoConverter);
        if (!streamed) {
            out = allocate(image.width, image.height, stride);
            if (out != nullptr) converter.emplace(image, decoder.bigEndian(), out, stride);
        }
        if (!converter) Fail(Result::NoMemory);
        converter->Through(raw, image.height);
    });
}

Result DecodeTiffRows(std::span<std::uint8_t> data, ImageInfo& info, const RowSink& sink, const Limits& limits) {
    return DecodeWith(data, info, limits, [&](TiffDecoder& decoder, const TiffImage& image, std::size_t stride) {
        const std::uint64_t bandRows = std::max<std::uint64_t>(1, kSinkBandBytes / stride);
        std::optional<RowConverter> converter;
        if (image.model != PixelModel::None) converter.emplace(image, decoder.bigEndian(), nullptr, stride);
        std::vector<std::uint8_t> band;
        const auto convert = [&](RawRows& rows, std::uint64_t n) {
            n = std::min<std::uint64_t>(n, image.height);
            // Taken once the height is known, so that a short picture needs only its own rows.
            if (band.empty() && n > converter->RowsDone())
                band.resize(stride * static_cast<std::size_t>(std::min<std::uint64_t>(bandRows, image.height)));
            while (converter->RowsDone() < n) {
                const std::uint64_t first = converter->RowsDone();
                const std::uint64_t last = std::min(n, first + bandRows);
                converter->ThroughBand(rows, last, band.data());
                sink(band.data(), static_cast<std::uint32_t>(last - first), stride);
            }
        };
        // As DecodeTiff: decoding faults come before the want of a converter.
        const bool streamed = !image.discoverHeight && converter;
        RawRows raw = decoder.DecodeRaw(Purpose::Decode, streamed ? RowsDone(convert) : RowsDone{});
        if (!converter) Fail(Result::NoConverter);
        convert(raw, image.height);
    });
}

} // namespace wk::qzic::tiff
