/*
 * Turns a save codec's list position and the requested quality into at most one encoder property,
 * and gives that property its name. Built-in positions have fixed rules; other codecs may get
 * lossless.
 */
#include "image/encoder_options.h"

namespace wk::qzic {

namespace {

EncoderOption Quality(std::uint32_t quality) noexcept {
    if (quality == 0) return {};
    // A percentage becomes a fraction: 75 gives 0.75, while 100 and above are capped at 1.0.
    return {EncoderProperty::ImageQuality, quality < 100 ? static_cast<float>(quality) / 100.0f : 1.0f};
}

} // namespace

EncoderOption ChooseEncoderOption(std::uint32_t position, std::uint32_t quality, bool supportsLossless) noexcept {
    switch (position) {
    case encoder_position::Bmp:
    case encoder_position::Png:
    case encoder_position::Gif: return {};
    case encoder_position::Jpeg: return Quality(quality);
    // The most thorough of the TIFF encoder's lossless compressions, whatever was asked.
    case encoder_position::Tiff: return {EncoderProperty::CompressionQuality, 1.0f};
    default: break;
    }
    // Without lossless support, a quality of 100 falls through to ImageQuality 1.0.
    if (supportsLossless && quality >= 100) return {EncoderProperty::Lossless, 1.0f};
    return Quality(quality);
}

const wchar_t* EncoderPropertyName(EncoderProperty property) noexcept {
    switch (property) {
    case EncoderProperty::ImageQuality: return L"ImageQuality";
    case EncoderProperty::CompressionQuality: return L"CompressionQuality";
    case EncoderProperty::Lossless: return L"Lossless";
    case EncoderProperty::None: break;
    }
    return nullptr;
}

} // namespace wk::qzic
