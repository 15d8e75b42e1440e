#include "image/wic_encode.h"
#include "base/error_codes.h"

#include "include/qz34_ic.h"

#include "base/exception.h"
#include "image/encoder_options.h"
#include "image/pixel_format_table.h"
#include "image/wic_session.h"
#include "win/raster/dib.h"

#include <wincodec.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace wk::qzic {

namespace {

// A single value for the whole process, reset at the start of every EncodeRaster, so it has to be
// read before the next encode.
EncoderMend lastMend = EncoderMend::None;

void Check(HRESULT hr, std::uint32_t code) { ThrowIfFailed(hr, WicDirection::Encode, code); }

// A stream over a global block that outlives the stream; the block is freed with this owner.
class MemoryStream {
public:
    MemoryStream() { Check(::CreateStreamOnHGlobal(nullptr, FALSE, stream_.put()), codes::EncodeStream); }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    ~MemoryStream() {
        HGLOBAL block = nullptr;
        if (stream_ && FAILED(::GetHGlobalFromStream(stream_.get(), &block))) block = nullptr;
        stream_.reset();
        if (block) ::GlobalFree(block);
    }
    IStream* get() const noexcept { return stream_.get(); }

private:
    ComPtr<IStream> stream_;
};

// Bits of an index for the indexed formats; 0 for every other format.
UINT PaletteBits(const GUID& format) noexcept {
    if (format == GUID_WICPixelFormat1bppIndexed) return 1;
    if (format == GUID_WICPixelFormat2bppIndexed) return 2;
    if (format == GUID_WICPixelFormat4bppIndexed) return 4;
    if (format == GUID_WICPixelFormat8bppIndexed) return 8;
    return 0;
}

void WriteOption(IPropertyBag2* bag, const EncoderOption& option) {
    const wchar_t* name = EncoderPropertyName(option.property);
    if (!name) return;
    PROPBAG2 property{};
    property.pstrName = const_cast<LPOLESTR>(name);
    VARIANT value;
    ::VariantInit(&value);
    if (option.property == EncoderProperty::Lossless) {
        value.vt = VT_BOOL;
        value.boolVal = VARIANT_TRUE;
    } else {
        value.vt = VT_R4;
        value.fltVal = option.value;
    }
    Check(bag->Write(1, &property, &value), codes::EncodeOptions);
}

struct Attempt {
    GUID format;
    bool palette; // give the frame a palette made from the bitmap when its format is indexed
    EncoderMend mend;
};

// The same picture in two forms, both borrowed from EncodeRaster: `bitmap` is what the encoder
// reads, `hbitmap` gives direct access to the pixels for counting and indexing colours. `rect` is
// the part to write, in pixels of either.
struct Source {
    IWICImagingFactory* factory;
    IWICBitmap* bitmap;
    WICRect rect;
    double resolution;
    HBITMAP hbitmap;
};

// Packs the three bytes as an opaque 0xAARRGGBB value: the bytes 10, 20, 30 (hex) become
// 0xFF302010.
WICColor Colour(const std::uint8_t* bgr) noexcept {
    return 0xFF000000u | static_cast<WICColor>(bgr[2]) << 16 | static_cast<WICColor>(bgr[1]) << 8 | bgr[0];
}

// The distinct colours of the part written in the order met, each with its index; none when
// there are more than `most`.
struct Colours {
    std::vector<WICColor> list;
    std::unordered_map<WICColor, UINT> index;
};
Colours DistinctColours(HBITMAP bitmap, const WICRect& part, std::size_t most) {
    const RasterView view = PixelsOf(bitmap);
    Colours colours;
    // Pixels that cannot be read and a part reaching outside the bitmap also give an empty result,
    // which the caller handles like too many colours.
    if (!view.Usable() || !RectangleInside({part.X, part.Y, part.X + part.Width, part.Y + part.Height},
                                           {view.width, view.height}))
        return colours;
    for (INT y = part.Y; y < part.Y + part.Height; ++y) {
        const std::uint8_t* at = view.Row(y) + static_cast<std::ptrdiff_t>(part.X) * 3;
        for (INT x = 0; x < part.Width; ++x, at += 3) {
            const WICColor colour = Colour(at);
            if (colours.index.count(colour)) continue;
            // Tested only for a colour not seen before, so exactly `most` colours are still
            // accepted: with a limit of 4, the fifth one ends the scan and discards the list.
            if (colours.list.size() == most) return {};
            colours.index.emplace(colour, static_cast<UINT>(colours.list.size()));
            colours.list.push_back(colour);
        }
    }
    return colours;
}

// The written part as samples of `bits` each, made by `sample` from each pixel's blue, green and
// red bytes: packed from the high bits down below 8 bits, little-endian at 16.
template <class Sample>
ComPtr<IWICBitmap> PackedBitmap(const Source& source, const GUID& format, UINT bits, Sample sample) {
    const RasterView view = PixelsOf(source.hbitmap);
    const WICRect& r = source.rect;
    const UINT stride = (static_cast<UINT>(r.Width) * bits + 7) / 8;
    std::vector<BYTE> packed(static_cast<std::size_t>(stride) * static_cast<std::size_t>(r.Height), 0);
    for (INT y = 0; y < r.Height; ++y) {
        const std::uint8_t* at = view.Row(r.Y + y) + static_cast<std::ptrdiff_t>(r.X) * 3;
        BYTE* row = packed.data() + static_cast<std::size_t>(y) * stride;
        for (INT x = 0; x < r.Width; ++x, at += 3) {
            const UINT value = sample(at);
            const UINT bit = static_cast<UINT>(x) * bits;
            if (bits == 16) {
                row[bit / 8] = static_cast<BYTE>(value);
                row[bit / 8 + 1] = static_cast<BYTE>(value >> 8);
            } else {
                row[bit / 8] |= static_cast<BYTE>(value << (8 - bits - bit % 8));
            }
        }
    }
    ComPtr<IWICBitmap> bitmap;
    Check(source.factory->CreateBitmapFromMemory(static_cast<UINT>(r.Width), static_cast<UINT>(r.Height), format,
                                                 stride, static_cast<UINT>(packed.size()), packed.data(), bitmap.put()),
          codes::EncodePixels);
    return bitmap;
}

// The written part as indices into `colours`.
ComPtr<IWICBitmap> IndexedBitmap(const Source& source, const Colours& colours, const GUID& format, UINT bits,
                                 IWICPalette* palette) {
    ComPtr<IWICBitmap> bitmap =
        PackedBitmap(source, format, bits, [&](const std::uint8_t* bgr) { return colours.index.at(Colour(bgr)); });
    Check(bitmap->SetPalette(palette), codes::EncodePixels);
    return bitmap;
}

// Bits of a sample for the grey formats (BlackWhite is one bit, 1 white); 0 for every other format.
UINT GreyBits(const GUID& format) noexcept {
    if (format == GUID_WICPixelFormatBlackWhite) return 1;
    if (format == GUID_WICPixelFormat2bppGray) return 2;
    if (format == GUID_WICPixelFormat4bppGray) return 4;
    if (format == GUID_WICPixelFormat8bppGray) return 8;
    if (format == GUID_WICPixelFormat16bppGray) return 16;
    return 0;
}

// The written part as grey samples. A grey picture decodes to R = G = B, which is its sample as it
// was; the imaging component's own conversion from 24-bit applies a gamma curve and writes every
// grey lighter. A pixel of colour (a grey picture composited over a coloured background) gets its
// luma (ITU-R BT.601) on the same scale.
ComPtr<IWICBitmap> GreyBitmap(const Source& source, const GUID& format, UINT bits) {
    const UINT top = (1u << bits) - 1;
    return PackedBitmap(source, format, bits, [top](const std::uint8_t* bgr) {
        const UINT b = bgr[0], g = bgr[1], r = bgr[2];
        const UINT grey = (b == g && g == r) ? g : (299 * r + 587 * g + 114 * b + 500) / 1000;
        return (grey * top + 127) / 255;
    });
}

// An encoder writing into a memory stream; frames are added, then Finish reads the file out.
class EncoderSink {
public:
    EncoderSink(IWICImagingFactory* factory, const CodecInfo& codec) {
        Check(factory->CreateStream(stream_.put()), codes::EncodeWicStream);
        Check(stream_->InitializeFromIStream(memory_.get()), codes::EncodeWicStreamInit);
        Check(factory->CreateEncoder(codec.container, &codec.vendor, encoder_.put()), codes::EncodeCreate);
        Check(encoder_->Initialize(stream_.get(), WICBitmapEncoderNoCache), codes::EncodeInit);
    }

    // `indexed` tells whether the encoder settled on an indexed format.
    void WriteFrame(const Source& source, const EncoderOption& option, const Attempt& attempt, bool& indexed) {
        IWICImagingFactory* factory = source.factory;
        ComPtr<IWICBitmapFrameEncode> frame;
        ComPtr<IPropertyBag2> options;
        Check(encoder_->CreateNewFrame(frame.put(), options.put()), codes::EncodeFrame);
        if (options) WriteOption(options.get(), option);
        Check(frame->Initialize(options.get()), codes::EncodeOptions);

        Check(frame->SetSize(static_cast<UINT>(source.rect.Width), static_cast<UINT>(source.rect.Height)),
              codes::EncodeFrameFormat);
        GUID format = attempt.format;
        Check(frame->SetPixelFormat(&format), codes::EncodeFrameFormat);
        Check(frame->SetResolution(source.resolution, source.resolution), codes::EncodeFrameFormat);
        indexed = PaletteBits(format) != 0;
        ComPtr<IWICBitmap> written; // pixels made here in the frame's own format
        if (const UINT bits = GreyBits(format)) written = GreyBitmap(source, format, bits);
        if (attempt.palette && indexed) {
            ComPtr<IWICPalette> palette;
            Check(factory->CreatePalette(palette.put()), codes::EncodeFrameFormat);
            const UINT bits = PaletteBits(format);
            const Colours colours = DistinctColours(source.hbitmap, source.rect, std::size_t{1} << bits);
            if (!colours.list.empty()) {
                // Few enough colours: the pixels are indexed here, exactly, and the encoder is
                // handed what it asked for, since its own conversion approximates even these.
                // Padded to the full palette: encoders write all of it, and would otherwise write
                // whatever memory lies behind the colours given.
                std::vector<WICColor> entries(colours.list);
                entries.resize(std::size_t{1} << bits, 0xFF000000u);
                Check(palette->InitializeCustom(entries.data(), static_cast<UINT>(entries.size())), codes::EncodeFrameFormat);
                written = IndexedBitmap(source, colours, format, bits, palette.get());
            } else {
                Check(palette->InitializeFromBitmap(source.bitmap, 1u << bits, FALSE), codes::EncodeFrameFormat);
            }
            Check(frame->SetPalette(palette.get()), codes::EncodeFrameFormat);
        }

        WICRect rect = source.rect;
        if (written) {
            rect.X = rect.Y = 0;
            Check(frame->WriteSource(written.get(), &rect), codes::EncodePixels);
        } else {
            Check(frame->WriteSource(source.bitmap, &rect), codes::EncodePixels);
        }
        Check(frame->Commit(), codes::EncodeFrameCommit);
    }

    void Finish(ByteBlock& out) {
        Check(encoder_->Commit(), codes::EncodeCommit);
        Check(memory_.get()->Commit(STGC_DEFAULT), codes::EncodeStreamCommit);

        STATSTG stat{};
        Check(memory_.get()->Stat(&stat, STATFLAG_NONAME), codes::EncodeStreamSize);
        if (stat.cbSize.QuadPart == 0) ThrowError(codes::EncodeStreamSize);
        HGLOBAL block = nullptr;
        Check(::GetHGlobalFromStream(memory_.get(), &block), codes::EncodeStreamMemory);
        if (!block) ThrowError(codes::EncodeStreamMemory);
        const void* bytes = ::GlobalLock(block);
        if (!bytes) ThrowError(codes::EncodeStreamMemory);
        try {
            out.Assign(stat.cbSize.QuadPart, bytes);
        } catch (...) {
            ::GlobalUnlock(block);
            throw;
        }
        ::GlobalUnlock(block);
    }

private:
    MemoryStream memory_; // declared first: outlives the streams over it
    ComPtr<IWICStream> stream_;
    ComPtr<IWICBitmapEncoder> encoder_;
};

void EncodeOnce(const CodecInfo& codec, const Source& source, const EncoderOption& option, const Attempt& attempt,
                ByteBlock& out, bool& indexed) {
    EncoderSink sink(source.factory, codec);
    sink.WriteFrame(source, option, attempt, indexed);
    sink.Finish(out);
}

// The encoder's pixel format for a bitmap decoded from a picture of `pixelFormatIndex`.
GUID TargetFormat(std::int32_t pixelFormatIndex) noexcept {
    std::int32_t row = ConversionTarget(pixelFormatIndex);
    const auto table = PixelFormatTable();
    if (row < 0 || static_cast<std::size_t>(row) >= table.size()) row = pixel_row::Bgr24;
    return table[static_cast<std::size_t>(row)].guid;
}

// The bitmap as the imaging component's source, and its size (never 0).
ComPtr<IWICBitmap> SourceBitmap(IWICImagingFactory* factory, HBITMAP bitmap, PixelSize& size) {
    ComPtr<IWICBitmap> source;
    Check(factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, source.put()), codes::EncodeBitmap);
    UINT width = 0, height = 0;
    Check(source->GetSize(&width, &height), codes::EncodeSize);
    if (width == 0 || height == 0) ThrowError(codes::EncodeSize);
    size = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    return source;
}

} // namespace

EncoderMend LastEncoderMend() noexcept { return lastMend; }

RasterWriter RasterWriterAt(std::uint32_t position) noexcept {
    switch (position) {
    case IC_FORMAT_BMP: return RasterWriter::Bmp;
    case IC_FORMAT_PNG: return RasterWriter::Png;
    case IC_FORMAT_JPEG: return RasterWriter::Jpeg;
    case IC_FORMAT_TIFF: return RasterWriter::Tiff;
    case IC_FORMAT_GIF: return RasterWriter::Gif;
    default: return RasterWriter::Installed;
    }
}

void EncodeRaster(const CodecInfo& saveCodec, ByteBlock& out, HBITMAP bitmap, std::uint32_t resolution,
                  const EncodeSettings& settings, std::int32_t pixelFormatIndex) {
    out.Clear();
    lastMend = EncoderMend::None;
    const GUID target = TargetFormat(pixelFormatIndex);

    WicSession wic;
    Check(wic.result(), codes::EncodeFactory);
    PixelSize size;
    const ComPtr<IWICBitmap> source = SourceBitmap(wic.factory(), bitmap, size);
    PixelRect visible{0, 0, size.width, size.height};
    if (settings.crop && settings.crop->cropped) CropRectangle(*settings.crop, size, visible);
    const Source input{wic.factory(), source.get(),
                       {visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top},
                       static_cast<double>(resolution), bitmap};
    const EncoderOption option = ChooseEncoderOption(RasterWriterAt(saveCodec.position), settings.quality, saveCodec.lossless != 0);

    // The encoder is asked for what the picture is. A bitmap made from a 24-bit DIB has no
    // palette to offer an indexed frame, so one is made from its colours; an encoder that still
    // refuses gets plain 24-bit pixels before the save gives up.
    const Attempt attempts[] = {
        {target, true, EncoderMend::Palette},
        {GUID_WICPixelFormat24bppBGR, true, EncoderMend::Bgr24},
    };
    std::uint32_t firstCode = 0;
    for (const Attempt& attempt : attempts) {
        if (attempt.mend == EncoderMend::Bgr24 && target == GUID_WICPixelFormat24bppBGR) continue;
        bool indexed = false;
        try {
            EncodeOnce(saveCodec, input, option, attempt, out, indexed);
            lastMend = attempt.mend == EncoderMend::Palette && !indexed ? EncoderMend::None : attempt.mend;
            return;
        } catch (const wk::exception& failure) {
            out.Clear();
            if (firstCode == 0) firstCode = failure.code;
        }
    }
    ThrowError(firstCode);
}

} // namespace wk::qzic

namespace wk::qzic {

struct PageEncoder::State {
    State(const CodecInfo& codec, std::uint32_t quality)
        : option(ChooseEncoderOption(RasterWriterAt(codec.position), quality, codec.lossless != 0)) {
        Check(wic.result(), codes::EncodeFactory);
        sink.emplace(wic.factory(), codec);
    }
    WicSession wic; // declared first: released last
    EncoderOption option;
    std::optional<EncoderSink> sink;
};

PageEncoder::PageEncoder(const CodecInfo& saveCodec, std::uint32_t quality)
    : state_(std::make_unique<State>(saveCodec, quality)) {}

PageEncoder::~PageEncoder() = default;

void PageEncoder::Add(HBITMAP bitmap, std::uint32_t resolution, std::int32_t pixelFormatIndex) {
    PixelSize size;
    const ComPtr<IWICBitmap> source = SourceBitmap(state_->wic.factory(), bitmap, size);
    const Source input{state_->wic.factory(), source.get(), {0, 0, size.width, size.height},
                       static_cast<double>(resolution), bitmap};
    bool indexed = false;
    state_->sink->WriteFrame(input, state_->option, {TargetFormat(pixelFormatIndex), true, EncoderMend::Palette},
                             indexed);
}

void PageEncoder::Finish(ByteBlock& out) {
    out.Clear();
    state_->sink->Finish(out);
}

} // namespace wk::qzic
