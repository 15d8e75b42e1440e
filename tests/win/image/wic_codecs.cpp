/*
 * Lists the installed encoders or decoders through the Windows Imaging Component, and splits
 * filter text into its strings. The codec list is built by walking a COM enumerator and copying
 * identifiers, name and extensions into plain records, so nothing returned refers to a COM object.
 * A step that fails leaves its field or the whole list empty instead of raising an error.
 */
#include "tests/win/image/wic_codecs.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cwctype>

namespace wk::qzic::test {

std::vector<InstalledCodec> EnumerateCodecs(bool encoders) {
    std::vector<InstalledCodec> codecs;
    const HRESULT init = ::CoInitialize(nullptr);
    IWICImagingFactory* factory = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                     reinterpret_cast<void**>(&factory)))) {
        IEnumUnknown* items = nullptr;
        if (SUCCEEDED(factory->CreateComponentEnumerator(encoders ? WICEncoder : WICDecoder,
                                                         WICComponentEnumerateRefresh, &items))) {
            IUnknown* item = nullptr;
            ULONG got = 0;
            // Asking for one item at a time makes S_OK mean that exactly one arrived; the end of
            // the list gives S_FALSE and stops the loop.
            while (items->Next(1, &item, &got) == S_OK) {
                IWICBitmapCodecInfo* info = nullptr;
                if (SUCCEEDED(item->QueryInterface(IID_IWICBitmapCodecInfo, reinterpret_cast<void**>(&info)))) {
                    InstalledCodec codec{};
                    info->GetCLSID(&codec.classId);
                    info->GetContainerFormat(&codec.container);
                    info->GetVendorGUID(&codec.vendor);
                    wchar_t text[1024] = {};
                    UINT length = 0;
                    if (SUCCEEDED(info->GetFriendlyName(1024, text, &length))) codec.name = text;
                    text[0] = 0;
                    if (SUCCEEDED(info->GetFileExtensions(1024, text, &length))) {
                        // This item is a string that hides the COM pointer of the same name until
                        // the block ends; the Release further down is on the pointer.
                        std::wstring all = text, item;
                        // The added comma flushes the last entry, so ".JPG, jpeg" gives ".jpg" and
                        // ".jpeg".
                        for (wchar_t c : all + L",") {
                            if (c == L',') {
                                while (!item.empty() && item.back() == L' ') item.pop_back();
                                if (!item.empty()) codec.extensions.push_back(item[0] == L'.' ? item : L"." + item);
                                item.clear();
                            } else if (c != L' ' || !item.empty()) {
                                item += (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
                            }
                        }
                    }
                    codecs.push_back(codec);
                    info->Release();
                }
                item->Release();
            }
            items->Release();
        }
        factory->Release();
    }
    // S_FALSE means COM was already initialized on this thread but still needs its matching call.
    // A failed initialization must not be balanced.
    if (init == S_OK || init == S_FALSE) ::CoUninitialize();
    return codecs;
}

std::vector<std::wstring> FilterStringsOf(HGLOBAL block) {
    std::vector<std::wstring> strings;
    // Using the handle as a pointer requires a fixed block; a movable one would have to be locked
    // first.
    const auto* at = static_cast<const wchar_t*>(block);
    const std::size_t total = ::GlobalSize(block) / sizeof(wchar_t);
    std::size_t i = 0;
    // An empty string ends the list: for "ab", "cd" and a closing NUL, i goes 0, 3, 6 and stops
    // there. The bound on total covers a block without that closing NUL.
    while (i < total && at[i] != 0) {
        const std::size_t end = std::find(at + i, at + total, L'\0') - at;
        strings.emplace_back(at + i, at + end);
        i = end + 1;
    }
    return strings;
}

} // namespace wk::qzic::test
