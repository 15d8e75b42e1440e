/*
 * Keeps a process-wide count of held graphics handles, takes and returns window DCs, and wraps the
 * system's creation calls. The wrappers and WindowDC::Acquire pass their results through
 * ThrowIfNull, which throws on null unless the failure code is 0. The metafile DCs are returned
 * raw and uncounted; a Recording counts one when it takes it over.
 */
#include "win/resources/owners.h"
#include "win/resources/allocation_seam.h"

#include <atomic>

namespace wk::qzic {

namespace {
std::atomic<long> ownedGraphics{0};

template <typename T>
T ThrowIfNull(T handle, std::uint32_t failureCode) {
    if (!handle && failureCode != 0) throw ResourceFailure(failureCode);
    return handle;
}
} // namespace

// Relaxed order is enough because the count guards no other data.
void detail::CountOwned(int delta) noexcept { ownedGraphics.fetch_add(delta, std::memory_order_relaxed); }
long OwnedGraphicsHandles() noexcept { return ownedGraphics.load(std::memory_order_relaxed); }

HDC WindowDC::Acquire(HWND window, std::uint32_t failureCode) {
    Release();
    window_ = window;
    dc_ = ThrowIfNull(::GetDC(window), failureCode);
    if (dc_) detail::CountOwned(+1);
    return dc_;
}

// ReleaseDC returns 1 on success; otherwise the count stays up too, so the DC still shows in
// OwnedGraphicsHandles.
bool WindowDC::Release() noexcept {
    if (!dc_) return false;
    if (::ReleaseDC(window_, dc_) != 1) return false;
    detail::CountOwned(-1);
    window_ = nullptr;
    dc_ = nullptr;
    return true;
}

UniqueMemoryDC CreateCompatibleDCOrThrow(HDC reference, std::uint32_t failureCode) {
    return UniqueMemoryDC(ThrowIfNull(::CreateCompatibleDC(reference), failureCode));
}

UniqueBitmap CreateCompatibleBitmapOrThrow(HDC reference, int width, int height, std::uint32_t failureCode) {
    return UniqueBitmap(ThrowIfNull(seam::CreateCompatibleBitmap(reference, width, height), failureCode));
}

HDC CreateMetaFileOrThrow(const wchar_t* path, std::uint32_t failureCode) {
    return ThrowIfNull(::CreateMetaFileW(path), failureCode);
}

HDC CreateEnhMetaFileOrThrow(HDC reference, const wchar_t* path, const RECT* frame, const wchar_t* description,
                             std::uint32_t failureCode) {
    return ThrowIfNull(::CreateEnhMetaFileW(reference, path, frame, description), failureCode);
}

} // namespace wk::qzic
