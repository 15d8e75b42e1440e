#pragma once
// The installed imaging codecs as the imaging component reports them, read independently of
// the library's own list builder.
#include <windows.h>

#include <string>
#include <vector>

namespace wk::qzic::test {

struct InstalledCodec {
    GUID classId;
    GUID container;
    GUID vendor;
    std::wstring name;
    std::vector<std::wstring> extensions; // lower case, with dots
};

std::vector<InstalledCodec> EnumerateCodecs(bool encoders);

// Splits "a;b" style NUL-separated filter text into its strings.
std::vector<std::wstring> FilterStringsOf(HGLOBAL block);

} // namespace wk::qzic::test
