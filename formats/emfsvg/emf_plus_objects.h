#pragma once
// EMF+ graphics objects (MS-EMFPLUS 2.2.1) as the player keeps them, and their readers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/emfsvg/geometry.h"
#include "base/byte_readers.h"

namespace wk::qzic::emfsvg::plus {

struct Brush {
    enum class Kind { Solid, Hatch, Texture, PathGradient, LinearGradient } kind = Kind::Solid;
    std::uint32_t color = 0xFF000000; // ARGB; the hatch foreground; the path gradient centre
    std::uint32_t color2 = 0;         // hatch background; linear end; path gradient surround
    std::uint32_t hatch = 0;
    double x = 0, y = 0, w = 0, h = 0; // gradient rectangle; path gradient bounds
    Point centre;
    std::int32_t wrap = 0;
    Matrix transform;
    std::vector<std::pair<double, std::uint32_t>> stops; // preset colours of a linear gradient
    std::string image; // data URI of a texture
    std::uint32_t imageWidth = 0, imageHeight = 0;
};

struct Pen {
    double width = 1; // world units; 0 is one device pixel
    std::uint32_t startCap = 0, endCap = 0, join = 0;
    double miterLimit = 10;
    std::vector<double> dashes; // in pen widths
    Brush brush;
};

struct Path {
    std::vector<Point> points;
    std::vector<std::uint8_t> types;
};

struct Font {
    double emSize = 12;
    std::uint32_t unit = 3;
    std::int32_t style = 0; // 1 bold, 2 italic, 4 underline, 8 strikeout
    std::u16string family;
};

struct Image {
    std::string uri; // data URI of a bitmap
    std::string nested; // or the id of the definition that holds a metafile as nested SVG
    std::uint32_t width = 0, height = 0;
};

struct StringFormat {
    std::uint32_t align = 0, lineAlign = 0; // near, centre, far
};

// Reads from the object's data (after the EmfPlusObject record header).
std::optional<Brush> ReadBrush(ByteSpan data, std::size_t* used = nullptr);
std::optional<Pen> ReadPen(ByteSpan data);
std::optional<Path> ReadPath(ByteSpan data, std::size_t* used = nullptr);
std::optional<Font> ReadFont(ByteSpan data);
std::optional<Image> ReadImage(ByteSpan data);
std::optional<StringFormat> ReadStringFormat(ByteSpan data);

// Reads the point list of a record or path: 16-bit integers (compressed), 7/15-bit relative
// steps, or floats.
bool ReadPointList(ByteSpan data, std::uint64_t at, std::uint32_t count, bool compressed, bool relative,
                   std::vector<Point>& out, std::uint64_t* end = nullptr);

} // namespace wk::qzic::emfsvg::plus
