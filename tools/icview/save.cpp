/*
 * Loads a picture into an image control whose frame is not shown here and has the control write it
 * to a file. Save runs the steps in order: make the host, load the file and page, apply the wished
 * size, settle the format, then call SavePicture. Each failing step prints its reason and ends
 * with exit code 1. SavePicture turns a path into the control's save request, and FormatOfPath
 * serves both functions.
 */
#include "tools/icview/save.h"

#include "include/qz34_ic.h"
#include "tools/icview/host_window.h"

#include <cstdio>
#include <cwctype>

namespace icview {

namespace {

constexpr WPARAM FitMode = 0x8000;

struct Extension {
    const wchar_t* text;
    int format;
};
// Entries are lower case and include the dot, because FormatOfPath compares them with a lowered
// extension cut at the dot. JPEG and TIFF each have two spellings.
constexpr Extension extensions[] = {
    {L".bmp", IC_FORMAT_BMP}, {L".wmf", IC_FORMAT_WMF},  {L".png", IC_FORMAT_PNG},  {L".jpg", IC_FORMAT_JPEG},
    {L".jpeg", IC_FORMAT_JPEG}, {L".emf", IC_FORMAT_EMF}, {L".tif", IC_FORMAT_TIFF}, {L".tiff", IC_FORMAT_TIFF},
    {L".gif", IC_FORMAT_GIF}, {L".svg", IC_FORMAT_SVG},
};

} // namespace

// "shot.PNG" is cut to ".PNG", lowered and found as PNG. The result is 0 for no dot or an unknown
// extension; a dot in a folder name does no harm, since "out.d/shot" gives ".d/shot", which
// matches no entry.
int FormatOfPath(const std::wstring& path) {
    const std::size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos) return 0;
    std::wstring extension = path.substr(dot);
    for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
    for (const Extension& e : extensions)
        if (extension == e.text) return e.format;
    return 0;
}

DWORD SavePicture(HWND control, const std::wstring& path, int format, int quality, bool displayed) {
    const std::size_t slash = path.find_last_of(L"\\/");
    // "out\shot.png" is split into "out" and "shot.png"; a bare name goes to the current
    // directory.
    const std::wstring directory = slash == std::wstring::npos ? L"." : path.substr(0, slash);
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    ICSaveRequest request{};
    request.size = sizeof request;
    request.file = reinterpret_cast<ULONGLONG>(INVALID_HANDLE_VALUE);
    request.format = static_cast<WORD>(format);
    // The request carries only the addresses of these strings, so both must live until
    // SendMessageW has returned.
    request.directory = reinterpret_cast<ULONGLONG>(directory.c_str());
    request.fileName = reinterpret_cast<ULONGLONG>(name.c_str());
    // A name without a known extension gets the one of the format written.
    request.flags = IC_SAVE_REFERENCE | (FormatOfPath(name) ? IC_SAVE_NAME_HAS_EXT : 0) |
                    (displayed ? IC_SAVE_DISPLAYED : 0);
    request.quality = static_cast<WORD>(quality);
    if (::SendMessageW(control, ICM_SAVE, 0, reinterpret_cast<LPARAM>(&request)) == 1) return 0;
    const DWORD code = ::GetICErrorCode();
    // As in HostWindow::Load, 0 is kept for success, so a failure without a code becomes a write
    // fault.
    return code != 0 ? code : ERROR_WRITE_FAULT;
}

int Save(const SaveOptions& options) {
    HostWindow host;
    if (!host) {
        std::fwprintf(stderr, L"icview: no control window\n");
        return 1;
    }
    if (const DWORD code = host.Load(options.input, options.page)) {
        std::fwprintf(stderr, L"icview: %ls: load failed, code 0x%08lX\n", options.input.c_str(), code);
        return 1;
    }
    if (options.size) {
        ::SendMessageW(host.control(), ICM_SETSCALEMODE, FitMode, 0);
        host.SetClientSize(*options.size);
    }
    // An explicit format wins over the extension. With "a.png" and another format given, the name
    // still has a known extension and is kept as it is.
    const int format = options.format ? options.format : FormatOfPath(options.output);
    if (format == 0) {
        std::fwprintf(stderr, L"icview: %ls: no format; name one with --format\n", options.output.c_str());
        return 1;
    }
    if (const DWORD code = SavePicture(host.control(), options.output, format, options.quality, options.displayed)) {
        std::fwprintf(stderr, L"icview: %ls: save failed, code 0x%08lX\n", options.output.c_str(), code);
        return 1;
    }
    std::wprintf(L"%ls\n", options.output.c_str());
    return 0;
}

} // namespace icview
