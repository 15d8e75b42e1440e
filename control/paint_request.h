#pragma once
// The bits a paint request adds to its copy of stateFlags, and the record of one drawing into a
// device context that the host (or the clipboard, or a save) hands the control.
#include "control/layout_size.h"
#include "win/resources/owners.h"

#include <windows.h>

#include <cstdint>

namespace wk::qzic {

namespace paint_flag {
inline constexpr std::uint32_t FromWmPaint = 0x00020000;  // erase only when the system asks
inline constexpr std::uint32_t Erase = 0x00040000;
inline constexpr std::uint32_t ExactTarget = 0x00080000;  // stretch into the rectangle, no layout
inline constexpr std::uint32_t AreaLimit = 0x00100000;    // vector renderings at most 20,000,000 px
inline constexpr std::uint32_t WindowDpi = layout_flag::WindowDpi; // measure with the window's DPI
} // namespace paint_flag

// The DCs a request takes are held by its owners below, which give them back when it goes.
namespace request_flag {
inline constexpr std::uint32_t CommentVariant = 0x01; // begin comments carry variant 1, else 2
inline constexpr std::uint32_t CanStretchDib = 0x02;  // the target has RC_STRETCHDIB
inline constexpr std::uint32_t FromDrawMessage = 0x40;
} // namespace request_flag

// One drawing into a foreign device context, built on the stack.
struct DrawRequest {
    HDC targetDC = nullptr;
    std::int32_t targetKind = 0; // GetObjectType of the target
    RECT targetRect{};
    std::int32_t zoom = 0;
    std::int32_t resolutionLimit = 0; // dpi; rasters recorded into EMFs are reduced to it
    std::int32_t quality = 0;         // carried for the save request
    std::int32_t commentValue = 0;
    std::uint32_t flags = 0;
    WindowDC ownedTarget; // the target when the request took the window's own DC
    WindowDC screen;      // the control window's DC, reference for off-screen bitmaps
    std::int32_t screenDepth = 0;
    std::int32_t cappedDepth = 0;
    SIZE offscreenSize{};
};

} // namespace wk::qzic
