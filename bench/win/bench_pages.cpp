// Turning the pages of a fax as a viewer does: a 20-page 300-dpi Group 4 file shown to fit an
// 850 x 1200 window, each page selected (2142) and painted (WM_PRINTCLIENT), against the imaging
// component's own way to the same picture: GetFrame(n) of one decoder kept open, IWICBitmapScaler
// in Fant mode, a converter to 24bppBGR and CopyPixels into the same canvas.
// Lines, with the ratio of peer time over ours (the time of one page, the mean over the file):
//   bench fax-20-pages-select-to-painted ours=MS peer=wic-frame:MS ratio=R
//   bench fax-20-pages-peak-memory ours=MB peer=budget:MB ratio=R
// The second, from a fresh process: the working set that loading and flipping through every page
// twice adds, against the budget for decoded bitmaps (192 MB on a machine of 768 MB or more).
#include <windows.h>
#include <psapi.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/win/wic_scale.h"
#include "bench/win/window_bench.h"
#include "include/qz34_ic.h"

namespace {

using namespace bench;

constexpr const wchar_t* kFile = L"fax-20-pages-g4.tif";
constexpr int kRounds = 3;
constexpr double kBudgetMb = 192.0;

HWND LoadedControl(HWND parent, const std::vector<std::uint8_t>& bytes) {
    const RECT rect{0, 0, kWidth, kHeight};
    HWND control = ::CreateImageControl(parent, 1, &rect);
    if (!control) Die("no control");
    ::SendMessageW(control, ICM_SETSCALEMODE, 0x8000, 0);
    ICLoadRequest request{};
    request.size = sizeof request;
    request.file = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));
    request.data = reinterpret_cast<std::uintptr_t>(bytes.data());
    request.length = static_cast<DWORD>(bytes.size());
    if (::SendMessageW(control, ICM_LOAD, 0, reinterpret_cast<LPARAM>(&request)) != 1) Die("the control refused the fax");
    return control;
}

void ShowPage(HWND control, WPARAM page, const Canvas& canvas) {
    if (::SendMessageW(control, ICM_SELECTPAGE, page, 0) != 1) Die("the control refused a page");
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
}

struct OurTimes {
    double page = 1e30;   // select and paint
    double select = 1e30; // the select alone: the page's decode
};

// The mean time of one page over pages 1 to n - 1 and back to 0, best of the rounds.
OurTimes Ours(HWND parent, const std::vector<std::uint8_t>& bytes, const Canvas& canvas) {
    HWND control = LoadedControl(parent, bytes);
    const auto pages = static_cast<WPARAM>(::SendMessageW(control, ICM_GETPAGECOUNT, 0, 0));
    if (pages < 2) Die("the fax has one page");
    ShowPage(control, 0, canvas);
    OurTimes best;
    for (int round = 0; round < kRounds; ++round) {
        double selecting = 0;
        const double t0 = Milliseconds();
        for (WPARAM n = 1; n <= pages; ++n) {
            const double s0 = Milliseconds();
            if (::SendMessageW(control, ICM_SELECTPAGE, n % pages, 0) != 1) Die("the control refused a page");
            selecting += Milliseconds() - s0;
            ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
        }
        best.page = std::min(best.page, (Milliseconds() - t0) / static_cast<double>(pages));
        best.select = std::min(best.select, selecting / static_cast<double>(pages));
    }
    ::DestroyWindow(control);
    Pump();
    return best;
}

double ViaWic(IWICImagingFactory* factory, const std::vector<std::uint8_t>& bytes, const Canvas& canvas) {
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    UINT frames = 0;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrameCount(&frames)) || frames < 2)
        Die("the imaging component refused the fax");
    const auto page = [&](UINT n) {
        Com<IWICBitmapFrameDecode> frame;
        Com<IWICFormatConverter> bgra;
        UINT w = 0, h = 0;
        // Wine's converter does not reach 24bppBGR from an indexed or bilevel source after
        // scaling: the frame goes through 32bppBGRA first, as bench-paint does.
        if (FAILED(decoder->GetFrame(n, &frame)) || FAILED(frame->GetSize(&w, &h)) ||
            FAILED(factory->CreateFormatConverter(&bgra)) ||
            FAILED(bgra->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                    WICBitmapPaletteTypeCustom)))
            Die("the imaging component refused a frame");
        if (!ScaleIntoCanvas(factory, bgra, Fitted(w, h), canvas)) Die("the imaging component did not convert");
    };
    page(0);
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const double t0 = Milliseconds();
        for (UINT n = 1; n <= frames; ++n) page(n % frames);
        best = std::min(best, (Milliseconds() - t0) / frames);
    }
    return best;
}

int PeakMemory() {
    const std::vector<std::uint8_t> bytes = ReadPicture(kFile);
    Parent parent;
    Canvas canvas;
    std::fill(canvas.bits(), canvas.bits() + std::size_t{Canvas::stride} * kHeight, 0xFF);
    PROCESS_MEMORY_COUNTERS before{sizeof before};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &before, sizeof before);
    HWND control = LoadedControl(parent.get(), bytes);
    const auto pages = static_cast<WPARAM>(::SendMessageW(control, ICM_GETPAGECOUNT, 0, 0));
    for (WPARAM n = 0; n < 2 * pages; ++n) ShowPage(control, n % pages, canvas);
    PROCESS_MEMORY_COUNTERS after{sizeof after};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &after, sizeof after);
    const double grown =
        static_cast<double>(after.PeakWorkingSetSize - std::min(after.PeakWorkingSetSize, before.WorkingSetSize)) /
        (1024.0 * 1024.0);
    ::DestroyWindow(control);
    std::printf("bench fax-20-pages-peak-memory ours=%.1f peer=budget:%.1f ratio=%.2f\n", grown, kBudgetMb,
                kBudgetMb / grown);
    return 0;
}


} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wcscmp(argv[1], L"--peak-memory") == 0) return PeakMemory();
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) Die("no COM");
    IWICImagingFactory* factory = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        Die("no imaging component");
    {
        Parent parent;
        Canvas canvas;
        const std::vector<std::uint8_t> bytes = ReadPicture(kFile);
        const OurTimes ours = Ours(parent.get(), bytes, canvas);
        const double wic = ViaWic(factory, bytes, canvas);
        std::printf("bench fax-20-pages-select-to-painted ours=%.2f peer=wic-frame:%.2f ratio=%.2f\n", ours.page, wic,
                    wic / ours.page);
        std::printf("bench-detail fax-20-pages select=%.2f paint=%.2f\n", ours.select, ours.page - ours.select);
        std::fflush(stdout);
    }
    RunSelf(L"--peak-memory");
    factory->Release();
    ::CoUninitialize();
    return 0;
}
