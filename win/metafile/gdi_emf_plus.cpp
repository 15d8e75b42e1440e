/*
 * Draws an EMF through the GDI+ flat API inside a session that lasts for one call. Startup,
 * metafile and graphics object are made in that order, and a failure at any of them returns false
 * before anything is drawn. The owners are declared in the same order, so that they unwind in
 * reverse and GDI+ shuts down last.
 */
#include "win/metafile/gdi_emf_plus.h"

// The GDI+ headers need the COM property types that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <memory>

namespace wk::qzic {

namespace {

namespace gp = Gdiplus::DllExports;

class GdiPlusSession {
public:
    GdiPlusSession() noexcept {
        const Gdiplus::GdiplusStartupInput input; // version 1, no debug callback, background thread
        started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiPlusSession() {
        // Only a successful startup has a token to shut down.
        if (started_) Gdiplus::GdiplusShutdown(token_);
    }
    GdiPlusSession(const GdiPlusSession&) = delete;
    GdiPlusSession& operator=(const GdiPlusSession&) = delete;
    explicit operator bool() const noexcept { return started_; }

private:
    ULONG_PTR token_ = 0;
    bool started_ = false;
};

struct MetafileDisposer {
    void operator()(Gdiplus::GpMetafile* m) const noexcept { gp::GdipDisposeImage(m); }
};
struct GraphicsDeleter {
    void operator()(Gdiplus::GpGraphics* g) const noexcept { gp::GdipDeleteGraphics(g); }
};

} // namespace

bool DrawEmfWithGdiPlus(HENHMETAFILE emf, HDC dc, const MetafileRect& bounds) noexcept {
    const GdiPlusSession session;
    if (!session) return false;

    Gdiplus::GpMetafile* rawMetafile = nullptr;
    // deleteEmf FALSE: the handle stays the picture's.
    if (gp::GdipCreateMetafileFromEmf(emf, FALSE, &rawMetafile) != Gdiplus::Ok || !rawMetafile) return false;
    // Must be declared after the session: disposing of a GDI+ object after shutdown is not
    // allowed.
    const std::unique_ptr<Gdiplus::GpMetafile, MetafileDisposer> metafile(rawMetafile);

    Gdiplus::GpGraphics* rawGraphics = nullptr;
    if (gp::GdipCreateFromHDC(dc, &rawGraphics) != Gdiplus::Ok || !rawGraphics) return false;
    const std::unique_ptr<Gdiplus::GpGraphics, GraphicsDeleter> graphics(rawGraphics);

    gp::GdipSetPageUnit(graphics.get(), Gdiplus::UnitPixel);
    // GDI+ takes a width and height, not a right and bottom edge: bounds 10, 20, 110, 70 are drawn
    // at 10, 20 with size 100 by 50.
    gp::GdipDrawImageRectI(graphics.get(), metafile.get(), bounds.left, bounds.top, bounds.right - bounds.left,
                           bounds.bottom - bounds.top);
    return true;
}

} // namespace wk::qzic
