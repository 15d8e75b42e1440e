#pragma once
// The decoded bitmap of a raster picture: a 24-bit top-down DIB section built from the encoded
// bytes when pixels are needed. It is a cache that may be gone at any message, so every reader
// of a raster picture's pixels (painting, drawing for the host, saving, the clipboard) holds it
// through a DecodedBitmapUse, which builds it when missing and keeps it in place while it lives.
#include <windows.h>

#include "win/resources/owners.h"

namespace wk::qzic {

struct ImageContent;

// The decoded-bitmap slot of a raster part. Only DecodedBitmapUse hands out its handle.
class DecodedBitmap {
public:
    DecodedBitmap() noexcept = default;
    ~DecodedBitmap();
    DecodedBitmap(const DecodedBitmap&) = delete;
    DecodedBitmap& operator=(const DecodedBitmap&) = delete;

    explicit operator bool() const noexcept;

    // Takes over a finished decode of the picture: a 24-bit top-down DIB section of the raster
    // part's width and height (a decoder's result, or a bitmap another step decoded already).
    void Adopt(UniqueGdiObject bitmap) noexcept;
    void reset() noexcept;

private:
    friend class DecodedBitmapUse;
    UniqueGdiObject bitmap_;
};

// What a use does with a decoded bitmap that it had to build.
enum class DecodedKeep {
    Cached,  // painting in the window: kept for the next paint at another size
    ThisUse, // one drawing, save or copy: deleted again when the use ends
};

class DecodedBitmapUse {
public:
    // Builds the decoded bitmap when it is missing: the own TIFF decoder for a TIFF it took at
    // load (OwnTiffDecoded), the imaging component otherwise. Throws the decoder's code.
    DecodedBitmapUse(ImageContent& image, DecodedKeep keep);
    ~DecodedBitmapUse();
    DecodedBitmapUse(const DecodedBitmapUse&) = delete;
    DecodedBitmapUse& operator=(const DecodedBitmapUse&) = delete;

    HBITMAP get() const noexcept { return static_cast<HBITMAP>(slot_.bitmap_.get()); }

private:
    DecodedBitmap& slot_;
    bool dropAtEnd_;
};

} // namespace wk::qzic
