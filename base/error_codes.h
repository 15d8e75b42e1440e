#pragma once
// Error codes shared across the control core. Codes that belong to one operation live beside it.
#include <cstdint>

namespace wk::qzic::codes {

inline constexpr std::uint32_t NoImageData = 0x03030007;
inline constexpr std::uint32_t UnknownFormat = 0x03030008;
inline constexpr std::uint32_t HardwareFault = 0x03030010;

inline constexpr std::uint32_t FileOpenRead = 0x04030001;
inline constexpr std::uint32_t FileCreate = 0x04030002;
inline constexpr std::uint32_t FileRead = 0x04030003;
inline constexpr std::uint32_t FileWrite = 0x04030004;
inline constexpr std::uint32_t FilePosition = 0x04030005;
inline constexpr std::uint32_t FileSize = 0x04030006;

inline constexpr std::uint32_t GraphicsObject = 0x01030804; // thrown as a ResourceFailure, see win/resources/owners.h
inline constexpr std::uint32_t EmptyFileName = 0x03030802;
inline constexpr std::uint32_t FolderCreate = 0x04030803;

inline constexpr std::uint32_t WndProcMemory = 0x01031300;
inline constexpr std::uint32_t WndProcFailure = 0x03031301;
inline constexpr std::uint32_t NotSupported = 0x0B031400;

} // namespace wk::qzic::codes
