// The DLL's VERSIONINFO resource, read back the way Explorer and installers read it, agrees with
// what ICGetVersion reports.
#include "include/qz34_ic.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The path of a DLL in the folder of this test program (build/win/bin), where the build puts every DLL.
std::wstring BesideTheProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // Zero means failure, and a result equal to the buffer size means the path was cut off. Both
    // give an empty path.
    if (length == 0 || length == MAX_PATH) return {};
    std::wstring folder(path, length);
    // The + 1 keeps the separator. Without a separator, npos + 1 wraps to 0, the folder is empty
    // and the bare name remains.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

std::vector<BYTE> VersionBlockOf(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> block(size);
    // A size of zero means there is no version data to read. Callers see either failure as an
    // empty block.
    if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
    return block;
}

// VerQueryValueW returns a pointer into the block, so the structure is copied out and stays valid
// after the block is gone. A failed or short query gives a zeroed structure, which cannot pass the
// signature check.
VS_FIXEDFILEINFO FixedInfoOf(std::vector<BYTE>& block) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size) || size < sizeof *fixed)
        return {};
    return *fixed;
}

std::wstring StringOf(std::vector<BYTE>& block, const wchar_t* name) {
    // The lookup covers one language and code page table only, so a string stored under another
    // reads as empty.
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT characters = 0;
    if (!::VerQueryValueW(block.data(), key.c_str(), &value, &characters) || characters == 0) return {};
    // The value is NUL-terminated inside the block, and the string made here is a copy of it.
    return static_cast<const wchar_t*>(value);
}

TEST(VersionResource, FixedVersionIsWhatICGetVersionReports) {
    auto block = VersionBlockOf(BesideTheProgram(L"qz34_ic.dll"));
    ASSERT_FALSE(block.empty()) << "qz34_ic.dll carries no version resource";
    const VS_FIXEDFILEINFO info = FixedInfoOf(block);
    const VS_FIXEDFILEINFO* fixed = &info;
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    const int version = ICGetVersion();
    // The reported number packs the version as major * 100 + minor: 1205 would split into 12 and
    // 5. The resource keeps the same pair in the high and low words of dwFileVersionMS.
    const DWORD major = static_cast<DWORD>(version / 100), minor = static_cast<DWORD>(version % 100);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), major);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), minor);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
}

TEST(VersionResource, StringsNameTheFileAndItsVersion) {
    auto block = VersionBlockOf(BesideTheProgram(L"qz34_ic.dll"));
    ASSERT_FALSE(block.empty());
    const int version = ICGetVersion();
    const std::wstring prefix = std::to_wstring(version / 100) + L"." + std::to_wstring(version % 100) + L".";
    EXPECT_EQ(StringOf(block, L"OriginalFilename"), L"qz34_ic.dll");
    EXPECT_EQ(StringOf(block, L"FileVersion").rfind(prefix, 0), 0u) ;
    EXPECT_EQ(StringOf(block, L"ProductVersion"), StringOf(block, L"FileVersion"));
    EXPECT_FALSE(StringOf(block, L"FileDescription").empty());
    EXPECT_NE(StringOf(block, L"LegalCopyright").find(L"Copyright"), std::wstring::npos);
}

// qzsvggen.dll, the library that writes SVG, ships beside the control with the same version.
TEST(VersionResource, SvgGeneratorCarriesTheControlsVersion) {
    const std::wstring path = BesideTheProgram(L"qzsvggen.dll");
    // A build without this DLL skips the test, while a DLL that is there but has no version
    // resource fails it below.
    if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "this build has no qzsvggen.dll";
    auto control = VersionBlockOf(BesideTheProgram(L"qz34_ic.dll"));
    auto generator = VersionBlockOf(path);
    ASSERT_FALSE(generator.empty()) << "qzsvggen.dll carries no version resource";
    // Both halves are compared, so the last two parts of the version must agree as well as major
    // and minor.
    EXPECT_EQ(FixedInfoOf(generator).dwFileVersionMS, FixedInfoOf(control).dwFileVersionMS);
    EXPECT_EQ(FixedInfoOf(generator).dwFileVersionLS, FixedInfoOf(control).dwFileVersionLS);
    EXPECT_EQ(StringOf(generator, L"OriginalFilename"), L"qzsvggen.dll");
    EXPECT_EQ(StringOf(generator, L"ProductVersion"), StringOf(control, L"ProductVersion"));
}

} // namespace
