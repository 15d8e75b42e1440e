#pragma once
// Error codes raised by the metafile engine (module 0x03: areas 0x04 loading, 0x06 EMF bits,
// 0x12 WMF bits).
#include <cstdint>

namespace wk::qzic::codes {

inline constexpr std::uint32_t PlaceableWmfUnusable = 0x03030402;
inline constexpr std::uint32_t PlainWmfUnusable = 0x03030403;
inline constexpr std::uint32_t EmfBitsSize = 0x03030600;
inline constexpr std::uint32_t EmfBitsCopy = 0x03030601;
inline constexpr std::uint32_t WmfBitsSize = 0x03031200;
inline constexpr std::uint32_t WmfBitsCopy = 0x03031201;

} // namespace wk::qzic::codes
