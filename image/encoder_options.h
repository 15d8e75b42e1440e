#pragma once
// Which encoder option a raster save writes: one property at most, chosen by the save codec's
// position in the encoder list and the request's quality. Portable: no imaging-component types.
#include <cstdint>

namespace wk::qzic {

enum class EncoderProperty { None, ImageQuality, CompressionQuality, Lossless };

struct EncoderOption {
    EncoderProperty property = EncoderProperty::None;
    float value = 0.0f; // VT_R4 for the two qualities; Lossless is always VARIANT_TRUE
    friend bool operator==(const EncoderOption&, const EncoderOption&) = default;
};

// Encoder-list positions of the built-in raster writers.
namespace encoder_position {
inline constexpr std::uint32_t Bmp = 1, Png = 3, Jpeg = 4, Tiff = 6, Gif = 7;
} // namespace encoder_position

// `quality` 0 asks for none (the codec's default), 1 to 99 is a percentage, 100 and above is
// the best the codec has: lossless where it supports it.
EncoderOption ChooseEncoderOption(std::uint32_t position, std::uint32_t quality, bool supportsLossless) noexcept;

// The property's name as the imaging component's encoders know it; null for None.
const wchar_t* EncoderPropertyName(EncoderProperty property) noexcept;

} // namespace wk::qzic
