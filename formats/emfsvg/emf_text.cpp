// EMR_EXTTEXTOUTW and EMR_EXTTEXTOUTA (MS-EMF 2.3.5.8, 2.2.5 EmrText), and each string of
// EMR_POLYTEXTOUTW and A: the string at its reference point with the selected font, the
// alignment, the escapement and the advances.
#include <cmath>
#include <numbers>

#include "formats/emfsvg/emf_player.h"
#include "formats/emfsvg/emf_types.h"
#include "formats/emfsvg/svg_text.h"

namespace wk::qzic::emfsvg {

namespace {

// Bits of the text options field, tested one by one.
constexpr std::uint32_t EtoOpaque = 0x2, EtoClipped = 0x4, EtoGlyphIndex = 0x10, EtoPdy = 0x2000, EtoNoRect = 0x100;
// The alignment values overlap: TaCenter (6) contains the TaRight bit (2), and TaBaseline (24) the
// TaBottom bit (8). Mask first and compare for equality; a plain bit test would take centred text
// for right-aligned.
constexpr std::uint32_t TaUpdateCp = 1, TaHorizontalMask = 6, TaRight = 2, TaCenter = 6, TaVerticalMask = 24,
                        TaBottom = 8, TaBaseline = 24;

// Appends to d, so several rectangles can share one path element.
void AppendLocalRect(std::string& d, const Matrix& m, double x0, double y0, double x1, double y1) {
    PathData path(m);
    AppendRectangle(path, {x0, y0, x1, y1});
    if (!d.empty()) d += ' ';
    d += path.str();
}

} // namespace

namespace {

// The characters of a record: UTF-16 units, or bytes in the ANSI code page.
std::string TextAt(const Record& r, std::uint64_t at, std::uint32_t count, bool wide) {
    if (!wide) return Windows1252ToUtf8({reinterpret_cast<const char*>(r.bytes.data() + at), count});
    std::u16string units;
    for (std::uint64_t i = 0; i < count; ++i) units += static_cast<char16_t>(r.U16(at + 2 * i));
    return Utf16ToUtf8(units);
}

} // namespace

void EmfPlayer::ExtTextOut(const Record& r, bool wide, std::uint64_t Text) {
    TextRun run;
    run.reference = {double(r.I32(Text)), double(r.I32(Text + 4))};
    const std::uint32_t count = r.U32(Text + 8), stringAt = r.U32(Text + 12);
    run.options = r.U32(Text + 16);
    run.rect = {double(r.I32(Text + 20)), double(r.I32(Text + 24)), double(r.I32(Text + 28)), double(r.I32(Text + 32))};
    run.wide = wide;
    const std::uint32_t dxAt = r.U32(Text + 36);
    if (count && !r.Has(stringAt, std::uint64_t{count} * (wide ? 2 : 1))) return Unconverted(r.type);
    if (count && (run.options & EtoGlyphIndex)) {
        if (!wide) return Unconverted(r.type);
        // Glyph indices mean something only in the font: the system's font engine may know them.
        std::vector<std::uint16_t> glyphs;
        for (std::uint64_t i = 0; i < count; ++i) glyphs.push_back(r.U16(stringAt + 2 * i));
        const std::u16string characters = fonts_.Characters(dc_.font.request, glyphs);
        if (characters.size() != glyphs.size()) return Unconverted(r.type);
        run.text = Utf16ToUtf8(characters);
        run.wide = true;
    } else if (count) {
        run.text = TextAt(r, stringAt, count, wide);
    }
    // One advance per character (per UTF-16 unit; two values each with ETO_PDY).
    const std::uint64_t dxStep = run.options & EtoPdy ? 8 : 4;
    if (dxAt && r.Has(dxAt, std::uint64_t{count} * dxStep))
        for (std::uint64_t i = 0; i < count; ++i) run.advances.push_back(r.I32(dxAt + i * dxStep));
    DrawText(run);
}

void EmfPlayer::SmallTextOut(const Record& r) {
    // EMR_SMALLTEXTOUT (MS-EMF 2.3.5.37): the reference point, the count, the options, the
    // graphics mode and scales, the clip rectangle unless ETO_NO_RECT, then the characters,
    // one byte each with ETO_SMALL_CHARS; no advances.
    constexpr std::uint32_t EtoSmallChars = 0x200;
    TextRun run;
    run.reference = {double(r.I32(8)), double(r.I32(12))};
    const std::uint32_t count = r.U32(16);
    run.options = r.U32(20);
    std::uint64_t at = 36;
    if (!(run.options & EtoNoRect)) {
        run.rect = {double(r.I32(36)), double(r.I32(40)), double(r.I32(44)), double(r.I32(48))};
        at += 16;
    }
    run.wide = !(run.options & EtoSmallChars);
    if (count && !r.Has(at, std::uint64_t{count} * (run.wide ? 2 : 1))) return Unconverted(r.type);
    if (count && (run.options & EtoGlyphIndex)) return Unconverted(r.type);
    if (count) run.text = TextAt(r, at, count, run.wide);
    DrawText(run);
}

void EmfPlayer::DrawText(const TextRun& run) {
    const Point reference = run.reference;
    const std::uint32_t options = run.options;
    const Box& rect = run.rect;
    const std::vector<double>& advances = run.advances;
    const std::string& text = run.text;
    const bool wide = run.wide;
    const Matrix m = ToDevice();

    if ((options & EtoOpaque) && !(options & EtoNoRect) && rect.right > rect.left && rect.bottom > rect.top) {
        PathData box(m);
        AppendRectangle(box, rect);
        canvas_.Draw(dc_.clip, "<path d=\"" + box.str() + "\" fill=\"" + ColorRef(dc_.bkColor) + "\"/>");
    }
    if (text.empty()) return;

    // The text's own frame: x along the baseline, y down, in device units. A mirrored layout
    // moves the reference point but draws the glyphs the right way round, from the other side
    // of it: left and right alignment trade places.
    const Point origin = m.Apply((dc_.textAlign & TaUpdateCp) ? dc_.current : reference);
    const Matrix unmirrored = m.Then(Layout());
    const Point ux = unmirrored.ApplyVector({1, 0}), uy = unmirrored.ApplyVector({0, 1});
    const double sx = std::hypot(ux.x, ux.y), sy = std::hypot(uy.x, uy.y);
    if (sx == 0 || sy == 0) return;
    const double angle = std::atan2(ux.y, ux.x) - dc_.font.escapement * std::numbers::pi / 1800;
    const Matrix local{std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), origin.x, origin.y};

    const FontMetricsResult metrics = fonts_.Measure(dc_.font.request);
    const double height = dc_.font.height; // the record's lfHeight may be INT32_MIN
    double em = height < 0 ? -height : height > 0 ? height / (metrics.ascent + metrics.descent) : 16;
    em *= sy;
    double total = 0;
    for (const double a : advances) total += a * sx;

    double x0 = 0;
    std::uint32_t horizontal = dc_.textAlign & TaHorizontalMask;
    if (dc_.rightToLeft && horizontal != TaCenter) horizontal = horizontal == TaRight ? 0 : TaRight;
    if (!advances.empty()) {
        if (horizontal == TaRight) x0 = -total;
        else if (horizontal == TaCenter) x0 = -total / 2;
    }
    const std::uint32_t vertical = dc_.textAlign & TaVerticalMask;
    const double baseline = vertical == TaBaseline ? 0 : vertical == TaBottom ? -metrics.descent * em : metrics.ascent * em;
    if (dc_.textAlign & TaUpdateCp) {
        // The current position moves by the text's advance along the baseline.
        if (const auto inverse = m.Inverse()) {
            const Point end = inverse->Apply(local.Apply({x0 + (horizontal == TaRight ? 0 : total), 0}));
            dc_.current = horizontal == TaRight ? inverse->Apply(local.Apply({x0, 0})) : end;
        }
    }

    // The cell behind the characters in OPAQUE background mode.
    if (dc_.bkMode == BkOpaque && !advances.empty() && !(options & EtoOpaque)) {
        std::string d;
        AppendLocalRect(d, local, x0, baseline - metrics.ascent * em, x0 + total, baseline + metrics.descent * em);
        canvas_.Draw(dc_.clip, "<path d=\"" + d + "\" fill=\"" + ColorRef(dc_.bkColor) + "\"/>");
    }

    std::string e = "<text xml:space=\"preserve\" transform=\"" + MatrixText(local) + "\" x=\"";
    if (advances.empty()) {
        AppendNumber(e, 0);
    } else {
        // One position per character; a surrogate pair takes the advance of its first unit.
        double x = x0;
        std::size_t unitIndex = 0;
        bool first = true;
        for (std::size_t i = 0; i < text.size();) {
            const unsigned char b = static_cast<unsigned char>(text[i]);
            const std::size_t bytes = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            if (!first) e += ' ';
            first = false;
            AppendNumber(e, x);
            const std::size_t units = wide && bytes == 4 ? 2 : 1;
            for (std::size_t k = 0; k < units && unitIndex < advances.size(); ++k) x += advances[unitIndex++] * sx;
            i += bytes;
        }
    }
    e += "\" y=\"" + Number(baseline) + "\"";
    if (advances.empty() && horizontal == TaRight) e += " text-anchor=\"end\"";
    if (advances.empty() && horizontal == TaCenter) e += " text-anchor=\"middle\"";
    e += " font-family=\"" + FontFamilyList(dc_.font.request);
    e += "\" font-size=\"" + Number(em) + "\"";
    if (dc_.font.request.weight >= 600) e += " font-weight=\"bold\"";
    if (dc_.font.request.italic) e += " font-style=\"italic\"";
    if (dc_.font.underline || dc_.font.strikeout)
        e += std::string(" text-decoration=\"") + (dc_.font.underline ? "underline" : "") +
             (dc_.font.underline && dc_.font.strikeout ? " " : "") + (dc_.font.strikeout ? "line-through" : "") + "\"";
    e += " fill=\"" + ColorRef(dc_.textColor) + "\"";
    if (options & EtoClipped) {
        const std::string id = canvas_.NewId("textclip");
        PathData box(m);
        AppendRectangle(box, rect);
        canvas_.Define("<clipPath id=\"" + id + "\" clipPathUnits=\"userSpaceOnUse\"><path d=\"" + box.str() + "\"/></clipPath>\n");
        e = "<g clip-path=\"url(#" + id + ")\">" + e;
    }
    e += '>';
    AppendEscapedUtf8(e, text);
    e += "</text>";
    if (options & EtoClipped) e += "</g>";
    canvas_.Draw(dc_.clip, e);
}

} // namespace wk::qzic::emfsvg
