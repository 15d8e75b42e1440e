#pragma once
// EMF and EMF+ to SVG. The converter plays the metafile's records through a model of the GDI
// (and GDI+) drawing state and writes what each one draws as SVG 1.1 elements in the device
// space of the metafile's reference device; the root element maps the picture frame onto the
// picture's size in pixels, the size the control gives the EMF.
//
// The contract on any input: the result is well-formed SVG. A block that is no EMF gives an
// empty document of 1 × 1; an EMF whose records are damaged gives what its readable records
// draw, stopping at the first record that does not fit in the block (or in the header's byte
// count, whichever is smaller). Nothing is read outside `emf`.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formats/emfsvg/font_metrics.h"
#include "formats/emfsvg/geometry.h"
#include "base/byte_readers.h"

namespace wk::qzic::emfsvg {

struct ConvertOptions {
    // Prepended to every id the document defines (clip paths, patterns, gradients), so that
    // the output of two conversions can share one document.
    std::string idPrefix = "emf";
    const FontMetrics* fonts = nullptr; // the approximate table when null
    // How deep this metafile sits inside others (EMF+ images holding metafiles): nested ones
    // are converted up to MaxNesting levels, deeper ones are counted as unconverted.
    std::uint32_t nesting = 0;
    // Turns a placeable WMF (its 22-byte header, then the metafile bits) into an EMF whose
    // frame is the header's box, for EMF+ images that hold one: this converter plays no WMF
    // records. An empty result, or no function, leaves such an image counted as unconverted.
    std::function<std::vector<std::uint8_t>(ByteSpan placeableWmf)> wmfToEmf;
};
inline constexpr std::uint32_t MaxNesting = 4;

struct ConvertResult {
    std::string svg; // UTF-8
    std::uint32_t width = 1;  // the root element's size in pixels
    std::uint32_t height = 1;
    std::uint64_t records = 0; // EMF records read
    bool complete = false;     // the walk reached EMR_EOF within the block
    // Records that draw something this converter does not reproduce, by record type: EMF
    // types as they are, EMF+ types (0x4000 and above) as well.
    std::map<std::uint32_t, std::uint64_t> unconverted;
    // Records drawn as the nearest result SVG can show (a raster operation without an SVG
    // equivalent, for one), by record type.
    std::map<std::uint32_t, std::uint64_t> approximated;
    // The device extent of the point lists and bitmaps drawn, and whether the
    // root element's view holds less than half of it: a mapping this converter got wrong, or a
    // file whose frame does not frame its drawing.
    struct Extent {
        double left = 0, top = 0, right = 0, bottom = 0;
        bool empty = true;
        void Add(Point p) noexcept;
        double Area() const noexcept { return empty ? 0 : (right - left) * (bottom - top); }
    } drawn;
    bool viewMissesDrawing = false;
};

ConvertResult ConvertEmfToSvg(ByteSpan emf, const ConvertOptions& options = {});

} // namespace wk::qzic::emfsvg
