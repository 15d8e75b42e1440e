#include "control/block_reading.h"

#include "base/error_codes.h"
#include "base/exception.h"
#include "control/image_control.h"
#include "control/layout_dpi.h"
#include "control/layout_size.h"
#include "win/resources/readable_span.h"
#include "win/resources/text.h"
#include "base/mul_div.h"
#include "image/codec_lists.h"
#include "image/format_table.h"

#include <cstring>

namespace wk::qzic {

BlockHeader CheckedHeader(const std::uint8_t* bytes) {
    const BlockHeader h = ReadBlockHeader(bytes);
    if (h.reserved != 0) ThrowError(codes::UnknownFormat);
    if (h.version != 120 && h.version != 220) ThrowError(codes::BadVersion);
    if (h.blockSize < BlockHeaderSize || h.nameLength < 0 || h.gap < 0) ThrowError(codes::BadHeader);
    return h;
}

// Selects the format an ANSI extension names, or no format.
void SelectExtension(ImageControl& control, std::string extension) {
    const std::uint32_t n = FormatOfExtensionAnsi(extension.c_str());
    // An extension that is not known replaces an earlier selection with no format instead of
    // leaving it.
    SelectImageFormat(control.image, n ? FormatKey::BuiltIn(n) : FormatKey{});
}

void SelectWideExtension(ImageControl& control, std::wstring_view extension) {
    const std::uint32_t n = FormatOfExtension(extension);
    SelectImageFormat(control.image, n ? FormatKey::BuiltIn(n) : FormatKey{});
}

std::string HeaderExtension(const BlockHeader& h, std::size_t atMost) {
    // The field may be filled to the last byte without a NUL, so the length is bounded: "jpeg"
    // gives "jpeg" with a limit of 4 and "jpe" with 3.
    return std::string(h.extension, strnlen(h.extension, atMost));
}

// Text of a UTF-16 payload up to its first NUL.
std::wstring Utf16Text(const std::uint8_t* payload, std::size_t bytes) {
    // Halving drops an odd last byte, so 7 bytes give 3 characters. Copying also avoids reading
    // characters from a payload that may not be aligned.
    std::wstring text(bytes / 2, L'\0');
    std::memcpy(text.data(), payload, text.size() * 2);
    CutAtNul(text);
    return text;
}

bool HasNul(const std::uint8_t* payload, std::size_t bytes) {
    // Moves by whole characters, so two zero bytes that belong to different characters do not
    // count: 41 00 00 42 holds no NUL.
    for (std::size_t i = 0; i + 1 < bytes; i += 2)
        if (payload[i] == 0 && payload[i + 1] == 0) return true;
    return false;
}

// Marks the whole client area for repainting with its background erased. The drawing itself
// happens later, when the window handles its paint message.
void Refresh(ImageControl& control) { ::InvalidateRect(control.window, nullptr, TRUE); }

// The display size a loaded block asks for: pixels from its twips when it has them, else its
// percentages; a block with neither leaves the natural size.
void ApplyBlockScaling(ImageControl& control, const BlockHeader& h) {
    // Both flags go first, so scaling from an earlier block does not carry over to one that states
    // none.
    control.stateFlags &= ~(state::PastedPixels | state::PastedPercent);
    if (h.twipsWidth || h.twipsHeight) {
        // There are 1440 twips to an inch, so 2880 twips at 96 dots per inch become 192 pixels.
        // One nonzero side is enough to choose this branch, and the other then becomes 0.
        control.pastedSize = {MulDiv(h.twipsWidth, WindowResolution(control, LOGPIXELSX), 1440),
                              MulDiv(h.twipsHeight, WindowResolution(control, LOGPIXELSY), 1440)};
        control.stateFlags |= state::PastedPixels;
    } else if (h.percentX || h.percentY) {
        // The same field now holds percentages, and the flag set next tells which unit applies.
        control.pastedSize = {h.percentX, h.percentY};
        control.stateFlags |= state::PastedPercent;
    }
}

void WriteDisplaySize(ImageControl& control, LPARAM out) {
    if (!out) return;
    const SIZE size = LayoutSize(control, nullptr, control.zoom, control.stateFlags);
    // Width first, then height, as fixed 32-bit values whatever the layout of SIZE.
    const std::int32_t pair[2] = {size.cx, size.cy};
    // Memory the host does not own is what a direct write would have faulted on.
    if (WritableSpan(reinterpret_cast<void*>(out)) < sizeof pair) ThrowError(codes::HardwareFault);
    std::memcpy(reinterpret_cast<void*>(out), pair, sizeof pair);
}

} // namespace wk::qzic
