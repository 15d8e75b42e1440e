#pragma once
// The decoded bitmap of a raster picture: a 24-bit top-down DIB section built from the encoded
// bytes when pixels are needed. It is a cache that may be gone at any message (the budget of
// decoded_budget.h drops the least recently painted ones), so every reader of a raster
// picture's pixels (painting, drawing for the host, saving, the clipboard) holds it through a
// DecodedBitmapUse, which builds it when missing and keeps it in place while it lives.
#include <windows.h>

#include <cstdint>

#include "win/resources/owners.h"

namespace wk::qzic {

class ImageContent;

// What a use tells the budget about how painting shows the picture.
enum class DecodedShown { Unchanged, Smaller, NoSmaller };

// The decoded-bitmap slot of a raster part, and its entry in the budget's list. Only
// DecodedBitmapUse hands out its handle.
class DecodedBitmap {
public:
    DecodedBitmap() noexcept = default;
    ~DecodedBitmap();
    DecodedBitmap(const DecodedBitmap&) = delete;
    DecodedBitmap& operator=(const DecodedBitmap&) = delete;

    explicit operator bool() const noexcept;

    // Takes over a finished decode of the picture: a 24-bit top-down DIB section of the raster
    // part's width and height (a decoder's result, or a bitmap another step decoded already).
    // It counts against the budget from now on, and may be dropped at once when no use holds it.
    void Adopt(UniqueBitmap bitmap) noexcept;
    void reset() noexcept;
    // Hands the bitmap out of the slot and the budget, for a decode of the same size to write
    // into (a page flip); the slot is then empty.
    UniqueBitmap Surrender() noexcept;

private:
    friend class DecodedBitmapUse;
    friend class DecodedBudget;

    void Hold(DecodedShown shown) noexcept;
    void Release(bool drop) noexcept;

    // The budget's segments: a decode enters probation; a use of it while it is still decoded
    // moves it to the main list (decoded_budget.cpp).
    enum class Segment : std::uint8_t { None, Probation, Main };

    UniqueBitmap bitmap_;
    std::uint64_t bytes_ = 0;
    std::uint32_t holders_ = 0;
    std::uint32_t uses_ = 0;      // uses of the picture's pixels, halved every aging period
    std::uint32_t usesEpoch_ = 0; // the aging period `uses_` was last counted in
    bool exempt_ = false;         // shown at its own size or larger: not counted, never evicted
    Segment segment_ = Segment::None;
    DecodedBitmap* older_ = nullptr;
    DecodedBitmap* newer_ = nullptr;
};

// What a use does with a decoded bitmap that it had to build.
enum class DecodedKeep {
    Cached,  // painting in the window: kept for the next paint at another size
    ThisUse, // one drawing, save or copy: deleted again when the use ends
};

// Whether the picture had a display bitmap (at another size) when this paint began.
enum class DisplayBefore { None, AtAnotherSize };

// Painting in the window at `shown`, smaller than the picture, when it is the first view of it
// (no display bitmap before: a second size is likely to follow only seldom, and the full-size
// bitmap is then built as for any other size) or when the budget could not keep its full-size
// decoded bitmap anyway (that bitmap would be built for this paint alone): the imaging
// component's frame, or the own TIFF decoder's strips, are read in bands straight into the scaler,
// and the result becomes the display bitmap, whose handle is returned. Null, with nothing changed,
// when the picture is decoded otherwise (a decoded bitmap exists, a picture that needs its whole
// frame at once); the caller then takes the decoded bitmap. Throws the decoder's code.
HBITMAP DecodeToDisplay(ImageContent& image, SIZE shown, DisplayBefore before);

class DecodedBitmapUse {
public:
    // Builds the decoded bitmap when it is missing: the own TIFF decoder for a TIFF it took at
    // load (OwnTiffDecoded), the imaging component otherwise. Throws the decoder's code. While
    // the use lives the bitmap stays, and it counts as the most recently painted.
    DecodedBitmapUse(ImageContent& image, DecodedKeep keep);
    // Painting in the window at `shown` (width × height): a picture shown at its own size or
    // larger keeps its decoded bitmap out of the budget.
    DecodedBitmapUse(ImageContent& image, SIZE shown);
    ~DecodedBitmapUse();
    DecodedBitmapUse(const DecodedBitmapUse&) = delete;
    DecodedBitmapUse& operator=(const DecodedBitmapUse&) = delete;

    HBITMAP get() const noexcept { return slot_.bitmap_.get(); }

private:
    DecodedBitmapUse(ImageContent& image, DecodedKeep keep, DecodedShown shown);
    DecodedBitmap& slot_;
    bool dropAtEnd_ = false;
};

} // namespace wk::qzic
