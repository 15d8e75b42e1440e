#include "image/pages.h"

#include "base/error_codes.h"
#include "base/exception.h"
#include "image/content_caches.h"
#include "image/format_key.h"
#include "image/image_content.h"
#include "image/image_fields.h"
#include "image/wic_decode.h"
#include "win/tiff/tiff_dib.h"

#include <wincodec.h>

#include <algorithm>
#include <cstdint>

namespace wk::qzic {

namespace {

constexpr std::int32_t OwnTiffPixelFormatIndex = 15; // 24bppBGR, the layout of every decoded bitmap

bool IsTiff(const ImageContent& image) noexcept { return Fields(image).imageKey.format == FormatTiff; }

// What the page shown before leaves for the next one to decode into: its decoded bitmap and its
// view. The pages of a fax are mostly of one size, and a section whose pages are mapped already
// spares the page faults of a fresh one. Held outside the budget until a decode takes them.
struct SpareBitmaps {
    UniqueBitmap decoded;
    UniqueBitmap display;
};

// The TIFF decoder takes the page when it can both measure and decode it. It works on the
// encoded bytes, which belong to the control. When the window shows the page smaller than it
// is, the trial decode goes band by band straight into the view, which becomes the display
// bitmap, so the first paint is a blit and the full-size bitmap is made only when something
// needs it (DecodedBitmapUse). Otherwise the trial decode is the page's decoded bitmap: the
// first paint would only make it again. Like any decoded bitmap it goes with the page and when
// TrimCaches drops the caches of a hidden control.
bool TryOwnTiff(ImageContent& image, const PictureWindow& window, SpareBitmaps* spare = nullptr) {
    RasterPart& raster = Fields(image).raster;
    const std::uint32_t ifd = ShownIfd(raster);
    std::uint32_t size[2] = {};
    std::uint32_t dpi = 0;
    if (GetTiffImageInfo(raster.encoded.data(), raster.encoded.size(), size, &dpi, ifd) != 0) return false;
    const SIZE view = ReducedView(window, size[0], size[1], dpi);
    UniqueBitmap trial;
    // The spare that this decode does not write into goes first, before the decode adds its own.
    if (spare) (view.cx > 0 ? spare->decoded : spare->display).reset();
    if (view.cx > 0) {
        if (DecodeTiffScaled(trial, view.cx, view.cy, raster.encoded.data(), raster.encoded.size(), ifd,
                             spare ? &spare->display : nullptr) != 0)
            return false;
    } else {
        std::int32_t width = 0, height = 0;
        std::uint32_t resolution = 0;
        TiffBitmapFields fields{trial, width, height, resolution, spare ? &spare->decoded : nullptr};
        if (DecodeTiffImage(&fields, raster.encoded.data(), raster.encoded.size(), ifd) != 0) return false;
    }
    raster.width = static_cast<std::int32_t>(size[0]);
    raster.height = static_cast<std::int32_t>(size[1]);
    raster.resolution = dpi;
    raster.pixelFormatIndex = OwnTiffPixelFormatIndex;
    raster.pixelFormat = GUID_WICPixelFormat24bppBGR;
    raster.frameCount = static_cast<std::uint32_t>(std::max<std::size_t>(raster.tiffPages.size(), 1));
    if (view.cx > 0) {
        KeepLoadedView(image, std::move(trial), view.cx, view.cy);
    } else {
        raster.decoded.Adopt(std::move(trial));
    }
    SetImageFormat(image, FormatKey::BuiltIn(FormatTiff));
    Fields(image).flags |= image_state::OwnTiffDecoded;
    return true;
}

// What the last page left behind that a measure only sets where the new page has it.
void ForgetShownPage(ImageContent& image) {
    RasterPart& raster = Fields(image).raster;
    DropDecodedBitmap(image);
    DropDisplayBitmap(image);
    raster.palette.reset();
    raster.paletteAllocated = raster.paletteCount = 0;
    raster.transparency = 0;
    raster.background = BackgroundColor{};
    raster.invertedCmyk = false;
    Fields(image).flags &= ~image_state::OwnTiffDecoded;
}

void MeasurePage(ImageContent& image, const PictureWindow& window, std::uint32_t page) {
    RasterPart& raster = Fields(image).raster;
    SpareBitmaps spare{raster.decoded.Surrender(), SurrenderDisplayBitmap(image)};
    ForgetShownPage(image);
    raster.page = page;
    raster.frame = page < raster.tiffPages.size() ? raster.tiffPages[page].ifdIndex : page;
    if (IsTiff(image) && TryOwnTiff(image, window, &spare)) return;
    spare = {};
    ReadFrameProperties(image, raster.encoded.data(), raster.encoded.size(), raster.frame, &window);
}

} // namespace

std::uint32_t PageCount(const ImageContent& image) noexcept {
    if (!HoldsImage(image)) return 0;
    const RasterPart& raster = image.raster();
    if (raster.encoded.empty() || image.HasVectorData()) return 1;
    if (!raster.tiffPages.empty()) return static_cast<std::uint32_t>(raster.tiffPages.size());
    return std::max<std::uint32_t>(raster.frameCount, 1);
}

std::uint32_t ShownIfd(const RasterPart& raster) noexcept {
    return raster.page < raster.tiffPages.size() ? raster.tiffPages[raster.page].ifdOffset : 0;
}

void ListTiffPages(ImageContent& image) {
    RasterPart& raster = Fields(image).raster;
    raster.page = raster.frame = 0;
    raster.tiffPages.clear();
    raster.tiffPages = tiff::ListPages(raster.encoded.bytes());
    if (!raster.tiffPages.empty()) raster.frame = raster.tiffPages.front().ifdIndex;
}

bool MeasureOwnTiff(ImageContent& image, const PictureWindow& window) { return TryOwnTiff(image, window); }

void SelectPage(ImageContent& image, const PictureWindow& window, std::uint32_t page) {
    if (page >= PageCount(image)) ThrowError(codes::PageOutOfRange);
    const std::uint32_t shown = image.raster().page;
    if (page == shown) return;
    try {
        MeasurePage(image, window, page);
    } catch (...) {
        try {
            MeasurePage(image, window, shown);
        } catch (...) {
            // The failure of the page asked for is the one to report.
        }
        throw;
    }
}

} // namespace wk::qzic
