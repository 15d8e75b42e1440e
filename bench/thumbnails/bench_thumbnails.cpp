// bench-thumbnails (under Wine): grids of thumbnail controls in fit mode, each loaded with a photo
// and painted once through WM_PRINTCLIENT, then the whole grid painted again at the same size.
// Each case runs in a process of its own, so that its peak working set is its own, once with the
// default budget for decoded bitmaps ("ours") and once with no budget ("unbudgeted", every
// control keeps its decoded bitmap). Prints, per case,
//   bench CASE-peak-mb ours=N peer=unbudgeted:N ratio=R          peak working set in MB (both paints)
//   bench CASE-ms-per-thumbnail ours=N peer=unbudgeted:N ratio=R  load and first paint
//   bench CASE-repaint-ms-per-thumbnail ...                       the second paint of the grid
//   bench CASE-decodes ours=N peer=unbudgeted:N                   during the first paint
//   bench CASE-repaint-decodes ours=N peer=unbudgeted:N           during the second (should be 0)
//   bench CASE-zoom-ms-per-thumbnail, CASE-zoom-decodes,           a third paint at zoom 150, where
//         CASE-zoom-peak-mb                                        dropped bitmaps are decoded again
// (costs: R = peer / ours, above 1 where ours costs less, as in every benchmark of the project).
#include <windows.h>
#include <psapi.h>

#include "control/window_class.h"
#include "image/decoded_budget.h"
#include "include/qz34_ic.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using wk::qzic::DecodedBudgetNow;

struct GridCase {
    const char* name;
    const char* picture;
    int count;
};
constexpr GridCase Cases[] = {{"grid200-2000x1500", "photo-2000x1500.jpg", 200},
                              {"grid1000-640x480", "photo-640x480.jpg", 1000}};
constexpr int ThumbWidth = 160, ThumbHeight = 120;

struct Result {
    double peakMb = 0, msPerThumb = 0, repaintMsPerThumb = 0, zoomMsPerThumb = 0, zoomPeakMb = 0;
    std::uint64_t decodes = 0, repaintDecodes = 0, zoomDecodes = 0, evictions = 0, budgetMb = 0;
};

double Now() {
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double PeakMb() {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
    return static_cast<double>(memory.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

void PaintGrid(const std::vector<HWND>& controls, HDC canvas) {
    for (const HWND control : controls)
        ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas), PRF_CLIENT);
}

// One grid in this process.
int RunCase(const GridCase& grid, const std::string& folder, bool budgeted) {
    if (!wk::qzic::AttachLibrary(::GetModuleHandleW(nullptr))) return 2;
    if (!budgeted) wk::qzic::SetDecodedBudget(std::numeric_limits<std::uint64_t>::max());
    std::ifstream file(folder + "/" + grid.picture, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty()) return 3;

    const HWND parent = ::CreateWindowExW(0, L"STATIC", L"grid", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                                          nullptr, nullptr, nullptr);
    const HDC screen = ::GetDC(nullptr);
    const HDC canvas = ::CreateCompatibleDC(screen);
    const HBITMAP target = ::CreateCompatibleBitmap(screen, ThumbWidth, ThumbHeight);
    ::SelectObject(canvas, target);
    ::ReleaseDC(nullptr, screen);

    std::vector<HWND> controls;
    const double start = Now();
    for (int i = 0; i < grid.count; ++i) {
        RECT rect{0, 0, ThumbWidth, ThumbHeight};
        const HWND control = ::CreateImageControl(parent, static_cast<UINT>(i + 1), &rect);
        ::SendMessageW(control, ICM_SETSCALEMODE, 0x8000, 0); // fit
        ICLoadRequest request{};
        request.size = sizeof request;
        request.file = reinterpret_cast<ULONGLONG>(INVALID_HANDLE_VALUE); // the memory form
        request.data = reinterpret_cast<ULONGLONG>(bytes.data());
        request.length = static_cast<DWORD>(bytes.size());
        if (::SendMessageW(control, ICM_LOAD, 0, reinterpret_cast<LPARAM>(&request)) != 1) return 4;
        ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas), PRF_CLIENT);
        controls.push_back(control);
    }
    const double painted = Now();
    const std::uint64_t decodes = DecodedBudgetNow().decodes;
    PaintGrid(controls, canvas);
    const double repainted = Now();
    const std::uint64_t repaintDecodes = DecodedBudgetNow().decodes - decodes;
    Result r;
    r.peakMb = PeakMb();
    // Zooming the whole grid needs the pixels again: what the budget costs.
    for (const HWND control : controls) ::SendMessageW(control, ICM_SETZOOM, 150, 0);
    PaintGrid(controls, canvas);
    const double zoomed = Now();

    r.zoomPeakMb = PeakMb();
    r.msPerThumb = (painted - start) / grid.count;
    r.repaintMsPerThumb = (repainted - painted) / grid.count;
    r.decodes = decodes;
    r.repaintDecodes = repaintDecodes;
    r.zoomMsPerThumb = (zoomed - repainted) / grid.count;
    r.zoomDecodes = DecodedBudgetNow().decodes - decodes - repaintDecodes;
    r.evictions = DecodedBudgetNow().evictions;
    r.budgetMb = budgeted ? DecodedBudgetNow().limit >> 20 : 0;
    std::printf("result %.1f %.1f %.3f %.3f %.3f %llu %llu %llu %llu %llu\n", r.peakMb, r.zoomPeakMb, r.msPerThumb,
                r.repaintMsPerThumb, r.zoomMsPerThumb, static_cast<unsigned long long>(r.decodes),
                static_cast<unsigned long long>(r.repaintDecodes), static_cast<unsigned long long>(r.zoomDecodes),
                static_cast<unsigned long long>(r.evictions), static_cast<unsigned long long>(r.budgetMb));
    for (const HWND control : controls) ::DestroyWindow(control);
    ::DestroyWindow(parent);
    ::DeleteDC(canvas);
    ::DeleteObject(target);
    wk::qzic::DetachLibrary();
    return 0;
}

// Runs this program again for one case and reads its result line.
bool RunChild(const std::wstring& self, const std::wstring& arguments, Result& r) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &inherit, 0)) return false;
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line = L"\"" + self + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started =
        ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    ::CloseHandle(write);
    std::string output;
    char chunk[256];
    DWORD got = 0;
    while (started && ::ReadFile(read, chunk, sizeof chunk, &got, nullptr) && got > 0) output.append(chunk, got);
    ::CloseHandle(read);
    if (!started) return false;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    const auto at = output.find("result ");
    unsigned long long decodes = 0, repaint = 0, zoom = 0, evictions = 0, budget = 0;
    if (at == std::string::npos ||
        std::sscanf(output.c_str() + at, "result %lf %lf %lf %lf %lf %llu %llu %llu %llu %llu", &r.peakMb,
                    &r.zoomPeakMb, &r.msPerThumb, &r.repaintMsPerThumb, &r.zoomMsPerThumb, &decodes, &repaint,
                    &zoom, &evictions, &budget) != 10)
        return false;
    r.decodes = decodes;
    r.repaintDecodes = repaint;
    r.zoomDecodes = zoom;
    r.evictions = evictions;
    r.budgetMb = budget;
    return true;
}

void Line(const std::string& name, double ours, double peer) {
    std::printf("bench %s ours=%.2f peer=unbudgeted:%.2f ratio=%.2f\n", name.c_str(), ours, peer,
                ours > 0 ? peer / ours : 0.0);
}

void Count(const std::string& name, std::uint64_t ours, std::uint64_t peer) {
    std::printf("bench %s ours=%llu peer=unbudgeted:%llu\n", name.c_str(), static_cast<unsigned long long>(ours),
                static_cast<unsigned long long>(peer));
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = QZIC_BENCH_PICTURES;
    if (argc == 3) { // a child: case index and "ours" or "unbudgeted"
        const int index = std::atoi(argv[1]);
        if (index < 0 || index >= static_cast<int>(std::size(Cases))) return 1;
        return RunCase(Cases[index], folder, std::strcmp(argv[2], "ours") == 0);
    }
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    int failures = 0;
    for (std::size_t i = 0; i < std::size(Cases); ++i) {
        Result ours, peer;
        const std::wstring index = std::to_wstring(i);
        if (!RunChild(self, index + L" ours", ours) || !RunChild(self, index + L" unbudgeted", peer)) {
            std::fprintf(stderr, "bench-thumbnails: case %s did not run\n", Cases[i].name);
            ++failures;
            continue;
        }
        const std::string name = Cases[i].name;
        std::printf("%s: %d thumbnails %dx%d in fit mode, budget %llu MB, %llu evictions in the three paints\n",
                    name.c_str(), Cases[i].count, ThumbWidth, ThumbHeight,
                    static_cast<unsigned long long>(ours.budgetMb), static_cast<unsigned long long>(ours.evictions));
        Line(name + "-peak-mb", ours.peakMb, peer.peakMb);
        Line(name + "-ms-per-thumbnail", ours.msPerThumb, peer.msPerThumb);
        Line(name + "-repaint-ms-per-thumbnail", ours.repaintMsPerThumb, peer.repaintMsPerThumb);
        Line(name + "-zoom-ms-per-thumbnail", ours.zoomMsPerThumb, peer.zoomMsPerThumb);
        Line(name + "-zoom-peak-mb", ours.zoomPeakMb, peer.zoomPeakMb);
        Count(name + "-decodes", ours.decodes, peer.decodes);
        Count(name + "-repaint-decodes", ours.repaintDecodes, peer.repaintDecodes);
        Count(name + "-zoom-decodes", ours.zoomDecodes, peer.zoomDecodes);
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
