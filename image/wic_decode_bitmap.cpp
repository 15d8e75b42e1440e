// Decoding the shown page's frame into the 24-bit DIB section that painting and saving work from.
#include "image/image_content.h"
#include "image/image_fields.h"
#include "win/raster/dib.h"
#include "image/pixel_compositing.h"
#include "image/pixel_format_table.h"
#include "image/wic_decode.h"
#include "base/error_codes.h"
#include "image/wic_frame.h"
#include "image/format_key.h"
#include "image/wic_gif_frames.h"
#include "image/wic_metadata_rules.h"
#include "image/wic_photo_sources.h"
#include "formats/raster/orientation.h"

#include <optional>
#include <vector>

#include "formats/raster/bilinear_scale.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace wk::qzic {

namespace {

// Turns the encoded bytes of a picture into a 24-bit bitmap, either at full size or scaled down in
// bands without a full-size copy. A full decode opens the frame, optionally colour-manages and
// turns it, and passes the result as a DecodeTarget to FillPixels, which picks one way of writing
// the rows. The reduced path returns null when it can't serve the picture, which leaves the
// whole-frame decode to the caller. Both paths rely on the raster fields measured at load, and the
// two public entry points record the outcome in the image's flags.
struct DecodeTarget {
    IWICImagingFactory* factory;
    PixelSource in;         // the frame, or what colour management or turning made of it
    const RasterPart& raster;
    BgrRows dib;            // of the size `in` hands out
    std::uint32_t dibBytes; // stride × height, as CopyPixels takes it
};

// Palette indices of 1, 2, 4 or 8 bits drawn with the palette composited at load.
bool ExpandIndexedFrame(const DecodeTarget& t, std::int32_t bits) {
    const RasterPart& raster = t.raster;
    if (raster.paletteCount == 0 || !raster.palette) return false;
    const auto stride = FrameStride(t.dib.width, t.dib.height, static_cast<std::uint64_t>(bits));
    if (!stride) return false;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(*stride) * static_cast<std::size_t>(t.dib.height));
    // With a null rectangle CopyPixels reads the whole frame. A failure returns false before the
    // DIB is touched, so FillPixels can still try its other ways.
    if (FAILED(t.in.source->CopyPixels(nullptr, *stride, static_cast<UINT>(indices.size()), indices.data())))
        return false;
    ExpandIndices(indices, *stride, bits, {raster.palette.get(), raster.paletteCount}, t.dib);
    return true;
}

std::optional<std::vector<std::uint8_t>> ReadBgra(const DecodeTarget& t) {
    return ReadAsBgra(t.factory, t.in.source, t.in.format, t.dib.width, t.dib.height);
}

// Transparent pixels composited over the background colour; false lets the next rule try.
bool CompositeTransparentFrame(const DecodeTarget& t) {
    // Each false return here comes before anything is written to the DIB, so the next rule starts
    // from untouched rows.
    if (t.dib.width < 1 || t.dib.height < 1) return false;
    const std::int32_t row = t.in.row;
    // The indexed rows stand in the order 1, 2, 4 and 8 bits, so the distance from the first gives
    // the shift: the third row is 1 << 2 = 4 bits. Reordering those rows would break this.
    if (row >= pixel_row::FirstIndexed && row <= pixel_row::LastIndexed)
        return ExpandIndexedFrame(t, 1 << (row - pixel_row::FirstIndexed));
    const auto bgra = ReadBgra(t);
    if (!bgra) return false;
    CompositeBgra(*bgra, CompositingBackground(t.raster.background), t.dib);
    return true;
}

// Reads the stored 32-bit samples without any conversion and leaves both inversion and colour
// conversion to InvertedCmykToBgr. Unlike the transparency rule it throws on failure, because
// FillPixels tries nothing after it.
void DecodeInvertedCmyk(const DecodeTarget& t) {
    const auto stride = FrameStride(t.dib.width, t.dib.height, 32);
    if (!stride) ThrowError(codes::WicCopyPixels);
    std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(*stride) * static_cast<std::size_t>(t.dib.height));
    ThrowIfFailed(t.in.source->CopyPixels(nullptr, *stride, static_cast<UINT>(cmyk.size()), cmyk.data()),
                  WicDirection::Decode, codes::WicCopyPixels);
    InvertedCmykToBgr(cmyk, t.dib);
}

// The source must already deliver 24bppBGR, as the bytes land in the DIB unconverted. The HRESULT
// is returned rather than thrown so that DecodeConverted can tell a refusal from a real failure.
HRESULT CopyInto(IWICBitmapSource* source, const DecodeTarget& t) {
    return source->CopyPixels(nullptr, static_cast<UINT>(t.dib.stride), t.dibBytes, t.dib.bits);
}

// The imaging component refuses some direct conversions to 24bppBGR (from indexed and 48-bit
// formats, among others) that it makes to 32bppBGRA; the colour channels of that are the picture.
bool DecodeThroughBgra(const DecodeTarget& t) {
    const auto bgra = ReadBgra(t);
    if (!bgra) return false;
    // The BGRA rows are packed at four bytes a pixel, while DIB rows are padded to their stride:
    // at width 5 the input advances 20 bytes a row and the output 16.
    const std::size_t rowBytes = static_cast<std::size_t>(t.dib.width) * 4;
    for (std::int32_t y = 0; y < t.dib.height; ++y) {
        const std::uint8_t* in = bgra->data() + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* out = t.dib.bits + static_cast<std::size_t>(y) * t.dib.stride;
        for (std::int32_t x = 0; x < t.dib.width; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    return true;
}

void DecodeConverted(const DecodeTarget& t) {
    const Conversion c = ConvertFrame(t.factory, t.in.source, t.in.format, GUID_WICPixelFormat24bppBGR);
    ThrowIfFailed(c.created, WicDirection::Decode, codes::WicConverter);
    // This placeholder is never reported: if initialisation failed, either the refusal branch or
    // the check of c.initialized leaves the function before `copied` is checked.
    HRESULT copied = E_FAIL;
    if (SUCCEEDED(c.initialized)) copied = CopyInto(c.converter.get(), t);
    // A refusal can surface at three points: when asking whether the conversion exists, when
    // initialising the converter, or only when pixels are pulled through it. All three lead to the
    // BGRA detour, which rewrites every row; other failures are thrown with the code of their
    // step.
    const bool refused = FAILED(c.convertible) || c.initialized == WINCODEC_ERR_UNSUPPORTEDOPERATION ||
                         copied == WINCODEC_ERR_UNSUPPORTEDOPERATION;
    if (refused) {
        if (!DecodeThroughBgra(t)) ThrowError(codes::WicCannotConvert);
        return;
    }
    ThrowIfFailed(c.initialized, WicDirection::Decode, codes::WicConverterInit);
    ThrowIfFailed(copied, WicDirection::Decode, codes::WicConvertedPixels);
}

void FillPixels(const DecodeTarget& t) {
    const RasterPart& raster = t.raster;
    // The order matters: compositing comes first and may decline, inverted CMYK must be caught
    // before the general conversion, and a direct copy is valid only for a source already in
    // 24-bit BGR. Everything else is converted.
    if (raster.transparency && CompositeTransparentFrame(t)) return;
    if (raster.invertedCmyk) return DecodeInvertedCmyk(t);
    if (t.in.row == pixel_row::Bgr24)
        return ThrowIfFailed(CopyInto(t.in.source, t), WicDirection::Decode, codes::WicCopyPixels);
    DecodeConverted(t);
}

// The shown page's frame of the picture's bytes, opened with the current codec, checked against
// what the load measured.
struct OpenFrame {
    // Borrowed from the session, which therefore has to outlive this object; both callers declare
    // the session first.
    IWICImagingFactory* factory;
    // Members are released in reverse order: the frame, then the decoder, then the stream they
    // read from.
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;

    OpenFrame(const WicSession& session, const ImageContent& image) : factory(DecodingFactory(session)) {
        const RasterPart& raster = Fields(image).raster;
        if (raster.encoded.empty()) ThrowError(codes::WicNoBytes);
        stream = MemoryStream(factory, raster.encoded.data(), raster.encoded.size());
        const CodecInfo& codec = Fields(image).currentCodec;
        ExpectInterface(factory->CreateDecoder(codec.container, &codec.vendor, decoder.put()), decoder,
                        codes::WicDecoder);
        ThrowIfFailed(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand), WicDirection::Decode,
                      codes::WicDecoderInit);
        ExpectInterface(decoder->GetFrame(raster.frame, frame.put()), frame, codes::WicFrame);
        GUID format{};
        ThrowIfFailed(frame->GetPixelFormat(&format), WicDirection::Decode, codes::WicFrameProperties);
        // The pixel format row, palette and transparency used later were all chosen for the format
        // seen at load, so a different format now would make FillPixels misread the samples.
        if (format != raster.pixelFormat) ThrowError(codes::WicPixelFormatChanged);
    }
};

// Rounds three bytes a pixel up to a multiple of four: width 5 gives 15 + 3 = 18, masked down to
// 16.
std::size_t DibStride(std::int32_t width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3}; }

// CopyPixels takes its buffer size as 32 bits, so the product is formed in 64 bits first. A stride
// of 90000 with 50000 rows gives 4.5 billion bytes and throws instead of wrapping.
std::uint32_t CopyBytes(std::size_t stride, std::int32_t height) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
    if (bytes > UINT_MAX) ThrowError(codes::WicDibSection);
    return static_cast<std::uint32_t>(bytes);
}

// A photo that the component cannot turn is decoded as stored and turned here.
void FillTurnedByHand(IWICImagingFactory* factory, const PixelSource& in, const RasterPart& raster,
                      const BgrRows& dib) {
    // The raster part holds the upright size, so applying the same swap again gives the stored
    // one: a photo shown as 3000 × 4000 after a quarter turn is stored as 4000 × 3000.
    const PixelSize stored = UprightSize({raster.width, raster.height}, raster.orientation);
    const std::size_t stride = DibStride(stored.width);
    const std::uint32_t bytes = CopyBytes(stride, stored.height);
    std::vector<std::uint8_t> pixels(bytes);
    FillPixels({factory, in, raster, {pixels.data(), stride, stored.width, stored.height}, bytes});
    OrientPixels({pixels.data(), stored.width, stored.height, static_cast<std::ptrdiff_t>(stride)},
                 {dib.bits, dib.width, dib.height, static_cast<std::ptrdiff_t>(dib.stride)}, raster.orientation);
}

UniqueBitmap Decode(const ImageContent& image) {
    const RasterPart& raster = Fields(image).raster;
    WicSession session;
    const OpenFrame open(session, image);
    // Used only as a check that the dimensions fit; without a value no DIB is attempted and the
    // empty section throws just below.
    const auto dibStride = FrameStride(raster.width, raster.height, 24);
    DibSection dib = dibStride ? CreateDib(raster.width, raster.height, 24, true) : DibSection{};
    if (!dib) ThrowError(codes::WicDibSection);
    const std::size_t stride = DibStride(raster.width);
    const BgrRows rows{dib.bits, stride, raster.width, raster.height};
    const std::uint32_t bytes = CopyBytes(stride, raster.height);
    // A frame of an animated GIF may cover only part of the screen and build on earlier ones, so
    // it is composited rather than read alone. This happens only if the screen has the measured
    // size, since `rows` is laid out for that; otherwise the single frame is decoded below.
    if (Fields(image).imageKey.format == FormatGif && raster.frameCount > 1) {
        const auto screen = ReadGifScreen(open.factory, open.decoder.get());
        if (screen && screen->width == raster.width && screen->height == raster.height) {
            if (!CompositeGifFrames(open.factory, open.decoder.get(), raster.frame, *screen,
                                    CompositingBackground(raster.background), rows))
                ThrowError(codes::WicCopyPixels);
            return std::move(dib.bitmap);
        }
    }

    PixelSource in{open.frame.get(), raster.pixelFormat, raster.pixelFormatIndex};
    std::optional<ColourManaged> managed;
    // Inverted CMYK is left out because DecodeInvertedCmyk needs the stored four-channel samples.
    // `managed` is declared outside this branch so that it lives until the pixels have been pulled
    // through it.
    if (Fields(image).photo.colourProfile && !raster.invertedCmyk)
        managed = ColourManagedFrame(open.factory, open.frame.get(), in, raster.transparency != 0);
    if (managed) in = managed->source();
    if (raster.orientation == 1) {
        FillPixels({open.factory, in, raster, rows, bytes});
    } else if (const auto turned = TurnedUpright(open.factory, in.source, raster.orientation)) {
        // Turning moves pixels but keeps their format, so the format and row of `in` still select
        // the right rule in FillPixels.
        FillPixels({open.factory, {turned.get(), in.format, in.row}, raster, rows, bytes});
    } else {
        FillTurnedByHand(open.factory, in, raster, rows);
    }
    return std::move(dib.bitmap);
}

// Rows per band of the reduced decode: about a megabyte, at least one row.
constexpr std::uint64_t BandBytes = 1 << 20;

// Whether the picture's pixels can be read in bands: none of the whole-frame steps
// (transparency, palettes, inverted CMYK, a turn) is due, and a row fits CopyPixels.
bool ReadsInBands(const RasterPart& raster) {
    if (raster.transparency || raster.invertedCmyk || raster.orientation != 1) return false;
    if (raster.pixelFormatIndex >= pixel_row::FirstIndexed && raster.pixelFormatIndex <= pixel_row::LastIndexed)
        return false;
    return FrameStride(raster.width, 1, 24).has_value();
}

UniqueBitmap DecodeReduced(const ImageContent& image, std::int32_t width, std::int32_t height) {
    // Tested before a session and decoder are opened, so unsuitable pictures cost nothing here.
    // ReduceFrame repeats the test because it can also be called directly with an open frame.
    if (!ReadsInBands(Fields(image).raster)) return {};
    WicSession session;
    const OpenFrame open(session, image);
    return ReduceFrame(open.factory, open.frame.get(), image, width, height);
}

} // namespace

// Pulls the frame through the scaler band by band. Null means the picture needs the whole-frame
// decode and is no error; an exception means that creating the bitmap, reading or scaling failed.
UniqueBitmap ReduceFrame(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const ImageContent& image,
                         std::int32_t width, std::int32_t height) {
    const RasterPart& raster = Fields(image).raster;
    if (!ReadsInBands(raster)) return {};
    const auto stride = FrameStride(raster.width, 1, 24);
    // The colour-managed source is made only to learn whether management applies; if it does, the
    // whole-frame decode does the work.
    if (Fields(image).photo.colourProfile &&
        ColourManagedFrame(factory, frame, {frame, raster.pixelFormat, raster.pixelFormatIndex}, false))
        return {};
    IWICBitmapSource* rows = frame;
    std::uint32_t stepCode = codes::WicCopyPixels;
    Conversion conversion;
    if (raster.pixelFormatIndex != pixel_row::Bgr24) {
        conversion = ConvertFrame(factory, frame, raster.pixelFormat, GUID_WICPixelFormat24bppBGR);
        // These failures give null instead of throwing because the whole-frame decode can still go
        // through BGRA.
        if (FAILED(conversion.created) || FAILED(conversion.convertible) || FAILED(conversion.initialized)) return {};
        rows = conversion.converter.get();
        stepCode = codes::WicConvertedPixels;
    }
    DibSection display = CreateDib(width, height, 24, true);
    if (!display) ThrowError(codes::WicDibSection);
    BandedResample scaler(PixelsOf(display.bitmap.get()), {raster.width, raster.height});
    // With a stride of 12000 bytes, 1048576 / 12000 gives 87 rows, so a picture 200 rows high is
    // read as 87, 87 and 26. The lower bound of 1 covers rows longer than a band, where the
    // division gives 0.
    const auto bandRows = static_cast<std::int32_t>(
        std::clamp<std::uint64_t>(BandBytes / *stride, 1, static_cast<std::uint64_t>(raster.height)));
    std::vector<std::uint8_t> band(static_cast<std::size_t>(*stride) * static_cast<std::size_t>(bandRows));
    for (std::int32_t y = 0; y < raster.height; y += bandRows) {
        const std::int32_t count = std::min(bandRows, raster.height - y);
        const WICRect rect{0, y, raster.width, count};
        const HRESULT copied = rows->CopyPixels(&rect, *stride, *stride * static_cast<UINT>(count), band.data());
        // A refusal before any row came lets the whole-frame decode try its other ways.
        if (copied == WINCODEC_ERR_UNSUPPORTEDOPERATION && y == 0) return {};
        // Once a band has been fed, even an unsupported operation is a failure and is thrown.
        ThrowIfFailed(copied, WicDirection::Decode, stepCode);
        if (!scaler.Feed({band.data(), raster.width, count, static_cast<std::ptrdiff_t>(*stride)}))
            ThrowError(stepCode);
    }
    return std::move(display.bitmap);
}

void DecodeToBitmap(ImageContent& image) {
    RasterPart& raster = Fields(image).raster;
    // Only a complete picture becomes the decoded bitmap: painting builds it again after a
    // failure instead of showing a half-filled one.
    raster.decoded.reset();
    try {
        raster.decoded.Adopt(Decode(image));
    } catch (...) {
        // The exception still reaches the caller; the flag records the failure, and the display
        // bitmap is dropped along with the decoded one.
        Fields(image).flags |= image_state::DecodeFailure;
        raster.display.reset();
        throw;
    }
    // Clearing the reported bit as well lets a later failure be reported afresh.
    Fields(image).flags &= ~(image_state::DecodeFailure | image_state::DecodeReported);
}

UniqueBitmap DecodeToSize(ImageContent& image, std::int32_t width, std::int32_t height) {
    UniqueBitmap scaled;
    try {
        scaled = DecodeReduced(image, width, height);
    } catch (...) {
        Fields(image).flags |= image_state::DecodeFailure;
        Fields(image).raster.display.reset();
        throw;
    }
    // A null result is neither success nor failure, so the flags keep their earlier state. The
    // full-size decoded bitmap is not touched on any path here.
    if (scaled) Fields(image).flags &= ~(image_state::DecodeFailure | image_state::DecodeReported);
    return scaled;
}

} // namespace wk::qzic
