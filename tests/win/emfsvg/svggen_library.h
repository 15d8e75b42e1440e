#pragma once
// qzsvggen.dll loaded from beside the test, and its three functions called the way the control
// calls them: the EMF in a fixed global block, the length first, then the text.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wk::qzic::test {

class SvggenLibrary {
public:
    static const SvggenLibrary& Get();
    explicit operator bool() const { return create_ && close_ && release_; }
    // UTF-16 text, every unit the generator reports.
    std::u16string Convert(const std::vector<std::uint8_t>& emf, std::uint32_t instance) const;
    // The same as UTF-8 (the text is UTF-16 of plain characters and markup).
    std::string ConvertUtf8(const std::vector<std::uint8_t>& emf, std::uint32_t instance) const;
    // From a global block exactly as given (for blocks shorter than their EMF claims).
    std::u16string ConvertBlock(HGLOBAL block, std::uint32_t instance) const;

private:
    SvggenLibrary();
    HMODULE module_ = nullptr;
    void* (*create_)(HGLOBAL, std::uint32_t) = nullptr;
    std::int32_t (*close_)(void*, wchar_t*, std::int32_t) = nullptr;
    void (*release_)(void*) = nullptr;
};

// The names of the Inkscape-written fixtures (fixtures/NAME.emf).
std::vector<const char*> InkscapeFixtures();

} // namespace wk::qzic::test
