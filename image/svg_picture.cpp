/*
 * Renders an SVG document to a premultiplied BGRA canvas and puts that onto a 24-bit pixel buffer
 * or a device context. Both entry points go through Render, which parses the document and lends
 * the renderer a text shaper and an image decoder, so neither touches its target before the canvas
 * is complete. The buffer path blends by its own arithmetic; the device path tries GdiAlphaBlend
 * first and falls back to that arithmetic over white.
 */
#include "image/svg_picture.h"

#include "win/resources/dc_scopes.h"
#include "win/resources/owners.h"
#include "win/raster/dib.h"
#include "formats/svg/svg_render.h"
#include "formats/svg/svg_size.h"
#include "image/wic_session.h"
#include "win/svg/uniscribe_shaper.h"

#include <cstring>
#include <optional>
#include <vector>

namespace wk::qzic {

namespace {

class WicImages final : public svg::ImageDecoder {
public:
    bool Decode(std::span<const std::uint8_t> bytes, svg::DecodedImage& image) override {
        // The stream takes a 32-bit length, so a longer span is refused before the cast could cut
        // it short.
        if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
        // Declared before the COM pointers below, so it is destroyed after they have released
        // their objects.
        WicSession session;
        IWICImagingFactory* factory = session.factory();
        if (!factory) return false;
        // The stream reads the caller's bytes in place without copying them; it is released before
        // this method returns, while they are still there.
        ComPtr<IWICStream> stream;
        if (FAILED(factory->CreateStream(stream.put())) ||
            FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
            return false;
        ComPtr<IWICBitmapDecoder> decoder;
        if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())))
            return false;
        ComPtr<IWICBitmapFrameDecode> frame;
        if (FAILED(decoder->GetFrame(0, frame.put()))) return false;
        ComPtr<IWICFormatConverter> converter;
        if (FAILED(factory->CreateFormatConverter(converter.put())) ||
            FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                         WICBitmapPaletteTypeCustom)))
            return false;
        UINT w = 0, h = 0;
        // The product is formed in 64 bits so that it cannot wrap. The limit also keeps the UINT
        // sizes below in range: 64,000,000 pixels × 4 bytes is 256,000,000.
        if (FAILED(converter->GetSize(&w, &h)) || w == 0 || h == 0 || std::uint64_t{w} * h > 64'000'000) return false;
        image.width = static_cast<std::int32_t>(w);
        image.height = static_cast<std::int32_t>(h);
        image.bgra.assign(std::size_t{w} * h * 4, 0);
        return SUCCEEDED(converter->CopyPixels(nullptr, w * 4, static_cast<UINT>(image.bgra.size()), image.bgra.data()));
    }
};

// Empty when the document does not parse, a side is not positive or the area exceeds the
// renderer's pixel limit.
std::optional<svg::Canvas> Render(std::span<const std::uint8_t> document, double vw, double vh, std::int32_t width,
                                  std::int32_t height) {
    const std::optional<svg::SvgDocument> doc = svg::ParseSvgDocument(document);
    if (!doc || width <= 0 || height <= 0) return std::nullopt;
    UniscribeShaper shaper;
    WicImages images;
    svg::RenderServices services;
    // The services hold plain pointers to these locals, which outlive the RenderDocument call.
    services.shaper = &shaper;
    services.images = &images;
    if (std::int64_t{width} * height > services.limits.maxPixels) return std::nullopt;
    // Bounds that are the document's own whole-pixel size stand for its exact size, which is the
    // root viewport (80pt is 106.67 units, not 106); other bounds are taken as they are.
    const SvgSize measured = MeasureSvgDocument(document);
    const bool ownBounds = measured.width == vw && measured.height == vh;
    svg::Canvas canvas(width, height);
    svg::RenderDocument(*doc, ownBounds ? measured.ViewportWidth(vw) : vw, ownBounds ? measured.ViewportHeight(vh) : vh,
                        canvas, services);
    return canvas;
}

// Premultiplied BGRA over 24-bit BGR.
void Blend(const svg::Canvas& canvas, std::uint8_t* pixels, std::int32_t stride) {
    for (std::int32_t y = 0; y < canvas.height; ++y) {
        const std::uint8_t* s = canvas.pixels.data() + static_cast<std::size_t>(y) * canvas.width * 4;
        std::uint8_t* d = pixels + static_cast<std::size_t>(y) * stride;
        for (std::int32_t x = 0; x < canvas.width; ++x, s += 4, d += 3) {
            // The source is already multiplied by its alpha, so only the destination is scaled,
            // and adding 127 rounds to nearest. Red 128 at alpha 128 over white: keep is 127, (255
            // × 127 + 127) / 255 is 127, and the sum is 255. Alpha 0 leaves the destination as it
            // was.
            const unsigned keep = 255 - s[3];
            d[0] = static_cast<std::uint8_t>(s[0] + (d[0] * keep + 127) / 255);
            d[1] = static_cast<std::uint8_t>(s[1] + (d[1] * keep + 127) / 255);
            d[2] = static_cast<std::uint8_t>(s[2] + (d[2] * keep + 127) / 255);
        }
    }
}

} // namespace

bool DrawSvgOnto(std::span<const std::uint8_t> document, double vw, double vh, std::uint8_t* pixels,
                 std::int32_t width, std::int32_t height, std::int32_t stride) {
    if (!pixels) return false;
    const std::optional<svg::Canvas> canvas = Render(document, vw, vh, width, height);
    if (!canvas) return false;
    Blend(*canvas, pixels, stride);
    return true;
}

bool DrawSvgIntoDC(std::span<const std::uint8_t> document, double vw, double vh, HDC hdc, std::int32_t x,
                   std::int32_t y, std::int32_t width, std::int32_t height) {
    const std::optional<svg::Canvas> canvas = Render(document, vw, vh, width, height);
    if (!canvas) return false;
    // Premultiplied BGRA is what AlphaBlend takes with AC_SRC_ALPHA.
    DibSection dib = CreateDib(width, height, 32, true, hdc);
    if (!dib) return false;
    // One copy does for all rows, because 32-bit DIB rows need no padding and so are width × 4
    // bytes like the canvas rows.
    std::memcpy(dib.bits, canvas->pixels.data(), canvas->pixels.size());
    ::GdiFlush();
    {
        const UniqueMemoryDC memory(::CreateCompatibleDC(hdc));
        if (memory) {
            // Destroyed before the memory DC, and both before the DIB section, since GDI does not
            // delete a bitmap that is still selected into a DC.
            SelectedObject selected(memory.get(), dib.handle());
            // The constant alpha of 255 leaves the blending to each pixel's own alpha.
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            if (::GdiAlphaBlend(hdc, x, y, width, height, memory.get(), 0, 0, width, height, blend)) return true;
        }
    }
    // A device that cannot blend (a printer) gets the picture over white, as on paper.
    DibSection flat = CreateDib(width, height, 24, true, hdc);
    if (!flat) return false;
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
    const std::int32_t stride = (width * 3 + 3) & ~3;
    // Blend reads what lies beneath, so the white has to be there first.
    std::memset(flat.bits, 0xFF, static_cast<std::size_t>(stride) * height);
    Blend(*canvas, flat.bits, stride);
    BITMAPINFO info{};
    // The negative height marks the rows as top-down, the order in which Blend writes them.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    return ::StretchDIBits(hdc, x, y, width, height, 0, 0, width, height, flat.bits, &info, DIB_RGB_COLORS, SRCCOPY) != 0;
}

} // namespace wk::qzic
