// A stand-in for qzsvggen.dll: its text names the instance number and the first four bytes of
// the block it was given, then a surrogate pair, a NUL and a tail a converter must drop.
// Built without SVG_Delete (QZIC_PARTIAL_GENERATOR) it checks that a missing function is noticed;
// built to report a negative length (QZIC_NEGATIVE_LENGTH) it checks the out-of-memory path.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
struct Generator {
    std::wstring text;
};
LONG live = 0;
} // namespace

extern "C" __declspec(dllexport) void* SVG_CreateFromEMF(void* emf, std::uint32_t instance) {
    unsigned char head[4];
    std::memcpy(head, emf, 4);
    wchar_t prefix[96];
    std::swprintf(prefix, 96, L"<svg id=\"%u\" emf=\"%02X%02X%02X%02X\"/>", instance, head[0], head[1], head[2], head[3]);
    ::InterlockedIncrement(&live);
    auto* generator = new Generator{prefix};
    generator->text += L"\xD83D\xDE00";
    generator->text.push_back(L'\0');
    generator->text += L"tail";
    return generator;
}

extern "C" __declspec(dllexport) std::int32_t SVG_Close(void* handle, wchar_t* buffer, std::int32_t capacity) {
    const std::wstring& text = static_cast<Generator*>(handle)->text;
#ifdef QZIC_NEGATIVE_LENGTH
    if (!buffer) return -1;
#endif
    if (buffer && capacity >= static_cast<std::int32_t>(text.size())) std::memcpy(buffer, text.data(), text.size() * 2);
    return static_cast<std::int32_t>(text.size());
}

#ifndef QZIC_PARTIAL_GENERATOR
extern "C" __declspec(dllexport) void SVG_Delete(void* handle) {
    delete static_cast<Generator*>(handle);
    ::InterlockedDecrement(&live);
}
#endif

// Generators not yet deleted, for the test to see that every handle is released.
extern "C" __declspec(dllexport) LONG SVG_LiveHandles() { return live; }
