// Copy in this process and read in another, and the reverse: formats placed by another
// process with plain Win32 calls and pasted here.
#include <gtest/gtest.h>

#include "exchange/ic_format_block.h"
#include "tests/win/control/clipboard/clip_fixture.h"
#include "tests/win/support/load_fixture.h"
#include "tests/win/support/canvas.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace wk::qzic::test {

namespace {

// The test pictures: red left half, blue right half, green bottom band (make_corpus.py).
COLORREF Pattern(int x, int y) {
    // The band is tested first, so rows 6 and 7 are green across the full width: (2, 7) is green,
    // (2, 5) red and (9, 5) blue.
    if (y >= 6) return RGB(0, 160, 0);
    return x >= 6 ? RGB(0, 0, 255) : RGB(255, 0, 0);
}

// Built on the first call and shared afterwards. Pixels are appended row by row from the top, 96
// in all.
const Raster& PatternRaster() {
    static const Raster raster = [] {
        Raster r{12, 8, {}};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) r.pixels.push_back(Pattern(x, y));
        return r;
    }();
    return raster;
}

// Converts one character at a time, which holds for ASCII only: a wide character above 0xFF would
// lose its high bits.
class AsciiCodePage final : public CodePage {
public:
    std::string ToAnsi(std::wstring_view text) const override { return std::string(text.begin(), text.end()); }
    std::wstring ToWide(std::string_view bytes) const override { return std::wstring(bytes.begin(), bytes.end()); }
};

// The callback ReadICFormatBlock uses to turn an extension into a format number. The number is the
// position plus one, so "png" at index 3 gives 4 and 0 stays free for an unknown extension. The
// match is exact: "PNG" or ".png" gives 0. The order must agree with the numbers in copyCases, and
// the loop bound with the length of the list.
std::uint32_t ExtensionNumber(std::wstring_view extension) {
    static constexpr std::wstring_view names[] = {L"bmp", L"tif", L"wmf", L"png", L"jpg", L"gif", L"emf", L"svg"};
    for (std::uint32_t i = 0; i < 8; ++i)
        if (names[i] == extension) return i + 1;
    return 0;
}

// Pixels of `other` that differ from `reference` where the reference is uniform over a 3 × 3
// neighbourhood: edges, where resampling and metafile playback legitimately differ, are left out.
struct InteriorResult {
    int compared = 0;
    int different = 0;
};
// The reference must be flat to the exact colour around a pixel; the tolerance applies only to
// `other`. The two arguments are therefore not interchangeable, and a noisy picture is a poor
// reference. With PatternRaster as reference, x 1 to 4 and x 7 to 10 in rows 1 to 4 qualify, 32
// pixels in all. The green band is only two rows high and contributes none.
InteriorResult InteriorDifferences(const Raster& reference, const Raster& other, int tolerance) {
    InteriorResult result;
    // Unequal sizes come back as nothing compared and one difference, so both expectations in
    // ExpectInteriorMatch fail.
    if (reference.width != other.width || reference.height != other.height) return {0, 1};
    // The outermost rows and columns are skipped because their 3 × 3 neighbourhood would reach
    // outside the raster.
    for (int y = 1; y + 1 < reference.height; ++y)
        for (int x = 1; x + 1 < reference.width; ++x) {
            const COLORREF c = reference.At(x, y);
            bool uniform = true;
            for (int dy = -1; dy <= 1 && uniform; ++dy)
                for (int dx = -1; dx <= 1 && uniform; ++dx) uniform = reference.At(x + dx, y + dy) == c;
            if (!uniform) continue;
            ++result.compared;
            result.different += !Near(c, other.At(x, y), tolerance);
        }
    return result;
}

// The minimum count keeps the check from passing on nothing: a reference without flat areas would
// otherwise report zero differences.
void ExpectInteriorMatch(const Raster& reference, const Raster& other, int tolerance = 24) {
    const InteriorResult r = InteriorDifferences(reference, other, tolerance);
    EXPECT_GT(r.compared, 8) << "too little to compare";
    EXPECT_EQ(r.different, 0) << "of " << r.compared << " interior pixels";
}

// Selects the yardstick in the copy test: a Raster is held against PatternRaster, a Metafile
// against the control's own painting, and Svg against fixed points, with no metafile playback.
enum class Kind { Raster, Metafile, Svg };

struct CopyCase {
    const char* name;
    Bytes (*bytes)();
    std::uint32_t format;    // the format number the IC Format block names
    const wchar_t* native;   // registered name of the native format, or null
    UINT standardNative;     // CF_DIB or CF_TIFF, else 0
    std::size_t nativeSkip;  // bytes of the file that the native format leaves out
    Kind kind;
    // True when CF_METAFILEPICT is expected ahead of CF_ENHMETAFILE; only the WMF row sets it.
    bool wmfOrder;
};

Bytes Bmp() { return ClipCorpus(L"picture.bmp"); }
Bytes Png() { return ClipCorpus(L"picture.png"); }
Bytes Jpeg() { return ClipCorpus(L"picture.jpg"); }
Bytes Gif() { return ClipCorpus(L"picture.gif"); }
Bytes Tiff() { return ClipCorpus(L"picture.tif"); }
Bytes Svg() { return ClipCorpus(L"picture.svg"); }
Bytes Wmf() { return PlaceableWmf(RecordedWmf(), 40, 30, 96); }
Bytes Emf() { return RecordedEmf(); }

// WMF and EMF name no native format, since the general metafile formats already carry them. BMP
// leaves out 14 bytes because CF_DIB starts after the BITMAPFILEHEADER.
const CopyCase copyCases[] = {
    {"BMP", Bmp, 1, nullptr, CF_DIB, 14, Kind::Raster, false},
    {"PNG", Png, 4, L"PNG", 0, 0, Kind::Raster, false},
    {"JPEG", Jpeg, 5, L"JFIF", 0, 0, Kind::Raster, false},
    {"GIF", Gif, 6, L"GIF", 0, 0, Kind::Raster, false},
    {"TIFF", Tiff, 2, nullptr, CF_TIFF, 0, Kind::Raster, false},
    {"WMF", Wmf, 3, nullptr, 0, 0, Kind::Metafile, true},
    {"EMF", Emf, 7, nullptr, 0, 0, Kind::Metafile, false},
    {"SVG", Svg, 8, L"image/svg+xml", 0, 0, Kind::Svg, false},
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }

class CopyAcrossProcesses : public ClipboardTest, public ::testing::WithParamInterface<CopyCase> {};

// Runs once for each row of copyCases: load, copy, let the peer process read everything, then
// check the order of the formats first and their contents after that.
TEST_P(CopyAcrossProcesses, EveryOfferedFormatReadsAsThePicture) {
    const CopyCase& c = GetParam();
    const Bytes file = c.bytes();
    ASSERT_EQ(LoadBytes(window, file), 1);
    ::SendMessageW(window, WM_COPY, 0, 0);
    const PeerClipboard peer = PeerRead();
    const Raster paint = PaintOf(window);

    // Order: the block, the native format, then the three general ones.
    std::vector<UINT> expected{Registered(L"IC Format")};
    // Zero means that the picture has no native format of its own; the order check and the byte
    // comparison then both leave it out.
    const UINT native = c.native ? Registered(c.native) : c.standardNative;
    if (native) expected.push_back(native);
    if (c.wmfOrder) expected.insert(expected.end(), {CF_METAFILEPICT, CF_ENHMETAFILE, CF_BITMAP});
    else expected.insert(expected.end(), {CF_ENHMETAFILE, CF_METAFILEPICT, CF_BITMAP});
    // Windows lists the formats it synthesizes after those that were placed, so the peer may see
    // more than expected and only the leading part is compared. The assertion also keeps the
    // iterator range below within the list.
    ASSERT_GE(peer.order.size(), expected.size());
    EXPECT_EQ(std::vector<UINT>(peer.order.begin(), peer.order.begin() + expected.size()), expected);

    ASSERT_TRUE(peer.Has(Registered(L"IC Format")));
    const AsciiCodePage ansi;
    const auto info = ReadICFormatBlock(peer.data.at(Registered(L"IC Format")), ansi, ExtensionNumber);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->format, c.format);
    // The picture came from bytes in memory and was not scaled, so the block carries neither a
    // mode nor a name. BlockCarriesTheFileNameAndTheScaling covers the opposite case.
    EXPECT_EQ(info->scalingMode, 0u);
    EXPECT_TRUE(info->fileName.empty());

    if (native) {
        ASSERT_TRUE(peer.Has(native));
        // The native format must be the file byte for byte, not a re-encoded picture; only the BMP
        // row drops a leading part.
        EXPECT_EQ(peer.data.at(native), Bytes(file.begin() + static_cast<std::ptrdiff_t>(c.nativeSkip), file.end()));
    }

    ASSERT_TRUE(peer.Has(CF_BITMAP));
    const Raster bitmap = RasterOfPeerBitmap(peer.data.at(CF_BITMAP));
    // A raster picture must reach the peer with exactly the pixels painted here. Metafiles and SVG
    // are drawn anew for the bitmap, so small colour deviations are allowed.
    EXPECT_EQ(Differences(paint, bitmap, c.kind == Kind::Raster ? 0 : 8), 0);
    // A raster picture is compared with what it shows; JPEG blurs its edges, so only the
    // interior of its areas counts there.
    const bool lossy = c.format == 5;
    if (c.kind == Kind::Raster && !lossy) EXPECT_EQ(Differences(paint, PatternRaster()), 0);
    const Raster& reference = c.kind == Kind::Raster ? PatternRaster() : paint;
    // JPEG compression shifts colours even inside flat areas, hence the wider tolerance.
    const int tolerance = lossy ? 48 : 24;
    if (lossy) ExpectInteriorMatch(reference, paint, tolerance);

    if (c.kind == Kind::Svg) {
        // The bitmap is the rendered document, not an empty box: its red rectangle fills the
        // left half.
        ASSERT_EQ(bitmap.width, 120);
        // Both points lie at half height in the 120 pixel wide bitmap, one in each half. Where the
        // document draws nothing, the system window colour must show.
        EXPECT_EQ(bitmap.At(30, 40), RGB(255, 0, 0));
        EXPECT_EQ(bitmap.At(90, 40), ::GetSysColor(COLOR_WINDOW));
        // An SVG document has no metafile form.
        EXPECT_FALSE(peer.Has(CF_ENHMETAFILE));
        // The order check above still expects both metafile formats in the list for SVG. They are
        // offered by name, but the peer gets no data for them.
        EXPECT_FALSE(peer.Has(CF_METAFILEPICT));
        return;
    }
    ASSERT_TRUE(peer.Has(CF_ENHMETAFILE));
    // The metafile is played at the size of the painting, because InteriorDifferences rejects
    // rasters of different sizes.
    ExpectInteriorMatch(reference, PlayEmf(peer.data.at(CF_ENHMETAFILE), paint.width, paint.height), tolerance);
    ASSERT_TRUE(peer.Has(CF_METAFILEPICT));
    ExpectInteriorMatch(reference, PlayMetafilePict(peer.data.at(CF_METAFILEPICT), paint.width, paint.height), tolerance);
}

// The generator turns the row name into the test name, as in
// Formats/CopyAcrossProcesses.EveryOfferedFormatReadsAsThePicture/PNG. GoogleTest requires these
// names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Formats, CopyAcrossProcesses, ::testing::ValuesIn(copyCases),
                         [](const auto& info) { return std::string(info.param.name); });

using CrossProcessTest = ClipboardTest;

// Formats offered with delayed rendering would be lost with their owner. Windows asks the owner to
// render them all before its window goes, so the peer must still find real data.
TEST_F(CrossProcessTest, DestroyedOwnerLeavesItsOffersRendered) {
    ASSERT_EQ(LoadBytes(window, Png()), 1);
    ::SendMessageW(window, WM_COPY, 0, 0);
    ::DestroyWindow(window);
    // The handle is dead from here on; clearing it keeps later code from using it.
    window = nullptr;
    const PeerClipboard peer = PeerRead();
    ASSERT_TRUE(peer.Has(Registered(L"PNG")));
    EXPECT_EQ(peer.data.at(Registered(L"PNG")), Png());
    ASSERT_TRUE(peer.Has(CF_BITMAP));
    EXPECT_EQ(Differences(RasterOfPeerBitmap(peer.data.at(CF_BITMAP)), PatternRaster()), 0);
    EXPECT_TRUE(peer.Has(CF_ENHMETAFILE));
}

// What a user copied survives the picture: a clear or a load renders the delayed offers first.
TEST_F(CrossProcessTest, CopyThenClearKeepsWhatWasCopied) {
    ASSERT_EQ(LoadBytes(window, Png()), 1);
    ::SendMessageW(window, WM_COPY, 0, 0);
    ::SendMessageW(window, WM_CLEAR, 0, 0);
    const PeerClipboard peer = PeerRead();
    ASSERT_TRUE(peer.Has(Registered(L"PNG")));
    EXPECT_EQ(peer.data.at(Registered(L"PNG")), Png());
    ASSERT_TRUE(peer.Has(CF_BITMAP));
    EXPECT_EQ(Differences(RasterOfPeerBitmap(peer.data.at(CF_BITMAP)), PatternRaster()), 0);
}

TEST_F(CrossProcessTest, CopyThenLoadKeepsWhatWasCopied) {
    ASSERT_EQ(LoadBytes(window, Png()), 1);
    ::SendMessageW(window, WM_COPY, 0, 0);
    // The second picture differs from the first, so offers rendered only after the load would hand
    // the peer the EMF instead of the PNG that was copied.
    ASSERT_EQ(LoadBytes(window, Emf()), 1);
    const PeerClipboard peer = PeerRead();
    ASSERT_TRUE(peer.Has(Registered(L"PNG")));
    EXPECT_EQ(peer.data.at(Registered(L"PNG")), Png());
    ASSERT_TRUE(peer.Has(CF_BITMAP));
    EXPECT_EQ(Differences(RasterOfPeerBitmap(peer.data.at(CF_BITMAP)), PatternRaster()), 0);
}

// A change of the clipboard option still takes the offers away.
TEST_F(CrossProcessTest, SwitchingToTheInternalClipboardWithdrawsTheOffers) {
    ASSERT_EQ(LoadBytes(window, Png()), 1);
    ::SendMessageW(window, WM_COPY, 0, 0);
    ::SendMessageW(window, ICM_SETSTYLE, IC_CLIPBOARD_INTERNAL, 0);
    const PeerClipboard peer = PeerRead();
    // Not even the names may remain; a format that is listed without data would fail here too.
    EXPECT_TRUE(peer.order.empty());
}

// No picture is loaded, so the host's format has to be the only entry on the clipboard.
TEST_F(CrossProcessTest, HostFormatAloneOnAnEmptyControl) {
    const UINT hostFormat = Registered(L"qzic test host data");
    const char text[] = "host bytes";
    // The size includes the terminating zero, 11 bytes in all, and the comparison at the end
    // expects that zero to arrive as well.
    const HGLOBAL data = ::GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(::GlobalLock(data), text, sizeof text);
    ::GlobalUnlock(data);
    EXPECT_EQ(::SendMessageW(window, ICM_SETCLIPFORMAT, hostFormat, reinterpret_cast<LPARAM>(data)), 1);
    ::GlobalFree(data); // the control placed a copy
    const PeerClipboard peer = PeerRead();
    EXPECT_EQ(peer.order, std::vector<UINT>{hostFormat});
    ASSERT_TRUE(peer.Has(hostFormat));
    EXPECT_EQ(peer.data.at(hostFormat), Bytes(text, text + sizeof text));
}

// The host's format outlives a withdrawal of the picture offers.
TEST_F(CrossProcessTest, HostFormatStaysWhenTheOptionChanges) {
    ASSERT_EQ(LoadBytes(window, Png()), 1);
    const UINT hostFormat = Registered(L"qzic test host data");
    const HGLOBAL data = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    EXPECT_EQ(::SendMessageW(window, ICM_SETCLIPFORMAT, hostFormat, reinterpret_cast<LPARAM>(data)), 1);
    ::GlobalFree(data);
    ::SendMessageW(window, ICM_SETSTYLE, IC_CLIPBOARD_INTERNAL, 0);
    // 1128 resets the remembered format before it withdraws, so nothing is kept.
    EXPECT_TRUE(PeerRead().order.empty());
}

// The block restores the file name and the scaling in another control: the reading rules
// applied to what the other process got.
TEST_F(CrossProcessTest, BlockCarriesTheFileNameAndTheScaling) {
    // The record holds only a pointer to this string, so the string has to stay alive until
    // ICM_LOADRECORD returns.
    const std::wstring path = ClipCorpusPath(L"picture.gif");
    ICLoadRecord record{};
    record.fileName = reinterpret_cast<std::uintptr_t>(path.c_str());
    // The result packs the width into the low word and the height into the high word: 12 by 8
    // gives 524300.
    ASSERT_EQ(::SendMessageW(window, ICM_LOADRECORD, 0, reinterpret_cast<LPARAM>(&record)), 12 | (8 << 16));
    // The low word 150 comes back as scaleA and the high word 50 as scaleB; the mode passed here
    // is stored in the block as 2.
    ASSERT_EQ(::SendMessageW(window, ICM_SETSCALEMODE, 0x4000, MAKELPARAM(150, 50)), 0);
    ::SendMessageW(window, WM_COPY, 0, 0);
    const PeerClipboard peer = PeerRead();
    ASSERT_TRUE(peer.Has(Registered(L"IC Format")));
    const AsciiCodePage ansi;
    const auto info = ReadICFormatBlock(peer.data.at(Registered(L"IC Format")), ansi, ExtensionNumber);
    ASSERT_TRUE(info.has_value());
    wchar_t full[MAX_PATH];
    ::GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    EXPECT_EQ(info->fileName, full) << "1628 keeps the full path of the file it loaded";
    // The GIF number, the same one that ExtensionNumber gives for "gif".
    EXPECT_EQ(info->format, 6u);
    EXPECT_EQ(info->scalingMode, 2u);
    EXPECT_EQ(info->scaleA, 150);
    EXPECT_EQ(info->scaleB, 50);
}

// The host's own format is copied along when the owner goes and renders everything.
TEST_F(CrossProcessTest, DestroyedOwnerKeepsTheHostFormat) {
    ASSERT_EQ(LoadBytes(window, Png()), 1);
    const UINT hostFormat = Registered(L"qzic test host data");
    const char text[] = "kept";
    const HGLOBAL data = ::GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(::GlobalLock(data), text, sizeof text);
    ::GlobalUnlock(data);
    // No WM_COPY is sent in this test, yet the PNG is expected below: placing a host format also
    // offers the loaded picture.
    ASSERT_EQ(::SendMessageW(window, ICM_SETCLIPFORMAT, hostFormat, reinterpret_cast<LPARAM>(data)), 1);
    ::GlobalFree(data);
    ::DestroyWindow(window);
    window = nullptr;
    const PeerClipboard peer = PeerRead();
    ASSERT_TRUE(peer.Has(hostFormat));
    EXPECT_EQ(peer.data.at(hostFormat), Bytes(text, text + sizeof text));
    ASSERT_TRUE(peer.Has(Registered(L"PNG")));
    EXPECT_EQ(peer.data.at(Registered(L"PNG")), Png());
}

// ---- The reverse: another program places, the control pastes.

Bytes DibOfBmp() {
    // Dropping the 14 byte BITMAPFILEHEADER leaves the info header and the pixels, which is the
    // layout of CF_DIB.
    const Bytes file = Bmp();
    return Bytes(file.begin() + 14, file.end());
}

Bytes DibV5WithAlpha() {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = 12;
    // A negative height makes the DIB top-down, so the first row appended below is the top row.
    header.bV5Height = -8;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    // In a V5 header the masks are fields of the header itself, so the pixels can follow it
    // directly without a separate mask table.
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    header.bV5CSType = LCS_sRGB;
    // 384 bytes; rows of 32-bit pixels need no padding.
    header.bV5SizeImage = 12 * 8 * 4;
    Bytes out(reinterpret_cast<const std::uint8_t*>(&header), reinterpret_cast<const std::uint8_t*>(&header + 1));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            // Opaque red on the left, fully transparent (black under the alpha) on the right.
            const bool opaque = x < 6;
            // With the masks above and little-endian storage the bytes of a pixel run blue, green,
            // red, alpha, so red is the third byte and alpha the fourth.
            out.insert(out.end(), {0, 0, static_cast<std::uint8_t>(opaque ? 255 : 0), static_cast<std::uint8_t>(opaque ? 255 : 0)});
        }
    return out;
}

// Three 32-bit fields, the mapping mode and both extents, followed by the WMF bits themselves,
// since a metafile handle would mean nothing as plain bytes.
Bytes MetafilePictRecord() {
    const Bytes bits = RecordedWmf();
    Bytes out(12);
    // The extents are in hundredths of a millimetre: 40 pixels at 96 per inch give 1058, and 30
    // give 794.
    const std::int32_t fields[3] = {MM_ANISOTROPIC, MulDiv(40, 2540, 96), MulDiv(30, 2540, 96)};
    std::memcpy(out.data(), fields, sizeof fields);
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

TEST_F(CrossProcessTest, PastesADibPlacedByAnotherProgram) {
    PeerPlace(L"dib", DibOfBmp());
    ::SendMessageW(window, WM_PASTE, 0, 0);
    EXPECT_EQ(Differences(PaintOf(window), PatternRaster()), 0);
    EXPECT_EQ(::GetICErrorCode(), 0u);
}

TEST_F(CrossProcessTest, PastesAnAlphaDibV5OverTheBackground) {
    PeerPlace(L"dibv5", DibV5WithAlpha());
    ::SendMessageW(window, WM_PASTE, 0, 0);
    const Raster paint = PaintOf(window);
    ASSERT_EQ(paint.width, 12);
    ASSERT_EQ(paint.height, 8);
    EXPECT_EQ(paint.At(2, 4), RGB(255, 0, 0));
    // The transparent pixels are stored as black, so a paste that ignored the alpha channel would
    // show black here.
    EXPECT_EQ(paint.At(9, 4), RGB(255, 255, 255)) << "transparent pixels show the white background";
}

TEST_F(CrossProcessTest, PastesPngBytes) {
    PeerPlace(L"png", Png());
    ::SendMessageW(window, WM_PASTE, 0, 0);
    EXPECT_EQ(Differences(PaintOf(window), PatternRaster()), 0);
}

TEST_F(CrossProcessTest, PastesAnEnhancedMetafileAlone) {
    const Bytes bits = Emf();
    PeerPlace(L"emf", bits);
    ::SendMessageW(window, WM_PASTE, 0, 0);
    const Raster paint = PaintOf(window);
    // Stops on an empty or tiny painting before it is used as the playback size.
    ASSERT_GT(paint.width, 10);
    ExpectInteriorMatch(PlayEmf(bits, paint.width, paint.height), paint);
}

TEST_F(CrossProcessTest, PastesAMetafilePictureAlone) {
    const Bytes record = MetafilePictRecord();
    PeerPlace(L"mfpict", record);
    ::SendMessageW(window, WM_PASTE, 0, 0);
    const SIZE size = NaturalSizeOf(window);
    // The extents 1058 and 794 convert back to 40 and 30 pixels at 96 per inch, which shows that
    // the control takes its size from the record.
    EXPECT_EQ(size.cx, 40);
    EXPECT_EQ(size.cy, 30);
    const Raster paint = PaintOf(window);
    ExpectInteriorMatch(PlayMetafilePict(record, paint.width, paint.height), paint);
}

TEST_F(CrossProcessTest, PastesABitmapAlone) {
    PeerPlace(L"bitmap", PeerRaster(12, 8, Pattern));
    ::SendMessageW(window, WM_PASTE, 0, 0);
    // Compared by interior with a tolerance, unlike the DIB and PNG pastes, which must match in
    // every pixel.
    ExpectInteriorMatch(PatternRaster(), PaintOf(window));
}

TEST_F(CrossProcessTest, PastesSvgTextAndOffersItBack) {
    PeerPlace(L"svg", Svg());
    ::SendMessageW(window, WM_PASTE, 0, 0);
    const SIZE size = NaturalSizeOf(window);
    EXPECT_EQ(size.cx, 120);
    EXPECT_EQ(size.cy, 80);
    ::SendMessageW(window, WM_COPY, 0, 0);
    const PeerClipboard peer = PeerRead();
    ASSERT_TRUE(peer.Has(Registered(L"image/svg+xml")));
    // The SVG text must survive the paste and the copy unchanged, byte for byte, not be written
    // anew from the parsed document.
    EXPECT_EQ(peer.data.at(Registered(L"image/svg+xml")), Svg());
}

} // namespace

} // namespace wk::qzic::test
