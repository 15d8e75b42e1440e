#pragma once
// Codes of imaging-component decoding (area 0x10). Failing results of the component map to the
// shared codes first (WicErrorCode in image/wic_session.h).
#include <cstdint>

namespace wk::qzic::codes {

inline constexpr std::uint32_t WicNoBytes = 0x03031004;
inline constexpr std::uint32_t WicFactory = 0x03031005;
inline constexpr std::uint32_t WicStream = 0x03031006;
inline constexpr std::uint32_t WicStreamInit = 0x03031007;
inline constexpr std::uint32_t WicDecoder = 0x03031008;
inline constexpr std::uint32_t WicDecoderInit = 0x03031009;
inline constexpr std::uint32_t WicFrameCount = 0x0303100A;
inline constexpr std::uint32_t WicFrame = 0x0303100B;
inline constexpr std::uint32_t WicFrameProperties = 0x0303100C;
inline constexpr std::uint32_t WicPixelFormatChanged = 0x0303100D;
inline constexpr std::uint32_t WicDibSection = 0x0103100E;
inline constexpr std::uint32_t WicCopyPixels = 0x0303100F;
inline constexpr std::uint32_t WicConverter = 0x03031010;
inline constexpr std::uint32_t WicCannotConvert = 0x03031011;
inline constexpr std::uint32_t WicConverterInit = 0x03031012;
inline constexpr std::uint32_t WicConvertedPixels = 0x03031013;

} // namespace wk::qzic::codes
