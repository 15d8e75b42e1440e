#pragma once
// EMF+ records (MS-EMFPLUS 2.3) carried in EMR_GDICOMMENT records: their own object table,
// world and page transforms, clip, and drawing records, written through the same canvas as the
// GDI records.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "formats/emfsvg/emf_record.h"
#include "formats/emfsvg/geometry.h"
#include "formats/emfsvg/svg_canvas.h"

namespace wk::qzic::emfsvg {

class EmfPlayer;

namespace plus {
// Forward declarations are enough here because shared_ptr can hold an incomplete type. In Object,
// monostate comes first, so a default-constructed slot is empty.
struct Brush;
struct Pen;
struct Path;
struct Font;
struct Image;
struct StringFormat;
using Object = std::variant<std::monostate, std::shared_ptr<Brush>, std::shared_ptr<Pen>, std::shared_ptr<Path>,
                            std::shared_ptr<Font>, std::shared_ptr<Image>, std::shared_ptr<StringFormat>>;
} // namespace plus

class EmfPlusPlayer {
public:
    explicit EmfPlusPlayer(EmfPlayer& gdi);
    ~EmfPlusPlayer();
    // True when the comment held EMF+ records.
    bool PlayComment(const Record& comment);
    bool drawing() const noexcept { return drawing_; }
    bool getDc() const noexcept { return getDc_; }

private:
    struct State {
        Matrix world;
        ClipChain clip;
        std::uint32_t pageUnit = 2;
        double pageScale = 1;
    };
    struct Rec {
        std::uint16_t type;
        std::uint16_t flags;
        ByteSpan data;
        LeBytes in() const { return LeBytes(data); }
        float F(std::uint64_t at) const;
        // A failed read gives 0, which looks the same as a stored zero; ask Has first where the
        // difference matters.
        std::int32_t I(std::uint64_t at) const { return in().I32(at).value_or(0); }
        std::uint32_t U(std::uint64_t at) const { return in().U32(at).value_or(0); }
        std::int16_t S(std::uint64_t at) const { return in().I16(at).value_or(0); }
        std::uint16_t U16at(std::uint64_t at) const { return in().U16(at).value_or(0); }
        // Widen a 32-bit count before multiplying it for n: 0x20000000 points of 8 bytes make
        // 2^32, which wraps to 0 in 32 bits.
        bool Has(std::uint64_t at, std::uint64_t n) const { return Fits(data.size(), at, n); }
    };

    void Play(const Rec& r);
    Matrix ToDevice() const;
    void Unconverted(std::uint32_t type);
    // Points, rectangles in their two encodings (bit 14 of the flags: 16-bit integers).
    bool ReadPoints(const Rec& r, std::uint64_t at, std::uint32_t count, bool relative, std::vector<Point>& out) const;
    void StoreObject(const Rec& r);
    std::string FillFor(const Rec& r, std::uint32_t brushOrColor, bool isColor, const Matrix& m);
    std::string StrokeFor(std::uint32_t penIndex, const Matrix& m, std::string& defsOut);
    void Fill(const std::string& d, const std::string& fill, bool evenOdd);
    void Stroke(const std::string& d, std::uint32_t pen);
    void DrawImage(const Rec& r, bool points);
    // An image object holding a metafile (MS-EMFPLUS 2.2.2.27): an EMF, converted as nested SVG.
    std::shared_ptr<plus::Image> NestedMetafile(ByteSpan image);
    void DrawString(const Rec& r);
    void DrawDriverString(const Rec& r);
    void SetClip(const std::string& d, bool evenOdd, std::uint32_t mode);
    std::string BrushPaint(const plus::Brush& brush, const Matrix& m);
    double EmInWorld(const plus::Font& font) const;

    // Held by reference, so the EmfPlayer must outlive this object.
    EmfPlayer& gdi_;
    State state_;
    // Holds whole State values, so a field added to State is saved with the rest.
    std::map<std::uint32_t, State> saved_;
    // Valid indexes are 0 to 63; operator[] does not check them.
    std::array<plus::Object, 64> objects_;
    std::vector<std::uint8_t> continued_; // an object spread over several records
    std::uint16_t continuedFlags_ = 0;
    bool drawing_ = false;
    bool getDc_ = false;
    double dpiX_ = 96, dpiY_ = 96;
};

} // namespace wk::qzic::emfsvg
