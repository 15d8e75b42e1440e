/*
 * Creates the imaging factory through a replaceable function pointer and maps failing results to
 * the library's error codes. A session keeps a failed creation as its result and does not throw;
 * ThrowIfFailed is what raises, with the code that WicErrorCode picks. The pointer is read as each
 * session is constructed, so replacing it affects later sessions only.
 */
#include "image/wic_session.h"

#include "base/error_codes.h"
#include "base/exception.h"

namespace wk::qzic {

namespace {

HRESULT CreateRealFactory(IWICImagingFactory** factory) {
    return ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory));
}

FactoryCreator factoryCreator = CreateRealFactory;

} // namespace

// COM is entered before the creator runs, because members initialise in declaration order. A null
// factory then goes with a failing result: success without a pointer becomes E_POINTER.
WicSession::WicSession() noexcept : result_(factoryCreator(factory_.put())) {
    if (FAILED(result_)) factory_.reset();
    else if (!factory_) result_ = E_POINTER;
}

void SetFactoryCreator(FactoryCreator creator) noexcept { factoryCreator = creator ? creator : CreateRealFactory; }

std::uint32_t WicErrorCode(HRESULT hr, WicDirection direction, std::uint32_t stepCode) noexcept {
    const bool decode = direction == WicDirection::Decode;
    switch (hr) {
    case E_NOTIMPL: return decode ? codes::DecodeNotImplemented : codes::EncodeNotImplemented;
    case E_ACCESSDENIED: return decode ? codes::DecodeAccessDenied : codes::EncodeAccessDenied;
    case E_OUTOFMEMORY: return decode ? codes::DecodeMemory : codes::EncodeMemory;
    case E_INVALIDARG: return decode ? codes::DecodeBadArgument : codes::EncodeBadArgument;
    default: break;
    }
    // When encoding, these results fall through to stepCode.
    if (decode) {
        if (hr == WINCODEC_ERR_UNKNOWNIMAGEFORMAT) return codes::UnknownFormat;
        if (hr == WINCODEC_ERR_BADIMAGE || hr == WINCODEC_ERR_BADHEADER) return codes::DamagedImage;
    }
    return stepCode;
}

void ThrowIfFailed(HRESULT hr, WicDirection direction, std::uint32_t stepCode) {
    if (FAILED(hr)) ThrowError(WicErrorCode(hr, direction, stepCode));
}

} // namespace wk::qzic
