/*
 * Converts an EMF to SVG text with functions looked up by name in a library loaded for the call.
 * GenerateSvgFromEmf loads it, creates a generator from the EMF block, asks for the text's length
 * and then the text, and returns it as UTF-8 or UTF-16 bytes. The generator handle is released
 * before the library is unloaded.
 */
#include "win/svg/svg_generator.h"
#include "base/error_codes.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "base/exception.h"
#include "win/resources/owners.h"
#include "formats/svg/generator_text.h"

namespace wk::qzic {

namespace {

using UniqueModule = UniqueHandle<traits::Simple<HMODULE, ::FreeLibrary, false>>;

using CreateFromEmf = void* (*)(HGLOBAL emf, std::uint32_t instance);
using Close = std::int32_t (*)(void* generator, wchar_t* buffer, std::int32_t capacity);
using Delete = void (*)(void* generator);

template <typename Function>
Function Export(HMODULE module, const char* name) {
    auto* address = ::GetProcAddress(module, name);
    if (!address) ThrowError(codes::NoEncoder);
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

struct Generator {
    UniqueModule module;
    CreateFromEmf create;
    Close close;
    Delete release;
};

Generator LoadGenerator() {
    // The module is owned from here on, so a missing export that throws below also unloads the
    // library.
    Generator generator{UniqueModule(::LoadLibraryW(L"qzsvggen.dll")), nullptr, nullptr, nullptr};
    if (!generator.module) ThrowError(codes::NoEncoder);
    generator.create = Export<CreateFromEmf>(generator.module.get(), "SVG_CreateFromEMF");
    generator.close = Export<Close>(generator.module.get(), "SVG_Close");
    generator.release = Export<Delete>(generator.module.get(), "SVG_Delete");
    return generator;
}

// Releases the generator handle on every path out.
class Run {
public:
    Run(const Generator& generator, void* handle) noexcept : generator_(generator), handle_(handle) {}
    ~Run() { generator_.release(handle_); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    void* get() const noexcept { return handle_; }

private:
    const Generator& generator_;
    void* handle_;
};

} // namespace

std::vector<std::uint8_t> GenerateSvgFromEmf(const ByteBlock& emf, std::uint32_t instanceId, bool utf8) {
    // The generator is given the block without a length; it must hold an EMF.
    if (emf.empty()) ThrowError(codes::NoEncoder);
    // Must be declared before run: locals are destroyed in reverse order, and run's destructor
    // calls into the library.
    const Generator generator = LoadGenerator();
    const Run run(generator, generator.create(emf.handle(), instanceId));

    // A null buffer with capacity 0 asks only for the length in UTF-16 units; the second call
    // fills the buffer.
    const std::int32_t units = generator.close(run.get(), nullptr, 0);
    if (units < 0) throw std::bad_alloc();
    std::vector<std::uint16_t> text(static_cast<std::size_t>(units), 0);
    if (units > 0) generator.close(run.get(), reinterpret_cast<wchar_t*>(text.data()), units);

    if (utf8) {
        const std::string bytes = GeneratorTextToUtf8(text);
        return {bytes.begin(), bytes.end()};
    }
    // Units are copied in memory byte order, so 3 units give 6 bytes.
    std::vector<std::uint8_t> bytes(text.size() * 2);
    std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

} // namespace wk::qzic
