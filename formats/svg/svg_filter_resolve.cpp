/*
 * Turns the text of a `filter` property into a list of ready-to-run filter values, with lengths,
 * colours, inputs and subregions worked out in user space. ResolveFilters walks the list from left
 * to right and hands each entry to one FilterResolver: a url() reference goes to Element, a named
 * CSS function to Function. Element builds a chain by running Primitive, ResolveInputs and
 * Subregion on a filter's children, and earlier results are found by their index in that chain.
 * Function builds a chain of one primitive. A null value from either ends the walk with false,
 * while a recognised primitive with bad attributes stays in the chain, marked `inError`.
 */
#include "formats/svg/svg_filter_resolve.h"

#include <cmath>
#include <unordered_map>

#include "formats/svg/blend_modes.h"
#include "formats/svg/data_url.h"

namespace wk::qzic::svg {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Tells an absent attribute from one that is present but unreadable, which the number helpers
// below fold into the same fallback.
bool Has(const SvgDocument& doc, std::uint32_t node, std::string_view name) { return doc.Attr(node, name) != nullptr; }

// The fallback stands in for a missing attribute only; one that is present but blank comes back as
// an empty view. The view points into the document's string or into `otherwise`, so it must not
// outlive either.
std::string_view AttrOr(const SvgDocument& doc, std::uint32_t node, std::string_view name, std::string_view otherwise) {
    const std::string* v = doc.Attr(node, name);
    return v ? TrimSpace(*v) : otherwise;
}

// Missing, unreadable and non-finite values all give the fallback, so with a finite fallback
// callers can clamp or cast the result without testing for NaN. Text left over after the number is
// not checked.
double NumberAttr(const SvgDocument& doc, std::uint32_t node, std::string_view name, double otherwise) {
    const std::string* v = doc.Attr(node, name);
    if (!v) return otherwise;
    std::string_view t = TrimSpace(*v);
    const std::optional<double> n = ReadNumber(t);
    return n && std::isfinite(*n) ? *n : otherwise;
}

// One number or two ("stdDeviation", "radius", "order", "baseFrequency"); the second repeats the first.
std::pair<double, double> NumberPair(const SvgDocument& doc, std::uint32_t node, std::string_view name, double otherwise, bool& valid) {
    // "4" gives {4, 4} and "4 2" gives {4, 2}, while an empty list or three numbers give the
    // fallback twice and clear `valid`. The flag is never set to true here, so the caller must
    // start it as true; a missing attribute leaves it alone.
    const std::string* v = doc.Attr(node, name);
    if (!v) return {otherwise, otherwise};
    const std::vector<double> list = ParseNumberList(*v);
    if (list.empty() || list.size() > 2) {
        valid = false;
        return {otherwise, otherwise};
    }
    return {list[0], list.size() == 2 ? list[1] : list[0]};
}

// Matrices are four rows (R, G, B, A) of five columns, stored row by row, the fifth column being a
// constant to add. That puts the diagonal at 0, 6, 12 and 18.
std::array<double, 20> Identity() {
    std::array<double, 20> m{};
    m[0] = m[6] = m[12] = m[18] = 1;
    return m;
}

// At s = 1 the first row is 0.213 + 0.787 = 1, 0, 0, so the matrix is the identity; at s = 0 the
// three rows are alike (0.213, 0.715, 0.072) and the result is grey. Values above 1 are not
// clamped and oversaturate.
std::array<double, 20> Saturate(double s) {
    std::array<double, 20> m = Identity();
    const double r[9] = {0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s, 0.213 - 0.213 * s, 0.715 + 0.285 * s,
                         0.072 - 0.072 * s, 0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s};
    // The 3 by 3 block has a stride of 3 and the target a stride of 5, so the alpha row and the
    // constant column keep their identity values.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 5 + j] = r[i * 3 + j];
    return m;
}

// At 0 degrees the cosine is 1 and the sine 0, which leaves 0.213 + 0.787 = 1 on the diagonal and
// 0 beside it: the identity. Each row sums to 1 at any angle, so greys keep their value.
std::array<double, 20> HueRotate(double degrees) {
    const double c = std::cos(degrees * Pi / 180), s = std::sin(degrees * Pi / 180);
    std::array<double, 20> m = Identity();
    const double r[9] = {0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715, 0.072 - c * 0.072 + s * 0.928,
                         0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.140, 0.072 - c * 0.072 - s * 0.283,
                         0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715, 0.072 + c * 0.928 + s * 0.072};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 5 + j] = r[i * 3 + j];
    return m;
}

// The CSS amounts of grayscale() and sepia(): the full matrix mixed with the identity.
std::array<double, 20> Mixed(const double (&full)[9], double amount) {
    // For grayscale at 0.5 the first cell is 0.2126 * 0.5 + 0.5 = 0.6063. Amounts above 1 act as
    // 1. A NaN amount passes through the clamp, as its comparisons are all false, and reaches the
    // cells, where Function's finite check finds it.
    std::array<double, 20> m = Identity();
    const double a = std::clamp(amount, 0.0, 1.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 5 + j] = full[i * 3 + j] * a + (i == j ? 1 - a : 0);
    return m;
}

// Resolves filters for one element, whose bounding box and sources stay fixed for the whole list.
// The sources are held by reference and must outlive the resolver; the box is copied.
class FilterResolver {
public:
    FilterResolver(const FilterSources& sources, const Rect& box, bool hasBox) : s_(sources), doc_(sources.doc), box_(box), hasBox_(hasBox) {}

    // A filter element; null when it disables the element.
    std::shared_ptr<const FilterValue> Element(std::uint32_t filter) {
        // Both units are compared with their non-default value, so a missing or unknown keyword
        // gives the default: bounding box for the region, user space for the primitives. Only when
        // neither uses the box can an element without a usable one still be filtered.
        const bool userSpace = AttrOr(doc_, filter, "filterUnits", "") == "userSpaceOnUse";
        const bool primitiveBox = AttrOr(doc_, filter, "primitiveUnits", "") == "objectBoundingBox";
        if ((!userSpace || primitiveBox) && !UsableBox()) return nullptr;
        auto value = std::make_shared<FilterValue>();
        // The default region reaches a tenth beyond the box on each side: a box at 100, 50 of 200
        // by 100 gives 80, 40 and 240 by 120.
        value->region = Region(filter, userSpace, {-0.1, -0.1, 1.2, 1.2});
        // Written as a negated comparison so that a NaN size is refused along with zero and
        // negative ones.
        if (!(value->region.w > 0) || !(value->region.h > 0)) return nullptr;
        std::unordered_map<std::string, int> named;
        for (std::uint32_t c = doc_.Node(filter).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling) {
            if (doc_.Node(c).isText || !doc_.IsSvg(c)) continue;
            FilterPrimitive p;
            // An unrecognised element is skipped before it takes an index, so "the previous
            // result" means the last primitive that was kept, not the previous sibling.
            if (!Primitive(c, primitiveBox, p)) continue;
            const int index = static_cast<int>(value->primitives.size());
            // Has to come before this primitive's own `result` is recorded below. That way an
            // input can point only to an earlier index, the chain has no cycles and it can be run
            // from front to back.
            ResolveInputs(c, index, named, p);
            p.subregion = Subregion(c, primitiveBox, value->region);
            // The colour space comes from the primitive's own style, so primitives of one filter
            // may differ in it.
            const Style style = s_.style(c);
            p.linearRGB = style.linearFilters;
            value->primitives.push_back(std::move(p));
            // A repeated name overwrites the older index, so later primitives see the latest
            // result of that name while inputs already resolved keep the one they had.
            if (const std::string* result = doc_.Attr(c, "result")) named[std::string(TrimSpace(*result))] = index;
            if (value->primitives.size() >= 256) break; // a chain longer than that is no picture
        }
        if (value->primitives.empty()) return nullptr;
        return value;
    }

    // One CSS filter function; null when it is invalid (which disables the whole list).
    std::shared_ptr<const FilterValue> Function(std::string_view name, std::string_view args) {
        auto value = std::make_shared<FilterValue>();
        FilterPrimitive p;
        p.linearRGB = false; // the functions are defined in sRGB
        std::vector<std::string_view> parts = Split(args);
        // Reads the first argument: "50%" gives 0.5 and "0.5" the same, because ReadNumber moves
        // `t` past the number and leaves the percent sign in front. No argument gives the default;
        // an unreadable one gives NaN, which the checks further down turn into a null filter.
        auto amount = [&](double otherwise) {
            if (parts.empty()) return otherwise;
            std::string_view t = parts[0];
            const std::optional<double> n = ReadNumber(t);
            if (!n) return std::nan("");
            return !t.empty() && t.front() == '%' ? *n / 100 : *n;
        };
        double margin = 0;
        if (name == "blur") {
            const double sigma = parts.empty() ? 0 : LengthOf(parts[0]);
            // Rejects a negative deviation and also the NaN that LengthOf returns for a percentage
            // or an unreadable length.
            if (!(sigma >= 0)) return nullptr;
            p.params = BlurParams{sigma, sigma};
            // Three deviations hold nearly all of a Gaussian's weight, so the region is widened by
            // that much to keep the soft edge from being cut.
            margin = 3 * sigma;
        } else if (name == "drop-shadow") {
            DropShadowParams d{0, 0, 0, 0, Color{0, 0, 0, 255}};
            std::vector<double> lengths;
            bool colour = false;
            // A part that parses as a colour is taken as one, anything else must be a length, so
            // the colour may stand before or after the lengths. The lengths keep their order: x
            // offset, y offset, then an optional blur.
            for (std::string_view part : parts) {
                if (const auto c = ParseColor(part)) {
                    d.color = *c;
                    colour = true;
                } else {
                    const double l = LengthOf(part);
                    if (!std::isfinite(l)) return nullptr;
                    lengths.push_back(l);
                }
            }
            if (lengths.size() < 2 || lengths.size() > 3) return nullptr;
            if (!colour) d.color = s_.currentColor;
            d.dx = lengths[0], d.dy = lengths[1];
            d.sx = d.sy = lengths.size() == 3 ? lengths[2] : 0;
            if (d.sx < 0) return nullptr;
            p.params = d;
            // One margin serves all four sides, so it takes the offsets by size and not by sign:
            // offsets 4 and -2 with a deviation of 3 give 4 + 2 + 9 = 15.
            margin = std::fabs(d.dx) + std::fabs(d.dy) + 3 * d.sx;
        } else if (name == "grayscale") {
            static constexpr double full[9] = {0.2126, 0.7152, 0.0722, 0.2126, 0.7152, 0.0722, 0.2126, 0.7152, 0.0722};
            p.params = ColorMatrixParams{Mixed(full, amount(1))};
        } else if (name == "sepia") {
            static constexpr double full[9] = {0.393, 0.769, 0.189, 0.349, 0.686, 0.168, 0.272, 0.534, 0.131};
            p.params = ColorMatrixParams{Mixed(full, amount(1))};
        } else if (name == "saturate") {
            p.params = ColorMatrixParams{Saturate(amount(1))};
        } else if (name == "hue-rotate") {
            double degrees = 0;
            if (!parts.empty()) {
                const std::optional<double> angle = ParseAngle(parts[0]);
                if (!angle) return nullptr;
                degrees = *angle;
            }
            p.params = ColorMatrixParams{HueRotate(degrees)};
        } else if (name == "invert" || name == "opacity" || name == "brightness" || name == "contrast") {
            const double a = amount(1);
            ComponentTransferParams t;
            using Type = TransferFunction::Type;
            if (name == "invert") {
                // A two-entry table is a straight line from its first value at input 0 to its
                // second at input 1. An amount of 1 gives {1, 0}, a full inversion, and 0.5 gives
                // {0.5, 0.5}, a flat mid grey.
                const double v = std::clamp(a, 0.0, 1.0);
                for (int k = 0; k < 3; ++k) t.funcs[k] = {Type::Table, {v, 1 - v}};
            } else if (name == "opacity") {
                // Index 3 is the alpha function; the colour functions are left at their defaults.
                // The table {0, a} scales alpha by the amount.
                t.funcs[3] = {Type::Table, {0, std::clamp(a, 0.0, 1.0)}};
            } else {
                for (int k = 0; k < 3; ++k) {
                    t.funcs[k].type = Type::Linear;
                    t.funcs[k].slope = a;
                    // The intercept makes contrast pivot on mid grey: an amount of 2 gives slope 2
                    // and intercept -0.5, so 0.5 stays 0.5 while 0.75 becomes 1. Brightness has no
                    // intercept and so pivots on black.
                    t.funcs[k].intercept = name == "contrast" ? 0.5 - 0.5 * a : 0;
                }
            }
            p.params = t;
        } else {
            return nullptr;
        }
        // Every amount has to be a number (and none of them negative).
        if (const auto* m = std::get_if<ColorMatrixParams>(&p.params))
            for (double v : m->m)
                if (!std::isfinite(v)) return nullptr;
        // Looking at the last table entry is enough: the tables built above are {v, 1 - v} and {0,
        // a}, and a NaN amount shows up there in both. The slope test refuses negative brightness
        // and contrast, whereas invert and opacity have already clamped theirs to 0.
        if (const auto* t = std::get_if<ComponentTransferParams>(&p.params))
            for (const TransferFunction& f : t->funcs)
                if (!std::isfinite(f.slope) || (!f.table.empty() && !std::isfinite(f.table.back())) || f.slope < 0) return nullptr;
        // The region: the bounding box, widened by what a blur or a shadow reaches.
        Rect base = UsableBox() ? box_ : Rect{0, 0, s_.viewportWidth, s_.viewportHeight};
        // A blur with deviation 5 on a box 100 wide gives a region 130 wide that starts 15 to the
        // left. Where there is no usable box the viewport takes its place, so unlike a filter
        // element a function still resolves.
        value->region = {base.x - margin, base.y - margin, base.w + 2 * margin, base.h + 2 * margin};
        p.inputs = {FilterInput{}};
        p.subregion = value->region;
        value->primitives.push_back(std::move(p));
        return value;
    }

private:
    bool UsableBox() const { return hasBox_ && box_.w > 0 && box_.h > 0; }

    // Percentages are refused because these functions have nothing to measure them against. NaN is
    // the failure value, and callers have to test for it in a way that NaN fails.
    double LengthOf(std::string_view text) const {
        const std::optional<Length> l = ParseLength(text);
        if (!l || l->unit == Unit::Percent) return std::nan("");
        return ToUserUnits(*l, 0, 16);
    }

    // Arguments split at commas and at white space outside parentheses.
    static std::vector<std::string_view> Split(std::string_view args) {
        std::vector<std::string_view> parts;
        int depth = 0;
        std::size_t start = 0;
        // Runs one step past the end and treats that position as a space, so the last argument is
        // flushed by the same branch as the others. Runs of separators yield no empty parts: in
        // "2, 3" the space after the comma finds `i` equal to `start`. The parts are views into
        // `args`.
        for (std::size_t i = 0; i <= args.size(); ++i) {
            const char c = i < args.size() ? args[i] : ' ';
            if (c == '(') ++depth;
            if (c == ')') --depth;
            if (depth == 0 && (c == ' ' || c == ',' || c == '\t' || c == '\n')) {
                if (i > start) parts.push_back(args.substr(start, i - start));
                start = i + 1;
            }
        }
        return parts;
    }

    // A coordinate in the filter's units: a fraction (or percentage) of the bounding box, or a
    // user-space length (a percentage of the viewport).
    double Coordinate(std::uint32_t node, std::string_view name, bool userSpace, double fallback, bool horizontal, bool size) const {
        // The fallback is already in user space and is returned as it is, so it must not be given
        // as a fraction.
        const std::string* v = doc_.Attr(node, name);
        if (!v) return fallback;
        const std::optional<Length> l = ParseLength(*v);
        if (!l) return fallback;
        if (userSpace) return ToUserUnits(*l, horizontal ? s_.viewportWidth : s_.viewportHeight, 16);
        const double f = l->unit == Unit::Percent ? l->value / 100 : l->value;
        const double extent = horizontal ? box_.w : box_.h;
        // A position is offset by the box's origin and a size is not: with a box at x = 100 and
        // 200 wide, 25% or 0.25 gives 150 as an x but 50 as a width.
        return size ? f * extent : (horizontal ? box_.x : box_.y) + f * extent;
    }

    // The defaults are turned into user space first, against the viewport or the box as the units
    // demand, and each attribute that can be read then replaces its own default. In user space
    // units a viewport 400 wide gives a default x of -40 and a width of 480.
    Rect Region(std::uint32_t filter, bool userSpace, const Rect& fractions) const {
        const double vw = s_.viewportWidth, vh = s_.viewportHeight;
        const Rect fallback = userSpace ? Rect{fractions.x * vw, fractions.y * vh, fractions.w * vw, fractions.h * vh}
                                        : Rect{box_.x + fractions.x * box_.w, box_.y + fractions.y * box_.h, fractions.w * box_.w,
                                               fractions.h * box_.h};
        return {Coordinate(filter, "x", userSpace, fallback.x, true, false), Coordinate(filter, "y", userSpace, fallback.y, false, false),
                Coordinate(filter, "width", userSpace, fallback.w, true, true),
                Coordinate(filter, "height", userSpace, fallback.h, false, true)};
    }

    // Each missing coordinate falls back to that of the given region by itself, so a primitive
    // with only a width still starts at the region's left edge. The result is not clipped to the
    // region here.
    Rect Subregion(std::uint32_t node, bool primitiveBox, const Rect& region) const {
        Rect r{Coordinate(node, "x", !primitiveBox, region.x, true, false), Coordinate(node, "y", !primitiveBox, region.y, false, false),
               Coordinate(node, "width", !primitiveBox, region.w, true, true),
               Coordinate(node, "height", !primitiveBox, region.h, false, true)};
        return r;
    }

    // A length of the primitive in user units: primitiveUnits objectBoundingBox makes it a
    // fraction of the box's width or height.
    double Scaled(double v, bool primitiveBox, bool horizontal) const {
        // With a box of 200 by 100, a value of 0.1 becomes 20 horizontally and 10 vertically, so a
        // single deviation can give an uneven blur. Element has made sure of a usable box before
        // `primitiveBox` can be true.
        return primitiveBox ? v * (horizontal ? box_.w : box_.h) : v;
    }

    // An absent or blank name means the previous result, or the source graphic for the first
    // primitive. The reserved words are tested before the named results, so a `result` called
    // SourceAlpha cannot hide the real one.
    FilterInput Input(std::string_view name, int index, const std::unordered_map<std::string, int>& named) const {
        const FilterInput previous{index == 0 ? FilterInput::SourceGraphic : index - 1};
        name = TrimSpace(name);
        if (name.empty()) return previous;
        if (name == "SourceGraphic") return {FilterInput::SourceGraphic};
        if (name == "SourceAlpha") return {FilterInput::SourceAlpha};
        // Inputs that are not drawn (the background, the paints) read as the source graphic.
        if (name == "BackgroundImage" || name == "BackgroundAlpha" || name == "FillPaint" || name == "StrokePaint")
            return {FilterInput::SourceGraphic};
        const auto found = named.find(std::string(name));
        return found != named.end() ? FilterInput{found->second} : previous; // an unknown result is the previous one
    }

    // Fills `p.inputs` in a fixed order: `in` first, then `in2` for the primitives that take two.
    // `index` must be the position this primitive is about to take.
    void ResolveInputs(std::uint32_t node, int index, const std::unordered_map<std::string, int>& named, FilterPrimitive& p) const {
        const std::string_view tag = doc_.Tag(node);
        auto in = [&](std::string_view attr) {
            const std::string* v = doc_.Attr(node, attr);
            return Input(v ? std::string_view(*v) : std::string_view(), index, named);
        };
        if (tag == "feMerge") {
            // Merge inputs keep document order, which is the order of the layers from bottom to
            // top. A merge without nodes ends up with no inputs.
            for (std::uint32_t c = doc_.Node(node).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling)
                if (!doc_.Node(c).isText && doc_.IsSvg(c) && doc_.Tag(c) == "feMergeNode") {
                    const std::string* v = doc_.Attr(c, "in");
                    p.inputs.push_back(Input(v ? std::string_view(*v) : std::string_view(), index, named));
                }
            return;
        }
        // These generate their own pixels, so the list stays empty and must not be indexed when
        // they are run.
        if (tag == "feFlood" || tag == "feImage" || tag == "feTurbulence") return;
        p.inputs.push_back(in("in"));
        if (tag == "feComposite" || tag == "feBlend" || tag == "feDisplacementMap") p.inputs.push_back(in("in2"));
    }

    // Multiplies the colour's own alpha by the opacity, so 128 at 0.5 gives 64. The clamp keeps
    // the product within a byte.
    static Color WithOpacity(Color c, double opacity) {
        c.a = static_cast<std::uint8_t>(std::lround(c.a * std::clamp(opacity, 0.0, 1.0)));
        return c;
    }

    // Fills in the parameters for one element. False means the element is no known primitive and
    // takes no place in the chain; true with `inError` set means it is known but malformed and
    // keeps its index, so that inputs referring to it still resolve.
    bool Primitive(std::uint32_t node, bool box, FilterPrimitive& p) {
        const std::string_view tag = doc_.Tag(node);
        bool valid = true;
        if (tag == "feGaussianBlur") {
            const auto [sx, sy] = NumberPair(doc_, node, "stdDeviation", 0, valid);
            // A negative deviation disables the blur: the input passes through.
            p.params = BlurParams{std::max(0.0, Scaled(sx, box, true)), std::max(0.0, Scaled(sy, box, false))};
        } else if (tag == "feOffset") {
            p.params = OffsetParams{Scaled(NumberAttr(doc_, node, "dx", 0), box, true), Scaled(NumberAttr(doc_, node, "dy", 0), box, false)};
        } else if (tag == "feDropShadow") {
            const auto [sx, sy] = NumberPair(doc_, node, "stdDeviation", 2, valid);
            const Style style = s_.style(node);
            p.params = DropShadowParams{std::max(0.0, Scaled(sx, box, true)), std::max(0.0, Scaled(sy, box, false)),
                                        Scaled(NumberAttr(doc_, node, "dx", 2), box, true), Scaled(NumberAttr(doc_, node, "dy", 2), box, false),
                                        WithOpacity(style.floodColor, style.floodOpacity)};
            // Tests the raw values because the parameters above have already been clamped to 0. A
            // negative deviation is an error here, unlike in feGaussianBlur, where it only turns
            // off the blur on that axis.
            if (sx < 0 || sy < 0) p.inError = true;
        } else if (tag == "feFlood") {
            const Style style = s_.style(node);
            p.params = FloodParams{WithOpacity(style.floodColor, style.floodOpacity)};
        } else if (tag == "feColorMatrix") {
            ColorMatrixParams m{Identity()};
            const std::string_view type = AttrOr(doc_, node, "type", "matrix");
            const std::string* values = doc_.Attr(node, "values");
            const std::vector<double> list = values ? ParseNumberList(*values) : std::vector<double>{};
            if (type == "matrix") {
                // Any other count leaves the identity in place, so a malformed matrix passes its
                // input through instead of failing. The two types below do likewise with their
                // neutral defaults of 1 and 0.
                if (list.size() == 20) std::copy(list.begin(), list.end(), m.m.begin());
            } else if (type == "saturate") {
                m.m = Saturate(list.size() == 1 ? list[0] : 1);
            } else if (type == "hueRotate") {
                m.m = HueRotate(list.size() == 1 ? list[0] : 0);
            } else if (type == "luminanceToAlpha") {
                // Clearing the whole matrix drops colour and the incoming alpha; the three weights
                // then sit in the alpha row (15 to 17), so the output is black with the luminance
                // as its alpha. They sum to 1, so white becomes opaque.
                m.m = {};
                m.m[15] = 0.2125, m.m[16] = 0.7154, m.m[17] = 0.0721;
            }
            p.params = m;
        } else if (tag == "feComponentTransfer") {
            ComponentTransferParams t;
            static constexpr std::string_view funcs[] = {"feFuncR", "feFuncG", "feFuncB", "feFuncA"};
            for (std::uint32_t c = doc_.Node(node).firstChild; c != XmlNode::None; c = doc_.Node(c).nextSibling) {
                if (doc_.Node(c).isText || !doc_.IsSvg(c)) continue;
                const auto k = std::find(std::begin(funcs), std::end(funcs), doc_.Tag(c)) - std::begin(funcs);
                // `find` returns the end for other elements, which makes the offset 4, one past
                // the last function.
                if (k >= 4) continue;
                TransferFunction& f = t.funcs[static_cast<std::size_t>(k)];
                // Starts afresh so that a second feFuncR replaces the first completely instead of
                // inheriting its table or type.
                f = {};
                const std::string_view type = AttrOr(doc_, c, "type", "");
                using Type = TransferFunction::Type;
                const std::string* tv = doc_.Attr(c, "tableValues");
                if (tv) f.table = ParseNumberList(*tv);
                if (type == "table") f.type = Type::Table;
                else if (type == "discrete") f.type = Type::Discrete;
                else if (type == "linear") f.type = Type::Linear;
                else if (type == "gamma") f.type = Type::Gamma;
                // The numbers are read whatever the type is, since which of them matter is settled
                // by `f.type`.
                f.slope = NumberAttr(doc_, c, "slope", 1);
                f.intercept = NumberAttr(doc_, c, "intercept", 0);
                f.amplitude = NumberAttr(doc_, c, "amplitude", 1);
                f.exponent = NumberAttr(doc_, c, "exponent", 1);
                f.offset = NumberAttr(doc_, c, "offset", 0);
            }
            p.params = t;
        } else if (tag == "feComposite") {
            CompositeParams c;
            const std::string_view op = AttrOr(doc_, node, "operator", "over");
            using Op = CompositeParams::Op;
            // An unknown operator ends at the last branch and acts as "over".
            c.op = op == "in" ? Op::In : op == "out" ? Op::Out : op == "atop" ? Op::Atop : op == "xor" ? Op::Xor : op == "arithmetic" ? Op::Arithmetic : Op::Over;
            c.k1 = NumberAttr(doc_, node, "k1", 0), c.k2 = NumberAttr(doc_, node, "k2", 0);
            c.k3 = NumberAttr(doc_, node, "k3", 0), c.k4 = NumberAttr(doc_, node, "k4", 0);
            p.params = c;
        } else if (tag == "feMerge") {
            p.params = MergeParams{};
        } else if (tag == "feBlend") {
            p.params = BlendParams{ParseBlendMode(AttrOr(doc_, node, "mode", "normal")).value_or(BlendMode::Normal)};
        } else if (tag == "feMorphology") {
            const auto [rx, ry] = NumberPair(doc_, node, "radius", 0, valid);
            p.params = MorphologyParams{AttrOr(doc_, node, "operator", "erode") == "dilate", Scaled(rx, box, true), Scaled(ry, box, false)};
            if (rx < 0 || ry < 0) p.inError = true;
        } else if (tag == "feConvolveMatrix") {
            p.params = Convolve(node, p.inError);
        } else if (tag == "feTile") {
            p.params = TileParams{};
        } else if (tag == "feImage") {
            p.params = Image(node, box);
        } else if (tag == "feTurbulence") {
            TurbulenceParams t;
            const auto [fx, fy] = NumberPair(doc_, node, "baseFrequency", 0, valid);
            t.baseX = fx, t.baseY = fy;
            if (fx < 0 || fy < 0) p.inError = true;
            // Clamped while still a double, so a huge value cannot overflow the cast and the
            // number of noise layers stays bounded. A fraction is cut off: 2.7 gives 2.
            t.octaves = static_cast<int>(std::clamp(NumberAttr(doc_, node, "numOctaves", 1), 0.0, 24.0));
            t.seed = NumberAttr(doc_, node, "seed", 0);
            t.stitch = AttrOr(doc_, node, "stitchTiles", "noStitch") == "stitch";
            t.fractalNoise = AttrOr(doc_, node, "type", "turbulence") == "fractalNoise";
            p.params = t;
        } else if (tag == "feDisplacementMap") {
            DisplacementParams d;
            // One scale serves both directions, and in box units it is taken from the width.
            d.scale = Scaled(NumberAttr(doc_, node, "scale", 0), box, true);
            auto channel = [&](std::string_view name) {
                const std::string_view v = AttrOr(doc_, node, name, "A");
                // Channels are numbered 0 to 3 in R, G, B, A order; a missing or unknown selector
                // gives alpha.
                return v == "R" ? 0 : v == "G" ? 1 : v == "B" ? 2 : 3;
            };
            d.xChannel = channel("xChannelSelector");
            d.yChannel = channel("yChannelSelector");
            p.params = d;
        } else if (tag == "feDiffuseLighting" || tag == "feSpecularLighting") {
            LightingParams l;
            l.specular = tag == "feSpecularLighting";
            l.surfaceScale = NumberAttr(doc_, node, "surfaceScale", 1);
            l.constant = NumberAttr(doc_, node, l.specular ? "specularConstant" : "diffuseConstant", 1);
            l.exponent = NumberAttr(doc_, node, "specularExponent", 1);
            // The range applies to specular lighting only; a diffuse light may carry any exponent
            // without being an error.
            if (l.specular && !(l.exponent >= 1 && l.exponent <= 128)) p.inError = true;
            if (l.constant < 0) p.inError = true;
            const Style style = s_.style(node);
            l.color = style.lightingColor;
            bool light = false;
            // Stops at the first child that Light accepts, so further light sources are ignored
            // and other children, such as descriptions, are passed over. Lighting without a source
            // is an error.
            for (std::uint32_t c = doc_.Node(node).firstChild; c != XmlNode::None && !light; c = doc_.Node(c).nextSibling)
                if (!doc_.Node(c).isText && doc_.IsSvg(c)) light = Light(c, box, l.light);
            if (!light) p.inError = true;
            p.params = l;
        } else {
            return false;
        }
        if (!valid) p.inError = true;
        return true;
    }

    // Reports trouble through `inError` and may then return a partly filled kernel, so the
    // parameters are to be used only when the flag is clear.
    ConvolveParams Convolve(std::uint32_t node, bool& inError) const {
        ConvolveParams c;
        bool valid = true;
        const auto [ox, oy] = NumberPair(doc_, node, "order", 3, valid);
        // Orders beyond 64 make kernels of more than 4096 cells: none of those are drawings.
        if (!(ox >= 1 && oy >= 1 && ox <= 64 && oy <= 64) || ox != std::floor(ox) || oy != std::floor(oy)) {
            inError = true;
            return c;
        }
        c.orderX = static_cast<int>(ox), c.orderY = static_cast<int>(oy);
        const std::string* km = doc_.Attr(node, "kernelMatrix");
        c.kernel = km ? ParseNumberList(*km) : std::vector<double>{};
        // The orders are known to be whole numbers from 1 to 64 here, so the product is at most
        // 4096. The count must match exactly: an order of "3 2" needs six values.
        if (c.kernel.size() != static_cast<std::size_t>(c.orderX) * c.orderY) {
            inError = true;
            return c;
        }
        double sum = 0;
        for (double k : c.kernel) sum += k;
        // The default divisor is the kernel's sum, which keeps flat areas at their brightness.
        // Edge kernels such as -1, 0, 1 sum to 0 and use 1 instead, and so does an explicit 0, so
        // the divisor is never zero.
        c.divisor = NumberAttr(doc_, node, "divisor", sum == 0 ? 1 : sum);
        if (c.divisor == 0) c.divisor = 1;
        c.bias = NumberAttr(doc_, node, "bias", 0);
        // The default target is the middle cell: 1 for an order of 3, and 2 for an order of 4.
        const double tx = NumberAttr(doc_, node, "targetX", std::floor(c.orderX / 2.0));
        const double ty = NumberAttr(doc_, node, "targetY", std::floor(c.orderY / 2.0));
        // Checked before the cast, so the stored target is a valid cell index; a fractional target
        // such as 1.9 passes and is cut to 1.
        if (!(tx >= 0 && tx < c.orderX && ty >= 0 && ty < c.orderY)) {
            inError = true;
            return c;
        }
        c.targetX = static_cast<int>(tx), c.targetY = static_cast<int>(ty);
        const std::string_view edge = AttrOr(doc_, node, "edgeMode", "duplicate");
        c.edge = edge == "wrap" ? ConvolveParams::Edge::Wrap : edge == "none" ? ConvolveParams::Edge::None : ConvolveParams::Edge::Duplicate;
        c.preserveAlpha = AttrOr(doc_, node, "preserveAlpha", "false") == "true";
        if (!valid) inError = true;
        return c;
    }

    bool Light(std::uint32_t node, bool box, LightSource& l) const {
        const std::string_view tag = doc_.Tag(node);
        auto x = [&](std::string_view name) { return box ? box_.x + NumberAttr(doc_, node, name, 0) * box_.w : NumberAttr(doc_, node, name, 0); };
        auto y = [&](std::string_view name) { return box ? box_.y + NumberAttr(doc_, node, name, 0) * box_.h : NumberAttr(doc_, node, name, 0); };
        auto z = [&](std::string_view name) {
            // Depth has no side of the box to refer to, so box units scale it by the box's
            // diagonal over the square root of 2: a box of 70 by 10 gives sqrt((4900 + 100) / 2) =
            // 50. No origin is added, as the box lies at depth 0.
            const double d = std::sqrt((box_.w * box_.w + box_.h * box_.h) / 2);
            return box ? NumberAttr(doc_, node, name, 0) * d : NumberAttr(doc_, node, name, 0);
        };
        if (tag == "feDistantLight") {
            l.kind = LightSource::Kind::Distant;
            l.azimuth = NumberAttr(doc_, node, "azimuth", 0);
            l.elevation = NumberAttr(doc_, node, "elevation", 0);
        } else if (tag == "fePointLight" || tag == "feSpotLight") {
            l.kind = tag == "fePointLight" ? LightSource::Kind::Point : LightSource::Kind::Spot;
            l.x = x("x"), l.y = y("y"), l.z = z("z");
            l.px = x("pointsAtX"), l.py = y("pointsAtY"), l.pz = z("pointsAtZ");
            l.specularExponent = NumberAttr(doc_, node, "specularExponent", 1);
            // Assigned only when the attribute exists, so that an absent angle leaves the field at
            // its default; one that is present but unreadable gives 90.
            if (Has(doc_, node, "limitingConeAngle")) l.limitingConeAngle = NumberAttr(doc_, node, "limitingConeAngle", 90);
        } else {
            return false;
        }
        return true;
    }

    // Returns empty parameters whenever the target or picture can't be had; that does not mark the
    // primitive as an error. A reference starting with '#' is looked up in the document, anything
    // else is asked of the picture source.
    ImageParams Image(std::uint32_t node, bool box) const {
        ImageParams params;
        const std::string* href = doc_.Attr(node, "href");
        if (!href) return params;
        const std::string_view h = TrimSpace(*href);
        if (!h.empty() && h.front() == '#') {
            const std::optional<std::uint32_t> target = doc_.Find(UrlFragment(h, true));
            if (!target) return params;
            auto content = s_.element(*target);
            if (!content) return params;
            // Drawn where the element stands, inside the primitive's subregion.
            params.content = std::move(content);
            return params;
        }
        const std::shared_ptr<const Canvas> picture = s_.picture(h);
        if (!picture) return params;
        RenderImage image;
        const Rect sub = Subregion(node, box, {});
        const std::string* par = doc_.Attr(node, "preserveAspectRatio");
        const AspectRatio ratio = ParseAspectRatio(par ? *par : "");
        // Without a subregion of its own the picture takes its own size at the origin of the region.
        const double w = Has(doc_, node, "width") ? sub.w : picture->width, hh = Has(doc_, node, "height") ? sub.h : picture->height;
        // A picture can't be fitted into an empty area, so a zero, negative or NaN size leaves the
        // image without content.
        if (!(w > 0) || !(hh > 0)) return params;
        image.place = Transform::Translate(sub.x, sub.y) * ViewBoxTransform({0, 0, 1.0 * picture->width, 1.0 * picture->height}, ratio, w, hh);
        // With "slice" the picture is scaled to cover the area and spills over on one axis: 200 by
        // 100 into 50 by 50 becomes 100 by 50. The view cuts off the excess.
        if (ratio.slice) image.view = Rect{sub.x, sub.y, w, hh};
        image.picture = picture;
        // Wrapping the picture in a group gives it the same form as a referenced element, so both
        // kinds of content are drawn by one path.
        auto group = std::make_shared<RenderGroup>();
        group->children.push_back(RenderNode{std::move(image)});
        params.content = std::move(group);
        return params;
    }

    const FilterSources& s_;
    const SvgDocument& doc_;
    Rect box_;
    bool hasBox_;
};

} // namespace

// Appends one value per list entry, in the order they apply. On false, `out` may already hold the
// entries before the failing one, so the caller must discard it. An empty value returns true and
// adds nothing.
bool ResolveFilters(const FilterSources& sources, std::string_view value, const Rect& box, bool hasBox,
                    std::vector<std::shared_ptr<const FilterValue>>& out) {
    FilterResolver resolver(sources, box, hasBox);
    std::string_view rest = TrimSpace(value);
    while (!rest.empty()) {
        const std::size_t open = rest.find('(');
        if (open == std::string_view::npos) return false;
        const std::size_t close = rest.find(')', open);
        if (close == std::string_view::npos) return false;
        const std::string_view name = TrimSpace(rest.substr(0, open));
        const std::string_view args = TrimSpace(rest.substr(open + 1, close - open - 1));
        std::shared_ptr<const FilterValue> filter;
        if (name == "url") {
            const std::optional<std::uint32_t> node = sources.doc.Find(UrlFragment(rest.substr(0, close + 1)));
            // A reference that is missing or names something other than a filter element fails the
            // whole list instead of being skipped.
            if (!node || !sources.doc.IsSvg(*node) || sources.doc.Tag(*node) != "filter") return false;
            filter = resolver.Element(*node);
        } else {
            filter = resolver.Function(name, args);
        }
        if (!filter) return false;
        out.push_back(std::move(filter));
        rest = TrimSpace(rest.substr(close + 1));
        // Tested after the push, so 64 entries pass and the 65th fails. Entries that were in `out`
        // before the call count too.
        if (out.size() > 64) return false;
    }
    return true;
}

} // namespace wk::qzic::svg
