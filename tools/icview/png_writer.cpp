/*
 * Encodes the pixels through a chain of WIC objects: factory, file stream, PNG encoder, one frame.
 * Each step runs only while the result so far is a success, so the first failure skips the rest
 * and is what the caller gets. Small owner classes release the interfaces and balance the COM
 * initialisation on every way out.
 */
#include "tools/icview/png_writer.h"

#include <wincodec.h>

#include <utility>

namespace icview {

namespace {

template <typename T>
class Com {
public:
    Com() = default;
    ~Com() {
        if (p_) p_->Release();
    }
    // Not copyable, because a copy would hold the pointer without its own reference and release it
    // twice.
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** put() { return &p_; }

private:
    T* p_ = nullptr;
};

class ComScope {
public:
    ComScope() : result_(::CoInitialize(nullptr)) {}
    ~ComScope() {
        // A repeated initialisation returns S_FALSE, which counts as success and must be balanced.
        // A failure, such as the thread already using another threading model, must not be.
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

} // namespace

HRESULT WritePng(const std::wstring& path, const BgrPixels& pixels) {
    // Declared first so that it is destroyed last, after the interfaces below have been released.
    const ComScope com;
    Com<IWICImagingFactory> factory;
    HRESULT hr = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory.put()));
    Com<IWICStream> stream;
    if (SUCCEEDED(hr)) hr = factory->CreateStream(stream.put());
    if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
    Com<IWICBitmapEncoder> encoder;
    if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put());
    if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.get(), WICBitmapEncoderNoCache);
    Com<IWICBitmapFrameEncode> frame;
    if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.put(), nullptr);
    if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
    if (SUCCEEDED(hr)) hr = frame->SetSize(pixels.width, pixels.height);
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
    // SetPixelFormat may replace the requested format with one the encoder supports. The rows are
    // 24-bit BGR, so anything else would be misread.
    if (SUCCEEDED(hr) && format != GUID_WICPixelFormat24bppBGR) hr = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (SUCCEEDED(hr))
        hr = frame->WritePixels(pixels.height, pixels.stride, pixels.stride * pixels.height,
                                const_cast<BYTE*>(pixels.bits));
    // The frame has to be committed before the encoder, which then finishes the file.
    if (SUCCEEDED(hr)) hr = frame->Commit();
    if (SUCCEEDED(hr)) hr = encoder->Commit();
    return hr;
}

} // namespace icview
