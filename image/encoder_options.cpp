/*
 * Turns a save's writer and quality into at most one encoder property with its value, and that
 * property into the name the encoder expects.
 */
#include "image/encoder_options.h"

namespace wk::qzic {

namespace {

// Zero leaves the property at None; 85 gives 0.85, and anything from 100 up, such as 250, is held
// at 1.0.
EncoderOption Quality(std::uint32_t quality) noexcept {
    if (quality == 0) return {};
    return {EncoderProperty::ImageQuality, quality < 100 ? static_cast<float>(quality) / 100.0f : 1.0f};
}

} // namespace

EncoderOption ChooseEncoderOption(RasterWriter writer, std::uint32_t quality, bool supportsLossless) noexcept {
    switch (writer) {
    case RasterWriter::Bmp:
    case RasterWriter::Png:
    case RasterWriter::Gif: return {};
    case RasterWriter::Jpeg: return Quality(quality);
    // The most thorough of the TIFF encoder's lossless compressions, whatever was asked.
    case RasterWriter::Tiff: return {EncoderProperty::CompressionQuality, 1.0f};
    case RasterWriter::Installed: break;
    }
    // Both conditions count: without lossless support, quality 100 falls through to ImageQuality
    // 1.0, and with it, 90 still gives ImageQuality 0.9.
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
