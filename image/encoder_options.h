#pragma once
// Which encoder option a raster save writes: one property at most, chosen by the writer the save
// codec is and the request's quality. Portable: no imaging-component types; wic_encode.h tells
// the writer of an encoder-list position.
#include <cstdint>

namespace wk::qzic {

enum class EncoderProperty { None, ImageQuality, CompressionQuality, Lossless };

struct EncoderOption {
    EncoderProperty property = EncoderProperty::None;
    float value = 0.0f; // VT_R4 for the two qualities; Lossless is always VARIANT_TRUE
    friend bool operator==(const EncoderOption&, const EncoderOption&) = default;
};

// The built-in raster writers, and every other encoder (the installed codecs).
enum class RasterWriter { Bmp, Png, Jpeg, Tiff, Gif, Installed };

// `quality` 0 asks for none (the codec's default), 1 to 99 is a percentage, 100 and above is
// the best the codec has: lossless where it supports it.
EncoderOption ChooseEncoderOption(RasterWriter writer, std::uint32_t quality, bool supportsLossless) noexcept;

// The property's name as the imaging component's encoders know it; null for None.
const wchar_t* EncoderPropertyName(EncoderProperty property) noexcept;

} // namespace wk::qzic
