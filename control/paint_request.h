#pragma once
// The bits a paint request adds to its copy of stateFlags, and the record of one drawing into a
// device context that the host (or the clipboard, or a save) hands the control.
#include "control/resources/owners.h"

#include <windows.h>

#include <cstdint>

namespace wk::qzic {

namespace paint_flag {
inline constexpr std::uint32_t FromWmPaint = 0x00020000;  // erase only when the system asks
inline constexpr std::uint32_t Erase = 0x00040000;
inline constexpr std::uint32_t ExactTarget = 0x00080000;  // stretch into the rectangle, no layout
inline constexpr std::uint32_t AreaLimit = 0x00100000;    // vector renderings at most 20,000,000 px
inline constexpr std::uint32_t WindowDpi = 0x00800000;    // measure with the window's DPI
} // namespace paint_flag

namespace request_flag {
inline constexpr std::uint32_t CommentVariant = 0x01;
inline constexpr std::uint32_t CanStretchDib = 0x02;
inline constexpr std::uint32_t BracketSingleBitmap = 0x04;
inline constexpr std::uint32_t StateSaved = 0x08;
inline constexpr std::uint32_t OwnsTargetDC = 0x10;
inline constexpr std::uint32_t HoldsScreenDC = 0x20;
inline constexpr std::uint32_t FromDrawMessage = 0x40;
} // namespace request_flag

// Built on the stack for one drawing; the DCs it takes are given back when it goes.
struct DrawRequest {
    HDC targetDC = nullptr;
    HWND ownerWindow = nullptr;
    std::int32_t targetKind = 0; // GetObjectType of the target
    RECT targetRect{};
    std::int32_t zoom = 0;
    std::int32_t resolutionLimit = 0; // dpi; rasters recorded into EMFs are reduced to it
    std::int32_t quality = 0;
    std::int32_t commentValue = 0;
    std::uint32_t flags = 0;
    WindowDC ownedTarget;  // the target when the request took it with GetDC (flag 0x10)
    WindowDC screen;       // the control window's DC, reference for off-screen bitmaps (flag 0x20)
    std::int32_t screenDepth = 0;
    std::int32_t cappedDepth = 0;
    SIZE offscreenSize{};
};

} // namespace wk::qzic
