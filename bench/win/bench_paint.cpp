// Loading a picture and painting it to fit a window, as a viewer does first, against the two
// ways a Windows developer would otherwise take: GDI+ (GdipCreateBitmapFromStream, then
// GdipDrawImageRectI with high-quality bicubic interpolation) and the imaging component
// (decoder, IWICBitmapScaler in Fant mode, converter to 24bppBGR, CopyPixels). Everything starts
// from the same bytes in memory and ends in the same 24-bit DIB section of 850 x 1200.
//
// The control: a fresh one per round, fit mode (1130 with 0x8000), the load request from memory
// (1626), then WM_PRINTCLIENT (the first paint) and WM_PRINTCLIENT again (a repaint). Best of 5
// rounds, in milliseconds. Lines, with ratios of peer time over ours:
//   bench CASE-load-and-first-paint ours=MS peer=NAME:MS ratio=R
//   bench CASE-first-paint ours=MS peer=NAME:MS ratio=R   (the paint step against the peer's whole path)
//   bench CASE-repaint ours=MS peer=limit:2.00 ratio=R
//   bench CASE-peak-memory ours=MB peer=bitmap24:MB ratio=R (working-set growth of a fresh process)
// An argument limits the run to the pictures whose names contain it.
#include <windows.h>
#include <gdiplus.h>
#include <psapi.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "include/qz34_ic.h"
#include "bench/win/wic_scale.h"
#include "bench/win/window_bench.h"

namespace {

using namespace bench;

constexpr int kRounds = 5;

struct Picture {
    // The name goes into the report lines and is what the command-line argument is matched
    // against.
    const char* name;
    // Also the key by which the memory probe finds its picture again in the child process.
    const wchar_t* file; // written by make_pictures.py
    // Used only for the size of the 24-bit bitmap in PeakMemory; the timed paths get the size from
    // the picture itself.
    std::uint32_t width, height;
};

const Picture kPictures[] = {
    {"a4-300dpi-g4", L"a4-300dpi-g4.tif", 2480, 3508},
    {"photo-2000x1500-lzw-predictor", L"photo-lzw-predictor.tif", 2000, 1500},
    {"photo-2000x1500-png", L"photo.png", 2000, 1500},
    {"photo-2000x1500-jpeg", L"photo.jpg", 2000, 1500},
    {"a4-600dpi-g4", L"a4-600dpi-g4.tif", 4960, 7016},
};

// --- the control ------------------------------------------------------------------------------

struct OurTimes {
    // The start values lie far above any real time, so the first round replaces them.
    double load = 1e30, paint = 1e30, both = 1e30, repaint = 1e30;
};

HWND FittedControl(HWND parent) {
    const RECT rect{0, 0, kWidth, kHeight};
    // The child has exactly the size of the canvas, so fitting it yields the same target area as
    // Fitted does for the peers.
    HWND control = ::CreateImageControl(parent, 1, &rect);
    if (!control) Die("no control");
    ::SendMessageW(control, ICM_SETSCALEMODE, 0x8000, 0);
    return control;
}

bool Load(HWND control, const std::vector<std::uint8_t>& bytes) {
    // Fields not set below stay zero.
    ICLoadRequest request{};
    request.size = sizeof request;
    // The invalid handle goes together with the data pointer and length: the bytes come from
    // memory and no file is read.
    request.file = static_cast<ULONGLONG>(reinterpret_cast<std::uintptr_t>(INVALID_HANDLE_VALUE));
    // The request carries the address of the caller's vector. In Ours and PeakMemory the vector
    // outlives the control.
    request.data = reinterpret_cast<std::uintptr_t>(bytes.data());
    request.length = static_cast<DWORD>(bytes.size());
    // Only a result of exactly 1 counts as loaded.
    return ::SendMessageW(control, ICM_LOAD, 0, reinterpret_cast<LPARAM>(&request)) == 1;
}

void PrintClient(HWND control, const Canvas& canvas) {
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
}

OurTimes Ours(HWND parent, const std::vector<std::uint8_t>& bytes, const Canvas& canvas) {
    OurTimes best;
    for (int round = 0; round < kRounds; ++round) {
        // A new control in each round prevents an earlier round's decoded picture from being
        // reused. It is created before the clock starts, so window creation is not counted.
        HWND control = FittedControl(parent);
        const double t0 = Milliseconds();
        if (!Load(control, bytes)) Die("the control refused a picture");
        const double t1 = Milliseconds();
        PrintClient(control, canvas);
        const double t2 = Milliseconds();
        // The same message again on the same control, which has now painted once; the difference
        // from the first paint shows what that first paint had to prepare.
        PrintClient(control, canvas);
        const double t3 = Milliseconds();
        ::DestroyWindow(control);
        Pump();
        best.load = std::min(best.load, t1 - t0);
        best.paint = std::min(best.paint, t2 - t1);
        // This is the best single round for both steps, not the sum of the two best values. Rounds
        // of 10 + 5 and 8 + 9 give load 8, paint 5 and both 15.
        best.both = std::min(best.both, t2 - t0);
        best.repaint = std::min(best.repaint, t3 - t2);
    }
    return best;
}

// --- GDI+ -------------------------------------------------------------------------------------

double ViaGdiplus(const std::vector<std::uint8_t>& bytes, const Canvas& canvas) {
    namespace flat = Gdiplus::DllExports;
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const double t0 = Milliseconds();
        // The stream is created inside the timed span, and SHCreateMemStream copies the picture's
        // bytes into it.
        IStream* stream = ::SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
        Gdiplus::GpBitmap* bitmap = nullptr;
        Gdiplus::GpGraphics* graphics = nullptr;
        UINT w = 0, h = 0;
        // The checks run left to right and stop at the first failure, so the bitmap is queried
        // only once it exists.
        if (!stream || flat::GdipCreateBitmapFromStream(stream, &bitmap) != Gdiplus::Ok ||
            flat::GdipGetImageWidth(bitmap, &w) != Gdiplus::Ok || flat::GdipGetImageHeight(bitmap, &h) != Gdiplus::Ok ||
            flat::GdipCreateFromHDC(canvas.dc(), &graphics) != Gdiplus::Ok)
            Die("GDI+ refused a picture");
        const SIZE size = Fitted(w, h);
        // The mode applies to later drawing calls on this graphics object, so it must be set
        // before the image is drawn.
        flat::GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
        if (flat::GdipDrawImageRectI(graphics, bitmap, 0, 0, size.cx, size.cy) != Gdiplus::Ok) Die("GDI+ did not draw");
        // The stream goes last, because a GDI+ bitmap needs its stream for as long as it lives.
        flat::GdipDeleteGraphics(graphics);
        flat::GdipDisposeImage(bitmap);
        stream->Release();
        best = std::min(best, Milliseconds() - t0);
    }
    return best;
}

// --- the imaging component --------------------------------------------------------------------

// One pass from the bytes to the canvas; false if the converter cannot reach 24bppBGR from the
// scaled format (Wine's converter refuses indexed sources), which `viaBgra` then goes around.
bool WicOnce(IWICImagingFactory* factory, const std::vector<std::uint8_t>& bytes, const Canvas& canvas, bool viaBgra) {
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> bgra;
    UINT w = 0, h = 0;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&w, &h)))
        Die("the imaging component refused a picture");
    const SIZE size = Fitted(w, h);
    IWICBitmapSource* source = frame;
    if (viaBgra) {
        if (FAILED(factory->CreateFormatConverter(&bgra)) ||
            FAILED(bgra->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                    WICBitmapPaletteTypeCustom)))
            Die("no converter");
        source = bgra;
    }
    return ScaleIntoCanvas(factory, source, size, canvas);
}

double ViaWic(IWICImagingFactory* factory, const std::vector<std::uint8_t>& bytes, const Canvas& canvas) {
    // An untimed pass finds out whether the direct conversion works. If not, the second attempt
    // must succeed through BGRA, and the chosen route is then used in all timed rounds.
    const bool viaBgra = !WicOnce(factory, bytes, canvas, false);
    if (viaBgra && !WicOnce(factory, bytes, canvas, true)) Die("the imaging component did not convert");
    double best = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        const double t0 = Milliseconds();
        // The result needs no check, as the same route has just succeeded on the same bytes.
        WicOnce(factory, bytes, canvas, viaBgra);
        best = std::min(best, Milliseconds() - t0);
    }
    return best;
}

// --- reports ----------------------------------------------------------------------------------

void Line(const std::string& name, double ours, const char* peer, double theirs) {
    // A ratio above 1 means the control is faster. For the repaint limit of 2.00 ms, a time of
    // 1.25 ms gives 1.60.
    std::printf("bench %s ours=%.2f peer=%s:%.2f ratio=%.2f\n", name.c_str(), ours, peer, theirs, theirs / ours);
}

// In a fresh process: the working set that loading and painting add, against the 24-bit bitmap.
int PeakMemory(const Picture& picture) {
    const std::vector<std::uint8_t> bytes = ReadPicture(picture.file);
    Parent parent;
    Canvas canvas;
    // Writing the whole canvas brings its pages into the working set before the baseline is taken.
    std::memset(canvas.bits(), 0xFF, std::size_t{Canvas::stride} * kHeight); // its pages are not the control's
    // The control's window also exists before the baseline, so only loading and painting add to
    // the growth.
    HWND control = FittedControl(parent.get());
    PROCESS_MEMORY_COUNTERS before{sizeof before};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &before, sizeof before);
    if (!Load(control, bytes)) Die("the control refused a picture");
    PrintClient(control, canvas);
    PROCESS_MEMORY_COUNTERS after{sizeof after};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &after, sizeof after);
    // Peak after the paint minus the working set before the load. The inner minimum keeps the
    // unsigned subtraction from wrapping: a peak below the baseline would give 0.
    const double grown =
        static_cast<double>(after.PeakWorkingSetSize - std::min(after.PeakWorkingSetSize, before.WorkingSetSize));
    const double mb = 1024.0 * 1024.0;
    // The row is rounded up to 4 bytes in 64-bit arithmetic. For 2480 x 3508 that is 7440 bytes a
    // row and 26,099,520 in all, about 24.9 MB.
    const double bitmap = static_cast<double>((std::uint64_t{picture.width} * 3 + 3) & ~3ull) * picture.height;
    ::DestroyWindow(control);
    std::printf("bench %s-peak-memory ours=%.1f peer=bitmap24:%.1f ratio=%.2f\n", picture.name, grown / mb,
                bitmap / mb, bitmap / grown);
    return 0;
}


} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"--peak-memory") == 0) {
        for (const Picture& p : kPictures)
            if (std::wcscmp(p.file, argv[2]) == 0) return PeakMemory(p);
        return 1;
    }
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) Die("no COM");
    ULONG_PTR token = 0;
    const Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) Die("no GDI+");
    IWICImagingFactory* factory = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        Die("no imaging component");
    {
        Parent parent;
        Canvas canvas;
        for (const Picture& picture : kPictures) {
            // An argument picks the pictures whose names contain it.
            if (argc == 2 && !std::strstr(picture.name, std::string(argv[1], argv[1] + std::wcslen(argv[1])).c_str()))
                continue;
            const std::vector<std::uint8_t> bytes = ReadPicture(picture.file);
            const OurTimes ours = Ours(parent.get(), bytes, canvas);
            const double gdiplus = ViaGdiplus(bytes, canvas);
            const double wic = ViaWic(factory, bytes, canvas);
            const std::string name = picture.name;
            Line(name + "-load-and-first-paint", ours.both, "gdiplus", gdiplus);
            Line(name + "-load-and-first-paint", ours.both, "wic", wic);
            Line(name + "-first-paint", ours.paint, "gdiplus", gdiplus);
            Line(name + "-first-paint", ours.paint, "wic", wic);
            Line(name + "-repaint", ours.repaint, "limit", 2.0);
            std::printf("bench-detail %s load=%.2f first-paint=%.2f\n", picture.name, ours.load, ours.paint);
            std::fflush(stdout);
            RunSelf(std::wstring(L"--peak-memory ") + picture.file);
        }
    }
    factory->Release();
    Gdiplus::GdiplusShutdown(token);
    ::CoUninitialize();
    return 0;
}
