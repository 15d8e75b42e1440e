#pragma once
// One owner per handle kind: each releases its handle exactly once, tolerates null and never
// throws while releasing. Creation routines that are given a failure code throw it as a
// ResourceFailure when the system call returns null (handlers report it as their general failure).
#include "base/exception.h"

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <utility>

namespace wk::qzic {

namespace detail {
void CountOwned(int delta) noexcept;
}

// A device context, bitmap or metafile recorder could not be made. It carries its code like
// every failure, but a handler that catches it reports its own general failure code instead
// (see CurrentExceptionCode), so the host never sees this code.
class ResourceFailure : public wk::exception {
public:
    using wk::exception::exception;
};

// Number of GDI objects, DCs and metafiles currently held by owners; used to find leaks,
// since the system's own GDI counters are not available everywhere.
long OwnedGraphicsHandles() noexcept;

template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) { Track(+1); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, Traits::Empty())) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return Traits::IsValid(handle_); }

    // Gives up ownership without releasing.
    Handle release() noexcept {
        Track(-1);
        return std::exchange(handle_, Traits::Empty());
    }
    void reset(Handle handle = Traits::Empty()) noexcept {
        const Handle old = std::exchange(handle_, Traits::Empty());
        if (Traits::IsValid(old)) {
            if constexpr (Traits::CountsAsGraphics) detail::CountOwned(-1);
            Traits::Close(old);
        }
        handle_ = handle;
        Track(+1);
    }

private:
    void Track(int delta) const noexcept {
        if constexpr (Traits::CountsAsGraphics) {
            if (Traits::IsValid(handle_)) detail::CountOwned(delta);
        }
    }
    Handle handle_ = Traits::Empty();
};

namespace traits {
template <typename H, auto CloseFn, bool Graphics>
struct Simple {
    using Handle = H;
    static constexpr bool CountsAsGraphics = Graphics;
    static Handle Empty() noexcept { return nullptr; }
    static bool IsValid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { CloseFn(h); }
};
struct File {
    using Handle = HANDLE;
    static constexpr bool CountsAsGraphics = false;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { ::CloseHandle(h); }
};
} // namespace traits

// One owner per GDI object kind, so that each hands out its own handle type.
using UniqueBitmap = UniqueHandle<traits::Simple<HBITMAP, ::DeleteObject, true>>;
using UniqueFont = UniqueHandle<traits::Simple<HFONT, ::DeleteObject, true>>;
using UniqueBrush = UniqueHandle<traits::Simple<HBRUSH, ::DeleteObject, true>>;
using UniqueMemoryDC = UniqueHandle<traits::Simple<HDC, ::DeleteDC, true>>;
using UniqueMetafile = UniqueHandle<traits::Simple<HMETAFILE, ::DeleteMetaFile, true>>;
using UniqueEnhMetafile = UniqueHandle<traits::Simple<HENHMETAFILE, ::DeleteEnhMetaFile, true>>;
using UniqueGlobal = UniqueHandle<traits::Simple<HGLOBAL, ::GlobalFree, false>>;
using UniqueFile = UniqueHandle<traits::File>;

// A window's device context from GetDC, given back with ReleaseDC.
class WindowDC {
public:
    WindowDC() noexcept = default;
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() { Release(); }

    // Releases what is held, then takes the window's DC; with a non-zero code a null DC throws it.
    HDC Acquire(HWND window, std::uint32_t failureCode);
    // Both fields are cleared only when the system takes the DC back.
    bool Release() noexcept;
    HDC get() const noexcept { return dc_; }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

// A metafile being recorded: Finish hands out the closed metafile; an abandoned recording is
// closed and its metafile deleted.
template <typename Closed, Closed (*CloseFn)(HDC), BOOL (*DeleteFn)(Closed)>
class Recording {
public:
    Recording() noexcept = default;
    explicit Recording(HDC dc) noexcept : dc_(dc) { if (dc_) detail::CountOwned(+1); }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    ~Recording() {
        if (Closed closed = Finish()) DeleteFn(closed);
    }
    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }
    Closed Finish() noexcept {
        if (!dc_) return nullptr;
        detail::CountOwned(-1);
        return CloseFn(std::exchange(dc_, nullptr));
    }

private:
    HDC dc_ = nullptr;
};

using WmfRecording = Recording<HMETAFILE, ::CloseMetaFile, ::DeleteMetaFile>;
using EmfRecording = Recording<HENHMETAFILE, ::CloseEnhMetaFile, ::DeleteEnhMetaFile>;

// A COM interface pointer holding one reference.
template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.p_, nullptr));
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    // Releases what is held and gives the address for an out-parameter.
    T** put() noexcept {
        reset();
        return &p_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }
    void reset(T* p = nullptr) noexcept {
        if (T* old = std::exchange(p_, p)) old->Release();
    }
    template <typename U>
    HRESULT As(ComPtr<U>& out) const noexcept {
        return p_->QueryInterface(__uuidof(U), out.put_void());
    }

private:
    T* p_ = nullptr;
};

// Creation routines: with a non-zero failure code a null result throws that code as a ResourceFailure.
UniqueMemoryDC CreateCompatibleDCOrThrow(HDC reference, std::uint32_t failureCode);
UniqueBitmap CreateCompatibleBitmapOrThrow(HDC reference, int width, int height, std::uint32_t failureCode);
HDC CreateMetaFileOrThrow(const wchar_t* path, std::uint32_t failureCode);
HDC CreateEnhMetaFileOrThrow(HDC reference, const wchar_t* path, const RECT* frame, const wchar_t* description,
                             std::uint32_t failureCode);

} // namespace wk::qzic
