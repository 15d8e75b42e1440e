#include "win/metafile/gdi_conversion.h"

#include <vector>

#include "base/error_codes.h"
#include "win/resources/dc_scopes.h"
#include "win/metafile/gdi_handles.h"
#include "win/metafile/gdi_single_bitmap.h"

namespace wk::qzic {

namespace {

void RecordBitmap(HDC recorder, HBITMAP bitmap, SIZE size) {
    ::SetWindowOrgEx(recorder, 0, 0, nullptr);
    ::SetWindowExtEx(recorder, size.cx, size.cy, nullptr);
    ::SetStretchBltMode(recorder, HALFTONE);
    // Declared before the selection, so the memory DC is destroyed after it.
    const UniqueMemoryDC source = CreateCompatibleDCOrThrow(nullptr, codes::GraphicsObject);
    const SelectedObject selected(source.get(), bitmap);
    ::BitBlt(recorder, 0, 0, size.cx, size.cy, source.get(), 0, 0, SRCCOPY);
}

UniqueEnhMetafile RecordSingleBitmap(HMETAFILE wmf, const MetafileAnalysis& analysis, HWND window) {
    WindowDC reference;
    reference.Acquire(window, codes::GraphicsObject);
    EmfRecording recording(CreateEnhMetaFileOrThrow(reference.get(), nullptr, nullptr, nullptr, codes::GraphicsObject));
    ::SetWindowOrgEx(recording.get(), 0, 0, nullptr);
    ::SetWindowExtEx(recording.get(), analysis.extentX, analysis.extentY, nullptr);
    DrawSingleBitmap(wmf, analysis, recording.get(), RECT{0, 0, analysis.extentX, analysis.extentY});
    return UniqueEnhMetafile(recording.Finish());
}

UniqueEnhMetafile ThroughWinMetaFileBits(HMETAFILE wmf, const MetafilePicture& picture, HWND window) {
    const std::vector<std::uint8_t> bits = WmfBitsOf(wmf);
    // No bits means GDI could not hand them out, so there is nothing to convert.
    if (bits.empty()) return {};
    WindowDC reference;
    reference.Acquire(window, codes::GraphicsObject);
    // The handle member stays null: GDI takes the picture from the bits and only the mapping mode
    // and extents from this structure.
    const METAFILEPICT pict{picture.mappingMode, picture.xExt, picture.yExt, nullptr};
    return UniqueEnhMetafile(::SetWinMetaFileBits(static_cast<UINT>(bits.size()), bits.data(), reference.get(), &pict));
}

} // namespace

UniqueMetafile EmfToWmf(HENHMETAFILE emf) noexcept {
    try {
        const UniqueMemoryDC dc = CreateCompatibleDCOrThrow(nullptr, codes::GraphicsObject);
        const UINT size = ::GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, dc.get());
        if (size == 0) return {};
        std::vector<std::uint8_t> bits(size);
        // The first call only asked for the size; a second one that writes any other count has not
        // delivered the whole metafile, so the buffer is dropped.
        if (::GetWinMetaFileBits(emf, size, bits.data(), MM_ANISOTROPIC, dc.get()) != size) return {};
        return WmfFromBits(bits);
    } catch (...) {
        return {};
    }
}

UniqueEnhMetafile WmfToEmf(HMETAFILE wmf, const MetafileAnalysis& analysis, const MetafilePicture& picture,
                           HWND window) noexcept {
    try {
        // kind is a set of flags, so it is tested with a mask and other flags may be set beside
        // this one.
        if (analysis.kind & SingleBitmapWmf) return RecordSingleBitmap(wmf, analysis, window);
        return ThroughWinMetaFileBits(wmf, picture, window);
    } catch (...) {
        return {};
    }
}

UniqueMetafile RecordBitmapAsWmf(HBITMAP bitmap, SIZE size) {
    WmfRecording recording(CreateMetaFileOrThrow(nullptr, codes::GraphicsObject));
    RecordBitmap(recording.get(), bitmap, size);
    return UniqueMetafile(recording.Finish());
}

UniqueEnhMetafile RecordBitmapAsEmf(HBITMAP bitmap, SIZE size) {
    // The frame is given: one that GDI derives from the recorded bounds can come out a pixel short.
    RECT frame{0, 0, size.cx, size.cy};
    bool framed = false;
    {
        WindowDC screen;
        if (const HDC dc = screen.Acquire(nullptr, 0)) {
            frame.right = ::MulDiv(size.cx, 100 * ::GetDeviceCaps(dc, HORZSIZE), ::GetDeviceCaps(dc, HORZRES));
            frame.bottom = ::MulDiv(size.cy, 100 * ::GetDeviceCaps(dc, VERTSIZE), ::GetDeviceCaps(dc, VERTRES));
            framed = true;
        }
    }
    EmfRecording recording(CreateEnhMetaFileOrThrow(nullptr, nullptr, framed ? &frame : nullptr, nullptr,
                                                     codes::GraphicsObject));
    RecordBitmap(recording.get(), bitmap, size);
    return UniqueEnhMetafile(recording.Finish());
}

} // namespace wk::qzic
