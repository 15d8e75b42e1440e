#pragma once
// Plays EMF records into an SvgCanvas: the GDI state model and one handler per record family.
// Internal to the converter (emf_to_svg.h is its interface).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/emfsvg/emf_record.h"
#include "formats/emfsvg/emf_to_svg.h"
#include "formats/emfsvg/gdi_state.h"
#include "formats/emfsvg/path_data.h"
#include "formats/emfsvg/svg_canvas.h"

namespace wk::qzic::emfsvg {

class EmfPlusPlayer;

struct ReferenceDevice {
    double pixelsPerMmX = 96 / 25.4;
    double pixelsPerMmY = 96 / 25.4;
    double outputPixel = 1; // one pixel of the SVG's own size, in device units: a cosmetic pen's width
    double frameLeft = 0, frameRight = 0; // the picture frame's sides in device units
};

class EmfPlayer {
public:
    EmfPlayer(SvgCanvas& canvas, const ReferenceDevice& device, const FontMetrics& fonts, ConvertResult& result,
              std::uint32_t handles, const ConvertOptions& options);
    ~EmfPlayer();
    void Play(const Record& record);

private:
    friend class EmfPlusPlayer;

    // The transforms of the state: world, page to device, and both.
    // With LAYOUT_RTL the device is mirrored across the picture's frame.
    Matrix PageToDevice() const;
    // Kept until a state record changes the DC: shapes ask for it several times each.
    Matrix ToDevice() const {
        if (!toDevice_) toDevice_ = dc_.rightToLeft ? dc_.world.Then(PageToDevice()).Then(Layout()) : dc_.world.Then(PageToDevice());
        return *toDevice_;
    }
    Matrix Layout() const {
        return dc_.rightToLeft ? Matrix{-1, 0, 0, 1, device_.frameLeft + device_.frameRight, 0} : Matrix{};
    }
    void Unconverted(std::uint32_t type) { ++result_.unconverted[type]; }
    void Approximated(std::uint32_t type) { ++result_.approximated[type]; }
    // The style attribute of an element that mixes with what is below, or nothing for none.
    std::string BlendStyle(const char* blend) {
        if (!blend) return {};
        canvas_.NeedPaper();
        return std::string(" style=\"mix-blend-mode:") + blend + "\"";
    }

    // Objects and state (emf_player.cpp).
    bool PlayState(const Record& r);
    void CreatePen(const Record& r);
    void CreateExtPen(const Record& r);
    void CreateBrush(const Record& r);
    void CreatePatternBrush(const Record& r, bool monochrome);
    void CreateFont(const Record& r);
    void SelectObject(std::uint32_t index);
    GdiObject* Object(std::uint32_t index);

    // Shapes and paths (emf_shapes.cpp).
    bool PlayShape(const Record& r);
    // Reads a point list; its device extent counts into the drawing's bounds.
    void Points(const Record& r, std::uint64_t at, std::uint32_t count, bool small, std::vector<Point>& out);
    void PolyPoly(const Record& r, bool small, bool closed);
    void Poly(const Record& r, bool small, std::uint32_t type);
    void PolyDraw(const Record& r, bool small);
    // Draws the figures, or adds them to the open path bracket.
    void Shape(const PathData& figures, bool fill, bool stroke, bool leavesFigureOpen = false);
    void Paint(const std::string& d, bool fill, bool stroke, bool evenOdd);
    std::string FillAttributes(const Brush& brush);
    std::string StrokeAttributes(const Pen& pen, const Matrix& toDevice);
    void FillRegionRects(const Record& r, std::uint64_t at, const Brush& brush, bool logical);
    std::string RegionPath(const Record& r, std::uint64_t at, const Matrix& m) const;

    // Text (emf_text.cpp): the EmrText at `textAt`, its offsets counted from the record's start.
    struct TextRun {
        Point reference;
        std::string text; // UTF-8
        bool wide = true;  // the record's characters were UTF-16 units: advances count units
        std::vector<double> advances;
        std::uint32_t options = 0; // ETO_…
        Box rect;
    };
    void ExtTextOut(const Record& r, bool wide, std::uint64_t textAt = 36);
    void SmallTextOut(const Record& r);
    void DrawText(const TextRun& run);

    // Bitmaps and gradients (emf_bitmaps.cpp).
    bool PlayBitmap(const Record& r);
    void DrawDib(const Record& r, std::uint64_t infoAt, std::uint64_t infoSize, std::uint64_t bitsAt, std::uint64_t bitsSize,
                 std::uint32_t usage, Point dest, Point destSize, Box source, double opacity, bool useAlpha,
                 std::int64_t transparent, std::uint32_t rop);
    void PatternBlit(std::uint32_t type, Point dest, Point size, std::uint32_t rop);
    void GradientFill(const Record& r);
    std::string PatternFor(const Brush& brush);

    // Clipping (emf_clip.cpp).
    bool PlayClip(const Record& r);
    void Clip(std::string path, bool evenOdd, std::uint32_t mode);

    SvgCanvas& canvas_;
    ReferenceDevice device_;
    const FontMetrics& fonts_;
    ConvertResult& result_;
    const ConvertOptions& options_; // its nesting inside others, its WMF conversion
    DcState dc_;
    mutable std::optional<Matrix> toDevice_;
    std::vector<DcState> saved_;
    std::vector<GdiObject> objects_;
    bool inPath_ = false;
    std::string path_; // the open or last closed path bracket, device space
    bool figureOpen_ = false;
    std::map<std::string, std::string> patternIds_; // one <pattern> per look
    std::unique_ptr<EmfPlusPlayer> plus_;
    bool plusDrawing_ = false; // EMF+ records draw; GDI records are their fallback
    bool getDc_ = false;       // … except in a segment that EMF+ handed to GDI
};

} // namespace wk::qzic::emfsvg
