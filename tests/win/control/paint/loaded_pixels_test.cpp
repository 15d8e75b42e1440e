// Pictures loaded through the load request and drawn through WM_PRINTCLIENT at 1:1 show exactly
// the pixels an independent decoder reads from the same file: libtiff for TIFF, Pillow for the
// others (JPEG, without chroma subsampling, within the rounding of two IDCTs).
#include <gtest/gtest.h>

#include <windows.h>

#include "include/qz34_ic.h"
#include "tests/win/support/canvas.h"
#include "tests/win/support/ppm_reference.h"
#include "tests/win/support/control_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wk::qzic::test {
namespace {

struct FileCase {
    const char* file;
    int tolerance;
};

class LoadedPixelsTest : public ControlTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(LoadedPixelsTest, PrintClientShowsWhatTheReferenceDecoderReads) {
    const std::string path = std::string(QZIC_PAINT_CORPUS) + "/" + GetParam().file;
    const Reference ref = ReadPpm(path + ".ppm");
    ASSERT_GT(ref.width, 0) << path;

    const HWND control = CreateControl(1, RECT{0, 0, ref.width + 7, ref.height + 5});
    ASSERT_NE(control, nullptr);
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ICLoadRequest request{};
    request.size = sizeof request;
    request.file = reinterpret_cast<ULONGLONG>(file);
    const LRESULT loaded = ::SendMessageW(control, ICM_LOAD, 0, reinterpret_cast<LPARAM>(&request));
    ::CloseHandle(file);
    ASSERT_EQ(loaded, 1) << std::hex << ::GetICErrorCode();
    ASSERT_EQ(::SendMessageW(control, ICM_GETSIZE, 1, 0), MAKELONG(ref.width, ref.height));

    // Shown at half size first: a budget too small to keep its decoded bitmap makes the next
    // paint decode the file again (the tiny-budget run), and the pixels must be the same.
    ASSERT_EQ(::SendMessageW(control, ICM_SETZOOM, 50, 0), 1);
    Canvas half(ref.width + 7, ref.height + 5);
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(half.dc()), PRF_CLIENT);
    ASSERT_EQ(::SendMessageW(control, ICM_SETZOOM, 100, 0), 1);

    Canvas canvas(ref.width + 7, ref.height + 5);
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    EXPECT_TRUE(parent.notices().empty());

    int mismatches = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const std::uint8_t* p = &ref.rgb[(static_cast<std::size_t>(y) * ref.width + x) * 3];
            const COLORREF expected = RGB(p[0], p[1], p[2]);
            if (!Near(canvas.At(x, y), expected, GetParam().tolerance) && mismatches++ < 3)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << canvas.At(x, y) << " not "
                              << expected;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(canvas.At(ref.width, 0), WindowColour()); // erased beside the picture
}

INSTANTIATE_TEST_SUITE_P(Corpus, LoadedPixelsTest,
                         ::testing::Values(FileCase{"rgb-lzw.tif", 0}, FileCase{"rgb-packbits.tif", 0},
                                           FileCase{"page-g4.tif", 0}, FileCase{"palette-raw.tif", 0},
                                           FileCase{"grey-lzw.tif", 0}, FileCase{"photo.png", 0},
                                           FileCase{"photo.bmp", 0}, FileCase{"palette.gif", 0},
                                           FileCase{"photo.jpg", 1}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (c == '.' || c == '-') c = '_';
                             return name;
                         });

} // namespace
} // namespace wk::qzic::test
