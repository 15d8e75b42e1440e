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

namespace wk::qzic {

namespace {

constexpr std::int32_t OwnTiffPixelFormatIndex = 15; // 24bppBGR, the layout of every decoded bitmap

bool IsTiff(const ImageContent& image) noexcept { return Fields(image).imageKey.format == FormatTiff; }

// The TIFF decoder takes the page when it can both measure and decode it. It works on the
// encoded bytes, which belong to the control. The trial decode is the page's decoded bitmap: the
// first paint would only make it again. Like any decoded bitmap it goes with the page and when
// TrimCaches drops the caches of a hidden control.
bool TryOwnTiff(ImageContent& image, UniqueBitmap* spare = nullptr) {
    RasterPart& raster = Fields(image).raster;
    const std::uint32_t ifd = ShownIfd(raster);
    std::uint32_t size[2] = {};
    std::uint32_t dpi = 0;
    if (GetTiffImageInfo(raster.encoded.data(), raster.encoded.size(), size, &dpi, ifd) != 0) return false;
    UniqueBitmap trial;
    std::int32_t width = 0, height = 0;
    std::uint32_t resolution = 0;
    TiffBitmapFields fields{trial, width, height, resolution, spare};
    if (DecodeTiffImage(&fields, raster.encoded.data(), raster.encoded.size(), ifd) != 0) return false;
    raster.width = static_cast<std::int32_t>(size[0]);
    raster.height = static_cast<std::int32_t>(size[1]);
    raster.resolution = dpi;
    raster.pixelFormatIndex = OwnTiffPixelFormatIndex;
    raster.pixelFormat = GUID_WICPixelFormat24bppBGR;
    raster.frameCount = static_cast<std::uint32_t>(std::max<std::size_t>(raster.tiffPages.size(), 1));
    raster.decoded.Adopt(std::move(trial));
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

void MeasurePage(ImageContent& image, std::uint32_t page) {
    RasterPart& raster = Fields(image).raster;
    // The pages of a fax are mostly of one size: the next page is decoded into the section of
    // the last, which this call holds outside the budget until the decode adopts it.
    UniqueBitmap spare = raster.decoded.Surrender();
    ForgetShownPage(image);
    raster.page = page;
    raster.frame = page < raster.tiffPages.size() ? raster.tiffPages[page].ifdIndex : page;
    if (IsTiff(image) && TryOwnTiff(image, &spare)) return;
    spare.reset();
    ReadFrameProperties(image, raster.encoded.data(), raster.encoded.size(), raster.frame);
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

bool MeasureOwnTiff(ImageContent& image) { return TryOwnTiff(image); }

void SelectPage(ImageContent& image, std::uint32_t page) {
    if (page >= PageCount(image)) ThrowError(codes::PageOutOfRange);
    const std::uint32_t shown = image.raster().page;
    if (page == shown) return;
    try {
        MeasurePage(image, page);
    } catch (...) {
        try {
            MeasurePage(image, shown);
        } catch (...) {
            // The failure of the page asked for is the one to report.
        }
        throw;
    }
}

} // namespace wk::qzic
