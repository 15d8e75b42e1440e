#include "control/clipboard_block.h"

#include <cstring>
#include <new>
#include <string>

#include "control/image_control.h"
#include "image/active_code_page.h"
#include "image/format_table.h"
#include "win/resources/allocation_seam.h"

namespace wk::qzic {

namespace {

class LockedGlobal {
public:
    explicit LockedGlobal(HGLOBAL block) noexcept : block_(block), data_(block ? ::GlobalLock(block) : nullptr) {}
    ~LockedGlobal() {
        if (data_) ::GlobalUnlock(block_);
    }
    LockedGlobal(const LockedGlobal&) = delete;
    LockedGlobal& operator=(const LockedGlobal&) = delete;
    std::uint8_t* data() const noexcept { return static_cast<std::uint8_t*>(data_); }

private:
    HGLOBAL block_;
    void* data_;
};

// Fit-to-rectangle wins when both flags are set, and with neither the content keeps its default
// scaling. A rectangle from left 10 to right 110 gives scaleA 100.
ICFormatContent ScalingOf(const ImageControl& control) {
    ICFormatContent content;
    if (control.stateFlags & state::FitToRect) {
        content.scaling = ICScaling::FixedSize;
        content.scaleA = control.logicalRect.right - control.logicalRect.left;
        content.scaleB = control.logicalRect.bottom - control.logicalRect.top;
    } else if (control.stateFlags & state::ScaleByPercent) {
        content.scaling = ICScaling::Percent;
        content.scaleA = control.scalePercent.cx;
        content.scaleB = control.scalePercent.cy;
    }
    return content;
}

} // namespace

UniqueGlobal WriteICFormatBlock(const ImageControl& control, std::uint32_t format) {
    ICFormatContent content = ScalingOf(control);
    content.fileName = control.image.fileName();
    std::string extension;
    if (IsBuiltInFormat(format)) {
        for (wchar_t c : DefaultExtension(format)) extension.push_back(static_cast<char>(c));
    }
    content.defaultExtension = extension;

    const std::vector<std::uint8_t> bytes = WriteICFormatBlock(content, ActiveCodePage());
    UniqueGlobal block(seam::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size()));
    if (!block) throw std::bad_alloc();
    const LockedGlobal locked(block.get());
    if (!locked.data()) throw std::bad_alloc();
    std::memcpy(locked.data(), bytes.data(), bytes.size());
    return block;
}

std::optional<ICFormatInfo> ReadICFormatBlock(HGLOBAL block) {
    const LockedGlobal locked(block);
    if (!locked.data()) return std::nullopt;
    // GlobalSize can exceed the size asked for at allocation, so the span may end in extra bytes.
    const ByteSpan bytes(locked.data(), ::GlobalSize(block));
    return ReadICFormatBlock(bytes, ActiveCodePage(), BuiltInExtensions());
}

} // namespace wk::qzic
