/*
 * Runs the interactive window: loads a picture, then pumps messages until Esc or the end of the
 * queue. Characters are taken out of the loop and handed to Viewer, which turns them into messages
 * to the control; other messages are dispatched, so that the control handles its editing keys
 * itself. Of the view's state Viewer keeps only the fit flag and the DPI index, while zoom and
 * page are asked from the control whenever they are needed.
 */
#include "tools/icview/viewer.h"

#include "include/qz34_ic.h"
#include "tools/icview/host_window.h"
#include "tools/icview/save.h"

#include <commdlg.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace icview {

namespace {

constexpr int ZoomSteps[] = {10, 25, 50, 75, 100, 150, 200, 300, 400, 800};
// The D key walks these by index and wraps round; 0 is no override and leaves the dpi part out of
// the title.
constexpr int DpiOverrides[] = {0, 120, 144, 192};
constexpr WPARAM NaturalMode = 0x2000, FitMode = 0x8000;
// TranslateMessage turns Ctrl+S into this control character, so it arrives as WM_CHAR like the
// other keys.
constexpr wchar_t CtrlS = 0x13;
// The export filter list holds the built-in writers at their export numbers, then the installed
// encoders, which the save request counts from 9 (8 is SVG, which the list leaves out).
constexpr DWORD BuiltInFilters = 7;

// Ctrl and Shift are not looked at: a plain C counts too, and merely causes a resize and repaint.
bool IsEditKey(WPARAM key) {
    return key == VK_DELETE || key == VK_INSERT || key == 'C' || key == 'V' || key == 'X';
}

class Viewer {
public:
    Viewer(HostWindow& host, std::wstring path) : host_(host), path_(std::move(path)) {}

    void Key(wchar_t key) {
        switch (key) {
        case L'+':
        case L'=': StepZoom(+1); break;
        case L'-': StepZoom(-1); break;
        case L'f':
        case L'F':
            fit_ = !fit_;
            ::SendMessageW(host_.control(), ICM_SETSCALEMODE, fit_ ? FitMode : NaturalMode, 0); // redraws
            break;
        case L'd':
        case L'D':
            dpi_ = (dpi_ + 1) % static_cast<int>(std::size(DpiOverrides));
            ::SendMessageW(host_.control(), ICM_SETDPIOVERRIDE, static_cast<WPARAM>(DpiOverrides[dpi_]), 0);
            Repaint();
            break;
        // Saving changes nothing that the title shows, so this returns before the update.
        case CtrlS: SaveAs(); return;
        default: return;
        }
        UpdateTitle();
    }

    // The control neither invalidates nor resizes itself after a cut, paste or delete, nor
    // resizes itself for a page of another size.
    void AfterEditKey() {
        host_.SetClientSize(host_.DisplaySize());
        Repaint();
        UpdateTitle();
    }

    void UpdateTitle() const {
        const LRESULT zoom = ::SendMessageW(host_.control(), ICM_GETZOOM, 0, 0);
        std::wstring title = L"icview - " + path_ + L" - " + std::to_wstring(zoom) + L"%";
        if (fit_) title += L" - fit";
        if (DpiOverrides[dpi_]) title += L" - " + std::to_wstring(DpiOverrides[dpi_]) + L" dpi";
        const LRESULT pages = ::SendMessageW(host_.control(), ICM_GETPAGECOUNT, 0, 0);
        // The control's page number gets 1 added for display: 0 of 3 reads "page 1 of 3". A single
        // page is not mentioned.
        if (pages > 1)
            title += L" - page " + std::to_wstring(::SendMessageW(host_.control(), ICM_GETPAGE, 0, 0) + 1) + L" of " +
                     std::to_wstring(pages);
        ::SetWindowTextW(host_.frame(), title.c_str());
    }

private:
    void SaveAs() const {
        HGLOBAL filters = ::GetImageExportFiltersW();
        if (!filters) return;
        wchar_t name[MAX_PATH] = {};
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = host_.frame();
        dialog.lpstrFilter = static_cast<const wchar_t*>(filters); // a fixed block: the handle is the address
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = name;
        dialog.nMaxFile = MAX_PATH;
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
        // The dialog reads the filter block while it is open, so the block is freed only
        // afterwards, whether or not a name was chosen.
        const bool chosen = ::GetSaveFileNameW(&dialog) != FALSE;
        ::GlobalFree(filters);
        if (!chosen) return;
        // A known extension in the name wins over the chosen filter. Otherwise the filter decides:
        // filter 3 gives export number 3, while filter 8, the first installed encoder, has to step
        // over the absent SVG entry and gives 9.
        int format = FormatOfPath(name);
        if (format == 0)
            format = static_cast<int>(dialog.nFilterIndex <= BuiltInFilters ? dialog.nFilterIndex : dialog.nFilterIndex + 1);
        if (const DWORD code = SavePicture(host_.control(), name, format, 100, false))
            std::fwprintf(stderr, L"icview: %ls: save failed, code 0x%08lX\n", name, code);
    }

    void StepZoom(int direction) {
        const auto current = static_cast<int>(::SendMessageW(host_.control(), ICM_GETZOOM, 0, 0));
        // Going up, the loop stops at the first larger step; going down, it runs on so that the
        // last smaller one stays. From 120, + gives 150 and - gives 100. At 800 or 10 no step
        // qualifies in that direction and the zoom stays as it is.
        int next = current;
        for (const int step : ZoomSteps)
            if ((direction > 0 && step > current) || (direction < 0 && step < current)) {
                next = step;
                if (direction > 0) break;
            }
        // The control resizes its own window to the zoomed logical rectangle but leaves the
        // repaint to the host.
        ::SendMessageW(host_.control(), ICM_SETZOOM, static_cast<WPARAM>(next), 0);
        Repaint();
    }
    void Repaint() const { ::InvalidateRect(host_.control(), nullptr, TRUE); }

    // Not owned: View declares the host before the viewer, so the host outlives it.
    HostWindow& host_;
    std::wstring path_;
    bool fit_ = false;
    int dpi_ = 0;
};

} // namespace

int View(const std::wstring& path, int page) {
    HostWindow host;
    if (!host) {
        std::fwprintf(stderr, L"icview: no control window\n");
        return 1;
    }
    // A failed load is reported but does not end the program: the window still opens.
    if (const DWORD code = host.Load(path, page))
        std::fwprintf(stderr, L"icview: %ls: load failed, code 0x%08lX\n", path.c_str(), code);
    host.SetClientSize(host.DisplaySize());
    Viewer viewer(host, path);
    viewer.UpdateTitle();
    ::ShowWindow(host.frame(), SW_SHOW);
    // Keys reach the control's own handling only while it has the focus.
    ::SetFocus(host.control());

    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
        if (msg.message == WM_CHAR) {
            viewer.Key(static_cast<wchar_t>(msg.wParam));
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        // Checked after the dispatch, because the control must have done the edit before its new
        // display size is read. The loop sees only posted messages, so a page change counts here
        // when it comes through the queue.
        const bool pageChanged = msg.message == WM_COMMAND && HIWORD(msg.wParam) == ICN_PAGECHANGED;
        if (pageChanged || (msg.message == WM_KEYDOWN && msg.hwnd == host.control() && IsEditKey(msg.wParam)))
            viewer.AfterEditKey();
    }
    return 0;
}

} // namespace icview
