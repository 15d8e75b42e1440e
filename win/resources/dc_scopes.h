#pragma once
// Scoped changes to a device context: its saved state, an object selected into it, and a
// paint between BeginPaint and EndPaint.
#include <windows.h>

namespace wk::qzic {

class SavedDCState {
public:
    explicit SavedDCState(HDC dc) noexcept : dc_(dc), saved_(::SaveDC(dc) != 0) {}
    ~SavedDCState() {
        if (saved_) ::RestoreDC(dc_, -1);
    }
    SavedDCState(const SavedDCState&) = delete;
    SavedDCState& operator=(const SavedDCState&) = delete;

private:
    HDC dc_;
    bool saved_;
};

// Puts the previous object back when the scope ends or when asked; the object itself stays
// with its owner.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(::SelectObject(dc, object)) {}
    ~SelectedObject() { Deselect(); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

    void Deselect() noexcept {
        if (previous_ && previous_ != HGDI_ERROR) ::SelectObject(dc_, previous_);
        previous_ = nullptr;
    }
    void Reselect(HGDIOBJ object) noexcept {
        Deselect();
        previous_ = ::SelectObject(dc_, object);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

class PaintScope {
public:
    explicit PaintScope(HWND window) noexcept : window_(window) { dc_ = ::BeginPaint(window, &paint_); }
    ~PaintScope() { ::EndPaint(window_, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    HDC dc() const noexcept { return dc_; }
    const PAINTSTRUCT& paint() const noexcept { return paint_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

} // namespace wk::qzic
