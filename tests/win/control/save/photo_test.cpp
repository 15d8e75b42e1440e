// Photos in controls created with the photo options (make_photos.py writes them with Pillow and
// its references). With IC_OPTION_EXIF_ORIENTATION a photo stored sideways or mirrored is painted,
// measured, saved into another format and copied upright, as Pillow's exif_transpose turns it,
// and a save in its own format still hands out the file; without it, everything is as stored.
// With IC_OPTION_COLOR_PROFILE an Adobe RGB photo is painted as LittleCMS transforms it to sRGB
// where the imaging component transforms, and as stored, without an error, where it cannot.
#include <gtest/gtest.h>

#include <windows.h>

#include "include/qz34_ic.h"
#include "tests/win/support/canvas.h"
#include "tests/win/support/ppm_reference.h"
#include "tests/win/support/save_fixture.h"
#include "tests/win/support/control_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wk::qzic::test {
namespace {

// Two IDCTs of one JPEG round apart by one level at most; a JPEG of quality 95 without chroma
// subsampling lies at most 6 levels from the picture it was made from (make_photos.py checks it).
constexpr int IdctRounding = 1;
constexpr int JpegTolerance = 6;

std::string PhotoPath(const std::string& name) { return std::string(QZIC_PHOTO_CORPUS) + "/" + name; }

std::vector<std::uint8_t> PhotoFile(const std::string& name) {
    std::ifstream file(PhotoPath(name), std::ios::binary);
    EXPECT_TRUE(file) << "missing generated photo " << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class PhotoTest : public ControlTest {
protected:
    // A control a little larger than the picture, so that it is shown at 1:1.
    HWND Holding(const std::vector<std::uint8_t>& bytes, DWORD options) {
        ICCreateOptions create{};
        create.style = WS_CHILD | WS_CLIPSIBLINGS;
        create.options = options;
        const RECT rect{0, 0, 80, 80};
        const HWND control = ::CreateImageControlEx(parent.get(), 1, &rect, &create);
        EXPECT_NE(control, nullptr);
        ::SendMessageW(control, ICM_SETDPIOVERRIDE, 96, 0);
        EXPECT_EQ(LoadBytes(control, bytes), 1) << std::hex << ::GetICErrorCode();
        return control;
    }
    static LRESULT SizeOf(const Reference& ref) { return MAKELONG(ref.width, ref.height); }
    // Pixels of the painted control that differ from the reference by more than `tolerance`; the
    // first few are reported as failures when `report` is set.
    int Mismatches(HWND control, const Reference& ref, int tolerance, bool report = true) {
        Canvas canvas(80, 80);
        ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
        int mismatches = 0;
        for (int y = 0; y < ref.height; ++y)
            for (int x = 0; x < ref.width; ++x) {
                const std::uint8_t* p = ref.At(x, y);
                if (!Near(canvas.At(x, y), RGB(p[0], p[1], p[2]), tolerance) && mismatches++ < 3 && report)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << canvas.At(x, y);
            }
        return mismatches;
    }
};

struct OrientationCase {
    const char* file;
    int tolerance; // against the reference decoder: IDCT rounding for JPEG, exact for TIFF
};

class Orientation : public PhotoTest, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(Orientation, PaintsUprightWithTheOptionAndAsStoredWithout) {
    const std::string name = GetParam().file;
    const auto bytes = PhotoFile(name);
    const Reference upright = ReadPpm(PhotoPath(name + ".upright.ppm"));
    const Reference stored = ReadPpm(PhotoPath(name + ".ppm"));
    const Reference original = ReadPpm(PhotoPath("upright.ppm"));
    ASSERT_GT(upright.width, 0);
    ASSERT_GT(stored.width, 0);

    const HWND turned = Holding(bytes, IC_OPTION_EXIF_ORIENTATION);
    EXPECT_EQ(::SendMessageW(turned, ICM_GETSIZE, 0, 0), SizeOf(upright));
    EXPECT_EQ(Mismatches(turned, upright, GetParam().tolerance), 0) << "against Pillow's exif_transpose";
    EXPECT_EQ(Mismatches(turned, original, JpegTolerance), 0) << "against the upright original";

    const HWND asStored = Holding(bytes, 0);
    EXPECT_EQ(::SendMessageW(asStored, ICM_GETSIZE, 0, 0), SizeOf(stored));
    EXPECT_EQ(Mismatches(asStored, stored, GetParam().tolerance), 0);
    EXPECT_TRUE(parent.notices().empty());
}

// Shown smaller than its size, a picture is decoded straight into the reduced view; a turned
// photo must come out upright there too, as the same picture stored upright does.
TEST_P(Orientation, IsUprightWhenShownSmallerThanItsSize) {
    const HWND turned = Holding(PhotoFile(GetParam().file), IC_OPTION_EXIF_ORIENTATION);
    const HWND upright = Holding(PhotoFile("orient-1.jpg"), 0);
    for (const HWND control : {turned, upright}) ASSERT_EQ(::SendMessageW(control, ICM_SETZOOM, 50, 0), 1);
    Canvas shownTurned(80, 80), shownUpright(80, 80);
    ::SendMessageW(turned, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(shownTurned.dc()), PRF_CLIENT);
    ::SendMessageW(upright, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(shownUpright.dc()), PRF_CLIENT);
    int mismatches = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            if (!Near(shownTurned.At(x, y), shownUpright.At(x, y), JpegTolerance) && mismatches++ < 3)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shownTurned.At(x, y)
                              << " where the upright picture shows " << shownUpright.At(x, y);
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(parent.notices().empty());
}

INSTANTIATE_TEST_SUITE_P(Photos, Orientation,
                         ::testing::Values(OrientationCase{"orient-1.jpg", IdctRounding},
                                           OrientationCase{"orient-2.jpg", IdctRounding},
                                           OrientationCase{"orient-3.jpg", IdctRounding},
                                           OrientationCase{"orient-4.jpg", IdctRounding},
                                           OrientationCase{"orient-5.jpg", IdctRounding},
                                           OrientationCase{"orient-6.jpg", IdctRounding},
                                           OrientationCase{"orient-7.jpg", IdctRounding},
                                           OrientationCase{"orient-8.jpg", IdctRounding},
                                           OrientationCase{"orient-5.tif", 0}, OrientationCase{"orient-6.tif", 0}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (c == '.' || c == '-') c = '_';
                             return name;
                         });

// The control keeps one resolution: the vertical one for JPEG, the horizontal one for TIFF, each
// of the upright picture (stored 31 x 45 at 200 x 100 dpi, upright 45 x 31 at 100 x 200 dpi).
// The real photos of Go's imaging package (scripts/setup installs them): orientations 1 to 8 and
// one without the tag, all painted upright as Pillow turns them. Under Wine, whose JPEG decoder is
// libjpeg as Pillow's is, the pixels agree exactly; Windows' own decoder upsamples the 4:2:0
// chroma with another filter, a few levels apart. A wrong turn moves them much further.
constexpr int ChromaUpsampling = 8;

class RealPhoto : public PhotoTest, public ::testing::WithParamInterface<int> {};

TEST_P(RealPhoto, PaintsUprightAsPillowTurnsIt) {
    const std::string name = "orientation_" + std::to_string(GetParam()) + ".jpg";
    std::ifstream file("/usr/share/gocode/src/github.com/disintegration/imaging/testdata/" + name, std::ios::binary);
    ASSERT_TRUE(file) << name << " (golang-github-disintegration-imaging-dev)";
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const Reference upright = ReadPpm(PhotoPath("imaging-" + name + ".upright.ppm"));
    ASSERT_EQ(upright.width, 50);
    const HWND control = Holding(bytes, IC_OPTION_EXIF_ORIENTATION);
    EXPECT_EQ(::SendMessageW(control, ICM_GETSIZE, 0, 0), SizeOf(upright));
    EXPECT_EQ(Mismatches(control, upright, ChromaUpsampling), 0);
    EXPECT_TRUE(parent.notices().empty());
}

INSTANTIATE_TEST_SUITE_P(GoImaging, RealPhoto, ::testing::Range(0, 9));

TEST_F(PhotoTest, TurnedPhotoTakesTheUprightResolution) {
    struct Case {
        const char* file;
        int dpi;
    } cases[] = {{"dpi-6.jpg", 200}, {"dpi-6.tif", 100}};
    for (const Case& c : cases) {
        const HWND control = Holding(PhotoFile(c.file), IC_OPTION_EXIF_ORIENTATION);
        EXPECT_EQ(::SendMessageW(control, ICM_GETSIZE, 0, 0), MAKELONG(MulDiv(45, 96, c.dpi), MulDiv(31, 96, c.dpi)))
            << c.file;
    }
}

TEST_F(PhotoTest, TurnedPhotoSavesItsOwnFileAndUprightElsewhere) {
    const auto bytes = PhotoFile("orient-6.jpg");
    const Reference upright = ReadPpm(PhotoPath("orient-6.jpg.upright.ppm"));
    const HWND control = Holding(bytes, IC_OPTION_EXIF_ORIENTATION);

    EXPECT_EQ(PrepareAndCopy(control, SaveRequest(0)), bytes) << "its own format keeps the file";
    EXPECT_EQ(PrepareAndCopy(control, SaveRequest(IC_FORMAT_JPEG)), bytes);

    const auto png = PrepareAndCopy(control, SaveRequest(IC_FORMAT_PNG));
    ASSERT_FALSE(png.empty());
    const HWND reloaded = Holding(png, 0);
    EXPECT_EQ(::SendMessageW(reloaded, ICM_GETSIZE, 0, 0), SizeOf(upright));
    EXPECT_EQ(Mismatches(reloaded, upright, IdctRounding), 0);
    EXPECT_TRUE(parent.notices().empty());
}

TEST_F(PhotoTest, TurnedPhotoIsCopiedUpright) {
    const Reference upright = ReadPpm(PhotoPath("orient-8.jpg.upright.ppm"));
    const HWND control = Holding(PhotoFile("orient-8.jpg"), IC_OPTION_EXIF_ORIENTATION);
    ASSERT_TRUE(::OpenClipboard(parent.get()));
    ::EmptyClipboard();
    ::CloseClipboard();
    ::SendMessageW(control, WM_COPY, 0, 0);
    ASSERT_TRUE(::OpenClipboard(parent.get()));
    const HANDLE dib = ::GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(::GlobalLock(dib));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, upright.width);
    EXPECT_EQ(std::abs(header->biHeight), upright.height);
    int mismatches = 0;
    // The control offers CF_BITMAP; the system makes the DIB of it (Wine: 32 bits per pixel).
    const int bytesPerPixel = header->biBitCount / 8;
    // 32 bits come as BI_BITFIELDS with the masks of blue, green, red in their usual bytes.
    const bool masks = header->biCompression == BI_BITFIELDS && header->biSize == sizeof(BITMAPINFOHEADER);
    if ((bytesPerPixel == 3 || bytesPerPixel == 4) && (header->biCompression == BI_RGB || masks) &&
        header->biWidth == upright.width && std::abs(header->biHeight) == upright.height) {
        const auto* bits = reinterpret_cast<const std::uint8_t*>(header) + header->biSize + (masks ? 12 : 0) +
                           header->biClrUsed * 4;
        const std::size_t stride = (static_cast<std::size_t>(upright.width) * bytesPerPixel + 3) & ~std::size_t{3};
        for (int y = 0; y < upright.height; ++y) {
            const int row = header->biHeight > 0 ? upright.height - 1 - y : y;
            for (int x = 0; x < upright.width; ++x) {
                const std::uint8_t* p = bits + row * stride + x * bytesPerPixel;
                const std::uint8_t* q = upright.At(x, y);
                if (!Near(RGB(p[2], p[1], p[0]), RGB(q[0], q[1], q[2]), IdctRounding)) ++mismatches;
            }
        }
    } else {
        ADD_FAILURE() << "CF_DIB of " << header->biBitCount << " bits, compression " << header->biCompression;
    }
    ::GlobalUnlock(dib);
    ::EmptyClipboard();
    ::CloseClipboard();
    EXPECT_EQ(mismatches, 0);
}

// Where the imaging component transforms colours (Windows), the Adobe RGB photo is painted as
// LittleCMS transforms it. Wine 8 cannot: its JPEG frames give no colour contexts, and its colour
// transform hands a PNG's pixels through unchanged. Kept disabled in the normal run and run as an
// expected failure (CMakeLists.txt). The tolerance: the IDCT rounding, and two levels for the
// rounding of two 8-bit colour transforms whose matrices and curves agree.
class Profile : public PhotoTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Profile, DISABLED_PaintsAsLittleCmsTransformsIt) {
    const std::string name = GetParam();
    const Reference srgb = ReadPpm(PhotoPath(name + ".srgb.ppm"));
    const HWND control = Holding(PhotoFile(name), IC_OPTION_COLOR_PROFILE);
    EXPECT_EQ(Mismatches(control, srgb, IdctRounding + 2), 0);
}

// Transformed or not, the photo is painted and nothing is reported: where the platform cannot
// transform, it shows as stored.
TEST_P(Profile, PaintsTransformedOrAsStoredWithoutAnError) {
    const std::string name = GetParam();
    const Reference srgb = ReadPpm(PhotoPath(name + ".srgb.ppm"));
    const Reference stored = ReadPpm(PhotoPath(name + ".ppm"));
    ASSERT_GT(srgb.width, 0);
    const HWND control = Holding(PhotoFile(name), IC_OPTION_COLOR_PROFILE);
    EXPECT_EQ(::SendMessageW(control, ICM_GETSIZE, 0, 0), SizeOf(stored));
    const int asStored = Mismatches(control, stored, IdctRounding, false);
    const int transformed = Mismatches(control, srgb, IdctRounding + 2, false);
    EXPECT_TRUE(asStored == 0 || transformed == 0) << asStored << " pixels differ from the stored ones and "
                                                   << transformed << " from LittleCMS's";
    EXPECT_TRUE(parent.notices().empty());
    EXPECT_EQ(::GetICErrorCode(), 0u);

    const HWND plain = Holding(PhotoFile(name), 0);
    EXPECT_EQ(Mismatches(plain, stored, IdctRounding), 0) << "without the option the profile is not applied";
}

INSTANTIATE_TEST_SUITE_P(AdobeRgb, Profile, ::testing::Values("adobe.jpg", "adobe.png"),
                         [](const auto& info) { return std::string(info.param).substr(6); });

TEST_F(PhotoTest, CreationOptionsReachEveryControl) {
    const HWND both = Holding(PhotoFile("orient-6.jpg"), IC_OPTION_EXIF_ORIENTATION | IC_OPTION_COLOR_PROFILE);
    const HWND plain = CreateControl();
    const Reference upright = ReadPpm(PhotoPath("orient-6.jpg.upright.ppm"));
    const Reference stored = ReadPpm(PhotoPath("orient-6.jpg.ppm"));
    EXPECT_EQ(::SendMessageW(both, ICM_GETSIZE, 0, 0), SizeOf(upright));
    ASSERT_EQ(LoadBytes(plain, PhotoFile("orient-6.jpg")), 1);
    ::SendMessageW(plain, ICM_SETDPIOVERRIDE, 96, 0);
    EXPECT_EQ(::SendMessageW(plain, ICM_GETSIZE, 0, 0), SizeOf(stored)) << "CreateImageControl turns nothing";
    // The option belongs to the control, not to one picture: the next load is turned as well.
    ASSERT_EQ(LoadBytes(both, PhotoFile("orient-8.jpg")), 1);
    EXPECT_EQ(::SendMessageW(both, ICM_GETSIZE, 0, 0), SizeOf(upright));
}

} // namespace
} // namespace wk::qzic::test
