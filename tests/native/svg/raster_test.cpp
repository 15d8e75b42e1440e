// The rasteriser against areas worked out by hand, the stroker and dasher against the lengths
// and areas of their outlines, and whole documents at the pixels where the answer is known.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "formats/svg/coverage_raster.h"
#include "formats/svg/stroke.h"
#include "formats/svg/svg_render.h"

namespace wk::qzic::svg {
namespace {

constexpr double Pi = 3.14159265358979323846;

// The polyline is marked closed, so callers list each corner once and don't repeat the first point
// at the end.
Polyline Polygon(std::initializer_list<Point> points) { return {std::vector<Point>(points), true}; }

// Sums the alpha bytes as fractions of a pixel, which gives the shape's area in square pixels.
// Where the coverage box lies does not matter, so shapes can be compared with their geometric area
// directly.
double CoveredArea(const Coverage& c) {
    double sum = 0;
    for (std::uint8_t a : c.alpha) sum += a / 255.0;
    return sum;
}

// The shape is an axis-aligned rectangle, so a pixel's coverage is its row's share times its
// column's share. Pixel (1, 0) is covered 0.5 * 0.75 = 0.375, stored as 96 of 255.
TEST(Rasteriser, PixelsGetTheAreaTheyHaveInside) {
    // A rectangle from x 1.25 to 3.5 and y 0.5 to 2: row 0 is half covered, row 1 fully; the
    // columns are covered 0.75, 1, 0.5.
    const Coverage c = Rasterise({Polygon({{1.25, 0.5}, {3.5, 0.5}, {3.5, 2}, {1.25, 2}})}, FillRule::NonZero, {0, 0, 5, 3});
    const double column[] = {0, 0.75, 1, 0.5, 0};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const double row = y == 0 ? 0.5 : y == 1 ? 1 : 0;
            // The returned box may be smaller than the one asked for. Pixels outside it are taken
            // as uncovered and At is not called for them.
            const bool inBox = x >= c.box.x0 && x < c.box.x1 && y >= c.box.y0 && y < c.box.y1;
            // Half an alpha level is the most that rounding to the nearest byte can add, so the
            // area itself has to be exact. The 1e-9 only absorbs floating-point noise.
            EXPECT_NEAR(inBox ? c.At(x, y) / 255.0 : 0.0, row * column[x], 0.5 / 255 + 1e-9) << x << "," << y;
        }
}

TEST(Rasteriser, DiagonalEdgesSplitPixelsByTheirArea) {
    // The triangle (0,0) (4,0) (0,4): pixels on the diagonal are half covered, those below it
    // full, the total is the triangle's area.
    const Coverage c = Rasterise({Polygon({{0, 0}, {4, 0}, {0, 4}})}, FillRule::NonZero, {0, 0, 4, 4});
    // The edge x + y = 4 runs from corner to corner through each pixel (i, 3 - i), so half of it
    // is inside. A half can't be stored exactly in 255 levels, hence the tolerance.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.At(i, 3 - i) / 255.0, 0.5, 0.01) << i;
    EXPECT_EQ(c.At(0, 0), 255);
    EXPECT_NEAR(CoveredArea(c), 8, 0.02);
}

// Each shape is rasterised into the same 40 x 40 box and only its total is compared. This catches
// errors in the fill rules and in clipping that single pixels might miss. The circles have
// fractional centres and radii, so their edges cross pixels at many different offsets.
TEST(Rasteriser, TotalCoverageIsTheShapesArea) {
    struct Case {
        const char* what;
        std::vector<Polyline> shape;
        FillRule rule;
        double area;
    };
    // Approximates a circle by 720 vertices. With reverse set the angle runs backwards, which
    // flips the sign of the winding and nothing else about the shape.
    auto circle = [](Point c, double r, bool reverse) {
        Polyline p;
        p.closed = true;
        for (int i = 0; i < 720; ++i) {
            const double a = 2 * Pi * (reverse ? -i : i) / 720;
            p.points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
        return p;
    };
    const double ring = Pi * (10.3 * 10.3 - 5.1 * 5.1);
    const double disc = Pi * 10.3 * 10.3;
    // In the hole of the ring both circles count. Even-odd sees two crossings and leaves it empty;
    // with opposite turns the winding is 1 - 1 = 0, also empty; with the same turn it is 2, so
    // non-zero fills it and the area is the whole disc. In the last case a 15 x 15 square starts
    // at -5, and only its 10 x 10 part inside the box counts.
    const Case cases[] = {
        {"disc", {circle({16.4, 15.7}, 10.3, false)}, FillRule::NonZero, disc},
        {"ring by even-odd", {circle({16.4, 15.7}, 10.3, false), circle({16.4, 15.7}, 5.1, false)}, FillRule::EvenOdd, ring},
        {"ring by winding", {circle({16.4, 15.7}, 10.3, false), circle({16.4, 15.7}, 5.1, true)}, FillRule::NonZero, ring},
        {"same turn, non-zero: no hole", {circle({16.4, 15.7}, 10.3, false), circle({16.4, 15.7}, 5.1, false)}, FillRule::NonZero, disc},
        {"clipped to the box", {Polygon({{-5, -5}, {10, -5}, {10, 10}, {-5, 10}})}, FillRule::NonZero, 100},
    };
    for (const Case& c : cases) {
        // Ring and disc are about 252 and 333 square pixels, so one percent is far too little to
        // confuse a filled hole with an empty one.
        const double tolerance = 0.01 * c.area; // the 720-gon is 0.001 % short of the circle
        EXPECT_NEAR(CoveredArea(Rasterise(c.shape, c.rule, {0, 0, 40, 40})), c.area, tolerance) << c.what;
    }
}

// One NaN coordinate empties the whole result rather than just its own edges. With finite but
// enormous coordinates the buffer must follow the requested box, 8 x 8 = 64 bytes, and not the
// extent of the shape.
TEST(Rasteriser, HostileCoordinatesDrawNothingOrStayInTheBox) {
    const Coverage nan = Rasterise({Polygon({{0, 0}, {NAN, 3}, {3, 3}})}, FillRule::NonZero, {0, 0, 10, 10});
    EXPECT_TRUE(nan.alpha.empty());
    const Coverage huge = Rasterise({Polygon({{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}})}, FillRule::NonZero, {0, 0, 8, 8});
    EXPECT_EQ(huge.box.Width(), 8);
    EXPECT_EQ(huge.alpha.size(), 64u);
}

// Measures an outline by filling it. The box reaches well past the shapes used here on every side,
// so no part is clipped from the total. Under the non-zero rule, overlapping pieces that turn the
// same way count once, so joins and caps are not added twice.
double OutlineArea(const std::vector<Polyline>& outline) {
    return CoveredArea(Rasterise(outline, FillRule::NonZero, {-100, -100, 200, 200}));
}

TEST(Stroker, OutlinesCoverTheStrokesArea) {
    const std::vector<Polyline> line{{{{10, 10}, {60, 10}}, false}};
    struct Case {
        const char* what;
        LineCap cap;
        double area;
    };
    // The line is 50 long and 4 wide, which makes 200 with butt ends. Square caps add half the
    // width, 2, at both ends, for 216. Round caps add two half discs of radius 2, together about
    // 12.6. The tolerance of 0.5 keeps the three results apart.
    const Case cases[] = {
        {"butt", LineCap::Butt, 50 * 4},
        {"square", LineCap::Square, 54 * 4},
        {"round", LineCap::Round, 50 * 4 + Pi * 4},
    };
    for (const Case& c : cases) {
        StrokeStyle s;
        s.width = 4;
        s.cap = c.cap;
        EXPECT_NEAR(OutlineArea(StrokeOutline(line, s, 0.05)), c.area, 0.5) << c.what;
    }
    // A closed square: the outline's area is the outer square less the inner one, corners mitred.
    StrokeStyle s;
    // A stroke of width 2 reaches 1 to either side of the path, so the 20 x 20 square grows to 22
    // and its hole shrinks to 18: 484 - 324 = 160. The join is not set here, so this also holds
    // the default style to mitred corners.
    s.width = 2;
    const std::vector<Polyline> square{{{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true}};
    EXPECT_NEAR(OutlineArea(StrokeOutline(square, s, 0.05)), 22 * 22 - 18 * 18, 0.5);
    // Four bevels take 2 from the 160, which is four times the tolerance, so a join that stayed
    // mitred would fail.
    s.join = LineJoin::Bevel; // each corner loses half of a 1 x 1 square
    EXPECT_NEAR(OutlineArea(StrokeOutline(square, s, 0.05)), 22 * 22 - 18 * 18 - 4 * 0.5, 0.5);
}

TEST(Stroker, DashesFollowThePattern) {
    const std::vector<Polyline> line{{{{0, 0}, {100, 0}}, false}};
    // The last argument caps the number of dashes. One period is 15 long, so dashes start at 0, 15
    // and so on up to 90, and the last one ends exactly with the line.
    const std::vector<Polyline> dashes = Dash(line, {10, 5}, 0, 1000);
    ASSERT_EQ(dashes.size(), 7u); // 0-10, 15-25, ..., 90-100
    EXPECT_DOUBLE_EQ(dashes[1].points.front().x, 15);
    EXPECT_DOUBLE_EQ(dashes[1].points.back().x, 25);
    // The first 10 units of the pattern are dash and the next 5 gap, so at 12 there are 3 units of
    // gap left and the first dash starts at x = 3.
    const std::vector<Polyline> shifted = Dash(line, {10, 5}, 12, 1000); // starts 12 into the pattern: in a gap
    EXPECT_DOUBLE_EQ(shifted.front().points.front().x, 3);
    // Without the cap, a period of 0.002 over 100 units would give 50,000 dashes.
    EXPECT_EQ(Dash(line, {0.001, 0.001}, 0, 50).size(), 50u); // bounded however fine the pattern
}

// Renders a document at its own size and returns the pixel (premultiplied B, G, R, A).
struct Rendered {
    Canvas canvas;
    // Packs the stored bytes B, G, R, A into 0xAARRGGBB, so expected values read like ARGB
    // colours: bytes 00 00 FF FF become 0xFFFF0000, opaque red. Alpha is widened before its shift
    // because 0xFF << 24 does not fit a signed int. The coordinates must lie inside the canvas.
    std::uint32_t At(int x, int y) const {
        const std::uint8_t* p = canvas.pixels.data() + (static_cast<std::size_t>(y) * canvas.width + x) * 4;
        return static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0] | static_cast<std::uint32_t>(p[3]) << 24;
    }
};

// Uses EXPECT and not ASSERT because ASSERT can't return from a function that has a result. The
// check before rendering is therefore needed: after a failed parse the canvas comes back undrawn
// and the caller's pixel comparison runs on it.
Rendered Render(const std::string& text, int w, int h) {
    Rendered r{Canvas(w, h)};
    const auto doc = ParseSvgDocument({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    EXPECT_TRUE(doc);
    if (doc) RenderDocument(*doc, w, h, r.canvas, {});
    return r;
}

TEST(Renderer, DocumentsDrawWhereTheySay) {
    struct Case {
        const char* what;
        std::string doc;
        int x, y;
        // Colours are premultiplied: white at half opacity is 0x80808080, not 0x80FFFFFF. Zero
        // means that nothing was drawn there.
        std::uint32_t argb;
    };
    const std::string head = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='20' height='20'>";
    // Pixels are chosen where a wrong rule changes the answer. Group opacity applied to each
    // rectangle would give 0xBF, not 0x80. At (6, 6) the stroke, from 2 to 8, overlaps the fill,
    // so the usual paint order would give blue. The reversed start marker extends left of x = 10
    // and covers (5, 10); unreversed it would lie to the right. A quarter turn points the marker
    // down from y = 5 to 13, reaching (10, 11). Multiply inside the isolated group finds an empty
    // backdrop, so green stays green instead of turning black.
    const Case cases[] = {
        {"rect", head + "<rect x='5' y='5' width='10' height='10' fill='#f00'/></svg>", 10, 10, 0xFFFF0000},
        {"outside the rect", head + "<rect x='5' y='5' width='10' height='10' fill='#f00'/></svg>", 2, 2, 0},
        {"transform", head + "<g transform='translate(10 0)'><rect width='5' height='5' fill='#00f'/></g></svg>", 12, 2, 0xFF0000FF},
        {"group opacity", head + "<g opacity='0.5'><rect width='20' height='20' fill='#fff'/><rect width='20' height='20' fill='#fff'/></g></svg>", 10, 10, 0x80808080},
        {"clip", head + "<clipPath id='c'><rect width='10' height='20'/></clipPath><rect width='20' height='20' fill='#0f0' clip-path='url(#c)'/></svg>", 15, 10, 0},
        {"inside the clip", head + "<clipPath id='c'><rect width='10' height='20'/></clipPath><rect width='20' height='20' fill='#0f0' clip-path='url(#c)'/></svg>", 5, 10, 0xFF00FF00},
        {"clip percentages of the viewport", head + "<clipPath id='c'><rect width='50%' height='100%'/></clipPath><rect width='20' height='20' fill='#0f0' clip-path='url(#c)'/></svg>", 15, 10, 0},
        {"mask region of the viewport", head + "<mask id='m' maskUnits='userSpaceOnUse' width='50%' height='100%'><rect width='20' height='20' fill='#fff'/></mask><rect width='20' height='20' fill='#f00' mask='url(#m)'/></svg>", 15, 5, 0},
        {"missing clip is ignored", head + "<rect width='20' height='20' fill='#0f0' clip-path='url(#none)'/></svg>", 5, 10, 0xFF00FF00},
        {"missing mask is ignored", head + "<rect width='20' height='20' fill='#0f0' mask='url(#none)'/></svg>", 5, 10, 0xFF00FF00},
        {"clip of another kind hides", head + "<rect id='r' width='20' height='20' fill='#0f0' clip-path='url(#r)'/></svg>", 5, 10, 0},
        {"missing filter hides", head + "<rect width='20' height='20' fill='#0f0' filter='url(#none)'/></svg>", 5, 10, 0},
        {"pattern fill-opacity", head + "<pattern id='p' width='20' height='20' patternUnits='userSpaceOnUse'><rect width='20' height='20' fill='#fff'/></pattern><rect width='20' height='20' fill='url(#p)' fill-opacity='0.5'/></svg>", 5, 10, 0x80808080},
        {"mask", head + "<mask id='m'><rect width='20' height='20' fill='#fff'/></mask><rect width='20' height='20' fill='#f00' mask='url(#m)'/></svg>", 5, 5, 0xFFFF0000},
        {"gradient", head + "<linearGradient id='g'><stop offset='0' stop-color='#000'/><stop offset='1' stop-color='#fff'/></linearGradient><rect width='20' height='20' fill='url(#g)'/></svg>", 10, 10, 0xFF868686}, // t = 10.5 / 20,
        {"use", head + "<defs><rect id='r' width='4' height='4' fill='#f0f'/></defs><use xlink:href='#r' x='15' y='15'/></svg>", 17, 17, 0xFFFF00FF},
        {"use of itself", head + "<g id='loop'><use href='#loop'/><rect width='4' height='4'/></g></svg>", 1, 1, 0xFF000000},
        {"stroke", head + "<line x1='0' y1='10' x2='20' y2='10' stroke='#00f' stroke-width='4'/></svg>", 10, 9, 0xFF0000FF},
        {"viewBox", "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20' viewBox='0 0 2 2'><rect x='1' y='1' width='1' height='1' fill='#f00'/></svg>", 15, 15, 0xFFFF0000},
        {"display none", head + "<g display='none'><rect width='20' height='20'/></g></svg>", 10, 10, 0},
        {"prefixed SVG namespace", "<s:svg xmlns:s='http://www.w3.org/2000/svg' width='20' height='20'><s:rect width='20' height='20' fill='#f00'/></s:svg>", 10, 10, 0xFFFF0000},
        {"foreign namespace not drawn", head + "<x:rect xmlns:x='urn:other' width='20' height='20'/><rect xmlns='urn:other' width='20' height='20'/></svg>", 10, 10, 0},
        {"context-fill through use", head + "<defs><rect id='u' width='20' height='20' fill='context-fill'/></defs><use href='#u' fill='#0f0'/></svg>", 10, 10, 0xFF00FF00},
        {"context-stroke in a marker", head + "<marker id='m' markerWidth='8' markerHeight='8' refX='4' refY='4' markerUnits='userSpaceOnUse'><rect width='8' height='8' fill='context-stroke'/></marker><path d='M10 10 L19 10' stroke='#00f' marker-start='url(#m)'/></svg>", 7, 7, 0xFF0000FF},
        {"auto-start-reverse", head + "<marker id='m' markerWidth='8' markerHeight='4' refY='2' orient='auto-start-reverse' markerUnits='userSpaceOnUse'><rect width='8' height='4' fill='#f00'/></marker><path d='M10 10 L19 10' marker-start='url(#m)'/></svg>", 5, 10, 0xFFFF0000},
        {"marker angle in turns", head + "<marker id='m' markerWidth='8' markerHeight='4' refY='2' orient='0.25turn' markerUnits='userSpaceOnUse'><rect width='8' height='4' fill='#f00'/></marker><path d='M10 5 L19 5' marker-start='url(#m)'/></svg>", 10, 11, 0xFFFF0000},
        {"paint-order stroke first", head + "<rect x='5' y='5' width='10' height='10' fill='#0f0' stroke='#00f' stroke-width='6' paint-order='stroke'/></svg>", 6, 6, 0xFF00FF00},
        {"mask-type alpha", head + "<mask id='m' mask-type='alpha'><rect width='20' height='20' fill='#000'/></mask><rect width='20' height='20' fill='#f00' mask='url(#m)'/></svg>", 5, 5, 0xFFFF0000},
        {"mask inside itself left out", head + "<mask id='m' mask='url(#m)'><rect width='20' height='20' fill='#fff'/></mask><rect width='20' height='20' fill='#f00' mask='url(#m)'/></svg>", 5, 5, 0xFFFF0000},
        {"mix-blend-mode multiply", head + "<rect width='20' height='20' fill='#f00'/><rect width='20' height='20' fill='#0f0' style='mix-blend-mode:multiply'/></svg>", 10, 10, 0xFF000000},
        {"mix-blend-mode screen", head + "<rect width='20' height='20' fill='#f00'/><rect width='20' height='20' fill='#0f0' style='mix-blend-mode:screen'/></svg>", 10, 10, 0xFFFFFF00},
        {"isolated group blends inside", head + "<rect width='20' height='20' fill='#f00'/><g style='isolation:isolate'><rect width='20' height='20' fill='#0f0' style='mix-blend-mode:multiply'/></g></svg>", 10, 10, 0xFF00FF00},
        {"feFlood over the filter region", head + "<filter id='f' filterUnits='userSpaceOnUse' x='0' y='0' width='10' height='20'><feFlood flood-color='#00f'/></filter><rect width='1' height='1' filter='url(#f)'/></svg>", 5, 10, 0xFF0000FF},
        {"feFlood outside the filter region", head + "<filter id='f' filterUnits='userSpaceOnUse' x='0' y='0' width='10' height='20'><feFlood flood-color='#00f'/></filter><rect width='1' height='1' filter='url(#f)'/></svg>", 15, 10, 0},
        {"feOffset", head + "<filter id='f' filterUnits='userSpaceOnUse' x='0' y='0' width='20' height='20'><feOffset dx='10'/></filter><rect width='10' height='20' fill='#f00' filter='url(#f)'/></svg>", 15, 10, 0xFFFF0000},
        {"result chain", head + "<filter id='f' filterUnits='userSpaceOnUse' x='0' y='0' width='20' height='20'><feFlood flood-color='#0f0' result='g'/><feOffset in='SourceGraphic' dx='10'/><feMerge><feMergeNode in='g'/><feMergeNode/></feMerge></filter><rect width='10' height='20' fill='#f00' filter='url(#f)'/></svg>", 5, 10, 0xFF00FF00},
        {"empty filter hides", head + "<filter id='f'/><rect width='20' height='20' fill='#f00' filter='url(#f)'/></svg>", 10, 10, 0},
        {"CSS invert()", head + "<rect width='20' height='20' fill='#f00' style='filter:invert(1)'/></svg>", 10, 10, 0xFF00FFFF},
        {"external image ignored", head + "<image href='file:///etc/passwd' width='20' height='20'/></svg>", 10, 10, 0},
    };
    for (const Case& c : cases) {
        const Rendered r = Render(c.doc, 20, 20);
        // The channels are compared one by one, because a difference of a single level in alpha or
        // red would look enormous in the packed value.
        const std::uint32_t got = r.At(c.x, c.y);
        // Gradients and halves round within a level or two.
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(c.argb >> shift & 0xFF), 2)
                << c.what << std::hex << " got " << got;
    }
}

TEST(Renderer, UseExpansionIsBounded) {
    // Ten levels of ten uses each would be 10^10 rectangles.
    std::string doc = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><defs><rect id='l0' width='1' height='1'/>";
    // Each group uses the one before it ten times, so the text grows by ten elements a level while
    // the drawn count grows tenfold. The groups sit inside defs and draw nothing until the single
    // use of l10 after them.
    for (int level = 1; level <= 10; ++level) {
        doc += "<g id='l" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i) doc += "<use href='#l" + std::to_string(level - 1) + "'/>";
        doc += "</g>";
    }
    doc += "</defs><use href='#l10'/></svg>";
    const auto parsed = ParseSvgDocument({reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()});
    ASSERT_TRUE(parsed);
    Canvas canvas(10, 10);
    RenderServices services;
    // A hundred thousand elements is far below the full expansion, yet enough to reach the
    // innermost rectangles.
    services.limits.maxDrawnElements = 100'000;
    RenderDocument(*parsed, 10, 10, canvas, services); // returns: the element budget ends it
    // This is the alpha of pixel (0, 0). It shows that what was drawn before the budget ran out
    // stays on the canvas.
    EXPECT_EQ(canvas.pixels[3], 255);
}

} // namespace
} // namespace wk::qzic::svg

namespace wk::qzic::svg {
namespace {

TEST(Renderer, PixelWorkIsBounded) {
    // A thousand rectangles over the whole canvas; the budget holds 10 of them, so the last one
    // drawn is the tenth (green), not the thousandth (blue).
    std::string doc = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>";
    // Index 9 is the tenth rectangle, the only green one. All cover the same pixels, so the final
    // colour tells which was drawn last.
    for (int i = 0; i < 1000; ++i) doc += i == 9 ? "<rect width='10' height='10' fill='#0f0'/>" : "<rect width='10' height='10' fill='#00f'/>";
    doc += "</svg>";
    const auto parsed = ParseSvgDocument({reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()});
    ASSERT_TRUE(parsed);
    Canvas canvas(10, 10);
    RenderServices services;
    // One rectangle covers 10 * 10 pixels, so 1000 units pay for ten of them.
    services.limits.maxPixelWork = 10 * 10 * 10;
    RenderDocument(*parsed, 10, 10, canvas, services);
    // The two bytes together fix the count exactly: stopping after nine rectangles or going on to
    // an eleventh would both leave blue at 255 and green at 0.
    EXPECT_EQ(canvas.pixels[1], 255); // green
    EXPECT_EQ(canvas.pixels[0], 0);
}

} // namespace
} // namespace wk::qzic::svg

namespace wk::qzic::svg {
namespace {

TEST(Renderer, FiltersBeyondTheWorkBudgetLeaveTheirElementOut) {
    // Turbulence of 24 octaves over the canvas costs far more than the budget allows: its element
    // is left out, and the rectangle after it is still drawn.
    const std::string doc =
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
        "<filter id='t' filterUnits='userSpaceOnUse' x='0' y='0' width='20' height='20'><feTurbulence baseFrequency='0.1' numOctaves='1000'/></filter>"
        "<rect width='20' height='20' filter='url(#t)'/><rect x='10' width='10' height='20' fill='#0f0'/></svg>";
    const auto parsed = ParseSvgDocument({reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()});
    ASSERT_TRUE(parsed);
    Canvas canvas(20, 20);
    RenderServices services;
    // The budget is 20,000 units. The green rectangle needs only its 200 pixels, but it has to
    // find them still available after the filter has been refused.
    services.limits.maxPixelWork = 20 * 20 * 50;
    RenderDocument(*parsed, 20, 20, canvas, services);
    // Pixel (0, 0) is in the left half, which the green rectangle does not cover, so only the
    // filtered element could have coloured it.
    EXPECT_EQ(canvas.pixels[3], 0);                     // (0, 0): no noise
    EXPECT_EQ(canvas.pixels[(10 * 20 + 15) * 4 + 1], 255); // (15, 10): green
}

// The default limits apply here, so the filter must be affordable as it stands: its cost has to
// follow the 20 x 20 canvas and not the numbers in the markup.
TEST(Renderer, HugeFiltersStayWithinTheCanvas) {
    // A deviation of 10^9 and a region of 10^12 units work on the canvas's pixels only: the blur
    // spreads the red evenly (and thinly) over them.
    const std::string doc =
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
        "<filter id='b' filterUnits='userSpaceOnUse' x='-1e12' y='-1e12' width='3e12' height='3e12'><feGaussianBlur stdDeviation='1e9'/></filter>"
        "<rect width='20' height='20' fill='#f00' filter='url(#b)'/></svg>";
    const auto parsed = ParseSvgDocument({reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()});
    ASSERT_TRUE(parsed);
    Canvas canvas(20, 20);
    RenderDocument(*parsed, 20, 20, canvas, {});
    // Compares the alpha of opposite corners, (0, 0) and (19, 19). With so large a deviation, the
    // weights across 20 pixels differ by far less than one level.
    EXPECT_EQ(canvas.pixels[3], canvas.pixels[(19 * 20 + 19) * 4 + 3]);
}

} // namespace
} // namespace wk::qzic::svg

namespace wk::qzic::svg {
namespace {

// The same document runs under a budget below the cost of its chain and under one above it. The
// first shows that the primitives' costs add up, the second that the chain draws normally when it
// is paid for.
TEST(Renderer, FilterChainsCountEveryPrimitive) {
    // Three hundred blurs: each costs the region's pixels again, so a budget of a hundred of
    // them leaves the element out instead of running all three hundred.
    std::string doc = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'><filter id='f' filterUnits='userSpaceOnUse' x='0' y='0' width='20' height='20'>";
    for (int i = 0; i < 300; ++i) doc += "<feGaussianBlur stdDeviation='0.1'/>";
    doc += "</filter><rect width='20' height='20' fill='#f00' filter='url(#f)'/></svg>";
    const auto parsed = ParseSvgDocument({reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()});
    ASSERT_TRUE(parsed);
    // Taking 20 * 20 * 32 = 12,800 units for a blur, the budgets are 1,280,000 and 5,120,000, on
    // either side of the 3,840,000 that three hundred blurs need. The explicit 64-bit type gives
    // both pairs the same type, which the braced list requires.
    for (const auto& [budget, drawn] : {std::pair{std::int64_t{20 * 20 * 32} * 100, false}, std::pair{std::int64_t{20 * 20 * 32} * 400, true}}) {
        // A new canvas for each budget keeps the pixels of one run from deciding the other.
        Canvas canvas(20, 20);
        RenderServices services;
        services.limits.maxPixelWork = budget;
        RenderDocument(*parsed, 20, 20, canvas, services);
        // Only whether pixel (10, 10) has any alpha matters, so the exact result of the blurs is
        // left open.
        EXPECT_EQ(canvas.pixels[(10 * 20 + 10) * 4 + 3] != 0, drawn) << budget;
    }
}

} // namespace
} // namespace wk::qzic::svg
