#pragma once
// The one way into the Windows Imaging Component: each operation enters COM, creates a fresh
// imaging factory, and lets everything go when it ends. Decoding and encoding translate failing
// results into error codes here.
#include "win/resources/com_apartment.h"
#include "win/resources/owners.h"

#include <wincodec.h>

#include <cstdint>

namespace wk::qzic {

class WicSession {
public:
    WicSession() noexcept;
    WicSession(const WicSession&) = delete;
    WicSession& operator=(const WicSession&) = delete;

    // Null when the factory could not be created; `result` tells why.
    IWICImagingFactory* factory() const noexcept { return factory_.get(); }
    HRESULT result() const noexcept { return result_; }

private:
    ComScope com_; // declared first: released last
    ComPtr<IWICImagingFactory> factory_;
    HRESULT result_;
};

// Test seam: replaces the factory creation (null restores the real one).
using FactoryCreator = HRESULT (*)(IWICImagingFactory** factory);
void SetFactoryCreator(FactoryCreator creator) noexcept;

enum class WicDirection { Decode, Encode };

// The error code for a failing result: the mapped code for the results both directions know,
// else `stepCode`, the code of the step that failed.
std::uint32_t WicErrorCode(HRESULT hr, WicDirection direction, std::uint32_t stepCode) noexcept;

// Throws WicErrorCode(...) when `hr` failed.
void ThrowIfFailed(HRESULT hr, WicDirection direction, std::uint32_t stepCode);

} // namespace wk::qzic
