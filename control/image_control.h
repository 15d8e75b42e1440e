#pragma once
// The per-window control object, reachable through the window's extra bytes.
#include "control/accessible_object.h"
#include "control/transfer_record.h"
#include "image/image_content.h"

#include <windows.h>

#include <cstdint>

namespace wk::qzic {

// styleFlags: options in pairs of bits, exactly one of each pair set (0x80 stands alone).
namespace style {
inline constexpr std::uint32_t Erase = 0x0001, NoErase = 0x0002;
inline constexpr std::uint32_t SystemNonClient = 0x0004, NoNonClient = 0x0008;
inline constexpr std::uint32_t DrawImage = 0x0010, Placeholder = 0x0020;
inline constexpr std::uint32_t Reserved80 = 0x0080;
inline constexpr std::uint32_t KeyboardOn = 0x0200, KeyboardOff = 0x0400;
inline constexpr std::uint32_t NoPaint = 0x0800, Paints = 0x1000;
inline constexpr std::uint32_t InternalClipboard = 0x2000, SystemClipboard = 0x4000;
inline constexpr std::uint32_t Default = 0x5299;
} // namespace style

// stateFlags bits of the control core.
namespace state {
inline constexpr std::uint32_t PastedPixels = 0x00000001;
inline constexpr std::uint32_t PastedPercent = 0x00000002;
inline constexpr std::uint32_t SelfLayout = 0x00000004;
inline constexpr std::uint32_t LastPasteNew = 0x00000010;
inline constexpr std::uint32_t ScaleByPercent = 0x00000100;
inline constexpr std::uint32_t FitToRect = 0x00000200;
inline constexpr std::uint32_t DrawForHost = 0x02000000;
} // namespace state

struct Size2 {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};

class ImageControl {
public:
    explicit ImageControl(HWND window);
    ~ImageControl();
    ImageControl(const ImageControl&) = delete;
    ImageControl& operator=(const ImageControl&) = delete;

    POINT lastWindowPos{0, 0};
    RECT logicalRect{0, 0, 100, 100};
    Size2 lastWindowSize{100, 100};
    Size2 scalePercent{100, 100};
    Size2 pastedSize{0, 0};
    HWND window = nullptr;
    std::int32_t zoom = 100;
    std::uint32_t stateFlags = 0;
    std::uint32_t styleFlags = style::Default;
    std::int32_t forwardEditKeys = 0;
    bool pageKeys = false; // IC_OPTION_PAGE_KEYS
    std::uint32_t extraClipFormat = 0;
    bool offersDelayed = false; // the last copy left delayed offers that this control renders
    std::int32_t windowDpi = 0;
    std::int32_t dpiOverride = 0;
    const std::int32_t instanceId;
    ImageContent image;
    TransferRecord transfer;
    AccessibleLink accessible; // last, so that clients are cut off before anything else goes
};

// The object of a window of the class, or null before WM_CREATE and after WM_DESTROY.
ImageControl* ControlOf(HWND window) noexcept;

// Empties the picture: the WM_CLEAR action and the first step of every load. Of the state word
// only the scale and fit bits stay.
void EmptyImage(ImageControl& control);

// The control's window as loading sees it.
PictureWindow PictureWindowOf(const ImageControl& control);

} // namespace wk::qzic
