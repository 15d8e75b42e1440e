// An EMF+ dual picture that holds a placeable WMF as an image object, as GDI+ on Windows
// records a WMF drawn with DrawImage (Wine's GDI+ stores the EMF that it made of the WMF
// instead, so the records are written here by hand, MS-EMFPLUS 2.3.5.1 and 2.3.4.8-9). The image
// is drawn twice, once into a rectangle and once onto three points; the GDI fallback after
// each drawing record is the WMF played by GDI, as a dual file carries it. The reference draws
// the same WMF directly through GDI+.
#include "tests/win/emfsvg/corpus.h"

#include <cstring>

#include "formats/metafile/wmf_header.h"

namespace wk::qzic::test {

namespace {

constexpr int BoxWidth = 2880, BoxHeight = 1440, UnitsPerInch = 1440; // 2 × 1 inches
constexpr Gdiplus::REAL Rect[4] = {20, 20, 192, 96};
// Points of an upright rectangle: Wine's GDI+ draws a metafile image onto the bounds of a skewed
// parallelogram, so the reference would not show a skew.
constexpr Gdiplus::REAL Skew[6] = {40, 140, 290, 140, 40, 232};

// Clip art as a WMF: a pale background, an ellipse, a triangle, a thick line.
std::vector<std::uint8_t> ClipArtWmf() {
    HDC recorder = ::CreateMetaFileW(nullptr);
    ::SetWindowOrgEx(recorder, 0, 0, nullptr);
    ::SetWindowExtEx(recorder, BoxWidth, BoxHeight, nullptr);
    const HBRUSH pale = ::CreateSolidBrush(RGB(255, 240, 180)), red = ::CreateSolidBrush(RGB(220, 30, 30)),
                 green = ::CreateSolidBrush(RGB(20, 150, 60));
    const HPEN thick = ::CreatePen(PS_SOLID, 60, RGB(20, 20, 120));
    ::SelectObject(recorder, ::GetStockObject(NULL_PEN));
    ::SelectObject(recorder, pale);
    ::Rectangle(recorder, 0, 0, BoxWidth + 1, BoxHeight + 1);
    ::SelectObject(recorder, red);
    ::Ellipse(recorder, 200, 200, 1400, 1240);
    ::SelectObject(recorder, green);
    const POINT triangle[] = {{1600, 1300}, {2200, 150}, {2750, 1300}};
    ::Polygon(recorder, triangle, 3);
    ::SelectObject(recorder, thick);
    ::MoveToEx(recorder, 100, 1350, nullptr);
    ::LineTo(recorder, 2800, 100);
    HMETAFILE wmf = ::CloseMetaFile(recorder);
    for (HGDIOBJ o : {HGDIOBJ(pale), HGDIOBJ(red), HGDIOBJ(green), HGDIOBJ(thick)}) ::DeleteObject(o);
    std::vector<std::uint8_t> bytes(PlaceableHeaderSize + ::GetMetaFileBitsEx(wmf, 0, nullptr));
    ::GetMetaFileBitsEx(wmf, static_cast<UINT>(bytes.size() - PlaceableHeaderSize), bytes.data() + PlaceableHeaderSize);
    ::DeleteMetaFile(wmf);
    WritePlaceableHeader(bytes.data(), MetafileRect{0, 0, BoxWidth, BoxHeight}, UnitsPerInch);
    return bytes;
}

class PlusRecords {
public:
    PlusRecords& Record(std::uint16_t type, std::uint16_t flags, std::initializer_list<std::uint32_t> words,
                        const std::vector<std::uint8_t>& tail = {}) {
        const std::size_t padded = (tail.size() + 3) & ~std::size_t{3};
        const std::uint32_t data = static_cast<std::uint32_t>(4 * words.size() + padded);
        Word(type | std::uint32_t{flags} << 16), Word(12 + data), Word(data);
        for (const std::uint32_t w : words) Word(w);
        bytes_.insert(bytes_.end(), tail.begin(), tail.end());
        bytes_.resize(bytes_.size() + padded - tail.size(), 0);
        return *this;
    }
    // One EMR_GDICOMMENT with the records gathered since the last.
    void Comment(HDC dc) {
        ::GdiComment(dc, static_cast<UINT>(bytes_.size()), bytes_.data());
        bytes_.assign({'E', 'M', 'F', '+'});
    }

private:
    void Word(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    std::vector<std::uint8_t> bytes_{'E', 'M', 'F', '+'};
};

std::uint32_t Bits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The fallback: the WMF played by GDI onto the same rectangle.
void PlayFallback(HDC dc, HMETAFILE wmf, int left, int top, int width, int height) {
    const int saved = ::SaveDC(dc);
    ::SetMapMode(dc, MM_ANISOTROPIC);
    ::SetWindowOrgEx(dc, 0, 0, nullptr);
    ::SetWindowExtEx(dc, BoxWidth, BoxHeight, nullptr);
    ::SetViewportOrgEx(dc, left, top, nullptr);
    ::SetViewportExtEx(dc, width, height, nullptr);
    ::PlayMetaFile(dc, wmf);
    ::RestoreDC(dc, saved);
}

} // namespace

std::vector<std::uint8_t> PlaceableClipArt() { return ClipArtWmf(); }

void RecordPlusWmfImage(HDC recorder, const std::vector<std::uint8_t>& placeable) {
    constexpr std::uint32_t Version = 0xDBC01002;
    PlusRecords plus;
    plus.Record(0x4001, 1, {Version, 1, 96, 96}).Comment(recorder); // header, dual
    // Object 0, an image (type 5): EmfPlusImage of a metafile (2) holding a placeable WMF (2).
    plus.Record(0x4008, 5 << 8, {Version, 2, 2, static_cast<std::uint32_t>(placeable.size())}, placeable);
    // DrawImage: image attributes none, source in pixels of the image, then the float rectangle.
    plus.Record(0x401A, 0, {0xFFFFFFFF, 2, Bits(0), Bits(0), Bits(BoxWidth), Bits(BoxHeight), Bits(Rect[0]), Bits(Rect[1]), Bits(Rect[2]),
                            Bits(Rect[3])})
        .Comment(recorder);
    HMETAFILE wmf = ::SetMetaFileBitsEx(static_cast<UINT>(placeable.size() - PlaceableHeaderSize), placeable.data() + PlaceableHeaderSize);
    PlayFallback(recorder, wmf, int(Rect[0]), int(Rect[1]), int(Rect[2]), int(Rect[3]));
    // DrawImagePoints: the three points as floats.
    plus.Record(0x401B, 0, {0xFFFFFFFF, 2, Bits(0), Bits(0), Bits(BoxWidth), Bits(BoxHeight), 3, Bits(Skew[0]), Bits(Skew[1]), Bits(Skew[2]),
                            Bits(Skew[3]), Bits(Skew[4]), Bits(Skew[5])})
        .Comment(recorder);
    PlayFallback(recorder, wmf, int(Skew[0]), int(Skew[1]), int(Skew[2] - Skew[0]), int(Skew[5] - Skew[1]));
    ::DeleteMetaFile(wmf);
    plus.Record(0x4002, 0, {}).Comment(recorder);
}

void DrawPlusWmfImage(Gdiplus::Graphics& g, const std::vector<std::uint8_t>& placeable) {
    HMETAFILE wmf = ::SetMetaFileBitsEx(static_cast<UINT>(placeable.size() - PlaceableHeaderSize), placeable.data() + PlaceableHeaderSize);
    const PlaceableHeader read = ReadPlaceableHeader(placeable);
    Gdiplus::WmfPlaceableFileHeader header{};
    header.Key = PlaceableKey;
    header.BoundingBox = {INT16(read.box.left), INT16(read.box.top), INT16(read.box.right), INT16(read.box.bottom)};
    header.Inch = INT16(read.unitsPerInch);
    header.Checksum = INT16(read.checksum);
    Gdiplus::Metafile image(wmf, &header, TRUE);
    g.DrawImage(&image, Gdiplus::RectF(Rect[0], Rect[1], Rect[2], Rect[3]));
    const Gdiplus::PointF points[] = {{Skew[0], Skew[1]}, {Skew[2], Skew[3]}, {Skew[4], Skew[5]}};
    g.DrawImage(&image, points, 3);
}

} // namespace wk::qzic::test
