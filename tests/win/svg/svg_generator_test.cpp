// EMF to SVG through the generator library: the text as UTF-16 or UTF-8, and a clear error,
// never a crash, when the library, one of its functions or the EMF is missing.
#include <gtest/gtest.h>

#include <windows.h>

#include <new>
#include <string>

#include "base/exception.h"
#include "base/error_codes.h"
#include "control/image_control.h"
#include "win/svg/svg_generator.h"
#include "image/image_content.h"
#include "image/image_fields.h"

namespace wk::qzic {
namespace {

std::wstring BinFolder(const wchar_t* child) {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // The separator is kept. Without one, find_last_of gives npos, npos + 1 wraps to 0 and the
    // result is just the child name.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + child;
}

class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const unsigned char emf[] = {1, 0, 0, 0, 0x6C, 0, 0, 0, ' ', 'E', 'M', 'F'};
        Fields(control.image).vector.source.Assign(sizeof emf, emf);
    }
    void TearDown() override { ::SetDllDirectoryW(nullptr); }

    static void UseGenerator(const wchar_t* variant) { ASSERT_TRUE(::SetDllDirectoryW(BinFolder(variant).c_str())); }

    // Gives 0 when the conversion succeeds. Only wk::exception is caught, so a std::bad_alloc
    // would pass through to the test.
    std::uint32_t FailureCode(bool utf8) {
        try {
            GenerateSvgFromEmf(Fields(control.image).vector.source, static_cast<std::uint32_t>(control.instanceId), utf8);
        } catch (const wk::exception& e) {
            return e.code;
        }
        return 0;
    }

    ImageControl control{nullptr};
};

std::wstring ExpectedPrefix(std::int32_t instance) {
    return L"<svg id=\"" + std::to_wstring(instance) + L"\" emf=\"01000000\"/>";
}

TEST_F(GeneratorTest, Utf16TextIsEveryUnitTheGeneratorReports) {
    UseGenerator(L"svggen-full");
    const std::vector<std::uint8_t> bytes = GenerateSvgFromEmf(Fields(control.image).vector.source, static_cast<std::uint32_t>(control.instanceId), false);
    const std::wstring expected = ExpectedPrefix(control.instanceId) + L"\xD83D\xDE00" + std::wstring(1, L'\0') + L"tail";
    ASSERT_EQ(bytes.size(), expected.size() * 2);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), expected.size()), expected);
}

TEST_F(GeneratorTest, Utf8TextEndsAtTheNul) {
    UseGenerator(L"svggen-full");
    const std::vector<std::uint8_t> bytes = GenerateSvgFromEmf(Fields(control.image).vector.source, static_cast<std::uint32_t>(control.instanceId), true);
    std::string expected;
    for (wchar_t c : ExpectedPrefix(control.instanceId)) expected.push_back(static_cast<char>(c));
    // U+1F600, the surrogate pair D83D DE00, takes four bytes in UTF-8. The NUL and the tail after
    // it must be absent.
    expected += "\xF0\x9F\x98\x80";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

// Keeps the stand-in loaded so that its count of live handles can be read after each run.
class LiveHandles {
public:
    // Create this after UseGenerator, or the load does not find the chosen build. Holding the
    // module also keeps its counter from starting again at 0 between conversions.
    LiveHandles() : module_(::LoadLibraryW(L"qzsvggen.dll")) {}
    ~LiveHandles() { ::FreeLibrary(module_); }
    LONG operator()() const {
        auto count = reinterpret_cast<LONG (*)()>(reinterpret_cast<void*>(::GetProcAddress(module_, "SVG_LiveHandles")));
        // A build without the counter gives -1, which cannot pass for the expected 0.
        return count ? count() : -1;
    }

private:
    HMODULE module_;
};

TEST_F(GeneratorTest, EveryHandleIsDeleted) {
    UseGenerator(L"svggen-full");
    const LiveHandles live;
    GenerateSvgFromEmf(Fields(control.image).vector.source, static_cast<std::uint32_t>(control.instanceId), false);
    GenerateSvgFromEmf(Fields(control.image).vector.source, static_cast<std::uint32_t>(control.instanceId), true);
    EXPECT_EQ(live(), 0);
}

TEST_F(GeneratorTest, NegativeLengthIsOutOfMemoryAndStillDeletesTheHandle) {
    UseGenerator(L"svggen-negative");
    const LiveHandles live;
    EXPECT_THROW(GenerateSvgFromEmf(Fields(control.image).vector.source, static_cast<std::uint32_t>(control.instanceId), true), std::bad_alloc);
    EXPECT_EQ(live(), 0);
}

TEST_F(GeneratorTest, MissingPiecesFailWithTheEncoderCode) {
    // This has to come before UseGenerator, while no variant folder is on the search path.
    EXPECT_EQ(FailureCode(false), codes::NoEncoder) << "no qzsvggen.dll on the search path";
    UseGenerator(L"svggen-partial");
    EXPECT_EQ(FailureCode(true), codes::NoEncoder) << "SVG_Delete missing";
    // A LiveHandles object here would hold the module loaded and defeat this check.
    EXPECT_EQ(::GetModuleHandleW(L"qzsvggen.dll"), nullptr) << "the library is released again";
    UseGenerator(L"svggen-full");
    Fields(control.image).vector.source.Clear();
    EXPECT_EQ(FailureCode(false), codes::NoEncoder) << "no EMF to convert";
}

} // namespace
} // namespace wk::qzic
