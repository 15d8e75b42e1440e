#pragma once
// The decoded bitmap of a raster picture: built from the encoded bytes when painting or saving
// first needs pixels.
namespace wk::qzic {

class ImageControl;

// Builds the decoded bitmap when it is missing: the own TIFF decoder for a TIFF it took at
// load (OwnTiffDecoded), the imaging component otherwise. Throws the decoder's code.
void BuildDecodedBitmap(ImageControl& control);

// Builds the decoded bitmap for one drawing; when it was missing before, it is deleted again
// when the scope ends.
class TemporaryDecodedBitmap {
public:
    explicit TemporaryDecodedBitmap(ImageControl& control);
    ~TemporaryDecodedBitmap();
    TemporaryDecodedBitmap(const TemporaryDecodedBitmap&) = delete;
    TemporaryDecodedBitmap& operator=(const TemporaryDecodedBitmap&) = delete;

private:
    ImageControl& control_;
    bool built_;
};

} // namespace wk::qzic
