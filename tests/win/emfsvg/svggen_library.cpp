/*
 * Loads the SVG generator once per process and runs EMF bytes through its create, close and delete
 * functions. Conversion goes from a byte vector to a global block, from there to UTF-16 text, and
 * on request to UTF-8. The object must test true before any conversion, since the function
 * pointers are called unchecked.
 */
#include "tests/win/emfsvg/svggen_library.h"

#include <cstring>

namespace wk::qzic::test {

namespace {
template <typename F>
F Function(HMODULE module, const char* name) {
    // A missing module or export gives null, which turns the object's bool conversion false.
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}
} // namespace

SvggenLibrary::SvggenLibrary() : module_(::LoadLibraryW(L"qzsvggen.dll")) {
    create_ = Function<decltype(create_)>(module_, "SVG_CreateFromEMF");
    close_ = Function<decltype(close_)>(module_, "SVG_Close");
    release_ = Function<decltype(release_)>(module_, "SVG_Delete");
}

const SvggenLibrary& SvggenLibrary::Get() {
    // The library is loaded on the first call and is not unloaded by this class.
    static const SvggenLibrary library;
    return library;
}

std::u16string SvggenLibrary::ConvertBlock(HGLOBAL block, std::uint32_t instance) const {
    void* handle = create_(block, instance);
    // Without a buffer the call only reports the length in UTF-16 units; the handle stays usable
    // for the second call.
    const std::int32_t units = close_(handle, nullptr, 0);
    // A guard unit behind the buffer shows a write past the reported length.
    std::u16string text(static_cast<std::size_t>(units) + 1, u'\x7777');
    close_(handle, reinterpret_cast<wchar_t*>(text.data()), units);
    release_(handle);
    // With 5 units reported, the buffer has 6 and the guard sits at index 5, so any change there
    // is an overrun.
    if (text.back() != u'\x7777') return u"WROTE PAST THE LENGTH";
    text.pop_back();
    return text;
}

std::u16string SvggenLibrary::Convert(const std::vector<std::uint8_t>& emf, std::uint32_t instance) const {
    // The handle of a fixed block is its address, so it can be filled without locking.
    HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, emf.size());
    std::memcpy(block, emf.data(), emf.size());
    std::u16string text = ConvertBlock(block, instance);
    ::GlobalFree(block);
    return text;
}

std::string SvggenLibrary::ConvertUtf8(const std::vector<std::uint8_t>& emf, std::uint32_t instance) const {
    const std::u16string text = Convert(emf, instance);
    // The length is passed explicitly, so the count includes no terminator.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

std::vector<const char*> InkscapeFixtures() { return {"drawing", "shapes", "text", "gradient", "paths", "chart", "transforms"}; }

} // namespace wk::qzic::test
