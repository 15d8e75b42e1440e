#pragma once
// The pages of a picture. A TIFF's pages are the images of its top-level IFD chain (reduced-
// resolution images and masks left out); a picture read through the imaging component has its
// frames as pages; a vector picture has one. A loaded picture shows page 0, and a host that never
// selects a page sees nothing else.
#include <cstdint>

namespace wk::qzic {

class ImageContent;
struct PictureWindow;
struct RasterPart;

// 0 without a picture.
std::uint32_t PageCount(const ImageContent& image) noexcept;

// The IFD the TIFF decoder reads for the page shown; 0 (the first usable image) without a list.
std::uint32_t ShownIfd(const RasterPart& raster) noexcept;

// Lists a loaded TIFF's pages and shows page 0. Running out of memory (std::bad_alloc) leaves
// no list: the picture is then one page, the first usable image.
void ListTiffPages(ImageContent& image);

// Lets the TIFF decoder take the page shown when it can both measure and decode it. The trial
// decode is kept: as the display bitmap when the window shows the page smaller than it is (the
// full-size bitmap is then never made), else as the decoded bitmap. False leaves the page to
// the imaging component.
bool MeasureOwnTiff(ImageContent& image, const PictureWindow& window);

// Shows `page`: its size, resolution and pixel format replace the shown page's, and the decoded
// and display bitmaps go; the page is measured for `window` as a load is (a view smaller than the
// page is made at once). A TIFF page that the TIFF decoder refuses is read as the imaging
// component's frame of the same IFD. Throws codes::PageOutOfRange for a page the picture does
// not have; when the page cannot be measured, the page shown before is measured again and the
// failure goes on.
void SelectPage(ImageContent& image, const PictureWindow& window, std::uint32_t page);

} // namespace wk::qzic
