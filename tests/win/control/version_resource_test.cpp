// The DLL's VERSIONINFO resource, read back the way Explorer and installers read it, agrees with
// what ICGetVersion reports.
#include "include/qz34_ic.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<BYTE> VersionBlockOf(const wchar_t* module) {
    wchar_t path[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(::GetModuleHandleW(module), path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) return {};
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
    std::vector<BYTE> block(size);
    if (size == 0 || !::GetFileVersionInfoW(path, 0, size, block.data())) return {};
    return block;
}

std::wstring StringOf(std::vector<BYTE>& block, const wchar_t* name) {
    std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT characters = 0;
    if (!::VerQueryValueW(block.data(), key.c_str(), &value, &characters) || characters == 0) return {};
    return static_cast<const wchar_t*>(value);
}

TEST(VersionResource, FixedVersionIsWhatICGetVersionReports) {
    auto block = VersionBlockOf(L"qz34_ic.dll");
    ASSERT_FALSE(block.empty()) << "qz34_ic.dll carries no version resource";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    ASSERT_GE(size, sizeof *fixed);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    const int version = ICGetVersion();
    const DWORD major = static_cast<DWORD>(version / 100), minor = static_cast<DWORD>(version % 100);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), major);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), minor);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
}

TEST(VersionResource, StringsNameTheFileAndItsVersion) {
    auto block = VersionBlockOf(L"qz34_ic.dll");
    ASSERT_FALSE(block.empty());
    const int version = ICGetVersion();
    const std::wstring prefix = std::to_wstring(version / 100) + L"." + std::to_wstring(version % 100) + L".";
    EXPECT_EQ(StringOf(block, L"OriginalFilename"), L"qz34_ic.dll");
    EXPECT_EQ(StringOf(block, L"FileVersion").rfind(prefix, 0), 0u) ;
    EXPECT_EQ(StringOf(block, L"ProductVersion"), StringOf(block, L"FileVersion"));
    EXPECT_FALSE(StringOf(block, L"FileDescription").empty());
    EXPECT_NE(StringOf(block, L"LegalCopyright").find(L"Copyright"), std::wstring::npos);
}

} // namespace
